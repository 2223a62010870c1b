#include "cpuviews/ui/res_meter_win.h"

#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"
#include "shell/ui/progress_led_widget.h"

#include <QAction>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <array>

namespace ds {

namespace {

struct TMeterLook {
    const char* caption;
    const char* hint;
    int row;
    int column;
};

// Rows 1 and 2 span the window; rows 3 and 4 hold two meters each, the second from the middle.
// Column 0 is the left half, column 1 the right half.
constexpr std::array<TMeterLook, MeterCount> MeterLooks = {{
    {"Pins usage:", "Pins usage", 0, 0},
    {"Port usage:", "I/O ports usage", 1, 0},
    {"Compare/reload:", "Compare and reload registers usage", 2, 0},
    {"Capture regs:", "Capture registers usage", 2, 1},
    {"Communication:", "Communication channels usage", 3, 0},
    {"A/D channels:", "A/D channels usage", 3, 1},
}};

constexpr int MeterMarginLeft = 8;
constexpr int MeterMarginTop = 6;
// Every meter ends this far before the right edge, a left-hand one before the middle.
constexpr int MeterEndGap = 15;
constexpr int LeftLabelGap = 6;
// A right-hand meter starts this far after its label.
constexpr int RightLabelGap = 5;
constexpr int MeterRowGap = 6;
constexpr int MeterHeight = 14;

} // namespace

TResMeterWin::TResMeterWin(std::function<TCpu*()> cpu) : QWidget(nullptr, Qt::Tool) {
    setObjectName(QStringLiteral("TResMeterWin"));
    setWindowTitle(QStringLiteral("Resource Meter"));
    for (std::size_t i = 0; i < MeterLooks.size(); ++i) {
        const TMeterLook& look = MeterLooks[i];
        m_labels[i] = new QLabel(QString::fromUtf8(look.caption), this);
        m_labels[i]->setAlignment((look.column == 0 ? Qt::AlignRight : Qt::AlignLeft) |
                                  Qt::AlignVCenter);
        m_labels[i]->setToolTip(QString::fromUtf8(look.hint));
        m_meters[i] = new TProgressLEDWidget(this);
    }
    m_meters[0]->SetColorScale(true);
    setFixedHeight(MeterMarginTop * 2 + 4 * RowHeight() + 3 * MeterRowGap);
    setMinimumWidth(400);
    resize(1012, height());
    LayOut();
    m_presenter = std::make_unique<TResMeterPresenter>(*this, std::move(cpu));
    // The local menu holds "Help" alone; F1 reaches it while the menu is closed.
    m_help = new QAction(QStringLiteral("Help"), this);
    m_help->setObjectName(QStringLiteral("HelpMnu"));
    m_help->setShortcut(QKeySequence::HelpContents);
    m_help->setShortcutContext(Qt::WindowShortcut);
    QFont defaultItem = m_help->font();
    defaultItem.setBold(true);
    m_help->setFont(defaultItem);
    addAction(m_help);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_help, &QAction::triggered, this, [] { Shell().ShowHelpTopic("ResourceMeter"); });
}

TResMeterWin::~TResMeterWin() = default;

TProgressLEDWidget& TResMeterWin::MeterWidget(TMeter meter) const {
    return *m_meters[static_cast<std::size_t>(meter)];
}

void TResMeterWin::ShowMeter(TMeter meter, const TMeterState& state) {
    TProgressLEDWidget& widget = MeterWidget(meter);
    widget.SetMax(state.max);
    widget.SetPosition(state.position);
    if (!state.hint.empty()) {
        widget.setToolTip(ToQString(state.hint));
    }
}

void TResMeterWin::SetCompareLabel(std::string_view caption) {
    m_labels[2]->setText(ToQString(caption));
    LayOut();
}

int TResMeterWin::RowHeight() const {
    return std::max(MeterHeight, m_labels[0]->sizeHint().height());
}

// The meters follow the width: with H2 the middle, the full-width meters and the right-hand
// ones end 15 pixels before the right edge, the right-hand labels start at H2 with their meters
// 5 pixels after them, and the left-hand meters of the lower rows end 15 pixels before H2.
void TResMeterWin::LayOut() {
    const int w = width();
    const int half = w / 2;
    const int row = RowHeight();
    int leftLabels = 0;
    for (std::size_t i = 0; i < MeterLooks.size(); ++i) {
        if (MeterLooks[i].column == 0) {
            leftLabels = std::max(leftLabels, m_labels[i]->sizeHint().width());
        }
    }
    const int leftMeters = MeterMarginLeft + leftLabels + LeftLabelGap;
    for (std::size_t i = 0; i < MeterLooks.size(); ++i) {
        const TMeterLook& look = MeterLooks[i];
        const int y = MeterMarginTop + look.row * (row + MeterRowGap);
        if (look.column == 0) {
            const int end = look.row < 2 ? w - MeterEndGap : half - MeterEndGap;
            m_labels[i]->setGeometry(MeterMarginLeft, y, leftLabels, row);
            m_meters[i]->setGeometry(leftMeters, y, std::max(end - leftMeters, 0), row);
            continue;
        }
        const int label = m_labels[i]->sizeHint().width();
        const int meter = half + label + RightLabelGap;
        m_labels[i]->setGeometry(half, y, label, row);
        m_meters[i]->setGeometry(meter, y, std::max(w - MeterEndGap - meter, 0), row);
    }
}

void TResMeterWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

// A hidden meter is not kept up to date: it counts anew as it shows.
void TResMeterWin::showEvent(QShowEvent* event) {
    m_presenter->UpdateMeters();
    QWidget::showEvent(event);
    m_listed.Shown();
}

void TResMeterWin::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_listed.Hidden();
}

} // namespace ds
