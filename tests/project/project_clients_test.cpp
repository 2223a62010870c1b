/*
 * Tests TProjectClients by itself: it keeps a project's event sinks, passes events on to them and
 * hands out the automation object. The tests register recording sinks, in places next to one that
 * throws, trigger an event and compare what was written down. Closing takes two steps:
 * NotifyClosing() tells the sinks and releases them, and Detach() cuts the automation object off.
 */
#include "project/project_clients.h"

#include "project/project_event_log.h"
#include "project/project_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// A client whose every event handler fails.
class TFailingSink final : public IKSProjectEvents {
public:
    void activated(IKSProject&) override { Fail(); }
    void saved(IKSProject&) override { Fail(); }
    void queryClosing(IKSProject&, std::uint32_t&) override { Fail(); }
    void closing(IKSProject&) override { Fail(); }
    void generated(IKSProject&, THResult) override { Fail(); }
    void objectAdded(IKSProject&) override { Fail(); }
    void objectDeleted(IKSProject&) override { Fail(); }
    void changed(IKSProject&) override { Fail(); }
    void queryGenerate(IKSProject&, std::uint32_t&) override { Fail(); }

private:
    [[noreturn]] static void Fail() { throw std::runtime_error("client failed"); }
};

// The clients of a project, apart from the project's own: what they tell depends on them alone.
class ProjectClientsTest : public ::testing::Test {
protected:
    test::TProjectEnv env;
    test::TTestProject project;
    // Declared after the project it is given, so it is destroyed first.
    TProjectClients clients{project};
};

TEST_F(ProjectClientsTest, EverySinkHearsAnEventAlsoAfterOneThatFails) {
    auto first = std::make_shared<TEventLog>();
    auto second = std::make_shared<TEventLog>();
    EXPECT_EQ(clients.SetEventHandler(first), S_OK);
    // Registered between the two logs, so the second one hears an event only if the exception does
    // not end the round.
    EXPECT_EQ(clients.SetEventHandler(std::make_shared<TFailingSink>()), S_OK);
    EXPECT_EQ(clients.SetEventHandler(second), S_OK);
    // A null handler is accepted but not stored, which leaves the count at 3.
    EXPECT_EQ(clients.SetEventHandler(nullptr), S_OK);
    EXPECT_EQ(clients.EventSinkCount(), 3U);
    clients.NotifySinks(&IKSProjectEvents::changed);
    clients.NotifyGenerated(E_FAIL);
    // A failing sink vetoes nothing either.
    EXPECT_TRUE(clients.QueryClosing());
    const std::vector<std::string> heard{"changed", "generated " + std::to_string(E_FAIL),
                                         "queryClosing 0"};
    EXPECT_EQ(first->events, heard);
    EXPECT_EQ(second->events, heard);
}

TEST_F(ProjectClientsTest, AVetoKeepsTheProjectOpenAndTheLaterSinksAreStillAsked) {
    auto first = std::make_shared<TEventLog>();
    auto second = std::make_shared<TEventLog>();
    // The high bit marks a failure. As an unsigned decimal this is 2147500037, the value handed on
    // to the second sink; the first logs 0 because a log writes down what it receives, not what it
    // answers.
    first->closeAnswer = 0x80004005U;
    (void)clients.SetEventHandler(first);
    (void)clients.SetEventHandler(second);
    // The second sink answers success; the first one's refusal still stands.
    EXPECT_FALSE(clients.QueryClosing());
    EXPECT_EQ(first->events, std::vector<std::string>{"queryClosing 0"});
    EXPECT_EQ(second->events, std::vector<std::string>{"queryClosing 2147500037"});
}

TEST_F(ProjectClientsTest, ClosingLetsTheSinksGoAndDetachingCutsTheAutomationObject) {
    auto log = std::make_shared<TEventLog>();
    (void)clients.SetEventHandler(log);
    (void)clients.SetEventHandler(std::make_shared<TFailingSink>());
    clients.NotifyClosing();
    // The project still answers while its sinks hear that it closes.
    EXPECT_EQ(log->events, std::vector<std::string>{"closing"});
    EXPECT_EQ(log->closingIdResult, S_OK);
    EXPECT_EQ(clients.EventSinkCount(), 0U);
    const std::shared_ptr<IKSProject> automation = clients.Automation();
    EXPECT_EQ(clients.Automation(), automation);
    std::string id;
    // Releasing the sinks does not cut the object off; it answers until Detach(), and then fails
    // although the client still holds it.
    EXPECT_EQ(automation->ID(id), S_OK);
    clients.Detach();
    EXPECT_EQ(automation->ID(id), E_FAIL);
}

} // namespace
} // namespace ds
