// The one seam to the operating system's service manager. Each platform has
// its own implementation file; tests use a recording fake.
#pragma once

#include <memory>
#include <string>

namespace docroot {

inline constexpr const char* SERVICE_NAME = "wampapache";

enum class ServiceAccess { Stop, Start, Query };

enum class StartResult {
    Accepted,
    StillStopping,  // refused only until the pending stop has completed
    Refused,        // refused for a reason that waiting will not clear
};

enum class ServiceState {
    Running,
    Starting,  // not running yet, nor given up
    Stopped,   // stopped or failed
    Unknown,   // the state cannot be read
};

class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    // Opens the connection to the local service manager.
    virtual bool connect() = 0;
    // Opens the named service with just the access one step needs; fails
    // without a connection.
    virtual bool openService(const std::string& name, ServiceAccess access) = 0;
    // Asks the open service to stop, without waiting for it.
    virtual void requestStop() = 0;
    virtual StartResult requestStart() = 0;
    // What the service manager reports of the open service right now.
    virtual ServiceState queryState() = 0;
    virtual void closeService() = 0;
    virtual void disconnect() = 0;
};

// The backend for the platform the tool was built for.
std::unique_ptr<ServiceManager> makeServiceManager();

}  // namespace docroot
