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

class IToolsSetupView {
public:
    virtual ~IToolsSetupView();
    virtual void ShowToolNames(const std::vector<std::string>& names, int index) = 0;
    // Shows a tool's fields; null: no tool selected, the editors disabled and empty.
    virtual void ShowTool(const TToolEntry* tool) = 0;
    virtual void EnableListButtons(bool up, bool down, bool remove) = 0;
    // The shown tool as the editors hold it now.
    [[nodiscard]] virtual TToolEntry EditedTool() const = 0;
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
