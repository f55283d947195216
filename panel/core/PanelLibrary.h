// The six library calls of the panel behind one small interface, so that the
// dialog can be driven without a device. The program passes the real library.
#pragma once

#include <cstdint>

namespace tavopanel {

class PanelLibrary {
public:
    virtual ~PanelLibrary() = default;
    virtual std::uint32_t GetHostIP(const char *host, std::uint32_t *address) = 0;
    virtual std::uint32_t Open(std::uint32_t address, std::int32_t *handle, std::int32_t timeoutMs,
                               char *version, std::int32_t versionSize) = 0;
    virtual std::uint32_t SetKey(std::int32_t handle, std::int32_t key) = 0;
    virtual std::uint32_t GetLcdData(std::int32_t handle, char *buffer, std::uint32_t capacity,
                                     std::int32_t *replyLength) = 0;
    virtual std::uint32_t GetErrorInfo(std::uint32_t code, char *name, std::int32_t nameSize,
                                       char *message, std::int32_t messageSize) = 0;
    virtual std::uint32_t Close(std::int32_t handle) = 0;
};

} // namespace tavopanel
