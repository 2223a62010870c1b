#pragma once
// The project panel as the program runs it: the multi-project presenter with one tab per open
// project, linked to the main window's model, its window beside the main window, the system
// clipboard for project fragments and the locator through which the model finds the tree of a
// project. Created and released with the "TAppPanel" window.

#include "projectui/app_panel.h"
#include "projectui/app_panel_link.h"
#include "projectui/ui/text_clipboard_qt.h"

#include "project/i_project_windows.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace ds {

class TBeanSelectorDesktopSection;
class TBeanSelectorModelHost;
class TBeansTableDesktopSection;
class TBeanSelectorWin;
class TBeansTableWnd;
class TNewDevDlg;
class IBeanIconDialog;
class IBeanTemplateEditor;
class TProjectPanel;
class TShellServices;

class TProjectPanelProgram final : private IProjectPanelHost {
public:
    // Opens a project file as the main window's open command does.
    using TOpenFile = std::function<void(const std::string& fileName)>;

    TProjectPanelProgram(TShellServices& services, QWidget* mainWindow, TOpenFile openFile);
    ~TProjectPanelProgram() override;
    TProjectPanelProgram(const TProjectPanelProgram&) = delete;
    TProjectPanelProgram& operator=(const TProjectPanelProgram&) = delete;

    [[nodiscard]] TAppPanel& AppPanel() { return m_app; }
    [[nodiscard]] TProjectPanel& Panel() { return *m_panel; }
    // The bean selector's tool window (hidden until the View menu shows it), the template
    // dialog and the table of beans settings, which answer the model while the panel lives.
    // The template dialog customises a template in the inspector's template editor; the
    // inspector's "Change bean icon" picks one of the loaded icons through the icon dialog.
    // The template dialog is made on its first use: few runs make a template.
    [[nodiscard]] TBeanSelectorWin& BeanSelector() { return *m_selector; }
    [[nodiscard]] TNewDevDlg& TemplateDialog();
    [[nodiscard]] TBeansTableWnd& BeansTable() { return *m_beansTable; }

private:
    class TLazyTemplateDialog final : public ITemplateDialog {
    public:
        explicit TLazyTemplateDialog(TProjectPanelProgram& owner) : m_owner(owner) {}
        [[nodiscard]] bool RunBeanTemplateDialog(TBeanTemplateRequest& request) override;

    private:
        TProjectPanelProgram& m_owner;
    };

    // The project menu's commands on project files are the main window's.
    void RunShellCommand(TPanelCommand command) override;
    void OpenMainModule();
    void OpenMakefile();
    void ShowComparison(const TLines& previous, std::string_view currentFile) override;
    void OpenProjectFile(std::string_view fileName) override;
    void ReloadProject(TProjectStd& project) override;
    void ImportProject() override;
    void ShowBeanSelectorModal() override;
    void ShowHelpTopic(std::string_view topic) override;
    void ShowHelpPage(std::string_view page, std::string_view link) override;
    [[nodiscard]] std::string AskExportFile() const override;
    void SaveLines(const TLines& lines, std::string_view fileName) override;
    void OpenDocument(std::string_view fileName) override;
    void OpenDocumentExternally(std::string_view fileName) override;
    void EditFile(std::string_view fileName) override;
    void EditConfigurations(TProjectStd& project) override;
    void EditApplicationOptions(TComp& cpu) override;
    [[nodiscard]] int RunPeripheralNamesDialog(TComp& cpu) override;
    void EditBeansPalette(std::string_view templateFile) override;
    [[nodiscard]] int DebugState() const override;

    TShellServices& m_services;
    QWidget* m_mainWindow;
    TOpenFile m_openFile;
    TQtTextClipboard m_clipboard;
    TAppPanel m_app;
    std::unique_ptr<TProjectPanel> m_panel;
    std::unique_ptr<TAppPanelLink> m_link;
    std::unique_ptr<TBeanSelectorModelHost> m_selectorHost;
    std::unique_ptr<TBeanSelectorWin> m_selector;
    std::unique_ptr<IBeanTemplateEditor> m_templateEditor;
    std::unique_ptr<TNewDevDlg> m_templateDialog;
    TLazyTemplateDialog m_lazyTemplateDialog{*this};
    std::unique_ptr<IBeanIconDialog> m_iconDialog;
    std::unique_ptr<TBeansTableWnd> m_beansTable;
    // The selector's and the table's sections of the desktop file.
    std::unique_ptr<TBeanSelectorDesktopSection> m_selectorSection;
    std::unique_ptr<TBeansTableDesktopSection> m_tableSection;
};

// The program's maker of the panel (see TProgramHost): the panel's tabs are the services' open
// projects, the selected one current.
std::shared_ptr<void> MakeProgramProjectPanel(TShellServices& services, QWidget* mainWindow,
                                              std::function<void(const std::string&)> openFile);

} // namespace ds
