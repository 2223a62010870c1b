#include "shell/ui/tool_window_placer.h"

#include "foundation/ui/placed_widget.h"
#include "shell/desktop_file.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace ds {

namespace {

TRect RectOf(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Windows of their own that the user arranges: dialogs centre themselves on their parent, and
// pop-ups and hints follow the mouse.
bool IsToolWindow(const QWidget& widget) {
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && (type == Qt::Window || type == Qt::Tool);
}

} // namespace

TToolWindowPlacer::TToolWindowPlacer(QWidget& mainWindow, std::function<int()> inspectorWidth,
                                     std::function<bool()> tiled)
    : m_mainWindow(&mainWindow), m_inspectorWidth(std::move(inspectorWidth)),
      m_tiled(std::move(tiled)) {
    QCoreApplication::instance()->installEventFilter(this);
}

TToolWindowPlacer::~TToolWindowPlacer() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TToolWindowPlacer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) {
        return false;
    }
    auto* window = static_cast<QWidget*>(watched);
    if (!IsToolWindow(*window) || window == m_mainWindow || m_mainWindow == nullptr) {
        return false;
    }
    // A window placed by its own code or by the desktop file has an explicit position.
    if (!window->testAttribute(Qt::WA_Moved)) {
        Place(*window);
        return false;
    }
    const TRect bounds = RectOf(window->frameGeometry());
    const TRect inside = MovedIntoWorkArea(bounds, WorkAreaOf(*m_mainWindow));
    if (inside != bounds) {
        window->move(inside.left, inside.top);
    }
    return false;
}

void TToolWindowPlacer::Place(QWidget& window) {
    TArrangeInput input;
    input.workArea = WorkAreaOf(*m_mainWindow);
    input.mainWindow = RectOf(m_mainWindow->frameGeometry());
    input.inspectorWidth = m_inspectorWidth ? m_inspectorWidth() : 0;
    input.tileCpuAndInspector = m_tiled && m_tiled();
    // The place is the frame's, where a frame is known yet; move places the frame too.
    const QSize frame = window.frameGeometry().size() - window.size();
    const TRect r =
        CascadePlace(FreeToolArea(input), input.workArea, window.width() + frame.width(),
                     window.height() + frame.height(), m_placed++);
    window.move(r.left, r.top);
    window.resize(r.right - r.left - frame.width(), r.bottom - r.top - frame.height());
}

} // namespace ds
