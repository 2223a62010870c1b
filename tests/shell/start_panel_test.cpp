/*
 * Tests the start panel's layout function and its presenter without a window. A recording view
 * stands in for the window: it stores what the presenter sends it and logs the picture, chooser
 * and modal calls, so their order can be compared. Control runs both ways, because the view's
 * RunModal calls the test's hook, which acts as the user and calls the presenter, and then returns
 * the value CloseModal stored. The tests with a presenter create their data roots and reset the
 * shared environment first.
 */
#include "shell/start_panel.h"

#include "shell/tips_of_day.h"

#include "support/test_data_roots.h"

#include "environment/env_config.h"
#include "foundation/data_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

class TRecordingStartView final : public IStartPanelView {
public:
    bool LoadPicture(const std::string& file, int& width, int& height) override {
        // Only the picture, chooser and modal calls go into this list. Logging another method here
        // would change the exact lists the tests compare.
        calls.push_back("picture");
        pictureFile = file;
        width = pictureWidth;
        height = 253;
        return pictureOk;
    }
    void ApplyLayout(const TStartPanelLayout& l) override { layout = l; }
    void SetTutorialEnabled(bool enabled) override { tutorial = enabled; }
    void ShowChooser(bool last) override { calls.push_back(last ? "chooser last" : "chooser"); }
    void ShowTip(std::string_view html, int maxWidth) override {
        tip = std::string(html);
        tipWidth = maxWidth;
    }
    void HideTip() override { tip.clear(); }
    // Shown is derived from the stored text, so a tip with empty text counts as hidden.
    bool TipShown() const override { return !tip.empty(); }
    int PanelWidth() const override { return layout.width; }
    void SetNextTipVisible(bool visible) override { nextTip = visible; }
    bool RunModal() override {
        calls.emplace_back("modal");
        // The hook must run before the return below: a CloseModal called inside it sets the result
        // that RunModal hands back.
        if (onModal) {
            onModal();
        }
        return chosen;
    }
    void CloseModal(bool c) override { chosen = c; }

    std::vector<std::string> calls;
    std::string pictureFile;
    int pictureWidth = 599;
    bool pictureOk = true;
    TStartPanelLayout layout;
    bool tutorial = false;
    std::string tip;
    int tipWidth = 0;
    bool nextTip = false;
    bool chosen = false;
    std::function<void()> onModal;
};

TEST(StartPanelLayout, NarrowPictureMovesButtonsLeft) {
    const TStartPanelLayout wide = StartPanelLayoutFor(599, 253);
    EXPECT_FALSE(wide.leftColumn);
    // A width of 569 still keeps the buttons in place, while 400 moves them, so the limit lies
    // between the two.
    EXPECT_FALSE(StartPanelLayoutFor(569, 253).leftColumn);
    const TStartPanelLayout narrow = StartPanelLayoutFor(400, 200);
    EXPECT_TRUE(narrow.leftColumn);
    EXPECT_EQ(narrow.width, 400);
    EXPECT_EQ(narrow.openLast, (TPoint{36, 42}));
    EXPECT_EQ(narrow.load, (TPoint{28, 75}));
    EXPECT_EQ(narrow.newProject, (TPoint{35, 107}));
    EXPECT_EQ(narrow.tutorial, (TPoint{35, 140}));
}

TEST(StartPanel, ChooserWithTipTutorialAndChoice) {
    const test::TTestDataRoots roots;
    ResetEnvironment();
    Environment().TutorialProjects = {"*=Projects\\Tutorial\\Tutorial.ks"};
    roots.WriteInstalled("Projects/Tutorial/Tutorial.ks", "x");
    roots.WriteInstalled("Config/KS/tips.xml", "<daytips><tip id=\"1\">Hello</tip></daytips>");
    // The picker returns 0 for any range, which keeps the choice of tip fixed.
    TTipsOfDay tips([](int) { return 0; });
    TRecordingStartView view;
    view.pictureWidth = 400;
    TStartPanelPresenter panel(view, &tips);
    // The hook captures the panel by reference, so it is set after the panel exists and before
    // RunStartPanel opens the modal loop.
    view.onModal = [&] {
        panel.Activate(true);
        panel.Choose(TStartChoice::Tutorial);
    };
    TStartChoice choice = TStartChoice::None;
    EXPECT_TRUE(panel.RunStartPanel(true, choice));
    EXPECT_EQ(choice, TStartChoice::Tutorial);
    EXPECT_TRUE(view.tutorial);
    EXPECT_TRUE(view.layout.leftColumn);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"picture", "chooser last", "modal"}));
    EXPECT_EQ(view.tip, "<html><b><u>Tip of the day:</u></b> <small>(General)</small> Hello");
    // The picture is 400 wide and the tip gets 320, which leaves 80 of the width free.
    EXPECT_EQ(view.tipWidth, 320);
    EXPECT_TRUE(view.nextTip);
    ResetEnvironment();
}

TEST(StartPanel, MissingPictureIsAnErrorAndHelpGoesToTopics) {
    const test::TTestDataRoots roots;
    ResetEnvironment();
    TRecordingStartView view;
    view.pictureOk = false;
    TStartPanelPresenter panel(view, nullptr);
    std::vector<std::string> topics;
    panel.showHelpTopic = [&](std::string_view topic) { topics.emplace_back(topic); };
    TStartChoice choice = TStartChoice::None;
    EXPECT_THROW((void)panel.RunStartPanel(false, choice), std::runtime_error);
    // The list ends at the picture: the exception comes before the chooser is shown or the modal
    // loop starts.
    EXPECT_EQ(view.calls, std::vector<std::string>{"picture"});
    panel.Benefits();
    panel.Help();
    EXPECT_EQ(topics, (std::vector<std::string>{"Benefits", "StartPanel"}));
}

} // namespace
} // namespace ds
