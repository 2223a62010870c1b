#pragma once
// The automatic test's project work on the model: one standard project at a time, made the
// current project while it is tested, generated through the registered generation driver and
// made with the build's make.

#include "shell/project_auto_test.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ds {

class TProjectStd;

class TModelAutoTestProject final : public IAutoTestProject {
public:
    // errorLines copies the Errors window's entries, which live above this level.
    explicit TModelAutoTestProject(std::function<std::vector<std::string>()> errorLines);
    ~TModelAutoTestProject() override;
    TModelAutoTestProject(const TModelAutoTestProject&) = delete;
    TModelAutoTestProject& operator=(const TModelAutoTestProject&) = delete;

    [[nodiscard]] int TestMode() const noexcept { return m_testMode; }
    // The project under test; nullptr between projects.
    [[nodiscard]] TProjectStd* Project() const noexcept { return m_project.get(); }

    void SetTestMode(int mode) override { m_testMode = mode; }
    bool CloseProject() override;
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
    std::unique_ptr<TProjectStd> m_project;
    std::vector<std::string> m_loadErrors;
    int m_testMode = 0;
};

} // namespace ds
