// The Peripheral Inspector through the program: the main window's "Peripheral Initialization"
// shows it on the sample project, the selector offers the chip's peripherals, choosing the
// timer lists its registers under the header row, and the View menu's options rebuild the list.

#include "cpuviews/ui/prph_insp_win.h"

#include "cpu/cpu_bean.h"
#include "cpu/fixture_cpu.h"
#include "cpuviews/prph_insp_section.h"
#include "cpuviews/regs_grup_bits_item.h"
#include "cpuviews/ui/control_registers_dlg.h"
#include "cpuviews/ui/cpu_browsers_program.h"
#include "cpuviews/ui/cpu_variants_win.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/prph_scheme_panel.h"
#include "cpuviews/ui/register_box.h"
#include "cpuviews/ui/registers_control_widget.h"
#include "foundation/data_roots.h"
#include "foundation/ui/placed_widget.h"
#include "foundation/user_colors.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "items/ui/inspector_box.h"
#include "items/window_names.h"
#include "platform/file_system.h"
#include "project/cpu_items.h"
#include "project/i_cpu_views.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "projectui/i_prph_insp_window.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/desktop_file.h"
#include "shell/ui/fe_jpeg.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/program_host.h"
#include "shell/window_list.h"

#include "support/recording_shell.h"
#include "support/section_of.h"
#include "support/ui/program_test_setup.h"
#include "support/ui/screen_rects.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace ds {
namespace {

class PrphInspProgram : public ::testing::Test {
protected:
    PrphInspProgram() {
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::CreateProgramWindows(host);
    }
    ~PrphInspProgram() override { test::ReleaseProgramWindows(host); }

    TProjectStd* OpenSample() { return test::LoadSampleCopy(host, setUp); }
    TPrphInspWin& Window() { return *PrphInspectorWindow(host.CpuViews()); }
    // The main window's "Peripheral Initialization" on the timer, its values computed once.
    void ShowTimer() {
        host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
        QApplication::processEvents();
        Window().Selector().setCurrentIndex(Window().Selector().findText("TC0"));
        QApplication::processEvents();
        Window().Presenter().RecomputeInitValues();
    }
    void Photograph(const char* name) {
        if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
            QApplication::processEvents();
            Window().grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
    }

    test::TProgramTestSetUp setUp;
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// The inspector is the model's from the start, its window made when the menu first shows it:
// until then it answers as a hidden window showing nothing.
TEST_F(PrphInspProgram, RegisteredAtStartAndMadeByTheMenu) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(PrphInspectorWindowIfMade(host.CpuViews()), nullptr);
    IPrphInspWindow& inspector = PrphInspWindow();
    EXPECT_TRUE(inspector.Exists());
    EXPECT_FALSE(inspector.IsVisible());
    EXPECT_FALSE(inspector.Positioning());
    inspector.Close();
    CpuViews().RefreshPrphInspector();
    CpuViews().RefreshPrphInspectorAfterCheck();
    EXPECT_FALSE(CpuViews().PrphInspectorRegisterMode());
    // A lock taken before the window exists passes to the window made under it.
    CpuViews().LockPrphInspectorUpdate(true);
    EXPECT_EQ(PrphInspectorWindowIfMade(host.CpuViews()), nullptr);

    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    QApplication::processEvents();
    TPrphInspWin* window = PrphInspectorWindowIfMade(host.CpuViews());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(&PrphInspWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Presenter().Mode(), 2);
    EXPECT_TRUE(CpuViews().PrphInspectorRegisterMode());
    EXPECT_GE(window->Selector().findText("TC0"), 0); // the project's CPU
    EXPECT_EQ(window->Presenter().Cpu(), project->TargetCpuBean());
    CpuViews().LockPrphInspectorUpdate(false);
}

// Before the window is made its section is written as the window just made writes it.
TEST_F(PrphInspProgram, TheSectionOfAWindowNotMadeIsTheNewWindows) {
    ASSERT_NE(OpenSample(), nullptr);
    TDesktopFile& desktop = host.Services().Desktop();
    const TDesktopContext context;
    const TLines fresh = test::SectionOf(desktop.Build(context, false), PrphInspectorSection);
    const TLines freshLayout = test::SectionOf(desktop.Build(context, true), PrphInspectorSection);
    EXPECT_EQ(PrphInspectorWindowIfMade(host.CpuViews()), nullptr);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fresh.front(), "Status=hiden");
    ASSERT_NE(PrphInspectorWindow(host.CpuViews()), nullptr);
    EXPECT_EQ(test::SectionOf(desktop.Build(context, false), PrphInspectorSection), fresh);
    EXPECT_EQ(test::SectionOf(desktop.Build(context, true), PrphInspectorSection), freshLayout);
}

// A section read before the window is made is written back as read (the place alone in a user
// layout); the window made later takes the place, the options and the peripheral read.
TEST_F(PrphInspProgram, TheSectionOfAWindowNotMadeYetRoundTrips) {
    ASSERT_NE(OpenSample(), nullptr);
    const TLines section = {"Status=hiden",         "WindowState=NORMAL", "Rect=[40|30|440|530]",
                            "ViewMode=PrphRegInit", "SortRegsByAddr=No",  "GroupRegisters=Yes",
                            "Peripheral=TC0"};
    TLines file = {"[PrphInspector]"};
    file.insert(file.end(), section.begin(), section.end());
    file.emplace_back("[_end_]");
    TDesktopFile& desktop = host.Services().Desktop();
    const TDesktopContext context;
    (void)desktop.Apply(file, context);
    EXPECT_EQ(PrphInspectorWindowIfMade(host.CpuViews()), nullptr);
    EXPECT_EQ(test::SectionOf(desktop.Build(context, false), PrphInspectorSection), section);
    EXPECT_EQ(test::SectionOf(desktop.Build(context, true), PrphInspectorSection),
              TLines(section.begin(), section.begin() + 3));

    TPrphInspWin* window = PrphInspectorWindow(host.CpuViews());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->geometry().topLeft(), QPoint(40, 30));
    EXPECT_EQ(window->Presenter().PeripheralName(), "TC0");
    EXPECT_FALSE(window->SortByAddressAction().isChecked());
    EXPECT_EQ(window->Presenter().Mode(), 2);
}

// A desktop that shows the inspector makes it.
TEST_F(PrphInspProgram, ADesktopThatShowsTheWindowMakesIt) {
    ASSERT_NE(OpenSample(), nullptr);
    const TLines file = {"[PrphInspector]", "Status=visible", "ViewMode=PrphUsageReport",
                         "[_end_]"};
    (void)host.Services().Desktop().Apply(file, TDesktopContext());
    TPrphInspWin* window = PrphInspectorWindowIfMade(host.CpuViews());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Presenter().Mode(), 1);
}

TEST_F(PrphInspProgram, TheMenuShowsTheTimersRegisters) {
    ASSERT_TRUE(PrphInspWindow().Exists());
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    QApplication::processEvents();
    ASSERT_TRUE(Window().isVisible());
    QComboBox& selector = Window().Selector();
    ASSERT_GT(selector.count(), 0);
    const int timer = selector.findText("TC0");
    ASSERT_GE(timer, 0);
    selector.setCurrentIndex(timer);
    QApplication::processEvents();
    EXPECT_EQ(Window().windowTitle().toStdString(), "Peripheral Initialization - TC0");
    TInspList* list = Window().Box().Model().ShownList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItem(0)->itemName(), "Register/Bit name");
    ASSERT_NE(list->FindBySymbol("OCR0A"), nullptr);
    EXPECT_EQ(list->FindBySymbol("OCR0A")->itemName(), "  OCR0A");
    // Without grouping the rows lose their indent; the list is rebuilt, not refilled.
    Window().GroupRegistersAction().trigger();
    QApplication::processEvents();
    TInspList* rebuilt = Window().Box().Model().ShownList();
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_NE(rebuilt->FindBySymbol("OCR0A"), nullptr);
    EXPECT_EQ(rebuilt->FindBySymbol("OCR0A")->itemName(), "OCR0A");
    Window().GroupRegistersAction().trigger();
    Window().Presenter().RecomputeInitValues();
    Window().resize(420, 300);
    Photograph("peripheral_initialization_tc0");
}

// Made for the first time, the window opens in the free area the default arrangement leaves, not
// over the bean inspector at the screen's right edge.
TEST_F(PrphInspProgram, FirstMadeInTheFreeArea) {
    ASSERT_NE(OpenSample(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    QApplication::processEvents();
    ASSERT_TRUE(Window().isVisible());
    TArrangeInput input;
    input.workArea = WorkAreaOf(*host.MainPanel());
    input.mainWindow = test::ScreenRectOf(host.MainPanel()->frameGeometry());
    const TRect frame = test::ScreenRectOf(Window().frameGeometry());
    EXPECT_TRUE(test::ScreenRectInside(frame, FreeToolArea(input)) ||
                frame.right < input.workArea.right)
        << frame.left << "," << frame.top << " " << frame.right << "," << frame.bottom;
}

// Opened from the menu with no peripheral chosen, the window shows one at once, the first it
// offers, rather than an empty table.
TEST_F(PrphInspProgram, TheMenuOpensItOnAPeripheral) {
    ASSERT_NE(OpenSample(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    QApplication::processEvents();
    ASSERT_TRUE(Window().isVisible());
    EXPECT_FALSE(Window().Presenter().PeripheralName().empty());
    EXPECT_EQ(Window().Selector().currentText().toStdString(),
              Window().Presenter().PeripheralName());
    TInspList* list = Window().Box().Model().ShownList();
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->GetCount(), 0);
    EXPECT_NE(Window().windowTitle().toStdString(), "Peripheral Initialization")
        << "the caption names the peripheral";
}

// A register of the list in the "Control Registers" window: its fields over its bits with the
// value the timer's driver writes.
TEST_F(PrphInspProgram, ControlRegistersDrawTheRegistersBits) {
    ASSERT_NE(OpenSample(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    QApplication::processEvents();
    Window().Selector().setCurrentIndex(Window().Selector().findText("TC0"));
    QApplication::processEvents();
    Window().Presenter().RecomputeInitValues();
    TInspList* list = Window().Box().Model().ShownList();
    ASSERT_NE(list, nullptr);
    auto* compare = dynamic_cast<TRegsGrupBitsItem*>(list->FindBySymbol("OCR0A"));
    ASSERT_NE(compare, nullptr);
    const auto dialog = Window().MakeControlRegisters({compare, compare});
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Control Register: OCR0A at address 0x0047");
    TRegistersControl& control = dynamic_cast<TControlRegistersDlg&>(*dialog).Control().Control();
    ASSERT_EQ(control.Registers().size(), 1U);
    EXPECT_EQ(control.Registers()[0]->Value, 249U);
    EXPECT_FALSE(control.ShowRegName);
    dialog->show();
    QApplication::processEvents();
    if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
        dialog->grab().save(QString::fromUtf8(folder) + "/control_registers.png");
    }
}

// The inspector shows the project's own CPU: coming to it ends a CPU preview.
TEST_F(PrphInspProgram, ActivationEndsACpuPreview) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TComp* const own = project->TargetCpuBean();
    host.Automation()->onShowWindow(TMenuItem::CpuTypesOverview, false);
    QApplication::processEvents();
    TCpuVariantsWin* types = CpuBrowsersProgram(host.CpuViews())->TypesWindow();
    ASSERT_NE(types, nullptr);
    types->Tree().setCurrentItem(types->FindItem(QStringLiteral("ATmega168P")));
    ASSERT_TRUE(project->IsCpuPreview());
    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    Window().activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(Window().isVisible());
    EXPECT_FALSE(project->IsCpuPreview());
    EXPECT_EQ(project->TargetCpuBean(), own);
}

// The timer's schematic: the tabs offer it, "Both" shows the picture beside the list, the boxes
// over the registers the drivers write are coloured, and a box opens "Control Registers".
TEST_F(PrphInspProgram, BothViewShowsTheSchematicAndItsBoxesOpenControlRegisters) {
    ASSERT_NE(OpenSample(), nullptr);
    ShowTimer();
    QTabBar& tabs = Window().ViewTabs();
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.tabText(0).toStdString(), "Registers");
    EXPECT_EQ(tabs.tabText(2).toStdString(), "Both");
    EXPECT_FALSE(Window().SchemePanel().isVisible());
    tabs.setCurrentIndex(2);
    QApplication::processEvents();
    TPrphSchemePanel& scheme = Window().SchemePanel();
    ASSERT_TRUE(scheme.isVisible());
    EXPECT_TRUE(Window().Box().isVisible());
    EXPECT_EQ(scheme.PictureSize(), QSize(420, 300));
    EXPECT_TRUE(scheme.Picture().IsJpeg());
    EXPECT_GT(Window().width(), 700); // no upper limit side by side
    // The splitter cannot squeeze the list over its columns.
    EXPECT_GT(Window().Box().minimumWidth(), Window().Box().Model().Column2End());
    const auto& boxes = scheme.Boxes();
    ASSERT_EQ(boxes.size(), 6U);
    const auto box = [&](const char* caption) -> TRegisterBox* {
        const auto found = std::find_if(boxes.begin(), boxes.end(), [&](TRegisterBox* b) {
            return b->Model().Caption() == caption;
        });
        return found == boxes.end() ? nullptr : *found;
    };
    TRegisterBox* compare = box("Compare A");
    TRegisterBox* counter = box("Counter");
    ASSERT_NE(compare, nullptr);
    ASSERT_NE(counter, nullptr);
    // The timer's driver writes OCR0A (249) and its interrupt mask and flag, but not TCNT0.
    EXPECT_EQ(compare->Model().Background(0xFFFFFF), ChangedValueBackground());
    ASSERT_NE(box("Interrupt"), nullptr);
    EXPECT_EQ(box("Interrupt")->Model().Background(0xFFFFFF), ChangedValueBackground());
    EXPECT_EQ(counter->Model().Background(0xFFFFFF), 0xFFFFFFU);
    EXPECT_NE(compare->toolTip().toStdString().find("register \"OCR0A\""), std::string::npos);
    Window().resize(Window().width(), 360);
    Photograph("peripheral_inspector_tc0_both");

    compare->onClick(*compare);
    auto* dialog = dynamic_cast<TControlRegistersDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Control Register: OCR0A at address 0x0047");
    EXPECT_EQ(dialog->Control().Control().Registers().at(0)->Value, 249U);
    if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
        dialog->grab().save(QString::fromUtf8(folder) + "/control_registers_from_box.png");
    }
    // The list may be built again while it is open: it keeps its copies.
    Window().Presenter().ShowAgain();
    EXPECT_EQ(dialog->Control().Control().Registers().at(0)->Value, 249U);
    dialog->close();
    QApplication::processEvents();

    // Schematic alone hides the list; Registers drops the picture and its boxes.
    tabs.setCurrentIndex(1);
    EXPECT_FALSE(Window().Box().isVisible());
    EXPECT_TRUE(scheme.isVisible());
    tabs.setCurrentIndex(0);
    EXPECT_FALSE(scheme.isVisible());
    EXPECT_TRUE(scheme.Boxes().empty());
    EXPECT_LE(Window().width(), 700);
    // A peripheral without a picture offers the list alone.
    Window().Selector().setCurrentIndex(Window().Selector().findText("USART0"));
    QApplication::processEvents();
    EXPECT_EQ(tabs.count(), 1);

    // A change of the user's colours builds the rows again in them (a mark on a row goes).
    ASSERT_FALSE(Window().Presenter().RegisterRows().empty());
    Window().Presenter().RegisterRows().front()->SetPrevious("mark");
    UserColors().NotifyChanged();
    ASSERT_FALSE(Window().Presenter().RegisterRows().empty());
    EXPECT_NE(Window().Presenter().RegisterRows().front()->Previous(), "mark");
    EXPECT_EQ(Window().Presenter().PeripheralName(), "USART0");
}

// The window's section keeps the peripheral and the list options; reading it shows them again.
TEST_F(PrphInspProgram, TheDesktopKeepsThePeripheralAndTheOptions) {
    ASSERT_NE(OpenSample(), nullptr);
    ShowTimer();
    Window().SortByAddressAction().trigger();
    TDesktopContext context;
    const TLines lines = host.Services().Desktop().Build(context, false);
    const auto section = std::find(lines.begin(), lines.end(), "[PrphInspector]");
    ASSERT_NE(section, lines.end());
    EXPECT_EQ(*(section + 1), "Status=Visible");
    EXPECT_EQ(*(section + 4), "ViewMode=PrphRegInit");
    EXPECT_EQ(*(section + 5), "SortRegsByAddr=No");
    EXPECT_EQ(*(section + 6), "GroupRegisters=Yes");
    EXPECT_EQ(*(section + 7), "Peripheral=TC0");

    Window().SortByAddressAction().trigger();
    Window().Selector().setCurrentIndex(Window().Selector().findText("USART0"));
    QApplication::processEvents();
    ASSERT_EQ(Window().Presenter().PeripheralName(), "USART0");
    TLines own(section, std::find(section + 1, lines.end(), std::string("[_end_]")));
    own.emplace_back("[_end_]");
    (void)host.Services().Desktop().Apply(own, context);
    QApplication::processEvents();
    EXPECT_EQ(Window().Presenter().PeripheralName(), "TC0");
    EXPECT_FALSE(Window().SortByAddressAction().isChecked());
    EXPECT_FALSE(Window().Presenter().sortByAddress);
    EXPECT_TRUE(Window().Presenter().Following()); // read with follow 2
}

// While active the window owns the Edit menu (its rows are read-only: nothing to copy); F1 asks
// for its help topic.
TEST_F(PrphInspProgram, EditMenuAndHelpActOnTheWindow) {
    ASSERT_NE(OpenSample(), nullptr);
    ShowTimer();
    TMainPanelPresenter& main = host.MainPanel()->Presenter();
    constexpr TEditCommandState Everything = 0xFF;
    Window().activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(Window().isActiveWindow());
    main.UpdateEditCommands(Everything);
    main.EditMenuOpening();
    EXPECT_EQ(main.EditState(), EditProjectUndo | EditProjectRedo);
    main.EditCommand(TEditCommand::Copy); // nothing selected in an editor: nothing happens

    IShell& programShell = Shell();
    {
        test::TRecordingShell shell;
        EXPECT_EQ(Window().HelpAction().shortcut(), QKeySequence(Qt::Key_F1));
        Window().HelpAction().trigger();
        EXPECT_EQ(shell.Count("ShowHelpTopic peripheralinit"), 1);
    }
    SetShell(&programShell);
    // Hidden, it no longer answers for the Edit menu.
    Window().hide();
    main.UpdateEditCommands(Everything);
    main.EditMenuOpening();
    EXPECT_EQ(main.EditState() & (EditCopy | EditPaste), EditCopy | EditPaste);
}

// The bean inspector's "Peripheral Initialization >" follows the beans: a timer bean shows its
// timer; a bean whose one peripheral is a part of another shows the whole.
TEST_F(PrphInspProgram, BeanPeripheralsPickTheirPeripheral) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    QApplication::processEvents();
    TComp* timer = nullptr;
    for (TComp* comp : project->BeanWalk(true)) {
        if (comp->GetTypeName() == "PeriodicTimer") {
            timer = comp;
        }
    }
    ASSERT_NE(timer, nullptr);
    // Only while following does a bean change move the window: it stays on the peripheral it
    // opened with.
    const std::string opened = Window().Presenter().PeripheralName();
    Window().ShowBeanPeripherals(*timer, 1);
    EXPECT_EQ(Window().Presenter().PeripheralName(), opened);
    ASSERT_NE(opened, "TC0");
    Window().ShowBeanPeripherals(*timer, 2);
    EXPECT_EQ(Window().Presenter().PeripheralName(), "TC0");
    EXPECT_TRUE(Window().Presenter().Following());
    TPrphInspPresenter& presenter = Window().Presenter();
    // A visible compare channel is a peripheral of its own; the A/D converter's mode block,
    // which is not visible, shows its converter.
    presenter.ShowPeripheralInit("USART0", 3);
    presenter.ShowUsedPeripherals({"TC0_OCA"}, 1);
    EXPECT_EQ(presenter.PeripheralName(), "TC0_OCA");
    presenter.ShowUsedPeripherals({"ADC_MODE"}, 1);
    EXPECT_EQ(presenter.PeripheralName(), "ADC");
    // Two names neither of which is offered show nothing new.
    presenter.ShowUsedPeripherals({"ADC_MODE", "ADC_RESULT"}, 1);
    EXPECT_EQ(presenter.PeripheralName(), "ADC");
}

// The timer renamed while the window shows it: the project's refresh shows it under its new name,
// still with its schematic.
TEST_F(PrphInspProgram, ARenamedPeripheralIsShownUnderItsNewName) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    ShowTimer();
    auto* cpu = dynamic_cast<TCpu*>(project->TargetCpuBean());
    ASSERT_NE(cpu, nullptr);
    cpu->NameSet("TC0", "Ticker");
    cpu->NameBuild();
    project->ProjectChanged("Rename CPU peripheral Ticker");
    QApplication::processEvents();
    EXPECT_EQ(Window().Presenter().PeripheralName(), "Ticker");
    EXPECT_EQ(Window().Selector().currentText().toStdString(), "Ticker");
    EXPECT_EQ(Window().windowTitle().toStdString(), "Peripheral Initialization - Ticker");
    TInspList* list = Window().Box().Model().ShownList();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->FindBySymbol("OCR0A"), nullptr);
    EXPECT_EQ(Window().ViewTabs().count(), 3);
}

// While the window shows registers, the beans' second test runs take themselves for a
// generation, as the inspector's collection does.
TEST_F(PrphInspProgram, RegisterModeIsTheShownInitializationMode) {
    ASSERT_NE(OpenSample(), nullptr);
    EXPECT_FALSE(CpuViews().PrphInspectorRegisterMode());
    ShowTimer();
    EXPECT_TRUE(CpuViews().PrphInspectorRegisterMode());
    Window().ShowPeripheralUsage("");
    EXPECT_FALSE(CpuViews().PrphInspectorRegisterMode());
    Window().ShowPeripheralInit(3);
    EXPECT_TRUE(CpuViews().PrphInspectorRegisterMode());
    Window().hide();
    EXPECT_FALSE(CpuViews().PrphInspectorRegisterMode());
}

// Switching between two project tabs while the timer is shown: the switch computes no values
// on the way, and the idle step after it computes them once, for the project switched to.
TEST_F(PrphInspProgram, SwitchingProjectsShowsTheNewProjectsValues) {
    const std::string motor = setUp.SampleCopy("Projects/Motor/Motor.ks");
    // Pump's timer ticks every 2 ms: its compare value differs from the sample's 249.
    std::string text = ReadFileBytes(setUp.SampleCopy("Projects/Pump/Pump.ks"));
    for (const char* key : {"\nValue=1 ms\n", "\nInitValue=1 ms\n"}) {
        const std::string from(key);
        std::string to = from;
        to.replace(to.find('1'), 1, "2");
        ASSERT_NE(text.find(from), std::string::npos);
        text.replace(text.find(from), from.size(), to);
    }
    setUp.folder.Write("Projects/Pump/Pump.ks", text);
    TShellServices& services = host.Services();
    ASSERT_TRUE(services.Files().OpenProjectFile(motor));
    TProjectStd* first = services.CurrentProject();
    ASSERT_TRUE(services.Files().OpenProjectFile(setUp.folder.File("Projects/Pump/Pump.ks")));
    TProjectStd* second = services.CurrentProject();
    ASSERT_NE(first, second);
    const int motorTab = services.Panel().FindProject(motor);
    ASSERT_GE(motorTab, 0);
    ShowTimer();
    const auto compare = [this]() -> std::string {
        TInspList* list = Window().Box().Model().ShownList();
        const auto* row = list != nullptr
                              ? dynamic_cast<const TRegsGrupBitsItem*>(list->FindBySymbol("OCR0A"))
                              : nullptr;
        return row != nullptr ? row->Value() : "no row";
    };
    const std::string pumpValue = compare();
    ASSERT_NE(pumpValue, "11111001");

    services.Panel().SelectProject(motorTab);
    ASSERT_EQ(services.CurrentProject(), first);
    EXPECT_EQ(Window().Presenter().Cpu(), first->TargetCpuBean());
    EXPECT_EQ(Window().Presenter().PeripheralName(), "TC0");
    EXPECT_EQ(compare(), "00000000"); // after reset: nothing computed during the switch
    ASSERT_TRUE(first->CheckRequested());
    first->ProcessPendingRequests();
    EXPECT_EQ(compare(), "11111001");

    services.Panel().SelectProject(services.Panel().FindProject(second->GetFileName()));
    EXPECT_EQ(Window().Presenter().Cpu(), second->TargetCpuBean());
    EXPECT_EQ(compare(), "00000000");
    second->ProcessPendingRequests();
    EXPECT_EQ(compare(), pumpValue);
    for (TProjectStd* project : {first, second}) {
        project->SetModifiedFlag(false);
    }
}

// On the fixture chip whose timer registers have fields: a register row the user opened stays
// open while "Show Unused Bits" adds and drops the unused fields, a closed one stays closed, and
// the values stay.
TEST_F(PrphInspProgram, ShowUnusedBitsKeepsTheOpenRegisterRows) {
    test::WriteFieldsFixtureCpu(UserDataRoot());
    ASSERT_NE(OpenSample(), nullptr);
    ShowTimer();
    TInspectorBoxModel& box = Window().Box().Model();
    const auto row = [&box](const char* name) {
        TInspList* list = box.ShownList();
        return list != nullptr ? dynamic_cast<TRegsGrupBitsItem*>(list->FindBySymbol(name))
                               : nullptr;
    };
    const auto shownRows = [&box](const TRegsGrupBitsItem& reg) {
        int shown = 0;
        for (const TIntgEnumItem* field : reg.FieldRows()) {
            shown += box.RowIndexOf(*field) >= 0 ? 1 : 0;
        }
        return shown;
    };
    ASSERT_NE(row("TCCR0A"), nullptr);
    ASSERT_NE(row("TCCR0B"), nullptr);
    EXPECT_EQ(row("TCCR0A")->FieldRows().size(), 3U);
    EXPECT_EQ(row("TCCR0A")->expanded(), TExpanded::expNO);
    box.SelectItem(row("TCCR0A"));
    box.KeyDown(TBoxKey::Enter, {});
    ASSERT_EQ(row("TCCR0A")->expanded(), TExpanded::expYES);
    ASSERT_EQ(shownRows(*row("TCCR0A")), 3);
    const std::string value = row("TCCR0A")->Value();
    for (const bool unused : {true, false}) {
        SCOPED_TRACE(unused);
        Window().ShowUnusedBitsAction().trigger();
        ASSERT_NE(row("TCCR0A"), nullptr);
        ASSERT_NE(row("TCCR0B"), nullptr);
        EXPECT_EQ(row("TCCR0A")->FieldRows().size(), unused ? 4U : 3U);
        EXPECT_EQ(row("TCCR0B")->FieldRows().size(), unused ? 5U : 4U);
        EXPECT_EQ(row("TCCR0A")->expanded(), TExpanded::expYES);
        EXPECT_EQ(shownRows(*row("TCCR0A")), unused ? 4 : 3);
        EXPECT_EQ(row("TCCR0B")->expanded(), TExpanded::expNO);
        EXPECT_EQ(shownRows(*row("TCCR0B")), 0);
        EXPECT_EQ(row("TCCR0A")->Value(), value);
        if (unused) {
            Window().resize(460, 360);
            Photograph("peripheral_initialization_fields");
        }
    }
}

// On the fixture chip whose core block carries a register table of its own: choosing the block
// lists the table's registers, which no device's settings name.
TEST_F(PrphInspProgram, TheCoreBlockListsTheRegistersOfItsOwnTable) {
    test::WriteFieldsFixtureCpu(UserDataRoot());
    ASSERT_NE(OpenSample(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    QApplication::processEvents();
    QComboBox& selector = Window().Selector();
    ASSERT_GE(selector.findText("Core"), 0);
    selector.setCurrentIndex(selector.findText("Core"));
    QApplication::processEvents();
    EXPECT_EQ(Window().Presenter().PeripheralName(), "Core");
    TInspList* list = Window().Box().Model().ShownList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3);
    for (const char* name : {"MCUCR", "SPMCSR"}) {
        EXPECT_NE(list->FindBySymbol(name), nullptr) << name;
    }
}

// While shown the window is an entry of the window list, which the Window menu, Next/Previous
// and Close All go through; active, it names the active window.
TEST_F(PrphInspProgram, TheWindowListHoldsTheShownWindow) {
    ASSERT_NE(OpenSample(), nullptr);
    const std::string name(PeripheralInspectorWindowName);
    EXPECT_EQ(WindowList().FindListedWindow(name), nullptr);
    ShowTimer();
    EXPECT_NE(WindowList().FindListedWindow(name), nullptr);
    Window().activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(Window().isActiveWindow());
    EXPECT_EQ(host.MainPanel()->ActiveWindowName(), name);
    Window().hide();
    EXPECT_EQ(WindowList().FindListedWindow(name), nullptr);
}

// The timer's page lists the interrupt mask and flag registers its driver writes, with the
// values written.
TEST_F(PrphInspProgram, TheTimersPageShowsItsInterruptRegisters) {
    ASSERT_NE(OpenSample(), nullptr);
    ShowTimer();
    TInspList* list = Window().Box().Model().ShownList();
    ASSERT_NE(list, nullptr);
    for (const char* name : {"TIMSK0", "TIFR0"}) {
        SCOPED_TRACE(name);
        const auto* row = dynamic_cast<const TRegsGrupBitsItem*>(list->FindBySymbol(name));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Value(), "00000010"); // OCIE0A, OCF0A
        EXPECT_TRUE(row->IsChanged());
    }
}

// A field's radix changed in the list: the field's value after reset is written in the new
// radix too.
TEST_F(PrphInspProgram, AFieldsRadixChangesItsValueAfterReset) {
    test::WriteFieldsFixtureCpu(UserDataRoot());
    ASSERT_NE(OpenSample(), nullptr);
    ShowTimer();
    TInspectorBoxModel& box = Window().Box().Model();
    auto* reg = dynamic_cast<TRegsGrupBitsItem*>(box.ShownList()->FindBySymbol("TCCR0A"));
    ASSERT_NE(reg, nullptr);
    reg->setExpanded(TExpanded::expYES);
    box.SetList(box.ShownList());
    TIntgEnumItem* field = nullptr;
    for (TIntgEnumItem* row : reg->FieldRows()) {
        if (row->itemName() == "COM0A") {
            field = row;
        }
    }
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->errorText(), "00");
    box.SelectItem(field);
    box.DoAction(TActionCode::Button1, -1, -1);
    EXPECT_NE(field->valueRadix(), TIntgBase::radix2);
    EXPECT_EQ(field->errorText(), "0");
}

// A register the initialization writes without a description in the CPU database is named once
// in the Errors window, however often the values are computed.
TEST_F(PrphInspProgram, AWriteToAnUndescribedRegisterIsNamedOnce) {
    const std::string data = std::string(DS_FIXTURES_DIR) + "/../../data/CPUs/";
    std::string dat = ReadFileBytes(data + "_Davez.dat");
    std::string ini = ReadFileBytes(data + "_Davez.ini");
    const std::string record = "-- reg_TIMSK0\nTIMSK0\n6EH\n0FFH\n0\n8\n..@bitInformation\n"
                               "00000000\nXXXXXXXX\nUUUUUUUU\n0\n";
    const std::string names = "reg_TIMSK0\nTIMSK0, data address 6EH\n";
    ASSERT_NE(dat.find(record), std::string::npos);
    ASSERT_NE(ini.find(names), std::string::npos);
    dat.erase(dat.find(record), record.size());
    ini.erase(ini.find(names), names.size());
    const auto recount = [](std::string& text, const std::string& from, const std::string& to) {
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
    };
    recount(dat, "[REGISTER]\n68\n", "[REGISTER]\n67\n");
    recount(ini, "\n68\nreg_PINB\n", "\n67\nreg_PINB\n");
    setUp.folder.Write("Data/dadarev-studio/CPUs/_Davez.dat", dat);
    setUp.folder.Write("Data/dadarev-studio/CPUs/_Davez.ini", ini);
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    ShowTimer();
    Window().Presenter().RecomputeInitValues();
    int named = 0;
    for (const auto& group : project->Status().ErrorAdapter->List().Groups()) {
        for (const auto& entry : group->entries) {
            named += entry.text.find("\"TIMSK0\"") != std::string::npos ? 1 : 0;
        }
    }
    EXPECT_EQ(named, 1);
}

// The list's column borders follow the window's size at thirds until the user drags one; a
// dragged border stays where it was dropped.
TEST_F(PrphInspProgram, ADraggedColumnBorderStaysOnResize) {
    ASSERT_NE(OpenSample(), nullptr);
    ShowTimer();
    TInspectorBoxModel& box = Window().Box().Model();
    Window().resize(600, 400);
    QApplication::processEvents();
    const int width = Window().Box().RowsWidth();
    EXPECT_EQ(box.Column1End(), width / 3);
    EXPECT_EQ(box.Column2End(), width * 2 / 3);
    box.SetColumn2End(box.Column2End() + 40);
    const int dropped = box.Column2End();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&Window().Box(), &release);
    Window().resize(650, 400);
    QApplication::processEvents();
    EXPECT_EQ(box.Column2End(), dropped);
}

// A bean shown from the usage mode switches to the initialization mode, also when none of its
// peripherals is offered.
TEST_F(PrphInspProgram, ABeansPeripheralsShowTheInitializationMode) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    Window().ShowPeripheralUsage("");
    Window().show();
    ASSERT_EQ(Window().Presenter().Mode(), 1);
    Window().ShowBeanPeripherals(*project->TargetCpuBean(), 2);
    EXPECT_EQ(Window().Presenter().Mode(), 2);
}

// Two starts of the program on one user data root: the window the user closed stays closed at
// the next start, and the one left open comes back under the name it had, whichever of its two
// modes it showed.
TEST(PrphInspRestart, AClosedWindowStaysClosedAndAnOpenOneKeepsItsName) {
    struct TCase {
        TMenuItem command;
        bool closed;
        std::string caption;
    };
    const TCase cases[] = {
        {TMenuItem::PeripheralInit, true, "Peripheral Initialization - TC0"},
        {TMenuItem::PeripheralsUsage, true, "Peripheral Usage"},
        {TMenuItem::PeripheralInit, false, "Peripheral Initialization - TC0"},
        {TMenuItem::PeripheralsUsage, false, "Peripheral Usage"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.caption + (c.closed ? ", closed" : ", left open"));
        test::TProgramTestSetUp setUp;
        QRect left;
        {
            TProgramHost host({}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel);
            host.SetCpuViewsMaker(MakeProgramCpuViews);
            test::StartProgramWindows(host);
            ASSERT_NE(test::LoadSampleCopy(host, setUp), nullptr);
            host.MainPanel()->MenuPresenter().Choose(c.command);
            QApplication::processEvents();
            TPrphInspWin* window = PrphInspectorWindowIfMade(host.CpuViews());
            ASSERT_NE(window, nullptr);
            if (c.command == TMenuItem::PeripheralInit) {
                window->Selector().setCurrentIndex(window->Selector().findText("TC0"));
                QApplication::processEvents();
            }
            ASSERT_EQ(window->windowTitle().toStdString(), c.caption);
            left = window->geometry();
            if (c.closed) {
                window->close();
                QApplication::processEvents();
            }
            test::EndProgram(host);
        }
        TProgramHost host({}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel);
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        // The start opens the last project with its desktop.
        test::StartProgramWindows(host);
        ASSERT_NE(host.Services().CurrentProject(), nullptr);
        ASSERT_EQ(host.Services().CurrentProject()->GetName(), "TimerUart");
        const TPrphInspWin* window = PrphInspectorWindowIfMade(host.CpuViews());
        const bool shown = window != nullptr && window->isVisible();
        EXPECT_EQ(shown, !c.closed);
        if (shown) {
            EXPECT_EQ(window->windowTitle().toStdString(), c.caption);
            EXPECT_EQ(window->geometry(), left) << "where and as large as it was left";
        }
        test::EndProgram(host);
    }
}

// The program with the bean inspector too, for the docking of the two windows.
class PrphInspDocking : public ::testing::Test {
protected:
    PrphInspDocking() {
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        test::CreateProgramWindows(host);
    }
    ~PrphInspDocking() override { test::ReleaseProgramWindows(host); }

    TPrphInspWin& Window() { return *PrphInspectorWindow(host.CpuViews()); }
    TObjInspWin& Inspector() { return dynamic_cast<TObjInspWin&>(*host.InspectorWin()); }
    // Its outer bounds, frame included, as the Peripheral Inspector's Bounds gives its own.
    TWinRect InspectorBounds() {
        const QRect shown = Inspector().frameGeometry();
        return {shown.x(), shown.y(), shown.width(), shown.height()};
    }
    // Top-level moves arrive as events; a bounded number of rounds must settle both windows.
    void Settle() {
        for (int round = 0; round < 20; ++round) {
            QApplication::processEvents();
        }
    }

    test::TProgramTestSetUp setUp;
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// With "Peripheral Initialization >" down the bean inspector stands at the left edge of the
// Peripheral Inspector wherever that one is moved or sized; closing the Peripheral Inspector
// releases the button. The bean inspector's activation raises the Peripheral Inspector and then
// itself once, not for ever.
TEST_F(PrphInspDocking, TheBeanInspectorFollowsAndIsReleasedOnClose) {
    ASSERT_NE(test::LoadSampleCopy(host, setUp), nullptr);
    Inspector().show();
    Settle();
    Inspector().PrphButton()->click();
    Settle();
    ASSERT_TRUE(Inspector().Presenter().PrphButtonDown());
    ASSERT_TRUE(Window().isVisible());
    const int width = InspectorBounds().width;
    for (const TWinRect& place : {TWinRect{600, 120, 0, 0}, TWinRect{550, 60, 0, 300}}) {
        SCOPED_TRACE(place.left);
        Window().move(place.left, place.top);
        if (place.height > 0) {
            Window().resize(Window().width(), place.height);
        }
        Settle();
        const TWinRect prph = Window().Bounds();
        EXPECT_EQ(prph.left, place.left);
        const TWinRect bean = InspectorBounds();
        EXPECT_EQ(bean, (TWinRect{prph.left - width, prph.top, width, prph.height}));
        // Settled: further rounds move neither window.
        Settle();
        EXPECT_EQ(Window().Bounds(), prph);
        EXPECT_EQ(InspectorBounds(), bean);
    }
    Window().close();
    Settle();
    EXPECT_FALSE(Window().isVisible());
    EXPECT_FALSE(Inspector().Presenter().PrphButtonDown());
    EXPECT_FALSE(Inspector().PrphButton()->isChecked());
    EXPECT_EQ(Inspector().PrphButton()->text().toStdString(), "Peripheral Initialization >");
}

} // namespace
} // namespace ds
