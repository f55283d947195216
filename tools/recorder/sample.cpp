/*
 * Turns raw FIFO entries into Sample values and samples into flat rows for output.
 * EntryLayout::load() asks the library once for the offset and size of each field, and decode()
 * then uses these for every entry, so it needs a load() that succeeded. Columns() and Values()
 * describe the same row and must keep the same order: the trigger, then status, position,
 * timestamp and analogue of each axis.
 */
#include "tavo_recorder/sample.h"

#include <cstring>

#include <tavolink.h>

namespace tavo::recorder {

namespace {

constexpr uint32_t kPacketGroup = 0, kTriggerField = 1;
// Axis groups 1..3; these fields in this order.
constexpr uint32_t kAxisFields[4] = {1000, 1001, 1002, 1003};

// Copies with memcpy because a field need not be aligned in the entry. Sizes 2 and 4 are widened
// without sign, so 0xFFFF gives 65535 and not -1; only size 8 is signed. Other sizes give 0.
int64_t Read(const uint8_t *entry, int32_t offset, int32_t size)
{
    const uint8_t *p = entry + offset;
    switch (size) {
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case 8: {
        int64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    default:
        return 0;
    }
}

} // namespace

const std::vector<Column> &Columns()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<Column> columns = [] {
        std::vector<Column> c{{"trigger", "trigger counter (16 bits, wraps)"}};
        for (int a = 0; a < kAxes; ++a) {
            const std::string n = std::to_string(a);
            c.push_back({"status" + n, "status word of axis " + n});
            c.push_back({"position" + n, "counts (4096 = 1 unit)"});
            c.push_back({"timestamp" + n, "timestamp ticks"});
            c.push_back({"analogue" + n, "signal A in bits 0-15, B in bits 16-31"});
        }
        return c;
    }();
    return columns;
}

std::vector<int64_t> Values(const Sample &s)
{
    // The braces make a vector with one element, the trigger, not one of that length.
    std::vector<int64_t> v{s.trigger};
    for (const AxisSample &a : s.axes) {
        v.push_back(a.status);
        v.push_back(a.position);
        v.push_back(a.timestamp);
        v.push_back(a.analogue);
    }
    return v;
}

uint32_t EntryLayout::load(int32_t handle)
{
    auto field = [handle](uint32_t group, uint32_t id, Field *f) {
        void *at = nullptr;
        const uint32_t rc = TavoGetDataFieldPtr(handle, nullptr, group, id, &at, &f->size);
        // With no entry given the address is the offset inside an entry.
        f->offset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(at));
        return rc;
    };
    if (uint32_t rc = TavoSizeOfFIFOEntry(handle, &entrySize_))
        return rc;
    if (uint32_t rc = field(kPacketGroup, kTriggerField, &trigger_))
        return rc;
    // Axis a is group a + 1, since group 0 holds the packet fields. The index i is the one
    // decode() uses: 0 status, 1 position, 2 timestamp, 3 analogue.
    for (int a = 0; a < kAxes; ++a)
        for (int i = 0; i < 4; ++i)
            if (uint32_t rc = field(static_cast<uint32_t>(a + 1), kAxisFields[i], &axes_[a][i]))
                return rc;
    return 0;
}

Sample EntryLayout::decode(const uint8_t *entry) const
{
    Sample s;
    s.trigger = static_cast<uint32_t>(Read(entry, trigger_.offset, trigger_.size));
    for (int a = 0; a < kAxes; ++a) {
        const auto &f = axes_[a];
        s.axes[a].status = static_cast<uint16_t>(Read(entry, f[0].offset, f[0].size));
        s.axes[a].position = Read(entry, f[1].offset, f[1].size);
        s.axes[a].timestamp = static_cast<uint32_t>(Read(entry, f[2].offset, f[2].size));
        s.axes[a].analogue = static_cast<uint32_t>(Read(entry, f[3].offset, f[3].size));
    }
    return s;
}

} // namespace tavo::recorder
