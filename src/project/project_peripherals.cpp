// Assigning chosen peripherals to a bean: the bean is moved from old devices to new ones, its
// items take the devices through its automatic settings, and a bean that ends up worse than it
// was gets its settings back.

#include "project/project.h"

#include "project/bean.h"
#include "project/bean_internal.h"
#include "project/i_cpu_bean.h"

#include "items/hw_item_stand_ins.h"
#include "items/insp_item.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"

#include <algorithm>

namespace ds {

using bean_detail::TFlagGuard;

namespace {

constexpr int AssignRounds = 3;

std::vector<std::string> SplitDevices(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        std::string_view part = text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        while (!part.empty() && part.front() == ' ') {
            part.remove_prefix(1);
        }
        while (!part.empty() && part.back() == ' ') {
            part.remove_suffix(1);
        }
        if (!part.empty()) {
            names.emplace_back(part);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return names;
}

bool HoldsName(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [name](const std::string& entry) { return SameText(entry, name); });
}

void AddNewNames(std::vector<std::string>& list, const std::vector<std::string>& more) {
    for (const std::string& name : more) {
        if (!HoldsName(list, name)) {
            list.push_back(name);
        }
    }
}

// The devices with their feed sources and member devices, so the bean's items can take the
// related devices they need along with the chosen ones.
std::vector<std::string> ExtendedDevices(const ICpuBean& cpu,
                                         const std::vector<std::string>& list) {
    std::vector<std::string> extended = list;
    for (const std::string& device : list) {
        AddNewNames(extended, cpu.GetDeviceFathers(device));
        AddNewNames(extended, cpu.GetDeviceMembers(device, {}, 0, {}));
    }
    return extended;
}

// The text a moved item takes for the new devices: the whole list when their features together
// hold every feature the item requires, else the device at the old device's place when both
// lists are equally long (more than one) and that device fits alone.
std::string NewDeviceText(const ICpuBean& cpu, const IPrphItem& item,
                          const std::vector<std::string>& devices,
                          const std::vector<std::string>& oldDevices, std::string_view oldValue,
                          std::string_view deviceText) {
    if (devices.empty()) {
        return {};
    }
    TDeviceFeatures all;
    for (const std::string& device : devices) {
        all |= cpu.GetDeviceFeatures(device);
    }
    if (item.FitsFeatures(all)) {
        return std::string(deviceText);
    }
    if (devices.size() > 1 && devices.size() == oldDevices.size()) {
        for (std::size_t i = 0; i < oldDevices.size(); ++i) {
            if (SameText(oldDevices[i], oldValue) && cpu.IsDevice(devices[i]) &&
                item.FitsFeatures(cpu.GetDeviceFeatures(devices[i]))) {
                return devices[i];
            }
        }
    }
    return {};
}

} // namespace

void TProject::MoveOldPeripheral(TBean& bean, const std::vector<std::string>& devices,
                                 const std::vector<std::string>& oldDevices, bool& moved) {
    ICpuBean& cpu = *TargetCpu();
    const std::vector<TInspItem*> items = bean.PeripheralItems();
    const auto found = std::find_if(items.rbegin(), items.rend(), [&](const TInspItem* item) {
        return HoldsName(oldDevices, item->getText());
    });
    if (found == items.rend()) {
        moved = false;
        return;
    }
    moved = true;
    TInspItem& item = **found;
    auto& prph = dynamic_cast<IPrphItem&>(item);
    const std::string oldValue = item.getText();
    std::string deviceText;
    for (const std::string& device : devices) {
        deviceText += (deviceText.empty() ? "" : ",") + device;
    }
    int oldPinNumber = -1;
    {
        // The item's own checks must not reallocate halfway through the move.
        const TProjectTargetCpu::TDetachedCpu detached(m_targetCpu);
        oldPinNumber = prph.ReleaseForMove();
        const std::string text =
            NewDeviceText(cpu, prph, devices, oldDevices, oldValue, deviceText);
        if (!text.empty()) {
            item.setText(text);
        }
    }
    prph.EndMove(oldPinNumber);
    bean.ClearSymbols();
    bean.RunChangeScriptForItem(item);
}

// Items that hold a device related to the old ones (a feed source or a member) let it go.
static void ClearRelatedDevices(TBean& bean, const ICpuBean& cpu,
                                const std::vector<std::string>& oldDevices) {
    std::vector<std::string> related;
    for (const std::string& device : oldDevices) {
        AddNewNames(related, cpu.GetDeviceFathers(device));
        AddNewNames(related, cpu.GetDeviceMembers(device, {}, 0, {}));
    }
    for (TInspItem* item : bean.PeripheralItems()) {
        if (HoldsName(related, item->getText())) {
            item->setText("");
        }
    }
}

int TProject::AssignPeripheralsToBean(TComp& comp, std::string_view devices,
                                      std::optional<std::string_view> oldDevices) {
    auto* bean = dynamic_cast<TBean*>(&comp);
    ICpuBean* const cpu = TargetCpu();
    if (bean == nullptr || cpu == nullptr) {
        return 2;
    }
    const TFlagGuard realloc(m_status->ReallocGuard, true);
    const int errorsBefore = bean->CountPeripheralItemsWithError();
    if (oldDevices.has_value() && errorsBefore > 0 &&
        AssignPeripheralsToBean(comp, devices, std::nullopt) == 1) {
        return 1;
    }
    TLines backup;
    (void)bean->SaveToText(backup);
    const std::vector<std::string> list = SplitDevices(devices);
    const std::vector<std::string> oldList = SplitDevices(oldDevices.value_or(""));
    bool moved = false;
    if (oldDevices.has_value()) {
        MoveOldPeripheral(*bean, list, oldList, moved);
    }
    m_assignedDevices = list;
    m_assignedExtended = ExtendedDevices(*cpu, list);
    bool restored = false;
    bool recheckPending = true;
    int result = 0;
    for (int round = 0; round < AssignRounds; ++round) {
        if (round == 1 && (!oldDevices.has_value() || moved)) {
            break;
        }
        if (round == 1) {
            ClearRelatedDevices(*bean, *cpu, oldList);
        }
        if (round == 2) {
            bean->DisconnectPeripherals();
        }
        // The hardware items read the lists through AssignedDevices: 1 the devices, 2 the
        // extended list; automatic 0 none, 1 automatic, 2 forced.
        int changes = bean->ApplySettings(1, 0, 0, 0);
        changes = std::max(changes, bean->ApplySettings(2, 1, 0, 0));
        changes = std::max(changes, bean->ApplySettings(1, 1, 0, 0));
        changes = std::max(changes, bean->ApplySettings(2, 1, 0, 0));
        if ((bean->ErrorFlags() & TBeanError::ItemError) != 0) {
            changes = std::max(changes, bean->ApplySettings(2, 2, 0, 0));
        }
        bool changed = changes > 0;
        bean->ResetItems();
        (void)RecheckAll();
        recheckPending = false;
        if (bean->CountPeripheralItemsWithError() > errorsBefore) {
            RestoreBean(*bean, backup);
            restored = true;
            changed = false;
        }
        if (changed) {
            TLines now;
            (void)bean->SaveToText(now);
            changed = now != backup;
        }
        if (changed) {
            result = 1;
            break;
        }
    }
    if (result == 0 && !restored && oldDevices.has_value() && !moved) {
        RestoreBean(*bean, backup);
        recheckPending = true;
    }
    m_assignedDevices.clear();
    m_assignedExtended.clear();
    if (recheckPending) {
        (void)RecheckAll();
    }
    return result;
}

void TProject::RestoreBean(TBean& bean, const TLines& backup) {
    TLines lines = backup;
    lines.emplace_back("[_end_]");
    int cursor = 0;
    (void)bean.LoadFromText(lines, cursor);
}

void TProject::AssignPeripheralsToBean(TComp& bean) {
    (void)AssignPeripheralsToBean(bean, {}, std::nullopt);
}

const std::vector<std::string>& TProject::AssignedDevices(bool extended) const {
    return extended ? m_assignedExtended : m_assignedDevices;
}

} // namespace ds
