// Per-pixel-column min/max decimation of a time series.
//
// A view of [t0, t1) that is W pixels wide has W columns of equal length;
// each keeps the smallest and largest value of its samples, and the first
// and last, so that the drawing of a column is one vertical line plus the
// line that joins it to the next. The cost of drawing then follows W, not
// the number of samples in view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavoscope {

struct Column {
    int64_t min = 0, max = 0;
    int64_t first = 0, last = 0;
    uint32_t count = 0;
};

// The column of time t in a view of `width` columns over [t0, t1), or -1
// when t is outside. The reference for Decimate.
int ColumnOf(int64_t t, int64_t t0, int64_t t1, std::size_t width);

// Folds the samples (t ascending) into `columns`, which spread over
// [t0, t1). Samples outside are skipped. May be called for consecutive
// pieces of one series (a ring buffer's two halves) in time order.
void Decimate(std::span<Column> columns, int64_t t0, int64_t t1, const int64_t *t, const int64_t *y,
              std::size_t n);

} // namespace tavoscope
