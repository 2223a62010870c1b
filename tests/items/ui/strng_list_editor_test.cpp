/*
 * Drives the modal string list and date editors and the picture window through real widgets and
 * synthetic input. A modal call blocks its test until the dialog closes, so the user's part is
 * queued beforehand and runs inside the dialog's own event loop, where it has to end by closing
 * the dialog. The expectations after the call compare its answer and the value handed back.
 */
#include "items/ui/date_editor_dlg.h"
#include "items/ui/strng_list_editor.h"

#include "items/date_time_text.h"

#include "foundation/bitmap_file.h"
#include "items/items_test_support.h"
#include "support/recording_responder.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace ds {
namespace {

// Runs the step on the modal dialog once it is open.
template <class TDialog> void WhenDialogOpens(std::function<void(TDialog&)> step) {
    // A zero timer waits for a running event loop, here the one the modal call starts, so the step
    // has to be queued before that call. It is moved into the lambda because this function returns
    // before the timer fires.
    QTimer::singleShot(0, [step = std::move(step)] {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        // The cast gives null for a dialog of another type as well as for no dialog. ASSERT_NE
        // then leaves the lambda, so the step never gets a null reference.
        ASSERT_NE(dialog, nullptr);
        step(*dialog);
    });
}

class StrngListEditor : public ::testing::Test {
protected:
    // The remembered size outlives each dialog, so it is cleared on both sides: a test neither
    // starts from a size left over nor leaves its own behind.
    StrngListEditor() { StrngListEditorSize() = {}; }
    ~StrngListEditor() override { StrngListEditorSize() = {}; }
    TExternalEditors editors;
};

TEST_F(StrngListEditor, TabsPassAndTheSizeIsKeptForTheNextUse) {
    std::vector<std::string> lines;
    // A question would be answered No and recorded. The empty texts below show that a tab passes
    // without one, although non-printable characters are not accepted in this call.
    test::TRecordingResponder messages(ModalNo);
    WhenDialogOpens<TStrngListEditor>([](TStrngListEditor& dialog) {
        EXPECT_EQ(dialog.size(), QSize(450, 333));
        QTest::keyClicks(dialog.Memo(), "a");
        QTest::keyClick(dialog.Memo(), Qt::Key_Tab);
        QTest::keyClicks(dialog.Memo(), "b");
        dialog.resize(520, 360);
        dialog.Button(QStringLiteral("&OK"))->click();
    });
    EXPECT_TRUE(editors.EditStringList(lines, false));
    EXPECT_EQ(lines, (std::vector<std::string>{"a\tb"}));
    EXPECT_TRUE(messages.texts.empty());
    QSize reopened;
    WhenDialogOpens<TStrngListEditor>([&reopened](TStrngListEditor& dialog) {
        reopened = dialog.size();
        dialog.Button(QStringLiteral("&Cancel"))->click();
    });
    EXPECT_FALSE(editors.EditStringList(lines, false));
    EXPECT_EQ(reopened, QSize(520, 360));
}

TEST_F(StrngListEditor, YesRemovesNonPrintablesNoKeepsTheDialogCancelKeepsTheList) {
    std::vector<std::string> lines = {"x\x01y"};
    test::TRecordingResponder messages(ModalNo);
    WhenDialogOpens<TStrngListEditor>([&messages](TStrngListEditor& dialog) {
        // click() returns after the question has been answered, so one opening covers both
        // branches: the first OK meets No, the second meets Yes, which makes the two texts counted
        // below.
        dialog.Button(QStringLiteral("&OK"))->click();
        EXPECT_TRUE(dialog.isVisible()) << "No keeps the dialog open";
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("String List Editor"));
        messages.answer = ModalYes;
        dialog.Button(QStringLiteral("&OK"))->click();
    });
    EXPECT_TRUE(editors.EditStringList(lines, false));
    EXPECT_EQ(lines, (std::vector<std::string>{"xy"}));
    EXPECT_EQ(messages.texts.size(), 2U);

    lines = {"keep\x02"};
    WhenDialogOpens<TStrngListEditor>([](TStrngListEditor& dialog) {
        // Typing first makes the memo differ from the list, so the unchanged list proves that the
        // edit was dropped.
        QTest::keyClicks(dialog.Memo(), "more");
        dialog.Button(QStringLiteral("&Cancel"))->click();
    });
    EXPECT_FALSE(editors.EditStringList(lines, false));
    EXPECT_EQ(lines, (std::vector<std::string>{"keep\x02"}));
    EXPECT_EQ(messages.texts.size(), 2U) << "Cancel asks nothing";
}

TEST_F(StrngListEditor, OkHandsBackTheLinesTheUserDidNotTouchAsTheyWere) {
    using TLines = std::vector<std::string>;
    // typedAtEnd goes in behind the last line only, and questions is the number of messages
    // expected when each is answered Yes.
    struct TRow {
        const char* name;
        TLines lines;
        bool acceptNonPrintChars;
        const char* typedAtEnd;
        TLines expected;
        std::size_t questions;
    };
    // These values are easily lost in a plain text widget, which breaks lines at a carriage return
    // and gives a non-breaking space back as a plain one. {""} and {} both look like empty text,
    // yet each must return as it was. Typing "d" turns "c" into "cd" while the untouched "a\rb"
    // stays one line.
    const TRow rows[] = {
        {"one_empty_line", {""}, false, "", {""}, 0},
        {"no_line", {}, false, "", {}, 0},
        {"last_line_empty", {"a", ""}, false, "", {"a", ""}, 0},
        {"non_breaking_space", {"a\xC2\xA0z"}, false, "", {"a\xC2\xA0z"}, 0},
        {"carriage_return_accepted", {"a\rb", "c"}, true, "d", {"a\rb", "cd"}, 0},
        {"carriage_return_asked_about", {"a\rb"}, false, "", {"ab"}, 1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::TRecordingResponder messages(ModalYes);
        WhenDialogOpens<TStrngListEditor>([&row](TStrngListEditor& dialog) {
            dialog.Memo()->moveCursor(QTextCursor::End);
            QTest::keyClicks(dialog.Memo(), row.typedAtEnd);
            dialog.Button(QStringLiteral("&OK"))->click();
        });
        TLines lines = row.lines;
        EXPECT_TRUE(editors.EditStringList(lines, row.acceptNonPrintChars));
        EXPECT_EQ(lines, row.expected);
        EXPECT_EQ(messages.texts.size(), row.questions);
    }
}

TEST(PicViewer, ShowsThePictureInAWindowTwoPixelsLarger) {
    TBitmap bitmap;
    bitmap.Width = 120;
    bitmap.Height = 60;
    // The top byte is zero here, while the shown pixel must be 0xFFFF0000, opaque red: that byte
    // must not act as transparency.
    bitmap.Pixels.assign(120 * 60, 0x00FF0000u);
    TPicViewer viewer(bitmap);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Picture Viewer"));
    EXPECT_EQ(viewer.size(), QSize(122, 62));
    EXPECT_EQ(viewer.Image()->pixmap().toImage().pixel(3, 3), 0xFFFF0000u);
    EXPECT_GE(viewer.minimumSize().width(), 96);
}

TEST(DateEditorDlg, APickOutsideTheRangeGoesToTheNearerBound) {
    test::TItemsEnv env;
    // The status is global and points into env, so the test resets it at its end, while env still
    // exists.
    SetCurrentStatus(&env.Status());
    const int beeps = test::BeepCount();
    TDateEditorDlg dialog(EncodeDate(2026, 1, 10), EncodeDate(2026, 1, 1), EncodeDate(2026, 1, 31));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Calendar"));
    EXPECT_EQ(dialog.SelectLabel()->text(),
              QStringLiteral("Select date between 01.01.2026 and 31.01.2026"));
    dialog.Calendar()->setSelectedDate(QDate(2026, 2, 15));
    EXPECT_EQ(dialog.Calendar()->selectedDate(), QDate(2026, 1, 31));
    EXPECT_EQ(dialog.Date(), EncodeDate(2026, 1, 31));
    EXPECT_EQ(test::BeepCount(), beeps + 1);
    // One month back from 31 January is 31 December 2025, below the range, so the lower bound is
    // selected.
    dialog.PrevButton()->click();
    EXPECT_EQ(dialog.Calendar()->selectedDate(), QDate(2026, 1, 1)) << "December is out of range";
    SetCurrentStatus(nullptr);
}

TEST(DateEditorDlg, OkAnswersTheChosenDateCancelNothing) {
    double date = EncodeDate(2026, 3, 5);
    WhenDialogOpens<TDateEditorDlg>([](TDateEditorDlg& dialog) {
        // 5 March becomes 5 April and accept() stores it. The second dialog starts from April and
        // moves on again, but reject() leaves the stored date alone.
        dialog.NextButton()->click();
        dialog.accept();
    });
    EXPECT_TRUE(ExecuteDateEditor(date, 100, 100, 0, 0));
    EXPECT_EQ(date, EncodeDate(2026, 4, 5));
    WhenDialogOpens<TDateEditorDlg>([](TDateEditorDlg& dialog) {
        dialog.NextButton()->click();
        dialog.reject();
    });
    EXPECT_FALSE(ExecuteDateEditor(date, 100, 100, 0, 0));
    EXPECT_EQ(date, EncodeDate(2026, 4, 5));
}

// The calendar opens centred under its point and lies on the screen wherever the point is, also
// beyond every screen's edge.
TEST(DateEditorDlg, TheCalendarLiesOnTheScreenWhereverItsPointIs) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct TRow {
        const char* name;
        QPoint at;
    };
    const TRow rows[] = {
        {"inside", screen.center()},
        {"near_the_top_left", screen.topLeft() + QPoint(10, 10)},
        {"near_the_bottom_right", screen.bottomRight() - QPoint(10, 10)},
        {"beyond_the_bottom_right", screen.bottomRight() + QPoint(5000, 5000)},
        {"beyond_the_top_left", screen.topLeft() - QPoint(5000, 5000)},
        {"beyond_the_right_only", QPoint(screen.right() + 300, screen.center().y())},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        QRect placed;
        WhenDialogOpens<TDateEditorDlg>([&placed](TDateEditorDlg& dialog) {
            // The frame geometry counts the title bar and borders, so these have to lie on the
            // screen too.
            placed = dialog.frameGeometry();
            dialog.reject();
        });
        double date = EncodeDate(2026, 3, 5);
        EXPECT_FALSE(ExecuteDateEditor(date, row.at.x(), row.at.y(), 0, 0));
        // The rectangle stays invalid if the step never ran, so that is ruled out before positions
        // are compared.
        ASSERT_TRUE(placed.isValid());
        const QList<QScreen*> screens = QGuiApplication::screens();
        // One screen has to hold the whole frame; a dialog split between two neighbouring screens
        // fails.
        EXPECT_TRUE(std::any_of(screens.begin(), screens.end(),
                                [&](const QScreen* s) { return s->geometry().contains(placed); }))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    }
    // A point well inside puts the dialog's top there, centred under it.
    QRect placed;
    WhenDialogOpens<TDateEditorDlg>([&placed](TDateEditorDlg& dialog) {
        placed = dialog.frameGeometry();
        dialog.reject();
    });
    double date = EncodeDate(2026, 3, 5);
    (void)ExecuteDateEditor(date, screen.center().x(), screen.top() + 20, 0, 0);
    EXPECT_EQ(placed.y(), screen.top() + 20);
    // Halving widths in whole pixels can shift the centre by one, hence the tolerance.
    EXPECT_LE(std::abs(placed.center().x() - screen.center().x()), 1);
}

} // namespace
} // namespace ds
