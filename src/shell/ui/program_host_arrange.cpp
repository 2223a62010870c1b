#include "shell/ui/program_host.h"

#include "shell/desktop_file.h"
#include "shell/ui/arranged_window.h"

#include "foundation/rect.h"
#include "foundation/ui/placed_widget.h"
#include "project/i_cpu_views.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <optional>
#include <vector>

namespace ds {

void TProgramHost::TWindowPlace::Place(TDesktopFile& desktop, QWidget& widget,
                                       std::string_view name, bool main) {
    form = std::make_unique<TPlacedWidget>(widget, main);
    const QRect area = WorkAreaOf(widget);
    section = std::make_unique<TPlacementSection>(
        name, *form, TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1},
        TScreenSize{area.right() + 1, area.bottom() + 1});
    desktop.Register(section.get());
}

void TProgramHost::TWindowPlace::Forget(TDesktopFile& desktop) {
    desktop.Unregister(section.get());
    section.reset();
    form.reset();
}

QRect TProgramHost::WorkAreaOf(const QWidget& widget) {
    const QScreen* screen =
        widget.screen() != nullptr ? widget.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

namespace {

TRect RectOf(const QRect& r) {
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

QRect QRectOf(const TRect& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// A window shown or given a place; one never placed has no side to keep.
bool PlacedWindow(const QWidget* widget) {
    return widget != nullptr && (widget->isVisible() || widget->testAttribute(Qt::WA_Moved));
}

// The arrangement gives the window its normal state before its bounds.
void ShowNormalState(QWidget& widget) {
    widget.setWindowState(widget.windowState() &
                          ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

} // namespace

bool TProgramHost::PanelStaysLeft() const {
    const QWidget* cpuWindow = m_cpuViews.cpuPanel;
    if (!PlacedWindow(m_projectWindow) || !PlacedWindow(cpuWindow)) {
        return true;
    }
    return m_projectWindow->frameGeometry().left() < cpuWindow->frameGeometry().left();
}

void TProgramHost::ArrangeWindows(bool panelLeft) {
    const QRect area = WorkAreaOf(*m_mainPanel);
    // The places are the frames': a window at the screen's edge keeps its border on the screen.
    // A window not shown yet has no frame to measure; it gets the main window's, which the
    // desktop draws alike for every window of the program.
    const auto marginsOf = [this](const QWidget* widget) {
        const QWidget& measured = widget != nullptr && widget->isVisible() ? *widget : *m_mainPanel;
        const QRect inner = measured.geometry();
        const QRect frame = measured.frameGeometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    };
    const auto frameOf = [&marginsOf](const QWidget& widget) {
        return widget.geometry().marginsAdded(marginsOf(&widget));
    };
    const auto apply = [&marginsOf](QWidget* widget, const TRect& r) {
        if (widget == nullptr) {
            return;
        }
        const QMargins m = marginsOf(widget);
        widget->setGeometry(r.left + m.left(), r.top + m.top(),
                            r.right - r.left - m.left() - m.right(),
                            r.bottom - r.top - m.top() - m.bottom());
    };
    QWidget* const cpuWindow = m_cpuViews.cpuPanel;
    TArrangeInput input;
    input.workArea = {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    input.mainWindow = RectOf(m_mainPanel->frameGeometry());
    input.mainMaximized = m_mainPanel->isMaximized();
    input.panelLeft = panelLeft;
    input.hasPanel = m_projectWindow != nullptr;
    input.tileCpuAndInspector = m_services.Options().TileCpuPanelAndInspector;
    input.hasCpuWindow = cpuWindow != nullptr;
    input.hasInspector = m_inspectorWin != nullptr;
    input.inspectorWidth = m_inspectorWin ? frameOf(*m_inspectorWin).width() : 0;
    const TArrangement out = ds::ArrangeWindows(input);
    if (!input.mainMaximized) {
        apply(m_mainPanel.get(), out.mainWindow);
    }
    if (out.panel) {
        apply(m_projectWindow, *out.panel);
    }
    apply(m_errorWin.get(), out.errors);
    // The other tool windows beside the window each follows; one not made gets the place as
    // the rectangle it opens with.
    const auto arrange = [&](TArrangedPlace place, QWidget* window) {
        if (const auto r = ArrangedPlaceOf(place, out, RectOf(frameOf(*window)))) {
            if (place == TArrangedPlace::EditorBounds) {
                ShowNormalState(*window);
            }
            apply(window, *r);
        }
    };
    if (QWidget* meter = m_cpuViews.resourceMeter) {
        arrange(TArrangedPlace::ErrorsColumn, meter);
    }
    const QMargins mainMargins = marginsOf(nullptr);
    for (const TArrangedWindow* arranged : m_mainPanel->ArrangedWindows()) {
        if (QWidget* window = arranged->window ? arranged->window() : nullptr) {
            arrange(arranged->place, window);
            continue;
        }
        if (!arranged->remembered || !arranged->remember) {
            continue;
        }
        // Without a remembered height there is none to keep.
        const TRect kept = arranged->remembered();
        const TRect keptFrame =
            kept.bottom > kept.top ? RectOf(QRectOf(kept).marginsAdded(mainMargins)) : TRect{};
        if (const auto r = ArrangedPlaceOf(arranged->place, out, keptFrame)) {
            arranged->remember(RectOf(QRectOf(*r).marginsRemoved(mainMargins)));
        }
    }
    if (out.cpuWindow) {
        ShowNormalState(*cpuWindow);
        apply(cpuWindow, *out.cpuWindow);
    }
    if (out.inspector) {
        apply(m_inspectorWin.get(), *out.inspector);
    }
    // The bean selector, once made, stands beside the inspector.
    QWidget* selector = FindMainPanelWindow("ds::TBeanSelectorWin");
    if (selector != nullptr && m_inspectorWin) {
        std::optional<int> panelWidth;
        if (m_projectWindow != nullptr) {
            panelWidth = frameOf(*m_projectWindow).width();
        }
        TRect r = PlaceBeanSelector(frameOf(*selector).width(), panelWidth,
                                    RectOf(frameOf(*m_inspectorWin)), input.workArea);
        // Its least width counts without the frame: widen it leftwards, its right edge stays.
        const QMargins m = marginsOf(selector);
        r.left = std::min(r.left, r.right - (selector->minimumWidth() + m.left() + m.right()));
        apply(selector, r);
    }
}

void TProgramHost::ShowStartWindows() {
    QWidget* const cpuWindow = m_cpuViews.cpuPanel;
    QWidget* const inspector = m_inspectorWin.get();
    std::vector<QWidget*> needed;
    for (QWidget* window : {inspector, m_projectWindow}) {
        if (window != nullptr) {
            window->show();
            needed.push_back(window);
        }
    }
    if (cpuWindow != nullptr) {
        ds::CpuViews().ShowTargetCpu();
        // Its arranged place spans the inspector's column (and a desktop's may cover the
        // panel): the start leaves it the room between them, where it fits there.
        std::vector<TRect> neededRects;
        for (const QWidget* window : needed) {
            neededRects.push_back(RectOf(window->frameGeometry()));
        }
        const QRect frame = cpuWindow->frameGeometry();
        const QSize margins = frame.size() - cpuWindow->size();
        const int minWidth =
            cpuWindow->minimumSize().expandedTo(cpuWindow->minimumSizeHint()).width() +
            margins.width();
        const TRect r = BesideNeededWindows(RectOf(frame), neededRects, minWidth);
        if (r != RectOf(frame)) {
            cpuWindow->move(r.left, r.top);
            cpuWindow->resize(r.right - r.left - margins.width(),
                              r.bottom - r.top - margins.height());
        }
    }
    for (QWidget* window : needed) {
        window->raise();
    }
}

QWidget* TProgramHost::FindProjectWindow() const {
    return FindMainPanelWindow("ds::TProjectPanel");
}

QWidget* TProgramHost::FindMainPanelWindow(const char* className) const {
    for (QWidget* child :
         m_mainPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->inherits(className)) {
            return child;
        }
    }
    return nullptr;
}

} // namespace ds
