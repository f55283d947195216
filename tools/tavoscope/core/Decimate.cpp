/*
 * Reduces time-ordered samples to the extremes of each pixel column in one forward pass. ColumnOf
 * finds a column by division; Decimate uses it to begin and to jump over gaps, and otherwise
 * compares times with column boundaries. Both must round alike, or a sample on a boundary would
 * change columns.
 */
#include "Decimate.h"

#include <algorithm>

namespace tavoscope {

int ColumnOf(int64_t t, int64_t t0, int64_t t1, std::size_t width)
{
    if (t < t0 || t >= t1 || width == 0)
        return -1;
    // The product can exceed 64 bits. With [0, 10) in 3 columns, t = 3 gives 9 / 10 = 0 and t = 4
    // gives 12 / 10 = 1, which agrees with start(1) = ceil(10 / 3) = 4.
    const __int128 c = static_cast<__int128>(t - t0) * static_cast<__int128>(width) / (t1 - t0);
    return static_cast<int>(c);
}

void Decimate(std::span<Column> columns, int64_t t0, int64_t t1, const int64_t *t, const int64_t *y,
              std::size_t n)
{
    const std::size_t width = columns.size();
    if (width == 0 || t1 <= t0 || n == 0)
        return;
    const __int128 span = t1 - t0;
    std::size_t i = static_cast<std::size_t>(std::lower_bound(t, t + n, t0) - t);
    // Column c holds the times from t0 + ceil(c * span / width) on, so each
    // run between two boundaries is scanned without a division per sample.
    auto start = [&](std::size_t c) {
        return t0 + static_cast<int64_t>((static_cast<__int128>(c) * span + width - 1) / width);
    };
    std::size_t c =
        static_cast<std::size_t>(ColumnOf(std::max(t0, i < n ? t[i] : t0), t0, t1, width));
    while (i < n && t[i] < t1) {
        // The next sample lies beyond this column, so the empty columns between are skipped in one
        // step and keep count 0.
        if (t[i] >= start(c + 1)) {
            c = static_cast<std::size_t>(ColumnOf(t[i], t0, t1, width));
            continue;
        }
        const int64_t end = c + 1 < width ? start(c + 1) : t1;
        Column &col = columns[c];
        // A column that an earlier call filled keeps its extremes and its first value; only an
        // empty one starts from y[i].
        int64_t lo = col.count ? col.min : y[i], hi = col.count ? col.max : y[i];
        if (col.count == 0)
            col.first = y[i];
        const std::size_t from = i;
        for (; i < n && t[i] < end; ++i) {
            lo = std::min(lo, y[i]);
            hi = std::max(hi, y[i]);
        }
        col.min = lo;
        col.max = hi;
        col.last = y[i - 1];
        col.count += static_cast<uint32_t>(i - from);
        ++c;
        if (c >= width)
            break;
    }
}

} // namespace tavoscope
