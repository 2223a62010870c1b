#pragma once
// The Tools Setup dialog without widgets: the list of tool descriptions being edited (copies;
// only OK replaces and saves the configured ones), the selection, the list commands and the
// checks before OK.

#include "shell/build_commands.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCompilerDescriptions;

// The fields a browse button fills.
enum class TToolBrowse { Program, WorkDir, Input, Output, ErrorOutput };

// The names the tool name's list offers: the external text editor and the target compilers (a
// tool named like a compiler description is that compiler's tool), each once.
[[nodiscard]] std::vector<std::string> ToolNameChoices(const TCompilerDescriptions* compilers);

class IToolsSetupView {
public:
    virtual ~IToolsSetupView();
    virtual void ShowToolNames(const std::vector<std::string>& names, int index) = 0;
    // Shows a tool's fields; null: no tool selected, the editors disabled and empty.
    virtual void ShowTool(const TToolEntry* tool) = 0;
    virtual void EnableListButtons(bool up, bool down, bool remove) = 0;
    // The shown tool as the editors hold it now.
    [[nodiscard]] virtual TToolEntry EditedTool() const = 0;
    // The open-file dialog of a browse button, starting in directory; nullopt when cancelled.
    [[nodiscard]] virtual std::optional<std::string>
    ChooseToolFile(std::string_view title, std::string_view filter, std::string_view directory) = 0;
};

class TToolsSetupPresenter final {
public:
    // expandProgram: a tool's ExePth with its macros expanded (nothing when it cannot be).
    TToolsSetupPresenter(std::vector<TToolEntry> tools, IToolsSetupView& view,
                         std::function<std::optional<std::string>(std::string_view)> expandProgram,
                         std::string installRoot);

    // Shows the list with the remembered index selected (the first when out of range).
    void Open(int rememberedIndex);
    void Select(int index);
    void AddTool();
    void CopyTool();
    // Asks first; the entry at the same place (or the last) is selected after.
    void DeleteTool();
    void MoveUp();
    void MoveDown();
    // A drag of the selected entry onto another.
    void MoveTo(int target);
    // A browse button of the shown tool: the file chosen (for the working directory, the folder
    // chosen in the main window's folder dialog) replaces the field's text; Cancel keeps it.
    void Browse(TToolBrowse field);
    // Where a browse dialog starts for a field's text: the text's folder (a relative one below
    // the installation root), else the folder that holds the installation root.
    [[nodiscard]] std::string BrowseStartDirectory(std::string_view text) const;

    // OK: stores the shown fields, numbers the tools in list order and checks them; on the first
    // problem that tool is selected, the problem shown, and the result is false.
    [[nodiscard]] bool Check();

    [[nodiscard]] const std::vector<TToolEntry>& Tools() const noexcept { return m_tools; }
    [[nodiscard]] int Index() const noexcept { return m_index; }

private:
    void Store();
    void Show();
    [[nodiscard]] std::optional<std::string> NameProblem(std::size_t i) const;
    // False when the user wants to change the program now; noToAll ends the program checks.
    [[nodiscard]] bool ProgramFound(const TToolEntry& tool, bool& noToAll) const;

    std::vector<TToolEntry> m_tools;
    IToolsSetupView& m_view;
    std::function<std::optional<std::string>(std::string_view)> m_expandProgram;
    std::string m_installRoot;
    int m_index = -1;
};

} // namespace ds
