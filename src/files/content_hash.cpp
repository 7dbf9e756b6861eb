#include "files/content_hash.h"

#include <charconv>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace docroot {

struct ContentHash::State {
    XXH3_state_t xxh;
};

ContentHash::ContentHash() : state_(std::make_unique<State>()) { reset(); }

ContentHash::~ContentHash() = default;

void ContentHash::reset() { XXH3_64bits_reset(&state_->xxh); }

void ContentHash::update(std::string_view bytes) { XXH3_64bits_update(&state_->xxh, bytes.data(), bytes.size()); }

std::uint64_t ContentHash::digest() const { return XXH3_64bits_digest(&state_->xxh); }

FileHash hashOfFile(const std::string& path) {
    FileHash outcome;
    const os::Result<int> in = os::openForReading(path);
    if (!in.ok()) {
        outcome.error = {path, in.error};
        return outcome;
    }
    ContentHash hash;
    std::vector<char> chunk(256 * 1024);
    os::Result<std::size_t> got;
    while ((got = os::readSome(in.value, chunk.data(), chunk.size())).ok() && got.value > 0) {
        hash.update({chunk.data(), got.value});
    }
    os::closeFile(in.value);
    if (!got.ok()) {
        outcome.error = {path, got.error};
        return outcome;
    }
    outcome.read = true;
    outcome.hash = hash.digest();
    return outcome;
}

std::string hashText(std::uint64_t hash) {
    char text[17];
    const auto end = std::to_chars(text, text + 16, hash, 16).ptr;
    std::string digits(text, end);
    return std::string(16 - digits.size(), '0') + digits;
}

std::optional<std::uint64_t> parseHashText(std::string_view text) {
    std::uint64_t hash = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), hash, 16);
    if (text.size() != 16 || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return hash;
}

}  // namespace docroot
