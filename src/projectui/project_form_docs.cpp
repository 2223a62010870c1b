// The project panel's documentation nodes (their two menus' commands) and its help command,
// which finds the page of the focused row.

#include "projectui/project_form.h"

#include "projectui/project_tree_internal.h"

#include "project/bean.h"
#include "project/documentation.h"
#include "project/i_cpu_bean.h"
#include "project/project_std.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <optional>

namespace ds {

namespace {

// The fallback answer of PanelHelpFor: it covers a missing row, node kinds without help of their
// own, folders outside the two KSSL groups, and KSSL rows while the project has no target CPU.
constexpr std::string_view ProjectPanelTopic = "ProjectPanel";

// The kind stays at the struct's default, Topic, so ShowPanelHelp hands the name to ShowHelpTopic.
TPanelHelpTarget Topic(std::string_view name) {
    TPanelHelpTarget target;
    target.name = std::string(name);
    return target;
}

// The name is relative to the data roots and carries no ".html"; an empty link gives the page
// without an anchor.
TPanelHelpTarget Page(std::string name, std::string link = {}) {
    TPanelHelpTarget target;
    target.kind = TPanelHelpTarget::TKind::Page;
    target.name = std::move(name);
    target.link = std::move(link);
    return target;
}

// No page name is known at this point: ShowPanelHelp has to find the owning bean first and asks it
// for the page of the section. An empty section stands for the bean's help as a whole.
TPanelHelpTarget BeanHelp(std::string_view section, std::string link = {}) {
    TPanelHelpTarget target;
    target.kind = TPanelHelpTarget::TKind::BeanHelp;
    target.section = std::string(section);
    target.link = std::move(link);
    return target;
}

// The page of a KSSL module N: the subfamily's, else the family's, else the family's main page.
TPanelHelpTarget KsslModulePage(const TPanelHelpRow& row, const std::string& module,
                                const std::string& link,
                                const std::function<bool(const std::string&)>& pageExists) {
    // With family "F", subfamily "S" and module "M" the order is "KSSL\F\S\DOCs\M", then
    // "KSSL\F\DOCs\M", then "KSSL\F\DOCs\main".
    const std::string family = "KSSL\\" + row.family + "\\";
    if (!row.subFamily.empty()) {
        const std::string own = family + row.subFamily + "\\DOCs\\" + module;
        if (pageExists(own)) {
            return Page(own, link);
        }
    }
    if (pageExists(family + "DOCs\\" + module)) {
        return Page(family + "DOCs\\" + module, link);
    }
    // The link is dropped here because it names an item of the module's own page. This last choice
    // is returned without asking pageExists.
    return Page(family + "DOCs\\main");
}

// A plain prefix test, so the path must already be absolute, as MayTouchDocument makes it. An
// empty folder contains nothing, which is how an unset documentation directory is passed over.
bool UnderFolder(const std::string& path, const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    std::string base = AbsolutePath(ResolveStoredPath(folder));
    // The closing slash keeps the match on a whole folder name: without it the folder "/work/app"
    // would also accept "/work/app2/notes.txt".
    if (!base.ends_with('/')) {
        base += '/';
    }
    return path.starts_with(base);
}

} // namespace

bool IsExternalDocument(std::string_view documentName, bool forViewing) {
    if (documentName.empty()) {
        return false;
    }
    // For example "guide.HTML" is external for viewing but not for editing, while "data.xml" is
    // external for both.
    const std::string ext = FileExtNoDot(documentName);
    return SameText(ext, "xml") || (forViewing && (SameText(ext, "html") || SameText(ext, "htm")));
}

// The null test must come first, as both other tests read the document. The flag alone is enough,
// whatever the extension.
bool IsExternalDocument(const TDocumentation* document, bool forViewing) {
    return document != nullptr &&
           (document->External() || IsExternalDocument(document->GetName(), forViewing));
}

std::string DocumentationFile(const TKS_Sts& status, std::string_view name) {
    const std::string base = status.DocDirAbs.empty() ? status.ProjectDir : status.DocDirAbs;
    const TSplitFileName parts = SplitFileName(name);
    // A folder part that begins with a separator is taken as rooted: the name is resolved as it
    // stands and the documentation and project directories play no part.
    if (!parts.directory.empty() && IsPathSeparator(parts.directory.front())) {
        return ResolveStoredPath(name);
    }
    const std::string folder = ExpandRelativePath(base, parts.directory, true);
    // The separator is added before the file name is joined on, since the expanded folder may lack
    // one.
    return ResolveStoredPath(WithTrailingBackslash(folder) + parts.name);
}

// Decides from the row's values and the pageExists callback alone, without the tree or the host,
// so ShowPanelHelp has to fill the row beforehand and carry out the answer afterwards.
TPanelHelpTarget PanelHelpFor(const TPanelHelpRow& row,
                              const std::function<bool(const std::string&)>& pageExists) {
    if (!row.exists) {
        return Topic(ProjectPanelTopic);
    }
    switch (row.kind) {
    case 0: {
        // The page paths below are built from the CPU's family, so without a target CPU there is
        // no path to try.
        if (!row.hasTargetCpu) {
            return Topic(ProjectPanelTopic);
        }
        const std::string family = "KSSL\\" + row.family + "\\";
        if (row.folderGroup == KsslGroup) {
            const std::string own = family + row.subFamily + "\\DOCs\\main";
            // The path is built even for an empty subfamily, but this test then rejects it before
            // pageExists is asked.
            if (!row.subFamily.empty() && pageExists(own)) {
                return Page(own);
            }
            // The family's main page is shown without checking that it exists.
            return Page(family + "DOCs\\main");
        }
        // The row of a module folder shows the module's name, which is also the name of its page.
        if (row.folderGroup == KsslModuleGroup) {
            return KsslModulePage(row, row.text, {}, pageExists);
        }
        return Topic(ProjectPanelTopic);
    }
    case 1:
        return Topic("ConfigurationProperties");
    case 2:
    case 4:
        return BeanHelp({});
    case 5:
        return BeanHelp("Properties");
    case 6:
        // The row's text is a provisional link; ShowPanelHelp replaces it with the declared method
        // name.
        return BeanHelp("Methods", row.text);
    case 7:
        return BeanHelp("Events", row.text);
    case 8:
        if (!row.hasTargetCpu) {
            return Topic(ProjectPanelTopic);
        }
        // The parent row names the module and the row itself the anchor: a row "Init" below "M"
        // looks for the page "M" and opens it at "Init".
        return KsslModulePage(row, row.parentText, row.text, pageExists);
    default:
        return Topic(ProjectPanelTopic);
    }
}

// Gives nullptr when the focused node is of another type, so the callers test the result before
// use.
TDocumentation* TProjectForm::FocusedDocument() const {
    return dynamic_cast<TDocumentation*>(m_tree.FocusedNode());
}

bool TProjectForm::MayTouchDocument(const std::string& file) const {
    const TProjectStd* project = Project();
    if (project == nullptr) {
        return false;
    }
    const TKS_Sts& sts = const_cast<TProjectStd*>(project)->Status();
    // UnderFolder compares with an absolute folder, so the file has to be made absolute too before
    // the prefix can match.
    const std::string path = AbsolutePath(file);
    if (UnderFolder(path, sts.ProjectDir) || UnderFolder(path, sts.DocDirAbs)) {
        return true;
    }
    // The name comes from the project file: a file elsewhere is touched only when the user
    // agrees; closing the question counts as No.
    return ShowMessageBox(YN_CNFRM, "The documentation file \"" + file +
                                        "\" lies outside the project and documentation "
                                        "folders. Do you want to open it?") == ModalYes;
}

void TProjectForm::RunDocumentationCommand(TPanelCommand command) {
    TProjectStd* const project = Project();
    TDocumentation* const document = FocusedDocument();
    switch (command) {
    case TPanelCommand::AddDocumentation:
    case TPanelCommand::NewTextDocumentation:
    case TPanelCommand::NewHtmlDocumentation:
        if (project != nullptr && !Frozen()) {
            const bool create = command != TPanelCommand::AddDocumentation;
            // The type goes with the create flag: adding an existing file passes false and 2, a
            // new text file true and 0, a new HTML file true and 1.
            const int type = command == TPanelCommand::AddDocumentation
                                 ? 2
                                 : (command == TPanelCommand::NewTextDocumentation ? 0 : 1);
            (void)project->AddDocumentation(create, type);
        }
        return;
    case TPanelCommand::DeleteAllDocumentation:
        DeleteAllDocumentation();
        return;
    case TPanelCommand::ViewDocumentation:
    case TPanelCommand::EditDocumentation:
        if (document != nullptr) {
            ViewOrEditDocument(*document, command == TPanelCommand::EditDocumentation);
        }
        return;
    case TPanelCommand::OpenDocumentExternally:
        if (document != nullptr && project != nullptr) {
            const std::string file = DocumentationFile(project->Status(), document->GetName());
            if (MayTouchDocument(file)) {
                Host().OpenDocumentExternally(file);
            }
        }
        return;
    case TPanelCommand::RemoveDocumentation:
        // The same condition as the "Remove from Project" item in DocumentationMenus, tested again
        // where the command runs: generated documents stay, and so does everything while the
        // project is frozen.
        if (document != nullptr && !document->IsGenerated() && !Frozen()) {
            m_tree.DeleteSelection(true);
        }
        return;
    default:
        return;
    }
}

void TProjectForm::DeleteAllDocumentation() {
    TProjectStd* const project = Project();
    if (project == nullptr || Frozen() || project->NodeList(15).empty()) {
        return;
    }
    if (ShowMessageBox(YN_CNFRM,
                       "Do you really want to remove all documentation from the project?") !=
        ModalYes) {
        return;
    }
    // The nodes are copied out as plain pointers first, so that the loops below don't walk a list
    // that DeleteItem may be changing.
    std::vector<TPrjNode*> documents;
    for (const auto& node : project->NodeList(15)) {
        documents.push_back(node.get());
    }
    // The tree's rows go before the nodes, because a row points at its node and RemoveNodeItem
    // needs that node alive. Merging this loop with the next would mix the two stages.
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        m_tree.RemoveNodeItem(**it);
    }
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        (void)project->DeleteItem(*it);
    }
}

// Works through the choices in order: the external program, the internal viewer, the editor on an
// existing file, and last a new file from a template. Each way to the file passes MayTouchDocument
// first.
void TProjectForm::ViewOrEditDocument(TDocumentation& document, bool edit) {
    TProjectStd* const project = Project();
    if (project == nullptr) {
        return;
    }
    const std::string name = document.GetName();
    const std::string file = DocumentationFile(project->Status(), name);
    // An HTML document is offered to the external program for viewing; for editing it is offered
    // only when its own flag marks it external.
    if (IsExternalDocument(&document, !edit)) {
        const std::string question = edit ? "Do you want to open documentation in external editor?"
                                          : "Do you want to open documentation in external viewer?";
        const int answer = ShowMessageBox(YNC_CNFRM, question + "\r\n(" + name + ")");
        // Yes opens the external program, No goes on to the internal viewer or editor below, and
        // any other answer ends the command.
        if (answer != ModalYes && answer != ModalNo) {
            return;
        }
        if (answer == ModalYes) {
            if (MayTouchDocument(file)) {
                Host().OpenDocumentExternally(file);
            }
            return;
        }
    }
    if (!edit) {
        if (MayTouchDocument(file)) {
            Host().OpenDocument(file);
        }
        return;
    }
    if (FileExists(file)) {
        if (MayTouchDocument(file)) {
            Host().EditFile(file);
        }
        return;
    }
    if (ShowMessageBox(YN_CNFRM, "Documentation file not found \"" + file +
                                     "\". Do you want to create new one?") == ModalNo) {
        return;
    }
    // Asked before the template is expanded, since from here on a file may be written.
    if (!MayTouchDocument(file)) {
        return;
    }
    if (CreateDocFromTemplate(FileExtNoDot(file), file)) {
        Host().EditFile(file);
    }
}

bool TProjectForm::CreateDocFromTemplate(std::string_view extension, const std::string& file) {
    TProjectStd* const project = Project();
    // Without a template (or a processor) the expansion gives no lines: an empty file.
    const std::optional<std::vector<std::string>> lines =
        project != nullptr ? project->ExpandDocumentTemplate(extension, file)
                           : std::vector<std::string>{};
    // No value means the template's run failed, which differs from an empty list: the empty list
    // still leads to a file, this one to none.
    if (!lines) {
        return false;
    }
    (void)SaveStringsAsking(*lines, file);
    return true;
}

void TProjectForm::ShowPanelHelp() {
    const TTreeItem* item = m_tree.FocusedItem();
    TPanelHelpRow row;
    // The BeanHelp case below uses the item and its node without testing them again. It can rely
    // on this, as PanelHelpFor answers with a topic for a row that does not exist.
    row.exists = item != nullptr && item->node != nullptr;
    if (row.exists) {
        row.kind = TreeNodeKind(*item->node);
        row.folderGroup = item->node->FolderType();
        row.text = item->text;
        row.parentText = item->parent != nullptr ? item->parent->text : std::string();
    }
    const TProjectStd* project = Project();
    const TComp* cpu = project != nullptr ? project->TargetCpuBean() : nullptr;
    row.hasTargetCpu = cpu != nullptr;
    // A cast from nullptr gives nullptr, so without a target CPU both names stay empty.
    if (const auto* info = dynamic_cast<const ICpuBeanInfo*>(cpu)) {
        row.family = info->FamilyName();
        row.subFamily = info->SubFamilyName();
    }
    const TPanelHelpTarget target = PanelHelpFor(row, [](const std::string& page) {
        return DataFiles().DataFileExistsInRoots(page + ".html");
    });
    switch (target.kind) {
    case TPanelHelpTarget::TKind::Topic:
        Host().ShowHelpTopic(target.name);
        return;
    case TPanelHelpTarget::TKind::Page:
        Host().ShowHelpPage(target.name, target.link);
        return;
    case TPanelHelpTarget::TKind::BeanHelp: {
        // Kinds 2 and 4 are beans themselves. A detail row names its bean through DetailBean, and
        // a row without one falls back to the node of its parent row.
        const TPrjNode* owner = row.kind == 2 || row.kind == 4 ? item->node
                                : item->node->DetailBean() != nullptr
                                    ? item->node->DetailBean()
                                    : (item->parent != nullptr ? item->parent->node : nullptr);
        const auto* bean = dynamic_cast<const TBean*>(owner);
        if (bean == nullptr) {
            return;
        }
        std::string link = target.link;
        // The anchor is the method's name as the description declares it; the row shows the
        // name the user gave it.
        if (row.kind == 6) {
            link = bean->GetMethodName(item->node->DetailIndex());
        }
        // A bean without a page for the section shows nothing; no other page is tried.
        if (const std::optional<std::string> page = bean->HelpPage(target.section)) {
            Host().ShowHelpPage(*page, link);
        }
        return;
    }
    case TPanelHelpTarget::TKind::Nothing:
        return;
    }
}

} // namespace ds
