/*
 * Paints the elements of the presenter's block diagram and turns mouse input into presenter calls,
 * on a widget that takes turns with another one inside a scroll area. Painting, hit testing and
 * tool tips read the element list afresh from the presenter, so no copy here can go stale. A press
 * starts a possible pan, then passes the click on the element under the mouse to the presenter or,
 * on empty ground, may open the skin menu. Whether the press was handled is kept in a flag for the
 * context menu event that follows.
 */
#include "cpuviews/ui/block_diagram_widget.h"

#include "cpuviews/cpu_panel_presenter.h"
#include "cpuviews/ui/qt_canvas.h"

#include <QContextMenuEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <map>

namespace ds {

namespace {

// A colour of the diagram file, 0x00BBGGRR.
QColor FileColor(std::uint32_t c) {
    // The lowest byte is red, so 0x00FF8000 gives red 0, green 128 and blue 255.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// The cached pictures as images, transparency applied; made once per picture.
const QImage& PictureImage(int index) {
    // Entries are keyed by index alone and never dropped, so a picture must not change under its
    // index once drawn. Adding to a map leaves references to its other entries valid, so the
    // returned one can be held.
    static std::map<int, QImage> images;
    if (const auto found = images.find(index); found != images.end()) {
        return found->second;
    }
    const TBlockDiagPicture& picture = GetBlockDiagPicture(index);
    const TBitmap& b = picture.bitmap;
    QImage image(b.Width, b.Height, QImage::Format_ARGB32);
    for (int y = 0; y < b.Height; ++y) {
        for (int x = 0; x < b.Width; ++x) {
            const std::uint32_t rgb = b.Pixel(x, y);
            const bool clear = picture.transparent && rgb == picture.transparentColor;
            // The top byte is the opacity in this format: 0 lets the background through, 0xFF
            // makes the pixel solid.
            image.setPixel(x, y, clear ? 0U : (0xFF000000U | rgb));
        }
    }
    return images.emplace(index, std::move(image)).first->second;
}

// A Qt image list hands out its pixmap directly; any other list is copied pixel by pixel into an
// image without transparency.
QPixmap Icon(const IImageList& icons, int index) {
    if (const auto* list = dynamic_cast<const TQtImageList*>(&icons)) {
        return list->Pixmap(index);
    }
    QImage image(icons.Width(), icons.Height(), QImage::Format_RGB32);
    for (int y = 0; y < icons.Height(); ++y) {
        for (int x = 0; x < icons.Width(); ++x) {
            image.setPixelColor(x, y, FileColor(icons.Pixel(index, x, y)));
        }
    }
    return QPixmap::fromImage(image);
}

QString Hint(const std::string& text) {
    QString hint = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QFont LabelFont(const TBlockDiagElement& e) {
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(e.fontSize);
    font.setBold(e.bold);
    return font;
}

constexpr int SmallIcon = 15;

} // namespace

TBlockDiagramWidget::TBlockDiagramWidget(QWidget& owner, QScrollArea& scroll,
                                         TCpuPanelPresenter& panel, const IImageList* icons)
    : QWidget(&owner), m_owner(owner), m_scroll(scroll), m_panel(panel), m_icons(icons) {
    setObjectName(QStringLiteral("CpuOwnerDiagram"));
    m_skinMenu = new QMenu(this);
    m_skinMenu->setObjectName(QStringLiteral("MoreDevicesPopup"));
    setMouseTracking(true);
    hide();
    m_panel.BlockDiagram().SetView(*this);
}

void TBlockDiagramWidget::UpdateSize() {
    const TBlockDiagramPresenter& diagram = m_panel.BlockDiagram();
    const QSize client = m_scroll.viewport()->size();
    // With a viewport 600 wide, a diagram of 450 still gets a widget of 600, so the empty ground
    // beside it takes clicks too; a diagram of 900 gets 900 and scrolls.
    resize(std::max(client.width(), diagram.ExtentWidth()),
           std::max(client.height(), diagram.ExtentHeight()));
}

void TBlockDiagramWidget::DiagramChanged() {
    Repaint();
}

void TBlockDiagramWidget::Repaint() {
    UpdateSize();
    update();
}

void TBlockDiagramWidget::ShowDiagram(bool shown) {
    // Asking for the state already in force must change nothing: a second show would otherwise
    // take this widget itself out as the saved one.
    if (shown == (m_scroll.widget() == this)) {
        return;
    }
    if (shown) {
        // The scroll area deletes its current widget when a new one is set, so the old one is
        // taken out first and parked, hidden, under the owner until the diagram goes.
        m_saved = m_scroll.takeWidget();
        if (m_saved != nullptr) {
            m_saved->setParent(&m_owner);
            m_saved->hide();
        }
        m_scroll.setWidget(this);
        show();
        UpdateSize();
        return;
    }
    (void)m_scroll.takeWidget();
    setParent(&m_owner);
    hide();
    if (m_saved != nullptr) {
        m_scroll.setWidget(m_saved);
        m_saved = nullptr;
    }
}

int TBlockDiagramWidget::ElementAt(QPoint point) const {
    const auto& elements = m_panel.BlockDiagram().Diagram().elements;
    // Painting runs forward through the list, so the search runs backward to find the element
    // drawn last, on top. Lines are passed over and let the mouse reach what lies beneath them.
    for (int i = static_cast<int>(elements.size()) - 1; i >= 0; --i) {
        const TBlockDiagElement& e = elements[static_cast<std::size_t>(i)];
        if (e.visible && !e.isLine && QRect(e.left, e.top, e.width, e.height).contains(point)) {
            return i;
        }
    }
    return -1;
}

void TBlockDiagramWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (const TBlockDiagElement& e : m_panel.BlockDiagram().Diagram().elements) {
        if (!e.visible) {
            continue;
        }
        const QRect area(e.left, e.top, e.width, e.height);
        if (e.isLabel) {
            painter.setFont(LabelFont(e));
            painter.setPen(FileColor(e.fontColor));
            const QString text =
                QString::fromUtf8(e.text.data(), static_cast<qsizetype>(e.text.size()));
            const QRect box = painter.fontMetrics().boundingRect(text);
            // A label is never cut to its element's width: longer text grows to the right, or to
            // the left from the fixed right edge when right justified.
            const int width = std::max(e.width, box.width());
            painter.drawText(
                QRect(e.rightJustified ? e.Right() - width : e.left, e.top, width, box.height()),
                e.rightJustified ? Qt::AlignRight : Qt::AlignLeft, text);
            continue;
        }
        if (e.isLine) {
            painter.setPen(FileColor(e.lineColor));
            // The line joins two opposite corners of the element's box. With left 20, width 10 and
            // lineLeftward set, x0 is 9 and the line runs from x 29 to x 20; otherwise it runs
            // from 20 to 29.
            const int x0 = e.lineLeftward ? e.width - 1 : 0;
            const int y0 = e.lineUpward ? e.height - 1 : 0;
            painter.drawLine(e.left + x0, e.top + y0, e.left + (e.width - 1 - x0),
                             e.top + (e.height - 1 - y0));
            continue;
        }
        // A bean icon takes precedence over both pictures, and the highlight picture over the
        // normal one. Index 0 or an index past the list's end falls through to the pictures.
        if (e.beanImage >= 1 && m_icons != nullptr && e.beanImage < m_icons->Count()) {
            const QPixmap icon = Icon(*m_icons, e.beanImage);
            // An element under 15 pixels in either direction gets the icon scaled into its area; a
            // larger one shows it unscaled at the top left corner.
            if (e.width < SmallIcon || e.height < SmallIcon) {
                painter.drawPixmap(area, icon);
            } else {
                painter.drawPixmap(e.left, e.top, icon);
            }
        } else if (e.highlighted && e.highlightPictureIndex != -1) {
            painter.drawImage(area, PictureImage(e.highlightPictureIndex));
        } else if (e.pictureIndex != -1) {
            painter.drawImage(area, PictureImage(e.pictureIndex));
        }
        if (e.drawFrame) {
            painter.setPen(Qt::black);
            painter.setBrush(Qt::NoBrush);
            // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle's
            // size, so it is shrunk by one to keep the frame inside the element.
            painter.drawRect(area.adjusted(0, 0, -1, -1));
        }
    }
}

void TBlockDiagramWidget::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) != 0) {
        // Positions are taken relative to the viewport because the widget itself moves as it
        // scrolls; its own coordinates would shift during the drag.
        const QPoint c = mapTo(m_scroll.viewport(), event->position().toPoint());
        QScrollBar* h = m_scroll.horizontalScrollBar();
        QScrollBar* v = m_scroll.verticalScrollBar();
        int horz = h->value();
        int vert = v->value();
        m_panel.BlockDiagram().Pan(c.x(), c.y(), horz, vert, h->maximum(), v->maximum());
        h->setValue(horz);
        v->setValue(vert);
        return;
    }
    m_panel.BlockDiagram().Hover(ElementAt(event->position().toPoint()));
}

void TBlockDiagramWidget::leaveEvent(QEvent*) {
    m_panel.BlockDiagram().Hover(-1);
}

void TBlockDiagramWidget::mousePressEvent(QMouseEvent* event) {
    Press(*event, false);
}

void TBlockDiagramWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    Press(*event, true);
}

void TBlockDiagramWidget::Press(QMouseEvent& event, bool doubleClick) {
    m_pressHandled = false;
    const QPoint point = event.position().toPoint();
    if (event.button() == Qt::LeftButton) {
        // The pan starts before the element is looked up, so a drag can begin on an element as
        // well as on empty ground.
        const QPoint c = mapTo(m_scroll.viewport(), point);
        m_panel.BlockDiagram().StartPan(c.x(), c.y());
    }
    const int element = ElementAt(point);
    const bool ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
    if (element < 0) {
        if (event.button() == Qt::RightButton || event.button() == Qt::MiddleButton) {
            m_pressHandled = PopupSkinMenu(event.globalPosition().toPoint(), ctrl);
        }
        return;
    }
    // Buttons other than left and right are all passed on as the middle one.
    const TMouseButton button = event.button() == Qt::LeftButton    ? TMouseButton::Left
                                : event.button() == Qt::RightButton ? TMouseButton::Right
                                                                    : TMouseButton::Middle;
    TMouseShift shift;
    shift.ctrl = ctrl;
    shift.shift = (event.modifiers() & Qt::ShiftModifier) != 0;
    shift.doubleClick = doubleClick;
    const QPoint global = event.globalPosition().toPoint();
    m_pressHandled = m_panel.BlockDiagramClick(element, button, shift, global.x(), global.y());
}

void TBlockDiagramWidget::contextMenuEvent(QContextMenuEvent* event) {
    // The flag is used up here, so one handled press holds back one context menu. An ignored event
    // travels on to the parent widget.
    if (m_pressHandled) {
        m_pressHandled = false;
        event->accept();
        return;
    }
    // The window's context menu.
    event->ignore();
}

void TBlockDiagramWidget::CentreOn(int left, int top, int right, int bottom) {
    UpdateSize();
    const QSize client = m_scroll.viewport()->size();
    // For an area from 300 to 400 in a viewport 200 wide the value is (700 - 200) / 2 = 250, which
    // puts the area's middle, 350, at 100 in the viewport. The scroll bar limits values outside
    // its range.
    m_scroll.horizontalScrollBar()->setValue((left + right - client.width()) / 2);
    m_scroll.verticalScrollBar()->setValue((top + bottom - client.height()) / 2);
}

bool TBlockDiagramWidget::PopupSkinMenu(QPoint global, bool ctrl) {
    const std::vector<TSkinMenuItem> items = m_panel.BlockDiagramSkinMenu();
    // A single skin offers no choice, so it is listed only with Ctrl held; an empty list never
    // pops up.
    if (items.empty() || (items.size() < 2 && !ctrl)) {
        return false;
    }
    QMenu& menu = *m_skinMenu;
    menu.clear();
    for (const TSkinMenuItem& item : items) {
        QAction* action = menu.addAction(QString::fromStdString(item.caption));
        action->setCheckable(true);
        action->setChecked(item.checked);
        // The menu opens without waiting for a choice, so each action keeps its own copy of the
        // item after the local list is gone.
        connect(action, &QAction::triggered, this,
                [this, item] { m_panel.BlockDiagramSkinChosen(item); });
    }
    menu.popup(global);
    return true;
}

bool TBlockDiagramWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int element = ElementAt(help->pos());
        const auto& elements = m_panel.BlockDiagram().Diagram().elements;
        if (element >= 0 && !elements[static_cast<std::size_t>(element)].hint.empty()) {
            QToolTip::showText(help->globalPos(),
                               Hint(elements[static_cast<std::size_t>(element)].hint), this);
        } else {
            // Moving from an element with a hint to one without, or to empty ground, takes the old
            // tip away.
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace ds
