#pragma once
// The program's CPU database browsers: the CPU Parameters Overview and the CPU Types Overview,
// each made on first use and freed when closed, over browsing CPU beans that never join a
// project.

#include "cpuviews/project_cpu_preview.h"
#include "shell/ui/arranged_window.h"

#include <memory>

class QWidget;

namespace ds {

class TCpuParamsWin;
class TCpuVariantsWin;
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
    // Makes the types overview with a bean of each built-in CPU model and shows it.
    void ShowTypes();
    // Closes the browsers that are open.
    void CloseBrowsers();
    [[nodiscard]] TCpuParamsWin* ParamsWindow() const { return m_params.get(); }
    [[nodiscard]] TCpuVariantsWin* TypesWindow() const { return m_types.get(); }

    // The Target CPU window, over which a new parameters overview is placed.
    QWidget* targetCpuWindow = nullptr;

private:
    [[nodiscard]] QWidget* ApplicationPanel() const;

    TShellServices& m_services;
    TKS_MainPanel& m_mainWindow;
    std::unique_ptr<TCpuParamsWin> m_params;
    // The current project shows the variant the types overview focuses.
    TProjectCpuPreview m_preview;
    std::unique_ptr<TCpuVariantsWin> m_types;
    // The types overview, while it is open, on the project panel's bounds in the default
    // arrangement.
    TArrangedWindow m_arrangedTypes;
};

} // namespace ds
