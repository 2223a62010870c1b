/*
 * Shows a running task's progress in a small tool window of fixed width and carries the user's
 * wish to stop back to the task. The presenter drives it through the IProcentWinView calls, and
 * the Cancel button, Escape and the close box all lead to the one stored m_onCancel. New label and
 * LED states are painted at once, so they show even while the task lets no events through.
 */
#include "shell/ui/procent_win.h"

#include "foundation/ui/qt_text.h"
#include "shell/ui/cancel_on_escape.h"
#include "shell/ui/progress_led_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <memory>

namespace ds {

namespace {
constexpr int DesignClientWidth = 413;
} // namespace

TProcentWin::TProcentWin(QWidget* parent)
    : QWidget(parent, Qt::Tool), m_label(new QLabel(this)), m_percent(new QProgressBar(this)),
      m_led(new TProgressLEDWidget(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    resize(DesignClientWidth, TProcentWinPresenter::DesignClientHeight);
    m_label->setGeometry(40, 16, 337, 17);
    m_percent->setGeometry(40, 32, 337, 17);
    m_percent->setRange(0, 100);
    m_percent->setTextVisible(false);
    m_led->setGeometry(40, 51, 337, 17);
    m_led->SetMax(5);
    m_cancel->setGeometry(168, 80, 81, 25);
    m_cancel->setDefault(true);
    // The handler is looked up at the click, so SetCancelHandler may set or replace it at any
    // time; with none set a click does nothing.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel) {
            m_onCancel();
        }
    });
}

TProcentWin::~TProcentWin() = default;

void TProcentWin::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

// A caller that shows a new phase usually works on without letting events through: the
// changed control paints before it goes on, not at the next throttled repaint.
static void PaintAtOnce(QWidget* control) {
    if (control->isVisible()) {
        control->repaint();
    }
}

void TProcentWin::SetLabel(std::string_view text) {
    m_label->setText(ToQString(text));
    PaintAtOnce(m_label);
}

void TProcentWin::SetPercentBar(int minimum, int maximum, int position) {
    // The range goes first because QProgressBar ignores a value outside it: from 0..100 to 0..500
    // at 300, the 300 would be dropped if set first.
    m_percent->setRange(minimum, maximum);
    m_percent->setValue(position);
}

void TProcentWin::SetLedBar(bool visible, int max, int position) {
    m_led->setVisible(visible);
    m_led->SetMax(max);
    m_led->SetPosition(position);
    PaintAtOnce(m_led);
}

void TProcentWin::SetLayout(int clientHeight, bool cancelVisible, int cancelTop) {
    m_cancel->setVisible(cancelVisible);
    m_cancel->move(m_cancel->x(), cancelTop);
    // Without Cancel the window has no border icons: the manager's close box would cancel work
    // that offered no way to stop. The customize hint makes the manager keep to the hints given.
    if (windowFlags().testFlag(Qt::CustomizeWindowHint) == cancelVisible) {
        // Reached just when the flags disagree with cancelVisible, as with no hint (false) and no
        // Cancel (false). setWindowFlags hides a visible window, so it is not called without need,
        // and the window must be shown again afterwards.
        setWindowFlags(cancelVisible ? Qt::WindowFlags(Qt::Tool)
                                     : Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    resize(DesignClientWidth, clientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Needs the new size, so it follows resize. Width 413 has its centre at 206: on an
        // available area of 1920 from 0, centre 959, the left edge lands at 753.
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TProcentWin::SetCancelEnabled(bool enabled) {
    m_cancel->setEnabled(enabled);
}

void TProcentWin::ShowWindow(bool visible) {
    setVisible(visible);
}

void TProcentWin::RepaintNow() {
    repaint();
}

void TProcentWin::ProcessPendingMessages() {
    // A click on Cancel during work on the main thread is delivered here, so m_onCancel may run
    // before this returns.
    QApplication::processEvents();
}

void TProcentWin::SetCancelHandler(std::function<void()> onCancel) {
    m_onCancel = std::move(onCancel);
}

void TProcentWin::closeEvent(QCloseEvent* event) {
    if (m_onCancel) {
        m_onCancel();
    }
    // Refusing the close leaves the window to its owner, ready to be shown again; hide() then
    // takes it off the screen.
    event->ignore();
    hide();
}

void InstallProcentWin(TWaitWindowPresenter* waitWindow) {
    SetProcentWinMaker(
        []() -> std::unique_ptr<IProcentWinView> {
            auto window = std::make_unique<TProcentWin>();
            // Keeps this window out of Qt's count of open windows, whose last close ends the
            // program.
            window->setAttribute(Qt::WA_QuitOnClose, false);
            return window;
        },
        waitWindow);
}

void TProcentWin::keyPressEvent(QKeyEvent* event) {
    if (!PressCancelOnEscape(*event, *m_cancel)) {
        QWidget::keyPressEvent(event);
    }
}

} // namespace ds
