// The one seam to the operating system's service manager. Each platform has
// its own implementation file; tests use a recording fake.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace docroot::os {

enum class StopResult {
    Requested,      // asked to stop; it may still be stopping, or refuse
    NoSuchService,  // the service manager knows no service of that name
    CannotOpen,     // no right to stop it, or no connection
};

enum class StartResult {
    Accepted,
    StillStopping,  // refused only until the pending stop has completed
    Refused,        // refused for a reason that waiting will not clear
    NoSuchService,
    CannotOpen,
};

enum class ServiceState {
    Running,
    Starting,  // not running yet, nor given up
    Stopped,   // stopped or failed
    Unknown,   // the state cannot be read
    NoSuchService,
    CannotOpen,
};

// What the service manager starts for a service, as it stands registered.
struct ServiceConfig {
    // The program and the arguments after it, as the manager passes them
    // (Windows: the registered binary path split as the platform splits a
    // command line; systemd: the path and argv of the unit's first
    // ExecStart). Empty where the registration names none (a masked unit).
    std::string program;
    std::vector<std::string> arguments;
    // Windows: the arguments stored for the service under its Parameters
    // key (ConfigArgs), where the web server's installer puts the -f, -d and
    // -D it was given; the server reads them when it runs as the service and
    // takes them before `arguments`. Empty elsewhere and where there are none.
    std::vector<std::string> configArguments;
    // The manager will start it on no request until an administrator
    // changes that (Windows: start type disabled; systemd: a masked unit).
    bool disabled = false;
};

class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    // Connects to the local service manager; false when it cannot. Without
    // a connection every service counts as one that cannot be opened.
    virtual bool connect() = 0;
    // Asks the named service to stop, without waiting for it.
    virtual StopResult stop(const std::string& name) = 0;
    virtual StartResult start(const std::string& name) = 0;
    // Where the manager can restart the service as one job that runs to its
    // end whatever becomes of the tool, asks for that job, answering as a
    // start does; nothing where it cannot, and the caller stops and starts.
    virtual std::optional<StartResult> restart(const std::string& name) = 0;
    // Apache's graceful restart, which re-reads the whole configuration while
    // the listening sockets stay open and the old workers finish their
    // requests: asked for where the manager can pass it on (Windows: the
    // service's program is Apache's httpd.exe, and takes the control code
    // 128; systemd: the unit has a reload command), answering as a start
    // does, Accepted only once the service took it. Nothing where it has
    // none, and the caller stops and starts.
    virtual std::optional<StartResult> gracefulRestart(const std::string& name) = 0;
    // After an accepted graceful restart, once the service runs: true where
    // the server kept its old configuration because the restart failed
    // (systemd: the reload command did not succeed; on Windows a failed one
    // stops the service).
    virtual bool gracefulRestartFailed(const std::string& name) = 0;
    // What the service manager reports of the service right now; after an
    // accepted graceful restart, Starting until the server runs on its new
    // configuration (systemd: until a process of the unit runs that was
    // not there when the restart was asked for).
    virtual ServiceState state(const std::string& name) = 0;
    // How the named service is registered; nothing where that cannot be read
    // (no such service, no right to read it, no connection).
    virtual std::optional<ServiceConfig> config(const std::string& name) = 0;
    // Since when the server that runs now has served with the configuration
    // it read last: since it came up, or since its last graceful restart
    // (Windows: the creation time of its newest child process, Apache's
    // worker, which a graceful restart replaces, else of its own process;
    // systemd: the unit's ActiveEnterTimestamp, or the start of its last
    // reload that succeeded). Nothing where it does not run (as state()
    // tells Running) or that cannot be read.
    virtual std::optional<std::chrono::system_clock::time_point> runningSince(const std::string& name) = 0;
};

// The backend for the platform the tool was built for.
std::unique_ptr<ServiceManager> makeServiceManager();

}  // namespace docroot::os
