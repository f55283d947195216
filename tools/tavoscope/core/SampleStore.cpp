#include "SampleStore.h"

#include <algorithm>

namespace tavoscope {

SampleStore::SampleStore(std::size_t capacity) : time_(std::max<std::size_t>(capacity, 1)) {
  for (auto& p : position_) p.resize(time_.size());
}

bool SampleStore::Push(int64_t time, const std::array<int64_t, kAxes>& position) {
  if (size_ > 0 && time < LastTime()) return false;
  const std::size_t cap = time_.size();
  std::size_t slot;
  if (size_ < cap) {
    slot = (head_ + size_) % cap;
    ++size_;
  } else {
    slot = head_;
    head_ = (head_ + 1) % cap;
  }
  time_[slot] = time;
  for (int a = 0; a < kAxes; ++a) position_[a][slot] = position[a];
  return true;
}

void SampleStore::Clear() { head_ = size_ = 0; }

int64_t SampleStore::FirstTime() const { return size_ ? time_[head_] : 0; }
int64_t SampleStore::LastTime() const { return size_ ? time_[(head_ + size_ - 1) % time_.size()] : 0; }

void SampleStore::Columns(int axis, int64_t t0, int64_t t1, std::span<Column> out) const {
  std::fill(out.begin(), out.end(), Column{});
  const std::size_t cap = time_.size();
  const std::size_t firstPart = std::min(size_, cap - head_);
  Decimate(out, t0, t1, time_.data() + head_, position_[axis].data() + head_, firstPart);
  Decimate(out, t0, t1, time_.data(), position_[axis].data(), size_ - firstPart);
}

}  // namespace tavoscope
