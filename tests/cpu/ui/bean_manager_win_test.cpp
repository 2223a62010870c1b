/*
 * Drives the window that lists the installed beans through its menus and checks the table, the
 * HTML page, the help call and the stored settings. A hand-made listing feeds the window, menu
 * items are found by their captions and triggered, and callbacks set on the window catch the page
 * or bean it wants to open. Export tests work under temporary data roots, since the page is
 * written to the user's data folder. The settings are shared by all windows, so the test that
 * changes them puts them back.
 */
#include "cpu/ui/bean_manager_win.h"

#include "foundation/data_roots.h"
#include "foundation/message_box.h"
#include "foundation/ui/message_dlg.h"
#include "platform/file_system.h"
#include "shell/main_panel_presenter.h"
#include "shell/ui/ks_main_panel.h"
#include "support/test_data_roots.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace ds {
namespace {

// One ordinary bean with a driver and one CPU bean, so that the type filter has something to
// separate. The description holds &, < and > to test the escaping in the HTML page, and
// dirIncludes marks only the first directory as holding a driver.
TBeanListing Listing() {
    TBeanListing listing;
    listing.infos = {{"TimerInt",
                      false,
                      {"Description=Timer & <co>", "Status=full source"},
                      {{"DRIVER=T.drv"}, {}},
                      {}},
                     {"Davez", true, {"Description=CPU"}, {{}, {}}, {}}};
    listing.beanCount = 1;
    listing.dirs = {"Beans\\", "Other\\"};
    listing.dirIncludes = {1, 0};
    return listing;
}

// Does nothing if the caption is not found, so a caller must check the result of the export
// itself.
void TriggerAsHtml(const TBeanManagerWin& win) {
    for (QAction* action : win.ViewMenu()->actions()) {
        if (action->text() == "As HTML") {
            action->trigger();
        }
    }
}

// Captions are compared exactly, including the & that marks the shortcut key. Null means that the
// submenu or the item is missing, which one test uses to prove that an item is not offered.
QAction* Item(QMenu* menu, const QString& submenu, const QString& caption) {
    for (QAction* action : menu->actions()) {
        if (action->text() == submenu && action->menu() != nullptr) {
            for (QAction* item : action->menu()->actions()) {
                if (item->text() == caption) {
                    return item;
                }
            }
        }
    }
    return nullptr;
}

TEST(BeanManagerWin, ViewMenuRefillsTheTable) {
    TNullMainPanelServices services;
    TKS_MainPanel panel(services);
    // The panel is asked through the interface the update run uses, so the test sees the same
    // answer that would block an update.
    const IUpdateRunShell& updateShell = panel;
    EXPECT_FALSE(updateShell.OverviewOpen());
    auto* win = new TBeanManagerWin(Listing());
    EXPECT_TRUE(updateShell.OverviewOpen()); // the update run is refused now
    EXPECT_EQ(win->windowTitle(), "Installed Beans Overview");
    EXPECT_EQ(win->Table()->item(0, 0)->text(), "BEANS");
    EXPECT_EQ(win->Table()->item(1, 1)->text(), "Timer & <co>");
    EXPECT_EQ(win->Table()->item(1, 2)->text(), "T.drv");
    EXPECT_EQ(win->Table()->rowCount(), 5);
    // The header row and the names column stand apart from the body in the caption colours.
    const QColor fixedFill = win->palette().color(QPalette::Highlight);
    // One cell of the header row and two of the names column; the body cell checked afterwards
    // must differ, or a table filled evenly would pass.
    for (const auto& [row, column] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{2, 0}}) {
        EXPECT_EQ(win->Table()->item(row, column)->background().color(), fixedFill);
    }
    EXPECT_NE(win->Table()->item(1, 1)->background().color(), fixedFill);
    // Pictures are saved only when the variable is set; nothing is checked here.
    if (const char* dir = std::getenv("DS_SCREENSHOT_DIR")) {
        win->show();
        QApplication::processEvents();
        (void)win->grab().save(QString::fromUtf8(dir) + "/beans_overview.png");
    }

    Item(win->ViewMenu(), "Bean &Type", "&CPUs only")->trigger();
    EXPECT_EQ(win->Table()->item(1, 0)->text(), "Davez");
    // Only the directory that holds a driver gets a Drivers item.
    QAction* beans = Item(win->ViewMenu(), "&Drivers", "BEANS");
    ASSERT_NE(beans, nullptr);
    EXPECT_EQ(Item(win->ViewMenu(), "&Drivers", "OTHER"), nullptr);
    Item(win->ViewMenu(), "Bean &Type", "&all")->trigger();
    Item(win->ViewMenu(), "&Drivers", "&none")->trigger();
    // Choosing no drivers removes their column, and an entry of the View menu is greyed out along
    // with it.
    EXPECT_EQ(win->Table()->columnCount(), 2);
    EXPECT_FALSE(win->ViewMenu()->actions()[3]->isEnabled());

    const test::TTestDataRoots roots;
    std::string opened;
    win->openPage = [&opened](const std::string& page) { opened = page; };
    // The drivers are switched on again before the export, as the choice above left the table
    // without them.
    Item(win->ViewMenu(), "&Drivers", "&all")->trigger();
    TriggerAsHtml(*win);
    EXPECT_EQ(opened, "DOCs\\BeansOverViewTable");
    QFile page(QString::fromStdString(JoinPath(UserDataRoot(), "DOCs/BeansOverViewTable.html")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("<td>Timer &amp; &lt;co&gt;</td>"));

    // Starts with a word that is no bean, so an unset callback can be told from a call with an
    // empty name.
    std::string helped = "none";
    win->onHelp = [&helped](const std::string& bean) { helped = bean; };
    // Row 2 lies below the bean's first row and must still lead to TimerInt.
    win->Table()->setCurrentCell(2, 1);
    win->HelpMenu()->actions()[0]->trigger();
    EXPECT_EQ(helped, "TimerInt");
    // Deleted by hand because the last check needs the window gone: only then does the panel
    // report the overview as closed.
    delete win;
    EXPECT_FALSE(updateShell.OverviewOpen());
}

// "As HTML" that cannot make its folder or write its page tells the user which and why, in the
// program's message box, and opens nothing.
TEST(BeanManagerWin, AFailedExportNamesTheFileAndTheReason) {
    struct TRow {
        std::string name;
        std::string blocker; // made a folder where the page goes, else a file where its folder goes
        bool asFolder;
        std::string reason;
    };
    // The reason is the system's own text, in the user's language.
    const std::vector<TRow> rows = {
        {"folder_not_made", "DOCs", false,
         "Cannot create directory \"%\": " + std::generic_category().message(ENOTDIR)},
        {"page_not_written", "DOCs/BeansOverViewTable.html", true,
         "Cannot write file \"%\": " + std::generic_category().message(EISDIR)},
    };
    TDialogResponder dialogs;
    const TMessageResponderScope scope(dialogs);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // New roots for each row, so the blocker of the row before cannot cause the failure of
        // this one.
        const test::TTestDataRoots roots;
        const QString blocker = QString::fromStdString(JoinPath(UserDataRoot(), row.blocker));
        if (row.asFolder) {
            ASSERT_TRUE(QDir().mkpath(blocker));
        } else {
            // The root folder must exist before a file can be created in it; mkpath in the other
            // branch makes the parents by itself.
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(UserDataRoot())));
            QFile file(blocker);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        std::string message = row.reason;
        message.replace(message.find('%'), 1, blocker.toStdString());
        auto* win = new TBeanManagerWin(Listing());
        std::string opened;
        win->openPage = [&opened](const std::string& page) { opened = page; };
        QString shown;
        // The message box is modal and holds up TriggerAsHtml until it is closed. The timer is
        // therefore set beforehand and fires inside the box's own event loop, where it reads the
        // text and presses OK.
        QTimer::singleShot(0, [&shown, &row] {
            auto* box = qobject_cast<TMessageDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                shown += label->text();
            }
            if (const char* dir = std::getenv("DS_SCREENSHOT_DIR")) {
                (void)box->grab().save(QString::fromUtf8(dir) + "/beans_overview_" +
                                       QString::fromStdString(row.name) + ".png");
            }
            box->Button(ModalOk)->click();
        });
        TriggerAsHtml(*win);
        // By now the box has been closed, so shown is complete. It joins the text of all labels,
        // hence the search for the message within it.
        EXPECT_TRUE(shown.contains(QString::fromStdString(message))) << shown.toStdString();
        EXPECT_TRUE(opened.empty());
        delete win;
    }
}

// The View choices and the place of the last opening come back with the next one.
TEST(BeanManagerWin, ClosingKeepsThePlaceAndTheChoices) {
    // A reference to the settings the window itself uses. The copy taken next is written back at
    // the end, so later tests find them as they were.
    TBeanManagerSettings& settings = BeanManagerSettings();
    const TBeanManagerSettings before = settings;
    settings = {{40, 50, 640, 450}, "&all", "&none", "&basic"};
    auto* win = new TBeanManagerWin(Listing());
    win->show();
    EXPECT_TRUE(Item(win->ViewMenu(), "&Bean Info", "&all")->isChecked());
    EXPECT_TRUE(Item(win->ViewMenu(), "&Drivers", "&none")->isChecked());
    EXPECT_EQ(win->Table()->columnCount(), 2); // no Drivers column
    // The rectangle holds edges, not sizes: 640 - 40 = 600.
    EXPECT_EQ(win->geometry().width(), 600);
    Item(win->ViewMenu(), "&Drivers", "&all")->trigger();
    Item(win->ViewMenu(), "&Drivers", "BEANS")->trigger();
    Item(win->ViewMenu(), "Driver &Info", "&all")->trigger();
    win->setGeometry(30, 60, 500, 300);
    win->close(); // deletes itself
    EXPECT_EQ(settings.rect.left, 30);
    // Top 60 plus height 300, stored as an edge again.
    EXPECT_EQ(settings.rect.bottom, 360);
    EXPECT_EQ(settings.beanInfoFilter, "&all");
    EXPECT_EQ(settings.driverFilter, "BEANS");
    EXPECT_EQ(settings.driverInfoFilter, "&all");
    settings = before;
}

} // namespace
} // namespace ds
