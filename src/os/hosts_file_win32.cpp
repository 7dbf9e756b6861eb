/*
 * Finds the hosts file through the environment, and reads or changes its read-only attribute
 * through the wide Windows calls. Both attribute functions convert the path first and hand back
 * that error, or the system's last one, on failure.
 */
#include <windows.h>

#include <string>

#include "os/hosts_file.h"
#include "os/wide_win32.h"

namespace docroot::os {

namespace {

// The value of an environment variable, whatever its characters; empty
// where it is not set.
std::wstring environment(const wchar_t* name) {
    const DWORD room = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (room == 0) {
        return {};
    }
    std::wstring value(room, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(name, value.data(), room);
    // The first call counts the closing null, the second does not: a value of 10 characters gives
    // room 11 and got 10. If the variable grew in between, got is at least room and the result is
    // empty.
    value.resize(got < room ? got : 0);
    return value;
}

}  // namespace

std::string systemHostsFile() {
    if (const std::wstring named = environment(toUtf16(HOSTS_FILE_VARIABLE).c_str()); !named.empty()) {
        return toUtf8(named);
    }
    std::wstring root = environment(L"SystemRoot");
    if (root.empty()) {
        root = L"C:\\Windows";
    }
    return toUtf8(root + L"\\System32\\drivers\\etc\\hosts");
}

Result<bool> hasReadOnlyAttribute(const std::string& path) {
    const auto wide = widePath(path);
    if (!wide.ok()) {
        return {false, wide.error};
    }
    const DWORD attributes = ::GetFileAttributesW(wide.value.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return {false, static_cast<ErrorCode>(::GetLastError())};
    }
    return {(attributes & FILE_ATTRIBUTE_READONLY) != 0};
}

Result<> setReadOnlyAttribute(const std::string& path, bool readOnly) {
    const auto wide = widePath(path);
    if (!wide.ok()) {
        return {wide.error};
    }
    const DWORD attributes = ::GetFileAttributesW(wide.value.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return {static_cast<ErrorCode>(::GetLastError())};
    }
    // Only the read-only bit changes, so a hidden or system file stays so.
    DWORD wanted = readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~FILE_ATTRIBUTE_READONLY;
    // A file whose sole attribute is read-only (0x1) comes to 0 when that is cleared, and is
    // written as 0x80.
    if (wanted == 0) {
        wanted = FILE_ATTRIBUTE_NORMAL;  // the one attribute that stands for none
    }
    // Where the bit already stands as asked, nothing is written and the call succeeds.
    if (wanted != attributes && !::SetFileAttributesW(wide.value.c_str(), wanted)) {
        return {static_cast<ErrorCode>(::GetLastError())};
    }
    return {};
}

}  // namespace docroot::os
