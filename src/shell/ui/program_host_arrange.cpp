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
    TArrangeInput input;
    input.workArea = {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    const QRect main = m_mainPanel->geometry();
    input.mainWindow = {main.left(), main.top(), main.right() + 1, main.bottom() + 1};
    input.mainMaximized = m_mainPanel->isMaximized();
    input.hasPanel = m_projectWindow != nullptr;
    input.tileCpuAndInspector = m_services.Options().TileCpuPanelAndInspector;
    // The inspector takes its column below the main window, whose height the first activation
    // may have grown since the inspector was made; the Target CPU window opens in the free area
    // beside it (TToolWindowPlacer) rather than over it.
    input.hasCpuWindow = m_inspectorWin != nullptr;
    input.hasInspector = m_inspectorWin != nullptr;
    input.inspectorWidth = m_inspectorWin ? m_inspectorWin->width() : 0;
    const TArrangement out = ds::ArrangeWindows(input);
    // The places are the frames', where a frame is known yet: a window at the screen's edge
    // keeps its border on the screen.
    const auto apply = [](QWidget* widget, const TRect& r) {
        if (widget == nullptr) {
            return;
        }
        const QRect inner = widget->geometry();
        const QRect frame = widget->frameGeometry();
        const int left = inner.left() - frame.left();
        const int top = inner.top() - frame.top();
        const int right = frame.right() - inner.right();
        const int bottom = frame.bottom() - inner.bottom();
        widget->setGeometry(r.left + left, r.top + top, r.right - r.left - left - right,
                            r.bottom - r.top - top - bottom);
    };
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
        const auto rectOf = [](const QWidget& widget) {
            const QRect r = widget.geometry();
            return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        };
        std::optional<int> panelWidth;
        if (m_projectWindow != nullptr) {
            panelWidth = m_projectWindow->width();
        }
        apply(selector, PlaceBeanSelector(selector->width(), panelWidth, rectOf(*m_inspectorWin),
                                          input.workArea));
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
