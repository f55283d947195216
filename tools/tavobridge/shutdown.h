// The process-wide stop request: a signal or a fault that ends the bridge
// sets it with the exit status; main() waits for it.
#pragma once

#include <chrono>

namespace tavobridge {

// Exit statuses (docs/bridge.md lists them).
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;       // anything else that stopped the bridge
constexpr int kExitConfig = 2;        // bad command line or configuration
constexpr int kExitBrokerRefused = 3; // the broker refused the user name or password
constexpr int kExitTls = 4;           // TLS failed: certificate not verified, bad CA or key file

// The first request wins; later ones keep its status.
void RequestStop(int status);
bool StopRequested();
int StopStatus();
// Waits until a stop is requested or the time is up; true when stopping.
bool WaitForStop(std::chrono::milliseconds timeout);

} // namespace tavobridge
