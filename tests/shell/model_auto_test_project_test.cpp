#include "shell/model_auto_test_project.h"

#include "support/disk_fault_scope.h"
#include "support/fake_clock.h"
#include "support/recording_source_editor.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include "codegen/model_services.h"
#include "cpu/cpu_bean.h"
#include "foundation/headless_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/sectioned_text.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "project/configuration.h"
#include "project/i_bean_project.h"
#include "project/i_generation_driver.h"
#include "project/program_options.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "shell/project_auto_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

std::vector<std::string> ErrorWindowLines() {
    std::vector<std::string> lines;
    (void)CurrentStatus()->ErrorAdapter->List().CopyLines(lines);
    return lines;
}

// Notes the test mode each time a project is done.
class TModeWindow final : public IAutoTestWaitWindow {
public:
    explicit TModeWindow(const TModelAutoTestProject& project) : m_project(project) {}
    std::vector<int> modes;
    [[nodiscard]] bool CancelPressed() const override { return false; }
    void ShowCancel(bool) override {}
    void SetProgressMax(int) override {}
    void StepProgress() override { modes.push_back(m_project.TestMode()); }

private:
    const TModelAutoTestProject& m_project;
};

// The shipped data tree as the installation, a project for the sample chip in a tree.
class ModelAutoTestProject : public ::testing::Test {
protected:
    ModelAutoTestProject() {
        m_model = StartModel({{test::TTestDataRoots::RepositoryData(), m_folder.File("Xdg"),
                               m_folder.File("Home")}});
        m_previous = SetMessageResponder(&m_responder);
    }
    ~ModelAutoTestProject() override { SetMessageResponder(m_previous); }

    // A project with the sample CPU and avr-gcc, two configurations; their names in order.
    std::vector<std::string> WriteProject(const std::string& file) {
        TProjectStd project;
        SetBeanProject(&project);
        SetCurrentStatus(&project.Status());
        project.SetFileName(file);
        auto* cpu =
            dynamic_cast<TCpu*>(project.AddBean("Davez", "ATmega328P", false, false, false));
        EXPECT_NE(cpu, nullptr);
        if (cpu != nullptr) {
            cpu->SetDestLanguage("ANSI C");
            cpu->SetDestCompiler("AVR GCC");
        }
        for (const char* name : {"Alpha", "Beta"}) {
            TConfiguration* const configuration = project.CreateConfiguration();
            EXPECT_NE(configuration, nullptr);
            if (configuration != nullptr) {
                configuration->SetName(name);
            }
        }
        std::vector<std::string> names;
        for (int i = 0; i < project.GetConfigurationCount(); ++i) {
            names.push_back(project.GetConfiguration(i)->GetName());
        }
        EXPECT_TRUE(project.Save(false, false));
        project.SetModifiedFlag(false);
        SetCurrentStatus(GlobalStatus());
        SetBeanProject(nullptr);
        return names;
    }

    test::TTestFolder m_folder;
    std::unique_ptr<TModelServices> m_model;
    std::vector<std::string> m_messages;
    THeadlessResponder m_responder{
        [this](std::string_view line) { m_messages.emplace_back(line); }};
    IMessageResponder* m_previous = nullptr;
};

TEST_F(ModelAutoTestProject, TestsEachConfigurationOfALoadedProject) {
    // A generation without work, whatever drivers the data tree holds: no makefile comes of it.
    TRecordingGenerationDriver generation;
    IGenerationDriver* const registered = &GenerationDriver();
    SetGenerationDriver(&generation);
    const std::string start = m_folder.File("Tree") + "/";
    const std::vector<std::string> names = WriteProject(start + "Sub Dir/Demo.ks");
    ASSERT_GE(names.size(), 2U);
    TModelAutoTestProject project(ErrorWindowLines);
    TModeWindow wait(project);
    TAutoTestOptions options;
    options.startFolder = start;
    TProjectAutoTest run(project, wait, options);
    ASSERT_TRUE(run.TestAllProjects());

    std::vector<std::string> configurations;
    for (const std::string& entry : run.Protocol()) {
        const std::size_t at = entry.find("Configuration: ");
        if (at != std::string::npos) {
            configurations.push_back(entry.substr(at + 15, entry.find('\r', at) - at - 15));
        }
    }
    EXPECT_EQ(configurations, std::vector<std::string>(names.rbegin(), names.rend()));
    // No generation driver makes a makefile here: each configuration ends before make.
    EXPECT_EQ(run.ErrorsFound(), int(names.size()));
    EXPECT_NE(std::find(run.Protocol().begin(), run.Protocol().end(),
                        "#ERROR>It's not possible to run make"),
              run.Protocol().end());
    EXPECT_EQ(wait.modes, std::vector<int>{2});
    EXPECT_EQ(project.TestMode(), 0);
    EXPECT_EQ(project.Project(), nullptr);
    EXPECT_EQ(CurrentStatus(), GlobalStatus());
    EXPECT_EQ(std::count(generation.calls.begin(), generation.calls.end(), "generateCode"),
              int(names.size()));
    SetGenerationDriver(registered);
}

TEST_F(ModelAutoTestProject, MakeRunsTheGeneratedMakefileAndReportsItsFailure) {
    const std::string file = m_folder.File("Work Dir/Demo.ks");
    (void)WriteProject(file);
    TModelAutoTestProject project(ErrorWindowLines);
    ASSERT_TRUE(project.LoadProject(file));
    EXPECT_FALSE(project.CanMake());

    // The internal make runs each action as a tool: "echo" is none of the configured tools, so
    // its output lines are errors.
    m_folder.Write("Work Dir/Code Out/Demo.mak", "all:\n\t@true\n\t@false\n");
    TKS_Sts& sts = project.Project()->Status();
    sts.GenerationInfo.LastGenCompiledDir = m_folder.File("Work Dir/Code Out") + "/";
    sts.GenerationInfo.LastGenProjectName = "Demo";
    ASSERT_TRUE(project.CanMake());
    project.DeleteMessages();
    project.Make();
    EXPECT_EQ(project.ErrorCount(), 1);
    EXPECT_FALSE(project.Project()->BuildState());
    const std::vector<std::string> lines = project.ErrorLines();
    const auto has = [&](std::string_view text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("Tool returned the exit code: 1"));
    EXPECT_FALSE(has("Internal make successfuly"));

    m_folder.Write("Work Dir/Code Out/Demo.mak", "all:\n\t@true\n");
    project.DeleteMessages();
    project.Make();
    EXPECT_EQ(project.ErrorCount(), 0);
    EXPECT_TRUE(project.Project()->BuildState());
    const std::vector<std::string> made = project.ErrorLines();
    EXPECT_TRUE(std::any_of(made.begin(), made.end(), [](const std::string& line) {
        return line.find("Internal make successfuly complete the \"all\" target. Total: 1 "
                         "operations processed.") != std::string::npos;
    }));
    EXPECT_TRUE(project.CloseProject());
}

// A linker that dies while it writes leaves its output cut short and newer than what it was
// linked from: the next make must not take it for up to date. A script stands in for the linker:
// the first time it writes part of the program and kills itself, the next time it links whole.
TEST_F(ModelAutoTestProject, AProgramWhoseLinkerWasKilledIsLinkedByTheNextMake) {
    const std::string file = m_folder.File("Work Dir/Demo.ks");
    (void)WriteProject(file);
    TModelAutoTestProject project(ErrorWindowLines);
    ASSERT_TRUE(project.LoadProject(file));
    const std::string code = m_folder.File("Work Dir/Code Out");
    m_folder.Write("Work Dir/Code Out/ld.sh", "#!/bin/sh\n"
                                              "if [ -e \"$1.again\" ]; then\n"
                                              "  printf 'linked whole' > \"$1\"; exit 0\n"
                                              "fi\n"
                                              ": > \"$1.again\"\n"
                                              "printf 'half' > \"$1\"\n"
                                              "kill -KILL $$\n");
    m_folder.Write("Work Dir/Code Out/a.o", "object");
    m_folder.Write("Work Dir/Code Out/Demo.mak",
                   "all: Demo.elf\nDemo.elf: a.o\n\t\"" + code + "/ld.sh\" Demo.elf\n");
    TKS_Sts& sts = project.Project()->Status();
    sts.GenerationInfo.LastGenCompiledDir = code + "/";
    sts.GenerationInfo.LastGenProjectName = "Demo";
    ASSERT_TRUE(project.CanMake());

    project.DeleteMessages();
    project.Make();
    EXPECT_EQ(project.ErrorCount(), 1);
    EXPECT_FALSE(FileExists(code + "/Demo.elf"));

    project.DeleteMessages();
    project.Make();
    EXPECT_EQ(project.ErrorCount(), 0);
    EXPECT_TRUE(project.Project()->BuildState());
    EXPECT_EQ(ReadFileBytes(code + "/Demo.elf"), "linked whole");
    EXPECT_TRUE(project.CloseProject());
}

// The option lines of a project file that a test run overrides.
std::vector<std::string> OverriddenOptionLines(const std::string& file) {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(ReadFileBytes(file))) {
        for (const char* key :
             {"UseExistingModules=", "RenamePeripheries=", "DelUnusedPreviouslyGenFiles="}) {
            if (line.rfind(key, 0) == 0) {
                lines.push_back(line);
            }
        }
    }
    return lines;
}

// Disarms the disk faults at the first retry's wait.
class TDisarmingClock final : public IClock {
public:
    [[nodiscard]] std::int64_t NowMs() const override { return 0; }
    void SleepMs(std::int64_t) override { ArmDiskFaults(std::nullopt); }
};

// A generation of a changed project leaves a recovery copy until the project is closed; a run
// killed meanwhile leaves it, and the next opening offers it as the user's project. So it holds
// the project's own options, not the test's. A deletion that fails once is retried; one that
// keeps failing is shown and counted.
TEST_F(ModelAutoTestProject, ARecoveryCopyIsTheUsersProjectAndItsDeletionIsRetriedOrShown) {
    TRecordingGenerationDriver generation;
    IGenerationDriver* const registered = &GenerationDriver();
    SetGenerationDriver(&generation);
    const std::string file = m_folder.File("Work Dir/Demo.ks");
    const std::string copy = m_folder.File("Work Dir/Demo.~ks");
    (void)WriteProject(file);
    const std::vector<std::string> own = OverriddenOptionLines(file);
    ASSERT_EQ(own.size(), 3U);
    TModelAutoTestProject project(ErrorWindowLines);
    const auto generate = [&] {
        ASSERT_TRUE(project.LoadProject(file));
        project.SetTestOptions();
        project.Project()->SetModifiedFlag(true);
        project.GenerateCode();
        ASSERT_TRUE(FileExists(copy));
    };

    generate();
    EXPECT_EQ(OverriddenOptionLines(copy), own);
    // The run itself goes on with the test's values.
    EXPECT_TRUE(project.Project()->Status().UseExistingModules);
    EXPECT_FALSE(ProgramOptions().RenamePeripheries);
    EXPECT_FALSE(ProgramOptions().DelUnusedPreviouslyGenFiles);
    {
        TDisarmingClock clock;
        SetCurrentClock(&clock);
        const test::TDiskFaultScope faults(test::FailingDisk(DiskCallBit(TDiskCall::Remove)));
        EXPECT_TRUE(project.CloseProject());
        SetCurrentClock(nullptr);
    }
    EXPECT_FALSE(FileExists(copy));
    EXPECT_TRUE(project.CloseErrors().empty());

    generate();
    {
        const test::TScopedFakeClock clock;
        const test::TDiskFaultScope faults(test::FailingDisk(DiskCallBit(TDiskCall::Remove)));
        EXPECT_TRUE(project.CloseProject());
    }
    EXPECT_TRUE(FileExists(copy));
    EXPECT_EQ(project.CloseErrors(),
              std::vector<std::string>{"Cannot delete file: \"" + copy + "\""});
    SetGenerationDriver(registered);
}

TEST_F(ModelAutoTestProject, FindsBeansGeneratedUnderAnotherNameAndAnOwnTemporaryFolder) {
    const std::string file = m_folder.File("Work Dir/Demo.ks");
    (void)WriteProject(file);
    TModelAutoTestProject project(ErrorWindowLines);
    ASSERT_TRUE(project.LoadProject(file));
    TProjectStd& loaded = *project.Project();
    TComp* const timer = loaded.AddBean("PeriodicTimer", "", true, false, false);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(project.ConsistencyFindings().empty());

    int cursor = 0;
    (void)timer->LoadGenerationInfo({"Generated=yes", "GenCompName=OldTimer"}, cursor);
    loaded.Status().TempDir = "tmp\\";
    const std::vector<TAutoTestFinding> findings = project.ConsistencyFindings();
    ASSERT_EQ(findings.size(), 2U);
    EXPECT_EQ(findings[0].text, "Bean name from previous generation: \"OldTimer\" is not same as "
                                "current bean name: \"" +
                                    timer->GetDeviceName() + "\".");
    EXPECT_TRUE(findings[0].error);
    EXPECT_EQ(findings[1].text, "Temporary directory is not %TEMP%");

    timer->SetEnabled(false);
    EXPECT_EQ(project.ConsistencyFindings().size(), 1U); // a disabled bean is not generated
}

// The sample's code folder stored with an inner ".." step: the record of its generation reads
// back as the folder generated to, so a second run finds no moved folder, and the next
// generation leaves the editor's files of the project folder where they are.
TEST_F(ModelAutoTestProject, ACodeFolderWithAnInnerParentStepReadsBackAsGenerated) {
    std::string sample =
        ReadFileBytes(test::TTestDataRoots::RepositoryData() + "/Projects/TimerUart/TimerUart.ks");
    const std::string stored = "EventsDirectory=CODE\\\n";
    const std::size_t at = sample.find(stored);
    ASSERT_NE(at, std::string::npos);
    sample.replace(at, stored.size(), "EventsDirectory=CODE\\..\\OUT\\\n");
    m_folder.Write("Prj/TimerUart.ks", sample);
    m_folder.Write("Prj/OUT/placeholder", "");
    const std::string file = m_folder.File("Prj/TimerUart.ks");
    const std::string out = m_folder.File("Prj/OUT") + "/";
    test::TRecordingSourceEditor editor;
    const auto moved = [](const TAutoTestFinding& finding) {
        return finding.text == "Directory for code from previous generation is different.";
    };
    TModelAutoTestProject project(ErrorWindowLines);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(project.LoadProject(file));
        const TKS_Sts& sts = project.Project()->Status();
        EXPECT_EQ(sts.EventsDirAbs, out);
        const std::vector<TAutoTestFinding> findings = project.ConsistencyFindings();
        EXPECT_TRUE(std::none_of(findings.begin(), findings.end(), moved));
        editor.calls.clear();
        project.GenerateCode();
        ASSERT_FALSE(project.Project()->LastGenerationFailed())
            << ::testing::PrintToString(ErrorWindowLines());
        EXPECT_EQ(sts.GenerationInfo.LastGenEventsDir, out);
        if (run == 1) {
            EXPECT_TRUE(
                std::none_of(editor.calls.begin(), editor.calls.end(),
                             [](const std::string& call) { return call.starts_with("Rename "); }))
                << ::testing::PrintToString(editor.calls);
        }
        EXPECT_TRUE(project.CloseProject());
    }
}

// What the loader shows while it reads the sample cut at 3,000 bytes is kept for the run, which
// counts it; a file that is no project fails with the loader's reason last; a file without text
// is an empty project.
TEST_F(ModelAutoTestProject, TheLoadersErrorsAreKeptForTheRun) {
    const std::string sample =
        ReadFileBytes(test::TTestDataRoots::RepositoryData() + "/Projects/TimerUart/TimerUart.ks");
    ASSERT_GT(sample.size(), 3000U);
    m_folder.Write("Cut/TimerUart.ks", sample.substr(0, 3000));
    m_folder.Write("Binary.ks", std::string("\x01\x02[x\xff\n\x7f\x80]\n\x00\x10", 12));
    m_folder.Write("Empty.ks", "");
    TModelAutoTestProject project(ErrorWindowLines);

    ASSERT_TRUE(project.LoadProject(m_folder.File("Cut/TimerUart.ks")));
    EXPECT_EQ(project.LoadErrors(),
              std::vector<std::string>{"Error during loading bean \"PTmr1\" from project file"});
    EXPECT_TRUE(project.CloseProject());

    const std::string binary = m_folder.File("Binary.ks");
    EXPECT_FALSE(project.LoadProject(binary));
    EXPECT_EQ(project.LoadErrors(),
              std::vector<std::string>{"Cannot load project from file: \"" + binary + "\"\r\n (" +
                                       binary + ": not a project file)"});
    EXPECT_EQ(project.Project(), nullptr);

    ASSERT_TRUE(project.LoadProject(m_folder.File("Empty.ks")));
    EXPECT_TRUE(project.LoadErrors().empty());
    EXPECT_EQ(project.Project()->GetBeanCount(), 0);
    EXPECT_TRUE(project.CloseProject());
}

TEST_F(ModelAutoTestProject, AMissingProjectIsShownAndNotLoaded) {
    TModelAutoTestProject project(ErrorWindowLines);
    EXPECT_FALSE(project.LoadProject(m_folder.File("none.ks")));
    EXPECT_EQ(project.Project(), nullptr);
    EXPECT_EQ(CurrentStatus(), GlobalStatus());
    ASSERT_EQ(m_responder.Requests().size(), 1U);
    EXPECT_EQ(m_responder.Requests()[0].text.rfind(
                  "Cannot load project from file: \"" + m_folder.File("none.ks") + "\"\r (", 0),
              0U);
}

} // namespace
} // namespace ds
