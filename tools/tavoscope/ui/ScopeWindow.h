// The main window: the device list, the trigger choice, start and stop,
// pause, span, axes and scale, recording; per device a strip chart and
// its figures (rate, losses, status bits, input levels).
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "DeviceStream.h"
#include "Recording.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QVBoxLayout;

namespace tavoscope {

class StripChart;

struct ScopeSettings {
    std::vector<std::string> devices{"127.0.0.1"};
    TriggerChoice trigger;
    double spanSeconds = 10;
    RecordFormat format = RecordFormat::Hdf5;
    std::string recordPath; // empty: no recording at start
};

class ScopeWindow : public QWidget {
    Q_OBJECT

public:
    explicit ScopeWindow(const ScopeSettings &settings, QWidget *parent = nullptr);
    ~ScopeWindow() override;

    // Connects to every device and starts their streams; false (and the
    // message shown) when one fails.
    bool StartStreams();
    void StopStreams();
    bool Streaming() const { return !streams_.empty(); }
    bool StartRecording();
    // Closes the recording; false when it had failed.
    bool StopRecording();
    bool Recording() const { return recording_ != nullptr; }
    void SetPaused(bool paused);

    // The summary of the last recording, one line per device.
    std::vector<std::string> RecordingSummary() const { return summary_; }
    std::string Message() const;
    std::size_t DeviceCount() const { return slots_.size(); }
    StripChart *Chart(std::size_t device) const;
    // Redraws and refreshes the figures (the timer does it 30 times a second).
    void Refresh();

signals:
    void recordingEnded(bool ok);

private:
    struct Slot;
    void BuildSlots(const std::vector<std::string> &devices);
    void ShowMessage(const std::string &text, bool problem);
    void EndRecording(bool failed);
    TriggerChoice Trigger() const;
    std::vector<std::string> DeviceList() const;

    QLineEdit *devices_;
    QComboBox *trigger_;
    QSpinBox *period_;
    QPushButton *start_;
    QPushButton *softTrigger_;
    QPushButton *pause_;
    QComboBox *span_;
    QCheckBox *show_[kAxes];
    QCheckBox *autoscale_;
    QDoubleSpinBox *low_;
    QDoubleSpinBox *high_;
    QComboBox *format_;
    QLineEdit *file_;
    QPushButton *record_;
    QLabel *message_;
    QVBoxLayout *charts_;
    QTimer *timer_;

    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::unique_ptr<DeviceStream>> streams_;
    std::shared_ptr<tavoscope::Recording> recording_;
    std::vector<std::string> summary_;
};

} // namespace tavoscope
