#include "cpuviews/ui/prph_insp_win.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/control_registers_dlg.h"
#include "cpuviews/ui/prph_usage_widget.h"
#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"
#include "items/grup_items.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "items/ui/inspector_box.h"
#include "project/program_options.h"
#include "project/project.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace ds {

TPrphInspWin::TPrphInspWin(std::function<TProject*()> project, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_selector(new QComboBox(this)),
      m_viewButton(new QToolButton(this)), m_box(new TInspectorBox(this)),
      m_usage(new TPrphUsageWidget(project, this)) {
    setObjectName("PrphInspWin");
    setWindowTitle("Peripheral Initialization");
    m_presenter = std::make_unique<TPrphInspPresenter>(*this, std::move(project));
    m_presenter->initializationEnabled = [] { return ProgramOptions().PeripheralInitialization; };

    auto* menu = new QMenu(m_viewButton);
    const auto check = [menu](const char* text, bool on) {
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(on);
        return action;
    };
    m_sortByAddress = check("&Sort Registers by Address", true);
    m_groupRegisters = check("&Group Registers", true);
    m_showUnusedBits = check("Show Unused Bits", false);
    menu->addSeparator();
    m_expandAll = menu->addAction("E&xpand All Items");
    m_collapseAll = menu->addAction("&Collapse All Items");
    m_viewButton->setText("View");
    m_viewButton->setMenu(menu);
    m_viewButton->setPopupMode(QToolButton::InstantPopup);
    m_selector->setToolTip("Selected peripheral");
    m_selector->setObjectName("PrphSelect");
    m_selector->setMinimumContentsLength(12);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    bar->addWidget(m_selector);
    bar->addStretch(1);
    bar->addWidget(m_viewButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_box, 1);
    layout->addWidget(m_usage, 1);

    const auto rebuild = [this] {
        m_presenter->sortByAddress = m_sortByAddress->isChecked();
        m_presenter->groupRegisters = m_groupRegisters->isChecked();
        m_presenter->showUnusedBits = m_showUnusedBits->isChecked();
        Guarded([this] { m_presenter->Rebuild(); });
    };
    for (QAction* option : {m_sortByAddress, m_groupRegisters, m_showUnusedBits}) {
        connect(option, &QAction::toggled, this, rebuild);
    }
    connect(m_expandAll, &QAction::triggered, this, [this] { ExpandAll(true); });
    connect(m_collapseAll, &QAction::triggered, this, [this] { ExpandAll(false); });
    connect(m_selector, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_filling) {
            Guarded([this, &text] { m_presenter->ShowPeripheralInit(FromQString(text), 0); });
        }
    });
    resize(360, 420);
    m_presenter->SetMode(1);
    SetPrphInspWindow(this);
}

TPrphInspWin::~TPrphInspWin() {
    if (&PrphInspWindow() == this) {
        SetPrphInspWindow(nullptr);
    }
    m_box->Model().SetList(nullptr);
    m_presenter.reset();
}

void TPrphInspWin::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        (void)ShowMessageBox(ERROR, error.what());
    }
}

void TPrphInspWin::ShowSelector(const std::vector<std::string>& names, int selected) {
    m_filling = true;
    m_selector->clear();
    for (const std::string& name : names) {
        m_selector->addItem(ToQString(name));
    }
    m_selector->setCurrentIndex(selected);
    m_filling = false;
}

void TPrphInspWin::ShowList(TInspList* list) {
    m_box->Model().SetList(list);
}

void TPrphInspWin::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

void TPrphInspWin::ShowMode(int mode) {
    const bool usage = mode == 1;
    m_selector->setVisible(!usage);
    m_box->setVisible(!usage);
    m_usage->setVisible(usage);
    for (QAction* option : {m_sortByAddress, m_groupRegisters, m_showUnusedBits}) {
        option->setEnabled(!usage);
    }
}

void TPrphInspWin::ShowPeripheralUsage(std::string_view device) {
    Guarded([this, device] {
        m_presenter->SetMode(1);
        m_usage->Presenter().ShowPeripheralUsage(device);
    });
}

void TPrphInspWin::ExpandAll(bool expand) {
    const bool usage = m_presenter->Mode() == 1;
    TInspList* list = usage ? m_usage->Presenter().List() : m_presenter->List();
    if (list == nullptr) {
        return;
    }
    std::vector<TInspItem*> items;
    list->CollectItems(items, true);
    for (TInspItem* item : items) {
        if (auto* group = dynamic_cast<TGrupPrev*>(item)) {
            group->setExpanded(expand ? TExpanded::expYES : TExpanded::expNO);
        }
    }
    (usage ? m_usage->Box() : *m_box).Model().SetList(list);
}

std::unique_ptr<QDialog>
TPrphInspWin::MakeControlRegisters(const std::vector<TRegsGrupBitsItem*>& rows) {
    const TCpu* cpu = m_presenter->Cpu();
    return std::make_unique<TControlRegistersDlg>(rows, m_showUnusedBits->isChecked(),
                                                  cpu != nullptr && cpu->BitNumbersInversed(),
                                                  width(), this);
}

void TPrphInspWin::RefreshFromProject() {
    if (!isVisible() || m_refreshing) {
        return;
    }
    m_refreshing = true;
    Guarded([this] {
        if (m_presenter->Mode() == 1) {
            m_usage->Presenter().Refresh();
            return;
        }
        m_presenter->Refresh();
        m_presenter->RecomputeInitValues();
    });
    m_refreshing = false;
    m_box->update();
}

void TPrphInspWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RefreshFromProject();
}

void TPrphInspWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Three columns of a third each: name, initialization value, value after reset.
    const int width = m_box->RowsWidth();
    m_box->Model().SetColumn1End(width / 3);
    m_box->Model().SetColumn2End(width * 2 / 3);
}

TWinRect TPrphInspWin::Bounds() const {
    const QRect frame = frameGeometry();
    return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void TPrphInspWin::SetBounds(const TWinRect& bounds) {
    m_positioning = true;
    move(bounds.left, bounds.top);
    resize(bounds.width, bounds.height);
    m_positioning = false;
}

void TPrphInspWin::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        Guarded([this] { m_presenter->Activated(); });
    }
}

void TPrphInspWin::BringToFront() {
    show();
    raise();
    activateWindow();
}

void TPrphInspWin::ShowPeripheralInit(int mode) {
    Guarded([this, mode] { m_presenter->ShowPeripheralInit(m_presenter->PeripheralName(), mode); });
}

void TPrphInspWin::ShowBeanPeripherals(TComp& bean, int mode) {
    auto* used = dynamic_cast<TBean*>(&bean);
    if (used == nullptr) {
        return;
    }
    Guarded([this, used, mode] {
        if (m_presenter->Selector().empty()) {
            m_presenter->FillPeripheralSelector();
        }
        for (const std::string& name : used->GetUsedPeripherals()) {
            const std::string mapped = m_presenter->MapToGroupName(name);
            const auto& offered = m_presenter->Selector();
            if (std::find(offered.begin(), offered.end(), mapped) != offered.end()) {
                m_presenter->ShowPeripheralInit(mapped, mode);
                return;
            }
        }
    });
}

} // namespace ds
