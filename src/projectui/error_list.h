#pragma once
// The entries of the Errors window as a model: groups of entries with their status images,
// counters of errors, warnings and hints, the entry limit, duplicates and the deletion masks.
// It exists without any window; a window binds to it as its view and only displays it.

#include "foundation/i_error_report.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ds {

// Where the owner of an entry stands in the project tree. The project tree implements it; without
// one, entries have no owner path and owners get no status image.
class IErrorOwnerTree {
public:
    virtual ~IErrorOwnerTree();
    // The node path of the owner's tree item, or nullopt when the owner has no item.
    [[nodiscard]] virtual std::optional<std::string> NodePath(const IErrorOwner& owner) const = 0;
    // The icon index of the owner's tree item, or nullopt when the owner has no item.
    [[nodiscard]] virtual std::optional<int> NodeImage(const IErrorOwner& owner) const = 0;
};

// What the list asks of the window that displays it. Every call comes after the list changed.
class IErrorListView {
public:
    virtual ~IErrorListView();
    // Groups or entries were added, removed, renamed, moved or re-marked.
    virtual void EntriesChanged() = 0;
    // The caption and counters are to be refreshed, once per burst of calls.
    virtual void CountersUpdateRequested(bool bringToFront) = 0;
    // A new entry wants the window shown.
    virtual void ShowRequested() = 0;
};

// Icons of the group keys.
inline constexpr int ToolGroupKey = 30;
inline constexpr int GenerationGroupKey = 31;
// Script classes of an entry.
inline constexpr int ScriptClassNone = -1;
inline constexpr int ScriptClassChange = -23;
inline constexpr int ScriptClassTest = -22;
inline constexpr int ScriptClassTest2 = -21;

inline constexpr int ErrorEntryLimit = 8192;

struct TErrorEntry {
    std::string text; // prefix of its kind followed by the message
    int image = StatusNone;
    int scriptClass = ScriptClassNone;
};

struct TErrorGroup {
    std::string text;
    std::optional<std::string> ownerPath;
    int key = -1; // ToolGroupKey, GenerationGroupKey, the owner's tree icon, or -1
    int status = StatusNone;
    bool expanded = false;
    std::vector<TErrorEntry> entries;
    // Raised by the list at each change of the group (text, status, expansion or entries), so
    // that a window redraws only the groups that changed since it last showed them.
    std::uint64_t revision = 0;
};

// Prefix of the entries of kinds 0 to 5.
[[nodiscard]] std::string_view ErrorKindPrefix(int kind);
// The kind (0 to 5) that decides a flags word: the first of 0x20, 0x01, 0x02, 0x04, 0x08, 0x10;
// -1 when none is present.
[[nodiscard]] int DecisiveKind(TMessageFlags flags) noexcept;
// The worst of a running status and one entry's icon.
[[nodiscard]] int WorseStatus(int current, int image) noexcept;

// The Code Generation window's counter of an entry kind: 0 for errors (kinds 0, 1 and 5), 2 for
// warnings, 3 for hints; -1 for plain messages, which it does not count.
[[nodiscard]] int GenerationCounterOf(int kind) noexcept;

// One list serves the whole program: the global status record owns it and every project's
// adapter reports into it, so the counters cover every open project.
class TErrorList final {
public:
    TErrorList() = default;
    TErrorList(const TErrorList&) = delete;
    TErrorList& operator=(const TErrorList&) = delete;

    void SetView(IErrorListView* view) noexcept { m_view = view; }
    [[nodiscard]] IErrorListView* View() const noexcept { return m_view; }
    void SetOwnerTree(IErrorOwnerTree* tree) noexcept { m_tree = tree; }

    // Adds one entry. A flags word without a kind bit is a programming error (asserted); the
    // entry is then an error. quiet keeps the window hidden (internal errors show it all the
    // same). An error, warning or hint of code generation (or an internal error) is counted in
    // the Code Generation window too while it shows a run's progress, whether or not the Errors
    // window exists.
    void AddMessage(TMessageFlags flags, std::string_view group, std::string_view text,
                    IErrorOwner* owner, bool quiet = false);
    int DeleteMessages(TMessageFlags mask, std::string_view group);
    int DeleteOwnerMessages(std::string_view group, std::string_view text, bool keepChangeScript,
                            bool keepTestScript, IErrorOwner* owner);
    void RenameGroup(IErrorOwner* owner, std::string_view oldGroup, std::string_view newGroup);
    void RequestCountersUpdate(bool bringToFront);

    void EnableDisplay(bool enable) noexcept;
    [[nodiscard]] bool DisplayEnabled() const noexcept { return m_displayLevel >= 0; }
    // While closing, every added message is ignored.
    void SetClosing(bool closing) noexcept { m_closing = closing; }
    // While set, a counters update never brings the window forward.
    void SetNoRaise(bool noRaise) noexcept { m_noRaise = noRaise; }
    // While held (holds nest), the window is not told of changed entries, so that it does not
    // show a state in between; the last release tells it once when anything changed meanwhile.
    void HoldEntries(bool hold);

    [[nodiscard]] int ErrorCount() const noexcept { return m_errorCount; }
    [[nodiscard]] int WarningCount() const noexcept { return m_warningCount; }
    [[nodiscard]] int HintCount() const noexcept { return m_hintCount; }
    [[nodiscard]] int MessageCount() const noexcept { return m_messageCount; }

    // A deque: error groups enter at the front, one for each bean in error.
    using TGroups = std::deque<std::unique_ptr<TErrorGroup>>;
    [[nodiscard]] const TGroups& Groups() const noexcept { return m_groups; }
    // Appends the listing ("+group", "  +entry"); true when the list was not empty.
    bool CopyLines(std::vector<std::string>& lines) const;

private:
    [[nodiscard]] std::optional<std::string> OwnerPath(const IErrorOwner* owner) const;
    [[nodiscard]] int& CounterOf(int image) noexcept;
    // Removes a group with its entries, lowering the counters.
    void RemoveGroup(TErrorGroup& group);
    // Takes the group out of the list and of the index by text; the counters stay.
    void EraseGroup(TErrorGroup& group);
    void IndexGroup(TErrorGroup& group);
    void UnindexGroup(const TErrorGroup& group);
    // The groups shown under the text, in list order. A group's place is looked for only among
    // several: a re-check asks for every bean's group, one each, among as many groups.
    [[nodiscard]] std::vector<TErrorGroup*> GroupsOfText(std::string_view text) const;
    // Deletes the group's entries that mask selects, as DeleteMessages does to a group it
    // enters; true when the group lost entries and has none left.
    bool DropSelectedEntries(TErrorGroup& group, TMessageFlags mask, int& worst);
    // DeleteMessages over every group: the entries mask selects in the groups it enters, and
    // the whole groups of the kinds it names; lastEntered is the last group entered that stays.
    void DeleteFromEveryGroup(TMessageFlags mask, std::string_view group, int& worst,
                              TErrorGroup*& lastEntered);
    // Takes the group's entries off the counters, before the group goes.
    void ForgetCounts(const TErrorGroup& group) noexcept;
    // Removes one entry; removes its group too when it was the last one (returns true then).
    bool RemoveEntry(TErrorGroup& group, std::size_t entryIndex);
    std::size_t FindGroup(const TErrorGroup* group) const noexcept;
    void Notify();
    // Marks the group changed.
    void Touch(TErrorGroup& group) noexcept { group.revision = ++m_revision; }

    TGroups m_groups;
    // The groups by their text: a re-check deletes and adds the entries of every bean's group,
    // and a walk over all groups for each made it quadratic in the beans.
    std::unordered_map<std::string, std::vector<TErrorGroup*>> m_groupsByText;
    IErrorListView* m_view = nullptr;
    IErrorOwnerTree* m_tree = nullptr;
    std::uint64_t m_revision = 0;
    int m_displayLevel = 0;
    int m_holdLevel = 0;
    bool m_changedWhileHeld = false;
    int m_errorCount = 0;
    int m_warningCount = 0;
    int m_hintCount = 0;
    int m_messageCount = 0;
    bool m_closing = false;
    bool m_noRaise = false;
};

} // namespace ds
