/*
 * Exercises an item that watches another item and compares its value with a remembered default
 * kept in a list shared by the whole program. Depending on that list and its markers, the check
 * keeps the value, replaces it or asks the user. The fixture builds one watched item with its
 * watcher and puts scripted handlers in place of both kinds of question. Because the list and the
 * global value state outlive a single test, the fixture resets them before building its items. The
 * last tests save the list to a file and read it back.
 */
#include "items/glbl_item.h"

#include "items/grup_items.h"
#include "items/strg_items.h"

#include "foundation/message_box.h"

#include "items_test_support.h"
#include "support/disk_fault_scope.h"
#include "support/fake_clock.h"
#include "support/recording_item_owner.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <deque>

namespace ds {
namespace {

// Answers yes/no questions in turn and records them.
class TScriptedResponder final : public IMessageResponder {
public:
    // Installing this responder yields the one before it, which the destructor puts back. Copying
    // is forbidden because a second destructor would restore it again at the wrong time.
    TScriptedResponder() : m_previous(SetMessageResponder(this)) {}
    ~TScriptedResponder() override { SetMessageResponder(m_previous); }
    TScriptedResponder(const TScriptedResponder&) = delete;
    TScriptedResponder& operator=(const TScriptedResponder&) = delete;
    TMessageAnswer Respond(const TMessageRequest& request) override {
        questions.push_back(request.text);
        // An empty queue answers No, so a test that scripts nothing declines the questions it
        // meets.
        const int answer = answers.empty() ? ModalNo : answers.front();
        if (!answers.empty()) {
            answers.pop_front();
        }
        return {answer, false};
    }
    std::deque<int> answers;
    std::vector<std::string> questions;

private:
    IMessageResponder* m_previous;
};

class TScriptedQuestion final : public IDefaultValueQuestion {
public:
    TScriptedQuestion() { SetDefaultValueQuestion(this); }
    ~TScriptedQuestion() override { SetDefaultValueQuestion(nullptr); }
    TScriptedQuestion(const TScriptedQuestion&) = delete;
    TScriptedQuestion& operator=(const TScriptedQuestion&) = delete;
    std::optional<int> Ask(std::string_view question, std::string_view, std::string_view,
                           int mode) override {
        // The mode is put in front of the text, as in "1:There is ...", so one comparison checks
        // both.
        asked.push_back(std::to_string(mode) + ":" + std::string(question));
        return choice;
    }
    // Empty stands for a question closed without OK. The value isn't used up: it answers until a
    // test changes it.
    std::optional<int> choice;
    std::vector<std::string> asked;
};

class GlblItemTest : public ::testing::Test {
protected:
    // The shared state is cleared first so that nothing left by an earlier test takes part. The
    // watcher is tied to its item last, when both are already in the list.
    GlblItemTest() {
        ClearDefaultAnswers();
        GlobalValueState() = {};
        auto item = std::make_unique<TStrgItem>(&list);
        item->setSymbol("Path");
        item->setItemName("Compiler path");
        watched = item.get();
        list.Add(std::move(item));
        auto glbl = std::make_unique<TGlblItem>(&list);
        glbl->setSymbol("GlPath");
        watcher = glbl.get();
        list.Add(std::move(glbl));
        watcher->SetGlobalItem(watched);
    }
    ~GlblItemTest() override { ClearDefaultAnswers(); }

    // Sets the watched text with no check running, then runs the check as given.
    void Enter(std::string_view text, bool apply = false, bool loading = false) {
        // While this flag is set, the change notification doesn't run the check. Without it,
        // setText could ask once by itself and the explicit call below a second time.
        GlobalValueState().ProgramPasting = true;
        watched->setText(text);
        GlobalValueState().ProgramPasting = false;
        watcher->checkItemGlblValue(apply, loading);
    }

    test::TItemsEnv env;
    TInspList list{&env.Status()};
    TStrgItem* watched = nullptr;
    TGlblItem* watcher = nullptr;
    test::TRecordingItemOwner owner;
    TScriptedResponder responder;
    TScriptedQuestion question;
};

TEST_F(GlblItemTest, FirstEntryAsksToRememberUntilAccepted) {
    // The user's edit reaches the watcher through the change notification.
    watched->setText("C:\\cc");
    // No answer was scripted, so the offer is declined and nothing is remembered. That is why the
    // next entry of the same text asks again and brings the count to 2.
    ASSERT_EQ(responder.questions.size(), 1u);
    EXPECT_EQ(responder.questions[0],
              "Do you want to remember value \"C:\\cc\" and use it as a default value for the "
              "item \"Compiler path\" in the future?");
    EXPECT_EQ(RememberedDefaults().Count(), 0);
    responder.answers = {ModalYes};
    Enter("C:\\cc");
    EXPECT_EQ(responder.questions.size(), 2u);
    // The key is the watcher's symbol "GlPath", not the symbol "Path" of the item it watches.
    EXPECT_EQ(RememberedDefaults().Lines(), (std::vector<std::string>{"GlPath=C:\\cc"}));
    // The same value, in another letter case, asks nothing more.
    Enter("c:\\CC");
    EXPECT_EQ(responder.questions.size(), 2u);
    EXPECT_TRUE(question.asked.empty());
    watcher->SetCaseSensitive(true);
    // With case sensitivity on, the same text now differs from the remembered one. A default
    // already exists, so the question about a differing value comes up instead of the yes/no
    // offer.
    Enter("c:\\CC");
    EXPECT_EQ(question.asked.size(), 1u);
}

TEST_F(GlblItemTest, NewBeansTakeTheRememberedValueSilently) {
    RememberedDefaults().Add("GlPath=C:\\cc");
    Enter("", true);
    EXPECT_EQ(watched->getText(), "C:\\cc");
    EXPECT_TRUE(GlobalValueState().GlobalValuesApplied);
    EXPECT_TRUE(responder.questions.empty());
}

TEST_F(GlblItemTest, MarkersAndQuestionsByMode) {
    // The cases start from "GlPath=old" and enter "new"; dialogs is the number of differing-value
    // questions expected in that single case.
    struct TCase {
        const char* what;
        std::string marker; // empty: none
        bool loading;
        std::optional<int> choice;
        std::string expectedText;
        std::vector<std::string> expectedList;
        std::size_t dialogs;
    };
    // Choice 0 keeps the new value and stores it as the default, 1 returns to the old one, 3 adds
    // the ignore marker and 4 adds the load marker. The ignore cases also script choice 0: if a
    // question did come up, the list would turn into "GlPath=new" and the case would fail.
    const std::vector<TCase> cases = {
        {"ignore marker keeps an entered value",
         "ignr_glbl",
         false,
         0,
         "new",
         {"GlPath=old", "~always@GlPath=ignr_glbl"},
         0},
        {"ignore marker keeps a loaded value",
         "ignr_glbl",
         true,
         0,
         "new",
         {"GlPath=old", "~always@GlPath=ignr_glbl"},
         0},
        {"load marker replaces a loaded value",
         "dflt_inload",
         true,
         0,
         "old",
         {"GlPath=old", "~always@GlPath=dflt_inload"},
         0},
        {"load marker still asks for an entered value",
         "dflt_inload",
         false,
         1,
         "old",
         {"GlPath=old", "~always@GlPath=dflt_inload"},
         1},
        {"new value as default", "", false, 0, "new", {"GlPath=new"}, 1},
        {"never again", "", false, 3, "new", {"GlPath=old", "~always@GlPath=ignr_glbl"}, 1},
        {"always while loading",
         "",
         true,
         4,
         "old",
         {"GlPath=old", "~always@GlPath=dflt_inload"},
         1},
        {"closed without OK while loading uses the default",
         "",
         true,
         std::nullopt,
         "old",
         {"GlPath=old"},
         1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A marker or default left by the previous case would decide this one, so the list and the
        // recorded questions start empty.
        ClearDefaultAnswers();
        question.asked.clear();
        RememberedDefaults().Add("GlPath=old");
        if (!c.marker.empty()) {
            // The marker is a line of its own under "~always@" plus the same key, so it stands
            // beside the remembered value instead of replacing it.
            RememberedDefaults().Add("~always@GlPath=" + c.marker);
        }
        owner.projectLoading = c.loading;
        question.choice = c.choice;
        // The item may still hold "new" from the case before. The check runs all the same, because
        // Enter calls it directly and doesn't depend on a change.
        Enter("new", false, c.loading);
        EXPECT_EQ(watched->getText(), c.expectedText);
        EXPECT_EQ(RememberedDefaults().Lines(), c.expectedList);
        EXPECT_EQ(question.asked.size(), c.dialogs);
    }
    EXPECT_EQ(question.asked.back(),
              "1:There is diferent value of item \"Compiler path\" than you usualy use.");
}

// The property list of a bean "Tmr1": only the bean's own list knows the bean.
class TGlblBeanList final : public TInspList {
public:
    using TInspList::TInspList;
    [[nodiscard]] std::string OwnerBeanName() const override { return "Tmr1"; }
};

TEST_F(GlblItemTest, TheLoadingQuestionNamesTheBeanAtEveryDepth) {
    env.Status().ProjectName = "Proj";
    owner.projectLoading = true;
    for (const bool inGroup : {false, true}) {
        SCOPED_TRACE(inGroup ? "in_a_group" : "top_level");
        ClearDefaultAnswers();
        question.asked.clear();
        TGlblBeanList root(&env.Status());
        TInspList* where = &root;
        if (inGroup) {
            auto group = std::make_unique<TGrupItem>(&root);
            where = &group->children();
            // Moving the pointer hands over ownership but leaves the group at its address, so the
            // child list picked just before remains valid.
            root.Add(std::move(group));
        }
        auto item = std::make_unique<TStrgItem>(where);
        item->setSymbol("Path");
        item->setItemName("Compiler path");
        TStrgItem* const path = item.get();
        where->Add(std::move(item));
        auto glbl = std::make_unique<TGlblItem>(where);
        glbl->setSymbol("GlPath");
        TGlblItem* const pathWatcher = glbl.get();
        where->Add(std::move(glbl));
        pathWatcher->SetGlobalItem(path);
        // The same guard as in Enter, which can't be used here because it works on the fixture's
        // own pair. The check below must be the one source of questions.
        GlobalValueState().ProgramPasting = true;
        path->setText("new");
        GlobalValueState().ProgramPasting = false;
        RememberedDefaults().Add("GlPath=old");
        pathWatcher->checkItemGlblValue(false, true);
        // Inside the group, the direct list is a plain one without a bean name, so "Tmr1" can be
        // found just by going up to the root list.
        EXPECT_EQ(question.asked,
                  std::vector<std::string>{"1:There is diferent value of item \"Compiler path\" "
                                           "than you usualy use (in the bean \"Tmr1\", project "
                                           "\"Proj\")."});
    }
}

TEST_F(GlblItemTest, ForgetClearAndFileRoundTrip) {
    test::TTestDataRoots roots;
    RememberedDefaults().Add("GlPath=C:\\cc");
    RememberedDefaults().Add("~always@GlPath=ignr_glbl");
    RememberedDefaults().Add("Company=Acme");
    ASSERT_TRUE(SaveRememberedDefaults());
    // Drops the "~always@" line and keeps the values. The full list returns after loading, so
    // neither this call nor the clearing below touched the file.
    ForgetAlwaysDefaultAnswers();
    EXPECT_EQ(RememberedDefaults().Lines(),
              (std::vector<std::string>{"Company=Acme", "GlPath=C:\\cc"}));
    ClearDefaultAnswers();
    EXPECT_EQ(RememberedDefaults().Count(), 0);
    LoadRememberedDefaults();
    // Company was added last but comes first, since the lines are kept in sorted order and "~"
    // sorts after the letters.
    EXPECT_EQ(
        RememberedDefaults().Lines(),
        (std::vector<std::string>{"Company=Acme", "GlPath=C:\\cc", "~always@GlPath=ignr_glbl"}));
    EXPECT_EQ(DefaultValueChoices(1)[2], "use loaded value and do not change default value");
    EXPECT_EQ(DefaultValueChoices(0).size(), 4u);
}

// The usual values are written at the program's close: a disk that keeps failing asks the user
// whether to repeat rather than losing them unseen.
TEST_F(GlblItemTest, ASaveThatKeepsFailingAsksToRepeat) {
    test::TTestDataRoots roots;
    RememberedDefaults().Add("Company=Acme");
    // Leaves a good file with just the Company line. The entry added next exists in memory alone,
    // which lets the last check tell the two apart.
    ASSERT_TRUE(SaveRememberedDefaults());
    RememberedDefaults().Add("GlPath=C:\\cc");
    test::TScopedFakeClock clock;
    // Answering No ends the attempts after one question; the save then reports failure to its
    // caller.
    test::TRecordingResponder repeatAnswer(ModalNo);
    {
        // Just write calls fail, and just inside this block, so the file can be read normally
        // afterwards.
        const test::TDiskFaultScope full(test::FailingDisk(DiskCallBit(TDiskCall::Write)));
        EXPECT_FALSE(SaveRememberedDefaults());
    }
    ASSERT_EQ(repeatAnswer.texts.size(), 1U);
    EXPECT_TRUE(repeatAnswer.texts[0].starts_with("Error in writing into file \""))
        << repeatAnswer.texts[0];
    EXPECT_TRUE(repeatAnswer.texts[0].ends_with("). Repeat?")) << repeatAnswer.texts[0];
    // Loading replaces what is in memory: GlPath disappears, and the Company line shows that the
    // failed save didn't damage the earlier file.
    LoadRememberedDefaults();
    EXPECT_EQ(RememberedDefaults().Lines(), std::vector<std::string>{"Company=Acme"})
        << "the file stands as it was";
}

} // namespace
} // namespace ds
