#include "shell/ui/ks_main_panel.h"

#include "shell/beans_palette.h"
#include "shell/help_pages.h"
#include "shell/palette_click.h"
#include "shell/shell_services.h"
#include "shell/ui/palette_toolbar.h"

#include "environment/palette_pages.h"
#include "foundation/data_files.h"
#include "foundation/ui/qt_text.h"
#include "project/comp.h"

#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "platform/clock.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <exception>

namespace ds {

IWaitWindow::~IWaitWindow() = default;

// The idle step's pace: often while the program is in use, seldom while another program is.
static constexpr int IdleActiveMs = 20;
static constexpr int IdleInactiveMs = 250;

// Runs a step that the event loop started; Qt lets no exception through its loop, so a failure
// is shown here, the edge of the command.
template <typename Step> static void AtEdge(Step&& step) {
    try {
        step();
    } catch (const std::exception& error) {
        ShowMessageBox(ERROR, error.what());
    }
}

TKS_MainPanel::TKS_MainPanel(IMainPanelServices& services, QWidget* parent)
    : QMainWindow(parent), m_images(&m_toolImageList, &m_beanImageList, true),
      m_listed(*this, std::string(MainPanelWindowName)), m_presenter(*this, services),
      m_idleTimer(new QTimer(this)), m_palette(new QTabWidget(this)) {
    setObjectName(QStringLiteral("TKS_MainPanel"));
    setWindowTitle(QStringLiteral("Dadarev Studio"));
    BuildMenus();
    m_palette->setObjectName(QStringLiteral("BeansPalette"));
    m_palette->setDocumentMode(true);
    setCentralWidget(m_palette);
    setMinimumSize(MainWindowMinWidth, MainWindowHeight);
    setMaximumHeight(MainWindowHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setGeometry(area.left(), area.top(), std::max(area.width(), MainWindowMinWidth),
                    MainWindowHeight);
    }
    m_images.LoadBuiltIns();
    connect(m_idleTimer, &QTimer::timeout, this, &TKS_MainPanel::RunIdleStep);
    m_presenter.RefreshEditCommands();
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    AtEdge([this] { m_presenter.AppActivate(); });
                }
            });
}

TKS_MainPanel::~TKS_MainPanel() {
    SetProjectFiles(nullptr);
}

void TKS_MainPanel::BuildFileMenu() {
    QMenu* file = m_fileMenu;
    const auto command = [&](const char* caption, auto run) {
        QAction* action = file->addAction(QString::fromLatin1(caption));
        connect(action, &QAction::triggered, this, [this, run] {
            if (m_files != nullptr) {
                AtEdge([this, run] { run(*m_files); });
            }
        });
        return action;
    };
    command("&Open Project...", [](TProjectFileCommands& files) {
        (void)files.OpenOrBrowseProject(false);
    })->setShortcut(QKeySequence::Open);
    command("Open &Reference Project...",
            [](TProjectFileCommands& files) { (void)files.OpenOrBrowseProject(true); });
    command("&Import Project...", [](TProjectFileCommands& files) { files.ImportProject(); });
    command("&Save Project", [](TProjectFileCommands& files) {
        (void)files.SaveProject();
    })->setShortcut(QKeySequence::Save);
    m_fileActions.saveAs = command("Save Project &As...", [](TProjectFileCommands& files) {
        (void)files.SaveProjectAs(false, true);
    });
    m_fileActions.close = command(
        "&Close Project", [](TProjectFileCommands& files) { (void)files.CloseProject(true); });
    file->addSeparator();
    m_fileActions.opened = file->addMenu(QStringLiteral("Opened &Projects"));
    m_fileActions.recent = file->addMenu(QStringLiteral("Recent Pro&jects"));
    file->addSeparator();
    connect(file, &QMenu::aboutToShow, this, &TKS_MainPanel::FileMenuOpening);
}

void TKS_MainPanel::FileMenuOpening() {
    m_fileActions.opened->clear();
    m_fileActions.recent->clear();
    m_fileActions.opened->setEnabled(false);
    m_fileActions.recent->setEnabled(false);
    if (m_files == nullptr || m_presenter.BusyLevel() > 0) {
        return;
    }
    for (const TNumberedItem& item : m_files->OpenedProjectItems()) {
        const std::string caption = item.caption;
        connect(m_fileActions.opened->addAction(ToQString(caption)), &QAction::triggered, this,
                [this, caption] { m_files->OpenedProjectChosen(caption); });
        m_fileActions.opened->setEnabled(true);
    }
    for (const TNumberedItem& item : m_files->RecentProjectItems()) {
        const std::string caption = item.caption;
        connect(m_fileActions.recent->addAction(ToQString(caption)), &QAction::triggered, this,
                [this, caption] {
                    AtEdge([this, caption] { (void)m_files->HistoryItemChosen(caption); });
                });
        m_fileActions.recent->setEnabled(true);
    }
    m_fileActions.saveAs->setEnabled(m_files->SaveAsEnabled());
    m_fileActions.close->setEnabled(m_files->CloseEnabled());
}

void TKS_MainPanel::SetProjectFiles(TProjectFileCommands* files) {
    if (m_files != nullptr) {
        m_files->SetView(nullptr);
    }
    m_files = files;
    if (m_files != nullptr) {
        m_files->SetView(this);
        m_files->UpdateCaption();
    }
}

bool TKS_MainPanel::SaveProjectAs(TProject*) {
    return m_files != nullptr && m_files->SaveProjectAs(false, false);
}

void TKS_MainPanel::UpdateCaption() {
    if (m_files != nullptr) {
        m_files->UpdateCaption();
    }
}

std::string TKS_MainPanel::ExecuteOpenDialog(const TFileDialogRequest& request) {
    return m_files != nullptr ? m_files->ExecuteOpenDialog(request) : std::string();
}

std::string TKS_MainPanel::ExecuteSaveDialog(const TFileDialogRequest& request) {
    return m_files != nullptr ? m_files->ExecuteSaveDialog(request) : std::string();
}

namespace {

// "text|pattern|text|pattern" as Qt's ";;"-separated filters; a text that does not show its
// patterns gets them in parentheses.
QString QtFilter(std::string_view filter) {
    QStringList parts = ToQString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!text.contains(QLatin1Char('('))) {
            text += QStringLiteral(" (") + patterns + QLatin1Char(')');
        }
        filters << text;
    }
    return filters.join(QStringLiteral(";;"));
}

void PrepareDialog(QFileDialog& dialog, const TFileDialogRun& run) {
    dialog.setWindowTitle(ToQString(run.title));
    dialog.setDirectory(ToQString(run.directory));
    dialog.setNameFilter(QtFilter(run.filter));
    dialog.setDefaultSuffix(ToQString(run.defaultExtension));
    if (!run.fileName.empty()) {
        dialog.selectFile(ToQString(run.fileName));
    }
}

} // namespace

std::string TKS_MainPanel::RunOpenDialog(const TFileDialogRun& run) {
    QFileDialog dialog(this);
    PrepareDialog(dialog, run);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(run.multiple    ? QFileDialog::ExistingFiles
                       : run.mustExist ? QFileDialog::ExistingFile
                                       : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return FromQString(dialog.selectedFiles().join(QLatin1Char('\n')));
}

std::string TKS_MainPanel::RunSaveDialog(const TFileDialogRun& run) {
    QFileDialog dialog(this);
    PrepareDialog(dialog, run);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !run.overwritePrompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return FromQString(dialog.selectedFiles().front());
}

std::string TKS_MainPanel::RunFolderDialog(std::string_view title, std::string_view directory,
                                           bool allowNewFolder) {
    QFileDialog dialog(this, ToQString(title), ToQString(directory));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The dialog's own new-folder button stands for the custom one.
    dialog.setOption(QFileDialog::ReadOnly, !allowNewFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return FromQString(dialog.selectedFiles().front());
}

bool TKS_MainPanel::BrowseForFolder(std::string_view purpose, bool newFolderButton,
                                    std::string& path, std::string_view title) {
    return m_files != nullptr && m_files->BrowseForFolder(purpose, newFolderButton, path, title);
}

void TKS_MainPanel::ArrangeWindows() {
    if (onArrangeWindows) {
        onArrangeWindows();
    }
}

void TKS_MainPanel::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

void TKS_MainPanel::ShowProjectWindows() {
    if (onShowProjectWindows) {
        onShowProjectWindows();
    }
}

void TKS_MainPanel::ErrorWindowToFront() {
    if (onErrorWindowToFront) {
        onErrorWindowToFront();
    }
}

void TKS_MainPanel::ClearToolMessages() {
    if (onClearToolMessages) {
        onClearToolMessages();
    }
}

THelpPages& TKS_MainPanel::HelpPages() {
    if (!m_helpPages) {
        m_helpPages = std::make_unique<THelpPages>(DataFiles(), ProgramCacheFolder(), m_opener,
                                                   GlobalStatus());
    }
    return *m_helpPages;
}

void TKS_MainPanel::ShowHelpTopic(std::string_view name) {
    try {
        HelpPages().ShowHelpTopic(name, {});
    } catch (const std::exception& e) {
        ShowMessageBox(ERROR, e.what());
    }
}

void TKS_MainPanel::BuildHelpPage(std::string_view file, std::string_view suffix) {
    // The model names a page by its stem and the section suffix of the page shown.
    try {
        HelpPages().BuildHelpPage(std::string(file) + std::string(suffix), {});
    } catch (const std::exception& e) {
        ShowMessageBox(ERROR, e.what());
    }
}

void TKS_MainPanel::BuildQuickHelpPage(std::string_view file, std::string_view kindWord,
                                       std::string_view fallback) {
    const std::string path = HelpPages().BuildQuickHelpPage(kindWord, file, fallback, nullptr);
    if (!path.empty() && !m_opener.OpenFile(path)) {
        ShowMessageBox(ERROR, "Cannot display file: \"" + path + "\"");
    }
}

void TKS_MainPanel::BuildMenus() {
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    BuildFileMenu();
    QMenu* file = m_fileMenu;
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setShortcut(QKeySequence::Quit);
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    connect(edit, &QMenu::aboutToShow, this, [this] { m_presenter.EditMenuOpening(); });
    m_edit.undo = edit->addAction(QStringLiteral("Undo"));
    m_edit.undo->setShortcut(QKeySequence::Undo);
    m_edit.redo = edit->addAction(QStringLiteral("Redo"));
    m_edit.redo->setShortcut(QKeySequence::Redo);
    edit->addSeparator();
    const auto clipboardAction = [&](const char* caption, QKeySequence::StandardKey key,
                                     TEditCommand command) {
        QAction* action = edit->addAction(QString::fromLatin1(caption));
        action->setShortcut(key);
        connect(action, &QAction::triggered, this,
                [this, command] { m_presenter.EditCommand(command); });
        return action;
    };
    m_edit.cut = clipboardAction("Cu&t", QKeySequence::Cut, TEditCommand::Cut);
    m_edit.copy = clipboardAction("&Copy", QKeySequence::Copy, TEditCommand::Copy);
    m_edit.paste = clipboardAction("&Paste", QKeySequence::Paste, TEditCommand::Paste);
    m_edit.clear = clipboardAction("&Delete", QKeySequence::Delete, TEditCommand::Clear);
    menuBar()->addMenu(QStringLiteral("&View"));
    menuBar()->addMenu(QStringLiteral("&Tools"));
    menuBar()->addMenu(QStringLiteral("&Help"));
    QToolBar* tools = addToolBar(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("ToolBar"));
    tools->setMovable(false);
    tools->addAction(exit);
}

void TKS_MainPanel::AddToolWindow(QWidget* window) {
    m_toolWindows.push_back(window);
}

void TKS_MainPanel::Create(std::vector<std::string> startProjects) {
    m_presenter.Create(CurrentClock().NowMs(), std::move(startProjects));
}

void TKS_MainPanel::FillPalette() {
    AtEdge([this] {
        m_images.LoadUserIcons();
        m_images.PreloadCatalogueIcons();
        const int current = m_palette->currentIndex();
        const std::string remembered =
            current < 0 ? std::string() : FromQString(m_palette->tabText(current));
        (void)LoadPalettePages();
        const TBeansPalette palette =
            BuildBeansPalette(PalettePages(), CompCatalogue(), remembered);
        ShowBeansPalette(*m_palette, palette, m_beanImageList, [this](const std::string& type) {
            if (onPaletteBean) {
                onPaletteBean(type);
            } else {
                PaletteBeanClicked(type);
            }
        });
        if (palette.error) {
            ShowMessageBox(ERROR, *palette.error);
        }
    });
}

void TKS_MainPanel::PaletteBeanClicked(const std::string& caption) {
    AtEdge([this, &caption] {
        TProject* project = paletteProject ? paletteProject() : nullptr;
        TPaletteClick click =
            ComponentBtnClick(project, caption, m_presenter.RefusesRequests(), selectTemplate);
        if (click.result != TPaletteClick::TResult::TemplateMenu) {
            return;
        }
        delete m_templatesMenu;
        m_templatesMenu = new QMenu(this);
        for (const TTemplateMenuItem& item : click.menu) {
            if (item.separator) {
                m_templatesMenu->addSeparator();
                continue;
            }
            QAction* action = m_templatesMenu->addAction(ToQString(item.caption));
            action->setToolTip(ToQString(item.hint));
            connect(action, &QAction::triggered, this, [this, hint = item.hint] {
                AtEdge([this, &hint] {
                    (void)TemplateMnuClick(paletteProject ? paletteProject() : nullptr, hint,
                                           m_presenter.RefusesRequests());
                });
            });
        }
        m_templatesMenu->setToolTipsVisible(true);
        m_templatesMenu->popup(mapToGlobal(rect().bottomLeft()));
    });
}

void TKS_MainPanel::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    m_listed.Shown();
}

void TKS_MainPanel::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    m_listed.Hidden();
}

void TKS_MainPanel::FirstActivation() {
    // The tool bar keeps its buttons in one row; a tool bar that wraps reports its rows here.
    const int height = FitMainWindowHeight([](int) { return 1; });
    setMinimumHeight(height);
    setMaximumHeight(height);
    AtEdge([this] { m_presenter.FirstActivation(CurrentClock().NowMs()); });
    m_idleTimer->start(IdleActiveMs);
}

void TKS_MainPanel::RunIdleStep() {
    bool done = true;
    AtEdge([&] { done = m_presenter.IdleStep(CurrentClock().NowMs()); });
    m_idleTimer->setInterval(!done ? 0 : ApplicationActive() ? IdleActiveMs : IdleInactiveMs);
}

void TKS_MainPanel::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        AtEdge([this] { m_presenter.Activate(); });
    }
}

void TKS_MainPanel::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    AtEdge([&] { mayClose = m_presenter.CloseQuery(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    m_idleTimer->stop();
    m_presenter.SetTerminating(true);
    event->accept();
    QApplication::quit();
}

void TKS_MainPanel::ActivateProject(TProject*) {
    UpdateCaption();
}

void TKS_MainPanel::PostCommand(TShellCommand command) {
    // Posted: the command runs after the current event, on the main thread.
    QTimer::singleShot(0, this, [this, command] {
        AtEdge([&] { (void)m_presenter.RunCommand(command, CurrentClock().NowMs()); });
    });
}

TScreenRect TKS_MainPanel::WorkArea() const {
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return {};
    }
    const QRect area = screen->availableGeometry();
    return {area.left(), area.top(), area.width(), area.height()};
}

TScreenRect TKS_MainPanel::MainWindowRect() const {
    const QRect frame = frameGeometry();
    return {frame.left(), frame.top(), frame.width(), frame.height()};
}

void TKS_MainPanel::DefineLanguageSymbols() {
    if (TKS_Sts* status = CurrentStatus()) {
        ds::DefineLanguageSymbols(*status);
    }
}

void TKS_MainPanel::ShowEditMenu(const TEditMenu& menu) {
    m_edit.undo->setText(ToQString(menu.undoCaption));
    m_edit.undo->setEnabled(menu.undoEnabled);
    m_edit.redo->setText(ToQString(menu.redoCaption));
    m_edit.redo->setEnabled(menu.redoEnabled);
    m_edit.copy->setEnabled(menu.copy);
    m_edit.paste->setEnabled(menu.paste);
    m_edit.cut->setEnabled(menu.cut);
    m_edit.clear->setEnabled(menu.clear);
}

void TKS_MainPanel::Post(std::function<void()> call) {
    QTimer::singleShot(0, this, [call = std::move(call)] { AtEdge(call); });
}

void TKS_MainPanel::Beep() {
    QApplication::beep();
}

bool TKS_MainPanel::SetAskBeforeRenaming(bool ask) {
    const bool previous = m_askBeforeRenaming;
    m_askBeforeRenaming = ask;
    return previous;
}

void TKS_MainPanel::SetWaitCaption(std::string_view caption) {
    m_waitCaption = caption;
}

void TKS_MainPanel::ShowWaitWindow() {
    if (m_waitWindow != nullptr) {
        m_waitWindow->Show(m_waitCaption);
    }
}

void TKS_MainPanel::HideWaitWindow() {
    if (m_waitWindow != nullptr) {
        m_waitWindow->Hide();
    }
}

void TKS_MainPanel::SetWaitCursor(bool on) {
    if (on) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        return;
    }
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

void TKS_MainPanel::SetHintsEnabled(bool on) {
    m_hintsOff = !on;
}

bool TKS_MainPanel::eventFilter(QObject* watched, QEvent* event) {
    if (m_hintsOff && event->type() == QEvent::ToolTip) {
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TKS_MainPanel::SetWindowsEnabled(bool enabled) {
    setEnabled(enabled);
    for (QWidget* window : m_toolWindows) {
        window->setEnabled(enabled);
    }
}

void TKS_MainPanel::FocusAfterBusy() {
    if (QWidget* active = QApplication::activeWindow();
        active != nullptr && active->isEnabled() && active->isVisible()) {
        active->setFocus();
        return;
    }
    setFocus();
}

void TKS_MainPanel::Terminate() {
    m_idleTimer->stop();
    QApplication::quit();
}

bool TKS_MainPanel::ModalWindowActive() const {
    return QApplication::activeModalWidget() != nullptr;
}

bool TKS_MainPanel::ApplicationActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool TKS_MainPanel::OwnWindowFocused() const {
    return QApplication::focusWidget() != nullptr;
}

} // namespace ds
