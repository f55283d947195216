// tavobridge through a broker against the library used directly, side by
// side in one run on the same emulators:
//   - samples per second that reach a subscriber through the broker for 1 and
//     8 devices at QoS 0 and 1, against the samples per second the library
//     delivers to a reader of its FIFO (ratio);
//   - latency from a software trigger to the subscriber (p50, p99), against
//     the library's trigger-to-callback latency (the trigger command's round
//     trip is in both);
//   - the bridge's resident memory and CPU time per device.
// It starts its own mosquitto (Debian's, anonymous, loopback) and the bridge
// as a process, as a plant would run them.
#include <fcntl.h>
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <mosquitto.h>

#include "support.h"
#include "tavolink.h"
#include "tavosim/emulator.h"

using namespace tavobench;

namespace {

const char *const kMosquitto = "/usr/sbin/mosquitto";
constexpr uint32_t kPeriodUs = 50; // 20 kHz per device

// Every process log and configuration file of a run goes into this folder. A unique name lets runs
// go on side by side.
std::string Dir()
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array, not
    // a pointer to a literal.
    char tmpl[] = "/tmp/bench_bridge-XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        Fail("making a folder in /tmp", "check that /tmp is writable");
    return tmpl;
}

// Returns as soon as the child is forked. A failed exec shows only as exit status 127, so callers
// find out through their own timeouts. The child's stderr goes to the log, while its stdout stays
// that of the benchmark.
pid_t Spawn(const std::vector<std::string> &argv, const std::string &log)
{
    // Everything the child needs is made before fork(): other threads run here.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = fork();
    if (pid == 0) {
        // The copy made by dup2 does not inherit close-on-exec, so stderr survives the exec while
        // the original descriptor closes by itself.
        if (fd >= 0)
            dup2(fd, 2);
        execv(args[0], args.data());
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be flushed a second time.
        _exit(127);
    }
    if (fd >= 0)
        close(fd);
    if (pid < 0)
        Fail("starting " + argv[0],
             "check that the program exists and the system allows more processes");
    return pid;
}

// Blocks until the child has ended and been reaped, so its port, client id and files are free for
// whatever starts next.
void Stop(pid_t pid)
{
    // kill() with 0 or a negative pid signals whole process groups, so a process that was never
    // started must not get that far.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Tries ports upwards until a bind succeeds, starting at a point taken from the process id so that
// parallel runs seldom meet: pid 12345 starts at 32345. The socket is closed again, because the
// broker has to bind the port itself.
int FreePort(const std::string &host)
{
    for (int port = 20000 + getpid() % 20000;; ++port) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &a.sin_addr);
        const bool ok = bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        close(s);
        if (ok)
            return port;
    }
}

// A subscriber on <prefix>/+/samples: counts samples from the batch headers
// and notes the arrival time of the last message.
struct Counter {
    // Both are atomic because the measuring thread polls them without the mutex while the network
    // thread adds to them.
    std::atomic<uint64_t> samples{0}, messages{0};
    std::mutex mutex;
    std::condition_variable arrived;
    Clock::time_point last{};
};

// Runs on the network thread that mosquitto_loop_start creates, so everything it touches is shared
// with the measuring thread.
void OnMessage(mosquitto *, void *obj, const mosquitto_message *m)
{
    auto *c = static_cast<Counter *>(obj);
    // Taken before the parsing and the lock, so that neither counts as latency.
    const auto now = Clock::now();
    // The sample count is the four bytes at offset 16, so a payload needs at least 20 bytes to
    // hold it. Shorter ones still count as messages. On a state topic the number read here means
    // nothing, and main uses only the message count there.
    if (m->payloadlen >= 20) {
        uint32_t count = 0;
        std::memcpy(&count, static_cast<const uint8_t *>(m->payload) + 16, 4);
        c->samples += count;
    }
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        // The time and the count change under one lock, so a waiter that sees the new count also
        // reads the arrival time that belongs to it. The lock also keeps a wake-up from falling
        // between a waiter's check and its sleep.
        c->last = now;
        ++c->messages;
    }
    c->arrived.notify_all();
}

class Subscriber {
public:
    Subscriber(const std::string &host, int port, const std::string &topic)
    {
        // A null id with a clean session lets the library choose a random client id, so several
        // subscribers can be connected at once. The address of counter goes to every callback, so
        // it must stay valid until the loop thread has stopped.
        m_ = mosquitto_new(nullptr, true, &counter);
        mosquitto_int_option(m_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_message_callback_set(m_, OnMessage);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // The broker has only just been spawned and may not be listening yet, so refused
        // connections are retried for up to 10 s.
        while (mosquitto_connect(m_, host.c_str(), port, 30) != MOSQ_ERR_SUCCESS) {
            if (Clock::now() > deadline)
                Fail("connecting the subscriber to the broker", "see mosquitto.log");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The broker delivers at the lower of the publisher's and the subscriber's QoS. Asking for
        // 1 therefore lets the bridge's own setting decide, and one subscriber serves both QoS
        // runs.
        mosquitto_subscribe(m_, nullptr, topic.c_str(), 1);
        mosquitto_loop_start(m_);
    }
    ~Subscriber()
    {
        // The disconnect comes first because loop_stop without force waits for the thread to end,
        // which it does only after a requested disconnect.
        mosquitto_disconnect(m_);
        mosquitto_loop_stop(m_, false);
        mosquitto_destroy(m_);
    }
    Counter counter;

private:
    mosquitto *m_ = nullptr;
};

struct Usage {
    double cpu = 0; // seconds of user + system time
    double rssKb = 0;
};

// CPU time is the total since the process started, so callers subtract two readings. If the
// process is gone, both figures are 0, so it must be read before Stop().
Usage ProcessUsage(pid_t pid)
{
    Usage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The program name stands in parentheses and may itself contain spaces or parentheses.
    // Counting fields is only reliable after the last closing one.
    const auto close = text.rfind(')');
    std::istringstream rest(close == std::string::npos ? "" : text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // The first word after the name is field 3. User and system time are fields 14 and 15, in
    // clock ticks: 150 + 50 ticks at 100 per second make 2.0 s.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    u.cpu = static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            u.rssKb = std::stod(line.substr(6));
    return u;
}

// The members are initialized in the order they are declared, and port needs host, so host has to
// stay above it.
struct Plant {
    std::string dir = Dir();
    std::string host = tavosim::UniqueLoopbackAddress();
    int port = FreePort(host);
    pid_t broker = 0;
    std::vector<std::unique_ptr<tavosim::Emulator>> devices;

    Plant()
    {
        std::ofstream conf(dir + "/mosquitto.conf");
        conf << "listener " << port << " " << host
             << "\nallow_anonymous true\nmax_queued_messages 100000\n"
             << "log_dest none\n";
        // Closing writes the buffered text out, so the broker finds a complete file when it
        // starts.
        conf.close();
        broker = Spawn({kMosquitto, "-c", dir + "/mosquitto.conf"}, dir + "/mosquitto.log");
        for (int i = 0; i < 8; ++i)
            devices.push_back(std::make_unique<tavosim::Emulator>());
    }
    // A failed run ends in Fail() and keeps the folder with the logs.
    ~Plant()
    {
        devices.clear();
        // Waits for the broker to exit before the folder it was started from is removed.
        Stop(broker);
        std::filesystem::remove_all(dir);
    }

    // A bridge for the first n devices; returns its process id.
    // With trigger "none": no stream, the default polls only.
    pid_t Bridge(int n, int qos, const std::string &trigger, uint32_t batchMax, int batchMs,
                 uint32_t periodUs = kPeriodUs, bool polls = false)
    {
        // The name holds only n and qos, so a later run with the same pair overwrites the
        // configuration and the log. All bridges also share one client id, and a broker drops the
        // older of two clients with the same id. Stop one bridge before starting the next.
        const std::string path =
            dir + "/bridge-" + std::to_string(n) + "-" + std::to_string(qos) + ".toml";
        std::ofstream c(path);
        c << "[bridge]\nprefix = \"bench\"\n[broker]\nhost = \"" << host << "\"\nport = " << port
          << "\nclient_id = \"bench-" << getpid() << "\"\nqos = " << qos << "\n";
        for (int i = 0; i < n; ++i) {
            // With polls, the interval keys are left out and the bridge's defaults apply; without,
            // each is written as 0.
            c << "[[device]]\nname = \"d" << i << "\"\naddress = \"" << devices[i]->address()
              << "\"\n"
              << (polls ? "" : "position_ms = 0\nio_ms = 0\nlcd_ms = 0\n");
            if (trigger == "none")
                continue;
            // In TOML this table belongs to the latest [[device]] entry, so it must directly
            // follow its own device.
            c << "[device.stream]\ntrigger = \"" << trigger << "\"\nperiod_us = " << periodUs
              << "\nbatch_max = " << batchMax << "\nbatch_ms = " << batchMs
              << "\nqueue_samples = 1000000\n";
        }
        c.close();
        return Spawn({TAVOBRIDGE_PATH, "--config", path}, path + ".log");
    }
};

// Samples a second that the library delivers from n devices at once, each
// read by its own thread, over `seconds` after a warm-up.
double DirectRate(Plant &plant, int n, double seconds)
{
    std::vector<int32_t> handles(n);
    for (int i = 0; i < n; ++i) {
        Check(TavoOpen(plant.devices[i]->addressHostOrder(), &handles[i], 0, nullptr, 0),
              "TavoOpen");
        Check(TavoSetFIFOSize(handles[i], 4u << 20), "TavoSetFIFOSize");
        Check(TavoSetTimerTriggerPeriod(handles[i], kPeriodUs), "TavoSetTimerTriggerPeriod");
        Check(TavoEnableTimerTrigger(handles[i], 1), "TavoEnableTimerTrigger");
        Check(TavoSelectMode(handles[i], 1), "TavoSelectMode");
    }
    std::atomic<bool> counting{false}, done{false};
    std::atomic<uint64_t> total{0};
    std::vector<std::thread> readers;
    for (int32_t h : handles)
        readers.emplace_back([&, h] {
            // Room for 500 entries of up to 64 bytes each, the most that one read below asks for.
            std::vector<uint8_t> buffer(500 * 64);
            while (!done) {
                uint32_t got = 0;
                TavoReadFIFOData(h, buffer.data(), 500, &got, 20);
                if (counting)
                    total += got;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    counting = true;
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // Taken while the readers still run, next to the clock reading, so entries that arrive during
    // shutdown stay out of the rate.
    const uint64_t n0 = total;
    const double elapsed = Seconds(Clock::now() - t0);
    // The readers must have ended before the handles they read from are closed below.
    done = true;
    for (auto &t : readers)
        t.join();
    for (int32_t h : handles) {
        TavoSelectMode(h, 0);
        TavoEnableTimerTrigger(h, 0);
        TavoClose(h);
    }
    return static_cast<double>(n0) / elapsed;
}

struct BridgedRun {
    double rate = 0;
    // Here cpu is the number of cores kept busy during the window, not seconds as ProcessUsage
    // returns it.
    Usage usage;
};

BridgedRun BridgedRate(Plant &plant, int n, int qos, double seconds, uint32_t periodUs = kPeriodUs,
                       bool polls = false)
{
    // Subscribes before the bridge starts, so the first batches already count towards the wait
    // below.
    Subscriber sub(plant.host, plant.port, "bench/+/samples");
    const pid_t bridge = plant.Bridge(n, qos, "timer", 1000, 50, periodUs, polls);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Waits for a twentieth of a second's worth of samples from all devices together: 8 devices at
    // 50 us give 8 * 1000000 / 50 / 20 = 8000, and at 1000 us 400.
    while (sub.counter.samples < static_cast<uint64_t>(n) * 1000000 / periodUs / 20) {
        if (Clock::now() > deadline)
            Fail("waiting for samples through the bridge",
                 "see the bridge's log in /tmp/bench_bridge-*");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Usage u0 = ProcessUsage(bridge);
    const uint64_t s0 = sub.counter.samples;
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const uint64_t s1 = sub.counter.samples;
    const double elapsed = Seconds(Clock::now() - t0);
    Usage u1 = ProcessUsage(bridge);
    Stop(bridge);
    BridgedRun r;
    r.rate = static_cast<double>(s1 - s0) / elapsed;
    // For example, 1.2 s of CPU time in a window of 2 s gives 0.6.
    r.usage.cpu = (u1.cpu - u0.cpu) / elapsed; // cores busy
    r.usage.rssKb = u1.rssKb;
    return r;
}

// Trigger -> arrival latencies in microseconds: software triggers from a
// second connection, one at a time.
template <class Arrivals>
std::vector<double> TriggerLatencies(tavosim::Emulator &device, int count, Arrivals &&waitArrival)
{
    int32_t trigger = 0;
    Check(TavoOpen(device.addressHostOrder(), &trigger, 0, nullptr, 0), "TavoOpen (trigger)");
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const auto t0 = Clock::now();
        Check(TavoSoftwareTrigger(trigger, 0), "TavoSoftwareTrigger");
        // waitArrival(i) blocks until the sample of trigger i is in and returns its time. If it
        // gives up, it must return a time before t0.
        const auto t1 = waitArrival(i);
        // Drops triggers whose sample never came, so the result can hold fewer than count values.
        if (t1 > t0)
            samples.push_back(Micros(t1 - t0));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    TavoClose(trigger);
    return samples;
}

struct CallbackTimes {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Clock::time_point> times;
};

void OnData(int32_t handle, int32_t, void *context)
{
    auto *c = static_cast<CallbackTimes *>(context);
    const auto now = Clock::now();
    // Only the arrival time matters here, so the entries are thrown away unread.
    TavoClearFIFO(handle);
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        c->times.push_back(now);
    }
    c->arrived.notify_all();
}

} // namespace

int main(int argc, char **argv)
{
    Report report("bench_bridge", argc, argv);
    // A write to a closed connection then returns an error instead of ending the benchmark.
    // Ignored signals stay ignored across exec, so the broker and the bridge inherit this.
    signal(SIGPIPE, SIG_IGN);
    mosquitto_lib_init();
    Plant plant;
    const double seconds = report.Pick(2.0, 0.5);

    // 1. Throughput and resources.
    report.Progress("throughput: library direct vs bridge -> broker -> subscriber");
    Usage one{}, eight{};
    double cpuOne = 0;
    for (int n : {1, 8}) {
        if (report.Smoke() && n == 8)
            continue;
        // Measured once per device count, with no bridge running, and used as the baseline for
        // both QoS runs.
        const double direct = DirectRate(plant, n, seconds);
        for (int qos : {0, 1}) {
            const BridgedRun r = BridgedRate(plant, n, qos, seconds);
            const std::string devices = std::to_string(n) + (n == 1 ? " device" : " devices");
            report.Add({"9 bridge",
                        "samples/s to a subscriber, " + devices + ", QoS " + std::to_string(qos),
                        r.rate, "samples/s", direct, "library direct, " + devices,
                        qos == 0 ? Goal::AtLeast(0.8) : Goal::AtLeast(0.5)});
            if (qos == 1 && n == 1) {
                one = r.usage;
                cpuOne = r.usage.cpu;
            }
            if (qos == 1 && n == 8)
                eight = r.usage;
        }
    }
    report.Add({"9 bridge", "bridge CPU per device streaming 20 kHz, QoS 1", cpuOne * 100,
                "% of a core", 0, "", Goal::None()});
    report.Add({"9 bridge", "bridge resident memory, 1 device streaming", one.rssKb / 1024, "MiB",
                0, "", Goal::None()});
    if (!report.Smoke()) {
        report.Add({"9 bridge", "bridge CPU per device, 8 devices at 20 kHz, QoS 1",
                    eight.cpu * 100 / 8, "% of a core", 0, "", Goal::None()});
        // Going from 1 to 8 devices adds 7, so 10240 kB growing to 24576 kB gives 14336 / 7 / 1024
        // = 2 MiB each.
        report.Add({"9 bridge", "bridge resident memory per added device",
                    (eight.rssKb - one.rssKb) / 7 / 1024, "MiB", 0, "", Goal::None()});
        // A typical plant device: 1 kHz stream, positions 1/s, I/O 1/s, LCD 2/s.
        const BridgedRun typical = BridgedRate(plant, 8, 1, seconds * 2, 1000, true);
        report.Add({"9 bridge", "bridge CPU per device, 8 devices at 1 kHz with polls, QoS 1",
                    typical.usage.cpu * 100 / 8, "% of a core", 0, "", Goal::None()});
        report.Add({"9 bridge", "bridge resident memory, 8 devices at 1 kHz with polls",
                    typical.usage.rssKb / 1024, "MiB", 0, "", Goal::None()});
        // Devices without a stream: positions and I/O every second, LCD twice a second.
        Subscriber states(plant.host, plant.port, "bench/+/state");
        // With trigger "none" no stream table is written, so the batch and period arguments have
        // no effect.
        const pid_t idle = plant.Bridge(8, 1, "none", 1, 1, kPeriodUs, true);
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (states.counter.messages < 8) {
            if (Clock::now() > until)
                Fail("waiting for 8 devices online", "see the bridge's log in /tmp/bench_bridge-*");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const Usage i0 = ProcessUsage(idle);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds * 2));
        const Usage i1 = ProcessUsage(idle);
        const double cpu = (i1.cpu - i0.cpu) / Seconds(Clock::now() - t0);
        Stop(idle);
        report.Add({"9 bridge", "bridge CPU per device without a stream (polls only)",
                    cpu * 100 / 8, "% of a core", 0, "", Goal::None()});
        report.Add({"9 bridge", "bridge resident memory, 8 devices without a stream",
                    i1.rssKb / 1024, "MiB", 0, "", Goal::None()});
    }

    // 2. Latency, one sample per message.
    report.Progress("latency: software trigger -> callback, and -> bridge -> broker -> subscriber");
    const int count = report.Pick(300, 20);
    CallbackTimes times;
    int32_t h = 0;
    Check(TavoOpen(plant.devices[0]->addressHostOrder(), &h, 0, nullptr, 0), "TavoOpen");
    Check(TavoSetDataCallback(h, &times, 1, 1, OnData), "TavoSetDataCallback");
    Check(TavoSelectMode(h, 1), "TavoSelectMode");
    const auto lib = TriggerLatencies(*plant.devices[0], count, [&](int i) {
        std::unique_lock<std::mutex> lock(times.mutex);
        // The predicate also covers a callback that ran before this wait began, so its
        // notification is not missed.
        times.arrived.wait_for(lock, std::chrono::seconds(1),
                               [&] { return static_cast<int>(times.times.size()) > i; });
        // After a timeout the clock's zero point is returned, which lies before t0 and makes
        // TriggerLatencies skip the trigger.
        return static_cast<int>(times.times.size()) > i ? times.times[i] : Clock::time_point{};
    });
    // One connection at a time can hold the device's master role, so this one gives it up before
    // the bridge starts its stream.
    TavoSelectMode(h, 0);
    TavoClose(h);

    Subscriber sub(plant.host, plant.port, "bench/+/samples");
    // A batch limit of one sample gives each trigger its own message, which is what lets the
    // messages be matched to triggers by counting.
    const pid_t bridge = plant.Bridge(1, 0, "software", 1, 1);
    // Wait until the bridge streams (its first triggered sample arrives).
    int32_t probe = 0;
    Check(TavoOpen(plant.devices[0]->addressHostOrder(), &probe, 0, nullptr, 0),
          "TavoOpen (probe)");
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (sub.counter.messages == 0) {
        if (Clock::now() > deadline)
            Fail("waiting for the bridge to stream", "see the bridge's log in /tmp/bench_bridge-*");
        // Triggers sent before the bridge streams bring no message, so they are repeated until one
        // does.
        TavoSoftwareTrigger(probe, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    TavoClose(probe);
    // Lets messages from the last probe triggers arrive before base is read; a late one would be
    // taken for the first measured trigger.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint64_t base = sub.counter.messages;
    const auto viaBridge = TriggerLatencies(*plant.devices[0], count, [&](int i) {
        std::unique_lock<std::mutex> lock(sub.counter.mutex);
        sub.counter.arrived.wait_for(lock, std::chrono::seconds(1), [&] {
            // With base at 3, trigger 0 waits for the fourth message and trigger 1 for the fifth.
            return sub.counter.messages > base + static_cast<uint64_t>(i);
        });
        // Read under the lock. After a timeout this is still the time of an earlier message, so
        // the trigger is dropped.
        return sub.counter.last;
    });
    Stop(bridge);
    report.Add({"9 bridge", "trigger -> subscriber p50", Percentile(viaBridge, 0.5), "us",
                Percentile(lib, 0.5), "trigger -> library callback p50", Goal::None()});
    report.Add({"9 bridge", "trigger -> subscriber p99", Percentile(viaBridge, 0.99), "us",
                Percentile(lib, 0.99), "trigger -> library callback p99", Goal::None()});
    mosquitto_lib_cleanup();
    return 0;
}
