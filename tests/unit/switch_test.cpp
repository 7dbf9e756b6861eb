// A switch in its steps, in this process: a stand-in server program that
// tells a virtual host for localhost in an included file, and a data folder
// in a temporary folder.
#include "switching/switch.h"

#include <gtest/gtest.h>

#include "apache/vocabulary.h"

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

const HistoryLabel LABEL{HistoryKind::Switch, "Www", "Shop"};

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
            ServerReply reply{true, refuses == static_cast<int>(server.runs.size()), {}, false, {}};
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
    // The files in the data folder besides its history.
    std::vector<std::string> dataFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path / "data")) {
            if (entry.path().filename() != "history") {
                names.push_back(entry.path().filename().string());
            }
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
    const std::string include = includeDirective(os::absolutePath(data.hostTemporary(1)));
    EXPECT_EQ(server.runs[1].content, replaceAll(MAIN_AFTER, "Include conf/extra/httpd-vhosts.conf", include));
    EXPECT_EQ(readFile(conf), MAIN_BEFORE);

    const SwitchOutcome committed = change.commit(LABEL);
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
            // The error first; the tree of included files is not the server's message.
            ASSERT_FALSE(outcome.serverLines.empty());
            EXPECT_EQ(outcome.serverLines.front(), "AH00526: Syntax error on line 2");
            for (const auto& line : outcome.serverLines) {
                EXPECT_EQ(line.find("Included"), std::string::npos);
            }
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
    const SwitchOutcome committed = change.commit(LABEL);
    EXPECT_EQ(committed.result, SwitchResult::Done);
    EXPECT_TRUE(committed.alsoChanged.empty());
    EXPECT_EQ(readFile(conf), MAIN_AFTER);
    EXPECT_EQ(readFile(hosts), HOSTS_BEFORE);
    EXPECT_EQ(server.runs.size(), 1u);
}

// The server's first run checks the new httpd.conf and tells the tree; a
// second checks the whole only where another file changes too, or where
// httpd.conf came out otherwise once the tree was read.
TEST_F(SwitchTest, TheServerRunsOnceWhereOnlyHttpdConfChanges) {
    const struct {
        const char* what;
        std::string hosts;  // the included file's content
        std::string table;  // the host table's lines for it, "@" for its path
        std::size_t runs;
        std::string hostsAfter;  // "": as before
        std::size_t otherSites;
    } cases[] = {
        {"another site only, left and named",
         "<VirtualHost *:80>\n    ServerName shop.test\n    DocumentRoot /srv/sites/shop\n</VirtualHost>\n",
         "*:80                   shop.test (@:1)", 1, "", 1},
        // Apache's own httpd-ssl.conf: the main site under a placeholder name.
        {"the only host on its port, serving the main root",
         "<VirtualHost _default_:80>\n    ServerName www.example.com:443\n    DocumentRoot \"/srv/www\"\n"
         "</VirtualHost>\n",
         "*:80                   www.example.com (@:1)", 2,
         "<VirtualHost _default_:80>\n    ServerName www.example.com:443\n    DocumentRoot \"/srv/shop\"\n"
         "</VirtualHost>\n",
         0},
        {"no virtual host", "# nothing\n", "", 1, "", 0},
        {"the localhost host", HOSTS_BEFORE, "*:80                   localhost (@:1)", 2, HOSTS_AFTER, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(conf, MAIN_BEFORE);
        writeFile(hosts, c.hosts);
        server.runs.clear();
        server.answer = [&](const FakeServerProgram::Run& run) {
            ServerReply reply{true, false, {}, false, {}};
            if (!run.defines.empty()) {
                reply.lines = {"Included configuration files:", "  (*) " + os::absolutePath(run.file),
                               "    (6) " + hosts, "VirtualHost configuration:", replaceAll(c.table, "@", hosts)};
            }
            return reply;
        };
        ConfigSwitch change = makeSwitch();
        ASSERT_EQ(change.prepare().result, SwitchResult::Done);
        ASSERT_EQ(change.check().result, SwitchResult::Done);
        const SwitchOutcome committed = change.commit(LABEL);
        ASSERT_EQ(committed.result, SwitchResult::Done);
        EXPECT_EQ(server.runs.size(), c.runs);
        EXPECT_EQ(readFile(conf), MAIN_AFTER);
        EXPECT_EQ(readFile(hosts), c.hostsAfter.empty() ? c.hosts : c.hostsAfter);
        EXPECT_EQ(committed.otherSites.size(), c.otherSites);
    }
}

// Where httpd.conf names its included files by absolute paths, the tool
// tells the tree itself: every file is rewritten and the server checks the
// whole at once, and its account of that run confirms the tree and each
// decision. Where the server reads another tree, the switch takes the usual
// way: the server's account first, then the check of the whole.
TEST_F(SwitchTest, WhereTheToolTellsTheTreeTheServerRunsOnce) {
    const std::string mainBefore = replaceAll(MAIN_BEFORE, "Include conf/extra/httpd-vhosts.conf",
                                              "Include \"" + hosts + "\"");
    const std::string mainAfter = replaceAll(mainBefore, "/srv/www", "/srv/shop");
    // As the server answers: the file it was given, and the one its Include
    // line names, with the localhost host in it.
    const auto includedBy = [](const std::string& content) {
        const auto start = content.find("Include \"") + 9;
        return replaceAll(content.substr(start, content.find('"', start) - start), "\\\\", "\\");
    };
    const struct {
        const char* what;
        int firstIncludeLine;  // where the first run says the Include stands
        std::size_t runs;
    } cases[] = {
        {"the server confirms the tree", 6, 1},
        {"the server reads another tree", 7, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(conf, mainBefore);
        writeFile(hosts, HOSTS_BEFORE);
        server.runs.clear();
        server.answer = [&](const FakeServerProgram::Run& run) {
            ServerReply reply{true, false, {}, false, {}};
            if (!run.defines.empty()) {
                const std::string included = includedBy(run.content);
                const int line = server.runs.size() == 1 ? c.firstIncludeLine : 6;
                reply.lines = {"Included configuration files:", "  (*) " + os::absolutePath(run.file),
                               "    (" + std::to_string(line) + ") " + included,
                               "VirtualHost configuration:", "*:80                   localhost (" + included + ":1)"};
            }
            return reply;
        };
        ConfigSwitch change = makeSwitch();
        ASSERT_EQ(change.prepare().result, SwitchResult::Done);
        ASSERT_EQ(change.check().result, SwitchResult::Done);
        EXPECT_EQ(server.runs.size(), c.runs);
        EXPECT_EQ(readFile(conf), mainBefore);
        // The run at once checked a copy of httpd.conf that reads the new
        // hosts (a backslash escaped, as Apache reads it inside quotes).
        EXPECT_NE(server.runs[0].content.find(includeDirective(os::absolutePath(data.hostTemporary(1)))),
                  std::string::npos);
        const SwitchOutcome committed = change.commit(LABEL);
        ASSERT_EQ(committed.result, SwitchResult::Done);
        EXPECT_EQ(committed.alsoChanged, std::vector<std::string>{hosts});
        EXPECT_TRUE(change.checkedByServer());
        EXPECT_EQ(change.oldMainRoot(), "/srv/www");
        EXPECT_EQ(readFile(conf), mainAfter);
        EXPECT_EQ(readFile(hosts), HOSTS_AFTER);
        EXPECT_TRUE(dataFiles().empty());
    }
}

// A host named for another site that is the first on a port with no host
// for localhost answers localhost there: it is left, and named with the
// user's file, also where it stands in httpd.conf (which the server knew
// by its temporary copy).
TEST_F(SwitchTest, AHostOfAnotherSiteIsLeftAndNamed) {
    writeFile(conf, MAIN_BEFORE + fileLines({"<VirtualHost *:8080>", "    ServerName api.test",
                                             "    DocumentRoot \"/srv/sites/api\"", "</VirtualHost>"}));
    writeFile(hosts, HOSTS_BEFORE + fileLines({"<VirtualHost *:443>", "    ServerName shop.test",
                                               "    DocumentRoot \"/srv/sites/shop\"", "</VirtualHost>"}));
    server.answer = [&](const FakeServerProgram::Run& run) {
        ServerReply reply{true, false, {}, false, {}};
        if (!run.defines.empty()) {
            const std::string main = os::absolutePath(run.file);
            reply.lines = {"Included configuration files:", "  (*) " + main, "    (6) " + hosts,
                           "VirtualHost configuration:", "*:80                   localhost (" + hosts + ":1)",
                           "*:443                  shop.test (" + hosts + ":8)",
                           "*:8080                 api.test (" + main + ":7)"};
        }
        return reply;
    };
    ConfigSwitch change = makeSwitch();
    ASSERT_EQ(change.prepare().result, SwitchResult::Done);
    ASSERT_EQ(change.check().result, SwitchResult::Done);
    const SwitchOutcome committed = change.commit(LABEL);
    ASSERT_EQ(committed.result, SwitchResult::Done);
    std::vector<std::string> named;
    for (const auto& site : committed.otherSites) {
        named.push_back(std::to_string(site.place.port) + " " + site.name + " " + site.file + ":" +
                        std::to_string(site.line));
    }
    EXPECT_EQ(named, (std::vector<std::string>{"443 shop.test " + hosts + ":8", "8080 api.test " + conf + ":7"}));
    EXPECT_EQ(readFile(hosts), HOSTS_AFTER + fileLines({"<VirtualHost *:443>", "    ServerName shop.test",
                                                        "    DocumentRoot \"/srv/sites/shop\"", "</VirtualHost>"}));
    EXPECT_EQ(readFile(conf), MAIN_AFTER + fileLines({"<VirtualHost *:8080>", "    ServerName api.test",
                                                      "    DocumentRoot \"/srv/sites/api\"", "</VirtualHost>"}));
}

// A check past its limit is not a refusal, and changes nothing.
TEST_F(SwitchTest, ACheckPastItsLimitIsToldApart) {
    server.answer = [](const FakeServerProgram::Run&) { return ServerReply{true, true, {}, true, {}}; };
    {
        ConfigSwitch change = makeSwitch();
        EXPECT_EQ(change.prepare().result, SwitchResult::TimedOut);
    }
    EXPECT_EQ(readFile(conf), MAIN_BEFORE);
    EXPECT_TRUE(dataFiles().empty());
}

// httpd.conf cannot be replaced once the virtual-host file has been: that
// file gets its old content back, and the outcome says that nothing changed.
TEST_F(SwitchTest, EveryFileOrNone) {
    ConfigSwitch change = makeSwitch();
    ASSERT_EQ(change.prepare().result, SwitchResult::Done);
    ASSERT_EQ(change.check().result, SwitchResult::Done);
    // A folder (not empty) cannot be replaced by a file.
    fs::remove(conf);
    fs::create_directories(fs::path(conf) / "in the way");

    const SwitchOutcome outcome = change.commit(LABEL);
    EXPECT_EQ(outcome.result, SwitchResult::NotReplaced);
    EXPECT_TRUE(outcome.committed.empty());
    EXPECT_EQ(outcome.error.path, conf);
    EXPECT_NE(outcome.error.code, 0);
    EXPECT_EQ(readFile(hosts), HOSTS_BEFORE);
    EXPECT_TRUE(loadHistory(data).empty());
}

// The history keeps the old bytes of each file; an undo puts them back as a
// switch puts its files in place, and is kept in the history itself.
TEST_F(SwitchTest, TheHistoryKeepsTheOldBytesAndAnUndoPutsThemBack) {
    {
        ConfigSwitch change = makeSwitch();
        ASSERT_EQ(change.prepare().result, SwitchResult::Done);
        ASSERT_EQ(change.check().result, SwitchResult::Done);
        ASSERT_EQ(change.commit(LABEL).result, SwitchResult::Done);
        EXPECT_EQ(change.oldMainRoot(), "/srv/www");
    }
    std::vector<HistoryEntry> history = loadHistory(data);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].state, HistoryState::Done);
    EXPECT_EQ(history[0].label.to, "Shop");
    ASSERT_EQ(history[0].files.size(), 2u);
    EXPECT_EQ(history[0].files[0].target, hosts);
    EXPECT_EQ(readFile(history[0].files[0].oldCopy), HOSTS_BEFORE);
    EXPECT_EQ(history[0].files[1].target, conf);
    EXPECT_EQ(readFile(history[0].files[1].oldCopy), MAIN_BEFORE);
    EXPECT_EQ(changedSince(history[0]).file, "");

    server.runs.clear();
    {
        ConfigSwitch undo(data, conf, history[0], server);
        ASSERT_EQ(undo.prepare().result, SwitchResult::Done);
        ASSERT_EQ(undo.check().result, SwitchResult::Done);
        ASSERT_EQ(undo.commit({HistoryKind::Undo, "Shop", "Www"}).result, SwitchResult::Done);
    }
    EXPECT_EQ(readFile(conf), MAIN_BEFORE);
    EXPECT_EQ(readFile(hosts), HOSTS_BEFORE);
    // The server checked the old files together before they were put back.
    ASSERT_EQ(server.runs.size(), 2u);
    EXPECT_EQ(server.runs[0].content, MAIN_BEFORE);
    history = loadHistory(data);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].label.kind, HistoryKind::Undo);
    EXPECT_EQ(readFile(history[0].files[1].oldCopy), MAIN_AFTER);
    EXPECT_EQ(dataFiles(), std::vector<std::string>{});

    // A file edited since is named, and an undo would not go on.
    writeFile(hosts, HOSTS_BEFORE + "# edited\n");
    EXPECT_EQ(changedSince(history[0]).file, hosts);
}

TEST_F(SwitchTest, TheHistoryKeepsTheLastTwentyChanges) {
    for (int change = 0; change <= 20; ++change) {
        AtomicFile out(conf, data.configTemporary());
        ASSERT_TRUE(out.create());
        out.write("# change " + std::to_string(change) + "\n");
        ASSERT_EQ(commitAll(data, {&out}, {HistoryKind::Switch, "", std::to_string(change)}).result,
                  CommitResult::Done);
    }
    const std::vector<HistoryEntry> history = loadHistory(data);
    ASSERT_EQ(history.size(), HISTORY_KEPT);
    EXPECT_EQ(history.front().label.to, "20");
    EXPECT_EQ(history.back().label.to, "1");
    EXPECT_EQ(readFile(history.back().files[0].oldCopy), "# change 0\n");
    EXPECT_FALSE(fs::exists(fs::path(data.historyFolder()) / "000001"));
}

// A switch whose process was killed between two replaces leaves its record
// pending; the next start makes the files agree.
TEST_F(SwitchTest, AChangeCutShortIsRepairedAtTheNextStart) {
    const struct {
        const char* what;
        bool hostsNew;
        bool mainNew;
        RepairResult result;
        std::string main;
        std::string hosts;
    } cases[] = {
        {"none replaced", false, false, RepairResult::NothingChanged, MAIN_BEFORE, HOSTS_BEFORE},
        {"one replaced", true, false, RepairResult::PutBack, MAIN_BEFORE, HOSTS_BEFORE},
        {"both replaced", true, true, RepairResult::Completed, MAIN_AFTER, HOSTS_AFTER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data.historyFolder());
        writeFile(conf, MAIN_BEFORE);
        writeFile(hosts, HOSTS_BEFORE);
        {
            ConfigSwitch change = makeSwitch();
            ASSERT_EQ(change.prepare().result, SwitchResult::Done);
            ASSERT_EQ(change.check().result, SwitchResult::Done);
            ASSERT_EQ(change.commit(LABEL).result, SwitchResult::Done);
        }
        // As the killed process left them: the record pending, the files
        // replaced so far.
        fs::remove(fs::path(data.historyFolder()) / "000001" / "done");
        writeFile(hosts, c.hostsNew ? HOSTS_AFTER : HOSTS_BEFORE);
        writeFile(conf, c.mainNew ? MAIN_AFTER : MAIN_BEFORE);

        const RepairOutcome repair = repairInterrupted(data);
        EXPECT_EQ(repair.result, c.result);
        EXPECT_EQ(repair.label.to, "Shop");
        EXPECT_EQ(readFile(conf), c.main);
        EXPECT_EQ(readFile(hosts), c.hosts);
        EXPECT_EQ(repairInterrupted(data).result, RepairResult::NoneNeeded);
        EXPECT_EQ(loadHistory(data).size(), c.result == RepairResult::Completed ? 1u : 0u);
    }
}

}  // namespace
}  // namespace docroot::testing
