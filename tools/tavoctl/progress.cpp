#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace tavoctl {

namespace {
constexpr int kWidth = 30;
constexpr auto kRedraw = std::chrono::milliseconds(100);
}  // namespace

Progress::Progress(std::string label, int64_t total)
    : label_(std::move(label)), total_(total > 0 ? total : 1), terminal_(isatty(STDERR_FILENO) == 1) {}

void Progress::update(int64_t done) {
  const auto now = std::chrono::steady_clock::now();
  const int tenth = static_cast<int>(done * 10 / total_);
  if (terminal_ ? now - lastDraw_ < kRedraw && done < total_ : tenth == lastTenth_) return;
  lastDraw_ = now;
  lastTenth_ = tenth;
  draw(done);
  if (!terminal_) std::fputc('\n', stderr);
}

void Progress::draw(int64_t done) {
  const int filled = static_cast<int>(done * kWidth / total_);
  std::fprintf(stderr, "%s%s [%.*s%*s] %lld/%lld", terminal_ ? "\r" : "", label_.c_str(), filled,
               "##############################", kWidth - filled, "", static_cast<long long>(done),
               static_cast<long long>(total_));
  std::fflush(stderr);
}

void Progress::finish(const std::string& note) {
  if (finished_) return;
  finished_ = true;
  if (terminal_) std::fprintf(stderr, "%s\n", note.empty() ? "" : ("  " + note).c_str());
  else if (!note.empty()) std::fprintf(stderr, "%s %s\n", label_.c_str(), note.c_str());
}

}  // namespace tavoctl
