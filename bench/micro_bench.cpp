// Micro-benchmarks of the hot paths of a switch and of a menu cycle, on
// inputs from the same generator as bench/run. Output goes to /dev/null so
// that only the tool's own work is measured.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/chooser.h"
#include "projects/projects.h"
#include "switching/rewrite.h"
#include "text/line_reader.h"

namespace {

std::string generated(const std::string& arguments) {
    const std::string command = MAKE_INPUT " " + arguments;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    if (pipe == nullptr) {
        return text;
    }
    char chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        text.append(chunk, got);
    }
    ::pclose(pipe);
    return text;
}

// The configuration is read from a file, as in a switch, so that each
// iteration starts from the same page-cached bytes.
struct ConfFile {
    std::string path;
    std::size_t size = 0;
    ConfFile() {
        char name[] = "/tmp/docroot-bench-XXXXXX";
        const int fd = ::mkstemp(name);
        path = name;
        const std::string text = generated("conf 16777216");
        size = text.size();
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            std::perror("docroot-bench");
        }
        ::close(fd);
    }
    ~ConfFile() { ::unlink(path.c_str()); }
};

const ConfFile& conf() {
    static const ConfFile file;
    return file;
}

const std::string& projectFile() {
    static const std::string text = generated("projects 100000");
    return text;
}

void setBytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void lineReaderNextLine(benchmark::State& state) {
    for (auto _ : state) {
        docroot::OpenedReader opened = docroot::openLineReader(conf().path);
        docroot::LineReader& reader = opened.reader;
        std::string_view line;
        std::size_t lines = 0;
        while (docroot::nextLine(reader, line)) {
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    setBytes(state, conf().size);
}
BENCHMARK(lineReaderNextLine)->Unit(benchmark::kMillisecond);

void rewriteConfigurationCounted(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t written = 0;
        const docroot::TextSink sink = [&written](std::string_view text) { written += text.size(); };
        const auto rewrite = docroot::rewriteConfiguration(conf().path, nullptr, "c:\\wamp\\www\\project1",
                                                           [&sink](std::size_t) { return &sink; });
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(rewrite.readings);
    }
    setBytes(state, conf().size);
}
BENCHMARK(rewriteConfigurationCounted)->Unit(benchmark::kMillisecond);

void parseHundredThousandProjects(benchmark::State& state) {
    for (auto _ : state) {
        docroot::LineReader reader = docroot::readerFromText(projectFile());
        const docroot::ProjectList projects = docroot::parseProjects(reader);
        benchmark::DoNotOptimize(projects.data());
    }
}
BENCHMARK(parseHundredThousandProjects)->Unit(benchmark::kMillisecond);

void listHundredThousandProjects(benchmark::State& state) {
    docroot::LineReader reader = docroot::readerFromText(projectFile());
    const docroot::ProjectList projects = docroot::parseProjects(reader);
    std::FILE* null = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        docroot::Console console{docroot::readerFromText("0\n"), null, -1};
        benchmark::DoNotOptimize(docroot::chooseProject(console, projects, "Please choose a project to switch to:"));
    }
    std::fclose(null);
}
BENCHMARK(listHundredThousandProjects)->Unit(benchmark::kMillisecond);

}  // namespace
