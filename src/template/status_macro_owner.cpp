/*
 * Answers the macro processor's questions and requests from a status record held by reference, so
 * settings and counters are read and changed in the record itself and not copied here. Data files,
 * temporary files and number notations pass to free functions of other layers, while questions
 * about components, beans and events go through ProjectHost(), which picks the registered host or
 * the built-in one for a run without a project. The folder methods build on each other, from
 * project to code to drivers folder, and an empty string means "no folder" all along that chain.
 */
#include "template/status_macro_owner.h"

#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/name_registry.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include <stdexcept>

namespace ds {

namespace {

std::string AsFolder(std::string path) {
    // "src" becomes "src/" and "src/" stays as it is. An empty path stays empty, since adding the
    // slash would turn "no folder" into the file system root.
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// A folder setting of the record ("CODE\", any letter case) below a base folder; an empty
// setting is the base itself. Settings come from the project file, so one that would leave the
// base gives no folder rather than a place elsewhere.
std::string SubFolder(const std::string& base, const std::string& setting) {
    // An empty base has to end here: the result would otherwise be built from the setting alone,
    // and DriversDir relies on getting nothing when CodeDir gives nothing.
    if (base.empty()) {
        return {};
    }
    if (setting.empty()) {
        return AsFolder(base);
    }
    // This test comes before the setting is joined to the base, so a refused name never reaches
    // the path resolver.
    if (!IsSafeRelativeName(setting)) {
        return {};
    }
    return AsFolder(ResolveUnderRoot(base, setting));
}

} // namespace

TStatusMacroOwner::~TStatusMacroOwner() = default;

void TStatusMacroOwner::AddGroupMessage(std::uint32_t flags, std::string_view group,
                                        std::string_view text) {
    m_status.ErrorReport().AddGroupMessage(flags, group, text);
}

// Passes on change script values 1 and 4 and folds every other value to 0. With
// RunningChangeScript at 2 this gives 0, while ScriptPhase still gives the raw 2.
int TStatusMacroOwner::BeanMessageClass() const {
    switch (m_status.RunningChangeScript) {
    case 1:
        return 1;
    case 4:
        return 4;
    default:
        return 0;
    }
}

int TStatusMacroOwner::ScriptPhase() const {
    return m_status.RunningChangeScript;
}

int TStatusMacroOwner::GenerationMode() const {
    return m_status.TemplateRun.GenerationMode;
}
// Being defined out of line, the destructor gives the interface's virtual table a single home
// under the common Itanium ABI, as the other virtual methods are pure.
IGeneratedLineSink::~IGeneratedLineSink() = default;

// Resets the count of the run but leaves TotalGeneratedLines alone, so the total adds up over
// runs: after runs of 10 and 5 lines the run count is 5 and the total 15.
void TStatusMacroOwner::TemplateRunStarted() {
    m_status.TemplateRun.GeneratedLines = 0;
    if (m_lineSink != nullptr) {
        m_lineSink->SetCurrentLine(0);
    }
}

// Both counts are raised before the sink is told, so the first line of a run is reported as 1,
// following the 0 sent by TemplateRunStarted.
void TStatusMacroOwner::CountGeneratedLine() {
    ++m_status.TemplateRun.GeneratedLines;
    ++m_status.TemplateRun.TotalGeneratedLines;
    if (m_lineSink != nullptr) {
        m_lineSink->SetCurrentLine(m_status.TemplateRun.GeneratedLines);
        m_lineSink->SetTotalLines(m_status.TemplateRun.TotalGeneratedLines);
    }
}
void TStatusMacroOwner::ClearPendingGeneration() {
    m_status.TemplateRun.PendingGeneration = false;
}

bool TStatusMacroOwner::BeanVersionEnabled() const {
    return m_status.TemplateRun.BeanVersionEnabled;
}

bool TStatusMacroOwner::ManifestGenerationEnabled() const {
    return m_status.OverwriteBeanDrv >= 1;
}
bool TStatusMacroOwner::CancelRequested() const {
    return m_status.TemplateRun.CancelRequested;
}
// Gives the address of the live flag, not a copy, so code polling through the pointer sees a
// cancel that arrives later. The pointer must not be used after the status record is gone.
const bool* TStatusMacroOwner::CancelFlag() const {
    return &m_status.TemplateRun.CancelRequested;
}

ITemplateComponent* TStatusMacroOwner::CpuComponent() const {
    return m_status.TemplateRun.CpuComponent;
}

std::optional<std::vector<std::string>>
TStatusMacroOwner::LoadDataFile(std::string_view name) const {
    return DataFiles().LoadDataFile(name);
}

std::int64_t TStatusMacroOwner::DataFileAge(std::string_view name) const {
    return DataFiles().DataFileAge(name);
}

// A project without a folder gives an empty string, which SaveToTempFile and SubFolder test for.
// Otherwise the stored form is resolved first and then made absolute.
std::string TStatusMacroOwner::ProjectDir() const {
    if (m_status.ProjectDir.empty()) {
        return {};
    }
    return AbsolutePath(ResolveStoredPath(m_status.ProjectDir));
}

std::optional<std::string> TStatusMacroOwner::SaveToTempFile(const std::vector<std::string>& lines,
                                                             std::string_view prefix) {
    std::string folder = ProjectDir();
    if (folder.empty()) {
        // Only a std::runtime_error from the folder lookup turns into an empty result; other
        // exceptions pass on to the caller.
        try {
            folder = ProgramTempDir();
        } catch (const std::runtime_error&) {
            return std::nullopt; // no folder to write in: the caller reports the failed write
        }
    }
    // The name only gives the folder; the file itself is made unique there.
    return ds::SaveToTempFile(&m_status, lines, JoinPath(folder, "x"), prefix);
}

bool TStatusMacroOwner::SaveLinesAsking(const std::vector<std::string>& lines,
                                        std::string_view path) {
    return SaveStringsAsking(lines, path);
}

// No value means that the record has no compiler description. A text that is merely empty in the
// description still comes back as a value, so callers can tell the two apart.
std::optional<std::string> TStatusMacroOwner::CompilerText(TCompilerText which) const {
    const TCompilerDesc* desc = m_status.Compiler;
    if (desc == nullptr) {
        return std::nullopt;
    }
    switch (which) {
    case TCompilerText::ModuleSeparator:
        return desc->ModuleSeparator;
    case TCompilerText::CommentLine:
        return desc->CommentLine;
    case TCompilerText::CommentBegin:
        return desc->CommentBegin;
    case TCompilerText::CommentEnd:
        return desc->CommentEnd;
    }
    return std::nullopt;
}

// Templates count the options from 1, the array from 0: index 1 reads element 0. The range test
// must precede the cast, because index 0 would otherwise wrap to a huge unsigned position.
int TStatusMacroOwner::NumberFormatOption(int index) const {
    if (index < 1 || index > static_cast<int>(m_status.NumberFormats.size())) {
        return 0;
    }
    return m_status.NumberFormats[static_cast<std::size_t>(index - 1)];
}

std::string TStatusMacroOwner::FormatHighLevelNumber(int style, bool negative,
                                                     std::uint64_t value) const {
    return ds::FormatHighLevelNumber(m_status, style, negative, value);
}

std::string TStatusMacroOwner::FormatAsmNumber(int style, bool negative,
                                               std::uint64_t value) const {
    return ds::FormatAsmNumber(m_status, style, negative, value);
}

std::string TStatusMacroOwner::InstallRoot() const {
    // The ds:: qualifier matters: an unqualified call would find this method itself and recurse
    // without end.
    return ds::InstallRoot();
}

std::vector<std::string> TStatusMacroOwner::DataRoots() const {
    std::vector<std::string> roots;
    // The user's root comes before the installation's. Empty roots are dropped, and comparing with
    // the front entry is enough to catch a duplicate because at most one root has been stored by
    // then. Two equal roots thus give a list of one.
    for (const std::string& root : {UserDataRoot(), ds::InstallRoot()}) {
        if (!root.empty() && (roots.empty() || roots.front() != root)) {
            roots.push_back(root);
        }
    }
    return roots;
}

std::string TStatusMacroOwner::CodeDir() const {
    return SubFolder(ProjectDir(), m_status.CodeDir);
}

// Builds on CodeDir, so a missing project folder or a refused code setting leaves this empty too.
// With both settings empty, the drivers folder is the project folder itself.
std::string TStatusMacroOwner::DriversDir() const {
    return SubFolder(CodeDir(), m_status.DriversDir);
}

std::vector<std::string> TStatusMacroOwner::UserModuleDirs() const {
    return {}; // the record keeps no further user module folders
}

// Components, their modules and events, configurations, bean creation and item attributes
// belong to the project: its host answers them while it is registered.
std::string TStatusMacroOwner::ModuleFileName(const ITemplateComponent* component,
                                              int moduleKind) const {
    // The host is looked up anew on each call, here and in the forwarding methods below, so
    // registering or removing a project takes effect from the next call on.
    return ProjectHost().ModuleFileName(component, moduleKind);
}
std::string TStatusMacroOwner::ComponentName(const ITemplateComponent* component) const {
    return ProjectHost().ComponentName(component);
}
std::string TStatusMacroOwner::ComponentTypeName(const ITemplateComponent* component) const {
    return ProjectHost().ComponentTypeName(component);
}
std::vector<std::string>
TStatusMacroOwner::ComponentMethodNames(const ITemplateComponent* component) const {
    return ProjectHost().ComponentMethodNames(component);
}
bool TStatusMacroOwner::KeepsModule(const ITemplateComponent* component) const {
    return ProjectHost().KeepsModule(component);
}
int TStatusMacroOwner::DeviceTypeCount(ITemplateComponent* current) {
    return ProjectHost().DeviceTypeCount(current);
}
void TStatusMacroOwner::RecordChangeDependency(ITemplateComponent* current,
                                               std::string_view beanName, std::string_view device) {
    ProjectHost().RecordChangeDependency(current, beanName, device);
}
void TStatusMacroOwner::CreateConfiguration(std::string_view name) {
    ProjectHost().CreateConfiguration(name);
}
ITemplateComponent* TStatusMacroOwner::AddBean(std::string_view type) {
    return ProjectHost().AddBean(type);
}
std::optional<std::string> TStatusMacroOwner::GetItemAttribute(TMacroProcessor& mp,
                                                               std::string_view item,
                                                               std::string_view attribute) {
    return ProjectHost().GetItemAttribute(mp, item, attribute);
}
void TStatusMacroOwner::SetItemAttribute(TMacroProcessor& mp, std::string_view item,
                                         std::string_view attribute, std::string_view value) {
    ProjectHost().SetItemAttribute(mp, item, attribute, value);
}
std::vector<std::string>* TStatusMacroOwner::EventOutput(ITemplateComponent* component,
                                                         std::string_view event, int moduleKind) {
    return ProjectHost().EventOutput(component, event, moduleKind);
}

std::string TStatusMacroOwner::CompilerFileExt(int moduleKind) const {
    return GetCompilerFileExt(m_status, moduleKind);
}

// The width of 80 applies only without a compiler description; a width from the description is
// returned unchecked, even if it is 0.
int TStatusMacroOwner::MaxOutputLineLen() const {
    const TCompilerDesc* desc = m_status.Compiler;
    return desc != nullptr ? desc->MaxOutputLineLen : 80;
}

ILibraryCallWindow& TStatusMacroOwner::LibraryWindow() {
    return ProjectHost().LibraryWindow();
}

void TStatusMacroOwner::Beep() {
    // The pending mark is a flag and not a count, so three beeps during suppression leave the same
    // trace as one.
    if (m_status.NoBeepCount > 0) {
        m_status.BeepPending = true;
        return;
    }
    // The warning sound is made above this level: the project's host reaches it.
    ProjectHost().Beep();
}

} // namespace ds
