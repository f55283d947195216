// Error table, error lookup and driver identification.
#include "errors.h"
#include "result_codes.h"

#include "tavolink.h"

#include <cstring>

// Each code's value in tavolink.h must be the one in the list.
#define TAVO_CHECK_CODE(name, code, message)                                                       \
  static_assert(Tavo_##name == (code), "tavolink.h and result_codes.h disagree on Tavo_" #name);
TAVO_RESULT_CODES(TAVO_CHECK_CODE)
#undef TAVO_CHECK_CODE

#define TAVO_ERROR_RECORD(name, code, message) {Tavo_##name, "Tavo_" #name, message},
const TavoErrorRecord Tavo_Errors[] = {
    TAVO_RESULT_CODES(TAVO_ERROR_RECORD){0, nullptr, nullptr},
};
#undef TAVO_ERROR_RECORD

namespace {

const char kDriverID[] = "58216930";

// The record of a code; the walk ends at the closing record, which has no
// name, so 0 and unknown codes both give nullptr.
const TavoErrorRecord *findError(uint32_t code)
{
    for (const TavoErrorRecord *record = Tavo_Errors; record->Name != nullptr; ++record) {
        if (record->Code == code)
            return record;
    }
    return nullptr;
}

// Copies text into a caller's buffer of size bytes: cut to size - 1
// characters, the rest of the buffer zero-filled. A null buffer or a size
// of 0 or less is left alone, so nothing is ever written outside the buffer.
void copyCut(char *buffer, int32_t size, const char *text)
{
    if (buffer == nullptr || size <= 0)
        return;
    std::size_t capacity = static_cast<std::size_t>(size);
    std::size_t length = std::strlen(text);
    if (length > capacity - 1)
        length = capacity - 1;
    std::memcpy(buffer, text, length);
    std::memset(buffer + length, 0, capacity - length);
}

} // namespace

const char *Tavo_ErrorName(uint32_t code)
{
    const TavoErrorRecord *record = findError(code);
    return record != nullptr ? record->Name : nullptr;
}

extern "C" TAVO_API uint32_t TavoGetErrorInfo(uint32_t code, char *name, int32_t nameSize,
                                              char *message, int32_t messageSize)
{
    const TavoErrorRecord *record = findError(code);
    if (record == nullptr)
        return Tavo_IllegalParameter;
    copyCut(name, nameSize, record->Name);
    copyCut(message, messageSize, record->Message);
    return 0;
}

extern "C" TAVO_API uint32_t TavoGetDriverID(char *buffer, uint32_t size)
{
    if (size < sizeof kDriverID)
        return Tavo_BufferTooSmall;
    if (buffer == nullptr)
        return Tavo_IllegalParameter;
    std::memcpy(buffer, kDriverID, sizeof kDriverID);
    std::memset(buffer + sizeof kDriverID, 0, size - sizeof kDriverID);
    return 0;
}

extern "C" TAVO_API uint32_t TavoGetDriverVersion(int32_t *version)
{
    if (version == nullptr)
        return Tavo_IllegalParameter;
    *version = 1;
    return 0;
}
