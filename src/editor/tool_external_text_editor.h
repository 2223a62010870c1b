#pragma once
// The "External Text Editor" as the user configured it among the tools: the files the program
// opens go to that tool, with their line, instead of the built-in editor while it is defined.

#include "editor/i_external_text_editor.h"

#include <functional>

namespace ds {

class TBuildCommands;

class TToolExternalTextEditor final : public IExternalTextEditor {
public:
    // commands answers the main window's build commands at the time of each call (the window
    // connects its menu after the editor is made).
    explicit TToolExternalTextEditor(std::function<TBuildCommands&()> commands)
        : m_commands(std::move(commands)) {}

    [[nodiscard]] bool Defined() const override;
    bool Run(std::string_view file, int line) override;

private:
    std::function<TBuildCommands&()> m_commands;
};

} // namespace ds
