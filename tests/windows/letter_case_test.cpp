// Paths compare as NTFS compares names: the key the tool takes of a path
// must agree with Windows' own ordinal comparison without case, for every
// character and its capital and small forms.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "os/file.h"
#include "os/wide_win32.h"
#include "support/test_support.h"
#include "text/paths.h"

namespace docroot {
namespace {

namespace fs = std::filesystem;

bool ordinalEqual(const std::wstring& one, const std::wstring& other) {
    return ::CompareStringOrdinal(one.data(), static_cast<int>(one.size()), other.data(),
                                  static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

std::wstring mapped(const std::wstring& text, DWORD flags) {
    std::wstring out(8, L'\0');
    const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, text.data(), static_cast<int>(text.size()),
                                       out.data(), static_cast<int>(out.size()), nullptr, nullptr, 0);
    out.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return out;
}

TEST(PathLetterCase, AgreesWithWindowsOrdinalComparisonForEveryCharacter) {
    int disagreements = 0;
    for (wchar_t unit = 1; unit < 0xFFFF; ++unit) {
        if ((unit >= 0xD800 && unit <= 0xDFFF) || unit == L'/' || unit == L'\\') {
            continue;
        }
        const std::wstring character(1, unit);
        for (const DWORD flags : {LCMAP_UPPERCASE, LCMAP_LOWERCASE, LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING,
                                  LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING}) {
            const std::wstring other = mapped(character, flags);
            if (other.empty() || other.find_first_of(L"/\\") != std::wstring::npos) {
                continue;
            }
            const std::string one = os::toUtf8(character);
            const std::string two = os::toUtf8(other);
            const bool expected = ordinalEqual(character, other);
            if (samePath(one, two) != expected || os::sameFileName(one, two) != expected) {
                ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(unit) << " and " << two << ": Windows says "
                              << expected;
                if (++disagreements == 20) {
                    return;
                }
            }
        }
    }
    // Past the Basic Multilingual Plane NTFS has no capitals: Deseret's stay apart.
    EXPECT_FALSE(ordinalEqual(L"\U00010400", L"\U00010428"));
    EXPECT_FALSE(samePath("\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"));
}

// Through the program: a location whose file name is in capitals (as the
// prompt itself writes it), and folders whose names differ in letter case
// only, as Windows takes them.
TEST(PathLetterCase, TheProgramTakesPathsAsWindowsDoes) {
    testing::ScopedTempDir temp;
    const fs::path work = temp.path / "work";
    fs::create_directories(work / "data");
    fs::create_directories(temp.path / "conf");
    const std::string conf = (temp.path / "conf" / "HTTPD.CONF").string();
    testing::writeFile(conf, "DocumentRoot \"c:/www/проект\"\r\n<Directory \"C:/WWW/ПРОЕКТ/\">\r\n</Directory>\r\n");
    testing::writeFile(work / "data" / "httpd.cfg", "\r\n");
    testing::writeFile(work / "data" / "projects.cfg",
                       "{PROJECT_NAME}Project\n{PROJECT_SRC}C:\\WWW\\ПРОЕКТ\n"
                       "{PROJECT_NAME}Strasse\n{PROJECT_SRC}c:\\www\\STRASSE\n");

    auto result = testing::runWithArguments(work, {"location", conf});
    EXPECT_EQ(result.out, "HTTPD File Location Changed!\n");
    EXPECT_EQ(result.status, 0);

    result = testing::runWithArguments(work, {"list"});
    EXPECT_EQ(result.out, "* Project\tC:\\WWW\\ПРОЕКТ\n  Strasse\tc:\\www\\STRASSE\n");

    // ß is not SS to NTFS: straße is another folder.
    testing::writeFile(conf, "DocumentRoot \"c:/www/straße\"\r\n<Directory \"c:/www/straße\">\r\n</Directory>\r\n");
    result = testing::runWithArguments(work, {"list"});
    EXPECT_EQ(result.out, "  Project\tC:\\WWW\\ПРОЕКТ\n  Strasse\tc:\\www\\STRASSE\n");

    // The <Directory> block of the DocumentRoot is found in any letter case.
    testing::writeFile(conf, "DocumentRoot \"c:/www/проект\"\r\n<Directory \"C:/WWW/ПРОЕКТ/\">\r\n</Directory>\r\n");
    result = testing::runWithArguments(work, {"switch", "strasse"});
    EXPECT_EQ(testing::readFile(conf),
              "DocumentRoot \"c:\\www\\STRASSE\"\r\n<Directory \"c:\\www\\STRASSE\">\r\n</Directory>\r\n");
}

}  // namespace
}  // namespace docroot
