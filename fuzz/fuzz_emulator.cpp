// The emulator's request side: any byte stream a client may send is cut
// into frames as the device's server cuts it and each frame is handed to
// the device model, whose handlers read their parameters from it.
//
// The stream's destination is kept on the loopback: a SetDestIPforSoftRT
// to any other address is rewritten to 127.0.0.1, so that the emulator
// never sends samples anywhere else.
#include "emulator_impl.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kSetDestIPforSoftRT = 929;

tavosim::Emulator::Impl &TheDevice()
{
    static tavosim::Emulator::Impl *impl = [] {
        tavosim::DeviceConfig config;
        config.resetDelay = std::chrono::milliseconds(1);
        return new tavosim::Emulator::Impl(config, tavosim::UniqueLoopbackAddress());
    }();
    return *impl;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tavosim::Emulator::Impl &device = TheDevice();
    tavosim::ClientInfo client;
    client.index = size > 0 ? data[0] % 3 : 0;
    client.localIp = device.device.addressHostOrder();
    client.localPort = 1050;
    client.remoteIp = kLoopback;
    client.remotePort = 40000;
    tavosim::Frame frame;
    tavosim::Reply reply;
    size_t used = size > 0 ? 1 : 0;
    while (used < size) {
        bool bad = false;
        const size_t length = tavosim::DecodeFrame(data + used, size - used, frame, bad);
        if (bad || length == 0)
            break;
        if (length < tavosim::kHeaderSize || length > size - used)
            std::abort();
        used += length;
        if (frame.code == kSetDestIPforSoftRT) {
            if (frame.payload.size() < 4)
                frame.payload.resize(4, 0);
            if (frame.payload[3] != 127)
                for (int i = 0; i < 4; ++i)
                    frame.payload[i] = static_cast<uint8_t>(kLoopback >> (8 * i));
        }
        reply.clear();
        device.handle(frame, client, reply);
    }
    return 0;
}
