#pragma once
// A debugger tool window (Breakpoints, Memory Dump, Interrupt Vector Table, Watch List): listed
// in the window list while shown, and telling its owner its bounds when it closes, so that the
// next opening takes them.

#include "shell/ui/listed_widget.h"

#include "foundation/rect.h"

#include <QWidget>

#include <functional>
#include <string>

namespace ds {

class TDebugToolWin : public QWidget {
    Q_OBJECT

public:
    // The window closes: its bounds for the next opening.
    std::function<void(const TRect& bounds)> onClosed;

protected:
    TDebugToolWin(std::string listName, QWidget* parent, Qt::WindowFlags flags = Qt::Tool);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TListedWidget m_listed;
};

} // namespace ds
