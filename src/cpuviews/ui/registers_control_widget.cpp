/*
 * Serves as the view of a register control model: Qt events go into the model, which calls back to
 * measure text, repaint, change the hint and run the inline edit line. Keys take two paths,
 * keyPressEvent while the widget has the focus and eventFilter while the edit line has it. Text is
 * measured on a one-pixel image, because a canvas on the widget itself can paint only during
 * paintEvent.
 */
#include "cpuviews/ui/registers_control_widget.h"

#include "cpuviews/ui/qt_canvas.h"
#include "foundation/ui/qt_text.h"

#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QToolTip>

namespace ds {

namespace {

// The reverse of ToQColor: red 1, green 2, blue 3 become 0x030201.
TColor FromQt(const QColor& color) {
    return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
           (static_cast<TColor>(color.blue()) << 16);
}

// The hexadecimal digit a key types, 0 for any other key.
char DigitOf(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return static_cast<char>('0' + (key - Qt::Key_0));
    }
    // Qt's letter key codes are the same with and without Shift, so a typed "a" also gives 'A'.
    if (key >= Qt::Key_A && key <= Qt::Key_F) {
        return static_cast<char>('A' + (key - Qt::Key_A));
    }
    return 0;
}

TRegKey KeyOf(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TRegKey::Enter;
    case Qt::Key_Left:
        return TRegKey::Left;
    case Qt::Key_Right:
        return TRegKey::Right;
    case Qt::Key_Up:
        return TRegKey::Up;
    case Qt::Key_Down:
        return TRegKey::Down;
    default:
        return TRegKey::Other;
    }
}

} // namespace

// The members are built in the order of their declaration: the image before the canvas that draws
// on it, and m_control last, so that the edit line and the measuring canvas exist when it receives
// this view.
TRegistersControlWidget::TRegistersControlWidget(QWidget* parent)
    : QWidget(parent), m_editLine(new QLineEdit(this)),
      m_measureImage(std::make_unique<QImage>(1, 1, QImage::Format_RGB32)),
      m_measure(std::make_unique<TQtCanvas>(*m_measureImage, m_measureImage.get())),
      m_control(*this) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_editLine->setObjectName("EditLine");
    m_editLine->setText("EditLine");
    m_editLine->setFrame(true);
    m_editLine->setStyleSheet("QLineEdit { background: rgb(0, 255, 255); }");
    m_editLine->move(0, 1024);
    m_editLine->hide();
    // The filter sees the line's keys and focus loss before the line itself does.
    m_editLine->installEventFilter(this);
}

TRegistersControlWidget::~TRegistersControlWidget() {
    // The edit line lives until ~QWidget deletes it, after m_control is gone, so its events are
    // cut off from the filter first.
    m_editLine->removeEventFilter(this);
}

QSize TRegistersControlWidget::sizeHint() const {
    return {512, m_control.getNeededHeight()};
}

int TRegistersControlWidget::FontHeight() const {
    return m_measure->FontHeight();
}

int TRegistersControlWidget::TextWidth(std::string_view text) const {
    return m_measure->TextWidth(text);
}

TRegistersPalette TRegistersControlWidget::Palette() const {
    const QPalette& p = palette();
    TRegistersPalette colors;
    colors.window = FromQt(p.color(QPalette::Base));
    colors.buttonFace = FromQt(p.color(QPalette::Button));
    colors.buttonText = FromQt(p.color(QPalette::ButtonText));
    // Taken from the disabled group whatever the widget's own state, so grey text is available
    // while it is enabled.
    colors.grayText = FromQt(p.color(QPalette::Disabled, QPalette::Text));
    return colors;
}

void TRegistersControlWidget::paintEvent(QPaintEvent*) {
    // With no image given, PixelAt on this canvas answers 0.
    TQtCanvas canvas(*this, nullptr);
    m_control.Paint(canvas, height(), Palette());
    canvas.End();
}

void TRegistersControlWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    m_control.MouseMove(at.x(), at.y());
}

void TRegistersControlWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = event->position().toPoint();
    m_control.MouseDown(at.x(), at.y());
}

void TRegistersControlWidget::keyPressEvent(QKeyEvent* event) {
    char digit = DigitOf(*event);
    // With Ctrl or Alt held, a letter is a shortcut and not a digit: Ctrl+C must not type a C. The
    // model still gets the key, and what it declines goes on to QWidget.
    if ((event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) {
        digit = 0;
    }
    if (!m_control.KeyDown(KeyOf(event->key()), digit)) {
        QWidget::keyPressEvent(event);
    }
}

void TRegistersControlWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    m_control.FocusChanged();
}

void TRegistersControlWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    m_control.FocusChanged();
}

bool TRegistersControlWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_editLine) {
        return QWidget::eventFilter(watched, event);
    }
    // Losing the focus ends the edit, and hiding the focused line also brings this event. False
    // lets the line handle the event too.
    if (event->type() == QEvent::FocusOut) {
        m_control.stopEditReg();
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    char typed = 0;
    switch (key->key()) {
    case Qt::Key_Backspace:
        typed = '\b';
        break;
    case Qt::Key_Escape:
        typed = '\x1b';
        break;
    case Qt::Key_Tab:
        typed = '\t';
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        typed = '\r';
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
        return false; // moving and deleting inside the line
    default: {
        const QString text = key->text();
        // Only a single ASCII character gets through; longer text, no text or a letter such as "é"
        // becomes '\0'.
        typed = text.size() == 1 && text[0].unicode() < 128 ? static_cast<char>(text[0].unicode())
                                                            : '\0';
    }
    }
    char out = 0;
    switch (TRegistersControl::EditLineKey(typed, out)) {
    case TEditLineKey::Pass:
        // The line deletes by itself on Backspace. Any other passed character is inserted from out
        // rather than from the key, so the form chosen by EditLineKey is what appears.
        if (out == '\b') {
            return false;
        }
        m_editLine->insert(QString(QChar(out)));
        return true;
    case TEditLineKey::Cancel:
        // Cleared before stopEditReg, so that EditLineModified answers false while the edit ends.
        // Finish leaves the mark as typing set it.
        m_editLine->setModified(false);
        m_control.stopEditReg();
        return true;
    case TEditLineKey::Finish:
        m_control.stopEditReg();
        return true;
    case TEditLineKey::Swallow:
        return true;
    }
    return true;
}

void TRegistersControlWidget::InvalidateRect(const TRect& rect) {
    // The right and bottom edges are included: left 10 and right 20 repaint 11 columns.
    update(QRect(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1));
}

void TRegistersControlWidget::ReplaceHint(std::string_view hint) {
    // A tip already on screen would go on showing the old text, so it is hidden first.
    QToolTip::hideText();
    QString text = ToQString(hint);
    text.replace('\r', '\n');
    setToolTip(text);
}

void TRegistersControlWidget::ShowEditLine(const TRect& bounds, std::string_view text,
                                           int maxLength) {
    // setText cuts to the current limit, which may be left from an earlier edit: with 2, "1234"
    // would become "12". The limit is therefore opened first, and the new one set after the text.
    m_editLine->setMaxLength(32767);
    m_editLine->setText(ToQString(text));
    m_editLine->setMaxLength(maxLength);
    m_editLine->setGeometry(bounds.left, bounds.top, bounds.right - bounds.left,
                            bounds.bottom - bounds.top);
    m_editLine->setModified(false);
    // Shown before setFocus, since a hidden widget cannot take the focus at once. Selecting all
    // lets the first typed character replace the old value.
    m_editLine->show();
    m_editLine->setFocus();
    m_editLine->selectAll();
}

void TRegistersControlWidget::HideEditLine() {
    m_editLine->hide();
}

bool TRegistersControlWidget::EditLineVisible() const {
    // isHidden tells only whether the line itself was hidden; isVisible would also be false while
    // the window is not shown.
    return !m_editLine->isHidden();
}

std::string TRegistersControlWidget::EditLineText() const {
    return FromQString(m_editLine->text());
}

bool TRegistersControlWidget::EditLineModified() const {
    return m_editLine->isModified();
}

void TRegistersControlWidget::TypeIntoEditLine(char digit) {
    // Replaces the whole text. setText clears the modified mark, so the mark is set afterwards,
    // and the cursor goes behind the digit for further typing.
    m_editLine->setText(QString(QChar(digit)));
    m_editLine->setCursorPosition(1);
    m_editLine->setModified(true);
}

void TRegistersControlWidget::FocusControl() {
    setFocus();
}

} // namespace ds
