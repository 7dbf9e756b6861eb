/*
 * Holds the new content of each changed file in a temporary file, and builds check copies through
 * which the server reaches that content while the user's files stay as they are. writeCheckCopies
 * climbs from each changed file through its includers, then copies those includers with redirected
 * Include lines. The changed files must hold their content by then, since baseOf may name one as
 * the source of a copy. addStandIns afterwards tells which real file each temporary one stands
 * for.
 */
#include "switching/changed_files.h"

#include <algorithm>

#include "apache/vocabulary.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace docroot {

AtomicFile& ChangedFiles::add(const std::string& file) {
    const auto known = changed_.find(file);
    if (known != changed_.end()) {
        return *known->second;
    }
    // The key stays the server's own name, which lookups against its answer need; only the target
    // is made absolute. The map holds a pointer, so the returned reference survives later
    // additions, until keepOnly drops the entry.
    auto out = std::make_unique<AtomicFile>(absolute(file), data_.hostTemporary(changed_.size() + 1));
    return *changed_.emplace(file, std::move(out)).first->second;
}

void ChangedFiles::keepOnly(const std::set<std::string>& kept) {
    std::erase_if(changed_, [&kept](const auto& entry) { return kept.count(entry.first) == 0; });
}

CheckCopiesOutcome ChangedFiles::writeCheckCopies(const std::string& mainBase) {
    if (answer_.includedFiles.empty() || changed_.empty()) {
        return {mainBase, {}};
    }
    // Every file on the way from the main file down to a changed one.
    main_ = answer_.includedFiles.front().path;
    for (const auto& [file, out] : changed_) {
        // If the main file includes a, and a includes the changed b, the climb from b adds a and
        // then the main file. It ends early where the answer names no includer.
        for (std::string at = file; at != main_;) {
            const auto entry = std::find_if(answer_.includedFiles.begin(), answer_.includedFiles.end(),
                                            [&at](const IncludedFile& included) { return included.path == at; });
            if (entry == answer_.includedFiles.end() || entry->includedBy.empty()) {
                break;
            }
            at = entry->includedBy;
            copied_.emplace(at, nullptr);
        }
    }
    std::size_t number = 0;
    // Each copy gets its path before the first is written, because writing an includer asks
    // checkPathOf for the path of a child that may come later in the map.
    for (auto& [file, copy] : copied_) {
        copy = std::make_unique<AtomicFile>(std::string(), data_.checkCopy(++number));
    }
    copyStandIns_.clear();
    for (auto& [file, copy] : copied_) {
        if (auto failed = writeCheckCopy(file, file == main_ ? mainBase : baseOf(file), *copy)) {
            return {{}, std::move(*failed)};
        }
    }
    return {checkPathOf(main_, mainBase), {}};
}

void ChangedFiles::addStandIns(std::vector<StandInFile>& standIns, const std::string& mainFile) const {
    for (const auto& [file, out] : changed_) {
        standIns.push_back({os::absolutePath(out->temporaryPath()), out->target(), {}});
    }
    for (StandInFile standIn : copyStandIns_) {
        // The comparison needs the server's name, so the path is made absolute only here.
        standIn.file = standIn.file == main_ ? mainFile : absolute(standIn.file);
        standIns.push_back(std::move(standIn));
    }
}

std::string ChangedFiles::baseOf(const std::string& file) const {
    const auto changed = changed_.find(file);
    return changed != changed_.end() ? changed->second->temporaryPath() : absolute(file);
}

std::string ChangedFiles::checkPathOf(const std::string& file, const std::string& mainBase) const {
    const auto copy = copied_.find(file);
    // The copy goes first: a file can be both changed and an includer, and its copy already builds
    // on the changed content.
    if (copy != copied_.end()) {
        return os::absolutePath(copy->second->temporaryPath());
    }
    return os::absolutePath(file == main_ ? mainBase : baseOf(file));
}

std::map<int, std::vector<std::string>> ChangedFiles::includesToChanged(const std::string& file) const {
    // Found once, not once per line of a file that may be large.
    std::map<int, std::vector<std::string>> substituted;
    for (const auto& included : answer_.includedFiles) {
        if (included.includedBy == file) {
            substituted[included.includeLine].push_back(included.path);
        }
    }
    // A line stays if at least one of its files leads to a change. Its unchanged files stay with
    // it, as the whole line is replaced and they would otherwise drop out of the check.
    std::erase_if(substituted, [this](const auto& entry) {
        return std::none_of(entry.second.begin(), entry.second.end(), [this](const std::string& child) {
            return changed_.count(child) > 0 || copied_.count(child) > 0;
        });
    });
    return substituted;
}

std::optional<os::FileError> ChangedFiles::writeCheckCopy(const std::string& file, const std::string& base,
                                                          AtomicFile& copy) {
    OpenedReader opened = openLineReader(base);
    if (!opened.opened) {
        return std::move(opened.error);
    }
    LineReader& in = opened.reader;
    if (!copy.create()) {
        return copy.error();
    }
    const std::map<int, std::vector<std::string>> substituted = includesToChanged(file);
    StandInFile standIn{os::absolutePath(copy.temporaryPath()), file, {}};
    std::string_view line;
    int copyLine = 0;
    // Line numbers from the server's answer are matched against `base`, so rewritten content must
    // keep each Include on its original line.
    for (int number = 1; nextLine(in, line); ++number) {
        const auto children = substituted.find(number);
        if (children == substituted.end()) {
            copy.write(line);
            copy.write(LINE_END);
            ++copyLine;
            continue;
        }
        // An Include of several files names each on a line of its own.
        if (children->second.size() > 1) {
            standIn.expansions.push_back({number, copyLine + 1, static_cast<int>(children->second.size())});
        }
        const std::string_view indent = line.substr(0, line.find_first_not_of(" \t"));
        for (const auto& child : children->second) {
            copy.write(indent);
            copy.write(includeDirective(checkPathOf(child, {})));
            copy.write(LINE_END);
            ++copyLine;
        }
    }
    // A failed read also ends the loop, and would otherwise pass for a shorter file.
    if (in.failed()) {
        return os::FileError{base, in.error()};
    }
    if (!copy.finish()) {
        return copy.error();
    }
    copyStandIns_.push_back(std::move(standIn));
    return std::nullopt;
}

}  // namespace docroot
