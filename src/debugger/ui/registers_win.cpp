#include "debugger/ui/registers_win.h"

#include "cpuviews/registers_control.h"
#include "cpuviews/ui/registers_control_widget.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"
#include "items/insp_item.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

namespace ds {

namespace {

// A register of the text as the control's cell; firstBit is its lowest bit in its register.
std::unique_ptr<TRegisterInfo> CellOf(const TRegisterEntry& entry, int firstBit) {
    auto cell = std::make_unique<TRegisterInfo>();
    cell->Name = entry.Name;
    cell->Description = entry.Description;
    cell->Width = static_cast<std::uint8_t>(entry.Width);
    cell->ReadOnly = entry.ReadOnly;
    cell->Access = entry.ReadOnly ? "R" : "R/W";
    cell->FirstBit = static_cast<std::uint8_t>(firstBit);
    cell->Value = static_cast<std::uint64_t>(entry.Value);
    int left = firstBit + entry.Width;
    for (const TRegisterEntry& part : entry.SubRegisters) {
        left -= part.Width;
        cell->SubRegisters.push_back(CellOf(part, left));
    }
    return cell;
}

} // namespace

TRegistersWin::TRegistersWin(IRegisterAccess& access, QWidget* parent)
    : TDebugToolWin("CPU Registers", parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_access(access),
      m_presenter(access), m_menuBar(new QMenuBar(this)), m_scroll(new QScrollArea(this)),
      m_control(new TRegistersControlWidget(this)), m_flagsPanel(new QFrame(this)) {
    setObjectName(QStringLiteral("RegistersWin"));
    setWindowTitle(QStringLiteral("Registers"));
    setMinimumSize(200, LeastHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    // The list scrolls only where the screen is shorter than it.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_control);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_flagsPanel);

    QMenu* options = m_menuBar->addMenu(QStringLiteral("Options"));
    updateAction = options->addAction(QStringLiteral("&Update"));
    updateAction->setObjectName(QStringLiteral("UpdateMnu"));
    updateAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    QMenu* help = m_menuBar->addMenu(QStringLiteral("Help"));
    helpAction = help->addAction(QStringLiteral("Help"));
    helpAction->setObjectName(QStringLiteral("HelpMnu"));
    helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    connect(updateAction, &QAction::triggered, this, &TRegistersWin::RefreshRegisters);
    connect(helpAction, &QAction::triggered, this, [] { Shell().ShowHelpTopic("CPURegisters"); });

    TRegistersControl& control = m_control->Control();
    // Without the names the rows could not be told apart.
    control.ShowRegName = true;
    control.TargetHalted = [this] { return m_access.IsTargetHalted(); };
    control.OnChange = [this] { RegistersChanged(); };

    m_flagsPanel->setObjectName(QStringLiteral("FlagsPanel"));
    m_flagsPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_flagsPanel->setFixedHeight(FlagsPanelHeight);
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        auto* box = new QCheckBox(m_flagsPanel);
        box->setObjectName(QStringLiteral("Flag%1").arg(i));
        const int height = box->sizeHint().height();
        box->setGeometry(0, (FlagsPanelHeight - height) / 2, 2 * height, height);
        box->hide();
        connect(box, &QCheckBox::clicked, this,
                [this, i](bool checked) { FlagClicked(i, checked); });
        m_boxes[i] = box;
    }
    // Wide enough for a 16-bit register's bits at the first opening; the height follows the
    // registers.
    resize(320, minimumHeight());
}

void TRegistersWin::RefreshRegisters() {
    const bool parsed = m_presenter.StructureParsed();
    try {
        if (!m_presenter.RefreshRegisters()) {
            return; // the previous contents stay
        }
    } catch (const std::exception& error) {
        // What was read before the fault stays shown; a structure fault makes the next update
        // read the whole text again.
        if (m_presenter.StructureParsed()) {
            ValuesToControl();
        } else {
            BuildControl();
        }
        UpdateFlags();
        m_control->update();
        (void)ShowCaughtError(error);
        return;
    }
    if (parsed) {
        ValuesToControl();
    } else {
        BuildControl();
        AdjustHeight();
    }
    UpdateFlags();
    m_control->update();
}

void TRegistersWin::UpdateEnabled() {
    const bool halted = m_access.IsTargetHalted();
    if (!halted) {
        m_control->Control().stopEditReg();
    }
    updateAction->setEnabled(halted);
    m_flagsPanel->setEnabled(halted);
    m_control->setEnabled(halted);
    if (halted) {
        RefreshRegisters();
    }
    m_control->update();
}

void TRegistersWin::BuildControl() {
    TRegistersControl& control = m_control->Control();
    control.stopEditReg();
    control.clearRegisterList();
    for (const TRegisterEntry& entry : m_presenter.Registers()) {
        (void)control.addRegister(CellOf(entry, 0));
    }
    const std::vector<TRegisterFlag>& flags = m_presenter.Flags();
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        QCheckBox* box = m_boxes[i];
        if (i >= flags.size()) {
            box->hide();
            box->setText({});
            m_boxWidths[i] = 0;
            continue;
        }
        box->setText(ToQString(flags[i].Name));
        // The style's indicator may need more than the box height beside the name.
        m_boxWidths[i] =
            std::max(control.textWidth(flags[i].Name) + box->height() + 3, box->sizeHint().width());
        box->resize(m_boxWidths[i], box->height());
        box->show();
    }
    LayoutFlags();
}

void TRegistersWin::ValuesToControl() {
    const std::vector<std::unique_ptr<TRegisterInfo>>& cells = m_control->Control().Registers();
    const std::vector<TRegisterEntry>& registers = m_presenter.Registers();
    for (std::size_t i = 0; i < std::min(cells.size(), registers.size()); ++i) {
        cells[i]->Value = static_cast<std::uint64_t>(registers[i].Value);
    }
}

void TRegistersWin::AdjustHeight() {
    // The registers decide the height, and the window can only be widened or narrowed, where the
    // screen has room for the whole list below the window's top; where it has not, the window
    // takes the room there and the list scrolls.
    const int list = m_control->Control().getNeededHeight();
    m_control->setMinimumHeight(list);
    const int needed = m_menuBar->sizeHint().height() + list + FlagsPanelHeight;
    const int least = std::min(LeastHeight, needed);
    setMaximumHeight(needed);
    // Without a place yet it asks for the whole list; its first placement sizes it down to the
    // room it finds.
    if (!isVisible() && !testAttribute(Qt::WA_Moved)) {
        setMinimumHeight(least);
        resize(width(), needed);
        LayoutFlags();
        return;
    }
    const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const int frameBottom = frameGeometry().bottom() - geometry().bottom();
    const int room = shown->availableGeometry().bottom() - frameBottom - geometry().top() + 1;
    const int height = std::max(least, std::min(needed, room));
    setMinimumHeight(height >= needed ? needed : least);
    resize(width(), height);
    LayoutFlags();
}

void TRegistersWin::showEvent(QShowEvent* event) {
    TDebugToolWin::showEvent(event);
    // Placed with room for the whole list, the window keeps the list's height.
    if (height() >= maximumHeight()) {
        setMinimumHeight(maximumHeight());
    }
}

void TRegistersWin::LayoutFlags() {
    const int count = static_cast<int>(std::min(m_presenter.Flags().size(), m_boxes.size()));
    int used = 0;
    for (int i = 0; i < count; ++i) {
        used += m_boxWidths[static_cast<std::size_t>(i)];
    }
    const int gap = (m_flagsPanel->contentsRect().width() - used) / (count + 1);
    int left = gap;
    for (int i = 0; i < count; ++i) {
        QCheckBox* box = m_boxes[static_cast<std::size_t>(i)];
        box->move(left, box->y());
        left += box->width() + gap;
    }
}

void TRegistersWin::resizeEvent(QResizeEvent* event) {
    TDebugToolWin::resizeEvent(event);
    LayoutFlags();
}

void TRegistersWin::UpdateFlags() {
    m_updating = true;
    for (std::size_t i = std::min(m_presenter.Flags().size(), m_boxes.size()); i-- > 0;) {
        m_boxes[i]->setChecked(m_presenter.FlagChecked(i));
    }
    m_updating = false;
}

void TRegistersWin::RegistersChanged() {
    const std::vector<std::unique_ptr<TRegisterInfo>>& cells = m_control->Control().Registers();
    std::vector<TRegisterEntry>& registers = m_presenter.Registers();
    for (std::size_t i = 0; i < std::min(cells.size(), registers.size()); ++i) {
        registers[i].Value = static_cast<std::int64_t>(cells[i]->Value);
    }
    UpdateFlags();
    bool accepted = true;
    try {
        accepted = m_presenter.RegistersChanged();
    } catch (const std::exception& error) {
        // The re-read after a refusal broke the grammar.
        accepted = false;
        (void)ShowCaughtError(error);
    }
    if (!accepted) {
        ItemBeep(CurrentStatus());
        ValuesToControl();
        UpdateFlags();
        m_control->update();
    }
}

void TRegistersWin::FlagClicked(std::size_t flag, bool checked) {
    if (m_updating || flag >= m_presenter.Flags().size()) {
        return;
    }
    const TRegisterFlag& f = m_presenter.Flags()[flag];
    TRegistersControl& control = m_control->Control();
    if (f.Register < control.Registers().size()) {
        // A running target refuses with a beep; the box shows the value again either way.
        control.setCellValue(*control.Registers()[f.Register], 1, checked ? 1 : 0, f.Shift);
    }
    UpdateFlags();
}

} // namespace ds
