// The README's road through the running program, offscreen, keys pressed as keys where the user
// presses them: a fresh user data root and the run command's copy of the sample project; a click
// on the timer in the project panel and its period typed into the inspector; Ctrl+G; Events.c
// opened from the panel and the user's lines typed into the timer's event; Ctrl+S; F9 builds
// with avr-gcc and starts no debug session (the option is off at first); Shift+F10 starts one on
// the simulated chip; Ctrl+F8 puts a breakpoint on the new line, Ctrl+F9 runs to it, Ctrl+F7
// watches the counter, F8 steps, Ctrl+F9 comes back and Shift+F10 ends the session. README.md
// tells the same road key by key. Skipped without avr-gcc.

#include "shell/ui/program_host.h"

#include "cpuviews/ui/cpu_view_windows.h"
#include "debugger/program_debugger.h"
#include "debugger/ui/debugger_windows.h"
#include "debugger/ui/program_debugger_window.h"
#include "debugger/ui/watch_win.h"
#include "editor/editor_win_presenter.h"
#include "editor/ui/editor_win.h"
#include "editor/ui/editor_windows.h"
#include "editor/ui/source_editor_window.h"
#include "environment/ui/new_project_dlg.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "foundation/undo_queue.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/ui/inspector_box.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/i_debugger.h"
#include "project/program_options.h"
#include "project/project_std.h"
#include "projectui/obj_insp_win_presenter.h"
#include "projectui/project_tree.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_tree_widget.h"
#include "projectui/ui/projectui_windows.h"
#include "shell/ui/ks_main_panel.h"

#include "support/ui/file_dialog_answer.h"
#include "support/ui/inspector_steps.h"
#include "support/ui/panel_rows.h"
#include "support/ui/program_test_setup.h"
#include "support/ui/screen_shot.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
namespace {

// The lines of user code the road types into the timer's event: a counter of its calls.
constexpr std::array<std::string_view, 4> RoadUserCode{"static unsigned char calls;",
                                                       "if (++calls == 50U) {", "calls = 0U;", "}"};

class ProgramReadmeRoad : public ::testing::Test {
protected:
    ProgramReadmeRoad() {
        // A fresh user data root: no settings file of the user's yet (the set-up's own one,
        // which turns the start panel off, is not the user's).
        (void)RemoveFile(m_setUp.folder.File("Data/dadarev-studio/Config/KS/KS_last.ini"));
        // The run command's copy of the sample in the user data root's Projects folder.
        m_sample = m_setUp.SampleCopy("Data/dadarev-studio/Projects/TimerUart/TimerUart.ks");
        host = std::make_unique<TProgramHost>(std::vector<std::string>{m_sample}, m_setUp.roots);
        RegisterProjectWindows(*host);
        RegisterEditorWindows(*host);
        RegisterDebuggerWindows(*host);
        RegisterCpuViewWindows(*host);
        test::StartProgramWindows(*host);
        host->MainPanel()->show();
    }
    ~ProgramReadmeRoad() override {
        if (TProjectStd* project = host->Services().CurrentProject()) {
            project->SetModifiedFlag(false);
        }
        test::EndProgram(*host);
    }

    [[nodiscard]] TProjectPanel& Panel() const {
        return *host->MainPanel()->findChild<TProjectPanel*>(QString(), Qt::FindDirectChildrenOnly);
    }
    [[nodiscard]] TProgramDebugger& Front() const {
        return *ProgramDebugger(host->DebuggerFrontEnd());
    }
    // The widget with the keyboard focus in its active window, as the user leaves it.
    static void Activate(QWidget& widget) {
        widget.window()->show();
        widget.window()->raise();
        QApplication::setActiveWindow(widget.window());
        widget.setFocus();
        QApplication::processEvents();
    }
    // A click on the text of the panel's row of the tree item; double: a double click.
    void ClickRow(const TTreeItem& item, bool twice) {
        TProjectTreeWidget& view = *Panel().TreeWidget();
        Activate(view);
        const QPoint at = test::PanelRowTextPoint(view, item)
                              .value_or(view.visualRect(view.Model().IndexOf(&item)).center());
        if (twice) {
            QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        }
        QApplication::processEvents();
    }
    // A key pressed on the focused widget, the events it posts handled.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key, modifiers);
        QApplication::processEvents();
    }
    // The debugger's idle steps until the run stops (a breakpoint or the step's end).
    void IdleUntilStopped() {
        for (int i = 0; i < 400 && Debugger().GetDebugState() == DebugStateRunning; ++i) {
            Front().DebuggerIdle();
            QApplication::processEvents();
        }
    }
    // A click at the end of the editor's line that holds text.
    static void ClickLineEnd(QsciScintilla& control, std::string_view text) {
        const int line =
            control.text()
                .split(QLatin1Char('\n'))
                .indexOf(QRegularExpression(
                    QStringLiteral(".*") +
                    QRegularExpression::escape(QString::fromUtf8(text.data(), text.size())) +
                    QStringLiteral(".*")));
        ASSERT_GE(line, 0) << text;
        control.ensureLineVisible(line);
        using Sci = QsciScintillaBase;
        const long end = control.SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
        const QPoint at(
            static_cast<int>(control.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, end)) + 1,
            static_cast<int>(control.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, end)) +
                control.textHeight(line) / 2);
        QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

    // Types the watch's expression into the Add Watch dialog and presses Enter.
    std::string watchExpression;
    // Sees each other modal window before it closes; nothing until set.
    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
        if (auto* dialog = qobject_cast<TWatchDialog*>(&modal);
            dialog && !watchExpression.empty()) {
            QWidget* box = dialog->ExpressionBox();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QString::fromStdString(watchExpression));
            QTest::keyClick(box, Qt::Key_Return);
        }
    }};
    std::string m_sample;
    std::unique_ptr<TProgramHost> host;
};

TEST_F(ProgramReadmeRoad, TheReadmesRoadByKeys) {
    if (QStandardPaths::findExecutable(QStringLiteral("avr-gcc")).isEmpty()) {
        GTEST_SKIP() << "no avr-gcc";
    }
    TProjectStd* project = host->Services().CurrentProject();
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(project->GetFileName(), m_sample);
    EXPECT_FALSE(host->Services().Options().AutoStartDebugAfterMakeBuild)
        << "a fresh user data root starts no debug session after Make";

    // A click on PTmr1 in the project panel shows it in the inspector; a click on its Period
    // opens the value for typing.
    TBean* timer = test::BeanOfName(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    TTreeItem* timerRow = Panel().TreeWidget()->Tree().FindNodeItem(timer);
    ASSERT_NE(timerRow, nullptr);
    ClickRow(*timerRow, false);
    auto* inspector = dynamic_cast<TObjInspWin*>(host->InspectorWin());
    ASSERT_NE(inspector, nullptr);
    auto* box = dynamic_cast<TInspectorBox*>(inspector->Control());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->Model().ShownList(), timer->PropertyList()) << "the inspector shows PTmr1";
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    Activate(*box);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->NamePoint(box->Model().RowIndexOf(*period)));
    QApplication::processEvents();
    ASSERT_TRUE(box->Editor()->isVisible());
    QTest::keyClick(box->Editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box->Editor(), QStringLiteral("2 ms"));
    QTest::keyClick(box->Editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(period->getText(), "2 ms");
    test::ShootScreenIfAsked("road_1_period.png");
    // The project panel on the left, the Bean Inspector on the right.
    const QRect panelFrame = Panel().frameGeometry();
    const QRect inspectorFrame = inspector->frameGeometry();
    EXPECT_LT(panelFrame.right(), inspectorFrame.left());
    EXPECT_GE(inspectorFrame.right() + 10, host->MainPanel()->frameGeometry().right());
    // A new user keeps no undo steps: Undo stays grey after the change.
    ASSERT_NE(project->Status().UndoQueue, nullptr);
    EXPECT_EQ(project->Status().UndoQueue->GetDepth(), 0);
    QMenu* edit = host->MainPanel()->Menu(TMenu::Edit);
    emit edit->aboutToShow();
    EXPECT_FALSE(edit->actions().at(0)->isEnabled()) << edit->actions().at(0)->text().toStdString();

    // Back in the project panel (a click on PTmr1), Ctrl+G generates the code.
    ClickRow(*timerRow, false);
    Press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_FALSE(project->GetNeedsGeneration()) << "Ctrl+G generated";
    const std::string events = project->Status().EventsDirAbs + "Events.c";
    ASSERT_TRUE(FileExists(events));

    // A double click on PTmr1's OnInterrupt in the panel opens Events.c in the editor; a click
    // at the end of the event's comment, Enter and the user's line; Ctrl+S saves it.
    TTreeItem* eventsRow = nullptr;
    for (TTreeItem* item : Panel().TreeWidget()->Tree().AllItems()) {
        eventsRow = item->text == "OnInterrupt" ? item : eventsRow;
    }
    ASSERT_NE(eventsRow, nullptr);
    ClickRow(*eventsRow, true);
    TEditorWin* editor = SourceEditorWindow(host->SourceEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(SameText(editor->Presenter().CurrentFileName(), events))
        << editor->Presenter().CurrentFileName();
    QsciScintilla& control = *editor->Control();
    Activate(control);
    ClickLineEnd(control, "called once every period");
    for (const std::string_view line : RoadUserCode) {
        Press(Qt::Key_Return);
        QTest::keyClicks(&control,
                         QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(ReadFileBytes(events).find(RoadUserCode[1]), std::string::npos) << "Ctrl+S saved";
    test::ShootScreenIfAsked("road_2_user_code.png");

    // F9, pressed in the editor, makes the program and starts no debug session.
    Activate(control);
    Press(Qt::Key_F9);
    ASSERT_TRUE(project->BuildState()) << "F9 built the program";
    EXPECT_TRUE(FileExists(project->Status().EventsDirAbs + "TimerUart.elf"));
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateNone);
    test::ShootScreenIfAsked("road_3_make.png");
    // Made: Start Debug's hint asks for nothing more.
    emit host->MainPanel()->Menu(TMenu::Debug)->aboutToShow();
    EXPECT_EQ(host->MainPanel()->Action(TMenuItem::StartEndDebug)->toolTip().toStdString(),
              "Start Debug");

    // Shift+F10 starts the debug session on the simulated chip (the focus back where it was).
    Activate(control);
    Press(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(Debugger().GetDebugState(), DebugStateNone) << "Shift+F10 started debugging";

    // In the editor, a click on the user's line and Ctrl+F8 put a breakpoint there; Ctrl+F9 runs
    // to it.
    Activate(control);
    ClickLineEnd(control, RoadUserCode[1]);
    const int userLine =
        control.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                              control.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)) +
        1;
    Press(Qt::Key_F8, Qt::ControlModifier);
    Press(Qt::Key_F9, Qt::ControlModifier);
    IdleUntilStopped();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateStopped);
    EXPECT_EQ(editor->Debug().ExecLine(), userLine - 1);

    // Ctrl+F7 asks for a watch: "calls" and Enter; the Watch List shows it.
    watchExpression = "calls";
    Press(Qt::Key_F7, Qt::ControlModifier);
    TWatchWin* watches = ProgramWatchWindow(host->DebuggerFrontEnd());
    ASSERT_NE(watches, nullptr);
    ASSERT_GE(watches->List()->count(), 1);
    EXPECT_EQ(watches->List()->item(0)->text().toStdString(), "calls: 0");
    test::ShootScreenIfAsked("road_4_watch.png");

    // F8 steps over the line: the event's code (one line for the optimiser) ends, and the editor
    // shows the timer's interrupt routine in PTmr1.c, where the counter is out of scope. Ctrl+F9
    // runs to the breakpoint again, at the next period: the counter is one.
    Activate(control);
    Press(Qt::Key_F8);
    IdleUntilStopped();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateStopped);
    EXPECT_TRUE(
        SameText(editor->Presenter().CurrentFileName(), project->Status().EventsDirAbs + "PTmr1.c"))
        << editor->Presenter().CurrentFileName();
    Press(Qt::Key_F9, Qt::ControlModifier);
    IdleUntilStopped();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateStopped);
    EXPECT_TRUE(SameText(editor->Presenter().CurrentFileName(), events));
    EXPECT_EQ(editor->Debug().ExecLine(), userLine - 1);
    EXPECT_EQ(watches->List()->item(0)->text().toStdString(), "calls: 1");
    test::ShootScreenIfAsked("road_5_step_and_run.png");

    // Shift+F10 ends the session.
    Activate(control);
    Press(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateNone);
}

// The help window opened with F1 on the Period's name and closed again: the next click on the
// name takes the typed value, and the project turns modified only with a changed value.
TEST_F(ProgramReadmeRoad, TypingAfterTheHelpWindowClosedReachesTheValue) {
    TProjectStd* project = host->Services().CurrentProject();
    ASSERT_NE(project, nullptr);
    project->SetModifiedFlag(false);
    TBean* timer = test::BeanOfName(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    TTreeItem* timerRow = Panel().TreeWidget()->Tree().FindNodeItem(timer);
    ASSERT_NE(timerRow, nullptr);
    ClickRow(*timerRow, false);
    auto* inspector = dynamic_cast<TObjInspWin*>(host->InspectorWin());
    ASSERT_NE(inspector, nullptr);
    auto* box = dynamic_cast<TInspectorBox*>(inspector->Control());
    ASSERT_NE(box, nullptr);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    const std::string before = period->getText();
    const QPoint name = box->NamePoint(box->Model().RowIndexOf(*period));
    Activate(*box);
    QTest::mouseClick(box, Qt::LeftButton, {}, name);
    QApplication::processEvents();
    Press(Qt::Key_F1);
    QWidget* help = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        help = widget->objectName() == QStringLiteral("THelpBrowserWin") && widget->isVisible()
                   ? widget
                   : help;
    }
    ASSERT_NE(help, nullptr) << "F1 opened the help window";
    help->close();
    QApplication::processEvents();
    EXPECT_FALSE(project->Modified()) << "nothing changed yet";

    // Back with a click on the name, as the user comes back without a window manager.
    QTest::mouseClick(box, Qt::LeftButton, {}, name);
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    Press(Qt::Key_Return);
    EXPECT_EQ(period->getText(), before);
    EXPECT_FALSE(project->Modified()) << "Enter on the unchanged value changed nothing";
    QTest::mouseClick(box, Qt::LeftButton, {}, name);
    QApplication::processEvents();
    Press(Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : QStringLiteral("2 ms")) {
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    Press(Qt::Key_Return);
    EXPECT_EQ(period->getText(), "2 ms");
    EXPECT_TRUE(project->Modified());
}

// The help window left open: a click on the name makes the inspector the active window after
// the click, as the display reports it without a window manager, and the typed value reaches
// the field.
TEST_F(ProgramReadmeRoad, TypingBesideTheOpenHelpWindowReachesTheValue) {
    TProjectStd* project = host->Services().CurrentProject();
    ASSERT_NE(project, nullptr);
    TBean* timer = test::BeanOfName(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    TTreeItem* timerRow = Panel().TreeWidget()->Tree().FindNodeItem(timer);
    ASSERT_NE(timerRow, nullptr);
    ClickRow(*timerRow, false);
    auto* inspector = dynamic_cast<TObjInspWin*>(host->InspectorWin());
    ASSERT_NE(inspector, nullptr);
    auto* box = dynamic_cast<TInspectorBox*>(inspector->Control());
    ASSERT_NE(box, nullptr);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    const QPoint name = box->NamePoint(box->Model().RowIndexOf(*period));
    Activate(*box);
    QTest::mouseClick(box, Qt::LeftButton, {}, name);
    QApplication::processEvents();
    Press(Qt::Key_F1);
    QWidget* help = QApplication::activeWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->objectName(), QStringLiteral("THelpBrowserWin")) << "F1 opened the help window";

    QTest::mouseClick(box, Qt::LeftButton, {}, name);
    QApplication::setActiveWindow(inspector);
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), inspector);
    Press(Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : QStringLiteral("2 ms")) {
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    Press(Qt::Key_Return);
    EXPECT_EQ(period->getText(), "2 ms");
    EXPECT_TRUE(help->isVisible()) << "the help window stays open beside the inspector";
}

// A project made with File > New Project from "Timer and serial port" names the simulator as
// the sample does, so Start Debug is offered, its hint saying to make it first; a project without a
// debugger greys it, and its hint says what it needs.
TEST_F(ProgramReadmeRoad, ATemplateProjectOffersStartDebugAndAGreyOneSaysWhy) {
    onModal = [](QWidget& modal) {
        auto* dialog = qobject_cast<TNewProjectDlg*>(&modal);
        for (int row = 0; dialog != nullptr && row < dialog->List()->count(); ++row) {
            if (dialog->List()->item(row)->text() == QStringLiteral("Timer and serial port")) {
                dialog->List()->setCurrentRow(row);
                dialog->OkButton()->click();
                return;
            }
        }
    };
    QAction* startDebug = host->MainPanel()->Action(TMenuItem::StartEndDebug);
    const auto openDebugMenu = [this] {
        QMenu* menu = host->MainPanel()->Menu(TMenu::Debug);
        Q_EMIT menu->aboutToShow();
        QApplication::processEvents();
    };
    host->MainPanel()->Action(TMenuItem::NewProject)->trigger();
    QApplication::processEvents();
    TProjectStd* made = host->Services().CurrentProject();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->GetFileName(), m_sample) << "a new project was made";
    openDebugMenu();
    EXPECT_TRUE(startDebug->isEnabled());
    // Not made yet: the start would refuse it, and the hint says what to do first.
    EXPECT_EQ(startDebug->toolTip().toStdString(),
              "Start Debug loads the made program: make the project first (Tools > Make, F9)");
    made->SetModifiedFlag(false);

    ASSERT_TRUE(host->Services().Files().OpenProjectFile(m_setUp.SampleCopyWithDebugger(
        "Data/dadarev-studio/Projects/NoDebugger/NoDebugger.ks", "none")));
    QApplication::processEvents();
    openDebugMenu();
    EXPECT_FALSE(startDebug->isEnabled());
    EXPECT_EQ(startDebug->toolTip().toStdString(),
              "Start Debug needs a debugger: choose one in Options > Application Options "
              "(Ctrl+F12)");
}

// Records the raises of the editor and the inspector, in order.
class TRoadRaises final : public QObject {
public:
    TRoadRaises() { QApplication::instance()->installEventFilter(this); }
    ~TRoadRaises() override { QApplication::instance()->removeEventFilter(this); }
    TRoadRaises(const TRoadRaises&) = delete;
    TRoadRaises& operator=(const TRoadRaises&) = delete;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange && (watched == editor || watched == inspector)) {
            raised.push_back(watched);
        }
        return false;
    }
    std::vector<QObject*> raised;
    QObject* editor = nullptr;
    QObject* inspector = nullptr;
};

// With the editor over the inspector (as on a small screen), a single click on a bean in the
// project panel brings the inspector, showing that bean, over the editor; the focus stays in the
// panel. A click on one of the bean's events does not.
TEST_F(ProgramReadmeRoad, ASingleClickOnABeanRaisesTheInspector) {
    TProjectStd* project = host->Services().CurrentProject();
    ASSERT_NE(project, nullptr);
    TBean* timer = test::BeanOfName(*project, "PTmr1");
    TBean* serial = test::BeanOfName(*project, "Ser1");
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(serial, nullptr);
    TProjectTree& tree = Panel().TreeWidget()->Tree();
    ClickRow(*tree.FindNodeItem(timer), false);
    Press(Qt::Key_G, Qt::ControlModifier);
    TTreeItem* eventRow = nullptr;
    for (TTreeItem* item : tree.AllItems()) {
        eventRow = item->text == "OnInterrupt" ? item : eventRow;
    }
    ASSERT_NE(eventRow, nullptr);
    auto* inspector = dynamic_cast<TObjInspWin*>(host->InspectorWin());
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(inspector->isVisible());

    TRoadRaises raises;
    raises.inspector = inspector;
    ClickRow(*eventRow, true);
    TEditorWin* editor = SourceEditorWindow(host->SourceEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    raises.editor = editor;
    raises.raised.clear();
    ClickRow(*eventRow, false);
    EXPECT_EQ(raises.raised, std::vector<QObject*>{}) << "a click on an event raises nothing";

    raises.raised.clear();
    ClickRow(*tree.FindNodeItem(serial), false);
    ASSERT_FALSE(raises.raised.empty()) << "the click raised no window";
    EXPECT_EQ(raises.raised.back(), inspector);
    EXPECT_EQ(inspector->Presenter().InspectedNode(), serial);
    EXPECT_EQ(QApplication::focusWidget(), Panel().TreeWidget());
    test::ShootScreenIfAsked("road_6_click_raises_inspector.png");

    // The bean already shown: a click raises the inspector all the same.
    ClickRow(*eventRow, true);
    raises.raised.clear();
    ClickRow(*tree.FindNodeItem(serial), false);
    ASSERT_FALSE(raises.raised.empty()) << "the click raised no window";
    EXPECT_EQ(raises.raised.back(), inspector);

    // The CPU bean is a bean too.
    ClickRow(*eventRow, true);
    raises.raised.clear();
    ClickRow(*tree.FindNodeItem(project->TargetCpuBean()), false);
    ASSERT_FALSE(raises.raised.empty()) << "the click raised no window";
    EXPECT_EQ(raises.raised.back(), inspector);
    test::ShootScreenIfAsked("road_7_cpu_bean.png");
}

// Copy Project To with text typed into a module and not saved: the editor's files are saved
// before the copy is taken, so the copy and the project both hold the text the user sees.
TEST_F(ProgramReadmeRoad, CopyProjectToTakesTheEditorsUnsavedText) {
    TProjectStd* project = host->Services().CurrentProject();
    ASSERT_NE(project, nullptr);
    TProjectTree& tree = Panel().TreeWidget()->Tree();
    TBean* timer = test::BeanOfName(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    ClickRow(*tree.FindNodeItem(timer), false);
    Press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(host->Services().Files().SaveProject());
    TTreeItem* eventRow = nullptr;
    for (TTreeItem* item : tree.AllItems()) {
        eventRow = item->text == "OnInterrupt" ? item : eventRow;
    }
    ASSERT_NE(eventRow, nullptr);
    ClickRow(*eventRow, true);
    TEditorWin* editor = SourceEditorWindow(host->SourceEditor());
    ASSERT_NE(editor, nullptr);
    Activate(*editor->Control());
    ClickLineEnd(*editor->Control(), "called once every period");
    QTest::keyClicks(editor->Control(), QStringLiteral(" /* EDIT-X */"));
    const std::string events = project->Status().EventsDirAbs + "Events.c";
    ASSERT_EQ(ReadFileBytes(events).find("EDIT-X"), std::string::npos) << "not saved yet";

    const std::string copy = m_setUp.folder.File("Data/dadarev-studio/Projects/Spare2/Spare2.ks");
    MakeDirectories(ParentDirectory(copy));
    // The file dialog answered with the copy's name; Yes to each question (copy the modules).
    onModal = [&](QWidget& modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(&modal)) {
            test::ChooseInFileDialog(*dialog, copy);
            return;
        }
        for (QPushButton* button : modal.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("&Yes")) {
                button->click();
                return;
            }
        }
    };
    Panel().PopupMenu(TPanelMenu::Prj, QPoint(0, 0));
    ASSERT_NE(Panel().LastMenu(), nullptr);
    QAction* item = nullptr;
    for (QAction* candidate : Panel().LastMenu()->actions()) {
        item = candidate->text() == QStringLiteral("Copy Project To ...") ? candidate : item;
    }
    ASSERT_NE(item, nullptr);
    Panel().LastMenu()->close();
    item->trigger();
    QApplication::processEvents();
    onModal = nullptr;

    ASSERT_TRUE(FileExists(copy));
    EXPECT_EQ(host->Services().CurrentProject()->GetFileName(), m_sample) << "the project stays";
    EXPECT_NE(ReadFileBytes(events).find("EDIT-X"), std::string::npos);
    const std::string copied =
        m_setUp.folder.File("Data/dadarev-studio/Projects/Spare2/CODE/Events.c");
    ASSERT_TRUE(FileExists(copied));
    EXPECT_NE(ReadFileBytes(copied).find("EDIT-X"), std::string::npos)
        << "the copy holds the text the user sees";
    // Saved, the program ends without asking.
    Activate(*editor->Control());
    Press(Qt::Key_S, Qt::ControlModifier);
}

} // namespace
} // namespace ds
