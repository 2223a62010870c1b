/*
 * Builds and fills the table of register values that the initialization writes for one peripheral
 * of the current CPU. A show request maps the name to an offered peripheral, refills the selector
 * and rebuilds the rows; a separate collecting run expands the main module and the drivers, parses
 * their lines into written bits, merges registers that overlap in memory and sets the rows.
 * m_byAddress holds raw pointers to rows inside m_list, so the two must be rebuilt together. m_cpu
 * is the CPU the lists were made for; comparing it with CurrentCpu() tells whether they are stale.
 */
#include "cpuviews/prph_insp_presenter.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/regs_grup_bits_item.h"
#include "foundation/ascii.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/item_level.h"
#include "items/strg_items.h"
#include "project/project.h"
#include "template/macro_processor.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>

namespace ds {

IPrphInspView::~IPrphInspView() = default;

namespace {

// The Errors window's group of the registers the initialization writes without a description.
constexpr std::string_view UndescribedRegisterGroup = "Peripheral Initialization";

constexpr std::string_view HeaderHint =
    "- First column displays name of the control/status/data register or name of its bit or "
    "group of bits.\r- Second column contains initialization value, which will be set by "
    "Dadarev Studio initialization code.\r- Third column displays value after reset (1,0,?="
    "undefined,C=mode dependent).";
constexpr std::uint32_t InfoTextColor = 0x000000;
constexpr std::uint32_t InfoBackground = 0xE1FFFF;
// Counted in rows of the address-sorted list, not in bytes. A 4-byte register listed with its two
// words and four bytes takes seven neighbouring rows, so the last is 6 away from the first and
// still in reach.
constexpr int MaxOverlapDistance = 6;
constexpr std::size_t BufferBytes = 8;

// The address is the text before the first comma; without a comma the whole description is taken.
std::string AddressText(std::string_view description) {
    return std::string(description.substr(0, description.find(',')));
}

// The first position where the two names differ.
std::size_t FirstDifference(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// ORs the value into the buffer, so bits of an earlier register survive. With size 2, 0x1234 is
// laid down as 12 34 when bigEndian and as 34 12 otherwise. The caller must ensure that offset +
// size stays within BufferBytes.
void PutBytes(std::array<std::uint8_t, BufferBytes>& buffer, std::size_t offset, int size,
              std::uint64_t value, bool bigEndian) {
    for (int i = 0; i < size; ++i) {
        const int byte = bigEndian ? size - 1 - i : i;
        buffer[offset + static_cast<std::size_t>(i)] |=
            static_cast<std::uint8_t>((value >> (8 * byte)) & 0xFFU);
    }
}

// The inverse of PutBytes: with the same offset, size and byte order it reads back the value,
// including bits another register has put into the same bytes.
std::uint64_t GetBytes(const std::array<std::uint8_t, BufferBytes>& buffer, std::size_t offset,
                       int size, bool bigEndian) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        const int byte = bigEndian ? size - 1 - i : i;
        value |= static_cast<std::uint64_t>(buffer[offset + static_cast<std::size_t>(i)])
                 << (8 * byte);
    }
    return value;
}

} // namespace

// Lays both registers into one image of the memory they share and reads each back, so a bit
// written through one also shows in the other. Big-endian example: a 2-byte register at 0x10 with
// ones 0x0100 and a 1-byte one at 0x11 with ones 0x80 give the bytes 01 80, so the first becomes
// 0x0180 and the second stays 0x80. Returns false and changes nothing when an address is negative,
// a size is below 1, or the two do not overlap.
bool MergeOverlap(TRegisterInit& a, TRegisterInit& b, bool bigEndian) {
    if (a.address < 0 || b.address < 0 || a.size < 1 || b.size < 1) {
        return false;
    }
    // References, not copies: the results land in the caller's objects whichever of the two has
    // the lower address.
    TRegisterInit& first = a.address <= b.address ? a : b;
    TRegisterInit& second = a.address <= b.address ? b : a;
    if (second.address >= first.address + first.size) {
        return false;
    }
    // Both registers must fit the 64-bit buffers with the second at its offset.
    const std::int64_t offset = second.address - first.address;
    if (first.size > static_cast<int>(BufferBytes) ||
        offset + second.size > static_cast<std::int64_t>(BufferBytes)) {
        return false;
    }
    // The check above bounds the offset, so it can index the 8-byte buffers.
    const auto at = static_cast<std::size_t>(offset);
    std::array<std::uint8_t, BufferBytes> zeros{};
    std::array<std::uint8_t, BufferBytes> ones{};
    PutBytes(zeros, 0, first.size, first.zeros, bigEndian);
    PutBytes(ones, 0, first.size, first.ones, bigEndian);
    PutBytes(zeros, at, second.size, second.zeros, bigEndian);
    PutBytes(ones, at, second.size, second.ones, bigEndian);
    // Reading back must wait until both registers are in the buffers; otherwise the first would
    // miss the bits of the second.
    first.zeros = GetBytes(zeros, 0, first.size, bigEndian);
    first.ones = GetBytes(ones, 0, first.size, bigEndian);
    second.zeros = GetBytes(zeros, at, second.size, bigEndian);
    second.ones = GetBytes(ones, at, second.size, bigEndian);
    return true;
}

// Keeps the low 32 bits as a signed number, so addresses from 0x80000000 up sort before the small
// ones: 0xFFFF8000 becomes -32768. An empty description gives 0.
std::int32_t RegisterSortKey(std::string_view description) {
    if (description.empty()) {
        return 0;
    }
    const std::int64_t value = StrToInt64(AddressText(description));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFF));
}

// Quicksort on the key over the closed range first..last, with the first entry as pivot. Entries
// with equal keys keep their relative order. Keys 5, 3, 8, 3 become 3, 5, 3, 8 and then 3, 3, 5,
// 8, with the pivot 5 at index 2; both sides are then sorted the same way.
void SortByObjectValue(std::vector<std::pair<std::string, std::int32_t>>& list, int first,
                       int last) {
    // Also ends the recursion and covers an empty list, for which the caller passes last = -1.
    if (first >= last) {
        return;
    }
    const std::int32_t pivot = list[static_cast<std::size_t>(first)].second;
    int i = first;
    int j = last;
    // The pivot stays at index i, and entries right of j are known to be not smaller than it.
    while (i < j) {
        if (list[static_cast<std::size_t>(j)].second < pivot) {
            auto entry = std::move(list[static_cast<std::size_t>(j)]);
            list.erase(list.begin() + j);
            // Inserting at the front moves the pivot one place right, hence ++i. j stays, because
            // the entry that was at j - 1 has moved to j and is examined next.
            list.insert(list.begin() + first, std::move(entry));
            ++i;
        } else {
            --j;
        }
    }
    SortByObjectValue(list, first, i - 1);
    SortByObjectValue(list, i + 1, last);
}

// Two neighbours form a group when they differ only in a trailing number: "ADC0" and "ADC1" give
// "ADC", while "ADC10" and "ADC11" give "ADC1", since the common part is as long as possible. If
// one name is the beginning of the other, as with "PORT1" and "PORT12", or next is empty, there is
// no group.
std::optional<std::string> RegisterGroupPrefix(std::string_view name, std::string_view next) {
    const std::size_t i = FirstDifference(name, next);
    if (i >= name.size() || i >= next.size() || !AllDigits(name.substr(i)) ||
        !AllDigits(next.substr(i))) {
        return std::nullopt;
    }
    return std::string(name.substr(0, i));
}

TPrphInspPresenter::TPrphInspPresenter(IPrphInspView& view, std::function<TProject*()> project)
    : m_view(view), m_project(std::move(project)) {}

TPrphInspPresenter::~TPrphInspPresenter() {
    // The view was given a raw pointer to m_list, which is destroyed right after this body.
    m_view.ShowList(nullptr);
}

// Gives nullptr without a project, and also when the project's target bean is not a TCpu.
TCpu* TPrphInspPresenter::CurrentCpu() const {
    TProject* const project = m_project ? m_project() : nullptr;
    return project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
}

// Modules are searched before timer groups, each list from its end, so the last entry holding the
// name wins. A name found in neither comes back unchanged. The answer depends on what
// FillPeripheralSelector loaded last.
std::string TPrphInspPresenter::MapToGroupName(std::string_view name) const {
    for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it) {
        if (std::any_of(it->second.begin(), it->second.end(),
                        [&](const std::string& member) { return member == name; })) {
            return it->first;
        }
    }
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it) {
        if (std::any_of(it->second.begin(), it->second.end(),
                        [&](const std::string& member) { return member == name; })) {
            return it->first;
        }
    }
    return std::string(name);
}

// Ends a preview that may still be running, so that the project does not go on displaying a
// browsed variant.
void TPrphInspPresenter::Activated() {
    if (TProject* const project = m_project ? m_project() : nullptr) {
        project->EndCpuPreview();
    }
}

// Reloads the selector and the tables behind MapToGroupName for the current CPU and makes that CPU
// m_cpu. It leaves m_peripheral alone and passes its position to the view, or -1 if it is not
// offered.
void TPrphInspPresenter::FillPeripheralSelector() {
    m_modules.clear();
    m_groups.clear();
    m_selector.clear();
    m_cpu = CurrentCpu();
    m_addressUnit = 1;
    if (m_cpu != nullptr) {
        if (const auto space = m_cpu->GetAddressSpace(); space && !space->empty()) {
            // Bytes per address step, taken from the first address space: an AddressingUnit of 16
            // gives 2, and anything below 16 gives 1.
            m_addressUnit = std::max(1, space->front().AddressingUnit / 8);
        }
        std::vector<TModuleCooperatives> modules;
        std::vector<TTimerGroup> groups;
        m_selector = m_cpu->GetInspectorPeripherals(modules, groups);
        for (TModuleCooperatives& module : modules) {
            m_modules.emplace_back(module.Module, std::move(module.Cooperatives));
        }
        for (TTimerGroup& group : groups) {
            // A group without modes is kept with an empty list; DevicesToExamine then treats it
            // like an ordinary peripheral.
            m_groups.emplace_back(group.Name, group.Modes.value_or(std::vector<std::string>{}));
        }
    }
    std::sort(m_selector.begin(), m_selector.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    const auto found = std::find(m_selector.begin(), m_selector.end(), m_peripheral);
    m_view.ShowSelector(
        m_selector, found == m_selector.end() ? -1 : static_cast<int>(found - m_selector.begin()));
}

void TPrphInspPresenter::SetMode(int mode) {
    if (mode == m_mode) {
        return;
    }
    // Dropping the CPU on a mode change defeats the early return in ShowPeripheralInit, so the
    // next show fills everything anew.
    m_cpu = nullptr;
    m_mode = mode;
    m_view.ShowMode(mode);
    m_view.SetCaption(Caption());
}

std::string TPrphInspPresenter::Caption() const {
    if (m_mode == 1) {
        return "Peripheral Usage";
    }
    std::string caption = "Peripheral Initialization";
    if (!m_peripheral.empty()) {
        caption += " - " + m_peripheral;
    }
    return caption;
}

// Shows the peripheral that the name belongs to. The order inside matters: the selector must be
// fitting for the current CPU before the name is checked against it, and the peripheral must be
// settled before the second fill, the default name and the rows use it.
void TPrphInspPresenter::ShowPeripheralInit(std::string_view name, int follow) {
    if (initializationEnabled && !initializationEnabled()) {
        return;
    }
    // 0 shows and switches following off, 2 shows and switches it on, 1 shows only while following
    // is on, and other values such as 3 show without touching the flag.
    switch (follow) {
    case 0:
        m_following = false;
        break;
    case 1:
        if (!m_following) {
            return;
        }
        break;
    case 2:
        m_following = true;
        break;
    default:
        break;
    }
    const std::string mapped = MapToGroupName(name);
    if (m_mode == 2 && mapped == m_peripheral && m_list && CurrentCpu() == m_cpu &&
        m_cpu != nullptr) {
        return;
    }
    // The calls to the view and the project below may lead back here; a nested show would replace
    // m_list while it is being built.
    if (m_busy) {
        return;
    }
    m_busy = true;
    // Clears the flag on each way out, including the exception that BuildRegisterList passes on.
    const struct TBusyReset {
        bool& busy;
        ~TBusyReset() { busy = false; }
    } reset{m_busy};
    SetMode(2);
    if (m_cpu != CurrentCpu()) {
        FillPeripheralSelector();
    }
    m_peripheral = mapped;
    // A name the CPU does not offer leaves the peripheral empty. Without a CPU the name is kept,
    // so that Refresh can show it again once there is one.
    if (m_cpu != nullptr &&
        std::find(m_selector.begin(), m_selector.end(), m_peripheral) == m_selector.end()) {
        m_peripheral.clear();
    }
    // The window opened from the menu shows a peripheral at once rather than an empty table:
    // without one named, the first it offers.
    if (m_peripheral.empty() && name.empty() && follow == 3 && !m_selector.empty()) {
        m_peripheral = m_selector.front();
    }
    // Repeated even if the selector was just filled, because the position sent to the view depends
    // on the m_peripheral chosen above.
    FillPeripheralSelector();
    // Remembered so that Refresh can find the peripheral again after it has been renamed.
    m_peripheralDefault = m_cpu != nullptr && !m_peripheral.empty()
                              ? m_cpu->GetDeviceDefaultName(m_peripheral)
                              : std::string();
    BuildRegisterList(true);
    // Makes the values of the newly built rows the baseline for later comparison.
    AcceptValuesAsPrevious();
    m_view.SetCaption(Caption());
}

// Tries the names in order and stops at the first one offered. True means that such a name was
// found, even if it was already on display or ShowPeripheralInit declined to show it.
bool TPrphInspPresenter::ShowFirstOffered(const std::vector<std::string>& names, int follow) {
    for (const std::string& name : names) {
        const std::string mapped = MapToGroupName(name);
        if (std::find(m_selector.begin(), m_selector.end(), mapped) == m_selector.end()) {
            continue;
        }
        if (mapped != m_peripheral || CurrentCpu() != m_cpu || !m_list) {
            ShowPeripheralInit(name, follow);
        }
        return true;
    }
    return false;
}

void TPrphInspPresenter::ShowBeanPeripherals(const TBean* bean, int follow) {
    if (bean == nullptr) {
        return;
    }
    // A bean is shown in the initialization mode, even when none of its peripherals is offered.
    if (Mode() != 2) {
        ShowPeripheralInit("", 3);
    }
    std::vector<std::string> names = bean->GetUsedPeripherals();
    if (const auto* cpu = dynamic_cast<const TCpu*>(bean);
        cpu != nullptr && cpu->IsDevice("Core")) {
        // Put in front, "Core" wins over the peripherals the CPU bean uses whenever the selector
        // offers it.
        names.insert(names.begin(), "Core");
    }
    ShowUsedPeripherals(std::move(names), follow);
}

void TPrphInspPresenter::ShowUsedPeripherals(std::vector<std::string> names, int follow) {
    // ShowFirstOffered looks names up in m_selector, which must therefore belong to the current
    // CPU.
    if (m_selector.empty() || CurrentCpu() != m_cpu) {
        FillPeripheralSelector();
    }
    if (ShowFirstOffered(names, follow)) {
        return;
    }
    const TCpu* cpu = CurrentCpu();
    // The search for an owning peripheral is made for a single name; with several names none of
    // which is offered, the display stays as it is.
    if (names.size() != 1 || cpu == nullptr) {
        return;
    }
    // A part of a peripheral (a compare channel, a pin) shows the peripheral it belongs to.
    const std::string part = names.front();
    names = ListOrEmpty(cpu->GetDeviceFathers(part, TDeviceFeatureSet{FeatVIS}));
    if (names.empty()) {
        // Cooperatives are asked for only when the part has no fathers.
        names = ListOrEmpty(cpu->GetDeviceCooperatives(part, TDeviceFeatureSet{FeatVIS}, {}));
    }
    (void)ShowFirstOffered(names, follow);
}

// Lists the devices whose registers make up the table. A timer group with modes gives its modes
// and their members, without the group's own name; other peripherals give their cooperatives if
// they are modules, else their members, plus the peripheral itself. m_cpu must not be null.
std::vector<std::string> TPrphInspPresenter::DevicesToExamine() const {
    const TDeviceFeatureSet none;
    const TDeviceFeatureSet notVectorsOrPins{FeatINTERRUPT, FeatISPIN};
    std::vector<std::string> devices;
    const auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                    [&](const auto& g) { return g.first == m_peripheral; });
    if (group != m_groups.end() && !group->second.empty()) {
        devices = group->second;
        for (const std::string& member : group->second) {
            const std::vector<std::string> parts =
                ListOrEmpty(m_cpu->GetDeviceMembers(member, none, nullptr, notVectorsOrPins));
            devices.insert(devices.end(), parts.begin(), parts.end());
        }
        return devices;
    }
    TDeviceFeatureSet features;
    m_cpu->GetDeviceFeatures(m_peripheral, features);
    devices =
        features.Contains(FeatMODULE)
            ? ListOrEmpty(m_cpu->GetDeviceCooperatives(m_peripheral, none, notVectorsOrPins))
            : ListOrEmpty(m_cpu->GetDeviceMembers(m_peripheral, none, nullptr, notVectorsOrPins));
    devices.push_back(m_peripheral);
    return devices;
}

// Gathers the names in a set, so a register used by several devices appears once and the result is
// sorted.
std::vector<std::string> TPrphInspPresenter::RegisterNames() const {
    const TEnglishStringList& registers = m_cpu->GetSortedResourceList();
    std::set<std::string> names;
    const std::vector<std::string> devices = DevicesToExamine();
    for (auto device = devices.rbegin(); device != devices.rend(); ++device) {
        for (const std::string& line : ListOrEmpty(m_cpu->GetDeviceSettings(*device))) {
            // A setting line is cut at its "="; a line without one is taken whole as the name.
            const std::string name = line.substr(0, line.find('='));
            // Names from settings count only if the CPU describes them, while those from a
            // register table below are taken without this check.
            if (!TRegisterRowBuilder::DescriptionOf(registers, name).empty()) {
                names.insert(name);
            }
        }
        TDeviceRegisterTable table;
        if (m_cpu->GetDeviceRegisterTable(*device, table) && table.Names) {
            names.insert(table.Names->begin(), table.Names->end());
        }
    }
    return {names.begin(), names.end()};
}

// Chooses the list a register's row goes into, opening a group where needed. It must be called in
// display order, because m_groupPrefix and the last item of the top list together stand for the
// open group. With ADC0, ADC1, ADC2, PORTA the first call opens "ADCxx", the next two find it
// again, and PORTA clears the prefix and goes to the top list.
TInspList& TPrphInspPresenter::GroupListFor(std::string_view name, std::string_view next) {
    TInspList& top = *m_list;
    if (!groupRegisters) {
        return top;
    }
    if (!m_groupPrefix.empty() && name.substr(0, m_groupPrefix.size()) == m_groupPrefix &&
        AllDigits(name.substr(m_groupPrefix.size())) && top.GetCount() > 0) {
        if (TInspList* open = top.GetItem(top.GetCount() - 1)->childList()) {
            return *open;
        }
    }
    if (const std::optional<std::string> prefix = RegisterGroupPrefix(name, next)) {
        m_groupPrefix = *prefix;
        auto group = std::make_unique<TGrupItem>(&top);
        group->setItemName(m_groupPrefix + "xx");
        group->setSymbol("grp" + m_groupPrefix);
        group->setExpanded(TExpanded::expNO);
        group->setHint("Group of registers " + group->itemName());
        group->setReadOnly(true);
        // Fetched before the move below, after which the local pointer is empty; the item itself
        // stays where it is in memory.
        TInspList* children = group->childList();
        top.Add(std::move(group));
        return *children;
    }
    m_groupPrefix.clear();
    return top;
}

// Replaces the rows by new ones for m_peripheral. If a step throws, list, row pointers and
// peripheral are cleared before the exception goes on, so no half-built table is left.
void TPrphInspPresenter::BuildRegisterList(bool requestCheck) {
    // The view must let go of the old list before the assignment below destroys it.
    m_view.ShowList(nullptr);
    m_byAddress.clear();
    m_groupPrefix.clear();
    m_list = TInspList::CreateForBox(m_cpu != nullptr ? m_cpu->Owner() : nullptr);
    if (m_cpu == nullptr) {
        m_view.ShowList(m_list.get());
        return;
    }
    try {
        auto header = std::make_unique<TStrgItem>(m_list.get());
        header->setItemName("Register/Bit name");
        header->setText("Initialization value from KS");
        header->setErrorText("Value after reset");
        header->setBoldName(true);
        header->setBoldItem(true);
        header->setReadOnly(true);
        header->setDefinedReadOnly(true);
        header->setTextColor(InfoTextColor);
        header->setBackColor(InfoBackground);
        header->setStatusSign(1);
        header->setHint(HeaderHint);
        m_list->Add(std::move(header));

        const TEnglishStringList& registers = m_cpu->GetSortedResourceList();
        std::vector<std::pair<std::string, std::int32_t>> order;
        for (const std::string& name : RegisterNames()) {
            order.emplace_back(
                name, sortByAddress
                          ? RegisterSortKey(TRegisterRowBuilder::DescriptionOf(registers, name))
                          : 0);
        }
        if (sortByAddress) {
            // RegisterNames delivers sorted names and this sort keeps equal keys in order, so
            // registers with the same address stay sorted by name.
            SortByObjectValue(order, 0, static_cast<int>(order.size()) - 1);
        } else {
            std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
                return CompareText(a.first, b.first) < 0;
            });
        }
        TRegisterRowSettings settings;
        settings.groupRegisters = groupRegisters;
        settings.showUnusedBits = showUnusedBits;
        settings.separateBitFunctions = m_cpu->SeparateBitFunctions();
        settings.bitNumbersInversed = m_cpu->BitNumbersInversed();
        TCpu* const cpu = m_cpu;
        TRegisterRowBuilder builder(
            registers, cpu->GetSortedRegisterBitList(),
            [cpu](std::string_view device) { return cpu->GetDeviceHint(device); }, settings);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::string& name = order[i].first;
            if (i > 0 && order[i - 1].first == name) {
                continue;
            }
            // The following name lets GroupListFor decide on a group at its first register; the
            // last register gets an empty one, which opens no group.
            const std::string next = i + 1 < order.size() ? order[i + 1].first : std::string();
            TInspList& target = GroupListFor(name, next);
            TRegsGrupBitsItem& row = builder.AddRegisterRow(name, target, &target == m_list.get());
            const std::string description = TRegisterRowBuilder::DescriptionOf(registers, name);
            const std::int64_t address =
                description.empty() ? 0 : TryStrToInt64(AddressText(description)).value_or(-1);
            // Keys are byte addresses: address 0x100 with a unit of 2 gives 0x200. A register
            // without description gets 0, one with an unreadable address a negative key.
            m_byAddress.push_back({description.empty() ? 0 : address * m_addressUnit, &row});
        }
        // CollectInitValues compares only rows close to each other, so overlapping registers must
        // be neighbours here, whatever order is displayed.
        std::stable_sort(
            m_byAddress.begin(), m_byAddress.end(),
            [](const TAddressedRow& a, const TAddressedRow& b) { return a.key < b.key; });
    } catch (const std::exception&) {
        // The box shows no peripheral; the caller's handler shows the message.
        m_byAddress.clear();
        // Goes after m_byAddress, whose pointers lead into this list.
        m_list.reset();
        m_peripheral.clear();
        m_view.SetCaption(Caption());
        m_view.ShowList(nullptr);
        throw;
    }
    m_view.ShowList(m_list.get());
    TProject* const project = m_project ? m_project() : nullptr;
    if (requestCheck && project != nullptr) {
        project->requestCheck();
    }
}

std::vector<TRegsGrupBitsItem*> TPrphInspPresenter::RegisterRows() const {
    std::vector<TRegsGrupBitsItem*> rows;
    rows.reserve(m_byAddress.size());
    for (const TAddressedRow& entry : m_byAddress) {
        rows.push_back(entry.row);
    }
    return rows;
}

// Gives the register's place in memory for MergeOverlap. An unreadable or negative address becomes
// -1, which MergeOverlap refuses.
TRegisterInit TPrphInspPresenter::InitOf(const TRegsGrupBitsItem& row) const {
    TRegisterInit init;
    const std::string description =
        TRegisterRowBuilder::DescriptionOf(m_cpu->GetSortedResourceList(), row.symbol());
    const auto address = TryStrToInt64(AddressText(description));
    init.address = address && *address >= 0 ? *address * m_addressUnit : -1;
    // The mask has one character per bit, so 16 characters make 2 bytes.
    init.size = static_cast<int>(row.RegAfterResetMask().size() / 8);
    return init;
}

// Runs the expansion for its lines only. Their order carries meaning, since CollectInitValues
// keeps the first line of a register: the main module comes before the beans, and the CPU's own
// driver output comes last.
std::vector<std::string> TPrphInspPresenter::CollectLines() {
    TProject* const project = m_project ? m_project() : nullptr;
    TKS_Sts* const sts = m_cpu->Owner();
    TMacroProcessor& mp = *sts->MacroProcessor;
    // The run must not format numbers nor expand drivers as the generation does; whatever
    // happens, the record's options and the run mode come back.
    struct TRestore {
        TKS_Sts& sts;
        TMacroProcessor& mp;
        std::array<std::uint8_t, 4> formats;
        std::string extension;
        ~TRestore() {
            mp.SetDriverExtension(extension);
            sts.NumberFormats = formats;
        }
    } restore{*sts, mp, sts->NumberFormats, mp.DriverExtension()};
    // Must follow the set-up of restore, which has to hold the old formats and extension.
    sts->NumberFormats = {0, 0, 0, 0};
    mp.SetDriverExtension("rgi");
    TLines lines;
    m_cpu->ExpandMainModule(lines);
    if (project != nullptr) {
        for (TComp* comp : project->BeanWalk(true)) {
            auto* bean = dynamic_cast<TBean*>(comp);
            // The CPU is left out here because its turn comes after the loop; beans with error
            // flags contribute nothing.
            if (bean == nullptr || bean == m_cpu || bean->GetErrorFlags() != 0) {
                continue;
            }
            bean->CollectDriverOutput(lines);
            // Clears what this bean left in the macro processor before the next one is expanded.
            mp.ClearCurrentLists();
            mp.ResetTables();
        }
    }
    if (m_cpu->GetErrorFlags() == 0) {
        m_cpu->CollectDriverOutput(lines);
        mp.ClearCurrentLists();
        mp.ResetTables();
    }
    if (project != nullptr) {
        project->UpdateGlobalSymbols(false);
    }
    return lines;
}

// Fills the rows from the expanded lines. It does nothing while updates are locked, without rows,
// or when the shown peripheral is no longer offered; while a change script runs it only beeps.
void TPrphInspPresenter::CollectInitValues() {
    TKS_Sts* const sts = m_cpu != nullptr ? m_cpu->Owner() : nullptr;
    if (sts != nullptr && sts->RunningChangeScript != 0) {
        WarningBeep();
        return;
    }
    if (m_updateLock > 0 || m_cpu == nullptr || sts == nullptr || sts->MacroProcessor == nullptr ||
        !m_list || m_byAddress.empty() ||
        std::find(m_selector.begin(), m_selector.end(), m_peripheral) == m_selector.end()) {
        return;
    }
    // Register name -> (bits written 0, bits written 1); the first line of a name counts.
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> writes;
    for (const std::string& line : CollectLines()) {
        const std::size_t eq = line.find('=');
        // A line reads name=zeros&ones: "ADCR=0&32" writes ones with the mask 32 and no zeros. The
        // "&" is searched from the "=" on, and lines lacking either sign or a readable number are
        // passed over.
        const std::size_t amp = line.find('&', eq == std::string::npos ? 0 : eq);
        if (eq == std::string::npos || amp == std::string::npos) {
            continue;
        }
        const auto zeros = TryStrToInt64(std::string_view(line).substr(eq + 1, amp - eq - 1));
        const auto ones = TryStrToInt64(std::string_view(line).substr(amp + 1));
        if (zeros && ones) {
            writes.emplace(line.substr(0, eq), std::make_pair(static_cast<std::uint64_t>(*zeros),
                                                              static_cast<std::uint64_t>(*ones)));
        }
    }
    std::vector<std::string> written;
    for (const auto& entry : writes) {
        written.push_back(entry.first);
    }
    ReportUndescribed(written);
    std::vector<TRegisterInit> inits;
    // inits runs parallel to m_byAddress, and the final loop relies on equal indices. Registers
    // without a line stay in, because a merge may still give them bits.
    for (const TAddressedRow& entry : m_byAddress) {
        TRegisterInit init = InitOf(*entry.row);
        const auto found = writes.find(entry.row->symbol());
        if (found != writes.end()) {
            init.zeros = found->second.first;
            init.ones = found->second.second;
        }
        inits.push_back(init);
    }
    const bool bigEndian = m_cpu->BigEndian();
    // Goes from the highest address down and merges each row with up to six before it. Pairs that
    // do not overlap are left unchanged by MergeOverlap.
    for (int k = static_cast<int>(inits.size()) - 1; k >= 1; --k) {
        for (int d = 1; d <= MaxOverlapDistance && k - d >= 0; ++d) {
            (void)MergeOverlap(inits[static_cast<std::size_t>(k - d)],
                               inits[static_cast<std::size_t>(k)], bigEndian);
        }
    }
    m_list->BeginUpdate();
    // Ends the update even if setting a row throws, so the list is not left in its update state.
    const struct TEndUpdate {
        TInspList& list;
        ~TEndUpdate() { list.EndUpdate(); }
    } endUpdate{*m_list};
    for (std::size_t i = 0; i < inits.size(); ++i) {
        // setValue takes the ones first and the zeros second.
        m_byAddress[i].row->setValue(inits[i].ones, inits[i].zeros);
    }
    UpdateGroupColours();
}

// Warns once per register name and CPU, although collecting may run many times; another CPU starts
// with an empty memory.
void TPrphInspPresenter::ReportUndescribed(const std::vector<std::string>& written) {
    if (m_undescribedCpu != m_cpu) {
        m_undescribedCpu = m_cpu;
        m_undescribedReported.clear();
    }
    const TEnglishStringList& registers = m_cpu->GetSortedResourceList();
    for (const std::string& name : written) {
        // The order of the tests matters: a described name is skipped before it can enter the set
        // of reported ones.
        if (!TRegisterRowBuilder::DescriptionOf(registers, name).empty() ||
            !m_undescribedReported.insert(name).second) {
            continue;
        }
        m_cpu->Owner()->ErrorReport().AddGroupMessage(
            mfWarning, UndescribedRegisterGroup,
            "The initialization writes the register \"" + name +
                "\", which the CPU database does not describe");
    }
}

void TPrphInspPresenter::AcceptValuesAsPrevious() {
    for (const TAddressedRow& entry : m_byAddress) {
        entry.row->AcceptAsPrevious();
    }
    UpdateGroupColours();
}

void TPrphInspPresenter::ResetAllRegisters() {
    for (const TAddressedRow& entry : m_byAddress) {
        entry.row->resetValue();
    }
}

// Accepting must come before the reset; otherwise the reset values would become the previous ones
// and the comparison would lose the last result.
void TPrphInspPresenter::RecomputeInitValues() {
    AcceptValuesAsPrevious();
    ResetAllRegisters();
    CollectInitValues();
}

// Gives a register group the colour for changed values if one of its rows has it, so a change can
// be seen while the group is collapsed. Run it after the rows' values or previous values change.
void TPrphInspPresenter::UpdateGroupColours() {
    if (!m_list) {
        return;
    }
    const std::uint32_t changed = ChangedValueBackground();
    for (int i = 0; i < m_list->GetCount(); ++i) {
        TInspItem* item = m_list->GetItem(i);
        // A register row may have children of its own, yet it is not a group and keeps its own
        // colour.
        if (dynamic_cast<TRegsGrupBitsItem*>(item) != nullptr || item->childList() == nullptr) {
            continue;
        }
        bool any = false;
        for (int c = 0; c < item->childList()->GetCount(); ++c) {
            any = any || item->childList()->GetItem(c)->backColor() == changed;
        }
        item->setBackColor(any ? changed : DefaultItemColor);
    }
}

// Brings selector and rows up to date after a change of the CPU or of peripheral names, keeping
// the peripheral where possible.
void TPrphInspPresenter::Refresh() {
    std::string name = m_peripheral;
    if (CurrentCpu() != m_cpu) {
        // No peripheral name has a line break: the next show always rebuilds.
        m_peripheral = "\n";
    }
    // This makes m_cpu current again, so ShowPeripheralInit can no longer see a CPU change by
    // itself; the line break set above is what forces the rebuild.
    FillPeripheralSelector();
    // A peripheral renamed since it was shown is shown again under its new name.
    if (m_cpu != nullptr && !name.empty() && !m_peripheralDefault.empty() &&
        std::find(m_selector.begin(), m_selector.end(), name) == m_selector.end()) {
        std::string current;
        // Leads from the default name remembered at the last show to the name in use now.
        m_cpu->ResolveDeviceName(m_peripheralDefault, current);
        if (!current.empty() && current != name) {
            m_peripheral = "\n";
            name = current;
        }
    }
    ShowPeripheralInit(name, 3);
}

// Drops the pointer to a CPU that is no longer current. The rows may stay on display, but
// CollectInitValues refuses to run without m_cpu and the next show cannot take its early return.
void TPrphInspPresenter::ForgetChangedCpu() {
    if (CurrentCpu() != m_cpu) {
        m_cpu = nullptr;
    }
}

void TPrphInspPresenter::ShownAgain() {
    ResetAllRegisters();
    UpdateGroupColours();
    if (TProject* const project = m_project ? m_project() : nullptr) {
        project->requestCheck();
    }
}

void TPrphInspPresenter::ShowAgain() {
    // A copy is needed, as the member is cleared next; the cleared member keeps ShowPeripheralInit
    // from returning early for the same name.
    const std::string name = m_peripheral;
    m_peripheral.clear();
    ShowPeripheralInit(name, 3);
}

// Locks nest: after two locks, the second unlock is the one that asks the project for a check. An
// unlock without a lock is ignored, so the count cannot go below zero. If no shown callback is
// set, the window counts as shown.
void TPrphInspPresenter::LockUpdate(bool on) {
    if (on) {
        ++m_updateLock;
        return;
    }
    if (m_updateLock == 0) {
        return;
    }
    if (--m_updateLock == 0 && (!shown || shown())) {
        if (TProject* const project = m_project ? m_project() : nullptr) {
            project->requestCheck();
        }
    }
}

// Builds the rows anew, for instance under other display settings, without losing their values and
// without asking for a check.
void TPrphInspPresenter::Rebuild() {
    std::map<std::string, std::pair<std::string, std::string>> kept;
    for (const TAddressedRow& entry : m_byAddress) {
        // Texts are copied by register symbol, because the rows themselves are destroyed by the
        // rebuild.
        kept[entry.row->symbol()] = {entry.row->Previous(), entry.row->Value()};
    }
    BuildRegisterList(false);
    for (const TAddressedRow& entry : m_byAddress) {
        const auto found = kept.find(entry.row->symbol());
        // A register that was not listed before keeps the values its new row was built with.
        if (found == kept.end()) {
            continue;
        }
        entry.row->SetPrevious(found->second.first);
        entry.row->SetValueText(found->second.second);
    }
    UpdateGroupColours();
}

} // namespace ds
