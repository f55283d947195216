// tavoctl stream: samples of the soft-realtime stream into a recording.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include <tavolink.h>

#include "commands.h"
#include "progress.h"
#include "tavo_recorder/recorder.h"

namespace tavoctl {

namespace {

namespace rec = tavo::recorder;
using Clock = std::chrono::steady_clock;

// Upper limit for one read. The last one asks only for what is missing: if each read is filled,
// 1000 samples come as 256, 256, 256 and 232.
constexpr uint32_t kBatch = 256;
constexpr int32_t kReadSliceMs = 50; // so that Ctrl-C is noticed soon
constexpr int64_t kDefaultCount = 1000;

// Built from the same list that supplies the names accepted by --format, so the help and the
// parser agree.
std::string Formats()
{
    std::string s;
    for (const rec::SinkFormat &f : rec::SinkFormats())
        s += std::string("  ") + f.name + ": " + f.description + "\n";
    return s;
}

class StreamCommand : public Command {
public:
    CLI::App *add(CLI::App &app) override
    {
        auto *sub = app.add_subcommand("stream", "samples of the soft-realtime stream into a file");
        sub->add_option("--rate", rate_, "samples a second, 0.1 to 100000")
            ->type_name("HZ")
            ->check(CLI::Range(0.1, 100000.0).description(""))
            ->capture_default_str();
        count_ = sub->add_option("--count", countValue_,
                                 "stop after N samples (default 1000 without --duration)")
                     ->type_name("N")
                     ->check(CLI::Range(int64_t{1}, INT64_MAX).description(""));
        duration_ = sub->add_option("--duration", durationS_,
                                    "stop after this many seconds, 0.001 to 31000000")
                        ->type_name("SECONDS")
                        ->check(CLI::Range(0.001, 31.0e6).description(""));
        auto *output =
            sub->add_option("-o,--output", file_, "the recording (\"-\": standard output)")
                ->type_name("FILE");
        auto *csv = sub->add_option("--csv", file_, "the same as --format csv --output FILE")
                        ->type_name("FILE");
        // Both options store into file_, so they must exclude each other; otherwise one name would
        // silently replace the other.
        output->excludes(csv);
        std::vector<std::string> names;
        for (const rec::SinkFormat &f : rec::SinkFormats())
            names.push_back(f.name);
        format_ = sub->add_option("--format", formatName_, "format of the recording")
                      ->type_name("NAME")
                      ->check(CLI::IsMember(names))
                      ->capture_default_str();
        csvOption_ = csv;
        sub->add_option("--wait", waitMs_,
                        "give up when no sample came for this long, 1 to 600000 ms")
            ->type_name("MS")
            ->check(CLI::Range(1, 600000).description(""))
            ->capture_default_str();
        sub->footer(
            "Lets the device's timer trigger take samples, receives them over the\n"
            "soft-realtime stream and records them: for each sample the trigger counter,\n"
            "then for each axis its status, position (counts), timestamp and analogue\n"
            "signals. A CSV recording starts with comment lines (\"# \") that say what it\n"
            "is and ends with comment lines with the losses.\n"
            "Lost samples (gaps in the trigger counter, FIFO overflows) are counted; the\n"
            "totals go to standard error, and the exit status is 3 when samples were lost.\n"
            "Formats:\n" +
            Formats());
        return sub;
    }

    // Besides testing the options, this sets countValue_ and periodUs_, which run() uses as they
    // are; it has to run first.
    void check(const Global &) override
    {
        if (file_.empty())
            throw UsageError(
                "stream needs --output FILE or --csv FILE (\"-\" for standard output)");
        if (csvOption_->count() > 0 && format_->count() > 0 && formatName_ != "csv")
            throw UsageError("--csv writes CSV; use --output with --format " + formatName_);
        // The result is used without a null test: IsMember lets through only names from
        // SinkFormats(). The default "csv" is not typed by the user, so it has to remain a name in
        // that list.
        const rec::SinkFormat *f = rec::FindSinkFormat(formatName_);
        if (file_ == "-" && !f->toStandardOutput)
            throw UsageError("a " + formatName_ +
                             " recording cannot go to standard output; give a file name");
        // With neither limit given, 1000 samples are taken. With --duration alone the count is
        // made practically endless, so that time decides. With both, whichever is reached first
        // ends the recording.
        if (count_->count() == 0 && duration_->count() == 0)
            countValue_ = kDefaultCount;
        else if (count_->count() == 0)
            countValue_ = INT64_MAX;
        // The trigger period is in whole microseconds, so the real rate can differ a little from
        // --rate: 100 Hz gives 10000 us exactly, but 30000 Hz gives 33 us, about 30303 Hz. The
        // upper limit of 100000 Hz gives 10 us, so the period cannot become 0.
        periodUs_ = static_cast<uint32_t>(std::lround(1e6 / rate_));
    }

    int run(Device &device, const Global &g) override
    {
        const int32_t h = device.handle();
        std::unique_ptr<rec::Sink> sink;
        // The sink is made before the stream is started, so a file that cannot be used ends the
        // command without starting the trigger.
        try {
            sink = rec::MakeSink(formatName_, file_);
        } catch (const rec::SinkError &e) {
            std::fprintf(stderr, "tavoctl: %s\n", e.what());
            return kFailed;
        }
        rec::Recorder recorder(h, sink.get());
        Check(recorder.open(), "reading the layout of the samples");
        rec::StreamSwitch stream(h);
        const char *what = "";
        Check(stream.start(periodUs_, &what), what);
        rec::RecordingInfo info;
        Check(rec::DescribeRecording(h, device.host(), &info), "reading what the device is");
        info.writer = "tavoctl " TAVOCTL_VERSION;

        int status = kDone;
        Progress progress("stream", g.quiet);
        const bool timed = duration_->count() > 0;
        const auto start = Clock::now();
        // Without --duration the deadline is the largest time point, so the comparison in the loop
        // never ends it.
        const auto deadline = timed ? start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(durationS_))
                                    : Clock::time_point::max();
        // Starts at the beginning of the recording, so --wait also covers the time before the
        // first sample.
        auto lastSample = start;
        int64_t done = 0;
        // Catches only failures of the sink. A Failure thrown by Check inside the block is not a
        // SinkError and passes on to the caller.
        try {
            sink->begin(info);
            while (done < countValue_ && !gStop && Clock::now() < deadline) {
                uint32_t got = 0;
                const auto want =
                    static_cast<uint32_t>(std::min<int64_t>(kBatch, countValue_ - done));
                // The stream is stopped and the recording finished before Check, because Check
                // always throws here: rc is not 0.
                if (const uint32_t rc = recorder.read(want, kReadSliceMs, &got)) {
                    // The recording keeps what came, and says how it ended.
                    progress.finish();
                    stream.stop();
                    sink->finish(recorder.losses());
                    Check(rc, "reading the samples");
                }
                const auto now = Clock::now();
                if (got > 0)
                    lastSample = now;
                else if (now - lastSample >= std::chrono::milliseconds(waitMs_)) {
                    progress.finish();
                    std::fprintf(
                        stderr,
                        "tavoctl: no sample arrived for %d ms\n  Check that nothing blocks UDP "
                        "from the device and that no other client stopped its trigger.\n",
                        waitMs_);
                    status = kFailed;
                    break;
                }
                done += got;
                // With both limits set, the bar shows the one that is closer: after 5 of 10
                // seconds and 800 of 1000 samples the fractions are 0.5 and 0.8, and 0.8 is shown.
                // With --duration alone, the share of the count is practically 0 and time decides.
                const double fraction =
                    timed ? std::chrono::duration<double>(now - start).count() / durationS_
                          : static_cast<double>(done) / static_cast<double>(countValue_);
                progress.update(std::max(fraction, static_cast<double>(done) /
                                                       static_cast<double>(countValue_)),
                                std::to_string(done) +
                                    (timed ? " samples" : "/" + std::to_string(countValue_)));
            }
            // Reached after a limit, a stop request or the --wait time-out. The stream is stopped
            // first, and then the losses are handed to the sink for the end of the recording.
            stream.stop();
            sink->finish(recorder.losses());
        } catch (const rec::SinkError &e) {
            // Returns at once, so no loss summary is printed when the recording itself could not
            // be written.
            progress.finish();
            std::fprintf(stderr, "tavoctl: %s\n", e.what());
            return kFailed;
        }
        progress.finish();
        const rec::LossCounter &losses = recorder.losses();
        if (!g.quiet)
            std::fprintf(stderr, "tavoctl: stream: %s\n", losses.summary().c_str());
        // This message appears even with --quiet, which hides only the summary above. Losses
        // change the status only from kDone, so a time-out keeps reporting kFailed.
        if (losses.lossy()) {
            std::fprintf(
                stderr,
                "tavoctl: samples were lost (%llu missing, %llu FIFO overflows)\n  Lower --rate, "
                "or look for load on this computer or the network.\n",
                static_cast<unsigned long long>(losses.lost()),
                static_cast<unsigned long long>(losses.overflows()));
            if (status == kDone)
                status = kSamplesLost;
        }
        // A stop request ends the recording in the normal way and leaves the status as it is.
        if (gStop && !g.quiet)
            std::fprintf(stderr, "tavoctl: stopped after %lld samples\n",
                         static_cast<long long>(done));
        return status;
    }

private:
    double rate_ = 100.0;
    int64_t countValue_ = 0;
    double durationS_ = 0;
    std::string file_;
    std::string formatName_ = "csv";
    int32_t waitMs_ = 2000;
    uint32_t periodUs_ = 0;
    // These pointers are set by add() and belong to the CLI::App, which must therefore still exist
    // when check() and run() ask whether an option was given.
    CLI::Option *count_ = nullptr;
    CLI::Option *duration_ = nullptr;
    CLI::Option *format_ = nullptr;
    CLI::Option *csvOption_ = nullptr;
};

} // namespace

std::unique_ptr<Command> MakeStream()
{
    return std::make_unique<StreamCommand>();
}

} // namespace tavoctl
