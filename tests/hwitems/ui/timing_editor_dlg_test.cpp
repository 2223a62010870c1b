// The timing dialog's window on Qt's offscreen platform: the presenter's texts reach the
// controls, a typed value reaches the rows, OK writes the requirement only when the presenter
// agrees, and the timing item opens it on the sample chip.

#include "hwitems/ui/timing_editor_dlg.h"

#include "hwitems/tmng_fixture.h"
#include "items/ui/value_popup.h"
#include "support/recording_shell.h"
#include "template/macro_processor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

TEST(TimingEditorDlg, ShowsTheRequirementAndWritesTheListOnOk) {
    TTmngItem item(nullptr);
    item.SetUnitTypes(TUnitTypes{TUnitType::unitTIME});
    item.SetOverclocked(true);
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
    // The list's label comes with the list; the results carry their speed modes' hints.
    QLabel* listLabel = nullptr;
    for (QLabel* const l : dlg.findChildren<QLabel*>()) {
        if (l->text() == QStringLiteral("&List of values:")) {
            listLabel = l;
        }
    }
    ASSERT_NE(listLabel, nullptr);
    EXPECT_FALSE(listLabel->isHidden());
    EXPECT_EQ(listLabel->buddy(), dlg.ValueList());
    EXPECT_EQ(dlg.Control(TTimingControl::SetValueL)->toolTip(),
              QStringLiteral("Adjusted value in Low speed mode"));
    EXPECT_EQ(dlg.Control(TTimingControl::SetPrescS)->toolTip(),
              QStringLiteral("Adjusted prescaler in Slow speed mode"));
    // The overclocked indicator shows the item's flag greyed, and a click does not change it.
    auto* const over = qobject_cast<QCheckBox*>(dlg.Control(TTimingControl::Overclocked));
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->checkState(), Qt::PartiallyChecked);
    over->click();
    EXPECT_EQ(over->checkState(), Qt::PartiallyChecked);
    {
        test::TRecordingShell shell;
        dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
        EXPECT_EQ(shell.calls, (std::vector<std::string>{"BuildHelpPage DOCs\\BeanTiming"}));
    }

    qobject_cast<QPushButton*>(dlg.Control(TTimingControl::AddToListBtn))->click();
    req->setText(QStringLiteral("2"));
    emit req->textEdited(QStringLiteral("2"));
    EXPECT_EQ(dlg.ValueList()->item(2)->text(), QStringLiteral("Mode 2: 2 ms"));
    // A dragged row moves its value; the labels stay.
    req->setText(QStringLiteral("3"));
    emit req->textEdited(QStringLiteral("3"));
    ASSERT_TRUE(dlg.ValueList()->model()->moveRow({}, 1, {}, 3));
    QApplication::processEvents();
    EXPECT_EQ(dlg.ValueList()->item(1)->text(), QStringLiteral("Mode 1: 3 ms"));
    EXPECT_EQ(dlg.ValueList()->item(2)->text(), QStringLiteral("Mode 2: 2 ms"));
    ASSERT_TRUE(dlg.ValueList()->model()->moveRow({}, 2, {}, 1));
    QApplication::processEvents();
    EXPECT_EQ(dlg.ValueList()->item(1)->text(), QStringLiteral("Mode 1: 2 ms"));
    dlg.ValueList()->setCurrentRow(2);
    req->setText(QStringLiteral("2"));
    emit req->textEdited(QStringLiteral("2"));
    EXPECT_EQ(dlg.ValueList()->item(2)->text(), QStringLiteral("Mode 2: 2 ms"));

    // A fixed value hides the list with its label; back to the list shows both.
    dlg.RuntimeSetting()->setCurrentIndex(0);
    EXPECT_TRUE(listLabel->isHidden());
    dlg.RuntimeSetting()->setCurrentIndex(1);
    EXPECT_FALSE(listLabel->isHidden());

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

// The value list opened at a point of the dialog sizes itself as the inspector's list does:
// up to 18 entries every row shows whole; more show 16 rows and a scroll bar.
TEST(TimingEditorDlg, TheValueListShowsTheRowsTheInspectorListShows) {
    struct Row {
        const char* name;
        int entries;
        int whole;
    };
    const Row rows[] = {
        {"three", 3, 3},      {"twelve", 12, 12},   {"sixteen", 16, 16},
        {"eighteen", 18, 18}, {"nineteen", 19, 16}, {"twenty_five", 25, 16},
    };
    TTimingEditorDlg dlg;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> entries;
        for (int i = 0; i < row.entries; ++i) {
            entries.push_back("value " + std::to_string(i));
        }
        int whole = -1;
        bool scrolls = false;
        QTimer::singleShot(0, [&whole, &scrolls] {
            TValuePopup* const popup = OpenValuePopup();
            ASSERT_NE(popup, nullptr);
            QListWidget* const list = popup->List();
            const QRect view = list->viewport()->rect();
            whole = 0;
            for (int i = 0; i < list->count(); ++i) {
                const QRect shown = list->visualItemRect(list->item(i));
                whole +=
                    !shown.isEmpty() && shown.top() >= view.top() && shown.bottom() <= view.bottom()
                        ? 1
                        : 0;
            }
            scrolls = list->verticalScrollBar()->isVisible();
            popup->Finish(false);
        });
        EXPECT_EQ(dlg.ChooseValue(false, 0, 0, entries, 0), -1);
        EXPECT_EQ(whole, row.whole);
        EXPECT_EQ(scrolls, row.entries > 18);
    }
}

} // namespace
} // namespace ds

namespace ds::test {
namespace {

class TimingEditorDlgOnChip : public TTmngFixture<tCPUUniversal_GDN> {
protected:
    // The period item's requirement, solved in the high speed mode only.
    TTimingEditorArgs PeriodArgs() {
        TTimingEditorArgs args;
        args.item = period;
        args.periphery = period->Periphery();
        args.timing = &period->Timing();
        args.active = {true, false, false};
        return args;
    }
    static QLineEdit* Edit(TTimingEditorDlg& dlg, TTimingControl c) {
        return qobject_cast<QLineEdit*>(dlg.Control(c));
    }
    static std::string TextOf(TTimingEditorDlg& dlg, TTimingControl c) {
        return Edit(dlg, c)->text().toStdString();
    }
    // Replaces the field's text as the user does: select all, then type.
    static void TypeInto(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
    static void ClickOk(TTimingEditorDlg& dlg) {
        QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    }
};

// The timing item's drop-down opens the registered dialog: it shows the model's result and the
// possible settings with their bold heads, re-solves a typed value, picks from the drop-down on
// Alt+Down and on a click in the settings, and gives the initial value back on Cancel.
TEST_F(TimingEditorDlgOnChip, TheItemOpensTheDialogOnTheModel) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    TTimingEditorWindow window;
    SetTimingEditor(&window);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* const dlg = qobject_cast<TTimingEditorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        const auto text = [&](TTimingControl c) {
            return qobject_cast<QLineEdit*>(dlg->Control(c))->text().toStdString();
        };
        EXPECT_EQ(text(TTimingControl::SetValueH), "1 ms");
        EXPECT_EQ(text(TTimingControl::SetPrescH), "64");
        QTextEdit* settings = dlg->PossibleSettings();
        EXPECT_TRUE(settings->isVisibleTo(dlg));
        const QString plain = settings->toPlainText();
        EXPECT_TRUE(plain.startsWith(QStringLiteral("Closest values: 1000")))
            << plain.toStdString();
        QTextCursor bold(settings->document());
        bold.movePosition(QTextCursor::NextCharacter);
        EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);

        auto* const req = qobject_cast<QLineEdit*>(dlg->Control(TTimingControl::ReqValue));
        req->setText(QStringLiteral("2"));
        emit req->textEdited(req->text());
        EXPECT_EQ(text(TTimingControl::SetValueH), "2 ms");
        // The new closest values were written into the other rich edit, which took the place.
        EXPECT_NE(dlg->PossibleSettings(), settings);
        EXPECT_FALSE(settings->isVisibleTo(dlg));
        EXPECT_TRUE(dlg->PossibleSettings()->toPlainText().startsWith(
            QString::fromUtf8("Closest values: 2000\xC2\xB5s")))
            << dlg->PossibleSettings()->toPlainText().toStdString();

        std::vector<std::string> offered;
        dlg->answerChoice = [&](const std::vector<std::string>& entries, int selected) {
            offered = entries;
            EXPECT_GE(selected, 0);
            const auto at = std::find(entries.begin(), entries.end(), "2048\xC2\xB5s");
            return at == entries.end() ? -1 : static_cast<int>(at - entries.begin());
        };
        QTest::keyClick(req, Qt::Key_Down, Qt::AltModifier);
        EXPECT_FALSE(offered.empty());
        EXPECT_EQ(req->text(), QStringLiteral("2048"));
        EXPECT_EQ(text(TTimingControl::SetValueH), "2048 \xC2\xB5s");

        // A click on a value of the settings offers values near it.
        settings = dlg->PossibleSettings();
        offered.clear();
        const int at = settings->toPlainText().indexOf(QStringLiteral("1040"));
        ASSERT_GE(at, 0);
        QTextCursor cursor(settings->document());
        cursor.setPosition(at + 1);
        const QPoint point = settings->cursorRect(cursor).center();
        QTest::mouseClick(settings->viewport(), Qt::LeftButton, {}, point);
        EXPECT_FALSE(offered.empty());
        dlg->reject();
    });
    EXPECT_EQ(period->action(nullptr, 4, 0, 0), 8);
    EXPECT_TRUE(seen);
    EXPECT_EQ(period->Timing().InitValue, "1 ms");
    SetTimingEditor(nullptr);
}

// What the user reads in the possible settings: a duty of 50 % of a 1 ms period is closest to
// half the period, and the period in kHz lists frequencies up to one tick of the clock.
TEST_F(TimingEditorDlgOnChip, ThePossibleSettingsReadInTheChosenUnit) {
    ASSERT_NE(duty, nullptr);
    period->setText("1 ms");
    duty->setText("50 %");
    (void)project.ChooseTimingSpeedMode();
    TTimingEditorWindow window;
    SetTimingEditor(&window);
    const auto settingsOf = [](TTimingEditorDlg& dlg) {
        return dlg.PossibleSettings()->toPlainText().toStdString();
    };
    std::string dutySettings;
    QTimer::singleShot(0, [&] {
        auto* const dlg = qobject_cast<TTimingEditorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dutySettings = settingsOf(*dlg);
        dlg->reject();
    });
    EXPECT_EQ(duty->action(nullptr, 4, 0, 0), 8);
    EXPECT_TRUE(dutySettings.starts_with("Closest values: 500\xC2\xB5s;")) << dutySettings;

    std::string periodSettings;
    std::string adjusted;
    QTimer::singleShot(0, [&] {
        auto* const dlg = qobject_cast<TTimingEditorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        const QList<QListWidgetItem*> kHz =
            dlg->UnitList()->findItems(QStringLiteral("kHz"), Qt::MatchExactly);
        ASSERT_EQ(kHz.size(), 1);
        QTest::mouseClick(dlg->UnitList()->viewport(), Qt::LeftButton, {},
                          dlg->UnitList()->visualItemRect(kHz.front()).center());
        auto* const req = qobject_cast<QLineEdit*>(dlg->Control(TTimingControl::ReqValue));
        req->setText(QStringLiteral("4000"));
        emit req->textEdited(req->text());
        adjusted =
            qobject_cast<QLineEdit*>(dlg->Control(TTimingControl::SetValueH))->text().toStdString();
        periodSettings = settingsOf(*dlg);
        dlg->reject();
    });
    EXPECT_EQ(period->action(nullptr, 4, 0, 0), 8);
    SetTimingEditor(nullptr);
    EXPECT_EQ(adjusted, "4000 kHz");
    EXPECT_TRUE(periodSettings.starts_with("Closest values: 4MHz;")) << periodSettings;
    EXPECT_NE(periodSettings.find(", 62.500kHz-16MHz;"), std::string::npos) << periodSettings;
}

// The form's hidden fields: the overflow counts under "Over:" hold each solution's count, and the
// notice that no runtime setting can be chosen is there with its text.
TEST_F(TimingEditorDlgOnChip, TheHiddenOverflowCountsHoldTheSolution) {
    ASSERT_NE(period, nullptr);
    // Beyond the 8-bit counter: the counter is extended in software.
    period->SetOverclocked(true);
    period->setText("100 ms");
    TTimingEditorDlg dlg;
    TTimingEditorPresenter presenter(dlg, PeriodArgs(), davez, true);
    presenter.Open();
    dlg.Bind(presenter);
    const auto text = [&](TTimingControl c) {
        QWidget* const w = dlg.Control(c);
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(w == nullptr || w->isHidden());
        if (auto* const label = qobject_cast<QLabel*>(w)) {
            return label->text().toStdString();
        }
        auto* const edit = qobject_cast<QLineEdit*>(w);
        EXPECT_TRUE(edit == nullptr || edit->isReadOnly());
        return edit != nullptr ? edit->text().toStdString() : std::string("?");
    };
    // 99.96 ms = 1599360 ticks: 98 overflows of 255 counts at prescaler 64.
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.Control(TTimingControl::SetValueH))->text(),
              QStringLiteral("99.960 ms"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.Control(TTimingControl::SetPrescH))->text(),
              QStringLiteral("64"));
    EXPECT_EQ(text(TTimingControl::OverClockValuesLabel), "Over:");
    EXPECT_EQ(text(TTimingControl::SetOverH), "98");
    EXPECT_EQ(text(TTimingControl::SetOverL), "");
    EXPECT_EQ(text(TTimingControl::SetOverS), "");
    EXPECT_EQ(text(TTimingControl::NoPossible),
              "It is no possible to choose runtime setting of the bean timing");

    // An input error clears the count with the other results.
    auto* const req = qobject_cast<QLineEdit*>(dlg.Control(TTimingControl::ReqValue));
    req->setText(QStringLiteral("x"));
    emit req->textEdited(req->text());
    EXPECT_EQ(text(TTimingControl::SetOverH), "");
}

// A list of symbol values as the macro processor packs it.
std::string RuntimeDlgPackedList(const std::vector<std::string>& items) {
    std::string text = "\x01";
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : "\x03") + items[i];
    }
    return text + "\x02";
}

// The inspector's level for a test, given back at its end.
struct TRuntimeDlgLevel {
    int saved = InspectorDisplayLevel();
    explicit TRuntimeDlgLevel(int level) { SetInspectorDisplayLevel(level); }
    ~TRuntimeDlgLevel() { SetInspectorDisplayLevel(saved); }
    TRuntimeDlgLevel(const TRuntimeDlgLevel&) = delete;
    TRuntimeDlgLevel& operator=(const TRuntimeDlgLevel&) = delete;
};

// A list and an interval chosen in the dialog are stored as the item reads them: OK leaves the
// item with no error, its symbols name the chosen setting, and each stored setting opens the
// dialog on its own entry again.
TEST_F(TimingEditorDlgOnChip, AListAndAnIntervalChosenInTheDialogAreTheItemsOwn) {
    ASSERT_NE(period, nullptr);
    const TRuntimeDlgLevel level(2);
    TTimingEditorWindow window;
    SetTimingEditor(&window);
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    // What the dialog opens on, closed with Cancel.
    const auto openedOn = [&] {
        std::string entry;
        QTimer::singleShot(0, [&] {
            auto* const dlg = qobject_cast<TTimingEditorDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            entry = dlg->RuntimeSetting()->currentText().toStdString();
            dlg->reject();
        });
        EXPECT_EQ(period->action(nullptr, 4, 0, 0), 8);
        return entry;
    };

    {
        SCOPED_TRACE("list");
        period->SetTimingType(TTimingType::tmgPERIOD_LIST);
        period->setText("1 ms");
        std::string status;
        QTimer::singleShot(0, [&] {
            auto* const dlg = qobject_cast<TTimingEditorDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            QComboBox* const runtime = dlg->RuntimeSetting();
            runtime->setFocus();
            QTest::keyClick(runtime, Qt::Key_Down);
            ASSERT_EQ(runtime->currentText(), QStringLiteral("from list of values"));
            QTest::mouseClick(
                qobject_cast<QPushButton*>(dlg->Control(TTimingControl::AddToListBtn)),
                Qt::LeftButton);
            TypeInto(Edit(*dlg, TTimingControl::ReqValue), QStringLiteral("2"));
            dlg->ValueList()->setFocus();
            QTest::keyClick(dlg->ValueList(), Qt::Key_Up);
            ASSERT_EQ(dlg->ValueList()->currentRow(), 0);
            status = TextOf(*dlg, TTimingControl::ErrorMessage);
            ClickOk(*dlg);
        });
        EXPECT_EQ(period->action(nullptr, 4, 0, 0), 10);
        EXPECT_EQ(status, "");
        EXPECT_EQ(period->Timing().RuntimeSetting, TTotalTiming::FromList);
        EXPECT_EQ(period->Timing().List, TLines{"2 ms"});
        ASSERT_TRUE(project.ChooseTimingSpeedMode()) << period->errorText();
        EXPECT_FALSE(period->hasError()) << period->errorText();
        EXPECT_EQ(period->State(), TTmngState::Solved) << period->errorText();
        bean->SelectSymbolLists();
        bean->ClearSymbols();
        period->makeDefines();
        EXPECT_EQ(mp.SymbolValue("PeriodRuntimeSetting"), "list");
        EXPECT_EQ(mp.SymbolValue("PeriodModeLast"), "1");
        EXPECT_EQ(mp.SymbolValue("PeriodModeNum"), "2");
        EXPECT_EQ(mp.SymbolValue("PeriodModeNames"), RuntimeDlgPackedList({"1ms", "2ms"}));
        EXPECT_EQ(openedOn(), "from list of values");
    }
    {
        SCOPED_TRACE("interval");
        period->Timing() = TTotalTiming{};
        period->SetTimingType(TTimingType::tmgCOMPACT_PERIOD);
        period->setText("1 ms");
        QTimer::singleShot(0, [&] {
            auto* const dlg = qobject_cast<TTimingEditorDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            QComboBox* const runtime = dlg->RuntimeSetting();
            runtime->setFocus();
            QTest::keyClick(runtime, Qt::Key_Down);
            QTest::keyClick(runtime, Qt::Key_Down);
            ASSERT_EQ(runtime->currentText(), QStringLiteral("from time interval"));
            QListWidget* const rows = dlg->ValueList();
            for (const QString& limit : {QStringLiteral("0.5"), QStringLiteral("2")}) {
                rows->setFocus();
                QTest::keyClick(rows, Qt::Key_Down);
                TypeInto(Edit(*dlg, TTimingControl::ReqValue), limit);
            }
            EXPECT_EQ(rows->item(1)->text(), QStringLiteral("Low limit: 0.5 ms"));
            EXPECT_EQ(rows->item(2)->text(), QStringLiteral("High limit: 2 ms"));
            ClickOk(*dlg);
        });
        EXPECT_EQ(period->action(nullptr, 4, 0, 0), 10);
        EXPECT_EQ(period->Timing().RuntimeSetting, TTotalTiming::FromInterval);
        EXPECT_EQ(period->Timing().LowLimit, "0.5 ms");
        EXPECT_EQ(period->Timing().HighLimit, "2 ms");
        ASSERT_TRUE(project.ChooseTimingSpeedMode()) << period->errorText();
        EXPECT_FALSE(period->hasError()) << period->errorText();
        EXPECT_EQ(period->State(), TTmngState::Solved) << period->errorText();
        bean->SelectSymbolLists();
        bean->ClearSymbols();
        period->makeDefines();
        EXPECT_EQ(mp.SymbolValue("PeriodRuntimeSetting"), "interval");
        EXPECT_TRUE(mp.SymbolValue("PeriodMinInterval_ticks").has_value());
        EXPECT_EQ(openedOn(), "from time interval");
    }
    // Settings given by the item's text open the dialog on their entries too.
    period->setText("RTS: list");
    EXPECT_EQ(period->Timing().RuntimeSetting, TTotalTiming::FromList);
    EXPECT_EQ(openedOn(), "from list of values");
    period->setText("RTS: limits");
    EXPECT_EQ(period->Timing().RuntimeSetting, TTotalTiming::FromInterval);
    EXPECT_EQ(openedOn(), "from time interval");
    SetTimingEditor(nullptr);
}

// Rows added to the list and left without a value are no modes: OK says that fewer than two
// values were entered and stores the fixed value, which the item solves without an error.
TEST_F(TimingEditorDlgOnChip, RowsLeftWithoutAValueAreNoModes) {
    ASSERT_NE(period, nullptr);
    const TRuntimeDlgLevel level(2);
    period->SetTimingType(TTimingType::tmgPERIOD_LIST);
    period->setText("1 ms");
    TTimingEditorWindow window;
    SetTimingEditor(&window);
    std::vector<std::string> messages;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        if (auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages.push_back(box->text().toStdString());
            box->close();
        }
    });
    boxes.start(10);
    QTimer::singleShot(0, [&] {
        auto* const dlg = qobject_cast<TTimingEditorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        QComboBox* const runtime = dlg->RuntimeSetting();
        runtime->setFocus();
        QTest::keyClick(runtime, Qt::Key_Down);
        ASSERT_EQ(runtime->currentText(), QStringLiteral("from list of values"));
        auto* const add = qobject_cast<QPushButton*>(dlg->Control(TTimingControl::AddToListBtn));
        QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_EQ(dlg->ValueList()->count(), 3);
        ClickOk(*dlg);
        if (dlg->isVisible()) {
            dlg->reject();
        }
    });
    EXPECT_EQ(period->action(nullptr, 4, 0, 0), 10);
    SetTimingEditor(nullptr);
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_TRUE(
        messages.front().starts_with("You have entered less that two values into the list."))
        << messages.front();
    EXPECT_EQ(period->Timing().RuntimeSetting, TTotalTiming::FixedValue);
    EXPECT_TRUE(period->Timing().List.empty());
    ASSERT_TRUE(project.ChooseTimingSpeedMode()) << period->errorText();
    EXPECT_FALSE(period->hasError()) << period->errorText();
}

// A row dragged onto another takes its value there, and the value fields follow the dragged row:
// a unit chosen afterwards changes that row only, never the value now under the old selection.
TEST_F(TimingEditorDlgOnChip, TheValueFieldsFollowADraggedRow) {
    ASSERT_NE(period, nullptr);
    const TRuntimeDlgLevel level(2);
    period->SetTimingType(TTimingType::tmgPERIOD_LIST);
    period->setText("1 ms");
    TTimingEditorWindow window;
    SetTimingEditor(&window);
    const auto rowTexts = [](QListWidget* rows) {
        std::vector<std::string> texts;
        for (int i = 0; i < rows->count(); ++i) {
            texts.push_back(rows->item(i)->text().toStdString());
        }
        return texts;
    };
    QTimer::singleShot(0, [&] {
        auto* const dlg = qobject_cast<TTimingEditorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        QComboBox* const runtime = dlg->RuntimeSetting();
        runtime->setFocus();
        QTest::keyClick(runtime, Qt::Key_Down);
        auto* const add = qobject_cast<QPushButton*>(dlg->Control(TTimingControl::AddToListBtn));
        for (const QString& value :
             {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}) {
            QTest::mouseClick(add, Qt::LeftButton);
            TypeInto(Edit(*dlg, TTimingControl::ReqValue), value);
        }
        QListWidget* const rows = dlg->ValueList();
        rows->setFocus();
        QTest::keyClick(rows, Qt::Key_Up);
        QTest::keyClick(rows, Qt::Key_Up);
        ASSERT_EQ(rows->currentRow(), 1);
        // "Mode 1" dropped below "Mode 3", as the list's own drag moves it.
        ASSERT_TRUE(rows->model()->moveRow({}, 1, {}, 4));
        QApplication::processEvents();
        EXPECT_EQ(rowTexts(rows), (std::vector<std::string>{"Init.value: 1 ms", "Mode 1: 3 ms",
                                                            "Mode 2: 4 ms", "Mode 3: 2 ms"}));
        EXPECT_EQ(rows->currentRow(), 3);
        EXPECT_EQ(TextOf(*dlg, TTimingControl::ReqValue), "2");
        const QList<QListWidgetItem*> us =
            dlg->UnitList()->findItems(QString::fromUtf8("\xC2\xB5s"), Qt::MatchExactly);
        ASSERT_EQ(us.size(), 1);
        QTest::mouseClick(dlg->UnitList()->viewport(), Qt::LeftButton, {},
                          dlg->UnitList()->visualItemRect(us.front()).center());
        EXPECT_EQ(rowTexts(rows),
                  (std::vector<std::string>{"Init.value: 1 ms", "Mode 1: 3 ms", "Mode 2: 4 ms",
                                            "Mode 3: 2 \xC2\xB5s"}));
        dlg->reject();
    });
    EXPECT_EQ(period->action(nullptr, 4, 0, 0), 8);
    SetTimingEditor(nullptr);
    EXPECT_TRUE(period->Timing().List.empty()) << "Cancel keeps the item's list";
}

// A runtime check that failed is forgotten: back on the fixed value the dialog solves as it did
// at opening, a typed value is solved anew, and Cancel leaves the item's error as it was.
TEST_F(TimingEditorDlgOnChip, AFailedRuntimeCheckIsForgottenOnTheFixedValue) {
    ASSERT_NE(period, nullptr);
    const TRuntimeDlgLevel level(2);
    period->SetTimingType(TTimingType::tmgCOMPACT_PERIOD);
    period->setText("1 ms");
    ASSERT_TRUE(project.ChooseTimingSpeedMode()) << period->errorText();
    const bool hadError = period->hasError();
    const std::string shown = period->errorText();
    TTimingEditorWindow window;
    SetTimingEditor(&window);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* const dlg = qobject_cast<TTimingEditorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        EXPECT_EQ(TextOf(*dlg, TTimingControl::SetValueH), "1 ms");
        EXPECT_EQ(TextOf(*dlg, TTimingControl::SetPrescH), "64");
        QComboBox* const runtime = dlg->RuntimeSetting();
        runtime->setFocus();
        // An interval without limits.
        QTest::keyClick(runtime, Qt::Key_Down);
        QTest::keyClick(runtime, Qt::Key_Down);
        EXPECT_EQ(TextOf(*dlg, TTimingControl::ErrorMessage), "Error in the interval: No value");
        QTest::keyClick(runtime, Qt::Key_Up);
        QTest::keyClick(runtime, Qt::Key_Up);
        ASSERT_EQ(runtime->currentText(), QStringLiteral("fixed value"));
        EXPECT_EQ(TextOf(*dlg, TTimingControl::ErrorMessage), "");
        EXPECT_EQ(TextOf(*dlg, TTimingControl::SetValueH), "1 ms");
        EXPECT_EQ(TextOf(*dlg, TTimingControl::SetPrescH), "64");
        TypeInto(Edit(*dlg, TTimingControl::ReqValue), QStringLiteral("2"));
        EXPECT_EQ(TextOf(*dlg, TTimingControl::ErrorMessage), "");
        EXPECT_EQ(TextOf(*dlg, TTimingControl::SetValueH), "2 ms");
        dlg->reject();
    });
    EXPECT_EQ(period->action(nullptr, 4, 0, 0), 8);
    SetTimingEditor(nullptr);
    EXPECT_TRUE(seen);
    EXPECT_EQ(period->Timing().RuntimeSetting, TTotalTiming::FixedValue);
    EXPECT_EQ(period->Timing().InitValue, "1 ms");
    EXPECT_EQ(period->hasError(), hadError);
    EXPECT_EQ(period->errorText(), shown);
}

// An error raised by an edit ends the dialog as Cancel does instead of crossing the event loop.
TEST_F(TimingEditorDlgOnChip, AnErrorOfAnEditEndsTheDialog) {
    ASSERT_NE(period, nullptr);
    period->setText("1 ms");
    TTimingEditorDlg dlg;
    TTimingEditorPresenter presenter(dlg, PeriodArgs(), davez, true);
    presenter.Open();
    presenter.SetSolver([](int, const TTotalTiming&) -> TTimingModeResult {
        throw std::runtime_error("model failed");
    });
    dlg.Bind(presenter);
    auto* const req = qobject_cast<QLineEdit*>(dlg.Control(TTimingControl::ReqValue));
    req->setText(QStringLiteral("2"));
    emit req->textEdited(req->text());
    EXPECT_EQ(dlg.Failure(), "model failed");
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

} // namespace
} // namespace ds::test
