// The toolkit-free core of tavoscope: decimation against a brute-force
// reference, timestamp unwrapping, the view window, the status texts and
// the feed that ties them together (its loss counting is tavo_recorder's).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Decimate.h"
#include "DeviceFeed.h"
#include "SampleStore.h"
#include "StatusText.h"
#include "TimeUnwrap.h"
#include "ViewWindow.h"

using namespace tavoscope;

namespace {

// Every column computed the slow way: each sample looked at on its own.
std::vector<Column> BruteForce(const std::vector<int64_t> &t, const std::vector<int64_t> &y,
                               int64_t t0, int64_t t1, std::size_t width)
{
    // Each Column starts value-initialised, and a count of 0 marks it as still empty.
    std::vector<Column> out(width);
    for (std::size_t i = 0; i < t.size(); ++i) {
        // A negative result means the time lies outside the view. The column number comes from
        // ColumnOf itself, so this reference is independent in how it gathers a column's values,
        // not in how it places them.
        const int c = ColumnOf(t[i], t0, t1, width);
        if (c < 0)
            continue;
        Column &col = out[c];
        // The first sample seeds min and max; starting from the initial zeros, a column holding 5
        // and 9 would report a minimum of 0.
        if (col.count == 0)
            col.min = col.max = col.first = y[i];
        col.min = std::min(col.min, y[i]);
        col.max = std::max(col.max, y[i]);
        col.last = y[i];
        ++col.count;
    }
    return out;
}

// An ASSERT here returns from this helper only, so the caller carries on with its next view; the
// caller's SCOPED_TRACE, where it sets one, tells which case failed.
void ExpectSame(const std::vector<Column> &got, const std::vector<Column> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t c = 0; c < got.size(); ++c) {
        ASSERT_EQ(got[c].count, want[c].count) << "column " << c;
        // In an empty column only the count is compared; the other fields carry no promise.
        if (want[c].count == 0)
            continue;
        ASSERT_EQ(got[c].min, want[c].min) << "column " << c;
        ASSERT_EQ(got[c].max, want[c].max) << "column " << c;
        ASSERT_EQ(got[c].first, want[c].first) << "column " << c;
        ASSERT_EQ(got[c].last, want[c].last) << "column " << c;
    }
}

} // namespace

TEST(Decimate, MatchesBruteForceOnRandomSeries)
{
    struct Case {
        std::size_t samples, width;
        int maxStep; // largest time step between samples
    } cases[] = {
        {100000, 1000, 3}, // many samples per column
        {50000, 997, 40},  // a width that does not divide the span
        {300, 1500, 200},  // fewer samples than columns: empty columns
        {1, 10, 1},        {20000, 1, 5},
    };
    // The fixed seed gives the same series on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937_64 rng(42);
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.samples << " samples, width " << k.width);
        std::vector<int64_t> t(k.samples), y(k.samples);
        std::uniform_int_distribution<int> step(0, k.maxStep); // 0: equal times occur too
        std::uniform_int_distribution<int64_t> value(-(int64_t{1} << 47), (int64_t{1} << 47) - 1);
        // Starting below zero puts negative times into the views, where a division rounding toward
        // zero could pick the wrong column.
        int64_t now = -5000;
        for (std::size_t i = 0; i < k.samples; ++i) {
            now += step(rng);
            t[i] = now;
            y[i] = value(rng);
        }
        // Views inside, across either end and beyond the series.
        const int64_t first = t.front(), last = t.back(), len = std::max<int64_t>(last - first, 1);
        // The full view ends one past the newest time so that the newest sample is inside it. With
        // the one-sample series len is 1, so len / 3 and 2 * len / 3 are both 0 and the second
        // view has a span of zero, which must work too.
        const std::pair<int64_t, int64_t> views[] = {{first, last + 1},
                                                     {first + len / 3, first + 2 * len / 3},
                                                     {first - len, first + len / 2},
                                                     {last - len / 4, last + len},
                                                     {last + 10, last + 20}};
        for (auto [t0, t1] : views) {
            SCOPED_TRACE(testing::Message() << "view " << t0 << ".." << t1);
            std::vector<Column> got(k.width);
            // In two pieces, as a ring buffer hands them over.
            const std::size_t cut = k.samples / 3;
            // The second call has to continue the columns of the first, not restart them: a column
            // split by the cut keeps its first value from the first piece and takes its last from
            // the second. With one sample the cut is 0 and the first piece is empty.
            Decimate(got, t0, t1, t.data(), y.data(), cut);
            Decimate(got, t0, t1, t.data() + cut, y.data() + cut, k.samples - cut);
            ExpectSame(got, BruteForce(t, y, t0, t1, k.width));
        }
    }
}

TEST(SampleStore, RingKeepsTheNewestAndDecimatesAcrossTheWrap)
{
    SampleStore store(1024);
    std::vector<int64_t> t, y;
    for (int64_t i = 0; i < 2500; ++i) {
        // A repeatable scatter of values from -500 to 500; axis 1 gets the negative and axis 2 the
        // index, though only axis 0 is compared below.
        const int64_t v = (i * 7919) % 1001 - 500;
        ASSERT_TRUE(store.Push(i * 10, {v, -v, i}));
        t.push_back(i * 10);
        y.push_back(v);
    }
    EXPECT_EQ(store.Size(), 1024u);
    // Of the samples 0 to 2499 the newest 1024 remain, so the oldest is number 2500 - 1024 = 1476,
    // at time 14760.
    EXPECT_EQ(store.FirstTime(), 14760);
    EXPECT_EQ(store.LastTime(), 24990);
    EXPECT_FALSE(store.Push(24980, {0, 0, 0})) << "a sample older than the newest is left out";
    std::vector<Column> got(333);
    // The view begins before the oldest kept sample. Samples 1400 to 1475 were pushed with times
    // inside it but have been overwritten, so they must not show, and neither must the refused
    // one.
    store.Columns(0, 14000, 25000, got);
    const std::vector<int64_t> keptT(t.end() - 1024, t.end()), keptY(y.end() - 1024, y.end());
    ExpectSame(got, BruteForce(keptT, keptY, 14000, 25000, 333));
}

TEST(SampleStore, BlockSummariesGiveTheSameColumnsAsEverySample)
{
    // Columns of thousands of samples, so that whole blocks are taken from
    // their summaries, in a ring that has wrapped mid-block.
    SampleStore store(50000);
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> step(1, 3);
    std::uniform_int_distribution<int64_t> value(-1'000'000, 1'000'000);
    std::vector<int64_t> t, y[kAxes];
    int64_t now = 0;
    for (int i = 0; i < 123457; ++i) {
        now += step(rng);
        // Braces evaluate their elements from left to right, so the three draws go to the same
        // axes on each run; function arguments would not promise that order.
        const std::array<int64_t, kAxes> v{value(rng), value(rng) / 3, -value(rng)};
        ASSERT_TRUE(store.Push(now, v));
        t.push_back(now);
        for (int a = 0; a < kAxes; ++a)
            y[a].push_back(v[a]);
    }
    // The reference takes its length from the store, so both sides cover the same samples; the
    // assertion below makes sure the ring is full.
    const std::size_t kept = store.Size();
    ASSERT_EQ(kept, store.Capacity());
    const std::vector<int64_t> keptT(t.end() - kept, t.end());
    for (std::size_t width : {7u, 50u, 333u}) {
        // The whole ring, a view whose two edges fall at arbitrary samples inside it, and one that
        // starts at times whose samples have already been overwritten.
        for (auto [t0, t1] : {std::pair{store.FirstTime(), store.LastTime() + 1},
                              std::pair{store.FirstTime() + 777, store.LastTime() - 12345},
                              std::pair{store.FirstTime() - 5000, store.FirstTime() + 40000}}) {
            for (int a = 0; a < kAxes; ++a) {
                SCOPED_TRACE(testing::Message()
                             << "width " << width << ", axis " << a << ", " << t0 << ".." << t1);
                std::vector<Column> got(width);
                store.Columns(a, t0, t1, got);
                ExpectSame(got,
                           BruteForce(keptT, std::vector<int64_t>(y[a].end() - kept, y[a].end()),
                                      t0, t1, width));
            }
        }
    }
}

TEST(TimeUnwrap, KeepsCountingPastTheWrap)
{
    TimeUnwrap u;
    EXPECT_EQ(u.Next(0xFFFFFF00u), 0xFFFFFF00);
    // Going from 0xFFFFFF00 to 0x10 is a step of 0x110 forward across the wrap, not a huge step
    // back, so the result gains 2^32.
    EXPECT_EQ(u.Next(0x00000010u), (int64_t{1} << 32) + 0x10);
    EXPECT_EQ(u.Next(0xFFFFFFF0u), 0xFFFFFFF0) << "a late sample from before the wrap";
    // The late sample must not make the next one count as a second wrap: the result is still only
    // one times 2^32 up.
    EXPECT_EQ(u.Next(0x00000020u), (int64_t{1} << 32) + 0x20);
}

TEST(ViewWindow, PauseFreezesZoomKeepsTheAnchorPanMovesOnlyWhenPaused)
{
    ViewWindow v;
    v.SetSpan(1000);
    EXPECT_EQ(v.End(5000), 5000) << "running: the newest sample is the right edge";
    v.Pan(0.5);
    EXPECT_EQ(v.End(5000), 5000) << "a running view does not pan";
    // While running, the anchor of 0.0 does not hold the left edge; the right edge stays on the
    // newest sample and only the span halves.
    v.Zoom(0.5, 0.0, 5000);
    EXPECT_EQ(v.Span(), 500);
    EXPECT_EQ(v.End(5000), 5000);

    // The view is now 5500..6000, with the span of 500 left by the zoom above.
    v.Pause(6000);
    EXPECT_EQ(v.End(9000), 6000) << "paused: new samples do not move the view";
    v.Zoom(0.5, 0.5, 9000); // the middle (5750) stays the middle
    EXPECT_EQ(v.Span(), 250);
    EXPECT_EQ(v.Start(9000) + v.Span() / 2, 5750);
    // From 5625..5875 the span grows fourfold to 1000, giving 5625..6625.
    v.Zoom(4.0, 0.0, 9000); // the left edge stays
    EXPECT_EQ(v.Start(9000), 5625);
    EXPECT_EQ(v.Span(), 1000);
    // Pan counts in spans: -0.25 of 1000 moves the end from 6625 back to 6375.
    v.Pan(-0.25);
    EXPECT_EQ(v.End(9000), 6375);
    v.Resume();
    EXPECT_EQ(v.End(9000), 9000);
    // A span below the minimum is raised to kMinSpan rather than refused.
    v.SetSpan(1);
    EXPECT_EQ(v.Span(), ViewWindow::kMinSpan);
}

TEST(StatusText, NamesTheBitsOfTheStatusWord)
{
    const struct {
        uint16_t word;
        const char *text;
    } cases[] = {
        {0x0000, "X1  errors: none  ref: - -  supply: on"},
        {0x0003, "X1  errors: none  ref: 1 2  supply: on"},
        {0x0100 | 0x0400, "X1  errors: supply, signal  ref: - -  supply: on"},
        {0x0200 | 0x0800 | 0x1000,
         "X1  errors: lost trigger, Venor message  ref: - -  supply: off"},
        {0x8000, "X1 absent"},
    };
    // Axis 0 is shown as X1. For 0x8000 the text stops at absent, without the errors, ref and
    // supply parts.
    for (const auto &c : cases)
        EXPECT_EQ(AxisStatusText(0, c.word), c.text) << std::hex << c.word;
    // An input level of -1 is printed as a dash.
    EXPECT_EQ(InputsText({1, 0, -1, 1}), "inputs: 1 0 - 1");
}

TEST(DeviceFeed, ReportsGapsAndOverflowsWithTheirPlaceInTime)
{
    DeviceFeed feed(100);
    std::vector<Sample> batch(5);
    // From 11 to 14 the triggers 12 and 13 are missing, so two samples are lost; the second 15 is
    // a repeat, neither a loss nor a new sample.
    const uint16_t triggers[5] = {10, 11, 14, 15, 15};
    for (int i = 0; i < 5; ++i) {
        batch[i].trigger = triggers[i];
        batch[i].axes[0].timestamp = 1000u * i;
        batch[i].axes[1].position = i;
    }
    auto losses = feed.Ingest(batch.data(), batch.size(), false, 0.0);
    ASSERT_EQ(losses.size(), 1u);
    // The index points at the first sample after the gap, the one with trigger 14.
    EXPECT_EQ(losses[0].index, 2u);
    EXPECT_EQ(losses[0].lost, 2u);
    EXPECT_EQ(losses[0].triggerBefore, 11);
    EXPECT_EQ(losses[0].triggerAfter, 14);
    // The next batch follows a FIFO overflow: its first sample carries the mark.
    Sample next;
    next.trigger = 20;
    next.axes[0].timestamp = 9000;
    // The overflow coincides with a gap from 15 to 20, which loses 16 to 19. Both belong to one
    // event, so lossEvents below is 2 and not 3.
    losses = feed.Ingest(&next, 1, true, 0.5);
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_TRUE(losses[0].overflow);
    EXPECT_EQ(losses[0].lost, 4u);
    const FeedState s = feed.State();
    // The repeated sample counts as received: five in the first batch and one in the second.
    EXPECT_EQ(s.received, 6u);
    EXPECT_EQ(s.lost, 6u);
    EXPECT_EQ(s.lossEvents, 2u);
    EXPECT_EQ(s.overflows, 1u);
    EXPECT_EQ(s.repeated, 1u);
    const auto marks = feed.Marks(0, 10000);
    ASSERT_EQ(marks.size(), 2u);
    // A mark sits at the time of the first sample after the loss, here that of trigger 14.
    EXPECT_EQ(marks[0].time, 2000);
    EXPECT_EQ(marks[1].time, 9000);
    EXPECT_EQ(feed.LatestTime(), 9000);
    std::vector<Column> cols(10);
    feed.Columns(1, 0, 10000, cols);
    // Each column is 1000 wide, so column 3 holds the sample at 3000, and column 4 would hold the
    // repeat at 4000.
    EXPECT_EQ(cols[3].count, 1u);
    EXPECT_EQ(cols[4].count, 0u) << "the repeated sample is not drawn twice";
}
