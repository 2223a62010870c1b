#include "shell/ui/tool_window_placer.h"

#include "foundation/ui/placed_widget.h"
#include "shell/desktop_file.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>

#include <algorithm>
#include <optional>
#include <typeinfo>
#include <utility>

namespace ds {

namespace {

constexpr char ErrorsRowProperty[] = "dsPlaceInErrorsRow";
constexpr char RightEdgeProperty[] = "dsPlaceAtRightEdge";
constexpr char DebugColumnProperty[] = "dsPlaceInDebugColumn";

TRect FrameRectOf(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Windows of their own that the user arranges; dialogs are placed over the window that asks,
// and pop-ups and hints follow the mouse.
bool IsToolWindow(const QWidget& widget) {
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && (type == Qt::Window || type == Qt::Tool);
}

bool IsDialogWindow(const QWidget& widget) {
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && (type == Qt::Dialog || type == Qt::Sheet);
}

// The bottom edge, in screen coordinates, of the window's menu bar; nullopt without one.
std::optional<int> MenuBarBottom(const QWidget& window) {
    const QWidget* bar = nullptr;
    if (const auto* main = qobject_cast<const QMainWindow*>(&window)) {
        bar = main->menuWidget();
    } else {
        bar = window.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    }
    if (bar == nullptr || !bar->isVisible()) {
        return std::nullopt;
    }
    return bar->mapToGlobal(QPoint(0, bar->height())).y();
}

bool Contains(const TRect& outer, const TRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

void PlaceInErrorsRow(QWidget& window) {
    window.setProperty(ErrorsRowProperty, true);
}

void PlaceAtRightEdge(QWidget& window) {
    window.setProperty(RightEdgeProperty, true);
}

void PlaceInDebugColumn(QWidget& window, TDebugColumn column) {
    window.setProperty(DebugColumnProperty, static_cast<int>(column) + 1);
}

namespace {

// The column's area for a window of the height (frame included); empty when the arrangement
// has no such column.
TRect DebugColumnArea(TDebugColumn column, const TArrangeInput& input, int height) {
    TArrangeInput arranged = input;
    arranged.hasCpuWindow = false;
    const TArrangement out = ArrangeWindows(arranged);
    const TRect& errors = out.errors;
    switch (column) {
    case TDebugColumn::Panel:
        if (!out.panel) {
            return {};
        }
        return {out.panel->left, std::max(out.panel->top, out.panel->bottom - height),
                out.panel->right, out.panel->bottom};
    case TDebugColumn::Inspector: {
        const int top = out.panel ? out.panel->top : input.mainWindow.bottom;
        return {input.workArea.right - std::max(input.inspectorWidth, 0), top, input.workArea.right,
                errors.top};
    }
    }
    return {};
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
    if (event->type() != QEvent::Show || !watched->isWidgetType() || m_mainWindow == nullptr) {
        return false;
    }
    auto* window = static_cast<QWidget*>(watched);
    if (window == m_mainWindow) {
        return false;
    }
    if (IsDialogWindow(*window)) {
        PlaceDialog(*window);
        return false;
    }
    if (!IsToolWindow(*window)) {
        return false;
    }
    // A window placed by its own code or by the desktop file has an explicit position.
    if (!window->testAttribute(Qt::WA_Moved)) {
        Place(*window);
        return false;
    }
    // A remembered place from another screen: moved, and where it is larger sized, into this one.
    const TRect work = WorkAreaOf(*m_mainWindow);
    const QSize frame = window->frameGeometry().size() - window->size();
    const TRect bounds = FrameRectOf(window->frameGeometry());
    TRect inside = bounds;
    inside.right = inside.left + std::min(bounds.right - bounds.left, work.right - work.left);
    inside.bottom = inside.top + std::min(bounds.bottom - bounds.top, work.bottom - work.top);
    inside = MovedIntoWorkArea(inside, work);
    if (inside != bounds) {
        window->move(inside.left, inside.top);
        window->resize(inside.right - inside.left - frame.width(),
                       inside.bottom - inside.top - frame.height());
    }
    return false;
}

void TToolWindowPlacer::Place(QWidget& window) {
    TArrangeInput input;
    input.workArea = WorkAreaOf(*m_mainWindow);
    input.mainWindow = FrameRectOf(m_mainWindow->frameGeometry());
    input.inspectorWidth = m_inspectorWidth ? m_inspectorWidth() : 0;
    input.tileCpuAndInspector = m_tiled && m_tiled();
    TToolPlaceRequest request;
    request.workArea = input.workArea;
    request.freeArea = FreeToolArea(input);
    // The place is the frame's, where a frame is known yet; move places the frame too.
    const QSize frame = window.frameGeometry().size() - window.size();
    request.width = window.width() + frame.width();
    request.height = window.height() + frame.height();
    const QSize least = window.minimumSize().expandedTo(window.minimumSizeHint());
    request.minWidth = least.width() + frame.width();
    request.minHeight = least.height() + frame.height();
    bool errorsRow = window.property(ErrorsRowProperty).toBool();
    if (const int column = window.property(DebugColumnProperty).toInt(); column > 0) {
        const TRect area =
            DebugColumnArea(static_cast<TDebugColumn>(column - 1), input, request.height);
        if (area.left < area.right && area.top < area.bottom) {
            request.freeArea = area;
            // The window the column lies on is the one it is meant to cover.
            errorsRow = true;
        }
    } else if (errorsRow) {
        TArrangeInput arranged = input;
        arranged.hasCpuWindow = false;
        const TRect row = ArrangeWindows(arranged).errors;
        if (row.left < row.right && row.top < row.bottom) {
            // Two thirds of the row at most, as the arrangement gives the watches: the
            // breakpoints, on the whole row, keep their left third in view.
            const int left = row.left + (row.right - row.left) / 3;
            request.freeArea = {std::max(left, row.right - request.width), row.top, row.right,
                                row.bottom};
        }
    }
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || other == m_mainWindow || !other->isVisible() ||
            !IsToolWindow(*other)) {
            continue;
        }
        // The window that fills the row is the one the row's place is meant to cover.
        const TRect bounds = FrameRectOf(other->frameGeometry());
        if (!errorsRow || !Contains(bounds, request.freeArea)) {
            request.others.push_back(bounds);
        }
    }
    QPointer<QWidget>& last = m_lastOfKind[typeid(window).name()];
    if (last != nullptr && last != &window && last->isVisible()) {
        request.sameKind = FrameRectOf(last->frameGeometry());
    }
    last = &window;
    TRect r = PlaceToolWindow(request);
    if (window.property(RightEdgeProperty).toBool()) {
        r.left = input.workArea.right - (r.right - r.left);
        r.right = input.workArea.right;
    }
    window.move(r.left, r.top);
    window.resize(r.right - r.left - frame.width(), r.bottom - r.top - frame.height());
}

void TToolWindowPlacer::PlaceDialog(QWidget& dialog) {
    const TRect work = WorkAreaOf(*m_mainWindow);
    QWidget* asking = dialog.parentWidget() != nullptr ? dialog.parentWidget()->window()
                                                       : QApplication::activeWindow();
    if (asking == &dialog || (asking != nullptr && !asking->isVisible())) {
        asking = nullptr;
    }
    TRect r = FrameRectOf(dialog.frameGeometry());
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // A dialog that places itself keeps its place; the others are centred on the window that
    // asks, or on the work area when that is the main window's thin bar (or none). Placed here,
    // the dialog's own centring on its parent is not run after.
    if (!dialog.testAttribute(Qt::WA_Moved)) {
        const TRect around = asking != nullptr && asking != m_mainWindow
                                 ? FrameRectOf(asking->frameGeometry())
                                 : work;
        r.left = around.left + (around.right - around.left - width) / 2;
        r.top = around.top + (around.bottom - around.top - height) / 2;
    }
    // Never over the menus of the main window or of the window that asks.
    int top = r.top;
    for (const QWidget* window :
         {static_cast<const QWidget*>(m_mainWindow.data()), static_cast<const QWidget*>(asking)}) {
        if (window == nullptr || !window->isVisible()) {
            continue;
        }
        const TRect bounds = FrameRectOf(window->frameGeometry());
        const auto bottom = MenuBarBottom(*window);
        if (bottom && r.left < bounds.right && bounds.left < r.left + width && top < *bottom) {
            top = *bottom;
        }
    }
    // A dialog taller than the room below them keeps its place: it cannot clear them, and its
    // buttons must stay on the screen.
    if (top + height <= work.bottom) {
        r.top = top;
    }
    r.right = r.left + width;
    r.bottom = r.top + height;
    // Into the work area, along each way it fits: no place shows a larger dialog whole, and its
    // own place (in the middle, mostly) shows the most of it.
    const TRect inside = MovedIntoWorkArea(r, work);
    if (width <= work.right - work.left) {
        r.left = inside.left;
    }
    if (height <= work.bottom - work.top) {
        r.top = inside.top;
    }
    const QRect frame = dialog.frameGeometry();
    if (r.left != frame.left() || r.top != frame.top()) {
        dialog.move(r.left, r.top);
    }
}

} // namespace ds
