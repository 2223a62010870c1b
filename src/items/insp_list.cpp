/*
 * Owns an ordered list of inspector items, shows them through a box, and reads and writes their
 * definitions, states and links as sectioned text. Lists form a tree: m_parentItem leads from a
 * group's list to the list above, and locks, source names and load limits are looked up along that
 * chain or kept on the root. Adding or removing items stamps the layout up the chain, so kept
 * symbol searches go stale, and then asks for a refresh. States are matched to items by symbol in
 * list order, and the root is searched for those left over. Nesting depth and the number of states
 * read are bounded.
 */
#include "items/insp_list.h"

#include "items/i_catalogue_services.h"
#include "items/i_inspector_box.h"
#include "items/insp_item.h"
#include "items/item_class_registry.h"
#include "items/items_internal.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

// Keeps a list's update lock for a scope, so a failing load still unlocks it.
class TUpdateGuard final {
public:
    explicit TUpdateGuard(TInspList& list) : m_list(list) { m_list.BeginUpdate(); }
    // Releasing the last lock on the chain also refreshes the list, so a guarded load ends with
    // its rows rebuilt.
    ~TUpdateGuard() { m_list.EndUpdate(); }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    TInspList& m_list;
};

// Items nest no deeper than this, in definitions and in states alike; real beans nest a few
// levels. A broken or hostile file must not run the readers out of stack.
constexpr int MaxItemNesting = 256;
// Used on both paths that can go too deep: reported by EnterItemState and thrown by
// SkipNestedStates.
constexpr std::string_view NestedStatesMessage = "Item states are nested too deeply";
constexpr std::string_view RereadStatesMessage =
    "Item states without [EndOfChilds] are read too often";

// One level shared by the lists of the whole process. As a function-local static it is set up on
// first use, whatever the order in which other statics are initialised.
int& DisplayLevel() {
    static int level = 0;
    return level;
}

} // namespace

int InspectorDisplayLevel() {
    return DisplayLevel();
}
void SetInspectorDisplayLevel(int level) {
    DisplayLevel() = level;
}

TInspList::TInspList(TKS_Sts* status, bool ownedByStatus)
    : m_status(status), m_ownedByStatus(ownedByStatus) {
    // A list made where another was freed must not pass for it in a kept search.
    TInspItem::SymbolLayoutChanged();
    m_layoutStamp = TInspItem::SymbolLayoutStamp();
}

// The parent is set before the layout change is announced, so that the new stamp climbs the new
// chain.
void TInspList::SetParentItem(TInspItem* item) {
    m_parentItem = item;
    LayoutChanged();
}

// Takes one fresh stamp and copies it into this list and the lists above it. A search kept on an
// ancestor thus notices a change far below, while sibling lists keep their stamps.
void TInspList::LayoutChanged() {
    TInspItem::SymbolLayoutChanged();
    const std::uint64_t stamp = TInspItem::SymbolLayoutStamp();
    // Up the groups' lists to the top one; the loads bound how deep groups nest, and the count
    // bounds a broken chain as well.
    TInspList* list = this;
    for (int level = 0; list != nullptr && level < 10000; ++level) {
        list->m_layoutStamp = stamp;
        list = list->m_parentItem != nullptr ? list->m_parentItem->list() : nullptr;
    }
}

std::unique_ptr<TInspList> TInspList::CreateForBox(TKS_Sts* status) {
    return std::make_unique<TInspList>(status, false);
}

TInspList::~TInspList() {
    BeginUpdate();
    bool rowsCleared = false;
    // The rows are raw item pointers, as AddToDisplay fills them, so they go before the items do.
    // Only a top list that the box is showing does this, and not while the application is
    // terminating.
    if (m_parentItem == nullptr && m_box != nullptr && m_box->ShownList() == this &&
        !CatalogueServices().IsAppTerminating()) {
        m_box->ClearRows();
        rowsCleared = true;
    }
    PrepareDestroyItems();
    // Before as well as after: an item's destructor may search the list being emptied.
    LayoutChanged();
    while (!m_items.empty()) {
        m_items.pop_back();
    }
    LayoutChanged();
    // The lock is dropped directly instead of through EndUpdate, which would refresh a list that
    // is being destroyed.
    m_updateLock = 0;
    // The box is asked again, because the items' destructors have run since the first test and it
    // may be showing another list by now.
    if (rowsCleared && m_box->ShownList() == this) {
        m_box->ForgetList(*this);
    }
}

// --- items -----------------------------------------------------------------------------------

int TInspList::Add(std::unique_ptr<TInspItem> item) {
    assert(item != nullptr && "an item list holds no null entries");
    // Taken before the move, which leaves item null; setList still needs the pointer once the list
    // owns the item.
    TInspItem* const raw = item.get();
    m_items.push_back(std::move(item));
    LayoutChanged();
    raw->setList(this);
    Refresh();
    return GetCount() - 1;
}

// An index outside the list appends instead of failing. With three items, 1 puts the new one
// before the second, while -1 and 3 both put it last.
void TInspList::Insert(int index, std::unique_ptr<TInspItem> item) {
    assert(item != nullptr && "an item list holds no null entries");
    TInspItem* const raw = item.get();
    if (index < 0 || index >= GetCount()) {
        m_items.push_back(std::move(item));
    } else {
        m_items.insert(m_items.begin() + index, std::move(item));
    }
    LayoutChanged();
    raw->setList(this);
    Refresh();
}

std::unique_ptr<TInspItem> TInspList::Delete(int index) {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    // The move leaves a null slot, so the entry is erased at once, before LayoutChanged or Refresh
    // can walk the list. Ownership passes to the caller, and dropping the result destroys the
    // item.
    std::unique_ptr<TInspItem> item = std::move(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    LayoutChanged();
    item->setList(nullptr);
    Refresh();
    return item;
}

int TInspList::IndexOf(const TInspItem* item) const {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TInspItem* TInspList::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return m_items[static_cast<std::size_t>(index)].get();
}

void TInspList::Clear() {
    PrepareDestroyItems();
    // Reset because the list lives on: items added later must get their own prepare_destroy call.
    m_prepared = false;
    LayoutChanged();
    while (!m_items.empty()) {
        // An item that says it belongs to another list stops the clearing with an exception; those
        // before it are already destroyed by then.
        if (m_items.front()->list() != this) {
            throw std::runtime_error("Item not in list");
        }
        m_items.erase(m_items.begin());
    }
    LayoutChanged();
    Refresh();
}

void TInspList::PrepareDestroyItems() {
    if (m_prepared) {
        return;
    }
    // Set before the loop, so a call coming back in from an item's prepare_destroy returns at
    // once. All items are prepared before the first is destroyed, while the others can still be
    // reached.
    m_prepared = true;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        (*it)->prepare_destroy();
    }
}

void TInspList::Assign(const TInspList* other) {
    if (other == nullptr) {
        return;
    }
    Clear();
    for (const auto& source : other->m_items) {
        // Creates the copy from the source's class name, so that assign works between items of the
        // same registered class.
        std::unique_ptr<TInspItem> copy = CreateItemByClassName(source->className(), this);
        copy->assign(*source);
        Add(std::move(copy));
    }
}

// Parents come before their children in the result. The pointers are not owned and hold only as
// long as the items stay in their lists.
void TInspList::CollectItems(std::vector<TInspItem*>& target, bool all) const {
    for (const auto& item : m_items) {
        target.push_back(item.get());
        item->collectChildren(target, all);
    }
}

TInspItem* TInspList::GetNextItem(TInspItem* item, bool includeInactive) {
    // One flag serves the whole walk, so a search that passes the given item inside one entry can
    // find its successor in the next.
    bool passed = false;
    for (const auto& candidate : m_items) {
        if (TInspItem* next = candidate->findNextItem(item, includeInactive, passed);
            next != nullptr) {
            return next;
        }
    }
    return nullptr;
}

// Goes through the entries in order, each with what its own findBySymbol covers, and the first
// match wins where symbols are repeated.
TInspItem* TInspList::FindBySymbol(std::string_view symbol) {
    for (const auto& item : m_items) {
        if (TInspItem* found = item->findBySymbol(symbol); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

TInspItem* TInspList::FindByStartSymbol(std::string_view prefix) {
    for (const auto& item : m_items) {
        if (TInspItem* found = item->findByStartSymbol(prefix); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

TInspItem* TInspList::FindByName(std::string_view name) {
    for (const auto& item : m_items) {
        if (TInspItem* found = item->findByName(name); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

TInspItem* TInspList::FindItemBySymbol(std::string_view symbol) {
    return FindBySymbol(symbol);
}

// --- virtual list operations -----------------------------------------------------------------

void TInspList::AddToDisplay(std::vector<TInspItem*>& rows, std::vector<int>& depths, int depth,
                             bool mirrored, unsigned flags) {
    AddToDisplayAtLevel(InspectorDisplayLevel(), rows, depths, depth, mirrored, flags);
}

void TInspList::AddToDisplayAtLevel(int level, std::vector<TInspItem*>& rows,
                                    std::vector<int>& depths, int depth, bool mirrored,
                                    unsigned flags) {
    for (const auto& item : m_items) {
        // An item that is not visible is not asked for its rows at all, so whatever it would have
        // added below itself stays hidden too.
        if (item->isVisibleForDisplay(level, flags)) {
            item->addItemsForDisplay(level, rows, depths, depth, mirrored, flags);
        }
    }
}

bool TInspList::ItemInError(const TInspItem& item) const {
    return item.hasError() || item.statusSign() == TStatusSign::Error;
}

// All items are checked before the first is judged, so the result includes errors that one item's
// check leaves on another. There is no early exit: the parent is told once for each item in error.
bool TInspList::CheckItems() {
    for (const auto& item : m_items) {
        item->check();
    }
    bool none = true;
    for (const auto& item : m_items) {
        if (ItemInError(*item)) {
            none = false;
            ErrorsChanged();
        }
    }
    return none;
}

void TInspList::ErrorsChanged() {
    if (m_parentItem != nullptr) {
        m_parentItem->checkErrorText();
    }
}

void TInspList::ClearErrors() {
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        (*it)->clearError();
    }
}

bool TInspList::ClearErrorsKeepSticky() {
    bool kept = false;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        // The call stands left of the || on purpose: the other way round, the first kept error
        // would stop the remaining items from being cleared.
        kept = (*it)->clearError_KeepChgTs2() || kept;
    }
    return kept;
}

void TInspList::MakeDefines() {
    for (const auto& item : m_items) {
        item->makeDefines();
    }
}

std::string TInspList::GetTypeSpecPrefix() const {
    return {};
}
std::string TInspList::OwnerBeanName() const {
    return {};
}
// Two empty strings mean that nothing was renamed; LoadStateElsewhere tests the first of them
// before it tries the second.
std::pair<std::string, std::string> TInspList::RenamedItemSymbol() const {
    return {};
}

bool TInspList::AllErrorFree() const {
    for (const auto& item : m_items) {
        // A group whose children are enabled is judged by those children alone, and its own error
        // is not looked at. An item with no child list, or with a disabled one, is judged by
        // ItemInError.
        if (TInspList* const children = item->childList();
            children != nullptr && item->isChildEnabled(item.get())) {
            if (!children->AllErrorFree()) {
                return false;
            }
            continue;
        }
        if (ItemInError(*item)) {
            return false;
        }
    }
    return true;
}

int TInspList::NotifyItemChanged(TInspItem* item) {
    // Walks by index and asks for the size each time, because itemChanged may add to the list,
    // which would invalidate iterators.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->itemChanged(item);
    }
    return GetCount();
}

void TInspList::DefUserReadOnlyAll() {
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        (*it)->defUserReadOnly();
    }
}

void TInspList::SetInspectorBox(IInspectorBox* box) {
    // Also ends the hand-down early: items are told only when the box really changes, and those
    // added later are not reached from here.
    if (m_box == box) {
        return;
    }
    m_box = box;
    for (const auto& item : m_items) {
        item->setInspectorBox(box);
    }
}

// --- locks -----------------------------------------------------------------------------------

void TInspList::EndUpdate() {
    // An extra EndUpdate leaves the count at zero instead of making it negative, which
    // UpdatesAllowed would take for a lock.
    if (m_updateLock > 0) {
        --m_updateLock;
    }
    // Only the outermost release refreshes: going from 2 to 1 does nothing, and going from 1 to 0
    // does so only if no list above is locked.
    if (UpdatesAllowed()) {
        Refresh();
    }
}

bool TInspList::UpdatesAllowed() const {
    for (const TInspList* list = this; list != nullptr;) {
        if (list->m_updateLock != 0) {
            return false;
        }
        const TInspItem* const parent = list->m_parentItem;
        list = parent != nullptr ? parent->list() : nullptr;
    }
    return true;
}

void TInspList::EnableRedraw() {
    if (m_redrawLock > 0) {
        --m_redrawLock;
    }
    if (m_redrawLock != 0) {
        return;
    }
    // With no box there is nothing to rebuild, and a pending mark left standing would cause a
    // needless rebuild once a box is set.
    if (m_box == nullptr) {
        m_refreshPending = false;
        return;
    }
    // Refresh calls made under the lock are merged into this one rebuild. The mark is cleared
    // first, so a request made during the rebuild is not lost.
    if (m_refreshPending) {
        m_refreshPending = false;
        m_box->RebuildRows();
        return;
    }
    m_box->Repaint();
}

// Never null. The climb ends at a list without a parent item, or at one whose parent item is
// itself in no list, so the child list of a detached group is its own root.
TInspList* TInspList::RootList() {
    TInspList* list = this;
    while (list->m_parentItem != nullptr && list->m_parentItem->list() != nullptr) {
        list = list->m_parentItem->list();
    }
    return list;
}

void TInspList::Refresh() {
    if (m_box == nullptr) {
        return;
    }
    if (IsRedrawDisabled()) {
        m_refreshPending = true;
        return;
    }
    TInspList* const root = RootList();
    // A lock on the root holds back nested lists as well. The root is asked to refresh so that its
    // own pending mark is set, provided it has a box, and the rebuild then comes when it is
    // unlocked.
    if (m_parentItem != nullptr && root != this && root->IsRedrawDisabled()) {
        root->Refresh();
        m_refreshPending = true;
        return;
    }
    m_box->RebuildRows();
}

// --- definitions -----------------------------------------------------------------------------

void TInspList::ReportLoadError(std::string_view sourceName, int line,
                                std::string_view message) const {
    ReportItemLoadError(m_status, sourceName, line, message);
}

void TInspList::ReportDefinitionError(int line, std::string_view message) const {
    ReportLoadError(LoadingSourceName(), line, message);
}

void TInspList::ReportStateError(int line, std::string_view message) const {
    ReportLoadError(LoadingSourceName(), line, message);
}

// The nearest list with a source name wins, so a nested list that was given none reports its
// errors under the text its parents are loading. Empty when no list on the chain has a name.
std::string TInspList::LoadingSourceName() const {
    for (const TInspList* list = this; list != nullptr;) {
        if (!list->m_loadingSource.empty()) {
            return list->m_loadingSource;
        }
        const TInspItem* const parent = list->m_parentItem;
        list = parent != nullptr ? parent->list() : nullptr;
    }
    return {};
}

// False means only that no item could be created from the class name. An item that failed while
// loading is reported and added, and the result is still true.
bool TInspList::LoadOneItem(const TLines& lines, int& cursor, std::string_view sourceName) {
    const int sectionLine =
        cursor; // the header is line cursor - 1, i.e. line cursor counted from 1
    const std::string className = ReadStrField(lines, cursor, "Type", "");
    std::unique_ptr<TInspItem> item;
    try {
        item = CreateItemByClassName(className, this);
    } catch (const std::exception& e) {
        ReportLoadError(sourceName, sectionLine, e.what());
        return false;
    }
    // An item that fails part-way stays in the list as far as it loaded; its links are then
    // not read, since they may name what it did not get to.
    try {
        item->loadItem(lines, cursor);
        // Link fields need not be there: readLink keeps the present target when its key is not at
        // the cursor, and TInspItem::saveItem writes none.
        item->loadLinks(lines, cursor);
    } catch (const std::exception& e) {
        ReportLoadError(sourceName, sectionLine, e.what());
    }
    Add(std::move(item));
    return true;
}

// Counts the groups above this list: 0 for a top list, 1 for the list of a group in it. Counting
// stops at 257, one past the limit, which is enough for the caller's test and also ends the walk
// on a looping chain.
int TInspList::NestingDepth() const {
    int depth = 0;
    for (const TInspItem* parent = m_parentItem;
         parent != nullptr && parent->list() != nullptr && depth <= MaxItemNesting;
         parent = parent->list()->m_parentItem) {
        ++depth;
    }
    return depth;
}

void TInspList::AbandonDefinitions(int cursor) {
    // The cursor counts lines from 0 and messages count from 1, hence the + 1 here and in the
    // other reports.
    ReportLoadError(LoadingSourceName(), cursor + 1, "Item definitions are nested too deeply");
    // Every list above stops reading too, so the rest of the nesting is not read as siblings
    // that would each be refused again.
    for (TInspList* list = this; list != nullptr;) {
        list->m_definitionsAbandoned = true;
        const TInspItem* const parent = list->m_parentItem;
        list = parent != nullptr ? parent->list() : nullptr;
    }
}

void TInspList::LoadItems(const TLines& lines, int& cursor, std::string_view sourceName) {
    const TUpdateGuard guard(*this);
    // The former name is put back on both ways out below; a stale one would mark later errors with
    // the wrong text.
    const std::string previousSource = std::exchange(m_loadingSource, std::string(sourceName));
    m_definitionsAbandoned = false;
    if (NestingDepth() > MaxItemNesting) {
        AbandonDefinitions(cursor);
        m_loadingSource = previousSource;
        return;
    }
    const std::string countKey = m_prefix + "Count";
    if (const int bad = BadNumberFieldLine(lines, cursor, countKey); bad > 0) {
        ReportLoadError(sourceName, bad, "Bad number in " + countKey);
    }
    std::int64_t n = ReadInt64Field(lines, cursor, countKey, 0);
    // A positive count asks for that many sections, -1 reads on until there are no more, and 0 or
    // any other negative number reads none. The flag is raised by a list further down that was
    // nested too deeply.
    while ((n > 0 || n == -1) && !m_definitionsAbandoned) {
        if (!FindSection(lines, cursor, m_prefix)) {
            // Running out of sections is the normal end for -1 but an error for a count. With a
            // count of 3 and two sections present, n is 1 here, and one item is reported missing.
            if (n > 0) {
                ReportLoadError(sourceName, cursor + 1,
                                "Item section [" + m_prefix + "] expected: " + std::to_string(n) +
                                    " of the counted items are missing");
            }
            break;
        }
        LoadOneItem(lines, cursor, sourceName);
        // Counts sections, not items: one whose class could not be created uses up its place too,
        // so the count still agrees with the text.
        if (n > 0) {
            --n;
        }
    }
    (void)FindSection(lines, cursor, "EndOf" + m_prefix);
    m_loadingSource = previousSource;
    m_definitionsAbandoned = false;
    ClearErrors();
}

// Writes what LoadItems expects: the count under the prefix, one section per item, then the
// "EndOf" section. The prefix must be the same on loading, as all three names are built from it.
void TInspList::SaveItems(TLines& lines) const {
    WriteInt64Field(lines, m_prefix + "Count", GetCount());
    for (const auto& item : m_items) {
        WriteSection(lines, m_prefix, true);
        item->saveItem(lines);
    }
    WriteSection(lines, "EndOf" + m_prefix, true);
}

// --- states ----------------------------------------------------------------------------------

void TInspList::SaveState(TLines& lines) const {
    // Names the list the block belongs to; LoadStateLimited refuses a block whose name is not its
    // own prefix.
    WriteStrField(lines, "List", m_prefix);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // A save of a large project finds each item out of the processor's caches: the next
        // one is fetched while this one is written.
        if (i + 1 < m_items.size()) {
            // Changes speed only, never the output. The test above keeps the last turn from
            // reaching past the end of the list.
            const char* const next = reinterpret_cast<const char*>(m_items[i + 1].get());
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
        }
        const TInspItem& item = *m_items[i];
        WriteSection(lines, "ItemState", false);
        WriteStrField(lines, "ItemSymbol", item.symbol());
        item.saveState(lines);
    }
}

void TInspList::LoadState(const TLines& lines, int& cursor, std::string_view sourceName) {
    const TSourceNameScope source(m_loadingSource, sourceName);
    LoadStateLimited(lines, cursor, -1);
}

// A negative limit loads all the states it can, a positive one stops after that many matches in
// this list, and 0 loads none but still clears, checks and refreshes.
void TInspList::LoadStateLimited(const TLines& lines, int& cursor, int limit) {
    BeginStateBlock();
    // Reads through a copy of the cursor, so that a block meant for another list is left unread
    // for whoever comes next.
    int probe = cursor;
    if (ReadStrField(lines, probe, "List", "") != m_prefix) {
        return;
    }
    cursor = probe;
    const TNoBeepGuard noBeep(m_status);
    if (limit != 0) {
        try {
            LoadMatchedStates(lines, cursor, limit);
        } catch (const std::exception& e) {
            // Only the nesting limit ends the block early; what lies below it is not read.
            ReportLoadError(LoadingSourceName(), cursor + 1, e.what());
        }
    }
    // Old errors go first, so that CheckItems judges the values just loaded and not what was wrong
    // before.
    ClearErrors();
    CheckItems();
    Refresh();
}

// Matching only moves forward. With items A, B, C, D and states A, C, B: A is found at 0, C at 2,
// and B is then sought from D on, so it goes to LoadStateElsewhere. This keeps the usual case
// quick, and two items sharing a symbol take their states in turn.
void TInspList::LoadMatchedStates(const TLines& lines, int& cursor, int limit) {
    int next = 0;
    int loaded = 0;
    bool lost = false;
    while (next < GetCount() && !StateLoadAbandoned()) {
        if (!FindSection(lines, cursor, "ItemState")) {
            // After a state that found no item, what follows may be that item's nested block and
            // not the next state. It is worked through here, so that the states behind it can
            // still be read.
            if (lost && SkipNestedStates(lines, cursor, true)) {
                continue;
            }
            break;
        }
        const std::string symbol =
            ReadStrField(lines, cursor, "ItemSymbol", std::string(UnmatchedStateSymbol));
        int found = -1;
        for (int j = next; j < GetCount(); ++j) {
            if (GetItem(j)->symbol() == symbol) {
                found = j;
                break;
            }
        }
        if (found < 0) {
            // A state delivered elsewhere leaves "lost" as it was: nested blocks of a state lost
            // before it may still follow.
            if (!LoadStateElsewhere(lines, cursor, symbol)) {
                lost = true;
            }
            continue;
        }
        TInspItem* const item = GetItem(found);
        // A read-only item may be told to keep its values. Its state still counts as matched, so
        // next and loaded move on as if it had been read.
        if (!(m_status != nullptr && m_status->KeepReadOnlyItems && item->getReadOnly())) {
            LoadItemState(*item, lines, cursor);
        }
        next = found + 1;
        lost = false;
        ++loaded;
        if (limit > 0 && loaded >= limit) {
            break;
        }
    }
}

// Called on the root, which counts for the whole tree. The depth goes up even when the answer is
// false, so LeaveItemState must follow in either case. A depth of 257 is an item nested 256 deep
// and still loads; 258 abandons the block.
bool TInspList::EnterItemState(int line) {
    ++m_stateDepth;
    if (m_statesAbandoned) {
        return false;
    }
    // The states of items nested 0 to the limit deep load, as their definitions do.
    if (m_stateDepth - 1 <= MaxItemNesting) {
        return true;
    }
    AbandonStates(line, NestedStatesMessage);
    return false;
}

// For a text of 10 lines the tenth read still passes and the eleventh abandons the block.
bool TInspList::WithinStateReads(int line, std::size_t lineCount) {
    // A group whose "Childs" block has no end goes back to read the states after its own block
    // again, and each group around it does the same: without a bound the reads grow
    // exponentially with the nesting. A sound text has each state read once, and no more
    // states than lines.
    if (++m_statesRead <= lineCount) {
        return true;
    }
    AbandonStates(line, RereadStatesMessage);
    return false;
}

void TInspList::AbandonStates(int line, std::string_view message) {
    // Nothing more of the block is read: the loops above would otherwise take the deeper
    // states for their own and go down again.
    m_statesAbandoned = true;
    ReportLoadError(LoadingSourceName(), line, message);
}

void TInspList::LeaveItemState() {
    --m_stateDepth;
}

// The flag lives on the root alone, so the loops of lists at any depth stop together.
bool TInspList::StateLoadAbandoned() {
    return RootList()->m_statesAbandoned;
}

// Resets only when no item's state is being read. Child lists start blocks of their own during a
// load, and resetting there would undo the limits of the load around them.
void TInspList::BeginStateBlock() {
    TInspList& root = *RootList();
    if (root.m_stateDepth == 0) {
        root.m_statesAbandoned = false;
        root.m_statesRead = 0;
    }
}

void TInspList::LoadItemState(TInspItem& item, const TLines& lines, int& cursor) {
    // A state may name its own group inside that group's "Childs" block, and so nest as deep
    // as the text goes.
    TInspList& root = *RootList();
    // The order counts: a state refused for its depth is not added to the number of reads. Refused
    // states leave the cursor where it is.
    if (root.EnterItemState(cursor + 1) && root.WithinStateReads(cursor + 1, lines.size())) {
        // One broken state must not keep the others from loading.
        try {
            item.loadState(lines, cursor);
        } catch (const std::exception& e) {
            ReportLoadError(LoadingSourceName(), cursor + 1, e.what());
        }
    }
    root.LeaveItemState();
}

// Tries the whole tree for a state this list could not place, for instance when the item has moved
// to another group. False means that no item was found and the cursor has not moved.
bool TInspList::LoadStateElsewhere(const TLines& lines, int& cursor, std::string_view symbol) {
    TInspList* const root = m_parentItem != nullptr ? m_parentItem->getRootList() : this;
    if (root == nullptr) {
        return false;
    }
    // The items found report their bad values through the root list.
    const TSourceNameScope source(root->m_loadingSource, LoadingSourceName());
    auto loadInto = [&](std::string_view key) {
        TInspItem* const item = root->FindBySymbol(key);
        if (item == nullptr) {
            return false;
        }
        LoadItemState(*item, lines, cursor);
        return true;
    };
    if (loadInto(symbol)) {
        return true;
    }
    // Only when the symbol itself is unknown is a rename considered: with the pair old and new, a
    // state for old is loaded into new. An item that still bears the old symbol therefore comes
    // first.
    const auto [oldSymbol, newSymbol] = root->RenamedItemSymbol();
    return !oldSymbol.empty() && symbol == oldSymbol && loadInto(newSymbol);
}

// Moves past the blocks nested in a state that has no item. With lookUp, each state under "Childs"
// is first offered to the rest of the tree, and only an undelivered one is descended into; without
// it, nothing is loaded. True means a nested block was found, which lets LoadMatchedStates try
// again.
bool TInspList::SkipNestedStates(const TLines& lines, int& cursor, bool lookUp, int depth) {
    // Thrown rather than returned, to leave all the levels of this recursion at once;
    // LoadStateLimited or LoadItemState catches and reports it.
    if (depth > MaxItemNesting) {
        throw std::runtime_error(std::string(NestedStatesMessage));
    }
    if (FindSection(lines, cursor, "Childs")) {
        while (FindSection(lines, cursor, "ItemState")) {
            if (!lookUp) {
                SkipNestedStates(lines, cursor, false, depth + 1);
                continue;
            }
            const std::string symbol =
                ReadStrField(lines, cursor, "ItemSymbol", std::string(UnmatchedStateSymbol));
            if (!LoadStateElsewhere(lines, cursor, symbol)) {
                SkipNestedStates(lines, cursor, true, depth + 1);
            }
        }
        (void)FindSection(lines, cursor, "EndOfChilds");
        return true;
    }
    // Inherited properties, methods and events are passed over without a search for their items,
    // even when lookUp is set. The two later parts may be absent, but must come in this order.
    if (FindSection(lines, cursor, "InheritedBeanProperties")) {
        auto skipStates = [&] {
            while (FindSection(lines, cursor, "ItemState")) {
                SkipNestedStates(lines, cursor, false, depth + 1);
            }
        };
        skipStates();
        if (FindSection(lines, cursor, "Methods")) {
            skipStates();
        }
        if (FindSection(lines, cursor, "Events")) {
            skipStates();
        }
        (void)FindSection(lines, cursor, "EndOfInheritedBeanProperties");
        return true;
    }
    return false;
}

// --- links -----------------------------------------------------------------------------------

void TInspList::LoadLinks(const TLines& lines, int& cursor) {
    // A link section without an "Item" field, or naming an unknown symbol, is skipped without a
    // report. By now the items should be in their lists, since each target is also looked up by
    // symbol.
    while (FindSection(lines, cursor, "Link")) {
        if (!IsFieldAt(lines, cursor, "Item")) {
            continue;
        }
        const std::string symbol = ReadStrField(lines, cursor, "Item", "");
        if (TInspItem* const item = FindBySymbol(symbol); item != nullptr) {
            item->loadLinks(lines, cursor);
        }
    }
}

void TInspList::SaveLinks(TLines& lines) const {
    std::vector<TInspItem*> all;
    // Collects nested items too, so one flat run of sections covers the groups' contents. "Item"
    // must come first in each section, as LoadLinks needs it to find the item that reads the rest.
    CollectItems(all, true);
    for (const TInspItem* item : all) {
        WriteSection(lines, "Link", true);
        WriteStrField(lines, "Item", item->symbol());
        item->saveLinks(lines);
    }
}

} // namespace ds
