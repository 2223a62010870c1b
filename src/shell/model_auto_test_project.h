#pragma once
// The automatic test's project work on the model: one standard project at a time, made the
// current project while it is tested, generated through the registered generation driver and
// made with the build's make.

#include "project/auto_test_mode.h"
#include "shell/project_auto_test.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TProjectStd;

// The program's project commands the test goes through, so the project tested is the one its
// windows show and the model's current one. Unset, the test keeps a project of its own.
struct TAutoTestShellProjects {
    // Closes the current project, asking to save it when it was changed.
    std::function<bool()> close;
    // Loads the file into the current project; failures are reported by the commands.
    std::function<bool(std::string_view file)> load;
    std::function<TProjectStd*()> current;
};

class TModelAutoTestProject final : public IAutoTestProject {
public:
    // errorLines copies the Errors window's entries, which live above this level.
    explicit TModelAutoTestProject(std::function<std::vector<std::string>()> errorLines,
                                   TAutoTestShellProjects shell = {});
    ~TModelAutoTestProject() override;
    TModelAutoTestProject(const TModelAutoTestProject&) = delete;
    TModelAutoTestProject& operator=(const TModelAutoTestProject&) = delete;

    [[nodiscard]] int TestMode() const noexcept { return AutoTestMode(); }
    // The project under test; nullptr between projects.
    [[nodiscard]] TProjectStd* Project() const;

    void SetTestMode(int mode) override { SetAutoTestMode(mode); }
    bool CloseProject() override;
    // The error boxes shown while the last CloseProject closed the project.
    [[nodiscard]] std::vector<std::string> CloseErrors() override;
    // A file that cannot be read is shown as "Cannot load project from file: " with the reason.
    bool LoadProject(std::string_view file) override;
    // The error boxes of the last load (they are shown as well), then the failure's own.
    [[nodiscard]] std::vector<std::string> LoadErrors() override;
    void SetTestOptions() override;
    [[nodiscard]] int ConfigurationCount() override;
    std::string ActivateConfiguration(int index) override;
    void AutoConnectBeans() override;
    bool CheckProject() override;
    std::vector<TAutoTestFinding> ConsistencyFindings() override;
    void GenerateCode() override;
    [[nodiscard]] bool CanMake() override;
    // The Make command's make: the generated makefile's target "all", the command line whole.
    void Make() override;
    void DeleteMessages() override;
    [[nodiscard]] int ErrorCount() override;
    [[nodiscard]] std::vector<std::string> ErrorLines() override;

private:
    TProjectStd& Current() const;
    void Forget() noexcept;

    std::function<std::vector<std::string>()> m_errorLines;
    TAutoTestShellProjects m_shell;
    // The program's project was loaded by the test: its changes are the test's, never saved.
    bool m_loadedByTest = false;
    std::unique_ptr<TProjectStd> m_project;
    std::vector<std::string> m_loadErrors;
    std::vector<std::string> m_closeErrors;
};

} // namespace ds
