#include "codegen/generation_run.h"

#include "foundation/ascii.h"
#include "foundation/path_utils.h"
#include "platform/path_resolver.h"
#include "platform/unique_file.h"

#include <algorithm>

namespace ds {

TGenerationRun::~TGenerationRun() = default;

bool TGenerationRun::IsOverwriteConfirmed(std::string_view destination) const {
    return std::any_of(ConfirmedOverwrites.begin(), ConfirmedOverwrites.end(),
                       [&](const std::string& d) { return SamePath(d, destination); });
}

void SortStampLines(TStampLineList& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        return CompareText(a.first, b.first) < 0;
    });
}

// Whether the path ends in the name of one of our temporary files (".ds-" … ".tmp").
static bool EndsInTemporaryName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.size() > TemporaryMark.size() + TemporaryEnd.size() &&
           name.substr(0, TemporaryMark.size()) == TemporaryMark &&
           name.substr(name.size() - TemporaryEnd.size()) == TemporaryEnd;
}

TPendingEntry SplitPendingEntry(std::string_view entry) {
    // The folders of both paths may hold "=" (a project in "v=2/"), so the cut comes right
    // after the temporary file's own name, or in the middle of a destination that stands for
    // its own temporary ("D=D"); any other entry is cut at its first "=".
    const std::size_t half = entry.size() / 2;
    if (entry.size() % 2 == 1 && entry[half] == '=' &&
        entry.substr(0, half) == entry.substr(half + 1)) {
        return {std::string(entry.substr(0, half)), std::string(entry.substr(half + 1))};
    }
    std::size_t at = entry.find('=');
    for (std::size_t next = at; next != std::string_view::npos; next = entry.find('=', next + 1)) {
        if (EndsInTemporaryName(entry.substr(0, next))) {
            at = next;
            break;
        }
    }
    if (at == std::string_view::npos) {
        return {std::string(entry), {}};
    }
    return {std::string(entry.substr(0, at)), std::string(entry.substr(at + 1))};
}

void MoveRunStampLines(TStampLineList& lines, std::size_t from, std::string_view driversDir,
                       std::string_view title, const std::vector<TRunModuleDestination>& modules) {
    for (std::size_t k = from; k < lines.size(); ++k) {
        std::string& file = lines[k].first;
        if (!SamePath(ParentDirectory(file), driversDir)) {
            continue;
        }
        const std::string name = SplitFileName(file).name;
        for (const TRunModuleDestination& module : modules) {
            if (SameText(name, std::string(title) + "." + module.extension)) {
                file = module.destination;
                break;
            }
        }
    }
}

bool SamePath(std::string_view a, std::string_view b) {
    return SameText(NativeSeparators(a), NativeSeparators(b));
}

} // namespace ds
