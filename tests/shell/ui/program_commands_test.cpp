// The main window's commands in the running program, offscreen on the shipped data with the
// user's folders in a test folder: each is chosen by its menu item or key and acts on the real
// object (the project's undo, the generation, the palette, the manual search, the open history,
// the File menu's lists, the overview's help and the automatic test).

#include "shell/ui/program_host.h"

#include "codegen/model_services.h"
#include "cpu/cpu_bean.h"
#include "cpu/cpu_options_win_presenter.h"
#include "cpu/ui/bean_manager_win.h"
#include "cpu/ui/cpu_options_win.h"
#include "environment/env_config.h"
#include "environment/palette_pages.h"
#include "foundation/data_roots.h"
#include "foundation/file_pak.h"
#include "foundation/ks_sts.h"
#include "foundation/undo_queue.h"
#include "hwitems/ui/timing_editor_dlg.h"
#include "items/i_shell.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/i_debugger.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "projectui/project_tree.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "projectui/ui/project_tree_widget.h"
#include "shell/build_commands.h"
#include "shell/i_help_commands.h"
#include "shell/shell_menu_services.h"
#include "shell/ui/about_dlg.h"
#include "shell/ui/help_commands.h"
#include "shell/ui/html_hint_window.h"
#include "shell/ui/palette_toolbar.h"
#include "shell/ui/pdf_search_form.h"
#include "shell/ui/tools_setup_dlg.h"
#include "template/compiler_desc.h"

#include "support/minimal_pdf.h"
#include "support/recording_shell.h"
#include "support/ui/file_dialog_answer.h"
#include "support/ui/inspector_steps.h"
#include "support/ui/opened_files.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// A packed DOS date: years since 1980 from bit 25, the month from bit 21, the day from bit 16.
// 1980 + 40 gives 2020, with month 1 and day 1, and the empty low half is midnight.
constexpr std::int32_t CommandsDate2020 = (40 << 25) | (1 << 21) | (1 << 16);

// Starts the whole program for each test and closes it again. A watch in m_setUp sees every modal
// window: it notes the window in modals, lets answerDialog act on it, and presses Yes while
// answerYes is set. Tests choose menu items and then look at the project, the files or the notes
// in modals.
class ProgramCommands : public ::testing::Test {
protected:
    // The inspector's maker has to be known before the windows start, since they are built through
    // it.
    ProgramCommands() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        test::StartProgramWindows(host);
    }
    // The close query runs first, while the windows still exist to answer it. Its answer is
    // dropped because the windows are released either way.
    ~ProgramCommands() override {
        (void)host.MainPanel()->Presenter().CloseQuery();
        test::ReleaseProgramWindows(host);
    }

    // A copy of the sample project in the user's projects folder (below sub).
    std::string Sample(const std::string& sub) {
        return m_setUp.SampleCopy("Data/dadarev-studio/Projects/" + sub + "/TimerUart.ks");
    }
    // Opens a fresh copy and lets the queued work of opening run before handing out the project.
    // It uses EXPECT because ASSERT cannot return from a function with a result, so callers check
    // the pointer themselves.
    TProjectStd* OpenSample(const std::string& sub = "TimerUart") {
        EXPECT_TRUE(host.Services().Files().OpenProjectFile(Sample(sub)));
        QApplication::processEvents();
        return host.Services().CurrentProject();
    }
    // Finds a bean by its device name. The result is null when no bean has the name and also when
    // the one found is not a TBean, so a test checks it before use.
    [[nodiscard]] static TBean* Bean(const TProjectStd& project, std::string_view name) {
        for (int i = 0; i < project.GetBeanCount(); ++i) {
            if (project.GetBean(i)->GetDeviceName() == name) {
                return dynamic_cast<TBean*>(project.GetBean(i));
            }
        }
        return nullptr;
    }
    // A menu opens: its items take their states.
    void OpenMenu(TMenu menu) const { emit host.MainPanel()->Menu(menu)->aboutToShow(); }
    [[nodiscard]] QAction* Action(TMenuItem item) const { return host.MainPanel()->Action(item); }
    // Hidden windows are in this list too, so a result shows that the window exists, not that the
    // user sees it. Tests that need the latter ask isVisible() as well.
    [[nodiscard]] static QWidget* TopLevel(const char* className) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits(className)) {
                return widget;
            }
        }
        return nullptr;
    }

    // Declared before m_setUp, whose watch writes here, so the vector is still alive while that
    // object is being destroyed.
    std::vector<std::string> modals;
    // Yes to every question while set.
    bool answerYes = false;
    // Answers a dialog before the watch closes it; nothing while unset.
    std::function<void(QWidget&)> answerDialog;
    // Each note is the window's class name followed by its labels' texts, separated by spaces, as
    // in "ds::TAboutDlg first second". Tests rely on the class coming first and on the note being
    // made before answerDialog runs, so that modals.back() is the window being answered.
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        std::string text = modal.metaObject()->className();
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            text += " " + label->text().toStdString();
        }
        modals.push_back(text);
        if (answerDialog) {
            answerDialog(modal);
        }
        if (!answerYes) {
            return;
        }
        // Only a button with exactly this caption is pressed, and the search stops there, because
        // the click may close the window whose buttons are being walked.
        for (QPushButton* button : modal.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("&Yes")) {
                button->click();
                return;
            }
        }
    }};
    // The last member, so it is destroyed first, while the folders and the modal watch it uses are
    // still there.
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

TEST_F(ProgramCommands, EditUndoAndRedoTakeThePeriodBackAndReturnToTheInspector) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    // Gives the queue room for the change, and the snapshot after it is the state that Undo
    // returns to. Without a snapshot taken before the edit there would be nothing to compare the
    // change with.
    project->Status().UndoQueue->SetDepth(20);
    project->TakeUndoSnapshot();
    TBean* timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    const std::string before = period->getText();

    // The change is made while the inspector is the active window.
    QWidget* inspector = host.InspectorWin();
    ASSERT_NE(inspector, nullptr);
    inspector->show();
    QApplication::setActiveWindow(inspector);
    QApplication::processEvents();
    EXPECT_EQ(Shell().ActiveWindowName(), "Inspector");
    period->setText("2 ms");
    project->RecordUndo("Change property \"" + period->itemName() + "\" from bean PTmr1");
    ASSERT_EQ(period->getText(), "2 ms");
    // Leaves the inspector again, so that its return after the undo must come from the undo itself
    // and not from it having stayed active.
    QApplication::setActiveWindow(host.MainPanel());
    QApplication::processEvents();

    OpenMenu(TMenu::Edit);
    // The actions are taken by position: Undo is the first item of the Edit menu and Redo the
    // second. The caption carries the text given to RecordUndo, so it is right only after the menu
    // has opened.
    QAction* undo = host.MainPanel()->Menu(TMenu::Edit)->actions().at(0);
    EXPECT_EQ(undo->text().toStdString(),
              "Undo - Change property \"" + period->itemName() + "\" from bean PTmr1");
    EXPECT_EQ(undo->shortcut(), QKeySequence(QStringLiteral("Alt+Backspace")));
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    QApplication::processEvents();
    // Project and bean are looked up again after the undo instead of reusing the earlier pointers,
    // as restoring a state may replace the objects.
    project = host.Services().CurrentProject();
    timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->PropertyList()->FindBySymbol("Period")->getText(), before);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), inspector) << "the undo brings its window back";

    OpenMenu(TMenu::Edit);
    QAction* redo = host.MainPanel()->Menu(TMenu::Edit)->actions().at(1);
    EXPECT_EQ(redo->shortcut(), QKeySequence(QStringLiteral("Shift+Alt+Backspace")));
    ASSERT_TRUE(redo->isEnabled());
    redo->trigger();
    QApplication::processEvents();
    timer = Bean(*host.Services().CurrentProject(), "PTmr1");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->PropertyList()->FindBySymbol("Period")->getText(), "2 ms");
}

// Alt+Backspace and Shift+Alt+Backspace, pressed as keys without the Edit menu opened since the
// change, take the change back and bring it again, in the main window and in the inspector.
TEST_F(ProgramCommands, TheUndoKeysActWithoutTheEditMenuOpened) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    project->Status().UndoQueue->SetDepth(20);
    // Walks from the current project to the property on each call, so it stays valid when an undo
    // has put other objects in place.
    const auto period = [this] {
        return Bean(*host.Services().CurrentProject(), "PTmr1")
            ->PropertyList()
            ->FindBySymbol("Period")
            ->getText();
    };
    const std::string before = period();
    // Sends the key where a real one would go: to the widget with the focus in the activated
    // window, or to the window itself when nothing has the focus.
    const auto press = [](QWidget& window, Qt::KeyboardModifiers keys) {
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &window, Qt::Key_Backspace, keys);
        QApplication::processEvents();
    };
    QWidget* inspector = host.InspectorWin();
    ASSERT_NE(inspector, nullptr);
    // Each pass makes the change, then undoes, redoes and undoes it. It therefore ends at the
    // first period, which is the starting point the second window needs.
    for (QWidget* window : {static_cast<QWidget*>(host.MainPanel()), inspector}) {
        SCOPED_TRACE(window->metaObject()->className());
        project = host.Services().CurrentProject();
        project->TakeUndoSnapshot();
        Bean(*project, "PTmr1")->PropertyList()->FindBySymbol("Period")->setText("2 ms");
        // Reports the finished edit with its description, which is what enters it in the undo
        // queue; setText alone only alters the property.
        project->ProjectChanged("Change property \"Period\" from bean PTmr1");
        QApplication::processEvents();
        ASSERT_EQ(period(), "2 ms");
        press(*window, Qt::AltModifier);
        EXPECT_EQ(period(), before);
        press(*window, Qt::AltModifier | Qt::ShiftModifier);
        EXPECT_EQ(period(), "2 ms");
        press(*window, Qt::AltModifier);
        EXPECT_EQ(period(), before);
    }
}

// The user's Help menu items: an ".html" page of the data roots is shown as a help page around
// the page; a file that is not there says so and nothing is opened.
TEST(ProgramHelpMenuItems, APageShowsAsHelpAndAMissingFileSaysSo) {
    std::vector<std::string> shown;
    // Does not use the fixture, because the menu file must lie in the user's folder before the
    // host starts and reads it.
    test::TProgramTestSetUp setUp{[&](QWidget& modal) {
        std::string text;
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            text += label->text().toStdString();
        }
        shown.push_back(text);
    }};
    setUp.folder.Write("Data/dadarev-studio/Config/KS/KS_Help.mnu",
                       "[Menu]\n[MenuItem]\nMenuItemName=Start page\nMenuItemType=File\n"
                       "MenuCommand=DOCs\\index.html\nMenuHotKey=0\n[MenuItem]\n"
                       "MenuItemName=Notes\nMenuItemType=File\nMenuCommand=DOCs\\notes.txt\n"
                       "MenuHotKey=0\n[MenuEnd]\n");
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
    test::StartProgramWindows(host);
    test::TOpenedFiles opened;
    const auto item = [&host](const char* caption) -> QAction* {
        for (QAction* action : host.MainPanel()->Menu(TMenu::Help)->actions()) {
            if (action->text() == QString::fromUtf8(caption)) {
                return action;
            }
        }
        return nullptr;
    };
    ASSERT_NE(item("Start page"), nullptr);
    item("Start page")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(shown.empty());
    // One file is opened, and it is not the page itself: it is a generated page that refers to the
    // real one by a path ending in /DOCs/index.html.
    ASSERT_EQ(opened.files.size(), 1U);
    EXPECT_NE(opened.files[0], "DOCs\\index.html");
    EXPECT_NE(ReadFileBytes(opened.files[0]).find("/DOCs/index.html"), std::string::npos);

    // Emptied so that the next check sees only what the second item does: the missing file must
    // lead to one message and to no opened file.
    opened.files.clear();
    ASSERT_NE(item("Notes"), nullptr);
    item("Notes")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(opened.files.empty());
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_NE(shown[0].find("File not found or cannot display \"DOCs\\notes.txt\""),
              std::string::npos)
        << shown[0];
    (void)host.MainPanel()->Presenter().CloseQuery();
    test::ReleaseProgramWindows(host);
}

// The Period's "..." opens the Timing dialog; Cancel leaves the project as it was, unmodified.
TEST_F(ProgramCommands, CancelInTheTimingDialogChangesNothing) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    // Clears the flag that opening may have left, so a modified project at the end could only come
    // from the dialog.
    project->SetModifiedFlag(false);
    TBean* timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    const std::string before = period->getText();
    modals.clear();
    // Returns after the dialog has been closed by the watch. As answerDialog is unset, nothing is
    // typed or accepted in it.
    test::PressItemButton(host, *timer, *period);
    ASSERT_EQ(modals.size(), 1U);
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // note begins with the dialog's class name.
    EXPECT_EQ(modals.front().rfind("ds::TTimingEditorDlg", 0), 0U) << modals.front();
    EXPECT_EQ(period->getText(), before);
    EXPECT_FALSE(project->Modified());
}

// The Timing dialog follows the inspector's view level: the other speed modes show only at the
// expert level.
TEST_F(ProgramCommands, TheTimingDialogFollowsTheInspectorsViewLevel) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    inspector->Presenter().Inspect(timer);
    auto* box = dynamic_cast<TInspectorBox*>(inspector->Control());
    ASSERT_NE(box, nullptr);
    // Three states are needed: empty means that no Timing dialog appeared, which must not pass for
    // "the modes are hidden" at levels 0 and 1.
    std::optional<bool> otherModes;
    answerDialog = [&otherModes](QWidget& modal) {
        if (const auto* dlg = dynamic_cast<TTimingEditorDlg*>(&modal)) {
            otherModes = !dlg->Control(TTimingControl::SetValueL)->isHidden();
        }
    };
    // The level is shared by the whole program, so it is put back at the end for the tests that
    // follow.
    const int before = InspectorDisplayLevel();
    for (const int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        SetInspectorDisplayLevel(level);
        // The item is selected anew in each pass, so that the button action below is sent to the
        // Period and the dialog is built under the level just set.
        box->Model().SelectItem(period);
        otherModes.reset();
        box->Model().DoAction(TActionCode::Button1, -1, -1);
        QApplication::processEvents();
        EXPECT_EQ(otherModes, std::optional<bool>(level == 2));
    }
    SetInspectorDisplayLevel(before);
}

TEST_F(ProgramCommands, YesToGenerateNowRunsTheMenusGenerateCode) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    // An empty folder name means the project has never been generated, so a name found later
    // proves that this call ran a generation.
    ASSERT_TRUE(project->Status().GenerationInfo.LastGenProjectDir.empty());
    // What the model calls when the user answers Yes to one of its "generate now?" questions.
    Shell().GenerateCode();
    QApplication::processEvents();
    EXPECT_FALSE(
        host.Services().CurrentProject()->Status().GenerationInfo.LastGenProjectDir.empty());
}

TEST_F(ProgramCommands, APackagesNewBeanJoinsThePaletteOnYes) {
    std::string bean = ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                                     "/../../data/Beans/NoticeLamp/NoticeLamp.bean");
    // Replaces everything up to and including the first "]", which is the section line with the
    // bean's name. The rest of the shipped bean file is kept, so the package holds a complete bean
    // under a new name.
    bean.replace(0, bean.find(']') + 1, "[GlowLamp]");
    const std::string package = m_setUp.folder.File("GlowLamp.KSupd");
    {
        // The braces end the archive object before the package is installed, so nothing holds it
        // while the installer reads the file.
        TFilePak pak(m_setUp.folder.File("glow.pak"), false);
        pak.AddStream("Beans\\GlowLamp\\GlowLamp.bean", bean, CommandsDate2020);
        const TLines description = {"[Comment]", "The glowing lamp", "[AutoInstallToPalette]",
                                    "PageName=Lamps", "BeanName=GlowLamp"};
        pak.SaveAsUpdate(package, 0, "", &description);
    }
    // Installing asks whether the bean should join the palette; the watch presses Yes only while
    // this is set. It is switched off right after, so that later questions are not accepted by
    // accident.
    answerYes = true;
    HelpCommands().InstallUpdatePackages(package);
    answerYes = false;
    QTabWidget* palette = host.MainPanel()->Palette();
    ASSERT_GE(palette->currentIndex(), 0);
    // The page named in the package's description is created when it does not exist and becomes
    // the current one, holding just the new bean.
    EXPECT_EQ(palette->tabText(palette->currentIndex()).toStdString(), "Lamps");
    auto* page = dynamic_cast<TPaletteToolbar*>(palette->currentWidget());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Items().size(), 1U);
    EXPECT_NE(
        ReadFileBytes(m_setUp.folder.File("Data/dadarev-studio/Config/KS/KS.pgs")).find("GlowLamp"),
        std::string::npos)
        << "the pages are kept for the next start";
}

// The pages the palette editor changed stand on the palette when it is built again, and the
// desktop keeps them for the next start.
TEST_F(ProgramCommands, EditedPalettePagesStayUntilTheDesktopSavesThem) {
    // A reference to the program's shared pages: the edit below acts on the real palette. The copy
    // beside it restores them at the end.
    TPalettePages& pages = PalettePages();
    const TPalettePages before = pages;
    pages.pages.insert(pages.pages.begin(),
                       TPalettePage{"Edited", {TPaletteEntry{"NoticeLamp", std::nullopt}}});
    // This flag tells the desktop's saving that the pages differ from the file. Saving writes
    // KS.pgs and clears it, which the check after the save confirms.
    pages.changed = true;
    host.MainPanel()->FillPalette();
    QTabWidget* palette = host.MainPanel()->Palette();
    ASSERT_GT(palette->count(), 0);
    EXPECT_EQ(palette->tabText(0).toStdString(), "Edited");
    QAction* save = host.MainPanel()->Action(TMenuItem::SaveDesktop);
    // Triggering a disabled action does nothing, and the menu was not opened here to bring its
    // state up to date, so the item is enabled by hand.
    save->setEnabled(true);
    save->trigger();
    QApplication::processEvents();
    EXPECT_NE(
        ReadFileBytes(m_setUp.folder.File("Data/dadarev-studio/Config/KS/KS.pgs")).find("[Edited]"),
        std::string::npos);
    EXPECT_FALSE(pages.changed);
    pages = before;
}

// "Update Dadarev Studio from Package ..." opens the main window's open dialog in the project's
// folder, where nothing was chosen before, and a package selected in it shows its description
// under the dialog.
TEST_F(ProgramCommands, UpdateFromPackageStartsInTheProjectFolderWithAPreview) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    const std::string package = project->GetProjectDir() + "Lamp.KSupd";
    {
        // Packs a single text file. What the test needs from the package is its [Comment]
        // description, which the preview is made of.
        TFilePak pak(m_setUp.folder.File("lamp.pak"), false);
        pak.AddStream("Beans\\Lamp\\Lamp.txt", "lamp", CommandsDate2020);
        const TLines description = {"[Comment]", "A lamp for the preview"};
        pak.SaveAsUpdate(package, 0, "", &description);
    }
    bool seen = false;
    // Runs while the dialog is open; windows of other kinds are passed over. The dialog's starting
    // folder is compared with a slash added, because Qt gives the path without one while the
    // project's folder ends in it.
    answerDialog = [&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        if (dialog == nullptr) {
            return;
        }
        seen = true;
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Open Update Package");
        EXPECT_EQ(dialog->directory().absolutePath().toStdString() + "/", project->GetProjectDir());
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        // Stands for the user selecting the package in the list; the preview listens to this
        // signal and must exist directly afterwards.
        emit dialog->currentChanged(QString::fromStdString(package));
        EXPECT_FALSE(dialog->findChildren<THTMLHintWindow*>().isEmpty())
            << "the package's description shows under the dialog";
    };
    Action(TMenuItem::UpdateFromPackage)->trigger();
    QApplication::processEvents();
    answerDialog = nullptr;
    // The checks above sit in a callback. Without this one the test would pass even if the dialog
    // never opened.
    EXPECT_TRUE(seen);
}

TEST_F(ProgramCommands, ManualSearchReadsTheManualOfADataRootAndEnterSearches) {
    if (!FileExists("/usr/bin/pdftotext")) {
        GTEST_SKIP() << "pdftotext is missing";
    }
    // The manual and the selection file are placed before the project is opened, so that they are
    // there when the Help menu decides whether the search can be offered.
    m_setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/manual.pdf",
                         test::MinimalPdf({"Contents", "Serial channel", "Timer module"}));
    m_setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/Davez_PDFsrchPrphs.cfg",
                         "[PDFsearchPeripherals]\n_<ALL>_=CPUs\\Davez\\manual.pdf\n");
    ASSERT_NE(OpenSample(), nullptr);
    OpenMenu(TMenu::Help);
    ASSERT_TRUE(Action(TMenuItem::PdfSearch)->isEnabled());
    Action(TMenuItem::PdfSearch)->trigger();
    QApplication::processEvents();
    // The streamed text is evaluated only when the check fails, and then the vector is not empty,
    // so front() is never called on an empty one.
    EXPECT_TRUE(modals.empty()) << modals.front();
    auto* form = dynamic_cast<TPDFSearchForm*>(TopLevel("ds::TPDFSearchForm"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle().toStdString(), "PDF Search - manual.pdf");

    form->SearchText()->setEditText(QStringLiteral("timer"));
    // The key goes to the line edit inside the combo box, as it would when typed. The only page
    // with the word is the third, and the results list shows page numbers counted from 1.
    QTest::keyClick(form->SearchText()->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(form->Results()->count(), 1);
    EXPECT_EQ(form->Results()->item(0)->text().toStdString(), "3");
    EXPECT_EQ(form->PageShown(), 3);
}

// The texts a label showed, in the order it painted them.
class TPaintedLabelTexts final : public QObject {
public:
    std::vector<std::string> texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (const auto* label = qobject_cast<QLabel*>(watched)) {
                texts.push_back(label->text().toStdString());
            }
        }
        return false;
    }
};

// A peripheral's search from the program (the Target CPU window's "Search Related Info in MCU
// PDF Documentation" asks for it as here) looks for the chapter the selection file names for
// it and says so.
TEST_F(ProgramCommands, APeripheralsManualSearchLooksForItsChapter) {
    if (!FileExists("/usr/bin/pdftotext")) {
        GTEST_SKIP() << "pdftotext is missing";
    }
    m_setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/manual.pdf",
                         test::MinimalPdf({"Contents", "Serial channel", "Timer module"}));
    // An entry names the manual and, after a comma, the chapter to look for. TC2 has a chapter
    // here, while Cpu has only the file.
    m_setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/Davez_PDFsrchPrphs.cfg",
                         "[PDFsearchPeripherals]\nTC2=CPUs\\Davez\\manual.pdf,Timer module\n"
                         "Cpu=CPUs\\Davez\\manual.pdf\n");
    ASSERT_NE(OpenSample(), nullptr);
    host.MainPanel()->MenuPresenter().SearchPdfDocumentation("TC2");
    QApplication::processEvents();
    EXPECT_TRUE(modals.empty()) << modals.front();
    auto* form = dynamic_cast<TPDFSearchForm*>(TopLevel("ds::TPDFSearchForm"));
    ASSERT_NE(form, nullptr);
    // Looks through all labels of the form, so the check does not depend on which label carries
    // the text.
    const auto shows = [form](const QString& text) {
        const auto labels = form->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [&text](const QLabel* label) { return label->text() == text; });
    };
    EXPECT_TRUE(shows(QStringLiteral("Search results for peripheral \"Timer module\"")));
    ASSERT_EQ(form->Results()->count(), 1);
    EXPECT_EQ(form->Results()->item(0)->text().toStdString(), "3");

    // While the chapter is searched, the line says so.
    QLabel* info = form->findChild<QLabel*>(QStringLiteral("PeripheralInfo"));
    ASSERT_NE(info, nullptr);
    // The search runs inside one call, so a test that reads the label afterwards sees only the
    // last text. Recording the paints proves that the first text was drawn while the search was
    // running, not merely set and replaced.
    TPaintedLabelTexts painted;
    info->installEventFilter(&painted);
    form->SearchPeripheral("TC2");
    QApplication::processEvents();
    // Taken off before the painted texts are read, so that later paints of the form cannot add to
    // them.
    info->removeEventFilter(&painted);
    ASSERT_FALSE(painted.texts.empty());
    EXPECT_EQ(painted.texts.front(), "Searching for chapter \"Timer module\"");
    EXPECT_EQ(painted.texts.back(), "Search results for peripheral \"Timer module\"");

    // A peripheral without a chapter of its own is searched by its name; the line stays empty.
    form->SearchPeripheral("USART0");
    QApplication::processEvents();
    EXPECT_FALSE(shows(QStringLiteral("Search results for peripheral \"Timer module\"")));
}

// The manual search shows the chapter pattern in use in the Errors window; a converter the
// configuration's allow-list refuses is reported there under "Internal make", and the search
// ends in "Cannot convert file", shown as an internal error.
TEST_F(ProgramCommands, ManualSearchShowsItsPatternAndARefusedConverterInTheErrorsWindow) {
    m_setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/manual.pdf",
                         test::MinimalPdf({"Contents", "Timer module"}));
    m_setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/Davez_PDFsrchPrphs.cfg",
                         "[PDFsearchPeripherals]\n_<ALL>_=CPUs\\Davez\\manual.pdf\n");
    ASSERT_NE(OpenSample(), nullptr);
    // A reference into the global configuration. The list is swapped for one that allows only
    // another tool, and the old one is put back right after the search, before any ASSERT could
    // leave the test early.
    auto& tools = Environment().EnabledTools;
    const auto toolsBefore = tools;
    tools = std::vector<std::string>{"avr-gcc #"};
    OpenMenu(TMenu::Help);
    Action(TMenuItem::PdfSearch)->trigger();
    QApplication::processEvents();
    tools = toolsBefore;

    std::vector<std::string> pattern;
    std::vector<std::string> refused;
    // Sorts the entries of the Errors window by the group they stand under. Entries of other
    // groups are ignored, so unrelated hints cannot upset the counts.
    for (const auto& group : GlobalStatus()->ErrorAdapter->List().Groups()) {
        for (const TErrorEntry& entry : group->entries) {
            if (group->text == "REGULAR EXPRESSION") {
                pattern.push_back(entry.text);
            } else if (group->text == "Internal make") {
                refused.push_back(entry.text);
            }
        }
    }
    ASSERT_EQ(pattern.size(), 1U);
    EXPECT_NE(pattern[0].find("section \\d+"), std::string::npos) << pattern[0];
    ASSERT_EQ(refused.size(), 1U);
    // The refusal quotes the command as it would have run, so the tool's name is part of the
    // expected text. The converter is never started, which is why this test needs no installed
    // pdftotext.
    EXPECT_NE(refused[0].find("Cannot process command because of the security restrictions! "
                              ">\"pdftotext\"  \""),
              std::string::npos)
        << refused[0];
    ASSERT_EQ(modals.size(), 1U);
    EXPECT_NE(modals[0].find("Internal error: Cannot convert file"), std::string::npos)
        << modals[0];
}

TEST_F(ProgramCommands, ABusOpenEntersTheOpenHistory) {
    const std::string file = Sample("Bus");
    ASSERT_NE(host.Automation(), nullptr);
    ASSERT_TRUE(host.Automation()->OpenProjectFile(file));
    const std::vector<std::string>& history = host.Services().History().Entries();
    ASSERT_FALSE(history.empty());
    // The newest entry stands first, and it is the full path exactly as it was passed in.
    EXPECT_EQ(history.front(), file);
}

TEST_F(ProgramCommands, AnOpenedProjectUnderAnAmpersandFolderIsChosenByItsEntry) {
    // Makes the copy once to learn its path; OpenSample below writes the same copy again and opens
    // it.
    const std::string rd = Sample("R&D");
    ASSERT_NE(OpenSample("R&D"), nullptr);
    // An unmodified project raises no question about saving, so opening the next one cannot be
    // held up by a box.
    host.Services().CurrentProject()->SetModifiedFlag(false);
    ASSERT_NE(OpenSample("Other"), nullptr);
    host.Services().CurrentProject()->SetModifiedFlag(false);
    ASSERT_EQ(host.Services().Panel().ProjectCount(), 2);
    // The list of opened projects is filled when the File menu opens, so this must run before the
    // submenu is looked for.
    host.MainPanel()->FileMenuOpening();
    QMenu* opened = nullptr;
    for (QAction* action : host.MainPanel()->FileMenu()->actions()) {
        if (action->menu() != nullptr && action->text() == QStringLiteral("Opened &Projects")) {
            opened = action->menu();
        }
    }
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->actions().size(), 2);
    std::string shown;
    // Qt reads a single "&" in a menu text as the mark of a shortcut letter, so the menu has to
    // double it: a path with "R&D" appears as "R&&D". The project's own file name keeps the single
    // one, as the last check shows.
    for (const char c : rd) {
        shown += c == '&' ? std::string("&&") : std::string(1, c);
    }
    EXPECT_EQ(opened->actions()[0]->text().toStdString(), "&1. " + shown)
        << "the caption shows the folder's & as it is";
    opened->actions()[0]->trigger();
    EXPECT_EQ(host.Services().CurrentProject()->GetFileName(), rd);
}

TEST_F(ProgramCommands, TheOverviewsHelpItemsShowTheirPages) {
    test::TOpenedFiles opened;
    OpenMenu(TMenu::View);
    Action(TMenuItem::BeansOverview)->trigger();
    QApplication::processEvents();
    auto* overview = dynamic_cast<TBeanManagerWin*>(TopLevel("ds::TBeanManagerWin"));
    ASSERT_NE(overview, nullptr);
    QTableWidget* table = overview->Table();
    int row = -1;
    // The outer loop stops at the first row found; the inner one finishes its columns, which does
    // no harm because it can only set the same row again. With no match the row stays -1 and the
    // check below fails.
    for (int i = 0; i < table->rowCount() && row < 0; ++i) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->item(i, column) != nullptr &&
                table->item(i, column)->text() == QStringLiteral("PeriodicTimer")) {
                row = i;
            }
        }
    }
    ASSERT_GE(row, 0);
    // Help on Bean works on the table's current row, so the row must be chosen before the action
    // is triggered.
    table->setCurrentCell(row, 0);
    QAction* beanHelp = nullptr;
    QAction* windowHelp = nullptr;
    for (QAction* action : overview->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("Help on &Bean")) {
            beanHelp = action;
        } else if (action->text() == QStringLiteral("Help on this &Window")) {
            windowHelp = action;
        }
    }
    ASSERT_NE(beanHelp, nullptr);
    ASSERT_NE(windowHelp, nullptr);
    beanHelp->trigger();
    ASSERT_EQ(opened.files.size(), 1U);
    // The help is checked by the content of the opened file, since the page is generated and its
    // name tells nothing about the bean.
    EXPECT_NE(ReadFileBytes(opened.files[0]).find("PeriodicTimer"), std::string::npos);

    windowHelp->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(modals.empty());
    ASSERT_EQ(opened.files.size(), 2U);
    EXPECT_NE(ReadFileBytes(opened.files[1]).find("/DOCs/BeanManager"), std::string::npos);

    // "As HTML" writes its page to the user's "DOCs", shows it and leaves it to the program's
    // record to delete at the end.
    for (QAction* action : overview->ViewMenu()->actions()) {
        if (action->text() == QStringLiteral("As HTML")) {
            action->trigger();
        }
    }
    ASSERT_EQ(opened.files.size(), 3U);
    EXPECT_EQ(opened.files[2], JoinPath(UserDataRoot(), "DOCs/BeansOverViewTable.html"));
    // The index is negative for a file that is not on the record, so this shows that the written
    // page is registered for deletion.
    EXPECT_GE(GlobalStatus()->TempFiles.IndexOf(opened.files[2]), 0);
    overview->close();
}

// Help's first item and every topic the windows ask for open a page of the shipped help book.
TEST_F(ProgramCommands, HelpOpensThePagesOfTheHelpBook) {
    test::TOpenedFiles opened;
    // Looks only at the last opened file. If a topic opened nothing, the last file would still be
    // the previous topic's page, which does not name this topic, so the check fails as it should.
    const auto lastPageShows = [&opened](const std::string& topic) {
        QApplication::processEvents();
        return !opened.files.empty() &&
               ReadFileBytes(opened.files.back()).find("/DOCs/" + topic + ".html") !=
                   std::string::npos;
    };
    Action(TMenuItem::HelpIndex)->trigger();
    EXPECT_TRUE(lastPageShows("index"));
    ASSERT_NE(OpenSample(), nullptr);
    QAction* inspectorHelp = nullptr;
    for (QAction* action : host.InspectorWin()->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("Help on &Inspector")) {
            inspectorHelp = action;
        }
    }
    ASSERT_NE(inspectorHelp, nullptr);
    inspectorHelp->trigger();
    EXPECT_TRUE(lastPageShows("GeneralBeanInspector"));
    // Names of pages without folder or extension: "Dump" must lead to a page that refers to
    // "/DOCs/Dump.html". A topic that a window newly asks for belongs in this list.
    for (const char* topic : {"concepts",
                              "UserInterface",
                              "Quickstart",
                              "Benefits",
                              "Tutorial",
                              "StartPanel",
                              "ProjectPanel",
                              "BeanSelector",
                              "ConfigurationProperties",
                              "ConfigurationsEdit",
                              "BeanInspDefaultValue",
                              "DadarevBeans",
                              "InheritanceAndSharing",
                              "BeanManager",
                              "ChooseIcon",
                              "Tablesettings",
                              "ErrorWindow",
                              "TargetCPU",
                              "CPUperipherals",
                              "peripheralinit",
                              "PeripheralsUsage",
                              "ApplicationOptions",
                              "FileEditor",
                              "SmartBeanModules",
                              "EnvironmentOptions",
                              "ProjectOptions",
                              "Breakpoints",
                              "Watches",
                              "CPURegisters",
                              "Dump",
                              "DIVT",
                              "Browser",
                              "HelpMenu"}) {
        SCOPED_TRACE(topic);
        HelpCommands().ShowHelpTopic(topic);
        EXPECT_TRUE(lastPageShows(topic));
    }
    EXPECT_TRUE(modals.empty()) << modals.front();
}

TEST_F(ProgramCommands, OptionsOkWithoutAChangeLeavesTheProjectAsItWas) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    // A depth above the sheet's bound, as a desktop may set it, and no temporary folder.
    project->Status().UndoQueue->SetDepth(20);
    project->Status().TempDir.clear();
    project->SetModifiedFlag(false);
    // Answers only the options window. Another box, such as a refusal of one of the values, would
    // be recorded without being answered and would raise the count checked below.
    answerDialog = [](QWidget& modal) {
        if (modal.inherits("ds::TOptionsWin")) {
            modal.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }
    };
    OpenMenu(TMenu::Options);
    Action(TMenuItem::EnvironmentOptions)->trigger();
    answerDialog = nullptr;
    ASSERT_FALSE(modals.empty());
    EXPECT_EQ(modals.size(), 1U) << "accepted at once: " << modals.back();
    // OK must not write back a value the sheet could not show: the depth stays at 20 instead of
    // being cut to the spin box's upper bound.
    EXPECT_EQ(project->Status().UndoQueue->GetDepth(), 20);
    EXPECT_FALSE(project->Modified());
}

// Options | Tools Setup: the tool name's list offers the target compilers; beside each path
// field a browse button (the program's dialog lists any file, the working folder is chosen in
// the main window's folder dialog); Help shows the dialog's page; an entry dragged onto another
// takes its place; the hint over an entry too wide for the list shows it whole. Cancel keeps
// the tools as they were.
TEST_F(ProgramCommands, ToolsSetupBrowsesHelpsAndReordersByDragging) {
    // Files and a folder with blanks in their names, so the paths must reach the fields whole.
    m_setUp.folder.Write("Picked/my cc", "");
    m_setUp.folder.Write("Picked/input.txt", "");
    MakeDirectories(m_setUp.folder.File("Work Folder"));
    test::TOpenedFiles opened;
    std::vector<std::string> fileDialogs;
    std::vector<std::string> names;
    std::vector<std::string> buttons;
    QStringList choices;
    std::map<std::string, std::string> fields;
    QString hint;
    QString listHint;
    // The two flags start with the opposite of the expected result, so a handler that never got
    // this far cannot pass.
    bool foreignAccepted = true;
    bool ownAccepted = false;
    int movedTo = -1;
    bool toolsSetupSeen = false;
    // This handler is entered again while it is running: each browse click below opens a file
    // dialog, which comes through the first branch before the click returns. The tools dialog
    // itself is handled once, guarded by toolsSetupSeen.
    answerDialog = [&](QWidget& modal) {
        if (auto* files = qobject_cast<QFileDialog*>(&modal)) {
            const std::string title = files->windowTitle().toStdString();
            // A folder dialog is noted by its title alone, any other with its name filters after a
            // bar, so one comparison later covers titles, filters and order.
            fileDialogs.push_back(files->fileMode() == QFileDialog::Directory
                                      ? title
                                      : title + "|" +
                                            files->nameFilters().join(";;").toStdString());
            if (title == "Application") {
                test::TypeIntoFileDialog(*files, m_setUp.folder.File("Picked"), "my cc");
            } else if (title == "Tool working directory") {
                test::TypeIntoFileDialog(*files, m_setUp.folder.File("Work Folder"), "");
            } else if (title == "Input file") {
                test::TypeIntoFileDialog(*files, m_setUp.folder.File("Picked"), "input.txt");
            }
            return; // any other: closed, cancelled
        }
        // ASSERT inside the lambda leaves only the lambda, so what it gathers is checked again
        // after the dialog has closed.
        auto* dialog = qobject_cast<TToolsSetupDlg*>(&modal);
        if (dialog == nullptr || toolsSetupSeen) {
            return;
        }
        toolsSetupSeen = true;
        auto* name = dialog->findChild<QComboBox*>(QStringLiteral("Exe_Dsc"));
        for (int i = 0; i < name->count(); ++i) {
            choices << name->itemText(i);
        }
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ToolList"));
        // Notes the names in their first order. The order after the drag is appended to the same
        // vector later, which is how four tools come to give eight entries.
        for (int i = 0; i < list->count(); ++i) {
            names.push_back(list->item(i)->text().toStdString());
        }
        list->setCurrentRow(0);
        // The redirection files are the waiting tool's.
        dialog->findChild<QCheckBox*>(QStringLiteral("App_Wai"))->setChecked(true);
        for (const char* button : {"BrowseExePthBtn", "BrowsePrjPthBtn", "BrowseInpPthBtn",
                                   "BrowseOutPthBtn", "BrowseErrPthBtn"}) {
            auto* browse = dialog->findChild<QToolButton*>(QString::fromLatin1(button));
            ASSERT_NE(browse, nullptr) << button;
            ASSERT_TRUE(browse->isEnabled()) << button;
            browse->click();
            buttons.push_back(button);
        }
        // The field for the error output is not read. Its dialog and the one for the output file
        // are both cancelled by the handler.
        for (const char* field : {"Exe_Pth", "Prj_Pth", "Inp_Pth", "Out_Pth"}) {
            fields[field] =
                dialog->findChild<QLineEdit*>(QString::fromLatin1(field))->text().toStdString();
        }
        dialog->findChild<QPushButton*>(QStringLiteral("HelpBtn"))->click();

        // The first tool dragged onto the third, as the list's own drag delivers it (this
        // platform runs no drag of its own); a drag of anything else is refused.
        QWidget* viewport = list->viewport();
        // Drag and drop events of a list go to its viewport, in the viewport's coordinates; the
        // centre of the third entry counts as a drop onto that entry.
        const QPoint onto = list->visualItemRect(list->item(2)).center();
        const std::unique_ptr<QMimeData> foreign = std::make_unique<QMimeData>();
        foreign->setText(QStringLiteral("AVR GCC"));
        QDragMoveEvent refused(onto, Qt::MoveAction, foreign.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &refused);
        foreignAccepted = refused.isAccepted();
        QDropEvent foreignDrop(onto, Qt::MoveAction, foreign.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &foreignDrop);
        // The data the list's own model makes for row 0, in the format the list recognises as its
        // own. Plain text, even with a tool's name in it, is not that format.
        const std::unique_ptr<QMimeData> own(list->model()->mimeData({list->model()->index(0, 0)}));
        // Enter, move and drop are sent in the order Qt delivers them in a real drag. The list
        // must accept both the first and the second for the drag to count as its own.
        QDragEnterEvent enter(onto, Qt::MoveAction, own.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(onto, Qt::MoveAction, own.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        ownAccepted = enter.isAccepted() && move.isAccepted();
        QDropEvent drop(onto, Qt::MoveAction, own.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        movedTo = list->currentRow();
        for (const TToolEntry& tool : dialog->Presenter().Tools()) {
            names.push_back(tool.name);
        }

        // The hint: the list's own over a short entry, the whole text over one too wide.
        const auto hintAt = [viewport](const QPoint& at) {
            QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        listHint = hintAt(list->visualItemRect(list->item(0)).center());
        list->setCurrentRow(1);
        // 120 wide letters are more than the list can show. The name is typed into the field of
        // the selected entry, and the hint has to give it uncut.
        const QString wide(120, QLatin1Char('W'));
        name->setEditText(wide);
        hint = hintAt(list->visualItemRect(list->item(1)).center());
        dialog->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    };
    OpenMenu(TMenu::Options);
    Action(TMenuItem::ToolsSetup)->trigger();
    answerDialog = nullptr;
    ASSERT_TRUE(toolsSetupSeen);
    // The choices are the external editor followed by the descriptions of the loaded compilers, in
    // their order. Building the expectation from the model keeps the test right when a compiler is
    // added.
    QStringList expected{QStringLiteral("External Text Editor")};
    const TCompilerDescriptions& compilers = host.Services().Model()->CompilerDescriptions();
    for (std::size_t i = 0; i < compilers.Count(); ++i) {
        expected << QString::fromStdString(compilers.At(i).Description);
    }
    EXPECT_TRUE(expected.contains(QStringLiteral("AVR GCC")));
    EXPECT_EQ(choices, expected);
    EXPECT_EQ(buttons.size(), 5U);
    EXPECT_EQ(fileDialogs, (std::vector<std::string>{
                               "Application|Any file (*)",
                               "Tool working directory",
                               "Input file|Any file (*.*)",
                               "Output file|Any file (*.*)",
                               "Error output file|Any file (*.*)",
                           }));
    EXPECT_EQ(fields["Exe_Pth"], m_setUp.folder.File("Picked/my cc"));
    EXPECT_EQ(fields["Prj_Pth"], m_setUp.folder.File("Work Folder"));
    EXPECT_EQ(fields["Inp_Pth"], m_setUp.folder.File("Picked/input.txt"));
    EXPECT_EQ(fields["Out_Pth"], "") << "cancelled: the text stays";
    QApplication::processEvents();
    ASSERT_FALSE(opened.files.empty());
    EXPECT_NE(ReadFileBytes(opened.files.back()).find("/DOCs/ToolsSetup.html"), std::string::npos);
    ASSERT_EQ(names.size(), 8U);
    // The second half is the order after dragging entry 0 onto entry 2: from 0, 1, 2, 3 it becomes
    // 1, 2, 0, 3. The entries between move up and the last one keeps its place.
    EXPECT_EQ(std::vector<std::string>(names.begin() + 4, names.end()),
              (std::vector<std::string>{names[1], names[2], names[0], names[3]}));
    EXPECT_FALSE(foreignAccepted);
    EXPECT_TRUE(ownAccepted);
    EXPECT_EQ(movedTo, 2) << "the moved entry stays selected";
    EXPECT_EQ(listHint, QStringLiteral("List of defined tools"));
    EXPECT_EQ(hint, QString(120, QLatin1Char('W')));
    // The dialog was left with Cancel, so no tools folder may appear below the user's data.
    EXPECT_FALSE(DirectoryExists(JoinPath(UserDataRoot(), "Config/KS/Tools")));
}

// Application Options on the sample's CPU bean: F1 opens its help, Cancel leaves the bean and the
// project as they were, OK with another number format changes the bean and the project.
TEST_F(ProgramCommands, ApplicationOptionsActOnTheProjectsCpuBean) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    auto* cpu = dynamic_cast<TCpu*>(project->TargetCpuBean());
    ASSERT_NE(cpu, nullptr);
    // A copy of the values taken before the window opens, to compare with after Cancel.
    const TCpuAppOptions before = CpuAppOptionsOf(*cpu);
    project->SetModifiedFlag(false);
    std::string chosen;
    // Opens the window through the menu, picks a number format other than the current one and
    // leaves with the given button. The chosen text goes to the outer variable, which also tells
    // whether the window appeared at all.
    const auto run = [&](QDialogButtonBox::StandardButton button) {
        answerDialog = [&chosen, button](QWidget& modal) {
            auto* window = qobject_cast<TCpuOptionsWin*>(&modal);
            if (window == nullptr) {
                return;
            }
            QComboBox* format = window->Combo("HighNum");
            ASSERT_NE(format, nullptr);
            ASSERT_GE(format->count(), 2);
            const int other = format->currentIndex() == 0 ? 1 : 0;
            chosen = format->itemText(other).toStdString();
            // Setting the combo's index from code does not send this signal, which stands for a
            // choice by the user, so it is sent by hand.
            emit format->textActivated(format->itemText(other));
            window->findChild<QDialogButtonBox*>()->button(button)->click();
        };
        OpenMenu(TMenu::Options);
        Action(TMenuItem::ApplicationOptions)->trigger();
        answerDialog = nullptr;
    };
    run(QDialogButtonBox::Cancel);
    ASSERT_FALSE(chosen.empty()) << "the window was not shown";
    EXPECT_EQ(CpuAppOptionsOf(*cpu).formats, before.formats);
    EXPECT_FALSE(project->Modified());

    // Kept because the recording shell takes the global place while it exists. The program's own
    // shell is set again before Cancel is pressed, so that closing the window runs against the
    // real one.
    IShell& programShell = Shell();
    answerDialog = [&programShell](QWidget& modal) {
        if (!modal.inherits("ds::TCpuOptionsWin")) {
            return;
        }
        modal.activateWindow();
        QApplication::processEvents();
        {
            test::TRecordingShell shell;
            QTest::keyClick(&modal, Qt::Key_F1);
            EXPECT_EQ(shell.Count("ShowHelpTopic ApplicationOptions"), 1);
        }
        SetShell(&programShell);
        modal.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    };
    OpenMenu(TMenu::Options);
    Action(TMenuItem::ApplicationOptions)->trigger();
    answerDialog = nullptr;

    run(QDialogButtonBox::Ok);
    // The stored value is an index, so the chosen text is translated through the presenter before
    // it is compared.
    EXPECT_EQ(CpuAppOptionsOf(*cpu).formats[0], TCpuOptionsWinPresenter::NumberFormatIndex(chosen));
    EXPECT_TRUE(project->Modified());
    // Last the bean's node is selected in the tree, which shows it in the inspector.
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->Presenter().InspectedNode(), cpu);
}

// "&Application Options" of the project tree's CPU menu edits the CPU bean chosen in the tree,
// the target or another; only the target is made the target again.
TEST_F(ProgramCommands, TreesApplicationOptionsEditTheChosenCpuBean) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    auto* target = dynamic_cast<TCpu*>(project->TargetCpuBean());
    ASSERT_NE(target, nullptr);
    // A second CPU bean of the same type. It must not become the target, now or when its options
    // are edited.
    auto* other =
        dynamic_cast<TCpu*>(project->AddBean(target->GetTypeName(), "", false, false, false));
    ASSERT_NE(other, nullptr);
    ASSERT_FALSE(other->GetEnabled()) << "a second CPU bean comes in disabled";
    // The user named it and chose its compiler, which the window asks for.
    ASSERT_TRUE(other->SetDeviceName("Spare"));
    ASSERT_EQ(other->GetName(), "Spare");
    other->SetDestLanguage(target->LanguageName());
    other->SetDestCompiler(target->CompilerName());
    TProjectPanel* panel = nullptr;
    // Keeps the first panel found; later matches leave the pointer alone.
    for (QWidget* child : host.MainPanel()->findChildren<QWidget*>()) {
        panel = panel != nullptr ? panel : dynamic_cast<TProjectPanel*>(child);
    }
    ASSERT_NE(panel, nullptr);
    // The spare bean comes first, while the target is still untouched. In each pass the one not
    // being edited is compared with its state from before the pass, so a change to the wrong bean
    // is caught either way round.
    for (TCpu* cpu : {other, target}) {
        SCOPED_TRACE(cpu->GetName());
        TCpu* const untouched = cpu == target ? other : target;
        const TCpuAppOptions untouchedBefore = CpuAppOptionsOf(*untouched);
        std::string caption;
        std::string chosen;
        answerDialog = [&caption, &chosen](QWidget& modal) {
            auto* window = qobject_cast<TCpuOptionsWin*>(&modal);
            if (window == nullptr) {
                return;
            }
            caption = window->windowTitle().toStdString();
            QComboBox* format = window->Combo("HighNum");
            ASSERT_NE(format, nullptr);
            ASSERT_GE(format->count(), 2);
            const int next = format->currentIndex() == 0 ? 1 : 0;
            chosen = format->itemText(next).toStdString();
            emit format->textActivated(format->itemText(next));
            window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        };
        // The menu acts on the node selected in the tree, so the selection has to come before the
        // menu opens.
        ASSERT_TRUE(panel->TreeWidget()->Tree().SelectNode(*cpu));
        panel->PopupMenu(TPanelMenu::Cpu, panel->mapToGlobal(QPoint(10, 10)));
        QAction* options = nullptr;
        for (QAction* action : panel->LastMenu()->actions()) {
            options = action->text() == QStringLiteral("&Application Options") ? action : options;
        }
        // Closed before its action is triggered, so the popup is gone when the modal options
        // window opens. The action stays usable after the menu has closed.
        panel->LastMenu()->close();
        ASSERT_NE(options, nullptr);
        ASSERT_TRUE(options->isEnabled());
        options->trigger();
        answerDialog = nullptr;
        EXPECT_EQ(caption, "Application options for CPU: " + cpu->GetName() + " [" +
                               cpu->GetTypeName() + "]");
        ASSERT_FALSE(chosen.empty()) << "the window was not shown";
        EXPECT_EQ(CpuAppOptionsOf(*cpu).formats[0],
                  TCpuOptionsWinPresenter::NumberFormatIndex(chosen));
        EXPECT_EQ(CpuAppOptionsOf(*untouched).formats, untouchedBefore.formats);
        // Editing the spare bean neither makes it the target nor enables it, and editing the
        // target leaves the target where it was.
        EXPECT_EQ(project->TargetCpuBean(), target);
        EXPECT_FALSE(other->GetEnabled());
    }
}

// Build Options shows the CPU bean on its compiler's tab; Inspector shows the bean focused in the
// project tree, whatever the inspector showed before.
TEST_F(ProgramCommands, BuildOptionsAndInspectorShowTheirBeansInTheInspector) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    IProjectTree* tree = ProjectTreeOf(&project->Status());
    ASSERT_NE(tree, nullptr);
    TPrjNode* bean = project->GetBean(0);
    ASSERT_NE(bean, nullptr);
    // The chosen bean must differ from the CPU bean, otherwise the two menu items would show the
    // same node and the test could not tell them apart.
    ASSERT_NE(bean, project->TargetCpuBean());
    (void)tree->SelectNode(*bean);

    OpenMenu(TMenu::Options);
    ASSERT_TRUE(Action(TMenuItem::BuildOptions)->isEnabled()) << "the compiler has settings";
    Action(TMenuItem::BuildOptions)->trigger();
    EXPECT_EQ(inspector->Presenter().InspectedNode(), project->TargetCpuBean());
    EXPECT_EQ(inspector->Presenter().TabCaption(), "&Build options");
    EXPECT_TRUE(inspector->isVisible());

    // The inspector now shows the CPU bean. The item must return to the bean selected in the tree,
    // which Build Options left as it was.
    Action(TMenuItem::Inspector)->trigger();
    EXPECT_EQ(inspector->Presenter().InspectedNode(), bean);
}

// The palette's popup opens the palette editor and the bean selector.
TEST_F(ProgramCommands, ThePalettesPopupOpensTheEditorAndTheBeanSelector) {
    QTabWidget* palette = host.MainPanel()->Palette();
    ASSERT_NE(palette, nullptr);
    // With this policy Qt builds the popup from the widget's own actions, so the test finds the
    // items there without opening a menu.
    EXPECT_EQ(palette->contextMenuPolicy(), Qt::ActionsContextMenu);
    const auto item = [palette](const char* caption) -> QAction* {
        for (QAction* action : palette->actions()) {
            if (action->text() == QString::fromUtf8(caption)) {
                return action;
            }
        }
        return nullptr;
    };
    ASSERT_NE(item("&Customize Beans Palette ..."), nullptr);
    ASSERT_NE(item("Bean Selector"), nullptr);
    item("&Customize Beans Palette ...")->trigger();
    ASSERT_EQ(modals.size(), 1U);
    // Only the start is compared, because the note goes on with the texts of the dialog's labels.
    EXPECT_TRUE(modals[0].starts_with("ds::TPagesEditorDlg")) << modals[0];
    item("Bean Selector")->trigger();
    QWidget* selector = TopLevel("ds::TBeanSelectorWin");
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(selector->isVisible());
}

// Cancel in the generation's "Modified Files" review writes none of the files and leaves the code
// out of date, also for the project saved and opened again: the status line says so and Make
// generates before it builds.
TEST_F(ProgramCommands, ACancelledReviewLeavesTheCodeOutOfDateForMake) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    const std::string file = project->GetFileName();
    // Keeps Make from going on into the debugger, which is not part of this test.
    host.Services().Options().AutoStartDebugAfterMakeBuild = false;
    std::vector<std::string> reviews;
    QString review = QStringLiteral("OK");
    // Answers the review with the button whose caption is in the variable review, and notes that a
    // review took place. Changing the variable between the steps decides the next answer.
    answerDialog = [&](QWidget& modal) {
        if (modal.windowTitle() != QStringLiteral("Modified Files")) {
            return;
        }
        reviews.push_back(review.toStdString());
        for (QPushButton* button : modal.findChildren<QPushButton*>()) {
            if (button->text() == review) {
                button->click();
                return;
            }
        }
    };
    const auto generate = [this] {
        OpenMenu(TMenu::Code);
        ASSERT_TRUE(Action(TMenuItem::GenerateCode)->isEnabled());
        Action(TMenuItem::GenerateCode)->trigger();
        QApplication::processEvents();
    };
    project->Status().ReviewCodeGenChanges = true;
    // The first generation meets no existing files, so it raises no review: the list checked after
    // the cancelled run holds "Cancel" alone, without an "OK" before it.
    generate();
    ASSERT_TRUE(host.Services().Files().SaveProject());
    const std::string cpu = project->Status().EventsDirAbs + "Cpu.c";
    const std::string first = ReadFileBytes(cpu);
    // The period typed into the inspector's row.
    TBean* timer = Bean(*project, "PTmr1");
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    inspector->show();
    inspector->Presenter().SetInspectMode(TInspectMode::Bean);
    inspector->Presenter().Inspect(timer);
    // The row's editor takes its keys only in the active window, so the inspector is shown and
    // activated before the editor opens. The Return key is what hands the text to the property.
    inspector->activateWindow();
    auto* box = dynamic_cast<TInspectorBox*>(inspector->Control());
    ASSERT_NE(box, nullptr);
    box->Model().SelectItem(period);
    ASSERT_TRUE(box->Model().OpenEditor(true));
    QApplication::processEvents();
    QTest::keyClicks(box->Editor(), QStringLiteral("3 ms"));
    QTest::keyClick(box->Editor(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(period->getText(), "3 ms");
    ASSERT_TRUE(project->GetNeedsGeneration());

    review = QStringLiteral("Cancel");
    generate();
    EXPECT_EQ(reviews, std::vector<std::string>{"Cancel"});
    // The file is unchanged and the need for a generation stays set, yet the run does not count as
    // failed: cancelling is a choice, not an error.
    EXPECT_EQ(ReadFileBytes(cpu), first);
    EXPECT_TRUE(project->GetNeedsGeneration());
    EXPECT_FALSE(project->LastGenerationFailed()) << "nothing went wrong";

    // Save, close and open again, so that the state below can come only from what was stored. All
    // pointers into the old project are invalid from here on, and the new project is fetched
    // again.
    ASSERT_TRUE(host.Services().Files().SaveProject());
    ASSERT_TRUE(host.Services().Files().CloseProject(false));
    ASSERT_TRUE(host.Services().Files().OpenProjectFile(file));
    QApplication::processEvents();
    project = host.Services().CurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->GetNeedsGeneration()) << "the record keeps the skipped files unwritten";
    EXPECT_EQ(Bean(*project, "PTmr1")->PropertyList()->FindBySymbol("Period")->getText(), "3 ms");

    review = QStringLiteral("OK");
    // Cleared so that the next check counts only the review that Make brings up.
    reviews.clear();
    OpenMenu(TMenu::Tools);
    ASSERT_TRUE(Action(TMenuItem::Make)->isEnabled());
    Action(TMenuItem::Make)->trigger();
    QApplication::processEvents();
    answerDialog = nullptr;
    EXPECT_EQ(reviews, std::vector<std::string>{"OK"}) << "Make generated first";
    EXPECT_NE(ReadFileBytes(cpu), first);
    EXPECT_FALSE(project->GetNeedsGeneration());
}

// A generation that changes no file leaves the undo copies of the last one that did: undoing the
// code generation then gives back the text the modules had before that change.
TEST_F(ProgramCommands, AnUnchangedGenerationKeepsTheUndoOfTheLastChange) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(project->Status().UndoCodeGeneration);
    const auto generate = [this] {
        OpenMenu(TMenu::Code);
        ASSERT_TRUE(Action(TMenuItem::GenerateCode)->isEnabled());
        Action(TMenuItem::GenerateCode)->trigger();
        QApplication::processEvents();
    };
    // The generated files of the code folder by name, without their undo copies.
    const std::string folder = project->Status().EventsDirAbs;
    // Takes a picture of the folder as file name and content, so two moments can be compared as a
    // whole. A file that was added or removed also makes the maps differ.
    const auto texts = [&folder] {
        std::map<std::string, std::string> files;
        for (const TDirEntry& entry : ListDirectory(folder)) {
            if (!entry.isDirectory && !entry.name.ends_with(".undo")) {
                files[entry.name] = ReadFileBytes(folder + entry.name);
            }
        }
        return files;
    };
    // The test needs three generations: one to have files, one that changes them and leaves undo
    // copies, and one that changes nothing and must leave those copies alone. The undo afterwards
    // has to bring back the texts of the first.
    generate();
    const std::map<std::string, std::string> before = texts();
    ASSERT_FALSE(before.empty());
    TBean* timer = Bean(*project, "PTmr1");
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    ASSERT_NE(period->getText(), "3 ms");
    period->setText("3 ms");
    generate();
    const std::map<std::string, std::string> changed = texts();
    ASSERT_NE(changed, before) << "the new period changed a module";
    generate();
    ASSERT_EQ(texts(), changed) << "the second generation changed no file";

    // The menu's item is hidden and so never enabled: its command is chosen as the menu would.
    host.MainPanel()->MenuPresenter().Choose(TMenuItem::UndoGeneration, false);
    QApplication::processEvents();
    // Files that came only with the second generation have no earlier text and are passed over;
    // each of the others must again hold what it had after the first.
    for (const auto& [name, text] : changed) {
        SCOPED_TRACE(name);
        const auto old = before.find(name);
        if (old != before.end()) {
            EXPECT_EQ(ReadFileBytes(folder + name), old->second);
        }
    }
}

// Closing the web check's wait window, with Escape or as a window manager closes it, stops the
// check as its "&Stop" button does (pressed here by its key): the busy state ends and the user
// learns it was cancelled.
TEST_F(ProgramCommands, ClosingTheWebChecksWaitWindowStopsTheCheck) {
    QTcpServer silent; // takes the request and never answers
    // Listening without a port number lets the system pick a free one, which is then put into the
    // address the check asks.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const std::string savedUrl = Environment().UpdatePageUrl;
    Environment().UpdatePageUrl =
        "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/news.html";
    // The cast to a reference throws when the help commands are of another class, which ends the
    // test at once. The check object is the same in all three passes.
    const TWebUpdateCheck& check = dynamic_cast<THelpCommands&>(HelpCommands()).WebCheck();
    enum class TEnd { Escape, Close, StopKey };
    for (const TEnd end : {TEnd::Escape, TEnd::Close, TEnd::StopKey}) {
        SCOPED_TRACE(int(end));
        modals.clear();
        HelpCommands().CheckWebForUpdates();
        QDialog* wait = nullptr;
        // The visibility is asked because a wait window from an earlier pass may still exist in
        // the list of top-level windows after it was closed.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("TRunningTool") && widget->isVisible()) {
                wait = qobject_cast<QDialog*>(widget);
            }
        }
        ASSERT_NE(wait, nullptr);
        ASSERT_TRUE(check.Running());
        // The window's close button needs no focus, while the two keys go to a widget, so the
        // window is activated for them first.
        if (end == TEnd::Close) {
            wait->close();
        } else {
            wait->activateWindow();
            QApplication::processEvents();
            if (end == TEnd::Escape) {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus != nullptr ? focus : wait, Qt::Key_Escape);
            } else {
                auto* const stop = wait->findChild<QPushButton*>();
                ASSERT_NE(stop, nullptr);
                EXPECT_EQ(stop->text(), QStringLiteral("&Stop"));
                // The key works on the focused button, so Space here presses Stop without a mouse.
                stop->setFocus();
                QTest::keyClick(stop, Qt::Key_Space);
            }
        }
        QApplication::processEvents();
        EXPECT_FALSE(check.Running());
        // The check raised the busy level when it started. It has to be back at 0 whichever way
        // the window was closed, or the main window would stay disabled.
        EXPECT_EQ(host.MainPanel()->Presenter().BusyLevel(), 0);
        ASSERT_EQ(modals.size(), 1u);
        EXPECT_TRUE(modals[0].ends_with(" Action canceled by user")) << modals[0];
    }
    // The address belongs to the global configuration and would otherwise still point to this
    // test's server after it is gone.
    Environment().UpdatePageUrl = savedUrl;
}

// The About box names the debugger the program debugs with.
TEST_F(ProgramCommands, AboutNamesTheDebuggerInUse) {
    class TAboutNamedDebugger final : public TRecordingDebugger {
    public:
        [[nodiscard]] std::string GetDebuggerIdentification() const override {
            return "Simulator (chip, 16000000 Hz)";
        }
    };
    TAboutNamedDebugger debugger;
    // Set before the debugger is put in place, so the About box meets it in this state from the
    // start.
    debugger.state = 3;
    IDebugger& previous = Debugger();
    SetDebugger(&debugger);
    std::string label;
    answerDialog = [&](QWidget& modal) {
        if (const auto* about = dynamic_cast<TAboutDlg*>(&modal)) {
            label = about->DebugLabel()->text().toStdString();
        }
    };
    Action(TMenuItem::About)->trigger();
    QApplication::processEvents();
    answerDialog = nullptr;
    // The previous debugger goes back before the local one is destroyed at the end of the test, so
    // the global pointer never outlives its object.
    SetDebugger(&previous);
    EXPECT_EQ(label, "Debugger: Simulator (chip, 16000000 Hz)");
}

// The About box's next tip reads the tips through the data files of the running model: the
// tips are made after the model started, not with the main window before it.
TEST_F(ProgramCommands, AboutShowsTheNextTipOfTheDay) {
    bool shown = false;
    answerDialog = [&](QWidget& modal) {
        auto* next = modal.findChild<QPushButton*>(QStringLiteral("NextTipBtn"));
        if (dynamic_cast<TAboutDlg*>(&modal) != nullptr && next != nullptr && next->isVisible()) {
            // Two clicks, so that both the first tip and a following one are read. If reading took
            // the button away, shown would stay false.
            QTest::mouseClick(next, Qt::LeftButton);
            QTest::mouseClick(next, Qt::LeftButton);
            shown = next->isVisible();
        }
    };
    Action(TMenuItem::About)->trigger();
    QApplication::processEvents();
    answerDialog = nullptr;
    EXPECT_TRUE(shown);
}

TEST_F(ProgramCommands, TestAllGoesThroughTheProgramsProjectsWithoutABox) {
    ASSERT_NE(OpenSample("Open"), nullptr);
    host.Services().CurrentProject()->SetModifiedFlag(false);
    const std::string folder = m_setUp.folder.File("Test All") + "/";
    const std::string sample = ReadFileBytes(Sample("Open"));
    m_setUp.folder.Write("Test All/Copy/TimerUart.ks", sample);
    // The first half of a project file: loading it meets an abrupt end, which must neither open a
    // box nor stop the run.
    m_setUp.folder.Write("Test All/Cut/TimerUart.ks", sample.substr(0, sample.size() / 2));
    std::vector<std::string> questions;
    // Handles the setup dialog, known by its path field, and takes any other modal window for an
    // unwanted question. The watch has already noted that window, so modals.back() is its text.
    answerDialog = [&](QWidget& modal) {
        if (auto* path = modal.findChild<QLineEdit*>(QStringLiteral("ProjectsPath"))) {
            path->setText(QString::fromStdString(folder));
            for (QCheckBox* box : modal.findChildren<QCheckBox*>()) {
                // Ticks the one box with this caption and clears the others, so the option to show
                // messages is off during the run.
                box->setChecked(box->text() == QStringLiteral("Test all configuration (targets)"));
            }
            modal.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return;
        }
        questions.push_back(modals.back());
    };
    Action(TMenuItem::TestAllProjects)->trigger();
    QApplication::processEvents();
    answerDialog = nullptr;
    EXPECT_TRUE(questions.empty()) << "without Show messages no box: " << questions.front();
    TProjectStd* current = host.Services().CurrentProject();
    ASSERT_NE(current, nullptr) << "the panel keeps a project";
    // The run loads and closes projects of its own. Afterwards the model's current project must
    // again be the one in the panel, not a project that has since been released.
    EXPECT_EQ(CurrentStatus(), &current->Status()) << "the model's current project is the panel's";
    const std::string protocol = m_setUp.folder.Read("Test All/TestAll.log");
    EXPECT_NE(protocol.find("Testing project: " + folder + "Cut/TimerUart.ks"), std::string::npos)
        << protocol;
    EXPECT_NE(protocol.find("Test finished at "), std::string::npos) << "the run went on";
}

// A tested project's desktop stays unread: the run leaves the windows where the user put them.
TEST_F(ProgramCommands, TestAllLeavesTheWindowsWhereTheUserPutThem) {
    const std::string tested = Sample("Tested/Top");
    QWidget* errors = TopLevel("ds::TErrorWin");
    ASSERT_NE(errors, nullptr);
    // The tested project's own desktop puts the Errors window at 640,480.
    ASSERT_TRUE(host.Services().LoadProject(tested));
    QApplication::processEvents();
    errors->show();
    errors->move(640, 480);
    QApplication::processEvents();
    host.Services().WriteDesktop(false);
    // Cuts the path before "Top/", which leaves the folder above the project:
    // ".../Tested/Top/TimerUart.ks" gives ".../Tested/". This is the folder the run searches.
    const std::string folder = tested.substr(0, tested.rfind("Top/"));
    ASSERT_TRUE(FileExists(folder + "Top/TimerUart.dsk"));
    host.Services().CurrentProject()->SetModifiedFlag(false);
    ASSERT_TRUE(host.Services().Files().CloseProject(false));
    // A place different from the one the project's desktop holds, so reading that desktop would
    // visibly move the window.
    errors->move(20, 20);
    QApplication::processEvents();
    answerDialog = [&](QWidget& modal) {
        if (auto* path = modal.findChild<QLineEdit*>(QStringLiteral("ProjectsPath"))) {
            path->setText(QString::fromStdString(folder));
            modal.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }
    };
    Action(TMenuItem::TestAllProjects)->trigger();
    QApplication::processEvents();
    answerDialog = nullptr;
    // Shows that the project really was tested; without it, an unmoved window could simply mean
    // that the run found nothing.
    ASSERT_NE(ReadFileBytes(folder + "TestAll.log").find("Testing project: " + tested),
              std::string::npos);
    EXPECT_EQ(errors->pos(), QPoint(20, 20));
}

// Before Make starts the debugger the windows show the make's end: the paints and the calls
// waiting then run, the user's input still waits.
TEST_F(ProgramCommands, MakeLetsWaitingPaintsAndCallsThroughBeforeTheDebugger) {
    QWidget* errors = TopLevel("ds::TErrorWin");
    ASSERT_NE(errors, nullptr);
    errors->show();
    QApplication::processEvents();
    // Counts the paint events that reach the window and lets them pass on, so the window still
    // paints.
    class TPaintCounter final : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
        int paints = 0;
    } counter;
    errors->installEventFilter(&counter);
    // Asks for a paint without doing it: the paint waits in the event queue, as does the call
    // posted below. Nothing may process events between here and the call under test.
    errors->update();
    bool called = false;
    QMetaObject::invokeMethod(
        qApp, [&] { called = true; }, Qt::QueuedConnection);
    IBuildServices& build = const_cast<TShellBuildServices&>(host.Automation()->BuildServices());
    build.LetPendingMessagesThrough();
    errors->removeEventFilter(&counter);
    EXPECT_TRUE(called);
    // Exactly one paint: the waiting request was delivered, and it was not repeated.
    EXPECT_EQ(counter.paints, 1);
}

TEST_F(ProgramCommands, CheckCountsTheErrorsOfTheWholeProjectEveryTime) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    // A timer name the bean cannot use, which gives the project the one error the checks must
    // report.
    timer->PropertyList()->FindBySymbol("Counter")->setText("TC9");
    QApplication::processEvents();
    modals.clear();
    // Run twice to show that the count starts anew each time: a second check that added to the
    // first would report 2 errors.
    Action(TMenuItem::CheckButton)->trigger();
    Action(TMenuItem::CheckButton)->trigger();
    ASSERT_EQ(modals.size(), 2U);
    for (const std::string& shown : modals) {
        EXPECT_NE(shown.find("The current project was checked. There is 1 error."),
                  std::string::npos)
            << shown;
    }
}

// A template's library window: the busy main window brings it forward when activated, and a
// library that takes a parent gets the shown main window's handle.
TEST_F(ProgramCommands, TheBusyMainWindowBringsALibrarysWindowForward) {
    TKS_MainPanel& main = *host.MainPanel();
    main.show();
    EXPECT_EQ(Shell().MainWindowHandle(), reinterpret_cast<void*>(main.winId()));
    int asked = 0;
    QWidget other;
    other.show();
    // Another window is activated first, because activating a window that is already active causes
    // no event.
    const auto activateMain = [&] {
        QApplication::setActiveWindow(&other);
        QApplication::processEvents();
        QApplication::setActiveWindow(&main);
        QApplication::processEvents();
    };
    Shell().BeginBusy("Converting");
    // Counts the requests to bring the library's window forward; returning true says that it was
    // done.
    Shell().SetBusyFocus([&] {
        ++asked;
        return true;
    });
    activateMain();
    // The number of requests during one activation is not fixed, so the test keeps what it saw and
    // afterwards asks only that it does not grow.
    const int whileBusy = asked;
    EXPECT_GT(whileBusy, 0);
    // The callback is taken away before the busy state ends, and it refers to a local variable, so
    // it must not stay registered beyond this test.
    Shell().SetBusyFocus({});
    Shell().EndBusy();
    activateMain();
    EXPECT_EQ(asked, whileBusy) << "no library call runs";
    main.hide();
    // A hidden main window gives no handle, so a library is never handed a parent that is not on
    // the screen.
    EXPECT_EQ(Shell().MainWindowHandle(), nullptr);
    main.show();
}

} // namespace
} // namespace ds
