#include "codegen/generation_run.h"

#include "foundation/ascii.h"
#include "foundation/path_utils.h"
#include "platform/path_resolver.h"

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

TPendingEntry SplitPendingEntry(std::string_view entry) {
    const std::size_t at = entry.find('=');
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
