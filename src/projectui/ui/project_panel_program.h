#pragma once
// The project panel as the program runs it: the multi-project presenter, its window beside the
// main window, the system clipboard for project fragments and the locator through which the
// model finds the tree of a project. Created and released with the "TAppPanel" window.

#include "projectui/app_panel.h"
#include "projectui/ui/text_clipboard_qt.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace ds {

class TProjectPanel;

class TProjectPanelProgram final : private IProjectPanelHost {
public:
    // Opens a project file as the main window's open command does.
    using TOpenFile = std::function<void(const std::string& fileName)>;

    TProjectPanelProgram(QWidget* mainWindow, TOpenFile openFile);
    ~TProjectPanelProgram() override;
    TProjectPanelProgram(const TProjectPanelProgram&) = delete;
    TProjectPanelProgram& operator=(const TProjectPanelProgram&) = delete;

    // The panel shows the project (nullptr: none) before the previous one goes.
    void Bind(TProjectStd* project);
    [[nodiscard]] TAppPanel& AppPanel() { return m_app; }
    [[nodiscard]] TProjectPanel& Panel() { return *m_panel; }

private:
    void OpenProjectFile(std::string_view fileName) override;
    void EditConfigurations(TProjectStd& project) override;
    void EditApplicationOptions(TComp& cpu) override;

    TOpenFile m_openFile;
    TQtTextClipboard m_clipboard;
    TAppPanel m_app;
    std::unique_ptr<TProjectPanel> m_panel;
};

class TShellServices;

// The program's maker of the panel (see TProgramHost): the panel shows the current project and
// follows the services when another becomes current.
std::shared_ptr<void> MakeProgramProjectPanel(TShellServices& services, QWidget* mainWindow,
                                              std::function<void(const std::string&)> openFile);

} // namespace ds
