/*
 * Paints the rows that a TDisasmShow supplies and turns keys, clicks, wheel turns and scroll bar
 * moves into calls on it; the widget keeps no position of its own. The key, cursor click and wheel
 * handlers change the presenter first and then call Sync, which copies its row count, page and top
 * row into the scroll bar and asks for a repaint. Sync also tells the presenter how many rows fit,
 * so it runs on each resize too. While m_syncing is set, the scroll bar's own signal is ignored.
 */
#include "debugger/ui/disasm_view.h"

#include "foundation/ui/qt_text.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace ds {

namespace {

struct TRowColors {
    QColor background;
    QColor text;
};

// The window colour is passed in because the two break looks use it for their text, and because
// paintEvent compares the background with it to leave out a needless fill.
TRowColors ColorsOf(TDisasmLook look, const QColor& window) {
    switch (look) {
    case TDisasmLook::Source:
        return {window, Qt::black};
    case TDisasmLook::Instruction:
        return {window, QColor(0, 128, 0)};
    case TDisasmLook::Break:
        return {Qt::red, window};
    case TDisasmLook::BreakNoCode:
        return {QColor(0, 128, 0), window};
    case TDisasmLook::Exec:
        return {Qt::cyan, Qt::black};
    case TDisasmLook::ExecOnBreak:
        return {Qt::cyan, Qt::red};
    }
    return {window, Qt::black};
}

} // namespace

TDisasmView::TDisasmView(TDisasmShow& show, QWidget* parent)
    : QAbstractScrollArea(parent), m_show(show) {
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setMinimum(0);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_syncing) {
            return;
        }
        m_show.ScrollTo(value);
        viewport()->update();
        if (onMoved) {
            onMoved();
        }
    });
}

int TDisasmView::LineHeight() const {
    // At least 1, because Sync, paintEvent and the mouse handlers divide by it.
    return std::max(1, QFontMetrics(font()).boundingRect(QStringLiteral("QXyjq_|,;'")).height());
}

void TDisasmView::Sync() {
    // setMaximum can clamp the value and setValue changes it; both then signal valueChanged, which
    // would scroll the presenter in the middle of the copy.
    m_syncing = true;
    // Only whole rows count: 205 pixels at 16 a row give 12, while paintEvent asks for 13 so that
    // the cut-off row at the bottom is drawn as well.
    m_show.SetVisibleRows(viewport()->height() / LineHeight());
    // The last row may stand at the top: 50 rows give a maximum of 49, and no rows give 0 instead
    // of -1.
    verticalScrollBar()->setMaximum(std::max(0, m_show.TotalRows() - 1));
    verticalScrollBar()->setPageStep(m_show.VisibleRows());
    verticalScrollBar()->setValue(m_show.TopRow());
    m_syncing = false;
    viewport()->update();
}

void TDisasmView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QColor window = palette().color(QPalette::Base);
    painter.fillRect(viewport()->rect(), window);
    const int h = LineHeight();
    const int rows = viewport()->height() / h + 1;
    const QFontMetrics metrics(font());
    int y = 0;
    int relRow = 0;
    if (gutterWidth > 0) {
        painter.fillRect(QRect(0, 0, gutterWidth, viewport()->height()),
                         palette().color(QPalette::Button));
    }
    for (const TDisasmRow& row : m_show.Rows(rows)) {
        const TRowColors colors = ColorsOf(row.Look, window);
        if (colors.background != window) {
            painter.fillRect(QRect(gutterWidth, y, viewport()->width(), h), colors.background);
        }
        if (gutterWidth > 0 && gutterImage) {
            const QPixmap image = gutterImage(relRow);
            if (!image.isNull()) {
                painter.drawPixmap((gutterWidth - image.width()) / 2, y + (h - image.height()) / 2,
                                   image);
            }
        }
        ++relRow;
        painter.setPen(colors.text);
        // drawText takes the baseline and not the upper edge, hence the ascent.
        const int baseline = y + metrics.ascent();
        // One row height is left free before the text for the cursor triangle: with h = 16 it
        // spans 2 to 12 and the text begins at 16.
        painter.drawText(gutterWidth + h, baseline, ToQString(row.Text));
        if (row.IsInstruction) {
            painter.drawText(gutterWidth + TDisasmShow::InstructionColumnX, baseline,
                             ToQString(row.Instruction));
        }
        if (row.Cursor) {
            const int margin = 2;
            QPolygon triangle;
            const int x = gutterWidth;
            triangle << QPoint(x + 2, y + margin) << QPoint(x + h - 4, y + h / 2)
                     << QPoint(x + 2, y + h - margin);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 128));
            painter.drawPolygon(triangle);
            painter.setBrush(Qt::NoBrush);
        }
        y += h;
    }
}

void TDisasmView::keyPressEvent(QKeyEvent* event) {
    // Arrow and page keys of the numeric keypad carry this modifier; without the mask they would
    // not count as plain.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool plain = mods == Qt::NoModifier;
    TDisasmShow::TKey key{};
    switch (event->key()) {
    case Qt::Key_PageUp:
        key = TDisasmShow::TKey::PageUp;
        break;
    case Qt::Key_PageDown:
        key = TDisasmShow::TKey::PageDown;
        break;
    case Qt::Key_Up:
        key = TDisasmShow::TKey::Up;
        break;
    case Qt::Key_Down:
        key = TDisasmShow::TKey::Down;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool paging = key == TDisasmShow::TKey::PageUp || key == TDisasmShow::TKey::PageDown;
    // Ctrl is taken with the page keys only; Ctrl+Up or Shift+Down goes to the base class.
    if (!plain && !(ctrl && paging)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    m_show.Key(key, ctrl);
    Sync();
    if (onMoved) {
        onMoved();
    }
}

void TDisasmView::ClickAt(int y) {
    m_show.ClickRow(y / LineHeight());
    Sync();
    if (onMoved) {
        onMoved();
    }
}

void TDisasmView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    setFocus();
    const QPoint at = event->position().toPoint();
    // A gutter click leaves the cursor where it is. Without a handler the click falls through and
    // selects the row like one on the text.
    if (at.x() < gutterWidth && onGutterClick) {
        onGutterClick(at.y() / LineHeight());
        viewport()->update();
        return;
    }
    ClickAt(at.y());
}

void TDisasmView::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) != 0) {
        // A drag above the viewport reports a negative y; it counts as the first row.
        ClickAt(std::max(0, event->position().toPoint().y()));
    }
}

void TDisasmView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Sync();
}

void TDisasmView::wheelEvent(QWheelEvent* event) {
    // One notch of a common wheel is 120 units, positive when turned away from the user: 240 gives
    // 2 steps, so the top moves two rows towards the start.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) {
        m_show.ScrollTo(m_show.TopRow() - steps);
        Sync();
    }
    event->accept();
}

} // namespace ds
