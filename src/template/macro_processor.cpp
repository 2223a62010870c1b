/*
 * Holds the symbol and list tables of a template run and resolves names against them. Definitions
 * pass through SetSymbol, which finds an entry of the same name in any letter case before it adds,
 * replaces or refuses; reads pass through FindSymbol, which remembers results together with the
 * stamps of the tables searched. Loops on m_forStack point into the list tables, so a list being
 * freed must first be detached from them, by a removal hook or by hand. The same code keeps the
 * work lines in step with the facts derived from them, and gives each template scope an epoch
 * number that can come back when the scope does.
 */
#include "template/macro_processor.h"

#include "template/i_template_component.h"
#include "template/macro_text.h"
#include "template/template_run_state.h"

#include "foundation/ascii.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <utility>

namespace ds {

// The hooks capture this, so the processor must stay at the same address for as long as its list
// tables can call them. The owner is held by reference and must outlive the processor.
TMacroProcessor::TMacroProcessor(IMacroOwner& owner)
    : m_owner(owner), m_runState(std::make_unique<TTemplateRunState>()) {
    // A template may free a list that a "%for" loop is walking; the loop then ends.
    m_globalLists.SetRemovalHook([this](const TListInfo* list) { ForgetLoopList(list); });
    m_localLists.SetRemovalHook([this](const TListInfo* list) { ForgetLoopList(list); });
}

// Goes through the whole stack without stopping at the first match, because nested loops may walk
// the same list. The copied items are cleared along with the pointer, so nothing is left for the
// loop to step through.
void TMacroProcessor::ForgetLoopList(const TListInfo* list) noexcept {
    for (TForEntry& e : m_forStack) {
        if (e.loopList == list) {
            e.loopList = nullptr;
            e.loopItems.clear();
        }
    }
}

// Defined here because destroying the unique_ptr to TTemplateRunState needs the complete type,
// which template_run_state.h brings in.
TMacroProcessor::~TMacroProcessor() = default;

// Puts the record on top of a chain linked by parent, where each record owns the one below it. The
// depth has to be read before m_fileInfo is moved away: the first record gets 0, one pushed on top
// of it gets 1. The epoch is settled last, since it describes the new top record.
void TMacroProcessor::PushFileInfo(std::unique_ptr<TFileInfo> info) {
    info->depth = m_fileInfo ? m_fileInfo->depth + 1 : 0;
    info->parent = std::move(m_fileInfo);
    m_fileInfo = std::move(info);
    m_scopeEpoch = SettleScopeEpoch(*m_runState, m_scopeEpoch, m_fileInfo.get(), m_forStack.data(),
                                    m_forDepth, m_plansOn);
}

namespace {

// Epochs a scope slot gives have their low half zero; ScopeChanged counts on from one in the
// low half, so no count reaches another slot's epoch.
constexpr int ScopeSlotShift = 32;
// Slots are searched one after another, so this also bounds the cost of a search. When the table
// is full, the slot added earliest gives way.
constexpr std::size_t MaxScopeSlots = 32;

// The same number stands for the same names; two subroutines may still have the same names.
bool SameParamNames(const TScopeSlot& slot, const TFileInfo& record) {
    if (slot.paramNamesId == record.paramNamesId) {
        return true;
    }
    // A record without parameter names is compared as if every name were empty.
    for (std::size_t k = 0; k < slot.paramNames.size(); ++k) {
        const std::string_view name =
            record.paramNames != nullptr ? std::string_view((*record.paramNames)[k]) : "";
        if (!MpSameBytes(slot.paramNames[k], name)) {
            return false;
        }
    }
    return true;
}

// Two scopes are the same when the record, its parameter names and the open loops all agree, loop
// by loop at the same depth. The record must not be null once the pointers match; SettleScopeEpoch
// returns early for a null one.
bool SameScope(const TScopeSlot& slot, const TFileInfo* record, const TForEntry* loops,
               int loopCount) {
    if (slot.record != record || slot.loops.size() != static_cast<std::size_t>(loopCount) ||
        !SameParamNames(slot, *record)) {
        return false;
    }
    for (std::size_t d = 0; d < slot.loops.size(); ++d) {
        if (!MpSameBytes(slot.loops[d].first, loops[d].loopVarName) ||
            slot.loops[d].second != loops[d].plain) {
            return false;
        }
    }
    return true;
}

} // namespace

// Returns the epoch for the scope now in force. A scope seen before gets its old number back, so
// what was resolved under that number applies again. Starting from epoch 5 with no slots and
// scopeSlotTop 0, the first scope gets 1 << 32 and a second one 2 << 32; going back to the first
// returns 1 << 32, provided the epoch was not counted on in between.
std::uint64_t SettleScopeEpoch(TTemplateRunState& state, std::uint64_t epoch,
                               const TFileInfo* record, const TForEntry* loops, int loopCount,
                               bool reuse) {
    auto& slots = state.scopeSlots;
    // The scope changed while the last slot's epoch was in force (a loop opened or closed, a
    // run began): what was resolved after that is no longer that slot's.
    if (state.lastScopeEpoch != 0 && epoch != state.lastScopeEpoch) {
        // Example: the slot in force has 2 << 32 and the caller arrives with that plus 3. The
        // slot's number no longer covers what was resolved since, so the slot is dropped and its
        // scope will get a new number.
        std::erase_if(slots, [&](const TScopeSlot& s) { return s.epoch == state.lastScopeEpoch; });
    }
    // Without a record, or with reuse off, no slot may survive. Zero in lastScopeEpoch means that
    // no slot is in force, and epoch + 1 sets this scope apart from the one before.
    if (record == nullptr || !reuse) {
        slots.clear();
        state.lastScopeEpoch = 0;
        return epoch + 1;
    }
    for (const TScopeSlot& slot : slots) {
        if (SameScope(slot, record, loops, loopCount)) {
            state.lastScopeEpoch = slot.epoch;
            return slot.epoch;
        }
    }
    // Above every epoch given so far, slots' and counted ones alike: a slot dropped never
    // comes back.
    state.scopeSlotTop = std::max(state.scopeSlotTop, epoch >> ScopeSlotShift) + 1;
    // Dropping a slot costs only a later reuse: its scope, if it returns, gets a higher number,
    // because scopeSlotTop only grows.
    if (slots.size() >= MaxScopeSlots) {
        slots.erase(slots.begin());
    }
    TScopeSlot& slot = slots.emplace_back();
    slot.record = record;
    slot.paramNamesId = record->paramNamesId;
    // The names are copied, so the slot can still be compared after the record has been given
    // others.
    if (record->paramNames != nullptr) {
        slot.paramNames = *record->paramNames;
    }
    slot.loops.reserve(static_cast<std::size_t>(loopCount));
    for (int d = 0; d < loopCount; ++d) {
        slot.loops.emplace_back(loops[d].loopVarName, loops[d].plain);
    }
    // The shift leaves the low half zero, which is the room ScopeChanged counts in.
    slot.epoch = state.scopeSlotTop << ScopeSlotShift;
    state.lastScopeEpoch = slot.epoch;
    return slot.epoch;
}

// Inserts lines before position at and gives them blank facts, to be worked out later. Raising
// m_lineEdits marks the edit for whoever compares that count.
void TMacroProcessor::InsertWorkLines(std::size_t at, std::vector<std::string> lines) {
    m_directiveFacts = nullptr; // they move
    ++m_lineEdits;
    // Facts that are out of step with the lines are all worked out again by the run anyway.
    if (m_lineFacts.Size() == m_workLines.Size()) {
        // This must come before the lines are inserted: the size test holds only while neither
        // list has grown, and lines.size() is needed before the vector is moved away. With 10
        // lines and 10 facts, inserting 3 leaves 13 of each.
        m_lineFacts.Insert(at, std::vector<TLineFacts>(lines.size()));
    }
    m_workLines.Insert(at, std::move(lines));
}

// Replaces the text of one existing line. The index is checked by an assert, so a build with
// NDEBUG relies on the caller to keep it in range.
void TMacroProcessor::SetWorkLine(std::size_t index, std::string text) {
    assert(index < m_workLines.Size() && "a work line that exists");
    // A line written again as it stands (an included block's marker on each pass of a loop)
    // keeps its facts: they depend on its text alone.
    if (m_workLines[index] == text) {
        return;
    }
    m_workLines[index] = std::move(text);
    m_directiveFacts = nullptr;
    ++m_lineEdits;
    // The facts may be fewer than the lines, when they have not been worked out yet, so the index
    // is tested against their own size.
    if (index < m_lineFacts.Size()) {
        m_lineFacts[index] = TLineFacts{};
    }
}

// Hands out the spare record if there is one, and otherwise a new one. The spare still carries its
// last use, hence the Reset; once taken it is gone, and later calls allocate until another is put
// by.
std::unique_ptr<TFileInfo> TMacroProcessor::NewFileInfo() {
    if (!m_spareFileInfo) {
        return std::make_unique<TFileInfo>();
    }
    std::unique_ptr<TFileInfo> info = std::move(m_spareFileInfo);
    info->Reset();
    return info;
}

void TMacroProcessor::ClearGlobalTables() {
    m_globalSymbols.Clear();
    m_globalLists.Clear();
}

// Lets go of the program tables without touching their contents. Until they are set again, Define
// and Redefine write to the global table if that is allowed, and otherwise do nothing.
void TMacroProcessor::ClearCurrentLists() noexcept {
    m_prgDefines = nullptr;
    m_prgLists = nullptr;
}

// Empties the temporary, local and program tables and returns the condition state to its start.
// The global tables keep their contents; ResetAll clears those as well.
void TMacroProcessor::ResetTables() {
    m_tempSymbols.Clear();
    m_localLists.Clear();
    if (m_prgDefines != nullptr) {
        m_prgDefines->Clear();
        m_prgDefines->SetSorted(true);
    }
    if (m_prgLists != nullptr) {
        // The constructor sets hooks on the global and local lists but not on these, so loops are
        // detached by hand, and before Clear frees the lists they point to.
        for (int i = 0; i < m_prgLists->Count(); ++i) {
            ForgetLoopList(m_prgLists->List(i));
        }
        m_prgLists->Clear();
    }
    m_conditionLevel = 0;
    // The masks and the condition level describe the same nesting and are reset together.
    m_skipMask = m_ifMask = m_takenMask = m_loopMask = 0;
    m_component = nullptr;
    m_lineIndex = 0;
}

void TMacroProcessor::ResetAll() {
    m_owner.ClearPendingGeneration();
    ClearGlobalTables();
    ResetTables();
}

// Defining a name again with the identical entry is accepted; a different value, or another letter
// case, is reported by SetSymbol and the old entry stays.
void TMacroProcessor::DefineGlobal(std::string_view name, std::string_view value) {
    SetSymbol(m_globalSymbols, name, false, value);
}

void TMacroProcessor::RedefineGlobal(std::string_view name, std::string_view value) {
    SetSymbol(m_globalSymbols, name, true, value);
}

// The program table comes first. The global table is used only when there is no program table and
// global defines are allowed; when neither applies, the definition is dropped without a message.
void TMacroProcessor::Define(std::string_view name, std::string_view value) {
    if (m_prgDefines != nullptr) {
        SetSymbol(*m_prgDefines, name, false, value);
    } else if (m_allowGlobalDefines) {
        SetSymbol(m_globalSymbols, name, false, value);
    }
}

void TMacroProcessor::Redefine(std::string_view name, std::string_view value) {
    if (m_prgDefines != nullptr) {
        SetSymbol(*m_prgDefines, name, true, value);
    } else if (m_allowGlobalDefines) {
        SetSymbol(m_globalSymbols, name, true, value);
    }
}

// The entry of the same name in any letter case, valued or not; -1 when none.
int TMacroProcessor::FindSameNameIgnoringCase(const TSymbolList& list, std::string_view name,
                                              int* insertAt) const {
    // A loop redefining one symbol asks the same of the same table on every pass. For a name
    // without "=" the answer rests on the names alone, which a value replaced in place (the
    // one change that keeps the stamp) leaves as they were.
    TSameNameLookup& seen = m_sameNameSeen;
    // A name such as "A=1" can match a whole entry, value included, so its answer could change
    // through a value replaced in place while the stamp stays the same.
    const bool remember = name.find('=') == std::string_view::npos;
    // The sorted flag is part of the key because it decides both how the list is searched and
    // where a missing name would go.
    if (remember && seen.list == &list && seen.stamp == list.Stamp() &&
        seen.sorted == list.Sorted() && seen.name == name) {
        if (insertAt != nullptr) {
            *insertAt = seen.insertAt;
        }
        return seen.index;
    }
    int at = -1;
    const int found = FindSameNameIgnoringCaseUncached(list, name, at);
    if (remember) {
        seen.list = &list;
        seen.stamp = list.Stamp();
        seen.sorted = list.Sorted();
        seen.name = name;
        seen.index = found;
        seen.insertAt = at;
    }
    if (insertAt != nullptr) {
        *insertAt = at;
    }
    return found;
}

// Returns the index of the entry, or -1 with insertAt set to where the bare name would go. The
// caller should read insertAt only on -1, since on a hit it may still hold the list's count.
int TMacroProcessor::FindSameNameIgnoringCaseUncached(const TSymbolList& list,
                                                      std::string_view name, int& insertAt) {
    const std::size_t n = name.size();
    insertAt = list.Count();
    if (!list.Sorted()) {
        for (int i = 0; i < list.Count(); ++i) {
            if (SameText(list.Name(i), name)) {
                return i;
            }
        }
        return -1;
    }
    int index = 0;
    if (list.Find(name, index)) {
        return index;
    }
    insertAt = index;
    // Entries that start with the name stand together from this point on, but the valued one need
    // not be first. For "ab", the entry "AB-1" has the right prefix and no "=" after it, so the
    // walk goes on and finds "ab=5".
    for (int i = index; i < list.Count(); ++i) {
        const std::string& e = list.Entry(i);
        if (e.size() <= n || !SameText(std::string_view(e).substr(0, n), name)) {
            break;
        }
        if (e[n] == '=') {
            return i;
        }
    }
    return -1;
}

// Adds or replaces one entry. With replace false, an existing entry of that name has to be
// identical. The optional put remembers where the last value went, so that a repeated redefinition
// can skip the search.
void TMacroProcessor::SetSymbol(TSymbolList& list, std::string_view name, bool replace,
                                std::string_view value, TSymbolPut* put) {
    // Only the length of the name is passed on here, not compared text, so a put must be kept for
    // one name and not shared between several. The stamp lets WriteValue tell whether the place is
    // still good.
    if (put != nullptr && replace && put->anyValue && put->list == &list &&
        list.WriteValue(put->index, name.size(), value, put->stamp)) {
        return;
    }
    if (name.empty()) {
        MacroError("error in define symbol");
        return;
    }
    int insertAt = -1;
    const int found = FindSameNameIgnoringCase(list, name, &insertAt);
    // A new value for the same name mostly keeps its place (a loop redefining a counter).
    bool anyValue = false;
    if (found >= 0 && replace && list.ReplaceValue(found, name, value, &anyValue)) {
        if (put != nullptr) {
            *put = TSymbolPut{&list, list.Stamp(), found, anyValue};
        }
        return;
    }
    std::string entry = MakeSymbolEntry(name, value);
    if (found < 0) {
        // Where the name alone goes is mostly where the entry goes: Add checks it and searches
        // only when it is not.
        if (!list.Add(std::move(entry), insertAt)) {
            MacroError("Error in macro name \"" + std::string(name) + "\" - case sensitivity");
        }
        return;
    }
    // The lookup ignored letter case but this comparison does not: "foo=1" finds "Foo=1" and yet
    // counts as a different entry.
    if (list.Entry(found) == entry) {
        return;
    }
    if (!replace) {
        MacroError("Cannot redefine symbol \"" + std::string(name) +
                   "\" with new Value (or change case-sensitive name of the symbol)");
        return;
    }
    // The old entry has to go first, because its place is offered to Add as the likely place of
    // the new one.
    list.Delete(found);
    if (!list.Add(std::move(entry), found)) {
        MacroError("Error in macro name \"" + std::string(name) + "\" - case sensitivity");
    }
}

// Finds "name" or "name=..." and returns its index, or -1 if there is none or the list is null.
// The part before "=" must match exactly, letter case included, unlike in
// FindSameNameIgnoringCase.
int TMacroProcessor::FindSymbolIn(std::string_view name, const TSymbolList* list) {
    if (list == nullptr) {
        return -1;
    }
    const std::size_t n = name.size();
    const auto valuedMatch = [&](const std::string& e) {
        return e.size() > n && e[n] == '=' && std::string_view(e).substr(0, n) == name;
    };
    if (!list->Sorted()) {
        for (int i = 0; i < list->Count(); ++i) {
            const std::string& e = list->Entry(i);
            if (e == name || valuedMatch(e)) {
                return i;
            }
        }
        return -1;
    }
    int index = 0;
    if (list->Find(name, index)) {
        return index;
    }
    for (int i = index; i < list->Count(); ++i) {
        const std::string& e = list->Entry(i);
        if (valuedMatch(e)) {
            return i;
        }
        // The list is in text order, so once the first n characters sort after the name, no later
        // entry can match. Looking for "ab", the search passes "ab-x" and stops at "ac".
        if (CompareText(std::string_view(e).substr(0, n), name) > 0) {
            return -1;
        }
    }
    return -1;
}

// Packs a search result with the stamps of all three symbol tables and the program table's
// address, since a change in any of them can alter the answer. A failed search is stamped too,
// with index -1 and no entry.
TMacroProcessor::TSymbolFound TMacroProcessor::StampedFind(int index,
                                                           const TSymbolList* list) const {
    TSymbolFound found;
    found.prgDefines = m_prgDefines;
    found.globalStamp = m_globalSymbols.Stamp();
    found.prgStamp = m_prgDefines != nullptr ? m_prgDefines->Stamp() : 0;
    found.tempStamp = m_tempSymbols.Stamp();
    found.index = index;
    found.list = list;
    if (index >= 0 && list != nullptr) {
        found.entry = &list->Entry(index);
        const std::size_t equals = found.entry->find('=');
        // For "a=10" the value starts at 2; for a bare "flag" it starts at 4, the end of the
        // entry, which reads as an empty value.
        found.valueAt = equals == std::string::npos ? found.entry->size() : equals + 1;
    }
    return found;
}

std::pair<int, const TSymbolList*> TMacroProcessor::FindSymbol(std::string_view name) const {
    // The slot from the length and three characters: a name that meets another's slot is only
    // looked up again. Only names without "=" are remembered (see TSymbolList::Stamp), so a
    // name found remembered has none, and the search for one waits for a miss.
    std::size_t hash = name.size();
    if (!name.empty()) {
        // The casts keep bytes above 127 from turning negative. For "abc" the steps give 3, 190,
        // 5988 and 185727, and the remainder picks the slot.
        hash = hash * 31 + static_cast<unsigned char>(name.front());
        hash = hash * 31 + static_cast<unsigned char>(name[name.size() / 2]);
        hash = hash * 31 + static_cast<unsigned char>(name.back());
    }
    TSymbolLookup& seen = m_symbolLookups[hash % SymbolLookups];
    if (StillHolds(seen.found) && MpSameBytes(seen.name, name)) {
        return {seen.found.index, seen.found.list};
    }
    if (name.find('=') != std::string_view::npos) {
        return FindSymbolUncached(name);
    }
    const std::pair<int, const TSymbolList*> found = FindSymbolUncached(name);
    // Misses are stored as well, so asking repeatedly for an undefined name does not search three
    // tables each time.
    seen.name = name;
    seen.found = StampedFind(found.first, found.second);
    return found;
}

// The caller keeps the result between calls. While it still holds, the name is not looked at, so
// each seen must belong to a single name.
std::pair<int, const TSymbolList*> TMacroProcessor::FindSymbol(std::string_view name,
                                                               TSymbolFound& seen) const {
    if (!StillHolds(seen)) {
        const std::pair<int, const TSymbolList*> found = FindSymbol(name);
        seen = StampedFind(found.first, found.second);
    }
    return {seen.index, seen.list};
}

std::pair<int, const TSymbolList*>
TMacroProcessor::FindSymbolUncached(std::string_view name) const {
    // The order decides which definition wins: global, then program, then temporary. A null
    // program table simply yields no match.
    for (const TSymbolList* list : {static_cast<const TSymbolList*>(&m_globalSymbols),
                                    static_cast<const TSymbolList*>(m_prgDefines),
                                    static_cast<const TSymbolList*>(&m_tempSymbols)}) {
        const int i = FindSymbolIn(name, list);
        if (i >= 0) {
            return {i, list};
        }
    }
    return {-1, nullptr};
}

// An empty optional means undefined, which differs from a symbol that is defined with an empty
// value.
std::optional<std::string> TMacroProcessor::SymbolValue(std::string_view name) const {
    const auto [i, list] = FindSymbol(name);
    if (i < 0) {
        return std::nullopt;
    }
    return std::string(list->Value(i));
}

// The name is replaced by its value. A symbol wins over a list of the same name, a list is given
// as packed text, and on false the name is left unchanged.
bool TMacroProcessor::GetSymbolValue(std::string& name) const {
    if (auto value = SymbolValue(name)) {
        name = std::move(*value);
        return true;
    }
    if (const TListInfo* list = FindList(name)) {
        name = list->ToText(false, PackOpen, PackSep, PackClose);
        return true;
    }
    return false;
}

// Sets the global tables aside and starts with empty ones in the same sort mode. There is a single
// level: a second push while one is open does nothing, and the first pop ends the scope.
void TMacroProcessor::PushScratchSymbols() {
    if (ScratchScopeOpen()) {
        return;
    }
    const bool sorted = m_globalSymbols.Sorted();
    m_savedGlobalSymbols = std::make_unique<TSymbolList>(std::move(m_globalSymbols));
    m_globalSymbols = TSymbolList();
    m_globalSymbols.SetSorted(sorted);
    m_savedGlobalLists = std::make_unique<TListTable>(std::move(m_globalLists));
    m_globalLists = TListTable();
    // The table was replaced by a newly built one, which has no hook of its own yet.
    m_globalLists.SetRemovalHook([this](const TListInfo* list) { ForgetLoopList(list); });
}

// Throws away what was defined since the push and brings the saved tables back; without an open
// scope it does nothing.
void TMacroProcessor::PopScratchSymbols() {
    if (!ScratchScopeOpen()) {
        return;
    }
    // The scratch lists go first, so that no loop keeps walking one of them.
    m_globalLists.Clear();
    m_globalLists = std::move(*m_savedGlobalLists);
    m_globalLists.SetRemovalHook([this](const TListInfo* list) { ForgetLoopList(list); });
    m_globalSymbols = std::move(*m_savedGlobalSymbols);
    m_savedGlobalLists.reset();
    m_savedGlobalSymbols.reset();
}

void TMacroProcessor::LendGlobalTables(TMacroProcessor& standIn) {
    std::swap(m_globalSymbols, standIn.m_globalSymbols);
    std::swap(m_globalLists, standIn.m_globalLists);
    m_globalLists.SetRemovalHook([this](const TListInfo* list) { ForgetLoopList(list); });
    // While lent, these lists may be walked by loops of both processors, so a removal has to reach
    // both. The hook refers to both objects, which must therefore stay alive until the tables are
    // reclaimed.
    standIn.m_globalLists.SetRemovalHook([this, &standIn](const TListInfo* list) {
        standIn.ForgetLoopList(list);
        ForgetLoopList(list);
    });
}

void TMacroProcessor::ReclaimGlobalTables(TMacroProcessor& standIn) noexcept {
    std::swap(m_globalSymbols, standIn.m_globalSymbols);
    std::swap(m_globalLists, standIn.m_globalLists);
    m_globalLists.SetRemovalHook([this](const TListInfo* list) { ForgetLoopList(list); });
    standIn.m_globalLists.SetRemovalHook(
        [&standIn](const TListInfo* list) { standIn.ForgetLoopList(list); });
}

int TMacroProcessor::IndexOfList(std::string_view name, const TListTable* table) {
    return table == nullptr ? -1 : table->IndexOf(name);
}

// Searches global, local, then program lists and returns the first match or null. The local table
// comes before the program one here, whereas FindSymbol tries the program table before the
// temporary one.
TListInfo* TMacroProcessor::FindList(std::string_view name) const {
    for (const TListTable* t : {static_cast<const TListTable*>(&m_globalLists),
                                static_cast<const TListTable*>(&m_localLists),
                                static_cast<const TListTable*>(m_prgLists)}) {
        if (t == nullptr) {
            continue;
        }
        if (TListInfo* list = t->Find(name)) {
            return list;
        }
    }
    return nullptr;
}

bool TMacroProcessor::IsDefined(std::string_view name) {
    if (name.empty()) {
        MacroError("No parameter (ifdef)");
    }
    // A symbol without a value counts as defined, and so does a list.
    return FindSymbolIn(name, &m_globalSymbols) >= 0 || FindSymbolIn(name, m_prgDefines) >= 0 ||
           FindSymbolIn(name, &m_tempSymbols) >= 0 || FindList(name) != nullptr;
}

// A name already taken throws here, while DefineList reports it as a macro error.
void TMacroProcessor::DefineGlobalList(std::string_view name, std::unique_ptr<TListInfo> list) {
    if (!m_globalLists.Add(std::string(name), std::move(list))) {
        throw std::runtime_error("List " + std::string(name) + " already defined");
    }
}

// Without a program table the list is destroyed on return and nothing is reported.
void TMacroProcessor::DefineList(std::string_view name, std::unique_ptr<TListInfo> list) {
    if (m_prgLists == nullptr) {
        return;
    }
    if (!m_prgLists->Add(std::string(name), std::move(list))) {
        MacroError("List " + std::string(name) + " already defined");
    }
}

// Adds to the named list, or creates it with this item as its first. With onlyWhenAbsent, an item
// the list already holds is not added again.
static void AddItem(TListTable& table, std::string_view name, std::string_view item,
                    bool onlyWhenAbsent) {
    if (TListInfo* list = table.Find(name)) {
        if (!onlyWhenAbsent || list->IndexOf(item) < 0) {
            list->Add(std::string(item));
        }
        return;
    }
    table.Add(std::string(name),
              std::make_unique<TListInfo>(std::vector<std::string>{std::string(item)}));
}

// Refuses a name that a global symbol holds, since GetSymbolValue tries symbols first and the list
// would be hidden. Duplicate items are kept; AppendToGlobalList skips them.
void TMacroProcessor::AddToGlobalList(std::string_view name, std::string_view item) {
    if (FindSymbolIn(name, &m_globalSymbols) >= 0) {
        MacroError("Error in list name, symbol \"" + std::string(name) + "\" already used");
        return;
    }
    AddItem(m_globalLists, name, item, false);
}

void TMacroProcessor::AppendToGlobalList(std::string_view name, std::string_view item) {
    AddItem(m_globalLists, name, item, true);
}

// An unknown name is ignored.
void TMacroProcessor::UndefGlobalList(std::string_view name) {
    const int i = m_globalLists.IndexOf(name);
    if (i >= 0) {
        m_globalLists.Delete(i);
    }
}

void TMacroProcessor::AddToLocalList(std::string_view name, std::string_view item) {
    AddItem(m_localLists, name, item, false);
}

void TMacroProcessor::AppendToLocalList(std::string_view name, std::string_view item) {
    if (FindSymbolIn(name, &m_tempSymbols) >= 0 || FindSymbolIn(name, m_prgDefines) >= 0) {
        MacroError("Error in list name, symbol \"" + std::string(name) + "\" is already used");
        return;
    }
    AddItem(m_localLists, name, item, true);
}

// Returns the packed text, or just the opening mark when there is nothing to extend: an empty
// value, a list with no items, or a value that is not a list, which is also reported. Callers tell
// the cases apart by a length below 2.
std::string TMacroProcessor::GetListSymbolValue(const TSymbolList& list, int index) {
    const std::string value(list.Value(index));
    if (value.empty()) {
        return std::string(1, PackOpen);
    }
    if (!IsPackedList(value)) {
        MacroError("Symbol is not correct list: \"" + std::string(list.Name(index)) + "\"");
        return std::string(1, PackOpen);
    }
    if (value.size() == 2) {
        return std::string(1, PackOpen);
    }
    return value;
}

namespace {

// Rewrites one entry in place; a sorted list is sorted again when the entry no longer stands in
// order.
void PutEntry(TSymbolList& list, int index, std::string entry) {
    // The entry's name stays, so it mostly keeps its place: no re-sort of the whole table then.
    if (list.PutInOrder(index, entry)) {
        return;
    }
    const bool sorted = list.Sorted();
    list.SetSorted(false);
    list.Put(index, std::move(entry));
    list.SetSorted(sorted);
}

} // namespace

// Extends a list kept as packed text in a program symbol. Writing ( , ) for the pack marks, adding
// a to a missing symbol gives (a), and then adding b gives (a,b). Without a program table the item
// goes to a real global list if global defines are allowed; otherwise this throws.
void TMacroProcessor::AddToListSymbol(std::string_view name, std::string_view item) {
    if (m_prgDefines == nullptr) {
        if (!m_allowGlobalDefines) {
            throw std::runtime_error("Undefined PrgDefines");
        }
        AddToGlobalList(name, item);
        return;
    }
    const int i = FindSymbolIn(name, m_prgDefines);
    if (i < 0) {
        SetSymbol(*m_prgDefines, name, false,
                  std::string(1, PackOpen) + std::string(item) + PackClose);
        return;
    }
    std::string text = GetListSymbolValue(*m_prgDefines, i);
    if (text.size() < 2) {
        text = std::string(1, PackOpen);
    } else {
        // The closing mark becomes a separator, so the new item and a fresh closing mark can
        // simply follow.
        text.back() = PackSep;
    }
    // A stored empty list keeps its empty first item: the new item becomes the second.
    if (text.size() == 1 && m_prgDefines->Value(i) == std::string{PackOpen, PackClose}) {
        text += PackSep;
    }
    PutEntry(*m_prgDefines, i, std::string(name) + "=" + text + std::string(item) + PackClose);
}

// Like AddToListSymbol, but an item already in the list is not added again, and a stored empty
// list gets the item as its first: () becomes (b), not (,b).
void TMacroProcessor::AppendToListSymbol(std::string_view name, std::string_view item) {
    if (m_prgDefines == nullptr) {
        if (!m_allowGlobalDefines) {
            throw std::runtime_error("Undefined PrgDefines");
        }
        AppendToGlobalList(name, item);
        return;
    }
    const int i = FindSymbolIn(name, m_prgDefines);
    if (i < 0) {
        SetSymbol(*m_prgDefines, name, false,
                  std::string(1, PackOpen) + std::string(item) + PackClose);
        return;
    }
    std::string text = GetListSymbolValue(*m_prgDefines, i);
    // The length is tested first because a lone opening mark is not a packed list that could be
    // searched.
    if (text.size() >= 2 && MpIndexOfPackedItem(text, item) >= 0) {
        return;
    }
    if (text.size() < 2) {
        text = std::string(1, PackOpen);
    } else {
        text.back() = PackSep;
    }
    PutEntry(*m_prgDefines, i, std::string(name) + "=" + text + std::string(item) + PackClose);
}

// The trace receives every call, repeats included, even when no list of used files is kept. That
// list holds one "name=age" entry per file, so the owner is asked for the age only the first time.
void TMacroProcessor::RecordUsedFile(std::string_view name) {
    if (m_trace != nullptr) {
        m_trace->usedFiles.emplace_back(name);
    }
    if (!m_usedFiles) {
        return;
    }
    // The "=" belongs to the prefix so that "main" is not taken for an existing "main2=5".
    const std::string prefix = std::string(name) + "=";
    for (const std::string& e : *m_usedFiles) {
        if (e.compare(0, prefix.size(), prefix) == 0) {
            return;
        }
    }
    m_usedFiles->push_back(prefix + std::to_string(m_owner.DataFileAge(name)));
}

// Without an output target the line is dropped.
void TMacroProcessor::AppendOutput(std::string line) {
    if (m_output != nullptr) {
        PushOutput(std::move(line));
    }
}

// Returns the item only if it is inherited or a link and, when requireBean is set, has a bean
// assigned. Each failure is reported and gives null, so callers must check the result. The run is
// noted as unreplayable before any check, hence for failed lookups too.
ITemplateItem* TMacroProcessor::FindInheritedItem(std::string_view itemName, bool requireBean) {
    NoteUnreplayable(); // another bean's tables
    if (m_component == nullptr) {
        MacroError("inherited item not found, no source bean");
        return nullptr;
    }
    ITemplateItem* item = m_component->FindItemBySymbol(itemName);
    if (item == nullptr) {
        MacroError("inherited item not found: \"" + std::string(itemName) + "\"");
        return nullptr;
    }
    if (!item->IsInheritedOrLink()) {
        MacroError(item->ItemName() + " (" + std::string(itemName) +
                   ") is not inherited or link-item");
        return nullptr;
    }
    if (requireBean && item->SourceBean() == nullptr) {
        MacroError(item->ItemName() + " (" + std::string(itemName) + ") has not assigned the bean");
        return nullptr;
    }
    return item;
}

} // namespace ds
