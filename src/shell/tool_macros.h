#pragma once
// The "$" macros of tool descriptions: folders and names of the current project and of its last
// generation, the makefile, the file of the tool run or the editor, a file or a text asked from
// the user, the command interpreter and the module lists of the last generation.

#include "shell/build_commands.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// What the macros stand for, gathered by the caller from the current project, the data roots
// and the editor. Folders carry their trailing separator.
struct TToolMacroValues {
    std::string userRoot;
    std::string installRoot;
    std::string projectDir;
    std::string driversDirAbs;
    std::string eventsDirAbs;
    std::string binaryDirAbs;
    std::string codeDir;    // the events folder as entered, relative to the project
    std::string driversDir; // the drivers folder as entered, relative to the events folder
    std::string binaryDir;  // the compiled files' folder as entered, relative to the events folder
    std::string projectName;
    std::string gotoLine;
    // The last generation's values.
    std::string genProjectDir;
    std::string genDriversDirAbs;
    std::string genEventsDirAbs;
    std::string genBinaryDirAbs;
    std::string genCodeDir;
    std::string genDriversDir;
    std::string genBinaryDir;
    std::string genProjectName;
    std::string makefile;
    bool hasCpu = false;
    bool generatedForCpu = false; // the last generation was made for the project's target CPU
    std::vector<std::string> driverModules;
    std::vector<std::string> eventModules;
    std::vector<std::string> sharedModules;
    // The tool run's file argument ("*": no file), else the editor's active file.
    std::string toolFileArgument;
    std::string editorFile;
    std::string comSpec;
    std::string toolDir;
    bool internalMakeRunning = false;
};

// The questions some macros ask. The windows implement it; TNullToolQuestions answers every
// question with Cancel, so an unattended run never waits.
class IToolQuestions {
public:
    virtual ~IToolQuestions();
    // The "$?PARAM(" box with its caption, prompt and edit line; nullopt for Cancel.
    [[nodiscard]] virtual std::optional<std::string>
    AskToolParameter(std::string_view caption, std::string_view prompt, std::string_view text) = 0;
    // The "$?FILE(" open-file dialog. Closed without a file it asks "Unassigned file, do you
    // want to run selected tool anyway?": an empty text for Yes, else nullopt (the run stops).
    [[nodiscard]] virtual std::optional<std::string> AskToolFile(std::string_view title,
                                                                 std::string_view folder) = 0;
};

class TNullToolQuestions final : public IToolQuestions {
public:
    [[nodiscard]] std::optional<std::string> AskToolParameter(std::string_view, std::string_view,
                                                              std::string_view) override {
        return std::nullopt;
    }
    [[nodiscard]] std::optional<std::string> AskToolFile(std::string_view,
                                                         std::string_view) override {
        return std::nullopt;
    }
};

// The caption of the tool layer's question box for a title: "Question: " + title.
[[nodiscard]] std::string ToolQuestionCaption(std::string_view title);

// The questions registered at start-up; the null ones until then. Tests replace them.
[[nodiscard]] IToolQuestions& ToolQuestions();
void SetToolQuestions(IToolQuestions* questions);

// The longest text a list macro may expand to; Linux takes at most 2 MiB of arguments.
inline constexpr std::size_t MaxToolCommandLength = 256 * 1024;

// The text with every macro replaced; a "$" that starts no macro stays. Throws
// std::runtime_error with the user's text for a wrong macro or a value that is missing; nullopt
// when the user chose not to go on.
[[nodiscard]] std::optional<std::string>
ExpandToolMacros(std::string_view text, const TToolMacroValues& values, IToolQuestions& questions);
// The text holds a macro that needs a generated project.
[[nodiscard]] bool ToolTextNeedsGeneration(std::string_view text);
// The text holds "$FILENAME", "$FILENAM" or "$FILEDIR".
[[nodiscard]] bool ToolTextUsesEditorFile(std::string_view text);
// Some text field of the tool uses the file of the editor.
[[nodiscard]] bool ToolUsesEditorFile(const TToolEntry& tool);

} // namespace ds
