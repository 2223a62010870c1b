#pragma once
// A tool window that edits nothing as the main window's active tool window: activated, it becomes
// the Edit menu's target, which then offers no editing command (the menu does not keep the
// state of the window active before it); hidden or gone, it is forgotten again.

#include "shell/main_panel_presenter.h"

#include <QObject>

class QWidget;

namespace ds {

class TNonEditingTool final : public QObject, public IEditCommandTarget {
public:
    // Follows the window's activation and hiding; a child of the window, it goes with it.
    static void Follow(QWidget& window, TMainPanelPresenter& owner);
    ~TNonEditingTool() override;

    [[nodiscard]] std::optional<TEditCommandState> EditCommandState() override;
    void RunEditCommand(TEditCommand) override {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TNonEditingTool(QWidget& window, TMainPanelPresenter& owner);

    QWidget& m_window;
    TMainPanelPresenter& m_owner;
};

} // namespace ds
