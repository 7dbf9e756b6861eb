// A stand-in for the web server's program: it answers each run as the test
// scripts it and records what it was asked, with the checked file's content.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "apache/server_program.h"
#include "support/test_support.h"

namespace docroot::testing {

class FakeServerProgram final : public ServerProgram {
public:
    struct Run {
        std::string httpdConfPath;
        std::string file;
        std::vector<std::string> defines;
        std::string content;  // of `file` when it was checked
    };

    // The answer to each run, given the run (so that it can name the checked
    // file as the server does); empty: as if there were no server program.
    std::function<ServerReply(const Run& run)> answer;
    std::vector<Run> runs;

    ServerReply check(const std::string& httpdConfPath, const std::string& file,
                      const std::vector<std::string>& defines) override {
        runs.push_back({httpdConfPath, file, defines, readFile(file)});
        return answer ? answer(runs.back()) : ServerReply{};
    }

    // A service's program asked how it reads its configuration.
    struct Account {
        std::string program;
        std::vector<std::string> arguments;
    };
    // The answer to each such run; empty: as if the program were not there.
    std::function<ServerReply(const Account& account)> accountAnswer;
    std::vector<Account> accounts;

    ServerReply account(const std::string& program, const std::vector<std::string>& arguments) override {
        accounts.push_back({program, arguments});
        return accountAnswer ? accountAnswer(accounts.back()) : ServerReply{};
    }
};

}  // namespace docroot::testing
