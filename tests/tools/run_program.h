// Runs a program as a child process with a deadline and captures what it
// writes and how it ends.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct ProgramRun {
    bool finished = false; // false: killed at the deadline, or could not start
    int exitStatus = -1;   // valid when finished and not ended by a signal
    std::string out;
    std::string err;
};

// argv[0] is the program's path; standard input is /dev/null. With
// interruptWhen, the program gets SIGINT (as from Ctrl-C) once its standard
// output or standard error contains that text.
ProgramRun RunProgram(const std::vector<std::string> &argv, std::chrono::milliseconds deadline,
                      const std::string &interruptWhen = "");
