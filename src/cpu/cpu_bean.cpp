#include "cpu/cpu_bean.h"

#include "cpu/cdb_cache.h"
#include "cpu/cpu_internal.h"
#include "cpu/i_cpu_windows.h"
#include "environment/catalogue.h"
#include "items/bool_date_items.h"
#include "items/enum_grup_item.h"
#include "items/grup_items.h"
#include "items/insp_list.h"
#include "items/list_items.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"
#include "project/comp.h"
#include "project/cpu_items.h"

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

constexpr std::array<std::string_view, 3> SpeedModeNames = {"High", "Low", "Slow"};
constexpr std::string_view GeneralCpuSection = "GeneralCPU";

TDeviceFeatureSet Keyword(std::string_view keyword) {
    const std::optional<int> bit = FindFeatureKeyword(keyword);
    assert(bit.has_value() && "a keyword of the feature table");
    return bit.has_value() ? TDeviceFeatureSet{*bit} : TDeviceFeatureSet{};
}

// The text after the first "=" of a "name=value" line, and the name before it.
std::string_view LineName(std::string_view line) {
    return line.substr(0, line.find('='));
}
std::string_view LineValue(std::string_view line) {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

// A bean of the project as a device owner.
class TBeanDeviceOwner final : public IDeviceOwner {
public:
    explicit TBeanDeviceOwner(TComp& bean) : m_bean(bean) {}
    [[nodiscard]] std::string GetName() const override { return m_bean.GetDeviceName(); }
    void AddError(std::uint8_t kind, std::string_view message) override {
        m_bean.ReportGenerationMessage(kind, message);
    }
    [[nodiscard]] TComp& Bean() const { return m_bean; }

private:
    TComp& m_bean;
};

} // namespace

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

TDeviceFeatures ToFeatureBits(const TDeviceFeatureSet& set) {
    TDeviceFeatures bits;
    for (int b = 0; b < DeviceFeatureBitCount; ++b) {
        bits.set(static_cast<std::size_t>(b), set.Contains(b));
    }
    return bits;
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
    explicit TBeanServices(TCpu& cpu) : m_cpu(cpu) {}

    void InvalidateSymbols(IDeviceOwner& bean) override {
        if (TComp* const comp = m_cpu.BeanOf(&bean)) {
            if (auto* const itemBean = dynamic_cast<TBean*>(comp)) {
                itemBean->InvalidateSymbols();
            }
        }
    }
    // TODO: the project's deferred refresh comes with the standard project.
    void RequestDeferredRefresh() override {}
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
    if (Owner() != nullptr && Owner()->Cpu == this) {
        Owner()->Cpu = nullptr;
    }
    m_priorityUsers.ClearPriorityUsers();
    m_addressChecks.ClearAddressItems();
}

void TCpu::CreateFromDescription() {
    // Keeps the bean under construction out of evaluation.
    bool unused = false;
    const TPassGuard updating(Owner() != nullptr ? Owner()->CpuUpdating : unused);
    if (!LoadDescription()) {
        throw std::runtime_error("Cannot load the description of the CPU \"" +
                                 TComp::GetTypeName() + "\"");
    }
    SetEnabled(false);
    if (!IsPlaceholder() && PropertyList() != nullptr) {
        LookUpUnusedPinItems();
        LookUpSpeedClockItems();
    }
    TakeCatalogueEntry();
}

void TCpu::LookUpUnusedPinItems() {
    const auto find = [this](std::string_view symbol) {
        return PropertyList()->FindItemBySymbol(symbol);
    };
    m_initUnusedPinsItem = find("InitUnusedIOpins");
    m_initUnusedPullItem = find("InitUnusedIOPull");
    m_initUnusedOdeItem = find("InitUnusedIO_ODE");
    m_initUnusedOutputItem = find("InitUnusedIO_OutputValue");
    // TODO: the unused-pin port item comes with the port items of the hardware items.
}

void TCpu::LookUpSpeedClockItems() {
    for (std::size_t mode = 0; mode < SpeedModeNames.size(); ++mode) {
        const std::string symbol = std::string(SpeedModeNames[mode]) + "SpeedClock";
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
    highSpeed->setValue(true);
    highSpeed->setDefinedReadOnly(true);
    highSpeed->setReadOnly(true);
}

void TCpu::TakeCatalogueEntry() {
    const TCatalogue& catalogue = Catalogue();
    const std::string type = TComp::GetTypeName();
    const TSavedCpuDescr* entry = nullptr;
    if (catalogue.InstalledCpus.has_value()) {
        for (const TCatalogueEntry& e : *catalogue.InstalledCpus) {
            if (SameText(e.Name, type)) {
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

std::optional<TLines> TCpu::OpenDescriptionFile() const {
    if (std::optional<TLines> own = TBean::OpenDescriptionFile()) {
        return own;
    }
    return DataFiles().LoadDataFile(GetFilesDir() + "GeneralCPU\\GeneralCPU.bean");
}

bool TCpu::IsDescriptionHeader(const TLines& lines, int& cursor) const {
    const std::string name = NextSectionName(lines, cursor);
    return SameText(name, TComp::GetTypeName()) || name == GeneralCpuSection;
}

void TCpu::LoadOptions(const TLines& lines, int& cursor) {
    TBean::LoadOptions(lines, cursor);
    if (IsFieldAt(lines, cursor, "KS_EditRegisters")) {
        m_editRegisters = ReadBoolFieldIfAt(lines, cursor, "KS_EditRegisters", m_editRegisters);
    }
}

std::string TCpu::GetTreeText() const {
    return GetDeviceName() + ":" + GetVariantName();
}

bool TCpu::CanEvaluate() const {
    return TBean::CanEvaluate() && GetEnabled();
}

TInspItem* TCpu::FindCpuItem(std::string_view symbol) const {
    return PropertyList() != nullptr ? PropertyList()->FindItemBySymbol(symbol) : nullptr;
}

bool TCpu::IsUnsupported() const {
    return IsPlaceholder() || KindIndex() == CompKindUnsupported;
}

std::vector<std::string> TCpu::ListOrEmpty(TNewList list) {
    return list.has_value() ? std::move(*list) : std::vector<std::string>();
}

// --- model loading -----------------------------------------------------------------------------

bool TCpu::InitModel(std::string& reason) {
    if (m_modelLoadStarted || IsUnsupported()) {
        if (!m_modelReady) {
            reason = PreviousInitFailed;
        }
        return m_modelReady;
    }
    try {
        std::array<std::string, 3> clockTexts;
        for (std::size_t mode = 0; mode < clockTexts.size(); ++mode) {
            clockTexts[mode] = GetSpeedClockText(static_cast<TSpeedMode>(mode));
        }
        LoadModel();
        for (std::size_t mode = 0; mode < clockTexts.size(); ++mode) {
            if (!clockTexts[mode].empty()) {
                SetSpeedClockText(static_cast<TSpeedMode>(mode), clockTexts[mode]);
            }
        }
        ReplayModelStateLines();
        FindCrystalItem();
        (void)SetSpeedMode(TSpeedMode::High);
        if (Owner() != nullptr && Owner()->Cpu == this) {
            DefineCpuSymbols();
            Check(true, nullptr);
        }
    } catch (const std::exception& error) {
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
    std::vector<std::string> lines = std::move(*m_modelStateLines);
    m_modelStateLines.reset();
    if (lines.empty()) {
        return;
    }
    lines.emplace_back("[_end_]");
    int cursor = 0;
    try {
        (void)LoadModelState(lines, cursor);
    } catch (const std::exception&) {
        // A state block that no longer fits the model leaves the model's defaults; the project
        // still opens, as it did before the model was loaded.
    }
}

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
    m_modelLoadStarted = true;
    LoadGlobalPriorityDevice();
    const TRangeTable ranges = GetDeviceValueRanges(m_globalPriorityDevice, nullptr, {});
    m_priorityRanged =
        !(ranges.has_value() && ranges->size() == 1 && ranges->front() == TPriorityRange{0, 1});
    LoadCpuSpecials();
    if (m_priorityRanged) {
        LoadPriorityContinued();
    }
    TPackageParams params;
    GetCpuParams(params);
    if (params.PackageWidth > params.PackageHeight) {
        m_orientation = params.SignSide == 2 ? 0 : 2;
    }
    InvalidateSymbols();
}

void TCpu::LoadGlobalPriorityDevice() {
    const std::vector<std::string> found =
        ListOrEmpty(FindDevices(Keyword("PRIORITY"), {}, nullptr));
    if (found.size() != 1) {
        throw std::runtime_error("\"Global Priority\" device not found in the CPU");
    }
    m_globalPriorityDevice = found.front();
    TDeviceFeatureSet features;
    GetDeviceFeatures(m_globalPriorityDevice, features);
    m_prioritySwapped = features.Contains(*FindFeatureKeyword("PRIORSWAP"));
    m_bigEndian = features.Contains(*FindFeatureKeyword("BIGENDIAN"));
}

void TCpu::LoadCpuSpecials() {
    constexpr std::string_view ManualVersion = "KS_SPEC_MANUAL_VERSION(";
    m_separateBitFunctions = true;
    const std::vector<std::string> specials =
        ListOrEmpty(GetDeviceSpecials(m_globalPriorityDevice));
    for (auto it = specials.rbegin(); it != specials.rend(); ++it) {
        const std::string_view name = LineName(*it);
        const std::string_view value = LineValue(*it);
        if (SameText(name, "KS_SPEC_ALLOW_PIN_SHARING()")) {
            m_allowPinSharing = value == "1";
        } else if (SameText(name, "KS_SPEC_ALLOW_INPUT_OUTPUT_SHARING()")) {
            m_allowInputOutputSharing = value == "1";
        } else if (SameText(name, "KS_SPEC_SEPARATE_FUNCTIONS_OF_BIT_OF_REGISTER()")) {
            m_separateBitFunctions = value != "0";
        } else if (SameText(name, "KS_SPEC_BIT_NUMBERS_INVERSED()")) {
            m_bitNumbersInversed = value == "1";
        } else if (SameText(name, "KS_SPEC_NOT_BITS_GROUP_TO_BITS_IN_IO_MAP()")) {
            m_noBitGroupsInIoMap = value == "1";
        } else if (StartsText(ManualVersion, name) && name.size() > ManualVersion.size()) {
            m_manualVersion =
                name.substr(ManualVersion.size(), name.size() - ManualVersion.size() - 1);
        }
    }
}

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
        m_priorityContinued = m_prioritySwapped
                                  ? device.Low == all.Low && device.High + 1 == all.High
                                  : device.High == all.High && all.Low + 1 == device.Low;
        return;
    }
}

// --- operations of the bean's own ---------------------------------------------------------------

bool TCpu::LoadModelState(const TLines&, int&) {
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
    return ListOrEmpty(FindDevices(TDeviceFeatureSet{FeatVIS}, Keyword("INTERN"), nullptr));
}

// TODO: the CPU generation symbols come with the CPU symbol units.
void TCpu::DefineCpuSymbols() {}

bool TCpu::SetSpeedMode(TSpeedMode mode) {
    if (mode == TSpeedMode::None) {
        return false;
    }
    // TODO: the switch of clocks and prescalers comes with the CPU timing services.
    m_speedMode = mode;
    return true;
}

bool TCpu::CheckPullResistor(std::string_view, int, std::string&, const TDeviceFeatureSet&) const {
    // TODO: the pull-mode rules come with the hardware items.
    return true;
}

bool TCpu::CheckPinEdge(std::string_view, int, std::string&, const TDeviceFeatureSet&) const {
    // TODO: the edge rules come with the hardware items.
    return true;
}

bool TCpu::PrescalerJoinSet(std::string_view, std::string_view, std::string_view) {
    return false;
}
bool TCpu::PrescalerJoinClear(std::string_view, std::string_view) {
    return false;
}

void TCpu::ResourceAllRelease() {
    ClearForeignClockUsers();
}

void TCpu::ResourceUse(std::string_view, TComp*) {}
void TCpu::ResourceRelease(std::string_view) {}

void TCpu::NameBuild() {
    if (GetEnabled()) {
        CpuWindows().RefreshCpuPanel();
    }
}

void TCpu::MarkSupplyPins() {}

void TCpu::UseBeanResource(TInspItem* ownerItem, std::string_view name) {
    ResourceUse(name, TBean::GetItemBean(ownerItem));
}

void TCpu::ReleaseBeanResource(std::string_view name, bool) {
    ResourceRelease(name);
}

bool TCpu::CheckInterruptPriority(const IPriorityUserItem* item, std::string_view interrupt,
                                  std::string& message) const {
    message = m_priorityUsers.CheckInterruptPriority(item, interrupt);
    return message.empty();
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
    m_addressChecks.ClearAddressItems();
}
void TCpu::RegisterAddressItem(IAddressItem* item, bool force, bool add) {
    m_addressChecks.RegisterAddressItem(item, force, add);
}
void TCpu::CheckMemoryItem(IAddressItem& item) {
    m_addressChecks.CheckMemoryItem(item);
}
bool TCpu::CheckAddress(IAddressItem& item, std::int64_t end, std::int64_t start) {
    return m_addressChecks.CheckAddress(item, end, start);
}

std::int32_t TCpu::PriorityTextToValue(std::string_view text,
                                       const std::vector<TPriorityRange>& ranges) {
    return ResolvePriorityText(text, ranges);
}

std::int32_t TCpu::ResolvePriorityText(std::string_view text,
                                       const std::vector<TPriorityRange>& ranges) {
    // TODO: the priority items' conversion of other texts comes with the hardware items; until
    // then a text is the level it spells.
    const TPriorityConverter convert = [](std::string_view value,
                                          const std::vector<TPriorityRange>&, bool) {
        const std::optional<std::int64_t> level = TryStrToInt64(value);
        if (!level.has_value()) {
            throw std::runtime_error("Unknown priority");
        }
        return *level;
    };
    return static_cast<std::int32_t>(
        ds::ResolvePriorityText(text, ranges, m_prioritySwapped, convert));
}

std::int32_t TCpu::GetPriorityDefault(const std::vector<TPriorityRange>&) {
    return -1;
}

std::vector<TPriorityRange> TCpu::GetPriorityLevels() const {
    TRangeTable ranges = GetDeviceValueRanges(m_globalPriorityDevice, nullptr, {});
    return ranges.has_value() ? std::move(*ranges) : std::vector<TPriorityRange>();
}

// TODO: the priority choice lists come with the priority items.
std::vector<std::string> TCpu::GetEventPriorityList(const std::vector<TPriorityRange>&, unsigned) {
    return {};
}
std::vector<std::string> TCpu::GetPriorityList(const std::vector<TPriorityRange>&, unsigned) {
    return {};
}

void TCpu::UseCounterChannels(std::string_view name, TComp* owner, bool, bool) {
    ResourceUse(name, owner);
}
void TCpu::ReleaseCounterChannels(std::string_view name, TComp*, bool) {
    ResourceRelease(name);
}

// TODO: timing through a shared real-time interrupt and the A/D request store come with the CPU
// timing services.
std::unique_ptr<TValueIntervalSet> TCpu::SetSharedRTITiming(std::string_view,
                                                            const TDeviceFeatureSet&,
                                                            const std::array<std::int64_t, 4>&,
                                                            std::string&) {
    return nullptr;
}
void TCpu::SetPrescalerItemValue(std::string_view, std::string_view) {}
void TCpu::WithdrawADTimingRequest(std::string_view, TInspItem*, bool) {}
bool TCpu::SetADTiming(std::string_view, TInspItem*, double, double, double, int) {
    return false;
}
std::int32_t TCpu::GetADTimingResult(std::string_view, TInspItem*, TTimingRequest&) {
    return 0;
}

std::optional<std::vector<TMemoryDef>> TCpu::GetAddressSpace() const {
    return std::nullopt;
}
std::optional<std::vector<TMemoryDef>> TCpu::GetMemoryMap() const {
    return std::nullopt;
}

std::optional<std::vector<TMemoryDef>> TCpu::GetMemoryUsers(bool translated) const {
    const std::vector<IAddressItem*>& items = m_addressChecks.Items();
    if (items.empty()) {
        return std::nullopt;
    }
    std::vector<TMemoryDef> users;
    for (const IAddressItem* item : items) {
        const TAddressRange range = m_addressChecks.GetAddressItemRange(*item);
        TMemoryDef area;
        area.Start = translated ? range.Start : range.OwnStart;
        area.Size = (translated ? range.End : range.OwnEnd) - area.Start;
        area.Kind = FoundKindsToAreaKinds(item->FoundKinds());
        area.Description = item->OwnerBeanName();
        users.push_back(std::move(area));
    }
    std::stable_sort(users.begin(), users.end(),
                     [](const TMemoryDef& a, const TMemoryDef& b) { return a.Start < b.Start; });
    return users;
}

bool TCpu::IsDeviceUsedByOther(std::string_view name, const TComp* bean) const {
    std::vector<std::string> devices = ListOrEmpty(GetDeviceMembers(name, {}, nullptr, {}));
    devices.emplace_back(name);
    return std::any_of(devices.begin(), devices.end(), [&](const std::string& device) {
        std::uint16_t state = 0;
        const TComp* const owner = GetDeviceOwner(device, state);
        return owner != nullptr && owner != bean;
    });
}

// --- speed clocks and item readers ---------------------------------------------------------------

TVrntItem* TCpu::SpeedClockItem(TSpeedMode mode) const {
    const auto index = static_cast<std::size_t>(mode);
    return index < m_speedClockItems.size() ? m_speedClockItems[index] : nullptr;
}

std::string TCpu::GetSpeedClockText(TSpeedMode mode) const {
    const TVrntItem* const item = SpeedClockItem(mode);
    return item != nullptr ? item->getText() : std::string();
}

void TCpu::SetSpeedClockText(TSpeedMode mode, std::string_view text) {
    if (TVrntItem* const item = SpeedClockItem(mode)) {
        item->setText(text);
    }
}

void TCpu::SetCurrentSpeedFrequency(double mhz) {
    if (auto* const item = dynamic_cast<TCpuSpeedModeItem*>(SpeedClockItem(m_speedMode))) {
        item->SetFrequency(mhz);
    }
}

bool TCpu::GetBoolItemValue(std::string_view symbol) const {
    const TInspItem* const item = FindCpuItem(symbol);
    if (dynamic_cast<const TBoolItem*>(item) != nullptr ||
        dynamic_cast<const TBoolGrupItem*>(item) != nullptr) {
        return item->enablesValue();
    }
    return false;
}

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
    // TODO: prescaler items answer their value once the hardware items exist.
    const auto* const integer = dynamic_cast<const TIntgItem*>(FindCpuItem(symbol));
    return integer != nullptr ? integer->value() : 0;
}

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
    return list != nullptr ? list->count() : 0;
}

std::uint16_t TCpu::FoundKindsToAreaKinds(std::uint16_t found) {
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

// --- foreign clock users -----------------------------------------------------------------------

bool TCpu::SetForeignClockUser(std::string_view clockedDevice, std::string_view clockDevice,
                               TInspItem* item, std::int32_t secondValue, std::int32_t firstValue) {
    auto entry = m_foreignClockUsers.find(clockDevice);
    if (entry == m_foreignClockUsers.end()) {
        entry =
            m_foreignClockUsers.emplace(std::string(clockDevice), std::vector<TForeignClockUser>())
                .first;
    }
    auto& users = entry->second;
    const auto user = std::find_if(users.begin(), users.end(),
                                   [item](const TForeignClockUser& u) { return u.Item == item; });
    if (user == users.end()) {
        users.insert(users.begin(), {item, std::string(clockedDevice), firstValue, secondValue});
        return true;
    }
    user->ClockedDevice = clockedDevice;
    user->FirstValue = firstValue;
    user->SecondValue = secondValue;
    return true;
}

bool TCpu::RemoveForeignClockUser(std::string_view, std::string_view clockDevice, TInspItem* item) {
    const auto entry = m_foreignClockUsers.find(clockDevice);
    if (entry == m_foreignClockUsers.end()) {
        return true;
    }
    auto& users = entry->second;
    users.erase(std::remove_if(users.begin(), users.end(),
                               [item](const TForeignClockUser& u) { return u.Item == item; }),
                users.end());
    return true;
}

bool TCpu::IsForeignClockCompatible(std::string_view clockDevice, const TInspItem* item) const {
    const auto entry = m_foreignClockUsers.find(clockDevice);
    if (entry == m_foreignClockUsers.end()) {
        return true;
    }
    const auto& users = entry->second;
    const auto own = std::find_if(users.begin(), users.end(),
                                  [item](const TForeignClockUser& u) { return u.Item == item; });
    if (own == users.end()) {
        return true;
    }
    return std::none_of(users.begin(), users.end(), [&](const TForeignClockUser& u) {
        const bool firstDiffers =
            u.FirstValue != own->FirstValue && u.FirstValue != -1 && own->FirstValue != -1;
        const bool secondDiffers =
            u.SecondValue != own->SecondValue && u.SecondValue != 0 && own->SecondValue != 0;
        return firstDiffers || secondDiffers;
    });
}

// --- owners
// ---------------------------------------------------------------------------------------

IDeviceOwner* TCpu::OwnerOf(TComp* bean) {
    if (bean == nullptr) {
        return nullptr;
    }
    if (bean == this) {
        return &m_deviceOwner;
    }
    auto& owner = m_beanOwners[bean];
    if (owner == nullptr) {
        owner = std::make_unique<TBeanDeviceOwner>(*bean);
    }
    return owner.get();
}

TComp* TCpu::BeanOf(const IDeviceOwner* owner) const {
    if (owner == &m_deviceOwner) {
        return const_cast<TCpu*>(this);
    }
    const auto* const beanOwner = dynamic_cast<const TBeanDeviceOwner*>(owner);
    return beanOwner != nullptr ? &beanOwner->Bean() : nullptr;
}

void TCpu::AddSharedDevice(std::string_view name, TComp& bean) {
    m_sharedDevices.emplace(std::string(name), &bean);
}

// --- ICpuBean ------------------------------------------------------------------------------------

std::uint8_t TCpu::HexFormatFlags() const {
    return 0;
}

std::vector<std::string> TCpu::ReservedResources() const {
    return m_usedResources;
}

bool TCpu::IsSpeedModeEnabled(TSpeedMode mode) const {
    return mode != TSpeedMode::None && TBean::IsSpeedModeEnabled(static_cast<int>(mode));
}

bool TCpu::HasSharedDeviceEntry(std::string_view name) const {
    return m_sharedDevices.find(name) != m_sharedDevices.end();
}

std::vector<std::string> TCpu::FindDevices(const TDeviceFeatures& required,
                                           const TDeviceFeatures& forbidden, unsigned) const {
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
    return {};
}

std::vector<int> TCpu::GetDevicePinList(std::string_view name) const {
    std::vector<std::uint16_t> numbers;
    GetDevicePinNumbers(name, numbers);
    std::vector<int> pins;
    for (const std::uint16_t n : numbers) {
        if (n != 0) {
            pins.push_back(n);
        }
    }
    return pins;
}

TPrjNode* TCpu::GetDeviceOwner(std::string_view name, int& kind) const {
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
    ResourceUse(device, dynamic_cast<TComp*>(&owner));
}

std::vector<TPrjNode*> TCpu::GetResourceUserBeans(std::string_view resource,
                                                  const TPrjNode* except) const {
    std::vector<TPrjNode*> beans;
    const auto [first, last] = m_sharedDevices.equal_range(resource);
    for (auto it = first; it != last; ++it) {
        if (it->second != except) {
            beans.push_back(it->second);
        }
    }
    return beans;
}

void TCpu::RemoveSharedDeviceUser(TPrjNode& bean) {
    for (auto it = m_sharedDevices.begin(); it != m_sharedDevices.end();) {
        it = it->second == &bean ? m_sharedDevices.erase(it) : std::next(it);
    }
}

std::optional<std::vector<std::string>> TCpu::GetCdbDeviceBeans(std::string_view device) const {
    const TCdbBeanList* const beans = CdbCache().GetCdbDeviceBeans(TComp::GetTypeName(), device);
    if (beans == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> sorted = *beans;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// --- ITemplateCpu --------------------------------------------------------------------------------

std::optional<std::string> TCpu::ResolveDeviceName(std::string_view name) const {
    std::string resolved;
    ResolveDeviceName(name, resolved);
    if (resolved.empty()) {
        return std::nullopt;
    }
    return GetDeviceDefaultName(resolved);
}

std::optional<TDeviceOwnerInfo> TCpu::GetDeviceOwner(std::string_view resolvedName) const {
    std::uint16_t state = 0;
    const TComp* const owner = GetDeviceOwner(resolvedName, state);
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
    result.firstPinSide = Sides[params.Pin1Side % Sides.size()];
    result.firstPinAtEdge = params.Pin1Position == 0;
    return result;
}

std::string TCpu::GetPinName(std::uint16_t number) const {
    return GetPinName(static_cast<int>(number));
}

std::vector<std::string> TCpu::RegisterNames() const {
    std::vector<std::string> names;
    for (const std::string& line : ListOrEmpty(GetRegisterList())) {
        names.emplace_back(LineName(line));
    }
    return names;
}

} // namespace ds
