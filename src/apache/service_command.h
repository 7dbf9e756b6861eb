// The command line a service manager starts the web server with, taken
// apart: which program runs, and the server root and main configuration
// file that program reads.
#pragma once

#include <string>
#include <vector>

#include "os/process.h"

namespace docroot {

struct ServiceCommand {
    std::string program;
    // The last -d; without one, on Windows, the folder of the program, or
    // the folder above it where that is named "bin" (in any letter case), as
    // the server itself takes it. Empty where neither tells it: elsewhere the
    // server's default is compiled into it. A relative -d stays as given.
    std::string serverRoot;
    // The last -f, under the server root where it is relative; without one,
    // on Windows, conf/httpd.conf under the server root. Empty where neither
    // tells it (elsewhere the name is compiled in too).
    std::string configFile;
    std::string serviceName;  // -n: on Windows, the service whose stored arguments the server adds
    std::string control;      // -k: "runservice" for a service the manager started
    // The other options, each as "-X" and its argument apart, and whatever
    // follows the options, in their order: what the server must be given
    // again to read the same configuration (-D, -C, -c among them).
    std::vector<std::string> passedOver;
};

// `arguments` are those after the program, already split the platform's
// way; `convention` says how paths are written and where the server looks
// without -d (the platform's own by default; the tests choose).
ServiceCommand readServiceCommand(const std::string& program, const std::vector<std::string>& arguments,
                                  os::ProgramConvention convention = os::PROGRAM_CONVENTION);

}  // namespace docroot
