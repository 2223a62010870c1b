#include "shell/ui/program_host.h"

#include "shell/desktop_file.h"

#include "foundation/rect.h"
#include "foundation/ui/placed_widget.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <optional>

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

void TProgramHost::ArrangeWindows() {
    const QRect area = WorkAreaOf(*m_mainPanel);
    // The places are the frames': a window at the screen's edge keeps its border on the screen.
    // A window not shown yet has no frame to measure; it gets the main window's, which the
    // desktop draws alike for every window of the program.
    const auto marginsOf = [this](const QWidget& widget) {
        const QWidget& measured = widget.isVisible() ? widget : *m_mainPanel;
        const QRect inner = measured.geometry();
        const QRect frame = measured.frameGeometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    };
    const auto frameOf = [&marginsOf](const QWidget& widget) {
        return widget.geometry().marginsAdded(marginsOf(widget));
    };
    const auto apply = [&marginsOf](QWidget* widget, const TRect& r) {
        if (widget == nullptr) {
            return;
        }
        const QMargins m = marginsOf(*widget);
        widget->setGeometry(r.left + m.left(), r.top + m.top(),
                            r.right - r.left - m.left() - m.right(),
                            r.bottom - r.top - m.top() - m.bottom());
    };
    TArrangeInput input;
    input.workArea = {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    const QRect main = m_mainPanel->frameGeometry();
    input.mainWindow = {main.left(), main.top(), main.right() + 1, main.bottom() + 1};
    input.mainMaximized = m_mainPanel->isMaximized();
    input.hasPanel = m_projectWindow != nullptr;
    input.tileCpuAndInspector = m_services.Options().TileCpuPanelAndInspector;
    // The inspector takes its column below the main window, whose height the first activation
    // may have grown since the inspector was made; the Target CPU window opens in the free area
    // beside it (TToolWindowPlacer) rather than over it.
    input.hasCpuWindow = m_inspectorWin != nullptr;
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
    if (out.inspector) {
        apply(m_inspectorWin.get(), *out.inspector);
    }
    // Without a target CPU window the bean selector, once made, stands beside the inspector.
    QWidget* selector = FindMainPanelWindow("ds::TBeanSelectorWin");
    if (selector != nullptr && m_inspectorWin) {
        std::optional<int> panelWidth;
        if (m_projectWindow != nullptr) {
            panelWidth = frameOf(*m_projectWindow).width();
        }
        const QRect beside = frameOf(*m_inspectorWin);
        TRect r = PlaceBeanSelector(
            frameOf(*selector).width(), panelWidth,
            {beside.left(), beside.top(), beside.right() + 1, beside.bottom() + 1}, input.workArea);
        // Its least width counts without the frame: widen it leftwards, its right edge stays.
        const QMargins m = marginsOf(*selector);
        r.left = std::min(r.left, r.right - (selector->minimumWidth() + m.left() + m.right()));
        apply(selector, r);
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
