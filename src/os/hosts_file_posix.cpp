/*
 * Picks the hosts file's path and answers the attribute calls with constants, without looking at
 * the file.
 */
#include <cstdlib>

#include "os/hosts_file.h"

namespace docroot::os {

std::string systemHostsFile() {
    const char* named = std::getenv(HOSTS_FILE_VARIABLE);
    // A variable set to an empty string counts as unset.
    return named != nullptr && *named != '\0' ? std::string(named) : std::string("/etc/hosts");
}

Result<bool> hasReadOnlyAttribute(const std::string&) { return {false}; }

Result<> setReadOnlyAttribute(const std::string&, bool) { return {}; }

}  // namespace docroot::os
