/*
 * Passes each call of the panel's interface on to one tavolink function and returns its result
 * code unchanged, so that PanelController can hand a failing code back to GetErrorInfo.
 */
#include "TavoLibrary.h"

#include <tavolink.h>

namespace tavopanel {

std::uint32_t TavoLibrary::GetHostIP(const char *host, std::uint32_t *address)
{
    return TavoGetHostIP(host, address);
}

std::uint32_t TavoLibrary::Open(std::uint32_t address, std::int32_t *handle, std::int32_t timeoutMs,
                                char *version, std::int32_t versionSize)
{
    return TavoOpen(address, handle, timeoutMs, version, versionSize);
}

std::uint32_t TavoLibrary::SetKey(std::int32_t handle, std::int32_t key)
{
    return TavoSetKey(handle, key);
}

std::uint32_t TavoLibrary::GetLcdData(std::int32_t handle, char *buffer, std::uint32_t capacity,
                                      std::int32_t *replyLength)
{
    // The panel keeps the record as char and the library takes uint8_t. Only the pointer's type
    // changes; the bytes go directly into the caller's buffer.
    return TavoGet_LCD_Data(handle, reinterpret_cast<std::uint8_t *>(buffer), capacity,
                            replyLength);
}

std::uint32_t TavoLibrary::GetErrorInfo(std::uint32_t code, char *name, std::int32_t nameSize,
                                        char *message, std::int32_t messageSize)
{
    return TavoGetErrorInfo(code, name, nameSize, message, messageSize);
}

std::uint32_t TavoLibrary::Close(std::int32_t handle)
{
    return TavoClose(handle);
}

} // namespace tavopanel
