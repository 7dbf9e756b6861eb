// A switch in its steps, in this process: a stand-in server program that
// tells a virtual host for localhost in an included file, and a data folder
// in a temporary folder.
#include "switching/switch.h"

#include <gtest/gtest.h>

#include "os/file.h"
#include "support/fake_server_program.h"
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

const std::string MAIN_BEFORE = fileLines({
    "ServerRoot \"/srv/apache\"",
    "DocumentRoot \"/srv/www\"",
    "<Directory \"/srv/www\">",
    "    Require all granted",
    "</Directory>",
    "Include conf/extra/httpd-vhosts.conf",
});
const std::string MAIN_AFTER = fileLines({
    "ServerRoot \"/srv/apache\"",
    "DocumentRoot \"/srv/shop\"",
    "<Directory \"/srv/shop\">",
    "    Require all granted",
    "</Directory>",
    "Include conf/extra/httpd-vhosts.conf",
});
const std::string HOSTS_BEFORE = fileLines({
    "<VirtualHost *:80>",
    "    ServerName localhost",
    "    DocumentRoot \"/srv/www\"",
    "    <Directory \"/srv/www\">",
    "        AllowOverride All",
    "    </Directory>",
    "</VirtualHost>",
});
const std::string HOSTS_AFTER = fileLines({
    "<VirtualHost *:80>",
    "    ServerName localhost",
    "    DocumentRoot \"/srv/shop\"",
    "    <Directory \"/srv/shop\">",
    "        AllowOverride All",
    "    </Directory>",
    "</VirtualHost>",
});

class SwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.path / "data");
        fs::create_directories(temp.path / "conf" / "extra");
        conf = (temp.path / "conf" / "httpd.conf").string();
        hosts = (temp.path / "conf" / "extra" / "httpd-vhosts.conf").string();
        writeFile(conf, MAIN_BEFORE);
        writeFile(hosts, HOSTS_BEFORE);
        // The first run tells the files and hosts of what it checked; a run
        // with no dumps asked for is the check of the whole.
        server.answer = [this](const FakeServerProgram::Run& run) {
            ServerReply reply{true, refuses == static_cast<int>(server.runs.size()), {}, {}};
            if (!run.defines.empty()) {
                reply.lines = {"Included configuration files:", "  (*) " + os::absolutePath(run.file),
                               "    (6) " + hosts,
                               "VirtualHost configuration:", "*:80                   localhost (" + hosts + ":1)"};
            }
            if (reply.refused) {
                reply.lines.push_back("AH00526: Syntax error on line 2");
            }
            return reply;
        };
    }

    ConfigSwitch makeSwitch() { return ConfigSwitch(data, conf, Project{"Shop", "/srv/shop", ""}, server); }
    std::vector<std::string> dataFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path / "data")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    ScopedTempDir temp;
    DataFolder data{(temp.path / "data").string()};
    std::string conf;
    std::string hosts;
    FakeServerProgram server;
    int refuses = 0;  // the run (from 1) that refuses; 0: none
};

TEST_F(SwitchTest, NothingIsInPlaceBeforeCommitAndTheServerChecksTheWhole) {
    ConfigSwitch change = makeSwitch();
    ASSERT_EQ(change.prepare().result, SwitchResult::Done);
    EXPECT_EQ(readFile(conf), MAIN_BEFORE);
    EXPECT_EQ(readFile(hosts), HOSTS_BEFORE);
    ASSERT_EQ(server.runs.size(), 1u);
    EXPECT_EQ(server.runs[0].file, data.configTemporary());
    EXPECT_EQ(server.runs[0].content, MAIN_AFTER);

    ASSERT_EQ(change.check().result, SwitchResult::Done);
    ASSERT_EQ(server.runs.size(), 2u);
    // The copy of httpd.conf that the server checks reads the rewritten
    // virtual hosts in place of the installed ones (a backslash escaped, as
    // Apache reads it inside quotes).
    const std::string include =
        "Include \"" + replaceAll(os::absolutePath(data.hostTemporary(1)), "\\", "\\\\") + "\"";
    EXPECT_EQ(server.runs[1].content, replaceAll(MAIN_AFTER, "Include conf/extra/httpd-vhosts.conf", include));
    EXPECT_EQ(readFile(conf), MAIN_BEFORE);

    const SwitchOutcome committed = change.commit();
    ASSERT_EQ(committed.result, SwitchResult::Done);
    EXPECT_EQ(committed.alsoChanged, std::vector<std::string>{hosts});
    EXPECT_EQ(readFile(conf), MAIN_AFTER);
    EXPECT_EQ(readFile(hosts), HOSTS_AFTER);
    EXPECT_TRUE(dataFiles().empty());
}

TEST_F(SwitchTest, ARefusalAtEitherRunChangesNoFileAndLeavesNoTemporaryFile) {
    for (const int run : {1, 2}) {
        SCOPED_TRACE(run);
        refuses = run;
        server.runs.clear();
        {
            ConfigSwitch change = makeSwitch();
            SwitchOutcome outcome = change.prepare();
            if (outcome.result == SwitchResult::Done) {
                outcome = change.check();
            }
            EXPECT_EQ(outcome.result, SwitchResult::Refused);
            // The tree of included files is not the server's message.
            EXPECT_EQ(outcome.serverLines.back(), "AH00526: Syntax error on line 2");
            EXPECT_EQ(outcome.serverLines.front().find("Included"), std::string::npos);
            EXPECT_EQ(server.runs.size(), static_cast<std::size_t>(run));
        }
        EXPECT_EQ(readFile(conf), MAIN_BEFORE);
        EXPECT_EQ(readFile(hosts), HOSTS_BEFORE);
        EXPECT_TRUE(dataFiles().empty());
    }
}

TEST_F(SwitchTest, WithoutTheServersProgramOnlyHttpdConfChanges) {
    server.answer = nullptr;
    ConfigSwitch change = makeSwitch();
    ASSERT_EQ(change.prepare().result, SwitchResult::Done);
    ASSERT_EQ(change.check().result, SwitchResult::Done);
    const SwitchOutcome committed = change.commit();
    EXPECT_EQ(committed.result, SwitchResult::Done);
    EXPECT_TRUE(committed.alsoChanged.empty());
    EXPECT_EQ(readFile(conf), MAIN_AFTER);
    EXPECT_EQ(readFile(hosts), HOSTS_BEFORE);
    EXPECT_EQ(server.runs.size(), 1u);
}

// httpd.conf cannot be replaced once the virtual-host file has been: the
// outcome names the file that holds the new content.
TEST_F(SwitchTest, ACommitThatStopsHalfWayNamesTheFilesItChanged) {
    ConfigSwitch change = makeSwitch();
    ASSERT_EQ(change.prepare().result, SwitchResult::Done);
    ASSERT_EQ(change.check().result, SwitchResult::Done);
    // A folder (not empty) cannot be replaced by a file.
    fs::remove(conf);
    fs::create_directories(fs::path(conf) / "in the way");

    const SwitchOutcome outcome = change.commit();
    EXPECT_EQ(outcome.result, SwitchResult::PartlyCommitted);
    EXPECT_EQ(outcome.committed, std::vector<std::string>{hosts});
    EXPECT_TRUE(outcome.alsoChanged.empty());
    EXPECT_EQ(outcome.error.path, conf);
    EXPECT_NE(outcome.error.code, 0);
    EXPECT_EQ(readFile(hosts), HOSTS_AFTER);
}

}  // namespace
}  // namespace docroot::testing
