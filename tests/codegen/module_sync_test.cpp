/*
 * Checks how newly generated C text is merged into module files that the user edits too. The tests
 * go from the parts to the whole: finding a handler by pattern and name, renaming identifiers,
 * merging include lines and embedded blocks, and then complete event modules, untouched modules
 * and the main module. The merges work on lines in memory, and the user's own file is replaced
 * only by a separate commit, which the file tests check by reading the file back. Error messages
 * and questions to the user are recorded, so that their number and wording can be compared.
 */
#include "codegen/module_sync.h"

#include "foundation/i_error_report.h"
#include "foundation/message_box.h"
#include "platform/file_system.h"
#include "template/compiler_desc.h"

#include "support/recording_responder.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Keeps every entry as "flags|group|text".
class TRecordingErrors final : public IErrorReport {
public:
    void AddKindMessage(TMessageKind kind, std::string_view text, IErrorOwner*) override {
        // The kind becomes its flag and the group stays empty, so the messages of all three calls
        // end in one list, in the order they arrive.
        AddGroupMessage(KindFlag(kind), "", text);
    }
    void AddOwnerMessage(TMessageFlags flags, std::string_view text, IErrorOwner*) override {
        // The fixed group "owner" tells these entries from those that come with a group of their
        // own, such as a file name.
        AddGroupMessage(flags, "owner", text);
    }
    void AddGroupMessage(TMessageFlags flags, std::string_view group,
                         std::string_view text) override {
        entries.push_back(std::to_string(flags) + "|" + std::string(group) + "|" +
                          std::string(text));
    }
    // Deleting leaves the entries alone, so a message that was added and later withdrawn still
    // shows up in a test.
    int DeleteMessages(TMessageFlags, std::string_view) override { return StatusNone; }
    int DeleteOwnerMessages(std::string_view, std::string_view, bool, bool, IErrorOwner*) override {
        return StatusNone;
    }
    void RenameGroup(IErrorOwner*, std::string_view, std::string_view) override {}
    void UpdateCounters(bool) override {}
    void EnableDisplay(bool) override {}
    [[nodiscard]] bool DisplayEnabled() const override { return true; }
    // Counts the entries whatever their flags, so a warning or a hint counts as an error here too.
    [[nodiscard]] int ErrorCount() const override { return static_cast<int>(entries.size()); }
    [[nodiscard]] int WarningCount() const override { return 0; }
    [[nodiscard]] int HintCount() const override { return 0; }
    void ReportToolMessage(TToolRunState&) override {}

    std::vector<std::string> entries;
};

// #M# is replaced by the module name and #C# by the name of a handler or an interrupt vector.
// ModuleExt[0] belongs to the header and ModuleExt[1] to the code file, which turns "Events" into
// "Events.c" in the questions.
TCompilerDesc CDesc() {
    TCompilerDesc c;
    c.Include = "#include \"#M#.h\"";
    c.InterfaceModuleBegin = "#ifndef __#M#_H";
    c.ImplementModuleBegin = "/* MODULE #M# */";
    c.ModuleEnd = "/* END #M# */";
    c.EventHeader = "void #C#(void);";
    c.EventCodeDecl = "void #C#(void)";
    c.InterruptImplementSntx = "ISR(#C#)";
    c.InterruptImplementCode = std::vector<std::string>{"ISR(#C#)", "{", "}"};
    c.StringDelimiter = '"';
    c.ModuleExt[0] = "h";
    c.ModuleExt[1] = "c";
    return c;
}

TEST(ModuleSync, FindsHandlersByPatternAndName) {
    const TCompilerDesc c = CDesc();
    const TLines lines = {"/* MODULE Events */", "void TI1_OnTick(int x)", "{", "}",
                          "void Other(void)"};
    // With false the pattern is made from EventCodeDecl, the form without a semicolon that a
    // definition has.
    const std::string code = HandlerPattern(c, false, "");
    EXPECT_EQ(FindHandlerLine(lines, "Events", code, "TI1_OnTick"), 1); // parameters skipped
    EXPECT_EQ(FindHandlerLine(lines, "Events", code, "Other"), 4);
    EXPECT_EQ(FindHandlerLine(lines, "Events", code, "Missing"), -1);
    // An empty name must find nothing; otherwise some unrelated declaration could be taken for the
    // handler.
    EXPECT_EQ(FindHandlerLine(lines, "Events", code, ""), -1);
    // Alternatives are tried left to right.
    EXPECT_EQ(FindHandlerLine(lines, "Events", " int #C# ( ) |||" + code, "Other"), 4);
    // Without the compiler's pattern the event's own declaration serves, without its ";".
    TCompilerDesc bare = c;
    bare.EventCodeDecl.clear();
    // The outer spaces are dropped along with the semicolon, which makes both patterns equal.
    EXPECT_EQ(HandlerPattern(bare, false, "  void #C#(void);  "), HandlerPattern(c, false, ""));
}

// A handler whose body's brace stands on its declaration's line is found, so no second
// definition is inserted; a changed declaration before the brace is offered for replacement and
// the brace and the user's lines stay.
TEST(ModuleSync, FindsAHandlerWithItsBraceOnTheDeclarationLine) {
    const TCompilerDesc c = CDesc();
    const std::string pattern = HandlerPattern(c, false, "");
    const TLines handler = {"void PTmr1_OnInterrupt(void)", "{", "}"};
    struct Row {
        const char* name;
        std::string declaration;
        int answer;
        std::string expected;
        std::size_t questions;
    };
    for (const Row& row : {
             Row{"same_declaration", "void PTmr1_OnInterrupt(void) {", ModalYes,
                 "void PTmr1_OnInterrupt(void) {", 0},
             Row{"whole_body_on_the_line", "void PTmr1_OnInterrupt(void) { user(); }", ModalYes,
                 "void PTmr1_OnInterrupt(void) { user(); }", 0},
             Row{"changed_yes", "void PTmr1_OnInterrupt(int x) {", ModalYes,
                 "void PTmr1_OnInterrupt(void) {", 1},
             Row{"changed_no", "void PTmr1_OnInterrupt(int x) {", ModalNo,
                 "void PTmr1_OnInterrupt(int x) {", 1},
         }) {
        SCOPED_TRACE(row.name);
        // A new responder for each row, so its texts hold the questions of that row alone.
        test::TRecordingResponder responder(row.answer);
        TLines lines = {"/* MODULE Events */", row.declaration, "  user();", "}",
                        "/* END Events */"};
        EXPECT_EQ(FindHandlerLine(lines, "Events", pattern, "PTmr1_OnInterrupt"), 1);
        // Index of the end mark, where a missing handler would go in. MergeHandler moves it when
        // it inserts, so an index still at 4 shows that no second definition was added.
        int insertAt = 4;
        MergeHandler(c, false, true, lines, handler, insertAt, "Events", "PTmr1_OnInterrupt",
                     pattern);
        EXPECT_EQ(lines, (TLines{"/* MODULE Events */", row.expected, "  user();", "}",
                                 "/* END Events */"}));
        EXPECT_EQ(insertAt, 4);
        EXPECT_EQ(responder.texts.size(), row.questions);
    }
    // A call of the handler followed by a brace is no declaration.
    EXPECT_EQ(
        FindHandlerLine({"if (PTmr1_OnInterrupt()) {"}, "Events", pattern, "PTmr1_OnInterrupt"),
        -1);
}

TEST(ModuleSync, OffersAChangedDeclarationForReplacement) {
    const TCompilerDesc c = CDesc();
    const std::string pattern = HandlerPattern(c, false, "");
    const TLines handler = {"void TI1_OnTick(void)", "{", "}"};
    struct Row {
        const char* name;
        int answer;
        std::string expected;
    };
    for (const Row& row : {Row{"yes_replaces", ModalYes, "void TI1_OnTick(void)"},
                           Row{"no_keeps", ModalNo, "void TI1_OnTick(int x)"}}) {
        SCOPED_TRACE(row.name);
        test::TRecordingResponder responder(row.answer);
        TLines lines = {"void TI1_OnTick(int x)", "{", "  user();", "}", "/* END Events */"};
        int insertAt = 4;
        MergeHandler(c, false, true, lines, handler, insertAt, "Events", "TI1_OnTick", pattern);
        ASSERT_EQ(responder.texts.size(), 1U);
        // The question separates its parts with a carriage return alone and shows both
        // declarations, so the user can see what would be lost.
        EXPECT_EQ(responder.texts[0],
                  "Event declaration does not match in the event module Events.c:\r-current: "
                  "void TI1_OnTick(int x)\r-generated: void TI1_OnTick(void)\rDo you want to "
                  "replace the declaration by generated version (recommended)?");
        EXPECT_EQ(lines[0], row.expected);
        EXPECT_EQ(lines[2], "  user();");
        EXPECT_EQ(insertAt, 4);
    }
    // A new handler goes in at the insertion line; without the check nothing is asked.
    test::TRecordingResponder responder(ModalYes);
    TLines lines = {"void A(int x)", "/* END Events */"};
    int insertAt = 1;
    // A exists with other parameters, but the check is off here, so its line stays as the user
    // wrote it.
    MergeHandler(c, false, false, lines, {"void A(void)"}, insertAt, "Events", "A", pattern);
    // TI1_OnTick is not in the text: its 3 lines go in at 1, and insertAt moves to 4, so it points
    // at the end mark again for the next handler.
    MergeHandler(c, false, true, lines, handler, insertAt, "Events", "TI1_OnTick", pattern);
    // A handler without lines inserts nothing and leaves the index at 4.
    MergeHandler(c, false, true, lines, {}, insertAt, "Events", "Empty", pattern);
    EXPECT_EQ(lines,
              (TLines{"void A(int x)", "void TI1_OnTick(void)", "{", "}", "/* END Events */"}));
    EXPECT_EQ(insertAt, 4);
    EXPECT_TRUE(responder.texts.empty());
}

// The first name is the one the user's text still holds, the second the one it is to get; equal
// names mean that the bean itself is not renamed. The number makes the third string differ from
// bean to bean.
TBeanRenames Bean(std::string recordedDevice, std::string device, int number) {
    TBeanRenames bean;
    bean.device = {std::move(recordedDevice), std::move(device),
                   "[{(@BEAN" + std::to_string(number) + "@MT})]"};
    return bean;
}

// As with the beans, the number keeps the third strings apart, and the tests use a different one
// for each event of a set. The last string is the event's own declaration, with #C# for the
// handler name.
void AddEvent(TBeanRenames& bean, std::string recorded, std::string current, int number) {
    bean.events.push_back(
        {{std::move(recorded), std::move(current), "[{(@E0-" + std::to_string(number) + "@MT})]"},
         "void #C#(void);"});
}

TEST(ModuleSync, ExchangesHandlerNamesOfTwoBeans) {
    const TCompilerDesc c = CDesc();
    TRenameSet set;
    set.beans.push_back(Bean("TI1", "TI1", 1));
    // The two events swap their names: TI1_OnA becomes TI1_OnB, and the event below goes the other
    // way. Replacing one name after the other in place would leave both handlers with the same
    // name.
    AddEvent(set.beans.back(), "TI1_OnA", "TI1_OnB", 1);
    set.beans.push_back(Bean("TI2", "Timer2", 2));
    AddEvent(set.beans.back(), "TI1_OnB", "TI1_OnA", 2);
    set.beans.back().items.push_back({"OldId", "NewId", "[{(@I0-2@MT})]"});
    set.lastProjectName = "Old";
    set.projectName = "New";
    TRecordingErrors errors;
    // The input holds only pointers, so the description, the errors and the rename set must
    // outlive it. Renaming here needs no module lists, hence the null.
    const TModuleSyncInput input{&c, &errors, &set, nullptr};
    // An include follows the bean or the project: TI2.h becomes Timer2.h and Old.h becomes New.h.
    // OldId is replaced as an item of the bean, while TI2 stays both in the call TI2_Go and in the
    // string literal, where it is not an identifier of its own.
    TLines lines = {"#include \"TI2.h\"", "#include \"Old.h\"", "void TI1_OnA(void)",
                    "{ TI2_Go(OldId); }", "void TI1_OnB(void)", "{ puts(\"TI2\"); }"};
    EXPECT_TRUE(RenameModuleIdentifiers(input, false, lines, "C:\\Prj\\Code\\Events.c"));
    EXPECT_EQ(lines, (TLines{"#include \"Timer2.h\"", "#include \"New.h\"", "void TI1_OnB(void)",
                             "{ TI2_Go(NewId); }", "void TI1_OnA(void)", "{ puts(\"TI2\"); }"}));
    EXPECT_TRUE(errors.entries.empty());
}

TEST(ModuleSync, KeepsAHandlerWhoseNewNameIsTaken) {
    const TCompilerDesc c = CDesc();
    TRenameSet set;
    set.beans.push_back(Bean("TI1", "TI1", 1));
    // Unlike in the swap above, no other rename frees the new name: TI1_OnUser is a handler that
    // stays where it is.
    AddEvent(set.beans.back(), "TI1_OnA", "TI1_OnUser", 1);
    TRecordingErrors errors;
    const TModuleSyncInput input{&c, &errors, &set, nullptr};
    const TLines original = {"void TI1_OnA(void)", "{}", "void TI1_OnUser(void)", "{}"};
    TLines lines = original;
    RenameModuleIdentifiers(input, false, lines, "Events.c");
    // Renaming anyway would give the C file two functions named TI1_OnUser, so the text is left
    // alone and the error names both handlers.
    EXPECT_EQ(lines, original);
    ASSERT_EQ(errors.entries.size(), 1U);
    EXPECT_EQ(errors.entries[0], "2049|owner|Cannot rename event handler \"TI1_OnA\" in file "
                                 "\"Events.c\", because \"TI1_OnUser\" already exists.");
    // A header is searched with the header's pattern.
    TLines header = {"void TI1_OnA(void);", "void TI1_OnUser(void);"};
    // The declarations end in a semicolon here. The same conflict is found, so the header stays
    // too and a second entry is added.
    RenameModuleIdentifiers(input, true, header, "Events.h");
    EXPECT_EQ(header, (TLines{"void TI1_OnA(void);", "void TI1_OnUser(void);"}));
    EXPECT_EQ(errors.entries.size(), 2U);
}

TEST(ModuleSync, MergesIncludeLines) {
    const TCompilerDesc c = CDesc();
    TModuleLists modules;
    // A module in lastModules but not in runModules has vanished, and its include is removed. One
    // in neither list, such as Mine, is the user's and stays; TI1 is only in runModules and
    // therefore new.
    modules.runModules = {"Cpu", "TI1", "Events"};
    modules.lastModules = {"Cpu", "Gone", "Events"};
    const TLines generated = {"#include \"Cpu.h\"", "#include \"TI1.h\"", "#include \"Events.h\""};
    struct Row {
        const char* name;
        TLines lines;
        TLines expected;
    };
    // New includes follow the generated include met last. In the first row Cpu.h is at 1, so TI1.h
    // and Events.h go to 2 and 3. Without such a line they go below the begin mark, and without
    // that to the top. In the last row Cpu.h is met at 1 and then TI1.h at 0, so Events.h goes in
    // at 1, above Cpu.h.
    const std::vector<Row> rows = {
        {"vanished_removed_user_kept_new_added",
         {"/* MODULE Events */", "#include \"Cpu.h\"", "#include \"Gone.h\"", "#include \"Mine.h\"",
          "int x;"},
         {"/* MODULE Events */", "#include \"Cpu.h\"", "#include \"TI1.h\"",
          "#include \"Events.h\"", "#include \"Mine.h\"", "int x;"}},
        {"no_include_goes_after_module_start",
         {"// top", "#ifndef __Events_H", "int x;"},
         {"// top", "#ifndef __Events_H", "#include \"Cpu.h\"", "#include \"TI1.h\"",
          "#include \"Events.h\"", "int x;"}},
        {"no_module_start_goes_to_top",
         {"int x;"},
         {"#include \"Cpu.h\"", "#include \"TI1.h\"", "#include \"Events.h\"", "int x;"}},
        {"changed_form_replaced",
         {"#include  \"TI1.h\"  ", "#include \"Cpu.h\""},
         // The position follows the last include of the generated text met in the file.
         {"#include \"TI1.h\"", "#include \"Events.h\"", "#include \"Cpu.h\""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TLines lines = row.lines;
        MergeIncludeLines(c, lines, generated, modules, "Events", false);
        EXPECT_EQ(lines, row.expected);
    }
    TLines untouched = rows[0].lines;
    // Without generated includes the merge does nothing at all, and even the include of the
    // vanished module stays.
    MergeIncludeLines(c, untouched, {}, modules, "Events", false);
    EXPECT_EQ(untouched, rows[0].lines);
}

TEST(ModuleSync, UpdatesEmbeddedBlocks) {
    const TLines generated = {"int a;", "int b;", "/*ID1*/", "x = 1;", "/*END*/", "int c;"};
    // The block starts at index 2 of the generated text, between "int b;" and "int c;". These
    // neighbours are the anchors that show where it belongs in a file that does not have it yet.
    TEmbeddedBlock block{"ID1", 2, {"/*ID1*/", "x = 1;", "/*END*/"}, 0, false, ""};
    struct Row {
        const char* name;
        bool replace;
        int anchoring;
        TLines lines;
        int result;
        TLines expected;
    };
    // Result 0 means nothing was changed, 1 that the lines were, and 2 that the anchor is missing.
    // A block already there is rewritten only with replace set, from its first mark through its
    // last, so 4 lines shrink to 3. Anchoring 0 puts a missing block below the line that precedes
    // it in the generated text, and 1 above the line that follows it.
    const std::vector<Row> rows = {
        {"present_without_replace_left_alone",
         false,
         0,
         {"int b;", "/*ID1*/", "user();", "/*END*/"},
         0,
         {"int b;", "/*ID1*/", "user();", "/*END*/"}},
        {"present_unchanged_with_replace",
         true,
         0,
         {"int b;", "/*ID1*/", "x = 1;", "/*END*/", "int c;"},
         0,
         {"int b;", "/*ID1*/", "x = 1;", "/*END*/", "int c;"}},
        {"present_changed_with_replace",
         true,
         0,
         {"int b;", "/*ID1*/", "x = 0;", "y = 0;", "/*END*/", "int c;"},
         1,
         {"int b;", "/*ID1*/", "x = 1;", "/*END*/", "int c;"}},
        {"missing_after_anchor",
         false,
         0,
         {"int a;", "int b;", "user();", "int c;"},
         1,
         {"int a;", "int b;", "/*ID1*/", "x = 1;", "/*END*/", "user();", "int c;"}},
        {"missing_before_anchor",
         false,
         1,
         {"int a;", "int b;", "user();", "int c;"},
         1,
         {"int a;", "int b;", "user();", "/*ID1*/", "x = 1;", "/*END*/", "int c;"}},
        {"anchor_missing", false, 0, {"int a;", "user();"}, 2, {"int a;", "user();"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TRecordingResponder responder;
        TEmbeddedBlock b = block;
        b.replace = row.replace;
        b.anchoring = row.anchoring;
        TLines lines = row.lines;
        EXPECT_EQ(UpdateEmbeddedCode("Main.c", lines, generated, {b}), row.result);
        EXPECT_EQ(lines, row.expected);
        if (row.result == 2) {
            ASSERT_EQ(responder.texts.size(), 1U);
            EXPECT_EQ(responder.texts[0], "Cannot update code \"ID1\" in the module Main.c, "
                                          "because synchronization marks not found. The "
                                          "following line is missing:\rint b;");
        }
    }
    // A block past the generated text is appended; a message comes with an insertion.
    test::TRecordingResponder responder;
    // Index 50 lies beyond the 6 generated lines, so there is no neighbour to look for and the
    // block goes to the end of the file.
    TEmbeddedBlock late{"ID9", 50, {"/*ID9*/"}, 0, false, "Check the new code"};
    TLines lines = {"int a;"};
    EXPECT_EQ(UpdateEmbeddedCode("Main.c", lines, generated, {late}), 1);
    EXPECT_EQ(lines, (TLines{"int a;", "/*ID9*/"}));
    EXPECT_EQ(responder.texts, (std::vector<std::string>{"Check the new code (Main.c)"}));
    // An empty block list gives 2 as well, so the result alone does not tell a caller that an
    // anchor was missing.
    EXPECT_EQ(UpdateEmbeddedCode("Main.c", lines, generated, {}), 2);
}

TEST(ModuleSync, SynchronizesAnEventModuleWithoutEndMark) {
    const test::TTestFolder folder;
    // The file has no end mark, includes a vanished module and holds one handler that the user has
    // filled in.
    folder.Write("Code/Events.c", "/* MODULE Events */\n#include \"Gone.h\"\n"
                                  "void TI1_OnA(void)\n{\n  mine();\n}\n");
    const TCompilerDesc c = CDesc();
    TModuleLists modules;
    modules.runModules = {"Cpu", "Events"};
    modules.lastModules = {"Gone", "Events"};
    TRenameSet set;
    TRecordingErrors errors;
    const TModuleSyncInput input{&c, &errors, &set, &modules};
    TEventModuleParts parts;
    parts.name = "Events";
    parts.generated = {"/* MODULE Events */", "#include \"Cpu.h\"", "/* END Events */"};
    // This handler is in the file with the user's body, so its stub must not be inserted; only the
    // stub of TI1_OnB below is added.
    parts.stubs.push_back({"TI1_OnA", {}, {"void TI1_OnA(void)", "{", "}"}, ""});
    parts.stubs.push_back({"TI1_OnB", {}, {"void TI1_OnB(void)", "{", "}"}, ""});
    // Vector2 is named first here, yet in the merged text Vector1 stands above it.
    parts.isrs = {"Vector2", "Vector1"};
    const std::string file = folder.File("Code/Events.c");
    const TLines lines = SynchronizeModuleFile(input, file, 1, parts);
    // Without an end mark the handlers go in at the end of the text, after 6 lines once Gone.h has
    // given way to Cpu.h; the message names the same 6. The missing mark is reported but not added
    // to the user's text.
    EXPECT_EQ(lines, (TLines{"/* MODULE Events */", "#include \"Cpu.h\"", "void TI1_OnA(void)", "{",
                             "  mine();", "}", "void TI1_OnB(void)", "{", "}", "ISR(Vector1)", "{",
                             "}", "ISR(Vector2)", "{", "}"}));
    ASSERT_EQ(errors.entries.size(), 1U);
    EXPECT_EQ(errors.entries[0], "2049|" + file +
                                     "|at line 6: END of event module not found. The following "
                                     "line marks end of the code \"/* END Events */\"");
    // Synchronizing writes nothing: the text goes through the commit.
    EXPECT_EQ(folder.Read("Code/Events.c"),
              "/* MODULE Events */\n#include \"Gone.h\"\nvoid TI1_OnA(void)\n{\n  mine();\n}\n");
}

TEST(ModuleSync, UntouchedModuleIsWrittenOnlyThroughTheCommit) {
    const test::TTestFolder folder;
    const std::string text = "#include \"Gone.h\"\n#include \"Mine.h\"\nvoid TI1_OnA(void) {}\n";
    folder.Write("Code/Old Events.c", text);
    folder.Write("Code/Plain.c", "int x;\n");
    const TCompilerDesc c = CDesc();
    TModuleLists modules;
    modules.lastModules = {"Gone"};
    TRenameSet set;
    set.beans.push_back(Bean("TI1", "TI1", 1));
    AddEvent(set.beans.back(), "TI1_OnA", "TI1_OnNew", 1);
    TRecordingErrors errors;
    const TModuleSyncInput input{&c, &errors, &set, &modules};

    std::vector<TPendingModuleUpdate> pending;
    // One file needs changes, one has nothing to change and one does not exist. Only the first
    // gives an update; the other two give an empty result and no error.
    for (const char* name : {"Code/Old Events.c", "Code/Plain.c", "Code/Missing.c"}) {
        if (auto update = UpdateUntouchedModule(input, false, true, folder.File(name))) {
            pending.push_back(std::move(*update));
        }
    }
    ASSERT_EQ(pending.size(), 1U);
    // The pending text holds both edits: the include of the vanished module is gone, and the
    // handler is renamed although its body stands on the declaration's line.
    EXPECT_EQ(pending[0].lines, (TLines{"#include \"Mine.h\"", "void TI1_OnNew(void) {}"}));
    // A run that ends with errors never commits: the user's file is as it was.
    EXPECT_EQ(folder.Read("Code/Old Events.c"), text);

    // The result is the number of files written. The former text is kept beside the module with
    // ".undo" added to its name, so the user can go back to it.
    EXPECT_EQ(CommitUntouchedModules(pending, true, errors), 1);
    EXPECT_EQ(folder.Read("Code/Old Events.c"), "#include \"Mine.h\"\nvoid TI1_OnNew(void) {}\n");
    EXPECT_EQ(folder.Read("Code/Old Events.c.undo"), text);
    // Plain.c had no pending update, so the commit must not leave an undo copy of it.
    EXPECT_FALSE(FileExists(folder.File("Code/Plain.c.undo")));
    EXPECT_TRUE(errors.entries.empty());

    // A module that vanished before the commit is not recreated from the pending text.
    std::vector<TPendingModuleUpdate> gone = {{folder.File("Code/Vanished.c"), {"x"}}};
    // The missing file is not counted, and one error entry reports it.
    EXPECT_EQ(CommitUntouchedModules(gone, true, errors), 0);
    EXPECT_FALSE(FileExists(folder.File("Code/Vanished.c")));
    EXPECT_EQ(errors.entries.size(), 1U);
}

TEST(ModuleSync, MergesTheMainModuleAfterAsking) {
    const TCompilerDesc c = CDesc();
    TModuleLists modules;
    modules.runModules = {"Cpu"};
    TRenameSet set;
    TRecordingErrors errors;
    const TModuleSyncInput input{&c, &errors, &set, &modules};
    const TLines generatedCode = {"/* MODULE Prj */",
                                  "#include \"Cpu.h\"",
                                  "int g;",
                                  "void main(void)",
                                  "{",
                                  "/*ID1*/",
                                  "init();",
                                  "}"};
    const std::vector<TEmbeddedBlock> blocks = {{"ID1", 5, {"/*ID1*/", "init();"}, 0, false, ""}};
    const std::string userCode = "/* MODULE Prj */\nvoid main(void)\n{\n  user();\n}\n";
    struct Row {
        const char* name;
        int answer;
        bool recorded;
        bool merged;
    };
    // The answer matters only for a project that was not recorded before: the third row would
    // refuse, yet its file is merged without a question.
    for (const Row& row :
         {Row{"asked_yes", ModalYes, false, true}, Row{"asked_no", ModalNo, false, false},
          Row{"recorded_not_asked", ModalNo, true, true}}) {
        SCOPED_TRACE(row.name);
        const test::TTestFolder folder;
        folder.Write("Code/Prj.c", userCode);
        test::TRecordingResponder responder(row.answer);
        TMainModuleFiles files;
        files.code = folder.File("Code/Prj.c");
        files.header = folder.File("Code/Prj.h");
        files.eventsDirectory = "Code\\";
        files.projectName = "Prj";
        files.lastProjectRecorded = row.recorded;
        const TMainModuleMerge result =
            MergeMainModule(input, files, generatedCode, {"#ifndef __Prj_H"}, blocks);
        EXPECT_EQ(responder.texts.size(), row.recorded ? 0U : 1U);
        if (!row.recorded) {
            EXPECT_EQ(responder.texts[0], "File \"Code\\Prj.c\" already exists on the disk. Do "
                                          "you want to use it as a main module of the project?");
        }
        // The folder has no Prj.h, so there is no user's header to merge with and the result
        // leaves it empty.
        EXPECT_FALSE(result.header.has_value());
        EXPECT_EQ(result.code.has_value(), row.merged);
        // The backup is made only when the user's file is merged. The file itself still has its
        // old text afterwards, as the merged lines are only returned.
        EXPECT_EQ(FileExists(folder.File("Code/Prj.c.bak_smart_update")), row.merged);
        EXPECT_EQ(folder.Read("Code/Prj.c"), userCode);
        if (row.merged) {
            // Only the include and the marked block are carried over. The generated "int g;" is
            // missing here, since code outside a block does not reach an existing main module.
            EXPECT_EQ(*result.code,
                      (TLines{"/* MODULE Prj */", "#include \"Cpu.h\"", "void main(void)", "{",
                              "/*ID1*/", "init();", "  user();", "}"}));
        }
    }
}

TEST(ModuleSync, HandlerHintsAreExpandedAndCutTo80Characters) {
    EXPECT_EQ(EventHandlerHint("Called by #M# in #C#", "", "TI1", "Events"),
              "Called by TI1 in Events");
    const std::string longHint(79, 'x');
    // The name is filled in before the cut: 79 characters and "TI1" make 82, and the first 80 keep
    // just the T.
    EXPECT_EQ(EventHandlerHint(longHint + "#M#", "", "TI1", ""), longHint + "T");
    EXPECT_EQ(EventHandlerHint("", "", "TI1", ""), "");
}

TEST(ModuleSync, ComposesAnEventModuleFreshOrFromTheUsersFile) {
    const TCompilerDesc c = CDesc();
    TModuleLists modules;
    TRenameSet set;
    TRecordingErrors errors;
    const TModuleSyncInput input{&c, &errors, &set, &modules};
    // Each file is joined from an opening part, the handlers and a closing part. The ISR stubs go
    // into the code file alone, below the handlers.
    TEventModuleGeneration module;
    module.name = "Events";
    module.header = {"#ifndef __Events_H"};
    module.headerEnd = {"#endif"};
    module.code = {"/* MODULE Events */"};
    module.codeEnd = {"/* END Events */"};
    module.stubs.push_back({"TI1_OnA", {"void TI1_OnA(void);"}, {"void TI1_OnA(void)", "{}"}, ""});
    module.isrs = {"Vector1"};
    // A stamp in each part: the closing part's move below the handlers and the ISR stubs.
    module.headerStamps = module.codeStamps = module.headerEndStamps = module.codeEndStamps = {0};
    const TLines freshCode = {
        "/* MODULE Events */", "void TI1_OnA(void)", "{}", "ISR(Vector1)", "{", "}",
        "/* END Events */"};
    const TLines freshHeader = {"#ifndef __Events_H", "void TI1_OnA(void);", "#endif"};

    // With a null file set no file of the user's is considered, and the generated parts are simply
    // joined.
    const TEventModuleTexts fresh = ComposeEventModule(input, module, nullptr);
    EXPECT_EQ(fresh.code, freshCode);
    EXPECT_EQ(fresh.header, freshHeader);
    // The closing part's stamp moves down by the lines above it: 1 opening line, 2 of the handler
    // and 3 of the ISR stub give 6. In the header 1 + 1 give 2.
    EXPECT_EQ(fresh.codeStamps, (std::vector<std::size_t>{0, 6}));
    EXPECT_EQ(fresh.headerStamps, (std::vector<std::size_t>{0, 2}));

    const test::TTestFolder folder;
    folder.Write("Code/Events.c", "/* MODULE Events */\nvoid mine(void) {}\n/* END Events */\n");
    // The header exists only in the folder of the last generation and not at files.header, so the
    // merge has to take it from lastHeader.
    folder.Write("Last/Events.h", "#ifndef __Events_H\nint mine;\n/* END Events */\n");
    TEventModuleFiles files;
    files.code = folder.File("Code/Events.c");
    files.header = folder.File("Code/Events.h");
    files.lastHeader = folder.File("Last/Events.h");
    files.eventsDirectory = "Code\\";
    {
        test::TRecordingResponder refuse(ModalNo);
        // A refusal holds for the whole module: the header is composed fresh as well, although an
        // older one exists.
        const TEventModuleTexts texts = ComposeEventModule(input, module, &files);
        EXPECT_EQ(refuse.texts, (std::vector<std::string>{
                                    "File \"Code\\Events.c\" already exists on the disk. Do you "
                                    "want to use it as a event module of the project?"}));
        EXPECT_EQ(texts.code, freshCode);
        EXPECT_EQ(texts.header, freshHeader);
        EXPECT_EQ(texts.codeStamps, fresh.codeStamps);
    }
    files.inLastGeneration = true; // used without asking
    // This responder would refuse, so a question asked by mistake would be recorded and would also
    // change both texts.
    test::TRecordingResponder responder(ModalNo);
    const TEventModuleTexts texts = ComposeEventModule(input, module, &files);
    EXPECT_TRUE(responder.texts.empty());
    // The user's function keeps its place, and the new handler and the ISR stub go in above the
    // end mark.
    EXPECT_EQ(texts.code, (TLines{"/* MODULE Events */", "void mine(void) {}", "void TI1_OnA(void)",
                                  "{}", "ISR(Vector1)", "{", "}", "/* END Events */"}));
    // The new declaration goes above the end mark that the user's header has, and the generated
    // "#endif" is not added.
    EXPECT_EQ(texts.header, (TLines{"#ifndef __Events_H", "int mine;", "void TI1_OnA(void);",
                                    "/* END Events */"}));
    // The synchronized files are the user's lines: the template's stamps say nothing of them.
    EXPECT_TRUE(texts.codeStamps.empty());
    EXPECT_TRUE(texts.headerStamps.empty());
    EXPECT_TRUE(errors.entries.empty());
}

} // namespace
} // namespace ds
