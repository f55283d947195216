/*
 * Collects benchmark figures in memory and writes them out as one JSON array when the Report is
 * destroyed, next to helpers for quantiles, thread CPU time and fatal exits. Report::Add settles a
 * figure's ratio and shows it on standard error at once; the destructor later judges that ratio
 * against the goal. Progress and errors go to standard error, so standard output carries nothing
 * but the JSON. Fail ends the process through std::exit, which does not unwind the stack: a Report
 * that is a local variable then writes no JSON.
 */
#include "support.h"

#include "tavolink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <pthread.h>
#include <sched.h>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavobench {

// Both bounds are inclusive, so a ratio equal to the limit passes. Without a bound the answer is
// true.
bool Goal::Met(double ratio) const
{
    switch (kind) {
    case Kind::AtMost:
        return ratio <= limit;
    case Kind::AtLeast:
        return ratio >= limit;
    case Kind::None:
        break;
    }
    return true;
}

std::string Goal::Text() const
{
    char text[32];
    switch (kind) {
    case Kind::AtMost:
        std::snprintf(text, sizeof text, "<= %g", limit);
        return text;
    case Kind::AtLeast:
        std::snprintf(text, sizeof text, ">= %g", limit);
        return text;
    case Kind::None:
        break;
    }
    return "";
}

Report::Report(std::string program, int argc, char **argv) : program_(std::move(program))
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--smoke")
            smoke_ = true;
        else if (arg == "--json" && i + 1 < argc)
            json_ = argv[++i];
    }
}

namespace {

std::string Quoted(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        // Only quotes and backslashes are escaped: a"b comes out as "a\"b". Other characters pass
        // unchanged, so texts must hold no control characters.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Number(double v)
{
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(v))
        return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

} // namespace

Report::~Report()
{
    std::ostringstream out;
    out << "[\n";
    for (size_t i = 0; i < figures_.size(); ++i) {
        const Figure &f = figures_[i];
        // A figure without a goal gets null for "met", so a reader can tell "no bound" from "bound
        // kept", although Met would return true for both.
        out << "  {\"program\": " << Quoted(program_) << ", \"item\": " << Quoted(f.item)
            << ", \"name\": " << Quoted(f.name) << ", \"value\": " << Number(f.value)
            << ", \"unit\": " << Quoted(f.unit) << ", \"baseline\": " << Number(f.baseline)
            << ", \"baseline_name\": " << Quoted(f.baselineName)
            << ", \"ratio\": " << Number(f.ratio) << ", \"goal\": " << Quoted(f.goal.Text())
            << ", \"met\": "
            << (f.goal.kind == Goal::Kind::None ? "null"
                : f.goal.Met(f.ratio)           ? "true"
                                                : "false")
            << ", \"smoke\": " << (smoke_ ? "true" : "false") << "}"
            << (i + 1 < figures_.size() ? ",\n" : "\n");
    }
    out << "]\n";
    if (json_.empty()) {
        std::fputs(out.str().c_str(), stdout);
        return;
    }
    std::ofstream file(json_);
    file << out.str();
    if (!file)
        std::fprintf(stderr, "%s: cannot write %s; check that its folder exists and is writable\n",
                     program_.c_str(), json_.c_str());
}

void Report::Add(Figure figure)
{
    // A ratio of 0 counts as not set; one the caller filled in stays. Value 30 with baseline 20
    // gives 1.5, with baseline 0 it gives 30.
    if (figure.ratio == 0)
        figure.ratio = figure.baseline != 0 ? figure.value / figure.baseline : figure.value;
    std::fprintf(stderr, "%s: %-44s %12.4g %-8s baseline %10.4g  ratio %.4g %s\n", program_.c_str(),
                 figure.name.c_str(), figure.value, figure.unit.c_str(), figure.baseline,
                 figure.ratio, figure.goal.Text().c_str());
    figures_.push_back(std::move(figure));
}

void Report::Progress(const std::string &text) const
{
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), text.c_str());
}

// Takes the samples by value, so sorting leaves the caller's order alone.
double Percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // Ranks count from 1: ten samples and p = 0.5 give rank 5, index 4. For p = 0 the rank is 0
    // and the smallest sample is returned.
    const auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(samples.size())));
    return samples[std::min(samples.size() - 1, rank == 0 ? 0 : rank - 1)];
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

void RaiseToReceiverPriority()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_RR);
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);
}

double ThreadCpuSeconds(int tid)
{
    // The first field of schedstat is the time on a CPU in nanoseconds.
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    // Stays 0 when the file cannot be opened, for example because the thread has ended.
    double ns = 0;
    in >> ns;
    return ns / 1e9;
}

std::vector<int> ThreadIds()
{
    std::vector<int> ids;
    if (DIR *dir = opendir("/proc/self/task")) {
        // Skips "." and ".."; the other entries are named after thread ids.
        while (dirent *e = readdir(dir))
            if (e->d_name[0] != '.')
                ids.push_back(std::atoi(e->d_name));
        closedir(dir);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

int CurrentThreadId()
{
    // The kernel's id, the same number /proc/self/task lists, not the pthread_t.
    return static_cast<int>(syscall(SYS_gettid));
}

void Fail(const std::string &what, const std::string &todo)
{
    std::fprintf(stderr, "benchmark failed: %s; %s\n", what.c_str(), todo.c_str());
    std::exit(1);
}

void Check(uint32_t result, const char *call)
{
    if (result == 0)
        return;
    // Both start empty, so they are valid strings even if the lookup writes nothing.
    char name[64] = "";
    char message[256] = "";
    TavoGetErrorInfo(result, name, sizeof name, message, sizeof message);
    Fail(std::string(call) + " returned " + name + " (" + message + ")",
         "check that the emulator runs and the loopback interface is up");
}

} // namespace tavobench
