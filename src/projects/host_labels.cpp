#include "projects/host_labels.h"

#include <algorithm>
#include <optional>

#include "os/host_name.h"
#include "text/text.h"

namespace docroot {

namespace {

// What a name without a letter or digit is called.
constexpr std::string_view NO_NAME = "project";

// The next character of UTF-8 `text` from `at`, which moves past it; an
// ill-formed byte comes out as U+FFFD, one byte long.
char32_t nextCharacter(std::string_view text, std::size_t& at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size() || !isValidUtf8(text.substr(at, length))) {
        ++at;
        return 0xFFFD;
    }
    char32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    at += length;
    return code;
}

// The label's letters and digits as the name has them, each run of other
// characters one '-', none at either end; beyond ASCII, the letters alone
// where `beyondAscii` is false.
std::string plainLabel(std::string_view name, bool beyondAscii) {
    std::string label;
    bool gap = false;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t start = at;
        const char32_t code = nextCharacter(name, at);
        const bool ascii = code < 0x80;
        const char lower = ascii ? lowerAscii(static_cast<char>(code)) : '\0';
        const bool kept = ascii ? (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')
                                : beyondAscii && code != 0xFFFD && os::isNameCharacter(code);
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !label.empty()) {
            label.push_back('-');
        }
        gap = false;
        if (ascii) {
            label.push_back(lower);
        } else {
            label.append(name.substr(start, at - start));
        }
    }
    return label;
}

// Where each character of UTF-8 `text` begins.
std::vector<std::size_t> characterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        nextCharacter(text, at);
    }
    return starts;
}

// `label` with `suffix` in its ASCII form of at most MAX_LABEL characters,
// `label` shortened from its end where it must be; nothing where IDNA
// takes no beginning of it.
std::optional<std::string> fitted(std::string_view label, std::string_view suffix) {
    const std::vector<std::size_t> starts = characterStarts(label);
    for (std::size_t count = starts.size(); count > 0; --count) {
        std::string_view kept = label.substr(0, count < starts.size() ? starts[count] : label.size());
        while (!kept.empty() && kept.back() == '-') {
            kept.remove_suffix(1);
        }
        if (kept.empty()) {
            continue;
        }
        const std::string candidate = std::string(kept).append(suffix);
        const bool ascii = std::all_of(candidate.begin(), candidate.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        const std::optional<std::string> form = ascii ? std::optional<std::string>(candidate) : os::labelToAscii(candidate);
        if (form && !form->empty() && form->size() <= MAX_LABEL) {
            return form;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> hostLabels(const ProjectList& projects) {
    std::vector<std::string> labels;
    labels.reserve(projects.size());
    for (const auto& project : projects) {
        const std::string full = plainLabel(project.name, true);
        const std::string base = full.empty() ? std::string(NO_NAME) : full;
        for (int number = full.empty() ? 2 : 1;; ++number) {
            const std::string suffix = number == 1 ? std::string() : "-" + std::to_string(number);
            // Where IDNA refuses the letters beyond ASCII together, the name
            // keeps its ASCII ones.
            std::optional<std::string> label = fitted(base, suffix);
            if (!label) {
                label = fitted(plainLabel(base, false), suffix);
            }
            if (!label) {
                label = fitted(NO_NAME, suffix);
            }
            if (std::find(labels.begin(), labels.end(), *label) == labels.end()) {
                labels.push_back(std::move(*label));
                break;
            }
        }
    }
    return labels;
}

std::string localHostName(std::string_view label) { return std::string(label).append(LOCAL_DOMAIN); }

}  // namespace docroot
