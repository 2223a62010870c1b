// Looking never changes the project: each CPU view, opened from the main window's menu on the
// sample project, used as it allows without choosing anything and closed, leaves every bean's
// error flags and status image and the answer of a full re-check as they were, also while it is
// open, and the generation afterwards writes what a run without the window writes. Each window
// is in the window list while shown, and only then. A Timing dialog left with Cancel leaves the
// beans as a run without it.

#include "cpu/cpu_bean.h"
#include "cpuviews/regs_grup_bits_item.h"
#include "cpuviews/ui/cpu_browsers_program.h"
#include "cpuviews/ui/cpu_panel_win.h"
#include "cpuviews/ui/cpu_params_win.h"
#include "cpuviews/ui/cpu_structure_program.h"
#include "cpuviews/ui/cpu_structure_win.h"
#include "cpuviews/ui/cpu_variants_win.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/memory_map_program.h"
#include "cpuviews/ui/memory_map_win.h"
#include "cpuviews/ui/prph_insp_win.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "items/i_shell.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "items/ui/inspector_box.h"
#include "items/window_names.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/program_host.h"
#include "shell/window_list.h"

#include "support/ui/inspector_steps.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
namespace {

// One CPU view: the main window's command that shows it, the window, what a user does in it
// without choosing anything, and its name in the window list.
struct TLookingRow {
    const char* name;
    TMenuItem command;
    std::string_view listedName;
    std::function<QWidget*(const TCpuViewWindows&)> window;
    std::function<void(QWidget&)> use;
};

void BrowseEveryVariant(QWidget& window) {
    auto& types = dynamic_cast<TCpuVariantsWin&>(window);
    for (QTreeWidgetItemIterator item(&types.Tree()); *item != nullptr; ++item) {
        types.Tree().setCurrentItem(*item);
    }
    types.PrepareMenu();
}

void ListEveryCpuAndSelectEachRow(QWidget& window) {
    auto& params = dynamic_cast<TCpuParamsWin&>(window);
    params.QueryDialog().done(TCpuQueryDlg::ResultAll);
    params.RebuildList(params.QueryDialog().Query());
    for (int row = 0; row < params.Table().rowCount(); ++row) {
        params.Table().setCurrentCell(row, 1);
        params.PrepareMenu();
    }
}

void SwitchTheMapsDisplayMode(QWidget& window) {
    auto& map = dynamic_cast<TMemoryMapWin&>(window);
    map.onlyMemoriesAction->trigger();
    map.fullAction->trigger();
    map.summaryAction->trigger();
}

void ExpandTheWholeStructure(QWidget& window) {
    auto& structure = dynamic_cast<TCpuStructureWin&>(window);
    structure.Tree().expandAll();
    structure.Tree().collapseAll();
}

void ShowEveryPeripheral(QWidget& window) {
    auto& inspector = dynamic_cast<TPrphInspWin&>(window);
    for (int i = 0; i < inspector.Selector().count(); ++i) {
        inspector.Selector().setCurrentIndex(i);
        QApplication::processEvents();
    }
}

void SwitchTheTargetCpuViews(QWidget& window) {
    auto& panel = dynamic_cast<TCpuPanelWin&>(window);
    for (const TCpuCommand command :
         {TCpuCommand::ShowBlockDiagram, TCpuCommand::ShowPackage, TCpuCommand::ZoomIn}) {
        if (QAction* action = panel.Command(command); action != nullptr && action->isEnabled()) {
            action->trigger();
            QApplication::processEvents();
        }
    }
}

std::vector<TLookingRow> LookingRows() {
    return {
        {"CpuTypesOverview", TMenuItem::CpuTypesOverview, CpuTypesWindowName,
         [](const TCpuViewWindows& views) -> QWidget* {
             return CpuBrowsersProgram(views)->TypesWindow();
         },
         BrowseEveryVariant},
        {"CpuParametersOverview", TMenuItem::CpuParametersOverview, CpuParametersWindowName,
         [](const TCpuViewWindows& views) -> QWidget* {
             return CpuBrowsersProgram(views)->ParamsWindow();
         },
         ListEveryCpuAndSelectEachRow},
        {"MemoryMap", TMenuItem::MemoryMap, MemoryMapWindowName,
         [](const TCpuViewWindows& views) -> QWidget* { return MemoryMapProgram(views)->Window(); },
         SwitchTheMapsDisplayMode},
        {"CpuStructure", TMenuItem::CpuStructure, CpuStructureWindowName,
         [](const TCpuViewWindows& views) -> QWidget* {
             return CpuStructureProgram(views)->Window();
         },
         ExpandTheWholeStructure},
        {"PeripheralInspector", TMenuItem::PeripheralInit, PeripheralInspectorWindowName,
         [](const TCpuViewWindows& views) -> QWidget* { return PrphInspectorWindowIfMade(views); },
         ShowEveryPeripheral},
        {"TargetCpu", TMenuItem::TargetCpuPackage, TargetCpuWindowName,
         [](const TCpuViewWindows& views) -> QWidget* { return CpuPanelWindow(views); },
         SwitchTheTargetCpuViews},
    };
}

// The files below the folder (a trailing "/"), with their full names; sub-folders are walked.
void CollectFiles(const std::string& folder, std::vector<std::string>& files) {
    for (const TDirEntry& entry : ListDirectory(folder)) {
        if (entry.isLink) {
            continue;
        }
        if (entry.isDirectory) {
            CollectFiles(folder + entry.name + "/", files);
        } else {
            files.push_back(folder + entry.name);
        }
    }
}

// The program with the inspector and the CPU views, on fresh copies of the sample.
class LookingProgram : public ::testing::Test {
protected:
    LookingProgram() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::StartProgramWindows(host);
    }
    ~LookingProgram() override { test::ReleaseProgramWindows(host); }

    // A fresh copy of the sample in its own folder, loaded as the current project.
    TProjectStd* LoadSample(const std::string& folder) {
        EXPECT_TRUE(
            host.Services().LoadProject(setUp.SampleCopy("Projects/" + folder + "/TimerUart.ks")));
        QApplication::processEvents();
        return host.Services().CurrentProject();
    }
    // Every bean's and CPU bean's error flags and status image, and the errors listed.
    static std::vector<std::string> States(const TProjectStd& project) {
        std::vector<std::string> states;
        const auto add = [&states](const TComp& bean) {
            states.push_back(bean.GetDeviceName() + " errors " +
                             std::to_string(bean.GetErrorFlags()) + " image " +
                             std::to_string(bean.GetImageIndex()));
        };
        for (int i = 0; i < project.GetBeanCount(); ++i) {
            add(*project.GetBean(i));
        }
        for (int i = 0; i < project.GetCpuCount(); ++i) {
            add(*project.GetCpu(i));
        }
        states.push_back("listed errors " +
                         std::to_string(project.Status().ErrorReport().ErrorCount()));
        return states;
    }
    // The generated sources of the project, named below its folder, with the folder's name
    // taken out of their texts.
    std::map<std::string, std::string> Generate(TProjectStd& project) {
        Shell().GenerateCode();
        QApplication::processEvents();
        EXPECT_FALSE(project.LastGenerationFailed());
        const std::string folder = project.GetProjectDir();
        std::map<std::string, std::string> files;
        std::vector<std::string> names;
        CollectFiles(folder, names);
        for (const std::string& file : names) {
            if (!EndsText(".c", file) && !EndsText(".h", file)) {
                continue;
            }
            std::string text = ReadFileBytes(file);
            for (std::size_t at = text.find(folder); at != std::string::npos;
                 at = text.find(folder, at)) {
                text.replace(at, folder.size(), "<project>/");
            }
            files[file.substr(folder.size())] = text;
        }
        EXPECT_FALSE(files.empty());
        return files;
    }
    // Peripheral Initialization on the timer of the sample: its register values as the timer's
    // driver writes them, computed afresh.
    std::vector<std::string> TimerRegisters() {
        host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
        QApplication::processEvents();
        TPrphInspWin* window = PrphInspectorWindow(host.CpuViews());
        window->Selector().setCurrentIndex(window->Selector().findText("TC0"));
        QApplication::processEvents();
        window->Presenter().RecomputeInitValues();
        std::vector<std::string> values;
        TInspList* list = window->Box().Model().ShownList();
        for (const char* name : {"TCCR0A", "TCCR0B", "OCR0A", "OCR0B", "TIMSK0", "TIFR0"}) {
            const auto* row = list != nullptr
                                  ? dynamic_cast<const TRegsGrupBitsItem*>(list->FindBySymbol(name))
                                  : nullptr;
            values.push_back(std::string(name) + "=" + (row != nullptr ? row->Value() : "-"));
        }
        window->close();
        QApplication::processEvents();
        return values;
    }
    [[nodiscard]] static bool Listed(std::string_view name) {
        return WindowList().FindListedWindow(name) != nullptr;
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

class CpuViewsLeaveTheProject : public LookingProgram,
                                public ::testing::WithParamInterface<std::string> {};

TEST_P(CpuViewsLeaveTheProject, OpenedUsedAndClosedWithoutAChoice) {
    const std::vector<TLookingRow> rows = LookingRows();
    const std::string name = GetParam();
    const auto named = std::find_if(rows.begin(), rows.end(),
                                    [&name](const TLookingRow& row) { return row.name == name; });
    ASSERT_NE(named, rows.end());
    const TLookingRow& row = *named;
    // The start showed the Target CPU window; each view is opened here from closed.
    ASSERT_NE(host.CpuViews().cpuPanel, nullptr);
    host.CpuViews().cpuPanel->close();
    TProjectStd* plain = LoadSample("Plain");
    ASSERT_NE(plain, nullptr);
    const std::map<std::string, std::string> generated = Generate(*plain);

    TProjectStd* project = LoadSample("Looked");
    ASSERT_NE(project, nullptr);
    project->SetModifiedFlag(false);
    const std::vector<std::string> before = States(*project);
    const bool checked = project->RecheckAll();
    ASSERT_EQ(States(*project), before);
    EXPECT_FALSE(Listed(row.listedName));

    host.Automation()->onShowWindow(row.command, false);
    QApplication::processEvents();
    QWidget* window = row.window(host.CpuViews());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(Listed(row.listedName));
    EXPECT_EQ(States(*project), before) << "while the window is open";
    row.use(*window);
    QApplication::processEvents();
    EXPECT_TRUE(Listed(row.listedName));

    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(Listed(row.listedName));
    EXPECT_EQ(States(*project), before);
    EXPECT_EQ(project->RecheckAll(), checked);
    EXPECT_EQ(States(*project), before);
    EXPECT_FALSE(project->Modified());
    EXPECT_EQ(Generate(*project), generated);
}

// Cancel in the Timing dialog changes nothing: the dialog tries its values on the CPU model with
// every bean's timings, yet afterwards Peripheral Initialization shows the timer's values and
// the Errors window the entries of a run without the dialog, and the beans keep their states.
TEST_F(LookingProgram, ACancelledTimingDialogLeavesTheBeansAsTheyWere) {
    // The run with the dialog first, as a user meets it: Peripheral Initialization is first
    // shown after the Cancel.
    TProjectStd* project = LoadSample("Cancelled");
    ASSERT_NE(project, nullptr);
    project->SetModifiedFlag(false);
    TBean* timer = test::BeanOfName(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    const std::string text = period->getText();
    bool shown = false;
    onModal = [&shown](QWidget& modal) { shown = shown || modal.inherits("ds::TTimingEditorDlg"); };
    test::PressItemButton(host, *timer, *period);
    onModal = {};
    ASSERT_TRUE(shown);
    EXPECT_EQ(period->getText(), text);
    const std::vector<std::string> cancelled = TimerRegisters();
    const std::vector<std::string> cancelledStates = States(*project);
    EXPECT_FALSE(project->Modified());

    // A run without the dialog.
    TProjectStd* plain = LoadSample("Plain");
    ASSERT_NE(plain, nullptr);
    const std::vector<std::string> registers = TimerRegisters();
    ASSERT_NE(std::find(registers.begin(), registers.end(), "OCR0A=11111001"), registers.end());
    ASSERT_NE(std::find(registers.begin(), registers.end(), "TCCR0B=00000011"), registers.end());
    EXPECT_EQ(cancelled, registers);
    EXPECT_EQ(cancelledStates, States(*plain));
}

// Without a CPU, or for a bean disabled in every speed mode, the Timing dialog solves nothing:
// left with Cancel, it leaves the beans' errors and the errors listed as the project's check left
// them.
struct TUnsolvedRow {
    const char* name;
    bool withoutCpu;
};

class CancelledTimingDialog : public LookingProgram,
                              public ::testing::WithParamInterface<TUnsolvedRow> {};

TEST_P(CancelledTimingDialog, ThatSolvedNothingLeavesTheBeansAsTheyWere) {
    TProjectStd* project = LoadSample(GetParam().name);
    ASSERT_NE(project, nullptr);
    TBean* timer = test::BeanOfName(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    if (GetParam().withoutCpu) {
        ASSERT_EQ(project->GetCpuCount(), 1);
        ASSERT_TRUE(project->DeleteAndFree(project->GetCpu(0)));
    } else {
        for (const char* mode : {"HighSpeed", "LowSpeed", "SlowSpeed"}) {
            TInspItem* item = timer->PropertyList()->FindBySymbol(mode);
            ASSERT_NE(item, nullptr) << mode;
            item->setText("Disabled");
        }
    }
    (void)project->RecheckAll();
    ASSERT_TRUE(GetParam().withoutCpu || !timer->IsActive());
    project->SetModifiedFlag(false);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    const std::vector<std::string> before = States(*project);
    bool shown = false;
    onModal = [&shown](QWidget& modal) { shown = shown || modal.inherits("ds::TTimingEditorDlg"); };
    test::PressItemButton(host, *timer, *period);
    onModal = {};
    ASSERT_TRUE(shown);
    EXPECT_EQ(States(*project), before);
    EXPECT_FALSE(project->Modified());
}

INSTANTIATE_TEST_SUITE_P(Unsolved, CancelledTimingDialog,
                         ::testing::Values(TUnsolvedRow{"NoCpu", true},
                                           TUnsolvedRow{"NoMode", false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Clicks every producer, family and variant row of the tree, its own CPU's among them, each
// parent opened with the key a user opens it with.
void ClickEveryRowOfTheTree(QWidget& window) {
    QTreeWidget& tree = dynamic_cast<TCpuVariantsWin&>(window).Tree();
    std::vector<QTreeWidgetItem*> rows;
    for (QTreeWidgetItemIterator item(&tree); *item != nullptr; ++item) {
        rows.push_back(*item);
    }
    for (QTreeWidgetItem* row : rows) {
        tree.scrollToItem(row);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(row).center());
        QTest::keyClick(&tree, Qt::Key_Right);
        QApplication::processEvents();
    }
}

// Clicks each row of the table.
void ClickEveryRowOfTheTable(QWidget& window) {
    QTableWidget& table = dynamic_cast<TCpuParamsWin&>(window).Table();
    for (int row = 0; row < table.rowCount(); ++row) {
        QTableWidgetItem* cell = table.item(row, 1);
        if (cell == nullptr) {
            continue;
        }
        table.scrollToItem(cell);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                          table.visualItemRect(cell).center());
        QApplication::processEvents();
    }
}

// A user's hands on the overviews: opens one from the main menu, leaves one without a choice.
class TOverviewUser {
public:
    TOverviewUser(TProgramHost& host, std::function<void(QWidget&)>& onModal)
        : m_host(host), m_onModal(onModal) {}

    // The overview of the command, opened from the main menu and active; its query (the
    // parameters') closed without a choice.
    QPointer<QWidget> Open(TMenuItem command) {
        m_host.MainPanel()->Action(command)->trigger();
        QApplication::processEvents();
        TCpuBrowsersProgram* browsers = CpuBrowsersProgram(m_host.CpuViews());
        QPointer<QWidget> window;
        if (command == TMenuItem::CpuTypesOverview) {
            window = browsers->TypesWindow();
        } else {
            window = browsers->ParamsWindow();
        }
        EXPECT_FALSE(window.isNull());
        if (!window.isNull()) {
            window->activateWindow();
            QApplication::processEvents();
        }
        return window;
    }
    // The parameters' query asked again with its key and answered "Show all CPU types".
    void QueryAll(QWidget& window) {
        bool asked = false;
        m_onModal = [&asked](QWidget& modal) {
            if (auto* query = qobject_cast<TCpuQueryDlg*>(&modal)) {
                asked = true;
                query->done(TCpuQueryDlg::ResultAll);
            }
        };
        QTest::keyClick(&dynamic_cast<TCpuParamsWin&>(window).Table(), Qt::Key_Q,
                        Qt::ControlModifier);
        QApplication::processEvents();
        m_onModal = {};
        EXPECT_TRUE(asked) << "the query was asked";
    }
    // Left with Escape on its focused widget, or with its close box.
    static void Leave(const QPointer<QWidget>& window, bool escape) {
        ASSERT_FALSE(window.isNull());
        window->activateWindow();
        QApplication::processEvents();
        if (escape) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr && focus->window() == window ? focus : window.data(),
                            Qt::Key_Escape);
        } else {
            window->close();
        }
        QApplication::processEvents();
        EXPECT_TRUE(window.isNull() || !window->isVisible()) << "the overview was left";
    }

private:
    TProgramHost& m_host;
    std::function<void(QWidget&)>& m_onModal;
};

// What a user does with the overviews, left without a choice at the end.
struct TOverviewLeaving {
    const char* name;
    std::function<void(TOverviewUser&)> use;
};

// One overview opened, its rows clicked or not, and left with Escape or its close box.
TOverviewLeaving OneOverview(const char* name, TMenuItem command, void (*click)(QWidget&),
                             bool escape) {
    return {name, [command, click, escape](TOverviewUser& user) {
                const QPointer<QWidget> window = user.Open(command);
                ASSERT_FALSE(window.isNull());
                if (click != nullptr) {
                    click(*window);
                }
                TOverviewUser::Leave(window, escape);
            }};
}

std::vector<TOverviewLeaving> OverviewLeavings() {
    constexpr TMenuItem types = TMenuItem::CpuTypesOverview;
    constexpr TMenuItem parameters = TMenuItem::CpuParametersOverview;
    return {
        OneOverview("types_close_box", types, nullptr, false),
        OneOverview("types_escape", types, nullptr, true),
        OneOverview("types_clicked_close_box", types, ClickEveryRowOfTheTree, false),
        OneOverview("types_clicked_escape", types, ClickEveryRowOfTheTree, true),
        OneOverview("parameters_close_box", parameters, nullptr, false),
        OneOverview("parameters_escape", parameters, nullptr, true),
        OneOverview("parameters_clicked_close_box", parameters, ClickEveryRowOfTheTable, false),
        {"parameters_query_all_clicked_escape",
         [](TOverviewUser& user) {
             const QPointer<QWidget> window = user.Open(parameters);
             ASSERT_FALSE(window.isNull());
             user.QueryAll(*window);
             ClickEveryRowOfTheTable(*window);
             TOverviewUser::Leave(window, true);
         }},
        // The parameters' browsing beans made while the types overview shows a CPU of the
        // project's type.
        {"both_types_first",
         [](TOverviewUser& user) {
             const QPointer<QWidget> typesWindow = user.Open(types);
             ASSERT_FALSE(typesWindow.isNull());
             ClickEveryRowOfTheTree(*typesWindow);
             const QPointer<QWidget> parametersWindow = user.Open(parameters);
             ASSERT_FALSE(parametersWindow.isNull());
             ClickEveryRowOfTheTable(*parametersWindow);
             TOverviewUser::Leave(parametersWindow, true);
             TOverviewUser::Leave(typesWindow, true);
         }},
        {"both_parameters_first",
         [](TOverviewUser& user) {
             const QPointer<QWidget> parametersWindow = user.Open(parameters);
             ASSERT_FALSE(parametersWindow.isNull());
             const QPointer<QWidget> typesWindow = user.Open(types);
             ASSERT_FALSE(typesWindow.isNull());
             ClickEveryRowOfTheTree(*typesWindow);
             ClickEveryRowOfTheTable(*parametersWindow);
             TOverviewUser::Leave(typesWindow, false);
             TOverviewUser::Leave(parametersWindow, false);
         }},
        {"types_reopened",
         [](TOverviewUser& user) {
             for (const bool escape : {false, true}) {
                 const QPointer<QWidget> window = user.Open(types);
                 ASSERT_FALSE(window.isNull());
                 ClickEveryRowOfTheTree(*window);
                 TOverviewUser::Leave(window, escape);
             }
         }},
    };
}

class OverviewsLeaveTheTargetCpu : public LookingProgram,
                                   public ::testing::WithParamInterface<std::string> {
protected:
    void Trigger(TMenuItem item) {
        QAction* action = host.MainPanel()->Action(item);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        QApplication::processEvents();
    }
    // What the user meets of the target CPU: the project's CPU bean, its status record's CPU,
    // the current record, and what Application Options and View All Generated Sources show.
    std::vector<std::string> TargetCpuSeen(TProjectStd& project) {
        std::vector<std::string> seen;
        const TComp* target = project.TargetCpuBean();
        seen.push_back("target " + (target != nullptr
                                        ? target->GetName() + " [" + target->GetTypeName() + "]"
                                        : std::string("none")));
        seen.push_back(
            std::string("the project's own CPU bean: ") +
            (target != nullptr && project.GetCpuCount() > 0 && target == project.GetCpu(0) ? "yes"
                                                                                           : "no"));
        seen.push_back(std::string("the record's CPU is the target: ") +
                       (project.Status().Cpu != nullptr &&
                                static_cast<const TComp*>(project.Status().Cpu) == target
                            ? "yes"
                            : "no"));
        seen.push_back(std::string("the current record is the project's: ") +
                       (CurrentStatus() == &project.Status() ? "yes" : "no"));
        seen.push_back(std::string("preview: ") + (project.IsCpuPreview() ? "yes" : "no"));
        onModal = [&seen](QWidget& modal) {
            const auto* box = qobject_cast<QMessageBox*>(&modal);
            seen.push_back("shown " +
                           (box != nullptr ? box->text() : modal.windowTitle()).toStdString());
        };
        Trigger(TMenuItem::ApplicationOptions);
        Trigger(TMenuItem::ViewAllSources);
        onModal = {};
        return seen;
    }
    // The project file as File > Save Project writes it now.
    std::string Saved(TProjectStd& project) {
        Trigger(TMenuItem::SaveProject);
        return ReadFileBytes(project.GetFileName());
    }
};

// The overviews opened from the main menu, looked around in and left without a choice give the
// project its own CPU back: the same target, what Application Options and View All Generated
// Sources show, every bean's errors, the Modified flag, the generated and the saved files.
TEST_P(OverviewsLeaveTheTargetCpu, LeftWithoutAChoice) {
    const std::vector<TOverviewLeaving> rows = OverviewLeavings();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const TOverviewLeaving& leaving) {
        return leaving.name == GetParam();
    });
    ASSERT_NE(row, rows.end());
    TProjectStd* plain = LoadSample("Plain");
    ASSERT_NE(plain, nullptr);
    const std::map<std::string, std::string> generated = Generate(*plain);

    TProjectStd* project = LoadSample("Overview");
    ASSERT_NE(project, nullptr);
    (void)Generate(*project);
    const std::string saved = Saved(*project);
    project->SetModifiedFlag(false);
    const std::vector<std::string> states = States(*project);
    const std::vector<std::string> seen = TargetCpuSeen(*project);
    ASSERT_NE(std::find(seen.begin(), seen.end(), "the project's own CPU bean: yes"), seen.end());
    ASSERT_NE(std::find(seen.begin(), seen.end(), "the record's CPU is the target: yes"),
              seen.end());

    TOverviewUser user(host, onModal);
    row->use(user);
    // The user comes back to the main window.
    host.MainPanel()->activateWindow();
    QApplication::processEvents();

    EXPECT_EQ(TargetCpuSeen(*project), seen);
    EXPECT_EQ(States(*project), states);
    EXPECT_FALSE(project->Modified());
    EXPECT_EQ(Generate(*project), generated);
    EXPECT_EQ(Saved(*project), saved);
}

INSTANTIATE_TEST_SUITE_P(EachWay, OverviewsLeaveTheTargetCpu, ::testing::ValuesIn([] {
                             std::vector<std::string> names;
                             for (const TOverviewLeaving& row : OverviewLeavings()) {
                                 names.emplace_back(row.name);
                             }
                             return names;
                         }()),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                             return row.param;
                         });

INSTANTIATE_TEST_SUITE_P(EachView, CpuViewsLeaveTheProject,
                         ::testing::Values("CpuTypesOverview", "CpuParametersOverview", "MemoryMap",
                                           "CpuStructure", "PeripheralInspector", "TargetCpu"),
                         [](const ::testing::TestParamInfo<std::string>& view) {
                             return view.param;
                         });

} // namespace
} // namespace ds
