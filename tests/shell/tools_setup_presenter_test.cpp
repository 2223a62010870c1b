/*
 * Drives the tools setup presenter without a window: a recording view takes the place of the
 * dialog, and scripted answers take the place of the user. A test calls a presenter command, then
 * compares what reached the view, what was asked and what Tools() holds. Typing in an editor is
 * simulated by writing to view.edited before the next command, which reads it back through
 * EditedTool. Questions land in responder.texts and take their replies from responder.answers, so
 * the answers must be set before the command that asks.
 */
#include "shell/tools_setup_presenter.h"

#include "foundation/i_message_responder.h"
#include "template/compiler_desc.h"

#include "support/recording_shell.h"
#include "support/scripted_responder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {
namespace {

// Keeps what the presenter shows; the editors hold the shown tool, changed by the test.
class TRecordingToolsView final : public IToolsSetupView {
public:
    void ShowToolNames(const std::vector<std::string>& shown, int index) override {
        names = shown;
        selected = index;
    }
    // Null means that no tool is shown. The editors are then emptied as well as disabled, so
    // values of the previous tool cannot linger and satisfy a later check.
    void ShowTool(const TToolEntry* tool) override {
        edited = tool != nullptr ? *tool : TToolEntry{};
        editorsEnabled = tool != nullptr;
    }
    void EnableListButtons(bool upOn, bool downOn, bool removeOn) override {
        up = upOn;
        down = downOn;
        remove = removeOn;
    }
    [[nodiscard]] TToolEntry EditedTool() const override { return edited; }
    [[nodiscard]] std::optional<std::string> ChooseToolFile(std::string_view title,
                                                            std::string_view filter,
                                                            std::string_view directory) override {
        // The filter can contain bars itself, as in "Application|Any file (*)|*|/opt/cc/bin/", so
        // a record has to be compared whole, not split at the bars.
        fileDialogs.push_back(std::string(title) + "|" + std::string(filter) + "|" +
                              std::string(directory));
        return fileAnswer;
    }

    std::vector<std::string> names;
    // Starts at neither a list index nor the -1 that stands for no selection, so a missing
    // ShowToolNames call shows up in the checks.
    int selected = -2;
    TToolEntry edited;
    bool editorsEnabled = false;
    bool up = false, down = false, remove = false;
    std::vector<std::string> fileDialogs;
    // Empty acts as Cancel, which is the state until a test sets a path.
    std::optional<std::string> fileAnswer;
};

TToolEntry SetupTool(const std::string& name, const std::string& program, bool visible = true) {
    TToolEntry tool;
    tool.name = name;
    tool.executable = program;
    tool.visible = visible;
    return tool;
}

class ToolsSetupPresenter : public ::testing::Test {
protected:
    TToolsSetupPresenter Make(std::vector<TToolEntry> tools) {
        // The presenter keeps talking to the fixture's view after this returns, so it must not
        // outlive the fixture. No macro expander is given here.
        return TToolsSetupPresenter(std::move(tools), view, nullptr, "/no-install-root");
    }
    TRecordingToolsView view;
    // Not handed to Make, yet the presenter's questions arrive here. ModalNo is the reply when a
    // test has scripted none.
    test::TScriptedResponder responder{ModalNo};
};

TEST_F(ToolsSetupPresenter, ListCommandsKeepTheEditsOfTheShownTool) {
    TToolsSetupPresenter presenter =
        Make({SetupTool("A", "/bin/true"), SetupTool("B", "/bin/true")});
    // Index 7 is past the end of a two-tool list, so the selection falls back to the first tool,
    // which can move down but not up.
    presenter.Open(7);
    EXPECT_EQ(view.selected, 0);
    EXPECT_FALSE(view.up);
    EXPECT_TRUE(view.down && view.remove);
    view.edited.parameters = "-x";
    // The pending "-x" must be stored before the entries swap: it belongs to A and has to travel
    // with it from index 0 to 1.
    presenter.MoveDown();
    EXPECT_EQ(view.names, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(view.selected, 1);
    EXPECT_EQ(presenter.Tools()[1].parameters, "-x");
    presenter.CopyTool();
    EXPECT_EQ(view.names.back(), "Copy of A");
    presenter.AddTool();
    EXPECT_EQ(view.names.back(), "NewTool");
    EXPECT_TRUE(view.edited.visible);

    // Removing asks, No as the default.
    presenter.DeleteTool();
    EXPECT_EQ(view.names.size(), 4U);
    EXPECT_EQ(responder.texts.back(), "Do you really want to remove tool \"NewTool\"?");
    responder.answers = {ModalYes};
    presenter.DeleteTool();
    EXPECT_EQ(view.names, (std::vector<std::string>{"B", "A", "Copy of A"}));
    // The last of four entries, index 3, is gone, so the selection moves to the new last one,
    // index 2.
    EXPECT_EQ(view.selected, 2);
    presenter.Select(-1);
    EXPECT_FALSE(view.editorsEnabled || view.remove);
}

TEST_F(ToolsSetupPresenter, ChecksNamesThenProgramsInListOrder) {
    struct TRow {
        const char* name;
        std::vector<TToolEntry> tools;
        int selected;
        std::string message;
    };
    const std::vector<TRow> rows = {
        {"empty_name",
         {SetupTool("A", "/bin/true"), SetupTool("", "/bin/true")},
         1,
         "Selected tool has no name"},
        {"bad_character",
         {SetupTool("a:b", "/bin/true")},
         0,
         "Error in tool name \"a:b\", character \":\" cannot be used in tool name"},
        {"duplicate",
         {SetupTool("Make", "#MAKE#"), SetupTool("make", "/bin/true")},
         0,
         "Tool name \"make\" is duplicated"},
        {"missing_program",
         {SetupTool("Gone", "/no/such/program")},
         0,
         "Application \"/no/such/program\" not found (tool \"Gone\"), do you want to change it "
         "now?"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one responder, so its texts are cleared to let the count below cover a
        // single row.
        responder.texts.clear();
        responder.answers = {ModalYes};
        TToolsSetupPresenter presenter = Make(row.tools);
        // Opens away from the faulty entry where there are two tools, so the final selection
        // proves that Check moved it: "empty_name" opens 0 and must end on 1, "duplicate" opens 1
        // and must end on 0. In the one-tool rows index 1 is out of range and falls back to 0.
        presenter.Open(row.selected == 0 ? 1 : 0);
        EXPECT_FALSE(presenter.Check());
        EXPECT_EQ(view.selected, row.selected);
        // One message per row: Check stops at the first problem instead of collecting them.
        ASSERT_EQ(responder.texts.size(), 1U);
        EXPECT_EQ(responder.texts.back(), row.message);
    }

    // No goes on, No to All stops asking; the internal make and invisible tools are never
    // asked about. The orders follow the list.
    responder.texts.clear();
    // "One" takes ModalNo and "Two" takes ModalNoToAll, so "Three" goes unasked although its
    // program is missing too. That gives two questions and a passing Check.
    responder.answers = {ModalNo, ModalNoToAll};
    TToolsSetupPresenter presenter =
        Make({SetupTool("Make", "#make#"), SetupTool("Hidden", "/no/a", false),
              SetupTool("One", "/no/b"), SetupTool("Two", "/no/c"), SetupTool("Three", "/no/d")});
    presenter.Open(0);
    EXPECT_TRUE(presenter.Check());
    EXPECT_EQ(responder.texts.size(), 2U);
    // SetupTool leaves the order alone, so the 4 is the zero-based position of the last of five
    // tools, counting the hidden one.
    EXPECT_EQ(presenter.Tools()[4].order, 4);
}

// A browse button's dialog starts in the folder of the field's text (a relative one below the
// installation root, one of macros where it expands), else beside the installation root; its
// choice replaces the text, together with the editors' other changes, and Cancel keeps it.
TEST_F(ToolsSetupPresenter, BrowseButtonsFillTheirFields) {
    test::TRecordingShell shell;
    TToolsSetupPresenter presenter(
        {SetupTool("A", "/opt/cc/bin/gcc")}, view,
        [](std::string_view text) -> std::optional<std::string> {
            // A single text expands; any other yields no value, which is how the
            // "macros_not_expanded" row reaches its fallback folder.
            if (text == "$DIR_KS/Bin/cc") {
                return "/inst/dadarev/Bin/cc";
            }
            return std::nullopt;
        },
        "/inst/dadarev");
    struct TRow {
        const char* name;
        std::string text;
        std::string start;
    };
    const TRow rows[] = {
        {"absolute", "/opt/cc/bin/gcc", "/opt/cc/bin/"},
        {"relative", "Bin/cc", "/inst/dadarev/Bin/"},
        {"macros", "$DIR_KS/Bin/cc", "/inst/dadarev/Bin/"},
        {"macros_not_expanded", "$GENDIRBIN/cc", "/inst/"},
        {"empty", "", "/inst/"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(presenter.BrowseStartDirectory(row.text), row.start);
    }

    presenter.Open(0);
    view.edited.parameters = "-v";
    view.fileAnswer = "/picked/my cc";
    presenter.Browse(TToolBrowse::Program);
    view.fileAnswer = std::nullopt;
    // This edit is followed by a cancelled dialog and must still be in the stored tool afterwards.
    // The output dialog is expected to start in /inst/ even with this bare file name in the field.
    view.edited.outPth = "out.txt";
    presenter.Browse(TToolBrowse::Output);
    presenter.Browse(TToolBrowse::ErrorOutput);
    EXPECT_EQ(view.fileDialogs, (std::vector<std::string>{
                                    "Application|Any file (*)|*|/opt/cc/bin/",
                                    "Output file|Any file (*.*)|*.*|/inst/",
                                    "Error output file|Any file (*.*)|*.*|/inst/",
                                }));
    // The working folder is asked for through the shell's folder dialog, not through the view, so
    // it leaves no entry in view.fileDialogs.
    shell.dialogAnswer = "/work/folder";
    presenter.Browse(TToolBrowse::WorkDir);
    EXPECT_EQ(shell.calls, std::vector<std::string>{"BrowseForFolder ToolWorkDir\\"});
    const TToolEntry& tool = presenter.Tools()[0];
    EXPECT_EQ(tool.executable, "/picked/my cc");
    EXPECT_EQ(tool.parameters, "-v");
    EXPECT_EQ(tool.outPth, "out.txt");
    EXPECT_EQ(tool.workDir, "/work/folder");
    EXPECT_EQ(view.edited.executable, "/picked/my cc");
    EXPECT_EQ(view.edited.workDir, "/work/folder");

    // Without a tool shown nothing is asked.
    presenter.Select(-1);
    presenter.Browse(TToolBrowse::Program);
    // Still the three file dialogs from before: neither the folder dialog nor this last call added
    // one.
    EXPECT_EQ(view.fileDialogs.size(), 3U);
}

// The tool name's list: the external text editor, then each target compiler's name once.
TEST(ToolNameChoicesList, EditorThenTheCompilers) {
    EXPECT_EQ(ToolNameChoices(nullptr), std::vector<std::string>{"External Text Editor"});
    TCompilerDescriptions compilers;
    for (const auto& [name, description] : std::vector<std::pair<std::string, std::string>>{
             {"Gcc", "AVR GCC"}, {"Asm", "Tiny assembler"}, {"Gcc2", "avr gcc"}, {"None", ""}}) {
        TCompilerDesc desc;
        desc.Name = name;
        desc.Description = description;
        compilers.Add(std::move(desc));
    }
    // The descriptions are listed, not the names. "avr gcc" counts as a repeat of "AVR GCC"
    // despite its case, and the empty description is left out. "Tiny assembler" comes first
    // although it was added second, which agrees with the order of the names Asm and Gcc, not with
    // that of the descriptions.
    EXPECT_EQ(ToolNameChoices(&compilers),
              (std::vector<std::string>{"External Text Editor", "Tiny assembler", "AVR GCC"}));
}

} // namespace
} // namespace ds
