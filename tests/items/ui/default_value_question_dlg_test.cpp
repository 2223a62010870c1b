// The default-value question on Qt's offscreen platform: the values, the choices of each mode
// and the answer clicked.

#include "items/ui/default_value_question_dlg.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace ds {
namespace {

// Ask blocks until the dialog closes, so each round's checks and answer are queued beforehand with
// a zero timer.
TEST(DefaultValueQuestion, ShowsTheModesChoicesAndAnswersTheOneClicked) {
    TDefaultValueQuestion dlg;
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(dlg.Choices().size(), 5U);
        EXPECT_TRUE(dlg.Choices()[1]->isChecked());
        EXPECT_EQ(dlg.Choices()[0]->text(), QStringLiteral("use loaded value as default value"));
        EXPECT_EQ(dlg.DefaultEdit()->text(), QStringLiteral("gcc"));
        EXPECT_EQ(dlg.NewEdit()->toolTip(), QStringLiteral("New value: clang"));
        dlg.Choices()[4]->click();
        dlg.accept();
    });
    // The result is the index of the choice clicked, 4, and not that of the choice checked at the
    // start, 1.
    EXPECT_EQ(dlg.Presenter().Ask("There is ...", "gcc", "clang", 1), 4);
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(dlg.Choices().size(), 4U);
        EXPECT_TRUE(dlg.Choices()[0]->isChecked());
        dlg.reject();
    });
    // Rejecting gives no value, although choice 0 was checked, so cancelling differs from taking
    // the first choice.
    EXPECT_EQ(dlg.Presenter().Ask("Do you want ...?", "gcc", "clang", 0), std::nullopt);
}

} // namespace
} // namespace ds
