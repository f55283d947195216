// tavolink_wine_test <device address> <unused address>: the Windows build
// of the library against an emulated device (tavo_wine_device), under wine.
//
// The program binds to tavolink.dll by export ordinal, as every Windows
// program of the project does, so a call that reached the wrong function
// would show up as a wrong result here. The cases run in order on one
// connection: open, commands, a stale reply, a time-out, streaming, reset.
#include "checks.h"
#include "device_values.h"
#include "tavolink.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The cases share this one object by reference. Handle stays 0 until OpenAndCommands stores the
// open connection in it; the cases after that use it, and ResetAndClose sets it back to 0.
struct Device {
    std::string Address;
    std::string Unused;
    int32_t Handle = 0;
};

std::string Text(const char *buffer)
{
    return std::string(buffer);
}

// The result has the first octet in the top byte, the form TavoOpen is given below.
uint32_t Address(const std::string &dotted)
{
    uint32_t address = 0;
    REQUIRE_CODE(TavoGetHostIP(dotted.c_str(), &address), 0u);
    return address;
}

// The status starts at -1, so a call that reports success without writing it can't pass for 0, 1
// or 2. The cases expect 0 on a working link, 2 after a time-out and 1 after a reset.
int32_t LinkStatus(int32_t handle)
{
    int32_t status = -1;
    CHECK_CODE(TavoGetConnectionStatus(handle, &status), 0u);
    return status;
}

// The expected code is a parameter because ResetAndClose needs this call to fail. The text starts
// as "unset", so a success that writes nothing fails the caller's comparison.
std::string SerialNumber(int32_t handle, uint32_t expected)
{
    char serial[32] = "unset";
    CHECK_CODE(TavoGetSerialNumber(handle, serial, sizeof serial), expected);
    return serial;
}

void Identity()
{
    char id[16] = {};
    CHECK_CODE(TavoGetDriverID(id, sizeof id), 0u);
    CHECK_TEXT(Text(id), "58216930");
    int32_t version = 0;
    CHECK_CODE(TavoGetDriverVersion(&version), 0u);
    CHECK_EQ(version, 1);
    char name[64] = {};
    char message[64] = {};
    CHECK_CODE(TavoGetErrorInfo(Tavo_CantInitWinSock, name, sizeof name, message, sizeof message),
               0u);
    CHECK_TEXT(Text(name), "Tavo_CantInitWinSock");
    CHECK_TEXT(Text(message), "WSAStartup() call failed on WIN32");
}

void HostLookup(const Device &d)
{
    uint32_t address = 0;
    CHECK_CODE(TavoGetHostIP("127.1.2.3", &address), 0u);
    CHECK_CODE(address, 0x7F010203u);
    CHECK_CODE(TavoGetHostIP(d.Address.c_str(), &address), 0u);
    CHECK_CODE(address >> 24, 127u);
    // The top-level domain .invalid is reserved and doesn't resolve.
    CHECK_CODE(TavoGetHostIP("no-such-device.invalid", &address), Tavo_HostNotFound);
}

void OpenWhereNothingListens(const Device &d)
{
    // Starting at -1 shows that a failed open itself sets the handle to 0.
    int32_t handle = -1;
    CHECK_CODE(TavoOpen(Address(d.Unused), &handle, 500, nullptr, 0), Tavo_CantConnect);
    CHECK_EQ(handle, 0);
}

void OpenAndCommands(Device &d)
{
    char version[32] = {};
    REQUIRE_CODE(TavoOpen(Address(d.Address), &d.Handle, 3000, version, sizeof version), 0u);
    CHECK_TRUE(d.Handle > 0);
    CHECK_TRUE(std::strlen(version) >= 8);
    CHECK_EQ(LinkStatus(d.Handle), 0);
    uint32_t interfaceVersion = 0;
    CHECK_CODE(TavoGetInterfaceVersion(d.Handle, &interfaceVersion), 0u);
    // Just the upper half is pinned; the lower 16 bits may differ.
    CHECK_CODE(interfaceVersion >> 16, 0x0104u);

    int32_t axes[3] = {};
    uint32_t made = 0;
    REQUIRE_CODE(TavoGetAxis(d.Handle, axes, 3, &made), 0u);
    REQUIRE_EQ(made, 3);
    // Each entry pairs an index into axes with the position expected there. Taking the first and
    // last axis shows that the handles are not mixed up.
    const struct {
        int axis;
        int64_t position;
    } positions[] = {{0, winedevice::kAxis0Position}, {2, winedevice::kAxis2Position}};
    for (const auto &p : positions) {
        uint16_t status = 0xFFFF;
        int64_t position = 0;
        CHECK_CODE(TavoGetPosition(axes[p.axis], &status, &position), 0u);
        CHECK_EQ(position, p.position);
    }

    // The device echoes what it is sent; 1588 bytes fill one frame.
    uint8_t data[1588];
    uint8_t echo[1588] = {};
    // As 7 is odd, 256 bytes in a row are all different: 1, 8, 15, up to 253 at index 36, then 4
    // after the wrap. An echo shifted by a few bytes therefore doesn't compare equal.
    for (size_t i = 0; i < sizeof data; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 1);
    int32_t echoed = 0;
    CHECK_CODE(TavoTestConnection(d.Handle, data, echo, sizeof data, &echoed), 0u);
    CHECK_EQ(echoed, static_cast<int32_t>(sizeof data));
    CHECK_TRUE(std::memcmp(data, echo, sizeof data) == 0);
}

void StaleReplyIsSkipped(const Device &d)
{
    CHECK_TEXT(SerialNumber(d.Handle, 0), winedevice::kSerialNumber);
    CHECK_EQ(LinkStatus(d.Handle), 0);
}

// The 300 ms limit makes the temperature request give up before its answer comes, and the
// connection must survive that. The next limit adds kLateReplyMs to the usual 3000, since the
// serial number may have to wait behind the late reply. Success then brings the status back from 2
// to 0.
void TimeOutThenLateReplyIsSkipped(const Device &d)
{
    REQUIRE_CODE(TavoSetTimeout(d.Handle, 300), 0u);
    int16_t status = 0;
    int64_t temperature = 0;
    CHECK_CODE(TavoGetTemperature(d.Handle, &status, &temperature), Tavo_ConnTimeout);
    CHECK_EQ(LinkStatus(d.Handle), 2);
    // The late reply to the temperature request comes first and is passed over.
    REQUIRE_CODE(TavoSetTimeout(d.Handle, 3000 + winedevice::kLateReplyMs), 0u);
    CHECK_TEXT(SerialNumber(d.Handle, 0), winedevice::kSerialNumber);
    CHECK_EQ(LinkStatus(d.Handle), 0);
}

// What the data callback saw, handed to the main thread.
struct CallbackLog {
    // Guards the fields below, which the callback's thread writes and the main thread reads.
    std::mutex Mutex;
    std::condition_variable Changed;
    int Calls = 0;
    int32_t Handle = 0;
    // The count from the latest call, not a sum over calls.
    int32_t Entries = 0;
    std::thread::id Thread;

    // The condition is tested before sleeping, so a callback that came earlier is not missed.
    // False means the count was still too low when the time ran out.
    bool WaitFor(int32_t entries, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(Mutex);
        return Changed.wait_for(lock, timeout, [&] { return Entries >= entries; });
    }
};

void OnData(int32_t handle, int32_t entries, void *context)
{
    auto *log = static_cast<CallbackLog *>(context);
    {
        std::lock_guard<std::mutex> lock(log->Mutex);
        ++log->Calls;
        log->Handle = handle;
        log->Entries = entries;
        log->Thread = std::this_thread::get_id();
    }
    // Notified after the lock is released, so the woken thread doesn't run straight into a held
    // mutex.
    log->Changed.notify_all();
}

// Triggers samples one at a time, each after the one before has reached the
// FIFO, so that every datagram stands for its own trigger.
void TriggerOneByOne(int32_t handle, int count)
{
    // Entries already queued are counted in: with four there, the first trigger waits for a count
    // of five. Nothing may read the FIFO meanwhile.
    int32_t before = 0;
    REQUIRE_CODE(TavoFIFOEntryCount(handle, &before), 0u);
    for (int i = 1; i <= count; ++i) {
        REQUIRE_CODE(TavoSoftwareTrigger(handle, 1), 0u);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        int32_t entries = 0;
        // A failing count call also ends the loop. The comparison after it asks for the exact
        // number, so a trigger that yields two entries fails too.
        while (TavoFIFOEntryCount(handle, &entries) == 0 && entries < before + i) {
            REQUIRE_EQ(std::chrono::steady_clock::now() < deadline, true);
            std::this_thread::sleep_for(1ms);
        }
        REQUIRE_EQ(entries, before + i);
    }
}

// Reads one field of a converted entry. In the calls below, group 0 with id 1 is the trigger
// counter, and groups 1 and 3 with id 1001 are the positions of axes 0 and 2.
template <typename T>
T Field(int32_t handle, uint8_t *entry, uint32_t group, uint32_t id)
{
    void *field = nullptr;
    int32_t size = 0;
    T value{};
    CHECK_CODE(TavoGetDataFieldPtr(handle, entry, group, id, &field, &size), 0u);
    // The size must match T before the copy, or the copy could run past the field.
    REQUIRE_EQ(size, static_cast<int32_t>(sizeof value));
    // Copied bytewise because an entry in a byte buffer need not be aligned for T.
    std::memcpy(&value, field, sizeof value);
    return value;
}

void StreamingWithCallback(const Device &d)
{
    constexpr int kBatch = 5;
    int32_t size = 0;
    CHECK_CODE(TavoSizeOfFIFOEntry(d.Handle, &size), 0u);
    // The buffers and offsets below are built on these two sizes, 56 bytes converted and 50 raw.
    CHECK_EQ(size, 56);
    CHECK_CODE(TavoSizeOfFIFOEntryRaw(d.Handle, &size), 0u);
    CHECK_EQ(size, 50);

    CallbackLog log;
    // Registered before the mode is switched on, so the threshold covers the first entry as well.
    REQUIRE_CODE(TavoSetDataCallback(d.Handle, &log, 1, kBatch, OnData), 0u);
    REQUIRE_CODE(TavoSelectMode(d.Handle, 1), 0u);

    // One datagram per software trigger; raw entries carry the trigger
    // counter little-endian in their first two bytes. The callback waits for
    // the threshold.
    TriggerOneByOne(d.Handle, kBatch - 1);
    {
        // Four entries are known to be in the FIFO here, one short of the threshold.
        std::lock_guard<std::mutex> lock(log.Mutex);
        CHECK_EQ(log.Calls, 0);
    }
    TriggerOneByOne(d.Handle, 1);
    CHECK_TRUE(log.WaitFor(kBatch, 5s));
    // Room for 16 entries where five are due, so surplus entries would show in the count.
    uint8_t raw[16 * 50];
    uint32_t entries = 0;
    CHECK_CODE(TavoReadFIFODataRaw(d.Handle, raw, 16, &entries, 1000), 0u);
    REQUIRE_EQ(entries, kBatch);
    for (int i = 1; i < kBatch; ++i) {
        // Low byte first: 0x34 followed by 0x12 gives 0x1234.
        const unsigned previous = raw[(i - 1) * 50] | raw[(i - 1) * 50 + 1] << 8;
        const unsigned current = raw[i * 50] | raw[i * 50 + 1] << 8;
        // The mask lets the 16-bit counter wrap, so 0 follows 0xFFFF.
        CHECK_EQ(current, (previous + 1) & 0xFFFF);
    }
    {
        std::lock_guard<std::mutex> lock(log.Mutex);
        CHECK_EQ(log.Handle, d.Handle);
        CHECK_TRUE(log.Thread != std::this_thread::get_id());
        // Without this the 5 left from the first batch would satisfy the next WaitFor at once.
        log.Entries = 0;
    }

    // Converted entries hold host-order fields; the positions are sign-extended.
    TriggerOneByOne(d.Handle, kBatch);
    CHECK_TRUE(log.WaitFor(kBatch, 5s));
    uint8_t converted[16 * 56];
    CHECK_CODE(TavoReadFIFOData(d.Handle, converted, 16, &entries, 1000), 0u);
    REQUIRE_EQ(entries, kBatch);
    // The fifth raw entry starts at byte 200. The first converted entry must carry the next
    // counter value, which shows that nothing was lost or read twice between the two reads.
    const unsigned last = raw[(kBatch - 1) * 50] | raw[(kBatch - 1) * 50 + 1] << 8;
    CHECK_EQ(Field<uint16_t>(d.Handle, converted, 0, 1), (last + 1) & 0xFFFF);
    CHECK_EQ(Field<int64_t>(d.Handle, converted, 1, 1001), winedevice::kAxis0Position);
    // Byte 224 starts the fifth entry, so the field lookup is also tried away from the start of
    // the buffer.
    CHECK_EQ(Field<int64_t>(d.Handle, converted + 4 * 56, 3, 1001), winedevice::kAxis2Position);

    CHECK_CODE(TavoSelectMode(d.Handle, 0), 0u);
    int32_t count = -1;
    CHECK_CODE(TavoFIFOEntryCount(d.Handle, &count), 0u);
    CHECK_EQ(count, 0);
    // The callback holds a pointer to the local log, so it is taken off before log goes out of
    // scope.
    CHECK_CODE(TavoSetDataCallback(d.Handle, nullptr, 0, 0, nullptr), 0u);
}

void SecondConnectionCloses(const Device &d)
{
    int32_t handle = 0;
    REQUIRE_CODE(TavoOpen(Address(d.Address), &handle, 3000, nullptr, 0), 0u);
    CHECK_TRUE(handle != d.Handle);
    int32_t axis = 0;
    uint32_t made = 0;
    CHECK_CODE(TavoGetAxis(handle, &axis, 1, &made), 0u);
    CHECK_CODE(TavoClose(handle), 0u);
    // A closed handle must be recognised as such, not closed again.
    CHECK_CODE(TavoClose(handle), Tavo_InvalidHandle);
    uint16_t status = 0;
    int64_t position = 0;
    // The axis handle was never closed itself; it becomes invalid with its connection.
    CHECK_CODE(TavoGetPosition(axis, &status, &position), Tavo_InvalidHandle);
    // The first connection is not disturbed.
    CHECK_TEXT(SerialNumber(d.Handle, 0), winedevice::kSerialNumber);
}

// Has to run last, as the reset ends the shared connection.
void ResetAndClose(Device &d)
{
    CHECK_CODE(TavoReset(d.Handle), 0u);
    CHECK_EQ(LinkStatus(d.Handle), 1);
    SerialNumber(d.Handle, Tavo_SendError);
    // The close reports the dead link but still gives up the handle, as the Tavo_InvalidHandle
    // below shows.
    CHECK_CODE(TavoClose(d.Handle), Tavo_SendError);
    int32_t status = 0;
    CHECK_CODE(TavoGetConnectionStatus(d.Handle, &status), Tavo_InvalidHandle);
    d.Handle = 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <device address> <unused address>\n", argv[0]);
        return 2;
    }
    Device d{argv[1], argv[2]};
    // The lambdas capture d by reference, so the handle stored by OpenAndCommands reaches the
    // later cases. Those before it need no open connection.
    return wintest::RunCases({
        {"IdentityThroughOrdinals", [] { Identity(); }},
        {"HostLookup", [&] { HostLookup(d); }},
        {"OpenWhereNothingListensFails", [&] { OpenWhereNothingListens(d); }},
        {"OpenAndCommands", [&] { OpenAndCommands(d); }},
        {"StaleReplyIsSkipped", [&] { StaleReplyIsSkipped(d); }},
        {"TimeOutThenLateReplyIsSkipped", [&] { TimeOutThenLateReplyIsSkipped(d); }},
        {"StreamingWithCallback", [&] { StreamingWithCallback(d); }},
        {"SecondConnectionCloses", [&] { SecondConnectionCloses(d); }},
        {"ResetAndClose", [&] { ResetAndClose(d); }},
    });
}
