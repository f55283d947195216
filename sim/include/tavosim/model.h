// The state of an emulated device, coherent across commands and clients.
//
// All fields are public so that tests can read and change them (through
// Emulator::withModel, which holds the device's lock). Positions are counts
// of 1/4096 unit. Bit layouts that the device reports:
//
//   axis status word  bit 0/1  reference position 1/2 latched
//                     bit 2    distance-coded reference position valid
//                     bit 3    reference latch armed
//                     bit 8    encoder supply error     (error mask bit 0)
//                     bit 9    lost trigger             (error mask bit 1)
//                     bit 10   encoder signal error     (error mask bit 2)
//                     bit 11   Venor error message      (error mask bit 3)
//                     bit 12   encoder supply off
//                     bit 15   axis absent
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tavosim/config.h"

namespace tavosim {

using Clock = std::chrono::steady_clock;

namespace status {
inline constexpr uint16_t kRef1Latched = 1u << 0;
inline constexpr uint16_t kRef2Latched = 1u << 1;
inline constexpr uint16_t kDcRefValid = 1u << 2;
inline constexpr uint16_t kLatchArmed = 1u << 3;
inline constexpr uint16_t kSupplyError = 1u << 8;
inline constexpr uint16_t kLostTrigger = 1u << 9;
inline constexpr uint16_t kSignalError = 1u << 10;
inline constexpr uint16_t kVenorError = 1u << 11;
inline constexpr uint16_t kSupplyOff = 1u << 12;
inline constexpr uint16_t kAbsent = 1u << 15;
} // namespace status

struct AxisState {
    AxisConfig cfg;
    int64_t raw = 0;        // scale position at the last advance
    int64_t zeroOffset = 0; // raw value that the counter shows as 0
    uint16_t latchBits = 0; // status bits 0..2
    uint8_t errorMask = 0;  // error mask bits 0..3 (status bits 8..11)
    bool armed1 = false, armed2 = false;
    int64_t ref1 = 0, ref2 = 0, dcRef = 0;
    bool supplyOn = true;
    bool timestampOn = true;
    uint32_t inputFlags = 0, inputValue1 = 0, inputValue2 = 0, inputValue3 = 0;
    // Venor encoder
    uint8_t memRange = 0, memBlock = 0;
    std::map<uint16_t, std::array<uint16_t, 256>> memory; // (range << 8 | block) -> words
    uint8_t testCommand = 0;
    // Measurement series of this axis (counter values)
    std::vector<int64_t> series;

    bool present() const { return cfg.interface != AxisInterface::Absent; }
    bool venor() const
    {
        return cfg.interface == AxisInterface::Venor21 || cfg.interface == AxisInterface::Venor22;
    }
    int64_t counter() const { return raw - zeroOffset; }
};

struct PortState {
    uint8_t mode = 1; // 1 or 2 as configured
    bool level = false;
    bool term = false;   // inputs
    bool enable = false; // outputs
};

enum class EntryPurpose : uint8_t { None, SetDisplay, Target, SortLower, SortUpper };

struct PanelState {
    uint8_t unit = 0;                     // 0 mm, 1 inch
    uint8_t datum = 0;                    // 0 datum 1, 1 datum 2
    std::array<int64_t, 2> datumOffset{}; // counts subtracted from the value per datum
    bool distanceToGo = false;
    int64_t target = 0;
    uint8_t axisCombination = 0; // 0 X1, 1 X2, 2 X1+X2, 3 X1-X2, 4 f(X1,X2)
    uint8_t page = 1;
    bool scaling = false;
    double scaleFactor = 1.0;
    bool tempCompensation = false;
    bool keypadLocked = false;
    bool refActive = false;
    uint8_t measMode = 0; // series display: 0 actual, 1 min, 2 max, 3 diff
    uint8_t angularUnits = 0;
    // value entry
    EntryPurpose entry = EntryPurpose::None;
    std::string entryText;
    // sorting
    bool sorting = false;
    int64_t sortLower = 0, sortUpper = 0;
    // measurement series
    bool seriesRunning = false;
    Clock::time_point seriesNext{};
    std::vector<int64_t> seriesValues; // combination values
    std::optional<Clock::time_point> lastKey;
    std::string errorMessage;
    std::vector<std::string> spcValues;
};

// Settings the device keeps across a reset.
struct StoredSettings {
    uint32_t ip = 0, netmask = 0, gateway = 0;
    uint8_t dhcpFlag = 255; // 255: no custom settings stored
    uint8_t dhcpTimeout = 10;
    std::string hostname;
    std::string parameterList;
    std::array<std::string, 3> compTables;
    bool failHostnameSave = false; // makes SetHostname answer "can not save"
};

// A timer run that ended (re-timed, restarted or switched off) while the
// stream ran: the stream still owes the samples that fell due in it.
struct TimerRun {
    Clock::time_point start, end;
    uint32_t period = 0; // microseconds
    uint64_t base = 0;   // the counter before its first trigger
};

struct DeviceState {
    std::array<AxisState, 3> axes;
    std::array<PortState, 4> inputs, outputs;
    // triggers
    bool timerTrigger = false, extTrigger = false;
    uint32_t timerPeriod = 10000; // microseconds
    Clock::time_point timerStart{};
    uint64_t triggerBase = 0;     // triggers counted before timerStart
    uint32_t timestampPeriod = 1; // microseconds per timestamp count
    Clock::time_point timestampZero{};
    bool incrTermination = false;
    uint8_t lastSoftwareSource = 0;
    uint64_t eventTriggers = 0;     // software and external triggers not yet streamed
    std::deque<TimerRun> endedRuns; // oldest first, until the stream has taken them
    bool identify = false;
    // soft-realtime
    std::optional<std::size_t> master; // client index holding the master role
    uint32_t destIp = 0;
    uint16_t destPort = 0;
    bool streaming = false;
    std::optional<std::size_t> streamOwner;
    PanelState panel;
    Clock::time_point lastAdvance{};
    Clock::time_point powerOn{};
};

class DeviceModel {
public:
    explicit DeviceModel(DeviceConfig config);

    // Power-on state (runtime state from the configuration, stored settings kept).
    void powerOn(Clock::time_point now);
    // Moves the axes to `now`: latches reference marks that were passed and
    // takes measurement-series samples.
    void advance(Clock::time_point now);

    int64_t rawAt(int axis, Clock::time_point t) const;
    uint16_t statusWord(int axis) const;
    uint16_t signalA(int axis) const;
    uint16_t signalB(int axis) const;
    uint32_t timestamp(int axis, Clock::time_point now) const;
    uint64_t triggerCount(Clock::time_point now) const;
    void countTrigger()
    {
        ++state.triggerBase;
        ++state.eventTriggers;
    }
    int presentAxes() const;
    bool validAxis(int axis) const { return axis >= 0 && axis < 3 && state.axes[axis].present(); }
    void setInputLevel(int port, bool level, Clock::time_point now);

    // Front panel (model_panel.cpp)
    int64_t combinationValue() const;                 // counts of the chosen axis combination
    int64_t displayedCounts() const;                  // after datum, distance to go, series display
    std::string displayText() const;                  // 12 characters
    std::string lcdRecord() const;                    // "posi..." record
    uint8_t key(uint8_t code, Clock::time_point now); // Status of TavoKeyCmd
    uint8_t modeCommand(uint8_t cmd, Clock::time_point now);
    void startSeries(Clock::time_point now);
    void stopSeries();
    bool inputMode2() const { return state.axes[0].present() && state.axes[1].present(); }

    // Reference latches (model_axes.cpp)
    bool armLatch(uint8_t mask1, uint8_t mask2);
    bool disarmLatch(uint8_t mask);
    uint8_t armedMask() const;

    DeviceConfig config;
    StoredSettings stored;
    DeviceState state;

private:
    void latchCrossings(int axis, int64_t from, int64_t to);
    void takeSeriesSamples(Clock::time_point now);
    std::string formatValue(int64_t counts) const;
    void finishEntry();
    uint8_t softKey(int n, Clock::time_point now);
};

} // namespace tavosim
