/*
 * Hosts a TDisasmView with a 16 pixel gutter on a TDisasmShow of its own and passes the editor's
 * calls on to them. A call changes m_show first and then syncs the view where rows or position may
 * have moved, or just repaints it. A single-shot timer drives Idle, which does one piece of the
 * counting and is started again while more is left.
 */
#include "debugger/ui/editor_disasm_view.h"

#include <QImage>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace ds {

namespace {

constexpr int IdleBusyMs = 10;

QPixmap GutterPixmap(const char* name) {
    return QPixmap(QStringLiteral(":/gutter/") + QString::fromLatin1(name) +
                   QStringLiteral(".png"));
}

} // namespace

TEditorDisasmView::TEditorDisasmView(IDisasmCode& code, QWidget* parent)
    : QWidget(parent), m_code(code), m_show(code), m_view(new TDisasmView(m_show, this)),
      m_idle(new QTimer(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    m_view->gutterWidth = 16;
    m_view->gutterImage = [this](int relRow) {
        const int marks = GutterMarks(relRow);
        // The break bit wins over the code bit: marks of 3 show the break image. With neither bit
        // the image is null and the view draws nothing.
        return (marks & 2) != 0   ? GutterPixmap("GUTTER_BREAK")
               : (marks & 1) != 0 ? GutterPixmap("GUTTER_CODE")
                                  : QPixmap();
    };
    m_view->onGutterClick = [this](int relRow) {
        // Tested at the click, because SetGutterClick may supply the handler long after
        // construction.
        if (m_gutterClick) {
            m_gutterClick(relRow);
        }
    };
    // Counting runs while lines remain uncounted and the view is seen; a module or a run that
    // brings new lines starts it again, so a counted view wakes nothing.
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, [this] {
        // A hidden view ends the chain without counting; showEvent starts it again.
        if (isVisible() && Idle()) {
            m_idle->start(IdleBusyMs);
        }
    });
    m_idle->start(IdleBusyMs);
}

void TEditorDisasmView::SetModule(std::string_view module, const std::vector<std::string>& lines,
                                  bool listing) {
    m_show.SetModule(module, &lines, listing);
    m_view->Sync();
    m_idle->start(IdleBusyMs);
}

void TEditorDisasmView::DebugStatusChanged() {
    m_show.DebugStatusChanged();
    // During stepping the sync is left to the Idle that the timer runs, if the view is seen.
    if (!m_code.IsStepping()) {
        m_view->Sync();
    }
    m_idle->start(IdleBusyMs);
}

void TEditorDisasmView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_idle->start(IdleBusyMs);
}

// The gutter and the editor's commands ask during paints and key presses: a row whose code
// cannot be read answers as one without code.
int TEditorDisasmView::GutterMarks(int relRow) {
    try {
        return m_show.GutterMarks(relRow);
    } catch (const std::runtime_error&) {
        return 0;
    }
}

std::uint32_t TEditorDisasmView::AddrOfRelRow(int relRow) {
    try {
        return m_show.AddrOfRelRow(relRow, false);
    } catch (const std::runtime_error&) {
        return 0;
    }
}

int TEditorDisasmView::CursorRelRow() const {
    // Can be negative when the cursor is scrolled off: row 5 with top row 12 gives -7.
    return m_show.CursorRow() - m_show.TopRow();
}

void TEditorDisasmView::RestorePosition(int topLine, int cursorRow) {
    // The top goes first, because a negative cursorRow means the top row that results from it.
    m_show.SetTopSourceLine(topLine);
    if (cursorRow >= 0) {
        m_show.SetCursorRow(cursorRow);
    } else {
        m_show.SetCursorRow(m_show.TopRow());
    }
    m_view->Sync();
}

void TEditorDisasmView::SetExecLine(int line) {
    // Clamped before the cast, as -1 would turn into 4294967295.
    m_show.SetExecLine(static_cast<std::uint32_t>(std::max(line, 0)));
    m_view->viewport()->update();
}

void TEditorDisasmView::ShowExecAddr(std::uint32_t address, bool go) {
    try {
        if (go) {
            m_show.GotoSourceAddr(address);
        } else {
            m_show.SetExecAddr(address);
        }
    } catch (const std::runtime_error&) {
        // An address that cannot be gone to still becomes the execution point.
        m_show.SetExecAddr(address);
    }
    m_view->Sync();
}

bool TEditorDisasmView::Idle() {
    try {
        const bool more = m_show.Idle();
        m_view->Sync();
        return more;
    } catch (const std::runtime_error&) {
        // A failed read ends the counting until a new module, a status change or the next showing
        // starts the timer.
        return false;
    }
}

void TEditorDisasmView::SetOpcodesFromTarget(bool fromTarget) {
    m_show.SetOpcodesFromTarget(fromTarget);
    m_view->viewport()->update();
}

void TEditorDisasmView::Repaint() {
    m_view->viewport()->update();
}

} // namespace ds
