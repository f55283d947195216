/*
 * Stores the sample streams of one or more devices in a single HDF5 file. Create builds the
 * groups, attributes and tables and then switches to SWMR mode, after which only rows and
 * attribute values are written. Samples are packed into a buffer per device and go to the file
 * when it is full or at a flush, whereas loss events are written at once. The first failure is
 * kept in error_ and makes later writes return false. One mutex guards this state; Fail,
 * WritePending and FlushLocked expect their caller to hold it.
 */
#include "tavo_recorder/hdf5_writer.h"

#include <hdf5.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tavo::recorder {

namespace {

constexpr int kFormatVersion = 1;
constexpr double kCountsPerUnit = 4096.0;
// trigger (4), then per axis status (2), position (8), timestamp (4), analogue (4).
constexpr std::size_t kPackedRow = 4 + kAxes * 18;

// The innermost message of HDF5's error stack, for our own messages.
std::string Hdf5Detail()
{
    std::string detail;
    H5Ewalk2(
        H5E_DEFAULT, H5E_WALK_UPWARD,
        [](unsigned n, const H5E_error2_t *e, void *out) -> herr_t {
            if (n == 0 && e->desc != nullptr)
                *static_cast<std::string *>(out) = e->desc;
            return 0;
        },
        &detail);
    return detail;
}

// Closes an HDF5 object when it goes out of scope.
class Id {
public:
    // HDF5 reports a failed create or open as a negative id. Such an id can be wrapped directly:
    // ok() is then false and nothing gets closed.
    explicit Id(hid_t id = -1, herr_t (*close)(hid_t) = nullptr) : id_(id), close_(close) {}
    ~Id() { reset(); }
    Id(const Id &) = delete;
    Id &operator=(const Id &) = delete;
    Id(Id &&o) noexcept : id_(o.id_), close_(o.close_) { o.id_ = -1; }
    // The object already held is closed before the new one is taken over, and the source is
    // emptied so that one id is never closed by two owners.
    Id &operator=(Id &&o) noexcept
    {
        reset();
        id_ = o.id_;
        close_ = o.close_;
        o.id_ = -1;
        return *this;
    }
    void reset()
    {
        if (id_ >= 0 && close_ != nullptr)
            close_(id_);
        id_ = -1;
    }
    hid_t get() const { return id_; }
    bool ok() const { return id_ >= 0; }

private:
    hid_t id_;
    herr_t (*close_)(hid_t);
};

Id Type(hid_t t)
{
    return Id(t, H5Tclose);
}

// The memory layout of Sample as an HDF5 compound, in the order of
// Columns(); the file type is the same fields packed.
Id SampleType()
{
    // Offsets are measured on a real object, so the padding the compiler puts into Sample is
    // accounted for. The inserts must follow Columns(), since names are taken by position: 0 is
    // the trigger, 1 to 4 are axis 0, 5 to 8 axis 1 and 9 to 12 axis 2.
    Id t = Type(H5Tcreate(H5T_COMPOUND, sizeof(Sample)));
    const Sample s{};
    auto at = [&](const void *field) {
        return static_cast<size_t>(static_cast<const char *>(field) -
                                   reinterpret_cast<const char *>(&s));
    };
    const auto &names = Columns();
    std::size_t c = 0;
    H5Tinsert(t.get(), names[c++].name.c_str(), at(&s.trigger), H5T_NATIVE_UINT32);
    for (const AxisSample &a : s.axes) {
        H5Tinsert(t.get(), names[c++].name.c_str(), at(&a.status), H5T_NATIVE_UINT16);
        H5Tinsert(t.get(), names[c++].name.c_str(), at(&a.position), H5T_NATIVE_INT64);
        H5Tinsert(t.get(), names[c++].name.c_str(), at(&a.timestamp), H5T_NATIVE_UINT32);
        H5Tinsert(t.get(), names[c++].name.c_str(), at(&a.analogue), H5T_NATIVE_UINT32);
    }
    return t;
}

Id LossType()
{
    // Loss events are written straight from the struct with this type, and HDF5 converts them to
    // the packed file type, which has 25 bytes a row (8 + 8 + 4 + 4 + 1).
    Id t = Type(H5Tcreate(H5T_COMPOUND, sizeof(LossEvent)));
    H5Tinsert(t.get(), "row", HOFFSET(LossEvent, row), H5T_NATIVE_UINT64);
    H5Tinsert(t.get(), "lost", HOFFSET(LossEvent, lost), H5T_NATIVE_UINT64);
    H5Tinsert(t.get(), "trigger_before", HOFFSET(LossEvent, triggerBefore), H5T_NATIVE_UINT32);
    H5Tinsert(t.get(), "trigger_after", HOFFSET(LossEvent, triggerAfter), H5T_NATIVE_UINT32);
    H5Tinsert(t.get(), "overflow", HOFFSET(LossEvent, overflow), H5T_NATIVE_UINT8);
    return t;
}

Id Packed(const Id &memType)
{
    // Works on a copy, because packing changes the offsets in place and the memory type must keep
    // matching the C++ struct.
    Id t = Type(H5Tcopy(memType.get()));
    H5Tpack(t.get());
    return t;
}

// Totals that are known only at the end; the attributes are made before
// the file goes into SWMR mode (which adds no objects) and written last.
constexpr const char *kTotals[] = {"samples",   "lost",     "gaps",
                                   "overflows", "repeated", "out_of_order"};

// Creates the attribute, so the name must be new on this object. A variable-length string is
// written through a pointer to the char pointer, hence &text below.
bool AttrString(hid_t obj, const char *name, const std::string &value)
{
    Id type = Type(H5Tcopy(H5T_C_S1));
    H5Tset_size(type.get(), H5T_VARIABLE);
    H5Tset_cset(type.get(), H5T_CSET_UTF8);
    Id space(H5Screate(H5S_SCALAR), H5Sclose);
    Id attr(H5Acreate2(obj, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    const char *text = value.c_str();
    return attr.ok() && H5Awrite(attr.get(), type.get(), &text) >= 0;
}

// memType must describe T exactly, because HDF5 reads value through it; fileType alone decides how
// the number is stored.
template <class T>
bool AttrNumber(hid_t obj, const char *name, hid_t fileType, hid_t memType, T value)
{
    Id space(H5Screate(H5S_SCALAR), H5Sclose);
    Id attr(H5Acreate2(obj, name, fileType, space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    return attr.ok() && H5Awrite(attr.get(), memType, &value) >= 0;
}

// The major number is in the top byte and the minor in the next: 0x02050000 gives "2.5". The low
// 16 bits are not shown.
std::string VersionText(uint32_t v)
{
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xff);
}

// An extendible one-dimensional table of compound rows.
Id CreateTable(hid_t group, const char *name, hid_t fileType, hsize_t chunk, int compression)
{
    // The table starts with no rows and no upper limit. HDF5 allows such growth only for chunked
    // datasets.
    hsize_t dims = 0, maxDims = H5S_UNLIMITED;
    Id space(H5Screate_simple(1, &dims, &maxDims), H5Sclose);
    Id dcpl(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    H5Pset_chunk(dcpl.get(), 1, &chunk);
    if (compression > 0) {
        // Filters run in the order they are added. Shuffle has to come before deflate, since it
        // brings the same byte of neighbouring rows together, which compresses better.
        H5Pset_shuffle(dcpl.get());
        H5Pset_deflate(dcpl.get(), static_cast<unsigned>(compression));
    }
    // Rows go out a whole chunk at a time, so the chunk cache would only add
    // a copy: without it a full chunk is (filtered and) written at once.
    Id dapl(H5Pcreate(H5P_DATASET_ACCESS), H5Pclose);
    H5Pset_chunk_cache(dapl.get(), 1, 0, 1.0);
    return Id(H5Dcreate2(group, name, fileType, space.get(), H5P_DEFAULT, dcpl.get(), dapl.get()),
              H5Dclose);
}

bool AppendRows(hid_t dataset, hid_t memType, hsize_t at, const void *rows, hsize_t n)
{
    if (n == 0)
        return true;
    const hsize_t size = at + n;
    // Grow first, then fetch the dataspace, because a dataspace obtained earlier would keep the
    // old size and the selection would lie outside it. With at = 8192 and n = 100 the table grows
    // to 8292 rows, and rows 8192 to 8291 are selected.
    if (H5Dset_extent(dataset, &size) < 0)
        return false;
    Id fileSpace(H5Dget_space(dataset), H5Sclose);
    if (H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, &at, nullptr, &n, nullptr) < 0)
        return false;
    Id memSpace(H5Screate_simple(1, &n, nullptr), H5Sclose);
    return H5Dwrite(dataset, memType, memSpace.get(), fileSpace.get(), H5P_DEFAULT, rows) >= 0;
}

} // namespace

// What one device needs while recording. events[i] is row i of loss_events, and AddLoss keeps it
// so by advancing events and lossRows together.
struct Hdf5Writer::Table {
    Id group, samples, losses, sampleType, lossType;
    Id packedType;                 // the rows as they are in the file
    std::vector<uint8_t> packed;   // rows not yet written, packed, so HDF5 converts nothing
    std::size_t pending = 0;       // their number
    std::vector<LossEvent> events; // as in the file, for MarkOverflow
    uint64_t written = 0;          // rows in the file
    uint64_t lossRows = 0;
};

std::unique_ptr<Hdf5Writer> Hdf5Writer::Create(const std::string &path,
                                               const std::vector<Hdf5Device> &devices,
                                               const Hdf5Options &options, std::string &error)
{
    // Every early return below destroys w, whose destructor closes the file. A table joins tables_
    // only once it is complete, so that close never meets a half-built one.
    std::unique_ptr<Hdf5Writer> w(new Hdf5Writer);
    w->path_ = path;
    w->options_ = options;
    if (w->options_.chunkRows == 0)
        w->options_.chunkRows = 1;
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); // failures become our messages

    auto fail = [&](const std::string &what) {
        error = "cannot " + what + " in " + path + " (" + Hdf5Detail() + ")";
        return nullptr;
    };
    Id fapl(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    // SWMR writing needs the latest file format, so the switch at the end of this function depends
    // on this setting.
    H5Pset_libver_bounds(fapl.get(), H5F_LIBVER_LATEST, H5F_LIBVER_LATEST);
    w->file_ = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl.get());
    if (w->file_ < 0) {
        error = "cannot create " + path + " (" + Hdf5Detail() +
                "); check the folder and its permissions";
        return nullptr;
    }
    // The file's own attributes describe the first device; with no devices they are empty strings.
    const std::string writer = devices.empty() ? std::string() : devices[0].info.writer;
    const std::string start = devices.empty() ? std::string() : IsoTime(devices[0].info.start);
    if (!AttrString(w->file_, "writer", writer) ||
        !AttrNumber(w->file_, "format_version", H5T_STD_U32LE, H5T_NATIVE_INT, kFormatVersion) ||
        !AttrString(w->file_, "start_time", start) ||
        !AttrNumber(w->file_, "devices", H5T_STD_U32LE, H5T_NATIVE_UINT,
                    static_cast<unsigned>(devices.size())))
        return fail("write the file's attributes");

    for (std::size_t i = 0; i < devices.size(); ++i) {
        const RecordingInfo &d = devices[i].info;
        auto t = std::make_unique<Table>();
        const std::string name = "device" + std::to_string(i);
        t->group =
            Id(H5Gcreate2(w->file_, name.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
        if (!t->group.ok())
            return fail("create the group " + name);
        const hid_t g = t->group.get();
        bool attrs =
            AttrString(g, "address", d.device) && AttrString(g, "serial_number", d.serial) &&
            AttrString(g, "firmware", d.firmware) &&
            AttrString(g, "interface_version", VersionText(d.interfaceVersion)) &&
            AttrString(g, "trigger_source", devices[i].triggerSource) &&
            AttrNumber(g, "trigger_period_us", H5T_STD_U32LE, H5T_NATIVE_UINT32, d.triggerPeriod) &&
            AttrString(g, "start_time", IsoTime(d.start)) &&
            AttrString(g, "position_unit", "counts") &&
            AttrNumber(g, "counts_per_unit", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, kCountsPerUnit);
        // Until SetTotals runs these read 0, also in a file whose writer was killed.
        for (const char *total : kTotals)
            attrs = attrs && AttrNumber(g, total, H5T_STD_U64LE, H5T_NATIVE_UINT64, uint64_t{0});
        if (!attrs)
            return fail("write the attributes of " + name);
        t->sampleType = SampleType();
        t->lossType = LossType();
        t->packedType = Packed(t->sampleType);
        Id lossFile = Packed(t->lossType);
        t->samples =
            CreateTable(g, "samples", t->packedType.get(), options.chunkRows, options.compression);
        t->losses = CreateTable(g, "loss_events", lossFile.get(), 256, 0);
        if (!t->samples.ok() || !t->losses.ok())
            return fail("create the tables of " + name);
        for (const Column &c : Columns())
            if (!AttrString(t->samples.get(), ("unit_" + c.name).c_str(), c.unit))
                return fail("write the units of " + name);
        // Sized once and never grown: Append empties the buffer as soon as it holds chunkRows
        // rows. With the default 8192 rows it takes 475136 bytes.
        t->packed.resize(static_cast<std::size_t>(w->options_.chunkRows) * kPackedRow);
        w->tables_.push_back(std::move(t));
    }
    // From here on no objects are added, only rows.
    if (H5Fstart_swmr_write(w->file_) < 0)
        return fail("switch to single-writer/multiple-reader mode");
    w->lastFlush_ = std::chrono::steady_clock::now();
    return w;
}

Hdf5Writer::~Hdf5Writer()
{
    // The result is dropped here, so a caller who needs to know whether the last rows arrived must
    // call Close itself.
    Close();
}

bool Hdf5Writer::Fail(const std::string &what)
{
    // Only the first message is kept, as later failures tend to follow from it. The error also
    // stops all devices, even when it was just a wrong device index.
    if (error_.empty())
        error_ = what + " in " + path_ + " failed (" + Hdf5Detail() + ")";
    return false;
}

bool Hdf5Writer::WritePending(std::size_t device)
{
    Table &t = *tables_[device];
    if (!AppendRows(t.samples.get(), t.packedType.get(), t.written, t.packed.data(), t.pending))
        return Fail("writing samples");
    // The counters move only after a successful write. From then on the buffer fills from its
    // beginning again.
    t.written += t.pending;
    t.pending = 0;
    return true;
}

// From an empty buffer with chunkRows at 8192, a call with 10000 samples writes 8192 rows and
// leaves 1808 pending, until more samples or a flush take them out.
bool Hdf5Writer::Append(std::size_t device, const Sample *samples, std::size_t count)
{
    std::lock_guard lock(mutex_);
    if (closed_ || !error_.empty())
        return false;
    if (device >= tables_.size())
        return Fail("appending to an unknown device");
    Table &t = *tables_[device];
    // Packing is a plain copy per field; HDF5's own conversion of the
    // compound would cost more than the write.
    for (std::size_t i = 0; i < count; ++i) {
        const Sample &s = samples[i];
        uint8_t *p = t.packed.data() + t.pending * kPackedRow;
        std::memcpy(p, &s.trigger, 4);
        p += 4;
        // Within an axis the fields sit at 0, 2, 10 and 14, and the next axis starts 18 bytes on,
        // as in the packed type. memcpy is needed because these places are not aligned; the first
        // position, for example, is at byte 6 of the row.
        for (const AxisSample &a : s.axes) {
            std::memcpy(p, &a.status, 2);
            std::memcpy(p + 2, &a.position, 8);
            std::memcpy(p + 10, &a.timestamp, 4);
            std::memcpy(p + 14, &a.analogue, 4);
            p += 18;
        }
        if (++t.pending >= options_.chunkRows && !WritePending(device))
            return false;
    }
    // No timer runs in the background: the interval is looked at only when Append is called, and
    // the flush then covers all devices.
    if (std::chrono::steady_clock::now() - lastFlush_ >= options_.flushInterval)
        return FlushLocked();
    return true;
}

// The event's row may be ahead of the samples appended so far, since Hdf5Sink adds a gap before
// the batch that contains it.
bool Hdf5Writer::AddLoss(std::size_t device, const LossEvent &event)
{
    std::lock_guard lock(mutex_);
    if (closed_ || !error_.empty())
        return false;
    if (device >= tables_.size())
        return Fail("adding a loss event to an unknown device");
    Table &t = *tables_[device];
    if (!AppendRows(t.losses.get(), t.lossType.get(), t.lossRows, &event, 1))
        return Fail("writing a loss event");
    ++t.lossRows;
    t.events.push_back(event);
    return true;
}

bool Hdf5Writer::MarkOverflow(std::size_t device, uint64_t row, uint32_t triggerBefore)
{
    std::unique_lock lock(mutex_);
    if (closed_ || !error_.empty())
        return false;
    if (device >= tables_.size())
        return Fail("marking an overflow of an unknown device");
    Table &t = *tables_[device];
    // Searches from the newest event backwards. The test decrements i before the body, so index 0
    // is still visited and the unsigned counter never wraps inside the loop.
    for (std::size_t i = t.events.size(); i-- > 0;) {
        if (t.events[i].row != row)
            continue;
        t.events[i].overflow = 1;
        // The whole row is written again from the copy in events, so nothing has to be read back
        // from the file.
        Id space(H5Dget_space(t.losses.get()), H5Sclose);
        const hsize_t at = i, one = 1;
        Id mem(H5Screate_simple(1, &one, nullptr), H5Sclose);
        if (H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, &at, nullptr, &one, nullptr) < 0 ||
            H5Dwrite(t.losses.get(), t.lossType.get(), mem.get(), space.get(), H5P_DEFAULT,
                     &t.events[i]) < 0)
            return Fail("marking an overflow");
        return true;
    }
    // AddLoss takes the same mutex, which is not recursive, so holding it here would deadlock.
    // AddLoss tests closed_ and error_ again, as another thread may get in between.
    lock.unlock();
    LossEvent e;
    e.row = row;
    // No gap was seen at this row, so lost stays 0 and both triggers hold the last one received.
    e.triggerBefore = e.triggerAfter = triggerBefore;
    e.overflow = 1;
    return AddLoss(device, e);
}

bool Hdf5Writer::SetTotals(std::size_t device, const LossCounter &losses)
{
    std::lock_guard lock(mutex_);
    if (closed_ || !error_.empty())
        return false;
    if (device >= tables_.size())
        return Fail("writing the totals of an unknown device");
    const uint64_t values[] = {losses.samples(),   losses.lost(),     losses.gaps(),
                               losses.overflows(), losses.repeated(), losses.backwards()};
    for (std::size_t i = 0; i < std::size(kTotals); ++i) {
        // The attributes are opened, not created, because Create made them before SWMR mode.
        // Calling this again overwrites the values.
        Id attr(H5Aopen(tables_[device]->group.get(), kTotals[i], H5P_DEFAULT), H5Aclose);
        if (!attr.ok() || H5Awrite(attr.get(), H5T_NATIVE_UINT64, &values[i]) < 0)
            return Fail("writing the totals");
    }
    return true;
}

bool Hdf5Writer::FlushLocked()
{
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        // Pending rows must reach the dataset first, or the flush would leave them invisible to
        // readers.
        if (!WritePending(i))
            return false;
        if (H5Dflush(tables_[i]->samples.get()) < 0 || H5Dflush(tables_[i]->losses.get()) < 0)
            return Fail("flushing");
    }
    lastFlush_ = std::chrono::steady_clock::now();
    return true;
}

bool Hdf5Writer::Flush()
{
    std::lock_guard lock(mutex_);
    if (closed_ || !error_.empty())
        return false;
    return FlushLocked();
}

bool Hdf5Writer::Close()
{
    std::lock_guard lock(mutex_);
    if (closed_)
        return error_.empty();
    // After an earlier error nothing more is flushed, but the file is still closed below.
    bool ok = error_.empty() && FlushLocked();
    // Closes the groups, tables and types before the file, since HDF5 by default keeps a file open
    // while objects in it are open.
    tables_.clear();
    if (file_ >= 0 && H5Fclose(file_) < 0)
        ok = Fail("closing the file");
    file_ = -1;
    // Set even when closing failed, so there is no second attempt; a later Close just reports
    // whether an error was stored.
    closed_ = true;
    return ok;
}

std::string Hdf5Writer::Error() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, which stays valid after the writer is gone.
    return error_;
}

uint64_t Hdf5Writer::Rows(std::size_t device) const
{
    std::lock_guard lock(mutex_);
    if (device >= tables_.size())
        return 0;
    // Counts buffered rows as well, so it can be ahead of what a reader sees. After Close the
    // tables are gone and the result is 0.
    return tables_[device]->written + tables_[device]->pending;
}

} // namespace tavo::recorder
