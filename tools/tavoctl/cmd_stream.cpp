// tavoctl stream: samples of the soft-realtime stream into a CSV file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <tavolink.h>

#include "commands.h"
#include "progress.h"

namespace tavoctl {

const char* const kStreamHelp =
    "Usage: tavoctl [-d DEVICE] stream --rate HZ --count N --csv FILE\n"
    "Lets the device's timer trigger take HZ samples a second, receives N of\n"
    "them over the soft-realtime stream and writes them to FILE (\"-\" for\n"
    "standard output), one line a sample: the trigger counter, then for each\n"
    "axis its status, position (counts), timestamp and analogue signals.\n"
    "A progress bar goes to standard error.\n"
    "  --rate HZ       samples a second, 0.1 to 100000 (default 100)\n"
    "  --count N       samples to take (default 1000)\n"
    "  --csv FILE      where to write them (required)\n"
    "  --wait MS       give up when no sample came for this long (default 2000)\n";

namespace {

constexpr uint32_t kBatch = 256;

// The timer trigger and the stream, switched on for the object's lifetime.
class Streaming {
 public:
  Streaming(int32_t handle, uint32_t periodUs) : handle_(handle) {
    Check(TavoSetTimerTriggerPeriod(handle, periodUs), "setting the sample period");
    Check(TavoEnableTimerTrigger(handle, 1), "starting the timer trigger");
    trigger_ = true;
    Check(TavoSelectMode(handle, 1), "switching to soft-realtime mode");
    streaming_ = true;
  }
  ~Streaming() {
    if (streaming_) TavoSelectMode(handle_, 0);
    if (trigger_) TavoEnableTimerTrigger(handle_, 0);
  }
  Streaming(const Streaming&) = delete;
  Streaming& operator=(const Streaming&) = delete;

 private:
  int32_t handle_;
  bool trigger_ = false, streaming_ = false;
};

struct FieldAt {
  uint32_t group, id;
  int32_t offset = 0, size = 0;
};

// Offsets of the fields in a converted entry, asked from the library.
std::vector<FieldAt> Layout(int32_t handle) {
  std::vector<FieldAt> fields{{0, 1}};
  for (uint32_t group = 1; group <= 3; ++group)
    for (uint32_t id = 1000; id <= 1003; ++id) fields.push_back({group, id});
  for (FieldAt& f : fields) {
    void* at = nullptr;
    Check(TavoGetDataFieldPtr(handle, nullptr, f.group, f.id, &at, &f.size), "looking up a data field");
    f.offset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(at));
  }
  return fields;
}

void WriteSample(std::FILE* out, const uint8_t* entry, const std::vector<FieldAt>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const uint8_t* p = entry + fields[i].offset;
    long long v = 0;
    if (fields[i].size == 2) { uint16_t x; std::memcpy(&x, p, 2); v = x; }
    else if (fields[i].size == 4) { uint32_t x; std::memcpy(&x, p, 4); v = x; }
    else if (fields[i].size == 8) { int64_t x; std::memcpy(&x, p, 8); v = x; }
    std::fprintf(out, i == 0 ? "%lld" : ",%lld", v);
  }
  std::fputc('\n', out);
}

}  // namespace

int RunStream(Device& device, Args& args) {
  const double rate = args.real("--rate", 0.1, 100000.0, 100.0);
  const int64_t count = args.number("--count", 1, INT64_MAX, 1000);
  const int32_t waitMs = static_cast<int32_t>(args.number("--wait", 1, 600000, 2000));
  const auto file = args.value("--csv");
  if (!file) throw UsageError("stream needs --csv FILE (\"-\" for standard output)");
  if (!args.rest().empty()) throw UsageError("stream takes no words besides its options");

  const int32_t h = device.handle();
  int32_t entrySize = 0;
  Check(TavoSizeOfFIFOEntry(h, &entrySize), "reading the entry size");
  const auto fields = Layout(h);

  std::FILE* out = *file == "-" ? stdout : std::fopen(file->c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "tavoctl: cannot write %s: %s\n  Check the folder and its permissions.\n",
                 file->c_str(), std::strerror(errno));
    return 1;
  }
  std::fprintf(out, "trigger");
  for (int axis = 0; axis < 3; ++axis)
    std::fprintf(out, ",status%d,position%d,timestamp%d,analogue%d", axis, axis, axis, axis);
  std::fputc('\n', out);

  std::vector<uint8_t> buffer(static_cast<std::size_t>(kBatch) * entrySize);
  Progress progress("stream", count);
  int64_t done = 0, overflows = 0;
  int result = 0;
  {
    Streaming streaming(h, static_cast<uint32_t>(1e6 / rate + 0.5));
    while (done < count && !gStop) {
      uint32_t got = 0;
      const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(kBatch, count - done));
      const uint32_t rc = TavoReadFIFOData(h, buffer.data(), want, &got, waitMs);
      if (rc == Tavo_FIFOOverflow) ++overflows;
      else Check(rc, "reading the samples");
      if (got == 0 && rc == 0) {
        progress.finish();
        std::fprintf(stderr, "tavoctl: no sample arrived for %d ms\n  Check that nothing blocks UDP "
                     "from the device and that no other client stopped its trigger.\n", waitMs);
        result = 1;
        break;
      }
      for (uint32_t i = 0; i < got; ++i) WriteSample(out, buffer.data() + i * entrySize, fields);
      done += got;
      progress.update(done);
    }
  }
  progress.finish(overflows ? "samples were lost: the FIFO overflowed " + std::to_string(overflows) +
                                  " time(s); lower --rate"
                            : "");
  if (out != stdout ? std::fclose(out) != 0 : std::fflush(out) != 0) {
    std::fprintf(stderr, "tavoctl: writing %s failed: %s\n", file->c_str(), std::strerror(errno));
    return 1;
  }
  if (gStop && done < count) {
    std::fprintf(stderr, "tavoctl: stopped after %lld samples\n", static_cast<long long>(done));
    return 130;
  }
  return result;
}

}  // namespace tavoctl
