/*
 * Opens the CPU views from the main menu or the project panel of a running program and checks
 * their contents, placement, commands and effect on the project. Each test loads a copy of the
 * sample project first, with a recording fixture as its CPU where it must look inside the bean. It
 * then shows a window, lets the event loop run and looks the window up again through its program
 * object, since a closed window is reported as null. Modal dialogs reach a test through onModal.
 * Recording shells and progress views replace the program's own where calls have to be counted.
 */
#include "cpuviews/ui/memory_map_win.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/cpu_browsers_program.h"
#include "cpuviews/ui/cpu_panel_win.h"
#include "cpuviews/ui/cpu_params_win.h"
#include "cpuviews/ui/cpu_structure_program.h"
#include "cpuviews/ui/cpu_structure_win.h"
#include "cpuviews/ui/cpu_variants_win.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/mem_map_view.h"
#include "cpuviews/ui/memory_map_program.h"
#include "cpuviews/ui/prph_insp_win.h"
#include "cpuviews/ui/res_meter_win.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "project/i_cpu_views.h"
#include "project/project_std.h"
#include "projectui/i_prph_insp_window.h"
#include "projectui/project_tree.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/desktop_file.h"
#include "shell/procent_win_presenter.h"
#include "shell/shell_services.h"
#include "shell/ui/program_host.h"

#include "support/recording_shell.h"
#include "support/two_space_cpu.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// The program with the sample project open; withFixture makes its CPU the two-space fixture.
class CpuBrowserWindows : public ::testing::Test {
protected:
    CpuBrowserWindows() {
        // The maker is in place before any window is created, so window creation already finds the
        // CPU views it may ask for.
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::CreateProgramWindows(host);
    }
    ~CpuBrowserWindows() override { test::ReleaseProgramWindows(host); }

    TProjectStd* OpenSample(bool withFixture) {
        if (withFixture) {
            // Registration has to precede the loading below, because the project's CPU bean is
            // made by the registered factory while the project loads.
            RegisterCpuBeanFactory(FindCpuModelIndex("Davez"),
                                   [](int row, bool, TKS_Sts* owner) -> std::unique_ptr<TComp> {
                                       return TCPUUniversal::Create<test::TTwoSpaceCpu>(row, owner);
                                   });
        }
        return test::LoadSampleCopy(host, setUp);
    }
    test::TTwoSpaceCpu* Fixture(TProjectStd& project) {
        // Gives null when the project was opened without the fixture, so tests that need its
        // records assert the result first.
        return dynamic_cast<test::TTwoSpaceCpu*>(project.TargetCpuBean());
    }
    TMemoryMapWin* MapWindow() { return MemoryMapProgram(host.CpuViews())->Window(); }
    TCpuStructureWin* StructureWindow() { return CpuStructureProgram(host.CpuViews())->Window(); }
    // Runs the project panel's CPU menu command of the caption on the CPU node (the target
    // CPU's when none is given).
    bool RunPanelCommand(const QString& caption, TComp* cpu = nullptr) {
        // Returns false when there is no project panel or no command has exactly this caption, "&"
        // included, so callers assert the result.
        auto* panel = host.MainPanel()->findChild<TProjectPanel*>();
        if (panel == nullptr) {
            return false;
        }
        TProjectTree& tree = panel->App().Form().Tree();
        // The focused node decides which CPU the command works on; focusing after the menu has
        // popped up would be too late.
        tree.SetFocusedItem(tree.FindNodeItem(
            cpu != nullptr ? cpu : host.Services().CurrentProject()->TargetCpuBean()));
        panel->PopupMenu(TPanelMenu::Cpu, QPoint(10, 10));
        for (QAction* action : panel->LastMenu()->actions()) {
            if (action->text() == caption) {
                action->trigger();
                // Lets a window opened by the command show itself before the caller looks it up.
                QApplication::processEvents();
                return true;
            }
        }
        return false;
    }
    void Photograph(QWidget& window, const char* name) {
        // Without the environment variable nothing is saved. The folder has to exist already, as
        // QPixmap::save creates none, and a failed save does not fail the test.
        if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
            QApplication::processEvents();
            window.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
    }
    static QPoint Centre(const TMemoryRect& rect) {
        // Integer midpoint: edges 10 and 21 give 15, which lies inside the rectangle.
        return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
    }

    // Tests store lambdas here that refer to their own locals, so each of them empties the hook
    // again once the dialog has gone.
    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
    }};
    // Built last, from setUp.roots, and therefore destroyed before the set-up it depends on.
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// Follows one map window from the menu command to its closing. The steps build on each other:
// painting comes before the hit tests, and the mode switched near the end is what the desktop text
// is then checked for.
TEST_F(CpuBrowserWindows, MemoryMapShowsTheFixturesTwoSpacesAndOpensAnItem) {
    TProjectStd* project = OpenSample(true);
    ASSERT_NE(project, nullptr);
    test::TTwoSpaceCpu* cpu = Fixture(*project);
    ASSERT_NE(cpu, nullptr);
    ASSERT_EQ(MapWindow(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::MemoryMap, false);
    QApplication::processEvents();
    TMemoryMapWin* window = MapWindow();
    ASSERT_NE(window, nullptr);
    window->resize(420, 520);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "Memory Map [ATmega328P] 8bit access");
    EXPECT_TRUE(window->SecondView().isVisible());
    // repaint() paints at once instead of posting an event, so both views have been drawn at the
    // new size before a drawing rectangle is read.
    window->FirstView().repaint();
    window->SecondView().repaint();
    Photograph(*window, "memory_map_two_spaces");

    // The used piece of the RAM opens its item.
    const TMemoryDef& ram = window->Presenter().First().Map()[1];
    // Entry 1 of the first space is the RAM, and a single used piece lies in it; the assertion
    // guards the index used next.
    ASSERT_EQ(ram.SubAreas.size(), 1U);
    const QPoint at = Centre(ram.SubAreas[0].DrawRect);
    const std::string hint = window->FirstView().HintAt(at.x(), at.y());
    // rfind with position 0 tests for a prefix, so whatever the hint says after the start address
    // 0x0200 is left open.
    EXPECT_EQ(hint.rfind("Memory RAM from 0x0100 to 0x10FF\r\nUsed as Memory RAM from 0x0200", 0),
              0U)
        << hint;
    // The menu is prepared for the point first, because the enabled state of its actions depends
    // on what lies there.
    window->PrepareMenu(at);
    ASSERT_TRUE(window->editUsageAction->isEnabled());
    window->editUsageAction->trigger();
    ASSERT_EQ(cpu->shownUsers.size(), 1U);
    // 0x200 is the start of the used piece, the same address the hint gave, so the command reached
    // the item under the point.
    EXPECT_EQ(cpu->shownUsers[0].first, 0x200);

    // Summary in a message box.
    QString summary;
    // Collects the text of every label in the message box, so the check does not depend on which
    // label carries the summary.
    onModal = [&summary](QWidget& modal) {
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            summary += label->text();
        }
    };
    window->PrepareMenu(at);
    ASSERT_TRUE(window->summaryAction->isEnabled());
    window->summaryAction->trigger();
    onModal = {};
    EXPECT_TRUE(summary.contains(QStringLiteral("Memory usage - SUMMARY:")))
        << summary.toStdString();
    // The RAM from 0x0100 to 0x10FF is 0x1000, or 4096, bytes; 1024 used bytes make the 25%.
    EXPECT_TRUE(summary.contains(QStringLiteral("- DATA: 1024B of 4096B used (e.g. 25%)")))
        << summary.toStdString();

    // "Only Memories" drops the I/O and external areas of the first space.
    window->onlyMemoriesAction->trigger();
    EXPECT_TRUE(MemoryMapProgram(host.CpuViews())->Settings().onlyMemories);
    // One area is left, the RAM, so code that indexed the map before the switch must not reuse its
    // indices.
    EXPECT_EQ(window->Presenter().First().Map().size(), 1U);
    window->FirstView().repaint();
    Photograph(*window, "memory_map_only_memories");

    // The desktop keeps the open window and its mode.
    TDesktopContext context;
    const TLines lines = host.Services().Desktop().Build(context, false);
    const auto section = std::find(lines.begin(), lines.end(), "[MemoryMap]");
    // An assertion, not an expectation: the lines below are reached by stepping on from this
    // iterator, which must not be the end.
    ASSERT_NE(section, lines.end());
    // The offsets count from the section header, so the order of the keys is checked along with
    // their values.
    EXPECT_EQ(*(section + 2), "DisplayOnlyMemories=Yes");
    EXPECT_EQ(*(section + 3), "WindowVisible=Yes");
    window->close();
    QApplication::processEvents();
    EXPECT_EQ(MapWindow(), nullptr);
}

// Opens the same window in two ways, from the panel and from the Debug menu, and then follows the
// Debug item's enabled state once the project is gone.
TEST_F(CpuBrowserWindows, ProjectPanelAndDebugMenuOpenTheMemoryMap) {
    TProjectStd* project = OpenSample(false);
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(RunPanelCommand(QStringLiteral("View Memory Map")));
    ASSERT_NE(MapWindow(), nullptr);
    EXPECT_TRUE(MapWindow()->isVisible());
    // The sample chip's database gives its code and data spaces and their areas.
    EXPECT_EQ(MapWindow()->windowTitle().toStdString(), "Memory Map [ATmega328P] 8bit access");
    // Writes an area as short name, start and size in decimal: the RAM at 0x100 with 0x800 bytes
    // becomes "RAM 256+2048".
    const auto areas = [](const TMemMapLayout& view) {
        std::vector<std::string> lines;
        for (const TMemoryDef& area : view.Map()) {
            lines.push_back(std::string(MemoryKindInfo(area.GetKindIndex()).ShortName) + " " +
                            std::to_string(area.Start) + "+" + std::to_string(area.Size));
        }
        return lines;
    };
    TMemoryMapPresenter& map = MapWindow()->Presenter();
    EXPECT_TRUE(MapWindow()->SecondView().isVisible());
    EXPECT_EQ(map.First().Header(), "CODE");
    EXPECT_EQ(map.Second().Header(), "DATA");
    // The total is that of the address space, not the sum of its areas: the only area listed in it
    // has 32768 bytes.
    EXPECT_EQ(map.First().Total().Size, 0x800000);
    EXPECT_EQ(areas(map.First()), (std::vector<std::string>{"FLASH 0+32768"}));
    // The first three areas follow on without a gap, 0+32 to 32, 32+224 to 256 and then the RAM up
    // to 2304, while the EEPROM starts apart from them at 65536.
    EXPECT_EQ(areas(map.Second()), (std::vector<std::string>{"I/O 0+32", "I/O 32+224",
                                                             "RAM 256+2048", "EEPROM 65536+1024"}));
    MapWindow()->resize(420, 520);
    MapWindow()->FirstView().repaint();
    MapWindow()->SecondView().repaint();
    Photograph(*MapWindow(), "memory_map_sample");
    MapWindow()->close();
    QApplication::processEvents();
    // The first window was closed and looked after by the event loop above, so what appears now
    // comes from the Debug command.
    host.Automation()->onShowWindow(TMenuItem::DebugMemoryMap, false);
    QApplication::processEvents();
    ASSERT_NE(MapWindow(), nullptr);
    EXPECT_TRUE(MapWindow()->isVisible());
    // Without a CPU bean the Debug menu's item stays for as long as the window exists.
    const auto offered = [&] {
        // The enabled state is worked out when the menu is about to show, so the signal is sent by
        // hand before the action is read.
        emit host.MainPanel()->Menu(TMenu::Debug)->aboutToShow();
        return host.MainPanel()->Action(TMenuItem::DebugMemoryMap)->isEnabled();
    };
    ASSERT_TRUE(host.Services().Files().CloseProject(true));
    QApplication::processEvents();
    EXPECT_TRUE(offered());
    // Only the window changes between the two readings; the project was closed before the first,
    // so the different answer is due to the window alone.
    MemoryMapProgram(host.CpuViews())->CloseWindow();
    QApplication::processEvents();
    ASSERT_EQ(MapWindow(), nullptr);
    EXPECT_FALSE(offered());
}

// Closed and shown again, the window stands where it stood, and the desktop saved while it is
// open and after it closed keeps the same bounds.
TEST_F(CpuBrowserWindows, MemoryMapReopensWhereItWasClosed) {
    ASSERT_NE(OpenSample(false), nullptr);
    host.Automation()->onShowWindow(TMenuItem::MemoryMap, false);
    QApplication::processEvents();
    ASSERT_NE(MapWindow(), nullptr);
    MapWindow()->setGeometry(140, 160, 330, 420);
    QApplication::processEvents();
    // Both forms are noted before the first closing: Qt's client geometry for the window itself
    // and the program's own bounds, which it also has to give while no window exists.
    const QRect placed = MapWindow()->geometry();
    const TRect open = MemoryMapProgram(host.CpuViews())->WindowBounds();
    // The platform gives the window a frame, so frame and client origins differ.
    ASSERT_NE(MapWindow()->frameGeometry().topLeft(), placed.topLeft());
    // Two rounds, because mixing up frame and client origin would shift the window by the frame's
    // width at each reopening; a second round shows such a drift growing.
    for (int round = 0; round < 2; ++round) {
        MapWindow()->close();
        QApplication::processEvents();
        ASSERT_EQ(MapWindow(), nullptr);
        // There is no window at this point, so these bounds come from what was kept when it
        // closed.
        EXPECT_TRUE(MemoryMapProgram(host.CpuViews())->WindowBounds() == open);
        host.Automation()->onShowWindow(TMenuItem::MemoryMap, false);
        QApplication::processEvents();
        ASSERT_NE(MapWindow(), nullptr);
        const QRect again = MapWindow()->geometry();
        EXPECT_EQ(again.topLeft(), placed.topLeft()) << "round " << round;
        EXPECT_EQ(again.size(), placed.size()) << "round " << round;
    }
}

// Checks the tree's contents first, then that a refresh keeps the user's place in it, and last
// that the window's size survives closing and reopening.
TEST_F(CpuBrowserWindows, CpuStructureShowsTheTargetCpuAndKeepsItsPlace) {
    TProjectStd* project = OpenSample(true);
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::CpuStructure, false);
    QApplication::processEvents();
    TCpuStructureWin* window = StructureWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "Cpu Structure [Cpu:ATmega328P]");
    QTreeWidget& tree = window->Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("CPU=ATmega328P"));
    EXPECT_TRUE(root->isExpanded());
    QTreeWidgetItem* dma = nullptr;
    QTreeWidgetItem* ports = nullptr;
    // The two groups are found by caption, so their position below the root may change without
    // breaking the test.
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->text(0) == QStringLiteral("DMA channels")) {
            dma = root->child(i);
        } else if (root->child(i)->text(0) == QStringLiteral("I/O ports")) {
            ports = root->child(i);
        }
    }
    ASSERT_NE(dma, nullptr);
    ASSERT_NE(ports, nullptr);
    // The system prescaler runs at the project's 16 MHz and feeds the watchdog's own oscillator.
    QTreeWidgetItem* clock = root->child(0);
    // The clock node is taken by position, as the root's first child; its caption confirms that
    // the right node was picked.
    EXPECT_EQ(clock->text(0), QStringLiteral("SysClkDiv=1: 16MHz"));
    clock->setExpanded(true);
    QTreeWidgetItem* oscillator = nullptr;
    for (int i = 0; i < clock->childCount(); ++i) {
        if (clock->child(i)->text(0) == QStringLiteral("WDT_OSC (clock=0.128MHz)")) {
            oscillator = clock->child(i);
        }
    }
    // Asserted because this node is made current further down, as the place the refresh has to
    // keep.
    ASSERT_NE(oscillator, nullptr);
    ports->setExpanded(true);
    ports->child(0)->setExpanded(true);
    window->resize(420, 760);
    Photograph(*window, "cpu_structure");
    // The local menu works on the focused item.
    tree.setCurrentItem(dma);
    // The command's caption follows the current item's state, so the menu is prepared after the
    // item is chosen: a collapsed node offers Expand.
    window->PrepareMenu();
    EXPECT_EQ(window->expandCollapseAction->text(), QStringLiteral("Expand"));
    window->expandCollapseAction->trigger();
    EXPECT_TRUE(dma->isExpanded());

    // A project refresh keeps what is expanded and the focused node.
    tree.setCurrentItem(oscillator);
    // From here on no item pointer fetched earlier is used; the current item and the root are
    // asked for again, since a refresh may rebuild the items.
    CpuViews().RefreshStructure();
    QTreeWidgetItem* current = tree.currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QStringLiteral("WDT_OSC (clock=0.128MHz)"));
    // The parent is checked as well, so a node with the same caption elsewhere in the tree would
    // not pass for the one that had the focus.
    ASSERT_NE(current->parent(), nullptr);
    EXPECT_EQ(current->parent()->text(0), QStringLiteral("SysClkDiv=1: 16MHz"));
    QTreeWidgetItem* again = StructureWindow()->Tree().topLevelItem(0);
    bool dmaExpanded = false;
    for (int i = 0; i < again->childCount(); ++i) {
        if (again->child(i)->text(0) == QStringLiteral("DMA channels")) {
            dmaExpanded = again->child(i)->isExpanded();
        }
    }
    // The DMA group was expanded before the refresh by the menu command, not by the tree's default
    // state.
    EXPECT_TRUE(dmaExpanded);

    window->setGeometry(40, 50, 300, 400);
    window->close();
    QApplication::processEvents();
    EXPECT_EQ(StructureWindow(), nullptr);
    const TRect& kept = host.Services().Desktop().cpuStructureRect;
    // right is the edge just past the window here, so the difference is the full width of 300;
    // with QRect::right() it would come out one less.
    EXPECT_EQ(kept.right - kept.left, 300);
    // Reopened from the panel instead of the main menu: the kept rectangle has to apply whichever
    // command shows the window.
    ASSERT_TRUE(RunPanelCommand(QStringLiteral("View CPU S&tructure")));
    ASSERT_NE(StructureWindow(), nullptr);
    EXPECT_EQ(StructureWindow()->width(), 300);
}

// A used node answers with its owner over its whole picture and with its description over its
// text, as the pointer moves.
TEST_F(CpuBrowserWindows, CpuStructureHintsTheOwnerOverTheWholePicture) {
    ASSERT_NE(OpenSample(false), nullptr);
    host.Automation()->onShowWindow(TMenuItem::CpuStructure, false);
    QApplication::processEvents();
    TCpuStructureWin* window = StructureWindow();
    ASSERT_NE(window, nullptr);
    QTreeWidget& tree = window->Tree();
    // MatchRecursive is needed because the node lies below the top level, which findItems searches
    // alone by default.
    const QList<QTreeWidgetItem*> found =
        tree.findItems(QStringLiteral("TC0 (presc=64)"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    // An item under a collapsed parent has an empty visual rectangle, so the whole chain of
    // parents is opened before the position is measured.
    for (QTreeWidgetItem* up = found[0]->parent(); up != nullptr; up = up->parent()) {
        up->setExpanded(true);
    }
    tree.scrollToItem(found[0]);
    QApplication::processEvents();
    const QRect rect = tree.visualItemRect(found[0]);
    // The offsets below grow with the style's small icon size. With 16 pixels they are 1, 11, 18
    // and 46: the left edge, past the icon's middle, just beyond one icon's width but still
    // picture, and the text.
    const int icon = tree.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &tree);
    const struct {
        int x;
        const char* hint;
    } cases[] = {{1, "Bean PTmr1:PeriodicTimer"},
                 {icon / 2 + 3, "Bean PTmr1:PeriodicTimer"},
                 {icon + 2, "Bean PTmr1:PeriodicTimer"},
                 {icon + 30, "8-bit Timer counter"}};
    for (const auto& c : cases) {
        const QPointF at(rect.left() + c.x, rect.center().y());
        // The event goes straight to the viewport, whose coordinates visualItemRect uses, so the
        // test does not depend on where the real pointer stands.
        QMouseEvent move(QEvent::MouseMove, at, tree.viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &move);
        // Only the beginning is compared, which leaves the rest of the hint free.
        EXPECT_TRUE(window->StatusLine().text().startsWith(QLatin1String(c.hint)))
            << "x = left + " << c.x << ": " << window->StatusLine().text().toStdString();
    }
}

// The panel shows the structure of the CPU node it is asked on, not only the target CPU's.
TEST_F(CpuBrowserWindows, PanelShowsTheStructureOfTheFocusedCpu) {
    TProjectStd* project = OpenSample(false);
    ASSERT_NE(project, nullptr);
    TComp* const target = project->TargetCpuBean();
    // A second CPU of the same type but another variant, so a window that fell back on the target
    // CPU would give itself away by its caption.
    TComp* const other = project->AddBean(target->GetTypeName(), "ATmega168P", false, true, true);
    ASSERT_NE(other, nullptr);
    // If both pointers were the same bean, the checks below could not tell the focused CPU from
    // the target.
    ASSERT_NE(other, target);
    ASSERT_TRUE(RunPanelCommand(QStringLiteral("View CPU S&tructure"), other));
    ASSERT_NE(StructureWindow(), nullptr);
    EXPECT_EQ(StructureWindow()->Presenter().ShownCpu(), other);
    EXPECT_EQ(StructureWindow()->windowTitle().toStdString(),
              "Cpu Structure [" + other->GetDeviceName() + ":ATmega168P]");
    // Asked on the target next, the window already open has to switch over to the other CPU.
    ASSERT_TRUE(RunPanelCommand(QStringLiteral("View CPU S&tructure"), target));
    EXPECT_EQ(StructureWindow()->Presenter().ShownCpu(), target);
}

// Walks through the parameters overview: the query that opens with it, the list, its columns, a
// refused, an empty and a full query, and adding a CPU. The project's component counter is
// compared before a CPU is added, since the adding is meant to change the project.
TEST_F(CpuBrowserWindows, CpuParametersListTheSampleChipsVariantsAndAddOne) {
    TProjectStd* project = OpenSample(false);
    ASSERT_NE(project, nullptr);
    // Noted before anything is listed, so that numbers drawn by the beans made for browsing would
    // show as a difference.
    const std::int32_t numbers = project->Status().NodeIdCounter;
    // The menu opens the query at once; the set-up closes it, which keeps the full list.
    bool queried = false;
    onModal = [&queried, this](QWidget& modal) {
        // The hook sees every modal window; the cast picks out the query, and queried stays false
        // if some other dialog came up instead.
        if (auto* query = qobject_cast<TCpuQueryDlg*>(&modal)) {
            queried = true;
            query->resize(360, 640);
            Photograph(*query, "cpu_query");
        }
    };
    host.Automation()->onShowWindow(TMenuItem::CpuParametersOverview, false);
    QApplication::processEvents();
    onModal = {};
    EXPECT_TRUE(queried);
    TCpuParamsWin* window = ds::CpuBrowsersProgram(host.CpuViews())->ParamsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The caption gives the listed CPUs first and then the known ones; after a query that fits
    // none it reads "0 of 2".
    EXPECT_EQ(window->windowTitle().toStdString(), "CPU Parameters Overview, #CPUs: 2 of 2");
    QTableWidget& table = window->Table();
    ASSERT_EQ(table.rowCount(), 2);
    QStringList variants{window->Cell(0, 0), window->Cell(1, 0)};
    // Sorted before comparing, so the check holds whatever order the rows come in.
    variants.sort();
    EXPECT_EQ(variants, (QStringList{QStringLiteral("ATmega168P"), QStringLiteral("ATmega328P")}));
    window->resize(900, 200);
    Photograph(*window, "cpu_parameters");

    // A moved column keeps its cells; rows do not move.
    const QString pins = window->Cell(0, 6);
    // moveSection changes only the visual order. Cell counts logical columns, so column 6 must
    // read the same after being moved to place 1.
    table.horizontalHeader()->moveSection(6, 1);
    EXPECT_EQ(window->Cell(0, 6), pins);
    EXPECT_FALSE(table.verticalHeader()->sectionsMovable());

    // The query narrows the list; a bad number keeps the dialog open with its message.
    TCpuQueryDlg& query = window->QueryDialog();
    TCpuQueryTexts texts;
    // A number that ends in its decimal point is refused, which gives the wrong input for the
    // first attempt.
    texts.power = "5.";
    query.SetTexts(texts);
    QString message;
    // The error comes in a modal message box, whose labels are gathered here while it is up.
    onModal = [&message](QWidget& modal) {
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            message += label->text();
        }
    };
    query.done(QDialog::Accepted);
    onModal = {};
    EXPECT_TRUE(message.contains(QStringLiteral("Error in power supply, bad number format")));
    // The bad text is cleared so that the pin count is the sole condition left; no listed chip has
    // 1000 pins, hence the empty table.
    texts.power = {};
    texts.minPins = "1000";
    query.SetTexts(texts);
    query.done(QDialog::Accepted);
    // The dialog was finished by a direct call to done(), so the test hands its query to the
    // window itself.
    window->RebuildList(query.Query());
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(window->windowTitle().toStdString(), "CPU Parameters Overview, #CPUs: 0 of 2");
    // ResultAll lists everything again although the pin condition was entered just before.
    query.done(TCpuQueryDlg::ResultAll);
    window->RebuildList(query.Query());
    ASSERT_EQ(table.rowCount(), 2);

    // Listing and querying drew no component numbers of the project.
    EXPECT_EQ(project->Status().NodeIdCounter, numbers);

    // The selected row's CPU joins the project.
    const int before = project->GetCpuCount();
    // The command adds the CPU of the current row, so the row is set before the menu is prepared
    // and the action's state is read.
    table.setCurrentCell(1, 0);
    window->PrepareMenu();
    ASSERT_TRUE(window->addAction->isEnabled());
    window->addAction->trigger();
    QApplication::processEvents();
    EXPECT_EQ(project->GetCpuCount(), before + 1);

    // A debug session's start closes the browser.
    CpuViews().CloseCpuBrowsers();
    QApplication::processEvents();
    EXPECT_EQ(ds::CpuBrowsersProgram(host.CpuViews())->ParamsWindow(), nullptr);
}

// Ctrl+A pressed in the table of the active window adds the current row's CPU: the window's
// command, not the table's own Select All.
TEST_F(CpuBrowserWindows, CpuParametersCtrlAInTheTableAddsTheRowsCpu) {
    TProjectStd* project = OpenSample(false);
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::CpuParametersOverview, false);
    QApplication::processEvents();
    TCpuParamsWin* window = ds::CpuBrowsersProgram(host.CpuViews())->ParamsWindow();
    ASSERT_NE(window, nullptr);
    QTableWidget& table = window->Table();
    ASSERT_EQ(table.rowCount(), 2);
    // Both are needed for the key to arrive as it would from a user: the window active, and the
    // focus in the table rather than on the window.
    window->activateWindow();
    table.setFocus();
    table.setCurrentCell(1, 0);
    QApplication::processEvents();
    // Makes sure the key press below really starts in the table, where Select All would compete
    // for it.
    ASSERT_EQ(QApplication::focusWidget(), &table);
    const int before = project->GetCpuCount();
    QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
    QApplication::processEvents();
    // The count tells the two commands apart: Select All would leave it as it was.
    EXPECT_EQ(project->GetCpuCount(), before + 1);
    CpuViews().CloseCpuBrowsers();
    QApplication::processEvents();
}

// The query opens in the middle of the overview's screen wherever the overview stands.
TEST_F(CpuBrowserWindows, CpuQueryOpensCentredOnTheScreen) {
    ASSERT_NE(OpenSample(false), nullptr);
    host.Automation()->onShowWindow(TMenuItem::CpuParametersOverview, false);
    QApplication::processEvents();
    TCpuParamsWin* window = ds::CpuBrowsersProgram(host.CpuViews())->ParamsWindow();
    ASSERT_NE(window, nullptr);
    // The whole screen is taken, not its available part, so a task bar does not shift the expected
    // centre.
    const QRect screen = window->screen()->geometry();
    // A small window near the corner: a query centred on its parent would land far from the middle
    // of the screen.
    window->setGeometry(screen.left() + 10, screen.top() + 20, 300, 200);
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(window->isActiveWindow());
    // Without this difference the test could not tell centring on the screen from centring on the
    // overview.
    ASSERT_NE(window->frameGeometry().center(), screen.center());
    // Stays empty when no query appears, so a missing dialog is not mistaken for one at the
    // origin.
    std::optional<QRect> shown;
    onModal = [&shown](QWidget& modal) {
        if (qobject_cast<TCpuQueryDlg*>(&modal) != nullptr) {
            shown = modal.frameGeometry();
        }
    };
    // The query is modal and is closed inside this call, so its frame is already recorded when the
    // next line runs.
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    onModal = {};
    ASSERT_TRUE(shown.has_value());
    // QRect::center() rounds to whole pixels, so a frame of odd and a screen of even size can
    // differ by one; the sum over both axes may not exceed that.
    EXPECT_LE((shown->center() - screen.center()).manhattanLength(), 1)
        << shown->center().x() << "," << shown->center().y();
    CpuViews().CloseCpuBrowsers();
    QApplication::processEvents();
}

// Follows the preview through its states: a variant previews, its family shows no CPU, adding ends
// the preview, and activating the overview starts it again. The project's own target CPU has to
// come back unchanged in between.
TEST_F(CpuBrowserWindows, CpuTypesBrowseTheSampleChipsVariantsAndAddOne) {
    TProjectStd* project = OpenSample(false);
    ASSERT_NE(project, nullptr);
    // Kept for comparison: during a preview TargetCpuBean() returns the bean used for browsing
    // instead of this one.
    TComp* const own = project->TargetCpuBean();
    host.Automation()->onShowWindow(TMenuItem::CpuTypesOverview, false);
    QApplication::processEvents();
    TCpuVariantsWin* window = ds::CpuBrowsersProgram(host.CpuViews())->TypesWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "CPU Types Overview");
    // The single producer is expanded down to the variants.
    QTreeWidget& tree = window->Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    QTreeWidgetItem* variant = window->FindItem(QStringLiteral("ATmega168P"));
    ASSERT_NE(variant, nullptr);
    tree.setCurrentItem(variant);
    // The caption names a variant only while one is current; the family chosen below takes the
    // bracketed part away again.
    EXPECT_EQ(window->windowTitle().toStdString(), "CPU Types Overview [ATmega168P]");
    window->resize(320, 240);
    Photograph(*window, "cpu_types");
    ASSERT_TRUE(project->IsCpuPreview());
    EXPECT_NE(project->TargetCpuBean(), own);
    tree.setCurrentItem(variant->parent());
    EXPECT_EQ(window->windowTitle().toStdString(), "CPU Types Overview");
    // A family is not a CPU, so the target is null while it is focused; code that asks for the
    // target during browsing has to allow for that.
    EXPECT_EQ(project->TargetCpuBean(), nullptr);
    window->PrepareMenu();
    EXPECT_FALSE(window->addAction->isEnabled());
    // The family contains the variant found above and is open, so the command offers the opposite.
    EXPECT_EQ(window->expandCollapseAction->text(), QStringLiteral("Collapse"));

    tree.setCurrentItem(variant);
    window->PrepareMenu();
    ASSERT_TRUE(window->addAction->isEnabled());
    // Counted while the preview is running; the previewed CPU is not part of the count, so adding
    // raises it by exactly one.
    const int before = project->GetCpuCount();
    // The overview is active here, so the panel found active later must have been brought forward
    // by the command.
    ASSERT_TRUE(window->isActiveWindow());
    window->addAction->trigger();
    QApplication::processEvents();
    // The preview ended first: the added CPU joins the project beside its own target CPU.
    EXPECT_EQ(project->GetCpuCount(), before + 1);
    // The project panel, which the overview covers, comes to the front to show it.
    auto* panel = host.MainPanel()->findChild<TProjectPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isActiveWindow());
    EXPECT_FALSE(project->IsCpuPreview());
    EXPECT_EQ(project->TargetCpuBean(), own);
    // The new CPU is the last in the list and disabled, so it does not compete with the project's
    // own target.
    EXPECT_FALSE(project->GetCpu(project->GetCpuCount() - 1)->GetEnabled());
    // Back in the overview, its variant is shown again.
    window->activateWindow();
    // The preview resumes in answer to the activation, which has to be delivered before the state
    // is checked.
    QApplication::processEvents();
    ASSERT_TRUE(window->isActiveWindow());
    EXPECT_TRUE(project->IsCpuPreview());
    EXPECT_NE(project->TargetCpuBean(), own);
    CpuViews().CloseCpuBrowsers();
    QApplication::processEvents();
    EXPECT_EQ(ds::CpuBrowsersProgram(host.CpuViews())->TypesWindow(), nullptr);
}

// A click on a variant shows it once, and a click on the focused variant shows it again after
// adding it ended the preview.
TEST_F(CpuBrowserWindows, CpuTypesClickOnAVariantPreviewsIt) {
    // The fixture is needed here because it records each selection of a variant, which is what the
    // clicks are counted by.
    TProjectStd* project = OpenSample(true);
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::CpuTypesOverview, false);
    QApplication::processEvents();
    TCpuVariantsWin* window = ds::CpuBrowsersProgram(host.CpuViews())->TypesWindow();
    ASSERT_NE(window, nullptr);
    QTreeWidget& tree = window->Tree();
    QTreeWidgetItem* first = window->FindItem(QStringLiteral("ATmega328P"));
    QTreeWidgetItem* second = window->FindItem(QStringLiteral("ATmega168P"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    tree.setCurrentItem(first);
    // During the preview the target is the browsing bean, so this is the object whose records the
    // clicks add to, not the project's own CPU.
    auto* browsed = dynamic_cast<test::TTwoSpaceCpu*>(project->TargetCpuBean());
    ASSERT_NE(browsed, nullptr);
    ASSERT_TRUE(project->IsCpuPreview());
    // Each showing of a variant selects it in the browsing bean once.
    const auto click = [&](QTreeWidgetItem* item) {
        // The record only grows, so the difference in its length is the number of selections one
        // click caused.
        const std::size_t before = browsed->errorsShownWhileSelecting.size();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree.visualItemRect(item).center());
        QApplication::processEvents();
        return browsed->errorsShownWhileSelecting.size() - before;
    };
    // The click both changes the current item and is a click on an item. If each of these showed
    // the variant, the result would be 2.
    EXPECT_EQ(click(second), 1U);
    EXPECT_EQ(tree.currentItem(), second);
    EXPECT_EQ(window->windowTitle().toStdString(), "CPU Types Overview [ATmega168P]");

    window->PrepareMenu();
    ASSERT_TRUE(window->addAction->isEnabled());
    window->addAction->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(project->IsCpuPreview());
    // The item is current already, so this time no change of the current item occurs and the click
    // alone has to bring the preview back.
    EXPECT_EQ(click(second), 1U);
    EXPECT_TRUE(project->IsCpuPreview());
    // The same browsing bean serves again after the preview had ended; the pointer kept from
    // before is still the target.
    EXPECT_EQ(project->TargetCpuBean(), browsed);
    EXPECT_EQ(browsed->GetVariantName(), "ATmega168P");
    CpuViews().CloseCpuBrowsers();
    QApplication::processEvents();
}

// The focused variant is the Target CPU window's CPU for browsing; a family item shows none; a
// save meanwhile writes the project's own CPU; closing the overview brings that CPU back.
TEST_F(CpuBrowserWindows, CpuTypesPreviewAVariantInTheTargetCpuWindow) {
    TProjectStd* project = OpenSample(false);
    ASSERT_NE(project, nullptr);
    TComp* const own = project->TargetCpuBean();
    const int cpus = project->GetCpuCount();
    // The saved text, the component counter included: browsing beans draw no numbers of the
    // project.
    const auto savedText = [project] {
        // Writes the project to its file and reads the bytes back, so the comparison covers
        // exactly what a user would find on disk.
        EXPECT_TRUE(project->Save(false, false));
        return ReadFileBytes(project->GetFileName());
    };
    // The reference text is saved before the browser opens, while the project's own CPU is the
    // target.
    const std::string saved = savedText();
    const auto counterLine = [](const std::string& text) {
        // The leading newline makes the name match only at the start of a line; the search for the
        // end begins one further on so as not to find that newline again. "\nProjectCompNumb=7\n"
        // gives "\nProjectCompNumb=7", and a text without the line gives an empty string.
        const std::size_t at = text.find("\nProjectCompNumb=");
        return at == std::string::npos ? std::string()
                                       : text.substr(at, text.find('\n', at + 1) - at);
    };
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    TCpuPanelWin* target = CpuPanelWindow(host.CpuViews());
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->isVisible());
    // Kept to check at the end that the window returns to the very caption it had before browsing.
    const std::string ownCaption = target->windowTitle().toStdString();
    EXPECT_EQ(ownCaption.rfind("Target CPU [", 0), 0U) << ownCaption;
    host.Automation()->onShowWindow(TMenuItem::CpuTypesOverview, false);
    QApplication::processEvents();
    TCpuVariantsWin* window = ds::CpuBrowsersProgram(host.CpuViews())->TypesWindow();
    ASSERT_NE(window, nullptr);

    QTreeWidgetItem* variant = window->FindItem(QStringLiteral("ATmega168P"));
    ASSERT_NE(variant, nullptr);
    window->Tree().setCurrentItem(variant);
    TComp* const browsed = project->TargetCpuBean();
    ASSERT_NE(browsed, nullptr);
    // Without this check the caption and the saved text below could be right merely because no
    // preview had begun.
    EXPECT_NE(browsed, own);
    EXPECT_EQ(dynamic_cast<TCpu&>(*browsed).GetVariantName(), "ATmega168P");
    EXPECT_EQ(target->windowTitle().toStdString(), "CPU preview [" + browsed->GetTypeName() + "]");
    // The previewed CPU is shown as the target without being counted among the project's CPUs.
    EXPECT_EQ(project->GetCpuCount(), cpus);
    Photograph(*window, "cpu_types_preview");
    Photograph(*target, "cpu_types_preview_target");

    std::string again = savedText();
    // The counter is compared on its own first, so a change there is reported as one short line;
    // the comparison of the whole text below would print neither side.
    EXPECT_EQ(counterLine(again), counterLine(saved));
    EXPECT_TRUE(again == saved);

    window->Tree().setCurrentItem(variant->parent());
    EXPECT_EQ(project->TargetCpuBean(), nullptr);
    // The window stays open with no CPU to show and drops the type name from its caption.
    EXPECT_EQ(target->windowTitle().toStdString(), "CPU preview");

    // A variant is chosen again so that the overview closes in the middle of a preview, which the
    // closing then has to undo.
    window->Tree().setCurrentItem(variant);
    window->close();
    QApplication::processEvents();
    EXPECT_EQ(ds::CpuBrowsersProgram(host.CpuViews())->TypesWindow(), nullptr);
    EXPECT_FALSE(project->IsCpuPreview());
    EXPECT_EQ(project->TargetCpuBean(), own);
    EXPECT_EQ(target->windowTitle().toStdString(), ownCaption);
    // Browsing changed nothing the user has to save.
    EXPECT_FALSE(project->Modified());
    // Saved once more after closing: the text must match the one from before browsing, not just
    // the one saved during the preview.
    again = savedText();
    EXPECT_EQ(counterLine(again), counterLine(saved));
    EXPECT_TRUE(again == saved);
}

// F1 in each CPU view opens the topic its window names through the help service, and so does
// the CPU query's Help button. Active, each window owns the Edit menu, which then offers no
// command of the window active before it.
TEST_F(CpuBrowserWindows, F1InEveryCpuViewOpensItsHelpTopic) {
    ASSERT_NE(OpenSample(false), nullptr);
    struct TCase {
        // The window is given as a function because it does not exist before the command runs; it
        // is looked up inside the loop, after the events have been handled.
        TMenuItem command;
        std::function<QWidget*()> window;
        const char* topic;
    };
    const TCase cases[] = {
        {TMenuItem::TargetCpuPackage, [this] { return CpuPanelWindow(host.CpuViews()); },
         "TargetCPU"},
        {TMenuItem::ResourceMeter,
         [this] { return dynamic_cast<QWidget*>(host.CpuViews().resourceMeter); }, "ResourceMeter"},
        {TMenuItem::PeripheralInit, [this] { return PrphInspectorWindowIfMade(host.CpuViews()); },
         "peripheralinit"},
        {TMenuItem::MemoryMap, [this] { return MapWindow(); }, "DMemoryMap2"},
        {TMenuItem::CpuStructure, [this] { return StructureWindow(); }, "CPUStructure"},
        {TMenuItem::CpuParametersOverview,
         [this] { return CpuBrowsersProgram(host.CpuViews())->ParamsWindow(); },
         "CpuParametersOverview"},
        {TMenuItem::CpuTypesOverview,
         [this] { return CpuBrowsersProgram(host.CpuViews())->TypesWindow(); }, "CpuTypesOverview"},
    };
    // The program's shell is noted first, since each recording shell takes its place and it has to
    // be put back by hand.
    IShell& programShell = Shell();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.topic);
        host.Automation()->onShowWindow(c.command, false);
        QApplication::processEvents();
        QWidget* window = c.window();
        ASSERT_NE(window, nullptr);
        window->activateWindow();
        QApplication::processEvents();
        // Both the Edit menu's state and the F1 key depend on the active window, so a window that
        // failed to become active would spoil the checks that follow.
        ASSERT_TRUE(window->isActiveWindow());
        TMainPanelPresenter& main = host.MainPanel()->Presenter();
        // All commands are switched on beforehand, as a previous window might have left them;
        // after the menu has opened only the project's undo and redo may remain.
        main.UpdateEditCommands(0xFF);
        main.EditMenuOpening();
        EXPECT_EQ(main.EditState(), EditProjectUndo | EditProjectRedo);
        {
            // The recorder lives for the one key press, so a count of 1 belongs to this window and
            // no earlier topic is counted with it.
            test::TRecordingShell shell;
            QTest::keyClick(window, Qt::Key_F1);
            EXPECT_EQ(shell.Count("ShowHelpTopic " + std::string(c.topic)), 1);
        }
        // Comes after the block, when the recorder is gone, so that the next window opens with the
        // program's own shell.
        SetShell(&programShell);
    }
    TCpuParamsWin* params = CpuBrowsersProgram(host.CpuViews())->ParamsWindow();
    ASSERT_NE(params, nullptr);
    // The button is found by its object name. click() works without the dialog being shown, so the
    // query need not be opened for it.
    auto* help = params->QueryDialog().findChild<QPushButton*>(QStringLiteral("HelpBtn"));
    ASSERT_NE(help, nullptr);
    {
        test::TRecordingShell shell;
        help->click();
        // The query has no topic of its own: its button opens that of the overview it belongs to.
        EXPECT_EQ(shell.Count("ShowHelpTopic CpuParametersOverview"), 1);
    }
    SetShell(&programShell);
    CpuViews().CloseCpuBrowsers();
    QApplication::processEvents();
}

// The browsers show the progress of their lists; the parameters overview lies over the Target
// CPU window, the types overview is built under the busy state and covers the project panel;
// browsing every CPU variant draws no number of the project and changes nothing to save.
TEST_F(CpuBrowserWindows, BrowsersShowProgressTakeTheirPlacesAndLeaveTheProjectAsItWas) {
    TProjectStd* project = OpenSample(false);
    ASSERT_NE(project, nullptr);
    // The flag is cleared first, so that the check at the end answers for the browsing alone.
    project->SetModifiedFlag(false);
    const std::int32_t numbers = project->Status().NodeIdCounter;
    // Shared, because the progress views belong to whoever asks the maker for one, while the test
    // reads the lines after those views may be gone.
    auto shown = std::make_shared<std::vector<std::string>>();
    class TRecordingProgress final : public IProcentWinView {
    public:
        explicit TRecordingProgress(std::shared_ptr<std::vector<std::string>> lines)
            : m_lines(std::move(lines)) {}
        void SetCaption(std::string_view caption) override { m_caption = caption; }
        void SetLabel(std::string_view text) override {
            // Caption and label are joined so that a line shows which browser reported it; the
            // caption must have been set before the label.
            m_lines->push_back(m_caption + "|" + std::string(text));
        }
        void SetPercentBar(int, int, int) override {}
        void SetLedBar(bool, int, int) override {}
        void SetLayout(int, bool, int) override {}
        void SetCancelEnabled(bool) override {}
        void ShowWindow(bool) override {}
        void RepaintNow() override {}
        void ProcessPendingMessages() override {}
        void SetCancelHandler(std::function<void()>) override {}

    private:
        std::shared_ptr<std::vector<std::string>> m_lines;
        std::string m_caption;
    };
    // Each call makes a new view that writes to the same list, so the lines of several progress
    // windows stand in the order they came.
    SetProcentWinMaker([shown] { return std::make_unique<TRecordingProgress>(shown); });

    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    TCpuPanelWin* target = CpuPanelWindow(host.CpuViews());
    ASSERT_NE(target, nullptr);
    // A definite place for the Target CPU window, so that the overview found at the same spot has
    // to have taken it from there.
    target->move(60, 70);
    std::vector<std::string> paramsBusy;
    IShell& paramsShell = Shell();
    {
        test::TRecordingShell shell;
        host.Automation()->onShowWindow(TMenuItem::CpuParametersOverview, false);
        QApplication::processEvents();
        // Copied out before the block ends, as the recorder and its captions do not outlive it.
        paramsBusy = shell.busyCaptions;
    }
    SetShell(&paramsShell);
    // The caption is searched for among the others, so further busy states during the opening do
    // not matter.
    EXPECT_NE(std::find(paramsBusy.begin(), paramsBusy.end(), "Creating CPU parameters"),
              paramsBusy.end());
    TCpuParamsWin* params = CpuBrowsersProgram(host.CpuViews())->ParamsWindow();
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->frameGeometry().topLeft(), target->frameGeometry().topLeft());
    // Position is compared by frame and size by client area, so both windows have to agree in
    // each.
    EXPECT_EQ(params->size(), target->size());
    params->RebuildList(params->QueryDialog().Query());
    // Opening and rebuilding together give exactly these two lines, so the initialization of the
    // CPU list is not repeated for the rebuild.
    EXPECT_EQ(*shown, (std::vector<std::string>{
                          "CPU Parameters Overview|Initialization of the CPU list",
                          "CPU Parameters Overview|Creating CPU parameters list by your query"}));

    // Emptied so that the next comparison holds the lines of the types overview alone.
    shown->clear();
    std::vector<std::string> busy;
    IShell& programShell = Shell();
    {
        test::TRecordingShell shell;
        host.Automation()->onShowWindow(TMenuItem::CpuTypesOverview, false);
        QApplication::processEvents();
        busy = shell.busyCaptions;
    }
    SetShell(&programShell);
    EXPECT_NE(std::find(busy.begin(), busy.end(), "Creating CPU variants"), busy.end());
    EXPECT_EQ(*shown,
              (std::vector<std::string>{"CPU Types Overview|Initialization of the CPU list"}));
    TCpuVariantsWin* types = CpuBrowsersProgram(host.CpuViews())->TypesWindow();
    ASSERT_NE(types, nullptr);
    auto* panel = host.MainPanel()->findChild<TProjectPanel*>();
    ASSERT_NE(panel, nullptr);
    // The panel's bounds, moved inside the screen as every tool window's.
    const QRect area = types->screen()->availableGeometry();
    // Frame and client origin of the overview are both needed below: their distance is the
    // thickness of the frame at the left and top.
    const QRect frame = types->frameGeometry();
    // The panel's client origin is shifted by that distance to give the place of a frame. With the
    // overview's frame at (100, 80) and its client area at (104, 110), the shift is (-4, -30).
    const QRect bounds =
        panel->geometry().translated(frame.topLeft() - types->geometry().topLeft());
    // The right and bottom edges are left plus width and top plus height, one past the last pixel,
    // as TRect is used here; QRect::right() would make the rectangle one short.
    const TRect inside = MovedIntoWorkArea(
        {bounds.left(), bounds.top(), bounds.left() + frame.width(), bounds.top() + frame.height()},
        {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
    EXPECT_EQ(types->size(), panel->size());
    EXPECT_EQ(frame.topLeft(), QPoint(inside.left, inside.top));
    // Visits the families as well as the variants, so the browsing switches between a shown CPU
    // and none along the way.
    for (QTreeWidgetItemIterator item(&types->Tree()); *item != nullptr; ++item) {
        types->Tree().setCurrentItem(*item);
    }
    CpuViews().CloseCpuBrowsers();
    QApplication::processEvents();
    // Both are read after the browsers have closed, so changes made while closing would be noticed
    // too.
    EXPECT_EQ(project->Status().NodeIdCounter, numbers);
    EXPECT_FALSE(project->Modified());
}

// The types overview needs no project to list the built-in models, and its progress counts the
// models made: full only when the last is made.
TEST_F(CpuBrowserWindows, CpuTypesListTheModelsWithoutAProjectCountingThoseMade) {
    ASSERT_NE(OpenSample(false), nullptr);
    // As when no project tab is selected.
    host.Services().ActivateProject(nullptr);
    QApplication::processEvents();
    // Shared with the views the maker hands out, so the recorded steps can be read after the
    // progress has closed.
    auto bars = std::make_shared<std::vector<std::string>>();
    class TRecordingBar final : public IProcentWinView {
    public:
        explicit TRecordingBar(std::shared_ptr<std::vector<std::string>> lines)
            : m_lines(std::move(lines)) {}
        void SetCaption(std::string_view) override {}
        void SetLabel(std::string_view) override {}
        void SetPercentBar(int, int maximum, int position) override {
            // Position first, then maximum: five of twelve models made is written "5/12".
            m_lines->push_back(std::to_string(position) + "/" + std::to_string(maximum));
        }
        void SetLedBar(bool, int, int) override {}
        void SetLayout(int, bool, int) override {}
        void SetCancelEnabled(bool) override {}
        void ShowWindow(bool) override {}
        void RepaintNow() override {}
        void ProcessPendingMessages() override {}
        void SetCancelHandler(std::function<void()>) override {}

    private:
        std::shared_ptr<std::vector<std::string>> m_lines;
    };
    // Installed before the overview is opened, since the counting takes place while its list is
    // built.
    SetProcentWinMaker([bars] { return std::make_unique<TRecordingBar>(bars); });
    host.Automation()->onShowWindow(TMenuItem::CpuTypesOverview, false);
    QApplication::processEvents();
    TCpuVariantsWin* types = CpuBrowsersProgram(host.CpuViews())->TypesWindow();
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->Tree().topLevelItemCount(), 1);
    QTreeWidgetItem* variant = types->FindItem(QStringLiteral("ATmega168P"));
    ASSERT_NE(variant, nullptr);
    // Browsing shows the variant; there is no project to add it to.
    types->Tree().setCurrentItem(variant);
    EXPECT_EQ(types->windowTitle().toStdString(), "CPU Types Overview [ATmega168P]");
    types->PrepareMenu();
    // The variant is current and named in the caption, so what disables the command is the lack of
    // a project, not of a selection.
    EXPECT_FALSE(types->addAction->isEnabled());
    std::vector<std::string> expected;
    // From 0 to 12 gives thirteen steps; with the one added on closing the bar must have been set
    // exactly fourteen times, so a skipped or doubled step fails.
    for (int made = 0; made <= 12; ++made) {
        expected.push_back(std::to_string(made) + "/12");
    }
    expected.emplace_back("12/12"); // closing fills the bar
    EXPECT_EQ(*bars, expected);
    CpuViews().CloseCpuBrowsers();
    QApplication::processEvents();
}

// What choosing the browsing beans' variants reports does not show in the Errors window: its
// display is suspended while the parameters list is built.
TEST_F(CpuBrowserWindows, TheErrorsWindowKeepsStillWhileTheParametersListIsBuilt) {
    // The fixture notes, at each selection of a variant, whether the error display was on; that
    // record is what the test reads.
    TProjectStd* project = OpenSample(true);
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::CpuParametersOverview, false);
    QApplication::processEvents();
    TCpuParamsWin* params = CpuBrowsersProgram(host.CpuViews())->ParamsWindow();
    ASSERT_NE(params, nullptr);
    // Builds the list once more under the test's control, so there are rows whose beans can be
    // examined.
    params->RebuildList(params->QueryDialog().Query());
    ASSERT_FALSE(params->Presenter().Rows().empty());
    // The row's CPU is the bean made for browsing; the cast works because the fixture's factory
    // was registered before the project loaded.
    auto* browsed = dynamic_cast<test::TTwoSpaceCpu*>(params->Presenter().Rows().front().cpu);
    ASSERT_NE(browsed, nullptr);
    // With an empty record the loop below would pass without having checked anything.
    ASSERT_FALSE(browsed->errorsShownWhileSelecting.empty());
    for (const bool shown : browsed->errorsShownWhileSelecting) {
        EXPECT_FALSE(shown);
    }
    // The suspension has to end with the building of the list, or later errors of the project
    // would stay hidden.
    EXPECT_TRUE(project->Status().ErrorReport().DisplayEnabled());
    CpuViews().CloseCpuBrowsers();
    QApplication::processEvents();
}

} // namespace
} // namespace ds
