/*
 * Keeps an address property in step with the CPU bean's memory map. A check or a relevant change
 * decides whether the item belongs in the map, registers or removes it, and a check then has the
 * CPU bean examine the address unless the value is already out of range. The type set is a bit
 * mask with two text forms: a complete one for the definition file and a bracketed one without the
 * item's own flags. Address, size and bit figures are worked out on demand from the value, the
 * fixed size and two linked integer items.
 */
#include "hwitems/addr_item.h"

#include "hwitems/hw_item_services.h"

#include "cpu/cpu_bean.h"
#include "project/bean.h"

#include "items/insp_list.h"
#include "items/item_links.h"
#include "items/list_items.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/sectioned_text.h"
#include "template/text_lines.h"

#include <array>
#include <limits>
#include <stdexcept>

namespace ds {

namespace {

// The persisted names, bit i of the set named by entry i.
constexpr std::array<std::string_view, 14> AddrTypeNames = {
    "external", "internal", "RAM",  "ROM",           "FLASH",    "EEPROM",  "FIRMWARE",
    "IO",       "code",     "data", "one_type_only", "allocate", "one_bit", "multi_bits"};

// AddrTypesToText hides these two flags and SetAddrTypeText carries them over from the present
// set, so editing the visible list can neither add nor drop them.
constexpr std::uint16_t OwnFlags = AddrType::OneTypeOnly | AddrType::Allocate;
// Held in 64 bits so that comparisons and sums beyond the 32-bit limit do not wrap.
constexpr std::int64_t MaxAddress = 0xFFFFFFFFLL;

// True when at least one of the given bits is set; callers pass OneBit | MultiBits to ask for
// either.
bool HasTypeBit(std::uint16_t types, std::uint16_t bit) {
    return (types & bit) != 0;
}

// The text the definition file keeps: every name followed by ",".
std::string AddrTypesToDefinition(std::uint16_t types) {
    // The item's own flags are kept here, so a load restores them. Bits 1 and 2 give
    // "internal,RAM,"; an empty set gives an empty text.
    std::string text;
    for (std::size_t i = 0; i < AddrTypeNames.size(); ++i) {
        if (HasTypeBit(types, static_cast<std::uint16_t>(1U << i))) {
            text += std::string(AddrTypeNames[i]) + ",";
        }
    }
    return text;
}

// The list entry an item is a direct child of.
bool IsListEntry(const TInspItem* item) {
    return item != nullptr && item->list() != nullptr &&
           dynamic_cast<const TListItem*>(item->list()->ParentItem()) != nullptr;
}

// One step up the property tree: the item whose sublist holds this one. Null gives null, so calls
// can be chained.
const TInspItem* GroupOf(const TInspItem* item) {
    return item != nullptr && item->list() != nullptr ? item->list()->ParentItem() : nullptr;
}

} // namespace

std::string AddrTypesToText(std::uint16_t types) {
    std::string text = "[";
    for (std::size_t i = 0; i < AddrTypeNames.size(); ++i) {
        const auto bit = static_cast<std::uint16_t>(1U << i);
        if (HasTypeBit(types, bit) && !HasTypeBit(OwnFlags, bit)) {
            text += std::string(AddrTypeNames[i]) + ",";
        }
    }
    // With no name written the text still ends in "[", so there is no comma to replace: RAM and IO
    // give "[RAM,IO]", an empty set gives "[]".
    if (text.back() == ',') {
        text.back() = ']';
    } else {
        text += ']';
    }
    return text;
}

// Reads both text forms. "[RAM,FLASH]" sets bits 2 and 4, which is 0x14; the trailing comma of the
// definition form adds nothing.
std::uint16_t AddrTypesFromText(std::string_view text) {
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '[') {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.back() == ']') {
        text.remove_suffix(1);
    }
    std::uint16_t types = 0;
    while (!text.empty()) {
        // Without a further comma the search gives npos; the clamp to the size takes the rest as
        // the last name.
        const std::size_t comma = std::min(text.find(','), text.size());
        const std::string_view name = TrimBlanks(text.substr(0, comma));
        for (std::size_t i = 0; i < AddrTypeNames.size(); ++i) {
            if (SameText(name, AddrTypeNames[i])) {
                types = static_cast<std::uint16_t>(types | (1U << i));
            }
        }
        // After the last name comma + 1 would pass the end; the clamp leaves an empty view, which
        // ends the loop.
        text.remove_prefix(std::min(comma + 1, text.size()));
    }
    return types;
}

TAddrItem::TAddrItem(TInspList* owner) : TCardItem(owner) {
    TAddrItem::init();
}

TAddrItem::~TAddrItem() {
    // m_registered is cleared by the first removal, so an earlier prepare_destroy does not lead to
    // a second one here.
    TAddrItem::prepare_destroy();
}

std::string_view TAddrItem::className() const {
    return "TAddrItem";
}

void TAddrItem::init() {
    TCardItem::init();
    m_addrType = AddrType::External;
    m_fixedSize = 0;
    setEnabledRadix(TIntgBases{TIntgBase::radix10, TIntgBase::radix16});
}

// The links are copied as pointers, so both items then refer to the same size and bit-count items.
// Registration state and found kinds are left out, since they describe the source's own place in
// the map.
void TAddrItem::assign(const TInspItem& source) {
    TCardItem::assign(source);
    if (const auto* const other = dynamic_cast<const TAddrItem*>(&source)) {
        m_addrType = other->m_addrType;
        m_numOfBits = other->m_numOfBits;
        m_fixedSize = other->m_fixedSize;
        m_sizeOrBitNum = other->m_sizeOrBitNum;
    }
}

void TAddrItem::prepare_destroy() {
    // The CPU bean was given a plain pointer to this item, so the item has to leave the map before
    // it is torn down.
    if (m_registered) {
        RegisterMemory(true, false);
    }
    TCardItem::prepare_destroy();
}

void TAddrItem::loadItem(const TLines& lines, int& cursor) {
    TCardItem::loadItem(lines, cursor);
    // Read in 64 bits and tested before narrowing: 3000000000 throws instead of turning into a
    // negative size, and m_fixedSize keeps its old value.
    const std::int64_t size = ReadInt64Field(lines, cursor, "Size", m_fixedSize);
    if (size < std::numeric_limits<std::int32_t>::min() ||
        size > std::numeric_limits<std::int32_t>::max()) {
        throw std::range_error("Range check error");
    }
    m_fixedSize = static_cast<std::int32_t>(size);
    // Reading back what the set writes leaves the set as it is when the key is absent.
    const std::string types =
        ReadStrField(lines, cursor, "AddrType", AddrTypesToDefinition(m_addrType));
    m_addrType = AddrTypesFromText(types);
}

void TAddrItem::saveItem(TLines& lines) const {
    TCardItem::saveItem(lines);
    WriteInt64Field(lines, "Size", m_fixedSize);
    WriteStrField(lines, "AddrType", AddrTypesToDefinition(m_addrType));
}

void TAddrItem::loadLinks(const TLines& lines, int& cursor) {
    TCardItem::loadLinks(lines, cursor);
    m_numOfBits =
        ReadLinkOf<TIntgItem>(*this, lines, cursor, "NumBitsLink", m_numOfBits, "an integer item");
    m_sizeOrBitNum =
        ReadLinkOf<TIntgItem>(*this, lines, cursor, "SizeLink", m_sizeOrBitNum, "an integer item");
}

void TAddrItem::saveLinks(TLines& lines) const {
    TCardItem::saveLinks(lines);
    writeLink(lines, "NumBitsLink", m_numOfBits);
    writeLink(lines, "SizeLink", m_sizeOrBitNum);
}

void TAddrItem::SetAddrType(std::uint16_t types) {
    if (types == m_addrType) {
        return;
    }
    m_addrType = types;
    recheck();
}

void TAddrItem::SetAddrTypeText(std::string_view text) {
    // The flags are masked out of the parsed text and the present ones put back: RAM with
    // allocate, given "[ROM]", becomes ROM with allocate.
    SetAddrType(static_cast<std::uint16_t>((AddrTypesFromText(text) & ~OwnFlags) |
                                           (m_addrType & OwnFlags)));
}

bool TAddrItem::WantsRegistration() const {
    const TBean* const bean = TBean::GetItemBean(this);
    // An item without an owner bean is judged by its own enabled state alone.
    return (bean == nullptr || bean->GetEnabled()) && isEnabled();
}

void TAddrItem::RegisterMemory(bool force, bool add) {
    TCpu* const cpu = GetItemCpu(*this);
    if (cpu == nullptr) {
        return;
    }
    // The CPU bean rechecks its items when the list changes, this one included; the state is
    // settled first so that the nested check sees it.
    m_registered = add;
    // Allocation implies registration: removing the item clears both flags, whatever its type set
    // says.
    m_allocated = add && HasTypeBit(m_addrType, AddrType::Allocate);
    cpu->RegisterAddressItem(this, force, add);
}

void TAddrItem::check() {
    TCardItem::check();
    // Taken before the registration, which can lead to a nested check; the tests below must
    // reflect the base check's result alone.
    const bool rangeError = hasError();
    if (!rangeError) {
        setErrorText("");
    }
    TCpu* const cpu = GetItemCpu(*this);
    if (cpu == nullptr) {
        return;
    }
    RegisterMemory(false, WantsRegistration());
    // A value out of its range keeps its message; the memory map has nothing to add to it. An
    // item out of the map (its bean or itself disabled) is checked too: its address still has to
    // be memory, and its symbols tell the templates what that memory is.
    if (!rangeError) {
        cpu->CheckMemoryItem(*this);
    }
}

void TAddrItem::makeDefines() {
    TCardItem::makeDefines();
    const std::string& s = symbol();
    // The symbols report the kinds recorded in m_memoryKinds, not the types the definition permits
    // in m_addrType.
    const auto yesNo = [this](std::uint16_t bit) {
        return HasTypeBit(m_memoryKinds, bit) ? "yes" : "no";
    };
    defineSymbol(s + "_Internal", yesNo(AddrType::Internal));
    defineSymbol(s + "_External", yesNo(AddrType::External));
    defineSymbol(s + "_RAM", yesNo(AddrType::Ram));
    defineSymbol(s + "_ROM", yesNo(AddrType::Rom));
    defineSymbol(s + "_FLASH", yesNo(AddrType::Flash));
    defineSymbol(s + "_EEPROM", yesNo(AddrType::Eeprom));
}

void TAddrItem::itemChanged(TInspItem* item) {
    TCardItem::itemChanged(item);
    if (GetItemCpu(*this) == nullptr) {
        return;
    }
    const bool wanted = WantsRegistration();
    // A change of an unrelated item matters when it flips the wanted state, as disabling can. The
    // item itself and its two links can move or resize the range, so they register again even when
    // that state is the same.
    if (item != nullptr && item != this && item != m_sizeOrBitNum && item != m_numOfBits &&
        wanted == m_registered) {
        return;
    }
    RegisterMemory(true, wanted);
}

std::uint32_t TAddrItem::GetSize() const {
    // For bit items the linked item holds the bit number, so it must not be read as a size.
    if (HasTypeBit(m_addrType, AddrType::OneBit | AddrType::MultiBits)) {
        return 1;
    }
    const std::int64_t size = m_sizeOrBitNum != nullptr ? m_sizeOrBitNum->value() : m_fixedSize;
    if (size < 0) {
        throw std::range_error("Range check error");
    }
    return size > MaxAddress ? static_cast<std::uint32_t>(MaxAddress)
                             : static_cast<std::uint32_t>(size);
}

std::int64_t TAddrItem::GetAddress() const {
    const std::int64_t address = value();
    return address < 0 || address > MaxAddress ? MaxAddress : address;
}

std::int64_t TAddrItem::GetEndAddress() const {
    const std::uint32_t size = GetSize();
    // The end is exclusive, and a size of 0 counts as one byte: address 0x100 gives 0x110 with
    // size 0x10 and 0x101 with size 0.
    const std::int64_t end = GetAddress() + (size == 0 ? 1 : static_cast<std::int64_t>(size));
    return end > MaxAddress ? MaxAddress : end;
}

int TAddrItem::GetBitNumber() const {
    if (!HasTypeBit(m_addrType, AddrType::OneBit | AddrType::MultiBits)) {
        // -1 tells a caller that this is no bit item, as 0 is a real bit number and also the
        // answer for a bit item without a link.
        return -1;
    }
    return m_sizeOrBitNum != nullptr ? static_cast<int>(m_sizeOrBitNum->value()) : 0;
}

int TAddrItem::GetNumOfBits() const {
    if (!HasTypeBit(m_addrType, AddrType::MultiBits) || m_numOfBits == nullptr) {
        return 1;
    }
    return static_cast<int>(m_numOfBits->value());
}

std::string TAddrItem::Error() const {
    return hasError() ? errorText() : std::string();
}

std::string TAddrItem::OwnerBeanName() const {
    const TBean* const bean = TBean::GetItemBean(this);
    return bean != nullptr ? bean->GetDeviceName() : std::string();
}

bool TAddrItem::IsOwnerDisabled() const {
    const TBean* const bean = TBean::GetItemBean(this);
    return bean != nullptr && !bean->GetEnabled();
}

bool TAddrItem::IsForOtherCpu() const {
    const auto* const owner = dynamic_cast<const TCpu*>(TBean::GetItemBean(this));
    const TKS_Sts* const sts = list() != nullptr ? status() : nullptr;
    // Only items owned by a CPU bean can belong to another CPU; those of ordinary beans give
    // false.
    return owner != nullptr && sts != nullptr && sts->Cpu != nullptr && sts->Cpu != owner;
}

std::string TAddrItem::MemoryUserName() const {
    const TInspItem* const group = GroupOf(this);
    // The nearest list entry among the item, its group and the group's group gives the name; with
    // none of them an entry, the item's own name stays.
    const std::array<const TInspItem*, 3> chain = {this, group, GroupOf(group)};
    std::string name = getItemName();
    for (const TInspItem* const each : chain) {
        if (IsListEntry(each)) {
            name = each->getItemName();
            break;
        }
    }
    if (IsListEntry(this) || list() == nullptr) {
        return name;
    }
    // A sibling item "Name" with a text is appended, so an item A beside a name B reads "A
    // (named:B)".
    if (const TInspItem* const named = list()->FindByName("Name")) {
        if (const std::string text = named->getText(); !text.empty()) {
            name += " (named:" + text + ")";
        }
    }
    return name;
}

std::string TAddrItem::MemoryUserOrigin() const {
    const TBean* const bean = TBean::GetItemBean(this);
    // An item of the compiler's property list has no owner bean of its own: the list is the CPU
    // bean's.
    const TCpu* const cpu = bean != nullptr ? dynamic_cast<const TCpu*>(bean) : GetItemCpu(*this);
    if (cpu != nullptr && cpu->HoldsCompilerItem(*this)) {
        return " from Build Options of the Cpu bean " + cpu->GetDeviceName() + ":" +
               cpu->GetBaseTypeName() + ".";
    }
    if (bean == nullptr) {
        return ".";
    }
    return " from bean " + bean->GetDeviceName() + ":" + bean->GetBaseTypeName() + ".";
}

} // namespace ds
