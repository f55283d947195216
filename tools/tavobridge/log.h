// Log lines on standard error with the priority prefix that journald reads
// ("<3>" error ... "<7>" debug), one whole line per write so that lines of
// different threads never mix.
#pragma once

#include <string>

namespace tavobridge {

enum class Priority { Error = 3, Warning = 4, Notice = 5, Info = 6, Debug = 7 };

// Lines above this priority are not written (Info unless --verbose).
void SetLogThreshold(Priority threshold);
void Log(Priority priority, const std::string &text);

inline void LogError(const std::string &text)
{
    Log(Priority::Error, text);
}
inline void LogWarning(const std::string &text)
{
    Log(Priority::Warning, text);
}
inline void LogNotice(const std::string &text)
{
    Log(Priority::Notice, text);
}
inline void LogInfo(const std::string &text)
{
    Log(Priority::Info, text);
}
inline void LogDebug(const std::string &text)
{
    Log(Priority::Debug, text);
}

} // namespace tavobridge
