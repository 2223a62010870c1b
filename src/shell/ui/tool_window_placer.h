#pragma once
// The first place of every tool window that opens without remembered bounds: the free area of
// the default arrangement, cascaded, so no window opens over the main window's menus or another
// window's default place; and any tool window shown over the screen's edge moved back inside.
// The program host owns it for the main window's life.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace ds {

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

    QPointer<QWidget> m_mainWindow;
    std::function<int()> m_inspectorWidth;
    std::function<bool()> m_tiled;
    int m_placed = 0;
};

} // namespace ds
