// The CPU bean's own part of the project file ("Cpu_State"), the model-state block it carries,
// and the choice of target compiler and debugger with their property lists and change scripts.

#include "cpu/cpu_bean.h"

#include "cpu/cpu_internal.h"
#include "cpu/i_compiler_descs.h"
#include "cpu/i_debugger_descs.h"
#include "cpu/model_state.h"
#include "environment/generation_info.h"
#include "items/compiler_items.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "project/i_bean_project.h"
#include "template/compiler_desc.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/sectioned_text.h"
#include "foundation/strings_storage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

namespace ds {

namespace {

// Reads and writes the CPU section of a project, over text lines with a cursor or over a
// TAbstractStorage, and carries out a change of compiler or debugger. Both loaders take the keys
// in one fixed order, because choosing a tool creates the property list that the block after its
// name then fills. Both savers meet in SaveCpuState, which writes in that same order. The model
// state goes through the live model when it is ready and through m_modelStateLines otherwise, so a
// bean whose model is not ready can still hand its block back.
ICompilerDescs* g_compilerDescs = nullptr;

constexpr std::string_view CpuStateSection = "Cpu_State";
constexpr std::string_view CompilerBlock = "CompilerProperties";
constexpr std::string_view CompilerBlockEnd = "EndOfCompilerProperties";
constexpr std::string_view DebuggerBlock = "DebuggerProperties";
constexpr std::string_view DebuggerBlockEnd = "EndOfDebuggerProperties";
// The position is the number kept in m_orientation, "U" being 0 and "L" 3, so reordering the
// entries would change what a loaded bean means.
constexpr std::array<std::string_view, 4> Orientations = {"U", "R", "D", "L"};
// Entry n belongs to m_numberFormats[n], and the order is also the one in which the keys are read
// and written.
constexpr std::array<std::string_view, 4> FormatKeys = {"HighNumberFormat", "AsmAddrFormat",
                                                        "AsmDataFormat", "AsmBitsFormat"};
// The position is the number kept in m_numberFormats. DEC has to stay first, since FormatIndex
// falls back to 0.
constexpr std::array<std::string_view, 3> Formats = {"DEC", "HEX", "BIN"};
constexpr std::string_view NoDebugger = "none";

// The comparison is exact, case included. In Orientations "D" gives 2, while "d" and an empty text
// give -1.
template <std::size_t N>
int TableIndexOf(const std::array<std::string_view, N>& table, std::string_view text) {
    const auto it = std::find(table.begin(), table.end(), text);
    return it == table.end() ? -1 : static_cast<int>(it - table.begin());
}

// The -1 of an unknown or missing text has to be caught before the cast, which would turn it into
// 255. Such a text reads as DEC.
std::uint8_t FormatIndex(std::string_view text) {
    const int index = TableIndexOf(Formats, text);
    return static_cast<std::uint8_t>(index < 0 ? 0 : index);
}

// Refuses a value that does not fit instead of letting the cast wrap it, as 65536 would become 0.
// The exception leaves the loader with the keys before RegBase already applied.
std::uint16_t CheckedRegBase(std::int64_t value) {
    if (value < 0 || value > 65535) {
        throw std::runtime_error("Range check error");
    }
    return static_cast<std::uint16_t>(value);
}

// A value outside 0 and 1 (stored by a version that knew more kinds) reads as the first kind.
std::uint8_t CheckedIvtType(std::int64_t value) {
    // Unlike the register base this never throws: 1 stays 1, while 0, 2 and -1 all give 0.
    return static_cast<std::uint8_t>(value == 1 ? 1 : 0);
}

// The item states of a block, then its end header. A missing end header (the next is empty or
// "_end_") leaves the cursor where the states ended, so the keys that follow are still read.
void ReadPropertyBlockText(TInspList* list, std::string_view name, std::string_view endName,
                           const TLines& lines, int& cursor) {
    // The header is looked for with a copy of the cursor, so when another block comes next the
    // caller's cursor has not moved.
    int probe = cursor;
    if (NextSectionName(lines, probe) != name) {
        return;
    }
    cursor = probe;
    // Without a list the states are not loaded, but the search below still takes the cursor past
    // the block.
    if (list != nullptr) {
        list->LoadState(lines, cursor);
    }
    const int afterStates = cursor;
    // Headers with other names are passed over. Only endName keeps the new cursor; the other two
    // ways out put it back to afterStates.
    for (;;) {
        const std::string header = NextSectionName(lines, cursor);
        if (header == endName) {
            return;
        }
        if (header.empty() || SameText(header, "_end_")) {
            cursor = afterStates;
            return;
        }
    }
}

// false: the block is not there.
bool ReadPropertyBlockStorage(TInspList* list, std::string_view name, std::string_view endName,
                              TAbstractStorage& storage) {
    if (!storage.FindSection(name)) {
        return false;
    }
    // A null list only leaves the states unread. The skip to the end header runs in both cases, so
    // that the keys after the block can be read next.
    if (list != nullptr) {
        list->LoadStateFromStorage(storage);
    }
    (void)storage.SkipToSectionEnd(endName, name);
    return true;
}

// A tool without a list leaves no block at all, which both readers accept. A list that exists but
// is empty still gets its two headers.
void WritePropertyBlock(const TInspList* list, std::string_view name, std::string_view endName,
                        TAbstractStorage& storage) {
    if (list == nullptr) {
        return;
    }
    storage.BeginSection(name, false);
    list->SaveStateToStorage(storage);
    storage.EndSection(endName, name, false);
}

// The order the lists keep in the bean, whatever order the file gives: sorted without regard to
// case, and, for the used resources, each name once.
void SortNamesIgnoringCase(std::vector<std::string>& names, bool once) {
    // Sorting puts names that differ only in case side by side, which std::unique needs. As the
    // sort is stable, the spelling that came first survives: "pta", "ADC", "PTA" becomes "ADC",
    // "pta".
    std::stable_sort(names.begin(), names.end(), TextLess{});
    if (once) {
        names.erase(
            std::unique(names.begin(), names.end(),
                        [](const std::string& a, const std::string& b) { return SameText(a, b); }),
            names.end());
    }
}

// A bean without an owner counts as not loading.
bool ProjectLoading(const TKS_Sts* sts) {
    return sts != nullptr && (sts->LoadingBeans || sts->LoadingComponent);
}

// No list at all means no restriction, whereas a list that is present but empty matches nothing.
// Names are compared with case.
bool Lists(const std::optional<std::vector<std::string>>& names, std::string_view name) {
    return !names.has_value() || std::find(names->begin(), names->end(), name) != names->end();
}

} // namespace

ICompilerDescs::~ICompilerDescs() = default;

// Turns the pointer found by Description into an optional, so an unknown name shows as nullopt to
// SetDestCompiler.
std::optional<TCompilerChoice> ICompilerDescs::FindCompilerDesc(std::string_view name) const {
    const TCompilerDesc* const desc = Description(name);
    if (desc == nullptr) {
        return std::nullopt;
    }
    return TCompilerChoice{desc->Description, desc->Name};
}

// The null list makes SetDestCompiler treat the compiler as one without properties and stop before
// its change scripts.
std::unique_ptr<TInspList> TNullCompilerDescs::LoadCompilerProperties(TCpu&,
                                                                      std::string_view) const {
    return nullptr;
}

// Callers get a usable reference even when no provider is set, so they need no null test of their
// own.
ICompilerDescs& CompilerDescs() {
    static TNullCompilerDescs none;
    return g_compilerDescs != nullptr ? *g_compilerDescs : none;
}

// Only the pointer is kept. The caller still owns the object and must keep it alive until another
// one is set; nullptr brings back the empty provider.
void SetCompilerDescs(ICompilerDescs* descs) {
    g_compilerDescs = descs;
}

// --- text form ---------------------------------------------------------------------------------

bool TCpu::LoadFromText(const TLines& lines, int& cursor) {
    const bool result = TBean::LoadFromText(lines, cursor);
    // A placeholder or a project without this section is no error; the result of the base part is
    // returned in each case.
    if (IsPlaceholder() || !FindSection(lines, cursor, CpuStateSection)) {
        return result;
    }
    // An unknown or missing letter leaves the present orientation as it is instead of resetting it
    // to "U".
    if (const int o = TableIndexOf(Orientations, ReadStrField(lines, cursor, "Orientation", ""));
        o >= 0) {
        m_orientation = static_cast<std::uint8_t>(o);
    }
    ReadLinesField(lines, cursor, "UsedResources", m_usedResources);
    ReadLinesField(lines, cursor, "NewInitedRegs", m_newInitedRegs);
    SortNamesIgnoringCase(m_usedResources, true);
    SortNamesIgnoringCase(m_newInitedRegs, false);
    // The speed mode does not come from the section: high speed is requested on each load, and the
    // SleepSpeedMode text read below is dropped.
    SetSpeedModeEnabled(0, true);
    (void)SetSpeedMode(TSpeedMode::High);
    SetRegBase(CheckedRegBase(ReadInt64Field(lines, cursor, "RegBase", 0)));
    (void)ReadStrField(lines, cursor, "SleepSpeedMode", "");
    // Has to come before the property block. The choice replaces m_compilerProperties, so values
    // read earlier would go into a list that is then thrown away.
    SetDestCompiler(ReadStrField(lines, cursor, "DestCompiler", ""));
    LoadCompilerPropertiesText(lines, cursor);
    m_destLanguage = ReadStrField(lines, cursor, "DestLanguage", "");
    m_ivtType = CheckedIvtType(ReadInt64Field(lines, cursor, "IVTtype", 0));
    (void)ReadStrFieldIfAt(lines, cursor, "ExternModules", "");
    for (std::size_t n = 0; n < FormatKeys.size(); ++n) {
        m_numberFormats[n] = FormatIndex(ReadStrField(lines, cursor, FormatKeys[n], ""));
    }
    // The same order holds here: the debugger's list must exist before its block is read into it.
    SetDestDebugger(ReadStrField(lines, cursor, "DestDebugger", ""));
    ReadPropertyBlockText(m_debuggerProperties.get(), DebuggerBlock, DebuggerBlockEnd, lines,
                          cursor);
    (void)ReadStrField(lines, cursor, "xxxxxxxxxxxxxxxx", "");
    (void)ReadModelStateText(lines, cursor);
    return result;
}

void TCpu::LoadCompilerPropertiesText(const TLines& lines, int& cursor) {
    ReadPropertyBlockText(m_compilerProperties.get(), CompilerBlock, CompilerBlockEnd, lines,
                          cursor);
    // Runs after the states are read, and also when the section held no block, so the support item
    // is brought up to date for a fresh list too.
    if (m_compilerProperties != nullptr) {
        ShowCompilerSupportItem(*m_compilerProperties);
    }
}

bool TCpu::SaveToText(TLines& lines) const {
    const bool result = TBean::SaveToText(lines);
    if (IsPlaceholder()) {
        return result;
    }
    TStringsStorage storage(0);
    storage.AttachLines(lines);
    // Moves the storage behind the lines TBean has just written, so the CPU section is appended to
    // them.
    storage.SetPosition(static_cast<std::int32_t>(lines.size()));
    // SaveCpuState stands on the left of the && so that the section is written even when the base
    // part reported false.
    return SaveCpuState(storage, true) && result;
}

bool TCpu::ReadModelStateText(const TLines& lines, int& cursor) {
    if (ModelReady()) {
        return LoadModelState(lines, cursor);
    }
    // A cursor outside the lines keeps an empty block and does not move. One exactly at the end is
    // allowed and goes through the normal path.
    if (cursor < 0 || static_cast<std::size_t>(cursor) > lines.size()) {
        m_modelStateLines.emplace();
        return true;
    }
    // The block is kept as its form reads, so that hints looking like section headers and the
    // older forms' group headers stay in it and are written back as they came.
    const auto from = static_cast<std::size_t>(cursor);
    const std::size_t length = ModelStateBlockLength(lines, from);
    const auto first = lines.begin() + static_cast<std::ptrdiff_t>(from);
    m_modelStateLines.emplace(first, first + static_cast<std::ptrdiff_t>(length));
    cursor += static_cast<int>(length);
    return true;
}

bool TCpu::WriteModelStateText(TLines& lines) const {
    if (ModelReady()) {
        return SaveModelState(lines);
    }
    // With nothing to hand back the result is false, which SaveCpuState passes on although the
    // other keys have been written.
    if (!m_modelStateLines.has_value() || m_modelStateLines->empty()) {
        return false;
    }
    lines.insert(lines.end(), m_modelStateLines->begin(), m_modelStateLines->end());
    return true;
}

// --- structured form ---------------------------------------------------------------------------

bool TCpu::LoadFromStorage(TAbstractStorage& storage) {
    // The keys below follow the order of LoadFromText and SaveCpuState. A new key has to go into
    // all three at the same place.
    const bool result = TBean::LoadFromStorage(storage);
    if (IsPlaceholder() || !storage.FindSection(CpuStateSection)) {
        return result;
    }
    if (const int o = TableIndexOf(Orientations, storage.ReadString("Orientation", "")); o >= 0) {
        m_orientation = static_cast<std::uint8_t>(o);
    }
    storage.ReadLines("UsedResources", m_usedResources);
    storage.ReadLines("NewInitedRegs", m_newInitedRegs);
    SortNamesIgnoringCase(m_usedResources, true);
    SortNamesIgnoringCase(m_newInitedRegs, false);
    SetSpeedModeEnabled(0, true);
    (void)SetSpeedMode(TSpeedMode::High);
    SetRegBase(CheckedRegBase(storage.ReadInt64("RegBase", 0)));
    (void)storage.ReadString("SleepSpeedMode", "");
    SetDestCompiler(storage.ReadString("DestCompiler", ""));
    LoadCompilerPropertiesStorage(storage);
    m_destLanguage = storage.ReadString("DestLanguage", "");
    m_ivtType = CheckedIvtType(storage.ReadInt64("IVTtype", 0));
    (void)storage.ReadStringIfAt("ExternModules", "");
    for (std::size_t n = 0; n < FormatKeys.size(); ++n) {
        m_numberFormats[n] = FormatIndex(storage.ReadString(FormatKeys[n], ""));
    }
    SetDestDebugger(storage.ReadString("DestDebugger", ""));
    (void)ReadPropertyBlockStorage(m_debuggerProperties.get(), DebuggerBlock, DebuggerBlockEnd,
                                   storage);
    (void)storage.ReadString("xxxxxxxxxxxxxxxx", "");
    (void)ReadModelStateStorage(storage);
    (void)storage.SkipToSectionEnd("", CpuStateSection);
    return result;
}

void TCpu::LoadCompilerPropertiesStorage(TAbstractStorage& storage) {
    (void)ReadPropertyBlockStorage(m_compilerProperties.get(), CompilerBlock, CompilerBlockEnd,
                                   storage);
    // The item is updated whether or not a block was found, as in the text form.
    if (m_compilerProperties != nullptr) {
        ShowCompilerSupportItem(*m_compilerProperties);
    }
}

bool TCpu::SaveToStorage(TAbstractStorage& storage) const {
    const bool result = TBean::SaveToStorage(storage);
    if (IsPlaceholder()) {
        return result;
    }
    return SaveCpuState(storage, false) && result;
}

bool TCpu::SaveCpuState(TAbstractStorage& storage, bool textForm) const {
    storage.BeginSection(CpuStateSection, true);
    // The mask keeps the index inside the four entries; a 5, for example, would be written as "R".
    storage.WriteString("Orientation", Orientations[m_orientation & 3]);
    storage.WriteLines("UsedResources", m_usedResources);
    storage.WriteLines("NewInitedRegs", m_newInitedRegs);
    storage.WriteInt64("RegBase", m_regBase);
    // This key carries no value. It is written because both loaders read it at this place and drop
    // the text.
    storage.WriteString("SleepSpeedMode", "");
    storage.WriteString("DestCompiler", m_compilerName);
    WritePropertyBlock(m_compilerProperties.get(), CompilerBlock, CompilerBlockEnd, storage);
    storage.WriteString("DestLanguage", m_destLanguage);
    storage.WriteInt64("IVTtype", m_ivtType);
    for (std::size_t n = 0; n < FormatKeys.size(); ++n) {
        // Any number above 2 is written as BIN, so the index cannot leave the table.
        storage.WriteString(FormatKeys[n], Formats[std::min<std::size_t>(m_numberFormats[n], 2)]);
    }
    storage.WriteString("DestDebugger", m_debuggerName);
    WritePropertyBlock(m_debuggerProperties.get(), DebuggerBlock, DebuggerBlockEnd, storage);
    storage.WriteString("xxxxxxxxxxxxxxxx", "");
    // The result is held back until the section is closed, so the end is written even when there
    // was no model state.
    const bool written =
        textForm ? WriteModelStateText(storage.GetLines()) : WriteModelStateStorage(storage);
    storage.EndSection("", CpuStateSection, false);
    return written;
}

bool TCpu::ReadModelStateStorage(TAbstractStorage& storage) {
    if (ModelReady()) {
        return LoadModelStateFromStorage(storage);
    }
    // A storage made of text lines holds the block in line form. The position goes through a local
    // cursor and must be set back, or the next read would meet the kept lines again.
    if (dynamic_cast<TStringsStorage*>(&storage) != nullptr) {
        int cursor = storage.GetPosition();
        const bool read = ReadModelStateText(storage.GetLines(), cursor);
        storage.SetPosition(cursor);
        return read;
    }
    std::vector<std::string> kept;
    storage.ReadLines(ModelStateValue, kept);
    // The member has a value from here on even if nothing was read; the writers treat an empty
    // block like an absent one.
    m_modelStateLines = std::move(kept);
    return true;
}

bool TCpu::WriteModelStateStorage(TAbstractStorage& storage) const {
    if (ModelReady()) {
        return SaveModelStateToStorage(storage);
    }
    // Uses the same form as the reader for this kind of storage, so that a kept block is found
    // again.
    if (dynamic_cast<TStringsStorage*>(&storage) != nullptr) {
        return WriteModelStateText(storage.GetLines());
    }
    if (!m_modelStateLines.has_value() || m_modelStateLines->empty()) {
        return false;
    }
    storage.WriteLines(ModelStateValue, *m_modelStateLines);
    return true;
}

void TCpu::SaveSimpleState(TAbstractStorage& storage) const {
    TBean::SaveSimpleState(storage);
    storage.WriteString("Compiler", m_compilerName);
    // The compiler's name is written before this test, so it appears even when there are no
    // properties.
    if (m_compilerProperties == nullptr) {
        return;
    }
    storage.BeginSection(CompilerBlock, true);
    m_compilerProperties->SaveSimpleState(storage);
    storage.EndSection("", CompilerBlock, true);
}

// --- generation information --------------------------------------------------------------------

bool TCpu::LoadGenerationInfo(const TLines& lines, int& cursor) {
    bool changed = TBean::LoadGenerationInfo(lines, cursor);
    TKS_Sts* const sts = Owner();
    if (sts == nullptr || sts->GenerationContents == nullptr) {
        return changed;
    }
    // Comes before the age check, which works with the same GenerationContents and continues from
    // this cursor.
    ReadCpuGenerationLists(lines, cursor, *sts->GenerationContents);
    // The check is the left operand so that it runs even if the base part has already reported a
    // change.
    changed = CheckGeneratedFileAges(lines, cursor) || changed;
    return changed;
}

bool TCpu::CheckGeneratedFileAges(const TLines& lines, int cursor) const {
    const TKS_Sts* const sts = Owner();
    // A bean that was not generated has no files to compare and so counts as unchanged.
    if (!Generated() || sts == nullptr || sts->GenerationContents == nullptr) {
        return false;
    }
    // A module's date is written again wherever the record is saved, so a module that was not
    // carried along to a new place reads as unchanged; the record's module lists still name it.
    return GeneratedFileDatesDiffer(lines, cursor, *sts, *sts->GenerationContents) ||
           GeneratedBeanModuleMissing(*sts, *sts->GenerationContents);
}

// --- compiler and debugger ---------------------------------------------------------------------

void TCpu::SetDestCompiler(std::string_view compiler) {
    // Choosing the present compiler again must not rebuild its property list, which would lose the
    // values set in it.
    if (compiler == m_compilerName) {
        return;
    }
    const std::optional<TCompilerChoice> desc = CompilerDescs().FindCompilerDesc(compiler);
    // An unknown name only beeps: the former compiler, its list and the symbols stay.
    if (!desc.has_value()) {
        ItemBeep(Owner());
        return;
    }
    // The description may give a name other than the text asked for, so the result is compared
    // once more.
    if (desc->Name == m_compilerName) {
        return;
    }
    m_compilerName = desc->Name;
    m_compilerFile = desc->FileName;
    // The old list is destroyed before the new one is loaded. The assignment alone would keep it
    // alive, and visible through this bean, during the load.
    m_compilerProperties.reset();
    m_compilerProperties = CompilerDescs().LoadCompilerProperties(*this, desc->FileName);
    // A project being read takes the compiler when it selects its target CPU at the end.
    if (Owner() != nullptr && Owner()->Cpu == this && !ProjectLoading(Owner())) {
        BeanProject().TargetCompilerChanged();
    }
    // Without properties there is nothing for the scripts to set up, so the symbols are not
    // cleared either.
    if (m_compilerProperties == nullptr || m_compilerProperties->GetCount() == 0) {
        return;
    }
    ClearSymbols();
    if (Owner() != nullptr && Owner()->Cpu == this) {
        BeanProject().UpdateGlobalSymbols(true);
    }
    // The same script runs twice, first for "_CompilerInitialization" and then with an empty name.
    // Neither result stops the change.
    const std::string script = "Config\\Compiler\\" + desc->FileName + ".chg";
    (void)RunChangeScript(nullptr, "", script, std::nullopt, "_CompilerInitialization");
    (void)RunChangeScript(nullptr, "", script, std::nullopt, "");
    // During a load the property block is read only after this call, so a check here would look at
    // values about to be replaced.
    if (!ProjectLoading(Owner())) {
        CheckToolGlobalValues(*m_compilerProperties, true, false);
    }
}

void TCpu::SetDestDebugger(std::string_view debugger) {
    ChooseDebugger(debugger, 0);
}

void TCpu::ChooseDebugger(std::string_view debugger, int depth) {
    if (debugger == m_debuggerName) {
        return;
    }
    // Both an empty name and "none" mean no debugger. Either is stored as given and leaves the
    // property list null.
    const bool none = debugger.empty() || debugger == NoDebugger;
    const TDebuggerDesc* const desc = DebuggerDescs().FindDebuggerDesc(debugger);
    if (desc == nullptr && !none) {
        // An unknown debugger is replaced only when the target leaves one candidate. With "none"
        // and one other name the other is chosen; with two others it beeps.
        std::vector<std::string> allowed =
            DebuggerDescs().GetDebuggersForTarget(m_cpuFamily, GetVariantName());
        std::erase(allowed, std::string(NoDebugger));
        // The one fallback runs once: a list naming a debugger it cannot find stops here.
        if (allowed.size() == 1 && depth == 0) {
            ChooseDebugger(allowed.front(), depth + 1);
            return;
        }
        ItemBeep(Owner());
        return;
    }
    // Families and variants must both admit this CPU. If not, the former debugger and its list
    // stay in place.
    if (!none && desc != nullptr &&
        (!Lists(desc->Families, m_cpuFamily) || !Lists(desc->Variants, GetVariantName()))) {
        ShowMessageBox(MsgKindError | MsgButtonOk, "The debugger \"" + std::string(debugger) +
                                                       "\" is not supported for the CPU \"" +
                                                       GetVariantName() + "\"");
        return;
    }
    // The name is set before the list is loaded and stays set even if the debugger has no
    // properties.
    m_debuggerName = debugger;
    m_debuggerProperties.reset();
    if (none || desc == nullptr) {
        return;
    }
    m_debuggerProperties = DebuggerDescs().LoadDebuggerProperties(*this, desc->FileName);
    if (m_debuggerProperties == nullptr || m_debuggerProperties->GetCount() == 0) {
        return;
    }
    ClearSymbols();
    const std::string script = "Config\\KS\\Debugger\\" + desc->FileName + ".chg";
    (void)RunChangeScript(nullptr, "", script, std::nullopt, "_DebuggerInitialization");
    (void)RunChangeScript(nullptr, "", script, std::nullopt, "");
    if (!ProjectLoading(Owner())) {
        CheckToolGlobalValues(*m_debuggerProperties, true, false);
    }
}

std::optional<const TCompilerDesc*> TCpu::CompilerDescription() const {
    // The optional has a value in both cases; that no compiler is chosen shows as a null pointer
    // inside it.
    return m_compilerName.empty() ? nullptr : CompilerDescs().Description(m_compilerName);
}

} // namespace ds
