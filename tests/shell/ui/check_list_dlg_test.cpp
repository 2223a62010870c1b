/*
 * Tests two list dialogs through their real widgets. In the check list, the request sets captions,
 * items and buttons, the presenter holds which items are checked, and the dialog passes clicks and
 * check changes on to it, so the results are read from the presenter. The window list gives back a
 * row number.
 */
#include "shell/ui/check_list_dlg.h"

#include "shell/ui/window_list_dlg.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace ds {
namespace {

TEST(CheckListDlg, ButtonsAndChecksReachThePresenter) {
    TCheckListRequest request;
    request.caption = "Unused files";
    request.items = {"a.c", "b.c", "c.c"};
    // Starts at a value that is no row, so the 2 expected later can come only from the command.
    int extra = -2;
    request.extraCommand = [&extra](int index) { extra = index; };
    request.extraCaption = "&Show";
    TCheckListPresenter presenter(request, {"b.c"});
    TCheckListDlg dlg(presenter);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Unused files");
    EXPECT_EQ(dlg.List()->item(1)->checkState(), Qt::Checked);
    dlg.Button("All")->click();
    EXPECT_EQ(dlg.List()->item(0)->checkState(), Qt::Checked);
    dlg.List()->item(2)->setCheckState(Qt::Unchecked);
    // b.c was checked from the start, All added the others, and unchecking row 2 took c.c out
    // again. The expected order puts b.c before a.c, so it is not the order of the rows.
    EXPECT_EQ(presenter.CheckedTexts(), (std::vector<std::string>{"b.c", "a.c"}));
    dlg.List()->setCurrentRow(2);
    dlg.Button("&Show")->click();
    EXPECT_EQ(extra, 2);
    dlg.Button("None")->click();
    EXPECT_TRUE(presenter.CheckedTexts().empty());
    dlg.Button("Cancel")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST(CheckListDlg, HiddenCancel) {
    TCheckListRequest request;
    request.items = {"x"};
    request.hideCancel = true;
    TCheckListPresenter presenter(request, {});
    TCheckListDlg dlg(presenter);
    EXPECT_EQ(dlg.Button("Cancel"), nullptr);
    dlg.Button("OK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// The review opens at one place whichever window was active when it was asked for (the project
// panel's Generate Code, Make's generation from another window).
TEST(CheckListDlg, OpensAtOnePlaceWhicheverWindowIsActive) {
    TCheckListRequest request;
    request.caption = "Modified Files";
    request.items = {"Cpu.c"};
    std::vector<QPoint> places;
    // The centres of the two places are far apart, about (170, 430) and (750, 400), so a dialog
    // placed relative to the active window would give two different corners.
    for (const QRect& place : {QRect(0, 130, 340, 600), QRect(450, 200, 600, 400)}) {
        QWidget active;
        active.setGeometry(place);
        active.show();
        QApplication::setActiveWindow(&active);
        QApplication::processEvents();
        // Queued before Execute, which does not return while the dialog is open: the timer fires
        // inside the dialog's own event loop, notes the corner and closes it, and that makes
        // Execute return false.
        QTimer::singleShot(0, [&places] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            places.push_back(dialog->frameGeometry().topLeft());
            dialog->close();
        });
        TCheckListPresenter presenter(request, {});
        TCheckListDlgHost host;
        EXPECT_FALSE(host.Execute(presenter));
    }
    // A failed ASSERT in the timer's lambda leaves just the lambda, so the count is checked here
    // before the places are indexed.
    ASSERT_EQ(places.size(), 2U);
    EXPECT_EQ(places[0], places[1]);
}

TEST(WindowListDlg, DoubleClickSelects) {
    TWindowListDlg dlg({"Bean Selector", "Editor", "Main Panel"}, 1);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Window List");
    EXPECT_EQ(dlg.Chosen(), 1);
    dlg.List()->setCurrentRow(2);
    emit dlg.List()->itemDoubleClicked(dlg.List()->item(2));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Chosen(), 2);
}

} // namespace
} // namespace ds
