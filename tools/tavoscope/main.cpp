// tavoscope: the sample stream of one or more devices as a live strip
// chart, and recordings of it in HDF5 or CSV.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ScopeWindow.h"

namespace {

// The ranges named here repeat the limits that main passes to Number, such as 0.1 to 100000 for
// --rate, so both have to change together.
const char *const kHelp =
    "Usage: tavoscope [options]\n"
    "Shows the soft-realtime stream of one or more devices as a strip chart:\n"
    "the three axes' positions against the device's timestamp, the rate\n"
    "received, lost samples, status bits and input levels; records it to\n"
    "HDF5 or CSV. With --device or --record it starts at once.\n"
    "  -d, --device A        a device's address or host name (repeat for several;\n"
    "                        default 127.0.0.1, where the emulator listens)\n"
    "  --trigger T           timer (default), external or software\n"
    "  --rate HZ             timer trigger rate, 0.1 to 100000 (default 1000)\n"
    "  --span S              seconds in view: 0.01, 0.1, 1, 10 (default) or 60\n"
    "  --record FILE         record from the start into FILE\n"
    "  --format F            hdf5 (default) or csv\n"
    "  --duration S          stop the recording after S seconds and quit\n"
    "  -h, --help            this text\n"
    "  --version             the version of tavoscope\n";

// Ends the process with status 2, which lets callers go on as if the value were good. std::exit
// does not destroy main's local objects; main calls this only before the application and the
// window exist.
[[noreturn]] void Usage(const std::string &why)
{
    std::fprintf(stderr, "tavoscope: %s\n  tavoscope --help lists the options.\n", why.c_str());
    std::exit(2);
}

double Number(const char *option, const char *text, double low, double high)
{
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    // Refuses empty text, trailing characters such as "10s", and values out of range. The range
    // test is negated as a whole so that NaN, which fails every comparison, is refused as well.
    if (end == text || *end != '\0' || !(v >= low && v <= high))
        Usage(std::string(option) + " takes a number from " + std::to_string(low) + " to " +
              std::to_string(high) + ", not '" + text + "'");
    return v;
}

} // namespace

// Reads all options first, then opens the window, starts what was asked for and runs the event
// loop. --duration makes it an unattended run: a failed start then returns 1 at once, while
// without it the window stays open.
int main(int argc, char **argv)
{
    tavoscope::ScopeSettings settings;
    bool devicesGiven = false, start = false;
    double duration = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument and advances i, so the loop does not read the value as an
        // option. A value may therefore begin with a dash.
        auto value = [&]() -> const char * {
            if (i + 1 >= argc)
                Usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("tavoscope %s\n", TAVOSCOPE_VERSION);
            return 0;
        } else if (a == "-d" || a == "--device") {
            // The first --device replaces the default list; later ones add to it.
            if (!devicesGiven)
                settings.devices.clear();
            devicesGiven = start = true;
            settings.devices.push_back(value());
        } else if (a == "--trigger") {
            const std::string t = value();
            if (t == "timer")
                settings.trigger.source = tavoscope::TriggerSource::Timer;
            else if (t == "external")
                settings.trigger.source = tavoscope::TriggerSource::External;
            else if (t == "software")
                settings.trigger.source = tavoscope::TriggerSource::Software;
            else
                Usage("--trigger takes timer, external or software, not '" + t + "'");
        } else if (a == "--rate") {
            // Turns a rate into the nearest whole period in microseconds: 3000 Hz gives 333.33 +
            // 0.5, cut to 333. The limits keep the period between 10 and 10000000, so it is never
            // zero and fits 32 bits.
            settings.trigger.periodUs =
                static_cast<uint32_t>(1e6 / Number("--rate", value(), 0.1, 100000) + 0.5);
        } else if (a == "--span") {
            settings.spanSeconds = Number("--span", value(), 0.01, 60);
        } else if (a == "--record") {
            settings.recordPath = value();
            start = true;
        } else if (a == "--format") {
            const std::string f = value();
            if (f == "hdf5")
                settings.format = tavoscope::RecordFormat::Hdf5;
            else if (f == "csv")
                settings.format = tavoscope::RecordFormat::Csv;
            else
                Usage("--format takes hdf5 or csv, not '" + f + "'");
        } else if (a == "--duration") {
            // The lower limit is above zero, so a duration of 0 can stand for "not given" in the
            // tests below.
            duration = Number("--duration", value(), 0.01, 1e7);
        } else {
            Usage("unknown option '" + a + "'");
        }
    }
    // Checked after the loop because --record may follow --duration on the command line.
    if (duration > 0 && settings.recordPath.empty())
        Usage("--duration needs --record FILE");

    // Qt needs the application object before any widget. Creating it after the options lets --help
    // and mistakes finish without a display, and Number reads its text before Qt can change the
    // locale's decimal sign.
    QApplication app(argc, argv);
    tavoscope::ScopeWindow window(settings);
    window.show();
    int status = 0;
    if (start) {
        // Recording is tried only once the streams have started.
        if (!window.StartStreams()) {
            std::fprintf(stderr, "tavoscope: %s\n", window.Message().c_str());
            if (duration > 0)
                return 1;
        } else if (!settings.recordPath.empty()) {
            if (!window.StartRecording()) {
                std::fprintf(stderr, "tavoscope: %s\n", window.Message().c_str());
                if (duration > 0)
                    return 1;
            }
        }
    }
    // Runs for a recording ended by the timer or from the window. It captures main's locals by
    // reference, which is valid because they outlive app.exec().
    QObject::connect(&window, &tavoscope::ScopeWindow::recordingEnded, &app, [&](bool ok) {
        for (const auto &line : window.RecordingSummary())
            std::printf("tavoscope: recorded %s\n", line.c_str());
        std::fflush(stdout);
        if (!ok) {
            std::fprintf(stderr, "tavoscope: %s\n", window.Message().c_str());
            status = 1;
        }
        // Quitting here rather than in the timer lets the summary and the final status come first.
        if (duration > 0)
            app.quit();
    });
    // Without a running recording no timer is set. The time is in milliseconds, so 1.5 s gives
    // 1500; with the window as context, the call is dropped if the window is gone.
    if (duration > 0 && window.Recording())
        QTimer::singleShot(static_cast<int>(duration * 1000), &window,
                           [&] { window.StopRecording(); });
    const int rc = app.exec();
    // A failed recording decides the exit status even when the event loop ended normally.
    return status != 0 ? status : rc;
}
