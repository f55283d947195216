// Runs the Google Benchmark cases of a program and hands their results back,
// so that the program can report them as figures against their baselines.
#pragma once

#include <map>
#include <string>

namespace tavobench {

struct CaseResult {
    double nsPerIteration = 0; // real time
    double itemsPerSecond = 0; // from SetItemsProcessed
};

// Runs every registered case (briefly with --smoke); the console table goes
// to standard error. Results by case name (the function name given to
// BENCHMARK or Name()); a case with repetitions gives its median. The
// repetitions of all cases are interleaved.
std::map<std::string, CaseResult> RunCases(int argc, char **argv, bool smoke);

} // namespace tavobench
