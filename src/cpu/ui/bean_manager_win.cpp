/*
 * Shows the installed beans in a table window whose View menu decides what is listed.
 * ShowBeanManager gathers the listing under a busy scope and hands it to the window, which moves
 * it into its presenter. A choice in the View menu is read back from the checked menu items and
 * passed to the presenter, while ShowGrid draws the grid the presenter supplies. The place and the
 * choices live in the shared BeanManagerSettings record, read when the window is built and written
 * when it closes. The order in which the submenus are added matters, because later code finds them
 * by position.
 */
#include "cpu/ui/bean_manager_win.h"

#include "cpu/i_update_run_shell.h"
#include "environment/catalogue.h"
#include "environment/predefined_symbols.h"
#include "environment/templates.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/name_registry.h"
#include "foundation/ui/qt_text.h"
#include "platform/file_system.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ds {

namespace {

// Item data for "none" in the Drivers menu. It has to differ from -1, which stands for all
// drivers, and from every directory value.
constexpr int DriversNone = -2;
constexpr const char* BeansOverviewCaption = "Beans Overview";

// Builds a submenu in which one item at most is checked. The data number of each item is its
// meaning, so the captions can be translated freely. When no data equals checked, the submenu
// starts with nothing checked and CheckedData falls back to its default.
QActionGroup* RadioMenu(QMenu* parent, const QString& title,
                        const std::vector<std::pair<QString, int>>& items, int checked,
                        QMenu** made = nullptr) {
    QMenu* menu = parent->addMenu(title);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const auto& [caption, data] : items) {
        QAction* action = menu->addAction(caption);
        action->setCheckable(true);
        action->setData(data);
        action->setChecked(data == checked);
        group->addAction(action);
    }
    if (made != nullptr) {
        *made = menu;
    }
    return group;
}

int CheckedData(const QMenu* menu, int def) {
    for (const QAction* action : menu->actions()) {
        if (action->isCheckable() && action->isChecked()) {
            return action->data().toInt();
        }
    }
    return def;
}

} // namespace

TBeanManagerWin::TBeanManagerWin(TBeanListing listing, QWidget* parent)
    : QWidget(parent, Qt::Window), m_table(new QTableWidget(this)),
      m_viewBtn(new QToolButton(this)), m_helpBtn(new QToolButton(this)),
      m_viewMenu(new QMenu(this)), m_helpMenu(new QMenu(this)) {
    setWindowTitle(tr("Installed Beans Overview"));
    setObjectName("BeanManager");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* bar = new QToolBar(this);
    m_viewBtn->setText(tr("View"));
    m_viewBtn->setMenu(m_viewMenu);
    m_viewBtn->setPopupMode(QToolButton::InstantPopup);
    m_helpBtn->setText(tr("Help"));
    m_helpBtn->setMenu(m_helpMenu);
    m_helpBtn->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(m_viewBtn);
    bar->addWidget(m_helpBtn);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    // The row height follows the window font, with 5 pixels to spare, so a larger font does not
    // clip the text.
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    // Without mouse tracking, cellEntered would come only while a mouse button is pressed, and the
    // hints set below would not appear on plain hovering.
    m_table->setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_table, 1);
    resize(900, 560);

    // The widgets are made before the presenter, because it receives this window as its view and
    // ShowGrid fills m_table.
    m_presenter = std::make_unique<TBeanManagerPresenter>(
        *this, std::move(listing.infos), listing.beanCount, std::move(listing.dirs),
        std::move(listing.dirIncludes));
    // The View choices of the last opening; the menus are built to show them.
    m_presenter->SetChoices(ChoicesOfSettings(BeanManagerSettings()));
    // Needs the presenter with its choices already set, since the menu items are checked from
    // them.
    BuildViewMenu();
    const TRect& saved = BeanManagerSettings().rect;
    // An empty or inverted rectangle counts as no saved place, and the 900 by 560 default stays.
    if (saved.left < saved.right && saved.top < saved.bottom) {
        setGeometry(saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top);
    }
    QAction* beanHelp = m_helpMenu->addAction(tr("Help on &Bean"));
    beanHelp->setShortcut(QKeySequence(Qt::Key_F1));
    // Adding the action to the window as well lets F1 work while the Help menu is closed.
    addAction(beanHelp);
    connect(beanHelp, &QAction::triggered, this, [this] {
        // Without a bean chosen, F1 shows the window's own page rather than nothing.
        if (onHelp) {
            // currentRow is -1 when no cell is current, so BeanOfRow is also asked about that row.
            onHelp(m_presenter->BeanOfRow(m_table->currentRow()));
        }
    });
    connect(m_helpMenu->addAction(tr("Help on this &Window")), &QAction::triggered, this, [this] {
        if (onHelp) {
            onHelp({});
        }
    });
    connect(m_table, &QTableWidget::cellEntered, this, [this](int row, int column) {
        // The hint is fetched when the mouse enters a cell, so filling the table does not have to
        // compute one for each cell.
        if (QTableWidgetItem* item = m_table->item(row, column)) {
            item->setToolTip(ToQString(m_presenter->Hint(row, column)));
        }
    });
}

TBeanManagerWin::~TBeanManagerWin() = default;

void TBeanManagerWin::BuildViewMenu() {
    const TBeanGridChoices& c = m_presenter->Choices();
    const auto connectGroup = [this](QActionGroup* group) {
        // The triggered signal comes from a user's choice, not from setChecked, so rebuilding the
        // driver items does not run ChoicesFromMenu.
        connect(group, &QActionGroup::triggered, this, [this] { ChoicesFromMenu(); });
    };
    connectGroup(RadioMenu(m_viewMenu, tr("Bean &Type"),
                           {{tr("&all"), 0}, {tr("&Beans only"), 1}, {tr("&CPUs only"), 2}},
                           static_cast<int>(c.beanType)));
    connectGroup(RadioMenu(m_viewMenu, tr("&Bean Info"),
                           {{tr("&all"), 0}, {tr("&basic"), 1}, {tr("&none"), 2}},
                           static_cast<int>(c.beanInfo)));
    // With drivers off, the checked value is -2; with drivers on and driverDir -1, it is "all".
    // The submenu is kept in m_driversMenu because its directory items are replaced later.
    connectGroup(RadioMenu(m_viewMenu, tr("&Drivers"),
                           {{tr("&all"), -1}, {tr("&none"), DriversNone}},
                           c.drivers ? c.driverDir : DriversNone, &m_driversMenu));
    connectGroup(RadioMenu(m_viewMenu, tr("Driver &Info"),
                           {{tr("&all"), 0}, {tr("&basic"), 1}, {tr("&none"), 2}},
                           static_cast<int>(c.driverInfo)));
    connectGroup(RadioMenu(m_viewMenu, tr("&Implementation"),
                           {{tr("display &all"), 0},
                            {tr("Hide beans with&out any selected driver"), 1},
                            {tr("Hide beans &with any selected driver"), 2}},
                           static_cast<int>(c.implementation)));
    m_viewMenu->addSeparator();
    connect(m_viewMenu->addAction(tr("As HTML")), &QAction::triggered, this,
            [this] { ExportHtml(); });
    // The directory items are renewed each time the View menu opens, before its Drivers submenu
    // can be reached. The direct call that follows also sets the first enabled state of the
    // dependent submenus.
    connect(m_viewMenu, &QMenu::aboutToShow, this, [this] { RebuildDriverItems(); });
    RebuildDriverItems();
}

void TBeanManagerWin::RebuildDriverItems() {
    const QList<QAction*> actions = m_driversMenu->actions();
    // The first two items, "all" and "none", are never removed, so the list is not empty and the
    // group can be taken from the first one. New items join that same group and thus keep its
    // exclusivity and its connection to ChoicesFromMenu.
    QActionGroup* group = actions.front()->actionGroup();
    // Read before the old items go, so that the new item with the same directory can be checked
    // again.
    const int checked = CheckedData(m_driversMenu, -1);
    for (qsizetype i = 2; i < actions.size(); ++i) {
        group->removeAction(actions[i]);
        m_driversMenu->removeAction(actions[i]);
        // removeAction only detaches the action, which would otherwise live on as a child of the
        // menu. Deletion waits for the event loop.
        actions[i]->deleteLater();
    }
    for (const auto& [caption, dir] : m_presenter->DriverDirItems()) {
        QAction* action = m_driversMenu->addAction(ToQString(caption));
        action->setCheckable(true);
        action->setData(dir);
        action->setChecked(dir == checked);
        group->addAction(action);
    }
    const bool drivers = CheckedData(m_driversMenu, -1) != DriversNone;
    // Positions follow the order in BuildViewMenu: 0 Bean Type, 1 Bean Info, 2 Drivers, 3 Driver
    // Info, 4 Implementation. A submenu inserted before these shifts the indexes here and in
    // ChoicesFromMenu.
    const QList<QAction*> menus = m_viewMenu->actions();
    menus[3]->setEnabled(drivers); // Driver Info
    menus[4]->setEnabled(drivers); // Implementation
}

void TBeanManagerWin::ChoicesFromMenu() {
    const QList<QAction*> menus = m_viewMenu->actions();
    TBeanGridChoices c;
    // The item data is cast straight to the enumeration, so the numbers in BuildViewMenu must stay
    // equal to the enumerators' values.
    c.beanType = static_cast<TBeanGridChoices::TBeanType>(CheckedData(menus[0]->menu(), 0));
    c.beanInfo = static_cast<TBeanGridChoices::TLevel>(CheckedData(menus[1]->menu(), 1));
    const int dir = CheckedData(m_driversMenu, -1);
    c.drivers = dir != DriversNone;
    // The menu's -2 does not reach the choices: "none" gives drivers false and driverDir -1, while
    // a directory item with data 4 gives drivers true and driverDir 4.
    c.driverDir = c.drivers ? dir : -1;
    c.driverInfo = static_cast<TBeanGridChoices::TLevel>(CheckedData(menus[3]->menu(), 2));
    c.implementation =
        static_cast<TBeanGridChoices::TImplementation>(CheckedData(menus[4]->menu(), 0));
    menus[3]->setEnabled(c.drivers);
    menus[4]->setEnabled(c.drivers);
    m_presenter->SetChoices(c);
}

void TBeanManagerWin::ShowGrid(const TBeanGrid& grid) {
    // Painting is held back until the table is filled, which avoids flicker and repeated redraws.
    m_table->setUpdatesEnabled(false);
    m_table->clear();
    // The first row sets the width for the whole grid, so the other rows are expected to have as
    // many cells. An empty grid still gets one column.
    const int columns = grid.cells.empty() ? 1 : static_cast<int>(grid.cells.front().size());
    m_table->setRowCount(grid.RowCount());
    m_table->setColumnCount(columns);
    QFont bold = m_table->font();
    bold.setBold(true);
    const QColor separator = palette().color(QPalette::Button);
    for (int r = 0; r < grid.RowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem(ToQString(grid.Cell(r, c)));
            // The header row, and the names column beside others, are set off from the body.
            const bool fixed = r == 0 || (c == 0 && columns > 1);
            // In a one-column grid the body cells are bold but not fixed, so they keep the body
            // colours and can still show the separator colour.
            if (r == 0 || c == 0) {
                item->setFont(bold);
            }
            if (fixed) {
                item->setBackground(palette().color(QPalette::Highlight));
                item->setForeground(palette().color(QPalette::HighlightedText));
            } else if (grid.separatorRows[static_cast<std::size_t>(r)]) {
                item->setBackground(separator);
            }
            // The table takes ownership of the item; the clear at the next ShowGrid deletes it.
            m_table->setItem(r, c, item);
        }
    }
    m_table->resizeColumnsToContents();
    for (int c = 1; c < columns; ++c) {
        // Long texts are capped: a column of 500 pixels becomes 320, one of 150 stays. Column 0
        // keeps its full width so names remain readable.
        m_table->setColumnWidth(c, std::min(m_table->columnWidth(c), 320));
    }
    m_table->setUpdatesEnabled(true);
}

void TBeanManagerWin::ExportHtml() {
    // The page is the user's document: it goes to the user data root, where the data roots find
    // it before the installation's.
    const std::string folder = JoinPath(UserDataRoot(), "DOCs");
    const std::string file = JoinPath(folder, "BeansOverViewTable.html");
    const std::string html = m_presenter->Html(
        GetVersionText(),
        FromQString(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
    try {
        MakeDirectories(folder);
        // The page is replaced only by a whole new copy.
        WriteFileAtomic(file, html);
    } catch (const std::exception& e) {
        // The platform's text names the folder or file and the system's reason.
        (void)ShowCaughtError(e);
        // After a failed write nothing is registered for deletion and no page is opened.
        return;
    }
    // A page of this run only: the program's record deletes it when the program ends.
    RegisterTempFile(GlobalStatus(), file);
    if (openPage) {
        // This name must match the folder and file name written above, less the ".html" ending.
        openPage("DOCs\\BeansOverViewTable");
    }
}

void TBeanManagerWin::closeEvent(QCloseEvent* event) {
    TBeanManagerSettings& settings = BeanManagerSettings();
    const QRect place = geometry();
    // Right and bottom are stored as left plus width and top plus height, because QRect::right()
    // is one less. Left 100 and width 900 store 1000, and the constructor gets back 900; with
    // right() the window would shrink by a pixel at each opening.
    settings.rect = {place.left(), place.top(), place.left() + place.width(),
                     place.top() + place.height()};
    m_presenter->RememberChoices(settings);
    QWidget::closeEvent(event);
}

namespace {

// Puts back the busy state and the wait window's Cancel however the gathering ends.
class TOpeningScope final {
public:
    explicit TOpeningScope(const TBeanManagerOpening& opening) : m_opening(opening) {
        if (m_opening.shell != nullptr) {
            m_opening.shell->BeginBusy(BeansOverviewCaption);
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_opening.showCancel) {
            m_opening.showCancel(true);
        }
    }
    // Undoes the constructor's steps in reverse order, testing the same members, so each begin has
    // its end even when an exception leaves the scope.
    ~TOpeningScope() {
        if (m_opening.showCancel) {
            m_opening.showCancel(false);
        }
        QApplication::restoreOverrideCursor();
        if (m_opening.shell != nullptr) {
            m_opening.shell->EndBusy();
        }
    }
    TOpeningScope(const TOpeningScope&) = delete;
    TOpeningScope& operator=(const TOpeningScope&) = delete;

private:
    // Only a reference is kept, so the opening must outlive the scope.
    const TBeanManagerOpening& m_opening;
};

} // namespace

TBeanManagerWin* ShowBeanManager(QWidget* parent, const TBeanManagerOpening& opening) {
    // The window deletes itself on closing, which resets this pointer, so the next call gathers a
    // fresh listing instead of touching a dead window.
    static QPointer<TBeanManagerWin> open;
    if (open) {
        open->raise();
        open->activateWindow();
        return open;
    }
    TBeanListing listing;
    {
        // The block ends before the window is built, so the wait cursor and the busy state are
        // already gone when it appears.
        const TOpeningScope scope(opening);
        // The catalogue is brought up to date first: beans installed since the start are listed.
        ScanInstalledBeans(opening.status);
        RescanTemplates(opening.status);
        TGatherOptions gather;
        gather.caption = BeansOverviewCaption;
        gather.progress = opening.shell;
        gather.cancelled = opening.cancelled;
        gather.computeMode = opening.computeMode;
        gather.status = opening.status;
        listing = GatherBeanInformation(gather);
    }
    if (listing.cancelled) {
        return nullptr;
    }
    // The window's onHelp and openPage are still empty here. Until the caller sets them on the
    // returned window, the Help actions do nothing and the HTML export writes its page without
    // showing it.
    open = new TBeanManagerWin(std::move(listing), parent);
    open->show();
    return open;
}

} // namespace ds
