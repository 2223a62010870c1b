// What the project and the CPU model ask a bean about the target CPU's resources: the timing of
// the bean and its inherited beans, taking and giving back its devices, the peripheral item that
// uses a device, the peripheral items in error, the re-check of the items whose devices changed,
// the routing of the CPU model's messages, renamed devices and the devices the bean uses.

#include "project/bean.h"

#include "project/alloc_entry.h"

#include "project/bean_internal.h"
#include "project/bean_lists.h"
#include "project/i_bean_project.h"
#include "project/i_cpu_bean.h"
#include "project/i_project_environment.h"
#include "project/inhr_item.h"

#include "items/hw_item_stand_ins.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <map>
#include <optional>

namespace ds {

using namespace bean_detail;

namespace {

constexpr std::string_view InheritedTimingError = "Error in inherited bean timing";

bool NamesHold(const std::vector<std::string>& names, std::string_view value) {
    return !value.empty() && std::any_of(names.begin(), names.end(), [value](const auto& name) {
        return SameText(name, value);
    });
}

bool NameIs(std::string_view value, std::string_view name) {
    return !name.empty() && SameText(value, name);
}

// The mode the allocation list's entries ("TYPE=MODE;FLAG") give the bean type; empty without
// an entry for it.
std::string ModeOfType(const std::vector<TAllocEntry>& entries, std::string_view type) {
    for (const TAllocEntry& entry : entries) {
        if (SameText(entry.Bean, type)) {
            return entry.Mode;
        }
    }
    return {};
}

// A peripheral item whose value is one of the names (and that holds it, when asked), or a
// prescaler item holding one of the names as foreign clock user.
bool HoldsOneOf(const TInspItem& item, const std::vector<std::string>& names, bool onlyAllocated) {
    if (const auto* const prescaler = dynamic_cast<const IPrescalerHolderItem*>(&item)) {
        const std::vector<std::string> held = prescaler->HeldPrescalers();
        return std::any_of(held.begin(), held.end(),
                           [&](const std::string& name) { return NamesHold(names, name); });
    }
    const auto* const prph = dynamic_cast<const IPrphItem*>(&item);
    return prph != nullptr && NamesHold(names, item.getText()) &&
           (!onlyAllocated || prph->IsAllocated());
}

// A peripheral item whose value is one of the names, or a prescaler item selecting one.
bool UsesOneOf(const TInspItem& item, const std::vector<std::string>& names) {
    if (const auto* const prescaler = dynamic_cast<const IPrescalerHolderItem*>(&item)) {
        const std::vector<std::string> used = prescaler->SelectedPrescalers();
        return std::any_of(used.begin(), used.end(),
                           [&](const std::string& name) { return NamesHold(names, name); });
    }
    return dynamic_cast<const IPrphItem*>(&item) != nullptr && NamesHold(names, item.getText());
}

// A bean whose peripheral or prescaler items use one of the changed devices, itself or through
// an inherited bean, re-checks those items at once and is marked for a check: its timing is
// solved again at its next check. A bean already marked reacts only to a shared device, whose
// users are all told; for other devices the first item using one is enough.
bool MarkForChangedDevices(TBean& bean, const std::vector<std::string>& names, bool shared) {
    const TInspList* const properties = bean.PropertyList();
    if (properties == nullptr || (bean.NeedsCheck() && !shared)) {
        return false;
    }
    bool reacted = false;
    for (TInspItem* item : AllItemsOf(properties, false)) {
        if (auto* const inhr = dynamic_cast<TInhrItem*>(item)) {
            auto* const inherited =
                inhr->isEnabled() ? dynamic_cast<TBean*>(inhr->inheritedBean()) : nullptr;
            if (inherited == nullptr || !MarkForChangedDevices(*inherited, names, shared)) {
                continue;
            }
        } else if (UsesOneOf(*item, names)) {
            item->checkIt_Ex();
        } else {
            continue;
        }
        reacted = true;
        if (!shared) {
            break;
        }
    }
    if (reacted) {
        bean.SetNeedsCheck(true);
    }
    return reacted;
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
        const auto* const timing = dynamic_cast<const IHwResourceItem*>(item);
        if (timing == nullptr || dynamic_cast<const ITimingItem*>(item) == nullptr) {
            continue;
        }
        if (timing->HasTimingError()) {
            SetErrorFlags(ErrorFlags() | TBeanError::Timing);
            result = false;
        } else {
            MarkSymbolsStale();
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
        if (TInspList* const list = item->list()) {
            list->ErrorsChanged();
        }
        inherited->SetErrorFlags(inherited->ErrorFlags() | TBeanError::Timing);
        SetErrorFlags(ErrorFlags() | TBeanError::Timing);
        result = false;
    }
    // A failed timing is an error of the list too: the inspector and the tree show it.
    if (auto* const list = dynamic_cast<TNodeList*>(m_properties.get());
        list != nullptr && list->HasErrors() == result) {
        list->ErrorsChanged();
    }
    return result;
}

TInspItem* TBean::FindPrphItem(const std::vector<std::string>& names, bool onlyAllocated,
                               bool recheck) {
    if (!GetEnabled() || m_properties == nullptr) {
        return nullptr;
    }
    // A search for a device's users asks every bean, for each bean checked: a bean none of whose
    // holders holds a name, active or not, and that inherits no bean, answers none without the
    // walk over all its items. The walk finds the item where one could.
    const TClassItems& kept = ClassItems(TOwnList::Properties);
    if (!kept.inherits &&
        std::none_of(kept.holders.begin(), kept.holders.end(), [&](const TInspItem* item) {
            return HoldsOneOf(*item, names, onlyAllocated);
        })) {
        return nullptr;
    }
    // The searches for a device's users ask every bean, often: the walk fills one list kept for
    // it rather than a new one each time (not while a search runs already, nor for a search
    // that checks the item it finds, which may search again).
    static std::vector<TInspItem*> s_kept;
    static bool s_keptInUse = false;
    std::vector<TInspItem*> own;
    const bool keep = !recheck && !s_keptInUse;
    std::vector<TInspItem*>& items = keep ? s_kept : own;
    items.clear();
    m_properties->CollectItems(items, false);
    const TFlagGuard inUse(s_keptInUse, s_keptInUse || keep);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // An inherited bean's devices are this bean's too: its answer stands where its
        // inheritance item stands.
        if (auto* const inhr = dynamic_cast<TInhrItem*>(*it)) {
            auto* const inherited =
                inhr->isEnabled() ? dynamic_cast<TBean*>(inhr->inheritedBean()) : nullptr;
            if (TInspItem* const found =
                    inherited != nullptr ? inherited->FindPrphItem(names, onlyAllocated, recheck)
                                         : nullptr) {
                return found;
            }
            continue;
        }
        if (!HoldsOneOf(**it, names, onlyAllocated)) {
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
    const ICpuBean* const cpu = BeanProject().TargetCpu();
    const bool shared =
        cpu != nullptr && std::any_of(names.begin(), names.end(), [cpu](const std::string& name) {
            return cpu->HasSharedDeviceEntry(name);
        });
    (void)MarkForChangedDevices(*this, names, shared);
}

// --- taking and giving back the devices ----------------------------------------------------------

std::vector<TBean*> TBean::InheritItemBeans() const {
    std::vector<TBean*> beans;
    for (TInspItem* item : m_inheritItems) {
        auto* const inhr = dynamic_cast<TInhrItem*>(item);
        if (auto* const bean =
                inhr != nullptr ? dynamic_cast<TBean*>(inhr->inheritedBean()) : nullptr) {
            beans.push_back(bean);
        }
    }
    return beans;
}

void TBean::VisitDeviceHolders(const std::function<void(IPrphItem&)>& onItem,
                               const std::function<void(TBean&)>& onInherited) {
    std::optional<TFlagGuard> realloc;
    if (Owner() != nullptr) {
        realloc.emplace(Owner()->ReallocGuard, true);
    }
    for (IPrphItem* item : DeviceItems(TOwnList::Properties)) {
        onItem(*item);
    }
    for (TBean* bean : InheritItemBeans()) {
        onInherited(*bean);
    }
    for (const TOwnList list : {TOwnList::Methods, TOwnList::Events}) {
        for (IPrphItem* item : DeviceItems(list)) {
            onItem(*item);
        }
    }
}

void TBean::OnEnable() {
    if (HasTargetCpu()) {
        VisitDeviceHolders([](IPrphItem& item) { item.DoAlloc(false); },
                           [](TBean& bean) { bean.OnEnable(); });
    }
}

void TBean::OnDisable() {
    if (!HasTargetCpu()) {
        return;
    }
    // The project learns of the freed devices once, below, not after every item.
    VisitDeviceHolders([](IPrphItem& item) { item.DoDealloc(true); },
                       [](TBean& bean) { bean.OnDisable(); });
    BeanProject().ProcessChangedItems();
}

// --- renamed devices and the devices the bean uses
// ------------------------------------------------

void TBean::RenamePeripheral(std::string_view oldName, std::string_view newName) {
    if (oldName.empty()) {
        return;
    }
    // The device already has its new name: an item taking it must not offer to give the device
    // the item's old name back.
    IProjectEnvironment& environment = ProjectEnvironment();
    struct TRestoreQuestion {
        IProjectEnvironment& environment;
        bool asked;
        ~TRestoreQuestion() { environment.SetRenamePeripheries(asked); }
    } restore{environment, environment.RenamePeripheries()};
    environment.SetRenamePeripheries(false);
    for (TInspItem* item : PeripheralItems()) {
        if (NameIs(item->getText(), oldName)) {
            item->setText(newName);
        }
    }
}

TInspItem* TBean::FindPrphItemByName(std::string_view name) {
    return FindPrphItem({std::string(name)}, false, false);
}

bool TBean::HasUsedPeripheral() const {
    const std::vector<IPrphItem*> items = DeviceItems(TOwnList::Properties);
    return std::any_of(items.begin(), items.end(), [](IPrphItem* prph) {
        const TInspItem& item = prph->PrphItem();
        return !item.getDefinedReadOnly() && !item.getText().empty() && item.getVisible();
    });
}

std::vector<std::string> TBean::GetUsedPeripherals() const {
    std::vector<std::string> used;
    const ICpuBean* const cpu = BeanProject().TargetCpu();
    if (cpu == nullptr) {
        return used;
    }
    // A CPU without an allocation list has no modes to tell, so the devices go by their names.
    const bool listed = cpu->HasAllocationList();
    std::optional<std::map<std::string, std::vector<std::string>>> groups;
    for (TInspItem* item : PeripheralItems()) {
        std::string name = item->getText();
        if (!dynamic_cast<const IHwResourceItem*>(item)->IsAllocated() || !cpu->IsDevice(name)) {
            continue;
        }
        if (std::string source = cpu->GetNamedFeedSource(name); !source.empty()) {
            name = std::move(source);
        }
        if (!listed) {
            AddOnce(used, name);
            continue;
        }
        const std::optional<std::vector<TAllocEntry>> entries = cpu->GetCdbDeviceBeans(name);
        std::string mode = entries.has_value() ? ModeOfType(*entries, GetTypeName()) : "";
        if (mode.empty()) {
            if (!groups.has_value()) {
                groups = cpu->GetRegisterDeviceGroups();
            }
            for (const auto& [group, members] : *groups) {
                if (!SameText(group, name) && NamesHold(members, name)) {
                    mode = name;
                    name = group;
                    break;
                }
            }
        }
        AddOnce(used, mode.empty() ? name : name + "-" + mode);
    }
    return used;
}

void TBean::RecheckPeripheralUsers(const std::vector<std::string>& names) {
    if (!GetEnabled() || m_destroying) {
        return;
    }
    bool changed = false;
    for (TInspItem* item : AllItemsOf(m_properties.get(), false)) {
        if (!UsesOneOf(*item, names)) {
            continue;
        }
        const bool wasError = item->hasError();
        item->checkIt_Ex();
        changed = changed || wasError != item->hasError();
    }
    if (changed) {
        Check(false, nullptr);
    }
    for (TBean* bean : InheritedBeans()) {
        bean->RecheckPeripheralUsers(names);
    }
}

bool TBean::UsesCpuProperty(const TInspItem& item) const {
    if (IsCpuBean()) {
        return false;
    }
    for (TInspItem* own : AllItemsOf(m_properties.get(), true)) {
        const auto* const import = dynamic_cast<const TImportPropFromCpu*>(own);
        if (import == nullptr) {
            continue;
        }
        const TLines& symbols = import->ImportSymbols();
        if (std::find(symbols.begin(), symbols.end(), item.symbol()) != symbols.end()) {
            return true;
        }
    }
    return false;
}

// --- the CPU model's messages
// ---------------------------------------------------------------------

bool TBean::ReportResourceMessage(int kind, std::string_view resource, std::string& extra,
                                  std::string_view text) {
    switch (kind) {
    case 6:
        return ReportTimingMessage(resource, extra, text);
    case 7:
        return ReportMutuallyBlocked(resource, text);
    case 8:
        RecheckReallocated(resource);
        return true;
    case 9:
        for (TInspItem* item : PeripheralItems()) {
            if (NameIs(item->getText(), resource)) {
                dynamic_cast<IPrphItem*>(item)->SetSettingError(text);
                item->checkIt_Ex();
                return true;
            }
        }
        break;
    default:
        break;
    }
    return TComp::ReportResourceMessage(kind, resource, extra, text);
}

bool TBean::ReportTimingMessage(std::string_view resource, std::string& extra,
                                std::string_view text) {
    if (!IsCpuBean()) {
        ICpuBean* const cpu = BeanProject().TargetCpu();
        auto* const cpuBean = dynamic_cast<TComp*>(cpu);
        if (cpuBean != nullptr && cpu->TakesTimingMessage(resource)) {
            (void)cpuBean->ReportResourceMessage(6, resource, extra, text);
            return true;
        }
    }
    for (TInspItem* item : AllItemsOf(m_properties.get(), false)) {
        const auto* const hw = dynamic_cast<const IHwResourceItem*>(item);
        if (hw != nullptr && (NameIs(hw->TimingPeripheral(), resource) ||
                              NamesHold(hw->TimingPeripheralList(), resource))) {
            item->setError(text);
            return true;
        }
    }
    // No timing item shows the failure: the bean carries it, as its timing error.
    SetErrorFlags(ErrorFlags() | TBeanError::Timing);
    return TComp::ReportResourceMessage(6, resource, extra, text);
}

bool TBean::ReportMutuallyBlocked(std::string_view resource, std::string_view text) {
    bool any = false;
    for (TInspItem* item : AllItemsOf(m_properties.get(), false)) {
        auto* const hw = dynamic_cast<IHwResourceItem*>(item);
        if (hw != nullptr && NameIs(hw->TimingPeripheral(), resource)) {
            hw->SetMutuallyBlockedError(text);
            any = true;
        }
    }
    return any;
}

void TBean::RecheckReallocated(std::string_view resource) {
    if (m_checking) {
        // The check under way reads the lists' errors afterwards.
        for (TInspItem* item : PeripheralItems()) {
            if (NameIs(item->getText(), resource)) {
                item->checkIt_Ex();
            }
        }
        (void)CheckItemLists();
        return;
    }
    // The check switches the CPU to the speed modes the bean runs in; the caller's mode holds
    // on.
    const std::uint8_t mode = Owner() != nullptr ? Owner()->SpeedModeIndex : 0xFF;
    SetNeedsCheck(true);
    Check(false, nullptr);
    ICpuBean* const cpu = BeanProject().TargetCpu();
    if (cpu != nullptr && mode <= static_cast<std::uint8_t>(TSpeedMode::Slow)) {
        (void)cpu->SetSpeedMode(static_cast<TSpeedMode>(mode));
    }
}

} // namespace ds
