#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <filesystem>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>

#include "os/file.h"
#include "os/time_win32.h"
#include "os/wide_win32.h"

namespace docroot::os {

const std::string_view LINE_END = "\r\n";
const std::string_view PATH_SEPARATORS = "\\/";

namespace {

// The Windows error of the call that just failed.
ErrorCode systemError() {
    const DWORD code = ::GetLastError();
    return static_cast<ErrorCode>(code != 0 ? code : ERROR_GEN_FAILURE);
}

// The C runtime keeps the system's own code of its last failure apart.
ErrorCode runtimeError() { return static_cast<ErrorCode>(_doserrno != 0 ? _doserrno : ERROR_GEN_FAILURE); }

// Windows takes either slash, but Wine's ReplaceFile refuses forward ones.
std::string nativePath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Without the prefix "\\?\", Windows refuses paths of MAX_PATH characters and
// more; for folders, 12 fewer, the room of a short 8.3 name.
constexpr std::size_t SHORT_PATH = MAX_PATH - 12;
// With it: the longest path, and the longest name of a folder or file (that
// of NTFS, FAT and exFAT).
constexpr std::size_t MAX_WIDE_PATH = 32767;
constexpr std::size_t MAX_NAME = 255;

std::wstring fullPathOf(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return path;
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

bool withinLimits(std::wstring_view path) {
    if (path.size() > MAX_WIDE_PATH) {
        return false;
    }
    std::size_t nameStart = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == L'\\') {
            if (i - nameStart > MAX_NAME) {
                return false;
            }
            nameStart = i + 1;
        }
    }
    return true;
}

// A path as the system gives it in its long form, \\?\C:\... or
// \\?\UNC\server\..., as people write it.
std::wstring withoutLongPrefix(std::wstring path) {
    if (path.starts_with(LR"(\\?\UNC\)")) {
        path.replace(0, 8, LR"(\\)");
    } else if (path.starts_with(LR"(\\?\)")) {
        path.erase(0, 4);
    }
    return path;
}

// The console delivers UTF-16, turned into UTF-8 here: whatever its code
// page, every character typed arrives. `size` must be 6 at least.
Result<std::size_t> readConsole(HANDLE console, char* buffer, std::size_t size) {
    // The first half of a surrogate pair that ended a read, and whether
    // Ctrl+Z, the console's end of input, has come.
    static wchar_t heldBack = 0;
    static bool ended = false;
    // A UTF-16 unit takes 3 bytes of UTF-8 at most, a pair 4.
    wchar_t units[4096];
    const std::size_t room = std::min(size / 3, std::size(units));
    while (!ended) {
        std::size_t count = 0;
        if (heldBack != 0) {
            units[count++] = std::exchange(heldBack, 0);
        }
        DWORD got = 0;
        if (!::ReadConsoleW(console, units + count, static_cast<DWORD>(room - count), &got, nullptr)) {
            return {0, systemError()};
        }
        count += got;
        std::wstring_view text(units, count);
        if (const auto endOfInput = text.find(L'\x1a'); endOfInput != std::wstring_view::npos) {
            text = text.substr(0, endOfInput);
            ended = true;
        } else if (got == 0) {
            ended = true;
        } else if (IS_HIGH_SURROGATE(text.back())) {
            heldBack = text.back();
            text.remove_suffix(1);
        }
        if (!text.empty()) {
            const std::string utf8 = toUtf8(text);
            std::copy(utf8.begin(), utf8.end(), buffer);
            return {utf8.size()};
        }
    }
    return {0};
}

}  // namespace

Result<std::wstring> widePath(const std::string& path) {
    std::wstring wide = toUtf16(nativePath(path));
    if (wide.size() < SHORT_PATH || wide.starts_with(LR"(\\?\)")) {
        return {std::move(wide)};
    }
    // The prefix turns off Windows' own clean-up of the path (".." and the
    // like): the full path is that clean form.
    wide = fullPathOf(wide);
    if (wide.starts_with(LR"(\\.\)")) {
        return {std::move(wide)};  // a device: no files there
    }
    if (wide.starts_with(LR"(\\)")) {
        wide.replace(0, 2, LR"(\\?\UNC\)");  // \\server\share: \\?\UNC\server\share
    } else {
        wide.insert(0, LR"(\\?\)");
    }
    if (!withinLimits(wide)) {
        return {{}, ERROR_FILENAME_EXCED_RANGE};
    }
    return {std::move(wide)};
}

std::string describeError(ErrorCode code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string description =
        length > 0 ? toUtf8(std::wstring_view(text, length)) : "Windows error " + std::to_string(code);
    ::LocalFree(text);
    while (!description.empty() && (description.back() == '\n' || description.back() == '\r' ||
                                    description.back() == ' ' || description.back() == '.')) {
        description.pop_back();
    }
    return description;
}

std::string reasonFor(ErrorCode code) {
    // The system's words ("The filename or extension is too long") leave out
    // what the limit is.
    if (code == ERROR_FILENAME_EXCED_RANGE) {
        return "The path is longer than Windows allows: 32,767 characters in all, 255 in each name";
    }
    // Wine's words ("Sharing violation", "Lock violation") leave out who
    // holds the file; a replace refused for it names neither.
    if (code == ERROR_SHARING_VIOLATION) {
        return describeError(code) + " (another program has the file open)";
    }
    if (code == ERROR_LOCK_VIOLATION) {
        return describeError(code) + " (another program has locked a part of the file)";
    }
    if (code == ERROR_UNABLE_TO_REMOVE_REPLACED) {
        return describeError(code) + " (another program may have the file open)";
    }
    // The system's words keep a place holder for the program's name ("%1 is
    // not a valid Win32 application").
    if (code == ERROR_BAD_EXE_FORMAT) {
        return "It is not a program that this Windows can run (damaged, or made for another system)";
    }
    return {};
}

bool isHeldByAnotherProgram(ErrorCode code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION; }

// A name that Windows refuses (a tab in it, say) names no file either.
bool isNotFound(ErrorCode code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_DRIVE ||
           code == ERROR_INVALID_NAME;
}

Result<int> openForReading(const std::string& path) {
    const auto wide = widePath(path);
    if (!wide.ok()) {
        return {-1, wide.error};
    }
    // The tool replaces files that it may still be reading (the location
    // file, the project file, the configuration); Windows lets a file be
    // replaced while open only when every handle to it shares deletion.
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open at all.
    const HANDLE handle =
        ::CreateFileW(wide.value.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {-1, systemError()};
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return {-1, ERROR_TOO_MANY_OPEN_FILES};
    }
    return {fd};
}

Result<int> createForWriting(const std::string& path) {
    const auto wide = widePath(path);
    if (!wide.ok()) {
        return {-1, wide.error};
    }
    const int fd =
        ::_wopen(wide.value.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    return fd < 0 ? Result<int>{-1, runtimeError()} : Result<int>{fd};
}

Result<std::size_t> readSome(int fd, char* buffer, std::size_t size) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        return readConsole(handle, buffer, size);
    }
    const unsigned int chunk = size > 0x40000000U ? 0x40000000U : static_cast<unsigned int>(size);
    const int got = ::_read(fd, buffer, chunk);
    return got < 0 ? Result<std::size_t>{0, runtimeError()} : Result<std::size_t>{static_cast<std::size_t>(got)};
}

Result<std::int64_t> openFileSize(int fd) {
    const __int64 size = ::_filelengthi64(fd);
    return size < 0 ? Result<std::int64_t>{-1, runtimeError()} : Result<std::int64_t>{size};
}

Result<> seekTo(int fd, std::int64_t offset) { return {::_lseeki64(fd, offset, SEEK_SET) >= 0 ? 0 : runtimeError()}; }

Result<> writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const unsigned int chunk = size > 0x40000000U ? 0x40000000U : static_cast<unsigned int>(size);
        const int done = ::_write(fd, data, chunk);
        if (done <= 0) {
            return {done < 0 ? runtimeError() : ERROR_WRITE_FAULT};
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return {};
}

Result<> flushToDisk(int fd) { return {::_commit(fd) == 0 ? 0 : runtimeError()}; }

Result<> closeFile(int fd) { return {::_close(fd) == 0 ? 0 : runtimeError()}; }

Result<> removeFile(const std::string& path) {
    const auto wide = widePath(path);
    if (!wide.ok()) {
        return {wide.error};
    }
    return {::DeleteFileW(wide.value.c_str()) != 0 ? 0 : systemError()};
}

namespace {

// False also when either volume cannot be told: the caller then copies.
bool onSameVolume(const std::wstring& first, const std::wstring& second) {
    DWORD serials[2] = {};
    const std::wstring* paths[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        const HANDLE handle =
            ::CreateFileW(paths[i]->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return false;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
        ::CloseHandle(handle);
        if (!known) {
            return false;
        }
        serials[i] = info.dwVolumeSerialNumber;
    }
    return serials[0] == serials[1];
}

Result<MoveResult> moveFile(const std::wstring& from, const std::wstring& to) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {MoveResult::Done};
    }
    const ErrorCode error = systemError();
    return {error == ERROR_NOT_SAME_DEVICE ? MoveResult::OtherDevice : MoveResult::Failed, error};
}

}  // namespace

Result<MoveResult> moveOver(const std::string& fromPath, const std::string& toPath) {
    const auto from = widePath(fromPath);
    const auto to = widePath(toPath);
    if (!from.ok() || !to.ok()) {
        return {MoveResult::Failed, from.ok() ? to.error : from.error};
    }
    if (::GetFileAttributesW(to.value.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return moveFile(from.value, to.value);
    }
    // ReplaceFile keeps the replaced file's attributes and security settings.
    // Across volumes it could fail after removing the replaced file, so it is
    // only asked on one volume.
    if (!onSameVolume(from.value, to.value)) {
        return {MoveResult::OtherDevice, ERROR_NOT_SAME_DEVICE};
    }
    if (::ReplaceFileW(to.value.c_str(), from.value.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr)) {
        return {MoveResult::Done};
    }
    // This failure leaves the replaced file gone and the new one under its
    // temporary name: finish with a plain move.
    const ErrorCode error = systemError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
        return moveFile(from.value, to.value);
    }
    return {MoveResult::Failed, error};
}

namespace {
// The volume and index that tell a file apart; false when it cannot be opened.
bool identityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const auto wide = widePath(path);
    if (!wide.ok()) {
        return false;
    }
    const HANDLE handle = ::CreateFileW(wide.value.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return known;
}
}  // namespace

bool sameFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION other{};
    return identityOf(first, one) && identityOf(second, other) &&
           one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
           one.nFileIndexLow == other.nFileIndexLow;
}

std::string linkedFile(const std::string& path) {
    const auto wide = widePath(path);
    const DWORD attributes = wide.ok() ? ::GetFileAttributesW(wide.value.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    // Opening follows the links; the system then names the file reached.
    const HANDLE handle = ::CreateFileW(wide.value.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return path;
    }
    std::wstring reached(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = ::GetFinalPathNameByHandleW(handle, reached.data(), static_cast<DWORD>(reached.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) >= reached.size()) {
        reached.resize(length);
    }
    ::CloseHandle(handle);
    if (length == 0) {
        return path;
    }
    reached.resize(length);
    return toUtf8(withoutLongPrefix(std::move(reached)));
}

bool isRegularFile(const std::string& path) {
    const auto wide = widePath(path);
    const DWORD attributes = wide.ok() ? ::GetFileAttributesW(wide.value.c_str()) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Result<> checkFolder(const std::string& path) {
    const auto wide = widePath(path);
    if (!wide.ok()) {
        return {wide.error};
    }
    const DWORD attributes = ::GetFileAttributesW(wide.value.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return {systemError()};
    }
    return {(attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_DIRECTORY};
}

std::string absolutePath(const std::string& path) { return toUtf8(fullPathOf(toUtf16(path))); }

bool isAbsolutePath(std::string_view path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (path.size() >= 2 && separator(path[0]) && separator(path[1])) {
        return true;  // \\server\share, and the prefixes \\?\ and \\.\ (of devices)
    }
    return path.size() >= 3 && letter(path[0]) && path[1] == ':' && separator(path[2]);
}

std::size_t forbiddenPathCharacter(std::string_view path) {
    // Windows takes none of these in a name; the prefix "\\?\" is no name.
    const std::size_t names = path.starts_with(R"(\\?\)") ? 4 : 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '"' || static_cast<unsigned char>(c) < 0x20 ||
            (i >= names && std::string_view("<>|?*").find(c) != std::string_view::npos)) {
            return i;
        }
    }
    return std::string_view::npos;
}

namespace {

bool isSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// `text` in UTF-16, or no value when it is not well-formed UTF-8, whose
// conversion would lose what sets it apart.
std::optional<std::wstring> exactUtf16(std::string_view text) {
    std::wstring wide = toUtf16(text);
    if (toUtf8(wide) != text) {
        return std::nullopt;
    }
    return wide;
}

}  // namespace

std::string fileNameCaseKey(std::string_view name) {
    auto wide = exactUtf16(name);
    if (!wide) {
        return std::string(name);
    }
    // LCMapStringEx cases by the file system's rules unless asked for a
    // language's. Their table holds no characters past the Basic
    // Multilingual Plane: those, written as surrogate pairs, stay as they are.
    for (std::size_t from = 0; from < wide->size();) {
        std::size_t to = from;
        while (to < wide->size() && !isSurrogate((*wide)[to])) {
            ++to;
        }
        if (to > from) {
            const int length = static_cast<int>(to - from);
            std::wstring upper(to - from, L'\0');
            if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide->data() + from, length, upper.data(),
                                length, nullptr, nullptr, 0) == length) {
                wide->replace(from, to - from, upper);
            }
        }
        while (to < wide->size() && isSurrogate((*wide)[to])) {
            ++to;
        }
        from = to;
    }
    return toUtf8(*wide);
}

bool sameFileName(std::string_view one, std::string_view other) {
    const auto first = exactUtf16(one);
    const auto second = exactUtf16(other);
    if (!first || !second) {
        return one == other;
    }
    return ::CompareStringOrdinal(first->data(), static_cast<int>(first->size()), second->data(),
                                  static_cast<int>(second->size()), TRUE) == CSTR_EQUAL;
}

std::string executablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0 || (length == path.size() && path.size() > MAX_WIDE_PATH)) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return toUtf8(withoutLongPrefix(std::move(path)));
        }
        path.resize(path.size() * 2);  // cut short: the system gave what fitted
    }
}

Result<> makeFolder(const std::string& path) {
    const auto wide = widePath(path);
    if (!wide.ok()) {
        return {wide.error};
    }
    if (::CreateDirectoryW(wide.value.c_str(), nullptr)) {
        return {};
    }
    const ErrorCode error = systemError();
    return {error == ERROR_ALREADY_EXISTS ? 0 : error};
}

std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    const auto wide = widePath(path);
    if (!wide.ok()) {
        return names;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator entry(wide.value, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(toUtf8(entry->path().filename().wstring()));
    }
    return names;
}

Result<> removeFolder(const std::string& path) {
    const auto wide = widePath(path);
    if (!wide.ok()) {
        return {wide.error};
    }
    std::error_code error;
    std::filesystem::remove_all(wide.value, error);
    return {error ? systemError() : 0};
}

Result<> hardLink(const std::string& existing, const std::string& link) {
    const auto from = widePath(existing);
    const auto to = widePath(link);
    if (!from.ok() || !to.ok()) {
        return {from.ok() ? to.error : from.error};
    }
    return {::CreateHardLinkW(to.value.c_str(), from.value.c_str(), nullptr) ? 0 : systemError()};
}

std::optional<std::chrono::system_clock::time_point> modifiedAt(const std::string& path) {
    const auto wide = widePath(path);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!wide.ok() || !::GetFileAttributesExW(wide.value.c_str(), GetFileExInfoStandard, &info)) {
        return std::nullopt;
    }
    return timeOf(info.ftLastWriteTime);
}

}  // namespace docroot::os
