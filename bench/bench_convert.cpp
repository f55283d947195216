// Conversion: TavoReadFIFOData entries per second out of a full FIFO against
// a memcpy of the same raw bytes; TavoReadFIFODataRaw beside them.
#include "gbench_report.h"
#include "support.h"

#include "connection_record.h"
#include "datafields.h"
#include "exported.h"
#include "fifo.h"
#include "tavolink.h"
#include "tavosim/emulator.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace tavobench;

namespace {

constexpr int32_t kRaw = 50;
constexpr int32_t kConverted = 56;
constexpr uint32_t kEntries = 5241; // a full FIFO of the default size

int32_t g_handle = 0;
Connection *g_conn = nullptr;
std::vector<uint8_t> g_samples; // kEntries raw entries with varied fields

std::vector<uint8_t> Samples()
{
    std::vector<uint8_t> s(static_cast<size_t>(kEntries) * kRaw);
    uint32_t x = 12345;
    for (auto &b : s) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return s;
}

// Refills the connection's FIFO, as the receiver would.
void Fill()
{
    TavoLockGuard guard(g_conn->FifoLock);
    Tavo_ClearFIFO(&g_conn->Fifo);
    for (uint32_t i = 0; i < kEntries; ++i)
        Tavo_InsertFIFO(&g_conn->Fifo, g_samples.data() + static_cast<size_t>(i) * kRaw, kRaw,
                        nullptr);
}

template <bool Converted>
void BM_ReadFIFO(benchmark::State &state)
{
    std::vector<uint8_t> out(static_cast<size_t>(kEntries) * kConverted);
    uint64_t total = 0;
    for (auto _ : state) {
        Fill();
        uint32_t n = 0;
        const auto t0 = Clock::now();
        const uint32_t r = Converted ? TavoReadFIFOData(g_handle, out.data(), kEntries, &n, 0)
                                     : TavoReadFIFODataRaw(g_handle, out.data(), kEntries, &n, 0);
        state.SetIterationTime(Seconds(Clock::now() - t0));
        if (r != 0 || n != kEntries) {
            state.SkipWithError("the FIFO read did not return every entry");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        total += n;
    }
    state.SetItemsProcessed(static_cast<int64_t>(total));
}

// The machine's limit for moving the same bytes: one memcpy of the FIFO's
// raw entries, freshly written like the FIFO's buffer.
void BM_Memcpy(benchmark::State &state)
{
    std::vector<uint8_t> source(g_samples.size() + kRaw);
    std::vector<uint8_t> out(static_cast<size_t>(kEntries) * kConverted);
    uint64_t total = 0;
    for (auto _ : state) {
        std::memcpy(source.data(), g_samples.data(), g_samples.size());
        const auto t0 = Clock::now();
        std::memcpy(out.data(), source.data(), g_samples.size());
        benchmark::ClobberMemory();
        state.SetIterationTime(Seconds(Clock::now() - t0));
        benchmark::DoNotOptimize(out.data());
        total += kEntries;
    }
    state.SetItemsProcessed(static_cast<int64_t>(total));
}

// The conversion alone, on entries in cache.
void BM_ConvertEntry(benchmark::State &state)
{
    uint8_t out[kConverted];
    uint32_t i = 0;
    for (auto _ : state) {
        Tavo_ConvertPositionData(g_conn, g_samples.data() + static_cast<size_t>(i) * kRaw, out);
        benchmark::DoNotOptimize(out);
        i = i + 1 == kEntries ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// Medians of repetitions that take turns with the baseline's: a figure and
// its baseline see the same phases of a noisy machine.
constexpr int kRepetitions = 9;
BENCHMARK(BM_ReadFIFO<true>)
    ->Name("ReadFIFOData")
    ->UseManualTime()
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadFIFO<false>)
    ->Name("ReadFIFODataRaw")
    ->UseManualTime()
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Memcpy)
    ->Name("Memcpy")
    ->UseManualTime()
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ConvertEntry)
    ->Name("ConvertEntry")
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    Report report("bench_convert", argc, argv);
    g_samples = Samples();
    tavosim::Emulator emu;
    Check(TavoOpen(emu.addressHostOrder(), &g_handle, 1000, nullptr, 0), "TavoOpen");
    // Soft-realtime mode without a stream: the FIFO exists and only the
    // benchmark fills it.
    Check(TavoSelectMode(g_handle, 1), "TavoSelectMode(1)");
    Check(Tavo_LookupConnection(g_handle, &g_conn), "Tavo_LookupConnection");
    auto results = RunCases(argc, argv, report.Smoke());
    const double memcpyRate = results["Memcpy"].itemsPerSecond;
    report.Add({"4 conversion", "TavoReadFIFOData entries/s",
                results["ReadFIFOData"].itemsPerSecond, "entries/s", memcpyRate, "memcpy",
                Goal::AtLeast(0.8)});
    report.Add({"4 conversion", "TavoReadFIFODataRaw entries/s",
                results["ReadFIFODataRaw"].itemsPerSecond, "entries/s", memcpyRate, "memcpy",
                Goal::None()});
    report.Add({"4 conversion", "conversion of one entry", results["ConvertEntry"].nsPerIteration,
                "ns", 1e9 / memcpyRate, "memcpy per entry", Goal::None()});
    TavoSelectMode(g_handle, 0);
    TavoClose(g_handle);
    return 0;
}
