#pragma once
// One memory map bar: paints what its layout returns and shows the layout's hint under the
// mouse.

#include "cpuviews/mem_map_layout.h"

#include <QWidget>

#include <functional>

namespace ds {

class TMemMapView final : public QWidget {
    Q_OBJECT
public:
    // The layout stays the caller's; onlyMemories words the hints of gaps.
    TMemMapView(TMemMapLayout& layout, std::function<bool()> onlyMemories, QWidget* parent);

    [[nodiscard]] TMemMapLayout& Layout() { return m_layout; }
    // The hint that the mouse at the point would show (the last paint's layout).
    [[nodiscard]] std::string HintAt(int x, int y) const;

    // Told of a double click at a point of the bar.
    std::function<void(int x, int y)> onDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TMemMapLayout& m_layout;
    std::function<bool()> m_onlyMemories;
};

} // namespace ds
