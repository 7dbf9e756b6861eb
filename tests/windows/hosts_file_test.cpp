// The system's hosts file under Wine, as `hosts on --hosts-file` and
// `hosts off` change it: every other byte kept (CR LF too), the read-only
// attribute kept, and a file another program holds told as held, with
// nothing changed. The tests name a hosts file of their own.
#include <windows.h>

#include "os/hosts_file.h"
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

const std::string WINDOWS_HOSTS =
    "# Copyright (c) 1993-2009 Microsoft Corp.\r\n"
    "#\r\n"
    "# localhost name resolution is handled within DNS itself.\r\n"
    "#\t127.0.0.1       localhost\r\n"
    "#\t::1             localhost\r\n"
    "127.0.0.1 intranet.example\r\n";
const std::string BLOCK =
    "# docroot-switch: the projects' names (docroot-switch hosts off removes them)\r\n"
    "127.0.0.1 shop.localhost\r\n::1 shop.localhost\r\n"
    "127.0.0.1 xn--caf-dma.localhost\r\n::1 xn--caf-dma.localhost\r\n"
    "# docroot-switch: end\r\n";

class HostsFileTest : public TranscriptTest {
protected:
    void SetUp() override {
        TranscriptTest::SetUp();
        writeFile(conf, "Listen 80\r\nDocumentRoot \"c:/wamp/www\"\r\n<Directory \"c:/wamp/www\">\r\n"
                        "    AllowOverride all\r\n    Require local\r\n</Directory>\r\n");
        writeFile(dataFile("projects.cfg"), fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:/wamp/www/shop",
                                                       "{PROJECT_NAME}Café", "{PROJECT_SRC}c:/wamp/www/cafe"}));
        hostsFile = (temp.path / "etc" / "hosts").string();
        fs::create_directories(temp.path / "etc");
        writeFile(hostsFile, WINDOWS_HOSTS);
        original = readFile(conf);
    }

    CommandResult hosts(const std::vector<std::string>& args) const {
        return runWithArguments(work, args, {std::string(os::HOSTS_FILE_VARIABLE) + "=" + hostsFile});
    }

    bool readOnly() const {
        return (::GetFileAttributesW(fs::path(hostsFile).wstring().c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
    }

    void setReadOnly() const {
        ASSERT_TRUE(::SetFileAttributesW(fs::path(hostsFile).wstring().c_str(), FILE_ATTRIBUTE_READONLY));
    }

    std::string hostsConf() const { return (temp.path / "conf" / "docroot-switch-hosts.conf").string(); }

    std::string hostsFile;
    std::string original;
};

// Its lines come in CR LF after the others, and go again with every byte
// back; the read-only attribute it has stays.
TEST_F(HostsFileTest, EveryOtherByteAndTheReadOnlyAttributeAreKept) {
    for (const bool withReadOnly : {false, true}) {
        if (withReadOnly) {
            setReadOnly();
        }
        CommandResult result = hosts({"hosts", "on", "--hosts-file"});
        EXPECT_EQ(result.out.rfind("Hosts on: each project is also served at its own name.\n", 0), 0u)
            << result.out << result.err;
        EXPECT_EQ(readFile(hostsFile), WINDOWS_HOSTS + BLOCK);
        EXPECT_EQ(readOnly(), withReadOnly);
        EXPECT_TRUE(fs::exists(hostsConf()));

        result = hosts({"hosts", "off"});
        EXPECT_EQ(result.out.rfind("Hosts off: the projects are served at localhost alone again.\n", 0), 0u)
            << result.out << result.err;
        EXPECT_EQ(readFile(hostsFile), WINDOWS_HOSTS);
        EXPECT_EQ(readOnly(), withReadOnly);
        EXPECT_EQ(readFile(conf), original);
        EXPECT_FALSE(fs::exists(hostsConf()));
    }
}

// A file open here: not readable at all, or readable but not replaceable.
// Either way it is told as held, and no file changes.
TEST_F(HostsFileTest, AHeldHostsFileIsToldAsHeldAndNothingChanges) {
    for (const DWORD sharing : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        const HANDLE held = ::CreateFileW(fs::path(hostsFile).wstring().c_str(), GENERIC_READ, sharing, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const CommandResult result = hosts({"hosts", "on", "--hosts-file"});
        ::CloseHandle(held);
        EXPECT_EQ(result.err,
                  "The hosts file cannot be changed while another program holds it (security software does this), "
                  "so nothing was changed. Please let it go there, then try again.\n"
                  "  " + hostsFile + ": " + os::FileError(hostsFile, ERROR_SHARING_VIOLATION).reason + "\n")
            << sharing;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(readFile(hostsFile), WINDOWS_HOSTS);
        EXPECT_EQ(readFile(conf), original);
        EXPECT_FALSE(fs::exists(hostsConf()));
    }
}

}  // namespace
}  // namespace docroot::testing
