/*
 * Paints a progress bar made of segments. The setters pass their value to the model in m_led and
 * ask for a repaint only when it reports a change; paintEvent then takes a layout for the current
 * size from the model and draws it.
 */
#include "shell/ui/progress_led_widget.h"

#include <QPainter>
#include <QPalette>

namespace ds {

TProgressLEDWidget::TProgressLEDWidget(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(17);
}

TProgressLEDWidget::~TProgressLEDWidget() = default;

void TProgressLEDWidget::SetPosition(int position) {
    if (m_led.SetPosition(position)) {
        update();
    }
}

void TProgressLEDWidget::SetMax(int max) {
    if (m_led.SetMax(max)) {
        update();
    }
}

void TProgressLEDWidget::SetColorScale(bool on) {
    if (m_led.SetColorScale(on)) {
        update();
    }
}

void TProgressLEDWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const int w = width();
    const int h = height();
    p.fillRect(rect(), pal.color(QPalette::Button));
    // A sunken frame: shadow at the top and left, light at the bottom and right.
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(0, h - 1, 0, 0);
    p.drawLine(0, 0, w, 0);
    p.setPen(pal.color(QPalette::Light));
    // Drawn after the shadow, so the light wins the two corners they share, at the bottom left and
    // the top right.
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, w - 1, 0);
    const TLedLayout layout = m_led.Layout(w, h);
    if (layout.unavailable) {
        const QString text = QStringLiteral("unavailable");
        // Centred in the inner width and moved 3 pixels right: an inner width of 100 and a text of
        // 60 give x = 23.
        const int x = (layout.innerWidth - fontMetrics().horizontalAdvance(text)) / 2 + 3;
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(x, 2 + fontMetrics().ascent(), text);
        return;
    }
    for (const TLedSegment& s : layout.segments) {
        const QRect r(s.left, s.top, s.right - s.left, s.bottom - s.top);
        if (s.lit) {
            p.fillRect(r, s.color ? QColor::fromRgb(*s.color) : pal.color(QPalette::Highlight));
            continue;
        }
        if (s.dotted) {
            p.setPen(QPen(pal.color(QPalette::Dark), 1, Qt::DotLine));
            // A one-pixel outline reaches one pixel beyond the rectangle's size, so the rectangle
            // is made smaller to stay inside the segment.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
}

} // namespace ds
