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

// Indexes of the number formats "DEC" and "HEX".
static constexpr std::uint8_t DecFormatIndex = 0;
static constexpr std::uint8_t HexFormatIndex = 1;

namespace {

constexpr std::array<std::string_view, 3> CpuSpeedModeNames = {"High", "Low", "Slow"};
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

void TCpu::TakeDatabaseValues(const TVariantValues& values) {
    for (const auto& [field, value] :
         {std::pair{&m_cpuProducer, &values.Producer}, std::pair{&m_cpuFamily, &values.Family},
          std::pair{&m_cpuSubFamily, &values.SubFamily}}) {
        if (!value->empty()) {
            *field = *value;
        }
    }
    m_cpuDbValues = values.CpuSpecials.value_or(std::vector<std::string>());
    InvalidateSymbols();
}

TMemorySizes TCpu::MemorySizes() const {
    TMemorySizes sizes{};
    GetMemorySizes(sizes);
    return sizes;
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

std::string TCpu::GetDisplayName() const {
    return GetDeviceName() + ":" + GetVariantName();
}

std::string TCpu::GetTreeText() const {
    return GetDisplayName();
}

bool TCpu::CanEvaluate() const {
    return TBean::CanEvaluate() && GetEnabled();
}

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
        } else if (StartsText(ManualVersion, name)) {
            // The last character is the closing parenthesis; a bare opening gives no revision.
            const std::size_t length = name.size() - ManualVersion.size();
            m_manualVersion = name.substr(ManualVersion.size(), length > 0 ? length - 1 : 0);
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

bool TCpu::CheckPullResistor(std::string_view, int pullKind, std::string& message,
                             const TDeviceFeatureSet& features) const {
    message = "Port/pin does not support selected pull resistor";
    return PinRules().ResolvePullMode(pullKind, features) != 5;
}

bool TCpu::CheckPinEdge(std::string_view, int edgeKind, std::string& message,
                        const TDeviceFeatureSet& features) const {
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
    bool unused = false;
    const TPassGuard releasing(Owner() != nullptr ? Owner()->ReleasingAllResources : unused);
    ClearForeignClockUsers();
    m_priorityUsers.ClearPriorityUsers();
    for (const auto& [name, bean] : m_sharedDevices) {
        if (ISharedResourceItem* const shared = SharedItemOf(name)) {
            shared->ClearUsers();
        }
    }
}

void TCpu::ResourceUse(std::string_view name, TComp*) {
    if (!m_resourceItems.empty()) {
        std::vector<std::string> names =
            ListOrEmpty(GetDeviceMembers(name, Keyword("ISPIN"), nullptr, {}));
        names.emplace_back(name);
        RecheckResourceItems(names, true);
    }
    ProjectResourcesChanged(name);
}

void TCpu::ResourceRelease(std::string_view name) {
    RecheckResourceItems({std::string(name)}, false);
    ProjectResourcesChanged(name);
}

void TCpu::RecheckResourceItems(const std::vector<std::string>& names, bool onlyInError) {
    // A check may register or drop items, so the walk goes over a copy.
    const std::vector<TInspItem*> items = m_resourceItems;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TInspItem* const item = *it;
        if (std::find(m_resourceItems.begin(), m_resourceItems.end(), item) ==
            m_resourceItems.end()) {
            continue;
        }
        if (onlyInError && !item->hasError()) {
            continue;
        }
        const std::string text = item->getText();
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
        if (TBean* const bean = checkBeans ? TBean::GetItemBean(item) : nullptr) {
            bean->Check(true, nullptr);
        }
    }
}

void TCpu::ProjectResourcesChanged(std::string_view name) {
    CpuProject().UpdateResourceUsers(*this, name);
    if (IProjectTree* const tree = ProjectTreeOf(Owner())) {
        tree->RequestRefresh(false);
    }
}

void TCpu::NameBuild() {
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
        const std::vector<std::string> pins =
            ListOrEmpty(FindDevices(Keyword("ISPIN") + Keyword(keyword), {}, nullptr));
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
    direction = settings.Direction == 1 ? 1 : 0;
    return init;
}

void TCpu::UseBeanResource(TInspItem* ownerItem, std::string_view name) {
    ResourceUse(name, TBean::GetItemBean(ownerItem));
    RecheckPortItems(name, true);
}

void TCpu::ReleaseBeanResource(std::string_view name, bool) {
    ResourceRelease(name);
    RecheckPortItems(name, false);
}

bool TCpu::CheckInterruptPriority(const IPriorityUserItem* item, std::string_view interrupt,
                                  std::string& message) const {
    message = m_priorityUsers.CheckInterruptPriority(item, interrupt);
    return message.empty();
}

void TCpu::ResourceUseEx(TComp* bean, std::string_view name, int, int, int) {
    ResourceUse(name, bean);
}
void TCpu::ResourceReleaseEx(std::string_view name, int) {
    ResourceRelease(name);
}
void TCpu::GetTimingSource(std::string_view name, std::string& source, bool& shared) const {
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

std::vector<std::string> TCpu::GetEventPriorityList(const std::vector<TPriorityRange>& ranges,
                                                    unsigned options) {
    return PinRules().GetEventPriorityList(ranges, (options & PriorityListSameAsInterrupt) != 0);
}
std::vector<std::string> TCpu::GetPriorityList(const std::vector<TPriorityRange>& ranges,
                                               unsigned options) {
    return PinRules().GetPriorityList(ranges, (options & PriorityListSameAsInterrupt) != 0,
                                      (options & PriorityListDisabled) != 0);
}

void TCpu::UseCounterChannels(std::string_view name, TComp* owner, bool, bool) {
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
            if (std::find(devices.begin(), devices.end(), device) == devices.end()) {
                devices.push_back(std::move(device));
            }
        }
    }
    if (dynamic_cast<TBean*>(owner) == nullptr) {
        return;
    }
    for (const std::string& device : devices) {
        std::uint16_t state = 0;
        auto* const other = dynamic_cast<TBean*>(GetDeviceOwner(device, state));
        if (other != nullptr && other != owner) {
            other->InvalidateSymbols();
        }
    }
}

std::optional<std::vector<TMemoryDef>> TCpu::GetAddressSpace() const {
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
        const std::string suffix = std::to_string(n);
        blocks.push_back({GetPrescalerItemValue("MemAddr" + suffix),
                          GetPrescalerItemValue("MemSize" + suffix),
                          GetBoolItemValue("MemType" + suffix)});
    }
    const std::vector<std::string> errors = m_addressChecks.AddExternalMemoryBlocks(map, blocks);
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
    return m_compilerProperties != nullptr && item.getRootList() == m_compilerProperties.get();
}

void TCpu::ShowMemoryUser(std::int64_t address, std::uint16_t kind) {
    auto* const item = dynamic_cast<TInspItem*>(m_addressChecks.FindMemoryUser(address, kind));
    if (item == nullptr) {
        return;
    }
    const bool buildOption = HoldsCompilerItem(*item);
    TBean* const bean = buildOption ? this : TBean::GetItemBean(item);
    if (bean == nullptr) {
        return;
    }
    IInspectorWindow& inspector = InspectorWindow();
    inspector.InspectComponent(*bean);
    for (TInspItem* parent = item->parentItem(); parent != nullptr; parent = parent->parentItem()) {
        if (auto* const group = dynamic_cast<TGrupItem*>(parent);
            group != nullptr && group->expanded() == TExpanded::expNO) {
            group->setExpanded(TExpanded::expYES);
        }
    }
    inspector.SelectTab(buildOption ? "&Build options" : "&Properties");
    inspector.SelectItem(*item);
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
    const TInspItem* const item = FindCpuItem(symbol);
    if (const auto* const prescaler = dynamic_cast<const IPrescalerItem*>(item)) {
        return prescaler->GetPrescalerValue();
    }
    const auto* const integer = dynamic_cast<const TIntgItem*>(item);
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

// --- shared devices and resource users ------------------------------------------------------

TComp* TCpu::GetSharedDeviceBean(std::size_t index) const {
    return index < m_sharedDevices.size() ? m_sharedDevices[index].second : nullptr;
}

void TCpu::AddSharedDeviceUser(TComp& bean) {
    const bool present = std::any_of(m_sharedDevices.begin(), m_sharedDevices.end(),
                                     [&bean](const auto& entry) { return entry.second == &bean; });
    const auto* const asBean = dynamic_cast<const TBean*>(&bean);
    if (present || (asBean != nullptr && asBean->Destroying())) {
        return;
    }
    std::string name = bean.GetDeviceName();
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
            return component != nullptr && e.second == component;
        });
    if (entry == m_sharedDevices.end()) {
        return;
    }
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
    if (bean == nullptr || bean->PropertyList() == nullptr) {
        return nullptr;
    }
    std::vector<TInspItem*> items;
    bean->PropertyList()->CollectItems(items, true);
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
        if (item == except || !item->isEnabled() || item->getText() != resource) {
            continue;
        }
        TBean* const bean = TBean::GetItemBean(item);
        if (bean != nullptr && bean->GetEnabled() &&
            std::find(beans.begin(), beans.end(), bean) == beans.end()) {
            beans.push_back(bean);
        }
    }
    return beans;
}

TComp* TCpu::FindResourceUser(std::string_view name, bool withClosure) const {
    if (Owner() != nullptr && Owner()->ReleasingAllResources) {
        return nullptr;
    }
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
            return users.front();
        }
    }
    return nullptr;
}

std::vector<TComp*> TCpu::FindResourceUsers(std::string_view name) const {
    if (Owner() != nullptr && Owner()->ReleasingAllResources) {
        return {};
    }
    // As for one user: the project knows the devices taken without sharing, the registry the
    // shared holders it may not know.
    std::vector<TComp*> users = BeanProject().FindResourceUsers({std::string(name)});
    for (TComp* const bean : GetResourceUserBeans(name, static_cast<const TInspItem*>(nullptr))) {
        if (std::find(users.begin(), users.end(), bean) == users.end()) {
            users.push_back(bean);
        }
    }
    return users;
}

bool TCpu::HasFreeDeviceInEachGroup(std::string_view specification) const {
    const auto split = [](std::string_view text, char separator) {
        std::vector<std::string_view> parts;
        for (std::size_t start = 0;;) {
            const std::size_t end = text.find(separator, start);
            parts.push_back(text.substr(start, end - start));
            if (end == std::string_view::npos) {
                return parts;
            }
            start = end + 1;
        }
    };
    const auto isFree = [this](std::string_view name) {
        std::string resolved;
        ResolveDeviceName(name, resolved);
        std::uint16_t state = 0;
        return GetDeviceOwner(resolved, state) == nullptr && state == 0;
    };
    const std::vector<std::string_view> groups = split(specification, ';');
    return std::all_of(groups.rbegin(), groups.rend(), [&](std::string_view group) {
        const std::vector<std::string_view> names = split(group, ',');
        return std::any_of(names.rbegin(), names.rend(), isFree);
    });
}

std::uint16_t TCpu::GetPackageButtonIndex(std::string_view name) const {
    const std::optional<std::vector<std::string>> buttons = CpuWindows().PackageButtonNames();
    if (name.empty() || !buttons.has_value()) {
        return 0;
    }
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
        std::vector<std::string> names = SpecialNames(ListOrEmpty(GetDeviceSpecials(name)));
        std::sort(names.begin(), names.end());
        entry = m_specialNames.emplace(std::string(name), std::move(names)).first;
    }
    return entry->second;
}

// --- ICpuBean ------------------------------------------------------------------------------------

// The flags are the bits 0..3 of the four number formats, in their order.
std::uint8_t TCpu::HexFormatFlags() const {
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
    return mode != TSpeedMode::None && TBean::IsSpeedModeEnabled(static_cast<int>(mode));
}

bool TCpu::HasSharedDeviceEntry(std::string_view name) const {
    return std::any_of(m_sharedDevices.begin(), m_sharedDevices.end(),
                       [name](const auto& e) { return SameText(e.first, name); });
}

void TCpu::BindToStatus(bool bound) {
    if (Owner() == nullptr) {
        return;
    }
    if (bound) {
        Owner()->Cpu = this;
    } else if (Owner()->Cpu == this) {
        Owner()->Cpu = nullptr;
    }
}

std::vector<TPrjNode*> TCpu::SharedTimingOwners() const {
    // The beans of the shared devices own the shared timing.
    std::vector<TPrjNode*> owners;
    for (const auto& entry : m_sharedDevices) {
        if (entry.second != nullptr) {
            owners.push_back(entry.second);
        }
    }
    return owners;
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
    for (TComp* const bean :
         GetResourceUserBeans(resource, static_cast<const TInspItem*>(nullptr))) {
        if (bean != except) {
            beans.push_back(bean);
        }
    }
    return beans;
}

void TCpu::RemoveSharedDeviceUser(TPrjNode& bean) {
    const auto entry = std::find_if(m_sharedDevices.begin(), m_sharedDevices.end(),
                                    [&bean](const auto& e) { return e.second == &bean; });
    if (entry == m_sharedDevices.end()) {
        return;
    }
    m_sharedDevices.erase(entry);
    if (Owner() != nullptr) {
        CpuProject().UpdateBeans(*this);
    }
}

std::optional<std::vector<TAllocEntry>> TCpu::GetCdbDeviceBeans(std::string_view device) const {
    const TCdbBeanList* const beans = CdbCache().GetCdbDeviceBeans(TComp::GetTypeName(), device);
    if (beans == nullptr) {
        return std::nullopt;
    }
    std::vector<TAllocEntry> sorted = *beans;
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
