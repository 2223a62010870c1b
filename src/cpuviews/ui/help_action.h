#pragma once
// The "Help" item of a CPU view's local menu: F1 reaches it while the menu is closed, and it
// opens the window's topic through the help service.

#include <string>

class QAction;
class QWidget;

namespace ds {

void ConnectHelpAction(QWidget& window, QAction& help, std::string topic);

} // namespace ds
