/*
 * Exercises the question of what to do with an existing bean module: its item texts and the
 * exchangeable object that answers it. Answers are zero-based, so item "&2." is answer 1.
 */
#include "codegen/i_smart_bean_action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Answers the items it is given in turn and notes the files it was asked about.
class TScriptedSmartBeanAction final : public ISmartBeanAction {
public:
    int AskSmartBeanAction(std::string_view fileName) override {
        asked.emplace_back(fileName);
        // The file name is stored first, so the count less one is the index of this answer; a
        // question beyond the script throws out_of_range.
        return answers.at(asked.size() - 1);
    }
    std::vector<int> answers;
    std::vector<std::string> asked;
};

TEST(SmartBeanAction, ItemsAreTheDialogsTexts) {
    EXPECT_EQ(SmartBeanActionItems[1], "&2. Overwite the bean module");
    EXPECT_EQ(SmartBeanActionItems[3], "&4. Always overwrite all the bean modules ");
    EXPECT_EQ(SmartBeanActionItems[4],
              "&5. Always overwrite all modules (turn off smart generation)");
}

TEST(SmartBeanAction, HeadlessKeepsTheModuleAndAScriptAnswersTheOthers) {
    EXPECT_EQ(SmartBeanAction().AskSmartBeanAction("/p/Code/Lamp.c"), 0);
    TScriptedSmartBeanAction scripted;
    // None of these is 0, so they cannot be mistaken for the headless answer.
    scripted.answers = {1, 2, 3, 4};
    SetSmartBeanAction(&scripted);
    std::vector<int> got;
    for (const char* file : {"A.c", "B.c", "C.c", "D.c"}) {
        got.push_back(SmartBeanAction().AskSmartBeanAction(file));
    }
    // Unregisters the script before it goes out of scope; the headless answer 0 is then back.
    SetSmartBeanAction(nullptr);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(scripted.asked, (std::vector<std::string>{"A.c", "B.c", "C.c", "D.c"}));
    EXPECT_EQ(SmartBeanAction().AskSmartBeanAction("E.c"), 0);
}

} // namespace
} // namespace ds
