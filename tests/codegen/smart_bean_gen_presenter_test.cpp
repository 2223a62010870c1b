// The smart bean-module question headless: the first choice is preset, the answer is the choice
// selected when the question closes, and Help goes through the shell.

#include "codegen/smart_bean_gen_presenter.h"

#include "support/recording_shell.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ds {
namespace {

// Notes what the question showed and plays the user's clicks while it is up.
class TRecordingSmartView final : public ISmartBeanGenView {
public:
    void Open(std::string_view fileName, int selected) override {
        shownFile = fileName;
        shownSelected = selected;
    }
    void RunModal() override {
        if (onModal) {
            onModal();
        }
    }
    std::string shownFile;
    int shownSelected = -1;
    std::function<void()> onModal;
};

TEST(SmartBeanGenPresenter, ClosingWithoutAChangeAnswersDontOverwrite) {
    TRecordingSmartView view;
    TSmartBeanGenPresenter presenter(view);
    EXPECT_EQ(presenter.AskSmartBeanAction("C:\\Code\\Lamp1.c"), 0);
    EXPECT_EQ(view.shownFile, "C:\\Code\\Lamp1.c");
    EXPECT_EQ(view.shownSelected, 0);
}

// Each of the five choices is the answer the driver reads through the registered question; a
// choice outside them changes nothing, and the next question starts at the first again.
TEST(SmartBeanGenPresenter, EachChoiceReachesTheDriversQuestion) {
    TRecordingSmartView view;
    TSmartBeanGenPresenter presenter(view);
    SetSmartBeanAction(&presenter);
    for (int choice = 0; choice < 5; ++choice) {
        view.onModal = [&] {
            presenter.Select(choice);
            presenter.Select(7);
        };
        EXPECT_EQ(SmartBeanAction().AskSmartBeanAction("Lamp1.c"), choice);
    }
    view.onModal = nullptr;
    EXPECT_EQ(SmartBeanAction().AskSmartBeanAction("Lamp1.c"), 0);
    SetSmartBeanAction(nullptr);
    EXPECT_NE(&SmartBeanAction(), &presenter);
}

TEST(SmartBeanGenPresenter, HelpShowsItsTopic) {
    test::TRecordingShell shell;
    TRecordingSmartView view;
    TSmartBeanGenPresenter presenter(view);
    presenter.HelpClick();
    EXPECT_EQ(shell.Count("ShowHelpTopic SmartBeanModules"), 1);
}

} // namespace
} // namespace ds
