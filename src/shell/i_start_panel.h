#pragma once
// The start panel as the main window's first activation calls it: it offers to open the last
// project, an existing or a reference project, a new project or a tutorial, and answers the
// user's choice. TNullStartPanel stands in until the start panel exists: it is never shown.

#include <optional>

namespace ds {

// The start panel's answers.
enum class TStartChoice : int {
    None = -1,
    OpenLast = 0,
    OpenExisting = 1,
    NewProject = 2,
    OpenReference = 3,
    Tutorial = 5,
    EndProgram = 9,
};

class IStartPanel {
public:
    virtual ~IStartPanel();
    // Runs the panel (canReopenLast enables its "last project" choice); nullopt when it could
    // not be shown: no choice was made, and none is acted on.
    [[nodiscard]] virtual std::optional<int> RunStartPanel(bool canReopenLast) = 0;
};

class TNullStartPanel final : public IStartPanel {
public:
    // As a start without the panel: the last project.
    [[nodiscard]] std::optional<int> RunStartPanel(bool) override {
        return static_cast<int>(TStartChoice::OpenLast);
    }
};

} // namespace ds
