// What every benchmark program shares: the figures it reports, with their
// baseline, ratio and goal, written as JSON for scripts/bench.sh; the
// command line (--smoke, --json FILE); statistics and clocks.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tavobench {

using Clock = std::chrono::steady_clock;

// A bound on a figure's ratio: at most or at least `limit`, or none.
struct Goal {
    enum class Kind { None, AtMost, AtLeast } kind = Kind::None;
    double limit = 0;
    static Goal None() { return {}; }
    static Goal AtMost(double limit) { return {Kind::AtMost, limit}; }
    static Goal AtLeast(double limit) { return {Kind::AtLeast, limit}; }
    bool Met(double ratio) const;
    std::string Text() const;
};

// One line of the table: the library's (or emulator's) figure, the
// baseline measured in the same run for the same work, and their ratio.
// A figure without a baseline has baseline 0; its goal then bounds the
// value itself (ratio = value).
struct Figure {
    std::string item; // "1 round trip", "2 streaming", ...
    std::string name; // what was measured
    double value = 0;
    std::string unit;
    double baseline = 0;
    std::string baselineName;
    Goal goal;
    double ratio = 0; // value / baseline, or value; filled by Report::Add when 0
};

class Report {
public:
    // Reads --smoke and --json FILE from the command line.
    Report(std::string program, int argc, char **argv);
    // Writes the JSON (to the --json file, else to standard output).
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    bool Smoke() const { return smoke_; }
    // Full or smoke value of a count or a duration.
    template <class T>
    T Pick(T full, T smoke) const
    {
        return smoke_ ? smoke : full;
    }

    void Add(Figure figure);
    // A progress line on standard error.
    void Progress(const std::string &text) const;

private:
    std::string program_;
    std::string json_;
    bool smoke_ = false;
    std::vector<Figure> figures_;
};

// The p-quantile (0..1) of the samples, by nearest rank.
double Percentile(std::vector<double> samples, double p);

double Seconds(Clock::duration d);
double Micros(Clock::duration d);

// Gives the calling thread the scheduling the library gives its receiver
// (round-robin real-time at the highest priority) where the process may;
// a raw baseline that competes with the receiver must not run below it.
void RaiseToReceiverPriority();

// CPU time in seconds that thread `tid` (of this process) has used.
double ThreadCpuSeconds(int tid);
// Thread ids of this process now.
std::vector<int> ThreadIds();
// The calling thread's id.
int CurrentThreadId();

// Fails the program with a message that says what failed and what to do.
[[noreturn]] void Fail(const std::string &what, const std::string &todo);
// Fail() unless the library call returned 0.
void Check(uint32_t result, const char *call);

} // namespace tavobench
