// The project panel's menus: for each node kind and tool-bar button, the items as their open
// handlers prepare them for the focused node.

#include "projectui/project_form.h"

#include "project/bean.h"
#include "project/bean_lists.h"
#include "project/comp.h"
#include "project/configuration.h"
#include "project/documentation.h"
#include "project/evnt_item.h"
#include "project/i_cpu_views.h"
#include "project/program.h"
#include "project/project_std.h"
#include "template/compiler_desc.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include "codegen/generation_backup.h"

namespace ds {

namespace {

// The checked, default and hidden marks stay off and the tag stays 0; the wrappers below and the
// callers set them where needed. The shortcut is more than display text, as RunShortcut finds
// items by it.
TPanelMenuItem Item(TPanelCommand command, std::string caption, std::string shortcut = {},
                    bool enabled = true) {
    TPanelMenuItem item;
    item.command = command;
    item.caption = std::move(caption);
    item.shortcut = std::move(shortcut);
    item.enabled = enabled;
    return item;
}

// Marks the item that RunDefault looks for, which a double click runs when it is enabled. Like the
// next two helpers it takes the item by value and returns it, so the calls can be nested around
// Item.
TPanelMenuItem Default(TPanelMenuItem item) {
    item.isDefault = true;
    return item;
}

// The item remains in the returned list with its command and shortcut, so a key can be bound to a
// command that the menu does not display.
TPanelMenuItem Hidden(TPanelMenuItem item) {
    item.hidden = true;
    return item;
}

TPanelMenuItem Checked(TPanelMenuItem item, bool checked) {
    item.checked = checked;
    return item;
}

// The caption varies because some menus give their entries access keys and pass "&Help"; command
// and key remain the same.
TPanelMenuItem HelpItem(std::string caption = "Help") {
    return Item(TPanelCommand::Help, std::move(caption), "F1");
}

// Gives nullptr both for nullptr and for a node that is not a TBean, so callers need no test of
// their own beforehand.
const TBean* AsBean(const TPrjNode* node) {
    return dynamic_cast<const TBean*>(node);
}

bool HasTemplateName(const TComp* comp) {
    const TBean* bean = AsBean(comp);
    return bean != nullptr && !bean->TemplateName().empty();
}

// The extension comes without its dot, which callers add themselves. Without a compiler the result
// is empty, and callers building a file name or entry test for that.
std::string Ext(const TKS_Sts& sts, TModuleKind kind) {
    return sts.Compiler != nullptr ? sts.Compiler->Ext(kind) : std::string();
}

} // namespace

// Appends three items in a fixed order with the default Expand item first; RowMenus relies on that
// position. A folder without children gets all three disabled, and its first caption is then
// "Expand" whatever its expanded flag says.
void TProjectForm::AddFolderItems(std::vector<TPanelMenuItem>& items) const {
    const TTreeItem* item = m_tree.FocusedItem();
    const bool children = item != nullptr && !item->children.empty();
    const bool expanded = children && item->expanded;
    items.push_back(
        Default(Item(TPanelCommand::Expand, expanded ? "Collapse" : "Expand", {}, children)));
    items.push_back(Item(TPanelCommand::ExpandAll, "Expand All", {}, children));
    items.push_back(Item(TPanelCommand::CollapseAll, "Collapse All", {}, children));
}

// Builds the list anew from the focused node and the project's present state and changes neither,
// so a caller that wants current enabled states has to build it again. Apart from the bean folder
// menu, the work is passed to one method per group of menus.
std::vector<TPanelMenuItem> TProjectForm::BuildMenu(TPanelMenu menu) const {
    const bool frozen = Frozen();
    const TTreeItem* focused = m_tree.FocusedItem();
    std::vector<TPanelMenuItem> items;
    switch (menu) {
    case TPanelMenu::Prj:
    case TPanelMenu::ViewMenu:
    case TPanelMenu::EditMenu:
    case TPanelMenu::HelpMenu:
        return ToolMenus(menu);
    case TPanelMenu::CnfgFldr:
    case TPanelMenu::Cnfg:
        return ConfigurationMenus(menu);
    case TPanelMenu::Cpu:
        return CpuMenu();
    case TPanelMenu::Bean:
        return BeanMenu();
    case TPanelMenu::Mthd:
    case TPanelMenu::Evnt:
    case TPanelMenu::KsslFldr:
    case TPanelMenu::Unsupported:
        return RowMenus(menu);
    case TPanelMenu::ProgFldr:
    case TPanelMenu::Prog:
    case TPanelMenu::GenProg:
    case TPanelMenu::ExternalProg:
        return ModuleMenus(menu);
    case TPanelMenu::BeanFldr: {
        // The flag decides which folders can be renamed and deleted; without a focused node it is
        // false and those items are off.
        const bool userFolder =
            focused != nullptr && focused->node != nullptr && focused->node->KindFlag();
        // The -1 for a missing node matches neither folder type that accepts subfolders, so "Add
        // Subfolder" is then off.
        const int type =
            focused != nullptr && focused->node != nullptr ? focused->node->FolderType() : -1;
        AddFolderItems(items);
        // Unlike deletion, renaming does not depend on the frozen state.
        items.push_back(
            Item(TPanelCommand::ChangeFolderName, "Change Folder Name", "F2", userFolder));
        // Deleting a folder deletes its beans: not while the generated code is frozen.
        items.push_back(
            Item(TPanelCommand::DeleteFolder, "Delete Folder", "Del", userFolder && !frozen));
        // Must keep the same condition as "Delete Folder" above, because Shift+Del removes the
        // same folder.
        items.push_back(Hidden(Item(TPanelCommand::DeleteFolderNow, "Delete Now!", "Shift+Del",
                                    userFolder && !frozen)));
        items.push_back(Item(TPanelCommand::DeleteAllBeans, "&Delete All Beans", {}, !frozen));
        items.push_back(Item(TPanelCommand::AddBeans, "Add Bean(s) ...", {}, !frozen));
        // Depends on the folder's type alone, 1 or 4. A type 2 folder, for example, shows the item
        // disabled.
        items.push_back(
            Item(TPanelCommand::AddSubfolder, "&Add Subfolder", "Ins", type == 1 || type == 4));
        items.push_back(Item(TPanelCommand::ImportBeans, "Import Beans ...", {}, !frozen));
        // Needs beans in the selection and ignores the frozen state, whereas the import above
        // changes the project and is blocked by it.
        items.push_back(
            Item(TPanelCommand::ExportBeans, "Export Beans ...", {}, SelectionHasComponents()));
        items.push_back(HelpItem());
        return items;
    }
    case TPanelMenu::DocsFldr:
    case TPanelMenu::Doc:
        return DocumentationMenus(menu);
    case TPanelMenu::Fpga:
    case TPanelMenu::Task:
        // These two menus have no items, so the caller gets an empty list.
        return items;
    }
    // The switch names every enumerator, so this serves a value from outside them, such as a -1
    // for "none" cast to the type.
    return items;
}

std::vector<TPanelMenuItem> TProjectForm::DocumentationMenus(TPanelMenu menu) const {
    const bool frozen = Frozen();
    std::vector<TPanelMenuItem> items;
    if (menu == TPanelMenu::DocsFldr) {
        const TTreeItem* item = m_tree.FocusedItem();
        const bool children = item != nullptr && !item->children.empty();
        AddFolderItems(items);
        items.push_back(
            Item(TPanelCommand::AddDocumentation, "Add Documentation File", "Ins", !frozen));
        // The parent carries no command and merely opens the submenu. Its entries are left
        // enabled: while the project is frozen the disabled parent is what closes them off.
        TPanelMenuItem add = Item(TPanelCommand::None, "New Documentation", {}, !frozen);
        add.items.push_back(Item(TPanelCommand::NewTextDocumentation, "Text File"));
        add.items.push_back(Item(TPanelCommand::NewHtmlDocumentation, "HTML File"));
        items.push_back(std::move(add));
        // Needs at least one row below the folder as well as an unfrozen project, in line with the
        // early return of DeleteAllDocumentation.
        items.push_back(Item(TPanelCommand::DeleteAllDocumentation, "&Delete All Documentation", {},
                             children && !frozen));
        items.push_back(HelpItem());
        return items;
    }
    const TDocumentation* document = FocusedDocument();
    // True for a document that generation did not produce; those alone can be edited or removed
    // here. Without a focused document it is false.
    const bool user = document != nullptr && !document->IsGenerated();
    // Asked for editing, not viewing, so an HTML file does not count as external unless its flag
    // says so. This value picks the default item below.
    const bool external = IsExternalDocument(document, false);
    items.push_back(Item(TPanelCommand::ViewDocumentation, "View Documentation", "F3"));
    TPanelMenuItem edit = Item(TPanelCommand::EditDocumentation, "Edit Documentation", "F4", user);
    // Exactly one of this item and "Open in External Viewer" is the default: "notes.txt" without
    // the external flag gets Edit, "data.xml" gets the viewer. For a generated text document the
    // default is the disabled Edit item, so RunDefault has nothing to run.
    edit.isDefault = !external;
    items.push_back(std::move(edit));
    TPanelMenuItem open = Item(TPanelCommand::OpenDocumentExternally, "Open in External Viewer",
                               "Enter", document != nullptr);
    open.isDefault = external;
    items.push_back(std::move(open));
    items.push_back(
        Item(TPanelCommand::RemoveDocumentation, "Remove from Project", "Del", user && !frozen));
    items.push_back(HelpItem());
    return items;
}

std::vector<TPanelMenuItem> TProjectForm::ToolMenus(TPanelMenu menu) const {
    const bool frozen = Frozen();
    const TProjectStd* project = Project();
    std::vector<TPanelMenuItem> items;
    // Shared by the Edit menu and the project menu so that both show the same states. CanCopy is
    // asked with false for Cut and true for Copy, so the two may differ for the same selection.
    const auto clipboardItems = [&] {
        items.push_back(Item(TPanelCommand::Cut, "Cut", "Ctrl+X", m_tree.CanCopy(false)));
        items.push_back(Item(TPanelCommand::Copy, "Copy", "Ctrl+C", m_tree.CanCopy(true)));
        items.push_back(Item(TPanelCommand::Paste, "Paste", "Ctrl+V", m_tree.CanPaste()));
    };
    switch (menu) {
    case TPanelMenu::ViewMenu: {
        items.push_back(Checked(Item(TPanelCommand::EnabledItemsOnly, "&Enabled Items Only"),
                                m_tree.ViewEnabledItemsOnly()));
        TPanelMenuItem select = Item(TPanelCommand::None, "Select &Configuration", {}, !frozen);
        // The project is tested inside the loop condition: without one the submenu is still added,
        // but empty.
        for (int i = 0; project != nullptr && i < project->GetConfigurationCount(); ++i) {
            const TConfiguration* configuration = project->GetConfiguration(i);
            // The check mark compares pointers, so it follows the active configuration itself and
            // not a name that another one might share.
            TPanelMenuItem entry =
                Checked(Item(TPanelCommand::SelectConfiguration, configuration->GetName()),
                        configuration == project->ActiveConfiguration());
            // The index is what identifies the configuration when the command runs, as Run
            // receives the tag and not the caption. It holds only while the order of
            // configurations is unchanged, another reason to rebuild the menu each time.
            entry.tag = i;
            select.items.push_back(std::move(entry));
        }
        items.push_back(std::move(select));
        return items;
    }
    case TPanelMenu::EditMenu:
        clipboardItems();
        return items;
    case TPanelMenu::HelpMenu:
        items.push_back(Item(TPanelCommand::Help, "&Help on Selected Item", "F1"));
        items.push_back(Item(TPanelCommand::HelpOnPanel, "Help on &Project Panel"));
        return items;
    // The project menu is the one left over; its items follow below the switch.
    default:
        break;
    }
    // No project counts as untitled. That test has to stay on the left, since the right side reads
    // the project's status.
    const bool untitled = project == nullptr || SameText(project->Status().ProjectName, "Untitled");
    items.push_back(Item(TPanelCommand::NewProject, "&New Project ..."));
    items.push_back(Item(TPanelCommand::OpenProject, "&Open Project ..."));
    items.push_back(Item(TPanelCommand::SaveProject, "&Save Project"));
    items.push_back(Item(TPanelCommand::SaveProjectAs, "Save Project &As ...", {}, !frozen));
    // Disabled for an untitled project as well as a frozen one, while "Save Project As" above
    // needs only the unfrozen state.
    items.push_back(
        Item(TPanelCommand::CopyProjectTo, "Copy Project To ...", {}, !frozen && !untitled));
    items.push_back(Item(TPanelCommand::SaveAllModified, "Save All Modified Projects ..."));
    items.push_back(Item(TPanelCommand::ReloadProject, "Reload Project"));
    items.push_back(Item(TPanelCommand::CloseProject, "&Close Project"));
    TPanelMenuItem closeProjects = Item(TPanelCommand::CloseProjects, "Close Projects ...");
    // The item is in the list either way and is shown once ShowCloseProjectsItem has been called.
    items.push_back(m_closeProjectsShown ? closeProjects : Hidden(closeProjects));
    items.push_back(Item(TPanelCommand::AddBeans, "Add Bean(s) ...", {}, !frozen));
    items.push_back(Item(TPanelCommand::ImportBeans, "&Import Beans ...", {}, !frozen));
    items.push_back(
        Item(TPanelCommand::ExportBeans, "&Export Beans ...", {}, SelectionHasComponents()));
    clipboardItems();
    items.push_back(HelpItem("&Help"));
    return items;
}

std::vector<TPanelMenuItem> TProjectForm::ConfigurationMenus(TPanelMenu menu) const {
    const bool frozen = Frozen();
    const TProjectStd* project = Project();
    std::vector<TPanelMenuItem> items;
    if (menu == TPanelMenu::CnfgFldr) {
        const TTreeItem* focused = m_tree.FocusedItem();
        const bool children = focused != nullptr && !focused->children.empty();
        // Editing needs at least one configuration and at least one bean in the project. With two
        // configurations and no beans, for instance, the item is off.
        const bool editable = !frozen && project != nullptr &&
                              project->GetConfigurationCount() > 0 && project->GetBeanCount() > 0;
        items.push_back(
            Item(TPanelCommand::AddConfiguration, "Add New Configuration", "Ins", !frozen));
        items.push_back(Item(TPanelCommand::EditConfigurations, "Edit", "Ctrl+I", editable));
        AddFolderItems(items);
        items.push_back(Item(TPanelCommand::DeleteAllConfigurations, "Delete All Configurations",
                             {}, children && !frozen));
        items.push_back(HelpItem());
        return items;
    }
    const TPrjNode* configuration = m_tree.SelectedConfiguration();
    const bool active = project != nullptr && configuration != nullptr &&
                        configuration == project->ActiveConfiguration();
    // The inspector is the default item but is enabled only for a configuration that has items to
    // show. For an empty one a double click therefore runs nothing.
    items.push_back(Default(
        Item(TPanelCommand::ConfigurationInspector, "Configuration &Inspector", "Ctrl+I",
             configuration != nullptr && TProjectTree::ConfigurationHasItems(*configuration))));
    // The active configuration cannot be selected again, and the switch is blocked while the
    // project is frozen.
    items.push_back(Item(TPanelCommand::SelectActiveConfiguration,
                         "S&elect Configuration as Active", "Ctrl+E", !active && !frozen));
    items.push_back(
        Item(TPanelCommand::DeleteConfiguration, "&Delete Configuration", "Del", !frozen));
    items.push_back(
        Item(TPanelCommand::AddConfiguration, "Add &New Configuration", "Ins", !frozen));
    items.push_back(
        Item(TPanelCommand::RenameConfiguration, "Rena&me Configuration", "F2", !frozen));
    items.push_back(HelpItem("&Help"));
    return items;
}

std::vector<TPanelMenuItem> TProjectForm::CpuMenu() const {
    const bool frozen = Frozen();
    const TProjectStd* project = Project();
    const TComp* cpu = m_tree.SelectedCpu();
    const bool c = cpu != nullptr;
    // The target is recognised by pointer: the selected CPU has to be the very bean the project
    // names as its target. It implies that a CPU is selected, so items that test it need no
    // further null check on the CPU.
    const bool target = c && project != nullptr && project->TargetCpuBean() == cpu;
    // Also implies a selected CPU, which is why the events item below can call the CPU directly
    // after testing this flag.
    const bool generated = c && cpu->Generated();
    bool linker = false;
    if (generated) {
        const TKS_Sts& sts = project->Status();
        const std::string ext = Ext(sts, TModuleKind::Linker);
        // The item is offered only when the file is really on disk. The parts are joined without a
        // separator, so the directory must end with one: "Bin\", "Demo" and the extension "prm"
        // give "Bin\Demo.prm". An empty extension stops the test before the disk is asked.
        linker = !ext.empty() &&
                 FileExists(ResolveStoredPath(sts.GenerationInfo.LastGenCompiledDir +
                                              sts.GenerationInfo.LastGenProjectName + "." + ext));
    }
    std::vector<TPanelMenuItem> items;
    items.push_back(Default(Item(TPanelCommand::CpuInspector, "CPU &Inspector", "F12", c)));
    // Off for the CPU that is already the target and while the project is frozen.
    items.push_back(Item(TPanelCommand::SelectTargetCpu, "S&elect CPU as Target", "Ctrl+E",
                         c && !target && !frozen));
    items.push_back(Item(TPanelCommand::RenameCpu, "&Rename CPU", "F2", c && !frozen));
    // For the target CPU only, and not tied to the frozen state.
    items.push_back(Item(TPanelCommand::PeripheralNames, "CPU &Peripherals Names", "F11", target));
    items.push_back(Item(TPanelCommand::ApplicationOptions, "&Application Options", "Ctrl+F12", c));
    items.push_back(Item(TPanelCommand::ViewPackage, "View Target CPU Package", {}, target));
    // The target flag has to come first: it guards the use of the CPU pointer on its right.
    items.push_back(Item(TPanelCommand::ViewBlockDiagram, "View Target CPU Block Diagram", {},
                         target && CpuViews().TargetCpuHasBlockDiagram(cpu->GetTypeName())));
    items.push_back(Item(TPanelCommand::ViewCpuStructure, "View CPU S&tructure", {}, c));
    items.push_back(Item(TPanelCommand::ViewMemoryMap, "View Memory Map", {}, target));
    // Needed as an argument for the documentation query in the next item; the menu uses just its
    // yes or no and leaves the string unread.
    std::string peripheral;
    items.push_back(Item(TPanelCommand::SearchPdf, "Search in PDF Documentation ...", {},
                         c && HasPdfDocumentation(cpu, peripheral)));
    items.push_back(Item(TPanelCommand::ViewSource, "View Source", "F3", generated));
    // Generated code alone is not enough: without a selected event there is no event code to open.
    items.push_back(Item(TPanelCommand::ViewEventsCode, "View/Edit Events Code", "F4",
                         generated && cpu->HasSelectedEvents()));
    items.push_back(Item(TPanelCommand::ViewMainModule, "View/Edit &Main Module", {}, generated));
    items.push_back(Item(TPanelCommand::ViewLinkerFile, "View &Linker File", {}, linker));
    // Follows the flag recorded by the last generation, not a look at the disk as the linker item
    // does.
    items.push_back(Item(TPanelCommand::ViewMakefile, "View Makefile", {},
                         generated && project->Status().GenerationInfo.MakefileGenerated));
    // Does not ask for the generated flag; the project itself decides whether this CPU's file
    // exists.
    items.push_back(Item(TPanelCommand::ViewMapFile, "View MAP File", {},
                         c && project != nullptr && project->GeneratedFileExists(*cpu)));
    items.push_back(Item(TPanelCommand::ViewMethodList, "View List of Methods", {}, generated));
    // The helper accepts nullptr, so no separate test for a selected CPU is needed. A CPU without
    // a template name has no settings to go back to.
    items.push_back(Item(TPanelCommand::RestoreTemplateSettings,
                         "Restore Default Template Settings", {}, HasTemplateName(cpu) && !frozen));
    items.push_back(Item(TPanelCommand::SaveAsTemplate, "Save CPU Bean Settings as &Template",
                         "Ctrl+T", c && !frozen));
    items.push_back(Item(TPanelCommand::RemoveCpu, "Remove CPU from Project", "Del", c && !frozen));
    items.push_back(HelpItem());
    return items;
}

std::vector<TPanelMenuItem> TProjectForm::BeanMenu() const {
    const bool frozen = Frozen();
    const TProjectStd* project = Project();
    // With no bean selected the selected CPU takes its place, so the same items and states can
    // serve a CPU row. The pointer is null only when neither is selected.
    const TComp* bean =
        m_tree.SelectedBean() != nullptr ? m_tree.SelectedBean() : m_tree.SelectedCpu();
    const bool b = bean != nullptr;
    // An inherited bean is governed by its owner: it cannot be enabled or disabled, renamed or
    // removed on its own, so those items test this flag.
    const bool inherited = b && bean->InheritItem() != nullptr;
    const bool generated = b && bean->Generated();
    // Set for a bean that gets no module of its own. Code Generation and View Source are then off,
    // while the events item does not depend on it.
    const bool noModule = b && bean->m_notGenerateBeanModule;
    std::vector<TPanelMenuItem> items;
    items.push_back(Default(Item(TPanelCommand::BeanInspector, "Bean &Inspector", "F12", b)));
    items.push_back(Checked(
        Item(TPanelCommand::BeanEnabled, "Bean &Enabled", "Ctrl+E", b && !inherited && !frozen),
        b && bean->GetEnabled()));
    TPanelMenuItem generation =
        Item(TPanelCommand::CodeGeneration, "Code Generation", {}, b && !frozen && !noModule);
    // The submenu is filled only when its parent can be opened; otherwise the parent is added
    // disabled and with no entries.
    if (generation.enabled && project != nullptr) {
        const TKS_Sts& sts = project->Status();
        // The mode the generation uses: a stored "preserve" counts only while the project
        // keeps user changes.
        const auto mode = static_cast<std::uint8_t>(bean->GetGenCodeMode());
        // True when the bean is generated and the last generation's package is on disk in its own
        // folder below the drivers directory. The separator is added here because the drivers
        // directory may lack it.
        const bool package =
            generated && FileExists(ResolveStoredPath(
                             WithTrailingBackslash(sts.GenerationInfo.LastGenDriversDir) +
                             std::string(LastGenFolder) + "\\" + std::string(GenBackupName)));
        // Both comparisons need the package. Mode 0 needs nothing more, mode 2 also needs
        // OverwriteBeanDrv to be 2, and mode 1 gives false. So mode 2 with OverwriteBeanDrv at 1
        // leaves them off although the package exists.
        const bool compare =
            (mode == 0 && package) || (mode == 2 && sts.OverwriteBeanDrv == 2 && package);
        // The check marks follow the mode alone: 1, 0 and 2 in the order of the first three items,
        // so at most one is marked. The preserve item can be marked and yet disabled, when the
        // mode is 0 but OverwriteBeanDrv is not 2.
        generation.items = {
            Checked(Item(TPanelCommand::GenAlwaysWrite, "Always Write Generated Bean Modules"),
                    mode == 1),
            Checked(Item(TPanelCommand::GenPreserveChanges,
                         "Preserve User Changes in Generated Bean Modules", {},
                         sts.OverwriteBeanDrv == 2),
                    mode == 0),
            Checked(Item(TPanelCommand::GenDontWrite, "Don't Write Generated Bean Modules"),
                    mode == 2),
            Item(TPanelCommand::CompareModule, "Compare with Previously Generated Module", {},
                 compare),
            Item(TPanelCommand::CompareHeader, "Compare with Previously Generated Header Module",
                 {}, compare),
        };
    }
    items.push_back(std::move(generation));
    items.push_back(
        Item(TPanelCommand::RenameBean, "Rename Bean", "F2", b && !inherited && !frozen));
    items.push_back(Item(TPanelCommand::ViewSource, "View Source", "F3", generated && !noModule));
    // Tied to generated code and a selected event, not to the bean having a module.
    items.push_back(Item(TPanelCommand::ViewEventsCode, "View/Edit Events Code", "F4",
                         generated && bean->HasSelectedEvents()));
    items.push_back(Item(TPanelCommand::RestoreTemplateSettings,
                         "Restore Default Template Settings", {},
                         HasTemplateName(bean) && !frozen));
    items.push_back(Item(TPanelCommand::SaveAsTemplate, "Save Bean Settings as &Template", "Ctrl+T",
                         b && !frozen));
    // Only an active bean can be disconnected. Inherited beans are not excluded here, unlike in
    // the removal item that follows.
    items.push_back(Item(TPanelCommand::DisconnectBean, "Disconnect Bean From CPU", {},
                         b && bean->IsActive() && !frozen));
    items.push_back(Item(TPanelCommand::RemoveBean, "Remove Bean From Project", "Del",
                         b && !inherited && !frozen));
    // Carries the Shift+Del key for the separate RemoveBeanNow command; the visible item above
    // keeps Del.
    items.push_back(
        Hidden(Item(TPanelCommand::RemoveBeanNow, "Remove Bean From Project", "Shift+Del")));
    items.push_back(HelpItem());
    return items;
}

std::vector<TPanelMenuItem> TProjectForm::RowMenus(TPanelMenu menu) const {
    const bool frozen = Frozen();
    const TTreeItem* focused = m_tree.FocusedItem();
    const TPrjNode* row = focused != nullptr ? focused->node : nullptr;
    // The bean that a method, event or property row belongs to. It is null without a focused row
    // or when the row names no bean, and the toggle and view items then keep their disabled
    // starting state.
    const auto* comp = row != nullptr ? dynamic_cast<const TComp*>(row->DetailBean()) : nullptr;
    std::vector<TPanelMenuItem> items;
    if (menu == TPanelMenu::Unsupported) {
        items.push_back(
            Item(TPanelCommand::RemoveUnsupported, "Remove Unsupported Bean From Project", "Del"));
        return items;
    }
    if (menu == TPanelMenu::KsslFldr) {
        const bool children = focused != nullptr && !focused->children.empty();
        AddFolderItems(items);
        // Replaces the caption set by AddFolderItems with one that has an access key. Index 0 is
        // right only because the list was empty before that call, so nothing may be added ahead of
        // it.
        items[0].caption = children && focused->expanded ? "&Collapse" : "&Expand";
        // The state is read from the row's icon: every icon other than Disabled counts as on, and
        // no focused row counts as off.
        const bool on = focused != nullptr && focused->stateIcon != TTreeIcon::Disabled;
        items.push_back(
            Checked(Item(TPanelCommand::KsslEnabled, "&KSSL Enabled", {}, !frozen), on));
        items.push_back(HelpItem());
        return items;
    }
    // The 0 for a missing row is not used to look anything up, because the bean pointer is null in
    // that case too.
    const int index = row != nullptr ? row->DetailIndex() : 0;
    const int kind = row != nullptr ? TreeNodeKind(*row) : -1;
    if (menu == TPanelMenu::Evnt) {
        // Both items start disabled and are switched on only for a kind 7 row with a bean, so any
        // other focus gives a complete menu with nothing to run.
        TPanelMenuItem toggle = Item(TPanelCommand::ToggleItem, "Enable", {}, false);
        TPanelMenuItem edit = Default(Item(TPanelCommand::EditEventCode, "Edit Code", "F4", false));
        if (comp != nullptr && kind == 7) {
            const TSelection state = comp->GetEventSelected(index);
            toggle.caption = state < TSelection::Yes ? "Enable" : "Disable";
            // Only No and Yes can be switched by the user. In any other state the caption is still
            // set but the item stays off.
            toggle.enabled = (state == TSelection::No || state == TSelection::Yes) && !frozen;
            // The bean having been generated is not enough: this particular event must also have
            // been generated.
            edit.enabled = comp->Generated() && comp->GetGeneratedEventFlag(index);
        }
        items.push_back(std::move(toggle));
        items.push_back(std::move(edit));
        items.push_back(Hidden(Item(TPanelCommand::ViewEventCode, "View Code", "F3")));
        items.push_back(HelpItem());
        return items;
    }
    // This pair serves two kinds of row: initialisation code (kind 5) and methods (kind 6). As
    // with events, any other row leaves both disabled.
    TPanelMenuItem toggle = Item(TPanelCommand::ToggleItem, "Enable", {}, false);
    TPanelMenuItem view = Default(Item(TPanelCommand::ViewItemSource, "View Source", "F3", false));
    if (comp != nullptr && kind == 5) {
        const auto* bean = AsBean(comp);
        // The index is checked against the list before it is used, and the entry must also be a
        // TInitCodeItem. When either fails the state below becomes Never, which keeps the toggle
        // off.
        const auto* code =
            bean != nullptr && index >= 0 && index < static_cast<int>(bean->InitCodeItems().size())
                ? dynamic_cast<const TInitCodeItem*>(
                      bean->InitCodeItems()[static_cast<std::size_t>(index)])
                : nullptr;
        const TSelection state = code != nullptr ? code->getSelected() : TSelection::Never;
        // Always falls on the "Disable" side here but on the "Enable" side in the method branch.
        // This affects the caption only, since the toggle is off for Always in both.
        toggle.caption = state >= TSelection::Always ? "Disable" : "Enable";
        toggle.enabled = state == TSelection::No || state == TSelection::Yes;
        // The model keeps no code reference of its own for init code: generated is enough.
        view.enabled = comp->Generated();
    } else if (comp != nullptr && kind == 6) {
        const TSelection state = comp->GetMethodSelected(index);
        toggle.caption = state > TSelection::Always ? "Disable" : "Enable";
        toggle.enabled = (state == TSelection::No || state == TSelection::Yes) && !frozen;
        // Looks at the single method as well as its bean, as a generated bean may leave a method
        // out.
        view.enabled = comp->Generated() && comp->IsMethodGenerated(index);
    }
    items.push_back(std::move(toggle));
    items.push_back(std::move(view));
    items.push_back(HelpItem());
    return items;
}

std::vector<TPanelMenuItem> TProjectForm::ModuleMenus(TPanelMenu menu) const {
    const bool frozen = Frozen();
    const TProjectStd* project = Project();
    // Null when the selection is not a TProgram; each item below tests for it before reading the
    // program.
    auto* program = dynamic_cast<TProgram*>(m_tree.SelectedProgram());
    std::vector<TPanelMenuItem> items;
    switch (menu) {
    case TPanelMenu::ProgFldr: {
        TPanelMenuItem add = Item(TPanelCommand::None, "Add &User Module");
        TPanelMenuItem create = Item(TPanelCommand::None, "New User Module");
        if (project != nullptr) {
            const TKS_Sts& sts = project->Status();
            // The numbers are TModuleKind values, and their order is the order of the submenu
            // entries. Kind 1 is offered first and does not depend on the compiler description.
            std::vector<int> kinds = {1};
            // When both kinds share an extension, a second entry would show the same caption, so
            // kind 2 is left out.
            if (Ext(sts, TModuleKind::Asembl) != Ext(sts, TModuleKind::Code)) {
                kinds.push_back(2);
            }
            if (sts.Compiler != nullptr && sts.Compiler->HeaderAlone) {
                kinds.push_back(0);
            }
            for (const int kind : kinds) {
                const std::string ext = Ext(sts, static_cast<TModuleKind>(kind));
                // Skips a kind that the compiler gives no extension. Without a compiler this
                // removes the one remaining kind, and both submenus end up empty and disabled.
                if (ext.empty()) {
                    continue;
                }
                TPanelMenuItem entry =
                    Item(TPanelCommand::AddUserModule, "User Module (*." + ext + ")");
                // The caption shows the extension, but the command gets the kind through the tag.
                // For the extension "c" of kind 1 both submenus get "User Module (*.c)" with tag
                // 1.
                entry.tag = kind;
                add.items.push_back(entry);
                // The entry was copied into the first submenu, so it can be changed here and used
                // again for the second without touching the first.
                entry.command = TPanelCommand::NewUserModule;
                create.items.push_back(entry);
            }
        }
        // Set after the loop because it depends on whether any entry was added.
        add.enabled = !add.items.empty() && !frozen;
        create.enabled = !create.items.empty() && !frozen;
        items.push_back(std::move(add));
        items.push_back(std::move(create));
        AddFolderItems(items);
        const TTreeItem* focused = m_tree.FocusedItem();
        items.push_back(Item(TPanelCommand::DeleteAllUserModules, "&Delete All User Modules", {},
                             focused != nullptr && !focused->children.empty() && !frozen));
        items.push_back(HelpItem());
        return items;
    }
    case TPanelMenu::Prog: {
        const bool p = program != nullptr;
        // A TMainEventProgram cannot be switched on or off by the user, so its enabled item is
        // shown with its mark but disabled.
        const bool fixed = p && dynamic_cast<const TMainEventProgram*>(program) != nullptr;
        // Edit and View ask ModuleFileExists with different arguments, so one may be available
        // without the other. Neither depends on the frozen state.
        items.push_back(Default(Item(TPanelCommand::EditSource, "&Edit Source", "F4",
                                     p && program->ModuleFileExists(true))));
        items.push_back(Checked(Item(TPanelCommand::ModuleEnabled, "User Module &Enabled", "Ctrl+E",
                                     p && !fixed && !frozen),
                                p && program->IsEnabled()));
        items.push_back(Item(TPanelCommand::ModuleInspector, "User Module &Inspector", "Ctrl+I",
                             p && program->Items().GetCount() > 0));
        items.push_back(
            Hidden(Item(TPanelCommand::ModuleInspector2, "User Module Inspector 2", "F12")));
        items.push_back(Item(TPanelCommand::ViewUserModule, "&View User Module", "F3",
                             p && program->ModuleFileExists(false)));
        // The program itself decides through CanRemove whether it may leave the project; the
        // frozen state is added to that here.
        items.push_back(Item(TPanelCommand::RemoveUserModule, "Remove User Module", "Del",
                             p && program->CanRemove() && !frozen));
        items.push_back(HelpItem());
        return items;
    }
    case TPanelMenu::GenProg:
        items.push_back(
            Default(Item(TPanelCommand::ViewGeneratedModule, "View Generated Module", "F3")));
        items.push_back(HelpItem());
        return items;
    // Of the menus that BuildMenu sends here, the external module's is the one that reaches this
    // branch.
    default: {
        bool viewable = program != nullptr;
        if (viewable && project != nullptr) {
            std::string ext = program->GetFileExt();
            // The program's extension may begin with a dot while Ext gives none, so the dot is
            // removed before the two are compared.
            if (!ext.empty() && ext.front() == '.') {
                ext.erase(0, 1);
            }
            // A library is not offered for viewing. Letter case is ignored: with the library
            // extension "lib", a module with ".LIB" has the item disabled.
            viewable = !SameText(ext, Ext(project->Status(), TModuleKind::Library));
        }
        items.push_back(Default(
            Item(TPanelCommand::ViewExternalModule, "View External Module", "F3", viewable)));
        items.push_back(HelpItem());
        return items;
    }
    }
}

} // namespace ds
