/*
 * Keeps messages as entries in groups, together with counters by status image and an index of the
 * groups by text. An added message gets its kind from the flags word, is counted, and then joins
 * the group that matches its text, owner path and key, or starts a new one. The deleting methods
 * lower the same counters and leave the index in step with the list, since lookups by text go
 * through that index. Changed groups get a new revision and the bound view is told through one
 * function, which a hold can delay. Groups live behind unique pointers, so the index and the
 * callers can hold plain pointers to them while the list is reordered, but not after a group is
 * erased.
 */
#include "projectui/error_list.h"

#include "foundation/ascii.h"
#include "foundation/text_utils.h"
#include "project/i_project_windows.h"
#include "project/program_options.h"
#include "project/project_std.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace ds {

IErrorOwnerTree::~IErrorOwnerTree() = default;
IErrorListView::~IErrorListView() = default;

namespace {

// Indexed by kind. Kinds 0 and 1 share a prefix and differ in their image alone; kind 4, a plain
// message, has none.
constexpr std::array<std::string_view, 6> ErrorKindPrefixes = {
    "ERROR: ", "ERROR: ", "Warning: ", "Hint: ", "", "INTERNAL ERROR: "};
// Indexed by kind like the prefixes. Internal errors (kind 5) share the image of kind 0, so
// counters and statuses treat the two alike.
constexpr std::array<int, 6> KindImages = {StatusError, StatusError2, StatusWarning,
                                           StatusHint,  StatusNone,   StatusError};
constexpr std::string_view OtherErrorsGroup = "Other errors:";

// The kinds whose image is StatusError. Kind 1 is left out: it counts as an error, but it neither
// moves its group forward nor goes ahead of other entries.
bool IsErrorKind(int kind) {
    return kind == 0 || kind == 5;
}

// An entry has one class, so the first flag found decides: with both mfChangeScript and
// mfTestScript set, the result is ScriptClassChange.
int ScriptClassOf(TMessageFlags flags) {
    if (flags & mfChangeScript) {
        return ScriptClassChange;
    }
    if (flags & mfTestScript) {
        return ScriptClassTest;
    }
    if (flags & mfTestScript2) {
        return ScriptClassTest2;
    }
    return ScriptClassNone;
}

// Entries of ScriptClassNone match no mask here, so a deletion by script class leaves them in
// place.
bool MaskSelectsClass(TMessageFlags mask, int scriptClass) {
    return ((mask & mfChangeScript) && scriptClass == ScriptClassChange) ||
           ((mask & mfTestScript) && scriptClass == ScriptClassTest) ||
           ((mask & mfTestScript2) && scriptClass == ScriptClassTest2);
}

// Any negative key stands for "no key", so two negative keys match whatever their values; other
// keys must be equal.
bool KeyMatches(int sought, int key) {
    return sought < 0 ? key < 0 : key == sought;
}

// Group and entry texts are kept to this many bytes: an entry names a value (a bean's name, a
// line of a file), it does not carry megabytes of it into the window and the protocol. The cut
// is made wherever a text comes in, so that a long text finds its entry again.
constexpr std::size_t EntryTextLimit = 512;

std::string ShownEntryText(std::string_view text) {
    return TextExcerpt(text, EntryTextLimit);
}

// The stored text is the given one as the list keeps it.
bool SameShownText(const std::string& stored, std::string_view given) {
    // A given text within the limit is compared as it is, which spares building a string for it; a
    // longer one must be cut first, because the stored text was cut when it came in.
    return given.size() <= EntryTextLimit ? stored == given : stored == ShownEntryText(given);
}

} // namespace

std::string_view ErrorKindPrefix(int kind) {
    assert(kind >= 0 && kind < 6 && "entry kinds are 0 to 5");
    return ErrorKindPrefixes[static_cast<std::size_t>(kind)];
}

// Folds the three error kinds into counter 0; a negative result tells AddMessage to leave the Code
// Generation window alone.
int GenerationCounterOf(int kind) noexcept {
    switch (kind) {
    case 0:
    case 1:
    case 5:
        return 0;
    case 2:
    case 3:
        return kind;
    default:
        return -1;
    }
}

// The table's order is the precedence, not the numeric order of the kinds: mfWarning with mfHint
// gives 2, and mfInternal with any other bit gives 5.
int DecisiveKind(TMessageFlags flags) noexcept {
    static constexpr std::array<std::pair<TMessageFlags, int>, 6> order = {{{mfInternal, 5},
                                                                            {mfError, 0},
                                                                            {mfError2, 1},
                                                                            {mfWarning, 2},
                                                                            {mfHint, 3},
                                                                            {mfMessage, 4}}};
    for (const auto& [bit, kind] : order) {
        if (flags & bit) {
            return kind;
        }
    }
    return -1;
}

// Ranks the images from StatusNone through StatusHint, StatusWarning and StatusError2 to
// StatusError. Callers start from StatusNone and fold in each kept entry: a hint, then a warning,
// then a hint ends at StatusWarning. An image not named in the cases counts as StatusError.
int WorseStatus(int current, int image) noexcept {
    switch (image) {
    case StatusWarning:
        return current == StatusNone || current == StatusHint ? StatusWarning : current;
    case StatusError2:
        return current == StatusWarning || current == StatusNone || current == StatusHint
                   ? StatusError2
                   : current;
    case StatusHint:
        return current == StatusNone ? StatusHint : current;
    case StatusNone:
        return current;
    default:
        return StatusError;
    }
}

// No owner, no bound tree and an owner without a tree item all give nullopt. Two such results
// compare equal, so these messages can share a group of the same text.
std::optional<std::string> TErrorList::OwnerPath(const IErrorOwner* owner) const {
    if (owner == nullptr || m_tree == nullptr) {
        return std::nullopt;
    }
    return m_tree->NodePath(*owner);
}

// Returns a reference so that the same mapping serves raising and lowering; an entry must be taken
// off with the image it was counted with. StatusError and StatusError2 both fall to the error
// counter.
int& TErrorList::CounterOf(int image) noexcept {
    switch (image) {
    case StatusWarning:
        return m_warningCount;
    case StatusHint:
        return m_hintCount;
    case StatusNone:
        return m_messageCount;
    default:
        return m_errorCount;
    }
}

void TErrorList::Notify() {
    if (m_holdLevel > 0) {
        m_changedWhileHeld = true;
        return;
    }
    if (m_view != nullptr) {
        m_view->EntriesChanged();
    }
}

// Holds are counted: after two holds the first release leaves the level at 1 and tells nothing,
// and the second one notifies if something changed. Requests for counters and for showing the
// window do not pass through the hold.
void TErrorList::HoldEntries(bool hold) {
    if (hold) {
        ++m_holdLevel;
        return;
    }
    assert(m_holdLevel > 0 && "a release without a hold");
    if (--m_holdLevel > 0 || !m_changedWhileHeld) {
        return;
    }
    // The level is 0 at this point, so Notify reaches the view instead of setting the flag again.
    m_changedWhileHeld = false;
    Notify();
}

void TErrorList::AddMessage(TMessageFlags flags, std::string_view group, std::string_view text,
                            IErrorOwner* owner, bool quiet) {
    const std::optional<int> ownerItem =
        owner != nullptr && m_tree != nullptr ? m_tree->NodeImage(*owner) : std::nullopt;
    const bool ownerEnabled = owner != nullptr && owner->ErrorOwnerEnabled();
    const bool markOwner = ownerItem.has_value() && ownerEnabled;
    if (m_closing) {
        return;
    }
    // A flags word without a kind is the caller's slip: the tests stop at it, and the program
    // keeps the entry as an error rather than lose it and end the run that reports it.
    assert(DecisiveKind(flags) >= 0 && "an entry's flags name its kind");
    if (DecisiveKind(flags) < 0) {
        flags |= mfError;
    }
    const int kind = DecisiveKind(flags);
    // The append wish affects just the place of an error's group, so it is read into a variable
    // and taken out of the flags.
    const bool append = (flags & mfAppendGroup) != 0;
    flags &= ~mfAppendGroup;
    // Ends before any counter is touched, so a dropped message leaves no trace in the list or its
    // counters.
    if ((flags & mfDrop) || m_displayLevel < 0) {
        return;
    }
    // Plain messages are neither limited nor counted in the limit.
    if (kind != 4 && m_errorCount + m_warningCount + m_hintCount > ErrorEntryLimit) {
        return;
    }
    const int image = KindImages[static_cast<std::size_t>(kind)];
    // Counted before the search for a duplicate; the duplicate branch below has to take this back.
    ++CounterOf(image);
    // Internal errors are counted for code generation even without mfGeneration; plain messages
    // get -1 and are not.
    const int generationCounter =
        (flags & mfGeneration) || kind == 5 ? GenerationCounterOf(kind) : -1;
    // The decision is kept in a variable so that a duplicate takes back exactly what was counted
    // here.
    const bool generationCounted = generationCounter >= 0 && ProgramOptions().ShowGenProgress &&
                                   GenProgressWindow().IsVisible();
    if (generationCounted) {
        GenProgressWindow().CountMessage(generationCounter, 1);
    }
    RequestCountersUpdate(false);

    const std::string groupText = ShownEntryText(group.empty() ? OtherErrorsGroup : group);
    // Tool and generation messages are grouped by their fixed keys, tool first; others take the
    // icon of the owner's tree item, so an owner whose icon has changed since gets a new group
    // under the same text.
    const int key = (flags & mfTool)         ? ToolGroupKey
                    : (flags & mfGeneration) ? GenerationGroupKey
                                             : ownerItem.value_or(-1);
    const std::optional<std::string> ownerPath = OwnerPath(owner);

    std::size_t lastError = 0; // position after the last error group seen before the match
    std::size_t found = m_groups.size();
    // A text missing from the index has no group, so the walk is skipped. The position in
    // lastError then stays 0, which does no harm because it is used only when a group was found.
    const bool textKnown = m_groupsByText.count(groupText) != 0;
    for (std::size_t i = 0; textKnown && i < m_groups.size(); ++i) {
        const TErrorGroup& g = *m_groups[i];
        if (g.text == groupText && g.ownerPath == ownerPath && KeyMatches(key, g.key)) {
            found = i;
            break;
        }
        if (g.status == StatusError) {
            lastError = i + 1;
        }
    }

    std::string entryText{ErrorKindPrefix(kind)};
    // One byte beyond the limit is copied so that an over-long text still exceeds it and is cut,
    // even behind the empty prefix of kind 4, without copying all of a huge text.
    entryText += text.substr(0, EntryTextLimit + 1);
    entryText = ShownEntryText(entryText);
    TErrorGroup* target = nullptr;
    if (found == m_groups.size()) {
        auto created = std::make_unique<TErrorGroup>();
        created->text = groupText;
        created->ownerPath = ownerPath;
        created->status = image;
        created->key = key;
        // The plain pointer stays valid after the move into the list, because the move passes on
        // ownership and leaves the group where it is in memory.
        target = created.get();
        // Error groups enter at the front, so the newest stands first, unless the caller asked to
        // append; all other groups go to the end.
        const auto at = IsErrorKind(kind) && !append ? m_groups.begin() : m_groups.end();
        m_groups.insert(at, std::move(created));
        IndexGroup(*target);
        if (markOwner) {
            owner->SetErrorStatusImage(target->status);
        }
    } else {
        target = m_groups[found].get();
        // Only the text is compared, prefix included: the same message as kind 0 and as kind 1 is
        // one entry, while as a warning it is another.
        const bool duplicate =
            std::any_of(target->entries.begin(), target->entries.end(),
                        [&](const TErrorEntry& e) { return e.text == entryText; });
        if (duplicate) {
            --CounterOf(image);
            if (generationCounted) {
                GenProgressWindow().CountMessage(generationCounter, -1);
            }
            return;
        }
        // The group turns into an error group here. It moves up to just behind the last error
        // group before it: with two error groups at 0 and 1 and this one at 3, lastError is 2 and
        // the group lands at 2. Since lastError is smaller than found, erasing first does not
        // shift the target position.
        if (IsErrorKind(kind) && target->status != StatusError) {
            if (!append && found > lastError) {
                auto moved = std::move(m_groups[found]);
                m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(found));
                m_groups.insert(m_groups.begin() + static_cast<std::ptrdiff_t>(lastError),
                                std::move(moved));
            }
            target->status = StatusError;
            if (markOwner) {
                owner->SetErrorStatusImage(StatusError);
            }
        }
    }

    // Errors go behind the errors already at the head of the group and before its first other
    // entry, so they stay in order of arrival; other kinds go to the end.
    auto at = target->entries.end();
    if (IsErrorKind(kind) && !target->entries.empty()) {
        at = std::find_if(target->entries.begin(), target->entries.end(),
                          [](const TErrorEntry& e) { return e.image != StatusError; });
    }
    target->entries.insert(at, TErrorEntry{std::move(entryText), image, ScriptClassOf(flags)});
    if (target->status == StatusError) {
        target->expanded = true;
    }
    Touch(*target);
    Notify();
    // Internal errors ask for the window even when the caller wanted quiet.
    if (m_view != nullptr && (!quiet || kind == 5)) {
        m_view->ShowRequested();
    }
}

void TErrorList::ForgetCounts(const TErrorGroup& group) noexcept {
    for (const TErrorEntry& e : group.entries) {
        --CounterOf(e.image);
    }
}

// The counters come first, because the entries they are lowered by are destroyed with the group.
// The reference is dead afterwards.
void TErrorList::RemoveGroup(TErrorGroup& group) {
    ForgetCounts(group);
    EraseGroup(group);
}

void TErrorList::EraseGroup(TErrorGroup& group) {
    // The index must let go first: it finds the group by its text and holds a plain pointer that
    // would dangle after the erase. The group must still be listed, as its position is looked up
    // for the erase.
    UnindexGroup(group);
    m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(FindGroup(&group)));
}

void TErrorList::IndexGroup(TErrorGroup& group) {
    m_groupsByText[group.text].push_back(&group);
}

// Looks under the group's present text, so it has to run before that text is changed. Emptied
// slots are removed, so that a text found in the index means a group exists, as AddMessage relies
// on.
void TErrorList::UnindexGroup(const TErrorGroup& group) {
    const auto known = m_groupsByText.find(group.text);
    if (known == m_groupsByText.end()) {
        return;
    }
    std::erase(known->second, &group);
    if (known->second.empty()) {
        m_groupsByText.erase(known);
    }
}

// Returns a copy of the pointers, so callers can erase or rename groups while they walk the
// result, though that changes the index.
std::vector<TErrorGroup*> TErrorList::GroupsOfText(std::string_view text) const {
    // As SameShownText compares: a long text stands for its shown excerpt.
    const auto known = m_groupsByText.find(text.size() <= EntryTextLimit ? std::string(text)
                                                                         : ShownEntryText(text));
    if (known == m_groupsByText.end()) {
        return {};
    }
    if (known->second.size() == 1) {
        return known->second;
    }
    // The index keeps groups in the order they were indexed, which differs from the list's order
    // once groups enter at the front or move; sorting by position restores it.
    std::vector<std::pair<std::size_t, TErrorGroup*>> placed;
    for (TErrorGroup* group : known->second) {
        placed.emplace_back(FindGroup(group), group);
    }
    std::sort(placed.begin(), placed.end());
    std::vector<TErrorGroup*> groups;
    for (const auto& [place, group] : placed) {
        groups.push_back(group);
    }
    return groups;
}

// After true the group is destroyed, so the caller must not touch it again; after false the next
// entry has moved to the same index.
bool TErrorList::RemoveEntry(TErrorGroup& group, std::size_t entryIndex) {
    auto& entries = group.entries;
    --CounterOf(entries[entryIndex].image);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(entryIndex));
    if (!entries.empty()) {
        return false;
    }
    EraseGroup(group);
    return true;
}

std::size_t TErrorList::FindGroup(const TErrorGroup* group) const noexcept {
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].get() == group) {
            return i;
        }
    }
    return m_groups.size();
}

// Folds the images of the kept entries into worst, which the caller carries from group to group.
// The group is expanded and marked changed even when no entry goes.
bool TErrorList::DropSelectedEntries(TErrorGroup& g, TMessageFlags mask, int& worst) {
    g.expanded = true;
    Touch(g);
    // The kept entries close up in one pass: erasing each dropped one at once moved every later
    // entry for each, and a re-check of many beans drops one entry of each from a shared group.
    std::size_t kept = 0;
    for (std::size_t e = 0; e < g.entries.size(); ++e) {
        TErrorEntry& entry = g.entries[e];
        // With mfError in the mask every entry is dropped; otherwise the script class decides. For
        // classes Change, None, Test and a mask of mfChangeScript, the last two move to places 0
        // and 1 and the tail from 2 is erased.
        if (!(mask & mfError) && !MaskSelectsClass(mask, entry.scriptClass)) {
            worst = WorseStatus(worst, entry.image);
            if (kept != e) {
                g.entries[kept] = std::move(entry);
            }
            ++kept;
            continue;
        }
        --CounterOf(entry.image);
    }
    // A group that was already empty on entry is not reported as gone, because nothing was removed
    // from it.
    const bool removed = kept < g.entries.size();
    g.entries.erase(g.entries.begin() + static_cast<std::ptrdiff_t>(kept), g.entries.end());
    // A group goes when its last entry was deleted, as RemoveEntry does.
    return removed && g.entries.empty();
}

int TErrorList::DeleteMessages(TMessageFlags mask, std::string_view group) {
    int worst = StatusNone;
    // The last group entered, which takes the worst status of the entries kept; none when it
    // went.
    TErrorGroup* lastEntered = nullptr;
    // Without the tool, generation and error bits no whole group can be chosen, so the index is
    // enough and the walk over the list is spared.
    if (!group.empty() && (mask & (mfTool | mfGeneration | mfError)) == 0) {
        // Only the named group's entries can go: its groups alone are entered, from the last.
        const std::vector<TErrorGroup*> groups =
            (mask & mfScriptClasses) ? GroupsOfText(group) : std::vector<TErrorGroup*>();
        for (auto at = groups.rbegin(); at != groups.rend(); ++at) {
            TErrorGroup& g = **at;
            const bool goes = DropSelectedEntries(g, mask, worst);
            // The walk runs backwards, so its first group is the last one in the list; if that one
            // goes, no other takes its place as lastEntered.
            if (at == groups.rbegin()) {
                lastEntered = goes ? nullptr : &g;
            }
            if (goes) {
                EraseGroup(g);
            }
        }
    } else {
        DeleteFromEveryGroup(mask, group, worst, lastEntered);
    }
    // lastEntered is a group still listed: both ways above forget one that went.
    if (worst != StatusNone && !group.empty() && lastEntered != nullptr) {
        lastEntered->status = worst;
        Touch(*lastEntered);
    }
    Notify();
    RequestCountersUpdate(false);
    return worst;
}

void TErrorList::DeleteFromEveryGroup(TMessageFlags mask, std::string_view group, int& worst,
                                      TErrorGroup*& lastEntered) {
    // The groups that go leave together at the end: erasing each at once moved every later
    // group for each one, and a re-check deletes the group of every bean.
    std::vector<bool> gone(m_groups.size(), false);
    std::size_t lastEnteredAt = 0;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        TErrorGroup& g = *m_groups[i];
        // A script class bit with a matching or empty group text takes this way for any key, tool
        // and generation groups included; the whole-group rules below apply to the rest.
        const bool entered =
            (mask & mfScriptClasses) && (group.empty() || SameShownText(g.text, group));
        if (entered) {
            lastEntered = &g;
            lastEnteredAt = i;
            gone[i] = DropSelectedEntries(g, mask, worst);
            continue;
        }
        // The group text narrows down tool groups only: mfGeneration and mfError select their
        // groups whatever their text.
        bool remove = false;
        if (g.key == ToolGroupKey) {
            remove = (mask & mfTool) && (group.empty() || SameText(g.text, ShownEntryText(group)));
        } else if (g.key == GenerationGroupKey) {
            remove = (mask & mfGeneration) != 0;
        } else {
            remove = (mask & mfError) != 0;
        }
        if (remove) {
            // Entered groups had their counters lowered entry by entry in DropSelectedEntries, so
            // only groups removed whole are taken off here.
            ForgetCounts(g);
            gone[i] = true;
        }
    }
    // A separate pass before the closing up, since moving a kept group into the place of a gone
    // one destroys the latter, and its text is needed to find it in the index.
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        if (gone[i]) {
            UnindexGroup(*m_groups[i]);
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        if (!gone[i]) {
            if (kept != i) {
                m_groups[kept] = std::move(m_groups[i]);
            }
            ++kept;
        }
    }
    // The positions in gone are those from before the closing up. The pointer is cleared because
    // its group is destroyed by now or will be by the resize; the null test also keeps an empty
    // list from reading gone.
    if (lastEntered != nullptr && gone[lastEnteredAt]) {
        lastEntered = nullptr;
    }
    m_groups.resize(kept);
}

int TErrorList::DeleteOwnerMessages(std::string_view group, std::string_view text,
                                    bool keepChangeScript, bool keepTestScript,
                                    IErrorOwner* owner) {
    const std::optional<std::string> ownerPath = OwnerPath(owner);
    int worst = StatusNone;
    bool removed = false;
    // The groups of the text, in list order.
    for (TErrorGroup* const entered : GroupsOfText(group)) {
        TErrorGroup& g = *entered;
        // Generation groups are left alone even when text and owner match.
        if (g.key == GenerationGroupKey || g.ownerPath != ownerPath) {
            continue;
        }
        Touch(g);
        // The shortcut for a group that goes whole. The text is compared with the stored entry, so
        // it must carry the prefix of its kind, such as "Warning: ".
        const bool wholeGroup = !keepChangeScript && !keepTestScript &&
                                (text.empty() || (g.entries.size() == 1 &&
                                                  SameShownText(g.entries.front().text, text)));
        if (wholeGroup) {
            RemoveGroup(g);
            removed = true;
            continue;
        }
        bool groupGone = false;
        std::size_t e = 0;
        while (e < g.entries.size()) {
            const TErrorEntry& entry = g.entries[e];
            // An entry stays when a text is given and differs, or when its script class is to be
            // kept; with an empty text the class alone decides.
            const bool kept = (!text.empty() && !SameShownText(entry.text, text)) ||
                              (keepChangeScript && entry.scriptClass == ScriptClassChange) ||
                              (keepTestScript && entry.scriptClass == ScriptClassTest);
            if (kept) {
                worst = WorseStatus(worst, entry.image);
                ++e;
                continue;
            }
            // The index is not advanced after a removal, because the next entry has moved into
            // this place. When the last entry went, the group went with it, so the loop must end
            // without reading it.
            removed = true;
            if (RemoveEntry(g, e)) {
                groupGone = true;
                break;
            }
        }
        if (groupGone) {
            continue;
        }
        g.status = worst;
    }
    if (removed) {
        Notify();
        RequestCountersUpdate(false);
    }
    return worst;
}

void TErrorList::RenameGroup(IErrorOwner* owner, std::string_view oldGroup,
                             std::string_view newGroup) {
    const std::optional<std::string> ownerPath = OwnerPath(owner);
    bool removed = false;
    for (TErrorGroup* const entered : GroupsOfText(oldGroup)) {
        TErrorGroup& g = *entered;
        if (g.ownerPath != ownerPath) {
            continue;
        }
        // An empty new name deletes the owner's groups of the old name.
        if (newGroup.empty()) {
            RemoveGroup(g);
            removed = true;
            continue;
        }
        // The index must be left under the old text and entered under the new one; changing the
        // text first would leave a stale pointer under the old text.
        UnindexGroup(g);
        g.text = ShownEntryText(newGroup);
        IndexGroup(g);
        Touch(g);
    }
    Notify();
    if (removed) {
        RequestCountersUpdate(false);
    }
}

void TErrorList::RequestCountersUpdate(bool bringToFront) {
    if (m_view == nullptr) {
        return;
    }
    // The view is asked to refresh even when raising is suppressed; just the wish to come forward
    // is dropped.
    m_view->CountersUpdateRequested(bringToFront && !m_noRaise);
}

// Disabling nests: after two calls the level is -2 and two enabling calls are needed. A surplus
// enabling call stays at 0, so it cannot outweigh a later disabling one.
void TErrorList::EnableDisplay(bool enable) noexcept {
    if (!enable) {
        --m_displayLevel;
        return;
    }
    m_displayLevel = std::min(0, m_displayLevel + 1);
}

bool TErrorList::CopyLines(std::vector<std::string>& lines) const {
    for (const auto& g : m_groups) {
        lines.push_back("+" + g->text);
        for (const TErrorEntry& e : g->entries) {
            lines.push_back("  +" + e.text);
        }
    }
    // The result tells about the list, not about lines, which may already hold text from the
    // caller.
    return !m_groups.empty();
}

} // namespace ds
