/*
 * Shows the progress of a code generation run and offers a single button that cancels the run or,
 * afterwards, closes the window. The window is the view of its presenter, which gets the Cancel
 * clicks, while the Show and Set methods put texts, counters and progress into the widgets. The
 * run can keep the event loop waiting, so Repaint draws at once and LetEventsThrough handles
 * waiting events at intervals.
 */
#include "codegen/ui/generation_win.h"

#include "foundation/ui/qt_text.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ds {

namespace {
// Clicks get through this often during a run, so Cancel answers at once.
constexpr qint64 EventsIntervalMs = 30;
constexpr int GenerationWinDesignWidth = 360;
} // namespace

TGenerationWin::TGenerationWin(QWidget* parent)
    : QDialog(parent), m_progress(new QProgressBar(this)), m_project(new QLabel(this)),
      m_module(new QLabel(this)), m_curLine(new QLabel(this)), m_totalLines(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("&Cancel"), this)), m_presenter(*this) {
    setObjectName(QStringLiteral("TGenerationWin"));
    setWindowTitle(QStringLiteral("Code Generation"));
    setMinimumWidth(GenerationWinDesignWidth);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setTextVisible(false);
    m_project->setObjectName(QStringLiteral("ProjectInfo"));
    m_project->setText(QStringLiteral("Project:"));
    m_module->setObjectName(QStringLiteral("ModuleInfo"));
    m_module->setText(QStringLiteral("Module:"));
    m_curLine->setObjectName(QStringLiteral("CurLineInfo"));
    m_curLine->setText(QStringLiteral("Current line:"));
    m_totalLines->setObjectName(QStringLiteral("TotalLinesInfo"));
    m_totalLines->setText(QStringLiteral("Total lines:"));
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    // The index is the message kind that ShowCounter takes, so the gap at 1 must stay for warnings
    // and hints to keep 2 and 3.
    const std::array<const char*, 4> names = {"NumErrors", "", "NumWarnings", "NumHints"};
    const std::array<const char*, 4> texts = {" Errors:", "", " Warnings:", " Hints:"};
    auto* counters = new QHBoxLayout;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i == 1) {
            continue; // kind 1 has no label
        }
        auto* label = new QLabel(QString::fromLatin1(texts[i]), this);
        label->setObjectName(QString::fromLatin1(names[i]));
        label->setAutoFillBackground(true);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        m_counters[i] = label;
        counters->addWidget(label, 1);
    }
    auto* lines = new QGridLayout;
    lines->addWidget(m_curLine, 0, 0);
    lines->addWidget(m_totalLines, 0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_project);
    layout->addWidget(m_module);
    layout->addLayout(lines);
    layout->addWidget(m_progress);
    layout->addLayout(counters);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // The mode is read at the click, so one connection serves both meanings of the button.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_cancelMode) {
            m_presenter.CancelClick();
        } else {
            accept();
        }
    });
    m_sinceEvents.start();
    // Comes last because the presenter has this window as its view, and SetErrorHighlight reads
    // m_counters[0], which is filled only by the loop above.
    m_presenter.ResetMessageCounts();
}

TGenerationWin::~TGenerationWin() = default;

// Searches by the object names set in the constructor; null when no label has that name.
QLabel* TGenerationWin::Label(std::string_view name) const {
    return findChild<QLabel*>(ToQString(name));
}

void TGenerationWin::ShowProject(std::string_view text) {
    m_project->setText(ToQString(text));
}

void TGenerationWin::ShowModule(std::string_view text) {
    m_module->setText(ToQString(text));
}

void TGenerationWin::ShowCurrentLine(std::string_view text) {
    m_curLine->setText(ToQString(text));
}

void TGenerationWin::ShowTotalLines(std::string_view text) {
    m_totalLines->setText(ToQString(text));
}

void TGenerationWin::ShowCounter(int kind, std::string_view text) {
    // Kinds out of range and the kind without a label are ignored.
    if (kind >= 0 && kind < static_cast<int>(m_counters.size()) &&
        m_counters[static_cast<std::size_t>(kind)] != nullptr) {
        m_counters[static_cast<std::size_t>(kind)]->setText(ToQString(text));
    }
}

void TGenerationWin::SetProgress(int position, int maximum) {
    // The maximum goes first, because the bar ignores a value outside its range: with a range up
    // to 100, position 150 of 200 would be lost.
    m_progress->setMaximum(maximum);
    m_progress->setValue(position);
}

void TGenerationWin::Repaint() {
    if (isVisible()) {
        repaint();
    }
}

void TGenerationWin::SetButton(bool cancel, bool enabled) {
    m_cancelMode = cancel;
    m_cancel->setText(cancel ? QStringLiteral("&Cancel") : QStringLiteral("OK"));
    m_cancel->setEnabled(enabled);
}

void TGenerationWin::SetErrorHighlight(bool on) {
    QLabel* errors = m_counters[0];
    // An empty style sheet gives the label its normal look back.
    errors->setStyleSheet(on ? QStringLiteral("background-color: red; color: white;") : QString());
}

void TGenerationWin::SetVisible(bool visible) {
    if (visible) {
        // Modality has to be set before the window is shown to take effect.
        setModal(false);
        show();
        raise();
    } else {
        hide();
    }
}

// Escape and the window's close box end up here. In cancel mode they act as a click on Cancel and
// leave the window open, and while the button is disabled they do nothing.
void TGenerationWin::reject() {
    if (!m_cancelMode) {
        QDialog::reject();
        return;
    }
    if (m_cancel->isEnabled()) {
        m_cancel->click();
    }
}

void TGenerationWin::ShowModal() {
    (void)exec();
}

void TGenerationWin::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow()) {
        return;
    }
    // While it is up, another window of the program does not keep the focus: the run's
    // progress and its Cancel button stay in front. A question asked meanwhile (a modal
    // window) and other programs are left alone.
    QTimer::singleShot(0, this, [this] {
        // Checked from the event loop, once the change of focus is complete. No active window
        // means that another program has the focus. The timer is bound to this window, so the
        // check is dropped if the window is destroyed first.
        const QWidget* const active = QApplication::activeWindow();
        if (isVisible() && !isActiveWindow() && active != nullptr && active != this &&
            QApplication::activeModalWidget() == nullptr) {
            activateWindow();
        }
    });
}

// Cheap enough to call often: with a call every 10 ms, only about every third one handles events.
void TGenerationWin::LetEventsThrough() {
    if (!isVisible() || m_sinceEvents.elapsed() < EventsIntervalMs) {
        return;
    }
    // Restarted before the events are handled, so a call made from one of their handlers returns
    // at once until the interval has passed again.
    m_sinceEvents.restart();
    // Socket events are not handled here; they stay waiting for a later pass of the event loop.
    QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

} // namespace ds
