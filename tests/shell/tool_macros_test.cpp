/*
 * Tests the expansion of $ macros in tool command lines, and the queries that tell what a text
 * needs before it is expanded. Each expansion takes a text, a set of sample values and an object
 * that answers questions, and it ends in one of three ways: the expanded text, an empty optional
 * when the user cancels, or an exception with a message. Most tests copy the sample values and
 * change one or two of them to reach a case. The scripted questions are used up in order, so the
 * sequence of calls in a test matters.
 */
#include "shell/tool_macros.h"

#include "shell/tool_macro_values.h"

#include "foundation/message_box.h"

#include "support/scripted_responder.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>

namespace ds {
namespace {

// Answers each question with the next scripted answer (nullopt: Cancel) and records it.
class TScriptedQuestions final : public IToolQuestions {
public:
    std::optional<std::string> AskToolParameter(std::string_view caption, std::string_view prompt,
                                                std::string_view text) override {
        asked.push_back(std::string(caption) + "|" + std::string(prompt) + "|" + std::string(text));
        return Next();
    }
    std::optional<std::string> AskToolFile(std::string_view title,
                                           std::string_view folder) override {
        asked.push_back(std::string(title) + "|" + std::string(folder));
        return Next();
    }
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> asked;

private:
    // An empty queue answers as Cancel, so a question the test did not expect cannot block it. The
    // answer is copied before pop_front, which destroys the queue's own element.
    std::optional<std::string> Next() {
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

TToolMacroValues SampleValues() {
    return test::SampleToolMacroValues();
}

struct TMacroRow {
    const char* name;
    const char* text;
    // A row with a null pointer here expects a std::runtime_error whose message equals the next
    // field exactly.
    const char* expanded; // nullptr: the error below
    const char* error;
};

TEST(ToolMacros, ExpandsEachMacroOrNamesItsError) {
    const TMacroRow rows[] = {
        {"user_root", "$DIR_KS_USER|$DIR_KS", "/home/u/.local/share/dadarev-studio/|/opt/ds/data/",
         nullptr},
        {"project", "$DIRPRJ$PRJNAME", "/w/Motor/Motor", nullptr},
        {"relative", "$DIRRELDRV $DIRRELBIN $GENDIRRELBIN", "Code\\Drv\\ Code\\ Code\\Bin\\",
         nullptr},
        {"up", "[$DRVTOEVENT][$BINTOEVENT][$GENDRVTOEVENT][$GENBINTOEVENT]", "[..\\][][][..\\]",
         nullptr},
        {"generated_bin", "$GENDIRBIN", "/w/Motor/Code/Gen/", nullptr},
        {"filename_first", "$FILENAME.o $FILENAM.o $FILEDIR", "Events.c.o Events.o /w/Motor/Code/",
         nullptr},
        {"unknown_kept", "$$ $X a$", "$$ $X a$", nullptr},
        {"values_not_rescanned", "$TOOLDIR$COMSPEC", "/usr/bin/bin/sh", nullptr},
        {"makefile", "\"$MAKEFILE\" all", "\"/w/Motor/Code/Motor.mak\" all", nullptr},
        {"drivers", "$DRIVERS($DIRDRV$..c) end",
         "/w/Motor/Code/Drv/Bit1.c;/w/Motor/Code/Drv/AD1.c; end", nullptr},
        {"drivers_without_place", "$DRIVERS(x)", "x;x;", nullptr},
        {"events_none", "a $EVENTS($..c) b", "a  b", nullptr},
        {"drivers_open", "$DRIVERS($..c", nullptr, "error in $macro parametr, \")\" not found"},
        {"internal_make", "$INTERNALMAKE", nullptr,
         "This tool can be called by internal make only"},
        {"file_open", "$?FILE(Pick", nullptr, "error in $?FILE parameter, \")\" not found"},
        {"param_open", "$?PARAM(Name", nullptr,
         "Error in $?PARAM macro parameter, \")\" not found"},
    };
    for (const TMacroRow& row : rows) {
        SCOPED_TRACE(row.name);
        // No answers are scripted, so the rows with question macros must fail on the missing
        // bracket, not on a cancelled question.
        TScriptedQuestions questions;
        if (row.expanded != nullptr) {
            EXPECT_EQ(ExpandToolMacros(row.text, SampleValues(), questions), row.expanded);
            continue;
        }
        try {
            (void)ExpandToolMacros(row.text, SampleValues(), questions);
            // Reached only if nothing was thrown. Without it a row that expects an error would
            // pass silently.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), row.error);
        }
    }
}

TEST(ToolMacros, ListMacrosNeedATargetCpuGeneratedForIt) {
    TScriptedQuestions questions;
    TToolMacroValues v = SampleValues();
    v.generatedForCpu = false;
    EXPECT_THROW((void)ExpandToolMacros("$SHARED($.)", v, questions), std::runtime_error);
    // Now both flags are false, and the message about the missing CPU comes first: that check goes
    // before the one for generated code.
    v.hasCpu = false;
    try {
        (void)ExpandToolMacros("$DRIVERS($.)", v, questions);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Target CPU is not selected");
    }
}

// Each list macro expands the rest of the text inside it: a line of nested ones ends with one
// message at a fixed depth, never with the program.
TEST(ToolMacros, ListMacrosNestAtMost256Levels) {
    TScriptedQuestions questions;
    const auto repeated = [](const std::string& macro, std::size_t levels) {
        std::string text;
        for (std::size_t i = 0; i < levels; ++i) {
            text += macro;
        }
        return text;
    };
    // The sample values hold no event modules, so all 256 levels expand to nothing and only the
    // text after them is left.
    EXPECT_EQ(ExpandToolMacros(repeated("$EVENTS(", 256) + std::string(256, ')') + "end",
                               SampleValues(), questions),
              "end");
    // The first text is closed properly and is just one level too deep. The second never closes
    // its brackets, yet the depth is reported rather than the missing bracket, so the descent
    // stops at the limit.
    for (const std::string& text :
         {repeated("$EVENTS(", 257) + std::string(257, ')'), repeated("$DRIVERS(", 20000)}) {
        try {
            (void)ExpandToolMacros(text, SampleValues(), questions);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(),
                         "error in $macro parametr, nesting too deep (more than 256 levels)");
        }
    }
}

// Every level repeats the lists inside it once per module: 20 levels over three drivers would
// be 3^20 copies. The length is refused with one message before it is built.
TEST(ToolMacros, ListMacrosThatMultiplyPastACommandLineAreRefused) {
    TScriptedQuestions questions;
    TToolMacroValues v = SampleValues();
    v.driverModules = {"Cpu", "TI1", "AS1"};
    std::string text;
    // Each level makes three copies of "x", a three-letter name, the inner text and a semicolon,
    // so the length grows from L to 3 * (L + 5): 15, 60, 195 and so on. Nine levels give 147615
    // characters, and the tenth would give 442860, past the limit of 262144.
    for (int i = 0; i < 20; ++i) {
        text += "$DRIVERS(x$.";
    }
    text += std::string(20, ')');
    try {
        (void)ExpandToolMacros(text, v, questions);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "error in $macro parametr, command line too long (more than 262144 "
                     "characters)");
    }
    // The same macro on one level, 15 characters long, still expands with these drivers.
    EXPECT_EQ(ExpandToolMacros("$DRIVERS(x$.)", v, questions), "xCpu;xTI1;xAS1;");
}

TEST(ToolMacros, TheFileMacrosTakeTheRunsFileOrTheEditors) {
    TScriptedQuestions questions;
    TToolMacroValues v = SampleValues();
    // A star as the run's file means no file: the macro expands to nothing and does not fall back
    // to the editor's file.
    v.toolFileArgument = "*";
    EXPECT_EQ(ExpandToolMacros("[$FILENAME]", v, questions), "[]");
    v.toolFileArgument = "/x/y/Main.c";
    EXPECT_EQ(ExpandToolMacros("$FILENAM", v, questions), "Main");
    // With neither a run's file nor an editor's file, a file macro is an error, but a text without
    // one still expands.
    v.toolFileArgument.clear();
    v.editorFile.clear();
    EXPECT_THROW((void)ExpandToolMacros("$FILEDIR", v, questions), std::runtime_error);
    EXPECT_EQ(ExpandToolMacros("$DIRPRJ", v, questions), "/w/Motor/");
}

TEST(ToolMacros, QuestionsGiveTheAnswerTheDefaultOrStopTheRun) {
    TScriptedQuestions questions;
    const TToolMacroValues v = SampleValues();
    // One answer is used per call. For a parameter, Cancel does not stop the run: it gives the
    // default after the bar, here "slow", or nothing when the text has no default.
    questions.answers = {std::string("fast"), std::nullopt, std::nullopt};
    EXPECT_EQ(ExpandToolMacros("-O $?PARAM(Mode|slow) x", v, questions), "-O fast x");
    EXPECT_EQ(ExpandToolMacros("-O $?PARAM(Mode|slow) x", v, questions), "-O slow x");
    EXPECT_EQ(ExpandToolMacros("[$?PARAM(Mode)]", v, questions), "[]");
    EXPECT_EQ(questions.asked.front(), "Question: Mode|Mode|slow");

    questions.answers = {std::string("/tmp/a.c"), std::nullopt, std::nullopt};
    EXPECT_EQ(ExpandToolMacros("<$?FILE(Pick)>", v, questions), "</tmp/a.c>");
    // The file question starts in the parent of the installation's data folder, /opt/ds/data/.
    EXPECT_EQ(questions.asked.back(), "Pick|/opt/ds/");
    // Going on without a file is the questions' answer: the expansion itself shows no box.
    test::TScriptedResponder responder(ModalYes);
    // For a file, an empty answer and Cancel differ: the empty one goes on with no name, while
    // Cancel makes the whole expansion return no text. The assignment also drops the answers left
    // over from above.
    questions.answers = {std::string(), std::nullopt};
    EXPECT_EQ(ExpandToolMacros("<$?FILE(Pick)>", v, questions), "<>");
    EXPECT_EQ(ExpandToolMacros("<$?FILE(Pick)>", v, questions), std::nullopt);
    EXPECT_EQ(responder.texts, std::vector<std::string>{});

    TToolMacroValues running = v;
    // While a make runs, the macro is only a permission mark and expands to nothing. Outside a
    // make it is an error.
    running.internalMakeRunning = true;
    EXPECT_EQ(ExpandToolMacros("a$INTERNALMAKE b", running, questions), "a b");
}

TEST(ToolMacros, TellWhatATextNeeds) {
    EXPECT_TRUE(ToolTextNeedsGeneration("x $GENDIRBIN"));
    EXPECT_TRUE(ToolTextNeedsGeneration("$MAKEFILE"));
    EXPECT_FALSE(ToolTextNeedsGeneration("$DIRBIN $FILENAME"));
    EXPECT_TRUE(ToolTextUsesEditorFile("-c $FILEDIR"));
    EXPECT_FALSE(ToolTextUsesEditorFile("$DIRPRJ $TOOLDIR"));
    TToolEntry tool;
    // The command line is left empty here: a file macro in a message pattern alone is enough for
    // the tool to use the editor's file.
    tool.msgErr = "$FILENAME: $ERRMSG";
    EXPECT_TRUE(ToolUsesEditorFile(tool));
}

} // namespace
} // namespace ds
