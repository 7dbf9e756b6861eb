// Starting the built program from the fault tests without waiting for it:
// to kill it at a chosen moment, or to run two at once.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "transcript/transcript.h"

extern char** environ;

namespace docroot::testing {

// The program in `workDir`, with the arguments `args`, reading `input`,
// writing to `output`, with no service manager to reach.
class Child {
public:
    Child(const fs::path& workDir, const fs::path& input, const fs::path& output,
          std::vector<std::string> args = {}) {
        std::vector<std::string> settings;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::string_view(*entry).rfind("DBUS_SYSTEM_BUS_ADDRESS=", 0) != 0) {
                settings.emplace_back(*entry);
            }
        }
        settings.emplace_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/docroot-switch-test-bus");
        std::vector<char*> envp;
        for (auto& setting : settings) {
            envp.push_back(setting.data());
        }
        envp.push_back(nullptr);
        std::string program = DOCROOT_SWITCH_EXE;
        std::vector<char*> argv{program.data()};
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        started = std::chrono::steady_clock::now();
        const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            throw std::runtime_error("cannot start the program");
        }
    }

    // The raw wait status, once the program has ended; nothing while it runs.
    std::optional<int> poll() {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        return std::nullopt;
    }

    // Whether the program has ended, leaving it to be waited for.
    bool ended() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    }

    int wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
};

}  // namespace docroot::testing
