/*
 * Writes a recording as text through a C stdio stream, either a file opened here or standard
 * output. The constructor settles the stream, begin writes the comment block and the column
 * header, write adds a line per sample, and finish appends the losses and gives the stream up. The
 * calls must come in that order: begin and write use the stream without testing it, and finish
 * leaves it null.
 */
#include "tavo_recorder/csv_sink.h"

#include <cerrno>
#include <cstring>

namespace tavo::recorder {

CsvSink::CsvSink(const std::string &path) : path_(path)
{
    if (path == "-") {
        // own_ stays false here, so neither finish nor the destructor closes a stream that belongs
        // to the process. path_ is replaced because error messages print it.
        out_ = stdout;
        path_ = "standard output";
        return;
    }
    out_ = std::fopen(path.c_str(), "w");
    if (out_ == nullptr)
        throw SinkError("cannot write " + path + ": " + std::strerror(errno) +
                        "\n  Check the folder and its permissions.");
    own_ = true;
}

CsvSink::~CsvSink()
{
    if (own_ && out_ != nullptr)
        std::fclose(out_);
}

void CsvSink::check(bool ok, const char *doing)
{
    if (!ok)
        throw SinkError(std::string(doing) + " " + path_ + " failed: " + std::strerror(errno));
}

void CsvSink::begin(const RecordingInfo &info)
{
    const uint32_t iv = info.interfaceVersion;
    std::fprintf(out_, "# stream recording by %s\n", info.writer.c_str());
    std::fprintf(out_, "# device: %s\n", info.device.c_str());
    std::fprintf(out_, "# serial: %s\n", info.serial.c_str());
    std::fprintf(out_, "# firmware: %s\n", info.firmware.c_str());
    std::fprintf(out_, "# interface version: %u.%u\n", iv >> 24, iv >> 16 & 0xFF);
    std::fprintf(out_, "# trigger period: %u us\n", info.triggerPeriod);
    std::fprintf(out_, "# start: %s\n", IsoTime(info.start).c_str());
    std::fprintf(out_, "# columns:\n");
    for (const Column &c : Columns())
        std::fprintf(out_, "#   %s: %s\n", c.name.c_str(), c.unit.c_str());
    std::string header;
    for (const Column &c : Columns())
        header += (header.empty() ? "" : ",") + c.name;
    check(std::fprintf(out_, "%s\n", header.c_str()) > 0, "writing to");
}

void CsvSink::write(std::span<const Sample> samples)
{
    for (const Sample &s : samples) {
        char line[512];
        std::size_t n = 0;
        // A line has 13 values (the trigger and four for each of three axes), each at most 20
        // characters and a comma, so 273 bytes and the newline fit in 512.
        for (int64_t v : Values(s))
            n += static_cast<std::size_t>(std::snprintf(
                line + n, sizeof line - n, n == 0 ? "%lld" : ",%lld", static_cast<long long>(v)));
        line[n++] = '\n';
        check(std::fwrite(line, 1, n, out_) == n, "writing to");
    }
}

void CsvSink::finish(const LossCounter &losses)
{
    if (out_ == nullptr)
        return;
    std::fprintf(out_, "# end: %s\n", losses.summary().c_str());
    for (const Gap &g : losses.gapList())
        std::fprintf(out_, "# gap: %llu lost after sample %llu (trigger %u to %u)\n",
                     static_cast<unsigned long long>(g.lost),
                     static_cast<unsigned long long>(g.atSample), g.lastTrigger, g.nextTrigger);
    for (const Overflow &o : losses.overflowList())
        std::fprintf(out_, "# FIFO overflow: after sample %llu (trigger %u)\n",
                     static_cast<unsigned long long>(o.atSample), o.lastTrigger);
    std::FILE *out = out_;
    // Cleared before closing, so that a throw from check leaves the destructor nothing to close
    // twice, and a second finish returns at once.
    out_ = nullptr;
    if (own_)
        check(std::fclose(out) == 0, "closing");
    else
        check(std::fflush(out) == 0, "writing to");
}

} // namespace tavo::recorder
