/*
 * Builds the CPU bean in two stages and keeps its settings in step with its model.
 * CreateFromDescription loads the properties, finds the items the bean works with and fills gaps
 * from the catalogue, leaving the bean disabled. InitModel later loads the model once, starting
 * with the global priority device on which the other model settings depend, and then puts back the
 * clocks and the saved state. A nested services class lets the priority-user table and the address
 * checks reach the bean and its project.
 */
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
#include "items/insp_item.h"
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
#include "foundation/text_utils.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <stdexcept>

namespace ds {

namespace {

// The position of a name is the index of its item in m_speedClockItems, so the order matters.
// "High" leads to the symbol "HighSpeedClock".
constexpr std::array<std::string_view, 3> CpuSpeedModeNames = {"High", "Low", "Slow"};
constexpr std::string_view GeneralCpuSection = "GeneralCPU";

} // namespace

// The keyword must be in the feature table. An unknown one stops at the assertion, or gives an
// empty set where assertions are disabled.
TDeviceFeatureSet Keyword(std::string_view keyword) {
    const std::optional<int> bit = FindFeatureKeyword(keyword);
    assert(bit.has_value() && "a keyword of the feature table");
    return bit.has_value() ? TDeviceFeatureSet{*bit} : TDeviceFeatureSet{};
}

// Without "=" the find gives npos and the whole line is the name; "A=1" gives "A". The result
// points into the caller's text.
std::string_view LineName(std::string_view line) {
    return line.substr(0, line.find('='));
}

// A null item is accepted and the message is then dropped, so callers need not check whether the
// item exists.
void ItemError(TInspItem* item, std::string_view message) {
    if (item != nullptr) {
        item->setError(message);
    }
}

// --- helpers ---------------------------------------------------------------------------------

TDeviceFeatureSet ToFeatureSet(const TDeviceFeatures& bits) {
    TDeviceFeatureSet set;
    for (std::size_t b = 0; b < bits.size(); ++b) {
        if (bits.test(b)) {
            set.Include(static_cast<int>(b));
        }
    }
    return set;
}

// The reverse of ToFeatureSet, limited to bits below DeviceFeatureBitCount; a higher member of the
// set is left out.
TDeviceFeatures ToFeatureBits(const TDeviceFeatureSet& set) {
    TDeviceFeatures bits;
    for (int b = 0; b < DeviceFeatureBitCount; ++b) {
        bits.set(static_cast<std::size_t>(b), set.Contains(b));
    }
    return bits;
}

TDeviceFeatureSet DeviceFeaturesOf(const TCpu& cpu, std::string_view name) {
    TDeviceFeatureSet features;
    cpu.GetDeviceFeatures(name, features);
    return features;
}

std::string TCpuDeviceOwner::GetName() const {
    return m_bean.GetDeviceName();
}

void TCpuDeviceOwner::AddError(std::uint8_t kind, std::string_view message) {
    m_bean.ReportGenerationMessage(kind, message);
}

TCpuItemLookup::~TCpuItemLookup() = default;

// The questions of the priority-user table and the address checks, answered for the bean.
class TCpu::TBeanServices final : public IPriorityUsersHost, public IAddressLayout {
public:
    // Stores the reference and nothing more, because it runs in the initializer list of TCpu,
    // while the CPU bean is still being constructed.
    explicit TBeanServices(TCpu& cpu) : m_cpu(cpu) {}

    void InvalidateSymbols(IDeviceOwner& bean) override {
        // Asked for every user of an interrupt each time one joins: no cast on the way.
        if (TComp* const comp = m_cpu.BeanOf(&bean)) {
            if (TBean* const itemBean = comp->AsBean()) {
                itemBean->InvalidateSymbols();
            }
        }
    }
    // Gives the address of the bean's own counter, so the caller can watch it without asking
    // again; nullptr when the owner maps to no component or to one that is not a bean.
    [[nodiscard]] const std::uint64_t* SymbolValidations(IDeviceOwner& bean) override {
        TComp* const comp = m_cpu.BeanOf(&bean);
        const TBean* const itemBean = comp != nullptr ? comp->AsBean() : nullptr;
        return itemBean != nullptr ? &itemBean->SymbolValidations() : nullptr;
    }
    [[nodiscard]] std::uint64_t AllSymbolValidations() override {
        return TBean::AllSymbolValidations();
    }
    [[nodiscard]] bool SymbolValidationsSince(std::uint64_t since,
                                              std::vector<const std::uint64_t*>& counts) override {
        return TBean::SymbolValidationsSince(since, counts);
    }
    // The project catches up at its next pending step, once, whatever changed meanwhile; a
    // project being read asks too, and is served once it has been read.
    void RequestDeferredRefresh() override {
        if (TKS_Sts* const sts = m_cpu.Owner(); sts != nullptr && sts->Project != nullptr) {
            sts->Project->RequestCpuRefresh();
        }
    }
    void ClearSymbolsDefined() override { m_cpu.InvalidateSymbols(); }
    void RecheckBean(IDeviceOwner& bean, IPriorityUserItem*) override {
        if (auto* const itemBean = dynamic_cast<TBean*>(m_cpu.BeanOf(&bean))) {
            itemBean->SetNeedsCheck(true);
        }
    }

    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetAddressSpace() const override {
        return m_cpu.GetAddressSpace();
    }
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetMemoryMap() const override {
        return m_cpu.GetMemoryMap();
    }
    [[nodiscard]] bool IsProjectLoading() const override {
        // A CPU bean without an owner counts as not loading.
        return m_cpu.Owner() != nullptr && m_cpu.Owner()->LoadingBeans;
    }
    void ReportInternalError(std::string_view text) override {
        (void)ShowMessageBox(INTERNAL_ERROR, text);
    }

private:
    TCpu& m_cpu;
};

// --- creation ----------------------------------------------------------------------------------

TCpu::TCpu(int kindIndex, TKS_Sts* owner, std::string_view typeName)
    : TBean(typeName.empty() ? GetCompTypeName(kindIndex) : std::string(typeName), owner,
            kindIndex),
      m_services(std::make_unique<TBeanServices>(*this)), m_priorityUsers(*m_services),
      m_addressChecks(*m_services) {
    m_modelName = "_" + GetCompTypeName(kindIndex);
    m_addressChecks.AddrChange = {};
    SetShortcut("Cpu");
}

TCpu::~TCpu() {
    CpuWindows().CpuBeanDestroyed(*this);
    // Another CPU bean may already be the owner's current one, so the pointer is cleared only if
    // it still names this bean.
    if (Owner() != nullptr && Owner()->Cpu == this) {
        Owner()->Cpu = nullptr;
    }
    // Emptied in the destructor body, while the services that both tables were given still exist.
    m_priorityUsers.ClearPriorityUsers();
    m_addressChecks.ClearAddressItems();
}

void TCpu::CreateFromDescription() {
    // Keeps the bean under construction out of evaluation.
    bool unused = false;
    // Without an owner the guard works on the local flag, which is declared first so that it
    // outlives the guard.
    const TPassGuard updating(Owner() != nullptr ? Owner()->CpuUpdating : unused);
    if (!LoadDescription()) {
        throw std::runtime_error("Cannot load the description of the CPU \"" +
                                 TComp::GetTypeName() + "\"");
    }
    // CanEvaluate requires the enabled state, so the bean stays out of evaluation after the guard
    // ends, until something enables it.
    SetEnabled(false);
    // A placeholder or a bean without properties skips both lookups, which use the list unchecked
    // and throw for missing clock items. The catalogue values are taken in either case.
    if (!IsPlaceholder() && PropertyList() != nullptr) {
        LookUpUnusedPinItems();
        LookUpSpeedClockItems();
    }
    TakeCatalogueEntry();
}

void TCpu::LookUpUnusedPinItems() {
    // The unused pins are set by the selected entry of these items; an item of another class
    // has none, and a description giving one is broken.
    const auto find = [this](std::string_view symbol) {
        // A missing item is allowed and gives nullptr; only an item of the wrong class throws.
        TInspItem* const item = PropertyList()->FindItemBySymbol(symbol);
        if (item != nullptr && dynamic_cast<TEnumItem*>(item) == nullptr &&
            dynamic_cast<TEnumGrupItem*>(item) == nullptr &&
            dynamic_cast<TVrntItem*>(item) == nullptr) {
            throw std::runtime_error("Invalid class typecast: the property \"" +
                                     std::string(symbol) + "\" of the CPU bean \"" +
                                     TComp::GetTypeName() + "\" is a " +
                                     std::string(item->className()) + ", not an enumeration");
        }
        return item;
    };
    m_initUnusedPinsItem = find("InitUnusedIOpins");
    m_initUnusedPullItem = find("InitUnusedIOPull");
    m_initUnusedOdeItem = find("InitUnusedIO_ODE");
    m_initUnusedOutputItem = find("InitUnusedIO_OutputValue");
    // Dropped before the early return, so no port item from an earlier lookup remains when the
    // description has no "InitUnusedIOpins".
    m_unusedPinPort.reset();
    if (m_initUnusedPinsItem == nullptr) {
        return;
    }
    auto item = CreateItemByClassName("TPortItem", PropertyList());
    // The stand-in registered before the hardware item classes is no pin item.
    if (auto* const pin = dynamic_cast<IPinPortItem*>(item.get())) {
        pin->SetGeneralPinWithoutAllocation();
        m_unusedPinPort = std::move(item);
    }
}

// The three clock items and "HighSpeed" are mandatory. An item of another class fails the cast and
// is reported as missing; each failure shows a message and then throws, which ends the creation of
// the bean.
void TCpu::LookUpSpeedClockItems() {
    for (std::size_t mode = 0; mode < CpuSpeedModeNames.size(); ++mode) {
        const std::string symbol = std::string(CpuSpeedModeNames[mode]) + "SpeedClock";
        auto* const item = dynamic_cast<TVrntItem*>(PropertyList()->FindItemBySymbol(symbol));
        if (item == nullptr) {
            (void)ShowMessageBox(INTERNAL_ERROR,
                                 "Main Prescaler property not found in the CPU bean, symbol=\"" +
                                     symbol + "\".");
            throw std::runtime_error(std::string(MainPrescalerMissing));
        }
        m_speedClockItems[mode] = item;
    }
    auto* const highSpeed =
        dynamic_cast<TBoolGrupItem*>(PropertyList()->FindItemBySymbol("HighSpeed"));
    if (highSpeed == nullptr) {
        (void)ShowMessageBox(INTERNAL_ERROR,
                             "Speed Mode not found in the CPU bean, symbol=\"HighSpeed\".");
        throw std::runtime_error(std::string(SpeedModeMissing));
    }
    // High speed mode is fixed on: the value is set first, then the item is made read-only.
    highSpeed->setValue(true);
    highSpeed->setDefinedReadOnly(true);
    highSpeed->setReadOnly(true);
}

// Prefers the installed CPU of this type and falls back to the built-in descriptions. Memory sizes
// are taken from the entry whatever was set before, while the variant, producer, family and
// subfamily only fill empty fields. Without an entry nothing changes.
void TCpu::TakeCatalogueEntry() {
    const TCatalogue& catalogue = Catalogue();
    const std::string type = TComp::GetTypeName();
    const TSavedCpuDescr* entry = nullptr;
    if (catalogue.InstalledCpus.has_value()) {
        for (const TCatalogueEntry& e : *catalogue.InstalledCpus) {
            if (SameText(e.Name, type)) {
                // The first entry with a matching name ends the search. If its description is of
                // another class the cast gives nullptr, and the built-in descriptions are tried.
                entry = dynamic_cast<const TSavedCpuDescr*>(e.Descr.get());
                break;
            }
        }
    }
    if (entry == nullptr) {
        if (const auto found = catalogue.BuiltinCpuDescrs.find(type);
            found != catalogue.BuiltinCpuDescrs.end()) {
            entry = found->second.get();
        }
    }
    if (entry == nullptr) {
        return;
    }
    SetMemorySizes(entry->MemorySizes);
    if (m_variantName.empty() && entry->CpuVariants.has_value() && !entry->CpuVariants->empty()) {
        m_variantName = entry->CpuVariants->front();
    }
    const auto takeIfEmpty = [](std::string& field, const std::string& value) {
        if (field.empty()) {
            field = value;
        }
    };
    takeIfEmpty(m_cpuProducer, entry->Producer);
    takeIfEmpty(m_cpuFamily, entry->Family);
    takeIfEmpty(m_cpuSubFamily, entry->SubFamily);
}

// Unlike the catalogue values, non-empty database values replace what the bean already has; empty
// ones leave it alone. The specials are replaced as a whole, so a missing list clears the old one.
void TCpu::TakeDatabaseValues(const TVariantValues& values) {
    for (const auto& [field, value] :
         {std::pair{&m_cpuProducer, &values.Producer}, std::pair{&m_cpuFamily, &values.Family},
          std::pair{&m_cpuSubFamily, &values.SubFamily}}) {
        if (!value->empty()) {
            *field = *value;
        }
    }
    m_cpuDbValues = values.CpuSpecials.value_or(std::vector<std::string>());
    // Symbols worked out from the former values must not be used any longer.
    InvalidateSymbols();
}

TMemorySizes TCpu::MemorySizes() const {
    TMemorySizes sizes{};
    GetMemorySizes(sizes);
    return sizes;
}

// A type without a description file of its own uses the general one, which is why
// IsDescriptionHeader also accepts the section "GeneralCPU".
std::optional<TLines> TCpu::OpenDescriptionFile() const {
    if (std::optional<TLines> own = TBean::OpenDescriptionFile()) {
        return own;
    }
    return DataFiles().LoadDataFile(GetFilesDir() + "GeneralCPU\\GeneralCPU.bean");
}

bool TCpu::IsDescriptionHeader(const TLines& lines, int& cursor) const {
    const std::string name = NextSectionName(lines, cursor);
    // The type name is compared ignoring case, the general section name exactly.
    return SameText(name, TComp::GetTypeName()) || name == GeneralCpuSection;
}

void TCpu::LoadOptions(const TLines& lines, int& cursor) {
    TBean::LoadOptions(lines, cursor);
    // The option may be absent; m_editRegisters then keeps its value and the cursor is left for
    // the next reader.
    if (IsFieldAt(lines, cursor, "KS_EditRegisters")) {
        m_editRegisters = ReadBoolFieldIfAt(lines, cursor, "KS_EditRegisters", m_editRegisters);
    }
}

std::string TCpu::GetDisplayName() const {
    return GetDeviceName() + ":" + GetVariantName();
}

std::string TCpu::GetTreeText() const {
    return GetDisplayName();
}

bool TCpu::CanEvaluate() const {
    return TBean::CanEvaluate() && GetEnabled();
}

// Searches the bean's properties, then the compiler's, then the debugger's. A symbol present in
// several lists gives the item of the first; lists not loaded are skipped.
TInspItem* TCpu::FindCpuItem(std::string_view symbol) const {
    for (TInspList* list :
         {PropertyList(), m_compilerProperties.get(), m_debuggerProperties.get()}) {
        if (list == nullptr) {
            continue;
        }
        if (TInspItem* const item = list->FindItemBySymbol(symbol)) {
            return item;
        }
    }
    return nullptr;
}

bool TCpu::IsUnsupported() const {
    return IsPlaceholder() || KindIndex() == CompKindUnsupported;
}

// --- model loading -----------------------------------------------------------------------------

bool TCpu::InitModel(std::string& reason) {
    // The load is attempted once. After LoadModel has begun, further calls only report the
    // outcome, so a failed load gives PreviousInitFailed instead of its first message. Unsupported
    // beans and placeholders end here too.
    if (m_modelLoadStarted || IsUnsupported()) {
        if (!m_modelReady) {
            reason = PreviousInitFailed;
        }
        return m_modelReady;
    }
    try {
        const bool current = Owner() != nullptr && Owner()->Cpu == this;
        std::array<std::string, 3> clockTexts;
        for (std::size_t mode = 0; mode < clockTexts.size(); ++mode) {
            // The clock texts are saved before LoadModel and set again after it, so that loading
            // the model does not lose them. Empty texts are not written back.
            clockTexts[mode] = GetSpeedClockText(static_cast<TSpeedMode>(mode));
        }
        LoadModel();
        for (std::size_t mode = 0; mode < clockTexts.size(); ++mode) {
            if (!clockTexts[mode].empty()) {
                SetSpeedClockText(static_cast<TSpeedMode>(mode), clockTexts[mode]);
            }
        }
        // Runs after the clocks are restored, so values in the saved state have the last word over
        // them.
        ReplayModelStateLines();
        FindCrystalItem();
        (void)SetSpeedMode(TSpeedMode::High);
        // Only the owner's current CPU may define the project's global symbols and be checked;
        // another CPU bean just gets its model.
        if (current) {
            // The project's reset drops the symbols it defined before; defining over them
            // would refuse every value that changed since (the time stamp, the clocks).
            BeanProject().UpdateGlobalSymbols(true);
            Check(true, nullptr);
        }
    } catch (const std::exception& error) {
        // m_modelReady stays false, so later calls fail as well.
        reason = error.what();
        return false;
    }
    m_modelReady = true;
    return true;
}

void TCpu::ReplayModelStateLines() {
    if (!m_modelStateLines.has_value()) {
        return;
    }
    // The lines are taken out before they are read, so they are replayed at most once, even if
    // reading throws.
    std::vector<std::string> lines = std::move(*m_modelStateLines);
    m_modelStateLines.reset();
    if (lines.empty()) {
        return;
    }
    // The section line closes the block, giving the reader an end to stop at.
    lines.emplace_back("[_end_]");
    int cursor = 0;
    try {
        (void)LoadModelState(lines, cursor);
    } catch (const std::exception&) {
        // A state block that no longer fits the model leaves the model's defaults; the project
        // still opens, as it did before the model was loaded.
    }
}

// Acts only when there is exactly one crystal item and it is disabled. An enabled one, or a second
// one, ends the search with nothing changed. A value of 0 is first replaced by GetXtal(), then the
// main clock is set.
void TCpu::FindCrystalItem() {
    if (PropertyList() == nullptr) {
        return;
    }
    std::vector<TInspItem*> items;
    PropertyList()->CollectItems(items, true);
    TCpuFreqItem* crystal = nullptr;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* const item = dynamic_cast<TCpuFreqItem*>(*it);
        if (item == nullptr || item->ClockType() != TClckType::clkXTAL) {
            continue;
        }
        if (item->isEnabled() || crystal != nullptr) {
            return;
        }
        crystal = item;
    }
    if (crystal == nullptr) {
        return;
    }
    if (crystal->getValue() == 0) {
        crystal->setValue(GetXtal());
    }
    ClockMainSet(0);
}

void TCpu::LoadModel() {
    // Set before anything can throw, so that InitModel does not start a failed load again.
    m_modelLoadStarted = true;
    // Must come first: the ranges and the specials below are read from the device it finds.
    LoadGlobalPriorityDevice();
    const TRangeTable ranges = GetDeviceValueRanges(m_globalPriorityDevice, nullptr, {});
    // False only for a single range of 0 to 1. A range of 0 to 7, several ranges or no table at
    // all count as ranged.
    m_priorityRanged =
        !(ranges.has_value() && ranges->size() == 1 && ranges->front() == TPriorityRange{0, 1});
    LoadCpuSpecials();
    if (m_priorityRanged) {
        LoadPriorityContinued();
    }
    TPackageParams params;
    GetCpuParams(params);
    // Only a package wider than it is high changes the orientation: to 0 when SignSide is 2,
    // otherwise to 2.
    if (params.PackageWidth > params.PackageHeight) {
        m_orientation = params.SignSide == 2 ? 0 : 2;
    }
    InvalidateSymbols();
}

void TCpu::LoadGlobalPriorityDevice() {
    const std::vector<std::string> found =
        ListOrEmpty(FindDevices(Keyword("PRIORITY"), {}, nullptr));
    // Exactly one device may carry the keyword; none or several make the model load fail.
    if (found.size() != 1) {
        throw std::runtime_error("\"Global Priority\" device not found in the CPU");
    }
    m_globalPriorityDevice = found.front();
    TDeviceFeatureSet features;
    GetDeviceFeatures(m_globalPriorityDevice, features);
    // Both keywords have to exist in the feature table, since the result is dereferenced directly.
    m_prioritySwapped = features.Contains(*FindFeatureKeyword("PRIORSWAP"));
    m_bigEndian = features.Contains(*FindFeatureKeyword("BIGENDIAN"));
}

void TCpu::LoadCpuSpecials() {
    constexpr std::string_view ManualVersion = "KS_SPEC_MANUAL_VERSION(";
    m_separateBitFunctions = true;
    const std::vector<std::string> specials =
        ListOrEmpty(GetDeviceSpecials(m_globalPriorityDevice));
    // Going from last to first lets the earliest line win when a special is repeated.
    for (auto it = specials.rbegin(); it != specials.rend(); ++it) {
        const std::string_view name = LineName(*it);
        const std::string_view value = LineValue(*it);
        if (SameText(name, "KS_SPEC_ALLOW_PIN_SHARING()")) {
            m_allowPinSharing = value == "1";
        } else if (SameText(name, "KS_SPEC_ALLOW_INPUT_OUTPUT_SHARING()")) {
            m_allowInputOutputSharing = value == "1";
        } else if (SameText(name, "KS_SPEC_SEPARATE_FUNCTIONS_OF_BIT_OF_REGISTER()")) {
            // On by default, so only "0" turns it off; the other switches need "1" to be on.
            m_separateBitFunctions = value != "0";
        } else if (SameText(name, "KS_SPEC_BIT_NUMBERS_INVERSED()")) {
            m_bitNumbersInversed = value == "1";
        } else if (SameText(name, "KS_SPEC_NOT_BITS_GROUP_TO_BITS_IN_IO_MAP()")) {
            m_noBitGroupsInIoMap = value == "1";
        } else if (StartsText(ManualVersion, name)) {
            // The last character is the closing parenthesis; a bare opening gives no revision.
            const std::size_t length = name.size() - ManualVersion.size();
            // "KS_SPEC_MANUAL_VERSION(2.1)" has 4 characters after the opening, of which the first
            // 3 give "2.1".
            m_manualVersion = name.substr(ManualVersion.size(), length > 0 ? length - 1 : 0);
        }
    }
}

// Finds out whether the global range extends the interrupt range by exactly one level. The last
// listed interrupt device that has ranges decides alone; if it or the global device does not have
// exactly one range, the answer stays false.
void TCpu::LoadPriorityContinued() {
    m_priorityContinued = false;
    const TRangeTable global = GetDeviceValueRanges(m_globalPriorityDevice, nullptr, {});
    const std::vector<std::string> interrupts =
        ListOrEmpty(FindDevices(Keyword("INTERRUPT"), Keyword("ISPIN"), nullptr));
    for (auto it = interrupts.rbegin(); it != interrupts.rend(); ++it) {
        const TRangeTable own = GetInterruptPriorityRanges(*it);
        if (!own.has_value() || own->empty()) {
            continue;
        }
        if (own->size() != 1 || !global.has_value() || global->size() != 1) {
            return;
        }
        const TPriorityRange& device = own->front();
        const TPriorityRange& all = global->front();
        // The extra level lies at the top when priorities are swapped, otherwise at the bottom.
        // With a global range of 0 to 7, a swapped CPU needs a device range of 0 to 6 and an
        // unswapped one 1 to 7.
        m_priorityContinued = m_prioritySwapped
                                  ? device.Low == all.Low && device.High + 1 == all.High
                                  : device.High == all.High && all.Low + 1 == device.Low;
        return;
    }
}

} // namespace ds
