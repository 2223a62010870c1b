#pragma once
// The package drawing control on screen: it owns the drawing's model, renders it into an
// off-screen image when something changed and copies that image to the screen, forwards mouse
// presses and moves, and shows the drawing's hints as tool tips.

#include "cpuviews/io_view.h"
#include "cpuviews/ui/qt_canvas.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace ds {

class TIOViewWidget final : public QWidget, public IIOViewScreen {
    Q_OBJECT
public:
    explicit TIOViewWidget(QWidget* parent);
    ~TIOViewWidget() override;

    [[nodiscard]] TIOView& Drawing() { return *m_drawing; }
    // The rendered image as the screen shows it (tests and screenshots).
    [[nodiscard]] QImage Rendered();

    // --- IIOViewScreen ---
    [[nodiscard]] int ControlWidth() const override { return width(); }
    [[nodiscard]] int ControlHeight() const override { return height(); }
    void Invalidate() override { update(); }
    void ResizeBitmap(int width, int height) override;
    [[nodiscard]] ICanvas& BitmapCanvas() override { return *m_canvas; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Render();
    void Press(QMouseEvent* event, bool doubleClick);

    QImage m_bitmap{1, 1, QImage::Format_RGB32};
    std::unique_ptr<TQtCanvas> m_canvas;
    std::unique_ptr<TIOView> m_drawing;
};

} // namespace ds
