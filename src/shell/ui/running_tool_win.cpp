/*
 * Shows which tool is running and keeps the main thread serving events until it ends. Wait tries
 * its step once and, if that is not enough, enters a nested event loop; each Wake queues one Step
 * on this thread, and the step that returns true quits the loop. The presenter drives the window
 * through the view methods and gets Stop from both the button and the close box.
 */
#include "shell/ui/running_tool_win.h"

#include "foundation/ui/qt_text.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ds {

// The presenter receives this object twice, as its view and as its wait. It is built before the
// label and the button, so it must not call the view from its own constructor.
TRunningToolWin::TRunningToolWin(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_presenter(*this, *this) {
    setObjectName(QStringLiteral("RunningTool"));
    setWindowTitle(QStringLiteral("Running tool"));
    setAttribute(Qt::WA_QuitOnClose, false);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("ToolNameLbl"));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so that a command line with "<" in it is shown as it is and not taken for
    // markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_stop = new QPushButton(QStringLiteral("&Stop"), this);
    m_stop->setObjectName(QStringLiteral("StopBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label, 1);
    layout->addLayout(buttons);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_presenter.Stop(); });
    resize(460, 130);
}

TRunningToolWin::~TRunningToolWin() = default;

void TRunningToolWin::closeEvent(QCloseEvent* event) {
    // Closing is Stop; the window stays until the run that opened it ends.
    m_presenter.Stop();
    event->ignore();
}

void TRunningToolWin::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && m_keepFocus && isVisible() &&
        !isActiveWindow()) {
        // The window asks for the activation back in a later turn of the loop, once the present
        // change is over. By then it may be hidden or destroyed, so the guarded pointer and both
        // conditions are tested again.
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<TRunningToolWin>(this)] {
                if (self && self->isVisible() && self->m_keepFocus) {
                    self->activateWindow();
                }
            },
            Qt::QueuedConnection);
    }
}

void TRunningToolWin::ShowWindow(bool keepFocus) {
    m_keepFocus = keepFocus;
    show();
    raise();
    activateWindow();
}

void TRunningToolWin::ShowLabel(std::string_view label) {
    m_label->setText(ToQString(label));
}

void TRunningToolWin::EnableStop(bool enabled) {
    m_stop->setEnabled(enabled);
}

void TRunningToolWin::HideWindow() {
    // Cleared before hiding, so that the loss of activation this causes does not make changeEvent
    // claim it back.
    m_keepFocus = false;
    hide();
}

void TRunningToolWin::Wake() {
    // From the worker: the step runs on the main thread, in the order the worker asked.
    QMetaObject::invokeMethod(
        this, [this] { Step(); }, Qt::QueuedConnection);
}

void TRunningToolWin::Step() {
    // A queued call can arrive when no wait is running, or after the step has already returned
    // true; neither may run the step.
    if (m_step == nullptr || m_done) {
        return;
    }
    if ((*m_step)()) {
        m_done = true;
        if (m_loop != nullptr) {
            m_loop->quit();
        }
    }
}

// The step is held by pointer, which is sound because this method does not return while the loop
// runs. A Wake that comes between the first try and the loop is not lost: its call is queued and
// runs when the loop starts.
void TRunningToolWin::Wait(const std::function<bool()>& step) {
    if (step()) {
        return;
    }
    QEventLoop loop;
    QEventLoop* const outerLoop = m_loop;
    const std::function<bool()>* const outerStep = m_step;
    m_loop = &loop;
    m_step = &step;
    m_done = false;
    // Window messages pass meanwhile, so the user can press Stop.
    (void)loop.exec(QEventLoop::AllEvents);
    // Waits can nest, so the outer loop and step are put back, or null if there was none. m_done
    // is cleared as well; left true by the inner wait, it would make Step ignore the calls meant
    // for the outer one.
    m_loop = outerLoop;
    m_step = outerStep;
    m_done = false;
}

} // namespace ds
