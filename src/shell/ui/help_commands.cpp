/*
 * Carries out the commands of the help menu and the start of the program: help pages, update
 * packages, the about box, the splash and start panel, and the search in PDF manuals. Most
 * commands pass straight to the main panel or to an object kept here. Installing an update goes
 * through a host object that gives the installer the main window's dialogs, busy state and
 * palette. The splash and the start panel are one object, m_startPanel, and m_chooserShown records
 * which of the two roles it has reached. The update check receives this object when it is built,
 * and ShowWait and CloseWait handle the window from which the user can stop it.
 */
#include "shell/ui/help_commands.h"

#include "shell/help_pages.h"
#include "shell/html_hint.h"
#include "shell/i_multi_project_panel.h"
#include "shell/internal_make.h"
#include "shell/ui/about_dlg.h"
#include "shell/ui/html_hint_window.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/pdf_search_form.h"
#include "shell/ui/start_panel.h"
#include "shell/ui/update_comment_win.h"
#include "shell/update_installer.h"

#include "environment/palette_pages.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"
#include "project/i_debugger.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdint>
#include <functional>
#include <utility>

namespace ds {

namespace {

// The installer's host in the windowed program: the model's steps with the main window's
// dialogs, busy state and palette.
class TInstallerHost final : public TModelUpdateHost {
public:
    // The project panel may be null, in which case the steps for projects do nothing. The host
    // keeps a reference to the main panel and so must not outlive it.
    TInstallerHost(TKS_MainPanel& panel, const TCompilerDescriptions* compilers,
                   IMultiProjectPanel* projects, std::function<void()> closeSplash)
        : TModelUpdateHost(compilers, &panel), m_panel(panel), m_projects(projects),
          m_closeSplash(std::move(closeSplash)) {}
    void CloseSplash() override { m_closeSplash(); }
    void BeginBusy(std::string_view caption) override { m_panel.BeginBusy(caption); }
    void EndBusyAll() override { m_panel.EndBusy(true); }
    // The overview lists what the run replaces.
    void CloseBeanManager() override {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // The class is matched by its full name in Qt's type information, so this code does
            // not need its declaration.
            if (window->inherits("ds::TBeanManagerWin")) {
                window->close();
            }
        }
    }
    std::string AskPassword(std::string_view title, std::string_view prompt) override {
        return AskPackagePassword(title, prompt, &m_panel);
    }
    void Beep() override { m_panel.Beep(); }
    TUpdateAnswer ShowDescription(const TLines& description, bool moreFollow) override {
        return ShowUpdateDescription(description, moreFollow, &m_panel);
    }
    // The palette shows the pages with the new beans, the last pair's page in front.
    void InstallIntoPalette(const std::vector<std::string>& pairs) override {
        TModelUpdateHost::InstallIntoPalette(pairs);
        // The base class does the installing first, so the palette is filled again from the new
        // state.
        m_panel.FillPalette();
        // Without a full pair there is no page to show, and size() - 2 on an unsigned size below 2
        // would wrap round to a huge index.
        if (pairs.size() < 2) {
            return;
        }
        QTabWidget* palette = m_panel.Palette();
        // The list is flat, with a page name first in each pair: for {P1, b1, P2, b2} the size is
        // 4 and index 2 gives P2.
        const QString page = ToQString(ShownPageName(pairs[pairs.size() - 2]));
        // Tabs are compared by their visible text, hence the conversion by ShownPageName. If none
        // matches, the current tab stays.
        for (int i = 0; i < palette->count(); ++i) {
            if (palette->tabText(i) == page) {
                palette->setCurrentIndex(i);
            }
        }
    }
    void RescanInstalled() override {
        TModelUpdateHost::RescanInstalled();
        m_panel.FillPalette();
    }
    void SaveProjectsToMemory() override {
        if (m_projects != nullptr) {
            m_projects->SaveProjectsToMemory();
        }
    }
    // Runs at the end of every run, also while an error leaves it: it reports and never
    // throws.
    void RestoreProjects(bool reload) override {
        if (m_projects == nullptr) {
            return;
        }
        try {
            m_projects->RestoreSavedProjects(reload);
        } catch (const std::exception& e) {
            ShowMessageBox(ERROR, e.what());
        }
    }

private:
    TKS_MainPanel& m_panel;
    IMultiProjectPanel* m_projects;
    std::function<void()> m_closeSplash;
};

} // namespace

namespace {

// The description of the update package selected in a file dialog, in a hint window under it;
// a child of the dialog.
class TPackagePreview final : public QObject {
public:
    explicit TPackagePreview(QFileDialog& dialog) : QObject(&dialog), m_dialog(dialog) {
        connect(&dialog, &QFileDialog::currentChanged, this, &TPackagePreview::SelectionChanged);
    }

private:
    void SelectionChanged(const QString& path) {
        const QFileInfo info(path);
        // Typed patterns such as *.KSupd and folders are no packages; the extension counts in
        // upper or lower case alike.
        const bool package =
            info.isFile() && !path.contains(QLatin1Char('*')) && !path.contains(QLatin1Char('?')) &&
            info.suffix().compare(QStringLiteral("KSupd"), Qt::CaseInsensitive) == 0;
        if (!package) {
            m_preview.reset();
            // Forgetting the path as well lets the same package show its preview again when it is
            // selected later.
            m_previewed.clear();
            return;
        }
        // A repeated signal for the same file leaves the hint alone. The path is remembered even
        // when it gives no description, so such a file is not read again either.
        if (path.compare(m_previewed, Qt::CaseInsensitive) == 0) {
            return;
        }
        m_preview.reset();
        m_previewed = path;
        const std::string html = UpdatePreviewHtml(FromQString(path));
        if (html.empty()) {
            return;
        }
        // The width follows the dialog but is at least 320, so a dialog 250 wide still gives 320.
        // The scope object lives to the end of the method and thus covers both making and
        // activating the hint.
        const THintMaxWidthScope scope(std::max(m_dialog.width(), 320));
        m_preview = std::make_unique<THTMLHintWindow>(&m_dialog, false);
        const QRect frame = m_dialog.frameGeometry();
        // Starts 10 pixels below the dialog's outer frame, in line with its left edge.
        m_preview->ActivateHint(QPoint(frame.left(), frame.bottom() + 10), html);
    }

    QFileDialog& m_dialog;
    std::unique_ptr<THTMLHintWindow> m_preview;
    QString m_previewed;
};

} // namespace

void AddPackagePreview(QFileDialog& dialog) {
    // The preview follows the selection, which only the dialog of Qt's own reports.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // No pointer is kept: the dialog is the parent and deletes the preview with itself.
    new TPackagePreview(dialog);
}

// Returns the chosen names with a line break after each, so two files give "a\nb\n". A cancelled
// dialog gives an empty string.
std::string ExecutePackageDialog(QWidget* parent, const QString& title, const QString& folder,
                                 bool multiSelection) {
    QFileDialog dialog(parent, title, folder,
                       QStringLiteral("Update package (*.KSupd);;Any file (*)"));
    dialog.setFileMode(multiSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("KSupd"));
    AddPackagePreview(dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    std::string names;
    for (const QString& file : dialog.selectedFiles()) {
        names += FromQString(file) + "\n";
    }
    return names;
}

// The tips get a random source that returns 0 to n - 1, so n = 5 gives 0 to 4. Where there is
// nothing to choose from (n of 0 or less) it returns 0 without asking the generator.
THelpCommands::THelpCommands(TKS_MainPanel& mainPanel)
    : m_mainPanel(mainPanel), m_tips([](int n) {
          return n <= 0 ? 0 : static_cast<int>(QRandomGenerator::global()->bounded(n));
      }),
      m_check(m_fetcher, *this) {
    m_check.openPage = [this](const std::string& url) { m_mainPanel.HelpPages().OpenWebPage(url); };
}

THelpCommands::~THelpCommands() = default;

void THelpCommands::ShowHelpTopic(std::string_view topic) {
    m_mainPanel.ShowHelpTopic(topic);
}

void THelpCommands::ShowHelpPage(std::string_view page, std::string_view link) {
    // An exception is shown as a message here, so it does not travel on into the caller.
    try {
        m_mainPanel.HelpPages().BuildHelpPage(page, link);
    } catch (const std::exception& e) {
        ShowMessageBox(ERROR, e.what());
    }
}

void THelpCommands::OpenDocumentFile(std::string_view fileName) {
    m_mainPanel.HelpPages().OpenDocumentFile(fileName);
}

void THelpCommands::OpenDocPage(std::string_view page) {
    m_mainPanel.HelpPages().OpenDocPage(page);
}

void THelpCommands::OpenHomePage() {
    m_mainPanel.HelpPages().OpenHomePage({});
}

void THelpCommands::OpenSupportPage() {
    m_mainPanel.HelpPages().OpenSupportPage({});
}

void THelpCommands::CheckWebForUpdates() {
    m_check.Start();
}

void THelpCommands::UpdateFromPackage() {
    const std::string names = m_mainPanel.ChooseUpdatePackages();
    // An empty answer means nothing was chosen, and no installer is started.
    if (!names.empty()) {
        InstallUpdatePackages(names);
    }
}

void THelpCommands::InstallUpdatePackages(std::string_view text) {
    // Both callbacks may be unset, which gives null. They are asked anew for each run, so the host
    // works with what is current at that moment.
    TInstallerHost host(m_mainPanel, compilers ? compilers() : nullptr,
                        projectPanel ? projectPanel() : nullptr, [this] { CloseSplash(false); });
    // The installer uses the host, so the host is declared first and destroyed last.
    TUpdateInstaller installer(DataFiles(), host);
    try {
        installer.InstallUpdatePackages(text);
    } catch (const std::exception& e) {
        ShowMessageBox(ERROR, e.what());
    }
}

std::string THelpCommands::ShowAbout() {
    TAboutDlg dialog(&m_tips, Debugger().GetDebuggerIdentification(), &m_mainPanel);
    dialog.openHomePage = [this] { OpenHomePage(); };
    dialog.Box().openDialog = [&dialog](const std::string& title, const std::string& folder) {
        (void)ExecutePackageDialog(&dialog, ToQString(title), ToQString(folder), false);
    };
    dialog.exec();
    // Read after exec() has returned but while the dialog, a local object, still exists.
    return dialog.TakePassword();
}

bool THelpCommands::RunStartPanel(bool lastProjectExists, int& choice) {
    // The panel is missing if no splash was shown or CloseSplash has dropped it; otherwise the
    // splash's own panel becomes the chooser.
    if (!m_startPanel) {
        m_startPanel = MakeStartPanel();
    }
    // Set before the panel runs: from here on SplashStep draws no more progress, and CloseSplash
    // no longer keeps the tip.
    m_chooserShown = true;
    TStartChoice chosen = TStartChoice::OpenLast;
    const bool result = m_startPanel->Presenter().RunStartPanel(lastProjectExists, chosen);
    // The caller's choice is 0 whenever the result is false, so the starting value of chosen does
    // not leak out.
    choice = result ? static_cast<int>(chosen) : 0;
    return result;
}

std::unique_ptr<TStartPanel> THelpCommands::MakeStartPanel() {
    auto panel = std::make_unique<TStartPanel>(&m_tips, &m_mainPanel);
    // Closing the panel must not count as closing the last window, which could end the program
    // while it is still starting.
    panel->setAttribute(Qt::WA_QuitOnClose, false);
    panel->Presenter().showHelpTopic = [this](std::string_view topic) { ShowHelpTopic(topic); };
    panel->Presenter().buildHelpPage = [this](std::string_view page, std::string_view link) {
        m_mainPanel.BuildHelpPage(page, link);
    };
    return panel;
}

void THelpCommands::ShowSplash() {
    // A new panel starts a new count: the step and the chooser flag are reset with it, or
    // SplashStep would go on from the old state.
    m_startPanel = MakeStartPanel();
    m_splashStep = 0;
    m_chooserShown = false;
    m_startPanel->ShowSplash();
    // Painted now: the event loop runs only once every window is made.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void THelpCommands::SplashStep() {
    // The first call passes 1 and the last one that counts passes SplashSteps; further calls are
    // ignored, as are calls without a panel or after the chooser has appeared.
    if (m_startPanel && !m_chooserShown && m_splashStep < SplashSteps) {
        m_startPanel->SetSplashProgress(++m_splashStep);
    }
}

// With keepHint, the panel stays alive if KeepTip agrees, so BringSplashHintToFront can still
// reach its tip window. A later call with false then removes it. Once the chooser has been shown,
// the panel goes in either case, and a call without a panel does nothing.
void THelpCommands::CloseSplash(bool keepHint) {
    if (!m_startPanel) {
        return;
    }
    if (keepHint && !m_chooserShown && m_startPanel->KeepTip()) {
        return;
    }
    m_startPanel.reset();
}

void THelpCommands::BringSplashHintToFront() {
    // The panel may be gone, have no tip window or have a hidden one; nothing is raised then, and
    // a closed tip is not shown again.
    if (m_startPanel && m_startPanel->TipWindow() != nullptr &&
        m_startPanel->TipWindow()->isVisible()) {
        m_startPanel->TipWindow()->raise();
        m_startPanel->TipWindow()->update();
    }
}

void THelpCommands::SearchManual(const TManualSearch& search) {
    // The form is made on the first search and kept, so its callbacks are connected just once.
    if (!m_pdfSearch) {
        m_pdfSearch = std::make_unique<TPDFSearchForm>(
            InstallRoot(), ProgramCacheFolder() + "KS_PDFsearch/", &m_mainPanel);
        // The pattern in use can be read in the Errors window, and a converter the
        // configuration refuses is reported there as the make engine reports a refused action.
        m_pdfSearch->Search().addEntry = [](std::uint32_t flags, const std::string& group,
                                            const std::string& text) {
            // The status is looked up at each message, not when the callback is set, and without
            // one the message is dropped.
            if (TKS_Sts* status = GlobalStatus()) {
                status->ErrorReport().AddGroupMessage(flags, group, text);
            }
        };
        m_pdfSearch->Access().reportRefused = [](const std::string& text) {
            if (TKS_Sts* status = GlobalStatus()) {
                status->ToolRun.ToolFailed = true;
                status->ErrorReport().AddGroupMessage(mfError | mfTool, InternalMakeGroup, text);
            }
        };
    }
    try {
        std::vector<std::string> names;
        std::vector<std::string> manuals;
        std::vector<std::string> chapters;
        // The three lists run in parallel: entry i of each belongs to peripheral i, so every pass
        // must add to all of them, even an empty text.
        for (const TManualPeripheral& peripheral : search.peripherals) {
            names.push_back(peripheral.name);
            manuals.push_back(peripheral.manual);
            chapters.push_back(peripheral.chapter);
        }
        // Lists and pattern are set on each call, since the kept form still holds those of the
        // previous search. They are in place before the manual is opened and searched.
        m_pdfSearch->Search().SetPeripheralLists(std::move(names), std::move(manuals),
                                                 std::move(chapters));
        m_pdfSearch->Search().SetChapterPattern(search.pattern);
        if (!m_pdfSearch->OpenPdf(search.manual)) {
            ShowMessageBox(ERROR, "File not found or cannot display \"" + search.manual + "\"");
            return;
        }
        // Without a name to search for, the manual is just opened.
        if (!search.searchFor.empty()) {
            m_pdfSearch->SearchPeripheral(search.searchFor);
        }
    } catch (const std::exception& e) {
        // The search's failures ("File not found", "Cannot convert file") are the command's.
        ShowMessageBox(INTERNAL_ERROR, e.what());
    }
}

void THelpCommands::BeginBusy(std::string_view caption) {
    m_mainPanel.BeginBusy(caption);
}

void THelpCommands::EndBusy() {
    m_mainPanel.EndBusy(true);
}

void THelpCommands::ShowWait(std::string_view caption, std::string_view label) {
    // The window is shown with show() and not exec(), so this method returns at once and the
    // program's event loop delivers the click on Stop.
    m_wait = std::make_unique<QDialog>(&m_mainPanel, Qt::Dialog | Qt::WindowStaysOnTopHint);
    m_wait->setObjectName(QStringLiteral("TRunningTool"));
    m_wait->setWindowTitle(ToQString(caption));
    auto* layout = new QVBoxLayout(m_wait.get());
    layout->addWidget(new QLabel(ToQString(label).trimmed(), m_wait.get()));
    auto* stop = new QPushButton(QStringLiteral("&Stop"), m_wait.get());
    layout->addWidget(stop);
    connect(stop, &QPushButton::clicked, this, [this] { m_check.Stop(); });
    // Escape and the window's close box end the wait as Stop does: nothing else would be left
    // to end it, and the main window would stay busy. The stop comes once the window has done
    // closing, since ending the check takes the window away.
    connect(
        m_wait.get(), &QDialog::rejected, this, [this] { m_check.Stop(); }, Qt::QueuedConnection);
    m_wait->show();
}

void THelpCommands::CloseWait() {
    // Does nothing when there is no wait window, so it may be called twice.
    if (m_wait) {
        // Hiding does not emit rejected, so closing the window from here does not ask for another
        // stop.
        m_wait->hide();
        // Deletion waits for the event loop because this can run inside a signal of the window's
        // own button. Releasing the pointer first leaves m_wait null and keeps it from deleting
        // the window a second time.
        m_wait.release()->deleteLater();
    }
}

} // namespace ds
