// The atomic file's content, however it is handed over: in pieces of any
// size, from another file, across the points where its write-back is started
// early, byte for byte what was given, with the fingerprint of those bytes.
#include "files/atomic_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace docroot::testing {
namespace {

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

std::uint64_t fingerprint(std::string_view bytes) {
    ContentHash hash;
    hash.update(bytes);
    return hash.digest();
}

TEST(AtomicFileTest, TheContentArrivesWholeWhateverItsSizeAndPieces) {
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t piece;  // the size of each write; 0: one writeContentOf
    };
    // Below, at and across the 8 MiB steps of the early write-back, in
    // pieces that do not divide them.
    const std::vector<Case> cases = {
        {"empty", 0, 1},
        {"small, byte by byte", 4099, 1},
        {"small, from a file", 40 * 1024, 0},
        {"exactly one step", 8u << 20, 65536},
        {"across three steps, odd pieces", (24u << 20) + 12345, 1000003},
        {"across three steps, from a file", (24u << 20) + 12345, 0},
    };
    ScopedTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = randomBytes(c.size, static_cast<unsigned>(c.size));
        const fs::path target = dir.path / "httpd.conf";
        writeFile(target, "old");
        AtomicFile file(target.string(), (dir.path / "httpd.conf.new").string());
        ASSERT_TRUE(file.create());
        if (c.piece == 0) {
            writeFile(dir.path / "source", content);
            ASSERT_TRUE(file.writeContentOf((dir.path / "source").string()));
        } else {
            for (std::size_t at = 0; at < content.size(); at += c.piece) {
                file.write(std::string_view(content).substr(at, c.piece));
            }
        }
        ASSERT_TRUE(file.commit());
        EXPECT_TRUE(readFile(target) == content);
        EXPECT_EQ(file.contentHash(), fingerprint(content));
        EXPECT_FALSE(fs::exists(dir.path / "httpd.conf.new"));
    }
}

}  // namespace
}  // namespace docroot::testing
