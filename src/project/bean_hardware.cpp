// A bean's hardware items as the bean sees them: the shared-resource item, the pins and
// peripherals its items hold, timing errors, the automatic settings and the disconnection
// from the CPU.

#include "project/bean.h"

#include "project/bean_internal.h"
#include "project/i_bean_project.h"

#include "items/hw_item_stand_ins.h"
#include "items/i_shell.h"
#include "items/i_signal_name_item.h"

#include "foundation/ks_sts.h"

#include <algorithm>
#include <exception>

namespace ds {

using namespace bean_detail;

namespace {

// Upper bound on the loop in ApplySettings, so items that keep answering while errors remain
// cannot hold it there forever.
constexpr int SettingsPasses = 8;

// Keeps the items of the list that implement T, in list order. The dynamic_cast lets T be an
// interface unrelated to TInspItem. The pointers stay owned by the list, so the result must not
// outlive its items.
template <class T> std::vector<T*> ItemsOfClass(const TInspList* list, bool all) {
    std::vector<T*> items;
    for (TInspItem* item : AllItemsOf(list, all)) {
        if (auto* const typed = dynamic_cast<T*>(item)) {
            items.push_back(typed);
        }
    }
    return items;
}

} // namespace

// Searches from the back, so when several items carry the same pin text the last one wins. No
// match gives an empty string.
std::string TBean::GetSignalOfPin(std::string_view pinName) const {
    const std::vector<TInspItem*> items = AllItemsOf(m_properties.get(), true);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const auto* const signal = dynamic_cast<const ISignalNameItem*>(*it);
        if (signal != nullptr && signal->GetSignalPinText() == pinName) {
            return (*it)->getText();
        }
    }
    return {};
}

// Appends "pin=name" and "name=pin" entries in step. The two vectors are also the record of what
// is already taken, so they are never cleared here, and this bean's items come before those of
// inherited beans.
void TBean::CollectSignalPins(bool keepAll, std::vector<std::string>& pinToSignal,
                              std::vector<std::string>& signalToPin) const {
    // Tests whether name is the key of a pair. The size test makes pair[name.size()] a valid
    // index, and the '=' test rejects mere prefixes: "PA1" does not match "PA10=TX", because the
    // character at index 3 is '0'.
    const auto listed = [](const std::vector<std::string>& pairs, const std::string& name) {
        return std::any_of(pairs.begin(), pairs.end(), [&name](const std::string& pair) {
            return pair.size() > name.size() && pair[name.size()] == '=' &&
                   pair.compare(0, name.size(), name) == 0;
        });
    };
    for (TInspItem* item : AllItemsOf(m_properties.get(), true)) {
        const auto* const signal = dynamic_cast<const ISignalNameItem*>(item);
        if (signal == nullptr) {
            continue;
        }
        // keepAll lifts the duplicate test only for items that have a pin text; an item without
        // one is still checked.
        const bool checkListed = !keepAll || signal->GetSignalPinText().empty();
        for (const auto& [pin, name] : signal->GetSignalPins()) {
            // One side being taken is enough to skip the pair, so a checked entry adds neither a
            // second signal for a pin nor a second pin for a signal.
            if (checkListed && (listed(pinToSignal, pin) || listed(signalToPin, name))) {
                continue;
            }
            pinToSignal.push_back(pin + "=" + name);
            signalToPin.push_back(name + "=" + pin);
        }
    }
    for (const TBean* inherited : InheritedBeans()) {
        inherited->CollectSignalPins(keepAll, pinToSignal, signalToPin);
    }
}

TInspItem* TBean::GetSharedItem() const {
    // The search runs again only when the key reports a change. A cached null is a valid answer
    // too and is returned without searching.
    if (!m_sharedItemKey.Renew(m_properties.get())) {
        return m_sharedItem;
    }
    m_sharedItem = nullptr;
    // The loop ends at the first hit from the back, so the last shared item in the list is chosen.
    for (int i = m_properties->GetCount() - 1; i >= 0 && m_sharedItem == nullptr; --i) {
        TInspItem* const item = m_properties->GetItem(i);
        if (dynamic_cast<ISharedResourceItem*>(item) != nullptr) {
            m_sharedItem = item;
        }
    }
    return m_sharedItem;
}

const std::vector<std::string>* TBean::GetSharedNames() const {
    const auto* const shared = dynamic_cast<const ISharedResourceItem*>(GetSharedItem());
    if (shared == nullptr) {
        return nullptr;
    }
    // The names are held in a member so the returned pointer stays usable after the call. The next
    // call overwrites them, so callers that need them longer must copy. Null means there is no
    // shared item, which differs from an empty list.
    m_sharedNames = shared->SharedNames();
    return &m_sharedNames;
}

// Reports the base class's pins first, then those of the items in reverse list order.
void TBean::EnumAllocatedPins(int kind, const TResourceCallback& callback) {
    TComp::EnumAllocatedPins(kind, callback);
    const std::vector<IPrphItem*> items = ItemsOfClass<IPrphItem>(m_properties.get(), false);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        (*it)->EnumAllocatedPins(kind, GetIconIndex(), callback);
    }
}

void TBean::EnumAllocatedPeripherals(int kind, const TResourceCallback& callback) {
    TComp::EnumAllocatedPeripherals(kind, callback);
    const std::vector<IPrphItem*> items = ItemsOfClass<IPrphItem>(m_properties.get(), false);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        (*it)->EnumAllocatedPeripherals(kind, GetIconIndex(), callback);
    }
}

// Only items that also implement IHwResourceItem can report an error. Inherited beans are asked
// recursively, and only when this bean has none of its own.
bool TBean::ShowTimingErrors() const {
    const std::vector<ITimingItem*> items = OwnTimingItems();
    const bool own = std::any_of(items.begin(), items.end(), [](const ITimingItem* item) {
        const auto* const hw = dynamic_cast<const IHwResourceItem*>(item);
        return hw != nullptr && hw->HasTimingError();
    });
    if (own) {
        return true;
    }
    const std::vector<TBean*> inherited = InheritedBeans();
    return std::any_of(inherited.begin(), inherited.end(),
                       [](const TBean* bean) { return bean->ShowTimingErrors(); });
}

// Own items come first, then those of each inherited bean, gathered recursively.
std::vector<ITimingItem*> TBean::TimingItems() const {
    std::vector<ITimingItem*> items = OwnTimingItems();
    for (const TBean* inherited : InheritedBeans()) {
        const std::vector<ITimingItem*> more = inherited->TimingItems();
        items.insert(items.end(), more.begin(), more.end());
    }
    return items;
}

// A disabled bean withdraws its requests instead, including those of inherited beans.
void TBean::RequestTimings() {
    if (GetEnabled()) {
        (void)SendTimingRequests();
        return;
    }
    for (ITimingItem* item : TimingItems()) {
        item->DisableTiming();
    }
}

bool TBean::SendTimingRequests() {
    bool failed = false;
    for (ITimingItem* item : OwnTimingItems()) {
        // One throwing item must not keep the remaining items from sending their requests.
        try {
            item->SetTiming();
        } catch (const std::exception&) {
            // The item's state shows the failure below.
        }
        const auto* const hw = dynamic_cast<const IHwResourceItem*>(item);
        failed = failed || (hw != nullptr && hw->HasTimingError());
    }
    // An inherited bean's failed request is this bean's failure too.
    for (TBean* inherited : InheritedBeans()) {
        // The call stands left of || so it always runs; with the operands swapped, an earlier
        // failure would skip the inherited bean's requests.
        failed = inherited->SendTimingRequests() || failed;
    }
    // The flag is only ever added here; a successful run does not remove an earlier one.
    if (failed) {
        SetErrorFlags(ErrorFlags() | TBeanError::Timing);
    }
    return failed;
}

bool TBean::CheckTimings(bool clockFailed) {
    bool result = true;
    for (ITimingItem* item : TimingItems()) {
        // CheckTiming comes first so every item is checked even after a failure. With no timing
        // items the result is true.
        result = item->CheckTiming(clockFailed) && result;
    }
    return result;
}

void TBean::ClearTimingItemErrors() {
    for (ITimingItem* item : TimingItems()) {
        item->ClearTimingError();
    }
}

bool TBean::ShowTimingItemErrors() {
    bool shown = false;
    for (ITimingItem* item : TimingItems()) {
        shown = item->ShowTimingError() || shown;
    }
    if (shown) {
        SetErrorFlags(ErrorFlags() | TBeanError::Timing);
    }
    return shown;
}

void TBean::ShowAdjustedTiming() {
    for (ITimingItem* item : TimingItems()) {
        item->ShowAdjustedTiming();
    }
}

// Unlike RequestTimings, this sends without looking at GetEnabled.
void TBean::ResubmitTimings() {
    (void)SendTimingRequests();
}

// Inherited beans keep their requests; only this bean's own items are withdrawn.
void TBean::WithdrawOwnTimings() {
    for (ITimingItem* item : OwnTimingItems()) {
        item->DisableTiming();
    }
}

// Returns the highest answer of the items, or 0 when the list is skipped for having no errors.
// Owner() must not be null here; ApplySettings checks that beforehand.
int TBean::AutoconnectList(TNodeList& list, const TAutoconnectArgs& args) {
    list.ErrorsChanged();
    if (args.allLists == 0 && !list.HasErrors()) {
        return 0;
    }
    const TFlagGuard rebuilding(Owner()->Rebuilding, true);
    int best = 0;
    for (TInspItem* item : AllItemsOf(&list, false)) {
        if (item == args.keepItem) {
            continue;
        }
        const int answer =
            item->autoconnect(args.devices, args.automatic, args.third, args.allLists);
        // Symbols are marked stale on each rise of the maximum, not on each answer: answers 1, 2,
        // 1 mark them twice.
        if (answer > best) {
            best = answer;
            MarkSymbolsStale();
        }
    }
    return best;
}

// Repeats autoconnect and Check, since a check after one pass can leave item errors for the next.
// Returns the highest answer of all passes, not the last one.
int TBean::ApplySettings(const TAutoconnectArgs& args) {
    if (Owner() == nullptr || m_properties == nullptr) {
        return 0;
    }
    // The tree would redraw and the user could act between the passes.
    struct TTreeUpdate {
        IBeanProject& project;
        explicit TTreeUpdate(IBeanProject& p) : project(p) { project.BeginUpdate(); }
        ~TTreeUpdate() { project.EndUpdate(); }
        // A copy would call EndUpdate a second time for one BeginUpdate.
        TTreeUpdate(const TTreeUpdate&) = delete;
        TTreeUpdate& operator=(const TTreeUpdate&) = delete;
    } treeUpdate(BeanProject());
    const TBusyGuard busy(true);
    int overall = 0;
    int passesWithTwo = 0;
    for (int pass = 0; pass < SettingsPasses; ++pass) {
        int best = 0;
        for (TNodeList* list :
             {static_cast<TNodeList*>(m_properties.get()), static_cast<TNodeList*>(m_methods.get()),
              static_cast<TNodeList*>(m_events.get())}) {
            best = std::max(best, AutoconnectList(*list, args));
        }
        overall = std::max(overall, best);
        passesWithTwo += best == 2 ? 1 : 0;
        // Check may change the kept item's text, so it is saved before and put back after, ahead
        // of the stop test so that the last pass restores it too.
        const std::string kept = args.keepItem != nullptr ? args.keepItem->getText() : "";
        Check(true, nullptr);
        if (args.keepItem != nullptr) {
            args.keepItem->setText(kept);
        }
        // Stops when no item error is left, nothing answered, an item answered 3, or a second pass
        // peaked at 2. Answers 2, 2 raise passesWithTwo to 1 and then 2, ending after the second
        // pass even if errors remain.
        if ((ErrorFlags() & TBeanError::ItemError) == 0 || best == 0 || best == 3 ||
            passesWithTwo > 1) {
            break;
        }
    }
    return overall;
}

// Passes no item to keep, so no item is left out.
int TBean::ApplySettings(int devices, int automatic, int third, int allLists) {
    return ApplySettings(TAutoconnectArgs{devices, automatic, nullptr, third, allLists});
}

void TBean::DisconnectPeripherals() {
    if (m_properties == nullptr || Owner() == nullptr) {
        return;
    }
    {
        // Held only for this block; the closing Check runs after the guard has ended.
        const TFlagGuard realloc(Owner()->ReallocGuard, true);
        // PeripheralItems is fetched anew on each call, so the second run works on the items
        // present at that time.
        const auto clearPeripherals = [this] {
            for (TInspItem* item : PeripheralItems()) {
                if (!item->getReadOnly()) {
                    item->setText("");
                }
            }
        };
        clearPeripherals();
        for (TInspItem* item : AllItemsOf(m_properties.get(), false)) {
            if (!item->getReadOnly()) {
                item->setSettingText(true);
            }
        }
        // Clears again whatever peripheral text the setting texts above may have brought back.
        clearPeripherals();
        // Read-only items are included here, although the step that passed true left them out.
        for (TInspItem* item : AllItemsOf(m_properties.get(), false)) {
            item->setSettingText(false);
        }
    }
    Check(true, nullptr);
}

} // namespace ds
