// The search for missing tool programs on a folder tree of its own, with scripted answers.

#include "shell/missing_tools.h"

#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"

#include "support/env_scope.h"
#include "support/scripted_responder.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace ds {
namespace {

TToolEntry Tool(std::string name, std::string program, bool visible = true) {
    TToolEntry tool;
    tool.name = std::move(name);
    tool.executable = std::move(program);
    tool.visible = visible;
    return tool;
}

// PATH's folders hold the compiler (the first folder does not exist), a root holds the size
// tool deep down, and the object copier lies only behind a folder link.
class MissingTools : public ::testing::Test {
protected:
    MissingTools() {
        m_folder.Write("Path/avr-gcc", "");
        m_folder.Write("Root/a/b/avr-size", "");
        m_folder.Write("Other/avr-objcopy", "");
        m_folder.Write("Install/bin/found", "");
        EXPECT_EQ(::symlink(m_folder.File("Other").c_str(), m_folder.File("Root/Link").c_str()), 0);
        m_places.folders = {m_folder.File("Path"), m_folder.File("NoSuchFolder")};
        m_places.roots = {m_folder.File("Root")};
        m_tools = {Tool("Size", "/nowhere/avr-size"),         Tool("Gcc", "/nowhere/AVR-GCC"),
                   Tool("Copy", "/nowhere/avr-objcopy"),      Tool("Macro", "$DIR_KS/avr-gcc"),
                   Tool("Hidden", "/nowhere/avr-gcc", false), Tool("Installed", "bin/found")};
    }

    bool Find(bool offerDoNotAsk = false) {
        return FindMissingTools(m_tools, true, offerDoNotAsk, m_places, m_folder.File("Install"));
    }

    test::TTestFolder m_folder;
    TToolSearchPlaces m_places;
    std::vector<TToolEntry> m_tools;
};

TEST_F(MissingTools, AssignsWhatTheUserAcceptsFollowingNoFolderLink) {
    EXPECT_EQ(MissingToolIndexes(m_tools, m_folder.File("Install")),
              (std::vector<std::size_t>{0, 1, 2}));
    test::TScriptedResponder answers(ModalYes);
    EXPECT_TRUE(Find());
    EXPECT_EQ(m_tools[0].executable, m_folder.File("Root/a/b/avr-size"));
    // Found by its name without case.
    EXPECT_EQ(m_tools[1].executable, m_folder.File("Path/avr-gcc"));
    EXPECT_EQ(m_tools[2].executable, "/nowhere/avr-objcopy");
    EXPECT_EQ(m_tools[4].executable, "/nowhere/avr-gcc");
    ASSERT_EQ(answers.texts.size(), 3U);
    EXPECT_EQ(answers.texts[0],
              "There are some external tools with unknown or incorrect path. Dadarev Studio can "
              "find these tools automatically on your computer. Do you want to find these tools "
              "now?\r\rWarning: This action may take several minutes. The tools may be "
              "configured manually in \"main menu | Options | Tools setup\"\rList of unknown "
              "tools: Size(avr-size); Copy(avr-objcopy); Gcc(avr-gcc); ");
    EXPECT_EQ(answers.texts[1], "Assign the application:\r " + m_folder.File("Path/avr-gcc") +
                                    "\rto the tool \"Gcc\"?");
}

TEST_F(MissingTools, DecliningOrCancellingAsksAgainNextTime) {
    {
        test::TScriptedResponder answers(ModalNo);
        EXPECT_FALSE(Find());
        EXPECT_EQ(answers.texts.size(), 1U);
    }
    {
        // No to the first program found goes on; Cancel stops the whole search.
        test::TScriptedResponder answers(ModalCancel);
        answers.answers = {ModalYes, ModalNo};
        EXPECT_FALSE(Find());
        EXPECT_EQ(answers.texts.size(), 3U);
        EXPECT_EQ(m_tools[1].executable, "/nowhere/AVR-GCC");
        EXPECT_EQ(m_tools[0].executable, "/nowhere/avr-size");
    }
}

// Ticks "Do not ask again" and answers No.
class TDoNotAskResponder final : public IMessageResponder {
public:
    TDoNotAskResponder() : m_previous(SetMessageResponder(this)) {}
    ~TDoNotAskResponder() override { SetMessageResponder(m_previous); }
    TDoNotAskResponder(const TDoNotAskResponder&) = delete;
    TDoNotAskResponder& operator=(const TDoNotAskResponder&) = delete;
    TMessageAnswer Respond(const TMessageRequest&) override { return {ModalNo, true}; }

private:
    IMessageResponder* m_previous;
};

TEST_F(MissingTools, DoNotAskAgainCountsAsDoneAndNothingMissingAsksNothing) {
    {
        const TDoNotAskResponder ticked;
        EXPECT_TRUE(Find(true));
    }
    test::TScriptedResponder answers(ModalNo);
    std::vector<TToolEntry> found = {Tool("Installed", "bin/found"),
                                     Tool("Here", m_folder.File("Path/avr-gcc"))};
    EXPECT_TRUE(FindMissingTools(found, true, false, m_places, m_folder.File("Install")));
    EXPECT_TRUE(answers.texts.empty());
}

// A bare name that the runner finds through PATH is no missing tool; one it cannot find is.
TEST_F(MissingTools, ABareNameFoundThroughPathIsNotMissing) {
    const test::TEnvScope path("PATH", m_folder.File("NoSuchFolder") + ":" + m_folder.File("Path"));
    const std::vector<TToolEntry> tools = {Tool("Gcc", "avr-gcc"), Tool("Size", "avr-size")};
    EXPECT_EQ(MissingToolIndexes(tools, m_folder.File("Install")), std::vector<std::size_t>{1});
}

} // namespace
} // namespace ds
