/*
 * Tests both ends of passing a file from a second program start to the one already running. The
 * sending side picks a file from the start parameters and pushes its path, closed by a zero byte,
 * through a channel whose connection and answer the test scripts. The receiving side is fed raw
 * bytes per connection id, with the time passed in as plain numbers, so expiry is tested without
 * waiting. The receiver calls back into the fixture, which tells it whether the program is busy
 * and records the paths it is told to open.
 */
#include "shell/hand_over.h"

#include "support/recording_responder.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// A running program that answers every send with `answer` and records what it got.
class TScriptedChannel final : public IHandOverChannel {
public:
    bool Connect() override { return running; }
    // Stores an owned copy, since the view need not outlive the call.
    std::optional<char> Send(std::string_view bytes) override {
        sent.emplace_back(bytes);
        return answer;
    }
    bool running = true;
    std::optional<char> answer = HandOverAccepted;
    std::vector<std::string> sent;
};

class HandOver : public ::testing::Test {
protected:
    // The files stay empty because the outcome depends on name, kind and existence; an empty a.ks
    // is still opened.
    HandOver() {
        m_folder.Write("a.ks", "");
        m_folder.Write("b.ks", "");
        m_folder.Write("proj.ks", "");
        m_folder.Write("pack.KSupd", "");
        m_folder.Write("x.txt", "");
    }

    // Both callbacks capture the fixture, so m_busy is read when the receiver asks and a test can
    // switch it between two Receive calls.
    THandOverReceiver Receiver() {
        return THandOverReceiver([this] { return m_busy; },
                                 [this](const std::string& path) { m_opened.push_back(path); });
    }

    test::TTestFolder m_folder;
    bool m_busy = false;
    std::vector<std::string> m_opened;
};

TEST_F(HandOver, TheSenderTakesTheLastParameterNamingAFile) {
    struct TRow {
        const char* name;
        std::vector<std::string> parameters;
        std::optional<std::string> file;
    };
    const std::vector<TRow> rows = {
        {"plain", {"a.ks"}, "a.ks"},
        {"extension_added", {"proj"}, "proj.ks"},
        {"switch_skipped", {"a.ks", "-x"}, "a.ks"},
        {"last_of_two", {"a.ks", "b.ks"}, "b.ks"},
        {"missing_then_earlier", {"a.ks", "", "gone.ks"}, "a.ks"},
        {"none", {"-q", "gone"}, std::nullopt},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> parameters;
        // Names become absolute paths in the test folder, while empty parameters and switches go
        // in as written. In missing_then_earlier the search from the end passes gone.ks, which
        // does not exist, then the empty parameter, and settles on a.ks.
        for (const std::string& p : row.parameters) {
            parameters.push_back(p.empty() || p[0] == '-' ? p : m_folder.File(p));
        }
        const std::optional<std::string> chosen = ChooseHandOverFile(parameters);
        // An assertion, because the comparison below dereferences the optional.
        ASSERT_EQ(chosen.has_value(), row.file.has_value());
        if (row.file) {
            EXPECT_EQ(*chosen, m_folder.File(*row.file));
        }
    }
}

TEST_F(HandOver, SecondStartEndsOnlyWhenTheRunningProgramAccepts) {
    TScriptedChannel channel;
    EXPECT_TRUE(HandOverToRunningInstance({m_folder.File("a.ks")}, channel));
    // The whole path and its closing zero byte go out in a single send.
    EXPECT_EQ(channel.sent, std::vector<std::string>{m_folder.File("a.ks") + '\0'});

    channel.answer = HandOverRefused; // busy
    EXPECT_FALSE(HandOverToRunningInstance({m_folder.File("a.ks")}, channel));
    channel.answer = std::nullopt; // no answer in time
    EXPECT_FALSE(HandOverToRunningInstance({m_folder.File("a.ks")}, channel));
    channel.running = false;
    EXPECT_FALSE(HandOverToRunningInstance({m_folder.File("a.ks")}, channel));
}

TEST_F(HandOver, WithoutAFileTheUserChoosesWhetherToStartAgain) {
    TScriptedChannel channel;
    test::TRecordingResponder responder(ModalNo);
    // Answering No means not starting again: the result is true, and an empty path, just the zero
    // byte, goes to the running program. Yes gives false and sends nothing.
    EXPECT_TRUE(HandOverToRunningInstance({}, channel));
    EXPECT_EQ(responder.texts,
              std::vector<std::string>{"Dadarev Studio is already running, continue anyway?"});
    // Built by count, because a string made from the literal "\0" would be empty.
    EXPECT_EQ(channel.sent, std::vector<std::string>{std::string(1, '\0')});

    responder.answer = ModalYes;
    channel.sent.clear();
    EXPECT_FALSE(HandOverToRunningInstance({}, channel));
    EXPECT_TRUE(channel.sent.empty());
}

TEST_F(HandOver, OnlyAnExistingProjectOrPackageByAbsolutePathIsOpened) {
    struct TRow {
        const char* name;
        std::string path;
        bool accepted;
    };
    // In not_utf8 the lead byte C3 is followed by 28, which is no continuation byte; in
    // overlong_utf8 the bytes C0 AF spell a slash in two bytes where one is due. The too_long path
    // has HandOverPathMax + 4 bytes before its end mark.
    const std::vector<TRow> rows = {
        {"project", m_folder.File("a.ks"), true},
        {"package_any_case", m_folder.File("pack.KSupd"), true},
        {"front_only", "", true},
        {"relative", "a.ks", false},
        {"other_extension", m_folder.File("x.txt"), false},
        {"missing", m_folder.File("gone.ks"), false},
        {"folder", m_folder.File("dir.ks"), false},
        {"not_utf8", m_folder.File("\xC3\x28.ks"), false},
        {"overlong_utf8", m_folder.File("\xC0\xAF.ks"), false},
        {"too_long", "/" + std::string(HandOverPathMax, 'a') + ".ks", false},
    };
    // The folder really exists, so its row differs from the missing one: a fitting name that is
    // present but is no file.
    MakeDirectories(m_folder.File("dir.ks"));
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_opened.clear();
        THandOverReceiver receiver = Receiver();
        ASSERT_TRUE(receiver.Connect(1, 0));
        const std::optional<char> answer = receiver.Receive(1, row.path + '\0');
        EXPECT_EQ(answer, row.accepted ? HandOverAccepted : HandOverRefused);
        EXPECT_EQ(m_opened.size(), row.accepted ? 1U : 0U);
        // The answer ends the connection, whether it was accepted or refused.
        EXPECT_EQ(receiver.OpenConnections(), 0U);
    }
}

TEST_F(HandOver, ConnectionsAreReadApartAndRefusedWhileBusy) {
    THandOverReceiver receiver = Receiver();
    const std::string a = m_folder.File("a.ks");
    const std::string b = m_folder.File("b.ks");
    ASSERT_TRUE(receiver.Connect(1, 0));
    ASSERT_TRUE(receiver.Connect(2, 0));
    // A piece without the zero byte gets no answer yet. The pieces of both connections arrive
    // interleaved, so each path must be gathered under its own id.
    EXPECT_EQ(receiver.Receive(1, a.substr(0, 5)), std::nullopt);
    EXPECT_EQ(receiver.Receive(2, b.substr(0, 7)), std::nullopt);
    EXPECT_EQ(receiver.Receive(1, a.substr(5) + '\0'), HandOverAccepted);
    // Set when half of the second path has already arrived: the busy state counts at the moment
    // the path is complete, not when the connection was made.
    m_busy = true;
    EXPECT_EQ(receiver.Receive(2, b.substr(7) + '\0'), HandOverRefused);
    EXPECT_EQ(m_opened, std::vector<std::string>{a});
    // An unknown or finished connection gets no answer.
    EXPECT_EQ(receiver.Receive(1, "x"), std::nullopt);
}

TEST_F(HandOver, BytesAfterThePathOrAPathWithoutEndAreRefused) {
    THandOverReceiver receiver = Receiver();
    ASSERT_TRUE(receiver.Connect(1, 0));
    EXPECT_EQ(receiver.Receive(1, m_folder.File("a.ks") + '\0' + "/etc/x.ks"), HandOverRefused);
    ASSERT_TRUE(receiver.Connect(2, 0));
    // One byte below the limit is still waited for; the next one reaches HandOverPathMax and is
    // refused without an end mark having come.
    EXPECT_EQ(receiver.Receive(2, std::string(HandOverPathMax - 1, 'a')), std::nullopt);
    EXPECT_EQ(receiver.Receive(2, "a"), HandOverRefused);
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(HandOver, ConnectionsAreLimitedAndExpire) {
    THandOverReceiver receiver = Receiver();
    // Connection 0 starts at time 0 and the others at 1000, so it alone is old enough to expire
    // below.
    for (int id = 0; id < static_cast<int>(MaxHandOverConnections); ++id) {
        ASSERT_TRUE(receiver.Connect(id, id == 0 ? 0 : 1000));
    }
    EXPECT_FALSE(receiver.Connect(99, 1000));
    // An age of exactly HandOverTimeoutMs is still allowed; one more ends the connection and frees
    // its place for id 99, which was turned away before.
    EXPECT_EQ(receiver.Expire(HandOverTimeoutMs), std::vector<int>{});
    EXPECT_EQ(receiver.Expire(HandOverTimeoutMs + 1), std::vector<int>{0});
    EXPECT_TRUE(receiver.Connect(99, HandOverTimeoutMs + 1));
}

} // namespace
} // namespace ds
