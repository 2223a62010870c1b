// A bean asked which of its peripheral items the devices of one peripheral decide, as the
// allocation lists try every ready device on a trial instance of the bean.

#include "project/bean.h"

#include "items/hw_item_stand_ins.h"
#include "project/bean_internal.h"

#include "foundation/ascii.h"
#include "foundation/text_utils.h"

#include <algorithm>

namespace ds {

namespace {

// An empty devices list matches nothing, so every item then counts as untouched.
bool IsOneOf(std::string_view name, const std::vector<std::string>& devices) {
    return std::any_of(devices.begin(), devices.end(),
                       [name](const std::string& d) { return SameText(d, name); });
}

} // namespace

// Each item that passes the read-only filter appends one "name=value" line to texts, which is not
// cleared here. Touched means a listed device is already set or still possible; Changed means this
// call has set one.
TDeviceAllocationAnswer TBean::CollectDeviceAllocation(std::vector<std::string>& texts,
                                                       const std::vector<std::string>& devices,
                                                       bool allCandidates) {
    TDeviceAllocationAnswer answer;
    for (TInspItem* const peripheral : PeripheralItems()) {
        const auto* const hw = dynamic_cast<const IHwResourceItem*>(peripheral);
        if (peripheral->getDefinedReadOnly() && !hw->PeripheralRequired()) {
            continue;
        }
        const std::string value = peripheral->getText();
        if (!value.empty()) {
            texts.push_back(peripheral->itemName() + "=" + value);
            answer.Touched = answer.Touched || IsOneOf(value, devices);
            continue;
        }
        std::vector<std::string> candidates = hw->PeripheralCandidates(allCandidates);
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](const std::string& c) { return !IsOneOf(c, devices); }),
                         candidates.end());
        texts.push_back(peripheral->itemName() + "=" + JoinTexts(candidates, ","));
        answer.Touched = answer.Touched || !candidates.empty();
        // With only B in devices, candidates A, B and C shrink to B, which is set. With A and B,
        // both are listed and the item stays empty. Read-only items are listed but never set.
        if (candidates.size() == 1 && candidates.front() != value &&
            !peripheral->getDefinedReadOnly()) {
            peripheral->setText(candidates.front());
            answer.Changed = true;
        }
    }
    return answer;
}

void TBean::ReevaluateItems() {
    for (TInspItem* const item : bean_detail::AllItemsOf(m_properties.get(), false)) {
        if (!item->getReadOnly()) {
            item->recheck();
        }
    }
    // The flag is raised before Check because TimingCheckNeeded reads it to choose between
    // Revalidate and PostCheck. Passing false keeps the change script from running.
    SetNeedsCheck(true);
    Check(false, nullptr);
}

} // namespace ds
