/*
 * Shows either the peripheral usage page (mode 1) or one peripheral's register list with an
 * optional schematic (mode 2). The presenter holds the mode and the list and calls back through
 * methods such as ShowSelector, ShowList and ShowMode; user actions reach it through Guarded,
 * which turns exceptions into messages. The register boxes on the schematic point at rows of the
 * list, so they are cleared before the list changes. Flags mark changes made by the code itself,
 * so that the signals and events they cause are not taken for the user's. While the window is
 * hidden, refreshes are skipped and showEvent catches up.
 */
#include "cpuviews/ui/prph_insp_win.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/register_box.h"
#include "cpuviews/regs_grup_bits_item.h"
#include "cpuviews/ui/control_registers_dlg.h"
#include "cpuviews/ui/prph_scheme_panel.h"
#include "cpuviews/ui/prph_usage_widget.h"
#include "cpuviews/ui/register_box.h"
#include "environment/project_options.h"
#include "foundation/message_box.h"
#include "foundation/ui/placed_widget.h"
#include "foundation/ui/qt_text.h"
#include "items/grup_items.h"
#include "items/i_shell.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "items/ui/inspector_box.h"
#include "project/program_options.h"
#include "project/project.h"
#include "shell/desktop_file.h"
#include "shell/ui/tool_window_placer.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace ds {

namespace {

// The window's tracking limits: at least 350 wide and 240 high, at most 700 wide except while
// the list and the schematic stand side by side.
constexpr int MinimumWidth = 350;
constexpr int MinimumHeight = 240;
constexpr int MaximumWidth = 700;
// Used in two directions: ShowMode takes at most this much from the old list's width, while
// ApplyView allows the list at least this much.
constexpr int MinimumListWidth = 200;

} // namespace

TPrphInspWin::TPrphInspWin(std::function<TProject*()> project, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_selector(new QComboBox(this)),
      m_viewButton(new QToolButton(this)), m_box(new TInspectorBox(this)),
      m_usage(new TPrphUsageWidget(project, this)) {
    setObjectName("PrphInspWin");
    setWindowTitle("Peripheral Initialization");
    // The usage page was given project in the initializer list, so it can be moved away here.
    m_presenter = std::make_unique<TPrphInspPresenter>(*this, std::move(project));
    // Both callbacks read the current state when asked, so the presenter keeps no copy that could
    // go stale.
    m_presenter->initializationEnabled = [] { return ProgramOptions().PeripheralInitialization; };
    m_presenter->shown = [this] { return isVisible(); };
    // The schematic's caption colour is one of the user's colours from the start.
    (void)PrphInspColors();
    m_colorListener =
        std::make_unique<TUserColorListenerScope>(static_cast<IUserColorListener&>(*this));

    auto* menu = new QMenu(m_viewButton);
    const auto check = [menu](const char* text, bool on) {
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(on);
        return action;
    };
    // The first states are set before the toggled signals are connected, so no rebuild starts
    // during construction.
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

    // Creates the tabs, the splitter and the help button, which the layouts below take in.
    BuildSchematicParts();
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(3);
    bar->addWidget(m_selector);
    bar->addWidget(m_viewTabs);
    bar->addStretch(1);
    bar->addWidget(m_viewButton);
    bar->addWidget(m_helpButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    // The splitter and the usage page share the same room; ShowMode leaves one of them visible.
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_usage, 1);

    // The presenter reads plain fields, so the menu's states are copied to it before it rebuilds
    // the list.
    const auto rebuild = [this] {
        m_presenter->sortByAddress = m_sortByAddress->isChecked();
        m_presenter->groupRegisters = m_groupRegisters->isChecked();
        m_presenter->showUnusedBits = m_showUnusedBits->isChecked();
        Guarded([this] { m_presenter->Rebuild(); });
    };
    for (QAction* option : {m_sortByAddress, m_groupRegisters}) {
        connect(option, &QAction::toggled, this, rebuild);
    }
    // The unused bits come and go inside the registers: the user's open rows stay open.
    connect(m_showUnusedBits, &QAction::toggled, this, [this, rebuild] {
        // The rebuild may replace the rows, so the open ones are remembered by symbol and not by
        // pointer.
        const std::vector<std::string> open = ExpandedSymbols();
        rebuild();
        ExpandSymbols(open);
    });
    connect(m_expandAll, &QAction::triggered, this, [this] { ExpandAll(true); });
    connect(m_collapseAll, &QAction::triggered, this, [this] { ExpandAll(false); });
    connect(m_selector, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // Filling the selector changes its text as well; that must not count as the user's choice.
        if (!m_filling) {
            Guarded([this, &text] { m_presenter->ShowPeripheralInit(FromQString(text), 0); });
        }
    });
    // A bit field's radix changed in the list: its register writes the field's value after
    // reset in the new radix too.
    TInspectorBoxEvents events;
    events.onChange = [](TInspItem& item) {
        // Items whose parent is not a register of bit fields give a null cast and need no update.
        if (auto* reg = dynamic_cast<TRegsGrupBitsItem*>(item.parentItem())) {
            reg->updateResetValueExtraText();
        }
    };
    m_box->Model().SetEvents(std::move(events));
    // Lets eventFilter see the mouse releases in the list, which end a drag of a column border.
    m_box->installEventFilter(this);
    SetColumnThirds();
    setMinimumSize(MinimumWidth, MinimumHeight);
    setMaximumWidth(MaximumWidth);
    resize(360, 420);
    // Starts on the usage page. This waits until the parts exist, because ShowMode touches the
    // selector, the splitter, the tabs and the menu options.
    m_presenter->SetMode(1);
    SetPrphInspWindow(this);
}

// Connections are taken down from the outside in. Colour changes and global access stop first,
// then the boxes and the list model let go of the rows, and the presenter goes last.
TPrphInspWin::~TPrphInspWin() {
    m_colorListener.reset();
    // Another window may have been registered since; its registration is left alone.
    if (&PrphInspWindow() == this) {
        SetPrphInspWindow(nullptr);
    }
    if (m_editMenuOwner != nullptr) {
        m_editMenuOwner->ResetActiveToolForm(this);
    }
    m_scheme->ClearBoxes();
    m_schematic.ClearBoxes();
    m_box->Model().SetEvents({});
    m_box->Model().SetList(nullptr);
    m_presenter.reset();
}

void TPrphInspWin::Guarded(const std::function<void()>& action) {
    try {
        // Returns normally after a caught error, so callers can reset their flags right behind the
        // call.
        action();
    } catch (const std::exception& error) {
        (void)ShowCaughtError(error);
    }
}

void TPrphInspWin::ShowSelector(const std::vector<std::string>& names, int selected) {
    // clear(), addItem() and setCurrentIndex() can each emit currentTextChanged. The flag keeps
    // these from asking the presenter for a peripheral while it is filling the selector.
    m_filling = true;
    m_selector->clear();
    for (const std::string& name : names) {
        m_selector->addItem(ToQString(name));
    }
    // An index of -1 leaves nothing selected.
    m_selector->setCurrentIndex(selected);
    m_filling = false;
}

void TPrphInspWin::ShowList(TInspList* list) {
    // The boxes point at rows of the list shown: they go before it does.
    m_scheme->ClearBoxes();
    m_schematic.ClearBoxes();
    m_box->Model().SetList(list);
    // A null list just empties the window; there are no rows to place on a schematic.
    if (list != nullptr) {
        ReloadSchematic();
    }
}

void TPrphInspWin::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

void TPrphInspWin::ShowMode(int mode) {
    const bool usage = mode == 1;
    // Measured before the visibility changes below, from the list of the page being left.
    // isVisibleTo(this) gives the splitter's state even while the window itself is hidden.
    const int listWidth = m_splitter->isVisibleTo(this) ? m_box->width() : m_usage->Box().width();
    m_selector->setVisible(!usage);
    m_splitter->setVisible(!usage);
    m_viewTabs->setVisible(!usage && m_viewTabs->count() > 0);
    m_usage->setVisible(usage);
    // Sorting, grouping and unused bits concern the register list. Expand and Collapse stay
    // enabled because ExpandAll serves both pages.
    for (QAction* option : {m_sortByAddress, m_groupRegisters, m_showUnusedBits}) {
        option->setEnabled(!usage);
    }
    if (usage) {
        // The usage list takes a list of at most 200 pixels, widened to the window's minimum
        // (the layout adds no frame of its own); the schematic's unlimited width ends here.
        setMaximumWidth(MaximumWidth);
        // Must follow the new maximum, because ApplyMinimumWidth caps its result with
        // maximumWidth().
        ApplyMinimumWidth();
        resize(std::max(minimumWidth(), std::min(listWidth, MinimumListWidth)), height());
    }
}

void TPrphInspWin::ShowPeripheralUsage(std::string_view device) {
    Guarded([this, device] {
        // The page is switched first, so the device is then shown on a visible usage page.
        m_presenter->SetMode(1);
        m_usage->Presenter().ShowPeripheralUsage(device);
    });
}

// Works on the list of the current page and hands the same list to its box again after changing
// the groups. Items that are not groups are passed over.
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

// The caller owns the dialog although this window is its parent; deleting it earlier takes it out
// of the parent's children. Without a CPU, the bit numbers count as not inversed.
std::unique_ptr<QDialog>
TPrphInspWin::MakeControlRegisters(const std::vector<TRegsGrupBitsItem*>& rows) {
    const TCpu* cpu = m_presenter->Cpu();
    return std::make_unique<TControlRegistersDlg>(rows, m_showUnusedBits->isChecked(),
                                                  cpu != nullptr && cpu->BitNumbersInversed(),
                                                  width(), this);
}

void TPrphInspWin::RefreshFromProject() {
    // A refresh may lead back here through the project; the inner call is dropped.
    if (m_refreshing) {
        return;
    }
    if (!isVisible()) {
        // A hidden window does no work beyond this; showEvent runs the refresh later.
        m_presenter->ForgetChangedCpu();
        return;
    }
    m_refreshing = true;
    Guarded([this] {
        if (m_presenter->Mode() == 1) {
            m_usage->Presenter().Refresh();
        } else {
            m_presenter->Refresh();
        }
    });
    // Reached after a failure too, since Guarded has caught it. A flag left set would block every
    // later refresh.
    m_refreshing = false;
    m_box->update();
    m_scheme->RepaintBoxes();
}

// One recomputation per check: each sets the previous values to the last ones, so the colours
// mark what the last check changed.
void TPrphInspWin::RefreshAfterCheck() {
    if (!isVisible() || m_refreshing) {
        return;
    }
    // The usage page has no initialization values to recompute, so it takes the ordinary refresh.
    if (m_presenter->Mode() != 2) {
        RefreshFromProject();
        return;
    }
    // Shares the flag with RefreshFromProject, so neither can start inside the other.
    m_refreshing = true;
    Guarded([this] { m_presenter->RecomputeInitValues(); });
    m_refreshing = false;
    m_box->update();
    m_scheme->RepaintBoxes();
}

void TPrphInspWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The width of the columns does not count until the window is visible, so the minimum is
    // worked out again here.
    ApplyMinimumWidth();
    m_listed.Shown();
    // Makes up for the refreshes skipped while hidden, and comes before ShownAgain so that this
    // works on the current list.
    RefreshFromProject();
    // The values are computed at the project's next check, against the values after reset.
    if (m_presenter->Mode() == 2) {
        Guarded([this] { m_presenter->ShownAgain(); });
    }
}

void TPrphInspWin::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_listed.Hidden();
    // A hidden window must not remain the target of the Edit menu.
    if (m_editMenuOwner != nullptr) {
        m_editMenuOwner->ResetActiveToolForm(this);
    }
}

void TPrphInspWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    TInspectorBoxModel& model = m_box->Model();
    // The thirds follow the window's width until the user drags a border.
    if (!m_userColumns) {
        SetColumnThirds();
    } else {
        // Borders the user moved stay where they are, kept inside the list.
        const int width = m_box->RowsWidth();
        // Each column keeps at least 50 pixels where the list allows it. With 300 pixels of rows
        // and borders at 240 and 280, the second moves to 250 and the first to 200.
        const int second = std::min(model.Column2End(), width - 50);
        model.SetColumn2End(second);
        model.SetColumn1End(std::min(model.Column1End(), second - 50));
    }
    ApplyMinimumWidth();
    DockBeanInspector();
}

void TPrphInspWin::SetColumnThirds() {
    // Three columns of a third each: name, initialization value, value after reset.
    const int width = m_box->RowsWidth();
    // Integer division: 340 pixels give borders at 113 and 226.
    m_box->Model().SetColumn1End(width / 3);
    m_box->Model().SetColumn2End(width * 2 / 3);
    // Read back from the model, so that eventFilter compares against the positions it really
    // holds.
    m_autoColumns = {m_box->Model().Column1End(), m_box->Model().Column2End()};
    m_userColumns = false;
}

// A release that leaves both borders at their automatic places was a plain click and changes
// nothing. The event is passed on in either case.
bool TPrphInspWin::eventFilter(QObject* watched, QEvent* event) {
    // A border the user dragged in the list stays where it was dropped.
    if (watched == m_box && event->type() == QEvent::MouseButtonRelease &&
        (m_box->Model().Column1End() != m_autoColumns.first ||
         m_box->Model().Column2End() != m_autoColumns.second)) {
        m_userColumns = true;
    }
    return QWidget::eventFilter(watched, event);
}

void TPrphInspWin::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    DockBeanInspector();
}

void TPrphInspWin::DockBeanInspector() {
    // SetBounds sets the flag, so a move made by the program does not call the docked inspector
    // back.
    if (!m_positioning && !IsAppTerminating()) {
        PrphInspDockTarget().PrphInspMoved();
    }
}

void TPrphInspWin::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The bean inspector leaves its docked state.
    if (!IsAppTerminating()) {
        PrphInspDockTarget().PrphInspClosed();
    }
}

void TPrphInspWin::ApplyMinimumWidth() {
    // At least 350, and while a list is shown (not beside the schematic) its columns and 50
    // pixels beyond them.
    int minimum = MinimumWidth;
    const bool usage = m_presenter->Mode() == 1;
    TInspectorBox& list = usage ? m_usage->Box() : *m_box;
    // Until the window shows, its layout has not sized the list: the room beside the list would
    // read as the whole width, and each placement would widen the window again.
    if (isVisible() && list.isVisibleTo(this) &&
        (usage || m_schematic.View() != TSchematicView::Both)) {
        const int columns = std::max(list.Model().Column1End(), list.Model().Column2End());
        // Adds the room beside the list to the columns. In a window 400 wide with a list of 396
        // and columns ending at 330, the minimum becomes 330 + 4 + 50 = 384.
        minimum = std::max(minimum, columns + width() - list.width() + 50);
    }
    // Wide columns must not push the minimum above the maximum width.
    minimum = std::min(minimum, maximumWidth());
    // A new minimum can resize the window, and resizeEvent calls this method again; skipping an
    // equal value ends that round.
    if (minimum != minimumWidth()) {
        setMinimumWidth(minimum);
    }
}

// Symbols outlive a rebuild of the list, which pointers to its items might not. Together with
// ExpandSymbols this carries the open rows across.
std::vector<std::string> TPrphInspWin::ExpandedSymbols() const {
    std::vector<std::string> symbols;
    TInspList* list = m_presenter->List();
    if (list == nullptr) {
        return symbols;
    }
    std::vector<TInspItem*> items;
    list->CollectItems(items, true);
    for (TInspItem* item : items) {
        if (const auto* group = dynamic_cast<const TGrupPrev*>(item);
            group != nullptr && group->expanded() == TExpanded::expYES) {
            symbols.push_back(item->symbol());
        }
    }
    return symbols;
}

// Opens the groups named and closes none. Symbols that are no longer in the list are ignored.
void TPrphInspWin::ExpandSymbols(const std::vector<std::string>& symbols) {
    TInspList* list = m_presenter->List();
    if (list == nullptr || symbols.empty()) {
        return;
    }
    std::vector<TInspItem*> items;
    list->CollectItems(items, true);
    for (TInspItem* item : items) {
        auto* group = dynamic_cast<TGrupPrev*>(item);
        if (group != nullptr &&
            std::find(symbols.begin(), symbols.end(), item->symbol()) != symbols.end()) {
            group->setExpanded(TExpanded::expYES);
        }
    }
    m_box->Model().SetList(list);
}

TWinRect TPrphInspWin::Bounds() const {
    // The rectangle has left, top, width and height and includes the frame, unlike the edges that
    // KeptBounds returns for the inner area.
    const QRect frame = frameGeometry();
    return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void TPrphInspWin::SetBounds(const TWinRect& bounds) {
    // Unchanged bounds cause no move or resize events at all.
    if (bounds == Bounds()) {
        return;
    }
    // Covers both the move and the resize, since each of their events would otherwise notify the
    // dock target.
    m_positioning = true;
    // The bounds include the frame; resize takes the inner size.
    move(bounds.left, bounds.top);
    // With a frame of 360 around an inner width of 352, a requested 400 becomes resize(392).
    resize(bounds.width - (frameGeometry().width() - width()),
           bounds.height - (frameGeometry().height() - height()));
    m_positioning = false;
}

void TPrphInspWin::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event comes on losing activation as well, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (m_editMenuOwner != nullptr) {
            // The Edit commands are updated before this window becomes the form they act on.
            m_editMenuOwner->UpdateEditCommands(0);
            m_editMenuOwner->SetActiveToolForm(this);
        }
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
    // A component that is not a bean reaches the presenter as nullptr.
    const auto* used = dynamic_cast<const TBean*>(&bean);
    Guarded([this, used, mode] { m_presenter->ShowBeanPeripherals(used, mode); });
}

// --- the schematic ------------------------------------------------------------------------------

void TPrphInspWin::BuildSchematicParts() {
    m_viewTabs = new QTabBar(this);
    m_viewTabs->setObjectName("TabControl");
    m_viewTabs->setDrawBase(false);
    m_viewTabs->setExpanding(false);
    m_scheme = new TPrphSchemePanel(this);
    m_scheme->hide();
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName("MainPanel");
    // Dragging the handle cannot shrink the list or the picture to nothing.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_box);
    m_splitter->addWidget(m_scheme);
    // When the window widens, the picture takes the extra room and the list keeps its width.
    m_splitter->setStretchFactor(1, 1);
    connect(m_viewTabs, &QTabBar::currentChanged, this, [this](int index) {
        // The tab's index is the view's enum value. Index -1 means that no tabs are left, and
        // changes made under m_settingTabs come from the code.
        if (!m_settingTabs && index >= 0) {
            Guarded([this, index] { ApplyView(static_cast<TSchematicView>(index)); });
        }
    });

    m_helpButton = new QToolButton(this);
    m_helpButton->setText("Help");
    auto* helpMenu = new QMenu(m_helpButton);
    m_help = helpMenu->addAction("Help");
    m_help->setShortcut(QKeySequence(Qt::Key_F1));
    m_help->setShortcutContext(Qt::WindowShortcut);
    // The shortcut works while the menu is closed.
    addAction(m_help);
    m_helpButton->setMenu(helpMenu);
    m_helpButton->setPopupMode(QToolButton::InstantPopup);
    connect(m_help, &QAction::triggered, this, [this] {
        // The topic is chosen at the moment of the request, so it follows the current mode.
        Shell().ShowHelpTopic(m_presenter->Mode() == 2 ? "peripheralinit" : "PeripheralsUsage");
    });
}

void TPrphInspWin::ReloadSchematic() {
    // The panel drops its boxes before Load replaces what they came from.
    m_scheme->ClearBoxes();
    m_schematic.Load(SchematicTargetOf(m_presenter->Cpu(), m_presenter->PeripheralName()),
                     m_presenter->List());
    UpdateTabs();
    // Needed even after UpdateTabs: ApplyView returns early when the view stays the same, yet the
    // new peripheral has its own picture and boxes.
    ShowSchematicParts();
}

void TPrphInspWin::UpdateTabs() {
    const std::vector<std::string>& tabs = m_schematic.Tabs();
    // Equal tabs are kept, and with them the user's current choice.
    bool same = m_viewTabs->count() == static_cast<int>(tabs.size());
    for (int i = 0; same && i < m_viewTabs->count(); ++i) {
        same = FromQString(m_viewTabs->tabText(i)) == tabs[static_cast<std::size_t>(i)];
    }
    const int current = static_cast<int>(m_schematic.View());
    // Keeps the view as far as the new tabs allow. View 2 with a single tab becomes 0, NotApplied
    // also starts at 0, and without tabs the result is -1.
    const int wanted =
        std::min(current == static_cast<int>(TSchematicView::NotApplied) ? 0 : current,
                 static_cast<int>(tabs.size()) - 1);
    if (!same) {
        // Removing and adding tabs moves the current index several times; the view is applied
        // once, at the end.
        m_settingTabs = true;
        while (m_viewTabs->count() > 0) {
            m_viewTabs->removeTab(0);
        }
        for (const std::string& tab : tabs) {
            m_viewTabs->addTab(ToQString(tab));
        }
        m_viewTabs->setCurrentIndex(wanted);
        m_settingTabs = false;
    }
    m_viewTabs->setVisible(!tabs.empty());
    // Without tabs the current index is -1, which falls back to view 0.
    ApplyView(static_cast<TSchematicView>(std::max(0, m_viewTabs->currentIndex())));
}

void TPrphInspWin::ApplyView(TSchematicView view) {
    // Taken before the parts are shown or hidden, while the list still has its old width.
    const int listWidth = std::max(MinimumListWidth, m_box->width());
    if (!m_schematic.SetView(view)) {
        return;
    }
    // The view may have been chosen by the code and not by a click; the tab then follows without
    // applying the view a second time.
    if (m_viewTabs->currentIndex() != static_cast<int>(view)) {
        m_settingTabs = true;
        m_viewTabs->setCurrentIndex(static_cast<int>(view));
        m_settingTabs = false;
    }
    // The width the window needs around the splitter, measured before the parts change.
    const int frame = std::max(0, width() - m_splitter->width());
    ShowSchematicParts();
    // The window takes the width of what it shows: the list, the picture, or both side by side.
    int contribution = view == TSchematicView::Schematic ? 0 : listWidth;
    if (view == TSchematicView::Both) {
        contribution += m_splitter->handleWidth();
    }
    const int pictureWidth = m_scheme->PictureSize().width() + 2 * m_scheme->frameWidth();
    if (m_schematic.SchematicShown()) {
        contribution += pictureWidth;
    }
    // Set before the resize, which would otherwise be cut to the old maximum.
    setMaximumWidth(view == TSchematicView::Both ? QWIDGETSIZE_MAX : MaximumWidth);
    // With a list of 220, a handle of 5, a picture of 400 and no frame, the Both view gets 625
    // pixels. The list alone would get 220 and is raised to 350.
    resize(std::max(MinimumWidth, frame + contribution), height());
    // Widened by a schematic, the window stays on the screen.
    if (isVisible()) {
        const QRect r = frameGeometry();
        const TRect inside = MovedIntoWorkArea(
            {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, WorkAreaOf(*this));
        move(inside.left, inside.top);
    }
    if (view == TSchematicView::Both) {
        // Divides the splitter after the window has its new width, giving list and picture the
        // sizes counted above.
        m_splitter->setSizes({listWidth, pictureWidth});
    }
    // The splitter keeps the list's columns and 50 pixels beyond them.
    const int columns = std::max(m_box->Model().Column1End(), m_box->Model().Column2End());
    // Outside the Both view, 0 lifts the limit again.
    m_box->setMinimumWidth(view == TSchematicView::Both ? std::min(listWidth, columns + 50) : 0);
}

void TPrphInspWin::ShowSchematicParts() {
    const bool shown = m_schematic.SchematicShown();
    m_box->setVisible(m_schematic.View() != TSchematicView::Schematic);
    m_scheme->setVisible(shown);
    // A picture that cannot be read is reported, and the boxes are still shown.
    if (!m_scheme->ShowPicture(m_schematic.PicturePath())) {
        (void)ShowMessageBox(ERROR,
                             "Cannot read the picture \"" + m_schematic.PicturePath() + "\"");
    }
    m_scheme->ShowBoxes(m_schematic.Boxes(),
                        [this](TRegisterBox& box) { RegisterBoxClicked(box); });
}

void TPrphInspWin::RegisterBoxClicked(TRegisterBox& box) {
    // The window takes copies of the registers and is modal without a loop of its own: a
    // rebuild of the list while it is open may free the rows and the box that was clicked.
    QDialog* dialog = MakeControlRegisters(box.Model().RegisterRows()).release();
    // Takes over from the unique_ptr released above: the dialog deletes itself when it is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

// --- the Edit menu -----------------------------------------------------------------------------

std::optional<TEditCommandState> TPrphInspWin::EditCommandState() {
    // Undo and redo are offered in any case. CanCopy() decides on copy, cut and clear together,
    // while paste is asked for separately.
    TEditCommandState state =
        m_box->CanCopy() ? EditProjectUndo | EditProjectRedo | EditCopy | EditCut | EditClear
                         : EditProjectUndo | EditProjectRedo;
    if (m_box->CanPaste()) {
        state |= EditPaste;
    }
    return state;
}

// Undo and redo, though offered by EditCommandState, have no case here.
void TPrphInspWin::RunEditCommand(TEditCommand command) {
    switch (command) {
    case TEditCommand::Copy:
        m_box->CopyToClipboard();
        return;
    case TEditCommand::Paste:
        m_box->PasteFromClipboard();
        return;
    case TEditCommand::Cut:
        m_box->CutToClipboard();
        return;
    case TEditCommand::Clear:
        m_box->ClearSelection();
        return;
    }
}

// --- the desktop -------------------------------------------------------------------------------

IDesktopSection& TPrphInspWin::DesktopSection() {
    // Made at the first request and then kept. The section refers to the placed widget, so that
    // one is made before it.
    if (!m_section) {
        m_placed = std::make_unique<TPlacedWidget>(*this, false);
        m_section = std::make_unique<TPrphInspDesktopSection>(static_cast<IPrphInspDesktop&>(*this),
                                                              *m_placed, WorkAreaOf(*this),
                                                              ScreenSizeOf(*this));
    }
    return *m_section;
}

bool TPrphInspWin::SortByAddress() const {
    return m_sortByAddress->isChecked();
}

bool TPrphInspWin::GroupRegisters() const {
    return m_groupRegisters->isChecked();
}

void TPrphInspWin::SetListOptions(bool sortByAddress, bool groupRegisters) {
    // Unchanged options must not cost a rebuild of the list.
    if (sortByAddress == SortByAddress() && groupRegisters == GroupRegisters()) {
        return;
    }
    {
        // Without the blockers each setChecked would start a rebuild of its own. With the signals
        // off, the presenter's fields are set by hand below and the list is rebuilt once.
        const QSignalBlocker sort(m_sortByAddress);
        const QSignalBlocker group(m_groupRegisters);
        m_sortByAddress->setChecked(sortByAddress);
        m_groupRegisters->setChecked(groupRegisters);
    }
    m_presenter->sortByAddress = sortByAddress;
    m_presenter->groupRegisters = groupRegisters;
    // Without a list the fields are enough; they take effect when one is built.
    if (m_presenter->List() != nullptr) {
        Guarded([this] { m_presenter->Rebuild(); });
    }
}

std::optional<TRect> TPrphInspWin::KeptBounds() const {
    // No value means that the window's own bounds can be kept as they are.
    if (m_schematic.View() != TSchematicView::Both || !m_scheme->isVisible()) {
        return std::nullopt;
    }
    // The Both view's width without the schematic, as the Registers view would have it.
    const QRect r = geometry();
    // An inner width of 905 with a schematic of 500 and a handle of 5 is kept as 400.
    const int width = r.width() - m_scheme->width() - m_splitter->handleWidth();
    return TRect{r.left(), r.top(), r.left() + width, r.top() + r.height()};
}

void TPrphInspWin::ResetView() {
    // Also discards borders the user has dragged, so the columns follow the window's width again.
    SetColumnThirds();
}

void TPrphInspWin::ShowPeripheralInit(std::string_view name, int follow) {
    Guarded([this, name, follow] { m_presenter->ShowPeripheralInit(name, follow); });
}

void TPrphInspWin::UserColorsChanged() {
    // Only the register list is built in the colours; the usage page stays as it is.
    if (m_presenter->Mode() == 2 && m_presenter->List() != nullptr) {
        Guarded([this] { m_presenter->ShowAgain(); });
    }
    // Done in both modes; a rebuild of the list alone would not be certain to redraw the boxes.
    m_scheme->RepaintBoxes();
}

} // namespace ds
