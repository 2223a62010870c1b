// Help where the desktop has no browser to show its pages (Qt's offscreen platform has no
// launcher): F1 in the main window, the inspector and the editor shows the window's page in the
// program's own help window, whose links, Back, Contents and search work on the book.

#include "cpu/ui/bean_manager_win.h"
#include "editor/ui/source_editor_window.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/ui/inspector_box.h"
#include "items/window_names.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/main_menu_presenter.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/program_host.h"
#include "shell/window_list.h"

#include "support/ui/inspector_steps.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QWidget>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

class HelpWindow : public ::testing::Test {
protected:
    HelpWindow() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        test::StartProgramWindows(host);
        project = test::LoadSampleCopy(host, setUp);
    }
    ~HelpWindow() override { test::EndProgram(host); }

    // The inspector shown on the sample's timer PTmr1; null when either is missing.
    [[nodiscard]] TObjInspWin* InspectTheTimer() {
        TBean* timer = project != nullptr ? test::BeanOfName(*project, "PTmr1") : nullptr;
        auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
        if (timer == nullptr || inspector == nullptr) {
            return nullptr;
        }
        inspector->show();
        inspector->Presenter().Inspect(timer);
        return inspector;
    }

    [[nodiscard]] static QWidget* Window() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("THelpBrowserWin") && widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    [[nodiscard]] static std::string Title() {
        const QWidget* window = Window();
        return window != nullptr ? window->windowTitle().toStdString() : std::string("(none)");
    }
    [[nodiscard]] static QAction* ToolBarAction(const char* text) {
        for (QAction* action : Window()->findChild<QToolBar*>()->actions()) {
            if (action->text() == QLatin1String(text)) {
                return action;
            }
        }
        return nullptr;
    }
    // The window's action for the key, among the actions of its menus and tool bar.
    [[nodiscard]] static QAction* KeyAction(QWidget& window, const QKeySequence& key) {
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->shortcut() == key && action->isEnabled()) {
                return action;
            }
        }
        return nullptr;
    }

    std::vector<std::string> modals;
    // Runs in each modal window before the set-up closes it.
    std::function<void(QWidget&)> inModal;
    test::TProgramTestSetUp setUp{[this](QWidget& modal) {
        modals.emplace_back(modal.metaObject()->className());
        if (inModal) {
            inModal(modal);
        }
    }};
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
    TProjectStd* project = nullptr;
};

// The lines the desktop's opener wrote while the handler was installed.
static int& HelpWindowOpenerLines() {
    static int lines = 0;
    return lines;
}

static void CountHelpWindowOpenerLines(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (text.contains(QStringLiteral("openDocument")) ||
        text.contains(QStringLiteral("launcher"))) {
        ++HelpWindowOpenerLines();
    }
}

TEST_F(HelpWindow, F1ShowsTheWindowsPageWithoutABrowser) {
    ASSERT_NE(project, nullptr);
    // Without a desktop browser the help window's road writes one line at most to the terminal.
    HelpWindowOpenerLines() = 0;
    const QtMessageHandler previousHandler = qInstallMessageHandler(CountHelpWindowOpenerLines);
    QAction* mainHelp = KeyAction(*host.MainPanel(), QKeySequence(Qt::Key_F1));
    ASSERT_NE(mainHelp, nullptr);
    mainHelp->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Title(), "Dadarev Studio help");
    // Again: the frame page written for the desktop's browser serves again.
    mainHelp->trigger();
    QApplication::processEvents();
    EXPECT_EQ(QDir(QString::fromStdString(setUp.folder.File("Cache/dadarev-studio/DOCs")))
                  .entryList(QDir::Files)
                  .size(),
              1);

    // The inspector on the timer's Period: the bean's page of properties.
    TObjInspWin* const inspector = InspectTheTimer();
    ASSERT_NE(inspector, nullptr);
    TBean* const timer = test::BeanOfName(*project, "PTmr1");
    auto* control = dynamic_cast<TInspectorBox*>(inspector->Control());
    ASSERT_NE(control, nullptr);
    control->Model().SelectItem(timer->PropertyList()->FindBySymbol("Period"));
    QAction* inspectorHelp = KeyAction(*inspector, QKeySequence(Qt::Key_F1));
    ASSERT_NE(inspectorHelp, nullptr);
    inspectorHelp->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Title(), "PeriodicTimer properties");
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->findChild<QTextBrowser*>()->source().fragment().toStdString(), "Period");

    // The editor's F1.
    host.MainPanel()->Action(TMenuItem::FileEditor)->trigger();
    QApplication::processEvents();
    QWidget* editor = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits("ds::TEditorWin")) {
            editor = widget;
        }
    }
    ASSERT_NE(editor, nullptr);
    QAction* editorHelp = KeyAction(*editor, QKeySequence(Qt::Key_F1));
    ASSERT_NE(editorHelp, nullptr);
    editorHelp->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Title(), "The editor");
    EXPECT_TRUE(modals.empty()) << modals.front();
    qInstallMessageHandler(previousHandler);
    EXPECT_LE(HelpWindowOpenerLines(), 1);
}

TEST_F(HelpWindow, LinksBackContentsAndSearchWorkOnTheBook) {
    host.MainPanel()->Action(TMenuItem::HelpIndex)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(Title(), "Dadarev Studio help");
    auto* browser = Window()->findChild<QTextBrowser*>();
    // The first link of the start page, reached and followed with the keyboard.
    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Title(), "Quick start");
    QAction* back = ToolBarAction("Back");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isEnabled());
    back->trigger();
    EXPECT_EQ(Title(), "Dadarev Studio help");
    ToolBarAction("Contents")->trigger();
    EXPECT_EQ(Title(), "Contents and index");

    auto* field = Window()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("inspector"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(Title(), "Search the help");
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("The Bean Inspector")));
    // A hit is a link into the book.
    const QString html = browser->toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("GeneralBeanInspector.html")));
    EXPECT_TRUE(modals.empty());
}

// The overview's "As HTML" page is opened as the program opens its documents: without a browser
// it shows in the help window.
TEST_F(HelpWindow, TheOverviewsPageShowsWithoutABrowser) {
    host.MainPanel()->Action(TMenuItem::BeansOverview)->trigger();
    QApplication::processEvents();
    TBeanManagerWin* overview = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<TBeanManagerWin*>(widget)) {
            overview = found;
        }
    }
    ASSERT_NE(overview, nullptr);
    for (QAction* action : overview->ViewMenu()->actions()) {
        if (action->text() == QStringLiteral("As HTML")) {
            action->trigger();
        }
    }
    QApplication::processEvents();
    EXPECT_EQ(Title(), "Installed Beans Overview");
    EXPECT_TRUE(modals.empty());
    overview->close();
}

// Records which windows a modal window blocks, as Qt tells them.
class TBlockedWindows final : public QObject {
public:
    TBlockedWindows() { QApplication::instance()->installEventFilter(this); }
    ~TBlockedWindows() override { QApplication::instance()->removeEventFilter(this); }
    TBlockedWindows(const TBlockedWindows&) = delete;
    TBlockedWindows& operator=(const TBlockedWindows&) = delete;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowBlocked) {
            blocked.insert(watched);
        } else if (event->type() == QEvent::WindowUnblocked) {
            blocked.erase(watched);
        }
        return false;
    }
    std::set<QObject*> blocked;
};

// Help asked for from a modal dialog (the options' Help button) opens beside the dialog, not over
// its buttons, and the dialog does not block it; after the dialog it is the program's own again.
TEST_F(HelpWindow, HelpFromAModalDialogIsUsableBesideIt) {
    const TBlockedWindows windows;
    bool asked = false;
    inModal = [&](QWidget& modal) {
        auto* buttons = modal.findChild<QDialogButtonBox*>();
        if (asked || buttons == nullptr || buttons->button(QDialogButtonBox::Help) == nullptr) {
            return;
        }
        asked = true;
        QPushButton* help = buttons->button(QDialogButtonBox::Help);
        help->click();
        QApplication::processEvents();
        QWidget* window = Window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Title(), "Environment options");
        EXPECT_FALSE(windows.blocked.contains(window->windowHandle())) << "blocked by the dialog";
        EXPECT_FALSE(windows.blocked.contains(window));
        const QPoint button = help->mapToGlobal(help->rect().center());
        EXPECT_FALSE(window->frameGeometry().contains(button)) << "over the dialog's buttons";
        // Its links work while the dialog is open.
        ToolBarAction("Contents")->trigger();
        EXPECT_EQ(Title(), "Contents and index");
    };
    host.MainPanel()->Action(TMenuItem::EnvironmentOptions)->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(asked);
    QWidget* window = Window();
    ASSERT_NE(window, nullptr) << "closed with the dialog";
    EXPECT_EQ(window->parentWidget(), nullptr);
}

// The .ks files below the folder (a trailing "/"), with their texts; links are not followed.
static void CollectHelpWindowProjectFiles(const std::string& folder,
                                          std::map<std::string, std::string>& files) {
    for (const TDirEntry& entry : ListDirectory(folder)) {
        if (entry.isLink) {
            continue;
        }
        const std::string name = folder + entry.name;
        if (entry.isDirectory) {
            CollectHelpWindowProjectFiles(name + "/", files);
        } else if (name.ends_with(".ks")) {
            files[name] = ReadFileBytes(name);
        }
    }
}

// The help window closes with Escape wherever its focus is, and with its Close button, so a
// display without a window manager can close it; the window F1 was pressed in has the keys
// again.
TEST_F(HelpWindow, EscapeOrItsCloseButtonClosesItAndGivesTheKeysBack) {
    ASSERT_NE(project, nullptr);
    TObjInspWin* const inspector = InspectTheTimer();
    ASSERT_NE(inspector, nullptr);
    struct TRow {
        const char* name;
        std::function<void(QWidget& help)> close;
    };
    const auto escapeIn = [](auto find) {
        return [find](QWidget& help) {
            QWidget* widget = find(help);
            ASSERT_NE(widget, nullptr);
            widget->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        };
    };
    const std::vector<TRow> rows = {
        {"escape_in_the_page",
         escapeIn([](QWidget& help) -> QWidget* { return help.findChild<QTextBrowser*>(); })},
        {"escape_in_the_search_field",
         escapeIn([](QWidget& help) -> QWidget* { return help.findChild<QLineEdit*>(); })},
        {"close_button",
         [](QWidget& help) {
             QAction* close = ToolBarAction("Close");
             ASSERT_NE(close, nullptr);
             QWidget* button = help.findChild<QToolBar*>()->widgetForAction(close);
             ASSERT_NE(button, nullptr);
             ASSERT_TRUE(button->isVisible());
             QTest::mouseClick(button, Qt::LeftButton);
         }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        inspector->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), inspector);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : inspector, Qt::Key_F1);
        QApplication::processEvents();
        QWidget* help = Window();
        ASSERT_NE(help, nullptr) << "F1 opened the help window";
        ASSERT_EQ(QApplication::activeWindow(), help);
        row.close(*help);
        QApplication::processEvents();
        EXPECT_EQ(Window(), nullptr) << "closed";
        EXPECT_EQ(QApplication::activeWindow(), inspector);
    }
    EXPECT_TRUE(modals.empty());
}

// F1 in a modal file dialog shows the help, which takes the keys as it does everywhere: Escape
// closes it and gives the keys back to the dialog, whose own Escape then cancels it. Nothing is
// saved, and the help window outlives the dialog, the program's own again.
TEST_F(HelpWindow, F1InTheSaveAsDialogThenEscapesCloseTheHelpAndCancelTheDialog) {
    ASSERT_NE(project, nullptr);
    project->SetModifiedFlag(false);
    const std::string fileName = project->GetFileName();
    std::map<std::string, std::string> before;
    CollectHelpWindowProjectFiles(setUp.folder.Path() + "/", before);
    ASSERT_TRUE(before.contains(fileName)) << fileName;
    bool asked = false;
    inModal = [&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        if (asked || dialog == nullptr) {
            return;
        }
        asked = true;
        dialog->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), dialog);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_EQ(focus->window(), dialog);
        QTest::keyClick(focus, Qt::Key_F1);
        QApplication::processEvents();
        QWidget* help = Window();
        ASSERT_NE(help, nullptr) << "F1 showed the help";
        EXPECT_EQ(QApplication::activeWindow(), help);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(Window(), nullptr) << "the first Escape closed the help";
        EXPECT_TRUE(dialog->isVisible()) << "the dialog is still open";
        ASSERT_EQ(QApplication::activeWindow(), dialog) << "the dialog has the keys again";

        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(dialog->isVisible()) << "the second Escape cancelled the dialog";
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    };
    host.MainPanel()->activateWindow();
    QApplication::processEvents();
    host.MainPanel()->Action(TMenuItem::SaveProjectAs)->trigger();
    QApplication::processEvents();
    inModal = nullptr;
    ASSERT_TRUE(asked) << "Save Project As showed its file dialog";
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_NE(std::find_if(windows.begin(), windows.end(),
                           [](const QWidget* window) {
                               return window->objectName() == QStringLiteral("THelpBrowserWin");
                           }),
              windows.end())
        << "the help window outlived the dialog";
    EXPECT_EQ(project->GetFileName(), fileName);
    EXPECT_FALSE(project->Modified());
    std::map<std::string, std::string> after;
    CollectHelpWindowProjectFiles(setUp.folder.Path() + "/", after);
    EXPECT_EQ(after, before) << "nothing saved";
    // No box told of a failed save: the file dialog was the only modal window.
    EXPECT_EQ(modals, std::vector<std::string>{"QFileDialog"});
}

// F1 in a tool window opens the help beside that window, wherever the help window stood
// before, and never over the main window's menus; the Window List lists the help window.
TEST_F(HelpWindow, HelpOpensBesideTheWindowAskedAboutBelowTheMenus) {
    ASSERT_NE(project, nullptr);
    TKS_MainPanel& main = *host.MainPanel();
    main.show();
    main.setGeometry(0, 0, 800, 100);
    TObjInspWin* const inspector = InspectTheTimer();
    ASSERT_NE(inspector, nullptr);
    QAction* inspectorHelp = KeyAction(*inspector, QKeySequence(Qt::Key_F1));
    ASSERT_NE(inspectorHelp, nullptr);
    const QRect screen = main.screen()->availableGeometry();
    struct TRow {
        const char* name;
        QRect inspector;
    };
    for (const TRow& row : {TRow{"left", {0, 140, 280, 400}}, TRow{"right", {500, 140, 280, 400}},
                            TRow{"left_again", {10, 150, 280, 400}}}) {
        SCOPED_TRACE(row.name);
        inspector->setGeometry(row.inspector);
        QApplication::setActiveWindow(inspector);
        QApplication::processEvents();
        inspectorHelp->trigger();
        QApplication::processEvents();
        QWidget* window = Window();
        ASSERT_NE(window, nullptr);
        const QRect help = window->frameGeometry();
        EXPECT_FALSE(help.intersects(inspector->frameGeometry()))
            << help.x() << "," << help.y() << " " << help.width() << "x" << help.height();
        EXPECT_FALSE(help.intersects(main.frameGeometry())) << "over the menus: " << help.y();
        EXPECT_TRUE(screen.contains(help));
    }
    // The Window List (Alt+0) lists it.
    EXPECT_NE(WindowList().FindListedWindow(HelpWindowName), nullptr);
}

} // namespace
} // namespace ds
