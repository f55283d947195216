// A progress bar on standard error. On a terminal it is redrawn in place;
// otherwise (a log file, CI) one line is written for each tenth done.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tavoctl {

class Progress {
 public:
  Progress(std::string label, int64_t total);
  void update(int64_t done);
  // Ends the bar's line; `note` is added to it.
  void finish(const std::string& note = "");
  ~Progress() { finish(); }

 private:
  void draw(int64_t done);

  std::string label_;
  int64_t total_;
  bool terminal_;
  int lastTenth_ = -1;
  std::chrono::steady_clock::time_point lastDraw_{};
  bool finished_ = false;
};

}  // namespace tavoctl
