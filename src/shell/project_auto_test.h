#pragma once
// The automatic test of projects: every project file of a folder tree is loaded, checked,
// generated and made, for each of its configurations, and the run is written to the protocol
// "TestAll.log" in the start folder. The windowed program and the headless test program share it;
// the project work goes through IAutoTestProject, so the run itself needs no window.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The options of one run; the defaults are those the dialog offers.
struct TAutoTestOptions {
    std::string startFolder; // with a trailing separator
    bool stopOnErrors = false;
    bool showMessages = false;
    bool allConfigurations = true;
    bool autoConnectBeans = false;
};

// The wait window's cancel button and progress bar during a run.
class IAutoTestWaitWindow {
public:
    virtual ~IAutoTestWaitWindow();
    [[nodiscard]] virtual bool CancelPressed() const = 0;
    virtual void ShowCancel(bool show) = 0;
    virtual void SetProgressMax(int max) = 0;
    virtual void StepProgress() = 0;
};

// No window: never cancelled.
class TNullAutoTestWaitWindow final : public IAutoTestWaitWindow {
public:
    [[nodiscard]] bool CancelPressed() const override { return false; }
    void ShowCancel(bool) override {}
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

// A finding of the checks between the project check and the generation.
struct TAutoTestFinding {
    std::string text;
    bool error = true; // false: only a warning entry of the protocol
};

// What the run does with the current project and the Errors window. The program binds it to the
// model; every call may throw, which the run reports for the project at hand.
class IAutoTestProject {
public:
    virtual ~IAutoTestProject();
    // The mode the project and CPU code consult: 2 while a run goes on, 0 otherwise.
    virtual void SetTestMode(int mode) = 0;
    // Closes the current project; false when that was refused.
    virtual bool CloseProject() = 0;
    // The errors shown while the last CloseProject closed the project (a recovery copy that could
    // not be deleted), in order.
    [[nodiscard]] virtual std::vector<std::string> CloseErrors() = 0;
    // Loads the file as the current project without its desktop; false when it failed (the
    // loader reported why).
    virtual bool LoadProject(std::string_view file) = 0;
    // The errors the loader showed during the last LoadProject, in order; after a failed load
    // the last one says why it failed.
    [[nodiscard]] virtual std::vector<std::string> LoadErrors() = 0;
    // Generation options for a test: no deleting or renaming of earlier files, no sources shown,
    // existing modules used.
    virtual void SetTestOptions() = 0;
    [[nodiscard]] virtual int ConfigurationCount() = 0;
    // Activates the configuration, clears the modified mark, returns its name.
    virtual std::string ActivateConfiguration(int index) = 0;
    // The automatic connection of every bean, from the last to the first.
    virtual void AutoConnectBeans() = 0;
    // The deferred work and the check of all beans; false when it failed or there is no CPU.
    virtual bool CheckProject() = 0;
    virtual std::vector<TAutoTestFinding> ConsistencyFindings() = 0;
    // The deferred work, the generation when its preparation succeeds, the deferred work again.
    virtual void GenerateCode() = 0;
    [[nodiscard]] virtual bool CanMake() = 0;
    virtual void Make() = 0;
    // The error, warning, tool and generation entries of the Errors window go.
    virtual void DeleteMessages() = 0;
    [[nodiscard]] virtual int ErrorCount() = 0;
    // The Errors window's entries, one line each.
    [[nodiscard]] virtual std::vector<std::string> ErrorLines() = 0;
};

// How deep the folder tree of a run may go; a deeper folder is reported and left out.
constexpr int MaxAutoTestFolderDepth = 64;

// One run. The protocol is kept as a list of entries (some hold line breaks) and written after
// each project header, each error and at the end.
class TProjectAutoTest final {
public:
    TProjectAutoTest(IAutoTestProject& project, IAutoTestWaitWindow& wait,
                     TAutoTestOptions options);
    TProjectAutoTest(const TProjectAutoTest&) = delete;
    TProjectAutoTest& operator=(const TProjectAutoTest&) = delete;

    // The whole run: the protocol's head, the tree, its end. False when the current project could
    // not be closed before (nothing was run then).
    bool TestAllProjects();
    // Tests the tree below folder (trailing separator); true when the run is to stop.
    bool TestProjectsInFolder(const std::string& folder);
    // The project files of the tree.
    [[nodiscard]] int CountTestProjects(const std::string& folder) const;
    // Writes an error to the protocol; true when the run is to stop.
    bool ReportTestError(std::string_view message, bool mayCancel);

    [[nodiscard]] const std::vector<std::string>& Protocol() const noexcept { return m_protocol; }
    // The entries that hold "#ERROR".
    [[nodiscard]] int ErrorsFound() const;
    // The protocol's file.
    [[nodiscard]] std::string ProtocolFile() const;
    // Whether the run ended early (a cancel or "Stop on errors").
    [[nodiscard]] bool Stopped() const noexcept { return m_stopped; }
    // Whether the protocol's file could not be written at the end; the protocol then counts an
    // error entry that names it (UnwrittenProtocolText).
    [[nodiscard]] bool ProtocolUnwritten() const noexcept { return m_protocolUnwritten; }
    [[nodiscard]] std::string UnwrittenProtocolText() const;

    // The windowed run's steps around the run: after the current project was closed (the
    // Errors window to the front, the busy state), and after the tree was tested and before the
    // project is closed again (the busy state left).
    std::function<void()> onProjectClosed;
    std::function<void()> onTreeTested;

private:
    bool TestFolder(const std::string& folder, int depth);
    int CountFolder(const std::string& folder, int depth) const;
    // Steps of one project file; true when the run is to stop.
    bool TestProjectFile(const std::string& folder, const std::string& name);
    bool TestConfigurations();
    // One configuration (index -1: the current one). Sets stop when the run is to stop.
    void TestConfiguration(int index, bool& stop);
    bool ReportWithErrorLines(std::string_view message, bool mayCancel);
    // Closes the tested project and reports what its closing showed; true when the run is to
    // stop.
    bool CloseTestedProject();
    void AppendErrorLines();
    void AppendLines(std::vector<std::string> lines);
    // False when the file could not be written.
    bool SaveProtocol();
    void StartProtocol();
    void EndProtocol();
    // In the source editor under "TestAllPrjLog", when the editor can show lists.
    void ShowProtocol() const;

    IAutoTestProject* m_project;
    IAutoTestWaitWindow* m_wait;
    TAutoTestOptions m_options;
    std::vector<std::string> m_protocol;
    bool m_stopped = false;
    bool m_protocolUnwritten = false;
};

} // namespace ds
