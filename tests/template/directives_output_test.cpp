/*
 * Runs short templates through a runner and checks where each directive sends the lines after it:
 * the returned implementation text, section lists, extra files, embedded blocks or event code. The
 * fixture hands the runner the addresses of its own lists, so a test reads the results from
 * fixture members, from files on disk and from the recorded messages. One temporary folder plays
 * the project that is written to, and a second one the data root that library files are copied
 * from. A refused directive is checked twice over: by its message with the line position, and by
 * where the following lines went.
 */
#include "template_fixture.h"

#include "support/fake_clock.h"
#include "support/test_folder.h"
#include "template/directive_table.h"

#include "platform/quoted.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace ds {
namespace {

// Line numbers count the strings given to Run from 1, so OutputAt(5, ...) is about the fifth
// string. The notice of a copied file starts with "3:" and has no position, so the tests spell it
// out instead of using this.
std::string OutputAt(int line, const std::string& message) {
    return "5:at line " + std::to_string(line) + ": " + message + " (file: Test.drv)";
}

class OutputSections : public ::testing::Test {
protected:
    OutputSections() {
        // Only these two sections get a list of their own. Directives for other sections must find
        // a default, which the first test relies on.
        r.param.sections = {{"InterfaceSection", &interfaceLines}, {"InitSection", &initLines}};
        r.param.extraFiles = &extraFiles;
        r.param.methodPositions = &methods;
        r.param.embedCodes = &embeds;
        r.param.embedAllowed = true;
        r.owner.projectDir = project.Path();
        // The code folder lies inside the project folder. User modules are placed relative to it,
        // while %FILE names are taken relative to the project.
        r.owner.codeDir = project.File("Code");
        r.owner.roots = {data.Path()};
    }
    const TExtraFile* Extra(const std::string& name) const {
        for (const auto& e : extraFiles) {
            if (e.name == name && e.file) {
                return e.file.get();
            }
        }
        return nullptr;
    }
    test::TTestFolder project;
    test::TTestFolder data;
    test::TTemplateRunner r;
    TTextLines interfaceLines, initLines;
    std::vector<TExtraFileEntry> extraFiles;
    std::vector<std::pair<std::string, TMethodPos>> methods;
    TEmbedList embeds;
};

// With no list given for them, %MAKER lines join the returned text and %JAVA lines go to the
// scratch output. The %TEST and %DEBUG lines turn up in none of the outputs compared here, and no
// message is given for them.
TEST_F(OutputSections, FallBackToTheirDefaults) {
    const auto out =
        r.Run({"impl", "%INTERFACE", "intf", "%INITIALIZATION", "init", "%MAKER", "make", "%JAVA",
               "java", "%TEST", "test", "%DEBUG", "debug", "%IMPLEMENTATION", "end"});
    EXPECT_EQ(out, (std::vector<std::string>{"impl", "make", "end"}));
    EXPECT_EQ(interfaceLines, std::vector<std::string>{"intf"});
    EXPECT_EQ(initLines, std::vector<std::string>{"init"});
    EXPECT_EQ(r.mp.ScratchOutput(), std::vector<std::string>{"java"});
    EXPECT_TRUE(r.owner.messages.empty());
}

// Naming the same file again appends to it. "%FILE#" asks for another kind of file, so it is
// refused for a.txt, which is already open as the plain kind, but accepted for the new b.txt.
TEST_F(OutputSections, WriteExtraFilesAndRefuseOtherKinds) {
    const auto out =
        r.Run({"%FILE Out\\a.txt", "one", "%FILE Out\\a.txt", "two", "%FILE# Out\\a.txt", "three",
               "%FILE ..\\..\\evil.txt", "four", "%FILE# Out\\b.txt", "five"});
    EXPECT_EQ(out, std::vector<std::string>{});
    // The run hands the files over at its end; they are recorded under their names.
    EXPECT_EQ(r.owner.messages,
              (std::vector<std::string>{OutputAt(5, "Extra file type mismatch"),
                                        OutputAt(7, "Invalid file name: \"..\\..\\evil.txt\"")}));
    // A refused directive leaves the current output as it was. That is why "three" and "four",
    // which follow the two refusals, still end up in a.txt.
    EXPECT_EQ(project.Read("Out/a.txt"), "one\ntwo\nthree\nfour\n");
    EXPECT_EQ(project.Read("Out/b.txt"), "five\n");
}

TEST_F(OutputSections, TakeAnAbsoluteNameOnlyInsideTheProject) {
    // This puts the folder "Code" on disk, so that "CODE" in the second name below has an existing
    // folder to match without regard to case. "Sub\.." cancels out although the test creates no
    // folder "Sub".
    project.Write("Code/keep.h", "");
    const auto out =
        r.Run({"%FILE " + project.File("Code/Extra.h"), "one",
               "%FILE " + project.File("CODE\\Sub\\..\\Twice.h"), "two", "%IMPLEMENTATION", "d"});
    EXPECT_EQ(project.Read("Code/Extra.h"), "one\n");
    EXPECT_EQ(project.Read("Code/Twice.h"), "two\n");
    EXPECT_EQ(out, std::vector<std::string>{"d"});
    EXPECT_TRUE(r.owner.messages.empty());

    // Outside the project, by name, by ".." or through a link.
    data.Write("Outside/keep.h", "");
    ASSERT_EQ(::symlink(data.File("Outside").c_str(), project.File("Link").c_str()), 0);
    // The first name lies in the other folder, and the second climbs out, since Code/../../x.h is
    // beside the project. The third reads as a path inside the project but leads through the link
    // to Outside, and the last one names the link itself.
    const std::string outside[] = {data.File("x.h"), project.File("Code/../../x.h"),
                                   project.File("Link/x.h"), project.File("Link")};
    for (const std::string& name : outside) {
        SCOPED_TRACE(name);
        // Each name is compared with a complete message list, so the messages of the name before
        // must go first.
        r.owner.messages.clear();
        (void)r.Run({"%FILE " + name, "lost"});
        EXPECT_EQ(r.owner.messages,
                  std::vector<std::string>{OutputAt(1, "Invalid file name: " + Quoted(name))});
    }
    EXPECT_FALSE(FileExists(data.File("x.h")));
    EXPECT_FALSE(FileExists(data.File("Outside/x.h")));
    // Without a project folder no absolute name is inside it.
    r.owner.projectDir.clear();
    r.owner.messages.clear();
    (void)r.Run({"%FILE " + data.File("x.h")});
    EXPECT_EQ(r.owner.messages, std::vector<std::string>{
                                    OutputAt(1, "Invalid file name: " + Quoted(data.File("x.h")))});
}

// The quoted text is the folder below the data root to search, and the last word is the target in
// the project. With "Templates\Lib;x" the file is still found in Templates/Lib, so text after a
// semicolon does not spoil the folder before it.
TEST_F(OutputSections, CopyFilesOnlyFromTheDataRootsAndNeverOverwrite) {
    data.Write("Templates/Lib/util.c", "util");
    project.Write("Code/keep.c", "mine");
    data.Write("Templates/Lib/keep.c", "theirs");
    (void)r.Run(
        {"%FILE! \"Templates\\Lib;x\" Code\\util.c", "%FILE! \"Templates\\Lib\" Code\\keep.c",
         "%FILE! \"..\\Templates\\Lib\" Code\\other.c", "%FILE! \"Templates\\Lib\" Code\\none.c"});
    EXPECT_EQ(project.Read("Code/util.c"), "util");
    EXPECT_EQ(project.Read("Code/keep.c"), "mine");
    // Only three of the four directives report something. The second one, whose target keep.c
    // already exists, is passed over without a message and leaves "mine" in place.
    EXPECT_EQ(r.owner.messages,
              (std::vector<std::string>{"3:File Code\\util.c copied to the project from " +
                                            data.File("Templates/Lib"),
                                        OutputAt(3, "File not found: Code\\other.c"),
                                        OutputAt(4, "File not found: Code\\none.c")}));
}

TEST_F(OutputSections, KeepUserModulesInTheirFolders) {
    // The permission is given before each of the two runs; the second run sets it again below.
    r.mp.SetUserModulesAllowed(true);
    (void)r.Run({"%USER_MODULE User.c", "%EMBED_CODE Init", "/* Init */", "%EMBED_END tail"});
    // User modules are handed over through temporary files, with their embedded blocks.
    ASSERT_EQ(extraFiles.size(), 1u);
    // The entry is recorded under its full path in the code folder, not under the bare name from
    // the directive.
    EXPECT_EQ(extraFiles[0].name, JoinPath(project.File("Code"), "User.c"));
    EXPECT_EQ(extraFiles[0].file->kind, 6);
    // A block opened while a user module is the current output is stored with that module's file,
    // not looked up in the fixture's own list.
    ASSERT_TRUE(extraFiles[0].file->embeds);
    EXPECT_EQ(extraFiles[0].file->embeds->at(0).identification, "Init");
    EXPECT_TRUE(r.owner.messages.empty());
    r.mp.SetUserModulesAllowed(true);
    (void)r.Run({"%USER_MODULE ..\\..\\User.c"});
    // The message shows the name after it was joined to the code folder, with the backslashes
    // still as the template wrote them.
    EXPECT_EQ(r.owner.messages.back(),
              OutputAt(1, "Invalid file name: \"" + project.File("Code") + "/..\\..\\User.c\""));
}

// A block's lines stay in the normal output as well as being recorded. The two refused openings,
// "a=b" and the second "Init", open nothing, so the first of the two closing directives at the end
// belongs to "Other" and the last one has no block to close.
TEST_F(OutputSections, RecordEmbeddedBlocks) {
    const auto out =
        r.Run({"a", "b", "%EMBED_CODE Init", "x Init", "%EMBED_END done", "c", "%EMBED_CODE a=b",
               "%EMBED_CODE Init", "%EMBED_CODE Other", "y", "%EMBED_END", "%EMBED_END"});
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "x Init", "c", "y"}));
    ASSERT_EQ(embeds.size(), 2u);
    EXPECT_EQ(embeds[0].identification, "Init");
    // Two lines, "a" and "b", were written before the block, so its first line has index 2,
    // counted from 0.
    EXPECT_EQ(embeds[0].lineIndex, 2u);
    EXPECT_EQ(embeds[0].file->endText, "done");
    EXPECT_EQ(
        r.owner.messages,
        (std::vector<std::string>{
            OutputAt(7, "Invalid %EMBED_CODE identification"),
            OutputAt(8, "Duplicated %EMBED_CODE identification"),
            OutputAt(11,
                     "%EMBED identification: \"Other\" was not found in the generated embed code"),
            OutputAt(12, "%EMBED_END without %EMBED_CODE")}));
}

// A skipped block without an identification is named after the local time's minutes, seconds
// and milliseconds; a name the list holds gives way to the next millisecond.
TEST_F(OutputSections, NameASkippedBlockAfterTheTime) {
    test::TScopedFakeClock clock;
    // The fraction of the day is 10:23:45.678. Minutes, seconds and milliseconds give 2345678; the
    // hour does not enter the name.
    clock.Clock().SetLocalDateTime(46095.0 +
                                   (10 * 3600000.0 + 23 * 60000.0 + 45678.0) / 86400000.0);
    // This entry takes the name that the clock would give, so the new block must move on to
    // 2345679.
    embeds.push_back({"EC_TMP_2345678", 0, std::make_unique<TExtraFile>()});
    (void)r.Run({"%if \"1\" == \"2\"", "%EMBED_CODE", "%endif"});
    ASSERT_EQ(embeds.size(), 2u);
    EXPECT_EQ(embeds[1].identification, "EC_TMP_2345679");
    EXPECT_TRUE(r.owner.messages.empty());
}

TEST_F(OutputSections, RecordMethodPositions) {
    (void)r.Run({"a", "%-BW_METHOD_BEGIN Enable", "b", "c", "%-BW_METHOD_END",
                 " %-BW_METHOD_BEGIN X", "%INTERFACE", "%-INTERNAL_METHOD_BEG Inner", "d",
                 "%IMPLEMENTATION"});
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_EQ(methods[0].first, "Enable");
    EXPECT_EQ(methods[0].second.moduleType, 1);
    EXPECT_EQ(methods[0].second.lineBeg, 1);
    EXPECT_EQ(methods[0].second.lineEnd, 2);
    EXPECT_EQ(methods[1].first, "Inner");
    EXPECT_EQ(methods[1].second.methodType, 1);
    EXPECT_EQ(methods[1].second.moduleType, 0);
    EXPECT_EQ(methods[1].second.lineEnd, 0);
}

// "Empty" is closed before a line is written, and "Switched" is ended by %INTERFACE just as early,
// so neither is kept. "Open" is never closed by the template; the end of the run closes it after
// "c", with the range 1 to 2.
TEST_F(OutputSections, CloseOpenMethodsAtTheEndAndDropEmptyOnes) {
    (void)r.Run({"a", "%-BW_METHOD_BEGIN Empty", "%-BW_METHOD_END", "%-BW_METHOD_BEGIN Switched",
                 "%INTERFACE", "%IMPLEMENTATION", "%-BW_METHOD_BEGIN Open", "b", "c"});
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0].first, "Open");
    EXPECT_EQ(methods[0].second.lineBeg, 1);
    EXPECT_EQ(methods[0].second.lineEnd, 2);
    // The second run is judged on its own entries. Its method has no lines either, so the end of
    // the run drops it too.
    methods.clear();
    (void)r.Run({"a", "%-INTERNAL_METHOD_BEG Nothing"});
    EXPECT_TRUE(methods.empty());
}

// A section directive ends the current method, except when it names an event other than "end":
// the event's code still belongs to the method.
TEST_F(OutputSections, EndTheMethodAtASectionSwitch) {
    // methodAfter is the method name expected once the directive has run: "M" when the method goes
    // on, empty when it ended, and "Init" for the two directives that start a method of that name.
    struct Row {
        const char* name;
        std::string line;
        std::string methodAfter;
    };
    const Row rows[] = {
        {"interface", "%INTERFACE", ""},
        {"interface_event", "%INTERFACE OnTick", "M"},
        {"interface_end", "%INTERFACE end", ""},
        {"implementation", "%IMPLEMENTATION", ""},
        {"implementation_event", "%IMPLEMENTATION OnTick", "M"},
        {"initialization", "%INITIALIZATION", "Init"},
        {"enable", "%ENABLE", "Init"},
        {"assembler", "%ASSEMBLER", ""},
        {"java", "%JAVA", ""},
        {"maker", "%MAKER", ""},
        {"debug", "%DEBUG", ""},
        {"help_file", "%TEXTHELPFILE", ""},
        {"help_file_event", "%TEXTHELPFILE OnTick", "M"},
        {"file", "%FILE Out\\x.txt", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string line = row.line;
        // Cuts the word between "%" and the first blank: in "%INTERFACE OnTick" the blank is at
        // 10, so 9 characters are taken. Without a blank the length is huge and substr stops at
        // the end of the line.
        const std::string word = line.substr(1, line.find(' ') - 1);
        const TDirective* directive = FindDirective(word);
        ASSERT_NE(directive, nullptr);
        // The name is set anew for each row, because the handler of the row before may have
        // removed or replaced it.
        r.mp.SetMethodName("M");
        // The handler is called directly, without a run around it. Its last argument is the
        // position just behind the word, 10 for "%INTERFACE", which is the blank or the end of the
        // line.
        directive->handler(r.mp, line, word.size() + 1);
        EXPECT_EQ(r.mp.MethodName(), row.methodAfter);
    }
}

TEST_F(OutputSections, CopyFilesFromTheRootWithoutASourceFolder) {
    data.Write("util.c", "util");
    (void)r.Run({"%FILE! Code\\util.c", "%FILE! Code\\none.c"});
    EXPECT_EQ(project.Read("Code/util.c"), "util");
    EXPECT_EQ(r.owner.messages, (std::vector<std::string>{
                                    "3:File Code\\util.c copied to the project from " + data.Path(),
                                    OutputAt(2, "File not found: Code\\none.c")}));
}

// Lines under a known event go to that event's code. An unknown event is reported to the component
// rather than to the owner, and the lines after it fall into the returned text.
TEST_F(OutputSections, SelectEventOutputs) {
    r.owner.cpu = std::make_unique<test::TStandInCpu>();
    // The owner keeps the component alive; the parameter holds just a plain pointer to it.
    r.param.component = r.owner.cpu.get();
    const auto out = r.Run({"%IMPLEMENTATION OnTick", "tick", "%INTERFACE OnNothing", "lost"});
    EXPECT_EQ(r.owner.eventImplementation, std::vector<std::string>{"tick"});
    EXPECT_EQ(out, std::vector<std::string>{"lost"});
    EXPECT_EQ(r.owner.cpu->messages,
              std::vector<std::string>{OutputAt(3, "Unknown event: \"OnNothing\"").substr(0)});
}

} // namespace
} // namespace ds
