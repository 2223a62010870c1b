/*
 * Runs the plug-in host against real shared libraries that are copied into a temporary plug-ins
 * folder. The usual path is Install, Start with an announcement, WaitUntilSettled, DeliverReports,
 * a look at the recorded messages, and Stop. Plug-ins run on a thread of their own, so calls for
 * the main thread go through a queue and reports wait for DeliverReports. To see inside a plug-in,
 * a test opens the same library file itself and reads the counters both loads share. Time comes
 * from a fake clock, so the unload limits cost no real waiting.
 */
#include "shell/plugin_host.h"

#include "shell/ks_application.h"

#include "platform/file_system.h"
#include "platform/main_thread_calls.h"
#include "platform/shared_library.h"

#include "support/fake_clock.h"
#include "support/plain_file_name_rows.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ds {
namespace {

// Plays the Errors window. With errorWindow false a warning is turned down and not kept; the
// returned false tells the host that it had no place to go, and the host may then fall back to
// ShowError.
class TPluginRecordingReport final : public IPluginReport {
public:
    bool AddWarning(std::string_view text) override {
        if (errorWindow) {
            warnings.emplace_back(text);
        }
        return errorWindow;
    }
    void ShowError(std::string_view text) override { boxes.emplace_back(text); }

    bool errorWindow = true;
    std::vector<std::string> warnings;
    std::vector<std::string> boxes;
};

// A project as the automation sees it; only its ID is asked.
class TFakeProject final : public IKSProject {
public:
    explicit TFakeProject(std::string id) : m_id(std::move(id)) {}
    THResult close(std::int32_t) override { return S_OK; }
    THResult save() override { return S_OK; }
    THResult setEventHandler(std::shared_ptr<IKSProjectEvents>) override { return S_OK; }
    THResult ID(std::string& out) override {
        out = m_id;
        return S_OK;
    }
    THResult generate(std::int32_t) override { return S_OK; }
    THResult content(std::uint32_t, std::string&) override { return S_OK; }
    THResult activate() override { return S_OK; }
    THResult getProjectObject(std::uint32_t, std::string_view,
                              std::shared_ptr<IKSProjectObject>&) override {
        return E_FAIL;
    }

private:
    std::string m_id;
};

// Opens a project by announcing a fake one for the file, as the shell's open does at the end of
// a load; the thread that runs it is recorded.
class TFakeHost final : public IKSApplicationHost {
public:
    void PostClose() override { ++closes; }
    bool OpenProjectFile(const std::string& file) override {
        openedOnMainThread = std::this_thread::get_id() == mainThread;
        if (file.empty()) {
            return false;
        }
        // The file name becomes part of the ID, so "Sample.ks" is announced as "<KSproject
        // Sample.ks" and a test can tell which file was opened.
        application->NotifyProjectOpened(std::make_shared<TFakeProject>("<KSproject " + file));
        return true;
    }
    TKSApplicationIdInfo IdInfo() const override { return info; }

    // Filled in by the fixture, because the application is built from a reference to this host and
    // so exists later. It must be set before a non-empty file is opened.
    TKSApplication* application = nullptr;
    // Taken when the host is built, so the fixture has to be made on the thread that counts as the
    // main one.
    std::thread::id mainThread = std::this_thread::get_id();
    bool openedOnMainThread = false;
    int closes = 0;
    TKSApplicationIdInfo info;
};

std::string LibraryFile(std::string_view name) {
    return JoinPath(DS_TEST_BINARY_DIR, "testlibs/" + std::string(name) + ".so");
}

// The members depend on one another in the order they are declared: application takes host and
// calls, and pluginHost takes application, report, clock and plugins. Being last, pluginHost is
// destroyed first, while all that it refers to is still alive.
struct TPluginFixture {
    test::TTestFolder folder;
    std::string plugins = folder.File("Config/KS/plugins") + "/";
    TQueuedMainThreadCalls calls;
    TFakeHost host;
    TKSApplication application{host, calls};
    TPluginRecordingReport report;
    test::TFakeClock clock;
    std::unique_ptr<TPluginHost> pluginHost =
        std::make_unique<TPluginHost>(application, report, clock, plugins);

    TPluginFixture() {
        // Closes the circle between host and application, which cannot be done in the member
        // initializers without using application too early.
        host.application = &application;
        MakeDirectories(plugins);
    }
    // Copies a test plug-in into the plug-ins folder under its own name.
    std::string Install(std::string_view name) {
        const std::string path = plugins + std::string(name) + ".so";
        // A copy rather than the built file, so a test can change its access bits or owner without
        // touching the library the other tests use.
        folder.Write("Config/KS/plugins/" + std::string(name) + ".so",
                     ReadFileBytes(LibraryFile(name)));
        return path;
    }
    static std::string Announcement(std::string_view module, std::string_view name) {
        // The leading foreign element makes the reader find its own element behind other content.
        return "<Other/><KS_Plugin><Module name=\"" + std::string(module) + "\"/><Plugin name=\"" +
               std::string(name) + "\"/></KS_Plugin>";
    }
    void Stop() {
        // The first callback shuts the queue of main-thread calls; the second, empty here, runs
        // once in each polling round, as the stubborn plug-in's test counts.
        pluginHost->Stop([this] { calls.Shutdown(); }, [] {});
    }
};

TEST(PluginHost, ReadsTagsAndComparesTheVersionAsText) {
    // The name "early" stands outside the plug-in element and must not count. Inside it tag names
    // match in any case, the later of two modules wins, and "&#46;" is decoded to a dot, which
    // gives "b.so".
    const TPluginTags tags = ReadPluginTags(
        "<Plugin name=\"early\"/><ks_plugin><MODULE NAME=\"a.so\"/><Module name=\"b&#46;so\"/>"
        "<Plugin name=\"P\"/><KS_API version=\"1.0\"/></ks_plugin>");
    EXPECT_EQ(tags.module, "b.so");
    EXPECT_EQ(tags.plugin, "P");
    EXPECT_EQ(tags.version, "1.0");
    for (const char* version : {"0.9", "1.0", "1.00", "0.99"}) {
        EXPECT_TRUE(PluginVersionAccepted(version)) << version;
    }
    // As text "10.0" comes after "1.00", since the second character '0' sorts behind '.'; a longer
    // "1.00" still passes, while "1.01" does not.
    for (const char* version : {"1.01", "10.0", "2"}) {
        EXPECT_FALSE(PluginVersionAccepted(version)) << version;
    }
    // The attribute's quote is never closed, so the text cannot be read and the reader throws
    // instead of returning half the tags.
    EXPECT_THROW((void)ReadPluginTags("<KS_Plugin>\n<Module name=\"x/>"), std::runtime_error);
}

TEST(PluginHost, OlderVersionRunsAndIsAskedUntilItAgrees) {
    TPluginFixture f;
    const std::string path = f.Install("plugin_counting");
    f.pluginHost->Start(TPluginFixture::Announcement("plugin_counting.so", "Counting"), "c.xml");
    f.pluginHost->WaitUntilSettled();
    // The test's own load of the same library shares its counters.
    const std::unique_ptr<TSharedLibrary> probe = TSharedLibrary::Open(path);
    // The probe also holds the library in memory, so its counters can still be read after the host
    // has stopped.
    ASSERT_TRUE(probe);
    // A symbol is a bare address; the function types given here must match the library's exports
    // exactly, as nothing checks them.
    const auto runs = reinterpret_cast<int (*)()>(probe->Symbol("pluginRuns"));
    const auto questions = reinterpret_cast<int (*)()>(probe->Symbol("pluginUnloadQuestions"));
    const auto window = reinterpret_cast<std::uintptr_t (*)()>(probe->Symbol("pluginWindow"));
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(window(), 0U);
    f.Stop();
    // 0x101, 0x202 and 0x200: the low 8 bits say "not yet" twice, then "yes"; the thread's own last
    // question comes after.
    EXPECT_EQ(questions(), 4);
    // The two "not yet" answers are each followed by a wait of 50 ms on the fake clock; the "yes"
    // ends the polling without another.
    EXPECT_EQ(f.clock.Sleeps(), (std::vector<std::int64_t>{50, 50}));
    f.pluginHost->DeliverReports();
    EXPECT_TRUE(f.report.warnings.empty());
}

TEST(PluginHost, RefusedLibrariesAreReportedInOrder) {
    TPluginFixture f;
    f.Install("plugin_newer");
    f.Install("plugin_partial");
    f.Install("plugin_nameless");
    const std::string writable = f.Install("plugin_stubborn");
    // The library itself is a loadable one; write access for others is what makes the host refuse
    // it.
    SetOthersWriteBits(writable, true);
    // From the plug-ins folder "../../../x.so" leads exactly here. The file exists, so the refusal
    // comes from the name and not from a missing library.
    f.folder.Write("x.so", ReadFileBytes(LibraryFile("plugin_stubborn")));
    struct TRow {
        std::string announcement;
        std::vector<std::string> messages;
    };
    // The partial library gives three messages: both entry points are looked up before the load is
    // given up, and the summary comes last. An announcement without a module ends in the bare
    // folder path, because the name added to it is empty.
    const std::vector<TRow> rows = {
        {TPluginFixture::Announcement("plugin_newer.so", "Newer"),
         {"Plugin name or required COM API version mismatch " + f.plugins + "plugin_newer.so"}},
        {TPluginFixture::Announcement("plugin_newer.so", "Other"),
         {"Plugin name or required COM API version mismatch " + f.plugins + "plugin_newer.so"}},
        {TPluginFixture::Announcement("plugin_partial.so", "Partial"),
         {f.plugins + "plugin_partial.so plugin is missing 'initPlugin' entry point",
          f.plugins + "plugin_partial.so plugin is missing 'runPlugin' entry point",
          "Could not load " + f.plugins + "plugin_partial.so"}},
        {TPluginFixture::Announcement("../../../x.so", "Stubborn"),
         {"Could not load " + f.plugins + "../../../x.so"}},
        {TPluginFixture::Announcement(f.folder.File("x.so"), "Stubborn"),
         {"Could not load " + f.plugins + f.folder.File("x.so")}},
        {TPluginFixture::Announcement("plugin_stubborn.so", "Stubborn"),
         {"Could not load " + writable}},
        {"<KS_Plugin><Plugin name=\"NoModule\"/></KS_Plugin>", {"Could not load " + f.plugins}},
        // Neither names the plug-in: no name is no match.
        {"<KS_Plugin><Module name=\"plugin_nameless.so\"/></KS_Plugin>",
         {"Plugin name or required COM API version mismatch " + f.plugins + "plugin_nameless.so"}},
    };
    std::vector<TRow> plainNames = rows;
    for (const test::TPlainNameRow& row : test::NotPlainFileNames()) {
        plainNames.push_back({TPluginFixture::Announcement(row.text, "Stubborn"),
                              {"Could not load " + f.plugins + row.text}});
    }
    for (const TRow& row : plainNames) {
        SCOPED_TRACE(row.announcement);
        // One host and one recorder serve all rows, so the messages of the row before must go
        // first.
        f.report.warnings.clear();
        f.pluginHost->Start(row.announcement, "a.xml");
        // Settling comes before delivering; otherwise a message could still be on its way from the
        // plug-in's thread and be counted in the next row.
        f.pluginHost->WaitUntilSettled();
        f.pluginHost->DeliverReports();
        EXPECT_EQ(f.report.warnings, row.messages);
    }
    f.Stop();
}

// What another user could have placed is never loaded: a link to a library elsewhere, a file of
// a foreign owner, a library in a folder others may write. The same library, trusted, loads.
TEST(PluginHost, LinksForeignFilesAndOpenFoldersAreRefused) {
    TPluginFixture f;
    // This library is useful because a load leaves a trace: the mismatch message needs its
    // contents, whereas a refusal before loading says "Could not load".
    f.Install("plugin_newer");
    f.folder.Write("Elsewhere/newer.so", ReadFileBytes(LibraryFile("plugin_newer")));
    ASSERT_EQ(
        ::symlink(f.folder.File("Elsewhere/newer.so").c_str(), (f.plugins + "link.so").c_str()), 0);
    const std::string foreign = f.plugins + "foreign.so";
    f.folder.Write("Config/KS/plugins/foreign.so", ReadFileBytes(LibraryFile("plugin_newer")));
    // Changing the owner usually needs special rights. The result is kept so that the row is
    // skipped, not failed, for an ordinary user.
    const bool ownerChanged = ::chown(foreign.c_str(), 4242, 4242) == 0;
    const std::string mismatch = "Plugin name or required COM API version mismatch ";
    struct TRow {
        std::string module;
        bool openFolder;
        std::string message;
    };
    // The first row is the control: the same library with the folder closed gets as far as the
    // version check.
    const std::vector<TRow> rows = {
        {"plugin_newer.so", false, mismatch + f.plugins + "plugin_newer.so"},
        {"link.so", false, "Could not load " + f.plugins + "link.so"},
        {"foreign.so", false, "Could not load " + foreign},
        {"plugin_newer.so", true, "Could not load " + f.plugins + "plugin_newer.so"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.module + (row.openFolder ? " in an open folder" : ""));
        if (row.module == "foreign.so" && !ownerChanged) {
            std::cout << "[ SKIPPED  ] a foreign owner: this user cannot change owners\n";
            continue;
        }
        // Set for each row in both directions, so an open folder from one row cannot influence the
        // next.
        SetOthersWriteBits(f.plugins, row.openFolder);
        f.report.warnings.clear();
        f.pluginHost->Start(TPluginFixture::Announcement(row.module, "Newer"), "a.xml");
        f.pluginHost->WaitUntilSettled();
        f.pluginHost->DeliverReports();
        EXPECT_EQ(f.report.warnings, std::vector<std::string>{row.message});
    }
    SetOthersWriteBits(f.plugins, false);
    f.Stop();
}

// Only a library that cannot be loaded at all is shown; a library that loads but lacks an
// export has nowhere to be reported without the Errors window.
TEST(PluginHost, CouldNotLoadIsABoxWithoutErrorWindow) {
    // Three failures of different depth: a file that is not there, a library without its entry
    // points and one of a refused version. With no Errors window the first alone is worth a box.
    TPluginFixture f;
    f.report.errorWindow = false;
    f.pluginHost->Start(TPluginFixture::Announcement("missing.so", "M"), "m.xml");
    f.Install("plugin_partial");
    f.pluginHost->Start(TPluginFixture::Announcement("plugin_partial.so", "Partial"), "p.xml");
    f.Install("plugin_newer");
    f.pluginHost->Start(TPluginFixture::Announcement("plugin_newer.so", "Newer"), "n.xml");
    f.pluginHost->WaitUntilSettled();
    f.pluginHost->DeliverReports();
    EXPECT_EQ(f.report.boxes,
              std::vector<std::string>{"Could not load " + f.plugins + "missing.so"});
    f.Stop();
}

TEST(PluginHost, AReportWakesTheMainThreadFromThePluginsThread) {
    TPluginFixture f;
    // Atomic, because the wake callback runs on the plug-in's thread while this thread reads the
    // number.
    std::atomic<int> wakes = 0;
    f.pluginHost->SetReportWake([&] { ++wakes; });
    f.pluginHost->Start(TPluginFixture::Announcement("missing.so", "M"), "m.xml");
    f.pluginHost->WaitUntilSettled();
    EXPECT_EQ(wakes, 1);
    f.pluginHost->DeliverReports();
    EXPECT_EQ(f.report.warnings.size(), 1U);
    // The callback refers to wakes, which is declared after the fixture and so destroyed before
    // it; the host must let go of it first.
    f.pluginHost->SetReportWake(nullptr);
    f.Stop();
}

TEST(PluginHost, NeverAgreeingPluginEndsInTheBoundAndStaysLoaded) {
    TPluginFixture f;
    const std::string path = f.Install("plugin_stubborn");
    f.pluginHost->Start(TPluginFixture::Announcement("plugin_stubborn.so", "stubborn"), "s.xml");
    f.pluginHost->WaitUntilSettled();
    int eventRounds = 0;
    f.pluginHost->Stop([&] { f.calls.Shutdown(); }, [&] { ++eventRounds; });
    // The fake clock moves by the host's own sleeps, so the time spent is exactly the limit and
    // not merely near it.
    EXPECT_EQ(f.clock.NowMs(), PluginUnloadLimitMs);
    EXPECT_EQ(eventRounds, PluginUnloadLimitMs / PluginUnloadPollMs);
    EXPECT_EQ(f.report.warnings, std::vector<std::string>{"Error during unloading " + path});
    // Opened only after Stop. The counter still holds the old questions because the host left the
    // library loaded; a fresh load would begin at zero.
    const std::unique_ptr<TSharedLibrary> probe = TSharedLibrary::Open(path);
    const auto questions = reinterpret_cast<int (*)()>(probe->Symbol("pluginUnloadQuestions"));
    // One question for each polling round and one last question from the plug-in's own thread.
    EXPECT_EQ(questions(), PluginUnloadLimitMs / PluginUnloadPollMs + 1)
        << "not asked again once given up";
}

TEST(PluginHost, PluginOpensAProjectFromItsThreadAndHearsIt) {
    TPluginFixture f;
    const std::string path = f.Install("plugin_opener");
    const std::unique_ptr<TSharedLibrary> probe = TSharedLibrary::Open(path);
    ASSERT_TRUE(probe);
    // Set through the shared load before Start, since the plug-in opens the project as soon as it
    // runs.
    reinterpret_cast<void (*)(const char*)>(probe->Symbol("setProjectPath"))("Sample.ks");
    f.pluginHost->Start(TPluginFixture::Announcement("plugin_opener.so", "Opener"), "o.xml");
    // The plug-in waits for the main thread; this loop is the main thread's idle step.
    while (!f.pluginHost->Settled()) {
        (void)f.calls.RunPending();
        // Queued calls run on this thread between two looks at Settled. A plain blocking wait
        // would leave the plug-in's call unanswered.
        std::this_thread::yield();
    }
    EXPECT_TRUE(f.host.openedOnMainThread);
    char id[64] = {};
    EXPECT_EQ(reinterpret_cast<int (*)(char*, int)>(probe->Symbol("pluginOpened"))(id, 64), 1);
    EXPECT_STREQ(id, "<KSproject Sample.ks");
    EXPECT_EQ(reinterpret_cast<THResult (*)()>(probe->Symbol("pluginOpenResult"))(), S_OK);
    std::shared_ptr<IKSProjectList> list;
    // The project announced by the fake host must also have entered the application's own list.
    ASSERT_EQ(f.application.projects(list), S_OK);
    std::int32_t count = 0;
    EXPECT_EQ(list->count(count), S_OK);
    EXPECT_EQ(count, 1);
    f.application.NotifyClosing();
    f.Stop();
}

TEST(PluginHost, DiscoversAnnouncementsOfTheFolder) {
    TPluginFixture f;
    f.Install("plugin_newer");
    f.folder.Write("Config/KS/plugins/b.xml",
                   TPluginFixture::Announcement("plugin_newer.so", "Newer"));
    // The ending is matched in any case, so this file is read, but its unclosed quote makes it
    // unreadable: it leaves a warning and no plug-in.
    f.folder.Write("Config/KS/plugins/a.XML", "<KS_Plugin>\n<Module name=\"x/>");
    f.folder.Write("Config/KS/plugins/c.txt", "ignored");
    std::vector<std::string> asked;
    f.pluginHost->Discover([&](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        return f.folder.Read("Config/KS/plugins/" + name);
    });
    // The names come sorted, and c.txt is not even asked for.
    EXPECT_EQ(asked, (std::vector<std::string>{"a.XML", "b.xml"}));
    EXPECT_EQ(f.pluginHost->Count(), 1U);
    f.pluginHost->WaitUntilSettled();
    f.pluginHost->DeliverReports();
    // One warning is for the unreadable a.XML, the other for the version of plugin_newer.
    ASSERT_EQ(f.report.warnings.size(), 2U);
    EXPECT_NE(f.report.warnings[0].find("a.XML"), std::string::npos) << f.report.warnings[0];
    f.Stop();
}

} // namespace
} // namespace ds
