/*
 * Gives project components their number, name, pictures, stored state and macro symbols, and makes
 * CPU beans through registered factories. The constructor draws a number and fills in the kind's
 * defaults; InitNew then chooses the name, and the event handlers' names are derived from it.
 * Names, the node counter, the macro processor and the running script's kind live in the TKS_Sts
 * record shared through Owner(), so renaming or enabling a component has to keep the registries
 * there in step. State goes out and comes back in one fixed order: number, enabled flag, mode,
 * icon, the component's own body, then the family variants.
 */
#include "project/comp.h"

#include "project/driver_run_record.h"
#include "project/i_bean_project.h"
#include "project/i_cpu_bean.h"

#include "items/i_shell.h"

#include "template/compiler_desc.h"
#include "template/list_info.h"
#include "template/macro_processor.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/error_display_suspension.h"
#include "foundation/ks_sts.h"
#include "foundation/line_pattern.h"
#include "foundation/message_box.h"
#include "foundation/strings_storage.h"
#include "foundation/text_utils.h"

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace ds {

ICompCatalogue::~ICompCatalogue() = default;

namespace {

// A row's position is its kind index, and the constants that mark the first bean row and the
// "other" row count on this order. A row inserted or moved shifts them. A missing row would
// compile and leave an empty one at the end, so CompKindCount has to change with the table.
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

// The same word names the section and, inside it, the key that holds the variant's name.
constexpr std::string_view FamilyVariantKey = "FamilyVariant";
constexpr std::string_view EndOfFamilyVariant = "EndOfFamilyVariant";
constexpr std::string_view FamilyVariantSettings = "FamilyVariantSettings";
// Indexed by speed mode 0 to 2; DefineComponentSymbols puts "run" before them, so mode 1 gives
// "runLowSpeed".
constexpr std::array<std::string_view, 3> CompSpeedModeNames = {"HighSpeed", "LowSpeed",
                                                                "SlowSpeed"};

std::map<int, TCpuBeanFactory>& CpuBeanFactories() {
    // Created on the first call, so a factory can be registered while other static objects are
    // still being built.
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

// Compares exactly and looks at the rows before CompKindFirstBean. An unknown name gives
// CompKindOther, not an error.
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

namespace {

// Used until a catalogue is registered: it knows no type, which GetCompTypeText turns into an
// exception.
class TEmptyCompCatalogue final : public ICompCatalogue {
public:
    [[nodiscard]] int FindCompType(std::string_view, int& index,
                                   std::optional<TCompTypeInfo>& descr) const override {
        index = -1;
        descr.reset();
        return CompClassNone;
    }
};

const ICompCatalogue*& RegisteredCompCatalogue() {
    static const ICompCatalogue* catalogue = nullptr;
    return catalogue;
}

} // namespace

const ICompCatalogue& CompCatalogue() {
    static const TEmptyCompCatalogue empty;
    const ICompCatalogue* registered = RegisteredCompCatalogue();
    return registered != nullptr ? *registered : empty;
}

// The catalogue is not owned and has to live while it is registered. Null brings the empty one
// back.
void SetCompCatalogue(const ICompCatalogue* catalogue) {
    RegisteredCompCatalogue() = catalogue;
}

int GetCompTypeText(std::string_view name, int& imageIndex, std::string& text, bool withName) {
    return GetCompTypeText(CompCatalogue(), name, imageIndex, text, withName);
}

int GetCompTypeText(const ICompCatalogue& catalogue, std::string_view name, int& imageIndex,
                    std::string& text, bool withName) {
    int index = -1;
    std::optional<TCompTypeInfo> descr;
    const int kind = catalogue.FindCompType(name, index, descr);
    // The check comes before kind is used as an index into CompClassTexts.
    if (kind < 0 || kind >= CompClassNone) {
        throw std::runtime_error("Unknown component type");
    }
    std::string note;
    text.clear();
    // Without a description the text is empty and imageIndex keeps the caller's value.
    if (descr) {
        text = descr->description;
        const bool isTemplate = kind == CompClassCpuTemplate || kind == CompClassBeanTemplate;
        // A template has no icon folder of its own and uses that of the bean it is based on: a
        // bean template "Fast" of base "Timer" looks in "Beans\Timer\". A plain bean "Timer" uses
        // its own name and gets the same folder.
        const std::string base = isTemplate ? descr->baseDevice : std::string(name);
        if (isTemplate) {
            note = "(from Bean: " + base + ")";
        }
        const std::string_view dir =
            (kind == CompClassBean || kind == CompClassBeanTemplate) ? "Beans\\" : "CPUs\\";
        imageIndex = Shell().GetBeanImageIndex(std::string(dir) + base + "\\", descr->iconName);
    }
    // The note about the base bean appears just in this long form; without withName the caller
    // gets the bare description.
    if (withName) {
        text = std::string(CompClassTexts[static_cast<std::size_t>(kind)]) + " \"" +
               std::string(name) + "\": " + text + note;
    }
    return kind;
}

// A bare component gets its number and node kind and nothing more: no type name, icon or
// description, and its symbol table is not set to sorted. For the others an out-of-range kind
// index makes CompKind throw.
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

// Takes the counter's value and moves the counter on, so the counter holds the next free number.
// Without an owner the number stays as it was.
void TComp::AssignNewId() {
    if (Owner() == nullptr) {
        return;
    }
    m_compNumb = static_cast<std::uint32_t>(Owner()->NodeIdCounter);
    ++Owner()->NodeIdCounter;
}

// Takes over a number from a saved state without wasting the one drawn at construction. If 7 was
// the last number handed out, the counter stands at 8: storing 3 moves it back to 7 and leaves it
// there, while storing 12 moves it back to 7 and then on to 13. If other nodes drew numbers since,
// nothing is given back. Zero counts as no stored number.
void TComp::SetStoredCompNumb(std::uint32_t number) {
    if (number == 0 || number == m_compNumb) {
        return;
    }
    if (Owner() != nullptr && Owner()->NodeIdCounter == static_cast<std::int32_t>(m_compNumb) + 1) {
        --Owner()->NodeIdCounter;
    }
    m_compNumb = number;
    // The comparison is made in 64 bits, since the number is unsigned and the counter signed.
    if (Owner() != nullptr && static_cast<std::int64_t>(number) >= Owner()->NodeIdCounter) {
        Owner()->NodeIdCounter = static_cast<std::int32_t>(number) + 1;
    }
}

bool TComp::SetDeviceName(std::string_view name) {
    Rename(name);
    return true;
}

std::string TComp::GetDisplayName() const {
    return GetDeviceName() + ":" + GetBaseTypeName();
}

// A character counts as a letter when its upper and lower forms differ. The length stays the same:
// "My-Bean 2" becomes "My_Bean_2". A leading digit is kept, so the result can still start with
// one.
std::string MakeCompIdentifier(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        const bool keep = (c >= '0' && c <= '9') || AsciiUpper(c) != AsciiLower(c);
        if (!keep) {
            c = '_';
        }
    }
    return result;
}

bool TComp::NameTaken(std::string_view candidate) const {
    // Rename enters names here whether or not the component is enabled, so a disabled bean's name
    // counts as taken too.
    if (Owner() != nullptr && Owner()->SymbolNamesCS.IndexOf(candidate) >= 0) {
        return true;
    }
    // A bean named like a peripheral of the target CPU would clash in the generated code.
    const ICpuBean* const cpu = BeanProject().TargetCpu();
    return cpu != nullptr && cpu->IsDevice(candidate);
}

void TComp::AssignUniqueName(std::string_view base) {
    // Connections carry their type name without a number, so several of them may share one name.
    if (IsConnection()) {
        SetName(m_typeName);
        return;
    }
    // Inherited beans of a loaded or pasted project get their names once all beans are there.
    if (base == "Inhr" && Owner() != nullptr && (Owner()->LoadingBeans || Owner()->PastingBeans)) {
        SetName("$_Inhr");
        return;
    }
    const std::string current = GetDeviceName();
    std::string candidate;
    for (int n = 1;; ++n) {
        candidate = std::string(base) + std::to_string(n);
        // The component's present name is accepted although it is registered, because the entry is
        // its own. A bean named "Timer2" keeps that name if "Timer1" is taken, but moves to
        // "Timer1" if that is free.
        if (candidate == current || !NameTaken(candidate)) {
            break;
        }
    }
    SetName(candidate);
}

// A name is kept only if it is a device of the target CPU, so without a target CPU a new name is
// chosen.
bool TComp::KeepsDeviceName(bool keepDeviceName) const {
    if (!keepDeviceName || GetDeviceName().empty()) {
        return false;
    }
    const ICpuBean* const cpu = BeanProject().TargetCpu();
    return cpu != nullptr && cpu->IsDevice(GetDeviceName());
}

// The order matters: the handler names are built from the component's name, and the
// generated-event lines from the handler names.
void TComp::InitNew(bool keepDeviceName) {
    SetEventModuleName("Events");
    SetSpeedModeEnabled(0, true);
    if (IsCpuBean()) {
        SetName("Cpu");
    } else if (!KeepsDeviceName(keepDeviceName)) {
        const std::string shortcut = GetShortcut();
        const TCompilerDesc* compiler = Owner() != nullptr ? Owner()->Compiler : nullptr;
        if (!shortcut.empty()) {
            AssignUniqueName(shortcut);
        } else if (!m_typeName.empty() && compiler != nullptr) {
            // Three characters are reserved for the number. With a limit of 8 the type "Timer" (5
            // + 3) still fits and gives "Timer1", while a type of six letters needs 9 and falls
            // back to "Bean".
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
            // The suffix starts at 0: if "Timer1_OnEnd" is registered the next tries are
            // "Timer1_OnEnd0" and "Timer1_OnEnd1".
            for (int j = 0; Owner()->EventNames.IndexOf(name) >= 0; ++j) {
                name = def + std::to_string(j);
            }
            SetEventHandlerNameChecked(i, name);
        }
        // The handler's name is read back from the component, so the line holds what was really
        // stored. Its form is event, "=", code 1, handler, "/", priority.
        m_genEvents.push_back(GetEventName(i) + "=" + std::string(1, '\x01') +
                              GetEventHandlerName(i) + "/" + GetEventPriority(i));
    }
    SetImageIndex(TNodeImage::Disabled);
}

// Updates what depends on the name and does not store the name itself. It has to run while
// GetDeviceName still returns the old name, or it sees no change and leaves at once.
void TComp::Rename(std::string_view newName) {
    const std::string oldName = GetDeviceName();
    if (newName == oldName || Owner() == nullptr) {
        return;
    }
    // An empty old name has no entry to remove and an empty new one gets none, so this serves
    // first naming and clearing as well.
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
    // SymbolNames holds the names of enabled components, so a disabled one is entered later by
    // SetEnabled. A change that SameText does not see leaves the entry as it is.
    if (!SameText(oldName, newName) && GetEnabled()) {
        replace(Owner()->SymbolNames);
    }
    if (!newName.empty()) {
        for (int i = GetAllEventCount() - 1; i >= 0; --i) {
            const std::string handler = GetAllEventHandlerName(i);
            const std::string event = GetAllEventName(i);
            // Handlers that are empty or still follow the old name move along: with "Timer1"
            // renamed to "Clock", "Timer1_OnEnd" and "Timer1OnEnd" both become "Clock_OnEnd". A
            // handler with a name of the user's own is left alone.
            if (handler.empty() || handler == oldName + "_" + event || handler == oldName + event) {
                SetAllEventHandlerName(i, std::string(newName) + "_" + event);
            }
        }
    }
    // Beans and modules of either name are checked again and links follow the new name.
    BeanProject().NodeRenamed(this, oldName, newName);
}

bool TComp::SetEventHandlerName(int i, std::string_view name) {
    if (i < 0 || i >= GetEventCount()) {
        throw std::runtime_error("Event index out of range");
    }
    return SetEventHandlerNameChecked(i, name);
}

// The base can confirm a handler's name but not change it: a name SameText finds equal passes and
// another one throws. A component whose handlers can be renamed has to supply its own version.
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
    // A component without a name has nothing to register yet; Rename enters it when it gets one
    // while enabled.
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
    // The stored picture is asked for directly, because TComp's own GetImageIndex reports these
    // values as Normal. Setting Normal makes SetImageIndex choose the picture of the new mode; a
    // picture outside the range, such as one for another state, stays.
    if (TPrjNode::GetImageIndex() >= TCompImage::DontWrite &&
        TPrjNode::GetImageIndex() <= TCompImage::AlwaysWrite) {
        SetImageIndex(TNodeImage::Normal);
    }
}

const std::vector<std::string>& TComp::DependencyTypes() const {
    // Static, because the caller gets a reference that has to outlive the call.
    static const std::vector<std::string> none;
    return none;
}

// Stored modes 1 and 2 count as they are. Mode 0 counts when the project's OverwriteBeanDrv is 2;
// otherwise, or without an owner, it turns into AlwaysWrite.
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
    // Looks like it sets the same value, but a picture reported as Normal is chosen anew from the
    // flag just changed. Other pictures are stored back unchanged.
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

// Normal is a request, not a value: it is replaced by the picture of the effective mode. In
// CheckAndWrite a CPU bean keeps the plain picture, and other components show whether the header
// or code module has its smart-change flag set.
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
    // The mode pictures mean something to the user when modules are checked before writing, so
    // otherwise, and for a CPU bean, the plain picture is shown while the stored one is kept.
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

bool TComp::LoadFromStorage(TAbstractStorage& storage) {
    const bool result = TPrjNode::LoadFromStorage(storage);
    storage.ReadLines("Comment", m_comment);
    return result;
}

bool TComp::SaveToStorage(TAbstractStorage& storage) const {
    const bool result = TPrjNode::SaveToStorage(storage);
    storage.WriteLines("Comment", m_comment);
    return result;
}

// The keys stand in the order ReadStateStorage asks for them; a new key has to be put in the same
// place in both, and in the text pair WriteStateText and ReadStateText.
bool TComp::WriteStateStorage(TAbstractStorage& storage) const {
    storage.WriteCardinal("CompNumb", m_compNumb);
    storage.WriteBool("CompEnabled", m_enabled);
    storage.WriteString("GenCodeMode", GenCodeModeTexts[m_genCodeMode]);
    storage.WriteString("IconName", m_iconName);
    const bool result = SaveToStorage(storage);
    const bool text = dynamic_cast<const TStringsStorage*>(&storage) != nullptr;
    for (auto it = m_familyVariants.rbegin(); it != m_familyVariants.rend(); ++it) {
        storage.BeginSection(FamilyVariantKey, true);
        storage.WriteString(FamilyVariantKey, it->first);
        // In the text form the variant's lines go in as they are, nested sections included, and
        // the reader finds the end by counting headers. The structured form stores them as one
        // value.
        if (text) {
            TLines& out = storage.GetLines();
            out.insert(out.end(), it->second.begin(), it->second.end());
        } else {
            storage.WriteLines(FamilyVariantSettings, it->second);
        }
        // The text form closes the block with its own header, the structured form ends it.
        storage.EndSection(EndOfFamilyVariant, FamilyVariantKey, true);
    }
    return result;
}

bool TComp::ReadStateStorage(TAbstractStorage& storage) {
    m_compNumb = static_cast<std::uint32_t>(
        ReadNodeIdStorage(Owner(), static_cast<std::int32_t>(m_compNumb), storage));
    // Goes through the setter, not the field, so the name registry and the picture follow the
    // loaded flag.
    SetEnabled(storage.ReadBool("CompEnabled", true));
    ApplyModeText(storage.ReadString("GenCodeMode", ""));
    // The present name is passed as the fallback for a state that has no icon key here.
    m_iconName = storage.ReadStringIfAt("IconName", m_iconName);
    ApplyIconName();
    const bool result = LoadFromStorage(storage);
    ReadFamilyVariantsStorage(storage);
    return result;
}

void TComp::ReadFamilyVariantsStorage(TAbstractStorage& storage) {
    const bool text = dynamic_cast<const TStringsStorage*>(&storage) != nullptr;
    while (true) {
        const std::int32_t before = storage.GetPosition();
        if (!storage.IsSectionAt() || storage.ReadSectionName() != FamilyVariantKey) {
            // The section belongs to someone else, so the position goes back to before its header
            // and the next reader finds it.
            storage.SetPosition(before);
            return;
        }
        const std::string name = storage.ReadString(FamilyVariantKey, "");
        // Structured storage, and text that holds the settings key, give the variant as one value.
        // A variant without a name is read and dropped, which still moves the position past it.
        if (storage.IsValueAt(FamilyVariantSettings) || !text) {
            TLines variant;
            storage.ReadLines(FamilyVariantSettings, variant);
            (void)storage.SkipToSectionEnd(EndOfFamilyVariant, FamilyVariantKey);
            if (!name.empty()) {
                m_familyVariants[name] = std::move(variant);
            }
            continue;
        }
        // The text form keeps the variant's lines as they are, up to its matching end header.
        int cursor = storage.GetPosition();
        TLines variant = VariantLinesUntilEnd(storage.GetLines(), cursor);
        storage.SetPosition(cursor);
        if (!name.empty()) {
            m_familyVariants[name] = std::move(variant);
        }
    }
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

// The mode texts are stored by index, so their order in GenCodeModeTexts sets the mode numbers. A
// text not found there gives mode 0.
void TComp::ApplyModeText(std::string_view mode) {
    m_genCodeMode = 0;
    for (std::size_t i = 0; i < GenCodeModeTexts.size(); ++i) {
        if (GenCodeModeTexts[i] == mode) {
            m_genCodeMode = static_cast<std::uint8_t>(i);
        }
    }
}

void TComp::SetIconName(std::string_view name) {
    m_iconName = name;
    ApplyIconName();
}

void TComp::ApplyIconName() {
    const int image = Shell().GetBeanImageIndex(GetFilesDir() + GetTypeName() + "\\", m_iconName);
    // A name the shell does not know leaves the old image index in place, while m_iconName keeps
    // the unknown name and is written back on saving.
    if (image >= 0) {
        m_iconIndex = static_cast<std::int16_t>(image);
    }
}

// The keys are read through one shared cursor, in the order WriteStateText writes them.
void TComp::ReadModeKeys(const TLines& lines, int& cursor) {
    SetEnabled(ReadBoolField(lines, cursor, "CompEnabled", true));
    ApplyModeText(ReadStrField(lines, cursor, "GenCodeMode", ""));
    m_iconName = ReadStrFieldIfAt(lines, cursor, "IconName", m_iconName);
    ApplyIconName();
}

bool TComp::ReadStateText(const TLines& lines, int& cursor) {
    m_compNumb = static_cast<std::uint32_t>(
        ReadNodeIdText(Owner(), static_cast<std::int32_t>(m_compNumb), lines, cursor));
    ReadModeKeys(lines, cursor);
    const bool result = LoadFromText(lines, cursor);
    ReadFamilyVariants(lines, cursor);
    return result;
}

TLines TComp::VariantLinesUntilEnd(const TLines& lines, int& cursor) {
    const int first = cursor;
    int depth = 0;
    int end = static_cast<int>(lines.size());
    int scan = cursor;
    while (true) {
        const std::string header = NextSectionName(lines, scan);
        if (header.empty() || header == EndSectionName) {
            // NextSectionName leaves scan just after the header it found, so the header itself is
            // at scan - 1. When no header is left, the variant runs to the end of the text.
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
    // The limit matters when no closing header was found: end is then the line count, and one more
    // would point past the text.
    cursor = std::min(end + 1, static_cast<int>(lines.size()));
    return variant;
}

void TComp::ReadFamilyVariants(const TLines& lines, int& cursor) {
    // The probe looks ahead. The cursor takes over its place only after a match, so a following
    // section of another kind is still unread for the caller.
    int probe = cursor;
    while (NextSectionName(lines, probe) == FamilyVariantKey) {
        cursor = probe;
        const std::string name = ReadStrField(lines, cursor, FamilyVariantKey, "");
        m_familyVariants[name] = VariantLinesUntilEnd(lines, cursor);
        probe = cursor;
    }
}

// A mode counts when the component is enabled, has the mode itself and the target CPU has it too.
// Without a target CPU the component's own setting decides.
bool TComp::IsActiveInSpeedMode(int mode) const {
    if (!GetEnabled() || !IsSpeedModeEnabled(mode)) {
        return false;
    }
    const ICpuBean* const cpu = BeanProject().TargetCpu();
    return cpu == nullptr || cpu->IsSpeedModeEnabled(static_cast<TSpeedMode>(mode));
}

bool TComp::IsActive() const {
    return GetEnabled() &&
           (IsActiveInSpeedMode(0) || IsActiveInSpeedMode(1) || IsActiveInSpeedMode(2));
}

// Asks the CPU once for its three modes, so that IsActiveUnder can test many components against
// the result. For the same CPU state both ways agree with IsActive.
std::array<bool, 3> TComp::TargetSpeedModes() {
    const ICpuBean* const cpu = BeanProject().TargetCpu();
    std::array<bool, 3> modes{};
    for (std::size_t mode = 0; mode < modes.size(); ++mode) {
        modes[mode] = cpu == nullptr || cpu->IsSpeedModeEnabled(static_cast<TSpeedMode>(mode));
    }
    return modes;
}

bool TComp::IsActiveUnder(const std::array<bool, 3>& cpuModes) const {
    if (!GetEnabled()) {
        return false;
    }
    for (std::size_t mode = 0; mode < cpuModes.size(); ++mode) {
        if (cpuModes[mode] && IsSpeedModeEnabled(static_cast<int>(mode))) {
            return true;
        }
    }
    return false;
}

std::string TComp::GetMethodHint(int i) const {
    std::string hint = GetMethodDeclaration(i);
    ExpandNameTemplate(hint, "", GetUserMethodName(i), GetDeviceName());
    return hint;
}

std::string TComp::GetEventHint(int i) const {
    std::string hint = GetEventDeclaration(i);
    ExpandNameTemplate(hint, "", GetEventHandlerName(i), GetDeviceName());
    return hint;
}

// A disabled component occupies nothing. Pins are passed on for whatever kind is asked,
// peripherals for kinds 0 and 3.
void TComp::EnumResources(int kind, const TResourceCallback& callback) {
    if (!GetEnabled()) {
        return;
    }
    EnumAllocatedPins(kind, callback);
    if (kind == 0 || kind == 3) {
        EnumAllocatedPeripherals(kind, callback);
    }
}

// The base uses neither the kind nor the names: the text is reported with kind 0, which also marks
// the component as having an error, and true is returned.
bool TComp::ReportResourceMessage(int, std::string_view, std::string&, std::string_view text) {
    ReportGenerationMessage(0, text);
    return true;
}

namespace {

// Sets the record's flag for the duration of a load and gives it its old value back.
class TLoadingComponent {
public:
    explicit TLoadingComponent(TKS_Sts* owner) : m_owner(owner) {
        if (m_owner != nullptr) {
            m_old = m_owner->LoadingComponent;
            m_owner->LoadingComponent = true;
        }
    }
    ~TLoadingComponent() {
        if (m_owner != nullptr) {
            m_owner->LoadingComponent = m_old;
        }
    }
    TLoadingComponent(const TLoadingComponent&) = delete;
    TLoadingComponent& operator=(const TLoadingComponent&) = delete;

private:
    TKS_Sts* m_owner;
    bool m_old = false;
};

} // namespace

bool TComp::LoadFromTemplate(std::string_view, const TLines& lines, int& cursor) {
    // The guard resets the flag also when loading throws. As it restores the earlier value, a load
    // inside another load does not end the outer one's flag.
    const TLoadingComponent loading(Owner());
    return LoadFromText(lines, cursor);
}

bool TComp::LoadFromTemplateStorage(std::string_view, TAbstractStorage& storage) {
    const TLoadingComponent loading(Owner());
    return LoadFromStorage(storage);
}

// Writes the form without the state keys: no number, enabled flag, mode, icon or family variants,
// just the type's header and the component's own body.
void TComp::SaveSection(TLines& lines) const {
    WriteSection(lines, GetTypeName(), true);
    (void)SaveToText(lines);
}

void TComp::SaveSimpleState(TAbstractStorage& storage) const {
    TPrjNode::SaveSimpleState(storage);
    storage.WriteBool("Enabled", GetEnabled());
    if (!m_comment.empty()) {
        storage.WriteLines("Comment", m_comment);
    }
}

// Hands the processor plain pointers to this component's tables, which is why the destructor
// clears them.
void TComp::SelectSymbolLists() {
    if (Owner() == nullptr || Owner()->MacroProcessor == nullptr) {
        return;
    }
    Owner()->MacroProcessor->SetPrgDefines(&m_symbols);
    Owner()->MacroProcessor->SetPrgLists(m_symbolLists.get());
}

// Needs an owner with a macro processor; unlike SelectSymbolLists it does not test for them.
void TComp::DefineComponentSymbols() {
    TMacroProcessor& mp = *Owner()->MacroProcessor;
    std::string type = m_typeName;
    if (!m_familySuffix.empty() && type.size() > m_familySuffix.size()) {
        // One character more than the suffix goes, the separator before it: type "Timer_HC" with
        // suffix "HC" is cut from 8 to 5 characters and gives "Timer".
        type.resize(type.size() - m_familySuffix.size() - 1);
    }
    mp.Define("DeviceType", type);
    mp.Define("ModuleName", GetDeviceName());
    mp.Define("DeviceModule", GetDeviceName());
    mp.Define("ModuleUserName", GetEventModuleName());
    int active = 0;
    std::vector<std::string> modes;
    for (int mode = 0; mode < 3; ++mode) {
        // With modes 0 and 2 active, the list is "Yes", "No", "Yes" and the count "2". The single
        // symbols use small letters, "yes" and "no", so templates have to compare them
        // accordingly.
        const bool on = IsActiveInSpeedMode(mode);
        active += on ? 1 : 0;
        modes.emplace_back(on ? "Yes" : "No");
        mp.Define("run" + std::string(CompSpeedModeNames[static_cast<std::size_t>(mode)]),
                  on ? "yes" : "no");
        // Mode 2 is defined under two names, "runSlowSpeed" and "runSleep", with the same value.
        if (mode == 2) {
            mp.Define("runSleep", on ? "yes" : "no");
        }
    }
    mp.DefineList("runSpeedMode", std::make_unique<TListInfo>(modes));
    mp.Define("runSpeedModeNum", std::to_string(active));
    // Without comment lines this symbol is not defined here. Two lines "a" and "b" give code 1,
    // "a", code 3, "b", code 2.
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
    // Kinds 6 and 8 are turned into 0 before the flags are set, so they count as errors below.
    if (kind == 6 || kind == 8) {
        kind = 0;
    }
    if (kind == 12) {
        return;
    }
    // Indexed by the kind of script that is running, so the flags tell which run failed: run 1
    // sets 0x08, run 2 sets 0x02, run 3 sets 0x04. A run outside the table is noted like run 0,
    // with 0x01.
    constexpr std::array<std::uint8_t, 4> RunBits = {0x01, 0x08, 0x02, 0x04};
    const std::uint8_t run = Owner()->RunningChangeScript;
    if (kind == 0 || kind == 1 || kind == 5) {
        m_errorFlags |= run < RunBits.size() ? RunBits[run] : 0x01;
    } else if (kind != 4 && run == 1) {
        m_errorFlags |= 0x10;
    }
    Owner()->ErrorReport().AddKindMessage(static_cast<TMessageKind>(kind), text, this);
}

// During runs 1 to 3 the text takes the normal way, with error flags and the switch that turns
// messages off. Outside them it goes straight to the report, marked as a generation message, and
// neither applies.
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
        mfGeneration | ds::KindFlag(static_cast<TMessageKind>(kind)), text, this);
}

// The number keeps markers of different components apart: name "Init" on component 7 gives
// "[{(@Init7@MT})]". A marker made before the component's number changes no longer matches one
// made after.
std::string TComp::EventMarker(std::string_view name) const {
    return "[{(@" + std::string(name) + std::to_string(m_compNumb) + "@MT})]";
}

// Registering a row again replaces its factory.
void RegisterCpuBeanFactory(int row, TCpuBeanFactory factory) {
    CpuBeanFactories()[row] = std::move(factory);
}

void ClearCpuBeanFactories() {
    CpuBeanFactories().clear();
}

static TUnsupportedCpuFactory& UnsupportedCpuFactory() {
    static TUnsupportedCpuFactory factory;
    return factory;
}

void RegisterUnsupportedCpuFactory(TUnsupportedCpuFactory factory) {
    UnsupportedCpuFactory() = std::move(factory);
}

std::unique_ptr<TComp> CreateUnsupportedCpuBean(std::string_view cpu, TKS_Sts* owner) {
    const TUnsupportedCpuFactory& factory = UnsupportedCpuFactory();
    // Null when no factory is registered, so the caller has to test the result.
    return factory ? factory(cpu, owner) : nullptr;
}

namespace {

// A browsing bean never joins a project (the CPU browsers' beans, the catalogue's): while it is
// made it draws its node numbers from the browsing beans' own counter, so the project's counter
// (saved as "ProjectCompNumb") stays as the project's nodes left it.
class TBrowsingNodeIds final {
public:
    explicit TBrowsingNodeIds(TKS_Sts& owner) : m_owner(owner), m_project(owner.NodeIdCounter) {
        // The exchange lasts as long as the guard. With the project's counter at 40 and the
        // browsing one at 5, a bean with three nodes takes 5, 6 and 7; afterwards the browsing
        // counter is 8 and the project's 40 again.
        m_owner.NodeIdCounter = Browsing();
    }
    ~TBrowsingNodeIds() {
        Browsing() = m_owner.NodeIdCounter;
        m_owner.NodeIdCounter = m_project;
    }
    TBrowsingNodeIds(const TBrowsingNodeIds&) = delete;
    TBrowsingNodeIds& operator=(const TBrowsingNodeIds&) = delete;

private:
    static std::int32_t& Browsing() {
        static std::int32_t counter = 1;
        return counter;
    }
    TKS_Sts& m_owner;
    std::int32_t m_project;
};

// Initialises the bean's CPU model at once; false (with the message shown) when it cannot.
bool InitCpuModel(TComp& bean, int row) {
    auto* const setup = dynamic_cast<ICpuSetup*>(&bean);
    if (setup == nullptr) {
        return true;
    }
    std::string reason;
    if (setup->InitModel(reason)) {
        return true;
    }
    ShowMessageBox(INTERNAL_ERROR,
                   "Cannot init CPU model: " + GetCompTypeName(row) + "; " + reason);
    return false;
}

} // namespace

// Makes the CPU bean of a row in three degrees. Mode 0 tells the factory so and leaves the bean
// without InitNew; another mode also gives it its name and events; mode 2 builds the CPU model
// first. A failure gives null in each case, and an exception derived from std::exception does not
// reach the caller.
std::unique_ptr<TComp> CreateCpuBean(int row, bool noEvaluation, int initMode, TKS_Sts* owner) {
    if (row < 0 || row >= CompKindFirstBean) {
        return nullptr;
    }
    // Messages of a CPU bean being made are of no use to the user; the Errors window keeps
    // still.
    const TErrorDisplaySuspension suspension(owner);
    // Declared outside the try block, so the project's counter comes back on each way out, after a
    // bean that failed has been destroyed.
    std::optional<TBrowsingNodeIds> browsing;
    if (noEvaluation && owner != nullptr) {
        browsing.emplace(*owner);
    }
    try {
        std::unique_ptr<TComp> bean;
        if (const auto found = CpuBeanFactories().find(row); found != CpuBeanFactories().end()) {
            bean = found->second(row, initMode == 0, owner);
        }
        if (bean != nullptr && initMode == 2 && !InitCpuModel(*bean, row)) {
            bean.reset();
        }
        if (bean == nullptr) {
            // Caught below, so the caller gets null here just as in mode 0.
            if (initMode != 0) {
                throw std::runtime_error("Error during creating CPU bean");
            }
            return nullptr;
        }
        // Set before InitNew, so the flag is already in place while the name and the events are
        // set up.
        bean->m_noEvaluation = noEvaluation;
        if (initMode != 0) {
            bean->InitNew(BeanProject().AssignBeanNameToPrph());
        }
        return bean;
    } catch (const std::exception&) {
        // A CPU bean that cannot be made leaves none; the caller shows that no CPU was added.
        return nullptr;
    }
}

} // namespace ds
