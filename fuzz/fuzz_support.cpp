#include "fuzz_support.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace docroot::fuzz {

void check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", property);
        std::abort();
    }
}

std::vector<std::string_view> expectedLines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const auto lineFeed = text.find('\n', from);
        if (lineFeed == std::string_view::npos) {
            lines.push_back(text.substr(from));
            break;
        }
        std::string_view line = text.substr(from, lineFeed - from);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        from = lineFeed + 1;
    }
    return lines;
}

namespace {

// A sequenced-packet socket returns one piece per read. The socket's send
// buffer holds a few hundred small pieces, so their number is kept well
// below that and the last piece takes the rest.
constexpr int MAX_PIECES = 128;
constexpr std::uint64_t MAX_PIECE = 64;

std::uint64_t hashOf(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return hash;
}

}  // namespace

PiecewiseReader::PiecewiseReader(std::string_view text) {
    check(text.size() <= PIECEWISE_LIMIT, "piecewise input within its limit");
    int ends[2];
    check(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) == 0, "socketpair");
    std::uint64_t state = hashOf(text);
    std::size_t at = 0;
    for (int piece = 1; at < text.size(); ++piece) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        std::size_t size = text.size() - at;
        if (piece < MAX_PIECES) {
            size = std::min<std::size_t>(size, 1 + (state >> 33) % MAX_PIECE);
        }
        const auto sent = send(ends[1], text.data() + at, size, MSG_DONTWAIT);
        check(sent == static_cast<ssize_t>(size), "a piece fits in the socket");
        at += size;
    }
    close(ends[1]);
    reader = readerFromFd(ends[0], true);
}

const std::string& privateDir() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "docroot-fuzz-XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr, "private temporary folder");
        return pattern;
    }();
    // Registered after `dir` is made, so it runs before `dir` is destroyed.
    static const bool removedAtExit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }) == 0;
    check(removedAtExit, "removal of the private folder at exit");
    return dir;
}

}  // namespace docroot::fuzz
