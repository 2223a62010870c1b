// The CPU bean as others read it: the speed clocks and item values, the CPU interface the
// project and the windows use (ICpuBean) and the one the templates use (ITemplateCpu).

#include "cpu/cpu_bean.h"

#include "cpu/cdb_cache.h"
#include "cpu/cpu_gen_symbols.h"
#include "cpu/cpu_internal.h"
#include "cpu/device_symbols.h"
#include "cpu/i_cpu_project.h"
#include "cpu/i_cpu_windows.h"
#include "cpu/i_pin_rules.h"
#include "devices/device_feature_set.h"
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

// Indexes of the number formats "DEC" and "HEX".
static constexpr std::uint8_t DecFormatIndex = 0;
// HexFormatFlags tests entries against this value, so a format with any other index counts as not
// hexadecimal.
static constexpr std::uint8_t HexFormatIndex = 1;

// --- speed clocks and item readers ---------------------------------------------------------------

TVrntItem* TCpu::SpeedClockItem(TSpeedMode mode) const {
    // A mode past the end of the table gives null. The readers and writers below rely on that and
    // test the result, or the cast of it, before use.
    const auto index = static_cast<std::size_t>(mode);
    return index < m_speedClockItems.size() ? m_speedClockItems[index] : nullptr;
}

// An empty result can mean that the mode has no item or that its item has an empty text; callers
// can't tell the two apart.
std::string TCpu::GetSpeedClockText(TSpeedMode mode) const {
    const TVrntItem* const item = SpeedClockItem(mode);
    return item != nullptr ? item->getText() : std::string();
}

// Setting a text for a mode without an item does nothing and reports nothing.
void TCpu::SetSpeedClockText(TSpeedMode mode, std::string_view text) {
    if (TVrntItem* const item = SpeedClockItem(mode)) {
        item->setText(text);
    }
}

void TCpu::SetCurrentSpeedFrequency(double mhz) {
    // The cast yields null both for a missing item and for an item of another class, so the
    // frequency is dropped in either case.
    if (auto* const item = dynamic_cast<TCpuSpeedModeItem*>(SpeedClockItem(m_speedMode))) {
        item->SetFrequency(mhz);
    }
}

// The answer is true only for a TBoolItem or TBoolGrupItem that enables its value. An unknown
// symbol and an item of another class read as false.
bool TCpu::GetBoolItemValue(std::string_view symbol) const {
    const TInspItem* const item = FindCpuItem(symbol);
    if (dynamic_cast<const TBoolItem*>(item) != nullptr ||
        dynamic_cast<const TBoolGrupItem*>(item) != nullptr) {
        return item->enablesValue();
    }
    return false;
}

// Real items are tried first, then integer items, whose value is widened to double. Anything else,
// a missing item included, reads as 0.
double TCpu::GetRealItemValue(std::string_view symbol) const {
    const TInspItem* const item = FindCpuItem(symbol);
    if (const auto* const real = dynamic_cast<const TRealItem*>(item)) {
        return real->getValue();
    }
    if (const auto* const integer = dynamic_cast<const TIntgItem*>(item)) {
        return static_cast<double>(integer->value());
    }
    return 0;
}

std::int64_t TCpu::GetPrescalerItemValue(std::string_view symbol) const {
    const TInspItem* const item = FindCpuItem(symbol);
    // The prescaler interface is asked before the integer class, so an item that offers both
    // answers with its prescaler value and not with its plain one.
    if (const auto* const prescaler = dynamic_cast<const IPrescalerItem*>(item)) {
        return prescaler->GetPrescalerValue();
    }
    const auto* const integer = dynamic_cast<const TIntgItem*>(item);
    return integer != nullptr ? integer->value() : 0;
}

// Three unrelated item classes hold an index, so they are tried in turn. The fallback of 0 looks
// the same as an item whose index is 0.
int TCpu::GetEnumItemIndex(std::string_view symbol) const {
    const TInspItem* const item = FindCpuItem(symbol);
    if (const auto* const enumeration = dynamic_cast<const TEnumItem*>(item)) {
        return enumeration->index();
    }
    if (const auto* const group = dynamic_cast<const TEnumGrupItem*>(item)) {
        return group->index();
    }
    if (const auto* const variant = dynamic_cast<const TVrntItem*>(item)) {
        return variant->getIndex();
    }
    return 0;
}

int TCpu::GetListItemCount(std::string_view symbol) const {
    const auto* const list = dynamic_cast<const TListItem*>(FindCpuItem(symbol));
    // A missing list counts as empty, so a loop over the entries, such as the one in
    // AddExternalMemoryBlocks, simply doesn't run.
    return list != nullptr ? list->count() : 0;
}

std::uint16_t TCpu::FoundKindsToAreaKinds(std::uint16_t found) {
    // The two sets of flags are translated pair by pair, because their bits need not agree. A mask
    // with several kinds gives all their counterparts: Ram and Flash found together become
    // MemoryKind::Ram | MemoryKind::Flash. Bits that have no pair here are dropped, and 0 stays 0.
    constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 6> Map = {{
        {AddrType::Ram, MemoryKind::Ram},
        {AddrType::Rom, MemoryKind::Rom},
        {AddrType::Flash, MemoryKind::Flash},
        {AddrType::Eeprom, MemoryKind::Eeprom},
        {AddrType::Firmware, MemoryKind::Firmware},
        {AddrType::Io, MemoryKind::Io},
    }};
    std::uint16_t kinds = 0;
    for (const auto& [from, to] : Map) {
        if ((found & from) != 0) {
            kinds = static_cast<std::uint16_t>(kinds | to);
        }
    }
    return kinds;
}

// --- ICpuBean ------------------------------------------------------------------------------------

// The flags are the bits 0..3 of the four number formats, in their order.
std::uint8_t TCpu::HexFormatFlags() const {
    // Bit n is set when format n is hexadecimal. With the formats DEC, HEX, DEC, HEX the bits 1
    // and 3 are set, which gives 2 + 8 = 10.
    std::uint8_t flags = 0;
    for (std::size_t n = 0; n < m_numberFormats.size(); ++n) {
        if (m_numberFormats[n] == HexFormatIndex) {
            flags |= static_cast<std::uint8_t>(1U << n);
        }
    }
    return flags;
}

void TCpu::SetHexFormatFlags(std::uint8_t flags) {
    for (std::size_t n = 0; n < m_numberFormats.size(); ++n) {
        // A set bit forces the format to HEX. A clear bit changes a format only if it is HEX now,
        // so an index that is neither DEC nor HEX survives. With flags 1 and the indexes 0, 1, 0,
        // 1 the result is 1, 0, 0, 0.
        if ((flags & (1U << n)) != 0) {
            m_numberFormats[n] = HexFormatIndex;
        } else if (m_numberFormats[n] == HexFormatIndex) {
            m_numberFormats[n] = DecFormatIndex;
        }
    }
}

std::vector<std::string> TCpu::ReservedResources() const {
    return m_usedResources;
}

bool TCpu::IsSpeedModeEnabled(TSpeedMode mode) const {
    // None is turned away first, so the base class is never asked about its number.
    return mode != TSpeedMode::None && TBean::IsSpeedModeEnabled(static_cast<int>(mode));
}

bool TCpu::HasSharedDeviceEntry(std::string_view name) const {
    // The name is compared as in SharedItemOf, so both methods agree on which entry a name means.
    return std::any_of(m_sharedDevices.begin(), m_sharedDevices.end(),
                       [name](const auto& e) { return SameText(e.first, name); });
}

void TCpu::BindToStatus(bool bound) {
    if (Owner() == nullptr) {
        return;
    }
    if (bound) {
        // The owner's pointer is cleared only while it still names this bean. If another CPU has
        // been bound in the meantime, unbinding this one leaves that binding alone.
        Owner()->Cpu = this;
    } else if (Owner()->Cpu == this) {
        Owner()->Cpu = nullptr;
    }
}

std::vector<TPrjNode*> TCpu::SharedTimingOwners() const {
    // The beans of the shared devices own the shared timing.
    std::vector<TPrjNode*> owners;
    for (const auto& entry : m_sharedDevices) {
        // An entry may carry no bean; it is skipped so that callers get no null pointers.
        if (entry.second != nullptr) {
            owners.push_back(entry.second);
        }
    }
    return owners;
}

std::vector<std::string> TCpu::FindDevices(const TDeviceFeatures& required,
                                           const TDeviceFeatures& forbidden, unsigned) const {
    // The feature bits of the interface are turned into sets for the bean's own overload, which
    // does the search. The last parameter has no effect here.
    return ListOrEmpty(FindDevices(ToFeatureSet(required), ToFeatureSet(forbidden), nullptr));
}

std::vector<std::string> TCpu::GetDeviceMembers(std::string_view name,
                                                const TDeviceFeatures& required, unsigned,
                                                const TDeviceFeatures& forbidden) const {
    return ListOrEmpty(
        GetDeviceMembers(name, ToFeatureSet(required), nullptr, ToFeatureSet(forbidden)));
}

TDeviceFeatures TCpu::GetDeviceFeatures(std::string_view name) const {
    TDeviceFeatureSet features;
    GetDeviceFeatures(name, features);
    return ToFeatureBits(features);
}

std::string TCpu::GetDeviceFather(std::string_view name) const {
    std::string father;
    GetDeviceFather(name, {}, father);
    return father;
}

std::vector<std::string> TCpu::GetDeviceFathers(std::string_view name) const {
    return ListOrEmpty(GetDeviceFathers(name, {}));
}

std::vector<std::string> TCpu::GetDeviceClosure(std::string_view) const {
    // No closure is reported here, so with this implementation FindResourceUser looks at the named
    // device alone and InvalidateCounterSharers finds no beans to invalidate.
    return {};
}

std::vector<int> TCpu::GetDevicePinList(std::string_view name) const {
    std::vector<std::uint16_t> numbers;
    GetDevicePinNumbers(name, numbers);
    std::vector<int> pins;
    for (const std::uint16_t n : numbers) {
        // Entries of 0 are left out: the numbers 5, 0, 7 come back as 5, 7.
        if (n != 0) {
            pins.push_back(n);
        }
    }
    return pins;
}

TPrjNode* TCpu::GetDeviceOwner(std::string_view name, int& kind) const {
    // The state goes through a 16-bit variable because the overload fills one, while this
    // interface hands out an int. It is passed on even when there is no owner.
    std::uint16_t state = 0;
    TComp* const owner = GetDeviceOwner(name, state);
    kind = state;
    return owner;
}

int TCpu::GetDeviceUsageState(std::string_view name) const {
    std::uint16_t state = 0;
    (void)GetDeviceOwner(name, state);
    return state;
}

void TCpu::ResourceUse(std::string_view device, TPrjNode& owner) {
    // A node that is not a TComp is passed on as null.
    ResourceUse(device, dynamic_cast<TComp*>(&owner));
}

std::vector<TPrjNode*> TCpu::GetResourceUserBeans(std::string_view resource,
                                                  const TPrjNode* except) const {
    std::vector<TPrjNode*> beans;
    for (TComp* const bean :
         GetResourceUserBeans(resource, static_cast<const TInspItem*>(nullptr))) {
        if (bean != except) {
            beans.push_back(bean);
        }
    }
    return beans;
}

void TCpu::RemoveSharedDeviceUser(TPrjNode& bean) {
    // The entry is found by the bean's address and not by its name, so it is found even if the
    // name has changed. AddSharedDeviceUser admits a bean once, so one removal is enough.
    const auto entry = std::find_if(m_sharedDevices.begin(), m_sharedDevices.end(),
                                    [&bean](const auto& e) { return e.second == &bean; });
    if (entry == m_sharedDevices.end()) {
        return;
    }
    m_sharedDevices.erase(entry);
    // The beans are updated after the entry has gone, so that they see the shortened list. A bean
    // that was not listed causes no update.
    if (Owner() != nullptr) {
        CpuProject().UpdateBeans(*this);
    }
}

std::string TCpu::GetNamedFeedSource(std::string_view name) const {
    TDeviceFeatureSet features;
    GetDeviceFeatures(name, features);
    // Pins carry the same bit; on any other device it marks the one free-running channel of a
    // counter that carries it too, and the bean then holds the counter.
    if (!features.Contains(FeatPinMark) || features.Contains(FeatISPIN) ||
        features.Contains(FeatTCOUNTER)) {
        return {};
    }
    std::string counter;
    // The father must carry both features. If the search leaves the string untouched, the result
    // is empty, just as for a device turned away above.
    GetDeviceFather(name, TDeviceFeatureSet{FeatTCOUNTER, FeatPinMark}, counter);
    return counter;
}

bool TCpu::HasAllocationList() const {
    return CdbCache().GetCdbDeviceTable(TComp::GetTypeName()) != nullptr;
}

std::optional<std::vector<TAllocEntry>> TCpu::GetCdbDeviceBeans(std::string_view device) const {
    const TCdbBeanList* const beans = CdbCache().GetCdbDeviceBeans(TComp::GetTypeName(), device);
    // No list for the device is kept apart from an empty list: the first gives nullopt, the second
    // an empty vector.
    if (beans == nullptr) {
        return std::nullopt;
    }
    // In file order: the first entry of a bean type listed twice gives its mode.
    return *beans;
}

// --- ITemplateCpu --------------------------------------------------------------------------------

std::optional<std::string> TCpu::ResolveDeviceName(std::string_view name) const {
    std::string resolved;
    ResolveDeviceName(name, resolved);
    // An empty resolved name means that the device is not known. Otherwise the caller gets the
    // default name of the resolved device, not the resolved name itself.
    if (resolved.empty()) {
        return std::nullopt;
    }
    return GetDeviceDefaultName(resolved);
}

std::optional<TDeviceOwnerInfo> TCpu::GetDeviceOwner(std::string_view resolvedName) const {
    std::uint16_t state = 0;
    const TComp* const owner = GetDeviceOwner(resolvedName, state);
    // The state is not looked at here, so a device that is marked as used but has no owner also
    // gives nullopt.
    if (owner == nullptr) {
        return std::nullopt;
    }
    return TDeviceOwnerInfo{owner->GetTypeName(), owner->GetDeviceName()};
}

TCpuPackageParams TCpu::GetCpuParams() const {
    TPackageParams params;
    GetCpuParams(params);
    constexpr std::array<char, 4> Sides = {'U', 'R', 'D', 'L'};
    TCpuPackageParams result;
    result.pinsHorizontal = params.NumOfPinsHoriz;
    result.pinsVertical = params.NumOfPinsVert;
    result.clockNumbering = params.ClockwiseNumbering;
    // The remainder keeps the index inside the table whatever the package data holds: side 1 gives
    // 'R', and so does side 5, as 5 % 4 = 1.
    result.firstPinSide = Sides[params.Pin1Side % Sides.size()];
    result.firstPinAtEdge = params.Pin1Position == 0;
    return result;
}

std::string TCpu::GetPinName(std::uint16_t number) const {
    // The cast to int selects the other overload. Without it this method would call itself without
    // end.
    return GetPinName(static_cast<int>(number));
}

std::vector<std::string> TCpu::RegisterNames() const {
    std::vector<std::string> names;
    // The names keep the order of the register list.
    for (const std::string& line : ListOrEmpty(GetRegisterList())) {
        names.emplace_back(LineName(line));
    }
    return names;
}

} // namespace ds
