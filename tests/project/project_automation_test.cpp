/*
 * Checks the automation interface that a project gives to outside clients: the XML it answers, the
 * node objects it hands out, and the requests and events that pass through it. The fixture makes
 * its project current and installs a recording driver, and the tests compare what the shell, the
 * driver and the event logs collected. A generate call only records a request; the driver and the
 * sinks hear of it once ProcessPendingRequests() runs. The MainThreadCalls tests use no project
 * and drive TQueuedMainThreadCalls, which carries a call from another thread to the main one and
 * brings its outcome back.
 */
#include "project/project_automation.h"

#include "project/configuration.h"
#include "project/documentation.h"
#include "project/i_generation_driver.h"
#include "project/prj_user_folder.h"
#include "project/program.h"

#include "platform/main_thread_calls.h"

#include "project/project_event_log.h"
#include "project/project_test_support.h"
#include "support/recording_shell.h"
#include "support/test_comp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ds {
namespace {

class ProjectAutomationTest : public ::testing::Test {
protected:
    // The project is current from here on, so a test that needs the opposite switches to
    // GlobalStatus() itself.
    ProjectAutomationTest() {
        SetGenerationDriver(&driver);
        project.Status().ProjectName = "Blink";
        project.Status().ProjectDir = "/home/u/Blink/";
        SetCurrentStatus(&project.Status());
    }
    // Runs before the members are destroyed, so neither global pointer still refers to this
    // fixture's project or driver when they go.
    ~ProjectAutomationTest() override {
        SetCurrentStatus(GlobalStatus());
        SetGenerationDriver(nullptr);
    }

    // The cast to a reference throws std::bad_cast if the project returns a node of another type,
    // so a test cannot go on with a null pointer. An empty name leaves the node's own name as it
    // is.
    template <class T> T& Add(std::unique_ptr<T> node, std::string_view name = {}) {
        T& added = dynamic_cast<T&>(*project.AddNode(std::move(node)));
        if (!name.empty()) {
            added.SetName(name);
        }
        return added;
    }

    // A folder, a configuration, the CPU bean, a bean named with XML's special characters, the
    // main module, a user module and a document.
    void AddSampleNodes() {
        TKS_Sts* owner = &project.Status();
        folder = &Add(std::make_unique<TPrjUserFolder>(owner, 0), "Drivers");
        configuration = &Add(std::make_unique<TConfiguration>(owner), "Debug");
        cpu = dynamic_cast<TComp*>(
            project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, owner)));
        auto bean = std::make_unique<test::TTestComp>(owner);
        // The XML test expects each of these characters as its decimal reference: 34 for the
        // quote, 60 for the less-than sign, 38 for the ampersand.
        bean->SetDeviceName("Led\"<&");
        beanNode = &Add(std::move(bean));
        Add(std::make_unique<TMainProgram>(owner), "Blink");
        module = dynamic_cast<TUserProgram*>(project.AddNode(CreateProgramOfType("user", owner)));
        module->SetName("util");
        document = &Add(std::make_unique<TDocumentation>(owner), "notes.txt");
    }

    // Declared first and so destroyed last: the environment outlives the project, the shell and
    // the driver.
    test::TProjectEnv env;
    test::TTestProject project;
    test::TRecordingShell shell;
    TRecordingGenerationDriver driver;
    // The project owns these nodes; once a test deletes one, its pointer here must not be used
    // again.
    TPrjUserFolder* folder = nullptr;
    TConfiguration* configuration = nullptr;
    TComp* cpu = nullptr;
    test::TTestComp* beanNode = nullptr;
    TUserProgram* module = nullptr;
    TDocumentation* document = nullptr;
};

TEST_F(ProjectAutomationTest, ListsTheSelectedNodesAsWellFormedXml) {
    AddSampleNodes();
    const auto automation = project.Automation();
    std::string out;
    // The answer has its own order: the CPU comes before the configuration although it is added
    // later, and the main module is left out. The CPU and the bean are identified by CompNumb(),
    // the other nodes by GetId().
    ASSERT_EQ(automation->content(otANY, out), S_OK);
    const std::string id = [](const TPrjNode* node) {
        return std::to_string(node->GetId());
    }(folder);
    EXPECT_EQ(out, "<KSproject>\r\n"
                   "<UserFolder id=\"" +
                       id +
                       "\" name=\"Drivers\"/>\r\n"
                       "<CPU id=\"" +
                       std::to_string(cpu->CompNumb()) + "\" name=\"" + cpu->GetDeviceName() +
                       "\" beantype=\"" + cpu->GetTypeName() + "\" icon=\"" + cpu->IconName() +
                       "\"/>\r\n"
                       "<Config id=\"" +
                       std::to_string(configuration->GetId()) +
                       "\" name=\"Debug\"/>\r\n"
                       "<Bean id=\"" +
                       std::to_string(beanNode->CompNumb()) +
                       "\" name=\"Led&#34;&#60;&#38;\" beantype=\"" + beanNode->GetTypeName() +
                       "\" icon=\"\"/>\r\n"
                       "<Program prjObjId=\"" +
                       std::to_string(module->GetId()) +
                       "\" name=\"util\"/>\r\n"
                       "<Doc prjObjId=\"" +
                       std::to_string(document->GetId()) +
                       "\" name=\"notes.txt\"/>\r\n"
                       "</KSproject>\r\n");

    // The types are bits of a mask. The string still held the full list, so the missing folder and
    // configuration also show that content() replaces the earlier text instead of appending to it.
    ASSERT_EQ(automation->content(otCPU | otBEAN, out), S_OK);
    EXPECT_EQ(out.find("<UserFolder"), std::string::npos);
    EXPECT_EQ(out.find("<Config"), std::string::npos);
    EXPECT_EQ(out.find("<Program"), std::string::npos);
    EXPECT_NE(out.find("<CPU id="), std::string::npos);
    EXPECT_NE(out.find("<Bean id="), std::string::npos);
    EXPECT_TRUE(out.starts_with("<KSproject>\r\n<CPU"));
    EXPECT_TRUE(out.ends_with("\"/>\r\n</KSproject>\r\n"));
    // Generated and system-library modules are never listed.
    ASSERT_EQ(automation->content(otGEN_PROG | otKSSL_MODULE, out), S_OK);
    // With nothing to list, the root element is still written.
    EXPECT_EQ(out, "<KSproject>\r\n</KSproject>\r\n");
}

// The name gets .ks appended. Slashes in the path are escaped like the ampersand, while the dot
// stays. Unlike content(), the answer has no line break at its end.
TEST_F(ProjectAutomationTest, IdNamesTheProjectFileAndFolderEscaped) {
    project.Status().ProjectName = "A&B";
    std::string out;
    ASSERT_EQ(project.Automation()->ID(out), S_OK);
    EXPECT_EQ(out,
              "<KSproject>\r\n   <ID name=\"A&#38;B.ks\" path=\"&#47;home&#47;u&#47;Blink&#47;\"/> "
              "\r\n</KSproject>");
}

TEST_F(ProjectAutomationTest, NamesReachTheClientOneReferencePerCharacter) {
    // The two UTF-8 bytes C3 B6 form one character, U+00F6, so the client gets the single
    // reference 246 and not one for each byte. The hex escape ends at the r; a letter from a to f
    // in that place would be read as part of it.
    project.Status().ProjectName = "J\xC3\xB6rg";
    Add(std::make_unique<TPrjUserFolder>(&project.Status(), 0), "Gr\xC3\xBCn");
    const auto automation = project.Automation();
    std::string out;
    ASSERT_EQ(automation->ID(out), S_OK);
    EXPECT_NE(out.find("name=\"J&#246;rg.ks\""), std::string::npos) << out;
    ASSERT_EQ(automation->content(otFOLDER, out), S_OK);
    EXPECT_NE(out.find("name=\"Gr&#252;n\""), std::string::npos) << out;
}

TEST_F(ProjectAutomationTest, HandsOutNodesByTypeAndIdUntilTheyGo) {
    AddSampleNodes();
    const auto automation = project.Automation();
    const std::string configId = std::to_string(configuration->GetId());
    struct TCase {
        std::uint32_t type;
        std::string id;
        bool found;
    };
    // The whole id must be a number, so a trailing x spoils a valid one. The type must fit as
    // well: the configuration's id finds nothing when only beans are asked for.
    const TCase cases[] = {
        {otBEAN, configId, false},
        {otANY, configId, true},
        {otCONFIG, configId, true},
        {otANY, "abc", false},
        {otANY, "0", false},
        {otANY, configId + "x", false},
        {otBEAN, std::to_string(beanNode->CompNumb()), true},
    };
    for (const TCase& c : cases) {
        // Starts out non-null, so a miss proves that getProjectObject() resets the pointer. A miss
        // still returns S_OK, and the null pointer is the only sign of it.
        std::shared_ptr<IKSProjectObject> object = std::make_shared<TPrjUserFolder>(nullptr, 0);
        EXPECT_EQ(automation->getProjectObject(c.type, c.id, object), S_OK) << c.id;
        EXPECT_EQ(object != nullptr, c.found) << c.type << " " << c.id;
    }

    std::shared_ptr<IKSProjectObject> object;
    ASSERT_EQ(automation->getProjectObject(otANY, configId, object), S_OK);
    std::string out;
    ASSERT_EQ(object->ID(out), S_OK);
    EXPECT_EQ(out, configId);
    // The client's object does not keep the node alive. After the deletion it can still be called,
    // but it answers E_FAIL and empties the string, which held the id until then.
    ASSERT_TRUE(project.DeleteAndFree(configuration));
    EXPECT_EQ(object->ID(out), E_FAIL);
    EXPECT_EQ(out, "");
    EXPECT_EQ(object->content("", out), E_FAIL);
}

TEST_F(ProjectAutomationTest, ObjectsOutlivingTheProjectAnswerFail) {
    std::shared_ptr<IKSProject> automation;
    std::shared_ptr<IKSProjectObject> object;
    {
        // Destroyed at the end of the block while the client still holds both pointers, so the
        // later calls reach objects whose project is gone.
        test::TTestProject other;
        other.AddNode(std::make_unique<TPrjUserFolder>(&other.Status(), 0));
        automation = other.Automation();
        const std::string id = std::to_string(other.NodeList(0).front()->GetId());
        ASSERT_EQ(automation->getProjectObject(otFOLDER, id, object), S_OK);
        ASSERT_NE(object, nullptr);
    }
    // The release told the application's project list first.
    EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "RemoveProject"), 1);
    std::string out;
    EXPECT_EQ(object->ID(out), E_FAIL);
    EXPECT_EQ(automation->content(otANY, out), E_FAIL);
    EXPECT_EQ(automation->generate(1), E_FAIL);
}

TEST_F(ProjectAutomationTest, OnlyTheCurrentProjectIsClosedOrSaved) {
    const auto automation = project.Automation();
    EXPECT_EQ(automation->close(1), S_OK);
    EXPECT_EQ(automation->save(), S_OK);
    // Checked once after both calls, so this is their combined order: three posted commands for
    // one close and one save.
    EXPECT_EQ(shell.calls,
              (std::vector<std::string>{"PostCommand 405", "PostCommand 404", "PostCommand 405"}));
    // Emptied so that the next check of the list speaks for the refused calls alone.
    shell.calls.clear();
    SetCurrentStatus(GlobalStatus());
    EXPECT_EQ(automation->close(1), E_FAIL);
    EXPECT_EQ(automation->save(), E_FAIL);
    EXPECT_TRUE(shell.calls.empty());
    // The shell was asked but this project did not become current: the call says so.
    EXPECT_EQ(automation->activate(), E_FAIL);
    EXPECT_EQ(shell.calls, std::vector<std::string>{"ActivateProject"});
}

TEST_F(ProjectAutomationTest, TwoGenerateRequestsBeforeTheIdleStepGenerateOnce) {
    const auto log = std::make_shared<TEventLog>();
    const auto automation = project.Automation();
    ASSERT_EQ(automation->setEventHandler(log), S_OK);
    project.SetNeedsGeneration(false);
    // 0x10000 & 0xFFFF is 0, so this request is accepted but forces nothing.
    EXPECT_EQ(automation->generate(0x10000), S_OK); // only the low 16 bits force
    // Refused because a request is already pending, yet its force still counts: with nothing
    // needing generation, the first request alone would not have reached the driver.
    EXPECT_EQ(automation->generate(1), E_FAIL);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"PostCommand 460", "PostCommand 460"}));
    project.ProcessPendingRequests();
    // The first step used the request up, so this one finds nothing to do.
    project.ProcessPendingRequests();
    EXPECT_EQ(std::count(driver.calls.begin(), driver.calls.end(), "generateCode"), 1);

    // Nothing to generate: the idle step answers at once.
    driver.calls.clear();
    log->events.clear();
    EXPECT_EQ(automation->generate(0), S_OK);
    project.ProcessPendingRequests();
    EXPECT_TRUE(driver.calls.empty());
    // 0 is S_OK: the client gets its answer although the driver was not called.
    EXPECT_EQ(log->events, std::vector<std::string>{"generated 0"});
    // Frozen: refused, yet recorded; the idle step answers the sinks and never generates it.
    shell.calls.clear();
    driver.calls.clear();
    log->events.clear();
    project.Status().Frozen = true;
    EXPECT_EQ(automation->generate(1), E_FAIL);
    EXPECT_TRUE(project.GenerationRequested());
    EXPECT_EQ(shell.calls, std::vector<std::string>{"PostCommand 460"});
    project.ProcessPendingRequests();
    // The request is dropped along with the answer, so lifting the freeze does not bring it back.
    EXPECT_FALSE(project.GenerationRequested());
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_EQ(log->events, std::vector<std::string>{"generated 0"});
    project.Status().Frozen = false;
    // Not the current project: refused, recorded, and served once its idle step comes.
    shell.calls.clear();
    SetCurrentStatus(GlobalStatus());
    EXPECT_EQ(automation->generate(1), E_FAIL);
    EXPECT_TRUE(project.GenerationRequested());
    EXPECT_EQ(shell.calls, std::vector<std::string>{"PostCommand 460"});
    // Made current again before the idle step, so that the recorded request can be served. The
    // driver's list was still empty, so the count of 1 belongs to this request.
    SetCurrentStatus(&project.Status());
    project.ProcessPendingRequests();
    EXPECT_EQ(std::count(driver.calls.begin(), driver.calls.end(), "generateCode"), 1);
}

// A client that asked for a generation hears that it failed when preparation refuses it, and
// does not wait for an answer that never comes.
TEST_F(ProjectAutomationTest, ARefusedPreparationAnswersTheRequestWithAFailure) {
    const auto log = std::make_shared<TEventLog>();
    const auto automation = project.Automation();
    ASSERT_EQ(automation->setEventHandler(log), S_OK);
    driver.prepareAnswer = false;
    // Accepted, because the call only records the request; the refusal happens in the idle step
    // and reaches the client as an event.
    EXPECT_EQ(automation->generate(1), S_OK);
    project.ProcessPendingRequests();
    EXPECT_EQ(driver.calls, std::vector<std::string>{"prepareGeneration"});
    EXPECT_EQ(log->events, std::vector<std::string>{"generated " + std::to_string(E_FAIL)});
}

TEST_F(ProjectAutomationTest, SinksHearEventsAndMayVetoClosing) {
    const auto first = std::make_shared<TEventLog>();
    const auto second = std::make_shared<TEventLog>();
    const auto automation = project.Automation();
    automation->setEventHandler(first);
    automation->setEventHandler(second);
    // 5 has its high bit clear and counts as success, so closing may go on; E_FAIL has that bit
    // set and is a veto.
    first->closeAnswer = 5;
    EXPECT_TRUE(project.QueryClosing());
    EXPECT_EQ(second->events.back(), "queryClosing 5"); // passed on, not reset
    second->closeAnswer = E_FAIL;
    EXPECT_FALSE(project.QueryClosing());

    project.AddNode(std::make_unique<TPrjUserFolder>(&project.Status(), 0));
    EXPECT_EQ(first->events.back(), "objectAdded");
    // The sinks hear the event first and are let go afterwards, which is why the log can still
    // have its last entry while the count is 0.
    project.Close(true);
    EXPECT_EQ(first->events.back(), "closing");
    EXPECT_EQ(first->closingIdResult, S_OK);
    EXPECT_EQ(project.EventSinkCount(), 0U);
}

TEST_F(ProjectAutomationTest, CallsFromAnotherThreadRunInTheIdleStep) {
    AddSampleNodes();
    const auto automation = project.Automation();
    std::string listed;
    std::atomic<bool> done = false;
    // Starts as an error, so S_OK at the end can only come from the call.
    THResult result = E_NOTIMPL;
    std::thread client([&] {
        result = automation->content(otBEAN, listed);
        done = true;
    });
    // The main thread goes on with its work and takes the call in an idle step.
    while (!done) {
        project.ProcessPendingRequests();
        DefaultMainThreadCalls().RunPending();
        std::this_thread::yield();
    }
    client.join();
    EXPECT_EQ(result, S_OK);
    EXPECT_NE(listed.find("<Bean id="), std::string::npos);
}

TEST(MainThreadCalls, RefusedCallsAndErrorsReachTheCaller) {
    TQueuedMainThreadCalls calls;
    int ran = 0;
    // On the test's own thread Run() executes the call at once: ran is 1 without any RunPending(),
    // and an exception passes straight through.
    EXPECT_TRUE(calls.Run([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_THROW(calls.Run([] { throw std::runtime_error("x"); }), std::runtime_error);

    // 0 means the caller has not finished, 1 that its call was answered, 2 that Run() returned
    // false.
    std::atomic<int> state = 0;
    std::thread caller([&] {
        const bool answered = calls.Run([&] { ++ran; });
        state = answered ? 1 : 2;
    });
    calls.Shutdown(); // before or while the caller waits: refused either way
    caller.join();
    EXPECT_EQ(state, 2);
    // Nothing is left in the queue and ran stays at 1, so the refused call was dropped and not run
    // late.
    EXPECT_EQ(calls.RunPending(), 0U);
    EXPECT_EQ(ran, 1);

    // A second queue, because the first one is shut down and refuses calls.
    TQueuedMainThreadCalls open;
    std::thread thrower(
        [&] { EXPECT_THROW(open.Run([] { throw std::runtime_error("y"); }), std::runtime_error); });
    // RunPending() returns how many calls it ran, and one that throws counts. The exception comes
    // out of Run() in the waiting thread, not out of RunPending() here.
    while (open.RunPending() == 0) {
        std::this_thread::yield();
    }
    thrower.join();
}

TEST(MainThreadCalls, AQueuedCallWakesTheMainThread) {
    // The main thread sleeps until something wakes it; the wake is its only sign of the call.
    TQueuedMainThreadCalls calls;
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    // Raising the count under the mutex keeps the waiting thread from missing the signal between
    // its check and its sleep.
    calls.SetWake([&] {
        const std::lock_guard lock(mutex);
        ++wakes;
        woken.notify_all();
    });
    int ran = 0;
    std::thread caller([&] { EXPECT_TRUE(calls.Run([&] { ++ran; })); });
    {
        std::unique_lock lock(mutex);
        // The predicate also covers a wake that came before the wait began.
        woken.wait(lock, [&] { return wakes > 0; });
    }
    // The call is found at the first try, so it has to be in the queue before the wake is sent.
    EXPECT_EQ(calls.RunPending(), 1U);
    caller.join();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(wakes, 1);
    // The wake refers to locals declared after calls, which are destroyed before it, so it is
    // taken out while they still exist.
    calls.SetWake(nullptr);
    EXPECT_TRUE(calls.Run([&] { ++ran; })) << "on the main thread a call runs at once";
    EXPECT_EQ(wakes, 1);
}

} // namespace
} // namespace ds
