// The generation driver end to end, as the model's one start-up registers it: a project for the
// sample chip with the small sample beans, generated from the fixture templates in a folder
// whose path holds a space and mixed case.

#include "codegen/generation_driver.h"

#include "codegen/generation_win_presenter.h"
#include "codegen/i_check_list_dialog.h"
#include "codegen/model_services.h"

#include "cpu/cpu_bean.h"
#include "foundation/ks_sts.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/i_bean_project.h"
#include "project/i_generation_driver.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"

#include "support/recording_responder.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ds {
namespace {

class TCurrentProject final {
public:
    explicit TCurrentProject(TProjectStd& project) {
        SetBeanProject(&project);
        SetCurrentStatus(&project.Status());
    }
    ~TCurrentProject() {
        SetCurrentStatus(GlobalStatus());
        SetBeanProject(nullptr);
    }
    TCurrentProject(const TCurrentProject&) = delete;
    TCurrentProject& operator=(const TCurrentProject&) = delete;
};

// Unchecks the items it is told to, or cancels; notes each question.
class TScriptedCheckList final : public ICheckListDialog {
public:
    bool RunCheckListDialog(const TCheckListRequest& request,
                            std::vector<std::string>& checked) override {
        captions.push_back(request.caption);
        items = request.items;
        if (cancel) {
            return false;
        }
        std::erase_if(checked, [&](const std::string& item) {
            return std::find(uncheck.begin(), uncheck.end(), item) != uncheck.end();
        });
        return true;
    }
    std::vector<std::string> captions;
    std::vector<std::string> items;
    std::vector<std::string> uncheck;
    bool cancel = false;
};

struct TFileStamp {
    ino_t inode = 0;
    std::int64_t date = 0;
    bool operator==(const TFileStamp&) const = default;
};

[[nodiscard]] TFileStamp StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return {info.st_ino, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                             info.st_mtim.tv_nsec};
}

class GenerationDriverTest : public ::testing::Test {
protected:
    GenerationDriverTest() {
        test::CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", m_folder.File("Install"));
        test::CopyTree(test::FixturePath("codegen/generation/Drivers"),
                       m_folder.File("Install/Drivers"));
        m_model =
            StartModel({{m_folder.File("Install"), m_folder.File("Xdg"), m_folder.File("Home")}});
        MakeDirectories(m_folder.File("My Project"));
        m_project = std::make_unique<TProjectStd>();
        m_current = std::make_unique<TCurrentProject>(*m_project);
        m_project->SetFileName(m_folder.File("My Project/Blinky.ks"));
        auto* cpu =
            dynamic_cast<TCpu*>(m_project->AddBean("Davez", "ATmega328P", false, false, false));
        if (cpu != nullptr) {
            cpu->SetDestLanguage("ANSI C");
            cpu->SetDestCompiler("AVR GCC");
            m_project->SetTargetCpu(cpu);
        }
        m_tally = m_project->AddBean("PulseTally", "", true, false, false);
        m_lamp = m_project->AddBean("NoticeLamp", "", true, false, false);
        m_project->SyncEventModules();
        (void)m_project->Save(false, false);
    }
    ~GenerationDriverTest() override {
        SetCheckListDialog(nullptr);
        m_project->SetModifiedFlag(false);
        m_current.reset();
        m_project.reset();
    }

    // prepareGeneration and generateCode through the registered driver; true after a clean run.
    bool Generate() {
        IGenerationDriver& driver = GenerationDriver();
        if (!driver.prepareGeneration(*m_project)) {
            return false;
        }
        driver.generateCode(*m_project);
        return !m_project->LastGenerationFailed();
    }

    [[nodiscard]] std::vector<std::string> Complaints() const {
        std::vector<std::string> found;
        for (const auto& group : m_project->Status().ErrorAdapter->List().Groups()) {
            for (const auto& entry : group->entries) {
                if (entry.text.rfind("ERROR", 0) == 0 || entry.text.rfind("INTERNAL", 0) == 0) {
                    found.push_back(group->text + ": " + entry.text);
                }
            }
        }
        return found;
    }

    [[nodiscard]] std::string Code(std::string_view name) const {
        return m_project->Status().EventsDirAbs + std::string(name);
    }

    test::TTestFolder m_folder;
    std::unique_ptr<TModelServices> m_model;
    std::unique_ptr<TProjectStd> m_project;
    std::unique_ptr<TCurrentProject> m_current;
    TComp* m_tally = nullptr;
    TComp* m_lamp = nullptr;
};

TEST_F(GenerationDriverTest, TheStartUpRegistersTheDriver) {
    EXPECT_EQ(&GenerationDriver(), &m_model->GenerationDriver());
}

TEST_F(GenerationDriverTest, TheFirstRunWritesEverythingAndASecondRewritesNothing) {
    ASSERT_NE(m_tally, nullptr);
    ASSERT_NE(m_lamp, nullptr);
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::vector<std::string> files = {"Blinky.c", "Blinky.h", m_tally->GetDeviceName() + ".c",
                                            m_tally->GetDeviceName() + ".h",
                                            m_lamp->GetDeviceName() + ".c"};
    std::vector<TFileStamp> stamps;
    for (const std::string& file : files) {
        EXPECT_TRUE(FileExists(Code(file))) << file;
        stamps.push_back(StampOf(Code(file)));
    }
    const TKS_Sts& sts = m_project->Status();
    EXPECT_TRUE(FileExists(sts.DocDirAbs + "Blinky_SIGNALS.txt"));
    EXPECT_TRUE(FileExists(sts.DocDirAbs + "Blinky_Setings.xml"));
    EXPECT_TRUE(FileExists(m_project->GenerationInfoFileName()));

    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(StampOf(Code(files[i])), stamps[i]) << files[i] << " was rewritten";
    }
}

// A destination that cannot be replaced is an error of the run: the run does not count as clean
// and records no success; the destinations written before stay whole.
TEST_F(GenerationDriverTest, AnUnwritableDestinationFailsTheRunAndRecordsNoSuccess) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string info = m_project->GenerationInfoFileName();
    const TFileStamp infoStamp = StampOf(info);
    const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
    ASSERT_TRUE(RemoveFile(lamp));
    MakeDirectories(lamp); // nothing can be moved onto a folder
    EXPECT_FALSE(Generate());
    const std::vector<std::string> complaints = Complaints();
    EXPECT_TRUE(std::any_of(complaints.begin(), complaints.end(), [&](const std::string& c) {
        return c.starts_with("Code Generator: ERROR") &&
               c.find("Error during writing into file: \"" + lamp + "\"") != std::string::npos;
    })) << ::testing::PrintToString(complaints);
    EXPECT_TRUE(m_project->LastGenerationFailed());
    EXPECT_EQ(StampOf(info), infoStamp);
    EXPECT_TRUE(FileExists(Code("Blinky.c")));
}

// An error in a template commits nothing, yet the signal list and the project information are
// written; the generation information is not.
TEST_F(GenerationDriverTest, ATemplateErrorCommitsNothing) {
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%INTERFACE\n%error Broken lamp\n");
    EXPECT_FALSE(Generate());
    EXPECT_FALSE(Complaints().empty());
    EXPECT_FALSE(FileExists(Code("Blinky.c")));
    EXPECT_FALSE(FileExists(Code(m_tally->GetDeviceName() + ".c")));
    const TKS_Sts& sts = m_project->Status();
    EXPECT_TRUE(FileExists(sts.DocDirAbs + "Blinky_SIGNALS.txt"));
    EXPECT_TRUE(FileExists(sts.DocDirAbs + "Blinky_Setings.xml"));
    EXPECT_FALSE(FileExists(m_project->GenerationInfoFileName()));
}

// Cancel in the bean loop: the run stops, no destination changes and the sinks hear E_FAIL.
TEST_F(GenerationDriverTest, ACancelInTheBeanLoopCommitsNothing) {
    m_project->Status().TemplateRun.CancelRequested = true;
    EXPECT_FALSE(Generate());
    m_project->Status().TemplateRun.CancelRequested = false;
    EXPECT_FALSE(FileExists(Code("Blinky.c")));
    EXPECT_FALSE(FileExists(Code(m_tally->GetDeviceName() + ".c")));
    EXPECT_FALSE(m_project->Generating());
}

// A bean named like the project clashes with the main module; nothing is committed.
TEST_F(GenerationDriverTest, ABeanNamedLikeTheProjectIsRefused) {
    ASSERT_TRUE(m_lamp->SetDeviceName("Blinky"));
    EXPECT_FALSE(Generate());
    const std::vector<std::string> complaints = Complaints();
    EXPECT_TRUE(std::any_of(complaints.begin(), complaints.end(), [](const std::string& c) {
        return c.find("Main module is duplicated with another module generated by Dadarev "
                      "Studio. It's not possible to generate code for the current project "
                      "name.") != std::string::npos;
    })) << ::testing::PrintToString(complaints);
    EXPECT_FALSE(FileExists(Code("Blinky.c")));
}

// The user's edited main module by OverwriteEvents: kept with the new text beside it as ".new",
// or replaced with the user's text kept as ".undo".
TEST_F(GenerationDriverTest, AnEditedMainModuleFollowsTheOverwritePolicy) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string main = Code("Blinky.c");
    const std::string edited = "/* the user's own code */\n";
    struct TRow {
        const char* name;
        std::uint8_t policy;
        bool keptInPlace;
    };
    for (const TRow& row : {TRow{"do_not_change", 0, true}, TRow{"always_overwrite", 2, false}}) {
        SCOPED_TRACE(row.name);
        WriteFileAtomic(main, edited);
        (void)RemoveFile(main + ".new");
        m_project->Status().OverwriteEvents = row.policy;
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_EQ(ReadFileBytes(main) == edited, row.keptInPlace);
        EXPECT_EQ(FileExists(main + ".new"), row.keptInPlace);
        if (!row.keptInPlace) {
            EXPECT_EQ(ReadFileBytes(main + ".undo"), edited);
        }
    }
}

} // namespace
} // namespace ds
