#pragma once
// The windowed program's Help commands: the tips of the day, the web check with its wait
// window, the update installer with its dialogs and the package preview, the About box and the
// start panel. Owned by the program's entry beside the main window and registered as
// HelpCommands().

#include "shell/i_help_commands.h"
#include "shell/tips_of_day.h"
#include "shell/ui/web_page_fetcher.h"
#include "shell/web_update_check.h"

#include <QObject>

#include <functional>
#include <memory>

class QDialog;
class QFileDialog;

namespace ds {

class IMultiProjectPanel;
class TCompilerDescriptions;
class TKS_MainPanel;
class THTMLHintWindow;
class TPDFSearchForm;
class TStartPanel;

// Shows the description of an update package selected in the dialog under it.
void AddPackagePreview(QFileDialog& dialog);
// The open dialog of update packages with the description preview under it; the chosen names
// one per line, empty when cancelled.
[[nodiscard]] std::string ExecutePackageDialog(QWidget* parent, const QString& title,
                                               const QString& folder, bool multiSelection);

class THelpCommands final : public QObject, public IHelpCommands, private IWebCheckView {
    Q_OBJECT

public:
    explicit THelpCommands(TKS_MainPanel& mainPanel);
    ~THelpCommands() override;
    THelpCommands(const THelpCommands&) = delete;
    THelpCommands& operator=(const THelpCommands&) = delete;

    [[nodiscard]] TTipsOfDay& Tips() { return m_tips; }
    // The start-up's compiler descriptions, which the documentation indexes after an update
    // read; asked at each update, since the model starts after this object. Without them (or
    // while they answer nullptr) those indexes are not written anew.
    std::function<const TCompilerDescriptions*()> compilers;
    // The open projects, kept in memory while packages are installed and read back afterwards;
    // without it they stay as they are.
    std::function<IMultiProjectPanel*()> projectPanel;
    [[nodiscard]] TWebUpdateCheck& WebCheck() { return m_check; }

    void ShowHelpTopic(std::string_view topic) override;
    void ShowHelpPage(std::string_view page, std::string_view link) override;
    void OpenDocumentFile(std::string_view fileName) override;
    void OpenDocPage(std::string_view page) override;
    void OpenHomePage() override;
    void OpenSupportPage() override;
    void CheckWebForUpdates() override;
    void UpdateFromPackage() override;
    void InstallUpdatePackages(std::string_view text) override;
    std::string ShowAbout() override;
    // The chooser reuses the splash while it is up.
    bool RunStartPanel(bool lastProjectExists, int& choice) override;
    void SearchManual(const TManualSearch& search) override;

    // The start panel as the splash of the program's start: shown while the windows are made,
    // advanced one step (of 22) by each step of their making, and closed when the main window
    // is ready. Closed with keepHint, its tip of the day stays up until the next press (not after
    // the chooser, whose choice ends it).
    void ShowSplash();
    void SplashStep();
    void CloseSplash(bool keepHint);
    // The tip of a shown start panel in front of the windows placed since, repainted.
    void BringSplashHintToFront();
    // The splash or chooser while it exists; null otherwise.
    [[nodiscard]] TStartPanel* StartPanel() const { return m_startPanel.get(); }

private:
    [[nodiscard]] std::unique_ptr<TStartPanel> MakeStartPanel();

    // IWebCheckView
    void BeginBusy(std::string_view caption) override;
    void EndBusy() override;
    void ShowWait(std::string_view caption, std::string_view label) override;
    void CloseWait() override;

    TKS_MainPanel& m_mainPanel;
    TTipsOfDay m_tips;
    TWebPageFetcher m_fetcher;
    TWebUpdateCheck m_check;
    std::unique_ptr<QDialog> m_wait;
    std::unique_ptr<TPDFSearchForm> m_pdfSearch;
    std::unique_ptr<TStartPanel> m_startPanel;
    int m_splashStep = 0;
    bool m_chooserShown = false;
};

} // namespace ds
