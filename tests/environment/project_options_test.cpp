/*
 * Tests how project options are written, read back and checked, how folder texts become real
 * folders, and how identifiers are validated. A read starts at the cursor, fills the status record
 * and the separate counters, and returns true when the code folder cannot be used. EnsureDirectory
 * and StoredFolderPath resolve the stored texts, and the tests hold the option reader and the
 * last-generation reader to the same resolution. Choices out of range end up in the record's error
 * list, from which the tests take the exact wording.
 */
#include "environment/project_options.h"

#include "environment/env_test_support.h"
#include "environment/generation_info.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "foundation/strings_storage.h"
#include "platform/file_system.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "template/compiler_desc.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

class ProjectOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash matters, because the tests form expected paths by plain concatenation
        // with this folder.
        sts->ProjectDir = folder.File("My Project") + "/";
        MakeDirectories(sts->ProjectDir);
        // The identifier table probes the first and the last keyword. With the limits below,
        // "Identifier" (10 characters) exceeds 8 and "Module7" (7 characters) exceeds 6.
        compiler.KeyWord = {"auto", "int", "while"};
        compiler.IdentifierType = TIdentifierType::CharsNums;
        compiler.IdentifierMaxLen = 8;
        compiler.FileNameMaxLen = 6;
    }
    test::TTestFolder folder;
    test::TEnvironmentScope scope;
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
    TCompilerDesc compiler;
    TProjectCounters counters;
};

TEST_F(ProjectOptionsTest, WritesTheFieldsInOrderAndReadsThemBack) {
    sts->CodeDir = "Code\\";
    sts->DriversDir = "Drv\\";
    sts->OverwriteEvents = 2;
    sts->Frozen = true;
    // Larger than 2147483647, so the value survives the round trip only if the counter stays
    // unsigned throughout.
    counters.ProjectCompNumb = 4000000000u;
    TLines lines;
    WriteProjectOptions(lines, *sts, counters);
    // The whole text is compared, so order and spelling of the fields are fixed. Fields this test
    // does not set show what a new record holds, such as %TEMP% for the temporary folder.
    const TLines expected = {"",
                             "[Options]",
                             "EventsDirectory=Code\\",
                             "DestinationSubDir=Drv\\",
                             "DocumentationDir=DOC\\",
                             "CompiledFilesSubDir=",
                             "FPGAsubdirectory=",
                             "TemporaryDir=%TEMP%",
                             "OverwriteEvents=2",
                             "GenerateISRs=No",
                             "OverwriteBeanDrv=0",
                             "ReviewCodeGenChanges=No",
                             "UseExistingModules=No",
                             "RenamePeripheries=Yes",
                             "Autodependency=Yes",
                             "ProjectCompNumb=4000000000",
                             "DelUnusedPreviouslyGenFiles=Yes",
                             "GeneratedCodeFrozen=Yes"};
    EXPECT_EQ(lines, expected);

    auto back = NewStatusRecord();
    back->ProjectDir = sts->ProjectDir;
    TProjectCounters readCounters;
    int cursor = 2;
    EXPECT_FALSE(ReadProjectOptions(lines, cursor, true, *back, false, readCounters));
    EXPECT_EQ(back->CodeDir, "Code\\");
    EXPECT_EQ(back->EventsDirAbs, sts->ProjectDir + "Code/");
    EXPECT_EQ(back->DriversDirAbs, sts->ProjectDir + "Code/Drv/");
    EXPECT_TRUE(DirectoryExists(back->DriversDirAbs));
    // An empty binary folder text resolves to the code folder, not to the project folder.
    EXPECT_EQ(back->BinaryDirAbs, back->EventsDirAbs);
    EXPECT_EQ(back->OverwriteEvents, 2);
    EXPECT_TRUE(back->Frozen);
    EXPECT_EQ(readCounters.ProjectCompNumb, 4000000000u);
    // The reader has consumed the fields and stands just past the last line.
    EXPECT_EQ(cursor, static_cast<int>(lines.size()));

    TStringsStorage storage(1);
    WriteProjectOptionsToStorage(storage, *sts, counters);
    // Reading starts at the current position, so the storage is rewound and moved to its section
    // first.
    storage.SetPosition(0);
    ASSERT_TRUE(storage.FindSection("Options"));
    auto fromStorage = NewStatusRecord();
    fromStorage->ProjectDir = sts->ProjectDir;
    EXPECT_FALSE(ReadProjectOptionsFromStorage(storage, false, false, *fromStorage, readCounters));
    EXPECT_EQ(fromStorage->DriversDir, "Drv\\");
}

TEST_F(ProjectOptionsTest, MissingFieldsTakeTheirDefaults) {
    const TLines lines = {"[Options]", "ProjectCompNumb=7"};
    int cursor = 1;
    EXPECT_FALSE(ReadProjectOptions(lines, cursor, false, *sts, false, counters));
    // A missing EventsDirectory puts the project folder itself into CodeDir, not an empty text.
    EXPECT_EQ(sts->CodeDir, sts->ProjectDir);
    EXPECT_EQ(sts->EventsDirAbs, sts->ProjectDir);
    EXPECT_EQ(counters.ProjectCompNumb, 7u);
    // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit counter can hold. It
    // must throw and not wrap to 0.
    const TLines tooBig = {"ProjectCompNumb=4294967296"};
    cursor = 0;
    EXPECT_THROW((void)ReadProjectOptions(tooBig, cursor, false, *sts, false, counters),
                 std::runtime_error);
}

// Flattens the error list to text. The project file comes first and its messages follow, indented,
// so index 1 is the first warning.
std::vector<std::string> Reported(const TKS_Sts& status) {
    std::vector<std::string> lines;
    (void)status.ErrorAdapter->List().CopyLines(lines);
    return lines;
}

// A numbered choice without a meaning is reported and the option keeps its value, rather than
// being cut to a byte and turning into another choice.
TEST_F(ProjectOptionsTest, ChoicesOutOfRangeAreReportedAndKeepTheirValue) {
    struct Row {
        std::string name;
        std::string value;
        int expected;
        bool reported;
    };
    // OverwriteEvents accepts 0 to 3, and 3 is what a new record holds. 258 cut to a byte would be
    // 2, a valid choice, so the check must come before any narrowing. For the value 3 the result
    // alone proves nothing; the absent warning shows that it was accepted.
    const std::vector<Row> rows = {
        {"wraps_to_always_overwrite", "258", 3, true},
        {"one_past_smart_update", "4", 3, true},
        {"negative", "-1", 3, true},
        {"do_not_change", "0", 0, false},
        {"smart_update", "3", 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto record = NewStatusRecord();
        record->ProjectDir = sts->ProjectDir;
        const TLines lines = {"OverwriteEvents=" + row.value};
        int cursor = 0;
        (void)ReadProjectOptions(lines, cursor, false, *record, false, counters);
        EXPECT_EQ(record->OverwriteEvents, row.expected);
        EXPECT_EQ(record->ErrorReport().WarningCount(), row.reported ? 1 : 0);
    }

    // The name is needed because the report is headed by the project file, built from folder, name
    // and ".ks".
    sts->ProjectName = "Blink";
    const TLines lines = {"GenerateISRs=Yes", "OverwriteBeanDrv=3"};
    int cursor = 0;
    (void)ReadProjectOptions(lines, cursor, false, *sts, false, counters);
    EXPECT_EQ(sts->OverwriteBeanDrv, 0);
    // Line numbers count from 1: OverwriteBeanDrv is the second line, at index 1.
    EXPECT_EQ(Reported(*sts), (std::vector<std::string>{
                                  "+" + sts->ProjectDir + "Blink.ks",
                                  "  +Warning: at line 2: OverwriteBeanDrv=3 is out of range 0..2; "
                                  "the value 0 is kept"}));

    // The settings form has no lines to name.
    TLines stored = lines;
    TStringsStorage storage(0);
    storage.AttachLines(stored);
    auto fromStorage = NewStatusRecord();
    fromStorage->ProjectDir = sts->ProjectDir;
    fromStorage->ProjectName = "Blink";
    // Set to 1, unlike the 0 of a new record, to show that the existing value is kept and not
    // reset to a default.
    fromStorage->OverwriteBeanDrv = 1;
    (void)ReadProjectOptionsFromStorage(storage, false, false, *fromStorage, counters);
    EXPECT_EQ(fromStorage->OverwriteBeanDrv, 1);
    EXPECT_EQ(Reported(*fromStorage)[1],
              "  +Warning: OverwriteBeanDrv=3 is out of range 0..2; the value 1 is kept");
}

TEST_F(ProjectOptionsTest, EnsureDirectoryCases) {
    const std::string base = sts->ProjectDir;
    MakeDirectories(base + "Existing");
    struct Row {
        std::string name;
        std::string option;
        bool create;
        bool ask;
        int answer;
        // The return value of EnsureDirectory: true when the user refused to have the folder made.
        // The option text and the resolved part are then empty.
        bool declined;
        std::string absolute; // relative to base; "=" + path for an absolute one
        std::string optionAfter;
        int questions;
    };
    // The option text gains a trailing backslash but keeps its spelling, while the absolute path
    // takes the case found on disk: "EXISTING\" resolves to Existing/. A folder outside the
    // project is asked about even when asking is off. An unset variable leaves its text alone and
    // resolves to the base. Rows share one disk: "New\" is used twice, which works because neither
    // of those rows makes it.
    const std::vector<Row> rows = {
        {"empty", "", true, true, ModalYes, false, "", "", 0},
        {"existing", "Existing", true, true, ModalYes, false, "Existing/", "Existing\\", 0},
        {"existing_other_case", "EXISTING\\", true, true, ModalYes, false, "Existing/",
         "EXISTING\\", 0},
        {"missing_no_create", "New\\", false, true, ModalYes, false, "New/", "New\\", 0},
        {"missing_declined", "New\\", true, true, ModalNo, true, "", "", 1},
        {"missing_created", "Made\\", true, true, ModalYes, false, "Made/", "Made\\", 1},
        {"missing_quiet", "Quiet\\Deep", true, false, ModalNo, false, "Quiet/Deep/",
         "Quiet\\Deep\\", 0},
        {"outside_asks_anyway", "..\\Outside\\", true, false, ModalNo, true, "", "", 1},
        {"unset_variable", "%DS_SURELY_UNSET_VARIABLE%", true, true, ModalYes, false, "",
         "%DS_SURELY_UNSET_VARIABLE%", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new responder for each row supplies that row's answer and starts the count of
        // questions at zero.
        test::TRecordingResponder responder(row.answer);
        std::string option = row.option;
        std::string absolute;
        EXPECT_EQ(EnsureDirectory(base, option, row.create, absolute, row.ask), row.declined);
        EXPECT_EQ(absolute, base + row.absolute);
        EXPECT_EQ(option, row.optionAfter);
        EXPECT_EQ(static_cast<int>(responder.texts.size()), row.questions);
    }
    // The quiet case makes both levels, Quiet and Deep. The refused folder beside the project must
    // not appear.
    EXPECT_TRUE(DirectoryExists(base + "Quiet/Deep"));
    EXPECT_FALSE(DirectoryExists(folder.File("Outside")));
}

// A stored folder text names one folder whoever reads it: the options of the project, the
// record of the last generation, and the shared resolution itself. A reader of the record
// falls back on its base when the folder is missing; the options name the folder to be made.
TEST_F(ProjectOptionsTest, AStoredFolderNamesOneFolderForEveryReader) {
    const std::string base = sts->ProjectDir;
    const std::string beside = folder.File("Shared");
    for (const char* made : {"Code", "Out"}) {
        MakeDirectories(base + made);
    }
    MakeDirectories(beside);
    struct Row {
        std::string name;
        std::string text;
        std::optional<std::string> folder; // nullopt: names no folder here
    };
    // Parent steps are resolved on the text, so "Missing\..\OUT\" reaches Out though Missing does
    // not exist. A trailing blank belongs to the name: "Out " is another folder than Out and is
    // not there.
    const std::vector<Row> rows = {
        {"plain", "Out\\", base + "Out"},
        {"other_case_no_separator", "OUT", base + "Out"},
        {"inner_parent_step", "CODE\\..\\OUT\\", base + "Out"},
        {"inner_parent_step_past_a_missing_folder", "Missing\\..\\OUT\\", base + "Out"},
        {"leading_parent_step", "..\\Shared\\", beside},
        {"leading_current_step", ".\\Out\\", base + "Out"},
        {"native_separators", "Code/../Out/", base + "Out"},
        {"trailing_blank", "Out ", base + "Out "},
        {"absolute", beside + "/", beside},
        {"missing", "Missing\\", base + "Missing"},
        {"drive_letter", "C:\\Out\\", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StoredFolderPath(base, row.text), row.folder);
        // Decides what the last-generation reader should give: the folder itself if it is there,
        // otherwise the base.
        const bool exists = row.folder && DirectoryExists(*row.folder);

        std::string option = row.text;
        std::string absolute;
        if (row.folder) {
            // Creating and asking are both off, so the check makes nothing and the value of exists
            // stays true for the readers below.
            EXPECT_FALSE(EnsureDirectory(base, option, false, absolute, false));
            EXPECT_EQ(absolute, *row.folder + "/");
        } else {
            // The direct call throws for a text that names no folder. ReadProjectOptions reports
            // the same case by returning true and leaves the code folder at the base.
            EXPECT_THROW((void)EnsureDirectory(base, option, false, absolute, false),
                         std::runtime_error);
        }

        const TLines options = {"EventsDirectory=" + row.text};
        int cursor = 0;
        auto reader = NewStatusRecord();
        reader->ProjectDir = base;
        EXPECT_EQ(ReadProjectOptions(options, cursor, false, *reader, false, counters),
                  !row.folder);
        EXPECT_EQ(reader->EventsDirAbs, row.folder ? *row.folder + "/" : base);

        const TLines stored = {"DestEventsDirectory=" + row.text};
        cursor = 0;
        TGenerationContents gen;
        ReadGenerationInfo(stored, cursor, *sts, gen);
        // Index 0 holds the events folder, and the same path must reach GenerationInfo in the
        // record.
        EXPECT_EQ(gen.GenAbs[0], exists ? *row.folder + "/" : base);
        EXPECT_EQ(sts->GenerationInfo.LastGenEventsDir, gen.GenAbs[0]);
    }
}

TEST_F(ProjectOptionsTest, TemporaryDirectoryFromTheEnvironment) {
    std::string option = "%TEMP%";
    std::string absolute;
    EXPECT_FALSE(EnsureDirectory(sts->ProjectDir, option, true, absolute, true));
    // TEMP comes first, then TMPDIR, then /tmp. The result ends with one slash whether or not the
    // variable had it.
    const std::string expected = GetEnv("TEMP").value_or(GetEnv("TMPDIR").value_or("/tmp"));
    EXPECT_EQ(absolute, expected.back() == '/' ? expected : expected + "/");
}

TEST_F(ProjectOptionsTest, DeclinedCodeDirectoryMakesTheReadFail) {
    test::TRecordingResponder responder(ModalNo);
    const TLines lines = {"EventsDirectory=Missing\\"};
    int cursor = 0;
    // Here asking is on and the answer is no. The read reports failure, empties the code folder
    // text and falls back on the project folder.
    EXPECT_TRUE(ReadProjectOptions(lines, cursor, true, *sts, true, counters));
    EXPECT_EQ(sts->CodeDir, "");
    EXPECT_EQ(sts->EventsDirAbs, sts->ProjectDir);
    ASSERT_EQ(responder.texts.size(), 1u);
    EXPECT_EQ(responder.texts[0], "Destination directory not found. Do you want to create it? (" +
                                      sts->ProjectDir + "Missing)");
}

TEST_F(ProjectOptionsTest, ProjectWithoutFolderResolvesAndMakesNothing) {
    // A project read before it has a folder (pasted, or held in memory only) must not make its
    // folders in whatever the process's current directory is.
    test::TRecordingResponder responder(ModalYes);
    sts->ProjectDir.clear();
    const TLines lines = {"EventsDirectory=Unresolved Code Folder\\",
                          "DestinationSubDir=Unresolved Drivers\\",
                          "DocumentationDir=Unresolved Doc Folder\\"};
    int cursor = 0;
    // Creating is on and asking is off, so a folder resolved by mistake would be made silently.
    // The texts are still stored and the read succeeds.
    EXPECT_FALSE(ReadProjectOptions(lines, cursor, true, *sts, false, counters));
    EXPECT_EQ(sts->CodeDir, "Unresolved Code Folder\\");
    EXPECT_EQ(sts->EventsDirAbs, "");
    EXPECT_EQ(sts->DriversDirAbs, "");
    EXPECT_EQ(sts->DocDirAbs, "");
    EXPECT_TRUE(responder.texts.empty());
    // AbsolutePath resolves against the process's current directory, the place where a stray
    // folder would turn up.
    EXPECT_FALSE(DirectoryExists(AbsolutePath("Unresolved Code Folder")));
    EXPECT_FALSE(DirectoryExists(AbsolutePath("Unresolved Doc Folder")));
}

TEST_F(ProjectOptionsTest, CheckIdentifierTable) {
    struct Row {
        std::string name;
        bool withCompiler;
        // Selects the checks. Kind 0 is a file name, with reserved names and its own length limit;
        // 1 is a full identifier; 2 skips the length limit; 3 may be empty; 4 may begin with a
        // digit.
        int kind;
        // Some literals below are split after a hex escape because the next letter, a or b, is
        // itself a hex digit and would be taken into the escape.
        std::string text;
        int result;
        std::string message;
    };
    // Result 1 means a keyword and 2 any other refusal. Characters are tested before the leading
    // digit, and the last bad one is reported: in "a_b-c" both "_" and "-" are bad for CharsNums,
    // and "-" is quoted. For the cut sequence "ab\xE2\x82" both bytes count singly, so just \x82
    // is named. Without a compiler kind 1 accepts "1a-b", but kind 2 still tests characters.
    const std::vector<Row> rows = {
        {"empty", true, 1, "", 2, "no identifier defined"},
        {"empty_optional", true, 3, "", 0, ""},
        {"reserved_file", false, 0, "com1", 2, "\"com1\" is OS reserved file name"},
        {"reserved_nul", false, 0, "Nul", 2, "\"Nul\" is OS reserved file name"},
        {"reserved_name_as_identifier", false, 1, "com1", 0, ""},
        {"file_too_long", true, 0, "Module7", 2, "file name too long: \"Module7\""},
        {"identifier_too_long", true, 1, "Identifier", 2, "identifier too long: \"Identifier\""},
        {"no_length_check", true, 2, "Identifier", 0, ""},
        {"first_keyword", true, 1, "auto", 1, "identifier \"auto\" is reserved keyword"},
        {"last_keyword", true, 1, "while", 1, "identifier \"while\" is reserved keyword"},
        {"digit_first", true, 1, "1abc", 2, "incorrect first character: \"1\""},
        {"digit_first_peripheral", true, 4, "1abc", 0, ""},
        {"last_bad_char_reported", true, 1, "a_b-c", 2, "unknown char in identifier: \"-\""},
        {"bad_char_before_digit_test", true, 1, "1a_", 2, "unknown char in identifier: \"_\""},
        {"any_without_compiler", false, 1, "1a-b", 0, ""},
        {"kind2_without_compiler", false, 2, "a-b", 2, "unknown char in identifier: \"-\""},
        // A letter of another alphabet is quoted whole, whatever its length in UTF-8; a byte
        // that is no part of a whole character is quoted alone.
        {"utf8_two_bytes", true, 2,
         "Zeitgeber_\xC3\x9C"
         "bung",
         2, "unknown char in identifier: \"\xC3\x9C\""},
        {"utf8_three_bytes", true, 2, "a\xE2\x82\xAC", 2,
         "unknown char in identifier: \"\xE2\x82\xAC\""},
        {"utf8_four_bytes", true, 2,
         "\xF0\x9F\x98\x80"
         "a",
         2, "unknown char in identifier: \"\xF0\x9F\x98\x80\""},
        {"stray_continuation", true, 2,
         "a\x9C"
         "b",
         2, "unknown char in identifier: \"\x9C\""},
        {"cut_sequence", true, 2, "ab\xE2\x82", 2, "unknown char in identifier: \"\x82\""},
        {"latin1_byte", true, 2,
         "a\xDC"
         "b",
         2, "unknown char in identifier: \"\xDC\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sts->Compiler = row.withCompiler ? &compiler : nullptr;
        // Declared inside the loop, so a message left from an earlier row cannot satisfy a later
        // one.
        std::string message;
        EXPECT_EQ(CheckIdentifier(row.kind, row.text, message, *sts), row.result);
        EXPECT_EQ(message, row.message);
    }
}

TEST_F(ProjectOptionsTest, StoredNumberFormats) {
    const TLines lines = {"A=HEX", "B=hex", "C=BIN"};
    int cursor = 0;
    // The stored word must match in case: "HEX" gives 1, while "hex" gives 0, the same as the
    // missing key D.
    EXPECT_EQ(ReadNumberFormat(lines, cursor, "A"), 1);
    EXPECT_EQ(ReadNumberFormat(lines, cursor, "B"), 0);
    EXPECT_EQ(ReadNumberFormat(lines, cursor, "C"), 2);
    EXPECT_EQ(ReadNumberFormat(lines, cursor, "D"), 0);
}

} // namespace
} // namespace ds
