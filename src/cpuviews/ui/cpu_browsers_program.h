#pragma once
// The program's CPU database browsers: the CPU Parameters Overview, made on first use and freed
// when closed, over browsing CPU beans of the installed CPUs that never join a project.

#include <memory>

namespace ds {

class TCpuParamsWin;
class TKS_MainPanel;
class TShellServices;

class TCpuBrowsersProgram final {
public:
    TCpuBrowsersProgram(TShellServices& services, TKS_MainPanel& mainWindow);
    ~TCpuBrowsersProgram();
    TCpuBrowsersProgram(const TCpuBrowsersProgram&) = delete;
    TCpuBrowsersProgram& operator=(const TCpuBrowsersProgram&) = delete;

    // Makes the overview with every variant listed, shows it and opens the query.
    void ShowParams();
    // Closes the browsers that are open.
    void CloseBrowsers();
    [[nodiscard]] TCpuParamsWin* ParamsWindow() const { return m_params.get(); }

private:
    TShellServices& m_services;
    TKS_MainPanel& m_mainWindow;
    std::unique_ptr<TCpuParamsWin> m_params;
};

} // namespace ds
