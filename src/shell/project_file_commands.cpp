/*
 * Carries out the commands that open, create, save, copy and close projects, together with their
 * file dialogs, the recent files and the window caption. LoadProject picks the project object and
 * its tab, LoadSteps closes the old project and reads the file, and LoadFailed tidies up after an
 * exception. SaveProject turns to SaveProjectAs when the project has no name of its own or its
 * Save answers false, and CloseCurrentProject calls SaveProject when the user wants the changes
 * kept. A project without a file carries the name "Untitled", which these paths test for. Dialogs
 * go through View(), the rest of the program through m_services.
 */
#include "shell/project_file_commands.h"

#include "shell/shell_services.h"

#include "environment/new_project_presenter.h"
#include "environment/predefined_symbols.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/name_registry.h"
#include "foundation/path_utils.h"
#include "foundation/program_messages.h"
#include "items/insp_item.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/quoted.h"
#include "project/bean.h"
#include "project/documentation.h"
#include "project/i_bean_project.h"
#include "project/i_debugger.h"
#include "project/prj_node.h"
#include "project/program.h"
#include "project/project.h"
#include "project/project_std.h"
#include "shell/desktop_file.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ds {

IProjectFileView::~IProjectFileView() = default;

namespace {

// Save As comes back after "Untitled" or a templates folder was chosen; the user ends it by
// cancelling, but a dialog that keeps answering the same cannot loop for ever.
constexpr int MaxSaveAsRounds = 32;

// The project templates' folder below a data root, found as the data files find the templates.
[[nodiscard]] std::string ProjectTemplateDir(std::string_view root) {
    // The constant must not be empty, as its last character is cut off unchecked. Callers add "/"
    // themselves where they need a folder with a separator.
    std::string_view folder = ProjectTemplateFolder;
    folder.remove_suffix(1); // its trailing separator
    return ResolveUnderRoot(root, folder);
}

[[nodiscard]] bool IsUntitledFile(std::string_view fileName) {
    return IsUntitledName(fileName);
}

// Floppy drives are never recorded in the history.
[[nodiscard]] bool OnFloppy(std::string_view directory) {
    // A directory without a drive letter, an empty one included, does not count as a floppy.
    return StartsText("A:", directory) || StartsText("B:", directory);
}

[[nodiscard]] std::string ProjectFileOf(const TProjectStd& project) {
    // The folder is joined without a separator, so GetProjectDir has to end in one.
    return project.GetProjectDir() + project.GetName() + ".ks";
}

[[nodiscard]] std::string WithSeparator(std::string directory) {
    // An empty folder stays empty, since adding "/" would turn it into the root folder.
    if (!directory.empty() && directory.back() != '/') {
        directory += '/';
    }
    return directory;
}

// The folder of a project emptied by a close or a failed load: the user's projects folder when
// it exists, else the folder the project had. A project that had none goes to the user data
// root, never to an empty folder, which would mean the process's current directory.
[[nodiscard]] std::string EmptiedProjectDir(const std::string& formerDir) {
    // The separator at the end is needed: callers append "Untitled.ks" directly to the result.
    const std::string projects = JoinPath(UserDataRoot(), "Projects") + "/";
    if (DirectoryExists(projects)) {
        return projects;
    }
    return WithSeparator(formerDir.empty() ? UserDataRoot() : formerDir);
}

// What a save into another folder moves with the project: its absolute folders, the record of
// its last generation, the names of its documents and the folders of its user modules (a
// document or module left behind is named by its absolute folder). A copy puts them back, so
// that the project that stays open goes on reading and opening its own files, not the copy's,
// and is saved later as it was.
class TProjectPlace final {
public:
    // Must be built before SaveAs, while the project still holds its own values. It keeps plain
    // pointers to the nodes, so it may be used only as long as they exist.
    explicit TProjectPlace(const TProjectStd& project)
        : m_info(project.Status().GenerationInfo), m_previousDir(project.Status().PrevProjectDir) {
        const TKS_Sts& status = project.Status();
        m_folders = {status.DriversDirAbs, status.EventsDirAbs, status.DocDirAbs,
                     status.BinaryDirAbs,  status.FpgaDirAbs,   status.TempDirAbs};
        for (const auto& node : project.NodeList(static_cast<int>(TNodeKind::Documentation))) {
            if (auto* document = dynamic_cast<TDocumentation*>(node.get())) {
                m_documents.emplace_back(document, document->GetName());
            }
        }
        for (const auto& node : project.NodeList(static_cast<int>(TNodeKind::ProgramModule))) {
            if (auto* module = dynamic_cast<TUserProgram*>(node.get())) {
                m_modules.emplace_back(module, module->GetProgDirText());
            }
        }
    }

    void PutBack(TProjectStd& project) const {
        TKS_Sts& status = project.Status();
        status.GenerationInfo = m_info;
        status.PrevProjectDir = m_previousDir;
        std::size_t i = 0;
        // The order must be that of m_folders in the constructor, as values are matched by
        // position alone. A further folder needs an entry in both lists and a larger array.
        for (std::string* folder : {&status.DriversDirAbs, &status.EventsDirAbs, &status.DocDirAbs,
                                    &status.BinaryDirAbs, &status.FpgaDirAbs, &status.TempDirAbs}) {
            *folder = m_folders[i++];
        }
        for (const auto& [document, name] : m_documents) {
            // Only a document whose name did change is set back and announced, so a copy that
            // renamed nothing causes no change notices.
            if (document->GetName() != name) {
                document->SetName(name);
                project.NotifyProgramChange(document);
            }
        }
        for (const auto& [module, folder] : m_modules) {
            // As with the documents, a module whose folder text is still the same is left alone
            // and not announced.
            if (module->GetProgDirText() != folder) {
                module->SetProgDirText(folder);
                project.NotifyProgramChange(module);
            }
        }
    }

private:
    TGenerationInfo m_info;
    std::string m_previousDir;
    std::array<std::string, 6> m_folders;
    // The copy renames documents, never removes them: the nodes outlive the save.
    std::vector<std::pair<TDocumentation*, std::string>> m_documents;
    // The same holds for the user modules, whose folder text a copy may make absolute.
    std::vector<std::pair<TUserProgram*, std::string>> m_modules;
};

} // namespace

// Folder and extension do not matter: "Untitled.ks" counts as untitled wherever it lies.
bool IsUntitledName(std::string_view fileName) {
    // A file without a name (".ks") is no project's own file either: saving goes through Save
    // As, never to that name.
    return SameText(FileNameNoExt(fileName), UntitledName) || HasNoName(fileName);
}

std::string NumberedCaption(int number, std::string_view text) {
    const std::string prefix = std::to_string(number) + ". ";
    // In a menu text "&" marks the access key, so number 3 with "R&D.ks" gives "&3. R&&D.ks",
    // where the doubled sign shows as one. From 10 on there is no access key, because it would be
    // the digit 1 again.
    std::string caption = number <= 9 ? "&" + prefix : prefix;
    for (const char c : text) {
        caption += c == '&' ? std::string("&&") : std::string(1, c);
    }
    return caption;
}

std::string PurposeKey(std::string_view purpose) {
    // Purposes that differ only in a number at the end share one remembered folder: "PRJ@12"
    // becomes "PRJ@". A purpose that is empty or made of digits alone becomes "unknown#", so the
    // key is never empty.
    while (!purpose.empty() && purpose.back() >= '0' && purpose.back() <= '9') {
        purpose.remove_suffix(1);
    }
    return purpose.empty() ? std::string("unknown#") : std::string(purpose);
}

std::string DebugStateText(int state) {
    // The mask drops bit 7 before the state is looked up, so 0x85 reads as 5, a running debugger.
    // States without a text give an empty string.
    switch (state & 0x7F) {
    case 0:
    case 1:
        return GetVersionText();
    case 2:
        return "Debugger: RESET";
    case 3:
        return "Debugger: LOADED";
    case 4:
        return "Debugger: STOPPED";
    case 5:
        return "Debugger: RUNNING";
    case 6:
        return "Debugger: TRACING";
    default:
        return {};
    }
}

TProjectFileCommands::TProjectFileCommands(TShellServices& services) : m_services(services) {}

void TProjectFileCommands::SetView(IProjectFileView* view) {
    // Only the pointer is stored. The view has to stay alive while it is set; passing null goes
    // back to the null view.
    m_view = view;
}

IProjectFileView& TProjectFileCommands::View() const {
    // Lets the commands call the view without testing for null, also before a view was set.
    static TNullProjectFileView nullView;
    return m_view != nullptr ? *m_view : nullView;
}

TProjectStd* TProjectFileCommands::Current() const {
    return m_services.CurrentProject();
}

// --- loading ----------------------------------------------------------------------------------

bool TProjectFileCommands::LoadProject(std::string_view fileName, TProjectStd* project,
                                       std::uint16_t flags) {
    // A load can show message boxes, and m_loading turns away a second load begun in the meantime.
    // Untitled names are refused because they stand for no file.
    if (m_loading || IsUntitledFile(fileName)) {
        return false;
    }
    TProjectStd* target = project != nullptr ? project : Current();
    const bool into = (flags & TProjectLoadFlags::Into) != 0;
    // Only a load that names no project and does not read into the current one may choose or
    // create a tab; otherwise the target is settled already.
    if (project == nullptr && !into) {
        IMultiProjectPanel& panel = m_services.Panel();
        const int open = panel.FindProject(fileName);
        if (open >= 0 && (flags & TProjectLoadFlags::Reload) == 0) {
            // The tab comes to the front before the question, so after a No the user is left at
            // the open project. The target is read anew because the selection changed the current
            // project.
            panel.SelectProject(open);
            target = Current();
            const std::string shown = target != nullptr ? ProjectFileOf(*target) : std::string();
            if (ShowMessageBox(YN_CNFRM, "Reload current project?\r(" + shown + ")") != ModalYes) {
                return false;
            }
        }
        // Several projects may be open: a file not open yet gets a tab of its own unless the
        // current project is an empty untitled one.
        if (target == nullptr ||
            (open < 0 && panel.HoldsSeveral() && !IsUntitledFile(target->GetFileName()))) {
            std::shared_ptr<TProjectStd> created = m_services.NewProject();
            // The plain pointer is taken before the move empties created; from then on the panel
            // holds the project.
            target = created.get();
            panel.AddProject(std::move(created));
        }
    }
    if (target == nullptr) {
        return false;
    }
    m_loading = true;
    const bool result = LoadSteps(fileName, *target, flags);
    m_loading = false;
    // Done after a failure too, since the failed load may have closed the former project and left
    // an empty one.
    Shell().RefreshEditCommands();
    // The project took the file's name (or "Untitled" after a failure).
    UpdateCaption();
    return result;
}

bool TProjectFileCommands::LoadSteps(std::string_view fileName, TProjectStd& target,
                                     std::uint16_t flags) {
    const bool keepName =
        (flags & (TProjectLoadFlags::KeepName | TProjectLoadFlags::KeepName2)) != 0;
    const bool into = (flags & TProjectLoadFlags::Into) != 0;
    // With a keep flag nothing is closed beforehand. Otherwise a refusal, such as a cancelled save
    // question, ends the load before the target is touched.
    if (!keepName && !CloseCurrentProject(false)) {
        return false;
    }
    const std::string oldDir = target.GetProjectDir();
    const std::string oldName = target.GetName();
    bool result = false;
    try {
        // A template is read where it lies, but the new project goes where new projects go:
        // named after the template, it would put its desktop and generated files into the data
        // tree.
        if ((flags & TProjectLoadFlags::Template) != 0) {
            // The name "Untitled" also makes the first save of the new project ask for a file, so
            // the template itself is not written over.
            target.SetFileName(DefaultProjectsDir() + std::string(UntitledName) + ".ks");
        } else if (!into) {
            target.SetFileName(fileName);
        }
        if ((flags & (TProjectLoadFlags::Template | TProjectLoadFlags::NoDesktop)) == 0) {
            m_services.ChooseDesktop();
        }
        TTemplateInfo info;
        target.Load(fileName, info, flags);
        // Reached only when Load did not throw, so a file that cannot be read enters neither the
        // history nor the environment file by this path.
        if ((flags & (TProjectLoadFlags::Template | TProjectLoadFlags::Into)) == 0) {
            if ((flags & TProjectLoadFlags::History) != 0) {
                AddToOpenHistory(target.GetProjectDir(),
                                 target.GetName() + "." + SplitFileName(fileName).extension);
            }
            m_services.WriteEnvironmentFile();
        }
        View().ErrorWindowToFront();
        if ((flags & TProjectLoadFlags::Template) != 0 && target.TargetCpu() != nullptr &&
            target.Status().Compiler == nullptr &&
            ShowMessageBox(YN_CNFRM, "Compiler is not selected for the target CPU, do you want "
                                     "to select it now?") == ModalYes) {
            Shell().ShowCpuOptions(&target, target.TargetCpuBean());
        }
        result = true;
    } catch (const std::exception& error) {
        LoadFailed(fileName, target, flags, error.what(), oldDir);
    }
    // Needed after success and failure alike, because the file name may have been set to fileName
    // above. A project "Motor" that takes its content from another file is called "Motor.ks" in
    // its own folder again.
    if (keepName) {
        target.SetFileName(oldDir + oldName + ".ks");
    }
    return result;
}

void TProjectFileCommands::LoadFailed(std::string_view fileName, TProjectStd& target,
                                      std::uint16_t flags, std::string_view reason,
                                      const std::string& oldDir) {
    // With one of these flags the project was not given up for the file, so after a failure it
    // stays open and keeps its name; only the message is shown.
    const bool keep = (flags & (TProjectLoadFlags::KeepName | TProjectLoadFlags::KeepName2 |
                                TProjectLoadFlags::Into)) != 0;
    // A project half loaded under the file's name would be saved over the file.
    if (!keep) {
        (void)target.Close(true);
    }
    if (!IsUntitledFile(fileName)) {
        (void)ShowMessageBox(ERROR, ProjectLoadFailureText(fileName, reason));
    }
    if (keep) {
        return;
    }
    // Leaves an empty project in a usable folder, whose next save asks for a name.
    target.SetFileName(EmptiedProjectDir(oldDir) + "Untitled.ks");
}

bool TProjectFileCommands::OpenProjectFile(std::string_view fileName) {
    if (fileName.empty()) {
        return false;
    }
    const bool loaded = LoadProject(fileName, nullptr, TProjectLoadFlags::Open);
    // Done whatever the load answered: after a refused reload there is still a project whose
    // windows are to be seen.
    View().ShowProjectWindows();
    return loaded;
}

bool TProjectFileCommands::OpenOrBrowseProject(bool reference) {
    TFileDialogRequest request;
    request.purpose = reference ? "REF@" : "PRJ@";
    request.title = "Open project";
    request.mustExist = true;
    request.filter = OpenProjectFilter;
    request.defaultExtension = "ks";
    // Only the last choice for the folder: ExecuteOpenDialog prefers a start folder and then the
    // folder remembered for the purpose.
    request.baseDirectory = Current() != nullptr ? Current()->GetProjectDir() : std::string();
    if (reference) {
        // The user's folder wins over the installed one. When neither exists, startDirectory stays
        // empty and the dialog falls back to the remembered folder.
        for (const std::string& root : {UserDataRoot(), InstallRoot()}) {
            const std::string folder = JoinPath(root, "ReferenceProjects") + "/";
            if (DirectoryExists(folder)) {
                request.startDirectory = folder;
                break;
            }
        }
    }
    const std::string file = ExecuteOpenDialog(request);
    return !file.empty() && OpenProjectFile(file);
}

void TProjectFileCommands::ImportProject() {
    TFileDialogRequest request;
    // The same purpose as for opening a project, so both dialogs remember one folder in common.
    request.purpose = "PRJ@";
    request.title = "Import Project";
    request.mustExist = true;
    request.filter = SaveProjectFilter;
    request.defaultExtension = "ks";
    request.baseDirectory = Current() != nullptr ? Current()->GetProjectDir() : std::string();
    const std::string file = ExecuteOpenDialog(request);
    if (!file.empty()) {
        (void)LoadProject(file, nullptr, TProjectLoadFlags::Import);
    }
}

// --- new projects and items
// -----------------------------------------------------------------------

bool TProjectFileCommands::NewProjectFromDialog(bool reuseCurrent) {
    const std::string chosen = View().RunNewProjectDialog();
    // An empty answer means that the dialog was cancelled, and the current project is not touched.
    return !chosen.empty() && NewProjectFromTemplate(0, chosen, reuseCurrent);
}

bool TProjectFileCommands::NewItemFromDialog() {
    const TProjectStd* project = Current();
    const TNewItemContext context =
        project != nullptr ? NewItemContextOf(project->Status()) : TNewItemContext{};
    std::string text;
    const int kind = View().RunNewItemDialog(context, text);
    // A negative kind is a cancelled dialog. The others go on as they are, and
    // NewProjectFromTemplate answers false for a kind it does not know.
    return kind >= 0 && NewProjectFromTemplate(kind, text, false);
}

bool TProjectFileCommands::NewProjectFromTemplate(int kind, std::string_view text,
                                                  bool reuseCurrent) {
    try {
        // The meaning of text depends on the kind: for 0 it names a template below a data root or
        // the empty project marker, for 1 and 2 it is a file extension.
        switch (kind) {
        case 0:
            return NewFromTemplate(text, reuseCurrent);
        case 1:
            return NewDocument(text);
        case 2:
            return NewUserModule(text);
        default:
            return false;
        }
    } catch (const std::exception& error) {
        // A half-made item or project must not pass unnoticed.
        (void)ShowCaughtError(error);
        return false;
    }
}

bool TProjectFileCommands::NewFromTemplate(std::string_view text, bool reuseCurrent) {
    IMultiProjectPanel& panel = m_services.Panel();
    // A tab is added first when the current project is not to be reused or there is none; a panel
    // that holds a single project skips this, and its project is replaced.
    if ((!reuseCurrent || Current() == nullptr) && panel.HoldsSeveral()) {
        panel.AddProject(m_services.NewProject());
    }
    // False here means that the tab stays, ready for the new project. If the user cancels the
    // question about unsaved changes, nothing new is made.
    if (!CloseProject(false)) {
        return false;
    }
    bool result = true;
    // For the empty project nothing is loaded: the project just closed, now named "Untitled", is
    // already the result.
    if (text != EmptyProjectMarker) {
        // The template is named relative to a data root, so the root that has it is looked up
        // first and the full path is built from both.
        if (const std::optional<std::string> root = DataFiles().FindDataRoot(text)) {
            result = LoadProject(ResolveUnderRoot(*root, text), nullptr,
                                 TProjectLoadFlags::NewFromTemplate);
        }
    }
    View().ShowProjectWindows();
    return result;
}

bool TProjectFileCommands::NewDocument(std::string_view extension) {
    TProjectStd* project = Current();
    if (project == nullptr) {
        return false;
    }
    const std::string documentExt =
        GetCompilerFileExt(project->Status(), static_cast<int>(TModuleKind::TextDoc));
    int docType = -1;
    // The compiler's extension is compared only when it has one, or an empty request would match
    // it. This test comes first, so a compiler whose text documents use "html" gets document type
    // 0 rather than 1.
    if (SameText(extension, "txt") || (!documentExt.empty() && SameText(extension, documentExt))) {
        docType = 0;
    } else if (SameText(extension, "html")) {
        docType = 1;
    }
    return docType >= 0 && project->AddDocumentation(true, docType) != nullptr;
}

bool TProjectFileCommands::NewUserModule(std::string_view extension) {
    TProjectStd* project = Current();
    // An empty extension is refused at once, because it would match the first module kind for
    // which the compiler has no extension.
    if (project == nullptr || extension.empty()) {
        return false;
    }
    // Code before assembler: a compiler that writes both with one extension makes code modules.
    for (const TModuleKind kind : {TModuleKind::Code, TModuleKind::Asembl, TModuleKind::Header}) {
        if (SameText(extension, GetCompilerFileExt(project->Status(), static_cast<int>(kind)))) {
            return project->AddUserModule(static_cast<int>(kind), true) != nullptr;
        }
    }
    return false;
}

bool TProjectFileCommands::SaveAsProjectTemplate() {
    TProjectStd* project = Current();
    if (project == nullptr) {
        return false;
    }
    // An untitled project offers no name in the dialog, so "Untitled" is not proposed for the
    // template.
    std::string fileName =
        IsUntitledFile(project->GetFileName()) ? std::string() : project->GetName();
    std::string templateName;
    std::string description;
    if (!View().RunProjectTemplateDialog(fileName, templateName, description)) {
        return false;
    }
    // Only the name counts: the template goes into the user's templates folder, never elsewhere.
    const std::string name = FileNameNoExt(fileName);
    if (HasNoName(fileName)) {
        (void)ShowMessageBox(ERROR, "Invalid project name - " + Quoted(fileName));
        return false;
    }
    // The template may have the project's own name; another name that the project already uses is
    // refused.
    if (project->Status().SymbolNames.IndexOf(name) >= 0 && !SameText(name, project->GetName())) {
        (void)ShowMessageBox(
            ERROR, "The project template name is duplicated with any name in the project");
        return false;
    }
    const std::string folder = ProjectTemplateDir(UserDataRoot());
    const std::string file = folder + "/" + name + ".ks";
    if (FileExists(file) &&
        ShowMessageBox(YN_CNFRM, "Project template " + Quoted(file) +
                                     " already exists. Overwrite?") != ModalYes) {
        return false;
    }
    try {
        // The user's templates folder may not exist before the first template is saved. A failure
        // here and a false answer of the save end in the same message below.
        MakeDirectories(folder);
        if (project->SaveAsProjectTemplate(file, templateName, description)) {
            return true;
        }
    } catch (const std::exception&) {
        // Reported below as the file that could not be written.
    }
    (void)ShowMessageBox(ERROR, "Cannot write file " + Quoted(file));
    return false;
}

// --- saving and closing -------------------------------------------------------------------------

bool TProjectFileCommands::SaveProject() {
    TProjectStd* project = Current();
    if (project == nullptr) {
        return false;
    }
    // An untitled project has no file of its own to write, so the user must choose one first.
    if (IsUntitledFile(project->GetFileName())) {
        return SaveProjectAs(false, false);
    }
    try {
        // A false answer leads to Save As, so the user can still choose another place; an
        // exception is shown instead and ends the save.
        if (!project->Save(false, false)) {
            return SaveProjectAs(false, false);
        }
        // Written only after a successful save. The ways through SaveProjectAs skip this, as
        // SaveAsSteps writes the environment file and the desktop itself.
        m_services.WriteEnvironmentFile();
        if (m_services.AutoSaveDesktop()) {
            m_services.WriteDesktop();
        }
        return true;
    } catch (const std::exception& error) {
        // The project may be only partly saved: the user must know.
        (void)ShowCaughtError(error);
        return false;
    }
}

bool TProjectFileCommands::SaveProjectAs(bool copy, bool askRegenerate) {
    try {
        // A false result must mean that the project was not saved as asked: CloseCurrentProject
        // relies on it and keeps the project open.
        return SaveAsSteps(copy, askRegenerate);
    } catch (const std::exception& error) {
        (void)ShowCaughtError(error);
        return false;
    }
}

// A missing name, "Untitled" and a templates folder lead to another round of the dialog. A
// cancelled dialog, a name already used in the project or a rejected identifier end the command
// with false.
bool TProjectFileCommands::SaveAsSteps(bool copy, bool askRegenerate) {
    TProjectStd* project = Current();
    if (project == nullptr) {
        return false;
    }
    TKS_Sts& status = project->Status();
    const bool untitled = IsUntitledFile(project->GetFileName());
    // A copy ends by giving the project its old name back, and an untitled project has none.
    if (untitled && copy) {
        WarningBeep();
        return false;
    }
    // These are taken before SaveAs gives the project its new name. For an untitled project the
    // empty texts mean that there is no recovery copy to remove and no old name to replace.
    const std::string oldRecovery = untitled ? std::string() : project->RecoveryCopyName();
    const std::string oldName = untitled ? std::string() : project->GetName();
    const std::string oldDir = project->GetProjectDir();
    const std::string projects = JoinPath(UserDataRoot(), "Projects") + "/";
    for (int round = 0; round < MaxSaveAsRounds; ++round) {
        TFileDialogRequest request;
        request.purpose = "PRJ@";
        request.title = "Save Project As";
        request.filter = SaveProjectFilter;
        request.defaultExtension = "ks";
        request.startFileName = oldName;
        request.baseDirectory = projects;
        request.startDirectory = projects;
        const std::string answer = ExecuteSaveDialog(request);
        if (answer.empty()) {
            return false;
        }
        const TSplitFileName split = SplitFileName(answer);
        const std::string name = FileNameNoExt(answer);
        if (HasNoName(answer)) {
            (void)ShowMessageBox(ERROR, "Invalid project name - " + Quoted(answer));
            copy = false;
            continue;
        }
        if (SameText(name, UntitledName)) {
            (void)ShowMessageBox(ERROR, "Project can't be saved as \"Untitled\", plase choose "
                                        "another name ...");
            copy = false;
            continue;
        }
        // An untitled project has an empty old name and so never counts as renamed, which skips
        // the checks and the symbol change meant for a new name.
        const bool renamed = !oldName.empty() && !SameText(oldName, name);
        if (renamed && status.SymbolNames.IndexOf(name) >= 0) {
            (void)ShowMessageBox(ERROR, "Name " + Quoted(name) + " is duplicated in the project");
            return false;
        }
        // The directory part of the answer ends in a separator, hence the "/" added for the
        // comparison. Both roots are checked, as templates may lie in either.
        if (SameText(split.directory, ProjectTemplateDir(UserDataRoot()) + "/") ||
            SameText(split.directory, ProjectTemplateDir(InstallRoot()) + "/")) {
            (void)ShowMessageBox(ERROR, "The selected directory contains Dadarev Studio project "
                                        "templates. Please select another directory.");
            copy = false;
            continue;
        }
        if (renamed) {
            std::string message;
            // A warning leaves the choice to the user, an error does not, and other results pass
            // without a message.
            const TIdentifierCheck check = project->CheckIdentifier(name, 0, message);
            if (check == TIdentifierCheck::Warning &&
                ShowMessageBox(YN_CNFRM, "Warning: Incorrect project name - " + message +
                                             ". Continue anyway?") != ModalYes) {
                return false;
            }
            if (check == TIdentifierCheck::Error) {
                (void)ShowMessageBox(ERROR, "Invalid project name - " + message);
                return false;
            }
        }
        std::string file = answer;
        // Only a new file that would lie directly in the projects folder, or has no folder, raises
        // the question about a subfolder. Choosing an existing file skips it, since the place is
        // then plainly meant.
        if (!FileExists(answer) &&
            (split.directory.empty() || SameText(split.directory, projects))) {
            file = AskSeparateDirectory(answer);
            if (file.empty()) {
                return false;
            }
        }
        // Both marks are read before the save can change them; a copy needs them afterwards to
        // leave the project as it was.
        const bool wasModified = project->Modified();
        const bool wasOutOfDate = project->GetNeedsGeneration();
        // The symbol is changed before SaveAs, so that the new file is written with the new name
        // in place; for a copy the change is undone afterwards.
        if (renamed) {
            (void)ReplaceSymbolName(&status, oldName, name);
        }
        const TProjectPlace place(*project);
        project->SaveAs(file, copy);
        // The project that stays under its old name keeps its recovery copy.
        if (!copy && !oldRecovery.empty() && FileExists(oldRecovery)) {
            (void)RemoveFile(oldRecovery);
        }
        // The final path is taken apart again, because AskSeparateDirectory may have moved the
        // file into a subfolder since the dialog's answer.
        const TSplitFileName saved = SplitFileName(file);
        if (!OnFloppy(saved.directory)) {
            AddToOpenHistory(saved.directory, saved.name);
        }
        // A copy skips this, as the project returns to its old name further down.
        if (!copy) {
            UpdateCaption();
            m_services.WriteEnvironmentFile();
        }
        if (m_services.AutoSaveDesktop()) {
            m_services.WriteDesktop();
        }
        if (copy) {
            if (renamed) {
                (void)ReplaceSymbolName(&status, name, oldName);
            }
            // The old name is set before PutBack, so the recorded folders and generation data have
            // the last word over whatever setting the name changes.
            project->SetFileName(oldDir + oldName + ".ks");
            place.PutBack(*project);
            // The changes went into the copy only; the project's own file still lacks them, so
            // closing must go on asking to save.
            if (wasModified) {
                project->SetModifiedFlag(true);
            }
            // The copy's files left the project's own generated code as it was.
            if (!wasOutOfDate) {
                project->SetNeedsGeneration(false);
            }
            return true;
        }
        View().ClearToolMessages();
        // Settings of the CPU bean that follow the project's name and folder are checked anew.
        if (auto* cpu = dynamic_cast<TBean*>(project->TargetCpuBean())) {
            cpu->Check();
        }
        // The question needs a caller that wants it, a project that is not frozen, and code
        // generated earlier in a different folder. A project never generated has an empty folder
        // there and is not asked about.
        if (askRegenerate && !status.Frozen && !status.GenerationInfo.LastGenProjectDir.empty() &&
            !SameText(status.GenerationInfo.LastGenProjectDir, project->GetProjectDir()) &&
            ShowMessageBox(YN_CNFRM, "It's necessary to regenerate project. Do you want to "
                                     "start code generation now?") == ModalYes) {
            Shell().GenerateCode();
        }
        return true;
    }
    // Reached only when the rounds are used up without a usable answer.
    return false;
}

// Returns the path to save under, or an empty text to give up. For "Motor.ks" in the projects
// folder, Yes gives "Motor/Motor.ks" below it and No gives the chosen path unchanged.
std::string TProjectFileCommands::AskSeparateDirectory(const std::string& chosen) {
    const TSplitFileName split = SplitFileName(chosen);
    const std::string name = FileNameNoExt(chosen);
    const std::string subdirectory = split.directory + name;
    const std::string path = subdirectory + "/" + split.name;
    const std::string lead = "It is recommended to save project into separate directory. ";
    const std::string tail =
        "?\r\nIf you select NO, the project will be saved as " + Quoted(chosen) + ".";
    std::string question;
    // The dialog saw only the chosen path, so the question itself has to say when a project in the
    // subfolder would be overwritten.
    if (DirectoryExists(subdirectory)) {
        question =
            lead + "Do you want to use existing subdirectory " + Quoted(name) +
            (FileExists(path) ? " and overwrite the project " : " and save the project as ") +
            Quoted(path) + tail;
    } else {
        question = lead + "Do you want to create new subdirectory " + Quoted(name) +
                   " and save the project as " + Quoted(path) + tail;
    }
    const int answer = ShowMessageBox(YNC_CNFRM, question);
    if (answer == ModalNo) {
        return chosen;
    }
    // Whatever is neither Yes nor No, such as Cancel or a closed box, ends the save.
    if (answer != ModalYes) {
        return {};
    }
    if (!DirectoryExists(subdirectory)) {
        try {
            MakeDirectories(subdirectory);
        } catch (const std::exception&) {
            // Reported below as the folder that could not be made.
        }
    }
    // Testing the folder itself covers an exception above as well as a call that returned without
    // making it.
    if (!DirectoryExists(subdirectory)) {
        (void)ShowMessageBox(ERROR, "Error during creating directory: " + Quoted(split.directory));
        return {};
    }
    return path;
}

bool TProjectFileCommands::CloseCurrentProject(bool notify) {
    TProjectStd* project = Current();
    // Having nothing to close counts as success, so that loads and new projects can go on.
    if (project == nullptr) {
        return true;
    }
    // Asked before the save question, so a refusal comes while nothing has been saved or closed
    // yet.
    if (notify && !project->QueryClosing()) {
        return false;
    }
    if (project->Modified()) {
        const std::string file = project->GetFileName();
        // The folder of an untitled project is only a provisional place, so the question shows the
        // bare name.
        const std::string shown = IsUntitledFile(file) ? SplitFileName(file).name : file;
        const int answer =
            ShowMessageBox(YNC_CNFRM, "Save current project before closing?\r(" + shown + ")");
        if (answer == ModalYes) {
            // A failed or cancelled save must stop the closing here, or the changes would be lost.
            // Only an explicit No drops them, and other answers keep the project open.
            if (!SaveProject()) {
                return false;
            }
        } else if (answer != ModalNo) {
            return false;
        }
    } else if (!m_services.Starting()) {
        // For an unmodified project these are written here, while after a Yes SaveProject has
        // already seen to them. During the program's start nothing is written.
        m_services.WriteEnvironmentFile();
        if (m_services.AutoSaveDesktop()) {
            m_services.WriteDesktop();
        }
    }
    if (!project->Close(notify)) {
        return false;
    }
    Shell().RefreshEditCommands();
    return true;
}

bool TProjectFileCommands::CloseProjectKeepTab(bool notify) {
    // Closing empties the project's folder: the one it had is kept first.
    const std::string formerDir = Current() != nullptr ? Current()->GetProjectDir() : std::string();
    if (!CloseCurrentProject(notify)) {
        return false;
    }
    if (TProjectStd* project = Current()) {
        // The emptied project gets a valid folder and the untitled name, so the next save asks for
        // a file and does not write over the one just closed.
        project->SetFileName(EmptiedProjectDir(formerDir) + "Untitled.ks");
    }
    UpdateCaption();
    return true;
}

bool TProjectFileCommands::CloseProject(bool notify) {
    if (!CloseProjectKeepTab(notify)) {
        return false;
    }
    // The same flag that asks the project before closing also removes the tab. NewFromTemplate
    // passes false, because it fills the emptied tab again.
    if (notify) {
        m_services.Panel().CloseSelectedTab();
    }
    return true;
}

// --- dialogs ----------------------------------------------------------------------------------

std::string TProjectFileCommands::ExecuteOpenDialog(const TFileDialogRequest& request,
                                                    bool multiple, bool previewPackages) {
    const std::string key = PurposeKey(request.purpose);
    const std::string remembered = m_services.LastDirectories().Get(key);
    TFileDialogRun run;
    run.title = request.title;
    run.multiple = multiple;
    run.previewPackages = previewPackages;
    run.mustExist = request.mustExist;
    run.filter = request.filter;
    run.defaultExtension = request.defaultExtension;
    // A start folder set by the caller wins, then the folder last used for this purpose, and the
    // base folder comes last.
    run.directory = !request.startDirectory.empty() ? request.startDirectory
                    : !remembered.empty()           ? remembered
                                                    : request.baseDirectory;
    // A ":" asks for an empty name field, which an empty startFileName cannot do, as that stands
    // for the name used last.
    if (request.startFileName == ":") {
        run.fileName.clear();
    } else if (!request.startFileName.empty()) {
        run.fileName = request.startFileName;
        // A name without an extension gets the default one: "Motor" with "ks" becomes "Motor.ks".
        if (!request.defaultExtension.empty() &&
            SplitFileName(request.startFileName).extension.empty()) {
            run.fileName += "." + request.defaultExtension;
        }
    } else {
        // The dialog keeps the name of its previous use, unless it would not fit.
        const TSplitFileName previous = SplitFileName(m_lastDialogFile);
        run.fileName = previous.name;
        // The last name is shared by the open dialogs of all purposes, so it may belong to another
        // kind of file. After "x.ks" a request for "KSupd" files starts with an empty name, and so
        // does one for another fixed folder.
        if ((!request.startDirectory.empty() &&
             !SameText(previous.directory, WithSeparator(request.startDirectory))) ||
            (!request.defaultExtension.empty() &&
             !SameText(previous.extension, request.defaultExtension))) {
            run.fileName.clear();
        }
    }
    const std::string answer = View().RunOpenDialog(run);
    // A cancelled dialog changes neither the last name nor the remembered folder.
    if (answer.empty()) {
        return {};
    }
    // Several chosen files come as one text with a line break between them. The first stands for
    // them all in what is remembered, while the caller gets the whole answer.
    const std::string first = answer.substr(0, answer.find('\n'));
    m_lastDialogFile = first;
    m_services.LastDirectories().Set(key, SplitFileName(first).directory);
    return answer;
}

std::string TProjectFileCommands::ChooseUpdatePackages() {
    TFileDialogRequest request;
    request.purpose = "UPDPCKG@";
    request.title = "Open Update Package";
    request.mustExist = true;
    request.filter = "Update package (*.KSupd)|*.KSupd|Any file (*.*)|*.*";
    request.defaultExtension = "KSupd";
    request.startFileName = ":";
    if (const TProjectStd* project = Current()) {
        request.baseDirectory = project->GetProjectDir();
    }
    return ExecuteOpenDialog(request, true, true);
}

std::string TProjectFileCommands::ExecuteSaveDialog(const TFileDialogRequest& request,
                                                    bool overwritePrompt) {
    // The key is formed as for the open dialog, so opening and saving with one purpose share the
    // remembered folder.
    const std::string key = PurposeKey(request.purpose);
    const std::string remembered = m_services.LastDirectories().Get(key);
    TFileDialogRun run;
    run.title = request.title;
    run.overwritePrompt = overwritePrompt;
    run.filter = request.filter;
    run.defaultExtension = request.defaultExtension;
    run.directory = !request.startDirectory.empty() ? request.startDirectory
                    : !remembered.empty()           ? remembered
                                                    : request.baseDirectory;
    run.fileName = request.startFileName;
    if (!run.fileName.empty() && SplitFileName(run.fileName).extension.empty()) {
        // Only an extension written with its dot adds anything.
        const std::size_t dot = request.defaultExtension.rfind('.');
        // The "ks" that SaveAsSteps passes has no dot, so "Motor" is shown without an extension;
        // with ".ks" it would be "Motor.ks".
        if (dot != std::string::npos) {
            run.fileName += request.defaultExtension.substr(dot);
        }
    }
    const std::string answer = View().RunSaveDialog(run);
    if (answer.empty()) {
        return {};
    }
    // Only the folder is remembered; the name proposed by the open dialogs stays the one last
    // opened.
    m_services.LastDirectories().Set(key, SplitFileName(answer).directory);
    return answer;
}

bool TProjectFileCommands::BrowseForFolder(std::string_view purpose, bool allowNewFolder,
                                           std::string& directory, std::string_view title) {
    // The purpose is used as it stands, without PurposeKey, so numbered purposes have separate
    // folders here. An empty one neither reads nor stores a folder.
    if (!purpose.empty()) {
        if (const std::string remembered = m_services.LastDirectories().Get(purpose);
            !remembered.empty()) {
            directory = remembered;
        }
    }
    std::string start = directory;
    // The separator is taken off for the dialog, but a lone "/" is kept, since without it the root
    // folder would become an empty path.
    if (start.size() > 1 && start.back() == '/') {
        start.pop_back();
    }
    const std::string chosen = View().RunFolderDialog(title, start, allowNewFolder);
    // After a cancel, directory may already hold the remembered folder instead of the caller's, so
    // callers must go by the result.
    if (chosen.empty()) {
        return false;
    }
    directory = chosen;
    if (!purpose.empty()) {
        m_services.LastDirectories().Set(purpose, chosen);
    }
    return true;
}

// --- Window menu --------------------------------------------------------------------------------

void TProjectFileCommands::SaveDesktop() {
    m_services.WriteDesktop(false);
    // The last project and the options are saved with the windows.
    m_services.WriteEnvironmentFile();
}

void TProjectFileCommands::SaveUserLayout() {
    m_services.WriteDesktop(true);
}

bool TProjectFileCommands::RestoreUserLayout() {
    const std::string file = ResolveUnderRoot(UserDataRoot(), UserLayoutFile);
    // Without a saved layout the windows stay as they are, and false tells the caller so.
    if (!FileExists(file)) {
        return false;
    }
    (void)m_services.Desktop().Read(file, m_services.DesktopContext());
    return true;
}

void TProjectFileCommands::ArrangeAll() {
    View().ArrangeWindows();
}

// --- caption, history and File menu -------------------------------------------------------------

std::string TProjectFileCommands::Caption() const {
    const TProjectStd* project = Current();
    // With project "Motor" and a stopped debugger, the program's name is followed by "[Motor],
    // Debugger: STOPPED"; without a project the brackets are empty.
    return "Dadarev Studio [" + (project != nullptr ? project->GetName() : std::string()) + "], " +
           DebugStateText(Debugger().GetDebugState());
}

void TProjectFileCommands::ShowProjectWindows() {
    View().ShowProjectWindows();
}

void TProjectFileCommands::UpdateCaption() {
    // Caption and tabs both depend on the project's name, so they are refreshed together after a
    // load, save or close.
    View().SetCaption(Caption());
    m_services.Panel().RefreshTabs();
}

void TProjectFileCommands::AddToOpenHistory(const std::string& directory, std::string_view file) {
    if (OnFloppy(directory)) {
        return;
    }
    // The directory must end in a separator, as the file name is joined directly.
    m_services.History().Add(directory + std::string(file));
}

std::vector<TNumberedItem> TProjectFileCommands::OpenedProjectItems() const {
    std::vector<TNumberedItem> items;
    const IMultiProjectPanel& panel = m_services.Panel();
    for (int i = 0; i < panel.ProjectCount(); ++i) {
        const std::string file = panel.GetProjectFile(i);
        const std::string shown = IsUntitledFile(file) ? SplitFileName(file).name : file;
        // The caption may be shortened, so the item carries the full file as well, by which
        // OpenedProjectChosen finds the project. Captions count from 1, the panel from 0.
        items.push_back({NumberedCaption(i + 1, shown), file});
    }
    return items;
}

std::vector<TNumberedItem> TProjectFileCommands::RecentProjectItems() {
    std::vector<TNumberedItem> items;
    TOpenHistory& history = m_services.History();
    std::vector<std::string> kept;
    for (const std::string& file : history.Entries()) {
        if (FileExists(file)) {
            kept.push_back(file);
        }
    }
    // The history is rebuilt only when a file has vanished from the disk. The names in kept are
    // copies and survive the emptying of the history.
    if (kept.size() != history.Entries().size()) {
        history = TOpenHistory();
        // Added from the last to the first, so that the entry added last, the first of kept, is
        // again the most recent one.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
            history.Add(*it);
        }
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        items.push_back({NumberedCaption(static_cast<int>(i) + 1, kept[i]), kept[i]});
    }
    return items;
}

void TProjectFileCommands::OpenedProjectChosen(std::string_view file) {
    IMultiProjectPanel& panel = m_services.Panel();
    const int index = panel.FindProject(file);
    // A project closed since the menu was built is no longer found, and the choice then does
    // nothing.
    if (index >= 0) {
        panel.SelectProject(index);
    }
}

bool TProjectFileCommands::HistoryItemChosen(std::string_view file) {
    // The flag makes a successful load enter the file into the history again.
    return !file.empty() && LoadProject(file, nullptr, TProjectLoadFlags::History);
}

bool TProjectFileCommands::SaveAsEnabled() const {
    const TProjectStd* project = Current();
    return project != nullptr && !project->Status().Frozen;
}

bool TProjectFileCommands::CloseEnabled() const {
    return Current() != nullptr;
}

} // namespace ds
