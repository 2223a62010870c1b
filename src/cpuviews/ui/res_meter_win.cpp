#include "cpuviews/ui/res_meter_win.h"

#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"
#include "shell/ui/progress_led_widget.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>

namespace ds {

namespace {

struct TMeterLook {
    const char* caption;
    const char* hint;
    int row;
    int column;
};

// Rows 1 and 2 span the window; rows 3 and 4 hold two meters each, the second from the middle.
constexpr std::array<TMeterLook, MeterCount> MeterLooks = {{
    {"Pins usage:", "Pins usage", 0, 0},
    {"Port usage:", "I/O ports usage", 1, 0},
    {"Compare/reload:", "Compare and reload registers usage", 2, 0},
    {"Capture regs:", "Capture registers usage", 2, 2},
    {"Communication:", "Communication channels usage", 3, 0},
    {"A/D channels:", "A/D channels usage", 3, 2},
}};

} // namespace

TResMeterWin::TResMeterWin(std::function<TCpu*()> cpu) : QWidget(nullptr, Qt::Tool) {
    setObjectName(QStringLiteral("TResMeterWin"));
    setWindowTitle(QStringLiteral("Resource Meter"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 15, 6);
    for (std::size_t i = 0; i < MeterLooks.size(); ++i) {
        const TMeterLook& look = MeterLooks[i];
        m_labels[i] = new QLabel(QString::fromUtf8(look.caption), this);
        m_labels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_labels[i]->setToolTip(QString::fromUtf8(look.hint));
        m_meters[i] = new TProgressLEDWidget(this);
        m_meters[i]->setMinimumHeight(14);
        grid->addWidget(m_labels[i], look.row, look.column);
        const bool full = look.row < 2;
        grid->addWidget(m_meters[i], look.row, look.column + 1, 1, full ? 3 : 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    m_meters[0]->SetColorScale(true);
    resize(1012, 110);
    setFixedHeight(sizeHint().height());
    setMinimumWidth(400);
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
