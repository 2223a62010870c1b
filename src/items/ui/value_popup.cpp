/*
 * Shows a list of values in its own window and blocks the caller until a row is chosen or the list
 * is given up. RunValuePopup builds the window, publishes it in g_open and pumps events until
 * Finish has set the finished flag. Key presses, mouse clicks, loss of focus or activation and
 * program shutdown all end in Finish, and its first call decides the answer. The row delegate and
 * the window's callers share ValuePopupRowHeight, so rows and window height agree. The open list
 * and the icon source are process-wide and unlocked, so this code belongs on the GUI thread.
 */
#include "items/ui/value_popup.h"

#include "foundation/ui/qt_text.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

namespace ds {

namespace {

constexpr int PopupInspectorRowHeight = 16;
constexpr int PopupIconSize = 16;

// Where an entry's text starts: the list is sized to the widest text plus a few pixels (more
// with icons), so the text is drawn at fixed small offsets, never elided, and not with the
// style's wider margins.
constexpr int PopupTextLeft = 2;
constexpr int PopupIconLeft = 3;
// The icon covers offsets 3 to 18, so text at 20 leaves one blank pixel between them.
constexpr int PopupIconTextLeft = 20;

// Painting and the tooltip's width test both ask here, so they agree on where the text begins.
int EntryTextLeft(bool icons) {
    return icons ? PopupIconTextLeft : PopupTextLeft;
}

// Rows of the one height the list's window was sized for, whatever the style would give them.
class TPopupRowDelegate final : public QStyledItemDelegate {
public:
    TPopupRowDelegate(int height, bool icons, QObject* parent)
        : QStyledItemDelegate(parent), m_height(height), m_icons(icons) {}
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(m_height);
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Text and icon are kept aside before they are cleared from the copy, because they are
        // drawn by hand below.
        const QString text = opt.text;
        const QIcon icon = opt.icon;
        // The style fills the row (selection, focus); text and icon go where the width allows.
        opt.text.clear();
        opt.icon = QIcon();
        opt.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
        const QWidget* const widget = option.widget;
        QStyle* const style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const QRect row = option.rect;
        painter->save();
        // The text is not elided, so without the clip a long one would paint outside its row.
        painter->setClipRect(row);
        if (m_icons && !icon.isNull()) {
            icon.paint(painter,
                       QRect(row.left() + PopupIconLeft, row.top(), PopupIconSize, PopupIconSize));
        }
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const bool enabled = (option.state & QStyle::State_Enabled) != 0;
        // An icon list draws the texts not selected in the colour of an active caption, which
        // the palette's highlight stands for.
        QPalette::ColorRole role = selected ? QPalette::HighlightedText : QPalette::Text;
        if (m_icons && !selected && enabled) {
            role = QPalette::Highlight;
        }
        painter->setPen(
            option.palette.color(enabled ? QPalette::Normal : QPalette::Disabled, role));
        painter->setFont(option.font);
        const QFontMetrics metrics(option.font);
        // A point given to drawText is the baseline, hence the ascent on top of the centred
        // offset: a row of 20 with a font 16 high and an ascent of 13 puts the baseline at top + 2
        // + 13.
        painter->drawText(
            QPoint(row.left() + EntryTextLeft(m_icons),
                   row.top() + (row.height() - metrics.height()) / 2 + metrics.ascent()),
            text);
        painter->restore();
    }

private:
    int m_height;
    bool m_icons;
};

// Does not own the window, which RunValuePopup holds. The destructor clears it too, so an
// exception leaving the event loop cannot leave a dangling pointer here.
TValuePopup* g_open = nullptr;
TPopupIconSource& IconSource() {
    static TPopupIconSource source;
    return source;
}

constexpr std::uint16_t OverlayBit = 0x8000;

// The icon of an entry: image bits 0..14 (0 none), image 1 drawn over it for bit 15.
QIcon EntryIcon(std::uint16_t entry) {
    // For example, 0x8005 gives image 5 with image 1 over it, 0x8000 gives image 1 alone, and 0
    // gives a null icon, which the delegate skips.
    const int index = entry & 0x7FFF;
    if (!IconSource() || (index == 0 && (entry & OverlayBit) == 0)) {
        return {};
    }
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    if (index != 0) {
        IconSource()(index).paint(&p, pixmap.rect());
    }
    if ((entry & OverlayBit) != 0) {
        IconSource()(1).paint(&p, pixmap.rect());
    }
    // The painter has to let go of the pixmap before the icon takes a copy of it.
    p.end();
    return QIcon(pixmap);
}

// While the list is open it has the mouse: a press anywhere else in the program closes it
// without a choice and goes no further (it neither selects nor acts there).
class TOutsidePressCatcher final : public QObject {
public:
    explicit TOutsidePressCatcher(TValuePopup& popup) : m_popup(popup) {
        // A filter on the application sees events before their receivers do. It refers to the
        // popup, so it must be gone before the popup is.
        qApp->installEventFilter(this);
    }
    ~TOutsidePressCatcher() override { qApp->removeEventFilter(this); }
    TOutsidePressCatcher(const TOutsidePressCatcher&) = delete;
    TOutsidePressCatcher& operator=(const TOutsidePressCatcher&) = delete;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonDblClick) {
            return false;
        }
        const auto* widget = qobject_cast<QWidget*>(watched);
        // Qt hands a press to the window object first, and that is no widget. It is let through
        // here, and the decision falls when the press reaches the widget itself.
        if (widget == nullptr || widget == &m_popup || m_popup.isAncestorOf(widget)) {
            return false;
        }
        m_popup.Finish(false);
        return true;
    }

private:
    TValuePopup& m_popup;
};

} // namespace

// Hints and icons may be null or shorter than the values; entries beyond their end simply have
// none. An index outside the list selects nothing here.
TValuePopup::TValuePopup(const std::vector<std::string>& values,
                         const std::vector<std::string>* hints,
                         const std::vector<std::uint16_t>* icons, int current, const QFont& font)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_list(new QListWidget(this)) {
    setObjectName(QStringLiteral("PopupWin"));
    setWindowTitle(QStringLiteral("PopupWin"));
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // A one-pixel frame on each side: the two pixels the window's height adds to the rows.
    m_list->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_list->setLineWidth(1);
    m_list->setMinimumSize(1, 1);
    m_list->setUniformItemSizes(true);
    // Without tracking, itemEntered would come only while a button is held, and hovering would set
    // no tooltip.
    m_list->setMouseTracking(true);
    // A text wider than the list shows in full in its hint; a horizontal scroll bar would only
    // cover the last row.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Decided once for the window's life: row height, text offset and tooltip test all depend on
    // it.
    const bool withIcons = icons != nullptr && HasPopupIcons();
    // The view does not take ownership of a delegate, so the list is made its parent.
    m_list->setItemDelegate(
        new TPopupRowDelegate(ValuePopupRowHeight(font, withIcons), withIcons, m_list));
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto* entry = new QListWidgetItem(ToQString(values[i]), m_list);
        if (hints != nullptr && i < hints->size()) {
            entry->setData(Qt::UserRole, ToQString((*hints)[i]));
        }
        if (withIcons && i < icons->size()) {
            entry->setIcon(EntryIcon((*icons)[i]));
        }
    }
    if (current >= 0 && current < m_list->count()) {
        m_list->setCurrentRow(current);
    }
    // Keys and focus changes arrive at the list, mouse events at its viewport, so both are
    // watched.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListWidget::itemEntered, this, [this, withIcons](QListWidgetItem* entry) {
        // A text wider than the list shows in full before the entry's hint.
        QString hint = entry->data(Qt::UserRole).toString();
        const QFontMetrics metrics(m_list->font());
        // With icons a text 90 pixels wide ends at 110, so a viewport of 100 puts the text in the
        // tooltip. The hint is read afresh from UserRole, so repeated hovering does not pile up
        // text.
        if (EntryTextLeft(withIcons) + metrics.horizontalAdvance(entry->text()) >
            m_list->viewport()->width()) {
            hint = hint.isEmpty() ? entry->text() : entry->text() + QLatin1Char('\n') + hint;
        }
        entry->setToolTip(hint);
    });
}

TValuePopup::~TValuePopup() {
    if (g_open == this) {
        g_open = nullptr;
    }
}

int TValuePopup::Answer() const {
    return m_accepted ? m_list->currentRow() : -1;
}

// The flag is set before hide(), because hiding can bring a deactivation or focus loss that calls
// in again with false. The early return then keeps the accepted answer. Accepting with no current
// row counts as no choice.
void TValuePopup::Finish(bool accept) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_accepted = accept && m_list->currentRow() >= 0;
    hide();
}

bool TValuePopup::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        Finish(false);
    }
    return QWidget::event(event);
}

bool TValuePopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            Finish(true);
            return true;
        case Qt::Key_Escape:
        case Qt::Key_Backspace:
            Finish(false);
            return true;
        case Qt::Key_Pause:
            if ((key->modifiers() & Qt::ControlModifier) != 0) {
                Finish(false);
                return true;
            }
            break;
        // Other keys, such as the arrows, go on to the list, which moves its selection.
        default:
            break;
        }
    } else if (watched == m_list && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that goes to a popup such as a context menu is only lent, so the list stays open.
        if (reason != Qt::PopupFocusReason) {
            Finish(false);
        }
    } else if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A mouse grab can deliver a press whose point lies outside the viewport; it counts as
            // a click elsewhere.
            if (!m_list->viewport()->rect().contains(mouse->position().toPoint())) {
                Finish(false);
                return true;
            }
            if (QListWidgetItem* entry = m_list->itemAt(mouse->position().toPoint())) {
                m_list->setCurrentItem(entry);
                // The press selects and the release accepts. Without this flag, the release of a
                // press made before the list opened could choose a row. A press on empty space
                // below the rows is swallowed and sets nothing.
                m_pressed = true;
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_pressed) {
            Finish(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A font 13 pixels high needs 15, which is raised to 16 without icons and 17 with them; a font of
// 20 gives 22 either way.
int ValuePopupRowHeight(const QFont& font, bool icons) {
    const int text = QFontMetrics(font).height() + 2;
    return std::max(text, icons ? PopupIconSize + 1 : PopupInspectorRowHeight);
}

int RunValuePopup(const QRect& globalRect, const std::vector<std::string>& values,
                  const std::vector<std::string>* hints, const std::vector<std::uint16_t>* icons,
                  int current, const QFont& font) {
    // The loop below delivers events of the whole program, so one of them may ask for a second
    // list while this one runs.
    if (g_open != nullptr) {
        return -1;
    }
    std::unique_ptr<TValuePopup> made;
    try {
        made = std::make_unique<TValuePopup>(values, hints, icons, current, font);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Low memory");
    }
    TValuePopup& popup = *made;
    g_open = &popup;
    // An explicit minimum keeps the layout from imposing its own, so setGeometry can go as small
    // as asked.
    popup.setMinimumSize(1, 1);
    popup.setGeometry(globalRect);
    const QMetaObject::Connection stateWatch = QObject::connect(
        qApp, &QGuiApplication::applicationStateChanged, &popup, [&popup](Qt::ApplicationState s) {
            if (s != Qt::ApplicationActive) {
                popup.Finish(false);
            }
        });
    const QMetaObject::Connection quitWatch = QObject::connect(
        qApp, &QCoreApplication::aboutToQuit, &popup, [&popup] { popup.Finish(false); });
    // Declared after the window's owner and so destroyed before it, which keeps its reference
    // valid.
    const TOutsidePressCatcher catcher(popup);
    popup.show();
    popup.raise();
    popup.activateWindow();
    // The key handling watches the list, so the list itself must have the focus.
    popup.List()->setFocus(Qt::PopupFocusReason);
    // Close requests only set the flag; the loop looks at it after every batch of events.
    while (!popup.Finished() && !QCoreApplication::closingDown()) {
        // Sleeps until something arrives instead of spinning.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::EventLoopExec);
    }
    QObject::disconnect(stateWatch);
    QObject::disconnect(quitWatch);
    const int answer = popup.Answer();
    g_open = nullptr;
    return answer;
}

TValuePopup* OpenValuePopup() {
    return g_open;
}

// Only marks and hides the list. The window itself goes when RunValuePopup leaves its loop.
void CloseValuePopup() {
    if (g_open != nullptr) {
        g_open->Finish(false);
    }
}

// Icons are painted into the entries when a list is built, so a new source shows only in lists
// opened later. An empty function turns icons off.
void SetPopupIconSource(TPopupIconSource source) {
    IconSource() = std::move(source);
}

bool HasPopupIcons() {
    return static_cast<bool>(IconSource());
}

} // namespace ds
