// The generation driver end to end, as the model's one start-up registers it: a project for the
// sample chip with the small sample beans, generated from the fixture templates in a folder
// whose path holds a space and mixed case.

#include "codegen/generation_driver.h"
#include "codegen/generation_run_state.h"
#include "codegen/module_name_collector.h"

#include "codegen/generation_run.h"
#include "codegen/generation_win_link.h"
#include "codegen/generation_win_presenter.h"
#include "codegen/i_check_list_dialog.h"
#include "codegen/i_smart_bean_action.h"
#include "codegen/model_services.h"
#include "template/list_info.h"
#include "template/macro_processor.h"

#include "cpu/cpu_bean.h"
#include "environment/generation_info.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "items/date_time_text.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/documentation.h"
#include "project/evnt_item.h"
#include "project/i_bean_project.h"
#include "project/i_generation_driver.h"
#include "project/i_ks_project_events.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "projectui/project_form.h"
#include "projectui/project_tree.h"

#include "project/program_options.h"
#include "support/current_project.h"
#include "support/disk_fault_scope.h"
#include "support/fake_clock.h"
#include "support/recording_responder.h"
#include "support/recording_shell.h"
#include "support/recording_source_editor.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ds {
namespace {

using test::TCurrentProject;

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

// Notes what the project's automation clients hear of generation.
class TGeneratedLog final : public IKSProjectEvents {
public:
    void activated(IKSProject&) override {}
    void saved(IKSProject&) override {}
    void queryClosing(IKSProject&, std::uint32_t&) override {}
    void closing(IKSProject&) override {}
    void generated(IKSProject&, THResult success) override { results.push_back(success); }
    void objectAdded(IKSProject&) override {}
    void objectDeleted(IKSProject&) override {}
    void changed(IKSProject&) override {}
    void queryGenerate(IKSProject&, std::uint32_t&) override {}
    std::vector<THResult> results;
};

// Answers the smart question with a set choice and notes the files asked about.
class TScriptedSmartAction final : public ISmartBeanAction {
public:
    int AskSmartBeanAction(std::string_view fileName) override {
        asked.emplace_back(fileName);
        return answer;
    }
    int answer = 0;
    std::vector<std::string> asked;
};

// Keeps the progress bar's maximum.
class TProgressView final : public IGenerationWinView {
public:
    void ShowProject(std::string_view) override {}
    void ShowModule(std::string_view) override {}
    void ShowCurrentLine(std::string_view) override {}
    void ShowTotalLines(std::string_view) override {}
    void ShowCounter(int, std::string_view) override {}
    void SetProgress(int, int max) override { maximum = max; }
    void Repaint() override {}
    void SetButton(bool, bool) override {}
    void SetErrorHighlight(bool) override {}
    void SetVisible(bool) override {}
    void ShowModal() override {}
    int maximum = 0;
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
    return {info.st_ino,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

class GenerationDriverTest : public ::testing::Test {
protected:
    // smartCompiler: the compiler lets smart generation preserve user changes in bean modules.
    // compilerKeys: further option lines of the compiler description.
    // tallyProperties: further property definitions of the sample tally bean; tallyLinks: its
    // "Links" block. cpuBlocks: sections added at the end of the CPU bean's description.
    explicit GenerationDriverTest(bool smartCompiler = false, std::string_view compilerKeys = {},
                                  std::string_view tallyProperties = {},
                                  std::string_view tallyLinks = {},
                                  std::string_view cpuBlocks = {}) {
        test::CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", m_folder.File("Install"));
        if (!cpuBlocks.empty()) {
            const std::string file = "Install/CPUs/Davez/Davez.bean";
            std::string cpu = m_folder.Read(file);
            cpu.insert(cpu.rfind("[_end_]"), cpuBlocks);
            m_folder.Write(file, cpu);
        }
        if (!tallyProperties.empty()) {
            const std::string file = "Install/Beans/PulseTally/PulseTally.bean";
            std::string bean = m_folder.Read(file);
            const std::string count = "PropertyCount=8";
            int added = 0;
            for (std::size_t at = tallyProperties.find("[Property]"); at != std::string_view::npos;
                 at = tallyProperties.find("[Property]", at + 1)) {
                ++added;
            }
            bean.replace(bean.find(count), count.size(),
                         "PropertyCount=" + std::to_string(8 + added));
            bean.insert(bean.find("[EndOfProperty]"), tallyProperties);
            bean.insert(bean.rfind("[_end_]"), tallyLinks);
            m_folder.Write(file, bean);
        }
        test::CopyTree(test::FixturePath("codegen/generation/Drivers"),
                       m_folder.File("Install/Drivers"));
        std::string compiler = m_folder.Read("Install/Config/Compiler/AvrGcc.cmplr");
        if (smartCompiler) {
            const std::string off = "SupportsSmartBeanCodeGen=NO";
            compiler.replace(compiler.find(off), off.size(), "SupportsSmartBeanCodeGen=yes");
        }
        const std::string textDoc = "TextDocExt=txt\n";
        compiler.insert(compiler.find(textDoc) + textDoc.size(), compilerKeys);
        m_folder.Write("Install/Config/Compiler/AvrGcc.cmplr", compiler);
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

    // The clock a day on, with the project's symbols defined anew as a check defines them.
    void NextDay(test::TScopedFakeClock& clock) {
        clock.Clock().SetLocalDateTime(clock.Clock().LocalDateTime() + 1);
        m_project->UpdateGlobalSymbols(false);
    }

    // A first run whose lamp module carries a time stamp; the module's file, empty on failure.
    [[nodiscard]] std::string GenerateStampedLamp() {
        if (m_lamp == nullptr) {
            return {};
        }
        m_folder.Write("Install/Drivers/NoticeLamp.src",
                       "%IMPLEMENTATION\n/* Generated: %'TimeStamp' */\nunsigned char lamp;\n");
        EXPECT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        return Code(m_lamp->GetDeviceName() + ".c");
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
    {
        test::TRecordingShell shell;
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_EQ(
            std::count(shell.busyCaptions.begin(), shell.busyCaptions.end(), "Code generation"), 1);
        EXPECT_EQ(shell.busyDepth, 0);
    }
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
    // The generation information records the run's module lists.
    const std::string info = ReadFileBytes(m_project->GenerationInfoFileName());
    EXPECT_NE(info.find("GenBeanModules=2\nLine=" + m_tally->GetDeviceName() +
                        "\nLine=" + m_lamp->GetDeviceName() + "\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("GenEventModules=1\nLine=Events\n"), std::string::npos) << info;

    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(StampOf(Code(files[i])), stamps[i]) << files[i] << " was rewritten";
    }
}

// A module whose only difference from the last run is a line the template marked as its time
// stamp is unchanged, and is not rewritten.
TEST_F(GenerationDriverTest, AModuleDifferingOnlyInItsTimeStampIsNotRewritten) {
    ASSERT_NE(m_lamp, nullptr);
    m_folder.Write("Install/Drivers/NoticeLamp.src",
                   "%IMPLEMENTATION\n/* Generated: %'TimeStamp' */\nunsigned char lamp;\n");
    test::TScopedFakeClock clock;
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
    const std::string text = ReadFileBytes(lamp);
    ASSERT_NE(text.find("/* Generated: "), std::string::npos) << text;
    const TFileStamp stamp = StampOf(lamp);

    // A day later, with the project's symbols defined anew as a check defines them.
    clock.Clock().SetLocalDateTime(clock.Clock().LocalDateTime() + 1);
    m_project->UpdateGlobalSymbols(false);
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(StampOf(lamp), stamp) << "rewritten";
    EXPECT_EQ(ReadFileBytes(lamp), text);
}

// The main module and a shared module whose templates write a time stamp, a day later with
// nothing else changed: each keeps its file, and "Do not change" writes no ".new" copy beside the
// user's main module. Their runs name them in the drivers folder, not where they are written.
TEST_F(GenerationDriverTest, MainAndSharedModulesDifferingOnlyInTheirTimeStampsStay) {
    m_folder.Write("Install/Drivers/Main.src",
                   "%define_prj SharedModules [Common\\Util.shr]\n%INTERFACE\n"
                   "/* Header of %'TimeStamp' */\n%IMPLEMENTATION\n/* Made %'TimeStamp' */\n"
                   "int main(void);\n");
    m_folder.Write("Install/Drivers/Common/Util.shr",
                   "%INTERFACE\n/* %'TimeStamp' */\n%IMPLEMENTATION\n/* %'TimeStamp' */\n"
                   "int util;\n");
    m_project->Status().OverwriteEvents = 0;
    m_project->Status().DriversDir = "DRV\\";
    test::TScopedFakeClock clock;
    m_project->UpdateGlobalSymbols(false);
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    ASSERT_NE(m_project->Status().DriversDirAbs, m_project->Status().EventsDirAbs);
    std::map<std::string, std::pair<TFileStamp, std::string>> before;
    for (const char* name : {"Blinky.c", "Blinky.h", "Util.c", "Util.h"}) {
        const std::string file = Code(name);
        before[name] = {StampOf(file), ReadFileBytes(file)};
        ASSERT_NE(before[name].second.find("/* "), std::string::npos) << name;
    }

    clock.Clock().SetLocalDateTime(clock.Clock().LocalDateTime() + 1);
    m_project->UpdateGlobalSymbols(false);
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    for (const auto& [name, kept] : before) {
        SCOPED_TRACE(name);
        EXPECT_EQ(StampOf(Code(name)), kept.first) << "rewritten";
        EXPECT_EQ(ReadFileBytes(Code(name)), kept.second);
        EXPECT_FALSE(FileExists(Code(name) + ".new"));
    }
}

// An event module whose template stamps its start and its closing part, with a handler's lines
// between them, a day later with nothing else changed: neither file is rewritten, "Do not
// change" writes no ".new" copy and "Prompt to overwrite" asks nothing. A real change of the
// template's text still brings the ".new" copies, or the question.
TEST_F(GenerationDriverTest, EventModulesDifferingOnlyInTheirTimeStampsStay) {
    m_folder.Write("Install/Drivers/Event.src",
                   "%INTERFACE\n/* Events %'TimeStamp' */\n%IMPLEMENTATION\n"
                   "/* Handlers %'TimeStamp' */\n%INTERFACE end\n/* End of %'ModuleName' */\n"
                   "/* %'TimeStamp' */\n%IMPLEMENTATION end\n/* End of %'ModuleName' */\n"
                   "/* %'TimeStamp' */\n");
    const std::string driver = "Install/Drivers/PulseTally.src";
    m_folder.Write(driver, m_folder.Read(driver) +
                               "%INTERFACE OnLimit\nvoid Tally_OnLimit(void);\n"
                               "%IMPLEMENTATION OnLimit\nvoid Tally_OnLimit(void)\n{\n}\n");
    test::TScopedFakeClock clock;
    const auto nextDay = [&] { NextDay(clock); };
    nextDay();
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    std::map<std::string, std::pair<TFileStamp, std::string>> before;
    for (const char* name : {"Events.c", "Events.h"}) {
        const std::string file = Code(name);
        before[name] = {StampOf(file), ReadFileBytes(file)};
        ASSERT_NE(before[name].second.find("Tally_OnLimit(void)"), std::string::npos)
            << before[name].second;
    }

    struct TRow {
        const char* name;
        std::uint8_t policy;
        bool changeTemplate;
        int questions;
    };
    const std::vector<TRow> rows = {
        {"do_not_change", 0, false, 0},
        {"prompt", 1, false, 0},
        {"do_not_change_a_changed_template", 0, true, 0},
        {"prompt_a_changed_template", 1, true, 2},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.changeTemplate) {
            // The closing parts' text, not their stamps, in the header and the code.
            std::string event = m_folder.Read("Install/Drivers/Event.src");
            for (std::size_t at = event.find("End of"); at != std::string::npos;
                 at = event.find("End of", at)) {
                event.replace(at, 6, "Closing");
            }
            m_folder.Write("Install/Drivers/Event.src", event);
        }
        m_project->Status().OverwriteEvents = row.policy;
        test::TRecordingResponder responder(ModalNo);
        nextDay();
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        for (const auto& [name, kept] : before) {
            SCOPED_TRACE(name);
            const std::string file = Code(name);
            EXPECT_EQ(StampOf(file), kept.first) << "rewritten";
            EXPECT_EQ(ReadFileBytes(file), kept.second);
            EXPECT_EQ(FileExists(file + ".new"), row.changeTemplate);
            (void)RemoveFile(file + ".new");
        }
        const auto asked = std::count_if(
            responder.texts.begin(), responder.texts.end(),
            [](const std::string& text) { return text.starts_with("Overwrite user module?"); });
        EXPECT_EQ(asked, row.questions) << ::testing::PrintToString(responder.texts);
    }
}

// A user module the main template declares, whose text carries a time stamp: the user's module
// always stays; "Do not change" puts the new version beside it as a ".new" copy, which a day
// later with nothing else changed is left as it is, "Prompt to overwrite" asks and its No keeps
// the user's module, and "Always overwrite" rewrites nothing that differs only in its stamp.
TEST_F(GenerationDriverTest, AUserModuleDifferingOnlyInItsTimeStampStays) {
    const std::string original = m_folder.Read("Install/Drivers/Main.src");
    const auto withModule = [&](std::string_view text) {
        m_folder.Write("Install/Drivers/Main.src",
                       original + "%USER_MODULE Mine.c\n/* Mine, %'TimeStamp' */\n" +
                           std::string(text) + "\n");
    };
    withModule("int mine;");
    test::TScopedFakeClock clock;
    const auto nextDay = [&] { NextDay(clock); };
    nextDay();
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string file = Code("Mine.c");
    const std::string text = ReadFileBytes(file);
    ASSERT_NE(text.find("/* Mine, "), std::string::npos) << text;
    const TFileStamp stamp = StampOf(file);

    struct TRow {
        const char* name;
        std::uint8_t policy;
        bool changeText;
        int questions;
    };
    const TRow rows[] = {
        {"do_not_change", 0, false, 0},        {"prompt", 1, false, 1},
        {"always_overwrite", 2, false, 0},     {"do_not_change_a_changed_text", 0, true, 0},
        {"prompt_a_changed_text", 1, true, 1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        withModule(row.changeText ? "int yours;" : "int mine;");
        m_project->Status().OverwriteEvents = row.policy;
        test::TRecordingResponder responder(ModalNo);
        nextDay();
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_EQ(StampOf(file), stamp) << "rewritten";
        EXPECT_EQ(ReadFileBytes(file), text);
        const bool proposed = row.policy == 0;
        EXPECT_EQ(FileExists(file + ".new"), proposed);
        const auto asked = std::count_if(
            responder.texts.begin(), responder.texts.end(),
            [](const std::string& question) { return question.starts_with("Overwrite"); });
        EXPECT_EQ(asked, row.questions) << ::testing::PrintToString(responder.texts);
        if (proposed) {
            EXPECT_NE(
                ReadFileBytes(file + ".new").find(row.changeText ? "int yours;" : "int mine;"),
                std::string::npos);
            const TFileStamp copy = StampOf(file + ".new");
            nextDay();
            ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
            EXPECT_EQ(StampOf(file + ".new"), copy) << "the .new copy rewritten";
            EXPECT_EQ(StampOf(file), stamp) << "rewritten";
        }
        (void)RemoveFile(file + ".new");
    }
}

// A "%FILE" extra file whose text carries a time stamp, of a bean's driver and of the main
// template: a day later with nothing else changed it keeps its file and is not offered for
// review; a real change of its text is written. The template names the file relative to the
// project folder, the commit compares it under its full path. The lamp's driver also runs for
// the bean the tally inherits, whose file must stay as well.
TEST_F(GenerationDriverTest, AnExtraFileDifferingOnlyInItsTimeStampStays) {
    struct TCase {
        const char* templateFile;
        const char* fileLine;
        const char* written;
    };
    const TCase cases[] = {
        {"Install/Drivers/NoticeLamp.src", "%FILE Notes\\%'ModuleName'.txt", "Notes/Lamp1.txt"},
        {"Install/Drivers/Main.src", "%FILE Notes\\%'ModuleName'.ld", "Notes/Blinky.ld"},
    };
    TScriptedCheckList dialog;
    SetCheckListDialog(&dialog);
    m_project->Status().ReviewCodeGenChanges = true;
    MakeDirectories(m_project->Status().ProjectDir + "Notes");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.templateFile);
        const std::string original = m_folder.Read(c.templateFile);
        const auto withExtraFile = [&](std::string_view text) {
            m_folder.Write(c.templateFile, original + c.fileLine +
                                               "\n/* Written %'TimeStamp' */\n" +
                                               std::string(text) + "\n");
        };
        withExtraFile("first text");
        test::TScopedFakeClock clock;
        m_project->UpdateGlobalSymbols(false);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        const std::string file = m_project->Status().ProjectDir + c.written;
        const std::string text = ReadFileBytes(file);
        ASSERT_NE(text.find("/* Written "), std::string::npos) << text;
        const TFileStamp stamp = StampOf(file);

        clock.Clock().SetLocalDateTime(clock.Clock().LocalDateTime() + 1);
        m_project->UpdateGlobalSymbols(false);
        dialog.captions.clear();
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_EQ(StampOf(file), stamp) << "rewritten";
        EXPECT_EQ(ReadFileBytes(file), text);
        EXPECT_FALSE(FileExists(file + ".new"));
        EXPECT_TRUE(dialog.captions.empty()) << ::testing::PrintToString(dialog.items);

        withExtraFile("second text");
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_NE(ReadFileBytes(file).find("second text"), std::string::npos);
        EXPECT_EQ(dialog.captions, std::vector<std::string>{"Modified Files"});
        EXPECT_NE(std::find(dialog.items.begin(), dialog.items.end(), c.written),
                  dialog.items.end())
            << ::testing::PrintToString(dialog.items);
        m_folder.Write(c.templateFile, original);
    }
}

// A run takes the time of day it runs at: with the clock a day on and no check between the runs,
// a module written anew carries the new date, not the one of the last run.
TEST_F(GenerationDriverTest, EachRunStampsItsModulesWithItsOwnTime) {
    test::TScopedFakeClock clock;
    const std::string lamp = GenerateStampedLamp();
    ASSERT_FALSE(lamp.empty());
    ASSERT_TRUE(RemoveFile(lamp));

    clock.Clock().SetLocalDateTime(clock.Clock().LocalDateTime() + 1);
    const std::string today = FormatDateTime("ddddd, t", clock.Clock().LocalDateTime());
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(ReadFileBytes(lamp), "/* Generated: " + today + " */\nunsigned char lamp;\n");
}

// With nothing changed the settings document stays as it was, and the generation information
// with its undo copy keeps its text while its date moves to the generation, as undo compares
// with it; a changed run writes the information whole, the last one kept as ".undo".
TEST_F(GenerationDriverTest, AnUnchangedRunKeepsItsDocumentsAndDatesItsInformation) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string info = m_project->GenerationInfoFileName();
    const std::string undo = info + ".undo";
    const std::string settings = m_project->Status().DocDirAbs + "Blinky_Setings.xml";
    const std::string text = ReadFileBytes(info);
    ASSERT_EQ(ReadFileBytes(undo), text);
    const std::int64_t old = 86400LL * 1000000000;
    SetFileModTimeNs(info, old);
    SetFileModTimeNs(undo, old / 2);
    const TFileStamp settingsStamp = StampOf(settings);
    const TFileStamp infoStamp = StampOf(info);
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(StampOf(settings), settingsStamp);
    EXPECT_EQ(ReadFileBytes(info), text);
    EXPECT_EQ(ReadFileBytes(undo), text);
    EXPECT_EQ(FileModTimeNs(undo), old);
    EXPECT_GT(FileModTimeNs(info).value_or(0), old);
    EXPECT_EQ(StampOf(info).inode, infoStamp.inode);

    // Either copy holding another text: the information is written whole and the last one kept.
    for (const bool changeInfo : {true, false}) {
        SCOPED_TRACE(changeInfo ? "information_changed" : "undo_copy_changed");
        const std::string other = text + "; changed\n";
        WriteFileAtomic(changeInfo ? info : undo, other);
        const TFileStamp before = StampOf(info);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_EQ(ReadFileBytes(info), text);
        EXPECT_EQ(ReadFileBytes(undo), changeInfo ? other : text);
        EXPECT_NE(StampOf(info).inode, before.inode);
    }
}

// The undo copy of a user module the run leaves as it is: a run that changes no file leaves it
// as it stands, so that undo still takes back the last change; a run that changes another file
// keeps it when it is a copy of the module already (same bytes, same date) and otherwise copies
// the module again.
TEST_F(GenerationDriverTest, AnUndoCopyOfAnUnchangedUserModuleStays) {
    // A new text of the lamp's driver changes its module in the next run.
    int take = 0;
    const auto changingRun = [&] {
        m_folder.Write("Install/Drivers/NoticeLamp.src",
                       "%IMPLEMENTATION\n/* lamp, take " + std::to_string(++take) + " */\n");
        return Generate();
    };
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    ASSERT_TRUE(changingRun()) << ::testing::PrintToString(Complaints());
    const std::string events = Code("Events.c");
    const std::string undo = events + ".undo";
    ASSERT_TRUE(FileExists(undo));
    // A copy made anew may take the freed inode and the same date: its status change time
    // tells.
    const auto changed = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(undo.c_str(), &info), 0);
        return std::make_pair(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
    };
    const TFileStamp stamp = StampOf(undo);
    const auto before = changed();
    ASSERT_TRUE(changingRun()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(StampOf(undo), stamp);
    EXPECT_EQ(changed(), before);
    const std::int64_t day = 86400LL * 1000000000;
    const std::string text = ReadFileBytes(events);
    for (const bool moduleDated : {true, false}) {
        SCOPED_TRACE(moduleDated ? "module_dated_anew" : "copy_changed");
        const std::string older = moduleDated ? text : std::string(text.size(), 'x');
        if (moduleDated) {
            SetFileModTimeNs(events, 3 * day);
        } else {
            const std::optional<std::int64_t> date = FileModTimeNs(undo);
            WriteFileAtomic(undo, older);
            SetFileModTimeNs(undo, date.value_or(0));
        }
        const TFileStamp kept = StampOf(undo);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_EQ(StampOf(undo), kept) << "a run that changes nothing leaves the copy";
        EXPECT_EQ(ReadFileBytes(undo), older);
        ASSERT_TRUE(changingRun()) << ::testing::PrintToString(Complaints());
        EXPECT_EQ(ReadFileBytes(undo), text);
        EXPECT_EQ(FileModTimeNs(undo), FileModTimeNs(events));
        EXPECT_EQ(FileModTimeNs(undo), 3 * day);
    }
}

// A destination that cannot be replaced is an error of the run naming the system's error code:
// the run does not count as clean and records no success. The destination is skipped, the other
// changed modules are still written, and the next run puts the skipped one in place.
TEST_F(GenerationDriverTest, AnUnwritableDestinationIsSkippedAndFailsTheRun) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string info = m_project->GenerationInfoFileName();
    const TFileStamp infoStamp = StampOf(info);
    const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
    const std::string tally = Code(m_tally->GetDeviceName() + ".c");
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%IMPLEMENTATION\n/* lamp, second take */\n");
    m_folder.Write("Install/Drivers/PulseTally.src", "%IMPLEMENTATION\n/* tally, second take */\n");
    ASSERT_TRUE(RemoveFile(lamp));
    MakeDirectories(lamp); // nothing can be moved onto a folder
    EXPECT_FALSE(Generate());
    const std::vector<std::string> complaints = Complaints();
    EXPECT_TRUE(std::any_of(complaints.begin(), complaints.end(), [&](const std::string& c) {
        return c.starts_with("Code Generator: ERROR") &&
               c.ends_with("Error (" + std::to_string(EISDIR) +
                           ") during writing to file: " + lamp);
    })) << ::testing::PrintToString(complaints);
    EXPECT_NE(ReadFileBytes(tally).find("tally, second take"), std::string::npos);
    EXPECT_TRUE(DirectoryExists(lamp));
    EXPECT_TRUE(m_project->LastGenerationFailed());
    EXPECT_EQ(StampOf(info), infoStamp);
    EXPECT_TRUE(FileExists(Code("Blinky.c")));

    ASSERT_TRUE(RemoveTree(lamp));
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_NE(ReadFileBytes(lamp).find("lamp, second take"), std::string::npos);
}

// A module whose ".undo" copy cannot be made is not replaced, nor is any module after it: every
// copy is made before the first module is replaced, so the run fails with nothing replaced and
// says which copy failed; no temporary file is left beside the modules.
TEST_F(GenerationDriverTest, AFailedUndoCopyReplacesNoModule) {
    const test::TScopedFakeClock clock;
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
    const std::string tally = Code(m_tally->GetDeviceName() + ".c");
    const std::string info = m_project->GenerationInfoFileName();
    const std::string lampBefore = ReadFileBytes(lamp);
    const std::string tallyBefore = ReadFileBytes(tally);
    const TFileStamp infoStamp = StampOf(info);
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%IMPLEMENTATION\n/* lamp, second take */\n");
    m_folder.Write("Install/Drivers/PulseTally.src", "%IMPLEMENTATION\n/* tally, second take */\n");
    (void)RemoveFile(lamp + ".undo");
    MakeDirectories(lamp + ".undo"); // no copy can take the place of a folder
    EXPECT_FALSE(Generate());
    EXPECT_EQ(ReadFileBytes(lamp), lampBefore);
    EXPECT_EQ(ReadFileBytes(tally), tallyBefore);
    const std::vector<std::string> complaints = Complaints();
    EXPECT_TRUE(std::any_of(complaints.begin(), complaints.end(), [&](const std::string& c) {
        return c.find("Error during writing into file: \"" + lamp + ".undo\"") != std::string::npos;
    })) << ::testing::PrintToString(complaints);
    EXPECT_TRUE(m_project->LastGenerationFailed());
    EXPECT_EQ(StampOf(info), infoStamp);
    for (const TDirEntry& entry : ListDirectory(m_project->Status().EventsDirAbs)) {
        EXPECT_FALSE(entry.name.starts_with(".ds-")) << entry.name;
    }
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

// A document an earlier generation wrote and this one does not write again leaves the project
// with a clean run; a failed run keeps it. The user's documents and this run's stay.
TEST_F(GenerationDriverTest, DocumentsNoLongerGeneratedLeaveTheProject) {
    const auto addDocument = [&](std::string_view name, std::uint8_t state) {
        auto document = std::make_unique<TDocumentation>(&m_project->Status());
        document->SetName(name);
        document->SetDocState(state);
        (void)m_project->AddNode(std::move(document));
    };
    const auto documents = [&] {
        std::vector<std::string> names;
        for (const auto& node : m_project->NodeList(static_cast<int>(TNodeKind::Documentation))) {
            names.push_back(node->GetName());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    addDocument("Older_SIGNALS.txt", TDocumentation::GeneratedDocument);
    addDocument("Notes.txt", TDocumentation::UserDocument);
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%INTERFACE\n%error Broken lamp\n");
    EXPECT_FALSE(Generate());
    EXPECT_EQ(documents(),
              (std::vector<std::string>{"Blinky.txt", "Blinky_SIGNALS.txt", "Blinky_Setings.xml",
                                        "Notes.txt", "Older_SIGNALS.txt"}));
    test::CopyTree(test::FixturePath("codegen/generation/Drivers"),
                   m_folder.File("Install/Drivers"));
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(documents(), (std::vector<std::string>{"Blinky.txt", "Blinky_SIGNALS.txt",
                                                     "Blinky_Setings.xml", "Notes.txt"}));
    // Dropped from a project that was up to date, after the record was written: the run leaves
    // the project up to date all the same.
    ASSERT_FALSE(m_project->LoadGenerationInfo());
    addDocument("Older_SIGNALS.txt", TDocumentation::GeneratedDocument);
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(documents(), (std::vector<std::string>{"Blinky.txt", "Blinky_SIGNALS.txt",
                                                     "Blinky_Setings.xml", "Notes.txt"}));
    EXPECT_FALSE(m_project->GetNeedsGeneration());
    EXPECT_FALSE(m_project->LoadGenerationInfo());
}

// Every run, one with errors too, records the temporary folder it ran with; a clean run writes
// it into the generation information.
TEST_F(GenerationDriverTest, EveryRunRecordsItsTemporaryFolder) {
    TKS_Sts& sts = m_project->Status();
    sts.TempDir = "Scratch\\";
    MakeDirectories(m_folder.File("My Project/Scratch"));
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%INTERFACE\n%error Broken lamp\n");
    EXPECT_FALSE(Generate());
    ASSERT_TRUE(sts.GenerationContents);
    constexpr auto temporary = static_cast<std::size_t>(TGenDir::Temporary);
    EXPECT_EQ(sts.GenerationContents->Dest[temporary], "Scratch\\");
    EXPECT_EQ(sts.GenerationContents->GenAbs[temporary], sts.TempDirAbs);
    test::CopyTree(test::FixturePath("codegen/generation/Drivers"),
                   m_folder.File("Install/Drivers"));
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_NE(
        ReadFileBytes(m_project->GenerationInfoFileName()).find("DestTemporaryDirectory=Scratch\\"),
        std::string::npos);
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

// A missing language or compiler is chosen in the CPU's application options; the generation goes
// on, after asking, only when the choice was made there.
TEST_F(GenerationDriverTest, AMissingLanguageOrCompilerIsChosenInTheCpusApplicationOptions) {
    auto* const cpu = dynamic_cast<TCpu*>(m_project->Status().Cpu);
    ASSERT_NE(cpu, nullptr);
    constexpr std::string_view noLanguage =
        "Destination language is not selected, do you want to choose it now?";
    constexpr std::string_view noCompiler =
        "Compiler is not selected for destination language, do you want to select it now?";
    constexpr std::string_view goOn = "Do you want to continue in code generation?";
    struct TRow {
        const char* name;
        const char* language;
        const char* compiler;
        bool choose; // the options dialog sets what was missing
        std::vector<std::string_view> asked;
        bool ready;
    };
    const std::vector<TRow> rows = {
        {"language_left_unset", "", "AVR GCC", false, {noLanguage}, false},
        {"language_chosen", "", "AVR GCC", true, {noLanguage, goOn}, true},
        {"compiler_left_unset", "ANSI C", "", false, {noCompiler}, false},
        {"compiler_chosen", "ANSI C", "", true, {noCompiler, goOn}, true},
    };
    TKS_Sts& sts = m_project->Status();
    const TCompilerDesc* const compiler = sts.Compiler;
    ASSERT_NE(compiler, nullptr);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        cpu->SetDestLanguage(row.language);
        sts.Compiler = *row.compiler != '\0' ? compiler : nullptr;
        test::TRecordingShell shell;
        shell.onCpuOptions = [&] {
            if (row.choose) {
                cpu->SetDestLanguage("ANSI C");
                sts.Compiler = compiler;
            }
        };
        test::TRecordingResponder responder(ModalYes);
        EXPECT_EQ(GenerationDriver().prepareGeneration(*m_project), row.ready);
        EXPECT_EQ(responder.texts, std::vector<std::string>(row.asked.begin(), row.asked.end()));
        EXPECT_EQ(shell.Count("ShowCpuOptions"), 1);
        EXPECT_EQ(shell.Count("ShowProjectOptions"), 0);
    }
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

// Files of the last generation that this one no longer makes are offered in "Unused files";
// an unchecked file stays, the others go.
TEST_F(GenerationDriverTest, UnusedFilesAreDeletedAsTheCheckListSays) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string lampCode = Code(m_lamp->GetDeviceName() + ".c");
    const std::string lampHeader = Code(m_lamp->GetDeviceName() + ".h");
    ASSERT_TRUE(FileExists(lampCode));
    TScriptedCheckList dialog;
    SetCheckListDialog(&dialog);
    m_project->Status().ReviewCodeGenChanges = true;
    dialog.uncheck = {"CODE/" + m_lamp->GetDeviceName() + ".h"};
    m_lamp->SetEnabled(false);
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_NE(std::find(dialog.captions.begin(), dialog.captions.end(), "Unused files"),
              dialog.captions.end());
    EXPECT_FALSE(FileExists(lampCode)) << ::testing::PrintToString(dialog.items);
    EXPECT_TRUE(FileExists(lampHeader));
}

// A file the last generation recorded outside the project folder ("CODE/../../" leaves it) is
// never deleted as unused, whatever its recorded type.
TEST_F(GenerationDriverTest, UnusedFilesOutsideTheProjectFolderStay) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string victim = m_folder.File("victim.txt");
    WriteFileAtomic(victim, "not the project's\n");
    const std::string info = m_project->GenerationInfoFileName();
    std::string text = ReadFileBytes(info);
    const std::string none = "GenExtraFiles=0\n";
    ASSERT_NE(text.find(none), std::string::npos) << text;
    for (const int type : {2, 3}) {
        SCOPED_TRACE(type);
        std::string edited = text;
        edited.replace(edited.find(none), none.size(),
                       "GenExtraFiles=1\nLine=" + m_project->Status().ProjectDir +
                           "CODE/../../victim.txt\nGenExtraFileType0=" + std::to_string(type) +
                           "\n");
        WriteFileAtomic(info, edited);
        (void)m_project->LoadGenerationInfo();
        ASSERT_EQ(m_project->Status().GenerationContents->GenExtraFiles.size(), 1U);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_TRUE(FileExists(victim));
        text = ReadFileBytes(info);
    }
}

// The user's edited event module by OverwriteEvents: 0 keeps it and writes ".new"; 1 asks (Yes
// replaces, No writes ".new"); 2 replaces it keeping ".undo"; 3 keeps the user's code in the
// synchronized module.
TEST_F(GenerationDriverTest, AnEditedEventModuleFollowsTheOverwritePolicy) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string events = Code("Events.c");
    const std::string generated = ReadFileBytes(events);
    const std::string edited = "/* the user's own code */\n" + generated;
    struct TRow {
        const char* name;
        std::uint8_t policy;
        int answer;
        bool userTextStays;
        bool newFile;
        int questions;
    };
    const std::vector<TRow> rows = {
        {"do_not_change", 0, ModalYes, true, true, 0},
        {"prompt_yes", 1, ModalYes, false, false, 1},
        {"prompt_no", 1, ModalNo, true, true, 1},
        {"always_overwrite", 2, ModalYes, false, false, 0},
        {"smart_update", 3, ModalYes, true, false, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFileAtomic(events, edited);
        (void)RemoveFile(events + ".new");
        (void)RemoveFile(events + ".undo");
        m_project->Status().OverwriteEvents = row.policy;
        test::TRecordingResponder responder(row.answer);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        const std::string now = ReadFileBytes(events);
        EXPECT_EQ(now.find("the user's own code") != std::string::npos, row.userTextStays) << now;
        EXPECT_EQ(FileExists(events + ".new"), row.newFile);
        if (!row.userTextStays) {
            EXPECT_EQ(ReadFileBytes(events + ".undo"), edited);
        }
        const auto asked = std::count_if(
            responder.texts.begin(), responder.texts.end(),
            [](const std::string& text) { return text.starts_with("Overwrite user module?"); });
        EXPECT_EQ(asked, row.questions) << ::testing::PrintToString(responder.texts);
    }
}

// The code folder changes to one that already holds the user's main module: the new text is
// compared with the user's file, not with the old folder's copy, and the user's text is kept as
// ".undo" when "Always overwrite" replaces it.
TEST_F(GenerationDriverTest, AUserModuleInTheNewCodeFolderIsWhatGetsReplaced) {
    m_project->Status().OverwriteEvents = 2;
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string generated = ReadFileBytes(Code("Blinky.c"));
    const std::string mine = m_folder.File("My Project/CODE2/Blinky.c");
    MakeDirectories(m_folder.File("My Project/CODE2"));
    WriteFileAtomic(mine, "/* the user's own main module */\n");
    m_project->Status().CodeDir = "CODE2\\";
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    ASSERT_TRUE(SamePath(Code("Blinky.c"), mine)) << Code("Blinky.c");
    EXPECT_EQ(ReadFileBytes(mine), generated);
    EXPECT_EQ(ReadFileBytes(mine + ".undo"), "/* the user's own main module */\n");
}

// The sinks hear "generated" once a run: S_OK after a clean run, E_FAIL after a cancel; the
// progress runs from the main module over the beans and event modules to the end.
TEST_F(GenerationDriverTest, SinksHearEachRunOnceAndTheProgressCountsTheModules) {
    const auto log = std::make_shared<TGeneratedLog>();
    ASSERT_EQ(m_project->SetEventHandler(log), S_OK);
    TProgressView view;
    TGenerationWinPresenter progress(view);
    m_model->GenerationDriver().SetProgress(&progress);
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    m_model->GenerationDriver().SetProgress(nullptr);
    // 1 + two beans + one event module + 1.
    EXPECT_EQ(view.maximum, 5);
    EXPECT_EQ(log->results, std::vector<THResult>{S_OK});
    m_project->Status().TemplateRun.CancelRequested = true;
    EXPECT_FALSE(Generate());
    m_project->Status().TemplateRun.CancelRequested = false;
    EXPECT_EQ(log->results, (std::vector<THResult>{S_OK, E_FAIL}));
    // A frozen project generates nothing and tells nobody.
    m_project->Status().Frozen = true;
    GenerationDriver().generateCode(*m_project);
    EXPECT_EQ(log->results.size(), 2U);
    m_project->Status().Frozen = false;
}

// Notes the modules shown and the error display; runs a hook at each module.
class TModuleView final : public IGenerationWinView {
public:
    void ShowProject(std::string_view text) override { project = text; }
    void ShowModule(std::string_view text) override {
        modules.emplace_back(text);
        if (onModule) {
            onModule(text);
        }
    }
    void ShowCurrentLine(std::string_view) override {}
    void ShowTotalLines(std::string_view) override {}
    void ShowCounter(int kind, std::string_view text) override { counters[kind] = text; }
    void SetProgress(int, int) override {}
    void Repaint() override {}
    void SetButton(bool, bool) override {}
    void SetErrorHighlight(bool on) override { highlighted = on; }
    void SetVisible(bool) override {}
    void ShowModal() override { modalsHighlighted.push_back(highlighted); }
    std::string project;
    std::vector<std::string> modules;
    std::vector<bool> modalsHighlighted;
    bool highlighted = false;
    std::function<void(std::string_view)> onModule;
    std::map<int, std::string> counters; // the text each counter shows last
};

// The project's generate command as the menu runs it shows the project and the modules in
// order; Cancel midway leaves every destination as it was and shows no error display; a run
// with errors shows the window again, modally, with the error counter highlighted.
TEST_F(GenerationDriverTest, TheCodeGenerationWindowFollowsTheGenerateCommand) {
    TModuleView view;
    TGenerationWinPresenter presenter(view);
    TGenerationWinLink link(presenter, m_model->GenerationDriver(),
                            [this] { return &m_project->Status(); });
    SetGenProgressWindow(&link);
    ProgramOptions().ShowGenProgress = true;
    ASSERT_TRUE(m_project->prepareGeneration());
    ASSERT_TRUE(m_project->generateCode()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(view.project, " Project: Blinky");
    const std::string tally = " Module: " + m_tally->GetDeviceName();
    const std::string lamp = " Module: " + m_lamp->GetDeviceName();
    const auto at = [&](const std::string& module) {
        return std::find(view.modules.begin(), view.modules.end(), module) - view.modules.begin();
    };
    ASSERT_LT(at(lamp), static_cast<long>(view.modules.size()));
    EXPECT_LT(at(" Module: "), at(tally));
    EXPECT_LT(at(tally), at(lamp));
    EXPECT_TRUE(view.modalsHighlighted.empty());

    const std::vector<std::string> files = {Code("Blinky.c"), Code(m_tally->GetDeviceName() + ".c"),
                                            Code(m_lamp->GetDeviceName() + ".c")};
    std::vector<TFileStamp> stamps;
    for (const std::string& file : files) {
        stamps.push_back(StampOf(file));
    }
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%IMPLEMENTATION\n/* lamp, new */\n");
    m_folder.Write("Install/Drivers/PulseTally.src", "%IMPLEMENTATION\n/* tally, new */\n");
    view.onModule = [&](std::string_view module) {
        if (module == tally) {
            presenter.CancelClick();
        }
    };
    ASSERT_TRUE(m_project->prepareGeneration());
    EXPECT_FALSE(m_project->generateCode());
    view.onModule = nullptr;
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(StampOf(files[i]), stamps[i]) << files[i];
    }
    EXPECT_TRUE(view.modalsHighlighted.empty());

    m_folder.Write("Install/Drivers/NoticeLamp.src", "%INTERFACE\n%error Broken lamp\n");
    ASSERT_TRUE(m_project->prepareGeneration());
    EXPECT_FALSE(m_project->generateCode());
    EXPECT_EQ(view.modalsHighlighted, std::vector<bool>{true});
    EXPECT_FALSE(view.highlighted);
    ProgramOptions().ShowGenProgress = false;
    SetGenProgressWindow(nullptr);
}

// The window's counters count what the run reports to the Errors window's list: a template's
// error and a bean driver's warning, each once, and nothing of a plain message.
TEST_F(GenerationDriverTest, TheCodeGenerationWindowCountsTheRunsErrorsAndWarnings) {
    TModuleView view;
    TGenerationWinPresenter presenter(view);
    TGenerationWinLink link(presenter, m_model->GenerationDriver(),
                            [this] { return &m_project->Status(); });
    SetGenProgressWindow(&link);
    ProgramOptions().ShowGenProgress = true;
    m_folder.Write("Install/Drivers/PulseTally.src",
                   "%INTERFACE\n%warning Tally too fast\n%IMPLEMENTATION\n/* tally */\n");
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%INTERFACE\n%error Broken lamp\n");
    ASSERT_TRUE(m_project->prepareGeneration());
    EXPECT_FALSE(m_project->generateCode());
    // Counted: the template's error and the driver's refusal of the bean, both of code
    // generation, and the warning; not the copies the beans list under their own names.
    EXPECT_EQ(presenter.MessageCount(0), 2) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(presenter.MessageCount(2), 1);
    EXPECT_EQ(presenter.MessageCount(3), 0);
    EXPECT_EQ(view.counters[0], "Errors: 2");
    EXPECT_EQ(view.counters[2], "Warnings: 1");
    // The next run starts from zero.
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%IMPLEMENTATION\n/* lamp */\n");
    m_folder.Write("Install/Drivers/PulseTally.src", "%IMPLEMENTATION\n/* tally */\n");
    ASSERT_TRUE(m_project->prepareGeneration());
    EXPECT_TRUE(m_project->generateCode()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(view.counters[0], "Errors: 0");
    EXPECT_EQ(view.counters[2], "Warnings: 0");
    ProgramOptions().ShowGenProgress = false;
    SetGenProgressWindow(nullptr);
}

// Notes the line texts the window shows, in order.
class TLineView final : public IGenerationWinView {
public:
    void ShowProject(std::string_view) override {}
    void ShowModule(std::string_view) override {}
    void ShowCurrentLine(std::string_view text) override { shown.emplace_back(text); }
    void ShowTotalLines(std::string_view text) override { shown.emplace_back(text); }
    void ShowCounter(int, std::string_view) override {}
    void SetProgress(int, int) override {}
    void Repaint() override {}
    void SetButton(bool, bool) override {}
    void SetErrorHighlight(bool) override {}
    void SetVisible(bool) override {}
    void ShowModal() override {}
    std::vector<std::string> shown;
};

// The window's current line counts the lines of each template run from "Preparing for code
// gener.", and its total the lines of one generation: a second run counts from 0 again.
TEST_F(GenerationDriverTest, TheCodeGenerationWindowCountsEachRunsLinesAfresh) {
    std::string main = "%IMPLEMENTATION\nint main(void);\n";
    for (int i = 0; i < 80; ++i) {
        main += "/* line " + std::to_string(i) + " */\n";
    }
    m_folder.Write("Install/Drivers/Main.src", main);
    TLineView view;
    TGenerationWinPresenter presenter(view);
    TGenerationWinLink link(presenter, m_model->GenerationDriver(),
                            [this] { return &m_project->Status(); });
    SetGenProgressWindow(&link);
    ProgramOptions().ShowGenProgress = true;
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        view.shown.clear();
        ASSERT_TRUE(m_project->prepareGeneration());
        ASSERT_TRUE(m_project->generateCode()) << ::testing::PrintToString(Complaints());
        runs.push_back(view.shown);
    }
    ProgramOptions().ShowGenProgress = false;
    SetGenProgressWindow(nullptr);
    for (const auto& shown : runs) {
        SCOPED_TRACE(::testing::PrintToString(shown));
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), "Preparing for code gener.");
        const auto firstLine = std::find_if(shown.begin(), shown.end(), [](const std::string& s) {
            return s.starts_with(" Current line: ");
        });
        ASSERT_NE(firstLine, shown.end());
        EXPECT_EQ(*firstLine, " Current line: 16");
        EXPECT_NE(std::find(shown.begin(), shown.end(), " Current line: 80"), shown.end());
        std::vector<int> totals;
        for (const std::string& text : shown) {
            if (text.starts_with(" Total lines: ")) {
                totals.push_back(std::stoi(text.substr(14)));
            }
        }
        ASSERT_FALSE(totals.empty());
        EXPECT_EQ(totals.front(), 33);
        EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end()));
    }
}

// Undo puts back what the last generation replaced; a second undo finds nothing to put back.
TEST_F(GenerationDriverTest, UndoRestoresTheReplacedModulesOnce) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
    const std::string first = ReadFileBytes(lamp);
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%IMPLEMENTATION\n/* lamp, second take */\n");
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string second = ReadFileBytes(lamp);
    ASSERT_NE(second, first);
    EXPECT_EQ(ReadFileBytes(lamp + ".undo"), first);
    GenerationDriver().undoGeneration(*m_project);
    EXPECT_EQ(ReadFileBytes(lamp), first);
    EXPECT_FALSE(FileExists(lamp + ".undo"));
    GenerationDriver().undoGeneration(*m_project);
    EXPECT_EQ(ReadFileBytes(lamp), first);
}

// Undo leaves a file the user changed after the generation (dated after the generation
// information) and names it in one warning; the other replaced files go back.
TEST_F(GenerationDriverTest, UndoLeavesAFileChangedSinceTheGeneration) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
    const std::string tally = Code(m_tally->GetDeviceName() + ".c");
    const std::string firstTally = ReadFileBytes(tally);
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%IMPLEMENTATION\n/* lamp, second take */\n");
    m_folder.Write("Install/Drivers/PulseTally.src", "%IMPLEMENTATION\n/* tally, second take */\n");
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    ASSERT_TRUE(FileExists(lamp + ".undo"));
    const std::string edited = ReadFileBytes(lamp) + "/* added after the generation */\n";
    WriteFileAtomic(lamp, edited);
    const std::optional<std::int64_t> generated =
        FileModTimeNs(m_project->GenerationInfoFileName());
    ASSERT_TRUE(generated.has_value());
    SetFileModTimeNs(lamp, *generated + 1000000000);
    test::TRecordingResponder responder(ModalOk);
    GenerationDriver().undoGeneration(*m_project);
    EXPECT_EQ(ReadFileBytes(lamp), edited);
    EXPECT_EQ(ReadFileBytes(tally), firstTally);
    ASSERT_EQ(responder.texts.size(), 1U) << ::testing::PrintToString(responder.texts);
    EXPECT_NE(responder.texts[0].find(lamp), std::string::npos) << responder.texts[0];
    EXPECT_EQ(responder.texts[0].find(tally), std::string::npos) << responder.texts[0];
}

// Smart generation reviews the bean modules: a change of the user alone is kept with one
// message, a change of the generator alone is taken, and when both changed the user's answer
// decides.
class SmartGenerationTest : public GenerationDriverTest {
protected:
    SmartGenerationTest() : GenerationDriverTest(true) {}
};

TEST_F(SmartGenerationTest, EditedBeanModulesAreReviewed) {
    m_project->Status().OverwriteBeanDrv = 2;
    TScriptedSmartAction question;
    SetSmartBeanAction(&question);
    std::string lamp; // the code folder is known from the first preparation on
    int take = 0;
    const auto newTemplate = [&] {
        m_folder.Write("Install/Drivers/NoticeLamp.src",
                       "%IMPLEMENTATION\nvoid lamp(void)\n{\n  take(" + std::to_string(++take) +
                           ");\n}\n");
    };
    const auto userEdit = [&] { WriteFileAtomic(lamp, ReadFileBytes(lamp) + "/* mine */\n"); };
    newTemplate();
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    lamp = Code(m_lamp->GetDeviceName() + ".c");
    {
        SCOPED_TRACE("user_only");
        userEdit();
        test::TRecordingResponder responder(ModalOk);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_NE(ReadFileBytes(lamp).find("/* mine */"), std::string::npos);
        ASSERT_EQ(responder.texts.size(), 1U);
        EXPECT_TRUE(responder.texts[0].starts_with("User changes detected in generated file"));
        EXPECT_TRUE(question.asked.empty());
    }
    {
        std::string generated = ReadFileBytes(lamp);
        generated.erase(generated.find("/* mine */\n"), 11);
        WriteFileAtomic(lamp, generated);
    }
    {
        SCOPED_TRACE("generator_only");
        newTemplate();
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_NE(ReadFileBytes(lamp).find("take(" + std::to_string(take) + ")"),
                  std::string::npos);
        EXPECT_TRUE(question.asked.empty());
    }
    struct TRow {
        const char* name;
        int answer;
        bool userKept;
        TGenCodeMode mode;
        std::uint8_t overwriteBeanDrv;
    };
    const std::vector<TRow> rows = {
        {"dont_overwrite", 0, true, TGenCodeMode::CheckAndWrite, 2},
        {"overwrite", 1, false, TGenCodeMode::CheckAndWrite, 2},
        {"never_overwrite", 2, true, TGenCodeMode::DontWrite, 2},
        {"always_overwrite", 3, false, TGenCodeMode::AlwaysWrite, 2},
        {"smart_off", 4, false, TGenCodeMode::AlwaysWrite, 1}, // no smart mode: always written
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh start: the generated text replaces whatever the last row left.
        m_project->setBeanGenerationMode(m_lamp, 0);
        m_project->Status().OverwriteBeanDrv = 2;
        question.answer = 1;
        newTemplate();
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        userEdit();
        newTemplate();
        question.answer = row.answer;
        question.asked.clear();
        test::TRecordingResponder responder(ModalOk);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_EQ(question.asked, std::vector<std::string>{lamp});
        const std::string now = ReadFileBytes(lamp);
        EXPECT_EQ(now.find("/* mine */") != std::string::npos, row.userKept) << now;
        EXPECT_EQ(now.find("take(" + std::to_string(take) + ")") != std::string::npos,
                  !row.userKept)
            << now;
        EXPECT_EQ(m_lamp->GetGenCodeMode(), row.mode);
        EXPECT_EQ(m_project->Status().OverwriteBeanDrv, row.overwriteBeanDrv);
    }
    SetSmartBeanAction(nullptr);
}

// An edited module whose generated text differs from the last one only in its time stamp keeps
// the user's edit without a question: the stamp line is the generator's, not a change of it.
TEST_F(SmartGenerationTest, ANewTimeStampIsNoChangeOfTheGenerator) {
    m_project->Status().OverwriteBeanDrv = 2;
    TScriptedSmartAction question;
    SetSmartBeanAction(&question);
    m_folder.Write("Install/Drivers/NoticeLamp.src",
                   "%IMPLEMENTATION\n/* Generated: %'TimeStamp' */\nvoid lamp(void)\n{\n}\n");
    test::TScopedFakeClock clock;
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
    const std::string edited = ReadFileBytes(lamp) + "/* mine */\n";
    WriteFileAtomic(lamp, edited);

    clock.Clock().SetLocalDateTime(clock.Clock().LocalDateTime() + 1);
    m_project->UpdateGlobalSymbols(false);
    test::TRecordingResponder responder(ModalOk);
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(ReadFileBytes(lamp), edited);
    EXPECT_TRUE(question.asked.empty());
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_TRUE(responder.texts[0].starts_with("User changes detected in generated file"));
    SetSmartBeanAction(nullptr);
}

// A module compared unchanged in one run and then edited in place, at the same size and with its
// date put back, is still the user's edit in the next run: its text is read again, not taken from
// the last comparison.
TEST_F(SmartGenerationTest, AModuleEditedInPlaceAtTheSameSizeAndDateIsSeenAsEdited) {
    m_project->Status().OverwriteBeanDrv = 2;
    TScriptedSmartAction question;
    SetSmartBeanAction(&question);
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%IMPLEMENTATION\nvoid lamp(void)\n{\n}\n");
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
    const std::int64_t date = *FileModTimeNs(lamp) - 10'000'000'000;
    SetFileModTimeNs(lamp, date);
    // Old enough to be trusted once compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    std::string edited = ReadFileBytes(lamp);
    const std::size_t at = edited.find("lamp(void)");
    ASSERT_NE(at, std::string::npos) << edited;
    edited.replace(at, 4, "LAMP");
    {
        std::fstream file(lamp, std::ios::in | std::ios::out | std::ios::binary);
        file.write(edited.data(), static_cast<std::streamsize>(edited.size()));
    }
    SetFileModTimeNs(lamp, date);
    test::TRecordingResponder responder(ModalOk);
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(ReadFileBytes(lamp), edited);
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_TRUE(responder.texts[0].starts_with("User changes detected in generated file"));
    SetSmartBeanAction(nullptr);
}

// A module found holding its new text and then edited before the commit takes the road of an
// edited module: smart generation keeps the edit and says so, plain generation replaces it and
// keeps the edit as ".undo". Nothing is left beside it.
TEST_F(SmartGenerationTest, AModuleEditedBetweenItsComparisonAndTheCommitIsSeenAsEdited) {
    struct TRow {
        int overwriteBeanDrv;
        bool userKept;
    };
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%IMPLEMENTATION\nvoid lamp(void)\n{\n}\n");
    for (const TRow row : {TRow{2, true}, TRow{1, false}}) {
        SCOPED_TRACE(row.overwriteBeanDrv);
        m_project->Status().OverwriteBeanDrv = row.overwriteBeanDrv;
        TScriptedSmartAction question;
        SetSmartBeanAction(&question);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
        const std::string generated = ReadFileBytes(lamp);
        const std::string edited = generated + "/* mine */\n";
        // The event module is generated after every bean module was compared.
        TModuleView view;
        view.onModule = [&](std::string_view module) {
            if (module.ends_with("Events")) {
                WriteFileAtomic(lamp, edited);
            }
        };
        TGenerationWinPresenter progress(view);
        m_model->GenerationDriver().SetProgress(&progress);
        test::TRecordingResponder responder(ModalOk);
        const bool clean = Generate();
        m_model->GenerationDriver().SetProgress(nullptr);
        SetSmartBeanAction(nullptr);
        ASSERT_TRUE(clean) << ::testing::PrintToString(Complaints());
        EXPECT_EQ(ReadFileBytes(lamp), row.userKept ? edited : generated);
        if (row.userKept) {
            ASSERT_EQ(responder.texts.size(), 1U);
            EXPECT_TRUE(responder.texts[0].starts_with("User changes detected in generated file"));
        } else {
            EXPECT_EQ(ReadFileBytes(lamp + ".undo"), edited);
        }
        for (const TDirEntry& entry : ListDirectory(m_project->Status().EventsDirAbs)) {
            EXPECT_FALSE(entry.name.starts_with(".ds-")) << entry.name;
        }
    }
}

// A module found holding its new text, edited before the commit, whose new text then cannot be
// written beside it fails the run: the edit stays and nothing is left beside it.
TEST_F(GenerationDriverTest, AnEditedUnchangedModuleWhoseTextCannotBeWrittenFailsTheRun) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
    const std::string edited = ReadFileBytes(lamp) + "/* mine */\n";
    std::optional<test::TDiskFaultScope> faults;
    TModuleView view;
    view.onModule = [&](std::string_view module) {
        if (module.ends_with("Events")) {
            WriteFileAtomic(lamp, edited);
            faults.emplace(test::FailingDisk(DiskCallBit(TDiskCall::Open)));
        }
    };
    TGenerationWinPresenter progress(view);
    m_model->GenerationDriver().SetProgress(&progress);
    const bool clean = Generate();
    faults.reset();
    m_model->GenerationDriver().SetProgress(nullptr);
    EXPECT_FALSE(clean);
    EXPECT_TRUE(m_project->LastGenerationFailed());
    EXPECT_EQ(ReadFileBytes(lamp), edited);
    const std::vector<std::string> complaints = Complaints();
    EXPECT_TRUE(std::any_of(complaints.begin(), complaints.end(), [&](const std::string& c) {
        return c.find("Error during writing into file: \"" + lamp + "\"") != std::string::npos;
    })) << ::testing::PrintToString(complaints);
    for (const TDirEntry& entry : ListDirectory(m_project->Status().EventsDirAbs)) {
        EXPECT_FALSE(entry.name.starts_with(".ds-")) << entry.name;
    }
}

// A first generation whose event module cannot be written (its temporary file cannot be made,
// or the disk is full) fails with an error entry naming the module; the question before it
// names the module too, never the hidden temporary file beside it, and no temporary is left
// there that the record does not remove.
TEST_F(GenerationDriverTest, AnEventModuleThatCannotBeWrittenIsAnErrorNamingIt) {
    struct TRow {
        const char* name;
        TDiskFaultPlan plan;
        bool asked;
    };
    const TRow rows[] = {
        {"cannot_create", test::FailingDisk(DiskCallBit(TDiskCall::Open)), false},
        {"full_disk",
         test::FailingDisk(DiskCallBit(TDiskCall::Write) | DiskCallBit(TDiskCall::Flush), ENOSPC),
         true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::TRecordingResponder answers(ModalNo);
        std::optional<test::TDiskFaultScope> faults;
        TModuleView view;
        std::string module;
        view.onModule = [&](std::string_view shown) {
            if (shown.ends_with("Events") && !faults) {
                module = std::string(shown);
                faults.emplace(row.plan);
            }
        };
        TGenerationWinPresenter progress(view);
        m_model->GenerationDriver().SetProgress(&progress);
        const bool clean = Generate();
        faults.reset();
        m_model->GenerationDriver().SetProgress(nullptr);
        ASSERT_FALSE(module.empty()) << "no event module was shown";
        EXPECT_FALSE(clean);
        EXPECT_TRUE(m_project->LastGenerationFailed());
        const std::string header = Code("Events.h");
        const std::vector<std::string> complaints = Complaints();
        EXPECT_TRUE(std::any_of(complaints.begin(), complaints.end(), [&](const std::string& c) {
            return c.find("ERROR: Error during writing into file: \"" + header + "\"") !=
                   std::string::npos;
        })) << ::testing::PrintToString(complaints);
        const bool namedModule =
            std::any_of(answers.texts.begin(), answers.texts.end(), [&](const std::string& t) {
                return t.find("\"" + header + "\"") != std::string::npos;
            });
        EXPECT_EQ(namedModule, row.asked) << ::testing::PrintToString(answers.texts);
        for (const std::string& text : answers.texts) {
            EXPECT_EQ(text.find(".ds-"), std::string::npos) << text;
        }
        // The modules' temporaries stay only as the record's own, which it removes when it goes.
        const TKS_Sts& sts = m_project->Status();
        for (const TDirEntry& entry : ListDirectory(sts.EventsDirAbs)) {
            EXPECT_TRUE(!entry.name.starts_with(".ds-") ||
                        sts.TempFiles.IndexOf(sts.EventsDirAbs + entry.name) >= 0)
                << entry.name;
        }
        EXPECT_FALSE(FileExists(header));
    }
}

// In smart mode a disabled bean's modules hold the user's changes for when it comes back: they
// are not unused files, with or without ".undo" copies.
TEST_F(SmartGenerationTest, ADisabledBeansModulesStay) {
    m_project->Status().OverwriteBeanDrv = 2;
    m_project->Status().UndoCodeGeneration = false;
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%IMPLEMENTATION\nvoid lamp(void)\n{\n}\n");
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
    const std::string edited = ReadFileBytes(lamp) + "/* mine */\n";
    WriteFileAtomic(lamp, edited);
    {
        test::TRecordingResponder responder(ModalOk);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    }
    m_lamp->SetEnabled(false);
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(ReadFileBytes(lamp), edited);
}

// In smart mode a bean module left unwritten in "Modified Files" (unchecked, or the dialog
// cancelled) keeps the last package's text: the next run offers the new text again instead of
// calling the unwritten difference the user's change, with or without ".undo" copies.
TEST_F(SmartGenerationTest, AModuleLeftUnwrittenInTheReviewIsOfferedAgain) {
    TScriptedCheckList dialog;
    SetCheckListDialog(&dialog);
    TScriptedSmartAction question;
    SetSmartBeanAction(&question);
    struct TRow {
        const char* name;
        bool cancel;
        bool undo;
    };
    int take = 0;
    const auto newTemplate = [&] {
        m_folder.Write("Install/Drivers/NoticeLamp.src",
                       "%IMPLEMENTATION\nvoid lamp(void)\n{\n  take(" + std::to_string(++take) +
                           ");\n}\n");
    };
    for (const TRow& row : {TRow{"unchecked", false, true}, TRow{"cancelled", true, true},
                            TRow{"unchecked_without_undo", false, false},
                            TRow{"cancelled_without_undo", true, false}}) {
        SCOPED_TRACE(row.name);
        m_project->Status().OverwriteBeanDrv = 2;
        m_project->Status().UndoCodeGeneration = row.undo;
        m_project->Status().ReviewCodeGenChanges = false;
        newTemplate();
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
        const std::string written = ReadFileBytes(lamp);
        m_project->Status().ReviewCodeGenChanges = true;
        dialog.cancel = row.cancel;
        dialog.uncheck = {"CODE/" + m_lamp->GetDeviceName() + ".c"};
        newTemplate();
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        ASSERT_EQ(ReadFileBytes(lamp), written);
        dialog.cancel = false;
        dialog.uncheck.clear();
        dialog.items.clear();
        test::TRecordingResponder responder(ModalOk);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_TRUE(responder.texts.empty()) << ::testing::PrintToString(responder.texts);
        EXPECT_NE(std::find(dialog.items.begin(), dialog.items.end(),
                            "CODE/" + m_lamp->GetDeviceName() + ".c"),
                  dialog.items.end())
            << ::testing::PrintToString(dialog.items);
        EXPECT_NE(ReadFileBytes(lamp).find("take(" + std::to_string(take) + ")"), std::string::npos)
            << ReadFileBytes(lamp);
        EXPECT_TRUE(question.asked.empty());
    }
    SetSmartBeanAction(nullptr);
}

// Undo puts back the last generation's package with the modules: the next run compares the
// restored module with the text it was generated from, so the generator's change is written
// again and nothing is called the user's.
TEST_F(SmartGenerationTest, UndoRestoresTheLastGenerationsPackage) {
    m_project->Status().OverwriteBeanDrv = 2;
    TScriptedSmartAction question;
    SetSmartBeanAction(&question);
    const auto lampTemplate = [&](int take) {
        m_folder.Write("Install/Drivers/NoticeLamp.src",
                       "%IMPLEMENTATION\nvoid lamp(void)\n{\n  take(" + std::to_string(take) +
                           ");\n}\n");
    };
    // The generation undone found no package (the run before it was not smart), or one.
    for (const bool smartBefore : {false, true}) {
        SCOPED_TRACE(smartBefore ? "package_before" : "no_package_before");
        m_project->Status().OverwriteBeanDrv = smartBefore ? 2 : 1;
        lampTemplate(0);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        lampTemplate(1);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
        const std::string first = ReadFileBytes(lamp);
        ASSERT_NE(first.find("take(1)"), std::string::npos) << first;
        m_project->Status().OverwriteBeanDrv = 2;
        lampTemplate(2);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        {
            test::TRecordingResponder responder(ModalOk);
            GenerationDriver().undoGeneration(*m_project);
            EXPECT_TRUE(responder.texts.empty()) << ::testing::PrintToString(responder.texts);
        }
        ASSERT_EQ(ReadFileBytes(lamp), first);
        test::TRecordingResponder responder(ModalOk);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_TRUE(responder.texts.empty()) << ::testing::PrintToString(responder.texts);
        EXPECT_NE(ReadFileBytes(lamp).find("take(2)"), std::string::npos) << ReadFileBytes(lamp);
        EXPECT_TRUE(question.asked.empty());
    }
    SetSmartBeanAction(nullptr);
}

// Two modules whose destinations differ only in letter case clash; nothing is committed.
TEST_F(GenerationDriverTest, DestinationsDifferingOnlyInCaseAreRefused) {
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%FILE Doc\\Notes.txt\nlamp notes\n");
    m_folder.Write("Install/Drivers/PulseTally.src", "%FILE doc\\NOTES.txt\ntally notes\n");
    EXPECT_FALSE(Generate());
    const std::vector<std::string> complaints = Complaints();
    EXPECT_TRUE(std::any_of(complaints.begin(), complaints.end(), [](const std::string& c) {
        return c.find("File name is duplicated in the project.") != std::string::npos;
    })) << ::testing::PrintToString(complaints);
    EXPECT_FALSE(FileExists(Code("Blinky.c")));
}

// An internal error of the review ends the run as an exception after the clean-up: the
// project is no longer generating and its sinks heard E_FAIL.
TEST_F(SmartGenerationTest, AnInternalErrorPassesToTheCallerAfterTheCleanUp) {
    m_project->Status().OverwriteBeanDrv = 2;
    TScriptedSmartAction question;
    SetSmartBeanAction(&question);
    const auto log = std::make_shared<TGeneratedLog>();
    ASSERT_EQ(m_project->SetEventHandler(log), S_OK);
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%IMPLEMENTATION\nvoid lamp(void) {}\n");
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
    WriteFileAtomic(lamp, ReadFileBytes(lamp) + "/* mine */\n");
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%IMPLEMENTATION\nvoid lamp2(void) {}\n");
    question.answer = 7; // outside the question's choices
    ASSERT_TRUE(GenerationDriver().prepareGeneration(*m_project));
    EXPECT_THROW(GenerationDriver().generateCode(*m_project), std::runtime_error);
    EXPECT_FALSE(m_project->Generating());
    EXPECT_TRUE(m_project->LastGenerationFailed());
    EXPECT_EQ(log->results, (std::vector<THResult>{S_OK, E_FAIL}));
    SetSmartBeanAction(nullptr);
}

// A shared module named by a template is generated from its own template into the code folder.
TEST_F(GenerationDriverTest, ASharedModuleIsGeneratedFromItsTemplate) {
    m_folder.Write(
        "Install/Drivers/Main.src",
        "%define_prj SharedModules [Common\\Util.shr]\n%IMPLEMENTATION\nint main(void);\n");
    m_folder.Write(
        "Install/Drivers/Common/Util.shr",
        "%INTERFACE\n/* %'ModuleName' header */\n%IMPLEMENTATION\n/* %'ModuleName' code */\n");
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(ReadFileBytes(Code("Util.c")), "/* Util code */\n");
    EXPECT_EQ(ReadFileBytes(Code("Util.h")), "/* Util header */\n");
}

// A user module the main template declares anew each time lands in the project's code folder
// and joins the project as a node; a second run with the same text leaves the file alone.
TEST_F(GenerationDriverTest, AUserModuleOfTheMainTemplateIsWrittenIntoTheCodeFolder) {
    m_folder.Write("Install/Drivers/Main.src",
                   "%IMPLEMENTATION\nint main(void);\n%USER_MODULE! Util.c\n"
                   "/* made for %'ModuleName' */\n");
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(ReadFileBytes(Code("Util.c")), "/* made for Blinky */\n");
    int nodes = 0;
    for (const auto& node : m_project->NodeList(static_cast<int>(TNodeKind::ProgramModule))) {
        nodes += node->GetName() == "Util" ? 1 : 0;
    }
    EXPECT_EQ(nodes, 1);
    const TFileStamp before = StampOf(Code("Util.c"));
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(StampOf(Code("Util.c")), before);
}

// A bean's driver template may declare a user module as the main template does: it is handed
// over to the generation and written into the code folder, not lost.
TEST_F(GenerationDriverTest, AUserModuleOfABeansDriverIsWrittenIntoTheCodeFolder) {
    m_folder.Write("Install/Drivers/NoticeLamp.src",
                   "%IMPLEMENTATION\n/* lamp */\n%USER_MODULE %'DeviceName'User.c\n"
                   "/* made for %'DeviceName' */\n");
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(ReadFileBytes(Code(m_lamp->GetDeviceName() + "User.c")),
              "/* made for " + m_lamp->GetDeviceName() + " */\n");
    EXPECT_EQ(ReadFileBytes(Code(m_lamp->GetDeviceName() + ".c")).find("made for"),
              std::string::npos);
}

// A plain user module (generated once, then the user's) that does not exist yet is written by
// the first run; the user's edit is kept by the next one.
TEST_F(GenerationDriverTest, APlainUserModuleIsWrittenByTheFirstRunAndThenKept) {
    m_folder.Write("Install/Drivers/Main.src",
                   "%IMPLEMENTATION\nint main(void);\n%USER_MODULE Util.c\n"
                   "/* made for %'ModuleName' */\n");
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(ReadFileBytes(Code("Util.c")), "/* made for Blinky */\n");
    WriteFileAtomic(Code("Util.c"), "/* mine */\n");
    m_project->Status().UseExistingModules = true;
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(ReadFileBytes(Code("Util.c")), "/* mine */\n");
}

// Two templates declaring one pre-generated module in one run (the main template and one it
// includes) give one file holding both texts, each with its embedded block; the CPU's check of
// the main template accepts the blocks.
TEST_F(GenerationDriverTest, TwoTemplatesDeclaringOnePreGeneratedModuleGiveOneFile) {
    m_folder.Write("Install/Drivers/Main.src",
                   "%IMPLEMENTATION\nint main(void);\n"
                   "%USER_MODULE Util.c\n/* util of %'ModuleName' */\nvoid Init(void)\n{\n"
                   "%EMBED_CODE MainInit\n  /* MainInit */\n%EMBED_END\n}\n"
                   "%include Common\\LampUtil.prg\n");
    m_folder.Write("Install/Drivers/Common/LampUtil.prg",
                   "%USER_MODULE Util.c\n/* util of the lamp */\nvoid Init(void)\n{\n"
                   "%EMBED_CODE LampInit\n  /* LampInit */\n%EMBED_END\n}\n");
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string util = ReadFileBytes(Code("Util.c"));
    EXPECT_EQ(util, "/* util of Blinky */\nvoid Init(void)\n{\n  /* MainInit */\n}\n"
                    "/* util of the lamp */\nvoid Init(void)\n{\n  /* LampInit */\n}\n");
}

// A commit broken off between two replacements leaves every destination whole: the old text or
// the new one, never a part.
TEST_F(GenerationDriverTest, ACommitBrokenOffLeavesEveryDestinationOldOrNew) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::vector<std::string> files = {Code(m_tally->GetDeviceName() + ".c"),
                                            Code(m_lamp->GetDeviceName() + ".c")};
    std::vector<std::string> before;
    for (const std::string& file : files) {
        before.push_back(ReadFileBytes(file));
    }
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%IMPLEMENTATION\n/* lamp, new */\n");
    m_folder.Write("Install/Drivers/PulseTally.src", "%IMPLEMENTATION\n/* tally, new */\n");
    int moves = 0;
    m_model->GenerationDriver().SetCommitHook([&](std::string_view) {
        if (++moves == 1) {
            throw std::runtime_error("crash between two renames");
        }
    });
    ASSERT_TRUE(GenerationDriver().prepareGeneration(*m_project));
    EXPECT_THROW(GenerationDriver().generateCode(*m_project), std::runtime_error);
    m_model->GenerationDriver().SetCommitHook(nullptr);
    EXPECT_EQ(moves, 1);
    const std::vector<std::string> after = {"/* tally, new */\n", "/* lamp, new */\n"};
    int replaced = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string now = ReadFileBytes(files[i]);
        EXPECT_TRUE(now == before[i] || now == after[i]) << now;
        replaced += now == after[i] ? 1 : 0;
    }
    EXPECT_EQ(replaced, 1);
    EXPECT_FALSE(m_project->Generating());
}

// Smart update renames a bean's identifiers in the user's main module when the bean is renamed
// in the project, and keeps the user's text as ".undo".
TEST_F(GenerationDriverTest, SmartUpdateFollowsARenamedBean) {
    m_project->Status().OverwriteEvents = 3;
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string main = Code("Blinky.c");
    const std::string edited =
        ReadFileBytes(main) + "/* counts with " + m_tally->GetDeviceName() + " */\n";
    WriteFileAtomic(main, edited);
    ASSERT_TRUE(m_tally->SetDeviceName("Counter"));
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_NE(ReadFileBytes(main).find("/* counts with Counter */"), std::string::npos)
        << ReadFileBytes(main);
    EXPECT_EQ(ReadFileBytes(main + ".undo"), edited);
    EXPECT_TRUE(FileExists(Code("Counter.c")));
}

// Two events of a bean exchange their handler names: smart update renames both in the user's
// event module through the markers, so each handler keeps the user's code under its new name.
TEST_F(GenerationDriverTest, SmartUpdateFollowsExchangedHandlerNames) {
    auto* serial = dynamic_cast<TBean*>(m_project->AddBean("SerialPort", "", true, false, false));
    ASSERT_NE(serial, nullptr);
    m_project->SyncEventModules();
    const auto eventIndex = [&](std::string_view name) {
        for (int i = 0; i < serial->GetEventCount(); ++i) {
            if (serial->GetEventName(i) == name) {
                return i;
            }
        }
        return -1;
    };
    const int first = eventIndex("OnRxChar");
    const int second = eventIndex("OnTxEmpty");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    serial->SetEventSelected(second, TSelection::Yes);
    // The sample tally's handler name is found through its name item as well.
    int onLimit = -1;
    for (int i = 0; i < m_tally->GetEventCount(); ++i) {
        onLimit = m_tally->GetEventName(i) == "OnLimit" ? i : onLimit;
    }
    ASSERT_GE(onLimit, 0);
    EXPECT_EQ(m_tally->GetEventHandlerName(onLimit), m_tally->GetDeviceName() + "_OnLimit");
    const std::string a = serial->GetEventHandlerName(first);
    const std::string b = serial->GetEventHandlerName(second);
    ASSERT_FALSE(a.empty());
    ASSERT_NE(a, b);
    m_project->Status().OverwriteEvents = 3;
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string events = Code("Events.c");
    ASSERT_NE(ReadFileBytes(events).find(a), std::string::npos) << ReadFileBytes(events);
    ASSERT_NE(ReadFileBytes(events).find(b), std::string::npos) << ReadFileBytes(events);
    WriteFileAtomic(events, ReadFileBytes(events) + "/* " + a + " is the first */\n/* " + b +
                                " is the second */\n");
    ASSERT_TRUE(serial->SetEventHandlerName(first, "Ser_Swap"));
    ASSERT_TRUE(serial->SetEventHandlerName(second, a));
    ASSERT_TRUE(serial->SetEventHandlerName(first, b));
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string now = ReadFileBytes(events);
    EXPECT_NE(now.find("/* " + b + " is the first */"), std::string::npos) << now;
    EXPECT_NE(now.find("/* " + a + " is the second */"), std::string::npos) << now;
    EXPECT_EQ(now.find("Ser_Swap"), std::string::npos) << now;
    EXPECT_EQ(now.find("@MT})]"), std::string::npos) << now;
}

// A tally whose initialization code is named after the bean.
// The tally names an interrupt handler; the CPU has an event module of its own but uses no event.
class IsrGenerationTest : public GenerationDriverTest {
protected:
    IsrGenerationTest()
        : GenerationDriverTest(false, {},
                               "[Property]\nType=TEvntName\nName=ISR\nSymbol=Isr\n"
                               "DefaultValue=Tally_Isr\nIdentType=INTR\n",
                               {},
                               "[Methods]\nMethodCount=0\n[Events]\nEventCount=1\n[Event]\n"
                               "Type=TStrgItem\nName=Event module\nSymbol=EventModule\n"
                               "DefaultValue=CpuEvents\n[EndOfEvent]\n") {
        // The project names every new bean's event module alike; this one is set apart.
        if (auto* const cpu = dynamic_cast<TBean*>(m_project->Status().Cpu)) {
            cpu->SetEventModuleName("CpuEvents");
        }
    }

    // The run's module names, whether "EventModuleList" holds the CPU's event module, and the
    // progress bar's length, as the run collects them before the templates run.
    struct TCollected {
        std::vector<std::string> modules;
        bool listed = false;
        int maximum = 0;
    };
    TCollected Collect() {
        TProgressView view;
        TGenerationWinPresenter progress(view);
        m_model->GenerationDriver().SetProgress(&progress);
        TGenerationRunState state(m_model->GenerationDriver(), *m_project);
        TModuleNameCollector(state).CollectModuleNames();
        m_model->GenerationDriver().SetProgress(nullptr);
        const TListInfo* const events = state.mp.FindList("EventModuleList");
        return {state.modules, events != nullptr && events->IndexOf("CpuEvents") >= 0,
                view.maximum};
    }
};

// With interrupt service routines the CPU's event module joins the run's modules for a handler
// that a generated bean names; without them, or with that bean disabled, it does not.
TEST_F(IsrGenerationTest, AnInterruptHandlerBringsInTheCpusEventModule) {
    ASSERT_EQ(m_project->Status().Cpu->GetEventModuleName(), "CpuEvents");
    const auto has = [](const std::vector<std::string>& modules) {
        return std::find(modules.begin(), modules.end(), "CpuEvents") != modules.end();
    };
    TCollected run = Collect();
    EXPECT_FALSE(has(run.modules)) << ::testing::PrintToString(run.modules);
    EXPECT_FALSE(run.listed);
    // 1 + two beans + the beans' event module + 1.
    EXPECT_EQ(run.maximum, 5);
    m_project->Status().GenerateISRs = true;
    run = Collect();
    EXPECT_TRUE(has(run.modules)) << ::testing::PrintToString(run.modules);
    EXPECT_TRUE(run.listed);
    EXPECT_EQ(run.maximum, 6);
    m_tally->SetEnabled(false);
    run = Collect();
    EXPECT_FALSE(has(run.modules)) << ::testing::PrintToString(run.modules);
    EXPECT_FALSE(run.listed);
}

// The CPU bean's own "EventModule" item names its event module, where the tally's handlers go
// too, while the lamp names another: the run generates the module under that name without a
// complaint.
TEST_F(IsrGenerationTest, TheCpusNamedEventModuleIsGenerated) {
    auto* const tally = dynamic_cast<TBean*>(m_tally);
    ASSERT_NE(tally, nullptr);
    tally->SetEventModuleName("CpuEvents");
    m_project->SyncEventModules();
    EXPECT_TRUE(Generate());
    EXPECT_EQ(Complaints(), std::vector<std::string>{});
    ASSERT_TRUE(FileExists(Code("CpuEvents.c")));
    const std::vector<std::string> lines = LoadStringsFromFile(Code("CpuEvents.c"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "/* Event handlers of CpuEvents */"),
              lines.end());
}

class InitCodeRenameTest : public GenerationDriverTest {
protected:
    InitCodeRenameTest()
        : GenerationDriverTest(
              false, {},
              "[Property]\nType=TInitCodeItem\nName=Initialization\n"
              "Symbol=Init\nTypeSpec=typeYesNo\nDefaultValue=yes\nCodeId=%'DeviceName'_Init\n") {}
};

// Renaming the bean renames its initialization code: smart update carries the new id into the
// user's main module (the whole identifier, not only the bean's name in it) and keeps the
// user's own text, with the old text as ".undo".
TEST_F(InitCodeRenameTest, SmartUpdateFollowsARenamedInitCodeId) {
    auto* tally = dynamic_cast<TBean*>(m_tally);
    ASSERT_NE(tally, nullptr);
    ASSERT_EQ(tally->InitCodeItems().size(), 1U);
    const auto* init = dynamic_cast<const TInitCodeItem*>(tally->InitCodeItems().front());
    ASSERT_NE(init, nullptr);
    const std::string name = m_tally->GetDeviceName();
    ASSERT_EQ(init->getExpandedCodeId(), name + "_Init");
    m_project->Status().OverwriteEvents = 3;
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(init->generatedCodeId(), name + "_Init");
    const std::string main = Code("Blinky.c");
    const std::string edited = ReadFileBytes(main) + "/* user: " + name + "_Init(); " + name +
                               "_Initial(); " + name + "_Add(); */\n";
    WriteFileAtomic(main, edited);
    ASSERT_TRUE(m_tally->SetDeviceName("Counter"));
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string now = ReadFileBytes(main);
    EXPECT_NE(now.find("/* user: Counter_Init(); " + name + "_Initial(); " + name + "_Add(); */"),
              std::string::npos)
        << now;
    EXPECT_EQ(now.find("@MT})]"), std::string::npos) << now;
    EXPECT_EQ(ReadFileBytes(main + ".undo"), edited);
    EXPECT_EQ(init->generatedCodeId(), "Counter_Init");
}

// A tally whose initialization code is named after the bean and may go into a module the user
// names; its driver writes the code into the bean's module.
class InitCodeSourceTest : public GenerationDriverTest {
protected:
    InitCodeSourceTest()
        : GenerationDriverTest(false, {},
                               "[Property]\nType=TStrgItem\nName=Init module\nSymbol=InitModule\n"
                               "[Property]\nType=TInitCodeItem\nName=Initialization\nSymbol=Init\n"
                               "TypeSpec=typeYesNo\nDefaultValue=yes\nCodeId=%'DeviceName'_Init\n",
                               "[Links]\n[Link]\nItem=Init\nUserModule=InitModule\n[EndOfLink]\n") {
        const std::string driver = "Install/Drivers/PulseTally.src";
        m_folder.Write(driver, m_folder.Read(driver) + "void %'ModuleName'_Init(void)\n{\n}\n");
        m_form.SetProject(m_project.get());
    }
    ~InitCodeSourceTest() override { m_form.SetProject(nullptr); }

    // "View Source" (F3) on the init code's node of the tally in the project panel.
    void ViewSource() {
        TProjectTree& tree = m_form.Tree();
        TTreeItem* const bean = tree.FindNodeItem(m_tally);
        ASSERT_NE(bean, nullptr);
        tree.SetItemExpanded(*bean, true);
        TTreeItem* node = nullptr;
        for (TTreeItem* item : tree.AllItems()) {
            node = item->parent == bean && item->text == "Initialization" ? item : node;
        }
        ASSERT_NE(node, nullptr);
        tree.SetFocusedItem(node);
        ASSERT_TRUE(m_form.RunShortcut("F3", true));
    }
    // The line (1-based) of the file that holds text; 0 when none does.
    [[nodiscard]] static int LineOf(const std::string& file, std::string_view text) {
        const std::vector<std::string> lines = LoadStringsFromFile(file);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) {
                return static_cast<int>(i) + 1;
            }
        }
        return 0;
    }

    TProjectForm m_form;
};

int& SourceBeeps() {
    static int beeps = 0;
    return beeps;
}

// "View Source" on an init code's node opens, at the line that names its code id, the module
// the item names (its code file, else its header), or the bean's own module when it names none;
// a named module that is not there beeps.
TEST_F(InitCodeSourceTest, ViewSourceOpensTheModuleThatHoldsTheCode) {
    auto* tally = dynamic_cast<TBean*>(m_tally);
    ASSERT_NE(tally, nullptr);
    ASSERT_EQ(tally->InitCodeItems().size(), 1U);
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string id = m_tally->GetDeviceName() + "_Init";
    // The user calls the init code from the main module; a header of its own declares it.
    WriteFileAtomic(Code("Blinky.c"), ReadFileBytes(Code("Blinky.c")) + "/* " + id + "(); */\n");
    WriteFileAtomic(Code("Setup.h"), "#pragma once\nvoid " + id + "(void);\n");
    struct TRow {
        std::string name;
        std::string module;
        std::string file; // empty: nothing opens, the box beeps
    };
    const std::vector<TRow> rows = {
        {"bean_module", "", Code(m_tally->GetDeviceName() + ".c")},
        {"named_module", "Blinky", Code("Blinky.c")},
        {"header_of_the_named_module", "Setup", Code("Setup.h")},
        {"missing_module", "Nowhere", ""},
    };
    const TWarningBeepHandler previous = CurrentWarningBeepHandler();
    SetWarningBeepHandler([] { ++SourceBeeps(); });
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        tally->PropertyList()->FindItemBySymbol("InitModule")->setText(row.module);
        test::TRecordingSourceEditor editor;
        SourceBeeps() = 0;
        ViewSource();
        if (row.file.empty()) {
            EXPECT_TRUE(editor.calls.empty()) << ::testing::PrintToString(editor.calls);
            EXPECT_EQ(SourceBeeps(), 1);
            continue;
        }
        ASSERT_FALSE(editor.calls.empty());
        EXPECT_EQ(editor.calls.back(),
                  "Open " + row.file + " " + std::to_string(LineOf(row.file, id)) + " focus");
        EXPECT_GT(LineOf(row.file, id), 0);
        EXPECT_EQ(SourceBeeps(), 0);
    }
    SetWarningBeepHandler(previous);
}

// "Modified Files": a file the user unchecks, or every file after Cancel, keeps its old text; the
// run still succeeds and records its generation information.
TEST_F(GenerationDriverTest, ModifiedFilesAreWrittenAsTheCheckListSays) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string lamp = Code(m_lamp->GetDeviceName() + ".c");
    const std::string tally = Code(m_tally->GetDeviceName() + ".c");
    TScriptedCheckList dialog;
    SetCheckListDialog(&dialog);
    m_project->Status().ReviewCodeGenChanges = true;
    struct TRow {
        const char* name;
        bool cancel;
        bool tallyWritten;
    };
    int take = 0;
    for (const TRow& row : {TRow{"uncheck_lamp", false, true}, TRow{"cancel", true, false}}) {
        SCOPED_TRACE(row.name);
        const std::string lampBefore = ReadFileBytes(lamp);
        const std::string tallyBefore = ReadFileBytes(tally);
        ++take;
        m_folder.Write("Install/Drivers/NoticeLamp.src",
                       "%IMPLEMENTATION\n/* lamp " + std::to_string(take) + " */\n");
        m_folder.Write("Install/Drivers/PulseTally.src",
                       "%IMPLEMENTATION\n/* tally " + std::to_string(take) + " */\n");
        dialog.cancel = row.cancel;
        dialog.uncheck = {"CODE/" + m_lamp->GetDeviceName() + ".c"};
        dialog.captions.clear();
        const TFileStamp info = StampOf(m_project->GenerationInfoFileName());
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_EQ(dialog.captions, std::vector<std::string>{"Modified Files"});
        EXPECT_EQ(ReadFileBytes(lamp), lampBefore);
        EXPECT_EQ(ReadFileBytes(tally) != tallyBefore, row.tallyWritten);
        EXPECT_NE(StampOf(m_project->GenerationInfoFileName()), info);
    }
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// A compiler with a project file of its own, merged by file lines and renamed with the project.
class CompilerProjectFileTest : public GenerationDriverTest {
protected:
    CompilerProjectFileTest()
        : GenerationDriverTest(false, "ProjectExt=prj\nUpdateProjectFile=YES\n"
                                      "ProjectFileSyntax=File=#P#\n"
                                      "ProjectRenameProjectSyntax=Name=#M#\n") {}
};

// A renamed project's compiler project file is read from the old name: the project-name line
// follows the new name, the file lines are the generated ones, the user's own lines stay, and a
// ".bup" copy of the old text lies beside the old file.
TEST_F(CompilerProjectFileTest, ARenamedProjectCarriesItsCompilerProjectFile) {
    m_folder.Write("Install/Drivers/Main.src",
                   "%IMPLEMENTATION\nint main(void);\n%PROJECT\nName=%'ModuleName'\n"
                   "File=%'ModuleName'.c\n");
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string old = m_folder.File("My Project/Blinky.prj");
    ASSERT_EQ(ReadFileBytes(old), "Name=Blinky\nFile=Blinky.c\n");
    const std::string edited = "Name=Blinky\nFile=Blinky.c\nOption=mine\n";
    WriteFileAtomic(old, edited);
    m_project->SetFileName(m_folder.File("My Project/Counter.ks"));
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    EXPECT_EQ(ReadFileBytes(m_folder.File("My Project/Counter.prj")),
              "Name=Counter\nFile=Counter.c\nOption=mine\n");
    EXPECT_EQ(ReadFileBytes(old + ".bup"), edited);
    EXPECT_TRUE(
        SamePath(m_project->Status().ExternalProjectFile, m_folder.File("My Project/Counter.prj")));
}

// A compiler whose project file is rewritten (not merged) from the generated lines.
class RewrittenCompilerProjectFileTest : public GenerationDriverTest {
protected:
    RewrittenCompilerProjectFileTest() : GenerationDriverTest(false, "ProjectExt=prj\n") {}
};

// The compiler project file holds the lines of the modules and of the project information
// together, written once a committed run: the user's file before the first generation is kept
// as ".undo", and a run with errors leaves the file as it is.
TEST_F(RewrittenCompilerProjectFileTest, TheFileIsWrittenOnceWithBothListsAndItsUndoCopy) {
    m_folder.Write("Install/Drivers/Main.src",
                   "%IMPLEMENTATION\nint main(void);\n%PROJECT\nFile=%'ModuleName'.c\n");
    m_folder.Write("Install/Drivers/_KS_ProjectInfo.src",
                   "%IMPLEMENTATION\ninformation\n%PROJECT\nInfo=%'ModuleName'\n");
    const std::string file = m_folder.File("My Project/Blinky.prj");
    m_folder.Write("My Project/Blinky.prj", "the user's own\n");
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "with_undo" : "without_undo");
        m_project->Status().UndoCodeGeneration = undo;
        const std::string before = ReadFileBytes(file);
        ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
        EXPECT_EQ(ReadFileBytes(file), "File=Blinky.c\nInfo=ProjectInformation\n");
        EXPECT_EQ(FileExists(file + ".undo"), undo);
        if (undo) {
            EXPECT_EQ(ReadFileBytes(file + ".undo"), before);
        }
    }
    // A run with errors replaces no module the file names, and not the file either.
    m_folder.Write("My Project/Blinky.prj", "the user's own\n");
    m_folder.Write("Install/Drivers/NoticeLamp.src", "%INTERFACE\n%error Broken lamp\n");
    EXPECT_FALSE(Generate());
    EXPECT_EQ(ReadFileBytes(file), "the user's own\n");
}

// A project without signals still gets its signal list, saying so above two empty tables.
TEST_F(GenerationDriverTest, AProjectWithoutSignalsGetsASignalList) {
    ASSERT_TRUE(Generate()) << ::testing::PrintToString(Complaints());
    const std::string file = m_project->Status().GenerationInfo.SignalListFile;
    ASSERT_FALSE(file.empty());
    const std::string text = ReadFileBytes(file);
    EXPECT_NE(text.find("\nThere is no signal defined in this project.\n"), std::string::npos)
        << text;
    const std::string rule(65, '-');
    EXPECT_NE(text.find(" SIGNAL NAME     =>  PIN NAME\n" + rule + "\n" + std::string(65, '=')),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" PIN NAME        =>  SIGNAL NAME\n" + rule + "\n" + std::string(65, '=')),
              std::string::npos)
        << text;
}

} // namespace
} // namespace ds
