// The bean inspector in the running program, on a copy of the sample project: choosing a bean
// in the project tree shows it, a value typed into the control is committed with its undo
// text, the tabs, the header text and the comment memo follow the presenter.

#include "projectui/ui/obj_insp_win.h"

#include "cpu/cpu_bean.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "items/item_level.h"
#include "items/ui/inspector_box.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/i_project_windows.h"
#include "projectui/ui/bean_selector_win.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel_program.h"
#include "projectui/ui/template_dlgs.h"
#include "shell/desktop_file.h"
#include "shell/ui/program_host.h"

#include "support/scripted_responder.h"
#include "support/ui/program_test_setup.h"
#include "support/ui/screen_shot.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ds {
namespace {

// A scripted step found no modal window of its kind: whatever is modal is closed so the test
// ends instead of waiting.
void CloseModal() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
    }
}

// The lines of a section of the desktop, without its header.
TLines SectionOf(const TLines& lines, std::string_view name) {
    TLines section;
    auto at = std::find(lines.begin(), lines.end(), "[" + std::string(name) + "]");
    if (at == lines.end()) {
        return section;
    }
    for (++at; at != lines.end() && !at->empty() && at->front() != '['; ++at) {
        section.push_back(*at);
    }
    return section;
}

class InspectorProgram : public ::testing::Test {
protected:
    InspectorProgram() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        test::CreateProgramWindows(host);
    }
    ~InspectorProgram() override { test::ReleaseProgramWindows(host); }

    // The sample project copied into the test's folder and opened as the user opens it.
    TProjectStd* OpenSample() {
        EXPECT_TRUE(
            host.Services().LoadProject(m_setUp.SampleCopy("Projects/TimerUart/TimerUart.ks")));
        QApplication::processEvents();
        return host.Services().CurrentProject();
    }
    [[nodiscard]] static TBean* Bean(const TProjectStd& project, std::string_view name) {
        for (int i = 0; i < project.GetBeanCount(); ++i) {
            if (project.GetBean(i)->GetDeviceName() == name) {
                return dynamic_cast<TBean*>(project.GetBean(i));
            }
        }
        return nullptr;
    }
    [[nodiscard]] TObjInspWin* Window() const {
        return dynamic_cast<TObjInspWin*>(host.InspectorWin());
    }

    // The sample project opened and its timer bean "PTmr1" shown in the window; null when the
    // sample has no such bean.
    TBean* InspectSampleTimer(TObjInspWin& window) {
        TProjectStd* project = OpenSample();
        TBean* timer = project != nullptr ? Bean(*project, "PTmr1") : nullptr;
        if (timer != nullptr) {
            window.Presenter().SetInspectMode(TInspectMode::Bean);
            window.Presenter().Inspect(timer);
        }
        return timer;
    }

    // Acts on each modal window before the set-up closes it.
    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
    }};
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

TEST_F(InspectorProgram, TreeChoiceShowsTheBeanAndATypedValueIsRecorded) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(&InspectorWindow(), static_cast<IInspectorWindow*>(&window->Presenter()));
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    IProjectTree* tree = ProjectTreeOf(&project->Status());
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->SelectNode(*timer));
    QApplication::processEvents();
    EXPECT_EQ(window->Presenter().InspectedBean(), timer);
    EXPECT_EQ(window->windowTitle().toStdString().rfind("Bean Inspector ", 0), 0U);
    ASSERT_EQ(window->TabBar()->count(), 4);
    EXPECT_EQ(window->TabBar()->tabText(0).toStdString(), "&Properties");
    EXPECT_EQ(window->TabBar()->tabToolTip(0).toStdString(), "Bean parameters");

    // A new period typed in place. (The program leaves the undo depth to the settings, which
    // give none yet.)
    project->Status().UndoQueue->SetDepth(20);
    project->TakeUndoSnapshot();
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    auto& box = *dynamic_cast<TInspectorBox*>(window->Control());
    box.Model().SelectItem(period);
    ASSERT_TRUE(box.Model().OpenEditor(true));
    box.Editor()->setText(QStringLiteral("2 ms"));
    emit box.Editor()->textEdited(box.Editor()->text());
    box.Model().ApplyEdit();
    EXPECT_EQ(period->getText(), "2 ms");
    EXPECT_EQ(project->Status().UndoQueue->UndoCaption(),
              "Change property \"" + period->itemName() + "\" from bean PTmr1");

    // The CPU bean: its methods tab shows the header text, its comment tab the memo.
    auto* cpu = dynamic_cast<TCpu*>(project->TargetCpuBean());
    ASSERT_NE(cpu, nullptr);
    ASSERT_TRUE(tree->SelectNode(*cpu));
    QApplication::processEvents();
    ASSERT_EQ(window->Presenter().InspectedBean(), cpu);
    window->TabBar()->setCurrentIndex(1);
    EXPECT_TRUE(window->HeaderLabel()->isVisibleTo(window));
    EXPECT_EQ(window->HeaderLabel()->text().toStdString(),
              "This bean does not contain any method.");
    window->TabBar()->setCurrentIndex(window->TabBar()->count() - 1);
    EXPECT_TRUE(window->CommentMemo()->isVisibleTo(window));
    window->TabBar()->setCurrentIndex(0);
    EXPECT_TRUE(window->Control()->isVisibleTo(window));
}

TEST_F(InspectorProgram, TemplateEditorRunsModallyUntilOkOrCancel) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    TBean* timer = InspectSampleTimer(*window);
    ASSERT_NE(timer, nullptr);
    // The editor's own close button is refused; Cancel ends the run.
    bool refused = false;
    std::string caption;
    QTimer::singleShot(0, window, [&] {
        auto* editor = dynamic_cast<TObjInspWin*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        caption = editor->windowTitle().toStdString();
        editor->close();
        refused = editor->isVisible();
        editor->CloseWithResult(false);
    });
    EXPECT_FALSE(window->Presenter().EditTemplate(timer));
    EXPECT_TRUE(refused);
    EXPECT_EQ(caption, "TEMPLATE EDITOR " + timer->GetDisplayName());
    EXPECT_EQ(window->Presenter().InspectedBean(), timer);
    EXPECT_TRUE(window->isVisible());
    // OK confirms.
    QTimer::singleShot(0, window, [] {
        if (auto* editor = dynamic_cast<TObjInspWin*>(QApplication::activeModalWidget())) {
            editor->CloseWithResult(true);
        }
    });
    EXPECT_TRUE(window->Presenter().EditTemplate(timer));
}

// At the template editor's first size its status text, how to save or cancel, shows whole.
TEST_F(InspectorProgram, TheTemplateEditorsStatusTextShowsWhole) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    TBean* timer = InspectSampleTimer(*window);
    ASSERT_NE(timer, nullptr);
    const QString text =
        QStringLiteral("Click icons on the toolbar to SAVE the bean template or CANCEL");
    bool found = false;
    QTimer::singleShot(0, window, [&] {
        auto* editor = dynamic_cast<TObjInspWin*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        QApplication::processEvents();
        for (const QLabel* label : editor->findChildren<QLabel*>()) {
            if (label->text() != text) {
                continue;
            }
            found = true;
            const QRect room = label->contentsRect();
            const QRect needed = label->fontMetrics().boundingRect(
                room, label->wordWrap() ? Qt::TextWordWrap : 0, text);
            EXPECT_LE(needed.width(), room.width());
            EXPECT_LE(needed.height(), room.height());
        }
        test::ShootScreenIfAsked("polish_template_editor.png");
        editor->CloseWithResult(false);
    });
    EXPECT_FALSE(window->Presenter().EditTemplate(timer));
    EXPECT_TRUE(found);
}

// "Save Bean Settings as Template": the template dialog's "Customize Settings ..." runs the
// inspector's template editor; the item marked read-only there is read-only in the bean once
// the editor is confirmed, and the named template is written.
TEST_F(InspectorProgram, SavedTemplateIsCustomisedInTheTemplateEditor) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    bool customizeShown = false;
    std::string editorCaption;
    TInspItem* marked = nullptr;
    int statusColumn = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TNewDevDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            CloseModal();
            return;
        }
        customizeShown = dialog->CustomizeButton()->isVisible();
        dialog->NameEdit()->setText(QStringLiteral("TimerT"));
        QTimer::singleShot(0, [&] {
            auto* editor = dynamic_cast<TObjInspWin*>(QApplication::activeModalWidget());
            if (editor == nullptr) {
                CloseModal();
                return;
            }
            editorCaption = editor->windowTitle().toStdString();
            std::vector<TInspItem*> items;
            timer->PropertyList()->CollectItems(items, true);
            const auto editable = std::find_if(items.begin(), items.end(), [](TInspItem* item) {
                return item->getHasValue() && !item->getReadOnly();
            });
            if (editable != items.end()) {
                marked = *editable;
                // A click in the status column of the item's row, as the user marks it.
                auto& box = *dynamic_cast<TInspectorBox*>(editor->Control());
                statusColumn = box.Model().StateColumnWidth();
                box.Model().SelectItem(marked);
                const int row = box.Model().SelectedRow() - box.Model().TopRow();
                const int height = box.Model().ItemHeight();
                QTest::mouseClick(&box, Qt::LeftButton, {},
                                  QPoint(statusColumn / 2, row * height + height / 2));
            }
            editor->CloseWithResult(true);
        });
        dialog->CustomizeButton()->click();
        dialog->OkButton()->click();
    });
    std::string fileName;
    project->SaveBeanAsTemplate("", "", fileName, timer);
    EXPECT_TRUE(customizeShown);
    EXPECT_EQ(editorCaption, "TEMPLATE EDITOR " + timer->GetDisplayName());
    ASSERT_NE(marked, nullptr);
    EXPECT_GT(statusColumn, 0) << "the template editor shows the status column";
    EXPECT_TRUE(marked->getReadOnly());
    EXPECT_TRUE(marked->getUserReadOnly());
    EXPECT_EQ(fileName, "TimerT");
}

// Found by the exerciser: the template dialog left with Cancel, its editor opened and left
// without a change, reads
// nothing back into the bean and so checks no bean again: every bean's errors stay as shown,
// even an error a full check would have taken away.
TEST_F(InspectorProgram, ATemplateDialogLeftWithoutAChangeChecksNoBeanAgain) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    TBean* timer = InspectSampleTimer(*window);
    ASSERT_NE(timer, nullptr);
    TProjectStd* project = host.Services().CurrentProject();
    timer->AddErrorFlags(TBeanError::ItemError);
    const std::uint8_t errors = timer->ErrorFlags();
    const bool modified = project->Modified();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TNewDevDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            CloseModal();
            return;
        }
        shown = true;
        // The editor opened from it and left without a change.
        QTimer::singleShot(0, [] {
            auto* editor = dynamic_cast<TObjInspWin*>(QApplication::activeModalWidget());
            if (editor == nullptr) {
                CloseModal();
                return;
            }
            editor->CloseWithResult(true);
        });
        dialog->CustomizeButton()->click();
        dialog->reject();
    });
    std::string fileName;
    project->SaveBeanAsTemplate("", "", fileName, timer);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(fileName.empty());
    EXPECT_EQ(timer->ErrorFlags(), errors);
    EXPECT_EQ(project->Modified(), modified);
}

// A value typed and a level cycled in the template editor are the bean's own settings only once
// a template is saved: a cancelled editing run, or a template dialog cancelled after a confirmed
// run, leaves the bean, its errors and the project's modified flag as they were.
TEST_F(InspectorProgram, CancelledTemplateEditingLeavesTheBeanAsItWas) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    TBean* timer = InspectSampleTimer(*window);
    ASSERT_NE(timer, nullptr);
    TProjectStd* project = host.Services().CurrentProject();
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    const std::string text = period->getText();
    const TItemLevel level = period->itemLevel();
    const bool modified = project->Modified();
    const std::uint8_t errors = timer->ErrorFlags();
    // In the editor: "3 ms" typed over the period and its level cycled in the third column.
    const auto editInTheEditor = [&](TObjInspWin& editor) {
        auto& box = *dynamic_cast<TInspectorBox*>(editor.Control());
        box.Model().SelectItem(period);
        ASSERT_TRUE(box.Model().OpenEditor(true));
        box.Editor()->setText(QStringLiteral("3 ms"));
        emit box.Editor()->textEdited(box.Editor()->text());
        box.Model().ApplyEdit();
        ASSERT_EQ(period->getText(), "3 ms");
        editor.Presenter().BoxThirdColClick(*period);
        ASSERT_NE(period->itemLevel(), level);
    };
    const auto asBefore = [&] {
        EXPECT_EQ(period->getText(), text);
        EXPECT_EQ(period->itemLevel(), level);
        EXPECT_EQ(project->Modified(), modified);
        EXPECT_EQ(timer->ErrorFlags(), errors);
    };
    {
        SCOPED_TRACE("the editor's Cancel");
        QTimer::singleShot(0, window, [&] {
            auto* editor = dynamic_cast<TObjInspWin*>(QApplication::activeModalWidget());
            if (editor == nullptr) {
                CloseModal();
                return;
            }
            editInTheEditor(*editor);
            editor->CloseWithResult(false);
        });
        EXPECT_FALSE(window->Presenter().EditTemplate(timer));
        asBefore();
    }
    {
        SCOPED_TRACE("the template dialog's Cancel after the editor's OK");
        bool edited = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TNewDevDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                CloseModal();
                return;
            }
            QTimer::singleShot(0, [&] {
                auto* editor = dynamic_cast<TObjInspWin*>(QApplication::activeModalWidget());
                if (editor == nullptr) {
                    CloseModal();
                    return;
                }
                editInTheEditor(*editor);
                edited = true;
                editor->CloseWithResult(true);
            });
            dialog->CustomizeButton()->click();
            dialog->reject();
        });
        std::string fileName;
        project->SaveBeanAsTemplate("", "", fileName, timer);
        EXPECT_TRUE(edited);
        EXPECT_TRUE(fileName.empty());
        asBefore();
    }
}

// In the template editor the third column shows each item's level, and a double-click there
// cycles it; the inspector shows the error texts there again afterwards.
TEST_F(InspectorProgram, TemplateEditorShowsAndCyclesLevelsInTheThirdColumn) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    TBean* timer = InspectSampleTimer(*window);
    ASSERT_NE(timer, nullptr);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    ASSERT_EQ(period->itemLevel(), TItemLevel::itlBASIC);
    std::vector<std::string> shown;
    TItemLevel cycled = TItemLevel::itlBASIC;
    QTimer::singleShot(0, window, [&] {
        auto* editor = dynamic_cast<TObjInspWin*>(QApplication::activeModalWidget());
        if (editor == nullptr) {
            CloseModal();
            return;
        }
        auto& box = *dynamic_cast<TInspectorBox*>(editor->Control());
        TInspectorBoxModel& model = box.Model();
        model.SelectItem(period);
        const int row = model.SelectedRow();
        shown.push_back(model.ThirdColumnText(row));
        const int height = model.ItemHeight();
        const QPoint third((model.Column2End() + box.width()) / 2,
                           (row - model.TopRow()) * height + height / 2);
        QTest::mouseDClick(&box, Qt::LeftButton, {}, third);
        QApplication::processEvents();
        shown.push_back(model.ThirdColumnText(row));
        cycled = period->itemLevel();
        editor->CloseWithResult(false);
    });
    EXPECT_FALSE(window->Presenter().EditTemplate(timer));
    EXPECT_EQ(shown, (std::vector<std::string>{"BASIC", "ADVANCED"}));
    EXPECT_EQ(cycled, TItemLevel::itlADVANCED);
    auto& model = dynamic_cast<TInspectorBox*>(window->Control())->Model();
    model.SelectItem(period);
    EXPECT_EQ(model.ThirdColumnText(model.SelectedRow()), period->errorText());
}

// The window's keys pressed with the focus in the control: Alt+2 and Alt+1 choose the level,
// Ctrl+D disconnects the bean with its undo text; the browse buttons go back and forth.
TEST_F(InspectorProgram, KeysAndBrowseButtonsActWithTheFocusInTheControl) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    project->Status().UndoQueue->SetDepth(20);
    project->TakeUndoSnapshot();
    TBean* timer = Bean(*project, "PTmr1");
    TBean* serial = Bean(*project, "Ser1");
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(serial, nullptr);
    window->Presenter().SetInspectMode(TInspectMode::Bean);
    window->Presenter().Inspect(serial);
    window->Presenter().Inspect(timer);
    window->show();
    window->activateWindow();
    QWidget* control = window->Control();
    control->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(window->isActiveWindow());
    QTest::keyClick(control, Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(InspectorDisplayLevel(), 1);
    QTest::keyClick(control, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(InspectorDisplayLevel(), 0);
    QTest::keyClick(control, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(project->Status().UndoQueue->UndoCaption(),
              "Disconnect bean \"PTmr1\" from the Target CPU");
    const auto buttonNamed = [&](const char* text) -> QToolButton* {
        for (QToolButton* button : window->findChildren<QToolButton*>()) {
            if (button->text() == QLatin1String(text)) {
                return button;
            }
        }
        return nullptr;
    };
    QToolButton* back = buttonNamed("<");
    QToolButton* forward = buttonNamed(">");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    ASSERT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    back->click();
    EXPECT_EQ(window->Presenter().InspectedBean(), serial);
    EXPECT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_EQ(window->Presenter().InspectedBean(), timer);
    EXPECT_FALSE(forward->isEnabled());
}

// "Change bean icon": the icon dialog lists the loaded bean icons with the bean's own focused;
// the one chosen becomes the bean's icon by its name.
TEST_F(InspectorProgram, ChangeBeanIconPicksOneOfTheLoadedIcons) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    TBean* timer = InspectSampleTimer(*window);
    ASSERT_NE(timer, nullptr);
    TBeanImages& images = host.MainPanel()->BeanImages();
    const std::string own = timer->IconName();
    const std::string other = images.GetBeanImageName(60);
    ASSERT_NE(other, own);
    std::string caption;
    std::string focused;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TChooseIconDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            CloseModal();
            return;
        }
        caption = dialog->windowTitle().toStdString();
        if (const QListWidgetItem* current = dialog->List()->currentItem()) {
            focused = current->text().toStdString();
        }
        const QList<QListWidgetItem*> found =
            dialog->List()->findItems(QString::fromStdString(other), Qt::MatchExactly);
        if (!found.isEmpty()) {
            dialog->List()->setCurrentItem(found.front());
        }
        dialog->accept();
    });
    window->Presenter().ChangeBeanIcon();
    EXPECT_EQ(caption, "Choose new icon for \"PTmr1\"");
    EXPECT_EQ(focused, own.empty() ? images.GetBeanImageName(DefaultBeanImage) : own);
    EXPECT_EQ(timer->IconName(), other);
}

// The icon dialog opened for a bean whose icon is none of the loaded ones shows no entry
// selected, though the list's focus marks its first row: Return on the list and Space on OK
// each say so and keep the dialog open; an entry taken with the arrow key and Return becomes
// the bean's icon.
TEST_F(InspectorProgram, TheIconDialogTakesOnlyASelectedIcon) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    TBean* timer = InspectSampleTimer(*window);
    ASSERT_NE(timer, nullptr);
    timer->SetIconName("NoLoadedIcon");
    test::TScriptedResponder answers(ModalOk);
    int selectedAtStart = -1;
    bool openAfterReturn = false;
    bool openAfterOk = false;
    std::string taken;
    onModal = [&](QWidget& modal) {
        auto* dialog = dynamic_cast<TChooseIconDlg*>(&modal);
        if (dialog == nullptr) {
            return;
        }
        QListWidget* list = dialog->List();
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        dialog->activateWindow();
        list->setFocus();
        QApplication::processEvents();
        selectedAtStart = static_cast<int>(list->selectedItems().size());
        const auto press = [](QWidget* widget, Qt::Key key) {
            widget->setFocus();
            QTest::keyClick(widget, key);
        };
        press(list, Qt::Key_Return);
        openAfterReturn = dialog->isVisible();
        press(ok, Qt::Key_Space);
        openAfterOk = dialog->isVisible();
        press(list, Qt::Key_Down);
        if (list->selectedItems().size() == 1) {
            taken = list->selectedItems().front()->text().toStdString();
        }
        press(list, Qt::Key_Return);
    };
    window->Presenter().ChangeBeanIcon();
    onModal = nullptr;
    EXPECT_EQ(selectedAtStart, 0);
    EXPECT_TRUE(openAfterReturn);
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(answers.texts,
              std::vector<std::string>(2, "New icon is not selected, choose one from the list"));
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(timer->IconName(), taken);
}

// Arranging the windows without a target CPU window puts the bean selector beside the
// inspector, which stays where it is: its right edge on the inspector's, as high as it, as wide
// as the project panel.
TEST_F(InspectorProgram, ArrangedSelectorStandsBesideTheInspector) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    auto* selector = dynamic_cast<TBeanSelectorWin*>(&BeanSelector());
    ASSERT_NE(selector, nullptr);
    window->setGeometry(450, 100, 300, 400);
    selector->show();
    ASSERT_TRUE(host.MainPanel()->onArrangeWindows);
    host.MainPanel()->onArrangeWindows();
    // Frames: the selector's border stands where the inspector's does.
    EXPECT_EQ(selector->frameGeometry().right(), window->frameGeometry().right());
    EXPECT_EQ(selector->frameGeometry().top(), window->frameGeometry().top());
    EXPECT_EQ(selector->frameGeometry().height(), window->frameGeometry().height());
    EXPECT_GE(selector->frameGeometry().width(), 350);
}

// Each button of the tool bar shows its whole caption at the window's narrowest widths too:
// the peripheral button stays at the right edge, beside the menu buttons while the row holds
// them all, else in a row of its own below them.
TEST_F(InspectorProgram, ToolBarCaptionsShowWhole) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    window->show();
    const QToolButton* prph = window->PrphButton();
    const auto buttons = window->findChildren<QToolButton*>();
    for (const int width : {300, 400, 700}) {
        SCOPED_TRACE(width);
        window->resize(width, 500);
        QApplication::processEvents();
        ASSERT_EQ(window->width(), width);
        int menusRight = 0;
        int menusTop = -1;
        for (const QToolButton* button : buttons) {
            if (!button->isVisible()) {
                continue;
            }
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            const QRect inWindow(button->mapTo(window, QPoint(0, 0)), button->size());
            EXPECT_LE(inWindow.right(), window->width()) << button->text().toStdString();
            if (button != prph) {
                menusRight = std::max(menusRight, inWindow.right());
                menusTop = inWindow.top();
            }
        }
        const QRect shown(prph->mapTo(window, QPoint(0, 0)), prph->size());
        EXPECT_GE(shown.right(), window->width() - 4) << "at the right edge";
        EXPECT_TRUE(shown.left() > menusRight || shown.top() > menusTop) << "no overlap";
    }
}

// The desktop keeps the bean selector's section without the open quick-help pane, which a
// reading window with the pane open keeps beside the restored rectangle, and the table's.
TEST_F(InspectorProgram, SelectorAndTableKeepTheirDesktopSections) {
    auto* selector = dynamic_cast<TBeanSelectorWin*>(&BeanSelector());
    ASSERT_NE(selector, nullptr);
    selector->ShowWindow();
    QApplication::processEvents();
    const int alone = selector->width();
    selector->QuickHelpButton()->setChecked(true);
    QApplication::processEvents();
    const int withPane = selector->width();
    ASSERT_GT(withPane, alone);
    TDesktopFile& desktop = host.Services().Desktop();
    const TDesktopContext context;
    const TLines lines = desktop.Build(context, false);
    const TLines section = SectionOf(lines, "BeanSelector");
    ASSERT_EQ(section.size(), 4U);
    EXPECT_EQ(section[0], "Status=Visible");
    EXPECT_EQ(section[3], "BF_ForTgtCpuOnly=Yes");
    const std::string rect = section[2];
    EXPECT_NE(rect.find("|" + std::to_string(alone) + "|"), std::string::npos) << rect;
    EXPECT_EQ(SectionOf(desktop.Build(context, true), "BeanSelector"), section);
    ASSERT_EQ(SectionOf(lines, "TableInsp").size(), 1U);
    EXPECT_EQ(SectionOf(lines, "TableInsp")[0].rfind("Rect=[", 0), 0U);

    // Read back with the pane open: the window keeps the pane's width beside the rectangle.
    selector->Presenter().SetCpuFilter(false);
    (void)desktop.Apply(lines, context);
    QApplication::processEvents();
    EXPECT_TRUE(selector->Presenter().CpuFilter());
    EXPECT_EQ(selector->width(), withPane);
    EXPECT_EQ(SectionOf(desktop.Build(context, false), "BeanSelector")[2], rect);
    // With the pane closed the window is the rectangle alone.
    selector->QuickHelpButton()->setChecked(false);
    (void)desktop.Apply(lines, context);
    QApplication::processEvents();
    EXPECT_EQ(selector->width(), alone);
    EXPECT_EQ(SectionOf(desktop.Build(context, false), "BeanSelector")[2], rect);
}

TEST_F(InspectorProgram, DesktopBringsBackPlaceLevelAndColumns) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    TDesktopFile& desktop = host.Services().Desktop();
    window->Presenter().ChooseLevel(2);
    window->setGeometry(40, 60, 420, 500);
    const TLines saved = desktop.Build({}, false);
    const TLines section = SectionOf(saved, "ObjInspector");
    ASSERT_FALSE(section.empty());
    EXPECT_EQ(section.front(), "Status=Visible");
    EXPECT_EQ(std::count(section.begin(), section.end(), "ViewItemLevel=2"), 1);
    EXPECT_EQ(std::count_if(section.begin(), section.end(),
                            [](const std::string& line) { return line.rfind("ColWidth", 0) == 0; }),
              10);
    // A user layout keeps the place alone.
    const TLines layout = SectionOf(desktop.Build({}, true), "ObjInspector");
    EXPECT_EQ(layout.size(), 3U);
    EXPECT_EQ(std::count(layout.begin(), layout.end(), "ViewItemLevel=2"), 0);

    window->Presenter().ChooseLevel(0);
    window->setGeometry(200, 200, 400, 400);
    (void)desktop.Apply(saved, {});
    EXPECT_EQ(window->Presenter().Status().level, 2);
    EXPECT_EQ(window->geometry(), QRect(40, 60, 420, 500));
    (void)desktop.Apply({"[ObjInspector]", "ViewItemLevel=4", "[_end_]"}, {});
    EXPECT_EQ(window->Presenter().Status().level, 0) << "the full views read as Basic";
}

TEST_F(InspectorProgram, ALevelChangeKeepsAValueTypedIntoARowItHides) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    TBean* timer = InspectSampleTimer(*window);
    ASSERT_NE(timer, nullptr);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    period->setItemLevel(TItemLevel::itlEXPERT);
    const auto chooseLevel = [window](Qt::Key key) {
        for (QAction* twin : window->ShortcutTwins()->actions()) {
            if (twin->shortcut() == QKeySequence(Qt::ALT | key)) {
                twin->trigger();
            }
        }
    };
    chooseLevel(Qt::Key_3);
    auto& box = *dynamic_cast<TInspectorBox*>(window->Control());
    box.Model().SelectItem(period);
    ASSERT_TRUE(box.Model().OpenEditor(true));
    box.Editor()->setText(QStringLiteral("2 ms"));
    emit box.Editor()->textEdited(box.Editor()->text());
    chooseLevel(Qt::Key_1);
    EXPECT_EQ(window->Presenter().Status().level, 0);
    EXPECT_EQ(box.Model().RowIndexOf(*period), -1);
    EXPECT_EQ(period->getText(), "2 ms") << "the typed value went with its row";
}

// A value whose change shows the page again (the CPU's clock with its low speed mode on) leaves
// the column the user dragged and the row the user typed into as they were.
TEST_F(InspectorProgram, APageShownAgainKeepsTheDraggedColumnAndTheRow) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    window->show();
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    auto* cpu = dynamic_cast<TCpu*>(project->TargetCpuBean());
    ASSERT_NE(cpu, nullptr);
    window->Presenter().SetInspectMode(TInspectMode::Bean);
    window->Presenter().Inspect(cpu);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto& box = *dynamic_cast<TInspectorBox*>(window->Control());
    TInspectorBoxModel& model = box.Model();
    const auto rowOf = [&](std::string_view name) {
        for (int row = 0; row < model.RowCount(); ++row) {
            if (model.ItemAtRow(row)->getItemName() == name) {
                return row;
            }
        }
        return -1;
    };
    const int lowSpeed = rowOf("Low speed mode");
    ASSERT_GE(lowSpeed, 0);
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.ValuePoint(lowSpeed));
    QTest::keyClick(&box, Qt::Key_Return);
    ASSERT_EQ(model.ItemAtRow(lowSpeed)->getDisplayText(), "yes");

    const int end = model.Column1End();
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(end, 24));
    QTest::mouseMove(&box, QPoint(end - 40, 24));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(end - 40, 24));
    ASSERT_EQ(model.Column1End(), end - 40);
    const int clock = rowOf("Clock frequency");
    ASSERT_GE(clock, 0);
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.ValuePoint(clock));
    ASSERT_TRUE(box.Editor()->isVisible());
    QTest::keyClick(box.Editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box.Editor(), "12");
    QTest::keyClick(box.Editor(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(model.ItemAtRow(clock)->getText(), "12.0");
    EXPECT_EQ(model.Column1End(), end - 40);
    EXPECT_EQ(model.SelectedRow(), clock);
}

TEST_F(InspectorProgram, MenusShortcutTwinsAndTheControlsMenu) {
    TObjInspWin* window = Window();
    ASSERT_NE(window, nullptr);
    // Every shortcut of the Bean, Items Visibility and Help menus has its twin on the window.
    QStringList shortcuts;
    for (const QAction* twin : window->ShortcutTwins()->actions()) {
        EXPECT_TRUE(window->actions().contains(const_cast<QAction*>(twin)));
        shortcuts.push_back(twin->shortcut().toString(QKeySequence::PortableText));
    }
    shortcuts.sort();
    EXPECT_EQ(shortcuts,
              QStringList({"Alt+1", "Alt+2", "Alt+3", "Ctrl+A", "Ctrl+D", "Ctrl+T", "F1"}));
    for (QAction* twin : window->ShortcutTwins()->actions()) {
        if (twin->shortcut() == QKeySequence(Qt::ALT | Qt::Key_3)) {
            twin->trigger();
        }
    }
    EXPECT_EQ(window->Presenter().Status().level, 2);
    window->Presenter().ChooseLevel(0);

    // The control's menu follows the page: the property menu offers the list deletion.
    ASSERT_NE(InspectSampleTimer(*window), nullptr);
    ASSERT_NE(window->ControlMenu(), nullptr);
    EXPECT_TRUE(window->ControlMenu()->actions().contains(window->DeleteElementAction()));
    EXPECT_EQ(window->DeleteElementAction()->text().toStdString(), "&Delete item from list");
    EXPECT_EQ(window->DeleteElementAction()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Delete));
    emit window->ControlMenu()->aboutToShow();
    EXPECT_FALSE(window->DeleteElementAction()->isEnabled()) << "no list element is selected";
    window->TabBar()->setCurrentIndex(1);
    ASSERT_NE(window->ControlMenu(), nullptr);
    EXPECT_FALSE(window->ControlMenu()->actions().contains(window->DeleteElementAction()));
    window->TabBar()->setCurrentIndex(window->TabBar()->count() - 1);
    EXPECT_EQ(window->ControlMenu(), nullptr) << "the comment page has none";
}

} // namespace
} // namespace ds
