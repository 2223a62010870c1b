// The timing dialog's window on Qt's offscreen platform: the presenter's texts reach the
// controls, a typed value reaches the rows, and OK writes the requirement only when the
// presenter agrees.

#include "hwitems/ui/timing_editor_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(TimingEditorDlg, ShowsTheRequirementAndWritesTheListOnOk) {
    TTmngItem item(nullptr);
    item.SetUnitTypes(TUnitTypes{TUnitType::unitTIME});
    TTotalTiming timing;
    timing.TimingType = static_cast<std::uint8_t>(TTimingType::tmgPERIOD_LIST);
    timing.RuntimeSetting = TTotalTiming::FromList;
    timing.InitValue = "1 ms";
    timing.List = {"2 ms"};
    TTimingEditorArgs args;
    args.item = &item;
    args.caption = "Period";
    args.timing = &timing;
    args.active = {true, false, false};

    TTimingEditorDlg dlg;
    TTimingEditorPresenter presenter(dlg, args, nullptr, true);
    presenter.Open();
    dlg.Bind(presenter);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Timing - Period"));
    EXPECT_EQ(dlg.RuntimeSetting()->currentText(), QStringLiteral("from list of values"));
    ASSERT_EQ(dlg.ValueList()->count(), 2);
    EXPECT_EQ(dlg.ValueList()->item(1)->text(), QStringLiteral("Mode 1: 2 ms"));
    auto* const req = qobject_cast<QLineEdit*>(dlg.Control(TTimingControl::ReqValue));
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.UnitList()->currentItem()->text(), QStringLiteral("ms"));

    qobject_cast<QPushButton*>(dlg.Control(TTimingControl::AddToListBtn))->click();
    req->setText(QStringLiteral("2"));
    emit req->textEdited(QStringLiteral("2"));
    EXPECT_EQ(dlg.ValueList()->item(2)->text(), QStringLiteral("Mode 2: 2 ms"));

    // The duplicate refused keeps the dialog open and the requirement unchanged.
    dlg.answerQuestion = [](const std::string&) { return false; };
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    dlg.answerQuestion = [](const std::string&) { return true; };
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(timing.List, (TLines{"2 ms"}));
    EXPECT_EQ(timing.RuntimeSetting, TTotalTiming::FromList);
}

} // namespace
} // namespace ds
