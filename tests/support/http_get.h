// One GET over a connection of its own to 127.0.0.1, for the tests that
// look at what a real server serves and for bench/downtime's clients.
#pragma once

#include <string>

namespace docroot::testing {

struct HttpAnswer {
    int status = 0;  // 0: no whole answer
    std::string body;
    std::string why;  // with no whole answer: what went wrong ("connect: ...")
};

// GET `path` from 127.0.0.1:`port` asking for the host `host`, which picks
// among the server's name-based virtual hosts. An answer cut short or not
// given within 5 s is no answer.
HttpAnswer httpGetFor(int port, const std::string& path, const std::string& host = "localhost");

}  // namespace docroot::testing
