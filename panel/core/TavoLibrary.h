// The panel's six calls, made on the tavolink library.
#pragma once

#include "PanelLibrary.h"

namespace tavopanel {

// Keeps no state: a connection is known only by the handle that Open fills in, which the caller
// keeps and passes to the later calls.
class TavoLibrary : public PanelLibrary {
public:
    std::uint32_t GetHostIP(const char *host, std::uint32_t *address) override;
    std::uint32_t Open(std::uint32_t address, std::int32_t *handle, std::int32_t timeoutMs,
                       char *version, std::int32_t versionSize) override;
    std::uint32_t SetKey(std::int32_t handle, std::int32_t key) override;
    std::uint32_t GetLcdData(std::int32_t handle, char *buffer, std::uint32_t capacity,
                             std::int32_t *replyLength) override;
    // Both texts go into the caller's buffers, each limited by the size passed with it.
    std::uint32_t GetErrorInfo(std::uint32_t code, char *name, std::int32_t nameSize, char *message,
                               std::int32_t messageSize) override;
    std::uint32_t Close(std::int32_t handle) override;
};

} // namespace tavopanel
