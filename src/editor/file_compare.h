#pragma once
// Line matching of two texts for the editor's side-by-side compare: which lines correspond,
// which are inserted or changed, which characters of a changed line differ, and where the next
// or previous difference lies. Pure text work; the window draws what it answers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// Result of aligning the characters of two lines: counts, or nullopt when too different.
struct TCharAlignment {
    int unmatched = 0;
    int blocks = 0;
};

// Aligns the characters of a and b. mapA gets a.size()+1 entries, mapB b.size()+1 (1-based;
// entry 0 stays 0): the position of the corresponding character of the other line, or for an
// unmatched character the position just before its block there. Nullopt for "too different".
[[nodiscard]] std::optional<TCharAlignment>
AlignChars(std::string_view a, std::string_view b, std::vector<int>& mapB, std::vector<int>& mapA);

inline constexpr int FarLineDistance = 1073741823;
// Lower is more similar: 0 for two empty lines, FarLineDistance when they cannot be aligned.
[[nodiscard]] int LineDistance(std::string_view a, std::string_view b);

// How one line of a compared text is drawn.
enum class TDiffLineKind { Equal, Inserted, Changed };

struct TDiffLine {
    TDiffLineKind kind = TDiffLineKind::Equal;
    // For a changed line: one flag per byte, true where the character differs.
    std::vector<bool> changedChars;
};

enum class TCompareSide { Left, Right };

// The comparison of two texts; made once, asked while the window draws and scrolls.
class TFileCompare final {
public:
    static constexpr std::string_view TooDifferentText =
        "Files are too different. Compare-by-content failed.";

    TFileCompare(std::vector<std::string> left, std::vector<std::string> right);

    // Empty when the comparison succeeded, else the message for the user (every line then
    // shows as inserted).
    [[nodiscard]] const std::string& Error() const noexcept { return m_error; }
    [[nodiscard]] bool Succeeded() const noexcept { return m_error.empty(); }

    // The corresponding (or neighbouring) line of the other text; -1 for none.
    [[nodiscard]] int Partner(TCompareSide side, int line) const;
    [[nodiscard]] bool Matched(TCompareSide side, int line) const;
    [[nodiscard]] TDiffLine LineState(TCompareSide side, int line) const;
    // The column in the partner line that corresponds to column col (0-based) of this line.
    [[nodiscard]] int PartnerColumn(TCompareSide side, int line, int col) const;
    // The line of the next (or previous) difference from the caret line, or nullopt.
    [[nodiscard]] std::optional<int> FindDifference(TCompareSide side, int caretLine,
                                                    bool backwards) const;

    // The line objects as the matching left them (tests read them).
    [[nodiscard]] const std::vector<int>& LeftObjects() const noexcept { return m_leftObj; }
    [[nodiscard]] const std::vector<int>& RightObjects() const noexcept { return m_rightObj; }

private:
    bool CompareLines();
    void AlignBlock(int i0, int nLeft, int j0, int nRight);
    void MarkInserted(int i0, int nLeft, int j0, int nRight);
    [[nodiscard]] bool SameLine(int i, int j) const;

    std::vector<std::string> m_left, m_right;
    std::vector<std::string> m_leftTrim, m_rightTrim;
    std::vector<int> m_leftObj, m_rightObj;
    std::string m_error;
};

} // namespace ds
