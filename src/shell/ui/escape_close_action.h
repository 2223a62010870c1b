#pragma once
// Escape closes a tool window that is not a dialog, as it closes the program's dialogs and the
// tool windows built on them: on a display without a window manager there is no close box, and
// the key is the user's way out.

class QAction;
class QWidget;

namespace ds {

// The window's "Close" action, on Escape wherever the focus is in the window; a tool bar or menu
// may show it too. The window owns it.
QAction* AddEscapeCloseAction(QWidget& window);

} // namespace ds
