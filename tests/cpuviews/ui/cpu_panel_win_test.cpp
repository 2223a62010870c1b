#include "cpuviews/ui/cpu_panel_win.h"

#include "cpu/cpu_bean.h"
#include "cpu/fixture_cpu.h"
#include "cpu/i_cpu_windows.h"
#include "cpuviews/ui/block_diagram_widget.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/ed_res_dlg.h"
#include "cpuviews/ui/io_view_widget.h"
#include "cpuviews/ui/new_res_name_dlg.h"
#include "cpuviews/ui/prph_insp_win.h"
#include "cpuviews/ui/prph_structure_win.h"
#include "cpuviews/ui/res_meter_win.h"
#include "foundation/data_roots.h"
#include "items/i_shell.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/cpu_other_connections.h"
#include "project/i_cpu_bean.h"
#include "project/i_cpu_views.h"
#include "project/i_project_windows.h"
#include "project/pin_hints.h"
#include "project/project_std.h"
#include "projectui/bean_selector_model_host.h"
#include "projectui/bean_selector_presenter.h"
#include "projectui/project_tree.h"
#include "projectui/ui/bean_selector_win.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "projectui/ui/project_tree_widget.h"
#include "shell/desktop_file.h"
#include "shell/ui/options_win.h"
#include "shell/ui/program_host.h"
#include "shell/ui/progress_led_widget.h"
#include "shell/window_list.h"

#include "support/recording_shell.h"
#include "support/ui/program_test_setup.h"
#include "support/ui/selector_rows.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QDialogButtonBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

// The sample project open in the program with the CPU views made at start-up.
class CpuPanelProgram : public ::testing::Test {
protected:
    CpuPanelProgram() {
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::CreateProgramWindows(host);
    }
    ~CpuPanelProgram() override { test::ReleaseProgramWindows(host); }

    TProjectStd* OpenSample() { return test::LoadSampleCopy(host, setUp); }
    TCpuPanelWin& Window() { return *CpuPanelWindow(host.CpuViews()); }
    TIOView& Drawing() { return Window().DrawingWidget().Drawing(); }
    TCpu& Cpu(TProjectStd& project) { return *dynamic_cast<TCpu*>(project.TargetCpuBean()); }
    // The bar button of the device, 0 when none.
    int Button(std::string_view name) {
        for (int b = 1; b <= Drawing().BarNumOfButtons(); ++b) {
            if (Drawing().GetBarButtonName(b) == name) {
                return b;
            }
        }
        return 0;
    }
    // The screenshot of the window, when a folder is given for them.
    void Photograph(const char* name) {
        if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
            QApplication::processEvents();
            Window().grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
    }

    // The sample project on the fixture CPU (tests/cpu/fixture_cpu.h), which the user's data
    // root holds over the shipped sample chip; a ball grid is seen from below.
    void ShowFixture(test::TFixturePackage package) {
        const bool grid = package == test::TFixturePackage::Bga64;
        test::WriteFixtureCpu(UserDataRoot(), package);
        TProjectStd* project = OpenSample();
        ASSERT_NE(project, nullptr);
        host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
        QApplication::processEvents();
        ASSERT_EQ(Drawing().NumOfAllPins(), test::FixturePinCount(package));
        // The first show marks the pins beyond the drawing's former count too: the last one is
        // an unconnected pin as pin 35 is.
        const int last = test::FixturePinCount(package);
        EXPECT_NE(Drawing().GetPinImageIndex(35), 0);
        EXPECT_EQ(Drawing().GetPinImageIndex(last), Drawing().GetPinImageIndex(35));
        EXPECT_EQ(Drawing().PackageType(), grid ? TPackageType::ptBGA : TPackageType::ptCLASSIC);
        EXPECT_EQ(Window().Command(TCpuCommand::ShowBGAPackage)->isEnabled(), grid);
        if (grid) {
            Window().Command(TCpuCommand::ShowBGAPackage)->trigger();
            QApplication::processEvents();
            EXPECT_TRUE(Drawing().ShowBottomBGA());
        }
        (void)Window().DrawingWidget().Rendered();
        // The serial channel's receive pin keeps its bean's icon and names its ball.
        const int pin = Cpu(*project).GetPinNumber("PD0");
        EXPECT_GT(Drawing().GetPinImageIndex(pin), 0);
        // A special-signal pin shows the icon of the "OTHER" connection.
        EXPECT_EQ(
            Drawing().GetPinImageIndex(Cpu(*project).GetPinNumber("AREF")),
            project->Status().OtherConnection(TCpuOtherConnections::OtherKind).GetIconIndex());
        const std::string hint = Window().Presenter().PinHint(pin);
        EXPECT_EQ(hint.rfind(grid ? "Pin No.: F4; " : "Pin No.: 30; ", 0), 0U) << hint;
        Photograph(grid ? "fixture_bga_bottom" : "fixture_qfp44");
    }

    // Sees each modal window before the set-up closes it.
    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
    }};
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

TEST_F(CpuPanelProgram, MenuShowsTheTargetCpuWithTheBeansResources) {
    ASSERT_NE(CpuPanelWindow(host.CpuViews()), nullptr);
    EXPECT_FALSE(Window().isVisible());
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    ASSERT_NE(host.Automation(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    ASSERT_TRUE(Window().isVisible());
    // The CPU bean names its variant, not the CPU database it was made from.
    EXPECT_EQ(Window().windowTitle().toStdString(), "Target CPU [Cpu:ATmega328P]");
    EXPECT_TRUE(Window().DrawingWidget().isVisible());
    TCpu& cpu = Cpu(*project);
    EXPECT_EQ(Drawing().NumOfAllPins(), cpu.GetPinCount());
    // The serial channel's pins and the timer carry their beans' icons.
    for (const char* pin : {"PD0", "PD1"}) {
        SCOPED_TRACE(pin);
        const int n = cpu.GetPinNumber(pin);
        ASSERT_GT(n, 0);
        EXPECT_GT(Drawing().GetPinImageIndex(n), 0);
        EXPECT_NE(Drawing().GetPinAttributes(n), 0);
    }
    for (const char* device : {"TC0", "USART0"}) {
        SCOPED_TRACE(device);
        const int b = Button(device);
        ASSERT_GT(b, 0);
        EXPECT_GT(Drawing().GetBarButtonImage(b), 0);
    }
    const int free = Button("TC2");
    ASSERT_GT(free, 0);
    EXPECT_EQ(Drawing().GetBarButtonImage(free), 0);
    // At its own first size the package shows the names of its pins and its resource bar (the
    // program fits the window to a smaller screen's free area, where they may not show).
    Window().resize(800, 700);
    QApplication::processEvents();
    (void)Window().DrawingWidget().Rendered();
    EXPECT_TRUE(Drawing().PinNamesShown());
    EXPECT_TRUE(Drawing().Bar().Visible());
    Photograph("target_cpu");
}

TEST_F(CpuPanelProgram, TheOptionsWindowsBitmapShowsAtOnce) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    bool shown = false;
    onModal = [&shown](QWidget& modal) {
        auto* window = qobject_cast<TOptionsWin*>(&modal);
        if (window == nullptr) {
            return;
        }
        shown = true;
        auto* edit = qobject_cast<QLineEdit*>(window->ControlWidget("BitmapCPU"));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, "Other.bmp");
        window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    // The project options asked for by the model (a generation that needs other folders) come
    // back without a re-check of the project: the window still draws the new bitmap.
    host.MainPanel()->ShowProjectOptions(project);
    onModal = nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(Window().Presenter().BackgroundFile(), "Other.bmp");
}

TEST_F(CpuPanelProgram, AClickSelectsTheOwningBean) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    // The bar needs the scale of its zoom level.
    Window().Command(TCpuCommand::ZoomIn)->trigger();
    QApplication::processEvents();
    (void)Window().DrawingWidget().Rendered();
    const TResourceBar& bar = Drawing().Bar();
    const int b = Button("USART0");
    ASSERT_TRUE(bar.Visible());
    ASSERT_GT(b, 0);
    const int column = (b - 1) % bar.Columns();
    const int row = (b - 1) / bar.Columns();
    const QPoint at(bar.GridOrigin().x + column * bar.ButtonWidth() + bar.ButtonWidth() - 3 + 1,
                    bar.GridOrigin().y + row * bar.ButtonHeight() + 3 + 1);
    QTest::mouseClick(&Window().DrawingWidget(), Qt::LeftButton, {}, at);
    IProjectTree* tree = ProjectTreeOf(&project->Status());
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->FocusedNode(), nullptr);
    EXPECT_EQ(tree->FocusedNode()->GetDisplayName().rfind("Ser1", 0), 0U);
    // A double click shows the structure of the peripheral.
    QStringList lines;
    QString caption;
    QString ownerHint;
    QString lineHint;
    onModal = [&](QWidget& modal) {
        if (auto* structure = qobject_cast<TPrphStructureWin*>(&modal)) {
            caption = structure->windowTitle();
            for (int i = 0; i < structure->List().count(); ++i) {
                lines << structure->List().item(i)->text();
            }
            // Over a line's icon its owner, over its text its description.
            const QRect first = structure->List().visualItemRect(structure->List().item(0));
            ownerHint = structure->HintAt(QPoint(first.left() + 5, first.center().y()));
            lineHint = structure->HintAt(QPoint(first.left() + 60, first.center().y()));
            if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
                structure->grab().save(QString::fromUtf8(folder) + "/structure_of.png");
            }
        }
    };
    QTest::mouseDClick(&Window().DrawingWidget(), Qt::LeftButton, {}, at);
    EXPECT_EQ(caption, QStringLiteral("Structure of USART0"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("input PD0"), QStringLiteral("output PD1")}));
    EXPECT_TRUE(ownerHint.contains(QStringLiteral("Ser1"))) << ownerHint.toStdString();
    EXPECT_FALSE(lineHint.isEmpty());
    EXPECT_NE(ownerHint, lineHint);
    onModal = {};
    // The hint and the status line name the resource and its user.
    bool changed = false;
    const std::string hint = Drawing().MouseMove(at.x() - 1, at.y() - 1, true, changed);
    EXPECT_NE(hint.find("Resource name: USART0"), std::string::npos) << hint;
    EXPECT_NE(hint.find("; Used by: Ser1"), std::string::npos) << hint;
    EXPECT_EQ(Window().StatusText(1), QStringLiteral("USART0"));
}

TEST_F(CpuPanelProgram, HoverAndTheTreesSelectionHighlightTheResourcesPins) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    TCpu& cpu = Cpu(*project);
    const int rx = cpu.GetPinNumber("PD0");
    const int tx = cpu.GetPinNumber("PD1");
    const int other = cpu.GetPinNumber("PB0");
    const auto highlighted = [this](int pin) {
        return Drawing().GetPinColorType(pin) == TColorType::coHighlight;
    };
    // The mouse over the serial channel's button marks its pins until it reaches another one.
    const int usart = Button("USART0");
    ASSERT_GT(usart, 0);
    Window().Presenter().MouseMoving(0, 0, 0, usart);
    EXPECT_TRUE(highlighted(rx));
    EXPECT_TRUE(highlighted(tx));
    EXPECT_FALSE(highlighted(other));
    // Another button: its timer's output-compare pin instead.
    const int timer = Button("TC2");
    ASSERT_GT(timer, 0);
    Window().Presenter().MouseMoving(0, 0, 0, timer);
    EXPECT_FALSE(highlighted(rx));
    EXPECT_TRUE(highlighted(cpu.GetPinNumber("PB3")));

    // Selecting a bean in the project tree marks the pins it uses; the refresh keeps them.
    (void)Window().Presenter().ClearHighlights();
    TPrjNode* serial = project->FindNodeByName("Ser1", 0x10, 0);
    ASSERT_NE(serial, nullptr);
    IProjectTree* tree = ProjectTreeOf(&project->Status());
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->SelectNode(*serial));
    EXPECT_TRUE(highlighted(rx));
    EXPECT_TRUE(highlighted(tx));
    project->RefreshAfterChange(false);
    EXPECT_TRUE(highlighted(rx));
    EXPECT_FALSE(highlighted(other));
}

TEST_F(CpuPanelProgram, ListedHelpedPrintedAndDrawnWithItsOwnToolImages) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(WindowList().FindListedWindow("Target CPU"), nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    EXPECT_NE(WindowList().FindListedWindow("Target CPU"), nullptr);
    // Every tool button shows its picture of the data tree.
    EXPECT_EQ(LoadCpuToolImages().size(), 18U);
    for (const TCpuCommand command : {TCpuCommand::Rotate, TCpuCommand::ZoomIn,
                                      TCpuCommand::ShowPackage, TCpuCommand::ShowBlockDiagram}) {
        EXPECT_FALSE(Window().Command(command)->icon().isNull());
    }
    // F1 asks for the window's help topic.
    IShell& programShell = Shell();
    {
        test::TRecordingShell shell;
        auto* help = Window().findChild<QAction*>(QStringLiteral("HelpMnu"));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->shortcut(), QKeySequence(QKeySequence::HelpContents));
        help->trigger();
        EXPECT_EQ(shell.Count("ShowHelpTopic TargetCPU"), 1);
    }
    SetShell(&programShell);
    // The print names the pins on the page; the screen shows the drawing as before.
    const QImage before = Window().DrawingWidget().Rendered();
    const std::string pdf = setUp.folder.File("cpu.pdf");
    Window().SetPrintFile(QString::fromStdString(pdf));
    Window().Command(TCpuCommand::Print)->trigger();
    EXPECT_TRUE(Window().DrawingWidget().Rendered() == before);
    ASSERT_TRUE(FileExists(pdf));
    const std::string bytes = ReadFileBytes(pdf);
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0U);
    EXPECT_NE(bytes.find("/Type /Page"), std::string::npos);
    Window().hide();
    EXPECT_EQ(WindowList().FindListedWindow("Target CPU"), nullptr);
    host.Automation()->onShowWindow(TMenuItem::ResourceMeter, false);
    QApplication::processEvents();
    EXPECT_NE(WindowList().FindListedWindow("Resource Meter"), nullptr);
}

TEST_F(CpuPanelProgram, ModesOpenAStructureAndAChoiceAnswersItsIndex) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TCpu& cpu = Cpu(*project);
    QString opened;
    onModal = [&](QWidget& modal) {
        auto* window = qobject_cast<TPrphStructureWin*>(&modal);
        ASSERT_NE(window, nullptr);
        window->List().setCurrentRow(1);
        window->ListDblClick();
        opened = window->windowTitle();
        if (window->isVisible() && opened == QStringLiteral("Structure of TC1")) {
            EXPECT_EQ(window->List().item(0)->text(), QStringLiteral("compare TC1_OCA"));
        }
    };
    ShowPeripheralModes(&Window(), cpu, "TC1", {"TC1_OCA", "TC1"}, 10, 10, nullptr);
    EXPECT_EQ(opened, QStringLiteral("Structure of TC1"));
    // A chooser closes with OK on a double click and answers the line.
    EXPECT_EQ(
        ChooseFromList(&Window(), cpu, "Select peripheral mode", {"TC0", "TC2", "TC1"}, -1, -1), 1);
    EXPECT_EQ(opened, QStringLiteral("Select peripheral mode"));
    EXPECT_EQ(ChooseFromList(&Window(), cpu, "", {"TC0"}, 0, 0), -1);
    // Enter before any line was chosen answers no choice, not the line the focus rests on.
    onModal = [](QWidget& modal) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr && modal.isAncestorOf(focused) ? focused : &modal,
                        Qt::Key_Return);
    };
    EXPECT_EQ(ChooseFromList(&Window(), cpu, "Select peripheral mode", {"TC0", "TC1"}, -1, -1), -1);
}

// The same as the mouse gives it: the double-click on the line opens its structure, which fills
// the list anew from inside the list's own double-click.
TEST_F(CpuPanelProgram, ADoubleClickOnAModeOpensItsStructure) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    QString opened;
    QString firstLine;
    onModal = [&](QWidget& modal) {
        auto* window = qobject_cast<TPrphStructureWin*>(&modal);
        ASSERT_NE(window, nullptr);
        QListWidget& list = window->List();
        const QPoint at = list.visualItemRect(list.item(1)).center();
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        opened = window->windowTitle();
        firstLine = list.count() > 0 ? list.item(0)->text() : QString();
    };
    ShowPeripheralModes(&Window(), Cpu(*project), "TC1", {"TC1_OCA", "TC1"}, 10, 10, nullptr);
    EXPECT_EQ(opened, QStringLiteral("Structure of TC1"));
    EXPECT_EQ(firstLine, QStringLiteral("compare TC1_OCA"));
}

TEST_F(CpuPanelProgram, RotationIsStoredInTheCpuBean) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    const int before = Cpu(*project).Orientation();
    ASSERT_FALSE(project->Modified());
    Window().Command(TCpuCommand::Rotate)->trigger();
    EXPECT_EQ(Cpu(*project).Orientation(), (before + 1) % 4);
    // The turn is saved with the project, so a turn alone offers the save.
    EXPECT_TRUE(project->Modified());
    EXPECT_EQ(OrientationIndex(Drawing().ViewOrientation()), (before + 1) % 4);
    // The next refresh keeps the turn.
    project->RefreshAfterChange(false);
    EXPECT_EQ(OrientationIndex(Drawing().ViewOrientation()), (before + 1) % 4);
    Window().Command(TCpuCommand::ZoomIn)->trigger();
    Photograph("target_cpu_rotated_zoomed");
    // A previewed CPU turns on screen only and is named by its type.
    project->PreviewCpu(project->TargetCpuBean());
    EXPECT_EQ(Window().windowTitle().toStdString(),
              "CPU preview [" + project->TargetCpuBean()->GetTypeName() + "]");
    project->SetModifiedFlag(false);
    Window().Command(TCpuCommand::Rotate)->trigger();
    EXPECT_EQ(Cpu(*project).Orientation(), (before + 1) % 4);
    EXPECT_EQ(OrientationIndex(Drawing().ViewOrientation()), (before + 2) % 4);
    EXPECT_FALSE(project->Modified());
    project->EndCpuPreview();
}

TEST_F(CpuPanelProgram, TheBottomViewIsForBallGridsOnly) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    ASSERT_EQ(Drawing().PackageType(), TPackageType::ptCLASSIC);
    EXPECT_FALSE(Window().Command(TCpuCommand::ShowBGAPackage)->isEnabled());
    // A bottom view stored in the desktop falls back to the package view at the next refresh.
    Window().Presenter().SelectView(TCpuViewMode::BottomView);
    EXPECT_EQ(Window().Presenter().ViewMode(), TCpuViewMode::Package);
    EXPECT_FALSE(Drawing().ShowBottomBGA());
    // A pin's hint names its number, user and description.
    const int pin = Cpu(*project).GetPinNumber("PD0");
    const TRect body = Drawing().Pin(pin).Body();
    bool changed = false;
    const std::string hint = Drawing().MouseMove((body.left + body.right) / 2,
                                                 (body.top + body.bottom) / 2, true, changed);
    EXPECT_EQ(hint.rfind("Pin No.: " + std::to_string(pin) + "; ", 0), 0U) << hint;
    EXPECT_NE(hint.find("; Used by: Ser1"), std::string::npos) << hint;
    EXPECT_EQ(Window().StatusText(0).toStdString(), std::to_string(pin));
}

TEST_F(CpuPanelProgram, FixtureQuadPackage) {
    ShowFixture(test::TFixturePackage::Qfp44);
}

TEST_F(CpuPanelProgram, FixtureBallGridFromBelow) {
    ShowFixture(test::TFixturePackage::Bga64);
}

TEST_F(CpuPanelProgram, ResourceMeterCountsTheSamplesResources) {
    auto* meter = dynamic_cast<TResMeterWin*>(host.CpuViews().resourceMeter);
    ASSERT_NE(meter, nullptr);
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    // Shown any way (here as a desktop shows it), the meter counts the project loaded while it
    // was hidden.
    meter->show();
    EXPECT_EQ(meter->MeterWidget(TMeter::Pins).Model().Max(), 32);
    meter->hide();
    host.Automation()->onShowWindow(TMenuItem::ResourceMeter, false);
    QApplication::processEvents();
    ASSERT_TRUE(meter->isVisible());
    EXPECT_EQ(meter->windowTitle(), QStringLiteral("Resource Meter"));
    EXPECT_EQ(meter->MeterWidget(TMeter::Pins).Model().Max(), 32);
    // Ser1 holds the serial channel.
    EXPECT_EQ(meter->MeterWidget(TMeter::Communication).Model().Position(), 1);
    EXPECT_NE(meter->MeterWidget(TMeter::Communication)
                  .toolTip()
                  .toStdString()
                  .find("-Used serial channels: USART0;"),
              std::string::npos);
    if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
        meter->grab().save(QString::fromUtf8(folder) + "/resource_meter.png");
    }
}

TEST_F(CpuPanelProgram, NewPeripheralNameKeepsNameAndHint) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    bool seen = false;
    bool checkedAtOpening = false;
    onModal = [&](QWidget& modal) {
        auto* dialog = qobject_cast<TNewResNameDlg*>(&modal);
        if (dialog == nullptr || seen) {
            return;
        }
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("New peripheral name"));
        checkedAtOpening = dialog->RenameInBeans().isChecked();
        // The read-only default name shows on the button face, the new name on white.
        const QImage drawn = dialog->grab().toImage();
        const auto fieldColour = [&](const char* name) {
            const auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
            return field == nullptr
                       ? std::string("no field")
                       : drawn
                             .pixelColor(field->mapTo(
                                 dialog, QPoint(field->width() - 5, field->height() / 2)))
                             .name()
                             .toStdString();
        };
        const std::string face = dialog->palette().color(QPalette::Button).name().toStdString();
        EXPECT_EQ(fieldColour("DfltName"), face);
        EXPECT_NE(fieldColour("NewName"), face);
        if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
            dialog->grab().save(QString::fromUtf8(folder) + "/new_peripheral_name.png");
        }
        dialog->NewName().setText(QStringLiteral("Ticker"));
        dialog->NewHint().setText(QStringLiteral("The system tick"));
        dialog->RenameInBeans().setChecked(false);
        dialog->accept();
    };
    ASSERT_TRUE(RenameCpuPeripheral(*project, "TC2"));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(checkedAtOpening);
    TCpu& cpu = Cpu(*project);
    EXPECT_TRUE(cpu.IsDevice("Ticker"));
    EXPECT_EQ(cpu.GetDeviceHint("Ticker"), "The system tick");
    // Cancel (the set-up closes the dialog) leaves everything as it was.
    onModal = {};
    EXPECT_FALSE(RenameCpuPeripheral(*project, "Ticker"));
    EXPECT_TRUE(cpu.IsDevice("Ticker"));
    // The bean selector's peripheral command reaches the same dialog.
    TBeanSelectorModelHost selector{nullptr};
    EXPECT_TRUE(selector.PeripheralCommandEnabled(TPrphCommand::Rename, {}, "Ticker"));
    EXPECT_FALSE(selector.PeripheralCommandEnabled(TPrphCommand::Rename, {}, "NoSuchDevice"));
    seen = false;
    onModal = [&](QWidget& modal) {
        if (auto* dialog = qobject_cast<TNewResNameDlg*>(&modal); dialog != nullptr && !seen) {
            seen = true;
            dialog->NewName().setText(QStringLiteral("Clock"));
            dialog->accept();
        }
    };
    selector.RunPeripheralCommand(TPrphCommand::Rename, {}, "Ticker");
    EXPECT_TRUE(seen);
    EXPECT_TRUE(cpu.IsDevice("Clock"));
}

TEST_F(CpuPanelProgram, PeripheralNamesEditorFromTheCpuMenu) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    bool seen = false;
    onModal = [&](QWidget& modal) {
        auto* dialog = qobject_cast<TEdResDlg*>(&modal);
        if (dialog == nullptr || seen) {
            return;
        }
        seen = true;
        EXPECT_EQ(dialog->windowTitle().toStdString(),
                  "Peripheral names editor of ATmega328P (" +
                      project->TargetCpuBean()->GetDeviceName() + ")");
        dialog->ResType().button(7)->click(); // Communication
        EXPECT_EQ(dialog->Resources().count(), 1);
        // The selected channel's pins stand out in the Target CPU window.
        TCpu& cpu = Cpu(*project);
        for (const char* pin : {"PD0", "PD1"}) {
            EXPECT_EQ(Drawing().GetPinColorType(cpu.GetPinNumber(pin)), TColorType::coHighlight)
                << pin;
        }
        EXPECT_EQ(Drawing().GetPinColorType(cpu.GetPinNumber("PB0")), TColorType::coDefault);
        // The list's hint names the entry under the mouse.
        const QRect first = dialog->Resources().visualItemRect(dialog->Resources().item(0));
        dialog->ListMouseMove(first.center().y());
        EXPECT_EQ(dialog->Resources().toolTip().toStdString(),
                  "USART0: " + cpu.GetDeviceHint("USART0"));
        // Help asks for the editor's topic.
        IShell& programShell = Shell();
        {
            test::TRecordingShell shell;
            auto* help = dialog->findChild<QPushButton*>(QStringLiteral("HelpBtn"));
            ASSERT_NE(help, nullptr);
            help->click();
            EXPECT_EQ(shell.Count("ShowHelpTopic CPUperipherals"), 1);
        }
        SetShell(&programShell);
        // Typing renames the entry at once.
        dialog->NewName().setFocus();
        QTest::keyClicks(&dialog->NewName(), QStringLiteral("X"));
        EXPECT_EQ(dialog->Resources().item(0)->text(), QStringLiteral("USART0X"));
        if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
            dialog->grab().save(QString::fromUtf8(folder) + "/names_editor.png");
        }
        dialog->NewName().setText(QStringLiteral("HostLink"));
        dialog->Presenter().SetNameText("HostLink");
        dialog->accept();
    };
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    auto* panel = host.MainPanel()->findChild<TProjectPanel*>();
    ASSERT_NE(panel, nullptr);
    TProjectTree& tree = panel->App().Form().Tree();
    tree.SetFocusedItem(tree.FindNodeItem(project->TargetCpuBean()));
    panel->PopupMenu(TPanelMenu::Cpu, QPoint(10, 10));
    bool ran = false;
    for (QAction* action : panel->LastMenu()->actions()) {
        if (action->text() == QStringLiteral("CPU &Peripherals Names")) {
            ASSERT_TRUE(action->isEnabled());
            action->trigger();
            panel->LastMenu()->close();
            ran = true;
            break;
        }
    }
    ASSERT_TRUE(ran);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(Cpu(*project).IsDevice("HostLink"));
}

// The CPU row's menu in the project panel: the block diagram item of a window that has one, and
// the package item (as the main window's Ctrl+T) back from the diagram, and the names editor.
TEST_F(CpuPanelProgram, TheCpuRowsMenuShowsTheTargetCpuWindowsViews) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    auto* panel = host.MainPanel()->findChild<TProjectPanel*>();
    ASSERT_NE(panel, nullptr);
    TProjectTree& tree = panel->App().Form().Tree();
    const auto cpuMenuItem = [&](const QString& caption) -> QAction* {
        tree.SetFocusedItem(tree.FindNodeItem(project->TargetCpuBean()));
        panel->PopupMenu(TPanelMenu::Cpu, QPoint(10, 10));
        QAction* found = nullptr;
        for (QAction* action : panel->LastMenu()->actions()) {
            if (action->text() == caption) {
                found = action;
            }
        }
        panel->LastMenu()->close();
        return found;
    };
    QAction* diagram = cpuMenuItem(QStringLiteral("View Target CPU Block Diagram"));
    ASSERT_NE(diagram, nullptr);
    EXPECT_TRUE(diagram->isEnabled());
    diagram->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Window().Presenter().ViewMode(), TCpuViewMode::BlockDiagram);
    QAction* package = cpuMenuItem(QStringLiteral("View Target CPU Package"));
    ASSERT_NE(package, nullptr);
    package->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Window().Presenter().ViewMode(), TCpuViewMode::Package);
    // The main window's Ctrl+T too.
    cpuMenuItem(QStringLiteral("View Target CPU Block Diagram"))->trigger();
    ASSERT_EQ(Window().Presenter().ViewMode(), TCpuViewMode::BlockDiagram);
    host.MainPanel()->show();
    host.MainPanel()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.MainPanel()));
    QTest::keyClick(host.MainPanel(), Qt::Key_T, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Window().Presenter().ViewMode(), TCpuViewMode::Package);

    // F11 brings the closed window up for the names editor to light the chosen pins in.
    Window().hide();
    QApplication::processEvents();
    std::optional<bool> windowUpForTheEditor;
    onModal = [&](QWidget& modal) {
        if (qobject_cast<TEdResDlg*>(&modal) != nullptr) {
            windowUpForTheEditor = Window().isVisible();
        }
    };
    tree.SetFocusedItem(tree.FindNodeItem(project->TargetCpuBean()));
    panel->TreeWidget()->setFocus();
    QTest::keyClick(panel->TreeWidget(), Qt::Key_F11);
    QApplication::processEvents();
    ASSERT_TRUE(windowUpForTheEditor.has_value());
    EXPECT_TRUE(*windowUpForTheEditor);
}

// The bean selector's peripheral commands on the timer's row open the timer's structure, its
// registers in the Peripheral Inspector and the Target CPU window's block diagram.
TEST_F(CpuPanelProgram, TheSelectorsPeripheralCommandsOpenTheCpuViews) {
    ASSERT_NE(OpenSample(), nullptr);
    auto* selector = dynamic_cast<TBeanSelectorWin*>(&BeanSelector());
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(test::SelectPeripheralRow(*selector, "TC0"), nullptr);
    const TPrphMenuState menu = selector->Presenter().PeripheralMenu();
    for (const TPrphCommand command :
         {TPrphCommand::ShowStructure, TPrphCommand::ShowInitialization,
          TPrphCommand::BlockDiagram}) {
        EXPECT_TRUE(menu.enabled[static_cast<std::size_t>(command)]) << static_cast<int>(command);
    }
    QString structure;
    onModal = [&structure](QWidget& modal) {
        if (auto* window = qobject_cast<TPrphStructureWin*>(&modal)) {
            structure = window->windowTitle();
        }
    };
    selector->Presenter().RunPeripheralCommand(TPrphCommand::ShowStructure);
    EXPECT_EQ(structure, QStringLiteral("Structure of TC0"));
    selector->Presenter().RunPeripheralCommand(TPrphCommand::ShowInitialization);
    QApplication::processEvents();
    TPrphInspWin* inspector = PrphInspectorWindowIfMade(host.CpuViews());
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_EQ(inspector->Presenter().Mode(), 2);
    EXPECT_EQ(inspector->Presenter().PeripheralName(), "TC0");
    selector->Presenter().RunPeripheralCommand(TPrphCommand::BlockDiagram);
    QApplication::processEvents();
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().Presenter().ViewMode(), TCpuViewMode::BlockDiagram);
}

// On the sample the pins a bean holds through its peripheral carry the bean's icon (not its
// status sign in the project tree), and the port of the serial pins is used by the serial bean
// alone.
TEST_F(CpuPanelProgram, UsedResourcesCarryTheirOwnersIcons) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    TCpu& cpu = Cpu(*project);
    auto* serial = dynamic_cast<TComp*>(project->FindNodeByName("Ser1", 0x10, 0));
    auto* timer = dynamic_cast<TComp*>(project->FindNodeByName("PTmr1", 0x10, 0));
    ASSERT_NE(serial, nullptr);
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(serial->GetIconIndex(), serial->GetImageIndex());
    for (const char* pin : {"PD0", "PD1"}) {
        EXPECT_EQ(Drawing().GetPinImageIndex(cpu.GetPinNumber(pin)), serial->GetIconIndex()) << pin;
        // The sample's database lists single pins as the bar's ports: such a button shows what
        // its pin shows, as its hint names the pin's user.
        ASSERT_GT(Button(pin), 0) << pin;
        EXPECT_EQ(Drawing().GetBarButtonImage(Button(pin)), serial->GetIconIndex()) << pin;
    }
    EXPECT_EQ(Drawing().GetBarButtonImage(Button("PD2")), 0) << "a free pin's button stays free";
    EXPECT_EQ(Drawing().GetBarButtonImage(Button("TC0")), timer->GetIconIndex());
    // The port of the serial pins is the serial bean's, not one of more beans.
    int state = 0;
    EXPECT_EQ(static_cast<const ICpuResources&>(cpu).GetDeviceOwner("PORTD", state), serial);
    EXPECT_EQ(state, serial->GetIconIndex());
    EXPECT_EQ(cpu.GetDeviceUsageState("PORTD"), serial->GetIconIndex());
    Photograph("target_cpu_owners");
}

// A pin an enabled bean holds in shared mode (registered with the CPU bean as sharing it) has a
// red wire, also while no other bean shares it; the other pins keep the package's wire colour.
TEST_F(CpuPanelProgram, ASharedPinHasARedWire) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    auto* bean = dynamic_cast<TBean*>(project->AddBean("DigitalPin", "", true, false, false));
    ASSERT_NE(bean, nullptr);
    TInspItem* bit = bean->PropertyList()->FindItemBySymbol("Bit");
    ASSERT_NE(bit, nullptr);
    bit->setText("PB5");
    TCpu& cpu = Cpu(*project);
    cpu.RegisterResourceItem(bit, true);
    project->RefreshAfterChange(false);
    constexpr TColor Red = 0x0000FF;
    EXPECT_EQ(Drawing().GetPinWireColor(cpu.GetPinNumber("PB5")), Red);
    EXPECT_EQ(Drawing().GetPinWireColor(cpu.GetPinNumber("PD0")), Drawing().WireColor());
    cpu.RegisterResourceItem(bit, false);
    project->RefreshAfterChange(false);
    EXPECT_EQ(Drawing().GetPinWireColor(cpu.GetPinNumber("PB5")), Drawing().WireColor());
}

// "Show CPU block diagram" is offered only for a CPU with a diagram file.
TEST_F(CpuPanelProgram, TheBlockDiagramButtonFollowsTheDiagramFile) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    EXPECT_TRUE(Window().Command(TCpuCommand::ShowBlockDiagram)->isEnabled());
    Window().Presenter().BlockDiagram().dataFileExists = [](const std::string&) { return false; };
    project->RefreshAfterChange(false);
    EXPECT_FALSE(Window().Command(TCpuCommand::ShowBlockDiagram)->isEnabled());
}

// A new name that is no peripheral name (none, or one with a blank) is refused with its error
// and the dialog opens again with what was typed; cancelled then, nothing is renamed.
TEST_F(CpuPanelProgram, NewPeripheralNameRefusesWhatIsNoName) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    const std::vector<QString> typed{QString(), QStringLiteral("my timer")};
    std::vector<QString> opened;
    QString errors;
    onModal = [&](QWidget& modal) {
        if (auto* dialog = qobject_cast<TNewResNameDlg*>(&modal)) {
            opened.push_back(dialog->NewName().text());
            if (opened.size() <= typed.size()) {
                dialog->NewName().setText(typed[opened.size() - 1]);
                dialog->accept();
            }
            return;
        }
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            errors += label->text();
        }
    };
    EXPECT_FALSE(RenameCpuPeripheral(*project, "TC2"));
    onModal = {};
    EXPECT_EQ(opened,
              (std::vector<QString>{QStringLiteral("TC2"), QString(), QStringLiteral("my timer")}));
    EXPECT_EQ(errors.count(QStringLiteral("Error in new peripheral name")), 2)
        << errors.toStdString();
    EXPECT_TRUE(Cpu(*project).IsDevice("TC2"));
    EXPECT_FALSE(Cpu(*project).IsDevice(""));
}

// F1 in the Resource Meter opens its help topic; its local menu holds that one item.
TEST_F(CpuPanelProgram, ResourceMeterHelp) {
    auto* meter = dynamic_cast<TResMeterWin*>(host.CpuViews().resourceMeter);
    ASSERT_NE(meter, nullptr);
    host.Automation()->onShowWindow(TMenuItem::ResourceMeter, false);
    meter->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(meter->isActiveWindow());
    EXPECT_EQ(meter->actions(), QList<QAction*>{&meter->HelpAction()});
    EXPECT_EQ(meter->contextMenuPolicy(), Qt::ActionsContextMenu);
    IShell& programShell = Shell();
    {
        test::TRecordingShell shell;
        QTest::keyClick(meter, Qt::Key_F1);
        EXPECT_EQ(shell.Count("ShowHelpTopic ResourceMeter"), 1);
    }
    SetShell(&programShell);
}

// At any width the full-width meters and the right-hand ones end 15 pixels before the right
// edge, the right-hand labels start at the middle with their meters 5 pixels after them, and the
// left-hand meters of the lower rows end 15 pixels before the middle.
TEST_F(CpuPanelProgram, ResourceMeterLaysItsMetersOutFromTheMiddle) {
    auto* meter = dynamic_cast<TResMeterWin*>(host.CpuViews().resourceMeter);
    ASSERT_NE(meter, nullptr);
    ASSERT_NE(OpenSample(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::ResourceMeter, false);
    QApplication::processEvents();
    const auto labelOf = [&](const char* caption) {
        for (QLabel* label : meter->findChildren<QLabel*>()) {
            if (label->text() == QString::fromLatin1(caption)) {
                return label;
            }
        }
        return static_cast<QLabel*>(nullptr);
    };
    const auto end = [](const QWidget& widget) { return widget.x() + widget.width(); };
    for (const int width : {700, 1201}) {
        SCOPED_TRACE(width);
        meter->resize(width, meter->height());
        QApplication::processEvents();
        ASSERT_EQ(meter->width(), width);
        const int half = width / 2;
        EXPECT_EQ(end(meter->MeterWidget(TMeter::Pins)), width - 15);
        EXPECT_EQ(end(meter->MeterWidget(TMeter::Ports)), width - 15);
        EXPECT_EQ(end(meter->MeterWidget(TMeter::Compare)), half - 15);
        EXPECT_EQ(end(meter->MeterWidget(TMeter::Communication)), half - 15);
        for (const auto& [caption, right] : {std::pair{"Capture regs:", TMeter::Capture},
                                             std::pair{"A/D channels:", TMeter::AD}}) {
            SCOPED_TRACE(caption);
            const QLabel* label = labelOf(caption);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->x(), half);
            EXPECT_EQ(meter->MeterWidget(right).x(), half + label->sizeHint().width() + 5);
            EXPECT_EQ(end(meter->MeterWidget(right)), width - 15);
        }
    }
}

TEST_F(CpuPanelProgram, DesktopKeysAndTheZoomIndexRange) {
    TCpuPanelPresenter& presenter = Window().Presenter();
    const TLines stored = {"CpuPanViewMode=NewPackage", "ViewSizeIndex=255"};
    int cursor = 0;
    presenter.LoadDesktop(stored, cursor);
    EXPECT_EQ(presenter.ZoomIndex(), 2);
    EXPECT_EQ(presenter.ViewMode(), TCpuViewMode::BottomView);
    TLines saved;
    presenter.SaveDesktop(saved);
    EXPECT_EQ(saved, (TLines{"CpuPanViewMode=NewPackage", "ViewSizeIndex=2"}));
}

// The window is built when first shown: the start and the project's loading and checks leave it
// unbuilt, and its section of the desktop comes back as read (what a built window would write of
// it); the first show builds it with the section's view and zoom, and its commands and keys act.
TEST_F(CpuPanelProgram, BuiltOnTheFirstShowWithTheDesktopItWasGiven) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    project->RecheckAll();
    EXPECT_EQ(Window().BuiltPresenter(), nullptr);
    EXPECT_FALSE(CpuViews().CpuPanelShown());
    EXPECT_FALSE(CpuViews().ShowsDefaultNames());
    EXPECT_EQ(CpuWindows().PackageButtonNames(), std::nullopt);
    struct TCase {
        const char* name;
        TLines stored;
        TLines saved;
    };
    const TCase cases[] = {
        {"as stored", {"CpuPanViewMode=NewPackage", "ViewSizeIndex=1"}, {}},
        // A mode not among the three keeps the one read before.
        {"out of range",
         {"CpuPanViewMode=Other", "ViewSizeIndex=255"},
         {"CpuPanViewMode=NewPackage", "ViewSizeIndex=2"}},
        {"absent", {}, {"CpuPanViewMode=Default", "ViewSizeIndex=0"}},
    };
    for (const TCase& c : cases) {
        int cursor = 0;
        host.CpuViews().loadState(c.stored, cursor);
        TLines saved;
        host.CpuViews().saveState(saved);
        EXPECT_EQ(saved, c.saved.empty() ? c.stored : c.saved) << c.name;
    }
    // The whole desktop written and read back keeps the section, the window still unbuilt.
    int cursor = 0;
    host.CpuViews().loadState(TLines{"CpuPanViewMode=BlockDiagram", "ViewSizeIndex=1"}, cursor);
    TDesktopFile& desktop = host.Services().Desktop();
    const TLines written = desktop.Build(host.Services().DesktopContext(), false);
    const auto section = std::find(written.begin(), written.end(), "[CpuPanel]");
    ASSERT_NE(section, written.end());
    EXPECT_NE(std::find(section, written.end(), "CpuPanViewMode=BlockDiagram"), written.end());
    (void)desktop.Apply(written, host.Services().DesktopContext());
    EXPECT_EQ(desktop.Build(host.Services().DesktopContext(), false), written);
    EXPECT_EQ(Window().BuiltPresenter(), nullptr);
    // Showing it builds it with the view and zoom read (the package commands would switch to
    // the package).
    CpuViews().ShowTargetCpu();
    QApplication::processEvents();
    ASSERT_TRUE(Window().isVisible());
    ASSERT_NE(Window().BuiltPresenter(), nullptr);
    EXPECT_EQ(Window().BuiltPresenter()->ViewMode(), TCpuViewMode::BlockDiagram);
    EXPECT_EQ(Window().BuiltPresenter()->ZoomIndex(), 1);
    EXPECT_TRUE(Window().Command(TCpuCommand::ShowBlockDiagram)->isChecked());
    TLines saved;
    host.CpuViews().saveState(saved);
    EXPECT_EQ(saved, (TLines{"CpuPanViewMode=BlockDiagram", "ViewSizeIndex=1"}));
    // Its commands and keys act on the window built.
    Window().Command(TCpuCommand::ShowPackage)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Window().Presenter().ViewMode(), TCpuViewMode::Package);
    EXPECT_EQ(Window().windowTitle().toStdString(), "Target CPU [Cpu:ATmega328P]");
    EXPECT_EQ(Drawing().NumOfAllPins(), Cpu(*project).GetPinCount());
    ASSERT_TRUE(CpuWindows().PackageButtonNames().has_value());
    EXPECT_FALSE(CpuWindows().PackageButtonNames()->empty());
    Window().Command(TCpuCommand::UserNames)->trigger();
    EXPECT_TRUE(CpuViews().ShowsDefaultNames());
    IShell& programShell = Shell();
    {
        test::TRecordingShell shell;
        Window().activateWindow();
        QApplication::processEvents();
        QTest::keyClick(&Window(), Qt::Key_F1);
        EXPECT_EQ(shell.Count("ShowHelpTopic TargetCPU"), 1);
    }
    SetShell(&programShell);
}

// The block diagram command of the CPU menu builds the window it shows.
TEST_F(CpuPanelProgram, TheBlockDiagramCommandBuildsTheWindow) {
    ASSERT_NE(OpenSample(), nullptr);
    EXPECT_EQ(Window().BuiltPresenter(), nullptr);
    CpuViews().ShowTargetCpuBlockDiagram();
    QApplication::processEvents();
    ASSERT_NE(Window().BuiltPresenter(), nullptr);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().BuiltPresenter()->ViewMode(), TCpuViewMode::BlockDiagram);
}

// A right click (Ctrl: even with one skin) on the diagram's empty area or its tool bar offers the
// skins in the project's window, and nothing in a CPU preview, which keeps no skin.
TEST_F(CpuPanelProgram, TheSkinMenuIsNotOfferedInACpuPreview) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    CpuViews().ShowTargetCpuBlockDiagram();
    QApplication::processEvents();
    ASSERT_EQ(Window().Presenter().ViewMode(), TCpuViewMode::BlockDiagram);
    TBlockDiagramWidget& diagram = Window().DiagramWidget();
    auto* bar = Window().findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    const auto skinMenuShown = [&] {
        for (QMenu* menu : Window().findChildren<QMenu*>(QStringLiteral("MoreDevicesPopup"))) {
            if (menu->isVisible()) {
                menu->close();
                return true;
            }
        }
        return false;
    };
    const auto offered = [&](QWidget& target, QPoint at) {
        QTest::mouseClick(&target, Qt::RightButton, Qt::ControlModifier, at);
        QApplication::processEvents();
        return skinMenuShown();
    };
    QPoint empty(diagram.width() - 2, diagram.height() - 2);
    while (diagram.ElementAt(empty) >= 0 && empty.x() > 0) {
        empty -= QPoint(5, 5);
    }
    ASSERT_LT(diagram.ElementAt(empty), 0);
    const QPoint barEmpty(bar->width() / 2, bar->height() - 3);
    EXPECT_TRUE(offered(diagram, empty));
    EXPECT_TRUE(offered(*bar, barEmpty));

    project->PreviewCpu(project->TargetCpuBean());
    QApplication::processEvents();
    ASSERT_TRUE(project->IsCpuPreview());
    ASSERT_EQ(Window().Presenter().ViewMode(), TCpuViewMode::BlockDiagram);
    EXPECT_FALSE(offered(diagram, empty));
    EXPECT_FALSE(offered(*bar, barEmpty));
    project->EndCpuPreview();
}

} // namespace
} // namespace ds
