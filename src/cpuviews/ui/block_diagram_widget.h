#pragma once
// The MCU block diagram in the Target CPU window's scrolling area: paints the diagram's elements
// in stacking order and forwards hover, panning, clicks and the skin menu to the presenter.

#include "cpuviews/block_diagram_presenter.h"

#include <QWidget>

class QMenu;
class QScrollArea;

namespace ds {

class IImageList;
class TCpuPanelPresenter;

class TBlockDiagramWidget final : public QWidget, public IBlockDiagramView {
    Q_OBJECT
public:
    // Takes the scrolling area's place of its widget while the diagram is shown.
    TBlockDiagramWidget(QWidget& owner, QScrollArea& scroll, TCpuPanelPresenter& panel,
                        const IImageList* icons);

    // The skin items pop up in the window's menu of further choices.
    void SetSkinMenu(QMenu& menu) { m_skinMenu = &menu; }
    // The skin menu at the screen point when there is a choice (or Ctrl is held); true when it
    // popped up.
    bool PopupSkinMenu(QPoint global, bool ctrl);

    // The topmost element that takes the mouse at a point of the widget; -1 for none.
    [[nodiscard]] int ElementAt(QPoint point) const;

    // --- IBlockDiagramView ---
    void DiagramChanged() override;
    void Repaint() override;
    void ShowDiagram(bool shown) override;
    void CentreOn(int left, int top, int right, int bottom) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void UpdateSize();
    void Press(QMouseEvent& event, bool doubleClick);

    QWidget& m_owner;
    QScrollArea& m_scroll;
    TCpuPanelPresenter& m_panel;
    const IImageList* m_icons;
    QWidget* m_saved = nullptr;
    QMenu* m_skinMenu = nullptr;
    // The last press popped up a menu of its own or selected a bean: no context menu follows.
    bool m_pressHandled = false;
};

} // namespace ds
