#include "gbench_report.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <vector>

namespace tavobench {

namespace {

class Collector : public benchmark::ConsoleReporter {
public:
    explicit Collector(std::map<std::string, CaseResult> &results)
        : ConsoleReporter(OO_Tabular), results_(results)
    {
        SetOutputStream(&std::cerr);
        SetErrorStream(&std::cerr);
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Of a case run several times, its median stands for it.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            CaseResult r;
            r.nsPerIteration =
                run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end())
                r.itemsPerSecond = items->second.value;
            results_[run.run_name.function_name] = r;
        }
    }

private:
    std::map<std::string, CaseResult> &results_;
};

} // namespace

std::map<std::string, CaseResult> RunCases(int argc, char **argv, bool smoke)
{
    // Our own options stay out of Google Benchmark's way.
    std::vector<char *> args{argv[0]};
    std::string minTime = "--benchmark_min_time=0.01";
    std::string plain = "--benchmark_color=false";
    // The repetitions of a case and of its baseline take turns, so that a
    // slow phase of the machine falls on both.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--smoke")
            continue;
        if (arg == "--json") {
            ++i;
            continue;
        }
        args.push_back(argv[i]);
    }
    args.push_back(plain.data());
    args.push_back(interleave.data());
    if (smoke)
        args.push_back(minTime.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    std::map<std::string, CaseResult> results;
    Collector collector(results);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    return results;
}

} // namespace tavobench
