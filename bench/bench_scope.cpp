// tavoscope: the time to draw one frame of 10 s x 3 axes at 100 kHz (3 M
// samples in view) by min/max columns, against drawing the already
// decimated polyline (and, where Qt Charts is built, a QLineSeries of the
// same samples); frames a second while a 100 kHz stream comes in; the CPU
// of the program viewing and recording a 100 kHz stream; HDF5 writing
// against raw fwrite of the same bytes, uncompressed and compressed.
#include "support.h"

#include "DeviceFeed.h"
#include "StripChart.h"
#include "tavo_recorder/hdf5_writer.h"
#include "tavosim/emulator.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#ifdef TAVO_BENCH_CHARTS
#  include <QtCharts/QChart>
#  include <QtCharts/QChartView>
#  include <QtCharts/QLineSeries>
#endif

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tavolink.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>

using namespace tavobench;
using tavo::recorder::Sample;
namespace fs = std::filesystem;

namespace {

constexpr char kItem[] = "10 scope";

// Samples as the emulator makes them: a ramp, a sine and a slow ramp back,
// timestamps 10 us apart.
std::vector<Sample> Stream(std::size_t n, uint32_t first = 0)
{
    std::vector<Sample> s(n);
    for (std::size_t k = 0; k < n; ++k) {
        // i is the sample's number in the whole stream, so a caller that passes the end of its
        // last batch as first gets positions and timestamps that carry on without a gap. The
        // 32-bit timestamp 10 * i wraps after about 429 million samples, some 71 minutes at 100
        // kHz.
        const uint32_t i = first + static_cast<uint32_t>(k);
        s[k].trigger = i & 0xFFFF;
        for (int a = 0; a < 3; ++a) {
            s[k].axes[a].timestamp = 10 * i;
            s[k].axes[a].analogue = 0x80008000u;
        }
        s[k].axes[0].position = i / 100;
        // Positions are in counts, which the drawing code divides by 4096: the sine swings between
        // -10 and 10 there and repeats about every 314159 samples, or 3.14 s.
        s[k].axes[1].position = static_cast<int64_t>(40960 * std::sin(i * 2e-5));
        s[k].axes[2].position = 409600 - i / 400;
    }
    return s;
}

// Times each run on its own and takes the middle one, so a single slow run does not shift the
// result. The first run counts like the others; with runs = 1 the result is just that one time.
template <class F>
double MedianMs(int runs, F f)
{
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        f();
        t.push_back(Seconds(Clock::now() - t0) * 1e3);
    }
    return Percentile(t, 0.5);
}

// Renders the chart into an image on the calling thread, first over a fixed set of samples, then
// while a second thread adds more. The columns and range for the polyline are read back from the
// chart, so a render has to come before them.
void Drawing(Report &report)
{
    const std::size_t n = report.Pick<std::size_t>(1'000'000, 100'000); // per axis: 10 s at 100 kHz
    auto feed = std::make_shared<tavoscope::DeviceFeed>(n + 1);
    const auto samples = Stream(n);
    feed->Ingest(samples.data(), samples.size(), false, 0);
    tavoscope::StripChart chart(feed);
    chart.resize(1200, 400);
    // The span is in timestamp units: 1,000,000 samples 10 us apart make 10,000,000 us, which puts
    // every ingested sample in view.
    chart.View().SetSpan(static_cast<int64_t>(n) * 10);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    const int runs = report.Pick(15, 3);
    const double frame = MedianMs(runs, [&] { chart.render(&image); });
    // The column counts of all three axes must add up to 3 * n. A frame that left samples out
    // would have done less work, and its time would not be comparable.
    std::size_t drawn = 0;
    for (int a = 0; a < 3; ++a)
        for (const auto &c : chart.DrawnColumns(a))
            drawn += c.count;
    if (drawn != 3 * n)
        Fail("the frame drew " + std::to_string(drawn) + " samples, not all in view",
             "check StripChart");

    // The same polyline from the columns the chart computed, drawn alone.
    std::vector<std::vector<QPointF>> lines(3);
    const double h = 380;
    for (int a = 0; a < 3; ++a) {
        const auto &cols = chart.DrawnColumns(a);
        auto [lo, hi] = chart.DrawnRange();
        // Maps the drawn range to pixels, with hi at 0 and lo at h because y grows downwards. With
        // lo = 0 and hi = 100, a position of 204800 counts is 50 and lands at 380 - 190 = 190.
        auto y = [&](int64_t v) { return h - (v / 4096.0 - lo) / (hi - lo) * h; };
        // A column with samples gives four points at one x: the min and max make its vertical
        // stroke, the first and last join it to its neighbours. Empty columns give none, so the
        // line runs straight across them. With x starting at 70, 1130 columns reach the image's
        // width of 1200.
        for (std::size_t c = 0; c < cols.size(); ++c)
            if (cols[c].count)
                for (int64_t v : {cols[c].first, cols[c].min, cols[c].max, cols[c].last})
                    lines[a].emplace_back(70.0 + c, y(v));
    }
    // The points are built before the clock starts, so only clearing the image and painting the
    // lines are timed.
    const double polyline = MedianMs(runs, [&] {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        for (const auto &l : lines)
            p.drawPolyline(l.data(), static_cast<int>(l.size()));
    });
    const std::string what = std::to_string(3 * n / 1000) + " k samples in view, 1130 columns";
    report.Add({kItem, "frame by min/max columns, " + what, frame, "ms", polyline,
                "decimated polyline alone", Goal::None()});
    // The same time once more without a baseline, so that the goal of 10 applies to the
    // milliseconds and not to a ratio.
    report.Add({kItem, "frame time, " + what, frame, "ms", 0, "", Goal::AtMost(10)});

#ifdef TAVO_BENCH_CHARTS
    // Qt Charts with every sample as a point of a QLineSeries, 3 series.
    const std::size_t cn = report.Pick<std::size_t>(1'000'000, 20'000);
    // The view made below takes ownership of the chart, and the chart that of each series added to
    // it, so nothing here is deleted by hand.
    QChart *qc = new QChart;
    for (int a = 0; a < 3; ++a) {
        auto *series = new QLineSeries;
        QList<QPointF> pts;
        pts.reserve(static_cast<qsizetype>(cn));
        for (std::size_t i = 0; i < cn; ++i)
            pts.append(QPointF(i * 1e-5, samples[i].axes[a].position / 4096.0));
        series->replace(pts);
        qc->addSeries(series);
    }
    // The default axes are made from the series already in the chart, so this has to follow the
    // loop that adds them.
    qc->createDefaultAxes();
    qc->legend()->hide();
    QChartView view(qc);
    view.resize(chart.size());
    // QGraphicsView has a render of its own that takes a painter and hides QWidget's. The cast
    // reaches the widget's version, which draws into the image as for the strip chart.
    const double charts =
        MedianMs(report.Pick(3, 1), [&] { static_cast<QWidget &>(view).render(&image); });
    // The baseline is the frame time scaled to the number of points used here: with cn = 20,000
    // and n = 100,000 it is a fifth of the frame.
    report.Add({kItem,
                "Qt Charts frame, QLineSeries of " + std::to_string(3 * cn / 1000) + " k points",
                charts, "ms", frame * static_cast<double>(cn) / static_cast<double>(n),
                "min/max columns (same samples)", Goal::None()});
#endif

    // Frames a second with a 100 kHz stream coming in on another thread.
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        uint32_t next = static_cast<uint32_t>(n);
        const auto t0 = Clock::now();
        while (!stop) {
            // The clock decides how many samples should exist by now, so an overlong sleep does
            // not lower the rate: 0.25 s after the start, 25,000 samples past n are due.
            const auto due = static_cast<uint32_t>(n + Seconds(Clock::now() - t0) * 100000);
            if (due > next) {
                // A batch holds at most 5000 samples, or 50 ms of stream, and a larger backlog is
                // worked off over several rounds. next moves on by what was ingested, so no sample
                // number is skipped or repeated.
                const auto batch = Stream(std::min<uint32_t>(due - next, 5000), next);
                feed->Ingest(batch.data(), batch.size(), false, Seconds(Clock::now() - t0));
                next += static_cast<uint32_t>(batch.size());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const double seconds = report.Pick(2.0, 0.3);
    int frames = 0;
    const auto t0 = Clock::now();
    while (Seconds(Clock::now() - t0) < seconds) {
        chart.render(&image);
        ++frames;
    }
    const double fps = frames / Seconds(Clock::now() - t0);
    // The thread uses this function's locals by reference, so it has to be joined before they go
    // out of scope.
    stop = true;
    producer.join();
    report.Add(
        {kItem, "frames/s while 100 kHz stream in", fps, "frames/s", 0, "", Goal::AtLeast(30)});
}

// The library's part of that: its receiver thread and a reader of the FIFO
// in this process, for the same stream, as a fraction of one core.
double LibraryAlone(tavosim::Emulator &emu, double seconds)
{
    int32_t h = 0;
    Check(TavoOpen(emu.addressHostOrder(), &h, 0, nullptr, 0), "TavoOpen");
    Check(TavoSetFIFOSize(h, 50u * 400000u), "TavoSetFIFOSize");
    Check(TavoSetTimerTriggerPeriod(h, 10), "TavoSetTimerTriggerPeriod");
    Check(TavoEnableTimerTrigger(h, 1), "TavoEnableTimerTrigger");
    // Threads that appear between this list and the one after the mode switch are counted as the
    // receiver. Those already running, the emulator's among them, are left out.
    const auto before = ThreadIds();
    Check(TavoSelectMode(h, 1), "TavoSelectMode");
    std::vector<int> receiver;
    for (int tid : ThreadIds())
        if (std::find(before.begin(), before.end(), tid) == before.end())
            receiver.push_back(tid);
    const int self = CurrentThreadId();
    // Adds up chosen threads instead of the whole process, because the emulator runs in this
    // process too and its CPU time must not be charged to the library.
    auto cpu = [&] {
        double c = ThreadCpuSeconds(self);
        for (int tid : receiver)
            c += ThreadCpuSeconds(tid);
        return c;
    };
    std::vector<uint8_t> buffer(2048 * 56);
    const double c0 = cpu();
    const auto t0 = Clock::now();
    uint64_t got = 0;
    while (Seconds(Clock::now() - t0) < seconds) {
        uint32_t n = 0;
        TavoReadFIFOData(h, buffer.data(), 2048, &n, 20);
        got += n;
    }
    // Taken before the stream is switched off, so closing down is not counted. 0.6 s of CPU time
    // over 5 s gives 0.12 of a core.
    const double share = (cpu() - c0) / Seconds(Clock::now() - t0);
    TavoSelectMode(h, 0);
    TavoEnableTimerTrigger(h, 0);
    TavoClose(h);
    if (got == 0)
        Fail("the library received no samples", "check the emulator's stream");
    return share;
}

// tavoscope itself (offscreen) viewing and recording a 100 kHz stream.
void ProgramCpu(Report &report, const fs::path &dir)
{
    tavosim::Emulator emu;
    const double duration = report.Pick(5.0, 1.0);
    const std::string file = (dir / "cpu.h5").string(), out = (dir / "cpu.txt").string();
    // The program runs as a child process so that wait4 can return the CPU time of that process
    // alone.
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen(out.c_str(), "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string d = std::to_string(duration);
        execl(TAVOSCOPE_PATH, TAVOSCOPE_PATH, "-d", emu.address().c_str(), "--rate", "100000",
              "--record", file.c_str(), "--duration", d.c_str(), static_cast<char *>(nullptr));
        // Reached only if execl fails. _exit ends the child without running the exit handlers or
        // flushing the buffers it inherited, and the parent sees status 127 and fails below.
        _exit(127);
    }
    const auto t0 = Clock::now();
    int status = 0;
    rusage usage{};
    // A program that does not end is killed rather than waited for.
    pid_t ended = 0;
    // wait4 returns 0 while the child runs and fills in usage once it has ended. Looking every 20
    // ms makes the wall time at most about that much too long.
    while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0 &&
           Seconds(Clock::now() - t0) < duration + 30)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        Fail("tavoscope did not end " + std::to_string(duration) + " s after it started recording",
             "run it by hand: tavoscope -d ADDRESS --rate 100000 --record x.h5 --duration 2");
    }
    if (ended != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("tavoscope did not record (exit status " + std::to_string(WEXITSTATUS(status)) + ")",
             "run it by hand: tavoscope -d ADDRESS --rate 100000 --record x.h5 --duration 2");
    const double wall = Seconds(Clock::now() - t0);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                       usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    std::FILE *f = std::fopen(out.c_str(), "r");
    // Starts out empty so that a missing or empty output file simply fails to match the pattern
    // below. The match refers to this buffer, so the buffer must outlive it.
    char line[512] = "";
    if (f) {
        if (!std::fgets(line, sizeof line, f))
            line[0] = 0;
        std::fclose(f);
    }
    std::cmatch m;
    if (!std::regex_search(line, m, std::regex(R"((\d+) samples, (\d+) loss events)")))
        Fail("tavoscope printed no summary", "run it by hand to see why");
    const double samples = std::stod(m[1]), events = std::stod(m[2]);
    report.Add({kItem, "tavoscope CPU viewing + recording 100 kHz (incl. start-up)", cpu / wall,
                "of a core", 0, "", Goal::AtMost(0.5)});
    // Runs after the program has ended, so the two never load the emulator at the same time.
    const double library = LibraryAlone(emu, duration);
    report.Add({kItem, "of it the library receiving and reading 100 kHz alone", library,
                "of a core", 0, "", Goal::None()});
    // A difference of two separate runs and therefore an estimate: 0.30 for the program and 0.12
    // for the library leave 0.18.
    report.Add({kItem, "tavoscope's own share (view, status, HDF5)", cpu / wall - library,
                "of a core", 0, "", Goal::None()});
    report.Add({kItem, "samples recorded/s by tavoscope", samples / duration, "samples/s", 100000,
                "stream rate", Goal::None()});
    report.Add({kItem, "loss events while viewing + recording 100 kHz", events, "events", 0, "",
                Goal::AtMost(0)});
}

void Writing(Report &report, const fs::path &dir)
{
    const std::size_t n = report.Pick<std::size_t>(2'000'000, 100'000);
    const auto samples = Stream(n);
    // 4 bytes of trigger and three axes of 2 + 8 + 4 + 4 = 18 bytes each make 4 + 54 = 58.
    constexpr std::size_t kRow = 58; // a packed row in the file
    std::vector<uint8_t> packed(n * kRow);
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t *p = packed.data() + i * kRow;
        std::memcpy(p, &samples[i].trigger, 4);
        p += 4;
        for (const auto &a : samples[i].axes) {
            // The packed fields fall on unaligned addresses, so they are copied bytewise and not
            // assigned through a pointer.
            std::memcpy(p, &a.status, 2);
            std::memcpy(p + 2, &a.position, 8);
            std::memcpy(p + 10, &a.timestamp, 4);
            std::memcpy(p + 14, &a.analogue, 4);
            p += 18;
        }
    }
    // fwrite and the two HDF5 writes take turns, so that a slow phase of the
    // shared machine falls on all of them; each figure is the median.
    const int runs = report.Pick(7, 1);
    const std::string raw = (dir / "raw.bin").string();
    auto fwriteOnce = [&] {
        std::FILE *f = std::fopen(raw.c_str(), "wb");
        // Writes 8192 rows, or 475,136 bytes, at a time. For 2,000,000 rows that is 245 writes,
        // the last with the remaining 1152 rows.
        for (std::size_t at = 0; at < packed.size(); at += 8192 * kRow)
            std::fwrite(packed.data() + at, 1,
                        std::min<std::size_t>(8192 * kRow, packed.size() - at), f);
        std::fclose(f);
    };
    auto hdf5Once = [&](int level) {
        const std::string path = (dir / ("w" + std::to_string(level) + ".h5")).string();
        tavo::recorder::Hdf5Options o;
        o.compression = level;
        std::string error;
        tavo::recorder::RecordingInfo info;
        auto w = tavo::recorder::Hdf5Writer::Create(path, {{info, "timer"}}, o, error);
        if (!w)
            Fail(error, "check the temporary folder");
        for (std::size_t at = 0; at < n; at += 1000)
            w->Append(0, samples.data() + at, std::min<std::size_t>(1000, n - at));
        // Closing is part of the timed work, so data the writer still holds at that point counts
        // towards its time.
        if (!w->Close())
            Fail(w->Error(), "check the temporary folder");
    };
    std::vector<double> tw, t0, t1;
    for (int r = 0; r < runs; ++r) {
        tw.push_back(MedianMs(1, fwriteOnce));
        t0.push_back(MedianMs(1, [&] { hdf5Once(0); }));
        t1.push_back(MedianMs(1, [&] { hdf5Once(1); }));
    }
    const double fwriteMs = Percentile(tw, 0.5), plain = Percentile(t0, 0.5),
                 compressed = Percentile(t1, 0.5);
    // Size of the file left by the last round at level 1; the name has to match the one hdf5Once
    // builds from the level.
    const uint64_t packedSize = fs::file_size(dir / "w1.h5");
    const double rawRate = n / (fwriteMs / 1e3);
    report.Add({kItem, "HDF5 samples/s written, uncompressed", n / (plain / 1e3), "samples/s",
                rawRate, "fwrite of the same bytes", Goal::AtLeast(0.5)});
    report.Add({kItem, "HDF5 samples/s written, shuffle + deflate 1", n / (compressed / 1e3),
                "samples/s", rawRate, "fwrite of the same bytes", Goal::None()});
    report.Add({kItem, "HDF5 compression ratio (raw bytes / file)",
                static_cast<double>(n * kRow) / packedSize, "x", 0, "", Goal::None()});
}

} // namespace

int main(int argc, char **argv)
{
    Report report("bench_scope", argc, argv);
    // Has to be set before the QApplication is made, since Qt picks its platform plugin then. The
    // offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt is shown only the program name, so it does not interpret the benchmark's own options.
    // QApplication keeps a reference to this count, which must live as long as app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // The process id keeps the files of two simultaneous runs apart.
    const fs::path dir = fs::temp_directory_path() / ("bench_scope_" + std::to_string(getpid()));
    fs::create_directories(dir);
    report.Progress("drawing");
    Drawing(report);
    report.Progress("tavoscope at 100 kHz");
    ProgramCpu(report, dir);
    report.Progress("HDF5 writing");
    Writing(report, dir);
    fs::remove_all(dir);
    return 0;
}
