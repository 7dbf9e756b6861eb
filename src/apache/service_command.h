// The command line a service manager starts the web server with, taken
// apart: which program runs, and the server root and main configuration
// file that program reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "apache/server_program.h"
#include "os/process.h"
#include "os/service_manager.h"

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
    // The arguments as given but -k and its argument: what makes the
    // program read the same configuration without serving.
    std::vector<std::string> withoutControl;
};

// `arguments` are those after the program, already split the platform's
// way; `convention` says how paths are written and where the server looks
// without -d (the platform's own by default; the tests choose).
ServiceCommand readServiceCommand(const std::string& program, const std::vector<std::string>& arguments,
                                  os::ProgramConvention convention = os::PROGRAM_CONVENTION);

// Whether `program` is the web server's own program (httpd.exe on Windows;
// httpd or Debian's apache2 elsewhere), whose command line the tool reads.
// Another program (a wrapper, apachectl) is never run nor read.
bool isServerProgram(const std::string& program, os::ProgramConvention convention = os::PROGRAM_CONVENTION);

// What the tool can tell of the web server a service runs.
struct ServiceServer {
    std::string program;     // the service's program
    std::string serverRoot;  // as its command line tells it; may be empty
    // The main configuration file it reads, absolute; empty where that
    // cannot be told (another program, a file compiled in).
    std::string configFile;
    bool toldByServer = false;  // the server's own answer named it
};

// The web server that the service `name`, registered as `config`, runs.
// The arguments stored with the service come first, as the server takes
// them. On Windows the server itself is asked (-n NAME -t -D DUMP_INCLUDES
// with the same arguments, no -k): the first file of its include tree wins
// over the command line's reading.
ServiceServer serviceServer(const std::string& name, const os::ServiceConfig& config, ServerProgram& server,
                            os::ProgramConvention convention = os::PROGRAM_CONVENTION);

}  // namespace docroot
