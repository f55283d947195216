// A progress bar on standard error, redrawn in place. It shows only when
// standard error is a terminal and --quiet is not given; logs and pipes get
// nothing from it.
#pragma once

#include <chrono>
#include <string>

namespace tavoctl {

class Progress {
public:
    Progress(std::string label, bool quiet);
    // fraction done 0..1 and a text behind the bar ("150/1000").
    void update(double fraction, const std::string &text);
    // Ends the bar's line.
    void finish();
    ~Progress() { finish(); }

private:
    std::string label_;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

} // namespace tavoctl
