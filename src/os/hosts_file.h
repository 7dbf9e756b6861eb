// The system's hosts file: where it is, and its read-only attribute, which
// a replace must keep. One backend per platform.
#pragma once

#include <string>

#include "os/file.h"

namespace docroot::os {

// Names another file in the place of the system's, for tests: they never
// touch the machine's own.
inline constexpr const char* HOSTS_FILE_VARIABLE = "DOCROOT_SWITCH_HOSTS_FILE";

// The file HOSTS_FILE_VARIABLE names where it is set, else the system's:
// %SystemRoot%\System32\drivers\etc\hosts on Windows, /etc/hosts elsewhere.
std::string systemHostsFile();

// Whether the file has the read-only attribute (Windows); false elsewhere,
// where a replace keeps a file's permissions itself.
Result<bool> hasReadOnlyAttribute(const std::string& path);
// Gives the file the read-only attribute, or takes it away (Windows);
// nothing elsewhere.
Result<> setReadOnlyAttribute(const std::string& path, bool readOnly);

}  // namespace docroot::os
