// What the fault, misuse, stress and soak tests share: a connection to the
// device emulator, the process's resources (descriptors, threads, memory)
// and a deadline that turns a hang into a failure.
#pragma once

#include "tavolink.h"

#include "tavosim/emulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <utility>

namespace reliability {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Descriptors and threads of this process, and its resident memory in kB.
struct Resources {
    int Descriptors = 0;
    int Threads = 0;
    long ResidentKb = 0;

    static Resources Now()
    {
        Resources r;
        for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator("/proc/self/fd"))
            ++r.Descriptors;
        for ([[maybe_unused]] const auto &e :
             std::filesystem::directory_iterator("/proc/self/task"))
            ++r.Threads;
        std::ifstream status("/proc/self/status");
        for (std::string key; status >> key;) {
            if (key == "VmRSS:") {
                status >> r.ResidentKb;
                break;
            }
        }
        return r;
    }
};

// Polls until the process holds no more descriptors and threads than at
// `base` (the emulator ends its side of a connection on a thread of its
// own, which may still be on its way out when `base` is taken).
inline ::testing::AssertionResult BackTo(const Resources &base)
{
    Resources now;
    for (const auto deadline = Clock::now() + 3s; Clock::now() < deadline;) {
        now = Resources::Now();
        if (now.Descriptors <= base.Descriptors && now.Threads <= base.Threads)
            return ::testing::AssertionSuccess();
        std::this_thread::sleep_for(10ms);
    }
    return ::testing::AssertionFailure()
           << "descriptors " << now.Descriptors << " (were " << base.Descriptors << "), threads "
           << now.Threads << " (were " << base.Threads << ")";
}

// Runs `body` on a thread of its own and aborts the test program when it
// has not finished within `limit`: a deadlock or a hang fails the test
// instead of stalling the run.
template <class Body>
void WithinDeadline(std::chrono::seconds limit, Body &&body)
{
    auto done = std::async(std::launch::async, std::forward<Body>(body));
    if (done.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "deadline of %lld s passed: the test hangs\n",
                     static_cast<long long>(limit.count()));
        std::abort();
    }
    done.get();
}

// Opens a connection to the emulator with the given time-out; 0 on failure.
inline int32_t Open(const tavosim::Emulator &emu, int32_t timeoutMs = 1000)
{
    int32_t handle = 0;
    EXPECT_EQ(TavoOpen(emu.addressHostOrder(), &handle, timeoutMs, nullptr, 0), 0u);
    if (handle != 0) {
        EXPECT_EQ(TavoSetTimeout(handle, timeoutMs), 0u);
    }
    return handle;
}

// Milliseconds that `call` took, and its result.
template <class Call>
std::pair<uint32_t, long long> Timed(Call &&call)
{
    const auto start = Clock::now();
    const uint32_t r = call();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return {r, static_cast<long long>(ms.count())};
}

} // namespace reliability
