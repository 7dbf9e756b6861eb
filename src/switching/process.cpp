#include "switching/process.h"

#include <algorithm>

namespace docroot {

namespace {
// `partial` holds one byte more than a line may keep, so that a CR that
// ends a long line is still seen as the line's end and not kept.
void endLine(LineCollector& collector) {
    auto& line = collector.partial;
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    line.resize(std::min(line.size(), LineCollector::MAX_LINE_LENGTH));
    if (collector.lines.size() < collector.maxLines) {
        collector.lines.push_back(line);
    }
    line.clear();
    collector.inLine = false;
}
}  // namespace

void LineCollector::add(const char* data, std::size_t size) {
    for (std::size_t index = 0; index < size; ++index) {
        const char c = data[index];
        if (c == '\n') {
            endLine(*this);
            continue;
        }
        inLine = true;
        if (lines.size() < maxLines && partial.size() <= MAX_LINE_LENGTH) {
            partial.push_back(c);
        }
    }
}

void LineCollector::finish() {
    if (inLine) {
        endLine(*this);
    }
}

}  // namespace docroot
