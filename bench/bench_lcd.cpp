// The panel: the time of one LcdView repaint on the offscreen platform,
// against the 100 ms poll period.
#include "gbench_report.h"
#include "support.h"

#include "LcdView.h"

#include <QApplication>
#include <QPaintEvent>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace tavobench;

namespace {

// Counts the paints, so that a repaint that did not happen is noticed.
class CountingView : public tavopanel::LcdView {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        LcdView::paintEvent(event);
    }
};

CountingView *g_view = nullptr;

// A record with every indicator on and soft-key page 3, so that every part
// of the picture has something to draw.
std::string Record()
{
    std::string r(99, '1');
    r[30] = '3'; // soft-key page
    r[26] = '4'; // axis combination
    r[18] = '2'; // input mode
    return r;
}

void BM_Repaint(benchmark::State &state)
{
    const char *texts[] = {"    -12.3450",
                           "  23.5\x81"
                           "C",
                           "   1234.5678"};
    int i = 0;
    const int before = g_view->paints;
    for (auto _ : state) {
        g_view->SetDisplayText(texts[i++ % 3]);
        g_view->repaint();
    }
    if (g_view->paints - before != static_cast<int>(state.iterations()))
        state.SkipWithError("repaint() did not paint the view");
}
BENCHMARK(BM_Repaint);

} // namespace

int main(int argc, char **argv)
{
    Report report("bench_lcd", argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    CountingView view;
    const std::string record = Record();
    view.UpdateIndicators(record.c_str());
    view.show();
    app.processEvents();
    g_view = &view;
    auto results = RunCases(argc, argv, report.Smoke());
    constexpr double kPollPeriodNs = 100e6;
    Figure f{"6 panel",
             "LcdView repaint (offscreen)",
             results["BM_Repaint"].nsPerIteration / 1e3,
             "us",
             kPollPeriodNs / 1e3,
             "poll period",
             Goal::AtMost(0.01)};
    report.Add(f);
    return 0;
}
