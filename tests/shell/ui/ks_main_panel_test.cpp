#include "shell/ui/ks_main_panel.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class TNullServices final : public IMainPanelServices {
public:
    void ReadEnvironmentConfiguration() override {}
    bool LoadProject(const std::string&) override { return true; }
    void ShowErrorWindow() override {}
    void ApplyDatabaseMarkers() override {}
    void ApplyPendingTargetCpu() override {}
    void RunPendingMainThreadCalls() override {}
    bool HasCurrentProject() const override { return false; }
    void ProcessPendingRequests() override {}
    void CheckFilesOnDisk() override {}
    void CloseCurrentProject() override {}
    bool SaveCurrentProject() override { return false; }
    bool AutomationAllowsClosing() override { return true; }
    void WriteOpenHistory() override {}
    bool AskSaveUntitledProjects() override { return true; }
    void WriteEnvironmentFile() override {}
    std::string CurrentProjectName() const override { return {}; }
    void WriteMultiProjects() override {}
    void WriteGlobalValues() override {}
    void SetErrorWindowIgnoresEntries(bool) override {}
    bool CloseAllProjects() override { return closeAllowed; }

    bool closeAllowed = true;
};

TEST(KS_MainPanel, IsAFixedHeightBarAtLeast450Wide) {
    TNullServices services;
    TKS_MainPanel panel(services);
    panel.show();
    EXPECT_EQ(panel.windowTitle().toStdString(), "Dadarev Studio");
    EXPECT_EQ(panel.minimumWidth(), 450);
    EXPECT_EQ(panel.height(), 118);
    EXPECT_EQ(panel.minimumHeight(), panel.maximumHeight());
}

TEST(KS_MainPanel, BusyDisablesTheWindowsAndRefusedClosingKeepsItOpen) {
    TNullServices services;
    TKS_MainPanel panel(services);
    QWidget tool;
    panel.AddToolWindow(&tool);
    panel.show();
    IShell& shell = panel;
    shell.BeginBusy();
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_FALSE(tool.isEnabled());
    shell.EndBusy();
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_TRUE(tool.isEnabled());

    services.closeAllowed = false;
    EXPECT_FALSE(panel.close());
    EXPECT_TRUE(panel.isVisible());
}

} // namespace
} // namespace ds
