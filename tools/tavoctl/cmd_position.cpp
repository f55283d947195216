// tavoctl position.
#include <chrono>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>
#include <tavolink.h>

#include "commands.h"
#include "tavo_recorder/sink.h"

namespace tavoctl {

namespace {

using nlohmann::json;

// The count is read from the device and then converted by the library, so both numbers in the
// result describe the same reading. A failure in either call throws and ends the command, also in
// the middle of --watch.
json Reading(int32_t axis, int index)
{
    uint16_t status = 0;
    int64_t counts = 0;
    double units = 0.0;
    Check(TavoGetPosition(axis, &status, &counts),
          "reading the position of axis " + std::to_string(index));
    Check(TavoIncrPosToDouble(counts, &units),
          "converting the position of axis " + std::to_string(index));
    return {{"index", index}, {"position", units}, {"counts", counts}, {"status", status}};
}

std::string Text(const json &r)
{
    char line[96];
    // snprintf cuts the text to the size of the buffer and terminates it, so an unusually long
    // number cannot write past its end.
    std::snprintf(line, sizeof line, "axis %d: %12.4f (%lld counts, status 0x%04x)",
                  r["index"].get<int>(), r["position"].get<double>(), r["counts"].get<long long>(),
                  r["status"].get<unsigned>());
    return line;
}

class PositionCommand : public Command {
public:
    CLI::App *add(CLI::App &app) override
    {
        auto *sub = app.add_subcommand("position", "positions of the axes, once or watched");
        sub->add_option("--axis", only_, "only axis N (0, 1 or 2)")
            ->type_name("N")
            ->check(CLI::Range(0, 2).description(""));
        sub->add_flag("--watch", watch_, "read again and again, one line each time, until Ctrl-C");
        sub->add_option("--interval", intervalMs_,
                        "time between readings with --watch, 10 to 3600000 ms")
            ->type_name("MS")
            ->check(CLI::Range(10, 3600000).description(""))
            ->capture_default_str();
        // The option itself is kept because check() and run() need to know whether --count was
        // given, which the stored value alone does not say.
        count_ = sub->add_option("--count", count_value_, "stop after N readings with --watch")
                     ->type_name("N")
                     ->check(CLI::Range(int64_t{1}, INT64_MAX).description(""));
        sub->footer("Prints the position of each axis in device units, with the count (4096\n"
                    "counts make one unit) and the axis status word.");
        return sub;
    }
    bool takesJson() const override { return true; }
    void check(const Global &) override
    {
        if (count_->count() > 0 && !watch_)
            throw UsageError("--count needs --watch");
    }
    int run(Device &device, const Global &g) override
    {
        const bool watch = watch_;
        // One reading without --watch, N with --watch --count N, and otherwise a limit so high
        // that in practice only gStop ends the loop.
        const int64_t count = !watch ? 1 : count_->count() > 0 ? count_value_ : INT64_MAX;
        const auto axes = device.axes();
        auto next = std::chrono::steady_clock::now();
        for (int64_t n = 0; n < count && !gStop; ++n) {
            // The due time grows by the interval from the previous due time, not from now, so the
            // time spent on reading does not add up. With 200 ms, readings are due 200, 400 and
            // 600 ms after the start, even if each takes 20 ms. The first reading does not wait.
            if (n > 0 && !SleepUnlessStopped(next += std::chrono::milliseconds(intervalMs_)))
                break;
            json list = json::array();
            for (int i = 0; i < static_cast<int>(axes.size()); ++i)
                if (only_ < 0 || only_ == i)
                    list.push_back(Reading(axes[static_cast<std::size_t>(i)], i));
            if (g.json) {
                const json doc{{"time", tavo::recorder::IsoTime(std::chrono::system_clock::now())},
                               {"axes", list}};
                // With --watch each document has to stay on one line, so that a reader can take
                // the output line by line.
                PrintJson(watch ? doc.dump() : doc.dump(2));
                continue;
            }
            std::string line;
            // With --watch the axes share a line, so one line is one reading; without it each axis
            // gets its own line.
            for (const json &r : list)
                line += (line.empty() ? "" : watch ? "   " : "\n") + Text(r);
            std::printf("%s\n", line.c_str());
            // Output to a pipe or file is normally buffered in blocks; without the flush, watched
            // readings would reach the reader late and in bursts.
            std::fflush(stdout);
        }
        return kDone;
    }

private:
    // -1 stands for all axes; the parser accepts only 0 to 2, so a user cannot enter it.
    int only_ = -1;
    int intervalMs_ = 200;
    int64_t count_value_ = 0;
    bool watch_ = false;
    CLI::Option *count_ = nullptr;
};

} // namespace

std::unique_ptr<Command> MakePosition()
{
    return std::make_unique<PositionCommand>();
}

} // namespace tavoctl
