/*
 * Checks directives that report messages, change lines already generated, call a shared library or
 * replace register values by named constants. A test sets up a runner through its owner, param and
 * mp members, runs a few template lines and then compares output, messages and collected lists.
 * These settings have to be in place before Run, and objects passed to param by address have to
 * outlive it. Expected messages begin with a number for their kind, such as 0 for %error, 2 for
 * %warning and 3 for %hint.
 */
#include "template_fixture.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// The default file name is the one under which lines handed straight to Run are reported.
std::string MessageAt(int line, const std::string& message, const std::string& file = "Test.drv") {
    return "5:at line " + std::to_string(line) + ": " + message + " (file: " + file + ")";
}

TEST(Messages, ReportAndStop) {
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> output;
        std::vector<std::string> messages;
    };
    // A plain %error lets the run go on, while "^" and "!" end it, so "after" is missing.
    // %replaceGenLineEnd works on the last generated line: "a, b," loses its final comma alone. A
    // line that consists of nothing but the searched text counts as no match, and a third string
    // is added as a new line, with the directive's own indent, when the end differs.
    const Row rows[] = {
        {"error", {"%error Bad", "after"}, {"after"}, {"0:Bad"}},
        {"error_caret_stops", {"%error^ Stop", "after"}, {}, {"0:Stop"}},
        {"error_bang",
         {"%error! Stop", "after"},
         {},
         {MessageAt(1, "Unexpected status, please contact our support department!")}},
        {"warning_and_hint", {"%warning W", "%hint H"}, {}, {"2:W", "3:H"}},
        {"replace_end", {"a, b,", "%replaceGenLineEnd \",\", \"\""}, {"a, b"}, {}},
        {"replace_exact_line",
         {",", "%replaceGenLineEnd \",\", ''"},
         {","},
         {MessageAt(2, "End line does not match")}},
        {"replace_else_add", {"x", "  %replaceGenLineEnd ',', '', `;`"}, {"x", "  ;"}, {}},
        {"replace_empty_q1",
         {"a,", "%replaceGenLineEnd \"\", \"x\""},
         {"a,"},
         {MessageAt(2, "replaceGenLineEnd - cannot replace empty string, string1 empty")}},
        {"replace_nothing_generated",
         {"%replaceGenLineEnd \",\", \"\""},
         {},
         {MessageAt(1, "No lines generated")}},
        {"replace_missing_q2",
         {"a", "%replaceGenLineEnd \",\""},
         {"a"},
         {MessageAt(2, "replaceGenLineEnd - string2 not found")}},
        {"join", {"int a", "%+ = 1;"}, {"int a= 1;"}, {}},
        {"join_with_separator", {"a", "%+\"  \"\", \"b"}, {"a, b"}, {}},
        {"comment", {"%- nothing", "x"}, {"x"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TTemplateRunner r;
        EXPECT_EQ(r.Run(row.lines), row.output);
        EXPECT_EQ(r.owner.messages, row.messages);
    }
}

TEST(Messages, HideHintsOfDriversWithATestScript) {
    test::TTestFolder data;
    // The test script next to Timer.drv is empty; its presence is enough to hide the plain
    // warning. The "!" form is still reported, and Adc.drv, which has no script, shows its hint.
    data.Write("Drivers/Timer.drv", "%warning shown?\n%warning! always");
    data.Write("Drivers/Timer.tst", "");
    data.Write("Drivers/Adc.drv", "%hint adc");
    test::TTemplateRunner r;
    r.owner.roots = {data.Path()};
    (void)r.Run({"%include Timer.drv"});
    EXPECT_EQ(r.owner.messages, std::vector<std::string>{"2:always"});
    r.owner.messages.clear();
    (void)r.Run({"%include Adc.drv"});
    EXPECT_EQ(r.owner.messages, std::vector<std::string>{"3:adc"});
    struct TRow {
        std::string name;
        int phase;
        std::vector<std::string> messages;
    };
    // Every script phase but the output collection reports notices, a test script included.
    const std::vector<TRow> rows = {
        {"change_script", 1, {"2:shown?", "2:always"}},
        {"test_run", 2, {"2:shown?", "2:always"}},
        {"output_collection", 5, {"2:always"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The runner is reused, so messages of the previous phase would otherwise be compared
        // again.
        r.owner.messages.clear();
        r.owner.scriptPhase = row.phase;
        (void)r.Run({"%include Timer.drv"});
        EXPECT_EQ(r.owner.messages, row.messages);
    }
}

TEST(Messages, WrapAppendedTextAtTheLineLength) {
    test::TTemplateRunner r;
    std::string list;
    for (int i = 0; i < 30; ++i) {
        list += (i > 0 ? ", " : "") + std::string("Item") + std::to_string(i);
    }
    const auto out = r.Run({"uint8_t table[] = {", "%+#\"    \"\" \"" + list + "};"});
    // The first quoted text is put before each continued line, the second joins the new text to
    // the existing line. The whole text has 250 characters; with 80 in the first line and at most
    // 76 new ones in each further line, it needs at least four lines. The assertion also protects
    // the access to out[1] below.
    ASSERT_GE(out.size(), 3u);
    for (const std::string& l : out) {
        EXPECT_LE(l.size(), 80u) << l;
    }
    EXPECT_EQ(out[0].substr(0, 24), "uint8_t table[] = { Item");
    // The break falls after the comma and its blank, so each line ends in ", ".
    EXPECT_EQ(out[0].substr(out[0].size() - 2), ", ");
    EXPECT_EQ(out[1].substr(0, 8), "    Item");
    // Taking the four blanks off each continued line and joining the rest must give back the
    // unbroken text, which shows that no character is lost or doubled at a break.
    std::string joined = out[0];
    for (std::size_t i = 1; i < out.size(); ++i) {
        EXPECT_EQ(out[i].substr(0, 4), "    ");
        joined += out[i].substr(4);
    }
    EXPECT_EQ(joined, "uint8_t table[] = { " + list + "};");

    r.owner.maxLineLen = 20;
    const auto plain = r.Run({"first", "%+\"> \"a long text that does not fit"});
    // Without the "#" the appended text moves to a new line as a whole and is not broken, even
    // though it is longer than the limit of 20.
    EXPECT_EQ(plain, (std::vector<std::string>{"first", "> a long text that does not fit"}));
}

TEST(Messages, CallALibraryAndRunItsDirectives) {
    test::TTestFolder install;
    // The library is copied below the install root, because the directive looks its relative names
    // up there.
    install.Write("Libs/tpl_calls.so",
                  ReadFileBytes(JoinPath(DS_TEST_BINARY_DIR, "testlibs/tpl_calls.so")));
    test::TTemplateRunner r;
    r.owner.installRoot = install.Path();
    const auto out = r.Run({"%launchDLL \"Busy\", Libs\\tpl_calls, Echo, in  put", "%FROM_LIB",
                            "%launchDLL Libs\\tpl_calls.dll, Nope, x",
                            "%launchDLL /usr/lib/x.so, Echo, x", "%launchDLL , Echo, x"});
    // The double blank inside the argument survives. The last line is what %FROM_LIB gives; the
    // template does not define it, so it comes from the directives that the library call returned.
    EXPECT_EQ(out, (std::vector<std::string>{"echo:in  put", "second line", "yes"}));
    // The missing function is reported with the library's name, so the ".dll" name did lead to the
    // .so file. An absolute path is refused as not found, and an empty name has its own message.
    EXPECT_EQ(
        r.owner.messages,
        (std::vector<std::string>{
            "3:done", MessageAt(3, "Function not found: \"Nope\" in DLL \"Libs\\tpl_calls.dll\""),
            MessageAt(4, "DLL not found: \"/usr/lib/x.so\""),
            MessageAt(5, "Error in DLL or function Name")}));

    // A component's held-back item list may redraw while the library runs.
    r.owner.cpu = std::make_unique<test::TStandInCpu>();
    r.param.component = r.owner.cpu.get();
    (void)r.Run({"%launchDLL Libs\\tpl_calls, Echo, x"});
    // The first call ran with the list held back, so it was released for the call and held again
    // afterwards. With the flag off, the second call must not put the hold back.
    r.owner.cpu->redrawHeld = false;
    (void)r.Run({"%launchDLL Libs\\tpl_calls, Echo, x"});
    EXPECT_EQ(r.owner.cpu->redraw, (std::vector<std::string>{"release", "hold", "release"}));
}

TEST(ManifestConstantsRun, RewritesRegisterWritesAndKeepsACopy) {
    test::TTestFolder project;
    test::TTemplateRunner r;
    r.owner.cpu = std::make_unique<test::TStandInCpu>();
    r.owner.manifests = true;
    r.owner.compilerConstExt = "CH";
    r.owner.codeDir = project.File("Code");
    std::vector<TExtraFileEntry> extra;
    TManifestConstList generated, obsolete;
    r.param.extraFiles = &extra;
    r.param.generatedConsts = &generated;
    r.param.obsoleteConsts = &obsolete;
    r.param.component = r.owner.cpu.get(); // the CPU bean's run also appends the module lines
    TSymbolList bean;
    TListTable lists;
    r.mp.SetPrgDefines(&bean);
    r.mp.SetPrgLists(&lists);
    r.mp.SetDriverExtension("drv");
    const auto out = r.Run({"%AUTO_CREATE_MANIFEST_CONSTS", "setReg8Bits(PORTA, 3);",
                            "%ifdef AUTO_CREATED_MANIFEST_CONSTS", "on", "%endif"});
    // The CPU bean's run adds module lines after these two, so the total is left open and just the
    // first two lines are compared.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "setReg8Bits(PORTA,C_B1_reg_PORTA_mask_or);");
    EXPECT_EQ(out[1], "on");
    ASSERT_EQ(generated.Count(), 1u);
    EXPECT_EQ(generated.Items()[0].name, "C_B1_reg_PORTA_mask_or");
    // The names and widths also arrive in the attached list table under matching positions: item 0
    // has width 8, from the setReg8Bits call.
    ASSERT_NE(lists.Find("AutoCreatedManifestConstants"), nullptr);
    EXPECT_EQ(lists.Find("RegWidthsOfAutoCreatedManifestConstants")->Item(0), "8");
}

TEST(ManifestConstantsRun, ReadsThePreviousCopyFromWhereItWritesIt) {
    test::TTestFolder project;
    // Holds one constant that this run creates again and one that it does not, plus a comment line
    // that must not be taken for a constant.
    project.Write("Code/~LASTGEN/B1.G_inc", "; old\nOLD=1\nC_B1_reg_P_mask_or=3\n");
    test::TTemplateRunner r;
    r.owner.cpu = std::make_unique<test::TStandInCpu>();
    r.owner.manifests = true;
    r.owner.codeDir = project.File("Code");
    r.owner.compilerConstExt = "inc";
    test::TStandInCpu bean;
    std::vector<TExtraFileEntry> extra;
    TManifestConstList generated, obsolete;
    r.param.extraFiles = &extra;
    r.param.generatedConsts = &generated;
    r.param.obsoleteConsts = &obsolete;
    // This bean is not the owner's CPU, so no module lines follow and the output can be compared
    // as a whole.
    r.param.component = &bean;
    r.mp.SetDriverExtension("drv");
    const auto out = r.Run({"%AUTO_CREATE_MANIFEST_CONSTS", "setRegBits(P, 3);"});
    EXPECT_EQ(out, std::vector<std::string>{"setRegBits(P,C_B1_reg_P_mask_or);"});
    // Of the two old constants just OLD is obsolete, since the other one is generated again by the
    // setRegBits line.
    ASSERT_EQ(obsolete.Count(), 1u);
    EXPECT_EQ(obsolete.Items()[0].name, "OLD");
    ASSERT_EQ(extra.size(), 1u);
    // The new copy takes the path of the one that was read, so the next run finds it there.
    EXPECT_EQ(extra[0].name, project.File("Code/~LASTGEN/B1.G_inc"));
    EXPECT_EQ(extra[0].file->kind, 2);
}

// Manifest constants need a compiler description with a constants module; without one the
// directive has no effect and register writes stay as written.
TEST(ManifestConstantsRun, NeedACompilerThatAllowsThem) {
    struct Row {
        const char* name;
        std::string constExt;
        std::string firstLine;
    };
    // The rewritten form drops the blank after the comma; the untouched form keeps it, so the
    // second row would also notice a line that was merely reformatted.
    const Row rows[] = {
        {"compiler_with_constants_module", "inc", "setRegBits(P,C_B1_reg_P_mask_or);"},
        {"compiler_without_constants_module", "", "setRegBits(P, 3);"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TTestFolder project;
        test::TTemplateRunner r;
        r.owner.manifests = true;
        r.owner.codeDir = project.File("Code");
        r.owner.compilerConstExt = row.constExt;
        test::TStandInCpu bean;
        // The lists for extra files and for generated and obsolete constants are left out here:
        // rewriting the line does not depend on them.
        r.param.component = &bean;
        r.mp.SetDriverExtension("drv");
        const auto out = r.Run({"%AUTO_CREATE_MANIFEST_CONSTS", "setRegBits(P, 3);"});
        EXPECT_EQ(out, std::vector<std::string>{row.firstLine});
    }
}

// The CPU bean's run defines the eight lists for the constants module even when no bean list
// table is attached: the run keeps them among its local lists.
TEST(ManifestConstantsRun, DefineTheListsWithoutABeanListTable) {
    test::TTestFolder project;
    test::TTemplateRunner r;
    r.owner.cpu = std::make_unique<test::TStandInCpu>();
    r.owner.manifests = true;
    r.owner.compilerConstExt = "CH";
    r.owner.codeDir = project.File("Code");
    r.param.component = r.owner.cpu.get();
    r.mp.SetDriverExtension("drv");
    (void)r.Run({"%AUTO_CREATE_MANIFEST_CONSTS", "setReg8Bits(PORTA, 3);"});
    const TListInfo* names = r.mp.FindList("AutoCreatedManifestConstants");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->Item(0), "C_B1_reg_PORTA_mask_or");
    // This list has to exist as well, even though the test gives it no entries to check.
    ASSERT_NE(r.mp.FindList("ValuesOfAutoCreatedManifestConstants_Unused"), nullptr);
    // A second generation replaces the lists of the first instead of refusing them.
    (void)r.Run({"%AUTO_CREATE_MANIFEST_CONSTS", "setReg8Bits(PORTA, 4);"});
    // The value must now be 4. A list kept from the first run would still give 3.
    ASSERT_NE(r.mp.FindList("ValuesOfAutoCreatedManifestConstants"), nullptr);
    EXPECT_EQ(r.mp.FindList("ValuesOfAutoCreatedManifestConstants")->Item(0), "4");
    // The messages were not cleared between the two runs, so the search covers both. Other
    // messages may occur; just a refusal to define a list again is an error.
    for (const std::string& m : r.owner.messages) {
        EXPECT_EQ(m.find("already defined"), std::string::npos) << m;
    }
}

} // namespace
} // namespace ds
