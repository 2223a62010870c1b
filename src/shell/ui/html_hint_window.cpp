/*
 * Shows tooltips that contain "<HTML>" in a window of their own. The application-wide filter takes
 * a widget's tooltip event, asks the widget for its text and hands it to ActivateHint, which turns
 * it into positioned pieces; paintEvent then only draws those pieces. Lay-out and painting share
 * the window's m_metrics, so text is drawn with the same fonts it was measured in. The hint target
 * is state shared by the whole file: SetHTMLHintTarget writes it and the filter reads it when the
 * next tooltip event comes. No tooltip arrives here until InstallHtmlHintFilter has run with the
 * application object in place.
 */
#include "shell/ui/html_hint_window.h"

#include "foundation/ascii.h"
#include "foundation/ui/qt_text.h"
#include "items/ui/inspector_box.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace ds {

namespace {

// Starts from the application's font, so a hint font without a name keeps that family.
QFont ToQFont(const THintFont& font) {
    QFont qfont = QApplication::font();
    if (!font.name.empty()) {
        qfont.setFamily(ToQString(font.name));
    }
    // Qt refuses a pixel size of zero or less, hence the floor of 1.
    qfont.setPixelSize(std::max(1, font.height));
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    return qfont;
}

// Red is in the lowest byte and blue in the third: 0xFF0000 becomes QColor(0, 0, 255), pure blue.
QColor HintQColor(THintColor color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// The inverse of HintQColor; alpha is dropped.
THintColor FromQColor(const QColor& color) {
    return static_cast<THintColor>(color.red()) | (static_cast<THintColor>(color.green()) << 8) |
           (static_cast<THintColor>(color.blue()) << 16);
}

THintFont HintFont() {
    const QFont font = QToolTip::font();
    THintFont hint;
    hint.name = FromQString(font.family());
    // pixelSize() is -1 for a font set in points; the line height then stands in for it.
    hint.height = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    hint.color = FromQColor(QToolTip::palette().color(QPalette::ToolTipText));
    return hint;
}

// The marker counts wherever it is in the text, not only at its start.
bool IsHtmlHint(std::string_view text) {
    return FindText(text, "<HTML>") != std::string_view::npos;
}

// The hint target: a control whose next hint goes to a fixed screen point.
QPointer<QWidget>& TargetControl() {
    // A QPointer turns null when the control is destroyed, so a later widget at the same address
    // is not taken for the target.
    static QPointer<QWidget> control;
    return control;
}
QPoint& TargetPoint() {
    static QPoint point(-1, -1);
    return point;
}

// Read from the style's own palette, which SetColor does not touch, as that changes only the
// tooltip palette.
QColor SystemHintColor() {
    return QApplication::style() != nullptr
               ? QApplication::style()->standardPalette().color(QPalette::ToolTipBase)
               : QToolTip::palette().color(QPalette::ToolTipBase);
}

} // namespace

THTMLHint::THTMLHint(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("THTMLHint"));
}

THTMLHint::~THTMLHint() = default;

THintColor THTMLHint::Color() const {
    return FromQColor(QToolTip::palette().color(QPalette::ToolTipBase));
}

// Changes one role in a copy of the palette and sets it back for all tooltips. A hint window
// already shown keeps its background until its next ActivateHint.
void THTMLHint::SetColor(THintColor color) {
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, HintQColor(color));
    QToolTip::setPalette(palette);
}

THTMLHint* THTMLHintWindow::FindHTMLHint() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    QWidget* mainWindow = nullptr;
    for (QWidget* window : windows) {
        if (qobject_cast<QMainWindow*>(window) != nullptr) {
            mainWindow = window;
            break;
        }
    }
    if (mainWindow != nullptr) {
        if (auto* hint = mainWindow->findChild<THTMLHint*>()) {
            return hint;
        }
    }
    // Another main window is searched here like any other window; only the one already searched is
    // skipped.
    for (QWidget* window : windows) {
        if (window == mainWindow) {
            continue;
        }
        if (auto* hint = window->findChild<THTMLHint*>()) {
            return hint;
        }
    }
    return nullptr;
}

// The target is not used up by a hint: it holds for each later tooltip of the control until it is
// replaced, forgotten or the control is destroyed.
void SetHTMLHintTarget(QWidget* control, QPoint screenPoint) {
    TargetControl() = control;
    TargetPoint() = control != nullptr ? screenPoint : QPoint(-1, -1);
    if (control == nullptr && qApp != nullptr) {
        if (auto* filter = qApp->findChild<THtmlHintFilter*>();
            filter != nullptr && filter->Window() != nullptr) {
            filter->Window()->hide();
        }
    }
}

// The entries are held by pointer, so a returned reference survives the vector's growth. It does
// not survive a change of the application's font, which clears them all, so it must not be kept
// between calls.
TQtTextMetrics::TFontEntry& TQtTextMetrics::Entry(const THintFont& font) {
    // The fonts are made from the application's font: a new one measures anew.
    if (const QFont appFont = QApplication::font(); appFont != m_appFont) {
        m_entries.clear();
        m_appFont = appFont;
    }
    THintFont key = font;
    // The same font in two colours thus shares one entry and its measures.
    key.color = 0;
    const auto known = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&key](const auto& entry) { return entry->key == key; });
    if (known != m_entries.end()) {
        return **known;
    }
    QFont qfont = ToQFont(font);
    const QFontMetrics metrics(qfont);
    m_entries.push_back(std::make_unique<TFontEntry>(
        TFontEntry{std::move(key), std::move(qfont), metrics, {}, {}}));
    return *m_entries.back();
}

int TQtTextMetrics::TextWidth(const THintFont& font, std::string_view text) {
    // Hints are short, but tooltips come and go all session: the kept widths stay few.
    constexpr std::size_t MaxKeptWidths = 4096;
    TFontEntry& entry = Entry(font);
    std::string key(text);
    if (const auto known = entry.widths.find(key); known != entry.widths.end()) {
        return known->second;
    }
    const int width = entry.metrics.horizontalAdvance(ToQString(text));
    // The limit is per font, and reaching it drops all widths of that font at once; the width just
    // measured is then the first one kept again.
    if (entry.widths.size() >= MaxKeptWidths) {
        entry.widths.clear();
    }
    entry.widths.emplace(std::move(key), width);
    return width;
}

// Unlike the widths, the heights are searched one after another and have no limit, which suits a
// few sample texts per font.
int TQtTextMetrics::TextHeight(const THintFont& font, std::string_view text) {
    TFontEntry& entry = Entry(font);
    const auto measured = std::find_if(entry.heights.begin(), entry.heights.end(),
                                       [text](const auto& known) { return known.first == text; });
    if (measured != entry.heights.end()) {
        return measured->second;
    }
    const int height = entry.metrics.boundingRect(ToQString(text)).height();
    entry.heights.emplace_back(std::string(text), height);
    return height;
}

bool TQtTextMetrics::HasFont(std::string_view name) {
    const auto known = std::find_if(m_fonts.begin(), m_fonts.end(),
                                    [name](const auto& font) { return font.first == name; });
    if (known != m_fonts.end()) {
        return known->second;
    }
    const bool has = QFontDatabase::hasFamily(ToQString(name));
    // A missing font is remembered too. The answers do not depend on the application's font, so
    // Entry leaves them when it clears its measures.
    m_fonts.emplace_back(std::string(name), has);
    return has;
}

THTMLHintWindow::THTMLHintWindow(QWidget* parent, bool topmost)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint |
                          (topmost ? Qt::WindowStaysOnTopHint : Qt::WindowFlags())) {
    setObjectName(QStringLiteral("THTMLHintWindow"));
    // Presses go to the window below, as a hint never takes them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The control under the cursor keeps the keyboard focus while the hint is up.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    setPalette(QToolTip::palette());
    const THTMLHint* component = FindHTMLHint();
    // Read once: a later SetLinkColor does not reach a window already made.
    m_linkColor = component != nullptr ? component->LinkColor() : 0xFF0000;
    m_background = QToolTip::palette().color(QPalette::ToolTipBase);
}

THTMLHintWindow::~THTMLHintWindow() = default;

bool THTMLHintWindow::HtmlMode() const {
    return m_hint && m_hint->HtmlMode();
}

void THTMLHintWindow::ActivateHint(QPoint topLeft, std::string_view hint) {
    m_background = FindHTMLHint() != nullptr ? QToolTip::palette().color(QPalette::ToolTipBase)
                                             : SystemHintColor();
    // Made anew for each hint, so a changed tooltip font takes effect, while the measures in
    // m_metrics carry over.
    m_hint = std::make_unique<THtmlHint>(m_metrics, HintFont(), m_linkColor);
    m_hint->Parse(hint);
    if (m_hint->HtmlMode()) {
        m_layout = m_hint->Layout();
    } else {
        // A standard hint: its lines as they are.
        m_layout = {};
        const QFontMetrics metrics(QToolTip::font());
        const THintFont font = HintFont();
        int y = 2;
        int width = 0;
        // "\r\n" stands first in the pattern, so that pair ends one line and does not add an empty
        // one.
        for (const QString& line :
             ToQString(hint).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
            m_layout.pieces.push_back({3, y, font, FromQString(line)});
            width = std::max(width, metrics.horizontalAdvance(line));
            y += metrics.height();
        }
        m_layout.width = width + 8;
        m_layout.height = y + 4;
    }
    resize(m_layout.width, m_layout.height);
    QPoint place = topLeft;
    // A point on no screen leaves the place as given.
    if (const QScreen* screen = QGuiApplication::screenAt(topLeft)) {
        const QRect desk = screen->availableGeometry();
        place.setY(std::min(place.y(), desk.bottom() - m_layout.height));
        // On a desk from 0 to 1919 a hint 200 wide asked for at 1800 moves to 1719. The left edge
        // is applied last, so a hint wider than the desk still shows its beginning.
        place.setX(std::max(desk.left(), std::min(place.x(), desk.right() - m_layout.width)));
    }
    move(place);
    show();
    raise();
    // When the window is already visible and keeps its size, show() and resize() bring no repaint,
    // and the old pieces would stay on the screen.
    update();
}

void THTMLHintWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setPen(QToolTip::palette().color(QPalette::Mid));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so the
    // rectangle is made smaller to keep the right and bottom lines inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (const THintPiece& piece : m_layout.pieces) {
        painter.setFont(m_metrics.Font(piece.font));
        painter.setPen(HintQColor(piece.font.color));
        // A piece's y is the top of its text, but drawText wants the baseline, hence the ascent.
        painter.drawText(QPoint(piece.x, piece.y + m_metrics.Ascent(piece.font)),
                         ToQString(piece.text));
    }
}

THtmlHintFilter::THtmlHintFilter(QObject* parent) : QObject(parent) {}

THtmlHintFilter::~THtmlHintFilter() = default;

// The hint a widget shows at a point: its tooltip, or for the bean inspector (which answers
// hints itself) the hint of the row under the point.
static std::string HintOfWidget(QWidget* widget, QPoint at) {
    if (auto* box = qobject_cast<TInspectorBox*>(widget)) {
        return box->Model().HintAt(at.x(), at.y());
    }
    return FromQString(widget->toolTip());
}

// True is returned only for a tooltip shown here, which keeps Qt from showing its own as well. All
// other events go on to their receiver, so the press that hides a hint still does its work.
bool THtmlHintFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        // A filter on the application sees the events of objects that are not widgets too.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) {
            return false;
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        std::string hint = HintOfWidget(widget, help->pos());
        if (!IsHtmlHint(hint)) {
            return false;
        }
        if (!m_window) {
            m_window = std::make_unique<THTMLHintWindow>();
        }
        const QPoint place =
            widget == TargetControl() ? TargetPoint() : help->globalPos() + QPoint(0, 20);
        m_window->ActivateHint(place, hint);
        // Moved only after ActivateHint, which still reads the text through a view.
        m_shown = std::move(hint);
        return true;
    }
    case QEvent::MouseMove:
        // Over another row of the inspector the hint shown is no longer the one there.
        if (auto* box = qobject_cast<TInspectorBox*>(watched);
            box != nullptr && m_window && m_window->isVisible()) {
            const auto* move = static_cast<QMouseEvent*>(event);
            // The texts are compared, not the rows, so moving between rows with the same hint
            // leaves it up.
            if (box->Model().HintAt(move->position().toPoint().x(),
                                    move->position().toPoint().y()) != m_shown) {
                m_window->hide();
            }
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Leave:
    case QEvent::Wheel:
        if (m_window && m_window->isVisible()) {
            m_window->hide();
        }
        return false;
    default:
        return false;
    }
}

void InstallHtmlHintFilter() {
    // A second call finds the first filter and does nothing. SetHTMLHintTarget looks it up the
    // same way, so the filter must stay a child of the application.
    if (qApp != nullptr && qApp->findChild<THtmlHintFilter*>() == nullptr) {
        qApp->installEventFilter(new THtmlHintFilter(qApp));
    }
}

} // namespace ds
