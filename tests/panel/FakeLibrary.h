// Stands in for tavolink in the dialog tests: records every call and answers
// as scripted. Handle 0 is refused like the library does.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "PanelLibrary.h"

namespace tavopanel_test {

inline constexpr std::uint32_t kInvalidHandle = 0xa000000a;
inline constexpr std::uint32_t kHostNotFound = 0xa0000002;
inline constexpr std::uint32_t kKeyError = 0xb0000007;
inline constexpr std::uint32_t kConnTimeout = 0xa0000005;
// GetErrorInfo answers with this for a code outside its table. The code itself has no entry there
// either.
inline constexpr std::uint32_t kIllegalParameter = 0xa0000008;

// Tests set the public answers first, let the dialog call in, then look at the log. Each method
// logs before it decides on its answer, so refused calls are counted too.
class FakeLibrary : public tavopanel::PanelLibrary {
public:
    // Fields a call has no use for stay 0 or empty. Open also uses text, for its version size in
    // decimal.
    struct Call {
        std::string name;
        std::int64_t a = 0; // handle, address or code
        std::int64_t b = 0; // key, timeout or capacity
        std::string text;   // host name
    };

    // Scripted answers.
    std::uint32_t hostResult = 0;
    // The loopback address, with its first byte in the highest place.
    std::uint32_t resolvedAddress = 0x7f000001;
    std::uint32_t openResult = 0;
    std::int32_t openedHandle = 7;
    std::uint32_t keyResult = 0;
    std::uint32_t lcdResult = 0;
    std::array<char, 100> record{};
    // Keep this within 0 to 100, the size of record, because GetLcdData copies by this length,
    // limited only by the caller's capacity.
    std::int32_t recordLength = 100;

    std::vector<Call> calls;

    std::uint32_t GetHostIP(const char *host, std::uint32_t *address) override
    {
        calls.push_back({"GetHostIP", 0, 0, host});
        // The address is written only on success, so after a failed lookup the caller still has
        // its old value.
        if (hostResult == 0)
            *address = resolvedAddress;
        return hostResult;
    }
    std::uint32_t Open(std::uint32_t address, std::int32_t *handle, std::int32_t timeoutMs,
                       char *version, std::int32_t versionSize) override
    {
        calls.push_back({"Open", address, timeoutMs, std::to_string(versionSize)});
        *handle = openResult == 0 ? openedHandle : 0;
        // The version is written even when the open is scripted to fail. Its 8 characters need a
        // size of at least 9 to end in a NUL.
        if (version && versionSize > 0)
            std::strncpy(version, "00010203", std::size_t(versionSize));
        return openResult;
    }
    std::uint32_t SetKey(std::int32_t handle, std::int32_t key) override
    {
        calls.push_back({"SetKey", handle, key, {}});
        // Handle 0 takes precedence over the scripted result.
        return handle == 0 ? kInvalidHandle : keyResult;
    }
    std::uint32_t GetLcdData(std::int32_t handle, char *buffer, std::uint32_t capacity,
                             std::int32_t *replyLength) override
    {
        calls.push_back({"GetLcdData", handle, capacity, {}});
        if (handle == 0)
            return kInvalidHandle;
        // A scripted failure reports length 0 and leaves the buffer alone. For handle 0 above, the
        // length isn't touched either.
        if (lcdResult != 0) {
            *replyLength = 0;
            return lcdResult;
        }
        // The copy stops at the capacity, but the reported length is the full one: a record of 100
        // with a capacity of 64 copies 64 bytes and reports 100.
        const std::size_t n = std::min<std::size_t>(std::size_t(recordLength), capacity);
        std::memcpy(buffer, record.data(), n);
        *replyLength = recordLength;
        return 0;
    }
    std::uint32_t GetErrorInfo(std::uint32_t code, char *name, std::int32_t nameSize, char *message,
                               std::int32_t messageSize) override
    {
        calls.push_back({"GetErrorInfo", code, 0, {}});
        static const std::map<std::uint32_t, std::pair<const char *, const char *>> table = {
            {kInvalidHandle,
             {"Tavo_InvalidHandle", "The handle passed to any Tavo* function is invalid"}},
            {kHostNotFound, {"Tavo_HostNotFound", "gethostbyname() could not resolve hostname"}},
            {kKeyError, {"Tavo_KeyError", "not allowed key or key commands too fast"}},
            {kConnTimeout, {"Tavo_ConnTimeout", "connection timeout"}},
        };
        const auto found = table.find(code);
        // Unknown codes leave both buffers as they were, as the library does.
        if (found == table.end())
            return kIllegalParameter;
        // Either buffer may be null or have no room; Copy then skips it and the call still
        // succeeds.
        Copy(name, nameSize, found->second.first);
        Copy(message, messageSize, found->second.second);
        return 0;
    }
    std::uint32_t Close(std::int32_t handle) override
    {
        calls.push_back({"Close", handle, 0, {}});
        return handle == 0 ? kInvalidHandle : 0;
    }

    int Count(const std::string &name) const
    {
        int n = 0;
        for (const Call &call : calls)
            n += call.name == name;
        return n;
    }
    // Lists the keys in the order they were sent, including those that were refused.
    std::vector<std::int64_t> KeysSent() const
    {
        std::vector<std::int64_t> keys;
        for (const Call &call : calls) {
            if (call.name == "SetKey")
                keys.push_back(call.b);
        }
        return keys;
    }

private:
    static void Copy(char *target, std::int32_t size, const char *text)
    {
        if (!target || size <= 0)
            return;
        std::strncpy(target, text, std::size_t(size));
        // strncpy adds no NUL when the text fills the buffer, so the last byte is forced. With a
        // size of 5, "Tavo_KeyError" becomes "Tavo".
        target[size - 1] = '\0';
    }
};

} // namespace tavopanel_test
