/*
 * Tests the application object that clients call, against a scripted host and a queue of main
 * thread calls. Each test builds a TAppFixture, calls the application and then reads what the host
 * counted, what the sinks logged or what came back through the out parameters. The sinks of a test
 * write into one shared log, so the order in which they hear of something is checked together with
 * the fact that they do.
 */
#include "shell/ks_application.h"

#include "platform/main_thread_calls.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ds {
namespace {

// Has no behaviour of its own. The list test tells projects apart by pointer, so three objects
// from make_shared are enough to follow who moved where.
class TListedProject final : public IKSProject {
public:
    THResult close(std::int32_t) override { return S_OK; }
    THResult save() override { return S_OK; }
    THResult setEventHandler(std::shared_ptr<IKSProjectEvents>) override { return S_OK; }
    THResult ID(std::string&) override { return S_OK; }
    THResult generate(std::int32_t) override { return S_OK; }
    THResult content(std::uint32_t, std::string&) override { return S_OK; }
    THResult activate() override { return S_OK; }
    THResult getProjectObject(std::uint32_t, std::string_view,
                              std::shared_ptr<IKSProjectObject>&) override {
        return E_FAIL;
    }
};

class TApplicationScriptedHost final : public IKSApplicationHost {
public:
    // Counts instead of ending anything, so a refused close shows as a count that did not change.
    void PostClose() override { ++closes; }
    // One name opens and any other fails, which gives openProject both of its outcomes without
    // touching the disk.
    bool OpenProjectFile(const std::string& file) override { return file == "exists.ks"; }
    TKSApplicationIdInfo IdInfo() const override { return info; }
    int closes = 0;
    TKSApplicationIdInfo info;
};

// A sink that answers queryClosing as scripted (or throws) and records what it hears.
class TScriptedSink final : public IKSApplicationEvents {
public:
    // The log is held by reference and must outlive the calls made to the sink.
    explicit TScriptedSink(std::vector<std::string>& log, std::string name, THResult answer,
                           bool throws = false)
        : m_log(log), m_name(std::move(name)), m_answer(answer), m_throws(throws) {}
    void projectOpened(IKSProject&) override {
        m_log.push_back(m_name + " opened");
        if (m_throws) {
            throw std::runtime_error("sink failed");
        }
    }
    void closing() override { m_log.push_back(m_name + " closing"); }
    // Logs before it throws, so a sink that failed still shows as asked. When it throws, canClose
    // keeps the value the caller gave it.
    void queryClosing(THResult& canClose) override {
        m_log.push_back(m_name + " query");
        if (m_throws) {
            throw std::runtime_error("sink failed");
        }
        canClose = m_answer;
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    THResult m_answer;
    bool m_throws;
};

// The application is declared last because it is built from the other two: members are constructed
// in this order and destroyed in reverse, so the host and the queue outlive it.
struct TAppFixture {
    TQueuedMainThreadCalls calls;
    TApplicationScriptedHost host;
    TKSApplication application{host, calls};
};

TEST(KSApplication, IdentificationTextByteForByte) {
    TAppFixture f;
    std::string id;
    ASSERT_EQ(f.application.ID(id), S_OK);
    EXPECT_EQ(id, "<KS>\r\n   <product name=\"Dadarev Studio\" version=\"?.??\" info=\"\"/ >\r\n"
                  "   <ide name=\"Dadarev Studio IDE Stand-alone\" version=\"\" info=\"\"/>\r\n"
                  "   <KS_API version=\"1.00\"/>\r\n</KS>");
    // A non-empty info text gets a leading blank inside its quotes: "beta 3" becomes " beta 3".
    // The markup characters of the last text but one come out as numeric references, a quote as
    // &#34; and an ampersand as &#38;, so they cannot end the attribute.
    f.host.info = {"1.2", "beta 3", "\"/><evil a=\"&", "03.57"};
    ASSERT_EQ(f.application.ID(id), S_OK);
    EXPECT_EQ(id, "<KS>\r\n   <product name=\"Dadarev Studio\" version=\"1.2\" info=\" beta 3\"/ "
                  ">\r\n   <ide name=\"Dadarev Studio IDE Stand-alone\" version=\"03.57\" "
                  "info=\" &#34;/&#62;&#60;evil a=&#34;&#38;\"/>\r\n   <KS_API "
                  "version=\"1.00\"/>\r\n</KS>");
}

TEST(KSApplication, ProjectListFollowsAnnouncements) {
    TAppFixture f;
    std::shared_ptr<IKSProjectList> list;
    // With no project announced yet the call succeeds but hands out no list, so a client has to
    // test the pointer as well as the result.
    EXPECT_EQ(f.application.projects(list), S_OK);
    EXPECT_EQ(list, nullptr);
    auto first = std::make_shared<TListedProject>();
    auto second = std::make_shared<TListedProject>();
    auto third = std::make_shared<TListedProject>();
    f.application.NotifyProjectOpened(first);
    f.application.NotifyProjectOpened(second);
    ASSERT_EQ(f.application.projects(list), S_OK);
    std::int32_t count = 0;
    EXPECT_EQ(list->count(count), S_OK);
    EXPECT_EQ(count, 2);
    std::shared_ptr<IKSProject> item;
    EXPECT_EQ(list->item(1, item), S_OK);
    EXPECT_EQ(item, second);
    // With two projects the valid indexes are 0 and 1. A failed call also clears the out
    // parameter, which still held the second project here.
    EXPECT_EQ(list->item(2, item), E_FAIL);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(list->item(-1, item), E_FAIL);
    // The list fetched earlier is used again without asking for a new one, so it has to follow
    // later openings and closings. Closing the first of three moves index 1 to 0 and index 2 to 1.
    f.application.NotifyProjectOpened(third);
    f.application.NotifyProjectClosed(first.get());
    EXPECT_EQ(list->item(0, item), S_OK);
    EXPECT_EQ(item, second) << "the later projects move down";
    EXPECT_EQ(list->item(1, item), S_OK);
    EXPECT_EQ(item, third);
}

// Handlers are added, not replaced, and one registered twice hears everything twice. A refusal
// does not cut the round short: the second "yes" comes after "no" in the log and is still asked.
TEST(KSApplication, EverySinkIsAskedAndAFailureKeepsTheProgramOpen) {
    TAppFixture f;
    std::vector<std::string> log;
    EXPECT_TRUE(f.application.QueryClosing()) << "no sinks";
    auto yes = std::make_shared<TScriptedSink>(log, "yes", S_OK);
    (void)f.application.setEventHandler(yes);
    (void)f.application.setEventHandler(
        std::make_shared<TScriptedSink>(log, "thrower", S_OK, true));
    EXPECT_TRUE(f.application.QueryClosing()) << "a sink that raised has no say";
    (void)f.application.setEventHandler(std::make_shared<TScriptedSink>(log, "no", E_FAIL));
    (void)f.application.setEventHandler(yes);
    log.clear();
    EXPECT_FALSE(f.application.QueryClosing());
    EXPECT_EQ(log,
              (std::vector<std::string>{"yes query", "thrower query", "no query", "yes query"}));
    log.clear();
    // The thrower raises here too, and the sinks after it must still be told.
    f.application.NotifyProjectOpened(std::make_shared<TListedProject>());
    EXPECT_EQ(
        log, (std::vector<std::string>{"yes opened", "thrower opened", "no opened", "yes opened"}));
    log.clear();
    f.application.NotifyClosing();
    EXPECT_EQ(log, (std::vector<std::string>{"yes closing", "thrower closing", "no closing",
                                             "yes closing"}));
    // Once closing was announced no list is handed out, although a project was opened just before.
    std::shared_ptr<IKSProjectList> list;
    (void)f.application.projects(list);
    EXPECT_EQ(list, nullptr);
}

TEST(KSApplication, OpenAndCloseAndRefusedCalls) {
    TAppFixture f;
    // Starts as a real project, so the null found after the failed call shows that the out
    // parameter was cleared.
    std::shared_ptr<IKSProject> project = std::make_shared<TListedProject>();
    EXPECT_EQ(f.application.openProject("missing.ks", project), E_FAIL);
    EXPECT_EQ(project, nullptr);
    EXPECT_EQ(f.application.openProject("exists.ks", project), S_OK);
    EXPECT_EQ(project, nullptr) << "clients hear of it through the events";
    EXPECT_EQ(f.application.close(), S_OK);
    EXPECT_EQ(f.host.closes, 1);
    // A call from another thread while the program ends is refused, not left waiting.
    f.calls.Shutdown();
    // Starts as S_OK, so E_FAIL can come only from the call. The join makes the result readable
    // here, and it would hang if the call waited for the main thread.
    THResult result = S_OK;
    std::thread client([&] { result = f.application.close(); });
    client.join();
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(f.host.closes, 1);
}

} // namespace
} // namespace ds
