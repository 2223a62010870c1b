/*
 * Shows the main window and carries what the user and Qt do to two presenters: m_menuPresenter
 * runs chosen menu items, m_presenter handles the idle step, activation, closing and the Edit
 * menu. BuildMenus files the actions in m_actions by TMenuItem, and the presenters' answers come
 * back through setters that look them up there. An application-wide event filter arms a
 * single-shot timer, and RunIdleStep picks the next interval from what the step reports. File
 * commands and their dialogs go through m_files, which may be null. Menus must be built before a
 * setter or the tool bar uses them.
 */
#include "shell/ui/ks_main_panel.h"

#include "shell/beans_palette.h"
#include "shell/help_pages.h"
#include "shell/procent_win_presenter.h"
#include "shell/shell_services.h"
#include "shell/ui/help_browser_win.h"
#include "shell/ui/help_commands.h"
#include "shell/ui/palette_toolbar.h"
#include "shell/ui/tool_button_icon.h"

#include "environment/palette_pages.h"
#include "environment/ui/new_project_dlg.h"
#include "foundation/data_files.h"
#include "foundation/ui/qt_text.h"
#include "project/comp.h"
#include "project/program_options.h"
#include "project/project.h"

#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "platform/clock.h"
#include "platform/main_thread_calls.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHideEvent>
#include <QInputDialog>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ds {

IWaitWindow::~IWaitWindow() = default;

// The idle step's pace after an event and while it asks to come again. While nothing happens
// it does not come at all.
static constexpr int IdleActiveMs = 20;

// Runs a step that the event loop started; Qt lets no exception through its loop, so a failure
// is shown here, the edge of the command.
template <typename Step> static void AtEdge(Step&& step) {
    // A step that throws stops where it threw, and the caller goes on after the message. Callers
    // that need a result therefore preset it to the value that should hold on failure: RunIdleStep
    // starts with done = true, closeEvent with mayClose = false.
    try {
        step();
    } catch (const std::exception& error) {
        ShowCaughtError(error);
    }
}

TKS_MainPanel::TKS_MainPanel(IMainPanelServices& services, QWidget* parent)
    : QMainWindow(parent), m_images(&m_toolImageList, &m_beanImageList, true),
      m_listed(*this, std::string(MainPanelWindowName)), m_presenter(*this, services),
      m_idleTimer(new QTimer(this)), m_palette(new QTabWidget(this)) {
    setObjectName(QStringLiteral("TKS_MainPanel"));
    setWindowTitle(QStringLiteral("Dadarev Studio"));
    // Starting over the null services keeps m_menuPresenter usable before ConnectMenu is called.
    // The menu handlers capture the window and read this member when they run, so replacing the
    // presenter later needs no new connections.
    m_menuPresenter = std::make_unique<TMainMenuPresenter>(
        static_cast<IMainMenuView&>(*this), m_nullMenuServices, m_nullBuild, m_nullFiles);
    BuildMenus();
    m_palette->setObjectName(QStringLiteral("BeansPalette"));
    m_palette->setDocumentMode(true);
    setCentralWidget(m_palette);
    // The palette's popup: its buttons leave the right click to the pages around them.
    m_palette->setContextMenuPolicy(Qt::ActionsContextMenu);
    // These two actions are not entered in m_actions. SetEnabled, SetCaption and the other setters
    // reach the entries of the same items in the View and Options menus, not the popup's.
    const auto paletteItem = [this](const char* caption, TMenuItem item) {
        auto* action = new QAction(QString::fromUtf8(caption), m_palette);
        connect(action, &QAction::triggered, this,
                [this, item] { AtEdge([&] { m_menuPresenter->Choose(item); }); });
        m_palette->addAction(action);
    };
    paletteItem("&Customize Beans Palette ...", TMenuItem::PaletteEditor);
    paletteItem("Bean Selector", TMenuItem::BeanSelector);
    setMinimumSize(MainWindowMinWidth, MainWindowHeight);
    // Equal minimum and maximum heights leave only the width to the user. FirstActivation replaces
    // both with a measured height once the layout can be asked for it.
    setMaximumHeight(MainWindowHeight);
    // The window starts at the top left of the work area and takes its whole width. On a screen
    // narrower than MainWindowMinWidth the minimum wins and the window reaches beyond the edge.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setGeometry(area.left(), area.top(), std::max(area.width(), MainWindowMinWidth),
                    MainWindowHeight);
    }
    m_images.LoadBuiltIns();
    // Single shot means that the timer falls silent after each step. RunIdleStep or ArmIdleStep
    // has to start it again, which is what lets the program rest when there is no work.
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &TKS_MainPanel::RunIdleStep);
    // A call of another thread waits for the main thread's idle step: it wakes the program.
    DefaultMainThreadCalls().SetWake([this] {
        // The wake comes from another thread, and a QTimer may be started only from the thread it
        // lives in. The queued call moves the start to the window's thread, and with the window as
        // its context it is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { ArmIdleStep(); }, Qt::QueuedConnection);
    });
    m_presenter.RefreshEditCommands();
    // A filter on the application object sees the events of the objects of the main thread, not
    // just this window's. It is installed after the timer is set up, because the filter arms that
    // timer.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // This reports the program as a whole coming to the front from another one. A
                // change between the program's own windows does not pass here; changeEvent reports
                // it for the main window.
                if (state == Qt::ApplicationActive) {
                    AtEdge([this] { m_presenter.AppActivate(); });
                }
            });
}

TKS_MainPanel::~TKS_MainPanel() {
    // The wake function captures this window, so it is taken away before the window goes.
    // SetProjectFiles(nullptr) likewise makes the file commands forget the window as their view.
    DefaultMainThreadCalls().SetWake(nullptr);
    SetProjectFiles(nullptr);
}

// Rebuilds the two project lists at each opening. Both submenus start empty and grey and are
// enabled by their first entry, so an empty list stays grey. Without file commands, or while the
// program is busy, the method ends there, and Save As and Close keep the state set before.
void TKS_MainPanel::FileMenuOpening() {
    m_fileActions.opened->clear();
    m_fileActions.recent->clear();
    m_fileActions.opened->setEnabled(false);
    m_fileActions.recent->setEnabled(false);
    if (m_files == nullptr || m_presenter.BusyLevel() > 0) {
        return;
    }
    for (const TNumberedItem& item : m_files->OpenedProjectItems()) {
        // The handler runs after this loop and its list are gone, so it needs its own copy of the
        // file name. The actions belong to the submenu, and its clear() at the next opening
        // deletes them together with their connections.
        const std::string file = item.file;
        connect(m_fileActions.opened->addAction(ToQString(item.caption)), &QAction::triggered, this,
                [this, file] { m_files->OpenedProjectChosen(file); });
        m_fileActions.opened->setEnabled(true);
    }
    for (const TNumberedItem& item : m_files->RecentProjectItems()) {
        const std::string file = item.file;
        connect(m_fileActions.recent->addAction(ToQString(item.caption)), &QAction::triggered, this,
                [this, file] { AtEdge([this, file] { (void)m_files->HistoryItemChosen(file); }); });
        m_fileActions.recent->setEnabled(true);
    }
    m_fileActions.saveAs->setEnabled(m_files->SaveAsEnabled());
    m_fileActions.close->setEnabled(m_files->CloseEnabled());
}

// Swaps the file commands. The old ones lose their view first, so two of them do not drive the
// same window. Null is allowed and leaves the file requests without effect. The caller keeps
// ownership and has to pass null, or another object, before destroying the one in use.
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

// The project argument is not used: the file commands save the project they hold as current.
// Without file commands the answer is false, as for a save that did not happen.
bool TKS_MainPanel::SaveProjectAs(TProject*) {
    return m_files != nullptr && m_files->SaveProjectAs(false, false);
}

void TKS_MainPanel::UpdateCaption() {
    if (m_files != nullptr) {
        m_files->UpdateCaption();
    }
}

void TKS_MainPanel::ShowProgress(std::string_view caption, std::string_view label, int maximum,
                                 int stages) {
    ShowProgressWindow(caption, label, 0, maximum, stages, false);
}

void TKS_MainPanel::SetProgressMax(int maximum) {
    // The ds:: prefix picks the free function. Without it the member of the same name would hide
    // that function, and the method would call itself without end.
    ds::SetProgressMax(maximum);
}

void TKS_MainPanel::ProgressStep(int position) {
    (void)ProgressWindowStep(position);
}

void TKS_MainPanel::SetProgressStage(int stage) {
    (void)SetProgressLEDPosition(stage);
}

void TKS_MainPanel::CloseProgress() {
    CloseProgressWindow();
}

std::string TKS_MainPanel::ExecuteOpenDialog(const TFileDialogRequest& request) {
    // Without file commands the answer is an empty string, the same value that RunOpenDialog gives
    // for a cancelled dialog, so callers need no separate case.
    return m_files != nullptr ? m_files->ExecuteOpenDialog(request) : std::string();
}

std::string TKS_MainPanel::ChooseUpdatePackages() {
    return m_files != nullptr ? m_files->ChooseUpdatePackages() : std::string();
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
    // Takes the parts in pairs. "Projects|*.a;*.b|All (*.*)|*.*" gives "Projects (*.a *.b);;All
    // (*.*)": the first text gets its patterns, with spaces for semicolons, and the second already
    // has a parenthesis and stays as it is. A last text without a pattern is dropped, and an empty
    // filter gives an empty string.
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

// Qt's own file dialog opens its columns at fixed widths in a view too narrow for all of them:
// once the first folder is read, each column takes the width of what it shows, and the dialog
// widens (within the screen) until the view shows every column.
void SizeColumnsOnceRead(QFileDialog& dialog) {
    // Both are looked up among the children of Qt's dialog, the view by its object name. If either
    // is not found, the dialog simply keeps the column widths and size it opened with.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (view == nullptr || model == nullptr) {
        return;
    }
    QObject::connect(
        model, &QFileSystemModel::directoryLoaded, view, [view, &dialog](const QString& folder) {
            // The model reports each folder it finishes reading, also ones that are not on show,
            // so the folder is compared with the dialog's. The property set on the view makes this
            // happen once: widths the user drags later survive a change of folder.
            if (QDir(folder) != dialog.directory() || view->property("dsColumnsSized").toBool()) {
                return;
            }
            view->setProperty("dsColumnsSized", true);
            for (int column = 0; column < view->header()->count(); ++column) {
                view->resizeColumnToContents(column);
            }
            // A header 700 wide in a viewport of 520 lacks 180, so a dialog 640 wide would grow to
            // 820. If its frame adds 16 and the work area is 800 wide, the limit is 784 and the
            // dialog stops there. With nothing missing it keeps its size.
            const int missing = view->header()->length() - view->viewport()->width();
            const QScreen* screen = dialog.screen();
            if (missing <= 0 || screen == nullptr) {
                return;
            }
            const QRect work = screen->availableGeometry();
            const QRect frame = dialog.frameGeometry();
            const int width =
                std::min(dialog.width() + missing, work.width() - (frame.width() - dialog.width()));
            dialog.resize(width, dialog.height());
            // The wider dialog may now reach past the right edge of the work area. A frame
            // starting at 300 and ending at 1139, where the area ends at 1023, overhangs by 116
            // and moves to 184. The left edge of the work area is the limit, so the start of the
            // dialog stays in view.
            const int right = dialog.frameGeometry().right();
            if (right > work.right()) {
                dialog.move(std::max(work.left(), frame.left() - (right - work.right())),
                            frame.top());
            }
        });
}

void PrepareDialog(QFileDialog& dialog, const TFileDialogRun& run) {
    // Connected before setDirectory, so that the report of a folder whose reading starts there is
    // not missed.
    SizeColumnsOnceRead(dialog);
    dialog.setWindowTitle(ToQString(run.title));
    dialog.setDirectory(ToQString(run.directory));
    dialog.setNameFilter(QtFilter(run.filter));
    dialog.setDefaultSuffix(ToQString(run.defaultExtension));
    // Selected after the directory is set, because a name without a path is looked for in the
    // dialog's current directory. An empty name leaves the name field alone.
    if (!run.fileName.empty()) {
        dialog.selectFile(ToQString(run.fileName));
    }
}

} // namespace

std::string TKS_MainPanel::RunOpenDialog(const TFileDialogRun& run) {
    QFileDialog dialog(this);
    PrepareDialog(dialog, run);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Multiple selection takes precedence: it demands existing files whatever mustExist says. For
    // a single file, mustExist decides whether a name that is not on disk may be typed.
    dialog.setFileMode(run.multiple    ? QFileDialog::ExistingFiles
                       : run.mustExist ? QFileDialog::ExistingFile
                                       : QFileDialog::AnyFile);
    if (run.previewPackages) {
        AddPackagePreview(dialog);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    // Several files come back in one string, one path to a line; a single file has no line break.
    // An empty string means that the dialog was cancelled, so callers must test for it before
    // splitting.
    return FromQString(dialog.selectedFiles().join(QLatin1Char('\n')));
}

std::string TKS_MainPanel::RunSaveDialog(const TFileDialogRun& run) {
    QFileDialog dialog(this);
    PrepareDialog(dialog, run);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is worded the other way round, so the flag is negated: overwritePrompt true
    // leaves Qt's question about replacing a file switched on.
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
    // An unset hook makes the request do nothing. ShowProjectWindows, ErrorWindowToFront and
    // ClearToolMessages treat their hooks in the same way.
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

std::string TKS_MainPanel::RunNewProjectDialog() {
    return ShowNewProjectDialog(this);
}

int TKS_MainPanel::RunNewItemDialog(const TNewItemContext& context, std::string& text) {
    return ShowNewItemDialog(context, text, this);
}

bool TKS_MainPanel::RunProjectTemplateDialog(std::string& fileName, std::string& name,
                                             std::string& description) {
    return ShowNewProjectTemplateDialog(fileName, name, description, this);
}

// Builds the help pages and their viewer on first use and returns the same object afterwards. The
// viewer's function calls HelpPages() again when a web page is opened; m_helpPages is set by then,
// so that call finds the finished object. The pages get a plain pointer to the viewer, which
// therefore has to stay alive while they use it.
THelpPages& TKS_MainPanel::HelpPages() {
    if (!m_helpPages) {
        m_helpPages = std::make_unique<THelpPages>(DataFiles(), ProgramCacheFolder(), m_opener,
                                                   GlobalStatus());
        m_helpViewer = std::make_unique<TProgramHelpViewer>(
            [this](const std::string& url) { HelpPages().OpenWebPage(url); });
        m_helpPages->SetViewer(m_helpViewer.get());
    }
    return *m_helpPages;
}

void TKS_MainPanel::ShowHelpTopic(std::string_view name) {
    try {
        // A failure is shown here and goes no further, so a missing topic does not break off the
        // command that asked for help. BuildHelpPage and ShowHelpPageAt end their failures in the
        // same way.
        HelpPages().ShowHelpTopic(name, {});
    } catch (const std::exception& e) {
        ShowCaughtError(e);
    }
}

void TKS_MainPanel::BuildHelpPage(std::string_view file, std::string_view suffix) {
    // The model names a page by its stem and the section suffix of the page shown.
    try {
        HelpPages().BuildHelpPage(std::string(file) + std::string(suffix), {});
    } catch (const std::exception& e) {
        ShowCaughtError(e);
    }
}

void TKS_MainPanel::ShowHelpPageAt(std::string_view page, std::string_view anchor) {
    try {
        HelpPages().BuildHelpPage(page, anchor);
    } catch (const std::exception& e) {
        ShowCaughtError(e);
    }
}

void TKS_MainPanel::BuildQuickHelpPage(std::string_view file, std::string_view kindWord,
                                       std::string_view fallback) {
    // An empty path leaves the viewer as it is. There is no catch in this method, so a failure to
    // build the page passes on to the caller.
    const std::string path = HelpPages().BuildQuickHelpPage(kindWord, file, fallback, nullptr);
    if (!path.empty()) {
        HelpPages().ShowPage(path, path, {});
    }
}

// Adds a menu item and files it in m_actions, the way the setters find it. Adding the same item a
// second time replaces the entry, and the setters then reach the newer action. A null shortcut
// means no key. In captions a single & marks the access key and && shows one ampersand.
QAction* TKS_MainPanel::AddItem(QMenu* menu, TMenuItem item, const char* caption,
                                const char* shortcut) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    if (shortcut != nullptr) {
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    }
    m_actions[item] = action;
    connect(action, &QAction::triggered, this, [this, item] {
        // Ctrl+Shift held while choosing asks for an extended mode (the beans overview's).
        const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
        // The keys are read at the moment of the choice, so a shortcut that itself holds both keys
        // counts too: Bean Selector chosen with Ctrl+Shift+B arrives with extended set while they
        // are still down. Choose has to expect that for such items.
        const bool extended =
            keys.testFlag(Qt::ControlModifier) && keys.testFlag(Qt::ShiftModifier);
        AtEdge([&] { m_menuPresenter->Choose(item, extended); });
    });
    return action;
}

void TKS_MainPanel::BuildEditMenu(QMenu* edit) {
    // The Edit menu has two handlers for its opening. addMenu connected the menu presenter's first
    // and Qt calls them in the order of connection, so this one runs second. BringKeyUpToDate
    // repeats the same order for shortcuts.
    connect(edit, &QMenu::aboutToShow, this, [this] { m_presenter.EditMenuOpening(); });
    m_edit.undo = edit->addAction(QStringLiteral("Undo"));
    m_edit.undo->setShortcut(QKeySequence(QStringLiteral("Alt+Backspace")));
    connect(m_edit.undo, &QAction::triggered, this,
            [this] { AtEdge([this] { m_presenter.ProjectUndoRedo(false); }); });
    m_edit.redo = edit->addAction(QStringLiteral("Redo"));
    m_edit.redo->setShortcut(QKeySequence(QStringLiteral("Shift+Alt+Backspace")));
    connect(m_edit.redo, &QAction::triggered, this,
            [this] { AtEdge([this] { m_presenter.ProjectUndoRedo(true); }); });
    edit->addSeparator();
    // Cut, Copy, Paste and Clear are kept in m_edit and not in m_actions, so Action() does not
    // know them. Their state arrives in one piece through ShowEditMenu, together with that of Undo
    // and Redo.
    const auto clipboardAction = [&](const char* caption, const char* key, TEditCommand command) {
        QAction* action = edit->addAction(QString::fromLatin1(caption));
        action->setShortcut(QKeySequence(QString::fromLatin1(key)));
        connect(action, &QAction::triggered, this,
                [this, command] { m_presenter.EditCommand(command); });
        return action;
    };
    m_edit.cut = clipboardAction("Cut", "Shift+Del", TEditCommand::Cut);
    m_edit.copy = clipboardAction("Copy", "Ctrl+Ins", TEditCommand::Copy);
    m_edit.paste = clipboardAction("Paste", "Shift+Ins", TEditCommand::Paste);
    m_edit.clear = clipboardAction("Clear", "Ctrl+Del", TEditCommand::Clear);
    edit->addSeparator();
    AddItem(edit, TMenuItem::EditEventCode, "Edit Event && Main Code", "Ctrl+U");
    AddItem(edit, TMenuItem::ClearProject, "Clear Project", nullptr);
}

void TKS_MainPanel::BuildMenus() {
    using I = TMenuItem;
    // Creates a top-level menu and lets the presenter bring its items up to date just before they
    // are seen. The entry in m_menus serves Menu() and the search for shortcuts in
    // BringKeyUpToDate.
    const auto addMenu = [this](TMenu menu, const char* caption) {
        QMenu* popup = menuBar()->addMenu(QString::fromUtf8(caption));
        m_menus[menu] = popup;
        connect(popup, &QMenu::aboutToShow, this,
                [this, menu] { AtEdge([&] { m_menuPresenter->MenuOpening(menu); }); });
        return popup;
    };
    QMenu* file = addMenu(TMenu::File, "&File");
    file->setToolTip(QStringLiteral("Open and save application"));
    AddItem(file, I::NewDocument, "New ...", "Ctrl+N");
    AddItem(file, I::NewProject, "&New Project ...", nullptr);
    AddItem(file, I::OpenProject, "&Open Project ...", "Ctrl+O");
    AddItem(file, I::OpenReferenceProject, "Open &Reference Project", nullptr);
    file->addSeparator();
    AddItem(file, I::SaveProject, "&Save Project", "Ctrl+S");
    AddItem(file, I::SaveProjectAs, "Save Project &As ...", nullptr);
    AddItem(file, I::SaveAsTemplate, "Save As Project &Template ...", nullptr);
    AddItem(file, I::CloseProject, "Close Project", nullptr);
    file->addSeparator();
    // The lists of open and recent projects, filled as the menu opens.
    m_fileMenu = file;
    m_fileActions.saveAs = m_actions.at(I::SaveProjectAs);
    m_fileActions.close = m_actions.at(I::CloseProject);
    m_fileActions.opened = file->addMenu(QStringLiteral("Opened &Projects"));
    m_fileActions.recent = file->addMenu(QStringLiteral("Recent Pro&jects"));
    // Connected after addMenu's own handler, so it runs after MenuOpening. For Save Project As and
    // Close Project the state set in FileMenuOpening is therefore the one that stands, unless that
    // method returns early.
    connect(file, &QMenu::aboutToShow, this, &TKS_MainPanel::FileMenuOpening);
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    // Exit closes the window directly instead of going through Choose, so it meets the same close
    // question in closeEvent as the window's own close button. It is filed in m_actions because
    // the tool bar shows this very action.
    m_actions[I::Exit] = exit;
    connect(exit, &QAction::triggered, this, &QWidget::close);

    BuildEditMenu(addMenu(TMenu::Edit, "&Edit"));

    QMenu* view = addMenu(TMenu::View, "&View");
    AddItem(view, I::ProjectPanel, "&Project Panel", "Ctrl+P");
    AddItem(view, I::Inspector, "&Inspector", "Ctrl+I");
    AddItem(view, I::BeanSelector, "Bean Selector", "Ctrl+Shift+B");
    AddItem(view, I::FileEditor, "File &Editor", "Ctrl+E");
    AddItem(view, I::TargetCpuPackage, "&Target CPU Package", "Ctrl+T");
    AddItem(view, I::TargetCpuBlockDiagram, "&Target CPU Block Diagram", "Ctrl+Shift+T");
    // The form gives this item Ctrl+E as well; only "File Editor" keeps it, so the key is not
    // ambiguous.
    AddItem(view, I::ErrorWindow, "E&rror Window", nullptr);
    AddItem(view, I::CpuStructure, "Target CPU Structure", nullptr);
    AddItem(view, I::PeripheralInit, "Peripheral Initialization", nullptr);
    AddItem(view, I::PeripheralsUsage, "Peripherals Usage", nullptr);
    AddItem(view, I::ResourceMeter, "Resource Meter", "Ctrl+R");
    AddItem(view, I::MemoryMap, "Memory Map", nullptr);
    view->addSeparator();
    AddItem(view, I::BeansOverview, "Installed Beans Overview", nullptr);
    AddItem(view, I::CpuTypesOverview, "CPU Types Overview", nullptr);
    AddItem(view, I::CpuParametersOverview, "CPU Parameters Overview", nullptr);
    view->addSeparator();
    AddItem(view, I::ViewAllSources, "View &All Generated Sources", "Ctrl+D");
    AddItem(view, I::ViewEventCode, "View/Edit Event && Main Code", nullptr);
    AddItem(view, I::ViewListOfMethods, "View List Of Methods", nullptr);
    AddItem(view, I::ViewMapFile, "View MAP File", nullptr);
    AddItem(view, I::ViewSignalList, "View Signal List", nullptr);

    QMenu* code = addMenu(TMenu::Code, "&Code generation");
    code->setToolTip(QStringLiteral("Genrate code for application"));
    AddItem(code, I::GenerateCode, "&Generate Code", "Ctrl+G");
    // A hidden item in the form, with no key of its own: no menu entry and no key reach it.
    AddItem(code, I::UndoGeneration, "#&Undo Last Code Generation", nullptr)->setVisible(false);
    // An action that is not checkable ignores setChecked, so SetChecked would have no effect on
    // this item. A click flips the mark before the presenter hears of it; UpdateFreezeState hands
    // the presenter the real state.
    AddItem(code, I::FreezeCode, "Freeze Generated Code", nullptr)->setCheckable(true);

    QMenu* tools = addMenu(TMenu::Tools, "&Tools");
    AddItem(tools, I::Compile, "Compile", "Shift+F9");
    AddItem(tools, I::Make, "&Make", "F9");
    AddItem(tools, I::Build, "&Build", "Ctrl+B");
    AddItem(tools, I::Clean, "&Clean", nullptr);
    // The menu ends with a separator because ShowToolItems appends the configured tools below it.
    // The last separator of the Window menu serves ShowWindowItems in the same way.
    tools->addSeparator();

    QMenu* debug = addMenu(TMenu::Debug, "&Debug");
    // Start Debug says in its hint what it waits for while it is grey.
    debug->setToolTipsVisible(true);
    AddItem(debug, I::Run, "Run", "Ctrl+F9");
    AddItem(debug, I::GoToCursor, "Go To Cursor", "F4");
    AddItem(debug, I::Stop, "Stop", "Ctrl+F10");
    AddItem(debug, I::Reset, "Reset", "Ctrl+F2");
    AddItem(debug, I::StepInto, "Step Into", "F7");
    AddItem(debug, I::StepOver, "Step Over", "F8");
    AddItem(debug, I::StepIntoAsm, "Step Into In Assembler", "Shift+F7");
    AddItem(debug, I::StepOverAsm, "Step Over In Assembler", "Shift+F8");
    debug->addSeparator();
    AddItem(debug, I::ToggleBreak, "Toggle Break", "Ctrl+F8");
    AddItem(debug, I::AddWatch, "Add Watch ...", "Ctrl+F7");
    AddItem(debug, I::EvaluateModify, "Evaluate/Modify ...", "Ctrl+F4");
    debug->addSeparator();
    AddItem(debug, I::ViewDisassembler, "View &Disassembler", nullptr);
    AddItem(debug, I::ViewBreakpoints, "View &Breakpoints", nullptr);
    AddItem(debug, I::ViewWatches, "View &Watches", nullptr);
    AddItem(debug, I::ViewBrowser, "View Brow&ser", nullptr);
    AddItem(debug, I::ViewMemoryDump, "View Memory D&ump", nullptr);
    AddItem(debug, I::DebugMemoryMap, "View &Memory Map", nullptr);
    AddItem(debug, I::ViewRegisters, "View CPU &Registers", nullptr);
    AddItem(debug, I::ViewIntVectors, "View &Interrupt Vector Table", nullptr);
    debug->addSeparator();
    AddItem(debug, I::ReloadCode, "Reload Code", nullptr)
        ->setToolTip(QStringLiteral("Reload application code in the target system"));
    AddItem(debug, I::VerifyCode, "Verify Code", nullptr)
        ->setToolTip(QStringLiteral("Verify application code in the target system"));
    AddItem(debug, I::StartEndDebug, "Start Debug", "Shift+F10");

    QMenu* options = addMenu(TMenu::Options, "&Options");
    options->setToolTip(QStringLiteral("Options settings"));
    AddItem(options, I::EnvironmentOptions, "Environment and Project &Options", nullptr);
    AddItem(options, I::ApplicationOptions, "Application Options", "Ctrl+F12");
    AddItem(options, I::BuildOptions, "Build Options", nullptr);
    options->addSeparator();
    AddItem(options, I::PaletteEditor, "&Beans Palette Editor", nullptr);
    AddItem(options, I::ToolsSetup, "&Tools Setup", nullptr);
    AddItem(options, I::HelpMenuSetup, "&Help Menu Setup", nullptr);
    AddItem(options, I::UpdateFromPackage, "Update Dadarev Studio from Package ...", nullptr);
    options->addSeparator();
    AddItem(options, I::PrinterSetup, "&Printer Setup", nullptr);
    AddItem(options, I::SaveDesktop, "&Save Desktop", nullptr);

    QMenu* window = addMenu(TMenu::Window, "&Window");
    AddItem(window, I::NextWindow, "Next", "F6");
    AddItem(window, I::PreviousWindow, "Previous", "F5");
    AddItem(window, I::CloseAllWindows, "Close All", nullptr);
    AddItem(window, I::ArrangeAll, "Arrange All", nullptr);
    window->addSeparator();
    AddItem(window, I::SaveUserLayout, "Save User Layout", nullptr);
    AddItem(window, I::RestoreUserLayout, "Restore User Layout", nullptr);
    AddItem(window, I::WindowList, "Window List", "Alt+0");
    window->addSeparator();

    QMenu* help = addMenu(TMenu::Help, "&Help");
    AddItem(help, I::HelpIndex, "Dadarev Studio Help", "F1");
    AddItem(help, I::HelpConcepts, "&Concepts", nullptr);
    AddItem(help, I::HelpBenefits, "&Benefits", nullptr);
    AddItem(help, I::HelpUserInterface, "&User Interface", nullptr);
    AddItem(help, I::HelpTutorial, "&Tutorial", nullptr);
    AddItem(help, I::HelpQuickStart, "Quick Start", nullptr);
    AddItem(help, I::HelpBeans, "&Dadarev Beans", nullptr);
    help->addSeparator();
    AddItem(help, I::PdfSearch, "Search in PDF Documentation of the Target CPU ...", nullptr);
    QMenu* www = help->addMenu(QStringLiteral("&WWW"));
    AddItem(www, I::HomePage, "Go to Dadarev Studio Home page", nullptr);
    AddItem(www, I::WebUpdate, "Check Dadarev Studio Web for updates", nullptr);
    AddItem(www, I::OnlineSupport, "Dadarev Studio On-line Support", nullptr);
    help->addSeparator();
    AddItem(help, I::About, "&About Dadarev Studio && Tip of the Day", nullptr);

    // Hidden and disabled until the About box's code field names it.
    QMenu* developer = addMenu(TMenu::Developer, "Developer");
    QMenu* target = developer->addMenu(QStringLiteral("Target CPU"));
    // The submenu's own action is filed as an item, so the presenter can enable or rename the
    // whole submenu like a single entry.
    m_actions[I::TargetCpuSubmenu] = target->menuAction();
    AddItem(developer, I::TestAllProjects, "Test All Projects", nullptr);
    developer->menuAction()->setVisible(false);
    developer->menuAction()->setEnabled(false);

    m_templatesPopup = new QMenu(this);
    m_templatesPopup->setToolTipsVisible(true);
    // Comes last because it fetches menu actions with m_actions.at, which throws for an item that
    // has not been added yet.
    BuildToolBar();
}

void TKS_MainPanel::BuildToolBar() {
    using I = TMenuItem;
    QToolBar* bar = addToolBar(QStringLiteral("Tools"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    // For commands whose button has an item of its own. The action is filed in m_actions, so the
    // presenter enables and hints the button apart from the menu entry for the same work.
    const auto button = [&](TMenuItem item, const char* text, const char* hint,
                            QStyle::StandardPixmap icon) {
        QAction* action = bar->addAction(ToolButtonIcon(*style(), icon), QString::fromUtf8(text));
        action->setToolTip(QString::fromUtf8(hint));
        connect(action, &QAction::triggered, this,
                [this, item] { AtEdge([&] { m_menuPresenter->Choose(item); }); });
        m_actions[item] = action;
        return action;
    };
    // For buttons that repeat a menu item. A click triggers the menu's action, so its handler and
    // its reading of Ctrl+Shift apply here too. This second action is not in m_actions and keeps
    // its look when the item is disabled; a click then has no effect, because Qt does not trigger
    // a disabled action.
    const auto same = [&](TMenuItem item, const char* text, const char* hint,
                          QStyle::StandardPixmap icon) {
        QAction* action = bar->addAction(ToolButtonIcon(*style(), icon), QString::fromUtf8(text));
        action->setToolTip(QString::fromUtf8(hint));
        connect(action, &QAction::triggered, m_actions.at(item), &QAction::trigger);
    };
    same(I::OpenProject, "Open", "Open existing project from disk", QStyle::SP_DialogOpenButton);
    same(I::SaveProject, "Save", "Save current project", QStyle::SP_DialogSaveButton);
    bar->addSeparator();
    button(I::GenerateButton, "Generate", "Generate code", QStyle::SP_MediaPlay);
    button(I::CheckButton, "Check!", "Check!", QStyle::SP_DialogApplyButton);
    button(I::MakeButton, "Make", "Make the project (Run internal make)", QStyle::SP_BrowserReload);
    bar->addSeparator();
    same(I::ProjectPanel, "Project", "View project panel", QStyle::SP_DirIcon);
    same(I::TargetCpuPackage, "CPU", "View target CPU", QStyle::SP_ComputerIcon);
    same(I::CpuStructure, "Structure", "View target CPU structure",
         QStyle::SP_FileDialogDetailedView);
    same(I::ErrorWindow, "Errors", "View errors", QStyle::SP_MessageBoxWarning);
    same(I::ResourceMeter, "Resources", "View resource meter", QStyle::SP_DriveHDIcon);
    same(I::ViewAllSources, "Sources", "View all generated sources", QStyle::SP_FileIcon);
    same(I::ViewEventCode, "Events", "View/edit event code and main module",
         QStyle::SP_FileDialogContentsView);
    bar->addAction(m_actions.at(I::Exit));
}

// Replaces the presenter by one over the given services and lists their tools anew, since the
// Tools menu still shows those of the former ones. State held in the old presenter is lost. The
// services are passed by reference, so DisconnectMenu, which puts the null ones back, belongs
// before their destruction.
void TKS_MainPanel::ConnectMenu(IMainMenuServices& services, IBuildServices& build,
                                IFileWindowCommands& files) {
    m_menuPresenter = std::make_unique<TMainMenuPresenter>(static_cast<IMainMenuView&>(*this),
                                                           services, build, files);
    AtEdge([this] { m_menuPresenter->RebuildToolsMenu(); });
}

void TKS_MainPanel::DisconnectMenu() {
    ConnectMenu(m_nullMenuServices, m_nullBuild, m_nullFiles);
}

// Null for an item that has no action. SetEnabled, SetHint, SetChecked and SetCaption then do
// nothing, so a presenter may set items that this window does not show.
QAction* TKS_MainPanel::Action(TMenuItem item) const {
    const auto it = m_actions.find(item);
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* TKS_MainPanel::Menu(TMenu menu) const {
    const auto it = m_menus.find(menu);
    return it == m_menus.end() ? nullptr : it->second;
}

void TKS_MainPanel::SetEnabled(TMenuItem item, bool enabled) {
    if (QAction* action = Action(item)) {
        action->setEnabled(enabled);
    }
}

void TKS_MainPanel::SetHint(TMenuItem item, std::string_view hint) {
    if (QAction* action = Action(item)) {
        // An action without a tool tip of its own shows its caption as one; an empty hint keeps
        // that.
        action->setToolTip(ToQString(hint));
        action->setStatusTip(ToQString(hint));
    }
}

void TKS_MainPanel::SetChecked(TMenuItem item, bool checked) {
    if (QAction* action = Action(item)) {
        // setChecked emits toggled and not triggered, so showing a state does not run the item's
        // command.
        action->setChecked(checked);
    }
}

void TKS_MainPanel::SetCaption(TMenuItem item, std::string_view caption) {
    if (QAction* action = Action(item)) {
        action->setText(ToQString(caption));
    }
}

// Replaces the window entries at the end of the Window menu. The number passed to ChooseWindow is
// the position in captions, from 0, so the presenter has to keep its own list in the same order
// until the next call. BuildMenus must have run, as the menu is used without a check.
void TKS_MainPanel::ShowWindowItems(const std::vector<std::string>& captions) {
    QMenu* window = Menu(TMenu::Window);
    for (QAction* action : m_windowItems) {
        window->removeAction(action);
        // Deleted later and not at once, because the list may be rebuilt from inside the handler
        // of one of these same actions, which must outlive its own signal.
        action->deleteLater();
    }
    m_windowItems.clear();
    for (std::size_t i = 0; i < captions.size(); ++i) {
        QAction* action = window->addAction(ToQString(captions[i]));
        const int index = static_cast<int>(i);
        connect(action, &QAction::triggered, this,
                [this, index] { AtEdge([&] { m_menuPresenter->ChooseWindow(index); }); });
        m_windowItems.push_back(action);
    }
}

void TKS_MainPanel::ShowToolItems(const std::vector<TToolMenuItem>& items) {
    QMenu* tools = Menu(TMenu::Tools);
    for (QAction* action : m_toolItems) {
        tools->removeAction(action);
        action->deleteLater();
    }
    m_toolItems.clear();
    for (const TToolMenuItem& item : items) {
        QAction* action = tools->addAction(ToQString(item.caption));
        action->setShortcut(QKeySequence(ToQString(item.shortcut)));
        // A tool is known to the presenter by its caption, not by its position as a window is. The
        // copy is needed because the items belong to the caller and the choice comes later.
        const std::string caption = item.caption;
        connect(action, &QAction::triggered, this,
                [this, caption] { AtEdge([&] { m_menuPresenter->ChooseTool(caption); }); });
        m_toolItems.push_back(action);
    }
}

void TKS_MainPanel::ShowTemplatesPopup(std::string_view defaultHint,
                                       const std::vector<TTemplateMenuItem>& items) {
    // Clearing the popup deletes the actions of its last showing along with their handlers, so old
    // entries cannot answer with outdated hints.
    m_templatesPopup->clear();
    const auto add = [this](const QString& caption, const std::string& hint) {
        QAction* action = m_templatesPopup->addAction(caption);
        action->setToolTip(ToQString(hint));
        connect(action, &QAction::triggered, this,
                [this, hint] { AtEdge([&] { m_menuPresenter->TemplateItem(hint); }); });
    };
    add(QStringLiteral("Default"), std::string(defaultHint));
    for (const TTemplateMenuItem& item : items) {
        // A caption of "-" stands for a separator. For the other entries the hint is both the tool
        // tip and the value handed to TemplateItem; the caption is only shown.
        if (item.caption == "-") {
            m_templatesPopup->addSeparator();
            continue;
        }
        add(ToQString(item.caption), item.hint);
    }
    // popup returns at once instead of waiting for a choice. The handlers run later, which is why
    // each holds its own copy of the hint.
    m_templatesPopup->popup(mapToGlobal(rect().bottomLeft()));
}

std::string TKS_MainPanel::RunAboutDialog() {
    return runAboutDialog ? runAboutDialog() : std::string();
}

// Lets the user pick one entry and gives its position from 0, or nullopt when cancelled. The list
// cannot be edited, so the answer is one of the given texts. The position is found by looking up
// that text, so the entries need to differ from one another.
std::optional<int> TKS_MainPanel::ChooseFromList(std::string_view title,
                                                 const std::vector<std::string>& items) {
    QStringList entries;
    for (const std::string& item : items) {
        entries << ToQString(item);
    }
    bool chosen = false;
    const QString choice =
        QInputDialog::getItem(this, ToQString(title), QString(), entries, 0, false, &chosen);
    if (!chosen) {
        return std::nullopt;
    }
    return static_cast<int>(entries.indexOf(choice));
}

std::vector<std::string> TKS_MainPanel::MenuCaptions() const {
    std::vector<std::string> captions;
    for (QAction* action : menuBar()->actions()) {
        captions.push_back(FromQString(action->text()));
    }
    return captions;
}

// The index counts hidden menus too, as MenuCaptions does, so a position in its answer can be used
// here. As BuildMenus leaves the bar, File is 0 and the hidden Developer menu is 9. An index
// outside the bar is ignored.
void TKS_MainPanel::RevealMenu(int index) {
    const QList<QAction*> actions = menuBar()->actions();
    if (index < 0 || index >= actions.size()) {
        return;
    }
    actions[index]->setEnabled(true);
    actions[index]->setVisible(true);
}

void TKS_MainPanel::UpdateFreezeState() {
    m_menuPresenter->UpdateFreezeDisplay(m_presenter.Services().CodeFrozen());
}

// The window is held by plain pointer and stays the caller's. It must be taken out with
// RemoveToolWindow before it is destroyed, because SetWindowsEnabled goes through this list
// without further checks.
void TKS_MainPanel::AddToolWindow(QWidget* window) {
    if (window != nullptr) {
        m_toolWindows.push_back(window);
    }
}

void TKS_MainPanel::RemoveToolWindow(QWidget* window) {
    std::erase(m_toolWindows, window);
}

void TKS_MainPanel::AddArrangedWindow(const TArrangedWindow* window) {
    // A window already listed is not added again, so it is arranged once however often it
    // announces itself.
    if (window != nullptr && std::find(m_arrangedWindows.begin(), m_arrangedWindows.end(),
                                       window) == m_arrangedWindows.end()) {
        m_arrangedWindows.push_back(window);
    }
}

void TKS_MainPanel::RemoveArrangedWindow(const TArrangedWindow* window) {
    std::erase(m_arrangedWindows, window);
}

void TKS_MainPanel::Create(std::vector<std::string> startProjects,
                           std::vector<std::string> startUpdatePackages) {
    m_presenter.Create(CurrentClock().NowMs(), std::move(startProjects),
                       std::move(startUpdatePackages));
}

void TKS_MainPanel::FillPalette() {
    AtEdge([this] {
        m_images.LoadUserIcons();
        m_images.PreloadCatalogueIcons();
        // The page on show is remembered by its caption, because rebuilding may move it to another
        // position. With no pages yet the index is -1 and the caption stays empty.
        const int current = m_palette->currentIndex();
        const std::string remembered =
            current < 0 ? std::string() : FromQString(m_palette->tabText(current));
        // Pages the palette editor changed are kept until the desktop writes them: reading the
        // file again would lose the user's edit.
        if (!PalettePages().changed) {
            (void)LoadPalettePages();
        }
        const TBeansPalette palette =
            BuildBeansPalette(PalettePages(), CompCatalogue(), remembered);
        // The handler looks at onPaletteBean at each click, so the hook may be set or cleared
        // after the palette was filled. While it is set it takes the click instead of the menu
        // presenter.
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
    AtEdge([this, &caption] { m_menuPresenter->PaletteBean(caption); });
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
    // The height stays fixed, but never below what the menu, the tool bar and the palette's
    // buttons with their whole captions take.
    const int height = std::max(FitMainWindowHeight([](int) { return 1; }), PaletteFitHeight());
    setMinimumHeight(height);
    setMaximumHeight(height);
    AtEdge([this] { m_presenter.FirstActivation(CurrentClock().NowMs()); });
    // Started even when the presenter's first activation failed and its message was shown, so the
    // idle work begins in either case. Starting a timer that already runs merely sets its interval
    // anew.
    m_idleTimer->start(IdleActiveMs);
}

// Gives the window height at which the tallest palette page fits. With a window 160 high, a
// palette 90, tabs 24, a tallest page of 40 and a frame of 2: 160 - 90 leaves 70 for menu and tool
// bar, and 70 + 24 + 40 + 4 makes 138. Without a layout it gives 0, which leaves FirstActivation's
// other measure in force.
int TKS_MainPanel::PaletteFitHeight() {
    if (layout() == nullptr) {
        return 0;
    }
    // Brings the layout up to date first; the heights read below would otherwise still be those
    // from before the last change.
    layout()->activate();
    int page = 0;
    for (int i = 0; i < m_palette->count(); ++i) {
        page = std::max(page, m_palette->widget(i)->minimumHeight());
    }
    const int frame = 2 * m_palette->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Above the palette: the menu, the tool bar and the spacing between them.
    return height() - m_palette->height() + m_palette->tabBar()->sizeHint().height() + page + frame;
}

void TKS_MainPanel::RunIdleStep() {
    // Preset to true so that a step that fails counts as finished. Otherwise the same failure
    // could come back, with its message, every 20 milliseconds.
    bool done = true;
    AtEdge([&] { done = m_presenter.IdleStep(CurrentClock().NowMs()); });
    if (!done) {
        // A step that asks to come again comes at the active pace: an interval of 0 would keep
        // a core busy while the program waits for the user. A running target is the exception:
        // each idle call runs it for a time slice of its own, and it keeps pace with the real
        // chip only when the calls follow each other.
        m_idleTimer->start(m_presenter.TargetMoves() ? 0 : IdleActiveMs);
        return;
    }
    if (const std::optional<std::int64_t> due = m_presenter.NextDueMs()) {
        // One millisecond is added so that the step does not come just before it is due: due at
        // 5000 and now 4700 gives 301. An overdue time gives a negative wait, which becomes 0. A
        // distant one is cut to 60000, and the step then works out the rest afresh; the limit also
        // makes the cast to int fit.
        const std::int64_t wait = *due - CurrentClock().NowMs() + 1;
        m_idleTimer->start(static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60000)));
        return;
    }
    // Nothing to do until an event brings something (ArmIdleStep).
    m_idleTimer->stop();
}

// A timer that already runs is left alone; restarting it at each event would let a steady stream
// of events push the step back without end. Once the program is terminating the timer is not
// started again.
void TKS_MainPanel::ArmIdleStep() {
    if (!m_idleTimer->isActive() && !m_presenter.Terminating()) {
        m_idleTimer->start(IdleActiveMs);
    }
}

int TKS_MainPanel::IdleIntervalMs() const {
    return m_idleTimer->interval();
}

bool TKS_MainPanel::IdleStepPending() const {
    return m_idleTimer->isActive();
}

void* TKS_MainPanel::MainWindowHandle() const {
    // A hidden window gives null, and winId is then not asked, as it would create a native window
    // where there is none yet.
    return isVisible() ? reinterpret_cast<void*>(winId()) : nullptr;
}

void TKS_MainPanel::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Qt sends this event both when the window becomes active and when it stops being so. The
    // second test keeps the first case.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        AtEdge([this] { m_presenter.Activate(); });
    }
}

void TKS_MainPanel::closeEvent(QCloseEvent* event) {
    // Preset to false, so a close question that fails with an error keeps the window open instead
    // of losing the project's state.
    bool mayClose = false;
    AtEdge([&] { mayClose = m_presenter.CloseQuery(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    // The timer is stopped and the terminating mark set before quitting. Events still arrive on
    // the way out, and without the mark ArmIdleStep would start the timer again for them.
    m_idleTimer->stop();
    m_presenter.SetTerminating(true);
    event->accept();
    QApplication::quit();
}

void TKS_MainPanel::ActivateProject(TProject* project) {
    // The project's tab, found by its name, makes it current.
    if (project != nullptr) {
        m_presenter.Services().SelectProjectTab(project->GetName());
    }
    UpdateCaption();
}

void TKS_MainPanel::PostCommand(TShellCommand command) {
    // Posted: the command runs after the current event, on the main thread.
    QTimer::singleShot(0, this, [this, command] {
        AtEdge([&] { (void)m_presenter.RunCommand(command, CurrentClock().NowMs()); });
    });
}

std::string TKS_MainPanel::ActiveWindowName() const {
    const TWindowList& list = WindowList();
    // Goes through the list in its own order and gives the first window that reports itself
    // active. The answer is empty when none does, for example while another program is in front.
    for (int i = 0; i < list.ListedWindowCount(); ++i) {
        const std::string name = list.ListedWindowName(i);
        if (const IListedWindow* window = list.FindListedWindow(name);
            window != nullptr && window->IsActive()) {
            return name;
        }
    }
    return {};
}

void TKS_MainPanel::BringWindowToFront(std::string_view name) {
    IListedWindow* window = WindowList().FindListedWindow(name);
    if (window == nullptr) {
        return;
    }
    // The order matters: a window is restored, then shown, and focused last, since one that is
    // minimized or hidden cannot take the focus. A name that is not in the list is ignored.
    if (window->Minimized()) {
        window->RestoreNormal();
    }
    if (!window->Visible()) {
        window->Show();
    }
    window->Focus();
}

TScreenRect TKS_MainPanel::WorkArea() const {
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return {};
    }
    const QRect area = screen->availableGeometry();
    return {area.left(), area.top(), area.width(), area.height()};
}

bool TKS_MainPanel::ScreenLargeEnough() const {
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return true;
    }
    // The probe is a dialog of 792 x 573 pixels at 96 dots per inch inside a frame like the
    // main window's.
    const qreal scale = logicalDpiX() / 96.0;
    // The frame's extra size is the difference between the window with and without it. At 120 dots
    // per inch the scale is 1.25, so the probe is 990 x 716; a frame adding 16 and 39 makes it
    // 1006 x 755, which a screen of 1024 x 768 holds. The whole screen is measured here, not the
    // work area.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const int width = qRound(792 * scale) + frame.width() - inner.width();
    const int height = qRound(573 * scale) + frame.height() - inner.height();
    const QRect area = screen->geometry();
    return area.width() >= width && area.height() >= height;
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

// Writes the whole state of the Edit menu at once. The actions are used without a check, so
// BuildEditMenu must have made them before the presenter calls this.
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

// A shortcut works without its menu being opened, so the item's state may be out of date when the
// key is pressed. This runs the opening of each menu that holds the key: F9 refreshes Tools, where
// Make is. Only a menu's direct items are searched, not those of its submenus.
void TKS_MainPanel::BringKeyUpToDate(QKeyCombination key) {
    const QKeySequence pressed(key);
    // The menus are gathered first and opened afterwards, because an opening may change the lists
    // being searched. As a set it holds each menu once.
    std::set<TMenu> holding;
    for (const auto& [menu, popup] : m_menus) {
        const QList<QAction*> items = popup->actions();
        if (std::any_of(items.begin(), items.end(),
                        [&](const QAction* item) { return item->shortcuts().contains(pressed); })) {
            holding.insert(menu);
        }
    }
    for (const TMenu menu : holding) {
        AtEdge([&] {
            m_menuPresenter->MenuOpening(menu);
            // The Edit menu's opening also asks the active tool window, or the project, for the
            // undo, redo and clipboard items (a change of the project does not refresh them).
            if (menu == TMenu::Edit) {
                m_presenter.EditMenuOpening();
            }
        });
    }
}

void TKS_MainPanel::UpdateBuildCommands() {
    // The Make button stands on the tool bar, which has no opening of its own to refresh it.
    if (m_menuPresenter) {
        m_menuPresenter->MenuOpening(TMenu::Tools);
    }
}

void TKS_MainPanel::Post(std::function<void()> call) {
    // Runs the call from the event loop, after the current event, on this window's thread. The
    // window is the timer's context, so a call still waiting when the window is destroyed is
    // dropped.
    QTimer::singleShot(0, this, [call = std::move(call)] { AtEdge(call); });
}

void TKS_MainPanel::Beep() {
    SystemBeep();
}

void TKS_MainPanel::SystemBeep() {
    QApplication::beep();
}

bool TKS_MainPanel::SetAskBeforeRenaming(bool ask) {
    // The option the peripheral items consult: an update run must never stop at their question.
    bool& option = ProgramOptions().RenamePeripheries;
    // The old value is returned so that the caller can put it back after its run. The reference
    // leads into the program's options, so the new value holds for the whole program meanwhile.
    const bool previous = option;
    option = ask;
    return previous;
}

void TKS_MainPanel::SetWaitCaption(std::string_view caption) {
    // The caption is only stored; ShowWaitWindow passes it on. A wait window already on show is
    // not told of the change.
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
    // Qt keeps override cursors on a stack, and this empties it. Calls are not counted: after two
    // calls with true, a single one with false brings the normal cursor back, also under an outer
    // operation that still wants the wait cursor.
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

void TKS_MainPanel::SetHintsEnabled(bool on) {
    m_hintsOff = !on;
}

bool TKS_MainPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // A hint of blanks only would show an empty box.
        const auto* widget = qobject_cast<QWidget*>(watched);
        // Returning true swallows the tip. A tip of blanks such as "  " is stopped, while an empty
        // one passes, since a widget without a tip of its own, like a menu showing its items'
        // tips, may still answer the event. With hints off all tool tip events end here.
        if (m_hintsOff || (widget != nullptr && !widget->toolTip().isEmpty() &&
                           widget->toolTip().trimmed().isEmpty())) {
            return true;
        }
    }
    // Any event may bring the idle step work (input, a posted command, a window's timer), except
    // the idle timer's own and the repaints and layouts that follow what the step did.
    switch (event->type()) {
    case QEvent::Timer:
        if (static_cast<QTimerEvent*>(event)->timerId() != m_idleTimer->timerId()) {
            ArmIdleStep();
        }
        break;
    // Were these to arm the timer, a step that repaints something would call up the next step by
    // its own painting, and the program would not come to rest.
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
        break;
    default:
        ArmIdleStep();
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// While it lives, the menu bars of the windows take their menus' changes as one: each menu
// enabled or disabled with its window tells its bar, which lays all its captions out anew each
// time, though no caption changes. When this ends a bar of its own hears once of a change, as
// one lay-out covers every caption and its painting reads each menu's state; a native menu bar
// hears once of each menu that changed, as it takes each menu's state from its own event.
class TMenuBarChangesAsOne final : public QObject {
public:
    explicit TMenuBarChangesAsOne(const std::vector<QWidget*>& windows) {
        for (QWidget* window : windows) {
            for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
                bar->installEventFilter(this);
                m_bars.push_back({bar, {}});
            }
        }
    }
    ~TMenuBarChangesAsOne() override {
        for (const auto& [bar, changed] : m_bars) {
            if (bar == nullptr) {
                continue;
            }
            // The filter has to go first. The events sent below are of the kind it swallows, so
            // with it in place the bar would not hear of them.
            bar->removeEventFilter(this);
            const bool native = bar->isNativeMenuBar();
            // Actions deleted in the meantime have become null and are passed over. If three
            // changed and the first is gone, a bar drawn by Qt hears of the second alone, while a
            // native bar hears of the second and the third.
            for (const QPointer<QAction>& action : changed) {
                if (action != nullptr) {
                    QActionEvent event(QEvent::ActionChanged, action);
                    QCoreApplication::sendEvent(bar, &event);
                    if (!native) {
                        break;
                    }
                }
            }
        }
    }
    TMenuBarChangesAsOne(const TMenuBarChangesAsOne&) = delete;
    TMenuBarChangesAsOne& operator=(const TMenuBarChangesAsOne&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only changes of an action are held back. Added and removed actions go through at once,
        // so the bar's list of menus stays right while this object lives.
        if (event->type() != QEvent::ActionChanged) {
            return false;
        }
        for (auto& [bar, changed] : m_bars) {
            if (bar == watched) {
                QAction* action = static_cast<QActionEvent*>(event)->action();
                // An action may change more than once while the windows are switched; it is noted
                // the first time, and one event later covers all its changes.
                if (std::find(changed.begin(), changed.end(), action) == changed.end()) {
                    changed.emplace_back(action);
                }
                return true;
            }
        }
        return false;
    }

private:
    // Each bar with its actions that changed, in the order of their first change.
    std::vector<std::pair<QPointer<QMenuBar>, std::vector<QPointer<QAction>>>> m_bars;
};

} // namespace

void TKS_MainPanel::SetWindowsEnabled(bool enabled) {
    std::vector<QWidget*> windows = m_toolWindows;
    windows.push_back(this);
    // Has to be made before the first setEnabled and live to the end of the method: its destructor
    // sends the held changes once all windows have their new state. The main window is added to
    // the copied list because its bar is covered too, though it is not among the tool windows.
    const TMenuBarChangesAsOne changes(windows);
    setEnabled(enabled);
    for (QWidget* window : m_toolWindows) {
        window->setEnabled(enabled);
    }
}

void TKS_MainPanel::FocusAfterBusy() {
    // The window the user is in keeps the focus if it can take it, so the end of a command does
    // not pull the user away from a tool window. Otherwise the main window gets it.
    if (QWidget* active = QApplication::activeWindow();
        active != nullptr && active->isEnabled() && active->isVisible()) {
        active->setFocus();
        return;
    }
    setFocus();
}

void TKS_MainPanel::FocusMainWindowIfNoFocus() {
    // Acts only when no widget of the program has the focus, so a field the user is typing in does
    // not lose it.
    if (QApplication::focusWidget() == nullptr) {
        activateWindow();
        setFocus();
    }
}

void TKS_MainPanel::LetPendingMessagesThrough() {
    // Only what is waiting: a key or a click now would start a command inside the running one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TKS_MainPanel::Terminate() {
    // Quits without the question that closeEvent asks through CloseQuery, so whoever calls this
    // must have settled unsaved work before.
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
