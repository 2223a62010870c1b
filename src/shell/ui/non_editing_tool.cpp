/*
 * An event filter, owned by the tool window it watches, that tells the main panel presenter when
 * that window becomes the active tool and when it hides or is destroyed.
 */
#include "shell/ui/non_editing_tool.h"

#include <QEvent>
#include <QWidget>

namespace ds {

void TNonEditingTool::Follow(QWidget& window, TMainPanelPresenter& owner) {
    new TNonEditingTool(window, owner);
}

TNonEditingTool::TNonEditingTool(QWidget& window, TMainPanelPresenter& owner)
    : QObject(&window), m_window(window), m_owner(owner) {
    window.installEventFilter(this);
}

// Covers a window destroyed without a Hide event; the presenter must therefore outlive the window.
TNonEditingTool::~TNonEditingTool() {
    m_owner.ResetActiveToolForm(this);
}

std::optional<TEditCommandState> TNonEditingTool::EditCommandState() {
    return TEditCommandState{EditProjectUndo | EditProjectRedo};
}

bool TNonEditingTool::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window) {
        // ActivationChange also arrives when the window loses activation; the second test drops
        // that case, so the window stays the target.
        if (event->type() == QEvent::ActivationChange && m_window.isActiveWindow()) {
            m_owner.UpdateEditCommands(0);
            m_owner.SetActiveToolForm(this);
        } else if (event->type() == QEvent::Hide) {
            m_owner.ResetActiveToolForm(this);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ds
