/*
 * Builds the window and ties its controls to the device streams, their charts and the recording.
 * StartStreams makes one slot and one stream per device, with the same index in slots_ and
 * streams_; each pair shares a DeviceFeed, which the stream thread fills and the window reads. A
 * 33 ms timer runs Refresh on the GUI thread, which copies the feeds' state into the labels and
 * picks up a recording that ended on a stream thread. A recording has to end before the streams
 * are destroyed, and StopStreams keeps that order.
 */
#include "ScopeWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "StatusText.h"
#include "StripChart.h"

namespace tavoscope {

// One device's row in the window. The box owns the widgets the other pointers refer to, so
// deleting it frees them all and leaves these pointers dangling. The feed is shared with the chart
// and the stream; slots exist before the first Start and stay after Stop, which keeps the last
// data on show.
struct ScopeWindow::Slot {
    std::string address;
    std::shared_ptr<DeviceFeed> feed;
    QWidget *box = nullptr;
    StripChart *chart = nullptr;
    QLabel *title = nullptr;
    QLabel *rate = nullptr;
    QLabel *loss = nullptr;
    QLabel *axes[kAxes]{};
    QLabel *inputs = nullptr;
};

namespace {

QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}

QLabel *Named(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

ScopeWindow::ScopeWindow(const ScopeSettings &settings, QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("tavoscope"));
    auto *top = new QVBoxLayout(this);

    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(tr("Devices:"), this));
    std::string list;
    for (const auto &d : settings.devices)
        list += (list.empty() ? "" : " ") + d;
    devices_ = new QLineEdit(Q(list), this);
    devices_->setObjectName("devices");
    devices_->setToolTip(tr("Addresses or host names, separated by spaces or commas"));
    row1->addWidget(devices_, 2);
    trigger_ = new QComboBox(this);
    trigger_->setObjectName("trigger");
    trigger_->addItems({tr("Timer trigger"), tr("External trigger"), tr("Software trigger")});
    // The items stand in the order of TriggerSource, because the index is cast from it here and
    // back to it in Trigger().
    trigger_->setCurrentIndex(static_cast<int>(settings.trigger.source));
    row1->addWidget(trigger_);
    period_ = new QSpinBox(this);
    period_->setObjectName("period");
    period_->setRange(10, 10'000'000);
    period_->setSuffix(QStringLiteral(" us"));
    // QSpinBox clamps to the range set above: a setting of 5 shows and uses 10.
    period_->setValue(static_cast<int>(settings.trigger.periodUs));
    period_->setToolTip(tr("Period of the timer trigger"));
    row1->addWidget(period_);
    start_ = new QPushButton(tr("Start"), this);
    start_->setObjectName("start");
    row1->addWidget(start_);
    softTrigger_ = new QPushButton(tr("Trigger"), this);
    softTrigger_->setObjectName("softwareTrigger");
    softTrigger_->setToolTip(tr("Take one sample (software trigger)"));
    row1->addWidget(softTrigger_);
    top->addLayout(row1);

    auto *row2 = new QHBoxLayout;
    pause_ = new QPushButton(tr("Pause"), this);
    pause_->setObjectName("pause");
    pause_->setCheckable(true);
    row2->addWidget(pause_);
    span_ = new QComboBox(this);
    span_->setObjectName("span");
    for (double s : {0.01, 0.1, 1.0, 10.0, 60.0})
        span_->addItem(QStringLiteral("%1 s").arg(s), s);
    // findData gives -1 for a span that is not in the list, which then falls back to the first
    // entry, 0.01 s.
    span_->setCurrentIndex(std::max(0, span_->findData(settings.spanSeconds)));
    row2->addWidget(span_);
    for (int a = 0; a < kAxes; ++a) {
        show_[a] = new QCheckBox(QStringLiteral("X%1").arg(a + 1), this);
        show_[a]->setObjectName(QStringLiteral("showX%1").arg(a + 1));
        show_[a]->setChecked(true);
        row2->addWidget(show_[a]);
    }
    autoscale_ = new QCheckBox(tr("Autoscale"), this);
    autoscale_->setObjectName("autoscale");
    autoscale_->setChecked(true);
    row2->addWidget(autoscale_);
    low_ = new QDoubleSpinBox(this);
    high_ = new QDoubleSpinBox(this);
    low_->setObjectName("low");
    high_->setObjectName("high");
    for (auto *s : {low_, high_}) {
        s->setRange(-1e9, 1e9);
        s->setDecimals(4);
        s->setEnabled(false);
        row2->addWidget(s);
    }
    low_->setValue(-10);
    high_->setValue(10);
    row2->addStretch(1);
    format_ = new QComboBox(this);
    format_->setObjectName("format");
    format_->addItems({QStringLiteral("HDF5"), QStringLiteral("CSV")});
    format_->setCurrentIndex(settings.format == RecordFormat::Csv ? 1 : 0);
    row2->addWidget(format_);
    file_ =
        new QLineEdit(Q(settings.recordPath.empty() ? "recording.h5" : settings.recordPath), this);
    file_->setObjectName("file");
    row2->addWidget(file_, 1);
    record_ = new QPushButton(tr("Record"), this);
    record_->setObjectName("record");
    record_->setCheckable(true);
    row2->addWidget(record_);
    top->addLayout(row2);

    charts_ = new QVBoxLayout;
    top->addLayout(charts_, 1);
    message_ = Named("message", this);
    message_->setWordWrap(true);
    top->addWidget(message_);

    connect(start_, &QPushButton::clicked, this,
            [this] { Streaming() ? StopStreams() : (void)StartStreams(); });
    connect(softTrigger_, &QPushButton::clicked, this, [this] {
        for (auto &s : streams_) {
            std::string error;
            if (!s->SoftwareTrigger(error))
                ShowMessage(error, true);
        }
    });
    connect(pause_, &QPushButton::toggled, this, [this](bool on) { SetPaused(on); });
    connect(span_, &QComboBox::currentIndexChanged, this, [this] {
        for (auto &s : slots_)
            s->chart->View().SetSpan(static_cast<int64_t>(span_->currentData().toDouble() * 1e6));
    });
    // Each lambda copies a, so that every box keeps its own axis after the loop has ended.
    for (int a = 0; a < kAxes; ++a)
        connect(show_[a], &QCheckBox::toggled, this, [this, a](bool on) {
            for (auto &s : slots_)
                s->chart->SetAxisVisible(a, on);
        });
    // Shared by the Autoscale box and both limits, so a change to one of them sends the whole
    // scale state to every chart. The limits can be edited only while autoscale is off.
    auto scale = [this] {
        const bool autoOn = autoscale_->isChecked();
        low_->setEnabled(!autoOn);
        high_->setEnabled(!autoOn);
        for (auto &s : slots_) {
            if (autoOn)
                s->chart->SetAutoscale(true);
            else
                s->chart->SetFixedRange(low_->value(), high_->value());
        }
    };
    connect(autoscale_, &QCheckBox::toggled, this, scale);
    connect(low_, &QDoubleSpinBox::valueChanged, this, scale);
    connect(high_, &QDoubleSpinBox::valueChanged, this, scale);
    // Uses clicked, not toggled, so that setChecked from code does not start or stop a recording.
    // By now the click has already changed the button, and a failed start sets it back.
    connect(record_, &QPushButton::clicked, this, [this](bool on) {
        if (on)
            record_->setChecked(StartRecording());
        else
            StopRecording();
    });
    connect(trigger_, &QComboBox::currentIndexChanged, this,
            [this] { period_->setEnabled(Trigger().source == TriggerSource::Timer); });

    timer_ = new QTimer(this);
    timer_->setInterval(33);
    connect(timer_, &QTimer::timeout, this, &ScopeWindow::Refresh);
    timer_->start();
    // Comes after the controls are made, since BuildSlots reads the span and axis boxes and ends
    // in Refresh, which uses the message label.
    BuildSlots(settings.devices);
    // Set by hand because the trigger's index was chosen before its signal was connected.
    period_->setEnabled(settings.trigger.source == TriggerSource::Timer);
    softTrigger_->setEnabled(false);
    resize(1000, 300 + 260 * static_cast<int>(slots_.size()));
}

// The streams go here, joining their threads, while the child widgets that StopStreams changes
// still exist; QWidget deletes those only afterwards.
ScopeWindow::~ScopeWindow()
{
    if (recording_)
        StopRecording();
    StopStreams();
}

// Splits at any run of blanks, commas or semicolons and drops empty parts: "a, b;c " gives a, b
// and c. Duplicates stay.
std::vector<std::string> ScopeWindow::DeviceList() const
{
    std::vector<std::string> out;
    for (const QString &d :
         devices_->text().split(QRegularExpression("[\\s,;]+"), Qt::SkipEmptyParts))
        out.push_back(d.toStdString());
    return out;
}

TriggerChoice ScopeWindow::Trigger() const
{
    TriggerChoice t;
    t.source = static_cast<TriggerSource>(trigger_->currentIndex());
    t.periodUs = static_cast<uint32_t>(period_->value());
    return t;
}

// Replaces all rows. StartStreams calls it with no streams left, so no stream's index can point to
// another device's row. The span and axis choices are copied from the controls, because their
// signals reach only charts that exist when they fire.
void ScopeWindow::BuildSlots(const std::vector<std::string> &devices)
{
    for (auto &s : slots_)
        delete s->box;
    slots_.clear();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        auto slot = std::make_unique<Slot>();
        slot->address = devices[i];
        slot->feed = std::make_shared<DeviceFeed>();
        slot->box = new QWidget(this);
        auto *h = new QHBoxLayout(slot->box);
        h->setContentsMargins(0, 0, 0, 0);
        slot->chart = new StripChart(slot->feed, slot->box);
        slot->chart->setObjectName(QStringLiteral("chart%1").arg(i));
        slot->chart->View().SetSpan(static_cast<int64_t>(span_->currentData().toDouble() * 1e6));
        for (int a = 0; a < kAxes; ++a)
            slot->chart->SetAxisVisible(a, show_[a]->isChecked());
        h->addWidget(slot->chart, 1);
        auto *info = new QVBoxLayout;
        const QString n = QString::number(i);
        slot->title = Named("title" + n, slot->box);
        slot->title->setText("<b>" + Q(devices[i]).toHtmlEscaped() + "</b>");
        slot->rate = Named("rate" + n, slot->box);
        slot->loss = Named("loss" + n, slot->box);
        info->addWidget(slot->title);
        info->addWidget(slot->rate);
        info->addWidget(slot->loss);
        for (int a = 0; a < kAxes; ++a) {
            slot->axes[a] = Named(QStringLiteral("status%1_%2").arg(i).arg(a), slot->box);
            info->addWidget(slot->axes[a]);
        }
        slot->inputs = Named("inputs" + n, slot->box);
        info->addWidget(slot->inputs);
        info->addStretch(1);
        auto *side = new QWidget(slot->box);
        side->setLayout(info);
        side->setMinimumWidth(330);
        h->addWidget(side);
        charts_->addWidget(slot->box, 1);
        slots_.push_back(std::move(slot));
    }
    Refresh();
}

// All or nothing: if one device cannot be opened or started, the streams already running are
// destroyed, which stops them and closes their connections. The rows stay, and the controls were
// already set back by StopStreams.
bool ScopeWindow::StartStreams()
{
    StopStreams();
    const auto devices = DeviceList();
    if (devices.empty()) {
        ShowMessage("Name at least one device (an address or host name) under Devices.", true);
        return false;
    }
    BuildSlots(devices);
    const TriggerChoice trigger = Trigger();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        auto stream = std::make_unique<DeviceStream>(devices[i], slots_[i]->feed);
        std::string error;
        if (!stream->Open(error) || !stream->Start(trigger, error)) {
            streams_.clear();
            ShowMessage(error, true);
            return false;
        }
        streams_.push_back(std::move(stream));
    }
    start_->setText(tr("Stop"));
    softTrigger_->setEnabled(trigger.source == TriggerSource::Software);
    devices_->setEnabled(false);
    trigger_->setEnabled(false);
    period_->setEnabled(false);
    ShowMessage("Streaming from " + std::to_string(devices.size()) + " device(s), " +
                    TriggerName(trigger.source) + " trigger" +
                    (trigger.source == TriggerSource::Timer
                         ? ", every " + std::to_string(trigger.periodUs) + " us"
                         : ""),
                false);
    return true;
}

// The recording ends first, while the streams still exist to be detached from it. Clearing
// streams_ then runs each destructor, which joins the thread and closes the connection. The rows
// and their feeds are kept.
void ScopeWindow::StopStreams()
{
    if (recording_)
        StopRecording();
    streams_.clear();
    start_->setText(tr("Start"));
    softTrigger_->setEnabled(false);
    devices_->setEnabled(true);
    trigger_->setEnabled(true);
    period_->setEnabled(Trigger().source == TriggerSource::Timer);
}

// Returns true when one is already running, without starting another. Refuses when a device is
// lost, since its thread is ending and would bring no more samples.
bool ScopeWindow::StartRecording()
{
    if (recording_)
        return true;
    if (streams_.empty()) {
        ShowMessage("Start the stream first, then record.", true);
        return false;
    }
    for (auto &s : streams_)
        if (s->Lost()) {
            ShowMessage("Cannot record: " + s->Address() +
                            " is lost; press Stop and Start to connect again.",
                        true);
            return false;
        }
    // The order here fixes the device numbers of the recording: entry i belongs to stream i, the
    // index passed to SetRecording below.
    std::vector<tavo::recorder::Hdf5Device> infos;
    for (auto &s : streams_)
        infos.push_back(s->Info());
    const RecordFormat format =
        format_->currentIndex() == 1 ? RecordFormat::Csv : RecordFormat::Hdf5;
    std::string error;
    auto r = tavoscope::Recording::Start(file_->text().toStdString(), format, infos, error);
    if (!r) {
        ShowMessage(error, true);
        return false;
    }
    recording_ = std::move(r);
    for (std::size_t i = 0; i < streams_.size(); ++i)
        streams_[i]->SetRecording(recording_, i);
    record_->setChecked(true);
    record_->setText(tr("Stop recording"));
    format_->setEnabled(false);
    file_->setEnabled(false);
    ShowMessage("Recording to " + recording_->Path(), false);
    return true;
}

// Needs recording_ to be set. It serves both a stop by the user and a recording that ended by
// itself. The streams are detached first, so no thread is still in Add when the file is closed.
void ScopeWindow::EndRecording(bool failed)
{
    for (auto &s : streams_)
        s->SetRecording(nullptr, 0);
    std::string problem;
    // Stop comes before && so that it runs even when failed is true; on a recording that has
    // already ended it only fetches the problem.
    const bool ok = recording_->Stop(problem) && !failed;
    summary_.clear();
    const auto files = recording_->Files();
    // HDF5 has one file for all devices, so rows after the first fall back to files[0]; with CSV,
    // row i has files[i].
    for (std::size_t i = 0; i < slots_.size(); ++i)
        summary_.push_back(slots_[i]->address + ": " + std::to_string(recording_->Samples(i)) +
                           " samples, " + std::to_string(recording_->LossEvents(i)) +
                           " loss events -> " +
                           (files.size() > i ? files[i]
                            : files.empty()  ? ""
                                             : files[0]));
    const std::string where = recording_->Path();
    recording_.reset();
    record_->setChecked(false);
    record_->setText(tr("Record"));
    format_->setEnabled(true);
    file_->setEnabled(true);
    if (ok)
        ShowMessage("Recording stopped; it is in " + where, false);
    else
        ShowMessage("Recording stopped: " + problem + ". " + where +
                        " is closed and holds the samples up to then.",
                    true);
    // Sent last, when recording_ is empty and the controls are back, so a receiver can start a new
    // recording.
    emit recordingEnded(ok);
}

bool ScopeWindow::StopRecording()
{
    if (!recording_)
        return true;
    // Read beforehand, because EndRecording resets recording_.
    const bool failed = !recording_->Problem().empty();
    EndRecording(failed);
    return !failed;
}

void ScopeWindow::SetPaused(bool paused)
{
    // setChecked with the state the button already has emits no signal, so the toggled handler
    // that calls this does not loop.
    pause_->setChecked(paused);
    for (auto &s : slots_)
        paused ? s->chart->Pause() : s->chart->Resume();
    pause_->setText(paused ? tr("Resume") : tr("Pause"));
}

void ScopeWindow::ShowMessage(const std::string &text, bool problem)
{
    message_->setText(Q(text));
    message_->setStyleSheet(problem ? QStringLiteral("color: #b00000; font-weight: bold")
                                    : QString());
}

std::string ScopeWindow::Message() const
{
    return message_->text().toStdString();
}

// Null when there is no such row; the pointer is valid only until BuildSlots runs again.
StripChart *ScopeWindow::Chart(std::size_t device) const
{
    return device < slots_.size() ? slots_[device]->chart : nullptr;
}

void ScopeWindow::Refresh()
{
    // A write error or a lost device ends the recording on a stream thread, which must not touch
    // widgets; the window is brought up to date here, at the next tick.
    if (recording_ && recording_->Ended())
        EndRecording(true);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot &s = *slots_[i];
        const FeedState st = s.feed->State();
        s.rate->setText(QStringLiteral("rate: %1 samples/s   received: %2")
                            .arg(st.rate, 0, 'f', 0)
                            .arg(st.received));
        s.loss->setText(QStringLiteral("lost: %1 samples in %2 events (%3 FIFO overflows)")
                            .arg(st.lost)
                            .arg(st.lossEvents)
                            .arg(st.overflows));
        s.loss->setStyleSheet(st.lossEvents ? QStringLiteral("color: #b00000") : QString());
        for (int a = 0; a < kAxes; ++a)
            s.axes[a]->setText(Q(AxisStatusText(a, st.status[a])));
        s.inputs->setText(Q(InputsText(st.inputs)));
        if (!st.problem.empty()) {
            s.title->setText("<b>" + Q(s.address).toHtmlEscaped() +
                             "</b> <span style='color:#b00000'>lost: " +
                             Q(st.problem).toHtmlEscaped() + "</span>");
            // Once the message names this address it is left alone, so the ticks that follow do
            // not write it again about 30 times a second.
            if (message_->text().isEmpty() || !message_->text().contains(Q(s.address)))
                ShowMessage(s.address + " is lost: " + st.problem +
                                ". Press Stop, then Start to connect again.",
                            true);
        }
        s.chart->update();
    }
}

} // namespace tavoscope
