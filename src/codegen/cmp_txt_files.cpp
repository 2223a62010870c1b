/*
 * Walks two texts line by line and grades the result 0, 1 or 2, leaving each difference to a step
 * function that may accept it and move both positions. One step tolerates known time-stamp lines;
 * the other also searches ahead for a place where the texts agree again and stores the skipped
 * lines as changes. The record carries the state between calls and must be bound with
 * InitStampLines before stamp lines can be recognised. The file comparison settles what it can on
 * paths and whole bytes and goes down to lines only when the file has stamp entries.
 */
#include "codegen/cmp_txt_files.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/text_utils.h"
#include "platform/file_system.h"
#include "platform/known_contents.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace ds {

namespace {

// How far ahead a resynchronisation is looked for, and how many equal lines settle it.
constexpr int MaxResyncDistance = 128;
constexpr int EnoughEqualLines = 17;

// Both indexes must already be in range; nothing is checked here.
[[nodiscard]] bool LinesEqual(const TLines& a, const TLines& b, int i, int j, bool trim) {
    const std::string& x = a[static_cast<std::size_t>(i)];
    const std::string& y = b[static_cast<std::size_t>(j)];
    return trim ? TrimText(x) == TrimText(y) : x == y;
}

// Equal lines of a from ai and of b from bj, at most EnoughEqualLines.
[[nodiscard]] int EqualRun(const TLines& a, const TLines& b, int ai, int bj) {
    int m = 0;
    // Start positions past either end simply give 0, which is why FindResync can probe up to 128
    // lines ahead without bounds checks of its own.
    while (m < EnoughEqualLines && ai + m < static_cast<int>(a.size()) &&
           bj + m < static_cast<int>(b.size()) && LinesEqual(a, b, ai + m, bj + m, false)) {
        ++m;
    }
    return m;
}

// d is the larger distance and e the smaller, so e <= d holds; equal == 0 means that no candidate
// matched.
struct TResync {
    int d = 0;
    int e = 0;
    bool second = false; // second orientation: a at i + e, b at j + d
    int equal = 0;
};

// The first candidate with the most equal lines; the search ends at the first that has enough.
[[nodiscard]] TResync FindResync(const TLines& a, const TLines& b, int i, int j) {
    TResync best;
    for (int d = 1; d <= MaxResyncDistance; ++d) {
        for (int e = 0; e <= d; ++e) {
            for (const bool second : {false, true}) {
                // With d == e both orientations name the same pair of lines, so the second would
                // only repeat the work.
                if (second && d == e) {
                    continue;
                }
                const int m = second ? EqualRun(a, b, i + e, j + d) : EqualRun(a, b, i + d, j + e);
                // Strictly greater, so on a tie the candidate with the smaller d, then the smaller
                // e, stays.
                if (m > best.equal) {
                    best = TResync{d, e, second, m};
                }
                if (best.equal >= EnoughEqualLines) {
                    return best;
                }
            }
        }
    }
    return best;
}

} // namespace

TApproveCmpTxtFilesChanges_StampLinesRec::~TApproveCmpTxtFilesChanges_StampLinesRec() = default;

TFileChange::TFileChange(std::uint8_t kind, std::int64_t position, std::int64_t count)
    : Kind(kind) {
    // Checked before the casts, since narrowing would silently wrap a negative or oversized value
    // into a plausible position.
    if (position < 0 || count < 0 || position > std::numeric_limits<std::uint32_t>::max() ||
        count > std::numeric_limits<std::uint32_t>::max()) {
        throw std::runtime_error("Range check error");
    }
    Position = static_cast<std::uint32_t>(position);
    Count = static_cast<std::uint32_t>(count);
}

int CompareLines(const TLines& a, const TLines& b, bool trim,
                 TApproveCmpTxtFilesChanges_StampLinesRec* record, TResyncStep step) {
    int result = 0;
    int i = 0;
    int j = 0;
    while (i < static_cast<int>(a.size()) && j < static_cast<int>(b.size())) {
        if (!LinesEqual(a, b, i, j, trim)) {
            result = 1;
            // The step gets i and j by reference. Once it accepts, the loop still advances both by
            // one, so a step has to leave them one line before the place to continue.
            if (step == nullptr || !step(a, b, i, j, record)) {
                return 2;
            }
        }
        ++i;
        ++j;
    }
    // The loop ends as soon as one text runs out; lines left in the other make the texts
    // different, even if all earlier differences were accepted.
    if (i < static_cast<int>(a.size()) || j != static_cast<int>(b.size())) {
        return 2;
    }
    return result;
}

void InitStampLines(TApproveCmpTxtFilesChanges_StampLinesRec& record, const TStampLineList* lines,
                    std::string_view fileName) {
    // Only the pointer is kept, so the list must outlive the record's use and FirstIndex goes
    // stale if entries are inserted before it.
    record.Lines = lines;
    record.FileName = std::string(fileName);
    record.FirstIndex = -1;
    if (lines == nullptr) {
        return;
    }
    for (std::size_t k = 0; k < lines->size(); ++k) {
        if (SameText((*lines)[k].first, fileName)) {
            record.FirstIndex = static_cast<std::int32_t>(k);
            return;
        }
    }
}

bool AcceptKnownStampLine(const TLines& /*a*/, const TLines& /*b*/, int& /*i*/, int& j,
                          TApproveCmpTxtFilesChanges_StampLinesRec* record) {
    if (record == nullptr || record->Lines == nullptr || record->FirstIndex < 0 || j < 0) {
        return false;
    }
    const TStampLineList& lines = *record->Lines;
    // Entries before FirstIndex name other files. Later ones may too, so the name is tested again
    // for each entry.
    for (auto k = static_cast<std::size_t>(record->FirstIndex); k < lines.size(); ++k) {
        if (lines[k].second == static_cast<std::size_t>(j) &&
            SameText(lines[k].first, record->FileName)) {
            return true;
        }
    }
    return false;
}

bool RecordGeneratedChange(const TLines& a, const TLines& b, int& i, int& j,
                           TApproveCmpTxtFilesChanges_StampLinesRec* record) {
    // A plain record has nowhere to store changes, so the difference is refused.
    auto* ex = dynamic_cast<TApproveCmpTxtFilesChangesEx_StampLinesRec*>(record);
    if (ex == nullptr) {
        return false;
    }
    if (AcceptKnownStampLine(a, b, i, j, record)) {
        return true;
    }
    const TResync r = FindResync(a, b, i, j);
    if (r.equal == 0) {
        return false;
    }
    if (r.e > 0) {
        // Lines replaced one for one. For a = X, P, Q and b = Y, P, Q the search settles on d = 1,
        // e = 1, giving one change of kind 0 with count 1.
        ex->Changes.emplace_back(0, i, std::min(r.d, r.e));
    }
    // The surplus of the longer side: d = 3 and e = 1 give one modified line and two that exist in
    // one text only, the new one in the second orientation, else the old one.
    if (r.d > r.e) {
        if (r.second) {
            ex->Changes.emplace_back(1, j, r.d - r.e);
        } else {
            ex->Changes.emplace_back(2, i, r.d - r.e);
        }
    }
    // The comparison loop steps both texts once more.
    if (r.second) {
        // With e = 0 this moves i back by one, and the loop's own increment restores it; with d =
        // 2, j ends up two lines further.
        i += r.e - 1;
        j += r.d - 1;
    } else {
        i += r.d - 1;
        j += r.e - 1;
    }
    return true;
}

int CompareGeneratedFile(std::string_view newFile, std::string_view oldFile, TLines* newLines,
                         TApproveCmpTxtFilesChanges_StampLinesRec* record, bool trim) {
    const std::string oldNative = ResolveStoredPath(oldFile);
    return CompareGeneratedFile(newFile, oldFile, oldNative, FileIdentityOf(oldNative), newLines,
                                record, trim);
}

int CompareGeneratedFile(std::string_view newFile, std::string_view oldFile,
                         const std::string& oldNative,
                         const std::optional<TFileIdentity>& oldVersion, TLines* newLines,
                         TApproveCmpTxtFilesChanges_StampLinesRec* record, bool trim) {
    // Returns before the new file is read, so newLines stays untouched in this case.
    if (!oldVersion) {
        return 2;
    }
    // An unreadable file counts as different, so the module is written (or the user asked)
    // rather than the generation failing.
    try {
        const std::string newNative = ResolveStoredPath(newFile);
        const std::string newBytes = ReadKnownFileBytes(newNative);
        // Filled ahead of the shortcuts below, so the caller has the lines even when the files
        // turn out equal.
        if (newLines != nullptr) {
            *newLines = SplitLines(newBytes);
        }
        // An unchanged module stands for its own new text: a file always equals itself, so
        // it is neither read a second time nor compared line by line.
        if (newNative == oldNative) {
            return 0;
        }
        // No stamp line could be tolerated here, so bytes decide and trim has no effect.
        if (record == nullptr || record->FirstIndex < 0) {
            return newBytes == ReadKnownFileBytes(oldNative, oldVersion) ? 0 : 2;
        }
        const TLines newText = newLines != nullptr ? *newLines : SplitLines(newBytes);
        return CompareLines(newText, LoadStringsFromFile(oldFile), trim, record,
                            AcceptKnownStampLine);
    } catch (const std::runtime_error&) {
        // Other exception types, such as std::bad_alloc, still reach the caller.
        return 2;
    }
}

} // namespace ds
