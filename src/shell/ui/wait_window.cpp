/*
 * Draws the wait window and carries out what its presenter asks for. Show and Hide go to the
 * presenter, which drives the window back through the view methods here; a click on Cancel goes to
 * the presenter too. The button and the bar lie below the initial client area and come into sight
 * only when SetHeight enlarges it.
 */
#include "shell/ui/wait_window.h"

#include "shell/ui/tool_button_icon.h"

#include "foundation/ui/qt_text.h"
#include "shell/ui/cancel_on_escape.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

namespace ds {

namespace {
constexpr int ClientWidth = 206;
constexpr int ClientHeight = 52;
} // namespace

// The presenter gets this window as its view and 52 as the starting height. The window flags leave
// a title bar without a close button.
TWaitWindow::TWaitWindow(IClock& clock, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_icon(new QLabel(this)), m_text(new QLabel(ToQString(WaitWindowText), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)), m_bar(new QProgressBar(this)),
      m_presenter(this, ClientHeight, clock) {
    setFixedSize(ClientWidth, ClientHeight);
    m_icon->setGeometry(8, 8, 41, 41);
    m_icon->setAlignment(Qt::AlignCenter);
    // The style's picture of that size alone, not all of its sizes.
    m_icon->setPixmap(ToolButtonIcon(*style(), QStyle::SP_BrowserReload).pixmap(32, 32));
    m_text->setGeometry(56, 12, 145, 37);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_cancel->setGeometry(88, 48, 75, 25);
    m_cancel->hide();
    m_cancel->setEnabled(false);
    m_bar->setGeometry(8, 56, 73, 16);
    m_bar->setTextVisible(false);
    m_bar->hide();
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_presenter.CancelClick(); });
    setWindowTitle(ToQString(WaitWindowCaption));
}

TWaitWindow::~TWaitWindow() = default;

void TWaitWindow::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

void TWaitWindow::ShowWindow(bool visible) {
    setVisible(visible);
}

void TWaitWindow::SetHeight(int height) {
    // At height 52 the row starts right at the lower edge. The button is 25 high, so it shows
    // whole from height 77 on.
    setFixedSize(ClientWidth, height);
    // The Cancel button and the bar share the row below the text.
    const int row = ClientHeight;
    m_cancel->move(m_cancel->x(), row);
    // Centres the bar on the button: with heights 16 and 25 its top is 52 + (25 - 16) / 2 = 56.
    m_bar->move(m_bar->x(), row + (m_cancel->height() - m_bar->height()) / 2);
}

void TWaitWindow::SetCancelButton(bool visible, bool enabled) {
    m_cancel->setVisible(visible);
    m_cancel->setEnabled(enabled);
}

void TWaitWindow::SetProgressBar(bool visible, int maximum, int position, int width) {
    m_bar->setVisible(visible);
    // The range comes before the value, because QProgressBar ignores a value outside its range. A
    // maximum of 0 makes the bar a busy indicator.
    m_bar->setRange(0, maximum);
    m_bar->setValue(position);
    m_bar->resize(width, m_bar->height());
}

void TWaitWindow::RepaintNow() {
    // Paints at once; update() would wait for an event loop that the running work holds up.
    repaint();
}

void TWaitWindow::ProcessPendingMessages() {
    // Lets a click on Cancel arrive during the work. Other pending handlers may run here as well,
    // before the call returns.
    QApplication::processEvents();
}

void TWaitWindow::keyPressEvent(QKeyEvent* event) {
    if (!PressCancelOnEscape(*event, *m_cancel)) {
        QWidget::keyPressEvent(event);
    }
}

} // namespace ds
