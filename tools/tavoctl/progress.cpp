/*
 * Draws the bar over itself with a carriage return, no more often than kRedraw until the work is
 * complete. update sets drawn_, and finish ends the line only if it is set, so a second finish
 * prints nothing.
 */
#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tavoctl {

namespace {
constexpr int kWidth = 30;
constexpr auto kRedraw = std::chrono::milliseconds(100);
} // namespace

Progress::Progress(std::string label, bool quiet)
    : label_(std::move(label)), shown_(!quiet && isatty(STDERR_FILENO) == 1)
{
}

void Progress::update(double fraction, const std::string &text)
{
    if (!shown_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // A fraction of 1 or more passes the limit, so the full bar appears even right after another
    // drawing.
    if (drawn_ && now - lastDraw_ < kRedraw && fraction < 1.0)
        return;
    lastDraw_ = now;
    drawn_ = true;
    const int filled = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kWidth);
    std::fprintf(stderr, "\r%s [%.*s%*s] %s\033[K", label_.c_str(), filled,
                 "##############################", kWidth - filled, "", text.c_str());
    std::fflush(stderr);
}

void Progress::finish()
{
    if (drawn_)
        std::fputc('\n', stderr);
    drawn_ = false;
}

} // namespace tavoctl
