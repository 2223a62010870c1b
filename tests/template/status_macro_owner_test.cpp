/*
 * Checks the status record as the surroundings of its own macro processor: messages, number
 * formats, compiler texts, folders, temporary files, cancelling and beeps. NewStatusRecord sets up
 * record, owner and processor together. The tests then change fields of the record, such as
 * Compiler or ProjectDir, and expect the next call through the owner to follow them. Templates run
 * through ProcessDriverFile, and the results are read from the destination lines, the extra files
 * or the error report. Compiler descriptions and line sinks are only lent to the record, so each
 * test takes them back before they end.
 */
#include "template/status_macro_owner.h"

#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/warning_beep.h"
#include "platform/file_system.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"
#include "template/compiler_desc.h"
#include "template/i_template_host.h"
#include "template/macro_processor.h"
#include "template/macro_records.h"
#include "template/text_lines.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(StatusMacroOwner, RecordOwnsProcessorThatReportsIntoItsList) {
    const auto sts = NewStatusRecord();
    ASSERT_NE(sts->MacroProcessor, nullptr);
    // The processor must hold the very owner that the record holds, or its messages would miss the
    // record's error report.
    EXPECT_EQ(&sts->MacroProcessor->Owner(), sts->MacroOwner.get());
    sts->MacroOwner->AddGroupMessage(0x01, "Template", "broken");
    EXPECT_EQ(sts->ErrorReport().ErrorCount(), 1);
}

TEST(StatusMacroOwner, MessageClassFollowsTheRunningScript) {
    const auto sts = NewStatusRecord();
    struct Row {
        const char* name;
        std::uint8_t phase;
        int messageClass;
    };
    // Of these phases only 1 and 4 have a class other than 0. The class is worked out from the
    // field at each call, so one record can serve all rows.
    const Row rows[] = {{"none", 0, 0},        {"change_script", 1, 1}, {"test_run", 2, 0},
                        {"second_test", 3, 0}, {"cached_run", 4, 4},    {"output", 5, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sts->RunningChangeScript = row.phase;
        EXPECT_EQ(sts->MacroOwner->BeanMessageClass(), row.messageClass);
    }
}

TEST(StatusMacroOwner, NumberFormatOptionsAndCompilerTexts) {
    const auto sts = NewStatusRecord();
    const TStatusMacroOwner& owner = *sts->MacroOwner;
    // Options count from 1. Both 0 and 5 lie outside the four formats and answer 0 instead of
    // failing.
    EXPECT_EQ(owner.NumberFormatOption(1), 1);
    EXPECT_EQ(owner.NumberFormatOption(3), 2);
    EXPECT_EQ(owner.NumberFormatOption(0), 0);
    EXPECT_EQ(owner.NumberFormatOption(5), 0);
    TCompilerDesc desc;
    desc.CommentLine = "//";
    sts->Compiler = &desc;
    EXPECT_EQ(owner.CompilerText(TCompilerText::CommentLine), std::optional<std::string>("//"));
    // Without a compiler there is no text at all, which is not the same as an empty one.
    sts->Compiler = nullptr;
    EXPECT_EQ(owner.CompilerText(TCompilerText::CommentLine), std::nullopt);
}

// The shipped descriptions leave the texts they do not need at "no"; numbers in templates must
// come out in the compiler's notation without that marker.
TEST(StatusMacroOwner, NumbersInTemplatesFollowTheShippedDescriptions) {
    // The roots must be in place before the descriptions are loaded through DataFiles().
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    TCompilerDescriptions descriptions;
    descriptions.Load(DataFiles());
    const auto sts = NewStatusRecord();
    sts->NumberFormats = {1, 0, 2, 1}; // %#aa hexadecimal, %#a decimal, %#ab binary, %#h hex
    struct Row {
        std::string name;
        std::string compiler;
        std::string line;
        std::string text;
    };
    // The same 255 takes its prefix from the compiler, $ or 0x, and its width from the macro: %#aa
    // pads to four digits and %#h does not. The value -1 comes out as 64-bit two's complement,
    // sixteen F digits.
    const std::vector<Row> rows = {
        {"asm_hex", "TinyAsm", "%#aa255", "$00FF"},
        {"asm_decimal", "TinyAsm", "%#a255", "255"},
        {"asm_binary", "TinyAsm", "%#ab5", "%101"},
        {"high_hex", "TinyAsm", "%#h255", "$FF"},
        {"c_asm_hex", "GnuArmC", "%#aa255", "0x00FF"},
        {"c_high_hex", "GnuArmC", "%#h-1", "0xFFFFFFFFFFFFFFFF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sts->Compiler = descriptions.FindByName(row.compiler);
        ASSERT_NE(sts->Compiler, nullptr);
        std::string text = row.line;
        sts->MacroProcessor->ExpandMacros(text);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(sts->ErrorReport().ErrorCount(), 0);
    }
    sts->Compiler = nullptr;
}

TEST(StatusMacroOwner, TemporaryFilesGoWithTheRecord) {
    test::TTestFolder folder;
    std::string written;
    {
        // The record ends with this block while the test folder still exists, so a missing file
        // afterwards is the record's doing and not the folder's.
        const auto sts = NewStatusRecord();
        sts->ProjectDir = folder.Path() + "/";
        const auto name = sts->MacroOwner->SaveToTempFile({"line 1", "line 2"}, "Extra");
        ASSERT_TRUE(name.has_value());
        written = *name;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the path begins with the folder.
        EXPECT_EQ(written.rfind(folder.Path(), 0), 0u) << written;
        EXPECT_EQ(ReadFileBytes(written), "line 1\nline 2\n");
    }
    EXPECT_FALSE(FileExists(written));
}

// The record's cancel, set while a line is written (as the Code Generation window's Cancel is
// while it shows the line count), stops the run after that line, in a loop's body as elsewhere.
TEST(StatusMacroOwner, CancelOfTheRecordStopsTheRunAfterTheLine) {
    // Sets the record's cancel flag as soon as the run reports the chosen line, and ignores the
    // total.
    class TCancelAtLine final : public IGeneratedLineSink {
    public:
        TCancelAtLine(TKS_Sts& sts, std::int64_t at) : m_sts(sts), m_at(at) {}
        void SetCurrentLine(std::int64_t line) override {
            if (line == m_at) {
                m_sts.TemplateRun.CancelRequested = true;
            }
        }
        void SetTotalLines(std::int64_t) override {}

    private:
        TKS_Sts& m_sts;
        std::int64_t m_at;
    };
    const std::vector<std::string> lines = {"first", "%for i from [1..5]", "<%i>", "{", "%endfor",
                                            "last"};
    // The output of a run that is not cancelled: five passes of two lines, with one line before
    // and one after, make 12.
    const std::vector<std::string> all = {"first", "<1>", "{", "<2>", "{", "<3>",
                                          "{",     "<4>", "{", "<5>", "{", "last"};
    // The numbers count output lines, not template lines: 1 lies before the loop, 2 is its first
    // line, 6 falls in the third pass, 11 is the loop's last line and 12 the end of the run.
    for (const std::int64_t at : {1, 2, 6, 11, 12}) {
        SCOPED_TRACE(at);
        const auto sts = NewStatusRecord();
        TCancelAtLine sink(*sts, at);
        sts->MacroOwner->SetLineSink(&sink);
        TTextLines destination;
        TMacroProcParam param;
        param.sourceName = "Test.drv";
        param.sourceLines = &lines;
        param.destination = &destination;
        sts->MacroProcessor->ProcessDriverFile(param);
        EXPECT_EQ(destination, TTextLines(all.begin(), all.begin() + at));
        // The sink is declared after the record and is destroyed first, so it is detached here.
        sts->MacroOwner->SetLineSink(nullptr);
    }
}

// A status record whose project lies in a test folder, run through the record's own processor.
class StatusTemplateHost : public ::testing::Test {
protected:
    StatusTemplateHost() {
        // The empty file is there only so that both folders exist.
        project.Write("Code/Drivers/keep.txt", "");
        sts->ProjectDir = project.Path() + "/";
        sts->DriversDir = "DRIVERS\\"; // settings name folders in any letter case
        param.extraFiles = &extraFiles;
    }
    TTextLines Run(const std::vector<std::string>& lines) {
        TTextLines destination;
        // The parameters live in the fixture, so a mode set by a test holds for its later runs,
        // while source and destination are set afresh on each run.
        param.sourceName = "Test.drv";
        param.sourceLines = &lines;
        param.destination = &destination;
        sts->MacroProcessor->ProcessDriverFile(param);
        return destination;
    }
    ITemplateHost& Host() { return TemplateHost(*sts->MacroOwner); }

    test::TTestFolder project;
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
    TMacroProcParam param;
    std::vector<TExtraFileEntry> extraFiles;
};

TEST_F(StatusTemplateHost, FoldersComeFromTheProjectSettings) {
    // The host is the owner object itself, seen through its other interface.
    ASSERT_EQ(&Host(), static_cast<ITemplateHost*>(sts->MacroOwner.get()));
    EXPECT_EQ(Host().CodeDir(), project.File("Code") + "/");
    EXPECT_EQ(Host().DriversDir(), project.File("Code/Drivers") + "/");
    EXPECT_TRUE(Host().UserModuleDirs().empty());

    // A %FILE target named in the code folder is written there.
    (void)Run({"%FILE Code\\Extra.c", "int extra;"});
    EXPECT_EQ(ReadFileBytes(JoinPath(Host().CodeDir(), "Extra.c")), "int extra;\n");
    // User modules are placed in the code folder.
    sts->MacroProcessor->SetUserModulesAllowed(true);
    param.extraFileMode = 3;
    (void)Run({"%USER_MODULE User.c", "void User(void) {}"});
    // The module is checked through its entry in extraFiles and is not read back from disk.
    ASSERT_EQ(extraFiles.size(), 1u);
    EXPECT_EQ(extraFiles[0].name, JoinPath(Host().CodeDir(), "User.c"));

    struct Row {
        const char* name;
        std::string projectDir, codeDir, driversDir, expectedCode, expectedDrivers;
    };
    // Each folder is resolved inside the one before it, and an empty setting means that folder
    // itself. A path that is absolute or climbs out gives an empty answer, and an empty code
    // folder leaves the drivers folder empty too. In the last row only the drivers setting climbs
    // out, so the code folder stands.
    const Row rows[] = {
        {"no_project", "", "CODE\\", "", "", ""},
        {"code_in_project_folder", project.Path(), "", "", project.Path() + "/",
         project.Path() + "/"},
        {"code_leaves_project", project.Path(), "..\\Elsewhere\\", "", "", ""},
        {"code_absolute", project.Path(), "/tmp/", "", "", ""},
        {"drivers_leave_code", project.Path(), "Code\\", "..\\..\\x", project.File("Code") + "/",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sts->ProjectDir = row.projectDir;
        sts->CodeDir = row.codeDir;
        sts->DriversDir = row.driversDir;
        EXPECT_EQ(Host().CodeDir(), row.expectedCode);
        EXPECT_EQ(Host().DriversDir(), row.expectedDrivers);
    }
}

TEST_F(StatusTemplateHost, AppendedLinesWrapAtTheCompilersLength) {
    std::string list;
    // Forty items with their separators make 308 characters, which needs several lines at either
    // width.
    for (int i = 0; i < 40; ++i) {
        list += (i > 0 ? ", " : "") + std::string("Item") + std::to_string(i);
    }
    const std::vector<std::string> tpl = {"uint8_t table[] = {", "%+#\"    \"\" \"" + list + "};"};
    const auto longest = [](const TTextLines& lines) {
        std::size_t n = 0;
        for (const std::string& l : lines) {
            n = std::max(n, l.size());
        }
        return n;
    };
    // The length used while no compiler is set.
    EXPECT_EQ(Host().MaxOutputLineLen(), 80);
    const TTextLines narrow = Run(tpl);
    EXPECT_LE(longest(narrow), 80u);
    // The lower bound shows that lines are filled before they wrap and not broken after every
    // item.
    EXPECT_GT(longest(narrow), 70u);
    EXPECT_EQ(Host().CompilerFileExt(1), "");

    auto desc = ReadCompilerDescription(
        "Wide.cmplr", "Wide",
        SplitTextLines("[Wide]\n[Options]\nCodeExt=c\nHeaderExt=h\nMaxOutputLineLen=120\n"));
    ASSERT_TRUE(desc);
    sts->Compiler = &*desc;
    EXPECT_EQ(Host().MaxOutputLineLen(), 120);
    // Number 1 gives CodeExt and 0 gives HeaderExt; 12 yields an empty text, as 1 did without a
    // compiler.
    EXPECT_EQ(Host().CompilerFileExt(1), "c");
    EXPECT_EQ(Host().CompilerFileExt(0), "h");
    EXPECT_EQ(Host().CompilerFileExt(12), "");
    const TTextLines wide = Run(tpl);
    EXPECT_LE(longest(wide), 120u);
    EXPECT_GT(longest(wide), 80u);
    EXPECT_LT(wide.size(), narrow.size());
    // The description is local to the test, while the record lives on in the fixture until after
    // the body.
    sts->Compiler = nullptr;
}

int& StatusHostBeeps() {
    // Static because the handler is a plain function with no object to count in; a test has to set
    // it to zero before use.
    static int beeps = 0;
    return beeps;
}

void CountStatusHostBeep() {
    ++StatusHostBeeps();
}

// A run without a project sounds the program's warning beep too, only noted while suppressed.
TEST_F(StatusTemplateHost, BeepIsOnlyNotedWhileSuppressed) {
    // Remembered so that the handler in place before the test can be put back at its end.
    const TWarningBeepHandler previous = CurrentWarningBeepHandler();
    SetWarningBeepHandler(&CountStatusHostBeep);
    StatusHostBeeps() = 0;
    (void)Run({"%errorBeep"});
    EXPECT_EQ(StatusHostBeeps(), 1);
    EXPECT_FALSE(sts->BeepPending);
    // While the count is above zero the handler is not called: the number of beeps stays at 1 and
    // BeepPending keeps the note.
    sts->NoBeepCount = 1;
    (void)Run({"%errorBeep"});
    EXPECT_EQ(StatusHostBeeps(), 1);
    EXPECT_TRUE(sts->BeepPending);
    SetWarningBeepHandler(previous);
}

TEST_F(StatusTemplateHost, DataRootsUserRootFirst) {
    test::TTestFolder roots;
    roots.Write("Install/keep.txt", "");
    InitDataRoots({roots.File("Install"), "", roots.File("Home")});
    EXPECT_EQ(Host().InstallRoot(), roots.File("Install") + "/");
    // The order matters: the user's root is listed ahead of the installation.
    EXPECT_EQ(Host().DataRoots(),
              (std::vector<std::string>{UserDataRoot(), roots.File("Install") + "/"}));
    DoneDataRoots();
    // The project operations answer as without a project.
    EXPECT_EQ(Host().ComponentName(nullptr), "");
    EXPECT_EQ(Host().AddBean("Timer"), nullptr);
    EXPECT_EQ(Host().GetItemAttribute(*sts->MacroProcessor, "a", "b"), std::nullopt);
}

} // namespace
} // namespace ds
