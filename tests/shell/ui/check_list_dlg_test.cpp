#include "shell/ui/check_list_dlg.h"

#include "shell/ui/window_list_dlg.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(CheckListDlg, ButtonsAndChecksReachThePresenter) {
    TCheckListRequest request;
    request.caption = "Unused files";
    request.items = {"a.c", "b.c", "c.c"};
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
