#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "os/terminal.h"
#include "os/wide_win32.h"

namespace docroot::os {

bool isTerminal(int fd) { return ::_isatty(fd) != 0; }

void writeText(std::FILE* stream, std::string_view text) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    // The C runtime's own console output would turn the text into the
    // console's code page, where most characters have no place.
    std::fflush(stream);
    const std::wstring wide = toUtf16(text);
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        auto piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16 * 1024));
        if (done + piece < wide.size() && IS_HIGH_SURROGATE(wide[done + piece - 1])) {
            --piece;  // a surrogate pair goes out whole
        }
        if (!::WriteConsoleW(handle, wide.data() + done, piece, &written, nullptr) || written == 0) {
            return;
        }
        done += written;
    }
}

bool runPlatformPause() {
    // Now and then the command interpreter does not start on a busy system
    // (-1, nothing ran); the message must still be held on the screen.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (std::system("pause") != -1) {
            return true;
        }
    }
    return false;
}

}  // namespace docroot::os
