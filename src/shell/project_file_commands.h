#pragma once
// The main window's project file commands without widgets: opening, reloading, importing,
// saving, saving as and closing projects, the file dialogs that remember a folder per purpose,
// the open history, the File menu's lists of open and recent projects and the main window's
// caption. The screen is reached through IProjectFileView; the projects, the panel of open
// projects and the per-user files through TShellServices, which owns this object.

#include "environment/new_project_presenter.h"
#include "items/i_shell.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TShellServices;
class TProjectStd;

// The flags of the main window's LoadProject.
struct TProjectLoadFlags {
    // Load into the project but keep its name; no save question, no recovery copy.
    static constexpr std::uint16_t KeepName = 0x01;
    static constexpr std::uint16_t KeepName2 = 0x02;
    static constexpr std::uint16_t Template = 0x04;
    static constexpr std::uint16_t Reload = 0x08;
    // Load into the given or current project without naming it after the file.
    static constexpr std::uint16_t Into = 0x10;
    static constexpr std::uint16_t CheckGeneratedElsewhere = 0x40;
    static constexpr std::uint16_t NoDesktop = 0x80;
    static constexpr std::uint16_t History = 0x100;

    static constexpr std::uint16_t Open = 0x140;
    static constexpr std::uint16_t NewFromTemplate = 0x84;
    static constexpr std::uint16_t Import = 0x93;
};

inline constexpr std::string_view OpenProjectFilter =
    "Dadarev Studio Project (*.ks)|*.ks|All files (*.*)|*.*";
inline constexpr std::string_view SaveProjectFilter =
    "Dadarev Studio Project (*.ks)|*.ks|All files|*.*";

// One run of a file dialog as the screen shows it.
struct TFileDialogRun {
    std::string title;
    std::string directory; // where it starts
    std::string fileName;  // preset name, empty: none
    std::string filter;    // "text|pattern|text|pattern"
    std::string defaultExtension;
    bool multiple = false;
    bool mustExist = false;
    bool overwritePrompt = false;
    // The description of a selected update package shows under the dialog.
    bool previewPackages = false;

    friend bool operator==(const TFileDialogRun&, const TFileDialogRun&) = default;
};

// What the commands ask of the screen.
class IProjectFileView {
public:
    virtual ~IProjectFileView();
    // The chosen file (files one per line with multiple selection); empty when cancelled.
    [[nodiscard]] virtual std::string RunOpenDialog(const TFileDialogRun& run) = 0;
    [[nodiscard]] virtual std::string RunSaveDialog(const TFileDialogRun& run) = 0;
    // The chosen folder, empty when cancelled; allowNewFolder offers to make one.
    [[nodiscard]] virtual std::string
    RunFolderDialog(std::string_view title, std::string_view directory, bool allowNewFolder) = 0;
    // The default arrangement of the windows.
    virtual void ArrangeWindows() = 0;
    virtual void SetCaption(std::string_view caption) = 0;
    // The project panel, the target CPU window and the bean inspector, where hidden.
    virtual void ShowProjectWindows() = 0;
    virtual void ErrorWindowToFront() = 0;
    // Removes the tool messages of the Errors window.
    virtual void ClearToolMessages() = 0;
    // "New project": the chosen template (relative to the data roots), EmptyProjectMarker, or
    // empty when cancelled.
    [[nodiscard]] virtual std::string RunNewProjectDialog() = 0;
    // "New ...": the chosen tab (0 project, 1 documentation, 2 user module), -1 when cancelled;
    // text becomes the chosen template or extension.
    [[nodiscard]] virtual int RunNewItemDialog(const TNewItemContext& context,
                                               std::string& text) = 0;
    // "New Project Template": the arguments change only on OK.
    [[nodiscard]] virtual bool RunProjectTemplateDialog(std::string& fileName, std::string& name,
                                                        std::string& description) = 0;
};

class TNullProjectFileView final : public IProjectFileView {
public:
    [[nodiscard]] std::string RunOpenDialog(const TFileDialogRun&) override { return {}; }
    [[nodiscard]] std::string RunSaveDialog(const TFileDialogRun&) override { return {}; }
    [[nodiscard]] std::string RunFolderDialog(std::string_view, std::string_view, bool) override {
        return {};
    }
    void ArrangeWindows() override {}
    void SetCaption(std::string_view) override {}
    void ShowProjectWindows() override {}
    void ErrorWindowToFront() override {}
    void ClearToolMessages() override {}
    [[nodiscard]] std::string RunNewProjectDialog() override { return {}; }
    [[nodiscard]] int RunNewItemDialog(const TNewItemContext&, std::string&) override { return -1; }
    [[nodiscard]] bool RunProjectTemplateDialog(std::string&, std::string&, std::string&) override {
        return false;
    }
};

// A numbered item of the File menu's lists: "&1. " … "&9. ", then "10. " without accelerator;
// an "&" of the text is doubled, so it shows as itself.
struct TNumberedItem {
    std::string caption;
    std::string file;

    friend bool operator==(const TNumberedItem&, const TNumberedItem&) = default;
};
[[nodiscard]] std::string NumberedCaption(int number, std::string_view text);

// The key under which a dialog purpose's folder is remembered: the purpose without its trailing
// digits, "unknown#" when nothing is left.
[[nodiscard]] std::string PurposeKey(std::string_view purpose);

// Whether the file's name without extension is "Untitled" (any case): a project never saved.
[[nodiscard]] bool IsUntitledName(std::string_view fileName);

// The caption's state text for a debugger state (lower seven bits).
[[nodiscard]] std::string DebugStateText(int state);

class TProjectFileCommands final {
public:
    explicit TProjectFileCommands(TShellServices& services);
    TProjectFileCommands(const TProjectFileCommands&) = delete;
    TProjectFileCommands& operator=(const TProjectFileCommands&) = delete;

    // Not owned; nullptr: no screen (every dialog is cancelled).
    void SetView(IProjectFileView* view);

    // --- loading ------------------------------------------------------------------------------
    // Loads the file into the given project, else (by the flags) into the current project, the
    // open tab of the file or a new tab. False on refusal or failure (then shown to the user).
    bool LoadProject(std::string_view fileName, TProjectStd* project, std::uint16_t flags);
    [[nodiscard]] bool Loading() const { return m_loading; }
    // LoadProject with TProjectLoadFlags::Open, then the project windows come up.
    bool OpenProjectFile(std::string_view fileName);
    // The Open command (reference: the reference projects' folder is forced); false when
    // nothing was opened.
    bool OpenOrBrowseProject(bool reference);
    void ImportProject();

    // --- new projects and items -----------------------------------------------------------------
    // "New Project": a project from the template the dialog chose, in a tab of its own unless
    // reuseCurrent. False when cancelled or refused.
    bool NewProjectFromDialog(bool reuseCurrent = false);
    // "New ...": a project from a template, or a new document or user module of the current
    // project. False when cancelled or nothing was made.
    bool NewItemFromDialog();
    // kind 0: text is a template relative to the data roots (EmptyProjectMarker: none); kind 1:
    // a document of the extension; kind 2: a user module of the extension.
    bool NewProjectFromTemplate(int kind, std::string_view text, bool reuseCurrent);
    // "Save As Project Template": the current project as a template in the user's templates
    // folder. False when cancelled, refused or not written (then shown to the user).
    bool SaveAsProjectTemplate();

    // --- saving and closing ---------------------------------------------------------------------
    bool SaveProject();
    // copy: saves a copy and keeps the project under its old name.
    bool SaveProjectAs(bool copy, bool askRegenerate);
    bool CloseCurrentProject(bool notify);
    // CloseCurrentProject, then the project is "Untitled" in the default folder; with notify its
    // tab goes.
    bool CloseProject(bool notify);
    // CloseProject without touching the tabs (the panel removes the tab itself).
    bool CloseProjectKeepTab(bool notify);

    // --- dialogs ------------------------------------------------------------------------------
    [[nodiscard]] std::string ExecuteOpenDialog(const TFileDialogRequest& request,
                                                bool multiple = false,
                                                bool previewPackages = false);
    // "Update From Package": the packages chosen (one a line, empty when cancelled) in the open
    // dialog that starts in the folder last used for them, else in the current project's.
    [[nodiscard]] std::string ChooseUpdatePackages();
    [[nodiscard]] std::string ExecuteSaveDialog(const TFileDialogRequest& request,
                                                bool overwritePrompt = true);
    // The folder dialog: a known purpose's folder replaces the given one; OK remembers the
    // chosen folder under the purpose itself (its digits kept). False when cancelled.
    [[nodiscard]] bool BrowseForFolder(std::string_view purpose, bool allowNewFolder,
                                       std::string& directory, std::string_view title);

    // --- Window menu: desktops and layouts ------------------------------------------------------
    // "Save Desktop": the current project's desktop by the desktop mode.
    void SaveDesktop();
    void SaveUserLayout();
    // Every window back to its place in the user layout; false when there is none.
    bool RestoreUserLayout();
    void ArrangeAll();

    // --- caption and File menu ---------------------------------------------------------------
    [[nodiscard]] std::string Caption() const;
    // The project panel, the target CPU window and the bean inspector come up.
    void ShowProjectWindows();
    void UpdateCaption();
    // A tab per open project; an untitled project shows only its file name.
    [[nodiscard]] std::vector<TNumberedItem> OpenedProjectItems() const;
    // The history's files that exist; the others leave the history.
    [[nodiscard]] std::vector<TNumberedItem> RecentProjectItems();
    // An item of either list was chosen: its file (TNumberedItem::file), never the caption,
    // whose "&" marks an accelerator.
    void OpenedProjectChosen(std::string_view file);
    bool HistoryItemChosen(std::string_view file);
    // Save As and Save As Project Template are enabled only while the code is not frozen.
    [[nodiscard]] bool SaveAsEnabled() const;
    [[nodiscard]] bool CloseEnabled() const;

private:
    [[nodiscard]] IProjectFileView& View() const;
    [[nodiscard]] TProjectStd* Current() const;
    bool LoadSteps(std::string_view fileName, TProjectStd& target, std::uint16_t flags);
    void LoadFailed(std::string_view fileName, TProjectStd& target, std::uint16_t flags,
                    std::string_view reason, const std::string& oldDir);
    bool SaveAsSteps(bool copy, bool askRegenerate);
    bool NewFromTemplate(std::string_view text, bool reuseCurrent);
    bool NewDocument(std::string_view extension);
    bool NewUserModule(std::string_view extension);
    // The separate-folder question: the file to save, empty when cancelled or failed.
    [[nodiscard]] std::string AskSeparateDirectory(const std::string& chosen);
    void AddToOpenHistory(const std::string& directory, std::string_view file);

    TShellServices& m_services;
    IProjectFileView* m_view = nullptr;
    bool m_loading = false;
    // The file name the open dialog showed last.
    std::string m_lastDialogFile;
};

} // namespace ds
