// A fingerprint of a file's content (64-bit XXH3): enough to tell whether a
// file still holds exactly what the tool wrote into it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/file.h"

namespace docroot {

class ContentHash {
public:
    ContentHash();
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void reset();
    void update(std::string_view bytes);
    std::uint64_t digest() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The fingerprint of a file, or why it could not be read.
struct FileHash {
    bool read = false;
    std::uint64_t hash = 0;
    os::FileError error;
};

FileHash hashOfFile(const std::string& path);

// As the history stores it: sixteen hexadecimal digits.
std::string hashText(std::uint64_t hash);
std::optional<std::uint64_t> parseHashText(std::string_view text);

}  // namespace docroot
