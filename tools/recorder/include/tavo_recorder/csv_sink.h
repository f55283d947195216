// A recording as comma-separated text: comment lines ("# ") that say what it
// is, one header line with the column names, one line a sample, and comment
// lines with the loss totals at the end.
#pragma once

#include <cstdio>
#include <string>

#include "tavo_recorder/sink.h"

namespace tavo::recorder {

class CsvSink : public Sink {
public:
    // "-" is standard output. Throws SinkError if the file cannot be opened.
    explicit CsvSink(const std::string &path);
    ~CsvSink() override;
    void begin(const RecordingInfo &info) override;
    void write(std::span<const Sample> samples) override;
    void finish(const LossCounter &losses) override;

private:
    void check(bool ok, const char *doing);

    std::string path_;
    std::FILE *out_ = nullptr;
    bool own_ = false;
};

} // namespace tavo::recorder
