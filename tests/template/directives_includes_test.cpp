/*
 * Runs small templates through a test runner and compares the lines they produce and the messages
 * they report, for included files, subroutines and the caches behind repeated loop passes. The
 * fixture writes the include files into a temporary data root; a test hands template lines to Run
 * and then reads owner.messages. Where one runner serves several failing cases, the messages are
 * cleared before the next case. The cache tests run the same template with and without caches and
 * demand equal results, while scope epochs and the tracked method name are checked by calling
 * their functions directly.
 */
#include "template_fixture.h"

#include "platform/repeat_caches.h"
#include "support/test_folder.h"
#include "template/macro_processor.h"
#include "template/template_directives.h"
#include "template/template_run_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace ds {
namespace {

// Each test gets new folders and a new runner, so files, symbols and messages do not carry over
// from one test to another. Tests that need several independent runs build their own runners and
// take just the data folder from here.
class Includes : public ::testing::Test {
protected:
    Includes() {
        data.Write("Drivers/Common/X.inc", "x1 %1\nx2 %2");
        data.Write("Drivers/Common/Bad.inc", "ok\n%undef Nothing");
        data.Write("Drivers/Common/Cond.inc", "%if %1 == \"b\"\nis %1\n%else\nnot %1\n%endif");
        data.Write("Drivers/Common/Empty.inc", "");
        data.Write("Beans/Y.inc", "y");
        // These files must exist under their names, but their text must not reach the output. The
        // register write test expects computed lines in its place, so a plain inclusion would show
        // up there as "never expanded".
        for (const char* name : {"SetReg8.prg", "SetRegBits8.prg", "Set2Reg8.prg"}) {
            data.Write(std::string("Drivers/Common/") + name, "never expanded");
        }
        outside.Write("Secret.inc", "secret");
        // The data folder is the one root. Names in %include start from its Drivers folder, so
        // Common\X.inc means Drivers/Common/X.inc.
        r.owner.roots = {data.Path()};
    }
    // Builds the full text of an expected message, so a test fails if the line number or the file
    // name is off, not just the wording. For an included file the line counts from that file's own
    // first line.
    std::string At(int line, const std::string& message, const std::string& file) {
        return "5:at line " + std::to_string(line) + ": " + message + " (file: " + file + ")";
    }
    test::TTestFolder data;
    // This folder is not entered in the owner's roots, unlike the data folder.
    test::TTestFolder outside;
    test::TTemplateRunner r;
};

TEST_F(Includes, InsertFilesWithTheirParameters) {
    // Covers three cases in one run: a file with arguments, a path that climbs from Drivers to a
    // sibling folder, and a file without lines.
    const std::vector<std::string> lines = {"%include Common\\X.inc (a, b)",
                                            "%include ..\\Beans\\Y.inc",
                                            "%include Common\\Empty.inc", "end"};
    // Arguments keep the blank after the comma: the second one is " b", so "x2 %2" becomes "x2  b"
    // with two blanks. The empty file adds no line, not even a blank one.
    EXPECT_EQ(r.Run(lines), (std::vector<std::string>{"x1 a", "x2  b", "y", "end"}));
    EXPECT_TRUE(r.owner.messages.empty());
}

TEST_F(Includes, NameTheIncludedFileAndLineInMessages) {
    (void)r.Run({"one", "%include Common\\Bad.inc", "%undef Other"});
    EXPECT_EQ(r.owner.messages,
              (std::vector<std::string>{
                  At(2, "Symbol for %undef not found: \"Nothing\"", "Drivers\\Common\\Bad.inc"),
                  At(3, "Symbol for %undef not found: \"Other\"", "Test.drv")}));
}

TEST_F(Includes, ReadAFileOnceInsideALoop) {
    // The value is a list: \x01 opens it, \x03 separates the items and \x02 closes it. The literal
    // is split because a hex escape takes in all hex digits that follow, so "\x01a" would be one
    // character instead of two.
    r.mp.DefineGlobal("Items", "\x01"
                               "a"
                               "\x03"
                               "b"
                               "\x03"
                               "c"
                               "\x02");
    const auto out = r.Run({"%for I from Items", "%include Common\\X.inc (%I)", "%endfor"});
    // The call passes one argument, so %2 is empty and "x2 %2" leaves "x2 " with its trailing
    // blank. Three items times two lines give six lines.
    EXPECT_EQ(out, (std::vector<std::string>{"x1 a", "x2 ", "x1 b", "x2 ", "x1 c", "x2 "}));
    EXPECT_TRUE(r.owner.messages.empty());
}

// The included lines join the work lines, which drops what was known of them; their conditions
// and macros then follow the parameters of each pass.
TEST_F(Includes, IncludedConditionsFollowTheParametersOfEachPass) {
    r.mp.DefineGlobal("Items", "\x01"
                               "a"
                               "\x03"
                               "b"
                               "\x03"
                               "c"
                               "\x02");
    const auto out = r.Run({"%for I from Items", "%include Common\\Cond.inc (%I)", "%endfor"});
    // The condition compares %1 with "b", so it holds on the second pass alone. A result
    // remembered from the first pass would give "not" for all three items.
    EXPECT_EQ(out, (std::vector<std::string>{"not a", "is b", "not c"}));
    EXPECT_TRUE(r.owner.messages.empty());
}

// The comment that takes an empty file's place is what later passes meet.
TEST_F(Includes, LeaveAnEmptyFileOutOnEveryLoopPass) {
    const auto out = r.Run({"%for I from [1..3]", "%include Common\\Empty.inc", "i%I", "%endfor"});
    EXPECT_EQ(out, (std::vector<std::string>{"i1", "i2", "i3"}));
    EXPECT_TRUE(r.owner.messages.empty());
}

TEST_F(Includes, RefuseNamesOutsideTheDataRoots) {
    const std::string rel = "..\\..\\..\\" + outside.Path().substr(1) + "\\Secret.inc";
    struct Row {
        const char* name;
        std::string line;
        std::string shown;
    };
    // Leading ".." parts are taken off against Drivers in the reported name, so ..\..\Secret.inc
    // is shown as ..\Secret.inc, whereas ".." parts further inside stay as written. Both of these
    // end one level above the root. The third name stays inside the root but has no file, and is
    // reported with the same wording.
    const Row rows[] = {
        {"dot_dot_leaves_root", "%include ..\\..\\Secret.inc", "..\\Secret.inc"},
        {"dot_dot_inside", "%include Common\\..\\..\\..\\Secret.inc",
         "Drivers\\Common\\..\\..\\..\\Secret.inc"},
        {"missing", "%include Common\\None.inc", "Drivers\\Common\\None.inc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        r.owner.messages.clear();
        EXPECT_TRUE(r.Run({row.line}).empty());
        EXPECT_EQ(r.owner.messages,
                  std::vector<std::string>{
                      At(1, "error in including \"" + row.shown + "\"", "Test.drv")});
    }
    r.owner.messages.clear();
    // Climbing is allowed as long as the path ends inside the root:
    // Drivers\Common\..\..\Beans\Y.inc comes out at Beans\Y.inc.
    EXPECT_EQ(r.Run({"%include Common\\..\\..\\Beans\\Y.inc"}), std::vector<std::string>{"y"});
    EXPECT_EQ(r.owner.messages, std::vector<std::string>{});
    // Under the "tst" extension the same missing file yields neither output nor a message.
    r.mp.SetDriverExtension("tst");
    EXPECT_TRUE(r.Run({"%include Common\\None.inc"}).empty());
    EXPECT_TRUE(r.owner.messages.empty());
}

TEST_F(Includes, ClampAnIncludedMarkerThatClaimsTooMuch) {
    // The marker claims 99 lines but two follow. The count has to be cut to what is there, so that
    // both lines are still processed and the run ends normally.
    const auto out = r.Run({"%included 99 Fake.inc", "a", "b"});
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(r.owner.messages.empty());
}

TEST_F(Includes, RecordAndExpandSubroutines) {
    // The first definition is called three times with different indents, then repeated word for
    // word, then replaced by one with other content. The last line calls a name that was not
    // defined.
    const std::vector<std::string> lines = {"%SUBROUTINE Sub(P1, P2)",
                                            "<%P1|%P2>",
                                            "%undef Nothing",
                                            "%SUBROUTINE_END",
                                            "%inclSUB>4 Sub(x, y)",
                                            "  %inclSUB Sub(1,2)",
                                            "%inclSUB>40 Sub(z,w)",
                                            "%SUBROUTINE Sub(P1, P2)",
                                            "<%P1|%P2>",
                                            "%undef Nothing",
                                            "%SUBROUTINE_END",
                                            "%SUBROUTINE Sub",
                                            "other",
                                            "%SUBROUTINE_END",
                                            "%inclSUB Missing"};
    const auto out = r.Run(lines);
    // The first call asks for 4 blanks with ">4", the second takes the 2 blanks in front of its
    // own directive. The request for 40 is accepted but comes out with a smaller indent; 300 is
    // refused in a later test.
    EXPECT_EQ(out, (std::vector<std::string>{"    <x| y>", "  <1|2>", "                <z|w>"}));
    const std::string missing = "Symbol for %undef not found: \"Nothing\"";
    EXPECT_EQ(r.owner.messages,
              (std::vector<std::string>{At(3, missing, "Test.drv"), At(3, missing, "Test.drv"),
                                        At(3, missing, "Test.drv"),
                                        At(13, "Cannot redefine SUBROUTINE content", "Test.drv"),
                                        At(14, "%SUBROUTINE_END without %SUBROUTINE", "Test.drv"),
                                        At(15, "Unknown soubroutine: Missing", "Test.drv")}));
}

TEST_F(Includes, KeepTheSubroutineIndentOnEveryLoopPass) {
    r.mp.DefineGlobal("Items", "\x01"
                               "a"
                               "\x03"
                               "b"
                               "\x02");
    const auto out = r.Run({"%SUBROUTINE S", "[%SUBROUTINE_INDENT]", "%SUBROUTINE_END",
                            "%for I from Items", "%inclSUB>5 S", "  %inclSUB S", "%endfor"});
    // The indent shows twice in each line: as blanks before the text and as the number that
    // %SUBROUTINE_INDENT gives. Both have to follow the call in hand, 5 and then 2, on the second
    // pass as on the first.
    EXPECT_EQ(out, (std::vector<std::string>{"     [5]", "  [2]", "     [5]", "  [2]"}));
    EXPECT_TRUE(r.owner.messages.empty());
}

// A file included by a subroutine reads the indentation of the call, as the subroutine does;
// outside the subroutine it reads none.
TEST_F(Includes, AnIncludeInsideASubroutineKeepsItsIndent) {
    data.Write("Drivers/Common/Indent.inc", "[%SUBROUTINE_INDENT]");
    const auto out = r.Run({"%SUBROUTINE S", "[%SUBROUTINE_INDENT]", "%include Common\\Indent.inc",
                            "%SUBROUTINE_END", "%inclSUB>5 S", "%include Common\\Indent.inc"});
    // The line from the file reads 5 but gets no blanks of its own, unlike the subroutine's line
    // above it. The same file included after the call reads 0, so the indent must be reset once
    // the subroutine ends.
    EXPECT_EQ(out, (std::vector<std::string>{"     [5]", "[5]", "[0]"}));
    EXPECT_TRUE(r.owner.messages.empty());
}

// The lines of a subroutine called on every pass read the parameters of that pass's call, the
// loop variable and a symbol: what a line remembers of where its names were found must not
// outlive the call.
TEST_F(Includes, SubroutineLinesReadEachCallsParameters) {
    r.mp.DefineGlobal("Items", "\x01"
                               "a"
                               "\x03"
                               "b"
                               "\x02");
    r.mp.DefineGlobal("G", "g");
    const auto out = r.Run({"%SUBROUTINE S(P1)", "<%P1|%I|%G>", "%SUBROUTINE_END",
                            "%for I from Items", "%inclSUB S(x%I)", "%endfor", "<%G>"});
    EXPECT_EQ(out, (std::vector<std::string>{"<xa|a|g>", "<xb|b|g>", "<g>"}));
    EXPECT_EQ(r.owner.messages, std::vector<std::string>{});
}

// A call's marker, read again on every pass after the first, takes the arguments of that pass
// and reports a broken argument list at the subroutine's first line, on every pass alike.
TEST_F(Includes, MarkersReadTheArgumentsOfEachPass) {
    const auto out =
        r.Run({"%SUBROUTINE S(A,B)", "<%A|%B>", "%SUBROUTINE_END", "%for I from [1..3]",
               "%inclSUB S(%%I,%I)", "%inclSUB S (1,2,3,4,5,6,7,8,9,%I)", "%endfor"});
    EXPECT_EQ(out,
              (std::vector<std::string>{"<1|1>", "<1|2>", "<2|2>", "<1|2>", "<3|3>", "<1|2>"}));
    // The call with ten arguments still expands with its first two, 1 and 2, and adds one message
    // per pass, hence three equal messages for three passes.
    const std::string broken = At(1, "\")\" expected after parameters", "Test.drv");
    EXPECT_EQ(r.owner.messages, (std::vector<std::string>{broken, broken, broken}));
}

// On the passes of a loop a call's marker line is read from its plan: each pass writes and
// reports what reading the whole line writes (RepeatCachesOn false), for calls whose arguments
// change, need the full reading or are broken, and for an included file's arguments.
TEST_F(Includes, RepeatedCallsReadFromTheirPlanAsWhenReadWhole) {
    // The mix matters more than the single entries: tabs and a computed %EXPR, a missing closing
    // parenthesis, an unknown name, a blank before the parenthesis, too many arguments and a file
    // instead of a subroutine.
    const std::vector<std::string> calls = {
        "%inclSUB S(P%I,0x%#b%N,n %I)",
        "  %inclSUB>3 S(%Ref,%V)",
        "%inclSUB S(a\t%I,%EXPR(%N+1))",
        "%inclSUB S(x%I",
        "%inclSUB S(%Nope,y)",
        "%include Common\\X.inc (%I, %V)",
        "%inclSUB S (%I,b)",
        "%inclSUB S(1,2,3,4,5,6,7,8,9,%I)",
        "%inclSUB S(%%I,%I)",
    };
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        TTextLines out[2];
        std::vector<std::string> messages[2];
        for (const bool plans : {true, false}) {
            // The optional limits the switch-off to this turn of the loop. It is declared before
            // the runner and therefore destroyed after it, so the caches stay off for the runner's
            // whole life.
            std::optional<TRepeatCachesOff> off;
            if (!plans) {
                off.emplace();
            }
            test::TTemplateRunner run;
            run.owner.roots = {data.Path()};
            run.mp.DefineGlobal("Ref", "%I%I");
            // N and V are set anew on each pass before the call: for I = 2, N is 6 and V is v6.
            // Twelve passes leave plenty of repeats after the first one.
            out[plans ? 0 : 1] = run.Run({"%SUBROUTINE S(A,B,C)", "<%A|%B|%C>", "%SUBROUTINE_END",
                                          "%for I from [1..12]", "%:N=%I", "%:N*=3",
                                          "%define! V v%N", call, "%endfor"});
            messages[plans ? 0 : 1] = run.owner.messages;
        }
        EXPECT_EQ(out[0], out[1]);
        EXPECT_EQ(messages[0], messages[1]);
        // Every pass has to yield the same number of lines. X.inc has two lines, for example, so
        // its call gives 24 over 12 passes.
        EXPECT_EQ(out[0].size() % 12, 0u);
    }
}

// Calls repeated in a loop find the names their lines and the lines around them resolved on an
// earlier call while the scope is the same: each template writes and reports what a run without
// the repeat caches does, for subroutines whose parameters differ in count, names and values and
// shadow symbols or loop variables, nested and recursive calls, a loop inside a called
// subroutine, an error inside one, calls nested past the limit, two subroutines with the same
// names called in turn and calls after a subroutine is defined again.
TEST_F(Includes, RepeatedCallsResolveTheirParametersAsARunWithoutCaches) {
    // Splits a row's text into template lines. The end is capped at the text's size when no line
    // break is left, and the step past it ends the loop: for "a\nb" the pieces start at 0 and 2,
    // and 4 stops it. Because the loop also runs at from == size, a final line break would add an
    // empty last line.
    const auto lines = [](std::string_view text) {
        std::vector<std::string> out;
        for (std::size_t from = 0; from <= text.size();) {
            const std::size_t end = std::min(text.find('\n', from), text.size());
            out.emplace_back(text.substr(from, end - from));
            from = end + 1;
        }
        return out;
    };
    const std::pair<const char*, const char*> rows[] = {
        {"names_counts_and_values_differ", "%define A gA\n%define B gB\n"
                                           "%SUBROUTINE One(A,B)\n1:%A/%B\n%SUBROUTINE_END\n"
                                           "%SUBROUTINE Two(B,A,C)\n2:%A/%B/%C\n%SUBROUTINE_END\n"
                                           "%for I from [1..7]\n%:K=%I\n%:K%=3\n"
                                           "%if K = \"0\"\n%inclSUB One(a%I,b%I)\n"
                                           "%elif K = \"1\"\n%inclSUB Two(x%I,y%I,z%I)\n"
                                           "%else\n%inclSUB One(o%I)\n%endif\n"
                                           "out:%A/%B/%I/%K\n%endfor"},
        {"parameters_beside_loop_variables",
         "%define X gX\n"
         "%SUBROUTINE P(I,X)\n%I-%X\n%SUBROUTINE_END\n"
         "%SUBROUTINE Q(J)\n%I=%J\n%SUBROUTINE_END\n"
         "%for I from [1..3]\n%inclSUB P(p%I,q%I)\n%X:%I\n"
         "%for J from [a..b]\n%inclSUB Q(%J%I)\n%J\n%endfor\n%endfor"},
        {"nested_and_recursive_calls",
         "%SUBROUTINE Down(N,T)\n%if N = \"0\"\nend %T\n%else\n%:M=%N\n%:M-=1\n"
         "in %N %T\n%inclSUB Down(%M,%T)\nout %N %T\n%endif\n%SUBROUTINE_END\n"
         "%SUBROUTINE Outer(T)\n<%T\n%inclSUB Down(2,%T)\n%T>\n%SUBROUTINE_END\n"
         "%for I from [1..3]\n%inclSUB Outer(t%I)\n%inclSUB Down(%I,d%I)\n%I\n%endfor"},
        {"loop_inside_a_called_subroutine",
         "%SUBROUTINE L(A)\n%for K from [1..2]\n%A.%K\n%endfor\n%SUBROUTINE_END\n"
         "%for I from [1..3]\n%inclSUB L(a%I)\n%inclSUB L(b%I)\n%I\n%endfor"},
        {"error_inside_a_called_subroutine",
         "%SUBROUTINE E(A)\nok %A\n%undef Nothing%A\n%SUBROUTINE_END\n"
         "%for I from [1..3]\n%inclSUB E(%I)\n%I\n%endfor\n%undef Other"},
        {"calls_nested_past_the_limit", "%SUBROUTINE R(A)\nr %A\n%inclSUB R(%A)\n%SUBROUTINE_END\n"
                                        "%for I from [1..2]\n%inclSUB R(%I)\n%endfor"},
        {"two_subroutines_with_the_same_names",
         "%define A gA\n"
         "%SUBROUTINE One(A)\n1:%A\n%SUBROUTINE_END\n%SUBROUTINE Two(A)\n2:%A\n%SUBROUTINE_END\n"
         "%for I from [1..4]\n%:K=%I\n%:K%=2\n%if K = \"0\"\n%inclSUB One(o%I)\n%else\n"
         "%inclSUB Two(t%I)\n%endif\nout:%A/%I\n%endfor"},
        {"calls_after_a_redefinition", "%define A gA\n%SUBROUTINE S(A,B)\n%A-%B\n%SUBROUTINE_END\n"
                                       "%for I from [1..2]\n%inclSUB S(a%I,b%I)\n%endfor\n"
                                       "%SUBROUTINE S(A,B)\n%A-%B\n%SUBROUTINE_END\n"
                                       "%for I from [3..4]\n%inclSUB S(%I,x)\n%A\n%endfor"},
    };
    for (const auto& [name, text] : rows) {
        SCOPED_TRACE(name);
        TTextLines out[2];
        std::vector<std::string> messages[2];
        for (const bool caches : {true, false}) {
            std::optional<TRepeatCachesOff> off;
            if (!caches) {
                off.emplace();
            }
            test::TTemplateRunner run;
            out[caches ? 0 : 1] = run.Run(lines(text));
            messages[caches ? 0 : 1] = run.owner.messages;
        }
        // Two empty results would also be equal, so a template that stops before writing anything
        // must fail here.
        EXPECT_FALSE(out[0].empty());
        EXPECT_EQ(out[0], out[1]);
        EXPECT_EQ(messages[0], messages[1]);
    }
}

// A scope's epoch comes back for the same record, parameter names and loops alone, and only
// while nothing counted the epoch on in its time; every other epoch is one never given before.
TEST(ScopeEpochs, ComeBackForTheSameScopeAlone) {
    // The state carries what earlier calls settled, so the checks below build on one another and
    // cannot be reordered.
    TTemplateRunState state;
    TFileInfo outer;
    TFileInfo call;
    // Names as subroutines keep them, each set with its own number.
    const TParamNames namesA = {"A"};
    const TParamNames namesB = {"B"};
    // The record holds a pointer to the names, not a copy, so the sets must outlive it. The number
    // is changed together with the pointer to keep the pair matching.
    const auto callWith = [&](const TParamNames& names, std::uint64_t id) {
        call.paramNames = &names;
        call.paramNamesId = id;
    };
    callWith(namesA, 1);
    // Both variables are filled in from the start; the depth passed to settle decides how many of
    // them count as open.
    std::array<TForEntry, 2> loops{};
    loops[0].loopVarName = "I";
    loops[1].loopVarName = "J";
    // Holds the epochs seen so far. 1 is the starting value passed to the first call, so getting
    // it back would not count as new.
    std::set<std::uint64_t> given = {1};
    const auto settle = [&](std::uint64_t epoch, const TFileInfo& record, int depth) {
        return SettleScopeEpoch(state, epoch, &record, loops.data(), depth, true);
    };
    // Asks and records in one step: insert reports true just the first time, so asking twice about
    // one epoch gives false the second time.
    const auto fresh = [&](std::uint64_t epoch) { return given.insert(epoch).second; };
    const std::uint64_t inOuter = settle(1, outer, 1);
    const std::uint64_t inCall = settle(inOuter, call, 1);
    EXPECT_TRUE(fresh(inOuter) && fresh(inCall));
    // Leaving the call and entering it again moves between the same two epochs, which lets names
    // resolved under either of them be used again.
    EXPECT_EQ(settle(inCall, outer, 1), inOuter);
    EXPECT_EQ(settle(inOuter, call, 1), inCall);
    // The record is the same object as before, but its parameter names differ, so its address
    // alone must not be enough to bring an epoch back.
    callWith(namesB, 2);
    const std::uint64_t renamed = settle(inCall, call, 1);
    EXPECT_TRUE(fresh(renamed));
    callWith(namesA, 1);
    EXPECT_EQ(settle(renamed, call, 1), inCall);
    // Another subroutine with the same names opens the same scope.
    const TParamNames sameAsA = {"A"};
    // Both the address and the number of this set are new, yet the old epoch returns: equal names
    // are what counts.
    callWith(sameAsA, 3);
    EXPECT_EQ(settle(inCall, call, 1), inCall);
    callWith(namesA, 1);
    // One more open loop is another scope, and so is the outer record with no loop open.
    const std::uint64_t deeper = settle(inCall, call, 2);
    EXPECT_TRUE(fresh(deeper));
    EXPECT_TRUE(fresh(settle(deeper, outer, 0)));
    EXPECT_EQ(settle(inOuter, outer, 1), inOuter);
    // A loop opened inside the call: its epoch was counted on and is not given again.
    EXPECT_EQ(settle(inOuter, call, 1), inCall);
    // Passing inCall + 2 stands for two changes counted while the call was open. The outer scope
    // is untouched by them and gets its epoch back.
    EXPECT_EQ(settle(inCall + 2, outer, 1), inOuter);
    // Entering the call again must not return inCall, nor a number up to inCall + 2, because those
    // were already used during the earlier visit.
    const std::uint64_t afterLoop = settle(inOuter, call, 1);
    EXPECT_TRUE(fresh(afterLoop) && afterLoop > inCall + 2);
    // With the repeat caches off every change counts on.
    EXPECT_EQ(SettleScopeEpoch(state, afterLoop, &outer, loops.data(), 1, false), afterLoop + 1);
    // The outer record with one loop had inOuter before. After a change counted with the caches
    // off, that older epoch is no longer handed out.
    EXPECT_TRUE(fresh(settle(afterLoop + 1, outer, 1)));
}

TEST_F(Includes, FollowTheRunKindAndReportBrokenLines) {
    // The prefix decides by the run kind. In an ordinary run "%-" starts a comment, so just b is
    // left. With message class 4 the prefixed lines take effect: a is written, and nothing after
    // the %define is, neither b nor c nor the template's own lines.
    data.Write("Drivers/Common/T.ts2",
               "%-AFTER_BEAN:a\n%-AFTER_BEAN:%define Z 1\nb\n%-AFTER_BEAN:c");
    data.Write("Drivers/Common/Again.ts2", "%-AFTER_BEAN:%include Common\\Again.ts2");
    struct Row {
        const char* name;
        const char* extension;
        int messageClass;
        std::vector<std::string> lines;
        std::vector<std::string> output;
        std::vector<std::string> messages;
    };
    // An "%included" marker gives its parameters to the number of lines it claims: with a count of
    // 1, "<%1>" becomes "<p>", while a count that claims nothing leaves %1 empty.
    const Row rows[] = {
        {"never_includes_nothing", "never@:", 0, {"%include Common\\X.inc", "end"}, {"end"}, {}},
        {"test_script_keeps_after_bean_lines_and_ends",
         "drv",
         4,
         {"%include Common\\T.ts2", "%ifdef Z", "z", "%endif", "end"},
         {"a"},
         {}},
        {"test_script_outside_test_runs", "drv", 0, {"%include Common\\T.ts2"}, {"b"}, {}},
        // It would splice itself in without end; test runs report nothing.
        {"test_script_including_itself", "drv", 4, {"%include Common\\Again.ts2", "end"}, {}, {}},
        {"included_marker_in_template",
         "drv",
         0,
         {"%included 1 Foo(p)", "<%1>", "end"},
         {"<p>", "end"},
         {}},
        // A negative count or one past every number claims no lines.
        {"marker_claims_fewer_than_none", "drv", 0, {"%included -1 Foo(p)", "<%1>"}, {"<>"}, {}},
        {"marker_count_past_every_number",
         "drv",
         0,
         {"%included 99999999999999999999 Foo(p)", "<%1>"},
         {"<>"},
         {}},
        {"parameters_not_closed",
         "drv",
         0,
         {"%SUBROUTINE S(a", "%SUBROUTINE_END"},
         {},
         {At(1, "\")\" expecred", "Test.drv")}},
        {"indentation_out_of_range",
         "drv",
         0,
         {"%SUBROUTINE S", "s", "%SUBROUTINE_END", "%inclSUB>300 S"},
         {},
         {At(4, "%inclSUB indentation out of range: 300", "Test.drv")}},
    };
    // The extension and the message class are settings of the runner, so a new one per row keeps a
    // row from inheriting those of the row before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TTemplateRunner run;
        run.owner.roots = {data.Path()};
        run.owner.messageClass = row.messageClass;
        run.mp.SetDriverExtension(row.extension);
        EXPECT_EQ(run.Run(row.lines), row.output);
        EXPECT_EQ(run.owner.messages, row.messages);
    }
}

TEST_F(Includes, CollectRegisterWritesInInitialisationRuns) {
    r.mp.SetDriverExtension("rgi");
    r.owner.cpu = std::make_unique<test::TStandInCpu>();
    const auto out = r.Run({"%include Common\\SetReg8.prg (PORTA, 5)",
                            "%include Common\\SetRegBits8.prg (PORTA, 1, 2)",
                            "%include Common\\Set2Reg8.prg (H, L, 0x1234)"});
    // Writes to one register are merged into a single line at its first place, written as the
    // complement and the value. PORTA starts as 5; clearing 1 and setting 2 gives 6, and 255 - 6
    // is 249. The pair write splits 0x1234 into 0x12 = 18 for H and 0x34 = 52 for L, with 237 and
    // 203 as complements.
    EXPECT_EQ(out, (std::vector<std::string>{"PORTA=249&6", "H=237&18", "L=203&52"}));
    EXPECT_TRUE(r.owner.messages.empty());
}

} // namespace
} // namespace ds

namespace ds {
namespace {

TEST(IncludeMethodTracking, NamesTheMethodBeingWritten) {
    test::TTemplateRunner r;
    test::TStandInCpu bean;
    r.mp.SetComponent(&bean);
    struct Row {
        const char* name;
        std::string line;
        std::string method;
    };
    // The rows share one runner and must stay in this order, since a line that names no known
    // method leaves the previous name standing. The type part matches in any case, the method part
    // does not: TIMERenable keeps Init, TIMEREnable sets Enable. For GeneralInternal the name
    // comes from the argument.
    const Row rows[] = {
        {"component_method", "%include Common\\TimerGetValue.inc", "GetValue"},
        {"unknown_method", "%include Common\\TimerReset.inc", "GetValue"},
        {"general_internal", "%include Common\\GeneralInternal.inc(Init)", "Init"},
        {"other_type", "%include Common\\AdcEnable.inc", "Init"},
        {"method_name_exact_case", "%include Common\\TIMERenable.inc", "Init"},
        {"type_any_case", "%include Common\\TIMEREnable.inc", "Enable"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row is const, while the directive is given a line it may change, so it works on a
        // copy.
        std::string line = row.line;
        DirectiveInclude(r.mp, line, 8);
        EXPECT_EQ(r.mp.MethodName(), row.method);
    }
}

} // namespace
} // namespace ds
