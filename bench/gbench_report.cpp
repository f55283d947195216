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
            CaseResult r;
            r.nsPerIteration =
                run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end())
                r.itemsPerSecond = items->second.value;
            std::string name = run.benchmark_name();
            const auto suffix = name.find('/');
            if (suffix != std::string::npos)
                name.resize(suffix);
            results_[name] = r;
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
