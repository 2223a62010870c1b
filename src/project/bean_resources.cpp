// What the project asks a bean when it re-evaluates the target CPU's resources: the timing of the
// bean and its inherited beans, the peripheral item that uses a device, the peripheral items in
// error, and the re-check of the items whose devices changed.

#include "project/bean.h"

#include "project/bean_internal.h"
#include "project/inhr_item.h"

#include "items/hw_item_stand_ins.h"

#include <algorithm>

namespace ds {

using namespace bean_detail;

namespace {

constexpr std::string_view InheritedTimingError = "Error in inherited bean timing";

bool NamesHold(const std::vector<std::string>& names, std::string_view value) {
    return !value.empty() && std::any_of(names.begin(), names.end(), [value](const auto& name) {
        return SameText(name, value);
    });
}

} // namespace

std::vector<TInspItem*> TBean::PeripheralItems() const {
    std::vector<TInspItem*> items;
    for (TInspItem* item : AllItemsOf(m_properties.get(), false)) {
        if (dynamic_cast<IPrphItem*>(item) != nullptr) {
            items.push_back(item);
        }
    }
    return items;
}

bool TBean::CheckInheritedTiming(bool flag) {
    if (m_properties == nullptr) {
        return true;
    }
    bool result = true;
    for (TInspItem* item : AllItemsOf(m_properties.get(), false)) {
        const auto* const timing = dynamic_cast<const TTmngItem*>(item);
        if (timing == nullptr) {
            continue;
        }
        if (timing->HasTimingError()) {
            SetErrorFlags(ErrorFlags() | TBeanError::Timing);
            result = false;
        } else {
            m_symbolsValid = false;
        }
    }
    for (TInspItem* item : m_inheritItems) {
        auto* const inhr = dynamic_cast<TInhrItem*>(item);
        auto* const inherited = inhr != nullptr && inhr->isEnabled()
                                    ? dynamic_cast<TBean*>(inhr->inheritedBean())
                                    : nullptr;
        if (inherited == nullptr || inherited->CheckInheritedTiming(flag)) {
            continue;
        }
        item->setError(InheritedTimingError);
        inherited->SetErrorFlags(inherited->ErrorFlags() | TBeanError::Timing);
        SetErrorFlags(ErrorFlags() | TBeanError::Timing);
        result = false;
    }
    return result;
}

TInspItem* TBean::FindPrphItem(const std::vector<std::string>& names, bool onlyAllocated,
                               bool recheck) {
    if (!GetEnabled() || m_properties == nullptr) {
        return nullptr;
    }
    // TODO: prescaler items and the prescaler peripherals of inherited beans join the search
    // with the hardware items that define them.
    const std::vector<TInspItem*> items = PeripheralItems();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const auto* const hw = dynamic_cast<const IHwResourceItem*>(*it);
        if (!NamesHold(names, (*it)->getText()) || (onlyAllocated && !hw->IsAllocated())) {
            continue;
        }
        if (recheck) {
            (*it)->checkIt_Ex();
        }
        return *it;
    }
    return nullptr;
}

int TBean::CountPeripheralItemsWithError() const {
    const std::vector<TInspItem*> items = PeripheralItems();
    return static_cast<int>(std::count_if(items.begin(), items.end(),
                                          [](const TInspItem* i) { return i->hasError(); }));
}

void TBean::PeripheralsChanged(const std::vector<std::string>& names) {
    for (TInspItem* item : PeripheralItems()) {
        if (NamesHold(names, item->getText())) {
            item->checkIt_Ex();
        }
    }
}

} // namespace ds
