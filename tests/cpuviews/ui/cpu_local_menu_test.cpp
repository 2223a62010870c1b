/*
 * Exercises the CPU window's local menu and the mouse handling of its package drawing and block
 * diagram, inside the running program with a sample project. A test may first write drawings or
 * manuals into the set-up's folder and drop the path cache, then opens the project in one of the
 * two views, sends mouse or context menu events and triggers menu actions directly. Effects are
 * read from the project's beans, the tree's focus, scroll bars, or windows that appear. Modal
 * windows block the action that opened them, so they are handled through the onModal hook, which
 * must be set before the trigger and cleared after it.
 */
#include "cpuviews/ui/cpu_panel_win.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/prph_usage_presenter.h"
#include "cpuviews/ui/block_diagram_widget.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/io_view_widget.h"
#include "cpuviews/ui/new_res_name_dlg.h"
#include "cpuviews/ui/prph_insp_win.h"
#include "cpuviews/ui/prph_structure_win.h"
#include "cpuviews/ui/prph_usage_widget.h"
#include "foundation/data_roots.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "projectui/i_prph_insp_window.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/ui/pdf_search_form.h"
#include "shell/ui/program_host.h"

#include "support/minimal_pdf.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace ds {
namespace {

// The sample project open in the program with the Target CPU window shown.
class CpuLocalMenuProgram : public ::testing::Test {
protected:
    // The maker is handed to the host before the windows are created, and the destructor releases
    // the windows before the members go.
    CpuLocalMenuProgram() {
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::CreateProgramWindows(host);
    }
    ~CpuLocalMenuProgram() override { test::ReleaseProgramWindows(host); }

    // Files a test wants the project to see must be written before this call. A failed load
    // returns null and shows no view, so callers check the result before touching the window.
    TProjectStd* Open(TMenuItem view) {
        TProjectStd* project = test::LoadSampleCopy(host, setUp);
        if (project != nullptr) {
            host.Automation()->onShowWindow(view, false);
            QApplication::processEvents();
        }
        return project;
    }
    TCpuPanelWin& Window() { return *CpuPanelWindow(host.CpuViews()); }
    TIOView& Drawing() { return Window().DrawingWidget().Drawing(); }
    // Requires the project's target CPU bean to be a TCpu, since the result of the cast is
    // dereferenced directly.
    TCpu& Cpu(TProjectStd& project) { return *dynamic_cast<TCpu*>(project.TargetCpuBean()); }
    // Searches by object name, so captions can change without touching the callers. A missing
    // entry records a failure and returns null; an ASSERT could not be used here because the
    // function returns a value.
    QAction* Entry(QMenu& menu, const char* name) {
        for (QAction* action : menu.actions()) {
            if (action->objectName() == QLatin1String(name)) {
                return action;
            }
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
    // Keeps the ampersands of the captions and lists hidden actions too, so a caption in the
    // result does not prove that the entry is visible.
    QStringList Captions(QMenu& menu) {
        QStringList captions;
        for (QAction* action : menu.actions()) {
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return captions;
    }
    // The screen point of a bar button's middle.
    QPoint ButtonPoint(std::string_view name) {
        // Zooms in on each call, so a point from an earlier call no longer fits the drawing after
        // a later one.
        Window().Command(TCpuCommand::ZoomIn)->trigger();
        QApplication::processEvents();
        (void)Window().DrawingWidget().Rendered();
        // The drawing was rendered just before this, so the bar's origin and button sizes belong
        // to the new zoom.
        const TResourceBar& bar = Drawing().Bar();
        int b = 0;
        // Buttons are numbered from 1, which leaves 0 free to mean not found. If a name occurred
        // twice, the last button would win.
        for (int i = 1; i <= Drawing().BarNumOfButtons(); ++i) {
            if (Drawing().GetBarButtonName(i) == name) {
                b = i;
            }
        }
        EXPECT_GT(b, 0) << name;
        // Buttons fill the grid row by row. With 3 columns, button 5 gives column (5 - 1) % 3 = 1
        // and row (5 - 1) / 3 = 1, both counted from 0. The max keeps a bar that reports 0 columns
        // from causing a division by zero.
        const int column = (b - 1) % std::max(1, bar.Columns());
        const int row = (b - 1) / std::max(1, bar.Columns());
        // Aims a third of the way across the button and halfway down. For a button 60 wide that is
        // 20 from its left edge, plus the one pixel added on return.
        const QPoint at(bar.GridOrigin().x + column * bar.ButtonWidth() + bar.ButtonWidth() / 3,
                        bar.GridOrigin().y + row * bar.ButtonHeight() + bar.ButtonHeight() / 2);
        return Window().DrawingWidget().mapToGlobal(at + QPoint(1, 1));
    }
    void Photograph(QWidget& widget, const char* name) {
        // Without DS_SCREENSHOT_DIR no picture is taken and the test runs the same otherwise.
        if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
            QApplication::processEvents();
            widget.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
    }

    // Sees each modal window before the set-up closes it.
    std::function<void(QWidget&)> onModal;
    // The hook calls onModal through this, so onModal is declared first and outlives it. The test
    // for an empty function is needed because calling an empty std::function throws. The host
    // comes after setUp because it is built from setUp.roots.
    test::TProgramTestSetUp setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
    }};
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

TEST_F(CpuLocalMenuProgram, AFreeTimersMenuAddsAPeriodicTimerOnIt) {
    TProjectStd* project = Open(TMenuItem::TargetCpuPackage);
    ASSERT_NE(project, nullptr);
    const QPoint at = ButtonPoint("TC2");
    // Takes a screen point, which is why ButtonPoint maps its result to global coordinates.
    Window().PopupLocalMenu(at);
    QMenu& menu = Window().LocalMenu();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(Entry(menu, "PrphStructMnu")->isEnabled());
    // The default action is the structure entry, the one a menu shows emphasised.
    EXPECT_EQ(menu.defaultAction(), Entry(menu, "PrphStructMnu"));
    EXPECT_TRUE(Entry(menu, "RenamePrphMnu")->isEnabled());
    EXPECT_TRUE(Entry(menu, "ShowPrphUsageMnu")->isEnabled());
    EXPECT_TRUE(Entry(menu, "SearchRelatedInfoInPDFdocMnu")->isVisible());
    QAction* addBean = Entry(menu, "AddBeanMnu");
    ASSERT_NE(addBean, nullptr);
    ASSERT_TRUE(addBean->isVisible());
    ASSERT_TRUE(addBean->isEnabled());
    QMenu* beans = addBean->menu();
    ASSERT_NE(beans, nullptr);
    // An exact match: a free timer is offered this one bean type and nothing else.
    EXPECT_EQ(Captions(*beans), QStringList{QStringLiteral("PeriodicTimer")});
    // Fixes the order of the entries and the place of the separators, written as "-".
    EXPECT_EQ(Captions(menu),
              (QStringList{"&Show Peripheral Structure", "&Rename Peripheral",
                           "Show Peripheral &Usage", "Show Peripheral &Initialization",
                           "Search Related Info in MCU PDF Documentation", "-",
                           "&Add Bean/Template", "-", "&Help on Target CPU Window"}));
    // The menu with its submenu open, as the user sees it.
    beans->popup(menu.mapToGlobal(menu.actionGeometry(addBean).topRight()));
    Photograph(menu, "cpu_local_menu");
    Photograph(*beans, "cpu_local_menu_add_bean");
    // Under a display server, the screen with the window and both menus.
    if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
        QApplication::processEvents();
        // The three rectangles can be united because frames and popup menus are top-level and all
        // use screen coordinates. The window's frame is included, and the window and both menus
        // fit into one picture.
        const QRect area =
            Window().frameGeometry().united(menu.geometry()).united(beans->geometry());
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QString::fromUtf8(folder) + "/cpu_local_menu_screen.png");
    }
    beans->hide();
    menu.hide();

    // The new bean takes the timer the menu was opened on.
    int state = 0;
    // No owner means that the timer is free. Checking this first shows that the owner found later
    // was put there by the menu action; state is merely filled in by the call and not examined.
    EXPECT_EQ(static_cast<const ICpuResources&>(Cpu(*project)).GetDeviceOwner("TC2", state),
              nullptr);
    // The old count is also the index the new bean will get: with 5 beans before, the new one is
    // GetBean(5).
    const int before = project->GetBeanCount();
    // The submenu's single action was checked above to be PeriodicTimer, so front() is that entry.
    beans->actions().front()->trigger();
    QApplication::processEvents();
    ASSERT_EQ(project->GetBeanCount(), before + 1);
    const TPrjNode* owner =
        static_cast<const ICpuResources&>(Cpu(*project)).GetDeviceOwner("TC2", state);
    ASSERT_NE(owner, nullptr);
    // Compares pointers, so the timer must belong to exactly the bean just added and not to
    // another of the same type.
    EXPECT_EQ(owner, project->GetBean(before));
    EXPECT_EQ(project->GetBean(before)->GetTypeName(), "PeriodicTimer");
}

TEST_F(CpuLocalMenuProgram, InitializationOpensThePeripheralInspectorOnTheTimer) {
    TProjectStd* project = Open(TMenuItem::TargetCpuPackage);
    ASSERT_NE(project, nullptr);
    Window().PopupLocalMenu(ButtonPoint("TC0"));
    QMenu& menu = Window().LocalMenu();
    QAction* init = Entry(menu, "ShowPrphInitMnu");
    ASSERT_TRUE(init->isVisible());
    ASSERT_TRUE(init->isEnabled());
    // Hiding the menu does not forget the device it was opened on: the entries triggered below
    // still act on TC0.
    menu.hide();
    init->trigger();
    QApplication::processEvents();
    // Asks for the inspector without creating it, so a null here means that the menu entry did not
    // open it.
    TPrphInspWin* inspector = PrphInspectorWindowIfMade(host.CpuViews());
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_EQ(inspector->Presenter().PeripheralName(), "TC0");
    // Usage brings the inspector forward on the timer's usage row; the structure opens the
    // timer's structure window.
    inspector->hide();
    // The inspector was hidden just before, so its being visible again must come from this entry.
    Entry(menu, "ShowPrphUsageMnu")->trigger();
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_EQ(inspector->Presenter().Mode(), 1);
    EXPECT_EQ(inspector->Usage().Presenter().SelectedTab(), TPrphUsagePresenter::TimersTab);
    QString structure;
    // The title is copied inside the hook, while the window still exists; after the trigger
    // returns the window may be gone. The cast lets other modal windows pass unnoticed.
    onModal = [&](QWidget& modal) {
        if (auto* window = qobject_cast<TPrphStructureWin*>(&modal)) {
            structure = window->windowTitle();
        }
    };
    Entry(menu, "PrphStructMnu")->trigger();
    // The hook holds a reference to the local structure and the fixture outlives the test body, so
    // it is cleared as soon as the window has been seen.
    onModal = {};
    EXPECT_EQ(structure, QStringLiteral("Structure of TC0"));

    // Ctrl and a click on the serial channel's icon select its bean; a right click there opens
    // the bean's menu instead of the window's.
    const QPoint icon = Window().DrawingWidget().mapFromGlobal(ButtonPoint("USART0"));
    // ButtonPoint aims a third of the way across, but the icon sits at the button's left edge. So
    // just its y is reused, and the column is worked out again by the same rule to get an x 3
    // pixels inside the button.
    const TResourceBar& bar = Drawing().Bar();
    int column = 0;
    for (int b = 1; b <= Drawing().BarNumOfButtons(); ++b) {
        if (Drawing().GetBarButtonName(b) == "USART0") {
            column = (b - 1) % std::max(1, bar.Columns());
        }
    }
    const QPoint iconAt(bar.GridOrigin().x + column * bar.ButtonWidth() + 3, icon.y());
    IProjectTree* tree = ProjectTreeOf(&project->Status());
    ASSERT_NE(tree, nullptr);
    (void)tree->SelectNode(*project->TargetCpuBean());
    // The CPU bean was focused just before, so finding Ser1 focused afterwards proves that this
    // click moved the focus.
    QTest::mouseClick(&Window().DrawingWidget(), Qt::LeftButton, Qt::ControlModifier, iconAt);
    ASSERT_NE(tree->FocusedNode(), nullptr);
    EXPECT_EQ(tree->FocusedNode()->GetDisplayName().rfind("Ser1", 0), 0U);
    // Press, context menu event and release are sent one by one, in the order of a real right
    // click. The press is what selects the bean, and the context event after it must not open the
    // window's menu.
    QTest::mousePress(&Window().DrawingWidget(), Qt::RightButton, {}, iconAt);
    QContextMenuEvent onIcon(QContextMenuEvent::Mouse, iconAt,
                             Window().DrawingWidget().mapToGlobal(iconAt));
    QApplication::sendEvent(&Window().DrawingWidget(), &onIcon);
    QTest::mouseRelease(&Window().DrawingWidget(), Qt::RightButton, {}, iconAt);
    EXPECT_FALSE(menu.isVisible());

    // Over empty space nothing but help is offered; the drawing hands the event to the window.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3),
                            Window().DrawingWidget().mapToGlobal(QPoint(3, 3)));
    // The menu opens here although the context event over the icon just before was swallowed, so
    // that suppression does not carry over to the next click.
    QApplication::sendEvent(&Window().DrawingWidget(), &event);
    QApplication::processEvents();
    EXPECT_TRUE(menu.isVisible());
    // Entries that need a device are either greyed or hidden: structure, rename and usage stay in
    // view but disabled, while adding a bean and the manual search disappear.
    EXPECT_FALSE(Entry(menu, "PrphStructMnu")->isEnabled());
    EXPECT_FALSE(Entry(menu, "RenamePrphMnu")->isEnabled());
    EXPECT_FALSE(Entry(menu, "ShowPrphUsageMnu")->isEnabled());
    EXPECT_FALSE(Entry(menu, "AddBeanMnu")->isVisible());
    EXPECT_FALSE(Entry(menu, "SearchRelatedInfoInPDFdocMnu")->isVisible());
    menu.hide();
}

TEST_F(CpuLocalMenuProgram, DiagramClicksSelectTheOwnerOrOpenTheMenu) {
    TProjectStd* project = Open(TMenuItem::TargetCpuBlockDiagram);
    ASSERT_NE(project, nullptr);
    // The reference to the presenter stays usable through the rename below, whereas references to
    // its elements do not survive a rebuild.
    const TBlockDiagramPresenter& diagram = Window().Presenter().BlockDiagram();
    ASSERT_TRUE(diagram.Built());
    TBlockDiagramWidget& widget = Window().DiagramWidget();
    // Looks the element up anew at each call, so the point is right even after a rebuild. The
    // point lies 2 pixels inside the top left corner, and an unknown name makes at() throw.
    const auto point = [&](std::string_view name) {
        const auto& e =
            diagram.Diagram().elements.at(static_cast<std::size_t>(diagram.Diagram().Find(name)));
        return QPoint(e.left + 2, e.top + 2);
    };
    // Sends the press without a release, which is enough because the widget acts on the press.
    const auto press = [&](QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers keys) {
        QMouseEvent event(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), button, button,
                          keys);
        QApplication::sendEvent(&widget, &event);
        QApplication::processEvents();
    };
    // A right click on a used bean position selects its bean and leaves the menu closed.
    press(point("C_USART0Bean"), Qt::RightButton, Qt::NoModifier);
    IProjectTree* tree = ProjectTreeOf(&project->Status());
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->FocusedNode(), nullptr);
    EXPECT_EQ(tree->FocusedNode()->GetDisplayName().rfind("Ser1", 0), 0U);
    // Ctrl with the left button selects the timer's bean the same way.
    press(point("C_TC0Bean"), Qt::LeftButton, Qt::ControlModifier);
    // Ser1 was focused by the click before, so this shows that the focus left it; the name of the
    // bean now focused is not checked.
    EXPECT_NE(tree->FocusedNode()->GetDisplayName().rfind("Ser1", 0), 0U);

    // The context menu stays closed after a press that selected a bean.
    QMenu& menu = Window().LocalMenu();
    // A press sent by hand brings no context menu event with it, so that event is sent separately,
    // after the press.
    const auto contextMenu = [&](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
        QApplication::sendEvent(&widget, &event);
        QApplication::processEvents();
    };
    // The order matters: the press finds the owning bean and decides whether the context event
    // that follows may open the menu.
    press(point("C_USART0Bean"), Qt::RightButton, Qt::NoModifier);
    contextMenu(point("C_USART0Bean"));
    EXPECT_FALSE(menu.isVisible());

    // The free timer's bean position opens the menu that offers a timer bean.
    press(point("C_TC2Bean"), Qt::RightButton, Qt::NoModifier);
    contextMenu(point("C_TC2Bean"));
    EXPECT_TRUE(menu.isVisible());
    // The menu's presenter remembers the devices it was opened for, and the entries act on these.
    // The bean position C_TC2Bean has been translated into its device TC2.
    EXPECT_EQ(Window().Presenter().Menu().SelectedPrphs(), std::vector<std::string>{"TC2"});
    QAction* addBean = Entry(menu, "AddBeanMnu");
    ASSERT_TRUE(addBean->isVisible());
    EXPECT_EQ(Captions(*addBean->menu()), QStringList{QStringLiteral("PeriodicTimer")});
    Photograph(menu, "block_diagram_local_menu");
    menu.hide();

    // The rename runs the project's dialog and rebuilds the diagram with the new name.
    onModal = [](QWidget& modal) {
        // Other modal windows are left alone. Accepting the dialog ends its modal loop, so the
        // trigger below returns with the rename done.
        if (auto* dialog = qobject_cast<TNewResNameDlg*>(&modal)) {
            dialog->NewName().setText(QStringLiteral("Ticker"));
            dialog->accept();
        }
    };
    QAction* rename = Entry(menu, "RenamePrphMnu");
    ASSERT_TRUE(rename->isEnabled());
    // Acts on TC2, the device the menu was last opened on, although the menu is already hidden.
    // The call blocks until the hook has accepted the dialog.
    rename->trigger();
    onModal = {};
    EXPECT_TRUE(Cpu(*project).IsDevice("Ticker"));
    ASSERT_TRUE(diagram.Built());
    ASSERT_EQ(diagram.Diagram().error, "");
    // The element is fetched again because the diagram was rebuilt. It keeps its own name
    // C_TC2Bean; the new device name shows up in its list of devices.
    const auto& bean = diagram.Diagram().elements.at(
        static_cast<std::size_t>(diagram.Diagram().Find("C_TC2Bean")));
    EXPECT_EQ(bean.devices, std::vector<std::string>{"Ticker"});
}

// A drawing without bean positions and one variant of it.
TEST_F(CpuLocalMenuProgram, WithoutBeanPositionsClicksListMembersAndSwitchTheDrawing) {
    // An entry with v="TC0" becomes the element I_TC0. No entry here makes a C_ element, so clicks
    // have no bean positions to hit.
    const std::string plain = "<blockdiagram>\n"
                              "<i v=\"TC0\" i=\"timer\" x=\"40\" y=\"50\" g=\"timers\"/>\n"
                              "<i v=\"USART0\" i=\"serial\" x=\"40\" y=\"300\"/>\n"
                              "<i v=\"PORTB\" i=\"port\" x=\"460\" y=\"40\"/>\n"
                              "</blockdiagram>\n";
    setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/Davez_BlockDiagram.xml", plain);
    // The text after BlockDiagram in the file name is the variant: this file gives "Big", and the
    // file without a suffix gives the default drawing, whose variant is the empty string.
    setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/Davez_BlockDiagramBig.xml",
                       "<blockdiagram>\n"
                       "<i v=\"TC0\" i=\"timer\" x=\"900\" y=\"700\" w=\"300\" h=\"200\"/>\n"
                       "</blockdiagram>\n");
    // Drops remembered lookups after the files are written and before the project is opened, so
    // the new drawings are found.
    InvalidatePathCache();
    TProjectStd* project = Open(TMenuItem::TargetCpuBlockDiagram);
    ASSERT_NE(project, nullptr);
    TBlockDiagramPresenter& diagram = Window().Presenter().BlockDiagram();
    ASSERT_EQ(diagram.Diagram().error, "");
    ASSERT_FALSE(diagram.Diagram().beanPositionsPresent);
    TBlockDiagramWidget& widget = Window().DiagramWidget();
    const auto doubleClick = [&](std::string_view name) {
        const int index = diagram.Diagram().Find(name);
        EXPECT_GE(index, 0) << name;
        const auto& e = diagram.Diagram().elements.at(static_cast<std::size_t>(index));
        const QPoint at(e.left + 2, e.top + 2);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, widget.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
        QApplication::processEvents();
    };
    // A right click on the port lists its pins, each with its own copy of the menu.
    {
        // The press goes to the port's picture itself, the drawing having no bean position that
        // could stand for a single owner.
        const auto& port = diagram.Diagram().elements.at(
            static_cast<std::size_t>(diagram.Diagram().Find("I_PORTB")));
        const QPoint at(port.left + 2, port.top + 2);
        QMouseEvent event(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
        QApplication::processEvents();
        // The same popup later lists the drawings, so it is hidden before the next use.
        QMenu& members = Window().MoreDevicesPopup();
        EXPECT_TRUE(members.isVisible());
        const QStringList names = Captions(members);
        // PORTB has eight pins, so eight entries are expected, beginning with PB0.
        ASSERT_EQ(names.size(), 8);
        EXPECT_EQ(names.front(), QStringLiteral("PB0"));
        QMenu* first = members.actions().front()->menu();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Captions(*first).front(), QStringLiteral("&Show Peripheral Structure"));
        // All eight pins count as selected, while the submenus let the user act on one of them.
        EXPECT_EQ(Window().Presenter().Menu().SelectedPrphs().size(), 8U);
        members.hide();
    }
    // The right button on empty space, or on the tool bar, offers the drawings.
    const auto chooseSkin = [&](QWidget& where, QPoint at, const QString& skin) {
        // The target widget is a parameter because the diagram and the tool bar must both react to
        // the right button.
        QMouseEvent event(QEvent::MouseButtonPress, at, where.mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(&where, &event);
        QApplication::processEvents();
        QMenu& skins = Window().MoreDevicesPopup();
        EXPECT_TRUE(skins.isVisible());
        // Both drawings are listed whichever is shown, in the same order, with the unnamed variant
        // called Default.
        EXPECT_EQ(Captions(skins), (QStringList{"Skin: Default", "Skin: Big"}));
        for (QAction* action : skins.actions()) {
            if (action->text() == skin) {
                skins.hide();
                action->trigger();
            }
        }
        QApplication::processEvents();
    };
    // The point (2, 2) lies outside all pictures, which begin at x 40 and y 40 in this file; on a
    // picture the popup would list devices instead.
    chooseSkin(widget, QPoint(2, 2), QStringLiteral("Skin: Big"));
    EXPECT_EQ(diagram.SkinVariant(), "Big");
    auto* bar = Window().findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    chooseSkin(*bar, QPoint(2, bar->height() - 2), QStringLiteral("Skin: Default"));
    EXPECT_EQ(diagram.SkinVariant(), "");

    // With two drawings a double click goes to the other one, so the second double click further
    // down returns to the default.
    doubleClick("I_TC0");
    EXPECT_EQ(diagram.SkinVariant(), "Big");
    // Find gives -1 for a missing element. The big drawing holds TC0 alone, so this confirms that
    // the elements themselves were replaced, not just the variant's name.
    ASSERT_EQ(diagram.Diagram().Find("I_USART0"), -1);
    // The timer's picture of the variant is scrolled into the middle.
    auto* scroll = Window().findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const auto& timer =
        diagram.Diagram().elements.at(static_cast<std::size_t>(diagram.Diagram().Find("I_TC0")));
    // Puts the picture's middle at the viewport's middle: with left 900, width 300 and a viewport
    // 800 wide, 900 + 150 - 400 = 650. A scroll bar clamps its value, hence the min with the
    // maximum when the picture lies too near the right edge.
    EXPECT_EQ(scroll->horizontalScrollBar()->value(),
              std::min(scroll->horizontalScrollBar()->maximum(),
                       timer.left + timer.width / 2 - scroll->viewport()->width() / 2));
    doubleClick("I_TC0");
    EXPECT_EQ(diagram.SkinVariant(), "");
    EXPECT_GE(diagram.Diagram().Find("I_USART0"), 0);
}

// The drawing switched by a double click is scrolled to the clicked device's picture; a device
// without one is looked for through its visible members or cooperating devices, as deep as it
// takes: here the vector leads to the compare output, and that to its pin.
TEST_F(CpuLocalMenuProgram, ASwitchedDrawingCentresOnTheDevicesNearestPicture) {
    // Both drawings need both scroll bars, so the client area keeps its size at the switch.
    const std::string corner = "<i v=\"PORTD\" i=\"port\" x=\"1900\" y=\"1500\" w=\"40\" "
                               "h=\"40\"/>\n";
    // The default drawing offers the interrupt vector to click on; the big one below has no
    // picture for it, which forces the search through related devices to PB3.
    setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/Davez_BlockDiagram.xml",
                       "<blockdiagram>\n"
                       "<i v=\"TIMER2_COMPA_vect\" i=\"timer\" x=\"40\" y=\"50\"/>\n" +
                           corner + "</blockdiagram>\n");
    // PORTC at the top left is no related device. Centring on it would leave both scroll bars at
    // 0, so a wrong choice cannot pass for the right one.
    setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/Davez_BlockDiagramBig.xml",
                       "<blockdiagram>\n"
                       "<i v=\"PORTC\" i=\"port\" x=\"0\" y=\"0\" w=\"40\" h=\"40\"/>\n"
                       "<i v=\"PB3\" i=\"port\" x=\"900\" y=\"700\" w=\"300\" h=\"200\"/>\n" +
                           corner + "</blockdiagram>\n");
    // Must come after both files are written and before the project is opened.
    InvalidatePathCache();
    ASSERT_NE(Open(TMenuItem::TargetCpuBlockDiagram), nullptr);
    TBlockDiagramPresenter& diagram = Window().Presenter().BlockDiagram();
    ASSERT_EQ(diagram.Diagram().error, "");
    TBlockDiagramWidget& widget = Window().DiagramWidget();
    const auto doubleClick = [&](std::string_view name) {
        const int index = diagram.Diagram().Find(name);
        // A failed ASSERT leaves just this lambda, not the test, so the checks after each call
        // still run.
        ASSERT_GE(index, 0) << name;
        const auto& e = diagram.Diagram().elements.at(static_cast<std::size_t>(index));
        const QPoint at(e.left + 2, e.top + 2);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, widget.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
        QApplication::processEvents();
    };
    doubleClick("I_TIMER2_COMPA_vect");
    ASSERT_EQ(diagram.SkinVariant(), "Big");
    auto* scroll = Window().findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Taken after the switch, because the elements of the first drawing are gone by then.
    const auto& pin =
        diagram.Diagram().elements.at(static_cast<std::size_t>(diagram.Diagram().Find("I_PB3")));
    const QSize client = scroll->viewport()->size();
    // With left 900, Right() 1200 and a client width of 800 the value is (900 + 1200 - 800) / 2 =
    // 650. No limit by the maximum is needed, as the port drawn at 1900 by 1500 leaves room to
    // scroll further.
    EXPECT_EQ(scroll->horizontalScrollBar()->value(),
              (pin.left + pin.Right() - client.width()) / 2);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), (pin.top + pin.Bottom() - client.height()) / 2);
    // The pin and its compare output are each other's only cooperating device, and the
    // default drawing shows neither: the search ends.
    doubleClick("I_PB3");
    // Reaching this line already shows that the search does not circle between the two devices.
    // The drawing is switched even when there is no picture to centre on.
    EXPECT_EQ(diagram.SkinVariant(), "");
}

// Two pin beans on one port: a context click on the port's bean position offers both beans,
// a plain click selects neither.
TEST_F(CpuLocalMenuProgram, APortOfTwoBeansListsThemOnAContextClick) {
    TProjectStd* project = Open(TMenuItem::TargetCpuBlockDiagram);
    ASSERT_NE(project, nullptr);
    std::vector<std::string> beans;
    TBean* last = nullptr;
    // The two pins lie on the same port, so PORTB ends up with two owners and no single bean to
    // select.
    for (const char* pin : {"PB4", "PB5"}) {
        auto* bean = dynamic_cast<TBean*>(project->AddBean("DigitalPin", "", true, false, false));
        ASSERT_NE(bean, nullptr);
        // The pin is assigned before GetDeviceName is read, so the name kept for the later
        // comparison belongs to the finished setting.
        bean->PropertyList()->FindItemBySymbol("Bit")->setText(pin);
        beans.push_back(bean->GetDeviceName());
        last = bean;
    }
    // The beans were changed directly through the project, so the refresh is what brings the usage
    // and the diagram up to date before they are checked.
    project->RefreshAfterChange(false);
    QApplication::processEvents();
    ASSERT_EQ(Cpu(*project).GetDeviceUsageState("PORTB"), 6);
    const TBlockDiagramPresenter& diagram = Window().Presenter().BlockDiagram();
    ASSERT_TRUE(diagram.Built());
    TBlockDiagramWidget& widget = Window().DiagramWidget();
    // Fetched after the refresh, since an element taken earlier could belong to a diagram that has
    // been replaced.
    const auto& position = diagram.Diagram().elements.at(
        static_cast<std::size_t>(diagram.Diagram().Find("C_PORTBBean")));
    // The same number as the port's usage state checked above: the position shows the image that
    // goes with that state.
    EXPECT_EQ(position.beanImage, 6);
    const QPoint at(position.left + 2, position.top + 2);
    const auto press = [&](Qt::MouseButton button, Qt::KeyboardModifiers keys) {
        QMouseEvent event(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), button, button,
                          keys);
        QApplication::sendEvent(&widget, &event);
        QApplication::processEvents();
    };
    IProjectTree* tree = ProjectTreeOf(&project->Status());
    ASSERT_NE(tree, nullptr);
    (void)tree->SelectNode(*project->TargetCpuBean());
    press(Qt::LeftButton, Qt::NoModifier);
    ASSERT_NE(tree->FocusedNode(), nullptr);
    // The CPU bean was focused on purpose before the press, so an unchanged focus shows that the
    // plain click selected neither pin bean.
    EXPECT_EQ(tree->FocusedNode(), project->TargetCpuBean());
    QMenu& chooser = Window().MoreDevicesPopup();
    EXPECT_FALSE(chooser.isVisible());

    // Ctrl with the left button counts as a context click. On a position with one owner it selects
    // that bean at once; with two owners it opens the chooser.
    press(Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(chooser.isVisible());
    const QStringList captions = Captions(chooser);
    for (const std::string& bean : beans) {
        // Checks for presence only, so the chooser may hold further entries and list the beans in
        // either order.
        EXPECT_TRUE(captions.contains(QString::fromStdString("Bean: " + bean))) << bean;
    }
    Photograph(chooser, "block_diagram_bean_chooser");
    chooser.hide();
    // Hiding the popup keeps its actions, so the choice can still be triggered. The bean added
    // last is picked by its caption.
    for (QAction* action : chooser.actions()) {
        if (action->text() == QString::fromStdString("Bean: " + beans.back())) {
            action->trigger();
            break;
        }
    }
    ASSERT_NE(tree->FocusedNode(), nullptr);
    // Compares the node itself, so a bean with a similar name would not pass.
    EXPECT_EQ(tree->FocusedNode(), last);
}

// With a manual named for one timer, the menu's PDF entry is enabled on that timer only and

// The manual search window shown, none when no search window is shown.
TPDFSearchForm* ShownPdfSearchForm() {
    // The list of top-level widgets includes hidden ones, so a search window that was closed but
    // not destroyed is passed over. If several were visible, the last in the list would be
    // returned.
    TPDFSearchForm* form = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* search = dynamic_cast<TPDFSearchForm*>(top); search && search->isVisible()) {
            form = search;
        }
    }
    return form;
}

// opens the manual's search.
TEST_F(CpuLocalMenuProgram, ThePdfEntrySearchesTheManualForThePeripheral) {
    // The manual's text is extracted by an external tool. Where it is not installed the test is
    // reported as skipped, not failed.
    if (!FileExists("/usr/bin/pdftotext")) {
        GTEST_SKIP() << "pdftotext is missing";
    }
    setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/manual.pdf",
                       test::MinimalPdf({"Contents", "Serial channel", "Timer TC2"}));
    // The file maps a device name to its manual. The path uses backslashes and counts from the
    // folder that contains CPUs, where the manual was just written.
    setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/Davez_PDFsrchPrphs.cfg",
                       "[PDFsearchPeripherals]\nTC2=CPUs\\Davez\\manual.pdf\n");
    InvalidatePathCache();
    TProjectStd* project = Open(TMenuItem::TargetCpuPackage);
    ASSERT_NE(project, nullptr);
    Window().PopupLocalMenu(ButtonPoint("TC0"));
    QMenu& menu = Window().LocalMenu();
    QAction* pdf = Entry(menu, "SearchRelatedInfoInPDFdocMnu");
    EXPECT_TRUE(pdf->isVisible());
    // The entry stays visible for a timer without a manual and is merely disabled; over empty
    // space it is hidden.
    EXPECT_FALSE(pdf->isEnabled()) << "no manual names TC0";
    menu.hide();
    Window().PopupLocalMenu(ButtonPoint("TC2"));
    // The entry is fetched again after the second popup, so the test does not depend on the action
    // from the first one still being in the menu.
    pdf = Entry(menu, "SearchRelatedInfoInPDFdocMnu");
    ASSERT_TRUE(pdf->isVisible());
    ASSERT_TRUE(pdf->isEnabled());
    menu.hide();
    pdf->trigger();
    QApplication::processEvents();
    // The search window is not modal: the trigger returns while it stays open, so it is looked for
    // among the top-level windows and not in onModal.
    TPDFSearchForm* form = ShownPdfSearchForm();
    ASSERT_NE(form, nullptr);
    // The title carries the file name without its folders.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("PDF Search - manual.pdf"));
}

// The search window opened from a timer offers the chip's modules and ports with the CPU's
// manual, the timer chosen.
TEST_F(CpuLocalMenuProgram, ThePdfSearchListsTheChipsPeripherals) {
    if (!FileExists("/usr/bin/pdftotext")) {
        GTEST_SKIP() << "pdftotext is missing";
    }
    setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/manual.pdf",
                       test::MinimalPdf({"Contents", "Timer TC2", "Port PORTB"}));
    // Besides TC2 the key Cpu names the same manual, so peripherals without a line of their own
    // can be offered with the CPU's manual.
    setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/Davez_PDFsrchPrphs.cfg",
                       "[PDFsearchPeripherals]\nTC2=CPUs\\Davez\\manual.pdf\n"
                       "Cpu=CPUs\\Davez\\manual.pdf\n");
    InvalidatePathCache();
    ASSERT_NE(Open(TMenuItem::TargetCpuPackage), nullptr);
    Window().PopupLocalMenu(ButtonPoint("TC2"));
    QMenu& menu = Window().LocalMenu();
    QAction* pdf = Entry(menu, "SearchRelatedInfoInPDFdocMnu");
    ASSERT_TRUE(pdf->isEnabled());
    menu.hide();
    pdf->trigger();
    QApplication::processEvents();
    TPDFSearchForm* form = ShownPdfSearchForm();
    ASSERT_NE(form, nullptr);
    QStringList offered;
    // Reads the entries in the order of the list, since the comparison below depends on it.
    for (int i = 0; i < form->SearchText()->count(); ++i) {
        offered << form->SearchText()->itemText(i);
    }
    // The timers' compare and capture channels come first, then the whole modules, then the ports.
    // TC2 stands before TC1 in both the channels and the timers, so the list is not sorted by
    // name.
    EXPECT_EQ(offered, (QStringList{"TC0_OCA", "TC0_OCB", "TC2_OCA", "TC2_OCB", "TC1_OCA",
                                    "TC1_OCB", "TC1_IC", "TC0", "TC2", "TC1", "USART0", "ADC",
                                    "PORTB", "PORTC", "PORTD"}));
    // TC2 is the device the menu was opened on; it is not the first entry, so a list left at its
    // start would fail here.
    EXPECT_EQ(form->SearchText()->currentText(), QStringLiteral("TC2"));
}

} // namespace
} // namespace ds
