/*
 * Puts a drawing model on a Qt widget through an off-screen image. The model draws into the image
 * by way of a canvas, and paintEvent first brings the image up to date, then copies it one pixel
 * in from the widget's corner. Mouse positions go the other way with that pixel taken off. The
 * canvas paints on the image, so it is ended before the image is read or replaced.
 */
#include "cpuviews/ui/io_view_widget.h"

#include "foundation/ui/qt_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace ds {

TIOViewWidget::TIOViewWidget(QWidget* parent)
    : QWidget(parent), m_canvas(std::make_unique<TQtCanvas>(m_bitmap, &m_bitmap)) {
    setMouseTracking(true);
    // paintEvent fills the whole widget itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_drawing = std::make_unique<TIOView>(*this);
}

TIOViewWidget::~TIOViewWidget() {
    m_canvas->End();
}

void TIOViewWidget::ResizeBitmap(int width, int height) {
    // The drawing asks after every unlocked change; a bitmap of the same size is kept.
    if (m_bitmap.width() == std::max(1, width) && m_bitmap.height() == std::max(1, height)) {
        return;
    }
    // The canvas must let go of the old image before the assignment replaces it, and a new canvas
    // is then made for the new image.
    m_canvas->End();
    m_bitmap = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    m_bitmap.fill(Qt::white);
    m_canvas = std::make_unique<TQtCanvas>(m_bitmap, &m_bitmap);
}

void TIOViewWidget::Render() {
    if (m_drawing->Paint(isVisible())) {
        m_canvas->End();
    }
}

QImage TIOViewWidget::Rendered() {
    if (m_drawing->RedrawState() != 0) {
        // Ends any painting left open, so that the forced Paint below starts afresh even when the
        // widget is hidden.
        m_canvas->End();
        if (m_drawing->Paint(true)) {
            m_canvas->End();
        }
    }
    return m_bitmap;
}

void TIOViewWidget::paintEvent(QPaintEvent*) {
    Render();
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(m_drawing->BackColor()));
    painter.drawImage(1, 1, m_bitmap);
}

void TIOViewWidget::Press(QMouseEvent* event, bool doubleClick) {
    TMouseShift shift;
    shift.ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    shift.shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    shift.doubleClick = doubleClick;
    // Any button other than right and middle counts as left.
    const TMouseButton button = event->button() == Qt::RightButton    ? TMouseButton::Right
                                : event->button() == Qt::MiddleButton ? TMouseButton::Middle
                                                                      : TMouseButton::Left;
    // Matches the offset in paintEvent: widget point (1, 1) is image point (0, 0).
    const QPoint at = event->position().toPoint() - QPoint(1, 1);
    m_drawing->MouseDown(button, shift, at.x(), at.y(), isVisible());
}

void TIOViewWidget::mousePressEvent(QMouseEvent* event) {
    Press(event, false);
}

void TIOViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    Press(event, true);
}

void TIOViewWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint() - QPoint(1, 1);
    bool changed = false;
    const std::string hint = m_drawing->MouseMove(at.x(), at.y(), isVisible(), changed);
    if (changed) {
        // The tip on display still has the old text, so it is taken down first.
        QToolTip::hideText();
        setToolTip(ToQString(hint));
    }
}

} // namespace ds
