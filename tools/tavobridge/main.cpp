// tavobridge: puts the devices of a plant on an MQTT broker. main() reads
// the command line and the configuration, starts one DeviceLink per device
// and waits for SIGTERM/SIGINT or a fault that ends the bridge.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config.h"
#include "device_link.h"
#include "log.h"
#include "mqtt_link.h"
#include "shutdown.h"

namespace {

constexpr const char *kDefaultConfig = "/etc/tavobridge/tavobridge.toml";

const char *const kHelp =
    "Usage: tavobridge [--config FILE] [--check-config] [--verbose]\n"
    "Puts the configured devices on an MQTT broker: their state, positions, I/O,\n"
    "LCD text and sample stream, and takes key, output and reset commands where\n"
    "the configuration allows them. Logs go to standard error. Stop it with\n"
    "SIGTERM or Ctrl-C.\n"
    "  -c, --config FILE   the configuration (default /etc/tavobridge/tavobridge.toml)\n"
    "  --check-config      check the configuration and the password file, print a\n"
    "                      summary and stop (exit status 0 when it is good)\n"
    "  -v, --verbose       log debug lines too\n"
    "  -h, --help          this text\n"
    "  --version           the version\n"
    "Exit status: 0 stopped by a signal or configuration good, 1 other failure,\n"
    "2 bad command line or configuration, 3 the broker refused the user name or\n"
    "password, 4 TLS failed (broker certificate not verified, bad CA or key file).\n";

} // namespace

int main(int argc, char **argv)
{
    using namespace tavobridge;
    std::string path = kDefaultConfig;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // As the last argument, without a file after it, the option falls through to the
        // unknown-option error.
        if ((a == "-c" || a == "--config") && i + 1 < argc)
            path = argv[++i];
        else if (a.rfind("--config=", 0) == 0)
            path = a.substr(9);
        else if (a == "--check-config")
            check = true;
        else if (a == "-v" || a == "--verbose")
            SetLogThreshold(Priority::Debug);
        else if (a == "-h" || a == "--help") {
            // Help and version end here, before any configuration is read, so they work without
            // one.
            std::fputs(kHelp, stdout);
            return kExitOk;
        } else if (a == "--version") {
            std::printf("tavobridge %s\n", TAVOBRIDGE_VERSION);
            return kExitOk;
        } else {
            // Written directly, with the priority prefix that Log() would add put on both lines by
            // hand.
            std::fprintf(stderr,
                         "<3>tavobridge: unknown option '%s'\n<3>  See tavobridge --help.\n",
                         a.c_str());
            return kExitConfig;
        }
    }

    Config config;
    try {
        config = Load(path);
    } catch (const ConfigError &e) {
        LogError("the configuration is not valid:\n" + std::string(e.what()) +
                 "\nFix it and check it with: tavobridge --check-config --config " + path);
        return kExitConfig;
    }
    // The check ends before signals, threads or the MQTT library are touched, so it can run beside
    // a working bridge.
    if (check) {
        std::printf("configuration %s is good\n%s\n", path.c_str(), Describe(config).c_str());
        return kExitOk;
    }

    // Signals are taken by one thread (from here on, before any other starts); every other thread starts with them blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write to a connection the other side has closed then fails with an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);
    // The set is captured by value because the detached thread does not depend on main()'s
    // variables. It takes one signal and ends; a further SIGTERM or SIGINT stays blocked and does
    // not cut the shutdown short.
    std::thread([signals] {
        int number = 0;
        sigwait(&signals, &number);
        LogNotice(std::string("stopping on ") + strsignal(number));
        RequestStop(kExitOk);
    }).detach();

    LogNotice("tavobridge " TAVOBRIDGE_VERSION " starting with " + path + "\n" + Describe(config));
    if (config.broker.tlsNoVerify)
        LogWarning("TLS certificate verification of the broker is OFF "
                   "(broker.tls_insecure_skip_certificate_verification); anyone on the path can "
                   "pose as the broker");
    // Must come before the first DeviceLink, whose constructor already creates an MQTT client.
    MqttInit();
    const int64_t start = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    int status = kExitOk;
    {
        // This scope destroys the links, and with them their MQTT clients, before MqttCleanup()
        // runs. Pointers keep each link at a fixed address, which its callbacks and thread hold.
        std::vector<std::unique_ptr<DeviceLink>> devices;
        try {
            // All links are built before the first one starts, so a certificate file that cannot
            // be loaded stops the bridge before any device is contacted.
            for (const DeviceConfig &d : config.devices)
                devices.push_back(std::make_unique<DeviceLink>(config, d, start));
            for (auto &d : devices)
                d->Start();
        } catch (const std::exception &e) {
            LogError(std::string("cannot start: ") + e.what());
            // Ends the wait below at once, so a failed start takes the same way out as a normal
            // stop, including the links already running.
            RequestStop(kExitTls);
        }
        // The hour only limits a single wait; the loop goes on until a stop is requested.
        while (!WaitForStop(std::chrono::seconds(3600))) {
        }
        // Read before the links stop, so the exit status tells why the bridge ended and not what
        // happened while it shut down.
        status = StopStatus();
        // One after another, so the times add up: each link may wait about a second for
        // acknowledgements and another for its disconnect.
        for (auto &d : devices)
            d->Stop();
    }
    MqttCleanup();
    LogNotice("tavobridge stopped");
    return status;
}
