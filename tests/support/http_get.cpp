#include "support/http_get.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace docroot::testing {

namespace {

std::string failed(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

}  // namespace

HttpAnswer httpGetFor(int port, const std::string& path, const std::string& host) {
    HttpAnswer result;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        result.why = failed("socket");
        return result;
    }
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        result.why = failed("connect");
    } else if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        result.why = failed("send");
    } else {
        char chunk[4096];
        ssize_t got = 0;
        while ((got = recv(fd, chunk, sizeof chunk, 0)) > 0) {
            answer.append(chunk, static_cast<std::size_t>(got));
        }
        if (got < 0) {
            result.why = failed("recv");
        }
    }
    close(fd);
    if (!result.why.empty()) {
        return result;
    }
    // "HTTP/1.1 200 OK", then the headers and, after an empty line, the body.
    const auto bodyStart = answer.find("\r\n\r\n");
    int status = 0;
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12 || bodyStart == std::string::npos ||
        std::sscanf(answer.c_str() + 9, "%3d", &status) != 1) {
        result.why = "answer: \"" + answer.substr(0, 40) + "\"";
        return result;
    }
    result.status = status;
    result.body = answer.substr(bodyStart + 4);
    return result;
}

}  // namespace docroot::testing
