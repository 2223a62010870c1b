#pragma once
// What the model asks of the application shell: the main window with its dialogs, its image
// list of bean icons and the commands posted to it, the busy indicator, the automation
// application object and the help pages. The shell implements it; TNullShell serves headless
// runs and tests and answers every question with "cancelled" or "nothing".

#include <functional>
#include <string>
#include <string_view>

namespace ds {

class TComp;
class TProject;

// Commands posted to the main window; they run after the current event has been handled.
enum class TShellCommand : int {
    CloseProject = 404,
    SaveProject = 405,
    RunIdleStep = 460,
};

// A file dialog request; the dialogs remember a directory per purpose ("DOC@", "ExtPrg@" ...).
struct TFileDialogRequest {
    std::string purpose;
    std::string title;
    std::string defaultExtension;
    bool mustExist = false;
    std::string filter;
    std::string startFileName;
    std::string baseDirectory;
    std::string startDirectory;
};

// A rectangle on the screen in pixels.
struct TScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class IShell {
public:
    virtual ~IShell();

    // Main window.
    virtual void ActivateProject(TProject* project) = 0;
    virtual void GenerateCode() = 0;
    [[nodiscard]] virtual bool SaveProjectAs(TProject* project) = 0;
    virtual void ShowProjectOptions(TProject* project) = 0;
    // The application options of one of the project's CPU beans (destination language, compiler
    // and debugger); nothing without a CPU bean.
    virtual void ShowCpuOptions(TProject* project, TComp* cpu) {
        (void)project;
        (void)cpu;
    }
    virtual void UpdateCaption() = 0;
    virtual void DefineLanguageSymbols() = 0;
    virtual void RefreshEditCommands() = 0;
    virtual void UpdateFreezeState() = 0;
    virtual void PostCommand(TShellCommand command) = 0;
    // The registered name of the active window (empty: none); brings the window registered under
    // the name to the front (nothing for an unknown name).
    [[nodiscard]] virtual std::string ActiveWindowName() const { return {}; }
    virtual void BringWindowToFront(std::string_view name) { (void)name; }
    // The screen's work area and the main window's place; empty rectangles headless.
    [[nodiscard]] virtual TScreenRect WorkArea() const { return {}; }
    [[nodiscard]] virtual TScreenRect MainWindowRect() const { return {}; }
    // Loads the program's bitmap resource of that name and adds it, masked by its transparent
    // colour, to the named image list; false when either is unknown.
    virtual bool AddBitmapResource(std::string_view imageList, std::string_view resourceName) {
        (void)imageList;
        (void)resourceName;
        return false;
    }

    // Dialogs: the chosen name, empty when cancelled; BrowseForFolder false when cancelled.
    [[nodiscard]] virtual std::string ExecuteOpenDialog(const TFileDialogRequest& request) = 0;
    [[nodiscard]] virtual std::string ExecuteSaveDialog(const TFileDialogRequest& request) = 0;
    [[nodiscard]] virtual bool BrowseForFolder(std::string_view purpose, bool newFolderButton,
                                               std::string& path, std::string_view title) = 0;

    // Images: the index of a bean or module icon in the main window's image list (loaded on
    // first use) and the icon name of an index, empty for built-in images.
    [[nodiscard]] virtual int GetBeanImageIndex(std::string_view directory,
                                                std::string_view iconName) = 0;
    [[nodiscard]] virtual std::string GetBeanImageName(int index) const = 0;

    // The busy indicator (hourglass cursor) around long item operations; calls nest. The
    // caption, when not empty, tells the user what the program is busy with.
    virtual void BeginBusy(std::string_view caption) = 0;
    virtual void EndBusy() = 0;
    // A caller that shows a window of its own while the main window is busy: an activation of
    // the busy main window asks focus to bring that window to the front. An empty function
    // ends it.
    virtual void SetBusyFocus(std::function<bool()> focus) = 0;
    // The main window's native handle while it exists and is shown, for a library that shows
    // its window above it; null otherwise (the platform has no application window to give).
    [[nodiscard]] virtual void* MainWindowHandle() const = 0;

    // Automation application object and help.
    virtual void ProjectOpened(TProject* project) = 0;
    virtual void RemoveProject(TProject* project) = 0;
    virtual void ShowHelpTopic(std::string_view name) = 0;
    virtual void BuildHelpPage(std::string_view file, std::string_view suffix) = 0;
    // A help page (its name without ".html") opened at an anchor of the page.
    virtual void ShowHelpPageAt(std::string_view page, std::string_view anchor) = 0;
    virtual void BuildQuickHelpPage(std::string_view file, std::string_view kindWord,
                                    std::string_view data) = 0;
};

class TNullShell final : public IShell {
public:
    void ActivateProject(TProject*) override {}
    void GenerateCode() override {}
    [[nodiscard]] bool SaveProjectAs(TProject*) override { return false; }
    void ShowProjectOptions(TProject*) override {}
    void UpdateCaption() override {}
    void DefineLanguageSymbols() override {}
    void RefreshEditCommands() override {}
    void UpdateFreezeState() override {}
    void PostCommand(TShellCommand) override {}
    [[nodiscard]] std::string ExecuteOpenDialog(const TFileDialogRequest&) override { return {}; }
    [[nodiscard]] std::string ExecuteSaveDialog(const TFileDialogRequest&) override { return {}; }
    [[nodiscard]] bool BrowseForFolder(std::string_view, bool, std::string&,
                                       std::string_view) override {
        return false;
    }
    [[nodiscard]] int GetBeanImageIndex(std::string_view, std::string_view) override { return -1; }
    [[nodiscard]] std::string GetBeanImageName(int) const override { return {}; }
    void BeginBusy(std::string_view) override {}
    void EndBusy() override {}
    void SetBusyFocus(std::function<bool()>) override {}
    [[nodiscard]] void* MainWindowHandle() const override { return nullptr; }
    void ProjectOpened(TProject*) override {}
    void RemoveProject(TProject*) override {}
    void ShowHelpTopic(std::string_view) override {}
    void BuildHelpPage(std::string_view, std::string_view) override {}
    void ShowHelpPageAt(std::string_view, std::string_view) override {}
    void BuildQuickHelpPage(std::string_view, std::string_view, std::string_view) override {}
};

// The shell registered at start-up; the null one until then. Tests replace it.
[[nodiscard]] IShell& Shell();
void SetShell(IShell* shell);

// Holds the busy indicator for a scope, so a throwing operation still ends it.
class TBusyGuard final {
public:
    explicit TBusyGuard(bool on) : m_on(on) {
        if (m_on) {
            Shell().BeginBusy({});
        }
    }
    ~TBusyGuard() {
        if (m_on) {
            Shell().EndBusy();
        }
    }
    TBusyGuard(const TBusyGuard&) = delete;
    TBusyGuard& operator=(const TBusyGuard&) = delete;

private:
    bool m_on;
};

} // namespace ds
