/*
 * Cuts the tag and display text out of a raw reply by fixed offsets, and accepts the reply as a
 * display record by its tag.
 */
#include "LcdRecord.h"

#include <cstring>

namespace tavopanel {

namespace {

std::string BoundedText(const char *start, std::size_t length)
{
    // The search stops at the field's length, so a field without a NUL is taken whole.
    const void *nul = std::memchr(start, '\0', length);
    return std::string(start, nul ? static_cast<const char *>(nul) - start : length);
}

} // namespace

std::string RecordTag(const char *buffer)
{
    return BoundedText(buffer + LcdRecord::Tag, LcdRecord::TagLength);
}

std::string RecordDisplayText(const char *buffer)
{
    return BoundedText(buffer + LcdRecord::DisplayText, LcdRecord::DisplayTextLength);
}

bool IsDisplayRecord(const char *buffer)
{
    return RecordTag(buffer) == kDisplayRecordTag;
}

} // namespace tavopanel
