// The request loop of bench/downtime: CLIENTS threads that each ask
// 127.0.0.1:PORT for "/" on a connection of their own, one request after
// another, until SIGTERM or SIGINT, SECONDS at most (60 at the most). Then,
// from MARKS (a line for each switch: the realtime in nanoseconds when
// Enter was pressed, and the title of the page the switch serves), what
// the switches cost the clients, on one line:
//   answered N failed N longest_gap_ms X served_median_ms X served_max_ms X
// and, on a second line, "served_each_ms" and each switch's in turn.
// A failed request is one refused, reset or cut short, or answered with
// anything but 200; the gap is the longest time between two answers; served
// is Enter to the first answer with the new page ("never" where none came).
//
//   load_client PORT CLIENTS SECONDS MARKS
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/http_get.h"

namespace {

constexpr int MAX_SECONDS = 60;
constexpr std::int64_t NS_PER_MS = 1000000;

std::int64_t realtimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The page's title; empty where the request got no page.
std::string ask(int port) {
    const docroot::testing::HttpAnswer answer = docroot::testing::httpGetFor(port, "/");
    const auto open = answer.body.find("<title>");
    const auto end = answer.body.find("</title>");
    if (answer.status != 200 || open == std::string::npos || end == std::string::npos) {
        return {};
    }
    return answer.body.substr(open + 7, end - open - 7);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PORT CLIENTS SECONDS MARKS\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int clients = std::max(1, std::atoi(argv[2]));
    const int seconds = std::clamp(std::atoi(argv[3]), 1, MAX_SECONDS);
    // The signals that end the loop wait for the main thread alone.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<std::pair<std::int64_t, std::string>> answers;  // when each came, and its title
    std::size_t failed = 0;
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
        threads.emplace_back([&] {
            while (!stop) {
                std::string title = ask(port);
                const std::int64_t at = realtimeNs();
                const std::lock_guard<std::mutex> guard(lock);
                if (title.empty()) {
                    ++failed;
                } else {
                    answers.emplace_back(at, std::move(title));
                }
            }
        });
    }
    const timespec limit{seconds, 0};
    sigtimedwait(&ending, nullptr, &limit);
    stop = true;
    for (auto& thread : threads) {
        thread.join();
    }

    std::sort(answers.begin(), answers.end());
    std::int64_t gap = 0;
    for (std::size_t i = 1; i < answers.size(); ++i) {
        gap = std::max(gap, answers[i].first - answers[i - 1].first);
    }
    std::vector<double> served;
    bool never = false;
    std::ifstream marks(argv[4]);
    std::int64_t enter = 0;
    std::string title;
    while (marks >> enter >> title) {
        const auto first = std::find_if(answers.begin(), answers.end(), [&](const auto& answer) {
            return answer.first > enter && answer.second == title;
        });
        if (first == answers.end()) {
            never = true;
        } else {
            served.push_back(static_cast<double>(first->first - enter) / NS_PER_MS);
        }
    }
    std::printf("answered %zu failed %zu longest_gap_ms %.1f", answers.size(), failed,
                static_cast<double>(gap) / NS_PER_MS);
    if (served.empty() || never) {
        std::printf(" served_median_ms never served_max_ms never\n");
    } else {
        std::printf(" served_median_ms %.1f served_max_ms %.1f\n", median(served),
                    *std::max_element(served.begin(), served.end()));
    }
    std::printf("served_each_ms");
    for (const double each : served) {
        std::printf(" %.1f", each);
    }
    std::printf("\n");
    return 0;
}
