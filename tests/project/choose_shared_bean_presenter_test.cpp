// The shared bean chooser headless: the first line is preset, OK closes only while a line is
// selected, Cancel answers nothing, and Help goes through the shell.

#include "project/choose_shared_bean_presenter.h"

#include "support/recording_shell.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ds {
namespace {

// Plays the user's clicks while the dialog is up; OK is pressed until the presenter lets the
// dialog close.
class TRecordingChooserView final : public IChooseSharedBeanView {
public:
    void Open(std::string_view header, const TSharedBeanChoices& choices, int selected) override {
        shownHeader = header;
        shownLines = choices.lines;
        shownHint = choices.showTemplateHint;
        shownSelected = selected;
    }
    bool RunModal() override { return onModal ? onModal() : false; }
    std::string shownHeader;
    std::vector<std::string> shownLines;
    bool shownHint = false;
    int shownSelected = -2;
    std::function<bool()> onModal;
};

class ChooseSharedBeanPresenterTest : public ::testing::Test {
protected:
    TSharedBeanChoices choices = BuildSharedBeanChoices(
        {{"Tally1", ""}, {"Tally2", "FastTally"}}, {{"PulseTally", false}, {"FastTally", true}});
    TRecordingChooserView view;
    TChooseSharedBeanPresenter presenter{view};
};

TEST_F(ChooseSharedBeanPresenterTest, TheFirstLineIsPresetAndOkAnswersTheSelectedLine) {
    view.onModal = [&] {
        presenter.Select(1);
        return presenter.CanClose(true);
    };
    EXPECT_EQ(presenter.Choose("The bean ...", choices), 1);
    EXPECT_EQ(view.shownHeader, "The bean ...");
    EXPECT_EQ(view.shownSelected, 0);
    ASSERT_EQ(view.shownLines.size(), 4U);
    EXPECT_EQ(view.shownLines[1], "Use existing bean: Tally2 [template:FastTally]");
    EXPECT_TRUE(view.shownHint);
    // The line read back names the bean before its template part.
    const TSharedChoice chosen = ReadSharedChoiceLine(view.shownLines[1]);
    EXPECT_EQ(chosen.kind, TSharedChoiceKind::UseExisting);
    EXPECT_EQ(chosen.name, "Tally2");
}

TEST_F(ChooseSharedBeanPresenterTest, OkWithoutASelectedLineKeepsTheDialogOpen) {
    int presses = 0;
    view.onModal = [&] {
        presenter.Select(-1);
        EXPECT_FALSE(presenter.CanClose(true));
        ++presses;
        presenter.Select(3);
        return presenter.CanClose(true);
    };
    EXPECT_EQ(presenter.Choose("h", choices), 3);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(presenter.CanClose(false));
}

TEST_F(ChooseSharedBeanPresenterTest, CancelAndAnEmptyListAnswerNothing) {
    view.onModal = [] { return false; };
    EXPECT_EQ(presenter.Choose("h", choices), std::nullopt);
    view.onModal = [&] { return presenter.CanClose(true); };
    EXPECT_EQ(presenter.Choose("h", TSharedBeanChoices{}), std::nullopt);
    EXPECT_EQ(view.shownSelected, -1);
}

TEST_F(ChooseSharedBeanPresenterTest, HelpShowsItsPage) {
    test::TRecordingShell shell;
    presenter.HelpClick();
    EXPECT_EQ(shell.Count("BuildHelpPage DOCs\\InheritanceAndSharing"), 1);
}

} // namespace
} // namespace ds
