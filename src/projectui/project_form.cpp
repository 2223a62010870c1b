/*
 * Drives the project panel: it connects the project tree to popup menus, the status line and the
 * host application, and turns panel commands into actions on the project. The constructor gives
 * the tree callbacks into this object; default items, shortcuts and inspector requests reach Run,
 * which catches exceptions around the switch in RunCommand. Commands act on the tree's focus and
 * selection at the moment they run, so a caller sets those first. View and host have do-nothing or
 * default substitutes, which spares callers null checks. A project must be detached through
 * SetProject(nullptr) before the form goes, because its state handler points back here.
 */
#include "projectui/project_form.h"

#include "projectui/project_tree_internal.h"

#include "codegen/generation_backup.h"
#include "cpu/cpu_bean.h"
#include "items/insp_item.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/configuration.h"
#include "project/i_cpu_bean.h"
#include "project/i_project_windows.h"
#include "project/pin_hints.h"
#include "project/program.h"
#include "project/project_std.h"
#include "template/compiler_desc.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/file_pak.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace ds {

IProjectFormView::~IProjectFormView() = default;
IProjectPanelHost::~IProjectPanelHost() = default;

// Takes the place of a real view until SetView supplies one and again after SetView(nullptr), so
// m_view can be called without a null test.
class TProjectForm::TNullView final : public IProjectFormView {
public:
    void ShowStatus(std::string_view, std::string_view, std::string_view) override {}
    void SetTreeGrey(bool) override {}
    void ShowMenuAt(TPanelMenu, int, int) override {}
};

namespace {

// The position is the debugger state number, 0 for "No init" up to 6 for "Tracing", so entries
// must not be reordered. UpdateStatusLine shows an empty text for numbers past the end.
constexpr std::array<std::string_view, 7> DebugStateTexts = {
    "No init", "Object", "Reset", "Loaded", "Stopped", "Running", "Tracing"};

// Gives null both for a null node and for a node of another type, so callers have a single result
// to test.
const TBean* AsBean(const TPrjNode* node) {
    return dynamic_cast<const TBean*>(node);
}

// Without a compiler the extension is empty; a caller that needs a usable file name then has to
// supply its own, as the method list does with "txt".
std::string CompilerExt(const TKS_Sts& sts, TModuleKind kind) {
    return sts.Compiler != nullptr ? sts.Compiler->Ext(kind) : std::string();
}

// The symbol of the method, event or init-code item a detail node of the bean shows.
std::string DetailSymbol(const TBean& bean, const TPrjNode& node) {
    // The index counts within the list that belongs to the node's kind, so it means nothing until
    // the kind has been switched on below.
    const int index = node.DetailIndex();
    switch (KindOf(node)) {
    case 7:
        return bean.GetEventName(index);
    case 5: {
        const std::vector<TInspItem*>& codes = bean.InitCodeItems();
        // The sign is tested before the cast, because -1 as a size_t would become a huge index. An
        // index outside the list gives an empty symbol.
        return index >= 0 && index < static_cast<int>(codes.size())
                   ? codes[static_cast<std::size_t>(index)]->symbol()
                   : std::string();
    }
    default:
        return bean.GetMethodName(index);
    }
}

} // namespace

// --- files of the last generation ------------------------------------------------------------

TPreviousModule PreviousModuleFiles(const TKS_Sts& status, std::string_view module,
                                    std::string_view extension) {
    // Generation keeps the package with the bean modules it wrote: in the drivers folder.
    const std::string folder = WithTrailingBackslash(status.GenerationInfo.LastGenDriversDir);
    // Module "AD1" with extension "c" gives "AD1.c". That one name serves twice: as the member to
    // look up inside the package and, with the drivers folder in front, as the path of the file
    // now on disk.
    const std::string file = std::string(module) + "." + std::string(extension);
    return {folder + std::string(LastGenFolder) + "\\" + std::string(GenBackupName), file,
            folder + file};
}

// --- peripheral names ------------------------------------------------------------------------

void ApplyPeripheralNames(TProjectStd& project, TComp& cpu, ICpuResources& model,
                          const std::vector<std::string>& oldNames,
                          const std::vector<std::string>& hints, int modalResult) {
    // Asked with the same arguments as the old list in PeripheralNames, but after the dialog has
    // run. Old and new names are paired purely by position from here on.
    const std::vector<std::string> newNames = model.FindDevices({}, {}, 0);
    // Puts the CPU model back to its names and hints from before the dialog. Names are compared by
    // position over the shorter list: with old {A, B} and new {A, C} only position 1 differs, and
    // NameSet gets C as the present name and B as the wanted one.
    const auto restore = [&] {
        const std::size_t common = std::min(oldNames.size(), newNames.size());
        // The test looks at i before lowering it, so a count of 3 visits 2, 1, 0 and a count of 0
        // visits nothing. This avoids the wrap-around of an unsigned i >= 0 test.
        for (std::size_t i = common; i-- > 0;) {
            if (newNames[i] != oldNames[i]) {
                model.NameSet(newNames[i], oldNames[i]);
            }
        }
        // Runs once after the whole set of names is back. The hints follow, since they are
        // addressed by the old names.
        model.NameBuild();
        for (std::size_t i = std::min(oldNames.size(), hints.size()); i-- > 0;) {
            model.HintSet(oldNames[i], hints[i]);
        }
    };
    if (newNames.size() != oldNames.size()) {
        // The beans cannot follow names that no longer pair up: the CPU gets its names back,
        // as with Cancel, so that CPU and beans agree.
        restore();
        (void)ShowMessageBox(INTERNAL_ERROR, "Pocet polozek nesedi");
        return;
    }
    // Any result other than ModalOk counts as a cancel, so closing the dialog another way also
    // undoes the names already changed in the model.
    if (modalResult != ModalOk) {
        restore();
        return;
    }
    // The user is asked about each name only when this CPU is the project's target; for another
    // CPU the beans are renamed without a question.
    const bool target = project.TargetCpuBean() == &cpu;
    for (std::size_t i = newNames.size(); i-- > 0;) {
        if (newNames[i] == oldNames[i]) {
            continue;
        }
        if (target &&
            ShowMessageBox(YN_CNFRM, "Change name \"" + oldNames[i] + "\" into \"" + newNames[i] +
                                         "\" in all beans in your project?") == ModalNo) {
            continue;
        }
        RenamePeripheralInBeans(project, oldNames[i], newNames[i]);
    }
    // Reached after ModalOk even when no name differs, so confirming the dialog always reports a
    // project change.
    project.SwitchBeansToCpuVariant();
    project.ProjectChanged("Change CPU Peripheral Names");
}

// --- construction and binding -------------------------------------------------------------------

TProjectForm::TProjectForm() : m_nullView(std::make_unique<TNullView>()), m_view(m_nullView.get()) {
    // These callbacks hold the address of the form, so the form must stay where it is for as long
    // as the tree can call them.
    m_tree.PopupChooser = [this](TPrjNode* node, bool noItem) {
        return PopupForNode(node, noItem);
    };
    m_tree.SelectionNotify = [this](TPrjNode& node, int x, int request, int y) {
        SelectionRequest(node, x, request, y);
    };
    // Menus cross between tree and form as plain integers. The cast relies on getting a real
    // TPanelMenu value, so the -1 that PopupForNode returns for "no menu" must not be passed here.
    m_tree.RunDefaultCommand = [this](int menu) {
        return RunDefault(static_cast<TPanelMenu>(menu));
    };
    m_tree.RunShortcutCommand = [this](std::string_view shortcut, bool run) {
        return RunShortcut(shortcut, run);
    };
    m_tree.SaveAsTemplateCommand = [this](TComp& bean) { SaveAsTemplate(&bean); };
    // Registered last, when the callbacks are in place, so whoever finds the tree through the
    // registry gets one that is ready for use.
    RegisterProjectTree(&m_tree);
}

TProjectForm::~TProjectForm() {
    // Takes the state handler off the project, which can outlive the form and would otherwise call
    // into a destroyed object.
    SetProject(nullptr);
    UnregisterProjectTree(&m_tree);
}

void TProjectForm::SetView(IProjectFormView* view) {
    // The view is borrowed, not owned: its owner must call SetView(nullptr) before destroying it,
    // or later status updates would use a dangling pointer.
    m_view = view != nullptr ? view : m_nullView.get();
}

void TProjectForm::SetHost(IProjectPanelHost* host) {
    // Same arrangement as for the view: the pointer is borrowed, and null switches back to the
    // built-in host.
    m_host = host != nullptr ? host : &m_nullHost;
}

void TProjectForm::SetProject(TProjectStd* project) {
    // The old project has to be unhooked first, because the tree is the way to reach it and the
    // next step replaces it there. Setting the same project again is harmless: its handler is
    // cleared and then installed anew.
    if (TProjectStd* old = m_tree.Project()) {
        old->OnStateChange = nullptr;
    }
    m_tree.SetProject(project);
    if (project != nullptr) {
        // From now on a state change in the project refreshes the status line. The direct call
        // after it shows the present state without waiting for the first change.
        project->OnStateChange = [this](TProjectStd&) { UpdateStatusLine(); };
        UpdateStatusLine();
    }
}

// Looks at the current status rather than at the form's project. When there is no current status,
// nothing counts as frozen.
bool TProjectForm::Frozen() const {
    const TKS_Sts* sts = CurrentStatus();
    return sts != nullptr && sts->Frozen;
}

void TProjectForm::UpdateStatusLine() {
    TProjectStd* const project = Project();
    if (project == nullptr) {
        return;
    }
    const std::string_view saved = project->Modified() ? "Modified" : "Saved";
    std::string_view code;
    const bool frozen = project->Status().Frozen;
    // Sent on every update, not just when freezing starts, so the tree also loses its grey look
    // once the code is no longer frozen.
    m_view->SetTreeGrey(frozen);
    if (frozen) {
        code = "Generated code frozen";
    } else {
        // The TProject:: prefix calls that class's own version and bypasses an override in a
        // derived class. The result ranks above the build state: an out-of-date project reads
        // "Modified" even if it was built, an up-to-date one reads "Compiled" if built, and
        // otherwise the outcome of the last generation decides.
        const bool outOfDate = project->TProject::GetNeedsGeneration();
        if (!outOfDate && project->BuildState()) {
            code = "Compiled";
        } else if (outOfDate) {
            code = "Modified";
        } else {
            code =
                project->LastGenerationFailed() ? "Code generated with errors" : "Code generated";
        }
    }
    // Only the low seven bits select the text, so 0x85 becomes 5 and shows "Running", while 10
    // lies past the table and shows nothing.
    const int state = Host().DebugState() & 0x7F;
    const std::string_view debugger = state >= 0 && state < static_cast<int>(DebugStateTexts.size())
                                          ? DebugStateTexts[static_cast<std::size_t>(state)]
                                          : std::string_view();
    m_view->ShowStatus(saved, code, debugger);
}

// Returns a TPanelMenu value as an integer, or -1 when the node has no menu. The noItem flag is
// tested first, so it yields the project menu whatever node is passed.
int TProjectForm::PopupForNode(TPrjNode* node, bool noItem) const {
    if (noItem) {
        return static_cast<int>(TPanelMenu::Prj);
    }
    if (node == nullptr) {
        return -1;
    }
    const auto menu = [](TPanelMenu value) { return static_cast<int>(value); };
    const TBean* bean = AsBean(node);
    // A placeholder bean or CPU gets the Unsupported menu in place of its usual one. For nodes
    // that are not beans this stays false.
    const bool placeholder = bean != nullptr && bean->IsPlaceholder();
    switch (KindOf(*node)) {
    case 0:
        // Kind 0 is a folder, and its menu depends on the folder type. A type not listed here,
        // such as 2, has no menu.
        switch (node->FolderType()) {
        case 0:
            return menu(TPanelMenu::CnfgFldr);
        case 1:
        case 4:
            return menu(TPanelMenu::BeanFldr);
        case 6:
            return menu(TPanelMenu::ProgFldr);
        case 10:
            return menu(TPanelMenu::DocsFldr);
        case 11:
        case 12:
            return menu(TPanelMenu::KsslFldr);
        default:
            return -1;
        }
    case 1:
        return menu(TPanelMenu::Cnfg);
    case 2:
        return menu(placeholder ? TPanelMenu::Unsupported : TPanelMenu::Cpu);
    case 3:
        return menu(TPanelMenu::Fpga);
    case 4:
        return menu(placeholder ? TPanelMenu::Unsupported : TPanelMenu::Bean);
    case 5:
    case 6:
        return menu(TPanelMenu::Mthd);
    case 7:
        return menu(TPanelMenu::Evnt);
    case 10:
        return menu(TPanelMenu::Task);
    case 11:
        return menu(TPanelMenu::Prog);
    case 12:
    case 13:
        return menu(TPanelMenu::GenProg);
    case 14:
        return menu(TPanelMenu::ExternalProg);
    case 15:
        return menu(TPanelMenu::Doc);
    default:
        return -1;
    }
}

// Items without a node are passed over and one TComp is enough, so a selection made up of other
// nodes, or an empty one, gives false.
bool TProjectForm::SelectionHasComponents() const {
    const auto& selection = m_tree.Selection();
    return std::any_of(selection.begin(), selection.end(), [](const TTreeItem* item) {
        return item->node != nullptr && dynamic_cast<const TComp*>(item->node) != nullptr;
    });
}

// Builds a bit mask of the edit commands to offer. If copy and paste are possible but cut is not,
// the result is 0x0C + 0x10 + 0x20 = 0x3C; with everything possible it is 0xFC.
std::uint8_t TProjectForm::EditCommandState() const {
    std::uint8_t state = 0x0C; // the project's undo and redo
    if (m_tree.CanCopy(false)) {
        state |= 0xC0; // cut and clear
    }
    if (m_tree.CanCopy(true)) {
        state |= 0x10;
    }
    if (m_tree.CanPaste()) {
        state |= 0x20;
    }
    return state;
}

// The recheck is skipped while terminating and when no project is loaded.
void TProjectForm::HandleProjectCheck(bool terminating) {
    if (!terminating && Project() != nullptr) {
        Project()->RecheckAll();
    }
}

// The request number stands between the two coordinates, so take care with the argument order: 1
// opens the inspector, 2 shows the menu at x and y, and other numbers are ignored.
void TProjectForm::SelectionRequest(TPrjNode& node, int x, int request, int y) {
    const bool cpu = KindOf(node) == 2;
    if (request == 1) {
        Run(cpu ? TPanelCommand::CpuInspector : TPanelCommand::BeanInspector);
    } else if (request == 2) {
        m_view->ShowMenuAt(cpu ? TPanelMenu::Cpu : TPanelMenu::Bean, x, y);
    }
}

void TProjectForm::FileDropped(std::string_view fileName) {
    const TSplitFileName split = SplitFileName(fileName);
    // The extension is compared without its dot. A file of another type or one that does not exist
    // is dropped without a message.
    if (!SameText(split.extension, "ks") || !FileExists(fileName)) {
        return;
    }
    Host().OpenProjectFile(fileName);
}

void TProjectForm::Activated() {
    if (TProjectStd* project = Project()) {
        project->ApplyPendingTargetCpu();
    }
}

void TProjectForm::Deactivated() {
    // A name still being edited when the panel loses activation is cancelled, not committed.
    if (m_tree.RenameInProgress()) {
        m_tree.EditCancelled();
    }
}

TProjectForm::TSizeLimits TProjectForm::SizeLimits(int screenHeight) {
    // Only the last limit depends on the screen: a height of 1080 stays 1080, while 4000 is held
    // at 3072.
    return {128, 200, 330, std::min(screenHeight, 3072)};
}

// --- running commands ------------------------------------------------------------------------

void TProjectForm::Run(TPanelCommand command, int tag) {
    // Commands may throw: a std::exception ends here as a message to the user, so it does not
    // travel on into the tree or the caller. Other thrown types are not caught.
    try {
        RunCommand(command, tag);
    } catch (const std::exception& error) {
        (void)ShowCaughtError(error);
    }
}

bool TProjectForm::RunDefault(TPanelMenu menu) {
    // Takes the first item that is both default and enabled; a disabled default does not end the
    // search. False tells the caller that nothing was run.
    for (const TPanelMenuItem& item : BuildMenu(menu)) {
        if (item.isDefault && item.enabled) {
            Run(item.command, item.tag);
            return true;
        }
    }
    return false;
}

// With run false this merely asks whether the focused item's menu knows the shortcut. A disabled
// item still answers true, so the key counts as taken although nothing happens.
bool TProjectForm::RunShortcut(std::string_view shortcut, bool run) {
    const int menu = m_tree.FocusedPopup();
    if (menu < 0) {
        return false;
    }
    for (const TPanelMenuItem& item : BuildMenu(static_cast<TPanelMenu>(menu))) {
        if (item.shortcut == shortcut) {
            if (run && item.enabled) {
                Run(item.command, item.tag);
            }
            return true;
        }
    }
    return false;
}

void TProjectForm::ExpandFocused(TPanelCommand command) {
    TTreeItem* const item = m_tree.FocusedItem();
    if (item == nullptr) {
        return;
    }
    // Expand is a toggle on the focused item alone; the other two commands set one state for the
    // whole subtree.
    if (command == TPanelCommand::Expand) {
        m_tree.SetItemExpanded(*item, !item->expanded);
        return;
    }
    const bool expand = command == TPanelCommand::ExpandAll;
    std::vector<TTreeItem*> items{item};
    // Items are owned by the tree, whose depth the project's lists bound.
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The list works as a queue: each visited item appends its children, so parents come
        // before children. It grows during the loop, which is why the outer loop uses an index; a
        // vector iterator would become invalid when push_back reallocates.
        m_tree.SetItemExpanded(*items[i], expand);
        for (const auto& child : items[i]->children) {
            items.push_back(child.get());
        }
    }
}

void TProjectForm::DeleteAllConfigurations() {
    // The focused item must be the folder holding the configurations, since its children are what
    // gets deleted.
    TTreeItem* const group = m_tree.FocusedItem();
    TProjectStd* const project = Project();
    if (group == nullptr || project == nullptr ||
        ShowMessageBox(MsgKindConfirmation | MsgButtonYes | MsgButtonNo,
                       "Do you really want to delete all configurations?") != ModalYes) {
        return;
    }
    // The active configuration goes last, so none of the others is made active on the way.
    while (!group->children.empty()) {
        // With children {active, B, C} position 1 is taken twice, removing B and then C, and the
        // active one goes when it is alone. If the active one is not first, position 0 is taken.
        std::size_t at = 0;
        if (group->children[0]->node == project->ActiveConfiguration() &&
            group->children.size() > 1) {
            at = 1;
        }
        TPrjNode* const node = group->children[at]->node;
        // Each round takes one item away, so the loop ends with the group's children.
        std::unique_ptr<TPrjNode> removed = project->DeleteItem(node);
        // The node is still valid here, because removed owns it until the end of this round;
        // dropping that variable would leave the reference dangling.
        m_tree.RemoveNodeItem(*node);
    }
}

void TProjectForm::PeripheralNames() {
    TComp* const cpu = m_tree.SelectedCpu();
    TProjectStd* const project = Project();
    if (cpu == nullptr || project == nullptr) {
        return;
    }
    ICpuBean* const model = project->CpuModelOf(*cpu);
    if (model == nullptr) {
        return;
    }
    // Names and hints have to be captured before the dialog, which can change the model.
    // ApplyPeripheralNames needs both lists in the same order to undo or pass on the changes.
    const std::vector<std::string> oldNames = model->FindDevices({}, {}, 0);
    std::vector<std::string> hints;
    hints.reserve(oldNames.size());
    for (const std::string& name : oldNames) {
        hints.push_back(model->GetDeviceHint(name));
    }
    const int result = Host().RunPeripheralNamesDialog(*cpu);
    ApplyPeripheralNames(*project, *cpu, *model, oldNames, hints, result);
}

void TProjectForm::CompareWithPrevious(int fileKind) {
    TComp* const bean = m_tree.SelectedBean();
    TProjectStd* const project = Project();
    if (bean == nullptr || project == nullptr) {
        return;
    }
    const TKS_Sts& sts = project->Status();
    // A bean without a generated component name is looked up under its own name.
    const std::string module = bean->GenCompName().empty() ? bean->GetName() : bean->GenCompName();
    const std::string ext = CompilerExt(sts, static_cast<TModuleKind>(fileKind));
    const TPreviousModule files = PreviousModuleFiles(sts, module, ext);
    const std::string package = ResolveStoredPath(files.package);
    // Stays empty both when the package file is absent and when it lacks the member, so the two
    // cases share one message below.
    std::optional<std::string> text;
    if (FileExists(package)) {
        TFilePak pak(package, true);
        if (const int at = pak.IndexOf(files.member); at >= 0) {
            text = pak.ExtractStream(at);
        }
    }
    if (!text) {
        (void)ShowMessageBox(ERROR, "Previously generated module not found: " + files.member);
        return;
    }
    Host().ShowComparison(SplitLines(*text), files.currentFile);
}

void TProjectForm::DeleteAllUserModules() {
    TProjectStd* const project = Project();
    // The tests run left to right, so with no project or no modules the user is not asked at all.
    if (project == nullptr || project->GetModuleCount() == 0 ||
        ShowMessageBox(YN_CNFRM,
                       "Do you really want to remove all user modules from the project?") !=
            ModalYes) {
        return;
    }
    // The pointers are gathered first because DeleteItem changes the list being walked. The
    // TMainEventProgram node is left out and so survives the command.
    std::vector<TPrjNode*> modules;
    for (const auto& node : project->NodeList(11)) {
        if (dynamic_cast<const TMainEventProgram*>(node.get()) == nullptr) {
            modules.push_back(node.get());
        }
    }
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        // The tree item goes before its node, so the tree never holds an item whose node has been
        // destroyed; removed deletes the node at the end of the round.
        m_tree.RemoveNodeItem(**it);
        std::unique_ptr<TPrjNode> removed = project->DeleteItem(*it);
    }
}

void TProjectForm::ExportBeans() {
    const std::string file = Host().AskExportFile();
    // An empty name means there is no file to write to, and the selection is not even collected.
    if (file.empty()) {
        return;
    }
    TLines lines;
    m_tree.WriteSelection(lines);
    Host().SaveLines(lines, file);
}

void TProjectForm::SaveAsTemplate(TComp* component) {
    TProjectStd* const project = Project();
    if (component == nullptr || project == nullptr) {
        return;
    }
    // Saving a template may touch the bean's settings; it gets exactly the ones it had back.
    TLines state;
    (void)component->WriteStateText(state);
    std::string file;
    // A component that is no TBean is saved with an empty template name, as the cast gives null
    // for it.
    const auto* bean = dynamic_cast<const TBean*>(component);
    project->SaveBeanAsTemplate(bean != nullptr ? bean->TemplateName() : std::string(), {}, file,
                                component);
    // The name starts empty, so the palette is opened for editing only if saving filled it in.
    if (!file.empty()) {
        Host().EditBeansPalette(file);
    }
    {
        TKS_Sts& sts = project->Status();
        const bool noAutoSelect = sts.NoAutoSelect;
        sts.NoAutoSelect = true;
        // Puts the flag back on leaving the block, even if ReadStateText throws. It holds a
        // reference, so it writes to the project's status itself, and it restores the earlier
        // value rather than false, in case the flag was already set.
        struct TRestore {
            bool& flag;
            bool old;
            ~TRestore() { flag = old; }
        } restore{sts.NoAutoSelect, noAutoSelect};
        int cursor = 0;
        (void)component->ReadStateText(state, cursor);
    }
    // Stands outside the block on purpose: the recheck sees the restored settings and the
    // NoAutoSelect value from before.
    project->RecheckAll();
}

void TProjectForm::RunCommand(TPanelCommand command, int tag) {
    // The focus and selection are read once, before the switch. A command that deletes or rebuilds
    // items must not use these pointers afterwards, since they may name nodes that are gone.
    TProjectStd* const project = Project();
    TPrjNode* const node = m_tree.FocusedNode();
    TComp* const cpu = m_tree.SelectedCpu();
    // With no bean selected the CPU stands in for it, so commands such as ViewSource or the bean
    // inspector also work on a CPU.
    TComp* const bean = m_tree.SelectedBean() != nullptr ? m_tree.SelectedBean() : cpu;
    auto* const program = dynamic_cast<TProgram*>(m_tree.SelectedProgram());
    IInspectorWindow& inspector = InspectorWindow();
    const auto showInInspector = [](TComp* comp) {
        if (comp != nullptr) {
            ShowInInspector(*comp);
        }
    };
    // There is no default branch, so a compiler that checks enum switches can report a command
    // added without a case. That is why commands with nothing to do here are listed too.
    switch (command) {
    case TPanelCommand::None:
        return;
    case TPanelCommand::NewProject:
    case TPanelCommand::OpenProject:
    case TPanelCommand::SaveProject:
    case TPanelCommand::SaveProjectAs:
    case TPanelCommand::CopyProjectTo:
    case TPanelCommand::SaveAllModified:
    case TPanelCommand::CloseProject:
    case TPanelCommand::CloseProjects:
        Host().RunShellCommand(command);
        return;
    case TPanelCommand::ReloadProject:
        if (project != nullptr) {
            Host().ReloadProject(*project);
        }
        return;
    case TPanelCommand::AddBeans:
        Host().ShowBeanSelectorModal();
        return;
    case TPanelCommand::ImportBeans:
        Host().ImportProject();
        return;
    case TPanelCommand::ExportBeans:
        ExportBeans();
        return;
    case TPanelCommand::Cut:
        m_tree.CutSelection();
        return;
    case TPanelCommand::Copy:
        m_tree.CopySelection();
        return;
    case TPanelCommand::Paste:
        m_tree.PasteFromClipboard();
        return;
    case TPanelCommand::Help:
        ShowPanelHelp();
        return;
    case TPanelCommand::HelpOnPanel:
        Host().ShowHelpTopic("ProjectPanel");
        return;
    case TPanelCommand::AddDocumentation:
    case TPanelCommand::NewTextDocumentation:
    case TPanelCommand::NewHtmlDocumentation:
    case TPanelCommand::DeleteAllDocumentation:
    case TPanelCommand::ViewDocumentation:
    case TPanelCommand::EditDocumentation:
    case TPanelCommand::OpenDocumentExternally:
    case TPanelCommand::RemoveDocumentation:
        RunDocumentationCommand(command);
        return;
    case TPanelCommand::EnabledItemsOnly:
        m_tree.SetViewEnabledItemsOnly(!m_tree.ViewEnabledItemsOnly());
        return;
    case TPanelCommand::SelectConfiguration:
        // The tag is the number of the configuration. An unknown number and the configuration
        // already active are both ignored, which avoids a needless switch.
        if (project != nullptr && project->GetConfiguration(tag) != nullptr &&
            project->GetConfiguration(tag) != project->ActiveConfiguration()) {
            project->SelectActiveConfiguration(project->GetConfiguration(tag));
        }
        return;
    case TPanelCommand::Expand:
    case TPanelCommand::ExpandAll:
    case TPanelCommand::CollapseAll:
        ExpandFocused(command);
        return;
    case TPanelCommand::AddConfiguration:
        if (project != nullptr) {
            (void)project->CreateConfiguration();
        }
        return;
    case TPanelCommand::EditConfigurations:
        if (project != nullptr) {
            Host().EditConfigurations(*project);
        }
        return;
    case TPanelCommand::DeleteAllConfigurations:
        DeleteAllConfigurations();
        return;
    case TPanelCommand::ConfigurationInspector:
        if (TPrjNode* configuration = m_tree.SelectedConfiguration()) {
            inspector.SetInspectMode(TInspectMode::ConfigurationProperties);
            inspector.InspectComponent(*configuration);
            inspector.BringToFront();
        }
        return;
    case TPanelCommand::SelectActiveConfiguration:
        if (auto* configuration = dynamic_cast<TConfiguration*>(m_tree.SelectedConfiguration());
            configuration != nullptr && project != nullptr &&
            configuration != project->ActiveConfiguration()) {
            project->SelectActiveConfiguration(configuration);
        }
        return;
    case TPanelCommand::DeleteConfiguration:
    case TPanelCommand::RemoveCpu:
    case TPanelCommand::RemoveBean:
    case TPanelCommand::RemoveUserModule:
        m_tree.DeleteSelection(true);
        return;
    case TPanelCommand::RemoveBeanNow:
        m_tree.DeleteSelection(false);
        return;
    case TPanelCommand::RenameConfiguration:
    case TPanelCommand::RenameCpu:
    case TPanelCommand::RenameBean:
    case TPanelCommand::ChangeFolderName:
        m_tree.EditFocusedName();
        return;
    case TPanelCommand::CpuInspector:
        showInInspector(cpu);
        return;
    case TPanelCommand::BeanInspector:
        showInInspector(bean);
        return;
    case TPanelCommand::SelectTargetCpu:
        if (cpu != nullptr && project != nullptr) {
            project->SelectTargetCpu(cpu);
        }
        return;
    case TPanelCommand::PeripheralNames:
        PeripheralNames();
        return;
    case TPanelCommand::ApplicationOptions:
        if (cpu != nullptr) {
            Host().EditApplicationOptions(*cpu);
        }
        return;
    case TPanelCommand::ViewSource:
        // The conditions are ordered so that the module is opened only for a generated bean, and
        // the block below runs only when opening failed. A bean that produces no module gets an
        // explanation, other failures just a beep.
        if (bean != nullptr && bean->Generated() && project != nullptr &&
            !bean->OpenGeneratedModule(project->LastGenerationFailed(), true, 1, true, true)) {
            if (bean->m_notGenerateBeanModule) {
                (void)ShowMessageBox(INFO, "There is not any module generated from this bean.");
            } else {
                WarningBeep();
            }
        }
        return;
    case TPanelCommand::ViewEventsCode:
        // The event module is opened only for an enabled bean with at least one selected event.
        if (bean != nullptr && bean->GetEnabled() && bean->HasSelectedEvents()) {
            (void)bean->OpenEventModule();
        }
        return;
    case TPanelCommand::ViewLinkerFile:
    case TPanelCommand::ViewMapFile:
    case TPanelCommand::ViewMethodList: {
        // The paths below come from the last generation, so without a generated CPU there is
        // nothing to point at.
        if (cpu == nullptr || !cpu->Generated() || project == nullptr) {
            return;
        }
        const TKS_Sts& sts = project->Status();
        const TGenerationInfo& info = sts.GenerationInfo;
        // Folder, project name and extension are joined without adding a separator, so the folder
        // strings must already end in one: "Doc\" and "Pump" give "Doc\Pump.txt" when no compiler
        // is set and the method list is wanted.
        const std::string file =
            command == TPanelCommand::ViewMethodList
                ? info.LastGenDocDir + info.LastGenProjectName + "." +
                      (sts.Compiler != nullptr ? CompilerExt(sts, TModuleKind::TextDoc) : "txt")
                : info.LastGenCompiledDir + info.LastGenProjectName + "." +
                      CompilerExt(sts, command == TPanelCommand::ViewLinkerFile
                                           ? TModuleKind::Linker
                                           : TModuleKind::Map);
        Host().OpenDocument(file);
        return;
    }
    case TPanelCommand::SaveAsTemplate:
        SaveAsTemplate(m_tree.SelectedBean() != nullptr ? m_tree.SelectedBean() : cpu);
        return;
    case TPanelCommand::RestoreTemplateSettings:
        if (bean != nullptr && project != nullptr) {
            (void)project->RestoreTemplateSettings(*bean);
        }
        return;
    case TPanelCommand::DeleteFolder:
        // The frozen state is tested before the question, so the user is not asked to confirm a
        // deletion that would then be refused.
        if (TTreeItem* item = m_tree.FocusedItem();
            item != nullptr && !Frozen() &&
            ShowMessageBox(MsgKindConfirmation | MsgButtonYes | MsgButtonNo,
                           "Do you really want to remove "
                           "folder \"" +
                               item->text + "\" and all its content?") == ModalYes) {
            // Calls RunCommand directly because Run already surrounds this call with its exception
            // handler. The deletion checks focus and frozen state again, since it is also a
            // command of its own.
            RunCommand(TPanelCommand::DeleteFolderNow, tag);
        }
        return;
    case TPanelCommand::DeleteFolderNow:
        // Deleting a folder deletes beans: never while the generated code is frozen.
        if (TTreeItem* item = m_tree.FocusedItem(); item != nullptr && !Frozen()) {
            m_tree.DeleteFolder(*item);
            // The items are built again from the project once the folder is gone; the item pointer
            // must not be used after this.
            m_tree.Rebuild();
        }
        return;
    case TPanelCommand::DeleteAllBeans:
        if (TTreeItem* item = m_tree.FocusedItem(); item != nullptr && !Frozen()) {
            m_tree.DeleteFolderContents(*item, true, false);
            m_tree.Rebuild();
        }
        return;
    case TPanelCommand::AddSubfolder:
        m_tree.AddSubfolder();
        return;
    case TPanelCommand::BeanEnabled:
        m_tree.ToggleBeanEnabled(true);
        return;
    case TPanelCommand::DisconnectBean:
        // The selected component may be a CPU standing in for a bean, so the cast lets only a real
        // TBean through.
        if (auto* full = dynamic_cast<TBean*>(bean); full != nullptr && project != nullptr) {
            full->ReevaluateItems();
            project->ProjectChanged("Disconnect bean from Target CPU");
        }
        return;
    case TPanelCommand::GenAlwaysWrite:
    case TPanelCommand::GenPreserveChanges:
    case TPanelCommand::GenDontWrite:
        if (bean != nullptr && project != nullptr) {
            // The project stores the choice as a number: 1 always writes, 0 preserves changes and
            // 2 does not write.
            const std::uint8_t mode = command == TPanelCommand::GenAlwaysWrite       ? 1
                                      : command == TPanelCommand::GenPreserveChanges ? 0
                                                                                     : 2;
            project->setBeanGenerationMode(bean, mode);
        }
        return;
    case TPanelCommand::CompareModule:
        // The argument is cast to TModuleKind, so 1 picks the module's extension and 0, used for
        // the header, picks the other one.
        CompareWithPrevious(1);
        return;
    case TPanelCommand::CompareHeader:
        CompareWithPrevious(0);
        return;
    case TPanelCommand::RemoveUnsupported:
        if (m_tree.Selection().size() == 1 &&
            ShowMessageBox(YN_CNFRM,
                           "Do you really want to remove the unsupported bean from the "
                           "current project? This action cannot be un-done.") != ModalYes) {
            return;
        }
        m_tree.DeleteSelection(false);
        return;
    case TPanelCommand::ToggleItem:
        m_tree.ToggleItemSelection(true);
        return;
    // Three commands share one path: the kind of the focused node decides in DetailSymbol whether
    // a method, event or init-code name is looked up. A node whose owner is not a TBean is
    // ignored.
    case TPanelCommand::ViewItemSource:
    case TPanelCommand::EditEventCode:
    case TPanelCommand::ViewEventCode:
        if (node != nullptr && project != nullptr) {
            auto* owner = dynamic_cast<TComp*>(node->DetailBean());
            auto* full = dynamic_cast<TBean*>(owner);
            if (full == nullptr) {
                return;
            }
            project->ShowItemCode(*full, DetailSymbol(*full, *node));
        }
        return;
    case TPanelCommand::AddUserModule:
    case TPanelCommand::NewUserModule:
        if (project != nullptr) {
            (void)project->AddUserModule(tag, command == TPanelCommand::NewUserModule);
        }
        return;
    case TPanelCommand::DeleteAllUserModules:
        DeleteAllUserModules();
        return;
    case TPanelCommand::EditSource:
        // A module whose file does not exist is left alone, as it is for the view commands further
        // down.
        if (program != nullptr && program->ModuleFileExists(false)) {
            program->Open();
        }
        return;
    case TPanelCommand::ModuleEnabled:
        m_tree.ToggleProgramEnabled(true);
        return;
    case TPanelCommand::ModuleInspector:
    case TPanelCommand::ModuleInspector2:
        if (program != nullptr) {
            inspector.SetInspectMode(TInspectMode::ProgramModule);
            inspector.InspectComponent(*program);
            inspector.BringToFront();
        }
        return;
    case TPanelCommand::ViewUserModule:
    case TPanelCommand::ViewGeneratedModule:
    case TPanelCommand::ViewExternalModule:
        if (program != nullptr && program->ModuleFileExists(false)) {
            (void)program->OpenFileOfKind(program->FileKind(), false);
        }
        return;
    case TPanelCommand::KsslEnabled:
        m_tree.ToggleKsslSupport();
        return;
    // These views belong to the host, which receives the command unchanged, just like the project
    // file commands at the top.
    case TPanelCommand::ViewPackage:
    case TPanelCommand::ViewBlockDiagram:
    case TPanelCommand::ViewCpuStructure:
    case TPanelCommand::ViewMemoryMap:
    case TPanelCommand::SearchPdf:
    case TPanelCommand::ViewMainModule:
    case TPanelCommand::ViewMakefile:
        Host().RunShellCommand(command);
        return;
    case TPanelCommand::CodeGeneration:
        return;
    }
}

} // namespace ds
