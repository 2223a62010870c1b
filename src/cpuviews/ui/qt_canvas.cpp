/*
 * Carries out canvas calls with a QPainter that the first drawing call opens and End closes. Pen,
 * brush and font live in members, so they can be set with no painter open and are applied when the
 * next one opens. Measuring needs only the font and the device and opens no painter. Colours are
 * packed with red in the low byte and converted at the border to Qt.
 */
#include "cpuviews/ui/qt_canvas.h"

#include "foundation/ui/font_table.h"
#include "foundation/ui/qt_text.h"
#include "shell/ui/image_list.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPolygon>

#include <cmath>
#include <numbers>

namespace ds {

// Bits above the low 24 are ignored: 0x112233 gives red 0x33, green 0x22 and blue 0x11.
QColor ToQColor(TColor color) {
    return QColor(static_cast<int>(color & 0xFFU), static_cast<int>((color >> 8) & 0xFFU),
                  static_cast<int>((color >> 16) & 0xFFU));
}

static TColor FromQRgb(QRgb rgb) {
    return static_cast<TColor>(qRed(rgb)) | (static_cast<TColor>(qGreen(rgb)) << 8) |
           (static_cast<TColor>(qBlue(rgb)) << 16);
}

// In a box from (0, 0) to (100, 100), start (100, 50) lies at 0 degrees and end (50, 0) at 90, so
// the result is start 0, span 1440.
TQtArc QtArcOf(const TRect& box, TCanvasPoint start, TCanvasPoint end) {
    const double cx = (box.left + box.right) / 2.0;
    const double cy = (box.top + box.bottom) / 2.0;
    // Qt counts angles counter-clockwise from three o'clock with y upwards.
    const auto angle = [&](TCanvasPoint p) {
        double degrees = std::atan2(cy - p.y, p.x - cx) * 180.0 / std::numbers::pi;
        if (degrees < 0) {
            degrees += 360.0;
        }
        return degrees;
    };
    const double from = angle(start);
    double span = angle(end) - from;
    // The span must be positive to run counter-clockwise: from 90 to 0 degrees gives -90, turned
    // into 270. Equal angles give a full turn, not an empty arc.
    if (span <= 0) {
        span += 360.0;
    }
    return {static_cast<int>(std::lround(from * 16)), static_cast<int>(std::lround(span * 16))};
}

int TQtImageList::Count() const {
    return m_list.Count();
}

QPixmap TQtImageList::Pixmap(int index) const {
    return m_list.Icon(index).pixmap(m_size, m_size);
}

// Renders the whole icon again for each pixel asked; DrawImage avoids that cost for this class by
// drawing the pixmap at once. A point outside the image reads as 0.
TColor TQtImageList::Pixel(int index, int x, int y) const {
    const QImage image = Pixmap(index).toImage();
    if (!image.valid(x, y)) {
        return 0;
    }
    const QRgb rgb = image.pixel(x, y);
    // Transparent pixels all read as one colour, the one of the corner.
    return qAlpha(rgb) == 0 ? 0xFF00FF : FromQRgb(rgb);
}

TQtCanvas::TQtCanvas(QPaintDevice& device, const QImage* image) : m_device(device), m_image(image) {
    // Makes m_qfont match the default m_font, so text can be measured before any font is set.
    SetFont(m_font);
}

TQtCanvas::~TQtCanvas() {
    End();
}

// Only the painter goes: pen, brush, font and position stay, and a later drawing call opens a new
// painter with them. A second call does nothing.
void TQtCanvas::End() {
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

QPainter& TQtCanvas::Painter() {
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(&m_device);
        // A new QPainter starts with Qt's defaults, so the kept state is applied here. The painter
        // must already be in m_painter, since both Apply methods do nothing without it.
        ApplyPen();
        ApplyBrush();
        m_painter->setFont(m_qfont);
    }
    return *m_painter;
}

void TQtCanvas::ApplyPen() {
    if (m_painter) {
        QPen pen(ToQColor(m_pen));
        pen.setWidth(m_penWidth);
        m_painter->setPen(pen);
    }
}

void TQtCanvas::ApplyBrush() {
    if (m_painter) {
        m_painter->setBrush(m_solid ? QBrush(ToQColor(m_brush)) : QBrush(Qt::NoBrush));
        m_painter->setBackgroundMode(m_solid ? Qt::OpaqueMode : Qt::TransparentMode);
    }
}

void TQtCanvas::SetPen(TColor color, int width) {
    m_pen = color;
    m_penWidth = width;
    ApplyPen();
}

void TQtCanvas::SetBrush(TColor color, bool solid) {
    m_brush = color;
    m_solid = solid;
    ApplyBrush();
}

void TQtCanvas::SetFont(const TFontSpec& font) {
    m_font = font;
    m_qfont = MakeInstalledFont(font.name, font.points, font.bold, false);
    if (m_painter) {
        m_painter->setFont(m_qfont);
    }
}

int TQtCanvas::FontHeight() const {
    // Measured for the device, so that its resolution counts, as on a printer.
    return QFontMetrics(m_qfont, &m_device).height();
}

int TQtCanvas::TextWidth(std::string_view text) const {
    return QFontMetrics(m_qfont, &m_device).horizontalAdvance(ToQString(text));
}

int TQtCanvas::TextHeight(std::string_view) const {
    return FontHeight();
}

void TQtCanvas::MoveTo(int x, int y) {
    m_at = {x, y};
}

void TQtCanvas::LineTo(int x, int y) {
    QPainter& painter = Painter();
    // The end pixel is left out, as the drawing expects.
    const int dx = x - m_at.x;
    const int dy = y - m_at.y;
    // A line to the current point draws nothing, which also keeps the division by length from
    // meeting zero.
    if (dx != 0 || dy != 0) {
        const double length = std::hypot(dx, dy);
        // Stops half a pixel short along the line's own direction: (0, 0) to (3, 4) has length 5
        // and ends at (2.7, 3.6).
        painter.drawLine(QPointF(m_at.x, m_at.y),
                         QPointF(x - dx / length * 0.5, y - dy / length * 0.5));
    }
    // The position takes the full end point, not the shortened one, so the next line starts
    // exactly there.
    m_at = {x, y};
}

void TQtCanvas::SetPixel(int x, int y, TColor color) {
    QPainter& painter = Painter();
    // The pen is put back because ApplyPen runs only on a change or a new painter; later lines
    // would otherwise take the pixel's colour.
    const QPen kept = painter.pen();
    painter.setPen(ToQColor(color));
    painter.drawPoint(x, y);
    painter.setPen(kept);
}

// Reads the image given to the constructor, not the device. Without one, or outside it, the answer
// is 0, which is also black.
TColor TQtCanvas::PixelAt(int x, int y) const {
    if (m_image == nullptr || !m_image->valid(x, y)) {
        return 0;
    }
    return FromQRgb(m_image->pixel(x, y));
}

void TQtCanvas::FillRect(const TRect& rect, TColor color) {
    Painter().fillRect(QRect(rect.left, rect.top, RectWidth(rect), RectHeight(rect)),
                       ToQColor(color));
}

void TQtCanvas::Rectangle(const TRect& rect) {
    // Qt's outline with a one-pixel pen covers one pixel more than the rectangle's size, hence the
    // -1: a width of 10 from 0 paints columns 0 to 9.
    Painter().drawRect(QRect(rect.left, rect.top, RectWidth(rect) - 1, RectHeight(rect) - 1));
}

void TQtCanvas::Polygon(const std::vector<TCanvasPoint>& points) {
    QPolygon polygon;
    for (const TCanvasPoint& p : points) {
        polygon << QPoint(p.x, p.y);
    }
    Painter().drawPolygon(polygon);
}

void TQtCanvas::Ellipse(const TRect& box) {
    Painter().drawEllipse(QRect(box.left, box.top, RectWidth(box) - 1, RectHeight(box) - 1));
}

void TQtCanvas::Pie(const TRect& box, TCanvasPoint start, TCanvasPoint end) {
    const TQtArc arc = QtArcOf(box, start, end);
    Painter().drawPie(QRect(box.left, box.top, RectWidth(box), RectHeight(box)), arc.start,
                      arc.span);
}

void TQtCanvas::Arc(const TRect& box, TCanvasPoint start, TCanvasPoint end) {
    const TQtArc arc = QtArcOf(box, start, end);
    Painter().drawArc(QRect(box.left, box.top, RectWidth(box), RectHeight(box)), arc.start,
                      arc.span);
}

void TQtCanvas::TextOut(int x, int y, std::string_view text) {
    QPainter& painter = Painter();
    const QPen kept = painter.pen();
    painter.setPen(ToQColor(m_font.color));
    // drawText wants the baseline while y is the top of the text, so the ascent is added.
    const int ascent = QFontMetrics(m_qfont, &m_device).ascent();
    if (m_vertical) {
        // Reading upward: the text cell's bottom-left on screen is (x, y).
        painter.save();
        painter.translate(x, y);
        // After the turn, x runs up the screen and y to the right, so the ascent moves the
        // baseline right of x.
        painter.rotate(-90);
        painter.drawText(0, ascent, ToQString(text));
        painter.restore();
    } else {
        painter.drawText(x, y + ascent, ToQString(text));
    }
    painter.setPen(kept);
}

void TQtCanvas::DrawImage(const IImageList& images, int index, int x, int y) {
    if (const auto* list = dynamic_cast<const TQtImageList*>(&images)) {
        Painter().drawPixmap(x, y, list->Pixmap(index));
        return;
    }
    // Other image lists offer no pixmap, so their pixels are copied one at a time.
    for (int py = 0; py < images.Height(); ++py) {
        for (int px = 0; px < images.Width(); ++px) {
            SetPixel(x + px, y + py, images.Pixel(index, px, py));
        }
    }
}

void TQtCanvas::DrawBitmap(const IBitmap& bitmap, const TRect& rect, bool stretch) {
    const auto* picture = dynamic_cast<const TQtBitmap*>(&bitmap);
    // Only TQtBitmap holds a QImage to draw; any other bitmap is passed over silently.
    if (picture == nullptr) {
        return;
    }
    if (stretch) {
        Painter().drawImage(QRect(rect.left, rect.top, RectWidth(rect), RectHeight(rect)),
                            picture->Image());
    } else {
        // Unstretched, the picture keeps its own size and only the rectangle's top left corner
        // counts.
        Painter().drawImage(rect.left, rect.top, picture->Image());
    }
}

} // namespace ds
