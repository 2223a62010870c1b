#include "items/ui/inspector_images.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <vector>

namespace ds {

namespace {

const QColor Ink(40, 40, 40);
const QColor Grey(150, 150, 150);
const QColor Green(0, 140, 0);
const QColor Red(200, 0, 0);
const QColor Blue(20, 60, 170);

void Letter(QPainter& p, const QString& text, const QColor& colour) {
    QFont font = p.font();
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(0, 0, InspectorImageSize, InspectorImageSize), Qt::AlignCenter, text);
}

void PlusMinus(QPainter& p, bool plus, const QColor& colour) {
    p.setPen(QPen(colour, 2));
    p.drawLine(2, 5, 9, 5);
    if (plus) {
        p.drawLine(5, 2, 5, 9);
    }
}

void GroupBox(QPainter& p, bool plus, const QColor& colour) {
    p.setPen(colour);
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 8, 8);
    p.drawLine(3, 5, 7, 5);
    if (plus) {
        p.drawLine(5, 3, 5, 7);
    }
}

void CheckBox(QPainter& p, bool checked, const QColor& colour) {
    p.setPen(colour);
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 8, 8);
    if (checked) {
        p.setPen(QPen(colour, 2));
        p.drawLine(3, 5, 5, 7);
        p.drawLine(5, 7, 8, 3);
    }
}

void Eye(QPainter& p, const QColor& colour, bool crossed, bool dashed) {
    QPen pen(colour, 1);
    if (dashed) {
        pen.setStyle(Qt::DotLine);
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(0.5, 2.5, 10, 6));
    p.setBrush(colour);
    p.drawEllipse(QRectF(3.5, 3.5, 4, 4));
    if (crossed) {
        p.setPen(QPen(Red, 1.5));
        p.drawLine(1, 10, 10, 1);
    }
}

void Shared(QPainter& p, const QColor& left, const QColor& right) {
    p.setPen(Ink);
    p.setBrush(left);
    p.drawEllipse(QRectF(0.5, 3.5, 5, 5));
    p.setBrush(right);
    p.drawEllipse(QRectF(5.5, 1.5, 5, 5));
}

void Draw(QPainter& p, int index) {
    switch (index) {
    case 0: { // list: a drop-down arrow
        QPainterPath path;
        path.moveTo(2, 4);
        path.lineTo(9, 4);
        path.lineTo(5.5, 8);
        path.closeSubpath();
        p.fillPath(path, Ink);
        break;
    }
    case 1: // more: three dots
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        for (const int x : {1, 4, 7}) {
            p.drawRect(x, 7, 2, 2);
        }
        break;
    case 2:
        Letter(p, QStringLiteral("B"), Blue);
        break;
    case 3:
        Letter(p, QStringLiteral("O"), Blue);
        break;
    case 4:
        Letter(p, QStringLiteral("D"), Blue);
        break;
    case 5:
        Letter(p, QStringLiteral("H"), Blue);
        break;
    case 6:
        PlusMinus(p, true, Green);
        break;
    case 7:
        PlusMinus(p, false, Red);
        break;
    case 8:
        PlusMinus(p, true, Grey);
        break;
    case 9:
        PlusMinus(p, false, Grey);
        break;
    case 10: // change: two opposite arrows
        p.setPen(Ink);
        p.drawLine(1, 3, 9, 3);
        p.drawLine(7, 1, 9, 3);
        p.drawLine(7, 5, 9, 3);
        p.drawLine(1, 7, 9, 7);
        p.drawLine(1, 7, 3, 5);
        p.drawLine(1, 7, 3, 9);
        break;
    case 11:
        CheckBox(p, true, Ink);
        break;
    case 12:
        CheckBox(p, false, Ink);
        break;
    case 13:
        CheckBox(p, true, Grey);
        break;
    case 14:
        CheckBox(p, false, Grey);
        break;
    case 15: // read only: a small padlock
        p.setPen(Grey.darker(130));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(2.5, 0.5, 6, 7), 0, 180 * 16);
        p.setBrush(Grey);
        p.drawRect(1, 4, 8, 6);
        break;
    case 16: // editable: a pencil
        p.setPen(QPen(Blue, 2));
        p.drawLine(2, 9, 8, 3);
        p.setPen(QPen(Ink, 1));
        p.drawLine(1, 10, 2, 9);
        break;
    case 17: // ok: a green tick
        p.setPen(QPen(Green, 2));
        p.drawLine(1, 5, 4, 8);
        p.drawLine(4, 8, 9, 2);
        break;
    case 18: // err: an exclamation mark
        p.setPen(QPen(Red, 2));
        p.drawLine(5, 1, 5, 6);
        p.drawPoint(5, 9);
        break;
    case 19: // external editor: a small window
        p.setPen(Ink);
        p.setBrush(Qt::white);
        p.drawRect(0, 1, 9, 8);
        p.fillRect(1, 2, 8, 2, Blue);
        break;
    case 20: // error: a red disc with a cross
        p.setPen(Qt::NoPen);
        p.setBrush(Red);
        p.drawEllipse(QRectF(0, 0, 11, 11));
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(3, 3, 7, 7);
        p.drawLine(7, 3, 3, 7);
        break;
    case 21: // property
        p.setPen(Ink);
        p.setBrush(QColor(120, 160, 230));
        p.drawRect(1, 1, 8, 8);
        break;
    case 22: // inherit: an arrow down to the right
        p.setPen(QPen(Ink, 1));
        p.drawLine(2, 1, 2, 8);
        p.drawLine(2, 8, 9, 8);
        p.drawLine(7, 6, 9, 8);
        p.drawLine(7, 10, 9, 8);
        break;
    case 23:
        Eye(p, Ink, false, false);
        break;
    case 24:
        Eye(p, Ink, true, false);
        break;
    case 25:
        Eye(p, Grey, false, true);
        break;
    case 26:
        GroupBox(p, false, Ink);
        break;
    case 27:
        GroupBox(p, true, Ink);
        break;
    case 28: { // next: an arrow to the right
        QPainterPath path;
        path.moveTo(3, 1);
        path.lineTo(8, 5.5);
        path.lineTo(3, 10);
        path.closeSubpath();
        p.fillPath(path, Ink);
        break;
    }
    case 29:
        Shared(p, Qt::white, Qt::white);
        break;
    case 30:
        Shared(p, QColor(250, 200, 60), Qt::white);
        break;
    case 31:
        Shared(p, Qt::white, QColor(250, 200, 60));
        break;
    case 32: // table
        p.setPen(Ink);
        p.setBrush(Qt::white);
        p.drawRect(0, 1, 10, 8);
        p.drawLine(0, 4, 10, 4);
        p.drawLine(0, 6, 10, 6);
        p.drawLine(4, 1, 4, 9);
        break;
    case 33:
        GroupBox(p, false, Grey);
        break;
    case 34:
        GroupBox(p, true, Grey);
        break;
    default:
        break;
    }
}

std::vector<QPixmap> DrawAll() {
    std::vector<QPixmap> images;
    for (int i = 0; i < InspectorImageCount; ++i) {
        QPixmap pixmap(InspectorImageSize, InspectorImageSize);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        Draw(p, i);
        p.end();
        images.push_back(pixmap);
    }
    return images;
}

} // namespace

const QPixmap& InspectorImage(int index) {
    static const std::vector<QPixmap> images = DrawAll();
    static const QPixmap none;
    return index >= 0 && index < InspectorImageCount ? images[static_cast<std::size_t>(index)]
                                                     : none;
}

} // namespace ds
