// The CPU bean's resources: the devices, pins, priorities, counter channels and memory that
// beans use and release, their owners, and the devices beans share.

#include "cpu/cpu_bean.h"

#include "cpu/cdb_cache.h"
#include "cpu/cpu_gen_symbols.h"
#include "cpu/cpu_internal.h"
#include "cpu/device_symbols.h"
#include "cpu/i_cpu_project.h"
#include "cpu/i_cpu_windows.h"
#include "cpu/i_pin_rules.h"
#include "environment/catalogue.h"
#include "items/bool_date_items.h"
#include "items/enum_grup_item.h"
#include "items/grup_items.h"
#include "items/hw_item_stand_ins.h"
#include "items/i_hw_resource_item.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/list_items.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"
#include "project/comp.h"
#include "project/cpu_items.h"
#include "project/i_bean_project.h"
#include "project/i_project_windows.h"
#include "project/project.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/number_conv.h"
#include "foundation/sectioned_text.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <stdexcept>

namespace ds {

namespace {

// A bean of the project as a device owner.
class TBeanDeviceOwner final : public IDeviceOwner {
public:
    // The adapter keeps a reference to the bean and no copy, so the bean must outlive it.
    explicit TBeanDeviceOwner(TComp& bean) : m_bean(bean) {}
    // The name is read from the bean on each call, so a renamed bean shows its new name at once.
    [[nodiscard]] std::string GetName() const override { return m_bean.GetDeviceName(); }
    void AddError(std::uint8_t kind, std::string_view message) override {
        m_bean.ReportGenerationMessage(kind, message);
    }
    [[nodiscard]] TComp& Bean() const { return m_bean; }

private:
    TComp& m_bean;
};

} // namespace

// --- operations of the bean's own ---------------------------------------------------------------

bool TCpu::LoadModelState(const TLines&, int&) {
    // The four load and save operations here report success without reading or writing anything;
    // the int passed by reference is not advanced either.
    return true;
}
bool TCpu::LoadModelStateFromStorage(TAbstractStorage&) {
    return true;
}
bool TCpu::SaveModelState(TLines&) const {
    return true;
}
bool TCpu::SaveModelStateToStorage(TAbstractStorage&) const {
    return true;
}

std::vector<std::string> TCpu::GetVisibleDevices() const {
    // Devices must carry FeatVIS and must not carry INTERN.
    return ListOrEmpty(FindDevices(TDeviceFeatureSet{FeatVIS}, Keyword("INTERN"), nullptr));
}

bool TCpu::CheckPullResistor(std::string_view, int pullKind, std::string& message,
                             const TDeviceFeatureSet& features) const {
    // The message is set before the test and stays set when the test passes, so callers must go by
    // the result and not by the text.
    message = "Port/pin does not support selected pull resistor";
    // A resolved mode of 5 is the one that refuses the resistor; every other mode passes.
    return PinRules().ResolvePullMode(pullKind, features) != 5;
}

bool TCpu::CheckPinEdge(std::string_view, int edgeKind, std::string& message,
                        const TDeviceFeatureSet& features) const {
    // As in CheckPullResistor the text is set in either case. Edge kind 0 has its own wording, and
    // a resolved edge type of 0 is the failure.
    message = edgeKind != 0 ? "Pin does not support selected edge"
                            : "Pin does not support neither rising nor falling edge";
    return PinRules().ResolveEdgeType(edgeKind, features) != 0;
}

bool TCpu::PrescalerJoinSet(std::string_view, std::string_view, std::string_view) {
    return false;
}
bool TCpu::PrescalerJoinClear(std::string_view, std::string_view) {
    return false;
}

void TCpu::ResourceAllRelease() {
    // The guard needs a flag to work on even if the bean has no owner. This one takes its place
    // then, and it is declared first so that it outlives the guard.
    bool unused = false;
    // While the owner's flag is set, FindResourceUser and FindResourceUsers report no users, so
    // nothing consulted during the release sees half-released resources as taken.
    const TPassGuard releasing(Owner() != nullptr ? Owner()->ReleasingAllResources : unused);
    ClearForeignClockUsers();
    m_priorityUsers.ClearPriorityUsers();
    // The shared devices lose their users but keep their entries in the list; only
    // RemoveSharedDeviceUser and RenameLinkedBean in this code take entries out.
    for (const auto& [name, bean] : m_sharedDevices) {
        if (ISharedResourceItem* const shared = SharedItemOf(name)) {
            shared->ClearUsers();
        }
    }
}

void TCpu::ResourceUse(std::string_view name, TComp*) {
    // With no registered items there is nothing to recheck, so the search for the device's members
    // is spared. The project is told in either case.
    if (!m_resourceItems.empty()) {
        // Taking a device also concerns the pins it consists of, so items that name one of those
        // pins are rechecked along with items that name the device itself.
        std::vector<std::string> names =
            ListOrEmpty(GetDeviceMembers(name, Keyword("ISPIN"), nullptr, {}));
        names.emplace_back(name);
        RecheckResourceItems(names, true);
    }
    ProjectResourcesChanged(name);
}

void TCpu::ResourceRelease(std::string_view name) {
    // Unlike ResourceUse, a release rechecks items whether or not they show an error, and it looks
    // at the given name alone, without its pins.
    RecheckResourceItems({std::string(name)}, false);
    ProjectResourcesChanged(name);
}

void TCpu::RecheckResourceItems(const std::vector<std::string>& names, bool onlyInError) {
    // A check may register or drop items, so the walk goes over a copy.
    const std::vector<TInspItem*> items = m_resourceItems;
    // The walk starts with the item registered last.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TInspItem* const item = *it;
        // An earlier check may have dropped this item while the copy still holds its pointer.
        // Membership is therefore tested before anything is called on the item.
        if (std::find(m_resourceItems.begin(), m_resourceItems.end(), item) ==
            m_resourceItems.end()) {
            continue;
        }
        if (onlyInError && !item->hasError()) {
            continue;
        }
        const std::string text = item->getText();
        // The item's text must match one of the names exactly, in letter case too.
        if (std::find(names.begin(), names.end(), text) != names.end()) {
            item->checkIt_Ex();
        }
    }
}

// Every pin and port item, those of the edge pin and pin number classes too.
void TCpu::RecheckPortItems(std::string_view name, bool checkBeans) {
    const std::vector<TInspItem*> items = m_resourceItems;
    for (TInspItem* const item : items) {
        if (dynamic_cast<IPinPortItem*>(item) == nullptr || item->getText() != name ||
            std::find(m_resourceItems.begin(), m_resourceItems.end(), item) ==
                m_resourceItems.end()) {
            continue;
        }
        item->checkIt_Ex();
        // The bean behind the item is checked only on request: UseBeanResource asks for it,
        // ReleaseBeanResource does not. A bean with several matching items is checked once for
        // each of them.
        if (TBean* const bean = checkBeans ? TBean::GetItemBean(item) : nullptr) {
            bean->Check(true, nullptr);
        }
    }
}

void TCpu::ProjectResourcesChanged(std::string_view name) {
    // The users of the resource are updated before the tree is asked to refresh. The tree may be
    // absent, and then the update alone takes place.
    CpuProject().UpdateResourceUsers(*this, name);
    if (IProjectTree* const tree = ProjectTreeOf(Owner())) {
        tree->RequestRefresh(false);
    }
}

void TCpu::NameBuild() {
    // The stored channel orders are dropped even for a disabled CPU, so that none survive a change
    // of names; only an enabled CPU refreshes the panel.
    m_lookups.ADChannelOrders.clear();
    if (GetEnabled()) {
        CpuWindows().RefreshCpuPanel();
    }
}

void TCpu::MarkSupplyPins() {
    constexpr std::array<std::pair<std::string_view, TSupplyKind>, 4> Kinds = {{
        {"VCC", TSupplyKind::PowerSupply},
        {"GND", TSupplyKind::Ground},
        {"NIC", TSupplyKind::NotConnected},
        {"OTHER", TSupplyKind::Other},
    }};
    for (const auto& [keyword, kind] : Kinds) {
        // The search asks for pins carrying the ISPIN keyword together with the one from the
        // table. A pin that carries two of the four keywords is therefore added once for each
        // kind.
        const std::vector<std::string> pins =
            ListOrEmpty(FindDevices(Keyword("ISPIN") + Keyword(keyword), {}, nullptr));
        // The pins of a kind are handed over from the last found to the first.
        for (auto it = pins.rbegin(); it != pins.rend(); ++it) {
            CpuProject().AddOtherConnectionPin(*this, kind,
                                               static_cast<std::uint16_t>(GetPinNumber(*it)));
        }
    }
}

std::vector<std::string> TCpu::GetSpecialPins() const {
    return ListOrEmpty(FindDevices(Keyword("ISPIN") + Keyword("OTHER"), {}, nullptr));
}

bool TCpu::GetUnusedPinInit(int& direction) const {
    TUnusedPinSettings settings;
    const bool init = GetUnusedPinSettings(settings);
    // Any direction other than 1 is reported as 0. The value is written even when the result is
    // false.
    direction = settings.Direction == 1 ? 1 : 0;
    return init;
}

void TCpu::UseBeanResource(TInspItem* ownerItem, std::string_view name) {
    // The resource is taken first, so the port items and their beans are then checked against the
    // new state. ReleaseBeanResource follows the same order.
    ResourceUse(name, TBean::GetItemBean(ownerItem));
    RecheckPortItems(name, true);
}

void TCpu::ReleaseBeanResource(std::string_view name, bool) {
    ResourceRelease(name);
    RecheckPortItems(name, false);
}

bool TCpu::CheckInterruptPriority(const IPriorityUserItem* item, std::string_view interrupt,
                                  std::string& message) const {
    // The message doubles as the result: an empty text means that the priority is accepted, and a
    // text left from an earlier call is overwritten.
    message = m_priorityUsers.CheckInterruptPriority(item, interrupt);
    return message.empty();
}

void TCpu::ResourceUseEx(TComp* bean, std::string_view name, int, int, int) {
    // The three numbers have no effect here; the call is a plain ResourceUse. The other variants
    // with extra numbers likewise fall back on the plain use and release.
    ResourceUse(name, bean);
}
void TCpu::ResourceReleaseEx(std::string_view name, int) {
    ResourceRelease(name);
}
void TCpu::GetTimingSource(std::string_view name, std::string& source, bool& shared) const {
    // Both outputs are reset first, so values from an earlier call can't survive a lookup that
    // writes nothing.
    source.clear();
    shared = false;
    GetDeviceClockSource(name, source, shared);
}
void TCpu::ResourceUseByItem(TInspItem* ownerItem, std::string_view name, int, int, int) {
    ResourceUse(name, TBean::GetItemBean(ownerItem));
}
void TCpu::ResourceReleaseByItem(std::string_view name, int) {
    ResourceRelease(name);
}
void TCpu::ResourceHookA(int, int, int) {}
void TCpu::ResourceHookB(int, int) {}

void TCpu::ClearAddressItems() {
    // The registered address items are kept in m_addressChecks. The checks that follow,
    // GetMemoryUsers and ShowMemoryUser all work through that same object, so what is registered
    // or cleared here affects them.
    m_addressChecks.ClearAddressItems();
}
void TCpu::RegisterAddressItem(IAddressItem* item, bool force, bool add) {
    m_addressChecks.RegisterAddressItem(item, force, add);
}
void TCpu::CheckMemoryItem(IAddressItem& item) {
    m_addressChecks.CheckMemoryItem(item);
}
bool TCpu::CheckMemoryRange(IAddressItem& item, std::int64_t& position, std::string_view suffix,
                            const TMemoryDef& area, std::int64_t& ownStart, std::int64_t end) {
    return m_addressChecks.CheckMemoryRange(item, position, suffix, area, ownStart, end);
}
bool TCpu::CheckAddress(IAddressItem& item, std::int64_t end, std::int64_t start) {
    return m_addressChecks.CheckAddress(item, end, start);
}

std::int32_t TCpu::PriorityTextToValue(std::string_view text,
                                       const std::vector<TPriorityRange>& ranges) {
    // The bean adds its own m_prioritySwapped to the call, so callers need not know which way
    // round this CPU counts its priorities.
    return PinRules().PriorityTextToValue(text, ranges, m_prioritySwapped);
}

std::int32_t TCpu::ResolvePriorityText(std::string_view text,
                                       const std::vector<TPriorityRange>& ranges) {
    // The other texts go through this CPU's own conversion, so a CPU class that reads priority
    // texts its own way does so here too.
    const TPriorityConverter convert = [this](std::string_view value,
                                              const std::vector<TPriorityRange>& reduced, bool) {
        return static_cast<std::int64_t>(PriorityTextToValue(value, reduced));
    };
    // The ds:: prefix is needed: inside the class the plain name means this method, which hides
    // the free function.
    return static_cast<std::int32_t>(
        ds::ResolvePriorityText(text, ranges, m_prioritySwapped, convert));
}

std::int32_t TCpu::GetPriorityDefault(const std::vector<TPriorityRange>&) {
    // The given ranges are not consulted; the default is -1 for any of them.
    return -1;
}

std::vector<TPriorityRange> TCpu::GetPriorityLevels() const {
    TRangeTable ranges = GetDeviceValueRanges(m_globalPriorityDevice, nullptr, {});
    // A device without value ranges gives an empty list, so callers have no optional to unpack.
    return ranges.has_value() ? std::move(*ranges) : std::vector<TPriorityRange>();
}

std::vector<std::string> TCpu::GetEventPriorityList(const std::vector<TPriorityRange>& ranges,
                                                    unsigned options) {
    // Of the option bits only the one for "same as interrupt" counts here, while GetPriorityList
    // also reads the one for a disabled entry.
    return PinRules().GetEventPriorityList(ranges, (options & PriorityListSameAsInterrupt) != 0);
}
std::vector<std::string> TCpu::GetPriorityList(const std::vector<TPriorityRange>& ranges,
                                               unsigned options) {
    return PinRules().GetPriorityList(ranges, (options & PriorityListSameAsInterrupt) != 0,
                                      (options & PriorityListDisabled) != 0);
}

void TCpu::UseCounterChannels(std::string_view name, TComp* owner, bool, bool) {
    // A shared device is not taken a second time. The bean is added by name to the users of the
    // shared item, and the method ends here even if there is no such item or no owner; no items
    // are rechecked and no symbols invalidated.
    if (HasSharedDeviceEntry(name)) {
        if (ISharedResourceItem* const shared = SharedItemOf(name);
            shared != nullptr && owner != nullptr) {
            shared->AddUser(owner->GetDeviceName());
        }
        return;
    }
    ResourceUse(name, owner);
    InvalidateCounterSharers(name, owner);
}

void TCpu::ReleaseCounterChannels(std::string_view name, TComp* owner, bool) {
    // This mirrors UseCounterChannels: a shared device loses one user and stays in use, and any
    // other device is released. The user is removed by the bean's current name, so that must still
    // be the name it was added under.
    if (HasSharedDeviceEntry(name)) {
        if (ISharedResourceItem* const shared = SharedItemOf(name);
            shared != nullptr && owner != nullptr) {
            shared->RemoveUser(owner->GetDeviceName());
        }
        return;
    }
    ResourceRelease(name);
    InvalidateCounterSharers(name, owner);
}

// Beans sharing the counter of a channel recompute their symbols, which name its channels.
void TCpu::InvalidateCounterSharers(std::string_view name, TComp* owner) {
    std::vector<std::string> devices;
    for (const std::string& father : ListOrEmpty(GetDeviceFathers(name, Keyword("TCOUNTER")))) {
        for (std::string& device : GetDeviceClosure(father)) {
            // Counters can have devices in common, so a device found before is not added again.
            if (std::find(devices.begin(), devices.end(), device) == devices.end()) {
                devices.push_back(std::move(device));
            }
        }
    }
    // Without an owner that is a TBean nothing is invalidated, whatever devices were found.
    if (dynamic_cast<TBean*>(owner) == nullptr) {
        return;
    }
    for (const std::string& device : devices) {
        std::uint16_t state = 0;
        auto* const other = dynamic_cast<TBean*>(GetDeviceOwner(device, state));
        // The calling bean is left out. Another bean that owns several of the devices is
        // invalidated once for each, which repeats the call but changes nothing else here.
        if (other != nullptr && other != owner) {
            other->InvalidateSymbols();
        }
    }
}

std::optional<std::vector<TMemoryDef>> TCpu::GetAddressSpace() const {
    // nullopt tells the caller that this class has no address space to offer, which differs from
    // an empty one; GetMemoryMap does the same.
    return std::nullopt;
}
std::optional<std::vector<TMemoryDef>> TCpu::GetMemoryMap() const {
    return std::nullopt;
}

std::optional<std::vector<TMemoryDef>> TCpu::GetMemoryUsers(bool translated) const {
    return m_addressChecks.GetMemoryUsers(translated);
}

void TCpu::AddExternalMemoryBlocks(std::vector<TMemoryDef>& map) {
    const int count = GetListItemCount("_ExtMemGrp");
    std::vector<TExternalMemoryBlock> blocks;
    for (int n = 0; n < count; ++n) {
        // The symbols are numbered from 0. With two entries in the list the loop reads MemAddr0,
        // MemSize0 and MemType0, then MemAddr1, MemSize1 and MemType1. A symbol that isn't found
        // reads as 0 or false through the item readers.
        const std::string suffix = std::to_string(n);
        blocks.push_back({GetPrescalerItemValue("MemAddr" + suffix),
                          GetPrescalerItemValue("MemSize" + suffix),
                          GetBoolItemValue("MemType" + suffix)});
    }
    const std::vector<std::string> errors = m_addressChecks.AddExternalMemoryBlocks(map, blocks);
    // The errors are matched to the blocks by position: the text at index 1 goes to the item
    // _ExtMemBlckGrp1. An empty text leaves its group untouched, so an error set earlier is not
    // cleared here.
    for (std::size_t n = 0; n < errors.size(); ++n) {
        if (errors[n].empty()) {
            continue;
        }
        if (TInspItem* const group = FindCpuItem("_ExtMemBlckGrp" + std::to_string(n))) {
            group->setError(errors[n]);
        }
    }
}

bool TCpu::HoldsCompilerItem(const TInspItem& item) const {
    // The item belongs to the compiler properties if its root list is that very list. The null
    // test must stay: without it an item with no root list would match when there are no compiler
    // properties.
    return m_compilerProperties != nullptr && item.getRootList() == m_compilerProperties.get();
}

void TCpu::ShowMemoryUser(std::int64_t address, std::uint16_t kind) {
    auto* const item = dynamic_cast<TInspItem*>(m_addressChecks.FindMemoryUser(address, kind));
    if (item == nullptr) {
        return;
    }
    const bool buildOption = HoldsCompilerItem(*item);
    // A build option is shown under the CPU bean itself; for any other item the bean is found
    // through the item.
    TBean* const bean = buildOption ? this : TBean::GetItemBean(item);
    if (bean == nullptr) {
        return;
    }
    IInspectorWindow& inspector = InspectorWindow();
    // The steps go from the outside in: the bean is inspected first, then the groups around the
    // item are opened and its tab chosen, and the item is selected last, when it can be reached.
    inspector.InspectComponent(*bean);
    ExpandGroupsAbove(*item);
    inspector.SelectTab(buildOption ? "&Build options" : "&Properties");
    inspector.SelectItem(*item);
}

bool TCpu::IsDeviceUsedByOther(std::string_view name, const TComp* bean) const {
    // The search covers all members of the device, with no feature required or forbidden. One
    // member owned by a different bean is enough, while members without an owner don't count. If
    // the given bean is null, any owner counts as another one.
    const std::vector<std::string> devices = ListOrEmpty(GetDeviceMembers(name, {}, nullptr, {}));
    return std::any_of(devices.begin(), devices.end(), [&](const std::string& device) {
        std::uint16_t state = 0;
        const TComp* const owner = GetDeviceOwner(device, state);
        return owner != nullptr && owner != bean;
    });
}

// --- owners
// ---------------------------------------------------------------------------------------

IDeviceOwner* TCpu::OwnerOf(TComp* bean) {
    if (bean == nullptr) {
        return nullptr;
    }
    // The CPU has an owner object of its own, which BeanOf recognises by its address, so it never
    // gets an adapter.
    if (bean == this) {
        return &m_deviceOwner;
    }
    // The lookup adds an empty slot for a bean that is new, and the adapter is created in it.
    // Later calls return the same object, so two owner pointers are equal exactly when they stand
    // for the same bean, as long as the slot stays.
    auto& owner = m_beanOwners[bean];
    if (owner == nullptr) {
        owner = std::make_unique<TBeanDeviceOwner>(*bean);
    }
    return owner.get();
}

TComp* TCpu::BeanOf(const IDeviceOwner* owner) const {
    // This reverses OwnerOf. The cast is needed because the method is const but hands out a bean
    // that may be changed.
    if (owner == &m_deviceOwner) {
        return const_cast<TCpu*>(this);
    }
    const auto* const beanOwner = dynamic_cast<const TBeanDeviceOwner*>(owner);
    // A null owner and an owner of another class both give null.
    return beanOwner != nullptr ? &beanOwner->Bean() : nullptr;
}

// --- shared devices and resource users ------------------------------------------------------

TComp* TCpu::GetSharedDeviceBean(std::size_t index) const {
    // The list is kept in name order, so adding, removing or renaming a shared bean can shift the
    // indexes of the others.
    return index < m_sharedDevices.size() ? m_sharedDevices[index].second : nullptr;
}

void TCpu::AddSharedDeviceUser(TComp& bean) {
    const bool present = std::any_of(m_sharedDevices.begin(), m_sharedDevices.end(),
                                     [&bean](const auto& entry) { return entry.second == &bean; });
    const auto* const asBean = dynamic_cast<const TBean*>(&bean);
    // A bean is entered at most once, and one that is being destroyed is not entered at all, as
    // the list would be left with a pointer to a bean that is gone.
    if (present || (asBean != nullptr && asBean->Destroying())) {
        return;
    }
    std::string name = bean.GetDeviceName();
    // The list must stay sorted by CompareText for this search to work. A new B in a list of A and
    // C goes before C, at index 1; a name equal to one already there goes after it.
    const auto at = std::upper_bound(
        m_sharedDevices.begin(), m_sharedDevices.end(), name,
        [](const std::string& n, const auto& entry) { return CompareText(n, entry.first) < 0; });
    m_sharedDevices.emplace(at, std::move(name), &bean);
    CpuProject().UpdateBeans(*this);
}

void TCpu::RenameLinkedBean(TComp* component, std::string_view oldName, std::string_view newName) {
    TBean::RenameLinkedBean(component, oldName, newName);
    const auto entry =
        std::find_if(m_sharedDevices.begin(), m_sharedDevices.end(), [component](const auto& e) {
            // Entries without a bean may exist, so a null component must not be taken for a match
            // with one of them.
            return component != nullptr && e.second == component;
        });
    if (entry == m_sharedDevices.end()) {
        return;
    }
    // The name is the sort key, so the entry is taken out and put back at its new place instead of
    // being changed where it stands. The old name plays no part in finding it. An empty new name
    // leaves the entry removed.
    m_sharedDevices.erase(entry);
    if (newName.empty()) {
        return;
    }
    const auto at = std::upper_bound(
        m_sharedDevices.begin(), m_sharedDevices.end(), newName,
        [](std::string_view n, const auto& e) { return CompareText(n, e.first) < 0; });
    m_sharedDevices.emplace(at, std::string(newName), component);
}

ISharedResourceItem* TCpu::SharedItemOf(std::string_view device) const {
    const auto entry = std::find_if(m_sharedDevices.begin(), m_sharedDevices.end(),
                                    [device](const auto& e) { return SameText(e.first, device); });
    auto* const bean =
        entry != m_sharedDevices.end() ? dynamic_cast<TBean*>(entry->second) : nullptr;
    // Null covers several cases alike: the device isn't shared, its holder isn't a TBean, or the
    // bean has no property list or no shared item in it. Callers must test for it.
    if (bean == nullptr || bean->PropertyList() == nullptr) {
        return nullptr;
    }
    std::vector<TInspItem*> items;
    bean->PropertyList()->CollectItems(items, true);
    // The search runs from the end, so if a bean has several shared items the last one collected
    // is used.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (auto* const shared = dynamic_cast<ISharedResourceItem*>(*it)) {
            return shared;
        }
    }
    return nullptr;
}

void TCpu::RegisterResourceItem(TInspItem* item, bool add) {
    if (item == nullptr) {
        return;
    }
    const auto at = std::find(m_resourceItems.begin(), m_resourceItems.end(), item);
    // Adding an item twice or removing one that isn't registered has no effect, so calls need not
    // be paired exactly. New items go to the end, and the walks that run backwards meet them
    // first.
    if (add && at == m_resourceItems.end()) {
        m_resourceItems.push_back(item);
    } else if (!add && at != m_resourceItems.end()) {
        m_resourceItems.erase(at);
    }
}

std::vector<TComp*> TCpu::GetResourceUserBeans(std::string_view resource,
                                               const TInspItem* except) const {
    std::vector<TComp*> beans;
    for (auto it = m_resourceItems.rbegin(); it != m_resourceItems.rend(); ++it) {
        const TInspItem* const item = *it;
        // Disabled items don't count as users, and the text must match the resource name exactly.
        if (item == except || !item->isEnabled() || item->getText() != resource) {
            continue;
        }
        TBean* const bean = TBean::GetItemBean(item);
        // A disabled bean is left out even if its item is enabled, and a bean with several
        // matching items is listed once. The bean whose item was registered last comes first.
        if (bean != nullptr && bean->GetEnabled() &&
            std::find(beans.begin(), beans.end(), bean) == beans.end()) {
            beans.push_back(bean);
        }
    }
    return beans;
}

TComp* TCpu::FindResourceUser(std::string_view name, bool withClosure) const {
    // While all resources are being released, every device is reported as having no user.
    if (Owner() != nullptr && Owner()->ReleasingAllResources) {
        return nullptr;
    }
    // The named device stands first in the list, so the registry is searched for it before the
    // devices of its closure.
    std::vector<std::string> names{std::string(name)};
    if (withClosure) {
        for (std::string& device : GetDeviceClosure(name)) {
            names.push_back(std::move(device));
        }
    }
    // The project asks its beans' peripheral items: a device taken without sharing is in no
    // registry. The registry of shared holders answers for what the project does not know.
    TInspItem* item = nullptr;
    if (TComp* const user = BeanProject().FindResourceUser(names, item)) {
        return user;
    }
    for (const std::string& n : names) {
        const std::vector<TComp*> users =
            GetResourceUserBeans(n, static_cast<const TInspItem*>(nullptr));
        if (!users.empty()) {
            // Of several holders the one whose item was registered last is returned, as
            // GetResourceUserBeans lists them in that order.
            return users.front();
        }
    }
    return nullptr;
}

std::vector<TComp*> TCpu::FindResourceUsers(std::string_view name, std::size_t enoughNames) const {
    if (Owner() != nullptr && Owner()->ReleasingAllResources) {
        return {};
    }
    // As for one user: the project knows the devices taken without sharing, the registry the
    // shared holders it may not know.
    std::vector<TComp*> users = BeanProject().FindResourceUsers({std::string(name)}, enoughNames);
    for (TComp* const bean : GetResourceUserBeans(name, static_cast<const TInspItem*>(nullptr))) {
        if (std::find(users.begin(), users.end(), bean) == users.end()) {
            users.push_back(bean);
        }
    }
    return users;
}

bool TCpu::HasFreeDeviceInEachGroup(std::string_view specification) const {
    const auto isFree = [this](std::string_view name) {
        std::string resolved;
        ResolveDeviceName(name, resolved);
        std::uint16_t state = 0;
        // A device counts as free only if it has no owner and its state is 0: one that is marked
        // as used without an owner is not free.
        return GetDeviceOwner(resolved, state) == nullptr && state == 0;
    };
    return EachAllocationGroupHasFree(specification, isFree);
}

std::uint16_t TCpu::GetPackageButtonIndex(std::string_view name) const {
    const std::optional<std::vector<std::string>> buttons = CpuWindows().PackageButtonNames();
    if (name.empty() || !buttons.has_value()) {
        return 0;
    }
    // Positions count from 1, since 0 means that the name was not found: the third button gives 3.
    // The search runs backwards, so of two equal names the later one is returned.
    for (std::size_t n = buttons->size(); n > 0; --n) {
        if ((*buttons)[n - 1] == name) {
            return static_cast<std::uint16_t>(n);
        }
    }
    return 0;
}

const std::vector<std::string>& TCpu::GetDeviceSpecialNames(std::string_view name) const {
    auto entry = m_specialNames.find(name);
    if (entry == m_specialNames.end()) {
        // The names are worked out at the first request and kept in sorted order. An empty list is
        // stored as well, so a device without special names isn't looked up again.
        std::vector<std::string> names = SpecialNames(ListOrEmpty(GetDeviceSpecials(name)));
        std::sort(names.begin(), names.end());
        entry = m_specialNames.emplace(std::string(name), std::move(names)).first;
    }
    // The reference points into the stored entry, so it must not be used after that entry has been
    // cleared.
    return entry->second;
}

} // namespace ds
