/*
 * Chooses and creates the output for a recording by its format name, from one table that also
 * serves to list the formats. MakeSink() looks the name up, refuses standard output where the
 * format does not allow it, and only then calls the row's maker. A format left out by the
 * preprocessor is simply unknown here.
 */
#include "tavo_recorder/sink.h"

#include <ctime>

#include "tavo_recorder/csv_sink.h"
#ifdef TAVO_RECORDER_HDF5
#  include "tavo_recorder/hdf5_sink.h"
#endif

namespace tavo::recorder {

namespace {

template <typename T>
std::unique_ptr<Sink> Make(const std::string &path)
{
    return std::make_unique<T>(path);
}

// One line per format.
constexpr SinkFormat kFormats[] = {
    {"csv", "comma-separated text with comment lines", true, Make<CsvSink>},
#ifdef TAVO_RECORDER_HDF5
    {"hdf5", "HDF5 file (SWMR, compressed table per device, loss events; read with h5py)", false,
     Make<Hdf5Sink>},
#endif
};

} // namespace

std::span<const SinkFormat> SinkFormats()
{
    return kFormats;
}

const SinkFormat *FindSinkFormat(const std::string &name)
{
    for (const SinkFormat &f : kFormats)
        if (name == f.name)
            return &f;
    // The match is exact, including case; callers must test for null.
    return nullptr;
}

std::unique_ptr<Sink> MakeSink(const std::string &format, const std::string &path)
{
    const SinkFormat *f = FindSinkFormat(format);
    if (f == nullptr)
        throw SinkError("there is no recording format '" + format + "'");
    if (path == "-" && !f->toStandardOutput)
        throw SinkError("a " + format +
                        " recording cannot go to standard output; give a file name");
    return f->make(path);
}

std::string IsoTime(std::chrono::system_clock::time_point t)
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    // n leaves out the terminating zero, so the milliseconds are written over it. 1500 ms after
    // the epoch gives 1970-01-01T00:00:01.500Z, 24 characters in all.
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms % 1000));
    return text;
}

} // namespace tavo::recorder
