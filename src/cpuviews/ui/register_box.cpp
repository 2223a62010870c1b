/*
 * Paints a model's caption and background and turns mouse events into hover changes and clicks.
 * The hover flag is kept in the model, and a repaint follows each change. Place and tooltip are
 * read from the model once, at construction.
 */
#include "cpuviews/ui/register_box.h"

#include "cpuviews/register_box.h"
#include "cpuviews/ui/qt_canvas.h"
#include "foundation/ui/qt_text.h"

#include <QMouseEvent>
#include <QPainter>

namespace ds {

TRegisterBox::TRegisterBox(TRegisterBoxModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName("RegisterBox");
    // Qt does not erase the background for this widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    const TRect& bounds = model.Bounds();
    setGeometry(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    setToolTip(ToQString(model.Hint()));
}

void TRegisterBox::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    const QColor window = palette().color(QPalette::Base);
    // Packed with red in the low byte, the form the model's Background takes and ToQColor unpacks.
    const TColor own = static_cast<TColor>(window.red()) |
                       (static_cast<TColor>(window.green()) << 8) |
                       (static_cast<TColor>(window.blue()) << 16);
    painter.fillRect(rect(), ToQColor(m_model.Background(own)));
    QFont font = painter.font();
    font.setUnderline(m_model.hovered);
    painter.setFont(font);
    painter.setPen(ToQColor(TRegisterBoxModel::TextColour()));
    const QString caption = ToQString(m_model.Caption());
    const QFontMetrics metrics(font);
    const auto [left, top] =
        m_model.CaptionPlace(metrics.horizontalAdvance(caption), metrics.height());
    // CaptionPlace yields the top of the text; drawText needs the baseline, one ascent lower.
    painter.drawText(left, top + metrics.ascent(), caption);
}

void TRegisterBox::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_model.hovered = true;
    update();
}

void TRegisterBox::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_model.hovered = false;
    update();
}

void TRegisterBox::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed, even with the mouse elsewhere, so
    // dragging off the box before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick) {
        onClick(*this);
    }
}

} // namespace ds
