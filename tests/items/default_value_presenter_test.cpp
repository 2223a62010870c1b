// The default-value question headless: the choices and the preset choice of each mode, the
// hints of the two values, and the five answers as AskDefaultValue turns them into results and
// permanent markers.

#include "items/default_value_presenter.h"

#include "support/recording_shell.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ds {
namespace {

// Stands in for the dialogue: Open keeps a copy of the form for the checks, and RunModal lets the
// test act as the user through onModal. With no callback it returns false, as if closed without
// OK.
class TRecordingDefaultView final : public IDefaultValueView {
public:
    void Open(const TDefaultValueForm& form) override { shown = form; }
    bool RunModal() override { return onModal ? onModal() : false; }
    TDefaultValueForm shown;
    std::function<bool()> onModal;
};

class DefaultValuePresenterTest : public ::testing::Test {
protected:
    DefaultValuePresenterTest() {
        // The remembered answers are global, so they are cleared before and after each test.
        ClearDefaultAnswers();
        SetDefaultValueQuestion(&presenter);
    }
    ~DefaultValuePresenterTest() override {
        // Unregisters the presenter before it is destroyed as a member.
        SetDefaultValueQuestion(nullptr);
        ClearDefaultAnswers();
    }
    TRecordingDefaultView view;
    // Declared after view, because it is built from it.
    TDefaultValuePresenter presenter{view};
};

TEST_F(DefaultValuePresenterTest, ModeZeroOffersFourChoicesWithTheFirstSelected) {
    view.onModal = [] { return true; };
    // The question comes first, then the current default, the new value and the mode; the result
    // is the position of the selected choice.
    EXPECT_EQ(presenter.Ask("Do you want ...?", "gcc", "clang", 0), 0);
    EXPECT_EQ(view.shown.question, "Do you want ...?");
    EXPECT_EQ(view.shown.defaultHint, "Current default value: gcc");
    EXPECT_EQ(view.shown.newHint, "New value: clang");
    EXPECT_EQ(view.shown.choices,
              (std::vector<std::string>{"use new value as default value", "use my default value",
                                        "use new value and do not change default value",
                                        "do not use default value for this item"}));
    EXPECT_EQ(view.shown.selected, 0);
}

TEST_F(DefaultValuePresenterTest, ModeOneSaysLoadedValueAndPresetsMyDefault) {
    view.onModal = [] { return true; };
    // The user confirms without selecting, so the 1 returned is the preset choice.
    EXPECT_EQ(presenter.Ask("There is ...", "gcc", "clang", 1), 1);
    ASSERT_EQ(view.shown.choices.size(), 5U);
    EXPECT_EQ(view.shown.choices[0], "use loaded value as default value");
    EXPECT_EQ(view.shown.choices[2], "use loaded value and do not change default value");
    EXPECT_EQ(view.shown.choices[4],
              "use allways default value for this item during project/template loading");
    EXPECT_EQ(view.shown.selected, 1);
    // Choice 4 does not exist in mode 0.
    view.onModal = [&] {
        presenter.Select(4);
        return true;
    };
    EXPECT_EQ(presenter.Ask("q", "gcc", "clang", 0), 0);
}

// The five answers as the remembered defaults read them: results 0, 2, 1, 1, 2, and the two
// permanent ones leave their "~always@" marker; closing without OK keeps the preset answer.
TEST_F(DefaultValuePresenterTest, TheFiveAnswersAndTheirMarkers) {
    struct Row {
        int choice;
        int result;
        bool asked;
        const char* marker;
    };
    // Each row gives the choice clicked, the result expected from it, the final state of the asked
    // flag and the marker. The flag ends true for the three one-time answers and false for the two
    // permanent ones.
    const Row rows[] = {{0, 0, true, nullptr},
                        {1, 2, true, nullptr},
                        {2, 1, true, nullptr},
                        {3, 1, false, "~always@Cc=ignr_glbl"},
                        {4, 2, false, "~always@Cc=dflt_inload"}};
    for (const Row& row : rows) {
        // Without this, the marker left by choice 3 would still be stored when choice 4 is tried.
        ClearDefaultAnswers();
        view.onModal = [&] {
            presenter.Select(row.choice);
            return true;
        };
        bool asked = false;
        EXPECT_EQ(AskDefaultValue("Cc", "q", asked, 1, "clang", "gcc"), row.result) << row.choice;
        EXPECT_EQ(asked, row.asked) << row.choice;
        if (row.marker != nullptr) {
            // IndexOf gives a position, so zero or more means the marker is in the list.
            EXPECT_GE(RememberedDefaults().IndexOf(row.marker), 0) << row.choice;
        }
    }
    ClearDefaultAnswers();
    view.onModal = [] { return false; };
    bool asked = false;
    // The preset choice goes through the same table: mode 0 presets choice 0, which gives result
    // 0, and mode 1 presets choice 1, which gives result 2.
    EXPECT_EQ(AskDefaultValue("Cc", "q", asked, 0, "clang", "gcc"), 0);
    EXPECT_EQ(AskDefaultValue("Cc", "q", asked, 1, "clang", "gcc"), 2);
}

TEST_F(DefaultValuePresenterTest, HelpShowsItsTopic) {
    // Must exist before the click, so that the request for the help topic is recorded.
    test::TRecordingShell shell;
    presenter.HelpClick();
    EXPECT_EQ(shell.Count("ShowHelpTopic BeanInspDefaultValue"), 1);
}

} // namespace
} // namespace ds
