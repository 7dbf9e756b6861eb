// Windows' FILETIME as the system clock's time. For the *_win32.cpp files only.
#pragma once

#include <windows.h>

#include <chrono>

namespace docroot::os {

// The 100-nanosecond intervals between 1601-01-01, where FILETIME counts
// from, and 1970-01-01, the system clock's epoch.
inline constexpr ULONGLONG FILETIME_TO_UNIX_EPOCH = 116444736000000000ULL;

inline std::chrono::system_clock::time_point timeOf(const FILETIME& time) {
    const ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    using Ticks = std::chrono::duration<long long, std::ratio<1, 10000000>>;
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        Ticks(static_cast<long long>(ticks - FILETIME_TO_UNIX_EPOCH))));
}

}  // namespace docroot::os
