#include "apache/vocabulary.h"

namespace docroot {

namespace {

// Either slash, on every platform: a stored Windows path may end in either,
// and no one names a folder on POSIX with a trailing backslash.
bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isDriveRoot(std::string_view path) {
    return path.size() == 3 && isLetter(path[0]) && path[1] == ':' && isSeparator(path[2]);
}

std::size_t skipWhiteSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && isWhiteSpace(text[at])) {
        ++at;
    }
    return at;
}

// Whether the backslash at `at` of a word stands for the character after
// it: another backslash, or (quoted) the closing quote.
bool escapes(std::string_view text, std::size_t at, char quote) {
    return text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '\\' || (quote != 0 && text[at + 1] == quote));
}

// Where the word from `start` ends: at its closing quote (`quote`), or at
// white space. `escaped` tells whether a backslash in it stands for the
// character after it.
std::size_t wordEnd(std::string_view text, std::size_t start, char quote, bool& escaped) {
    // Most quoted words hold no backslash: their end is the next quote.
    const std::size_t close = quote != 0 ? text.find(quote, start) : std::string_view::npos;
    if (close != std::string_view::npos && text.substr(start, close - start).find('\\') == std::string_view::npos) {
        return close;
    }
    std::size_t at = start;
    for (; at < text.size(); ++at) {
        if (quote != 0 ? text[at] == quote : isWhiteSpace(text[at])) {
            break;
        }
        if (escapes(text, at, quote)) {
            escaped = true;
            ++at;
        }
    }
    return at;
}

}  // namespace

bool isBlankInLine(char c) { return isWhiteSpace(c) && c != '\r' && c != '\n'; }

bool takeWord(std::string_view& text, std::string& word) {
    std::size_t at = skipWhiteSpace(text, 0);
    if (at == text.size()) {
        text = {};
        return false;
    }
    const char quote = QUOTES.find(text[at]) != std::string_view::npos ? text[at] : 0;
    at += quote != 0 ? 1 : 0;
    const std::size_t start = at;
    bool escaped = false;
    at = wordEnd(text, start, quote, escaped);
    const std::string_view body = text.substr(start, at - start);
    if (!escaped) {
        word.assign(body);
    } else {
        word.clear();
        for (std::size_t i = 0; i < body.size(); ++i) {
            i += escapes(body, i, quote) ? 1 : 0;
            word.push_back(body[i]);
        }
    }
    if (quote != 0 && at < text.size()) {
        ++at;  // the closing quote
    }
    text.remove_prefix(skipWhiteSpace(text, at));
    return true;
}

std::string apacheQuoted(std::string_view path) {
    while (path.size() > 1 && isSeparator(path.back()) && !isDriveRoot(path)) {
        path.remove_suffix(1);
    }
    std::string quoted = "\"";
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        const char next = i + 1 < path.size() ? path[i + 1] : '"';  // the closing quote
        if ((c == '\\' && (next == '\\' || next == '"')) || c == '"') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string includeDirective(std::string_view path) { return "Include " + apacheQuoted(path); }

void resolveDefinitions(std::string_view text, const Definitions& defines, std::string& out) {
    out.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        const auto dollar = text.find(DEFINITION_MARK, at);
        if (dollar == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, dollar - at));
        if (dollar + 1 < text.size() && text[dollar + 1] == '{') {
            const auto close = text.find('}', dollar + 2);
            if (close != std::string_view::npos) {
                const auto value = defines.find(text.substr(dollar + 2, close - dollar - 2));
                if (value != defines.end()) {
                    out.append(value->second);
                    at = close + 1;
                    continue;
                }
            }
        }
        out.push_back(DEFINITION_MARK);
        at = dollar + 1;
    }
}

}  // namespace docroot
