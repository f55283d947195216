// Emulators in processes of their own, optionally pinned to a core with
// taskset, for benchmarks whose client must not share its process (and its
// cores) with the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavobench {

class DeviceProcess {
public:
    // Starts `tavosim --address ADDRESS --max-clients MAXCLIENTS` (under
    // `taskset -c CORE` when core >= 0) on a fresh loopback address and
    // waits until it accepts connections on port 1050.
    DeviceProcess(int maxClients, int core = -1);
    // Ends the process (SIGTERM) and reaps it.
    ~DeviceProcess();
    DeviceProcess(const DeviceProcess &) = delete;
    DeviceProcess &operator=(const DeviceProcess &) = delete;

    uint32_t Address() const { return address_; } // host order

private:
    int pid_ = -1;
    uint32_t address_ = 0;
};

// Pins the calling thread to `core` (what taskset does for a process).
void PinThread(int core);
// Two cores of those this process may run on, as far apart in number as
// possible: one for the client, one for the device. Both -1 if there is
// only one.
void PickCores(int *client, int *device);

// The number of cores this process may run on.
int UsableCores();

} // namespace tavobench
