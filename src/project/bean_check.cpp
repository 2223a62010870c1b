// A bean's re-check, its reaction to changed items, its symbol look-up, and its methods, events
// and speed modes as the component operations ask for them.

#include "project/bean.h"

#include "project/bean_internal.h"
#include "project/evnt_item.h"
#include "project/i_bean_project.h"
#include "project/i_cpu_bean.h"
#include "project/inhr_item.h"
#include "project/mthd_item.h"

#include "items/bool_date_items.h"
#include "items/grup_items.h"
#include "items/list_items.h"

#include "foundation/ascii.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <set>
#include <stdexcept>

namespace ds {

using namespace bean_detail;

namespace {

// Compared with the number of properties alone; methods and events do not count toward it. With 64
// properties look-ups still walk the lists, with 65 BuildSymbolTable makes a table.
constexpr int PropertyTableThreshold = 64;
// One budget shared by both kinds of repetition in Check, so a script that keeps asking for
// another round is stopped after eight runs.
constexpr int CheckPasses = 8;

// Only items of class T are numbered, from 0, so items of other classes use up no index: in a list
// of group, method, method, index 1 is the second method. A negative index or one past the end
// gives null. The all flag goes to AllItemsOf, so an index is only meaningful with the flag it was
// counted with.
template <class T> T* NthItem(TInspList* list, int index, bool all) {
    int n = 0;
    for (TInspItem* item : AllItemsOf(list, all)) {
        if (auto* const typed = dynamic_cast<T*>(item)) {
            if (n++ == index) {
                return typed;
            }
        }
    }
    return nullptr;
}

// Uses the same walk and the same class test as NthItem, so with equal flags the valid indexes
// there run from 0 to this count minus 1.
template <class T> int CountItems(TInspList* list, bool all) {
    int n = 0;
    for (TInspItem* item : AllItemsOf(list, all)) {
        n += dynamic_cast<T*>(item) != nullptr ? 1 : 0;
    }
    return n;
}

} // namespace

// --- re-check ---------------------------------------------------------------------------------

bool TBean::CanEvaluate() const {
    const TKS_Sts* const sts = Owner();
    // The null test stands first because later terms read through the pointer. A pending check, a
    // running change script, a rebuild or an evaluation already under way each hold evaluation
    // back. Check uses the answer to decide whether the test run state survives its clearing.
    return sts != nullptr && !m_needsCheck && !m_noEvaluation && sts->RunningChangeScript == 0 &&
           sts->Compiler != nullptr && sts->Language.has_value() && HasTargetCpu() &&
           !sts->Rebuilding && !BeanProject().Evaluating();
}

// A pending mark on either the bean or the target CPU is enough. ReallocGuard is on while Check
// clears messages and while Revalidate makes its timing pass, so a check of another bean nested in
// these ends in PostCheck instead of starting a second timing pass.
bool TBean::TimingCheckNeeded(int mode) const {
    const ICpuBean* const cpu = BeanProject().TargetCpu();
    return (m_needsCheck || (cpu != nullptr && cpu->NeedsCheck())) && Owner() != nullptr &&
           !Owner()->ReallocGuard && GetEnabled() && IsActiveInSpeedMode(mode);
}

// The order properties, methods, events is shared with RestoreListFlags, which matches flags to
// lists by position alone.
std::vector<bool> TBean::SaveListFlags() const {
    return {m_properties->HasErrors(), m_methods->HasErrors(), m_events->HasErrors()};
}

void TBean::RestoreListFlags(const std::vector<bool>& flags) {
    const std::array<TNodeList*, 3> lists = {m_properties.get(), m_methods.get(), m_events.get()};
    assert(flags.size() >= lists.size() && "the flags come from SaveListFlags");
    // The last three flags are the ones used; for the vector SaveListFlags makes, first is 0.
    const std::size_t first = flags.size() - lists.size();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        // The list's own view of its errors is recomputed to see whether it changed.
        bool now = false;
        for (int k = 0; k < lists[i]->GetCount() && !now; ++k) {
            now = lists[i]->GetItem(k)->hasError();
        }
        // A list with an error both before and after the check gets no notice, and neither does
        // one that stayed free of errors.
        if (now != flags[first + i]) {
            lists[i]->ErrorsChanged();
        }
    }
}

// keepScriptState wins over keepTestState for the flags: the two change script bits then survive,
// ItemError is set again if a list kept an error, and the TestRun bit is dropped. TestRun survives
// only when keepTestState is set without keepScriptState. With neither, the flags end at 0.
void TBean::ClearOwnMessages(bool keepScriptState, bool keepTestState) {
    TKS_Sts* const sts = Owner();
    if (sts != nullptr) {
        const int image = sts->ErrorReport().DeleteOwnerMessages(
            GetDeviceName(), {}, keepScriptState, keepTestState, this);
        SetImageIndex(static_cast<std::uint8_t>(image));
    }
    m_errorReported = false;
    // Comes after the image taken from the error report, so a disabled bean ends with image 16
    // whatever messages remain.
    if (!GetEnabled()) {
        SetImageIndex(16);
    }
    const std::uint8_t old = ErrorFlags();
    std::uint8_t bits = 0;
    if (keepScriptState) {
        bits = old & (TBeanError::ChangeScript | TBeanError::ChangeScriptWarning);
        bool kept = false;
        for (TInspList* list : {PropertyList(), MethodList(), EventList()}) {
            // The call stands left of the "or" on purpose: each list must be cleared, and with the
            // operands swapped, short-circuit evaluation would skip the lists after the first one
            // that kept an error.
            kept = list->ClearErrorsKeepSticky() || kept;
        }
        if (kept) {
            bits |= TBeanError::ItemError;
        }
    } else {
        if (keepTestState) {
            bits = old & TBeanError::TestRun;
        }
        for (TInspList* list : {PropertyList(), MethodList(), EventList()}) {
            list->ClearErrors();
        }
    }
    SetErrorFlags(bits);
}

// With a target CPU and an owner this is a pass over the whole project: timing errors are cleared,
// the rules run, a speed mode is chosen and the beans' error states are refreshed. Otherwise only
// this bean's rules run.
void TBean::Revalidate(TInspItem* changedItem) {
    IBeanProject& project = BeanProject();
    if (HasTargetCpu() && Owner() != nullptr) {
        // Cleared, not restored: the timing pass ends the reallocation it guarded.
        struct TClear {
            // Held by reference, so the destructor resets the shared flag however the block is
            // left, also by an exception, and before the global symbols are updated further down.
            bool& flag;
            ~TClear() { flag = false; }
        } clear{Owner()->ReallocGuard};
        Owner()->ReallocGuard = true;
        project.ClearTimingErrors();
        (void)CheckRules();
        (void)project.ChooseTimingSpeedMode();
        project.UpdateBeanErrorStates(this, true, true);
    } else {
        (void)CheckRules();
    }
    if (IsTargetCpuBean()) {
        project.UpdateGlobalSymbols(false);
    }
    if (!GetEnabled()) {
        return;
    }
    if (KindFlag()) {
        if (TBean* const owner = GetItemBean(InheritItem())) {
            // The owner gets a full check only when no particular item is named. In both cases the
            // method ends here, so a bean that has such an owner does not repeat its own test run.
            if (changedItem == nullptr) {
                owner->Check(true, nullptr);
            }
            return;
        }
    }
    // An equality and not a bit test: the test run is repeated only when its failure is the sole
    // flag. With a Timing or ItemError bit beside it, the old result stays.
    if (GetErrorFlags() == TBeanError::TestRun) {
        ClearTestError();
        (void)TestRunIfPossible(2);
    }
}

void TBean::Check(bool runChangeScript, TInspItem* changedItem) {
    // A nested call for the same bean returns at once, for example when ItemChanged is reached
    // while the change script of this check is running. Without m_checking the two could call each
    // other without end.
    if (m_destroying || m_checking || Owner() == nullptr) {
        return;
    }
    TKS_Sts& sts = *Owner();
    m_checking = true;
    const std::vector<bool> listFlags = SaveListFlags();
    struct TFinally {
        TBean& bean;
        const std::vector<bool>& flags;
        // Runs on each way out, exceptions included, and so after the owner's error state has been
        // updated at the end of Check; m_checking stays set until then. listFlags is declared
        // before finally and therefore still exists when FinishCheck reads it.
        ~TFinally() { bean.FinishCheck(flags); }
    } finally{*this, listFlags};

    // The lowest active mode of 0 and 1 wins, and 2 remains when neither is active. The result is
    // also the mode TimingCheckNeeded is asked about in all the passes below.
    int mode = 2;
    for (int m = 0; m < 2; ++m) {
        if (IsActiveInSpeedMode(m)) {
            mode = m;
            break;
        }
    }
    if (ICpuBean* const cpu = BeanProject().TargetCpu()) {
        (void)cpu->SetSpeedMode(static_cast<TSpeedMode>(mode));
        // Template errors of the main module show before the bean's own, but not in the middle
        // of a generation or another template run, nor while the project is loading.
        if (sts.RunningChangeScript == 0 && !sts.LoadingBeans && !sts.LoadingComponent) {
            cpu->RunMainModuleTest();
        }
    }
    int passes = CheckPasses;
    bool restart = true;
    // The outer loop starts over with cleared messages and the original changed item. The inner
    // loop repeats script and timing pass on top of what is already there.
    while (restart) {
        restart = false;
        {
            const TFlagGuard guard(sts.ReallocGuard, true);
            // Script messages are kept only when this check will not run the script, since nothing
            // would write them again. In the same way the test run state is kept while CanEvaluate
            // says no. A disabled bean keeps neither.
            ClearOwnMessages(!runChangeScript && GetEnabled(), !CanEvaluate() && GetEnabled());
            if (changedItem != nullptr && (GetErrorFlags() & TBeanError::TestRun) != 0) {
                ClearTestError();
            }
        }
        std::uint8_t answer = 0;
        TInspItem* item = changedItem;
        while (true) {
            if (runChangeScript && sts.RunningChangeScript == 0) {
                answer = RunChangeScriptFile(item, {}, std::nullopt);
                // The changed item is passed to the script once per start; the inner rounds that
                // follow run it for no particular item.
                item = nullptr;
                // Answer 2 asks for another script run after the timing pass. With no timing pass
                // due there is nothing to wait for, so it is lowered to 1.
                if (answer == 2 && !TimingCheckNeeded(mode)) {
                    answer = 1;
                }
                // Answer 3 asks for a fresh start. From a budget of 8, seven such answers restart
                // the check; the eighth brings passes to 0 and falls through, so the final checks
                // still run on the state reached.
                if (answer == 3) {
                    --passes;
                    if (passes > 0) {
                        restart = true;
                        break;
                    }
                }
            }
            // Reached with a script running or no timing work due. PostCheck gets false only when
            // a bean with KindFlag set is checked for a named item.
            if (!TimingCheckNeeded(mode) || sts.RunningChangeScript != 0) {
                PostCheck(!(KindFlag() && changedItem != nullptr));
                break;
            }
            (void)sts.ErrorReport().DeleteOwnerMessages(TimingSettingsGroup, {}, false, false,
                                                        nullptr);
            Revalidate(changedItem);
            // A further round needs answer 2 and a timing pass that left no Timing error. The
            // script then sees the results of that pass, and each round costs one of the shared
            // passes.
            if (answer != 2 || (ErrorFlags() & TBeanError::Timing) != 0) {
                break;
            }
            --passes;
            if (passes <= 0) {
                break;
            }
        }
    }
    if (KindFlag()) {
        if (TBean* const owner = GetItemBean(InheritItem())) {
            owner->UpdateErrorState();
        }
    }
}

void TBean::FinishCheck(const std::vector<bool>& listFlags) {
    // Released before anything else, so that a check set off by the updates and notices below is
    // not turned away as nested.
    m_checking = false;
    if (GetEnabled()) {
        // The bit can outlive the item errors it stands for. It is recomputed first because the
        // image choice below relies on it.
        if ((ErrorFlags() & TBeanError::ItemError) != 0 && !HasItemErrors()) {
            UpdateErrorState();
        }
        // The cases run from strongest to weakest: with a change script warning and a timing error
        // together, image 1 is set and the warning's image 2 is not considered. A bean with
        // KindFlag set gets the image but reports no general error.
        if (((ErrorFlags() & TBeanError::ItemError) != 0 && HasItemErrors()) ||
            (ErrorFlags() & TBeanError::Timing) != 0) {
            if (!KindFlag()) {
                ReportGeneralError();
            }
            SetImageIndex(1);
        } else if ((ErrorFlags() & (TBeanError::Error | TBeanError::ChangeScript)) != 0) {
            SetImageIndex(1);
        } else if ((ErrorFlags() & TBeanError::ChangeScriptWarning) != 0) {
            SetImageIndex(2);
        }
    }
    RestoreListFlags(listFlags);
    // Corrects an error image that the flags no longer support: with GetErrorFlags at 0 the image
    // becomes 2 if ErrorFlags still holds a bit, otherwise 5.
    if (GetErrorFlags() == 0 && GetImageIndex() == 1) {
        SetImageIndex(ErrorFlags() != 0 ? 2 : 5);
    }
}

// The two directions differ: raising the mark climbs through the owners, while clearing it
// descends into the inherited beans. The early return ends either walk at a bean that already has
// the wanted state.
void TBean::SetNeedsCheck(bool on) {
    if (m_needsCheck == on) {
        return;
    }
    if (!on) {
        for (TBean* inherited : InheritedBeans()) {
            inherited->SetNeedsCheck(false);
        }
    } else if (KindFlag()) {
        if (TBean* const owner = GetItemBean(InheritItem())) {
            owner->SetNeedsCheck(true);
        }
    }
    m_needsCheck = on;
}

void TBean::ItemChanged(TInspItem* item, TInspItem* changedItem) {
    TPrjNode::ItemChanged();
    MarkSymbolsStale();
    if (auto* const speed = dynamic_cast<TSpeedItem*>(item)) {
        const std::string& symbol = speed->symbol();
        const int mode = symbol == "HighSpeed" ? 0 : symbol == "LowSpeed" ? 1 : 2;
        // The inherited beans take over the new value before Check runs, so the check already sees
        // the modes agree. The pending mark set next makes a timing pass possible in it.
        SetInheritedSpeedMode(mode, speed->getValue());
        SetNeedsCheck(true);
    }
    if (item != nullptr &&
        (item->symbol() == "EventModule" || dynamic_cast<TEvntName*>(item) != nullptr)) {
        BeanProject().SyncEventModules();
    }
    Check(true, changedItem);
    // An inherited bean passes the change up without naming an item, and the call climbs owner by
    // owner. Dependent beans are therefore rechecked by the bean at the top of the chain and not
    // once per level.
    if (KindFlag() && InheritItem() != nullptr) {
        DefineSymbols(false);
        if (TBean* const owner = GetItemBean(InheritItem())) {
            owner->ItemChanged(nullptr, nullptr);
        }
        return;
    }
    const std::vector<TComp*> beans = BeanProject().GetDependentBeans(*this);
    for (auto it = beans.rbegin(); it != beans.rend(); ++it) {
        // Dependents run their change scripts too. One that is itself being checked ignores the
        // call through m_checking, which ends circles of beans that depend on each other.
        if (auto* const dependent = dynamic_cast<TBean*>(*it)) {
            dependent->Check(true, nullptr);
        }
    }
}

// --- look-up --------------------------------------------------------------------------------

void TBean::BuildSymbolTable() const {
    std::vector<TInspItem*> properties = AllItemsOf(m_properties.get(), true);
    // Returning here leaves m_symbolTable null, and that is how FindItem knows to walk the lists
    // for a small bean.
    if (static_cast<int>(properties.size()) <= PropertyTableThreshold) {
        return;
    }
    // A half-filled table would let later look-ups miss items, so a symbol met twice keeps
    // its first item and the filling goes on; the duplicate is reported once.
    auto table = std::make_unique<std::map<std::string, TInspItem*, TextLess>>();
    std::vector<TInspItem*> lists;
    std::vector<std::string> duplicates;
    for (TInspList* list : {PropertyList(), MethodList(), EventList()}) {
        std::vector<TInspItem*> items = AllItemsOf(list, true);
        // Holds the children of list and event items, which stay out of the table. This works only
        // as long as AllItemsOf yields a parent before its children, since a child met first would
        // already be entered.
        std::set<const TInspItem*> skipped;
        for (TInspItem* item : items) {
            if (skipped.count(item) != 0) {
                continue;
            }
            // An existing entry is not replaced, so with the lists taken in the order properties,
            // methods, events, a property keeps a symbol that a method also uses. FindItem walks
            // the lists in the same order and gives the same priority.
            if (!table->emplace(item->symbol(), item).second) {
                duplicates.push_back(item->symbol());
            }
            if (dynamic_cast<TListItem*>(item) != nullptr ||
                dynamic_cast<TEvntItem*>(item) != nullptr) {
                std::vector<TInspItem*> children;
                item->collectChildren(children, true);
                skipped.insert(children.begin(), children.end());
                if (dynamic_cast<TListItem*>(item) != nullptr) {
                    lists.push_back(item);
                }
            }
        }
    }
    // Installed only when complete. A look-up made during the filling finds no table and walks the
    // lists.
    m_symbolTable = std::move(table);
    m_listItemsForSearch = std::move(lists);
    if (!duplicates.empty() && Owner() != nullptr) {
        Owner()->ErrorReport().AddFileMessage(
            mfError, DescriptionName(), 0,
            "Bean \"" + GetTypeName() + "\": item symbol \"" + duplicates.front() +
                "\" is used more than once; the first item keeps it");
    }
}

ITemplateItem* TBean::FindItemBySymbol(std::string_view symbol) const {
    return FindItem(symbol);
}

// No value means that the bean has no such event, which a caller can tell apart from an event with
// an empty handler name.
std::optional<std::string> TBean::EventHandlerName(std::string_view eventName,
                                                   const ITemplateComponent& forComponent) const {
    const auto* const event = dynamic_cast<const TEvntItem*>(m_events->FindBySymbol(eventName));
    if (event == nullptr) {
        return std::nullopt;
    }
    return event->getEventNameForBean(dynamic_cast<const TComp*>(&forComponent));
}

// While a description is loading the table is neither built nor used, because it would miss the
// items still to come. Once a table exists, its answer and that of the list items are final and
// the three lists are not walked.
TInspItem* TBean::FindItem(std::string_view symbol) const {
    const bool loading = Owner() != nullptr && Owner()->LoadingDescription;
    if (!loading) {
        if (!m_symbolTableBuilt) {
            // Set before the build, so a look-up from inside it does not start another. It also
            // stays set when the bean is too small for a table, which saves counting the
            // properties at each look-up.
            m_symbolTableBuilt = true;
            BuildSymbolTable();
        }
        if (m_symbolTable != nullptr) {
            if (const auto it = m_symbolTable->find(std::string(symbol));
                it != m_symbolTable->end()) {
                return it->second;
            }
            // Children of list items are missing from the table, so each list item is asked in
            // turn, the last one first. With the same symbol in two lists, the later list answers.
            for (auto it = m_listItemsForSearch.rbegin(); it != m_listItemsForSearch.rend(); ++it) {
                if (TInspItem* const found = (*it)->findBySymbol(symbol)) {
                    return found;
                }
            }
            return nullptr;
        }
    }
    if (symbol == "NULL") {
        return nullptr;
    }
    for (TInspList* list : {PropertyList(), MethodList(), EventList()}) {
        if (TInspItem* const found = list->FindBySymbol(symbol)) {
            return found;
        }
    }
    return nullptr;
}

// The table and the search list hold plain pointers to items they do not own, so both must go
// before a removed item could be looked up. The next FindItem outside loading builds them again.
void TBean::DropSymbolTable() {
    if (!m_symbolTableBuilt) {
        return;
    }
    m_symbolTableBuilt = false;
    m_symbolTable.reset();
    m_listItemsForSearch.clear();
}

// --- methods and events -------------------------------------------------------------------

TInspItem* TBean::FindMethodItem(int i, bool all) const {
    // NthItem has already tested the class, and the methods below rely on that when they use
    // static_cast on the result. Returning an item of another class here would make those casts
    // undefined.
    return NthItem<TMthdItem>(m_methods.get(), i, all);
}

TInspItem* TBean::FindEventItem(int i, bool all) const {
    return NthItem<TEvntItem>(m_events.get(), i, all);
}

int TBean::GetMethodCount() const {
    return CountItems<TMthdItem>(m_methods.get(), false);
}

// Counts with the other flag than GetMethodCount, so its indexes belong to the "All" methods only.
// The same index can mean a different method in the two numberings.
int TBean::GetAllMethodCount() const {
    return CountItems<TMthdItem>(m_methods.get(), true);
}

std::string TBean::GetMethodName(int i) const {
    const TInspItem* const item = FindMethodItem(i, false);
    return item != nullptr ? item->symbol() : std::string();
}

std::string TBean::GetAllMethodName(int i) const {
    const TInspItem* const item = FindMethodItem(i, true);
    return item != nullptr ? item->symbol() : std::string();
}

namespace {

bool ShownWithItsGroups(const TInspItem* item) {
    if (item == nullptr) {
        return false;
    }
    const int level = InspectorDisplayLevel();
    // Climbs from the item to its outermost group; one hidden group on the way hides the item even
    // if it is visible itself.
    for (const TInspItem* at = item; at != nullptr; at = at->parentItem()) {
        if (!at->isVisibleForDisplay(level, 0)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool TBean::IsMethodVisible(int i) const {
    return ShownWithItsGroups(FindMethodItem(i, false));
}

// Calls ItemChanged without comparing states first, so enabling a method leads to a full check
// even if nothing changed. SetMethodSelected does compare.
void TBean::EnableMethod(int i) {
    if (auto* const item = static_cast<TMthdItem*>(FindMethodItem(i, false))) {
        item->enableMethod();
        ItemChanged(item, item);
    }
}

std::string TBean::GetUserMethodName(int i) const {
    const auto* const item = static_cast<const TMthdItem*>(FindMethodItem(i, false));
    return item != nullptr ? item->userMethodName() : std::string();
}

std::string TBean::GetAllUserMethodName(int i) const {
    const auto* const item = static_cast<const TMthdItem*>(FindMethodItem(i, true));
    return item != nullptr ? item->userMethodName() : std::string();
}

TSelection TBean::GetMethodSelected(int i) const {
    const auto* const item = static_cast<const TMthdItem*>(FindMethodItem(i, false));
    return item != nullptr ? item->getSelected() : TSelection::Never;
}

void TBean::SetMethodSelected(int i, TSelection selection) {
    auto* const item = static_cast<TMthdItem*>(FindMethodItem(i, false));
    // ItemChanged runs the change script and rechecks dependent beans, so setting the selection
    // already in place must stop here.
    if (item != nullptr && item->getSelected() != selection) {
        item->setSelected(selection);
        ItemChanged(item, item);
    }
}

std::string TBean::GetMethodDeclaration(int i) const {
    const auto* const item = static_cast<const TMthdItem*>(FindMethodItem(i, false));
    return item != nullptr ? item->declaration() : std::string();
}

namespace {

std::string HintOf(const TInspItem* item) {
    bool html = false;
    return item != nullptr ? item->getShowHint(html) : std::string();
}

std::string HintTextOf(const TInspItem* item, std::string_view kind) {
    if (item == nullptr) {
        return {};
    }
    bool html = true;
    const std::string hint = item->getShowHint(html);
    // The HTML marker has to open the text, so it goes before the kind label and not between label
    // and hint.
    return (html ? "<HTML>" : "") + std::string(kind) + hint;
}

} // namespace

std::string TBean::GetMethodHint(int i) const {
    return HintOf(FindMethodItem(i, false));
}

std::string TBean::GetMethodHintText(int i) const {
    return HintTextOf(FindMethodItem(i, false), "Method: ");
}

std::string TBean::GetEventHint(int i) const {
    return HintOf(FindEventItem(i, false));
}

std::string TBean::GetEventHintText(int i) const {
    return HintTextOf(FindEventItem(i, false), "Event: ");
}

int TBean::GetEventCount() const {
    return CountItems<TEvntItem>(m_events.get(), false);
}

int TBean::GetAllEventCount() const {
    return CountItems<TEvntItem>(m_events.get(), true);
}

std::string TBean::GetEventName(int i) const {
    const TInspItem* const item = FindEventItem(i, false);
    return item != nullptr ? item->symbol() : std::string();
}

std::string TBean::GetAllEventName(int i) const {
    const TInspItem* const item = FindEventItem(i, true);
    return item != nullptr ? item->symbol() : std::string();
}

TSelection TBean::GetEventSelected(int i) const {
    const auto* const item = static_cast<const TEvntItem*>(FindEventItem(i, false));
    return item != nullptr ? item->getSelected() : TSelection::Never;
}

void TBean::SetEventSelected(int i, TSelection selection) {
    auto* const item = static_cast<TEvntItem*>(FindEventItem(i, false));
    // As for methods, an unchanged selection causes no check.
    if (item != nullptr && item->getSelected() != selection) {
        item->setSelected(selection);
        ItemChanged(item, item);
    }
}

std::string TBean::GetEventHandlerName(int i) const {
    const auto* const item = static_cast<const TEvntItem*>(FindEventItem(i, false));
    return item != nullptr ? item->getEventName() : std::string();
}

std::string TBean::GetAllEventHandlerName(int i) const {
    const auto* const item = static_cast<const TEvntItem*>(FindEventItem(i, true));
    return item != nullptr ? item->getEventName() : std::string();
}

// The answer is true for an index without an event as well, so it does not tell whether a name was
// set.
bool TBean::SetEventHandlerNameChecked(int i, std::string_view name) {
    if (auto* const item = static_cast<TEvntItem*>(FindEventItem(i, false))) {
        item->setEventName(name);
    }
    return true;
}

void TBean::SetAllEventHandlerName(int i, std::string_view name) {
    if (auto* const item = static_cast<TEvntItem*>(FindEventItem(i, true))) {
        item->setEventName(name);
    }
}

std::string TBean::GetEventPriority(int i) const {
    const auto* const item = static_cast<const TEvntItem*>(FindEventItem(i, false));
    return item != nullptr ? item->getPriority() : std::string();
}

void TBean::ResetEventPriority(int i) {
    if (auto* const item = static_cast<TEvntItem*>(FindEventItem(i, false))) {
        item->resetPriority();
    }
}

std::string TBean::GetEventDeclaration(int i) const {
    const auto* const item = static_cast<const TEvntItem*>(FindEventItem(i, false));
    return item != nullptr ? item->declaration() : std::string();
}

bool TBean::IsEventUsed(int i) const {
    if (!TComp::IsEventUsed(i)) {
        return false;
    }
    const auto* const item = static_cast<const TEvntItem*>(FindEventItem(i, false));
    // Only reached when TComp already counts the event as used; an event whose item needs no own
    // handler is then taken out again. Without an item the base answer stands.
    return item == nullptr || item->needsOwnHandler();
}

bool TBean::IsEventVisible(int i) const {
    return ShownWithItsGroups(FindEventItem(i, false));
}

std::string TBean::GetEventHandlerModule(int i) const {
    const auto* const item = static_cast<const TEvntItem*>(FindEventItem(i, false));
    return item != nullptr ? item->getEventModuleName() : std::string();
}

void TBean::SetEventPriority(int i, std::string_view text) {
    if (auto* const item = static_cast<TEvntItem*>(FindEventItem(i, false))) {
        item->setPriority(text);
    }
}

TLines* TBean::GetEventImplementation(std::string_view eventSymbol, int index) const {
    auto* const item = dynamic_cast<TEvntItem*>(m_events->FindBySymbol(eventSymbol));
    // Valid indexes are 0 and 1. The pointer returned leads into the event item, which keeps
    // ownership, so it must not outlive that item.
    if (item == nullptr || index < 0 || index > 1) {
        return nullptr;
    }
    return &item->getImplementation(index);
}

// Copies from the event into list and leaves the bean as it is. For an unknown event or an index
// other than 0 and 1 the list is emptied, so the caller never goes on with lines from an earlier
// call.
void TBean::SetEventImplementation(std::string_view eventSymbol, int index, TLines& list) const {
    const auto* const item = dynamic_cast<const TEvntItem*>(m_events->FindBySymbol(eventSymbol));
    if (item == nullptr || index < 0 || index > 1) {
        list.clear();
        return;
    }
    item->copyImplementation(index, &list);
}

// Walks with the all flag set and then descends into the inherited beans, whose event items are
// separate from this bean's.
void TBean::ClearEventImplementations() {
    for (TInspItem* item : AllItemsOf(m_events.get(), true)) {
        if (auto* const event = dynamic_cast<TEvntItem*>(item)) {
            event->clearImplementation();
        }
    }
    for (TBean* inherited : InheritedBeans()) {
        inherited->ClearEventImplementations();
    }
}

std::vector<TEvntName*> TBean::GetEventNameItems() const {
    std::vector<TEvntName*> names;
    for (TInspItem* item : AllItemsOf(m_properties.get(), false)) {
        auto* const name = dynamic_cast<TEvntName*>(item);
        // Items of another identifier type, and handlers whose name is still empty, are left out,
        // so callers get no empty names.
        if (name != nullptr && name->identifierType() == TIdentType::itINTERRUPT_HANDLER &&
            !name->getText().empty()) {
            names.push_back(name);
        }
    }
    return names;
}

bool TBean::HasUsedEvents(bool ownHandlersOnly) const {
    for (int i = GetEventCount() - 1; i >= 0; --i) {
        // The plain case relies on the order of the TSelection values: whatever ranks above No
        // counts as used. With ownHandlersOnly, events that need no own handler do not count.
        if (ownHandlersOnly ? IsEventUsed(i) : GetEventSelected(i) > TSelection::No) {
            return true;
        }
    }
    return false;
}

// --- speed modes ----------------------------------------------------------------------------

TInspItem* TBean::SpeedItemOf(int mode) const {
    if (m_properties == nullptr || mode < 0 || mode > 2) {
        return nullptr;
    }
    // All three modes are filled together when the key sees a renewed property list, so the two
    // caches always match each other. A mode whose item is no switch is stored as null.
    if (m_speedItemKey.Renew(m_properties.get())) {
        for (std::size_t i = 0; i < m_speedItemCache.size(); ++i) {
            // An item of another class under the symbol was reported when the description was
            // read.
            TInspItem* const item = m_properties->FindBySymbol(SpeedSymbols[i]);
            m_speedSwitchCache[i] = TSpeedSwitch::Of(item);
            m_speedItemCache[i] = m_speedSwitchCache[i].IsSwitch() ? item : nullptr;
        }
    }
    return m_speedItemCache[static_cast<std::size_t>(mode)];
}

bool TBean::IsSpeedModeEnabled(int mode) const {
    if (mode < 0 || mode > 2) {
        return false;
    }
    // Also needed for its effect: it brings m_speedSwitchCache up to date, which is read below
    // without a further test of the property list.
    const TInspItem* const item = SpeedItemOf(mode);
    // A CPU bean without the item does not offer the mode. Other beans go on with the value the
    // switch has for a missing item.
    if (item == nullptr && IsCpuBean()) {
        return false;
    }
    // As SpeedValue(item), from the class SpeedItemOf found.
    if (!m_speedSwitchCache[static_cast<std::size_t>(mode)].Value()) {
        return false;
    }
    // One inherited bean with the mode off turns it off for this bean too, at whatever depth it
    // sits.
    for (TBean* inherited : InheritedBeans()) {
        if (!inherited->IsSpeedModeEnabled(mode)) {
            return false;
        }
    }
    return true;
}

void TBean::SetSpeedModeEnabled(int mode, bool value) {
    if (m_properties == nullptr || mode < 0 || mode > 2) {
        return;
    }
    const std::string_view symbol = SpeedSymbols[static_cast<std::size_t>(mode)];
    std::vector<TInspItem*> items = AllItemsOf(m_properties.get(), false);
    // Sets each item that carries the symbol, not just the one SpeedItemOf would find. Items that
    // are neither of the two switch classes are left unchanged.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if ((*it)->symbol() != symbol) {
            continue;
        }
        if (auto* const b = dynamic_cast<TBoolItem*>(*it)) {
            b->setValue(value);
        } else if (auto* const g = dynamic_cast<TBoolGrupItem*>(*it)) {
            g->setValue(value);
        }
    }
}

void TBean::SetInheritedSpeedMode(int mode, bool value) {
    for (TBean* inherited : InheritedBeans()) {
        inherited->SetSpeedModeEnabled(mode, value);
    }
}

void TBean::SetGenerated(bool value) {
    TComp::SetGenerated(value);
    for (TBean* inherited : InheritedBeans()) {
        inherited->SetGenerated(value);
    }
}

} // namespace ds
