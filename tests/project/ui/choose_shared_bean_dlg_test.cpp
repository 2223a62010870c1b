// The shared bean chooser on Qt's offscreen platform: the lines, the template hint, OK refused
// without a selected line, a double-click choosing.

#include "project/ui/choose_shared_bean_dlg.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(ChooseSharedBeanDlg, OkNeedsASelectedLineAndADoubleClickChooses) {
    const TSharedBeanChoices choices =
        BuildSharedBeanChoices({{"Tally1", ""}}, {{"PulseTally", false}, {"FastTally", true}});
    TChooseSharedBeanDlg dlg;
    bool openAfterOk = false;
    // Choose blocks in the dialog's own event loop, so the clicks are queued beforehand and run
    // once the dialog is open.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(dlg.ChoiceList()->count(), 3);
        EXPECT_EQ(dlg.ChoiceList()->currentRow(), 0);
        EXPECT_TRUE(dlg.TemplateHint()->isVisible());
        EXPECT_EQ(dlg.Header()->text(), QStringLiteral("The bean ..."));
        // The dialog opens with row 0 selected, so the selection has to be cleared to reach the
        // refusal of OK.
        dlg.ChoiceList()->setCurrentRow(-1);
        dlg.OkClick();
        openAfterOk = dlg.isVisible();
        // Row 2 is the FastTally template line, after one existing bean and one installed type;
        // Choose returns this index.
        QListWidgetItem* item = dlg.ChoiceList()->item(2);
        dlg.ChoiceList()->setCurrentItem(item);
        emit dlg.ChoiceList()->itemDoubleClicked(item);
    });
    EXPECT_EQ(dlg.Presenter().Choose("The bean ...", choices), 2);
    EXPECT_TRUE(openAfterOk);
    // The same dialog object is used again, so the hint shown by the first run must be hidden for
    // choices without a template.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_FALSE(dlg.TemplateHint()->isVisible());
        dlg.reject();
    });
    EXPECT_EQ(dlg.Presenter().Choose("h", BuildSharedBeanChoices({{"Tally1", ""}}, {})),
              std::nullopt);
}

} // namespace
} // namespace ds
