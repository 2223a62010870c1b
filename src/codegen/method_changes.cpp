#include "codegen/method_changes.h"

#include "foundation/ascii.h"
#include "foundation/line_pattern.h"
#include "foundation/text_utils.h"
#include "template/compiler_desc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace ds {

namespace {

// A whole method may be detected up to this many lines below its first line, when its first
// lines repeat the lines above it.
constexpr std::int64_t MaxWholeMethodShift = 7;

[[nodiscard]] bool MatchesModuleLine(const std::string& line, const std::string& pattern,
                                     std::string_view moduleName) {
    if (pattern.empty()) {
        return false;
    }
    TLineCaptures captures;
    captures.first = std::string(moduleName);
    return MatchLinePattern(line, pattern, captures) && SameText(captures.first, moduleName);
}

// The first line from `line` on that matches either pattern with the module's name; -1 when
// none does or the first pattern names no identifier to search for. `line` ends where the
// search stopped: at the match, or past the end of the text.
[[nodiscard]] int FindModuleLine(const TLines& text, std::string pattern1, std::string pattern2,
                                 std::string_view moduleName, int& line) {
    const std::string identifier = FirstIdentifier(pattern1);
    if (identifier.empty()) {
        return -1;
    }
    if (!pattern1.empty()) {
        NormalizeLinePattern(pattern1);
    }
    if (!pattern2.empty()) {
        NormalizeLinePattern(pattern2);
    }
    int col = 1;
    while (FindTextInLines(text, identifier, line, col)) {
        const std::string& found = text[static_cast<std::size_t>(line)];
        if (MatchesModuleLine(found, pattern1, moduleName) ||
            MatchesModuleLine(found, pattern2, moduleName)) {
            return line;
        }
        ++line;
        col = 1;
    }
    line = static_cast<int>(text.size());
    return -1;
}

// The lines of the text from the position's first line up to, not including, its last line. A
// last line beyond the text is lowered to the text's line count in the stored position.
[[nodiscard]] TLines MethodText(const TLines& text, TMethodPos& pos) {
    const auto size = static_cast<std::int32_t>(text.size());
    if (pos.lineEnd > size) {
        pos.lineEnd = size;
    }
    const std::int32_t begin = pos.lineBeg < 0 ? 0 : pos.lineBeg;
    if (begin >= pos.lineEnd) {
        return {};
    }
    return TLines(text.begin() + begin, text.begin() + pos.lineEnd);
}

// True when the d - 1 lines above the block equal the block's last d - 1 lines, so the same
// block also stands d - 1 lines higher.
[[nodiscard]] bool BlockAlsoStandsHigher(const TLines& text, std::int64_t position,
                                         std::int64_t count, std::int64_t d) {
    const auto size = static_cast<std::int64_t>(text.size());
    for (std::int64_t k = 1; k <= d - 1; ++k) {
        const std::int64_t above = position - k;
        const std::int64_t inBlock = position + count - k;
        if (above < 0 || inBlock < 0 || inBlock >= size ||
            text[static_cast<std::size_t>(above)] != text[static_cast<std::size_t>(inBlock)]) {
            return false;
        }
    }
    return true;
}

// A whole method E (or P) holding the block as its complete text, possibly detected a few lines
// below its first line; the first line the block moves to, or -1.
[[nodiscard]] std::int64_t WholeMethodStart(const TLines& text, const TFileChange& change,
                                            const TMethodPos& method) {
    const std::int64_t position = change.Position;
    const std::int64_t count = change.Count;
    if (count != static_cast<std::int64_t>(method.lineEnd) - method.lineBeg + 1) {
        return -1;
    }
    const std::int64_t d = position + 1 - method.lineBeg;
    if (d < 0 || d > MaxWholeMethodShift || !BlockAlsoStandsHigher(text, position, count, d)) {
        return -1;
    }
    return position - (d - 1);
}

[[nodiscard]] bool StrictlyContains(const TMethodPos& method, const TFileChange& change) {
    const std::int64_t position = change.Position;
    return method.lineBeg < position && position + change.Count < method.lineEnd;
}

// The method of that name and of the same module and method type, searched from the last.
[[nodiscard]] TMethodPos* FindCounterpart(TMethodPositions& positions, const std::string& name,
                                          const TMethodPos& like) {
    for (auto k = positions.size(); k-- > 0;) {
        auto& [otherName, pos] = positions[k];
        if (otherName == name && pos.moduleType == like.moduleType &&
            pos.methodType == like.methodType) {
            return &pos;
        }
    }
    return nullptr;
}

struct TMapping {
    int fileKind;
    const TLines& newText;
    const TLines& oldText;
    TMethodPositions& current;
    TMethodPositions& previous;
};

void SetReplacement(TFileChange& change, const TMapping& m, const std::string& name,
                    TMethodPos& currentPos, TMethodPos& previousPos) {
    change.State = 3;
    change.MethodType = static_cast<std::uint8_t>(currentPos.methodType);
    change.MethodName = name;
    change.OldLines = MethodText(m.oldText, previousPos);
    change.NewLines = MethodText(m.newText, currentPos);
}

// Lines only in the new text: a method added whole, or new lines inside a method.
[[nodiscard]] bool PlaceAdded(TFileChange& change, const TMapping& m) {
    bool onlyContaining = false;
    for (auto k = m.current.size(); k-- > 0;) {
        auto& [name, e] = m.current[k];
        if (e.moduleType != m.fileKind) {
            continue;
        }
        const std::int64_t position = change.Position;
        if (!onlyContaining && e.lineBeg <= position && position < e.lineEnd) {
            const std::int64_t start = WholeMethodStart(m.newText, change, e);
            if (start >= 0) {
                change.Position = static_cast<std::uint32_t>(start);
                change.State = 1;
                change.MethodType = static_cast<std::uint8_t>(e.methodType);
                change.MethodName = name;
                return true;
            }
        }
        if (!StrictlyContains(e, change)) {
            continue;
        }
        if (TMethodPos* p = FindCounterpart(m.previous, name, e)) {
            SetReplacement(change, m, name, e, *p);
            return true;
        }
        onlyContaining = true;
    }
    return false;
}

// Lines only in the old text: a method removed whole, or lines removed inside a method.
[[nodiscard]] bool PlaceRemoved(TFileChange& change, const TMapping& m) {
    for (auto k = m.previous.size(); k-- > 0;) {
        auto& [name, p] = m.previous[k];
        if (p.moduleType != m.fileKind) {
            continue;
        }
        const std::int64_t start = WholeMethodStart(m.oldText, change, p);
        if (start >= 0) {
            change.Position = static_cast<std::uint32_t>(start);
            change.State = 2;
            change.MethodType = static_cast<std::uint8_t>(p.methodType);
            change.MethodName = name;
            TMethodPos from = p;
            from.lineBeg = static_cast<std::int32_t>(start);
            (void)MethodText(m.oldText, from);
            p.lineEnd = from.lineEnd;
            // The whole method goes, its last line included: the change counts every line of
            // it, and a method ending on its "}" would otherwise leave that brace behind in the
            // user's module.
            const auto through =
                std::min<std::size_t>(static_cast<std::size_t>(from.lineEnd) + 1, m.oldText.size());
            change.OldLines = TLines(m.oldText.begin() + start,
                                     m.oldText.begin() + static_cast<std::ptrdiff_t>(through));
            return true;
        }
        if (!StrictlyContains(p, change)) {
            continue;
        }
        if (TMethodPos* e = FindCounterpart(m.current, name, p)) {
            SetReplacement(change, m, name, *e, p);
            return true;
        }
    }
    return false;
}

// A method's replacement already carries all its new text; a second one would search for the
// old text the first has replaced.
[[nodiscard]] bool MethodTaken(const std::vector<TFileChange>& changes, std::size_t after,
                               const std::string& name, int methodType) {
    for (std::size_t k = after + 1; k < changes.size(); ++k) {
        const TFileChange& c = changes[k];
        if (c.State == 3 && c.MethodType == methodType && c.MethodName == name) {
            return true;
        }
    }
    return false;
}

// Modified lines (old text positions): the replacement of the method that strictly contains
// them, each method replaced once.
[[nodiscard]] bool PlaceModified(std::vector<TFileChange>& changes, std::size_t index,
                                 const TMapping& m) {
    TFileChange& change = changes[index];
    for (auto k = m.previous.size(); k-- > 0;) {
        auto& [name, p] = m.previous[k];
        if (p.moduleType != m.fileKind || !StrictlyContains(p, change)) {
            continue;
        }
        TMethodPos* e = FindCounterpart(m.current, name, p);
        if (e == nullptr) {
            continue;
        }
        if (MethodTaken(changes, index, name, e->methodType)) {
            change.State = 0;
            return true;
        }
        SetReplacement(change, m, name, *e, p);
        return true;
    }
    return false;
}

// Keeps a module bound on its line when `removed` lines at `at` give way to `inserted` lines.
void FollowEdit(int& bound, int at, std::size_t removed, std::size_t inserted) {
    if (bound >= at + static_cast<int>(removed)) {
        bound += static_cast<int>(inserted) - static_cast<int>(removed);
    }
}

} // namespace

void FindModuleBounds(std::string_view moduleName, int fileKind, const TLines& text,
                      const TCompilerDesc* compiler, int& first, int& last) {
    first = 0;
    last = static_cast<int>(text.size()) - 1;
    if (compiler == nullptr || (fileKind != 0 && fileKind != 1)) {
        return;
    }
    const bool header = fileKind == 0;
    int line = 0;
    const int begin = FindModuleLine(
        text, header ? compiler->InterfaceModuleBegin : compiler->ImplementModuleBegin,
        header ? compiler->InterfaceModuleBegin2 : compiler->ImplementModuleBegin2, moduleName,
        line);
    if (begin >= 0) {
        first = begin;
    }
    // The end is searched after the begin; without a begin, from the middle of the text.
    if (line >= static_cast<int>(text.size())) {
        line = static_cast<int>(text.size()) / 2;
    }
    const int end =
        FindModuleLine(text, compiler->ModuleEnd, compiler->ModuleEnd2, moduleName, line);
    if (end >= 0) {
        last = end;
    }
}

bool MapChangesToMethods(std::string_view moduleName, int fileKind,
                         std::vector<TFileChange>& changes, const TLines& newText,
                         const TLines& oldText, TMethodPositions& current,
                         TMethodPositions& previous, const TCompilerDesc* compiler) {
    int first = 0;
    int last = 0;
    FindModuleBounds(moduleName, fileKind, newText, compiler, first, last);
    const TMapping m{fileKind, newText, oldText, current, previous};
    for (auto index = changes.size(); index-- > 0;) {
        TFileChange& change = changes[index];
        const std::int64_t position = change.Position;
        if (position + change.Count <= first || position >= last) {
            change.State = 0;
            continue;
        }
        bool placed = false;
        switch (change.Kind) {
        case 0:
            placed = PlaceModified(changes, index, m);
            break;
        case 1:
            placed = PlaceAdded(change, m);
            break;
        case 2:
            placed = PlaceRemoved(change, m);
            break;
        default:
            throw std::runtime_error("Unknown change type");
        }
        if (!placed) {
            return false;
        }
    }
    return true;
}

int ApplyChanges(const TLines& newText, TLines& userText, int first,
                 const std::vector<TFileChange>& changes, int last) {
    int result = 0;
    for (auto index = changes.size(); index-- > 0;) {
        const TFileChange& change = changes[index];
        switch (change.State) {
        case 0:
            continue;
        case 1: {
            const bool internal = change.MethodType == 1;
            const int at = internal ? first : last;
            if (at < 0 || at > static_cast<int>(userText.size()) ||
                static_cast<std::size_t>(change.Position) + change.Count > newText.size()) {
                return 2;
            }
            const auto from = newText.begin() + change.Position;
            userText.insert(userText.begin() + at, from, from + change.Count);
            // Later methods go to the same point, above this one, so they keep their order;
            // the other bound must follow its line down.
            FollowEdit(internal ? last : first, at, 0, change.Count);
            if (change.Count > 0) {
                result = 1;
            }
            continue;
        }
        case 2:
        case 3: {
            const int at = FindLineBlock(change.OldLines, userText);
            if (at < 0) {
                return 2;
            }
            const auto begin = userText.begin() + at;
            userText.erase(begin, begin + static_cast<std::ptrdiff_t>(change.OldLines.size()));
            const std::size_t inserted = change.State == 3 ? change.NewLines.size() : 0;
            if (inserted > 0) {
                userText.insert(userText.begin() + at, change.NewLines.begin(),
                                change.NewLines.end());
            }
            FollowEdit(first, at, change.OldLines.size(), inserted);
            FollowEdit(last, at, change.OldLines.size(), inserted);
            result = 1;
            continue;
        }
        default:
            throw std::runtime_error("Internal error in ChTypeEx");
        }
    }
    return result;
}

int FindLineBlock(const TLines& block, const TLines& text) {
    if (block.empty()) {
        return -1;
    }
    const std::size_t n = block.size();
    for (std::size_t i = 0; i + n <= text.size(); ++i) {
        if (text[i] != block[0]) {
            continue;
        }
        bool same = true;
        for (std::size_t k = n; k-- > 1 && same;) {
            same = text[i + k] == block[k];
        }
        if (same) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace ds
