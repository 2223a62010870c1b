/*
 * Runs a project in step with the windows that show it: the overrides call the TProject operation
 * and add what the tree, inspector, CPU views, source editor and shell need before or after it.
 * Opening goes from Load through ReadProjectFile, which reads the text and rechecks the beans, to
 * AfterLoad, which settles name, CPU and shell. Generation goes from StartGeneration through
 * prepareGeneration, which may refuse, to generateCode. These paths share the record returned by
 * Status(), and its name and directory decide which project file and recovery copy are meant. The
 * project tree may be absent, so it is tested for null before use.
 */
#include "project/project_std.h"

#include "project/bean.h"
#include "project/comp.h"
#include "project/configuration.h"
#include "project/cpu_panel_refresh.h"
#include "project/i_cpu_bean.h"
#include "project/i_cpu_views.h"
#include "project/i_debugger.h"
#include "project/i_generation_driver.h"
#include "project/i_ks_project_object.h"
#include "project/i_project_environment.h"
#include "project/i_project_windows.h"
#include "project/item_bool_list.h"
#include "project/program.h"
#include "project/project_internal.h"

#include "items/glbl_item.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "template/compiler_desc.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/auto_test_mode.h"
#include "project/program_options.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ds {

IDebugger::~IDebugger() = default;

namespace {

// The pointer is a function-local static returned by reference, so SetDebugger and Debugger work
// on the same variable, and it exists from the first call on, whatever the order of static
// initialisation.
IDebugger*& RegisteredDebugger() {
    static IDebugger* debugger = nullptr;
    return debugger;
}

TStdProjectSettings*& RegisteredSettings() {
    static TStdProjectSettings* settings = nullptr;
    return settings;
}

// The tree's busy flag for a scope.
class TTreeBusy final {
public:
    // A null tree makes the whole guard do nothing, so callers can pass m_projectTree without
    // testing it. The tree is not owned and has to outlive the scope.
    explicit TTreeBusy(IProjectTree* tree) : m_tree(tree) {
        if (m_tree != nullptr) {
            m_tree->SetBusy(true);
        }
    }
    // Uses the pointer taken at construction, so the tree that was marked busy is the one
    // released, also when the scope is left by an exception.
    ~TTreeBusy() {
        if (m_tree != nullptr) {
            m_tree->SetBusy(false);
        }
    }
    // A copy would clear the busy flag a second time, possibly while the first scope is still
    // open.
    TTreeBusy(const TTreeBusy&) = delete;
    TTreeBusy& operator=(const TTreeBusy&) = delete;

private:
    IProjectTree* m_tree;
};

// True when at least one bit of the mask is set, not when all are. Flags 0101 with mask 0110 share
// the bit 0100 and give true, which is what the combined masks such as partial and quiet below
// rely on.
[[nodiscard]] bool Flagged(std::uint16_t flags, std::uint16_t mask) {
    return (flags & mask) != 0;
}

[[nodiscard]] bool IsUntitled(std::string_view name) {
    return SameText(name, UntitledName);
}

// A project template of the data roots: the file is the one the project template folder of the
// user or the installation root holds under its name. Only such a template runs its creation
// script when it is opened as a new project; a project received from elsewhere must not run
// code when it is opened.
[[nodiscard]] bool IsDataRootProjectTemplate(std::string_view file) {
    const std::optional<std::string> opened = CanonicalPath(ResolveStoredPath(file));
    // Just the file's own name is put below the template folder. A file in a subfolder therefore
    // yields a path without that subfolder, which does not equal the opened one, and the answer is
    // false.
    const std::string relative = std::string(ProjectTemplateFolder) + SplitFileName(file).name;
    // The test of opened matters for the comparison below: two empty optionals compare equal, so a
    // file whose path cannot be resolved would otherwise match a root whose path cannot be
    // resolved either.
    if (!opened || !IsSafeRelativeName(relative)) {
        return false;
    }
    TDataFiles& files = DataFiles();
    for (const std::string& root : {files.UserRoot(), files.InstallRoot()}) {
        if (root.empty()) {
            continue;
        }
        if (CanonicalPath(ResolveUnderRoot(root, relative)) == opened) {
            return true;
        }
    }
    return false;
}

// The first spelling of a name is kept and later ones that SameText finds equal are dropped.
// SyncEventModules compares in the same way, so one listed name stands for one module.
void AddModuleNameOnce(std::vector<std::string>& names, const std::string& name) {
    if (name.empty()) {
        return;
    }
    const bool known = std::any_of(names.begin(), names.end(),
                                   [&](const std::string& n) { return SameText(n, name); });
    if (!known) {
        names.push_back(name);
    }
}

// A null pointer and a component that is no TBean both come out of the cast as null and count as
// using no events.
[[nodiscard]] bool UsesEvents(const TComp* comp) {
    const auto* bean = dynamic_cast<const TBean*>(comp);
    return bean != nullptr && bean->HasUsedEvents(false);
}

} // namespace

IDebugger& Debugger() {
    static TRecordingDebugger standIn;
    IDebugger* const registered = RegisteredDebugger();
    return registered != nullptr ? *registered : standIn;
}

void SetDebugger(IDebugger* debugger) {
    RegisteredDebugger() = debugger;
}

// The fallback object is shared and can be modified, so a value changed in it holds for later
// callers until other settings are registered.
TStdProjectSettings& StdProjectSettings() {
    static TStdProjectSettings defaults;
    TStdProjectSettings* const registered = RegisteredSettings();
    return registered != nullptr ? *registered : defaults;
}

void SetStdProjectSettings(TStdProjectSettings* settings) {
    RegisteredSettings() = settings;
}

// --- creation ------------------------------------------------------------------------------

TProjectStd::TProjectStd() {
    CreateStd();
}

// The record belongs to the caller. With m_ownsStatus false the destructor leaves the current
// status alone, as this record does not die with the project.
TProjectStd::TProjectStd(TKS_Sts& status) : TProject(status), m_ownsStatus(false) {
    CreateStd();
}

// Runs inside the constructors, so virtual calls made here reach no override of a class derived
// from this one. AddNode takes the ownership of the main module; m_mainModule just points at it
// and is null when the node is no TMainProgram.
void TProjectStd::CreateStd() {
    std::unique_ptr<TProgram> main = CreateProgramOfType("main", &Status());
    if (main != nullptr) {
        m_mainModule = dynamic_cast<TMainProgram*>(AddNode(std::move(main)));
    }
    SetNeedsGeneration(true);
    // The untitled name also serves as a state: ReadProjectFile refuses to read under it, and
    // prepareGeneration asks for a real name before it goes on.
    SetFileName(StdProjectSettings().defaultProjectDir + std::string(UntitledName) + ".ks");
}

TProjectStd::~TProjectStd() {
    // The record may die with the project: nobody may go on using it as the current one.
    if (m_ownsStatus && CurrentStatus() == &Status()) {
        SetCurrentStatus(GlobalStatus());
    }
    CpuViews().RefreshPrphInspector();
}

// --- windows -------------------------------------------------------------------------------

void TProjectStd::SetBuildState(bool value) {
    // An unchanged value gives no notification. generateCode sets m_buildState directly instead,
    // because it notifies once itself whether or not the value changed.
    if (m_buildState == value) {
        return;
    }
    m_buildState = value;
    NotifyStateChange();
}

void TProjectStd::NotifyStateChange() {
    if (OnStateChange) {
        OnStateChange(*this);
    }
}

void TProjectStd::NotifyProgramChange(TPrjNode* node) {
    if (OnProgramChange) {
        OnProgramChange(node);
    }
}

// A given module is reported even without a tree; null stands for all modules and does nothing
// unless there is a tree.
void TProjectStd::NotifyProgramsChanged(TProgram* module) {
    if (module != nullptr) {
        NotifyProgramChange(module);
        return;
    }
    if (m_projectTree == nullptr) {
        return;
    }
    const auto& modules = NodeList(11);
    // The index is unsigned, so it is tested before it is lowered: three modules are visited as 2,
    // 1, 0, and an empty list ends the loop before anything is indexed.
    for (auto i = modules.size(); i-- > 0;) {
        NotifyProgramChange(modules[i].get());
    }
}

void TProjectStd::BeginUpdate() {
    TProject::BeginUpdate();
}

// The base class comes first because it releases the lock tested next. An inner span that ends
// while an outer one is open leaves the lock above zero and draws nothing, so nested operations
// cost one update of the tree.
void TProjectStd::EndUpdate() {
    TProject::EndUpdate();
    if (UpdateLock() == 0 && m_projectTree != nullptr) {
        m_projectTree->UpdateAllItems();
    }
}

// While refreshes are kept quiet, or while another project's status is the current one, nothing
// happens at all, the base class's part included. The pending marks are left set in that case, so
// the request is not lost.
void TProjectStd::RefreshAfterChange(bool reallocate) {
    const TKS_Sts& sts = Status();
    if (sts.TreeRefreshQuiet || CurrentStatus() != &sts) {
        return;
    }
    CpuViews().UpdateMeters();
    TProject::RefreshAfterChange(reallocate);
    RefreshCpuPanel(*this);
    m_lastChangeTick = CurrentClock().NowMs();
    CpuViews().RefreshStructure();
    CpuViews().UpdateMemoryMap();
    m_treeRefreshPending = false;
    // A refresh without reallocation leaves the mark for a full refresh standing, as it has not
    // done that work.
    if (reallocate) {
        m_treeFullRefresh = false;
    }
    BeanSelector().RequestRefresh();
}

void TProjectStd::SetModifiedFlag(bool value) {
    const bool before = Modified();
    TProject::SetModifiedFlag(value);
    // Compared with the state after the call and not with the value passed in, so a change the
    // base class did not take over is not announced.
    if (before != Modified()) {
        NotifyStateChange();
    }
}

void TProjectStd::SetNeedsGeneration(bool value) {
    // The base version is named on purpose: this class's own GetNeedsGeneration makes the
    // inspector leave its tab, a side effect that setting a flag must not have.
    const bool before = TProject::GetNeedsGeneration();
    TProject::SetNeedsGeneration(value);
    if (before != value) {
        NotifyStateChange();
    }
}

// --- model operations that keep the windows in step -----------------------------------------

TConfiguration* TProjectStd::CreateConfiguration() {
    TConfiguration* made = TProject::CreateConfiguration();
    // The new row is opened for editing its name just when it was created outside a load; while a
    // file is read the configurations come with it, and no editing may start.
    if (made != nullptr && !Loading() && m_projectTree != nullptr) {
        m_projectTree->EditFocusedItem();
    }
    return made;
}

// A configuration that is already enabled counts as the active one, so selecting it again costs
// nothing. Null is ignored.
void TProjectStd::SelectActiveConfiguration(TConfiguration* configuration) {
    if (configuration == nullptr || configuration->IsEnabled()) {
        return;
    }
    {
        const TBusyGuard hourglass(true);
        const TTreeBusy busy(m_projectTree);
        BeginUpdate();
        // Declared after the two guards and therefore destroyed before them: the update span
        // closes while the tree is still marked busy, also when the switch throws.
        struct TEnd {
            TProjectStd& project;
            ~TEnd() { project.EndUpdate(); }
        } end{*this};
        TProject::SelectActiveConfiguration(configuration);
        if (m_projectTree != nullptr) {
            m_projectTree->RefreshChangedNodes();
        }
    }
    // Done outside the block, when the tree is no longer busy. It also covers the case of an outer
    // update span, in which EndUpdate above leaves the tree alone.
    if (m_projectTree != nullptr) {
        m_projectTree->UpdateAllItems();
    }
}

void TProjectStd::SetTargetCpu(TComp* cpu) {
    TProject::SetTargetCpu(cpu);
    Shell().UpdateCaption();
    // A CPU that stands in for a while changes nothing of the project's own windows: they
    // follow the CPU that comes back.
    if (IsTargetCpuStandIn()) {
        return;
    }
    BeanSelector().RebuildTree();
    NotifyProgramsChanged(nullptr);
    if (Status().CatalogueChanged) {
        return;
    }
    if (m_projectTree != nullptr) {
        m_projectTree->FillKSSLFolder();
        m_projectTree->RefreshChangedNodes();
    }
    SourceEditor().UpdateEditorFileKinds();
    CpuViews().ClearStatusBar();
    Shell().DefineLanguageSymbols();
    Shell().RefreshEditCommands();
}

// The lock is released after the base class's check has returned, because the returned value is
// computed before the local objects are destroyed. The tree thus redraws once for the whole check.
bool TProjectStd::RecheckAll() {
    // A check that evaluates nothing is over at once: no busy state flickers over the windows.
    const TBusyGuard hourglass(RecheckEvaluates());
    BeginUpdate();
    struct TEnd {
        TProjectStd& project;
        ~TEnd() { project.EndUpdate(); }
    } end{*this};
    if (!Status().TreeRefreshQuiet) {
        CpuViews().ClearUsage(true);
    }
    CpuViews().RefreshPrphInspector();
    return TProject::RecheckAll();
}

bool TProjectStd::ChooseTimingSpeedMode() {
    const bool chosen = TProject::ChooseTimingSpeedMode();
    CpuViews().RefreshStructure();
    return chosen;
}

// Asking for the state the bean already has leaves the project and the tree untouched. Otherwise
// the row is rebuilt after the base call, when the bean has its new state.
void TProjectStd::EnableDisableBean(TComp& bean, bool enable) {
    if (bean.GetEnabled() == enable) {
        return;
    }
    TProject::EnableDisableBean(bean, enable);
    if (m_projectTree != nullptr) {
        m_projectTree->RebuildComponentItem(bean);
    }
}

void TProjectStd::NodeRenamed(TPrjNode* node, std::string_view oldName, std::string_view newName) {
    // The tree's rows of the beans freed before this one point at freed nodes until the tree
    // is rebuilt after the clear: a leaving bean's rename is not shown there.
    if (m_projectTree != nullptr && node != nullptr && !DroppingAllBeans()) {
        m_projectTree->UpdateRenamedNode(*node, oldName, newName);
    }
    TProject::NodeRenamed(node, oldName, newName);
}

// The id is queued and not the pointer, because the bean may be freed before the queue is worked
// off. A bean requested several times is queued once.
void TProjectStd::RequestNodeRefresh(TComp& bean) {
    if (m_projectTree == nullptr) {
        return;
    }
    const std::int32_t id = bean.GetId();
    if (std::find(m_treeRefreshBeans.begin(), m_treeRefreshBeans.end(), id) ==
        m_treeRefreshBeans.end()) {
        m_treeRefreshBeans.push_back(id);
    }
}

// Ids that no longer lead to a bean are passed over. The queue is emptied even without a tree, so
// old requests do not wait for one that comes later.
void TProjectStd::ProcessTreeRefreshes() {
    if (m_projectTree != nullptr) {
        for (auto i = m_treeRefreshBeans.size(); i-- > 0;) {
            if (TComp* bean = FindBeanById(m_treeRefreshBeans[i])) {
                m_projectTree->RefreshBeanItem(*bean);
            }
        }
    }
    m_treeRefreshBeans.clear();
    BeansTableWindow().InvalidateTable();
}

// The file looked for is the project's map file, so the answer is the same for every generated
// component. The parts are joined as they are: directory "C:\P\Out\", project Demo and extension
// map give "C:\P\Out\Demo.map", which needs the directory to end in a backslash.
bool TProjectStd::GeneratedFileExists(const TComp& component) const {
    const TKS_Sts& sts = Status();
    if (!component.Generated() || sts.Compiler == nullptr) {
        return false;
    }
    const std::string& ext = sts.Compiler->Ext(TModuleKind::Map);
    const TGenerationInfo& info = sts.GenerationInfo;
    return !ext.empty() && !info.LastGenCompiledDir.empty() &&
           FileExists(info.LastGenCompiledDir + info.LastGenProjectName + "." + ext);
}

// --- file name, loading --------------------------------------------------------------------

void TProjectStd::SetFileName(std::string_view path) {
    // The extension takes no part in the project's identity: "D:\Work\Demo.~ks" and
    // "D:\Work\Demo.ks" both give the name Demo in the directory "D:\Work\". A bare file name is
    // placed in the current directory.
    TSplitFileName split = SplitFileName(path);
    if (split.directory.empty()) {
        split.directory = WithTrailingBackslash(AbsolutePath("."));
    }
    TKS_Sts& sts = Status();
    const std::string name = FileNameNoExt(split.name);
    // The same place and name again means no notification and no new check of the CPU bean.
    if (SameText(split.directory, sts.ProjectDir) && SameText(name, GetName())) {
        return;
    }
    sts.ProjectName = name;
    sts.ProjectDir = WithTrailingBackslash(split.directory);
    NotifyProgramsChanged(nullptr);
    if (auto* cpu = dynamic_cast<TBean*>(TargetCpuBean())) {
        cpu->Check(false, nullptr);
    }
}

// Derived from the present base path on every call, so after a change of the project's name or
// directory it means another copy. Delete the old one before renaming if it is to go.
std::string TProjectStd::RecoveryCopyName() const {
    return GetBasePath() + ".~ks";
}

void TProjectStd::Load(std::string_view fileName, TTemplateInfo& templateInfo,
                       std::uint16_t flags) {
    // Reading a template moves the project into the template's directory. Kept so that the project
    // can be put back afterwards: from "D:\Work\" it ends as an untitled project in "D:\Work\",
    // not beside the template.
    const std::string rememberedDir = GetProjectDir();
    // Has to precede the rest, because GetName and RecoveryCopyName below both work from the name
    // set here.
    SetFileName(fileName);
    constexpr std::uint16_t partial =
        TLoadFlags::CpuBeansOnly | TLoadFlags::BeansOnly | TLoadFlags::Template;
    if (!Flagged(flags, partial)) {
        // No bean or module may take the project's name.
        (void)Status().SymbolNames.Add(GetName());
    }
    const std::string ext = FileExtNoDot(fileName);
    constexpr std::uint16_t noOffer = partial | TLoadFlags::Paste | TStdLoadFlags::RecoveryCopy;
    // Opening the copy directly is already the user's answer, so nothing is asked. The question
    // below is reserved for loading a whole project, not a template, a part or a paste.
    if (SameText(ext, "~ks")) {
        flags |= TStdLoadFlags::RecoveryCopy;
    } else if (!Flagged(flags, noOffer) && FileExists(RecoveryCopyName())) {
        const std::string question =
            "Unsaved project (" + GetName() +
            ".~ks) found. This may occur when the project is not closed properly. Do you want "
            "to load the unsaved project instead?\rNote: The unsaved project will be erased "
            "automatically if you save or close once opened project.";
        if (ShowMessageBox(YN_CNFRM, question) == ModalYes) {
            flags |= TStdLoadFlags::RecoveryCopy;
        }
    }
    // These values are global and would otherwise still hold the result of an earlier load. They
    // start as not applied and confirmed, so the question about saving the template comes up just
    // when this read applied values and left them unconfirmed.
    GlobalValueState().GlobalValuesApplied = false;
    GlobalValueState().GlobalValuesConfirmed = true;
    ReadProjectFile(flags, templateInfo);
    if (Flagged(flags, TLoadFlags::Template)) {
        const TGlobalValueState& values = GlobalValueState();
        if (values.GlobalValuesApplied && !values.GlobalValuesConfirmed &&
            ShowMessageBox(YN_CNFRM, "Do you want to save project template \"" +
                                         templateInfo.description +
                                         "\" with modified global values?") == ModalYes) {
            (void)SaveTextWithRetry(ProjectFileText(&templateInfo), fileName, false, true);
        }
        SetFileName(rememberedDir + std::string(UntitledName) + ".ks");
    }
    // The flags may have gained RecoveryCopy on the way, and AfterLoad depends on it.
    AfterLoad(flags);
}

void TProjectStd::AfterLoad(std::uint16_t flags) {
    TKS_Sts& sts = Status();
    constexpr std::uint16_t partial =
        TLoadFlags::CpuBeansOnly | TLoadFlags::BeansOnly | TLoadFlags::Template;
    if (!Flagged(flags, partial)) {
        // A recovery copy that was read goes on as the project file.
        SetFileName(GetProjectDir() + GetName() + ".ks");
        const std::string& lastDir = sts.GenerationInfo.LastGenProjectDir;
        // The conditions run from state to question, so the user is asked last and just when all
        // else holds. A project generated into "D:\Old\" and now opened from "D:\New\" is such a
        // case; one without a recorded directory is not.
        if (Flagged(flags, TStdLoadFlags::CheckGeneratedElsewhere) && TargetCpuBean() != nullptr &&
            TargetCpuBean() == GeneratedCpu() && !sts.Frozen && CurrentStatus() == &sts &&
            !lastDir.empty() && !SameText(lastDir, GetProjectDir()) &&
            ShowMessageBox(YN_CNFRM, "Project " + GetName() +
                                         " was generated into different directory, it's "
                                         "recommended to regenerate it. Start code generation "
                                         "now?") == ModalYes) {
            Shell().GenerateCode();
        }
    }
    // Applies to partial loads and templates as well, since a project may come out of any of them
    // without a target CPU.
    if (TargetCpuBean() == nullptr) {
        SelectConfigurationWithCpu();
    }
    constexpr std::uint16_t quiet = partial | TLoadFlags::Paste | TStdLoadFlags::RecoveryCopy;
    if (!Flagged(flags, quiet)) {
        Shell().ProjectOpened(this);
    }
}

// Takes the first configuration whose CPU can be used. With a first one of id 0, a second whose
// CPU is a placeholder and a third with a real CPU bean, the third is selected. When none fits,
// the project stays without a CPU.
void TProjectStd::SelectConfigurationWithCpu() {
    for (int i = 0; i < GetConfigurationCount(); ++i) {
        TConfiguration* configuration = GetConfiguration(i);
        const std::int32_t cpuId = configuration->TargetCPU();
        if (cpuId == 0) {
            continue;
        }
        auto* cpu = dynamic_cast<TComp*>(FindNodeById(2, cpuId));
        if (cpu == nullptr || !cpu->IsCpuBean()) {
            continue;
        }
        if (const auto* bean = dynamic_cast<const TBean*>(cpu);
            bean != nullptr && bean->IsPlaceholder()) {
            continue;
        }
        SelectActiveConfiguration(configuration);
        return;
    }
}

// Reads the file named by the project's present name, so SetFileName must have run before.
// Exceptions from reading go on to the caller, while those from the recheck are turned into a
// message and the project stays open.
void TProjectStd::ReadProjectFile(std::uint16_t flags, TTemplateInfo& templateInfo) {
    TKS_Sts& sts = Status();
    const TTreeBusy busy(m_projectTree);
    if (IsUntitled(GetName())) {
        throw std::runtime_error("Untitled project");
    }
    const std::string file =
        Flagged(flags, TStdLoadFlags::RecoveryCopy) ? RecoveryCopyName() : GetFileName();
    // One busy span for the read and its check: the windows would be enabled and disabled again
    // between them for nothing, as nothing shows meanwhile.
    std::optional<TBusyGuard> hourglass;
    hourglass.emplace(true);
    {
        // Set for the reading of the text only; the block ends before the recheck below, which
        // runs without it.
        const TFlagScope guard(sts.ReallocGuard, true);
        const TLines lines = LoadBoundedStringsFromFile(file, ProjectFileBounds);
        // The re-check below clears the messages of earlier checks: the sections the read
        // skipped are listed after it, or the user would never learn what the next save drops.
        HoldSkippedSectionsReport(true);
        SetTrustedTemplate(Flagged(flags, TLoadFlags::Template) && IsDataRootProjectTemplate(file));
        // Takes back both settings when the block ends, also if the read throws. The permission to
        // run a creation script therefore covers this one read and does not reach the next
        // project.
        struct TRelease {
            TProjectStd& project;
            ~TRelease() {
                project.HoldSkippedSectionsReport(false);
                project.SetTrustedTemplate(false);
            }
        } release{*this};
        int cursor = 0;
        (void)LoadFromText(lines, cursor, flags, templateInfo);
    }
    if (ICpuBean* cpu = TargetCpu()) {
        sts.SpeedModeIndex = 255;
        // The modes are set one after the other in this order, skipping those the CPU has not
        // enabled: with High and Slow enabled, SetSpeedMode is called for High and then for Slow.
        for (const TSpeedMode mode : {TSpeedMode::High, TSpeedMode::Low, TSpeedMode::Slow}) {
            if (cpu->IsSpeedModeEnabled(mode)) {
                (void)cpu->SetSpeedMode(mode);
            }
        }
    }
    // A template lends its content and not its name, so the recheck below already sees an untitled
    // project. Load puts the directory right afterwards.
    if (Flagged(flags, TLoadFlags::Template)) {
        sts.ProjectName = std::string(UntitledName);
    }
    try {
        RecheckAll();
        Shell().DefineLanguageSymbols();
    } catch (const std::exception& e) {
        // The project stays open; what went wrong is listed for the user.
        sts.ErrorReport().AddGroupMessage(mfError, GetFileName(), e.what());
    }
    // The guard is held in an optional so that it can end here, before the report, and not at the
    // end of the method. If something throws earlier, the optional's destructor ends it.
    hourglass.reset();
    ReportSkippedSections(file);
    // The result says whether the generated code is out of date. Just the answer no clears the
    // need for generation; otherwise the flag stays as the load and the check left it.
    if (!LoadGenerationInfo()) {
        SetNeedsGeneration(false);
    }
    CpuViews().RefreshPrphInspector();
    RequestUndoSnapshot();
}

bool TProjectStd::LoadFromText(const TLines& lines, int& cursor, std::uint16_t flags,
                               TTemplateInfo& templateInfo) {
    BeginUpdate();
    // The destructor runs when the method is left, so after the focus and the view file have been
    // handled, or at once when the read throws. The update span is closed before the event modules
    // are matched.
    struct TAfterRead {
        TProjectStd& project;
        ~TAfterRead() {
            // New files of the editor go beside the generated code, also after a failed read.
            SourceEditor().SetDefaultDirectory(project.Status().EventsDirAbs);
            project.EndUpdate();
            project.SyncEventModules();
            Shell().UpdateFreezeState();
            project.NotifyStateChange();
        }
    } after{*this};
    const bool read = TProject::LoadFromText(lines, cursor, flags, templateInfo);
    // Pasted text joins an open project, so the user's focus and editor windows are left as they
    // are.
    if (!Flagged(flags, TLoadFlags::Paste)) {
        if (m_projectTree != nullptr) {
            m_projectTree->RestoreFocusedItem();
        }
        if (!Status().ViewFile.empty()) {
            ISourceEditor& editor = SourceEditor();
            (void)editor.OpenFileInEditor(Status().ViewFile);
            if (ProgramOptions().TileCpuPanelAndInspector && editor.HasEditorWindow()) {
                // The editor takes the right part of the work area below the main window.
                const TScreenRect area = Shell().WorkArea();
                const TScreenRect main = Shell().MainWindowRect();
                // Two fifths of the width, in whole numbers: an area 1500 wide gives (1500 - 300)
                // / 2 = 600, placed at 900. With the main window at top 0 and 100 high, in an area
                // 900 high, the editor starts at 100 and is 800 high.
                const int width = (area.width - area.width / 5) / 2;
                const int top = main.top + main.height;
                editor.PlaceEditorWindow(area.width - width, top, width, area.height - top);
            }
            editor.SetViewFileShown(true);
        }
    }
    return read;
}

// --- saving, closing -----------------------------------------------------------------------

bool TProjectStd::Save(bool withGenerationInfo, bool recoveryCopy) {
    // The recovery copy goes only after a successful save of the project file itself. After a
    // failed save it is still needed, and a save of the copy must not delete what it has just
    // written.
    const bool saved = SaveProject(withGenerationInfo, recoveryCopy);
    if (saved && !recoveryCopy) {
        DeleteRecoveryCopy();
    }
    return saved;
}

// A copy that does not exist is no error. A copy that cannot be deleted is reported to the user,
// but the caller is not told and goes on.
void TProjectStd::DeleteRecoveryCopy() {
    const std::string copy = RecoveryCopyName();
    if (FileExists(copy) && !RemoveFileWithRetry(copy)) {
        (void)ShowMessageBox(ERROR, "Cannot delete file: \"" + copy + "\"");
    }
}

bool TProjectStd::Clear(bool keepBeans) {
    // Covers the rebuilding of the tree below as well as the clearing itself.
    const TFlagScope clearing(m_clearing, true);
    {
        const TTreeBusy busy(m_projectTree);
        if (m_projectTree != nullptr) {
            // The rows have to be read while their nodes still exist; after the base class's clear
            // it would be too late.
            m_projectTree->StoreExpandedState();
        }
    }
    const bool cleared = TProject::Clear(keepBeans);
    if (m_projectTree != nullptr) {
        m_projectTree->ClearAndRebuild();
    }
    return cleared;
}

// The question about modified files comes first, since Cancel must leave the project, the recovery
// copy and the debugger as they are. Every other answer lets the closing go on.
bool TProjectStd::Close(bool notify) {
    if (SourceEditor().SaveModifiedBeforeClosing("closing project") == ModalCancel) {
        return false;
    }
    DeleteRecoveryCopy();
    bool closed = false;
    {
        const TTreeBusy busy(m_projectTree);
        if (m_projectTree != nullptr) {
            m_projectTree->StoreExpandedState();
        }
        (void)Status().ErrorReport().DeleteMessages(0x2C01, {});
        Status().ErrorReport().UpdateCounters(false);
        CpuViews().ClearStatusBar();
        (void)Debugger().DoneDebug();
        // Watches and breakpoints go while the project is still complete, ahead of the base
        // class's Close.
        Debugger().DeleteAllWatches();
        Debugger().ClearAllBreakpoints();
        // Every modified document was asked about above: a No there is the user's answer
        // for the document, not to be asked again as its tab closes.
        SourceEditor().CloseEditorWindow(false);
        BeansTableWindow().CloseTable();
        closed = TProject::Close(notify);
        if (closed && m_projectTree != nullptr) {
            InspectorWindow().SetInspectMode(TInspectMode::Bean);
        }
    }
    Shell().RefreshEditCommands();
    CpuViews().RefreshPrphInspector();
    Status().TempDir = "%TEMP%";
    return closed;
}

// --- new beans -----------------------------------------------------------------------------

void TProjectStd::BeanPasted(TComp& bean, bool ask) {
    // There is nothing to decide for a CPU bean, for a project with a single configuration or for
    // a bean that is disabled.
    if (bean.IsCpuBean() || GetConfigurationCount() < 2 || !bean.IsEnabled()) {
        return;
    }
    TProgramOptions& options = ProgramOptions();
    // 0 leaves the bean enabled in all configurations, 1 keeps it to the active one, and 2 asks
    // the user. With 2 and asking not allowed, the bean is left as it is, the same outcome as 0.
    switch (options.NewBeanInCnfgrtns) {
    case 0:
        return;
    case 1:
        RestrictToActiveConfiguration(bean);
        return;
    case 2: {
        if (!ask) {
            return;
        }
        bool doNotAsk = false;
        const int answer =
            ShowMessageBoxEx(YN_CNFRM,
                             "Do you want to enable the bean in all configurations?\rSelect "
                             "\"No\" if you want to use the bean in current configuration only.",
                             "Do not ask again", &doNotAsk);
        // Only a Yes or No is remembered. Ticking the box and answering No stores 1, so the next
        // bean is restricted without a question; leaving the dialog in another way keeps the 2.
        if (doNotAsk && (answer == ModalYes || answer == ModalNo)) {
            options.NewBeanInCnfgrtns = answer == ModalYes ? 0 : 1;
        }
        if (answer == ModalNo) {
            RestrictToActiveConfiguration(bean);
        }
        return;
    }
    default:
        throw std::runtime_error("Internal error: unknown Value");
    }
}

// Works by switching the bean off in every other configuration that has a list; the active
// configuration's own entry is not touched.
void TProjectStd::RestrictToActiveConfiguration(const TComp& bean) {
    for (int i = 0; i < GetConfigurationCount(); ++i) {
        TConfiguration* configuration = GetConfiguration(i);
        if (configuration == ActiveConfiguration()) {
            continue;
        }
        TItemBoolList* list = configuration->GetBoolList(4);
        if (list == nullptr) {
            continue;
        }
        // An id already listed is overwritten instead of added, so calling this again makes no
        // second entry.
        if (list->IndexOf(bean.GetId()) < 0) {
            (void)list->Add(bean.GetId(), false);
        } else {
            list->SetValue(bean.GetId(), false);
        }
    }
}

// --- event modules -------------------------------------------------------------------------

std::vector<std::string> TProjectStd::CollectEventModuleNames() const {
    std::vector<std::string> names;
    // Noted for the CPU's sake: a bean that has event names but uses no events adds no module
    // itself, yet with GenerateISRs set it still brings the CPU's event module into the list.
    bool anyEventNames = false;
    for (TComp* comp : BeanWalk(true)) {
        if (UsesEvents(comp)) {
            AddModuleNameOnce(names, comp->GetEventModuleName());
        }
        if (const auto* bean = dynamic_cast<const TBean*>(comp);
            bean != nullptr && !bean->GetEventNameItems().empty()) {
            anyEventNames = true;
        }
    }
    if (TComp* cpu = TargetCpuBean();
        cpu != nullptr && (UsesEvents(cpu) || (Status().GenerateISRs && anyEventNames))) {
        AddModuleNameOnce(names, cpu->GetEventModuleName());
    }
    return names;
}

// Does nothing while the beans are in motion, during a load, an adaptation or a clear. A
// half-filled list of names would delete or disable modules that are still wanted.
void TProjectStd::SyncEventModules() {
    if (Loading() || AdaptingBeans() || Clearing() || Status().ClearingProject) {
        return;
    }
    // Names found among the modules are struck off, and what remains is created. With modules
    // Events and Old and wanted names Events and Timer, Events is enabled, Old is disabled if its
    // file exists and deleted if not, and Timer is added.
    std::vector<std::string> names = CollectEventModuleNames();
    const auto& modules = NodeList(11);
    // Going down from the end keeps the indices still to be visited valid when the module at i is
    // deleted.
    for (auto i = modules.size(); i-- > 0;) {
        auto* module = dynamic_cast<TEventProgram*>(modules[i].get());
        if (module == nullptr) {
            continue;
        }
        const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
            return SameText(n, module->GetName());
        });
        if (found != names.end()) {
            // One name serves one module: a second module of the same name finds it gone and is
            // treated as not wanted.
            names.erase(found);
            module->SetEnabled(true);
        } else if (module->ModuleFileExists(false)) {
            // The user may have written code into it: it stays, out of the generation.
            module->SetEnabled(false);
        } else {
            (void)DeleteAndFree(module);
        }
    }
    for (auto i = names.size(); i-- > 0;) {
        std::unique_ptr<TProgram> module = CreateProgramOfType("event", &Status());
        if (module == nullptr) {
            return;
        }
        // Named before it is added, because AddNode creates the tree's row from the node at once.
        module->SetName(names[i]);
        AddNode(std::move(module));
    }
}

// --- generation ----------------------------------------------------------------------------

bool TProjectStd::TempDirClashes() const {
    const TKS_Sts& sts = Status();
    // Folders not worked out yet are no clash: the driver reports them itself.
    return !sts.TempDirAbs.empty() && (SameText(sts.TempDirAbs, sts.EventsDirAbs) ||
                                       SameText(sts.TempDirAbs, sts.DriversDirAbs));
}

// False means that the generation must not start, and StartGeneration then reports a failure. The
// questions come before the event modules and the driver are touched, so a refusal there leaves
// the code as it was.
bool TProjectStd::prepareGeneration() {
    InspectorWindow().LeaveTab();
    // The user sees which project is generated, not the CPU that stands in for its own.
    if (IsTargetCpuStandIn() && m_projectTree != nullptr) {
        Shell().BringWindowToFront(m_projectTree->WindowName());
    }
    IDebugger& debugger = Debugger();
    // A running target always leads to the question. A halted one does so just when the code is up
    // to date; if generation is needed anyway, debugging ends without asking.
    if ((debugger.IsTargetRunning() || (debugger.IsTargetHalted() && !GetNeedsGeneration())) &&
        ShowMessageBox(YN_CNFRM, "Do you really want to end debugging and re-generate the code "
                                 "of the project?") != ModalYes) {
        return false;
    }
    if (debugger.DoneDebug() != DebugResult::Done) {
        return false;
    }
    if (IsUntitled(GetName()) && !Shell().SaveProjectAs(this)) {
        return false;
    }
    SyncEventModules();
    if (!GenerationDriver().prepareGeneration(*this)) {
        return false;
    }
    // The user may keep answering that the folders should be changed without changing them:
    // the question comes back a bounded number of times.
    for (int round = 0; TempDirClashes(); ++round) {
        // If the limit were 3, the folder question would come in rounds 0, 1 and 2, and round 3
        // would stop with the error.
        if (round == MaxTempDirQuestions) {
            ShowMessageBox(ERROR, "Temporary directory is still the destination directory for "
                                  "code; code generation is stopped.");
            return false;
        }
        // Declining to change the folder is an answer in favour of going on, so generation
        // proceeds with the folders as they are.
        if (ShowMessageBox(YN_CNFRM, "Temporary directory is same as destination directory for "
                                     "code, do you want to change it now?") != ModalYes) {
            return true;
        }
        Shell().ShowProjectOptions(this);
        // Asked when the visit to the options did not help. Yes leads into the next round, where
        // the folders are compared again; No gives up.
        if (TempDirClashes() &&
            ShowMessageBox(YN_CNFRM, "Do you want to continue in code generation?") != ModalYes) {
            return false;
        }
    }
    return true;
}

bool TProjectStd::generateCode() {
    TKS_Sts& sts = Status();
    // A request left from an earlier run would be taken for one of this run and hide its failure
    // below.
    sts.TemplateRun.CancelRequested = false;
    const bool showProgress = ProgramOptions().ShowGenProgress;
    IGenProgressWindow& progress = GenProgressWindow();
    if (showProgress && !progress.IsVisible()) {
        progress.Reset(sts.ProjectName);
        progress.Show();
    }
    GenerationDriver().generateCode(*this);
    // The program a make built came from the sources before this generation: a run needs a new
    // make first, as after a restart, or it would run other code than the editor shows.
    if (!sts.Frozen) {
        m_buildState = false;
    }
    NotifyStateChange();
    sts.ErrorReport().UpdateCounters(false);
    // Taken once here and used for everything that follows, the return value included.
    const bool succeeded = !LastGenerationFailed();
    if (succeeded) {
        SourceEditor().SetDefaultDirectory(sts.GenerationInfo.LastGenDriversDir);
        // The recovery copy keeps what generation saw until the user saves.
        if (Modified()) {
            (void)Save(false, true);
        } else {
            DeleteRecoveryCopy();
        }
        ShowGeneratedSources();
    }
    if (showProgress) {
        progress.Hide();
        // A failure stays on the screen until the user has seen it; one that a program asked
        // for is told to the program, and the Errors window keeps it for the user. A test run
        // of all projects asks nothing: its protocol keeps the errors.
        if (!succeeded && !sts.TemplateRun.CancelRequested && !ServingGenerationRequest() &&
            AutoTestMode() == 0) {
            WarningBeep();
            progress.ShowFailedModal();
            // Counted again after the failure window has been closed, so the figures match what
            // the list holds by then.
            sts.ErrorReport().UpdateCounters(false);
        }
    }
    // Cleared just now, because the test above still needs to know whether the failure came from a
    // cancelled run.
    sts.TemplateRun.CancelRequested = false;
    SourceEditor().CheckEditorFilesOnDisk(ISourceEditor::AfterGenerationCheck);
    return succeeded;
}

void TProjectStd::ShowGeneratedSources() {
    const TProgramOptions& options = ProgramOptions();
    // Read before any file is opened, as each opening can change which file is active.
    const std::string active = SourceEditor().GetActiveEditorFile();
    bool opened = false;
    if (options.AutoShowGeneratedSrc && Status().ErrorReport().ErrorCount() == 0) {
        opened = OpenGeneratedFiles(1);
    }
    if (options.AutoShowEventModules) {
        // The call stands left of the operator so that it is made in any case; the other way round
        // it would be skipped once generated files had been opened. Event modules are shown even
        // when there are errors, generated sources are not.
        opened = OpenMainAndEventModules(1, false) || opened;
    }
    // The file the user was working in stays the active one.
    if (opened && !active.empty()) {
        (void)SourceEditor().OpenFileInEditor(active);
    }
}

void TProjectStd::StartGeneration() {
    if (prepareGeneration()) {
        (void)generateCode();
    } else {
        // The client that asked waits for an answer: a generation refused before it started
        // (debugging not ended, Save As declined) is one that failed.
        NotifyGenerated(E_FAIL);
    }
}

void TProjectStd::undoGeneration() {
    GenerationDriver().undoGeneration(*this);
    SourceEditor().CheckEditorFilesOnDisk(ISourceEditor::AfterGenerationCheck);
}

// --- overrides that keep the windows in step ----------------------------------------------------

TPrjNode* TProjectStd::AddNode(std::unique_ptr<TPrjNode> node) {
    // The node's ownership passes to the base class; the result is a plain pointer to it. The tree
    // gets a row just for a node that was really added.
    TPrjNode* const added = TProject::AddNode(std::move(node));
    if (m_projectTree != nullptr && added != nullptr) {
        m_projectTree->AddNodeItem(*added);
    }
    return added;
}

int TProjectStd::AddUserModuleFile(std::string_view fileName, bool disableInOtherConfigurations,
                                   std::int32_t& id) {
    const int result = TProject::AddUserModuleFile(fileName, disableInOtherConfigurations, id);
    // For any other result the id filled in by the base class is used to find the module; an id
    // that leads to no program is passed over.
    if (result != 2) {
        if (auto* module = dynamic_cast<TProgram*>(FindNodeById(11, id))) {
            NotifyProgramsChanged(module);
        }
    }
    return result;
}

// Whether the tree shows the node is asked before it leaves the project. The node is handed back
// to the caller still alive, so its row can be removed through it.
std::unique_ptr<TPrjNode> TProjectStd::DeleteItem(TPrjNode* node) {
    // Only a generated module's item goes with it here; the other callers remove their items.
    const bool shown = m_projectTree != nullptr && node != nullptr &&
                       dynamic_cast<const TGeneratedProgram*>(node) != nullptr &&
                       m_projectTree->HasNodeItem(*node);
    std::unique_ptr<TPrjNode> deleted = TProject::DeleteItem(node);
    if (shown && deleted != nullptr) {
        m_projectTree->RemoveNodeItem(*deleted);
    }
    return deleted;
}

bool TProjectStd::DeleteAndFree(TPrjNode* node) {
    // Without a row to remove the base class does all the work. Otherwise the base version of
    // DeleteItem is called below, since this class's override would already take away the row of a
    // generated module.
    if (m_projectTree == nullptr || node == nullptr || !m_projectTree->HasNodeItem(*node)) {
        return TProject::DeleteAndFree(node);
    }
    // The item is removed while its node still exists; the node is freed afterwards.
    std::unique_ptr<TPrjNode> deleted = TProject::DeleteItem(node);
    if (deleted == nullptr) {
        return false;
    }
    m_projectTree->RemoveNodeItem(*deleted);
    return true;
}

// A CPU that is enabled is taken to be selected already. Null is passed on to the base class, and
// the inspector is then not refreshed.
void TProjectStd::SelectTargetCpu(TComp* cpu) {
    if (cpu != nullptr && cpu->GetEnabled()) {
        return;
    }
    {
        const TBusyGuard hourglass(true);
        const TTreeBusy busy(m_projectTree);
        TProject::SelectTargetCpu(cpu);
    }
    if (cpu != nullptr) {
        InspectorWindow().Refresh();
    }
    if (m_projectTree != nullptr) {
        m_projectTree->Repaint();
    }
}

// TreeRefreshQuiet makes RefreshAfterChange return at once, so the single changes reach no window.
// The flag is back to its former value before the tree is asked to refresh.
int TProjectStd::AssignPeripheralsToBean(TComp& bean, std::string_view devices,
                                         std::optional<std::string_view> oldDevices) {
    int result = 0;
    {
        // The tree is refreshed once afterwards, not for every change on the way.
        const TValueGuard<bool> quiet(Status().TreeRefreshQuiet, true);
        result = TProject::AssignPeripheralsToBean(bean, devices, oldDevices);
    }
    if (result == 1 && m_projectTree != nullptr) {
        m_projectTree->RequestRefresh(false);
    }
    return result;
}

bool TProjectStd::RestoreTemplateSettings(TComp& bean) {
    InspectorWindow().LeaveTab();
    if (!TProject::RestoreTemplateSettings(bean)) {
        return false;
    }
    // The catalogue may show the template under another icon than the bean had.
    if (const auto* full = dynamic_cast<const TBean*>(&bean)) {
        const std::string icon =
            ProjectEnvironment().TemplateIconName(full->TemplateName(), bean.IsCpuBean());
        // An empty name means that there is no icon to take over, so the bean keeps the one it
        // has.
        if (!icon.empty() && icon != bean.IconName()) {
            bean.SetIconName(icon);
        }
    }
    return true;
}

// Not a plain query: the inspector leaves its tab first, so the answer includes what that sets
// off. Code that needs just the flag calls the base version.
bool TProjectStd::GetNeedsGeneration() const {
    InspectorWindow().LeaveTab();
    return TProject::GetNeedsGeneration();
}

void TProjectStd::WriteProjectTextFlushed(TLines& lines, const TTemplateInfo* templateInfo,
                                          const TLinesFlush* flush) const {
    // Recorded before the text is made, so that what is written can contain it;
    // SelectConfigurationWithCpu looks for a CPU by this id after a load.
    RecordConfigurationTargetCpu();
    TProject::WriteProjectTextFlushed(lines, templateInfo, flush);
}

bool TProjectStd::LoadGenerationInfo() {
    const bool outOfDate = TProject::LoadGenerationInfo();
    // A project never generated records no drivers folder: its code folder is where its files go.
    const std::string& drivers = Status().GenerationInfo.LastGenDriversDir;
    SourceEditor().SetDefaultDirectory(drivers.empty() ? Status().EventsDirAbs : drivers);
    return outOfDate;
}

void TProjectStd::SyncExternalProject() {
    TProject::SyncExternalProject();
    if (m_projectTree != nullptr) {
        m_projectTree->Repaint();
    }
}

TComp* TProjectStd::AddBean(std::string_view typeName, std::string_view argument,
                            bool assignPeripherals, bool showCpuOptions, bool ask) {
    // The busy guard covers the adding alone. The inspector, the question about configurations and
    // the CPU options need windows that answer, so they come after the block.
    TComp* added = nullptr;
    {
        const TBusyGuard hourglass(true);
        added = TProject::AddBean(typeName, argument, assignPeripherals, ask, false);
    }
    if (added == nullptr) {
        return nullptr;
    }
    if (ProgramOptions().AutoOpenPropEdit) {
        IInspectorWindow& inspector = InspectorWindow();
        inspector.SetInspectMode(TInspectMode::Bean);
        inspector.InspectComponent(*added);
        inspector.ShowWhenHidden();
    }
    BeanPasted(*added, ask);
    // Just a CPU bean that has a model without a compiler leads to the options.
    if (showCpuOptions && added->IsCpuBean()) {
        if (const ICpuBean* const model = CpuModelOf(*added);
            model != nullptr && !model->HasCompiler()) {
            Shell().ShowCpuOptions(this, added);
        }
    }
    return added;
}

// The beans' project and the current status change together, as RefreshAfterChange serves only the
// project whose record is the current one. The project is not owned; null falls back to the global
// record.
void MakeProjectCurrent(TProjectStd* project) noexcept {
    SetBeanProject(project);
    SetCurrentStatus(project != nullptr ? &project->Status() : GlobalStatus());
}

} // namespace ds
