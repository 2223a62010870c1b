#include "foundation/name_registry.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/english_string_list.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "foundation/sectioned_text.h"
#include "platform/file_system.h"
#include "platform/known_contents.h"
#include "platform/path_resolver.h"
#include "platform/unique_file.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace ds {

INameHolder::~INameHolder() = default;

namespace {

INameHolder* HolderAt(const TEnglishStringList& list, int index) {
    return static_cast<INameHolder*>(list.Objects(index));
}

void* AsObject(INameHolder* item) {
    return static_cast<void*>(item);
}

// Whether more than one entry carries the name: what a clash needs at least, found without
// counting the holders (a walk over each of them and its assignment).
bool HeldMoreThanOnce(const TEnglishStringList& list, std::string_view name) {
    const auto [first, end] = list.EqualRange(name);
    return end - first > 1;
}

// When each holder of a record's event names entered its entry, by a count that rises with each
// entry: a new entry goes first in its name's run (Find answers a run's first entry), so along a
// run the counts fall and a holder's entry is found by halving. Copies of one bean all hold one
// name, and each re-entry of a copy's name walked the run for it. While the registry alone has
// changed the list since it was last empty, the table knows every entry: a holder it does not
// know holds none. A change made past the registry leaves the walk to find entries until the
// list is emptied; so does a holder that ever held two entries at once, until it holds none.
class TEntryOrder {
public:
    // The holder's entry, or -1; nullopt when the table cannot tell.
    [[nodiscard]] std::optional<int> Find(const TEnglishStringList& list, int first, int end,
                                          const INameHolder* item) {
        if (!Knows(list)) {
            return std::nullopt;
        }
        const auto own = m_held.find(item);
        if (own == m_held.end()) {
            return -1;
        }
        if (own->second.several) {
            return std::nullopt;
        }
        int low = first;
        int high = end;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            const INameHolder* const holder = HolderAt(list, middle);
            if (holder == item) {
                return middle;
            }
            const auto at = m_held.find(holder);
            if (at == m_held.end() || at->second.several) {
                return std::nullopt;
            }
            if (at->second.entered > own->second.entered) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return -1;
    }

    // Whether the list changed only through the registry since it was last empty: asked right
    // before the registry changes it, and handed to Entered or Left right after.
    [[nodiscard]] bool Knows(const TEnglishStringList& list) {
        if (list.Empty()) {
            m_held.clear();
            m_tainted = false;
            m_version = list.Version();
        }
        return !m_tainted && m_version == list.Version();
    }

    // After the registry added the holder's entry to the list.
    void Entered(const TEnglishStringList& list, const INameHolder* item, bool known) {
        THeld& held = m_held[item];
        held.entered = ++m_entered;
        held.several = held.several || held.entries > 0;
        ++held.entries;
        Settle(list, known);
    }

    // After the registry took one entry (or, with all, every entry) of the holder out of the list.
    void Left(const TEnglishStringList& list, const INameHolder* item, bool known, bool all) {
        if (const auto it = m_held.find(item);
            it != m_held.end() && (all || --it->second.entries <= 0)) {
            m_held.erase(it);
        }
        Settle(list, known);
    }

private:
    struct THeld {
        std::uint64_t entered = 0;
        int entries = 0;
        bool several = false;
    };

    void Settle(const TEnglishStringList& list, bool known) {
        m_tainted = !known;
        m_version = list.Version();
    }

    std::uint64_t m_entered = 0;
    std::uint64_t m_version = 0;
    bool m_tainted = false;
    std::unordered_map<const INameHolder*, THeld> m_held;
};

std::map<const TKS_Sts*, TEntryOrder>& EventEntryOrders() {
    static std::map<const TKS_Sts*, TEntryOrder> orders;
    return orders;
}

int EntryOf(const TEnglishStringList& list, std::string_view name, const INameHolder* item,
            TEntryOrder* order = nullptr) {
    const auto [first, end] = list.EqualRange(name);
    if (order != nullptr) {
        if (const std::optional<int> at = order->Find(list, first, end, item)) {
            return *at;
        }
    }
    // From both ends at once: a holder enters a run first, and the project's walks over its
    // beans meet them from the oldest, whose entries lie last. A holder holds a name once.
    for (int low = first, high = end - 1; low <= high; ++low, --high) {
        if (HolderAt(list, low) == item) {
            return low;
        }
        if (HolderAt(list, high) == item) {
            return high;
        }
    }
    return -1;
}

// The names waiting for their recheck while a TNameRecheckDeferral lives, by record: the list
// (event or signal names) and the name, each once, in the order asked. Main thread only, as
// the records are.
struct TDeferredNames {
    int depth = 0;
    std::vector<std::pair<const TEnglishStringList*, std::string>> names;
    // The same pairs, to find one without a walk along the names of a long read.
    std::set<std::pair<const TEnglishStringList*, std::string>> known;
};

std::map<const TKS_Sts*, TDeferredNames>& DeferredRechecks() {
    static std::map<const TKS_Sts*, TDeferredNames> deferred;
    return deferred;
}

// Every holder of the name except one runs its check again.
void RecheckNow(const TEnglishStringList& list, std::string_view name, const INameHolder* except) {
    // Collected first: a holder's check may change the lists.
    std::vector<INameHolder*> holders;
    const auto [first, end] = list.EqualRange(name);
    for (int i = first; i < end; ++i) {
        INameHolder* h = HolderAt(list, i);
        if (h != nullptr && h != except) {
            holders.push_back(h);
        }
    }
    for (INameHolder* h : holders) {
        h->RecheckName();
    }
}

// RecheckNow, or later for all holders while a deferral lives for the record.
void Recheck(const TKS_Sts* sts, const TEnglishStringList& list, std::string_view name,
             const INameHolder* except) {
    auto& deferred = DeferredRechecks();
    const auto waiting = deferred.find(sts);
    if (waiting == deferred.end()) {
        RecheckNow(list, name, except);
        return;
    }
    if (waiting->second.known.emplace(&list, std::string(name)).second) {
        waiting->second.names.emplace_back(&list, std::string(name));
    }
}

bool RechecksDeferred(const TKS_Sts* sts) {
    return DeferredRechecks().count(sts) != 0;
}

bool ReplaceIn(TEnglishStringList& list, std::string_view oldName, std::string_view newName) {
    const int at = list.IndexOf(oldName);
    if (at >= 0) {
        list.Delete(at);
    }
    if (!newName.empty()) {
        list.Add(newName);
    }
    return true;
}

std::string_view NamePart(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

std::string_view ValuePart(std::string_view entry) {
    const std::size_t eq = entry.find('=');
    return eq == std::string_view::npos ? std::string_view() : entry.substr(eq + 1);
}

std::string AssignedName(const TKS_Sts& sts, const INameHolder* item) {
    const int at = sts.NameAssignments.IndexOfObject(item);
    return at < 0 ? std::string() : std::string(NamePart(sts.NameAssignments[at]));
}

} // namespace

TNameRecheckDeferral::TNameRecheckDeferral(TKS_Sts* sts) : m_sts(sts) {
    if (sts != nullptr) {
        ++DeferredRechecks()[sts].depth;
    }
}

TNameRecheckDeferral::~TNameRecheckDeferral() {
    if (m_sts == nullptr || m_ended) {
        return;
    }
    auto& deferred = DeferredRechecks();
    const auto waiting = deferred.find(m_sts);
    if (waiting != deferred.end() && --waiting->second.depth == 0) {
        deferred.erase(waiting);
    }
}

void TNameRecheckDeferral::Flush() {
    if (m_sts == nullptr || m_ended) {
        return;
    }
    m_ended = true;
    auto& deferred = DeferredRechecks();
    const auto waiting = deferred.find(m_sts);
    if (waiting == deferred.end() || --waiting->second.depth > 0) {
        return;
    }
    // Taken out first: the rechecks run as they would without a deferral, and may ask for more.
    const auto names = std::move(waiting->second.names);
    deferred.erase(waiting);
    for (const auto& [list, name] : names) {
        RecheckNow(*list, name, nullptr);
    }
}

void ClearStatusNameLists(TKS_Sts* sts) {
    if (sts == nullptr) {
        return;
    }
    sts->SymbolNames.Clear();
    sts->SymbolNamesCS.Clear();
    sts->EventNames.Clear();
    sts->NameAssignments.Clear();
    sts->SignalNames.Clear();
    ForgetNameRegistryMemos(sts);
}

bool ReplaceSymbolName(TKS_Sts* sts, std::string_view oldName, std::string_view newName) {
    return sts == nullptr || ReplaceIn(sts->SymbolNames, oldName, newName);
}

bool ReplaceSymbolNameCS(TKS_Sts* sts, std::string_view oldName, std::string_view newName) {
    return sts == nullptr || ReplaceIn(sts->SymbolNamesCS, oldName, newName);
}

int CountSymbolName(const TKS_Sts* sts, std::string_view name) {
    if (sts == nullptr) {
        return 0;
    }
    const auto [first, end] = sts->SymbolNames.EqualRange(name);
    return end - first;
}

bool RenameEventName(TKS_Sts* sts, INameHolder* item, std::string_view oldName,
                     std::string_view newName) {
    if (sts == nullptr) {
        return true;
    }
    // Copies: the views may point into entries that change below.
    const std::string oldCopy(oldName);
    const std::string newCopy(newName);
    // While the rechecks wait, a name held more than once waits for one without being counted:
    // a count walks every holder of the name, and copies of one bean all hold it. The waiting
    // recheck asks every holder anyway, and one that finds no clash changes nothing.
    const bool deferred = RechecksDeferred(sts);
    TEntryOrder& order = EventEntryOrders()[sts];
    bool recheck = false;
    if (!oldCopy.empty()) {
        const bool clash =
            deferred ? HeldMoreThanOnce(sts->EventNames, oldCopy) : EventNameClashes(sts, oldCopy);
        const int at = EntryOf(sts->EventNames, oldCopy, item, &order);
        if (at >= 0) {
            const bool known = order.Knows(sts->EventNames);
            sts->EventNames.Delete(at);
            order.Left(sts->EventNames, item, known, false);
        }
        recheck = clash;
    }
    if (!newCopy.empty()) {
        if (EntryOf(sts->EventNames, newCopy, item, &order) >= 0) {
            return true;
        }
        const bool known = order.Knows(sts->EventNames);
        sts->EventNames.AddObject(newCopy, AsObject(item));
        order.Entered(sts->EventNames, item, known);
        recheck = recheck || (deferred ? HeldMoreThanOnce(sts->EventNames, newCopy)
                                       : EventNameClashes(sts, newCopy));
    }
    if (!recheck) {
        return true;
    }
    Recheck(sts, sts->EventNames, newCopy, item);
    if (!oldCopy.empty() && oldCopy != newCopy) {
        Recheck(sts, sts->EventNames, oldCopy, item);
    }
    return true;
}

void SetEventNameAssignment(TKS_Sts* sts, INameHolder* item, std::string_view value,
                            std::string_view name) {
    if (sts == nullptr) {
        return;
    }
    TEnglishStringList& list = sts->NameAssignments;
    const int at = list.IndexOfObject(item);
    if (value.empty() || name.empty()) {
        if (at >= 0) {
            list.Delete(at);
        }
        Recheck(sts, sts->EventNames, std::string(value), nullptr);
        return;
    }
    const std::string entry = std::string(name) + "=" + std::string(value);
    if (at >= 0 && list[at] == entry) {
        return;
    }
    if (at >= 0) {
        list.Delete(at);
    }
    list.AddObject(entry, AsObject(item));
}

void ForgetEventNameHolder(TKS_Sts* sts, INameHolder* item) {
    if (sts == nullptr || item == nullptr) {
        return;
    }
    // Names that had a clash, and the vector whose holders may now agree, before anything goes.
    // While rechecks wait, a name held more than once waits without being counted, as in
    // RenameEventName: a project's end drops every copy of a bean, each holding the name.
    const bool deferred = RechecksDeferred(sts);
    TEntryOrder& order = EventEntryOrders()[sts];
    const bool known = order.Knows(sts->EventNames);
    std::vector<std::string> clashed;
    for (int i = sts->EventNames.Count() - 1; i >= 0; --i) {
        if (HolderAt(sts->EventNames, i) != item) {
            continue;
        }
        std::string name = sts->EventNames[i];
        if (deferred ? HeldMoreThanOnce(sts->EventNames, name) : EventNameClashes(sts, name)) {
            clashed.push_back(name);
        }
        sts->EventNames.Delete(i);
    }
    order.Left(sts->EventNames, item, known, true);
    std::string vector;
    if (const int at = sts->NameAssignments.IndexOfObject(item); at >= 0) {
        const std::string entry = sts->NameAssignments[at];
        if (CountEventNameAssignments(sts, NamePart(entry)) > 1) {
            vector = NamePart(entry);
        }
        clashed.emplace_back(ValuePart(entry));
        sts->NameAssignments.Delete(at);
    }
    for (const std::string& name : clashed) {
        Recheck(sts, sts->EventNames, name, item);
    }
    if (vector.empty()) {
        return;
    }
    std::vector<INameHolder*> sharers;
    for (int i = 0; i < sts->NameAssignments.Count(); ++i) {
        if (NamePart(sts->NameAssignments[i]) == vector) {
            sharers.push_back(static_cast<INameHolder*>(sts->NameAssignments.Objects(i)));
        }
    }
    for (INameHolder* sharer : sharers) {
        if (sharer != nullptr) {
            sharer->RecheckName();
        }
    }
}

namespace {

// The counts of event names worked out since the record's lists last changed: the check of each
// of many items that hold one name asks for the count of that name, which walks all its holders
// and their assignments.
struct TEventNameCounts {
    std::uint64_t namesVersion = 0;
    std::uint64_t assignmentsVersion = 0;
    std::map<std::string, int, std::less<>> counts;
};

std::map<const TKS_Sts*, TEventNameCounts>& EventNameCountMemo() {
    static std::map<const TKS_Sts*, TEventNameCounts> memo;
    return memo;
}

int CountEventNameNow(const TKS_Sts& sts, std::string_view name);

// The count of an event name's holders as they come: each holder not assigned counts, and the
// assigned ones once per name they are assigned (compared without case).
struct TEventNameTally {
    int count = 0;
    std::vector<std::string> assigned;

    void Add(std::string to) {
        if (to.empty()) {
            ++count;
            return;
        }
        if (std::none_of(assigned.begin(), assigned.end(),
                         [&](const std::string& a) { return SameText(a, to); })) {
            assigned.push_back(std::move(to));
            ++count;
        }
    }
};

} // namespace

int CountEventName(const TKS_Sts* sts, std::string_view name) {
    if (sts == nullptr) {
        return 0;
    }
    TEventNameCounts& memo = EventNameCountMemo()[sts];
    if (memo.namesVersion != sts->EventNames.Version() ||
        memo.assignmentsVersion != sts->NameAssignments.Version()) {
        memo.counts.clear();
        memo.namesVersion = sts->EventNames.Version();
        memo.assignmentsVersion = sts->NameAssignments.Version();
    }
    if (const auto known = memo.counts.find(name); known != memo.counts.end()) {
        return known->second;
    }
    const int count = CountEventNameNow(*sts, name);
    memo.counts.emplace(std::string(name), count);
    return count;
}

namespace {

int CountEventNameNow(const TKS_Sts& status, std::string_view name) {
    const TKS_Sts* const sts = &status;
    const auto [first, end] = sts->EventNames.EqualRange(name);
    // The names the run's holders are assigned, found in one walk over the assignments: a walk
    // for each holder costs holders times assignments when many items share a name.
    std::unordered_map<const INameHolder*, std::string_view> assignedTo;
    if (end - first > 1) {
        for (int i = first; i < end; ++i) {
            assignedTo.emplace(HolderAt(sts->EventNames, i), std::string_view());
        }
        const TEnglishStringList& assignments = sts->NameAssignments;
        for (int i = 0; i < assignments.Count(); ++i) {
            const auto found = assignedTo.find(HolderAt(assignments, i));
            // The first entry of a holder is its assignment, as IndexOfObject finds it.
            if (found != assignedTo.end() && found->second.data() == nullptr) {
                found->second = NamePart(assignments[i]);
            }
        }
    }
    TEventNameTally tally;
    for (int i = first; i < end; ++i) {
        const INameHolder* const holder = HolderAt(sts->EventNames, i);
        tally.Add(end - first > 1 ? std::string(assignedTo.at(holder))
                                  : AssignedName(*sts, holder));
    }
    return tally.count;
}

} // namespace

void ForgetNameRegistryMemos(const TKS_Sts* sts) {
    EventEntryOrders().erase(sts);
    EventNameCountMemo().erase(sts);
}

bool EventNameClashes(const TKS_Sts* sts, std::string_view name) {
    if (sts == nullptr) {
        return false;
    }
    const auto [first, end] = sts->EventNames.EqualRange(name);
    if (end - first < 2) {
        return false;
    }
    if (sts->NameAssignments.Count() == 0) {
        // Every holder counts on its own.
        return true;
    }
    // The first holders mostly tell: each of them is looked up in the assignments alone, where
    // a count looks up every holder of the name. Holders that all agree leave it to the count.
    constexpr int Probe = 4;
    TEventNameTally tally;
    for (int i = first; i < end && i - first < Probe; ++i) {
        tally.Add(AssignedName(*sts, HolderAt(sts->EventNames, i)));
        if (tally.count >= 2) {
            return true;
        }
    }
    return end - first > Probe && CountEventName(sts, name) >= 2;
}

int CountEventNameAssignments(const TKS_Sts* sts, std::string_view name) {
    if (sts == nullptr) {
        return 0;
    }
    int count = 0;
    std::string firstValue;
    for (int i = 0; i < sts->NameAssignments.Count(); ++i) {
        const std::string_view entry = sts->NameAssignments[i];
        if (NamePart(entry) != name) {
            continue;
        }
        if (count == 0) {
            firstValue = std::string(ValuePart(entry));
            count = 1;
            continue;
        }
        count += ValuePart(entry) != firstValue ? 1 : 0;
    }
    return count;
}

bool RenameSignalName(TKS_Sts* sts, INameHolder* item, std::string_view oldName,
                      std::string_view newName) {
    if (sts == nullptr) {
        return true;
    }
    const std::string oldCopy(oldName);
    const std::string newCopy(newName);
    if (!oldCopy.empty()) {
        const int count = CountSignalName(sts, oldCopy);
        const int at = EntryOf(sts->SignalNames, oldCopy, item);
        if (at >= 0) {
            sts->SignalNames.Delete(at);
        }
        if (count > 1) {
            Recheck(sts, sts->SignalNames, oldCopy, item);
        }
    }
    if (newCopy.empty() || EntryOf(sts->SignalNames, newCopy, item) >= 0) {
        return true;
    }
    sts->SignalNames.AddObject(newCopy, AsObject(item));
    if (CountSignalName(sts, newCopy) > 1) {
        Recheck(sts, sts->SignalNames, newCopy, item);
    }
    return true;
}

int CountSignalName(const TKS_Sts* sts, std::string_view name) {
    if (sts == nullptr) {
        return 0;
    }
    const auto [first, end] = sts->SignalNames.EqualRange(name);
    return end - first;
}

void RegisterTempFile(TKS_Sts* sts, std::string_view fileName) {
    if (sts != nullptr) {
        // The record deletes native paths.
        sts->TempFiles.Add(ResolveStoredPath(fileName));
    }
}

namespace {

// shownName: what the question names when the write fails (the temporary file itself when
// empty).
std::optional<std::string> SaveTextToTempFile(TKS_Sts* sts, const std::string& text,
                                              std::string_view referenceFile,
                                              std::string_view prefix,
                                              std::string_view shownName = {}) {
    const std::string dir = ParentDirectory(referenceFile);
    // Without a folder the file would land in the current folder, which means nothing here.
    if (sts == nullptr || dir.empty()) {
        return std::nullopt;
    }
    // Beside the file it stands for, whose folder a first generation may not have made yet.
    const std::string native = ResolveStoredPath(dir);
    try {
        MakeDirectories(native);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    // Compared and deleted, or moved into place (flushed then): not flushed here. Only a failed
    // write takes the road that retries and asks.
    bool written = false;
    const auto name = CreateUniqueFile(native, prefix, text, written);
    if (!name) {
        return std::nullopt;
    }
    // Registered at once, so that even the file of a failed write goes with the record.
    RegisterTempFile(sts, *name);
    if (written) {
        // Compared with its destination next: the comparison needs no read of it.
        NoteTemporaryWritten(*name, text);
    } else if (shownName.empty()
                   ? !SaveTextWithRetry(text, *name, false, true, TDurability::Unflushed)
                   : !SaveTemporaryWithRetry(text, *name, shownName, TDurability::Unflushed)) {
        return std::nullopt;
    }
    return name;
}

} // namespace

std::optional<std::string> SaveToTempFile(TKS_Sts* sts, const std::vector<std::string>& lines,
                                          std::string_view referenceFile, std::string_view prefix) {
    return SaveTextToTempFile(sts, JoinLines(lines), referenceFile, prefix);
}

namespace {

// The texts of destinations found to hold their new text already, by status record and native
// destination: each stands for its own temporary file until it is confirmed or released.
class TUnchangedTargets final {
public:
    void Keep(const TKS_Sts* sts, std::string native, std::string text) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_texts[sts].insert_or_assign(std::move(native), std::move(text));
    }
    [[nodiscard]] std::optional<std::string> Find(const TKS_Sts* sts, const std::string& native) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto texts = m_texts.find(sts);
        if (texts == m_texts.end()) {
            return std::nullopt;
        }
        const auto it = texts->second.find(native);
        return it == texts->second.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool Forget(const TKS_Sts* sts, const std::string& native) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto texts = m_texts.find(sts);
        if (texts == m_texts.end() || texts->second.erase(native) == 0) {
            return false;
        }
        if (texts->second.empty()) {
            m_texts.erase(texts);
        }
        return true;
    }
    void ForgetAll(const TKS_Sts* sts) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_texts.erase(sts);
    }

private:
    std::mutex m_mutex;
    std::map<const TKS_Sts*, std::map<std::string, std::string, std::less<>>> m_texts;
};

TUnchangedTargets& UnchangedTargets() {
    static TUnchangedTargets targets;
    return targets;
}

// The file's bytes, or nullopt when it cannot be read (a missing file too).
[[nodiscard]] std::optional<std::string> CurrentBytes(const std::string& native) {
    try {
        return ReadKnownFileBytes(native);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> SaveToTempFileIfChanged(TKS_Sts* sts,
                                                   const std::vector<std::string>& lines,
                                                   std::string_view destination,
                                                   std::string_view prefix) {
    std::string text = JoinLines(lines);
    if (sts != nullptr && !ParentDirectory(destination).empty()) {
        std::string native = ResolveStoredPath(destination);
        // Mostly answered from the bytes kept of the last comparison, without a read.
        if (CurrentBytes(native) == text) {
            UnchangedTargets().Keep(sts, std::move(native), std::move(text));
            return std::string(destination);
        }
    }
    // A failed write is asked about under the module's name: the temporary is hidden.
    return SaveTextToTempFile(sts, text, destination, prefix, destination);
}

std::optional<std::string> ConfirmUnchangedTarget(TKS_Sts* sts, std::string_view destination,
                                                  std::string_view prefix) {
    const std::string native = ResolveStoredPath(destination);
    const std::optional<std::string> text = UnchangedTargets().Find(sts, native);
    if (!text) {
        return std::string(destination);
    }
    if (CurrentBytes(native) == *text) {
        return std::string(destination);
    }
    // Changed since it was compared (or gone): the new text takes the road every changed module
    // takes, through a temporary file of its own.
    UnchangedTargets().Forget(sts, native);
    return SaveTextToTempFile(sts, *text, destination, prefix, destination);
}

void ForgetUnchangedTargets(const TKS_Sts* sts) {
    UnchangedTargets().ForgetAll(sts);
}

void ReleaseTempFile(TKS_Sts* sts, std::string_view fileName, bool keep) {
    const std::string native = ResolveStoredPath(fileName);
    // A destination standing for its own temporary file is the user's file: only its kept text
    // goes.
    if (UnchangedTargets().Forget(sts, native)) {
        return;
    }
    ForgetKnownContent(native);
    if (!keep && RemoveFile(native)) {
        NotePathRemoved(native);
    }
    if (sts == nullptr) {
        return;
    }
    const int at = sts->TempFiles.IndexOf(native);
    if (at >= 0) {
        sts->TempFiles.Delete(at);
    }
}

} // namespace ds
