/*
 * Paints a memory map bar from the boxes and texts that its layout computes for the current size
 * and font. The layout measures text through callbacks on the painter's metrics, so bar and font
 * agree. Hints come from the same layout, which is why a hint reflects the last paint.
 */
#include "cpuviews/ui/mem_map_view.h"

#include "foundation/ui/qt_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace ds {

namespace {

// The lowest byte is red: 0xFF8000 gives red 0, green 128, blue 255.
QColor MapQColor(TColorValue value) {
    const auto bgr = static_cast<std::uint32_t>(value);
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// Right and Bottom are exclusive: Left 10 and Right 30 make a width of 20.
QRect ToQRect(const TMemoryRect& rect) {
    return QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
}

} // namespace

TMemMapView::TMemMapView(TMemMapLayout& layout, std::function<bool()> onlyMemories, QWidget* parent)
    : QWidget(parent), m_layout(layout), m_onlyMemories(std::move(onlyMemories)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumWidth(96);
}

std::string TMemMapView::HintAt(int x, int y) const {
    // Without a callback the hint is worded as for the full display.
    return m_layout.HintAt(x, y, m_onlyMemories && m_onlyMemories());
}

void TMemMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics = painter.fontMetrics();
    TMemMapFont font;
    // Captures the local metrics by reference, so the font must not be used after this paint.
    font.textWidth = [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(ToQString(text));
    };
    font.textHeight = metrics.height();
    const TMemMapPicture picture = m_layout.Paint(width(), height(), font, MemoryMapColors());
    for (const TMemMapBox& box : picture.boxes) {
        const QRect rect = ToQRect(box.rect);
        const QColor color = MapQColor(box.color);
        if (box.hatched) {
            // The pattern brush leaves gaps between its lines, which need a ground of their own.
            painter.fillRect(rect, Qt::white);
            painter.fillRect(rect, QBrush(color, Qt::DiagCrossPattern));
        } else {
            painter.fillRect(rect, color);
        }
        if (box.outline) {
            painter.setPen(MapQColor(*box.outline));
            painter.setBrush(Qt::NoBrush);
            // drawRect with a thin pen reaches one pixel beyond the rectangle's width and height;
            // the adjustment keeps the outline inside the box.
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    for (const TMemMapText& text : picture.texts) {
        painter.setPen(MapQColor(text.color));
        // The layout gives the top of the text, while drawText takes the baseline.
        painter.drawText(text.x, text.y + metrics.ascent(), ToQString(text.text));
    }
}

void TMemMapView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The pairs go first; otherwise "\r\n" would end up as two line breaks.
    const QString hint =
        ToQString(HintAt(at.x(), at.y())).replace(QStringLiteral("\r\n"), "\n").replace('\r', '\n');
    if (hint != toolTip()) {
        QToolTip::hideText();
        setToolTip(hint);
    }
    QWidget::mouseMoveEvent(event);
}

void TMemMapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (onDoubleClick) {
        const QPoint at = event->position().toPoint();
        onDoubleClick(at.x(), at.y());
    }
}

} // namespace ds
