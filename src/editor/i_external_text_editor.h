#pragma once
// The "External Text Editor" tool: when the user defined one, files the program opens go to it
// instead of the built-in editor. TToolExternalTextEditor implements it on the configured tools;
// TNoExternalTextEditor, never defined, serves editors without the main window's tools.

#include <string_view>

namespace ds {

class IExternalTextEditor {
public:
    virtual ~IExternalTextEditor();
    [[nodiscard]] virtual bool Defined() const = 0;
    // Runs the tool on the file at a line (0: none); the tool run's result.
    virtual bool Run(std::string_view file, int line) = 0;
};

class TNoExternalTextEditor final : public IExternalTextEditor {
public:
    [[nodiscard]] bool Defined() const override { return false; }
    bool Run(std::string_view, int) override { return false; }
};

} // namespace ds
