#include "foundation/ui/tab_row.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QToolTip>

#include <algorithm>

namespace ds {

namespace {

// Pixels a tab leaves beside its caption fewer than the style's.
constexpr int TighterTabSpace = 6;

class TTabRowStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? std::max(4, base - TighterTabSpace) : base;
    }
};

// One style for every such row, living as long as the application, so that no row outlives
// the style it draws with.
QStyle* TabRowStyle() {
    static QPointer<TTabRowStyle> style;
    if (style.isNull()) {
        style = new TTabRowStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style.data();
}

// The width of the tab with its whole caption, as the bar measures a tab.
int WholeTabWidth(const QTabBar& bar, int index) {
    return bar.fontMetrics().size(Qt::TextShowMnemonic, bar.tabText(index)).width() +
           bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
}

// Shows the hint over a cut tab with the tab's whole caption first.
class TCutTabHint final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* bar = qobject_cast<QTabBar*>(watched);
        if (bar == nullptr || event->type() != QEvent::ToolTip) {
            return false;
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = bar->tabAt(help->pos());
        if (index < 0 || bar->tabRect(index).width() >= WholeTabWidth(*bar, index)) {
            return false;
        }
        QString hint = bar->tabText(index).remove(QLatin1Char('&'));
        const QString own =
            !bar->tabToolTip(index).isEmpty() ? bar->tabToolTip(index) : bar->toolTip();
        if (!own.isEmpty()) {
            hint += QLatin1Char('\n') + own;
        }
        QToolTip::showText(help->globalPos(), hint, bar, bar->tabRect(index));
        return true;
    }
};

} // namespace

void KeepTabCaptionsInView(QTabBar& bar) {
    bar.setStyle(TabRowStyle());
    bar.setElideMode(Qt::ElideRight);
    bar.setUsesScrollButtons(true);
    bar.installEventFilter(new TCutTabHint(&bar));
}

} // namespace ds
