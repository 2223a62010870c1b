#pragma once
// The first place of every tool window that opens without remembered bounds: in the free area
// of the default arrangement, sized down to it, where it covers no other window if there is such
// a place, cascaded otherwise, so no window opens over the main window's menus or another
// window's default place; any tool window shown over the screen's edge moved back inside; and
// every dialog centred on the window that asked for it (on the screen's work area when that is
// the main window's thin bar), never over the asking window's menu bar nor the main window's.
// The program host owns it for the main window's life.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

namespace ds {

// Marks a tool window that, without a remembered place, opens at the right end of the Errors
// window's row (over it) rather than in the free area, where the editor's text lies: a window
// watched while the program steps through that text.
void PlaceInErrorsRow(QWidget& window);
// Marks a tool window that, without a remembered place, opens against the right edge of the
// screen, out of the way of the project panel and the editor on the left.
void PlaceAtRightEdge(QWidget& window);
// Where a debug window without a remembered place opens, so that those of a session open side by
// side and none covers another: the project panel's column (its bottom on the panel's) or the
// bean inspector's column above the Errors window.
enum class TDebugColumn { Panel, Inspector };
void PlaceInDebugColumn(QWidget& window, TDebugColumn column);

class TToolWindowPlacer final : public QObject {
public:
    // inspectorWidth: the width of the bean inspector, which stands at the main window's right
    // end; tiled: the option that tiles the Target CPU window and the inspector.
    TToolWindowPlacer(QWidget& mainWindow, std::function<int()> inspectorWidth,
                      std::function<bool()> tiled);
    ~TToolWindowPlacer() override;
    TToolWindowPlacer(const TToolWindowPlacer&) = delete;
    TToolWindowPlacer& operator=(const TToolWindowPlacer&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place(QWidget& window);
    void PlaceDialog(QWidget& dialog);

    QPointer<QWidget> m_mainWindow;
    std::function<int()> m_inspectorWidth;
    std::function<bool()> m_tiled;
    // The window of each kind placed last, by its class.
    std::map<std::string, QPointer<QWidget>> m_lastOfKind;
};

} // namespace ds
