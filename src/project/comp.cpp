#include "project/comp.h"

#include "items/i_shell.h"

#include "template/compiler_desc.h"
#include "template/list_info.h"
#include "template/macro_processor.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/text_utils.h"

#include <stdexcept>

namespace ds {

ICompCatalogue::~ICompCatalogue() = default;

namespace {

constexpr std::array<TCompIdInfo, CompKindCount> CompKinds = {{
    {"MPC555", 49, "Korvan MPC555: ", true},
    {"MPC561", 49, "Korvan MPC561: ", true},
    {"MPC562", 49, "Korvan MPC562: ", true},
    {"MPC563", 49, "Korvan MPC563: ", true},
    {"MPC564", 49, "Korvan MPC564: ", true},
    {"MPC565", 49, "Korvan MPC565: ", true},
    {"MPC566", 49, "Korvan MPC566: ", true},
    {"MPC823e", 49, "Korvan MPC823e: ", true},
    {"MPC860", 49, "Korvan MPC860: ", true},
    {"MPC8260", 49, "Korvan MPC8260: ", true},
    {"MPC5554", 49, "Korvan MPC5554: ", true},
    {"Davez", 49, "Korvan Davez: ", true},
    {"DEVNEW", 8, "Bean device", true},
    {"VCC", 9, "Power supply or reference voltage", true},
    {"GND", 10, "Ground", true},
    {"NO CONNECTED", 18, "Not connected", true},
    {"ADDR-BUS", 11, "Address bus", true},
    {"DATA-BUS", 12, "Data bus", true},
    {"ADDR-DATA-BUS", 13, "Address and data bus", true},
    {"CHIP SELECT", 15, "Chip select", true},
    {"CONTROL BUS", 14, "Control bus signal", true},
    {"USER", 70, "Peripheral is allocated by non-specified device", true},
    {"OTHER", 17, "Another signal", true},
    {"@ Unsupported Bean @", 76, "This bean is not supported in this version", false},
}};

constexpr std::string_view FamilyVariantKey = "FamilyVariant";
constexpr std::string_view EndOfFamilyVariant = "EndOfFamilyVariant";
constexpr std::array<std::string_view, 3> SpeedModeNames = {"HighSpeed", "LowSpeed", "SlowSpeed"};

std::map<int, TCpuBeanFactory>& CpuBeanFactories() {
    static std::map<int, TCpuBeanFactory> factories;
    return factories;
}

} // namespace

const TCompIdInfo& CompKind(int row) {
    if (row < 0 || row >= CompKindCount) {
        throw std::runtime_error("List index out of bounds (" + std::to_string(row) + ")");
    }
    return CompKinds[static_cast<std::size_t>(row)];
}

int FindCpuModelIndex(std::string_view name) {
    for (int row = 0; row < CompKindFirstBean; ++row) {
        if (CompKinds[static_cast<std::size_t>(row)].name == name) {
            return row;
        }
    }
    return CompKindOther;
}

std::string GetCompTypeName(int row) {
    return std::string(CompKind(row).name);
}
std::string GetCompTypeDescr(int row) {
    return std::string(CompKind(row).description);
}

int GetCompTypeText(const ICompCatalogue& catalogue, std::string_view name, int& imageIndex,
                    std::string& text, bool withName) {
    int index = -1;
    std::optional<TSavedCompDescr> descr;
    const int kind = catalogue.FindCompType(name, index, descr);
    if (kind < 0 || kind >= CompClassNone) {
        throw std::runtime_error("Unknown component type");
    }
    std::string note;
    text.clear();
    if (descr) {
        text = descr->description;
        const bool isTemplate = kind == 2 || kind == 3;
        const std::string base = isTemplate ? descr->baseDevice : std::string(name);
        if (isTemplate) {
            note = "(from Bean: " + base + ")";
        }
        const std::string_view dir = (kind == 1 || kind == 3) ? "Beans\\" : "CPUs\\";
        imageIndex = Shell().GetBeanImageIndex(std::string(dir) + base + "\\", descr->iconName);
    }
    if (withName) {
        text = std::string(CompClassTexts[static_cast<std::size_t>(kind)]) + " \"" +
               std::string(name) + "\": " + text + note;
    }
    return kind;
}

TComp::TComp(int kindIndex, TKS_Sts* owner, bool bare)
    : TPrjNode(owner), m_kindIndex(static_cast<std::uint8_t>(kindIndex)),
      m_symbolLists(std::make_unique<TListTable>()) {
    TComp::AssignNewId();
    SetNodeKind(TNodeKind::Bean);
    if (bare) {
        return;
    }
    const TCompIdInfo& row = CompKind(kindIndex);
    m_typeName = row.name;
    TComp::SetIconIndex(row.icon);
    m_description = row.description;
    m_symbols.SetSorted(true);
}

TComp::~TComp() {
    // The processor must not keep running on this component's tables.
    if (Owner() != nullptr && Owner()->MacroProcessor != nullptr &&
        Owner()->MacroProcessor->PrgDefines() == &m_symbols) {
        Owner()->MacroProcessor->ClearCurrentLists();
    }
}

void TComp::AssignNewId() {
    if (Owner() == nullptr) {
        return;
    }
    m_compNumb = static_cast<std::uint32_t>(Owner()->NodeIdCounter);
    ++Owner()->NodeIdCounter;
}

bool TComp::SetDeviceName(std::string_view name) {
    Rename(name);
    return true;
}

std::string TComp::GetDisplayName() const {
    return GetDeviceName() + ":" + GetBaseTypeName();
}

bool TComp::NameTaken(std::string_view candidate) const {
    if (Owner() == nullptr) {
        return false;
    }
    // The target CPU's own devices are checked once the CPU model answers that query.
    return Owner()->SymbolNamesCS.IndexOf(candidate) >= 0;
}

void TComp::AssignUniqueName(std::string_view base) {
    if (IsConnection()) {
        SetName(m_typeName);
        return;
    }
    const std::string current = GetDeviceName();
    std::string candidate;
    for (int n = 1;; ++n) {
        candidate = std::string(base) + std::to_string(n);
        if (candidate == current || !NameTaken(candidate)) {
            break;
        }
    }
    SetName(candidate);
}

void TComp::InitNew(bool keepDeviceName) {
    SetEventModuleName("Events");
    SetSpeedModeEnabled(0, true);
    if (IsCpuBean()) {
        SetName("Cpu");
    } else if (!(keepDeviceName && !GetDeviceName().empty() && Owner() != nullptr &&
                 Owner()->Cpu != nullptr)) {
        const std::string shortcut = GetShortcut();
        const TCompilerDesc* compiler = Owner() != nullptr ? Owner()->Compiler : nullptr;
        if (!shortcut.empty()) {
            AssignUniqueName(shortcut);
        } else if (!m_typeName.empty() && compiler != nullptr) {
            AssignUniqueName(compiler->IdentifierMaxLen < m_typeName.size() + 3 ? "Bean"
                                                                                : m_typeName);
        } else {
            AssignUniqueName("Bean");
        }
    }
    for (int i = 0; i < GetEventCount(); ++i) {
        ResetEventPriority(i);
        const std::string def = GetDeviceName() + "_" + GetEventName(i);
        if (GetEventHandlerName(i) != def && Owner() != nullptr) {
            std::string name = def;
            for (int j = 0; Owner()->EventNames.IndexOf(name) >= 0; ++j) {
                name = def + std::to_string(j);
            }
            SetEventHandlerNameChecked(i, name);
        }
        m_genEvents.push_back(GetEventName(i) + "=" + std::string(1, '\x01') +
                              GetEventHandlerName(i) + "/" + GetEventPriority(i));
    }
    SetImageIndex(TNodeImage::Disabled);
}

void TComp::Rename(std::string_view newName) {
    const std::string oldName = GetDeviceName();
    if (newName == oldName || Owner() == nullptr) {
        return;
    }
    auto replace = [&](TEnglishStringList& registry) {
        const int at = registry.IndexOf(oldName);
        if (!oldName.empty() && at >= 0) {
            registry.Delete(at);
        }
        if (!newName.empty()) {
            registry.Add(newName);
        }
    };
    replace(Owner()->SymbolNamesCS);
    if (!SameText(oldName, newName) && GetEnabled()) {
        replace(Owner()->SymbolNames);
    }
    if (newName.empty()) {
        return;
    }
    for (int i = GetAllEventCount() - 1; i >= 0; --i) {
        const std::string handler = GetAllEventHandlerName(i);
        const std::string event = GetAllEventName(i);
        if (handler.empty() || handler == oldName + "_" + event || handler == oldName + event) {
            SetAllEventHandlerName(i, std::string(newName) + "_" + event);
        }
    }
}

bool TComp::SetEventHandlerName(int i, std::string_view name) {
    if (i < 0 || i >= GetEventCount()) {
        throw std::runtime_error("Event index out of range");
    }
    return SetEventHandlerNameChecked(i, name);
}

bool TComp::SetEventHandlerNameChecked(int i, std::string_view name) {
    if (SameText(name, GetEventHandlerName(i))) {
        return true;
    }
    throw std::runtime_error("Abstract error");
}

void TComp::SetAllEventHandlerName(int, std::string_view) {
    throw std::runtime_error("Abstract error");
}

void TComp::SetEnabled(bool value) {
    if (value == m_enabled) {
        return;
    }
    m_enabled = value;
    if (Owner() != nullptr && !GetDeviceName().empty()) {
        TEnglishStringList& registry = Owner()->SymbolNames;
        const int at = registry.IndexOf(GetDeviceName());
        if (value) {
            registry.Add(GetDeviceName());
        } else if (at >= 0) {
            registry.Delete(at);
        }
    }
    SetImageIndex(value ? TNodeImage::Normal : TNodeImage::Disabled);
}

void TComp::SetGenCodeMode(TGenCodeMode mode) {
    m_genCodeMode = static_cast<std::uint8_t>(mode);
    if (TPrjNode::GetImageIndex() >= TCompImage::DontWrite &&
        TPrjNode::GetImageIndex() <= TCompImage::AlwaysWrite) {
        SetImageIndex(TNodeImage::Normal);
    }
}

TGenCodeMode TComp::GetGenCodeMode() const {
    if (m_genCodeMode == 1 || m_genCodeMode == 2 ||
        (Owner() != nullptr && Owner()->OverwriteBeanDrv == 2)) {
        return static_cast<TGenCodeMode>(m_genCodeMode);
    }
    return TGenCodeMode::AlwaysWrite;
}

bool TComp::GetSmartChange(int kind) const {
    return kind >= 0 && kind < 3 && m_smartChanges[static_cast<std::size_t>(kind)];
}

void TComp::SetSmartChange(int kind, bool value) {
    if (kind < 0 || kind >= 3 || m_smartChanges[static_cast<std::size_t>(kind)] == value) {
        return;
    }
    m_smartChanges[static_cast<std::size_t>(kind)] = value;
    SetImageIndex(GetImageIndex());
}

void TComp::SetIconIndex(std::int16_t index) {
    if (index == m_iconIndex) {
        return;
    }
    m_iconIndex = index;
    m_iconName = Shell().GetBeanImageName(index);
    RedrawTreeItem();
}

std::uint8_t TComp::GetImageIndex() const {
    const std::uint8_t stored = TPrjNode::GetImageIndex();
    return stored >= TCompImage::DontWrite && stored <= TCompImage::AlwaysWrite ? TNodeImage::Normal
                                                                                : stored;
}

void TComp::SetImageIndex(std::uint8_t index) {
    if (index != TNodeImage::Normal) {
        TPrjNode::SetImageIndex(index);
        return;
    }
    switch (GetGenCodeMode()) {
    case TGenCodeMode::AlwaysWrite:
        TPrjNode::SetImageIndex(TCompImage::AlwaysWrite);
        return;
    case TGenCodeMode::DontWrite:
        TPrjNode::SetImageIndex(TCompImage::DontWrite);
        return;
    case TGenCodeMode::CheckAndWrite:
        break;
    }
    if (IsCpuBean()) {
        TPrjNode::SetImageIndex(TNodeImage::Normal);
        return;
    }
    TPrjNode::SetImageIndex(GetSmartChange(ModuleKindHeader) || GetSmartChange(ModuleKindCode)
                                ? TCompImage::UserChanged
                                : TCompImage::CheckAndWrite);
}

std::uint8_t TComp::GetShownImageIndex() const {
    const std::uint8_t stored = TPrjNode::GetImageIndex();
    if (stored < TCompImage::CheckAndWrite || stored > TCompImage::AlwaysWrite) {
        return stored;
    }
    const bool checking = Owner() != nullptr && Owner()->OverwriteBeanDrv == 2;
    return checking && !IsCpuBean() ? stored : TNodeImage::Normal;
}

bool TComp::LoadFromText(const TLines& lines, int& cursor) {
    const bool result = TPrjNode::LoadFromText(lines, cursor);
    ReadLinesField(lines, cursor, "Comment", m_comment);
    return result;
}

bool TComp::SaveToText(TLines& lines) const {
    const bool result = TPrjNode::SaveToText(lines);
    WriteLinesField(lines, "Comment", m_comment);
    return result;
}

bool TComp::WriteStateText(TLines& lines) const {
    WriteCardinalField(lines, "CompNumb", m_compNumb);
    WriteBoolField(lines, "CompEnabled", m_enabled);
    WriteStrField(lines, "GenCodeMode", GenCodeModeTexts[m_genCodeMode]);
    WriteStrField(lines, "IconName", m_iconName);
    const bool result = SaveToText(lines);
    for (auto it = m_familyVariants.rbegin(); it != m_familyVariants.rend(); ++it) {
        WriteSection(lines, FamilyVariantKey, true);
        WriteStrField(lines, FamilyVariantKey, it->first);
        lines.insert(lines.end(), it->second.begin(), it->second.end());
        WriteSection(lines, EndOfFamilyVariant, true);
    }
    return result;
}

void TComp::ReadModeKeys(const TLines& lines, int& cursor) {
    SetEnabled(ReadBoolField(lines, cursor, "CompEnabled", true));
    const std::string mode = ReadStrField(lines, cursor, "GenCodeMode", "");
    m_genCodeMode = 0;
    for (std::size_t i = 0; i < GenCodeModeTexts.size(); ++i) {
        if (GenCodeModeTexts[i] == mode) {
            m_genCodeMode = static_cast<std::uint8_t>(i);
        }
    }
    m_iconName = ReadStrFieldIfAt(lines, cursor, "IconName", m_iconName);
    const int image = Shell().GetBeanImageIndex(GetFilesDir() + GetTypeName() + "\\", m_iconName);
    if (image >= 0) {
        m_iconIndex = static_cast<std::int16_t>(image);
    }
}

bool TComp::ReadStateText(const TLines& lines, int& cursor) {
    m_compNumb = static_cast<std::uint32_t>(
        ReadNodeIdText(Owner(), static_cast<std::int32_t>(m_compNumb), lines, cursor));
    ReadModeKeys(lines, cursor);
    const bool result = LoadFromText(lines, cursor);
    ReadFamilyVariants(lines, cursor);
    return result;
}

void TComp::ReadFamilyVariants(const TLines& lines, int& cursor) {
    int probe = cursor;
    while (NextSectionName(lines, probe) == FamilyVariantKey) {
        cursor = probe;
        const std::string name = ReadStrField(lines, cursor, FamilyVariantKey, "");
        const int first = cursor;
        int depth = 0;
        int end = static_cast<int>(lines.size());
        int scan = cursor;
        while (true) {
            const std::string header = NextSectionName(lines, scan);
            if (header.empty() || header == EndSectionName) {
                end = header.empty() ? static_cast<int>(lines.size()) : scan - 1;
                break;
            }
            if (header == FamilyVariantKey) {
                ++depth;
            } else if (header == EndOfFamilyVariant) {
                if (depth == 0) {
                    end = scan - 1;
                    break;
                }
                --depth;
            }
        }
        TLines variant(lines.begin() + first, lines.begin() + end);
        // The writer puts an empty line before the closing header; it is not part of the state.
        if (!variant.empty() && variant.back().empty()) {
            variant.pop_back();
        }
        m_familyVariants[name] = std::move(variant);
        cursor = std::min(end + 1, static_cast<int>(lines.size()));
        probe = cursor;
    }
}

void TComp::SelectSymbolLists() {
    if (Owner() == nullptr || Owner()->MacroProcessor == nullptr) {
        return;
    }
    Owner()->MacroProcessor->SetPrgDefines(&m_symbols);
    Owner()->MacroProcessor->SetPrgLists(m_symbolLists.get());
}

void TComp::DefineComponentSymbols() {
    TMacroProcessor& mp = *Owner()->MacroProcessor;
    std::string type = m_typeName;
    if (!m_familySuffix.empty() && type.size() > m_familySuffix.size()) {
        type.resize(type.size() - m_familySuffix.size() - 1);
    }
    mp.Define("DeviceType", type);
    mp.Define("ModuleName", GetDeviceName());
    mp.Define("DeviceModule", GetDeviceName());
    mp.Define("ModuleUserName", GetEventModuleName());
    int active = 0;
    std::vector<std::string> modes;
    for (int mode = 0; mode < 3; ++mode) {
        const bool on = GetEnabled() && IsSpeedModeEnabled(mode);
        active += on ? 1 : 0;
        modes.emplace_back(on ? "Yes" : "No");
        mp.Define("run" + std::string(SpeedModeNames[static_cast<std::size_t>(mode)]),
                  on ? "yes" : "no");
        if (mode == 2) {
            mp.Define("runSleep", on ? "yes" : "no");
        }
    }
    mp.DefineList("runSpeedMode", std::make_unique<TListInfo>(modes));
    mp.Define("runSpeedModeNum", std::to_string(active));
    if (!m_comment.empty()) {
        // The macro language's list value: code 1, items separated by code 3, code 2.
        std::string packed(1, '\x01');
        for (std::size_t i = 0; i < m_comment.size(); ++i) {
            packed += (i > 0 ? std::string(1, '\x03') : std::string()) + m_comment[i];
        }
        mp.Define("Comment", packed + '\x02');
    }
}

void TComp::ReportGenerationMessage(int kind, std::string_view text) {
    if (m_messagesOff || Owner() == nullptr) {
        return;
    }
    if (kind == 6 || kind == 8) {
        kind = 0;
    }
    if (kind == 12) {
        return;
    }
    constexpr std::array<std::uint8_t, 4> RunBits = {0x01, 0x08, 0x02, 0x04};
    const std::uint8_t run = Owner()->RunningChangeScript;
    if (kind == 0 || kind == 1 || kind == 5) {
        m_errorFlags |= run < RunBits.size() ? RunBits[run] : 0x01;
    } else if (kind != 4 && run == 1) {
        m_errorFlags |= 0x10;
    }
    Owner()->ErrorReport().AddKindMessage(static_cast<TMessageKind>(kind), text, nullptr);
}

void TComp::ReportGenerationError(int kind, std::string_view text) {
    if (Owner() == nullptr) {
        return;
    }
    const std::uint8_t run = Owner()->RunningChangeScript;
    if (run >= 1 && run <= 3) {
        ReportGenerationMessage(kind, text);
        return;
    }
    Owner()->ErrorReport().AddOwnerMessage(
        mfGeneration | ds::KindFlag(static_cast<TMessageKind>(kind)), text, nullptr);
}

std::string TComp::EventMarker(std::string_view name) const {
    return "[{(@" + std::string(name) + std::to_string(m_compNumb) + "@MT})]";
}

void RegisterCpuBeanFactory(int row, TCpuBeanFactory factory) {
    CpuBeanFactories()[row] = std::move(factory);
}

void ClearCpuBeanFactories() {
    CpuBeanFactories().clear();
}

std::unique_ptr<TComp> CreateCpuBean(int row, bool noEvaluation, int initMode, TKS_Sts* owner) {
    if (row < 0 || row >= CompKindFirstBean) {
        return nullptr;
    }
    const auto found = CpuBeanFactories().find(row);
    if (found == CpuBeanFactories().end()) {
        return nullptr;
    }
    try {
        std::unique_ptr<TComp> bean = found->second(row, initMode == 0, owner);
        if (bean == nullptr) {
            return nullptr;
        }
        (void)noEvaluation;
        if (initMode != 0) {
            bean->InitNew(false);
        }
        return bean;
    } catch (const std::exception&) {
        // A CPU bean that cannot be made leaves none; the caller shows that no CPU was added.
        return nullptr;
    }
}

} // namespace ds
