/*
 * Checks the conversion between 16-bit hot key numbers and Qt key sequences, the user's entries in
 * the help menu, and the window that edits them. The entries are plain TMenuItmDsc values:
 * InsertHelpMenuItems hands them to a TQtHelpMenu, which turns them into actions of a QMenu and
 * passes a triggered entry's command to a callback. The editor shows such values as a tree and
 * keeps the edited menu in its presenter.
 */
#include "environment/ui/help_menu_qt.h"

#include "environment/hot_keys.h"

#include <QAction>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

TEST(HelpMenuQt, HotKeysMapBothWays) {
    struct TRow {
        std::string name;
        std::uint16_t hotKey;
        QKeySequence sequence;
    };
    // The low byte is the key code and the high byte holds the modifiers: 0x4070 is Ctrl (0x4000)
    // with F1 (0x70), and 0xA041 is Shift and Alt together (0xA000) with A (0x41).
    const TRow rows[] = {
        {"ctrl_f1", 0x4070, QKeySequence(Qt::CTRL | Qt::Key_F1)},
        {"shift_alt_letter", 0xA041, QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_A)},
        {"digit", 0x0037, QKeySequence(Qt::Key_7)},
        {"insert", 0x002D, QKeySequence(Qt::Key_Insert)},
        {"none", 0, QKeySequence()},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HotKeyToSequence(row.hotKey), row.sequence);
        EXPECT_EQ(SequenceToHotKey(row.sequence), row.hotKey);
    }
    EXPECT_TRUE(HotKeyToSequence(0x40FF).isEmpty()); // a key code without a Qt key
}

// The window's shortcut and the tools' menu text come from the same table: every named key,
// with each modifier, reads as its text and comes back as its number.
TEST(HelpMenuQt, EveryKeyOfTheTableIsTheSameShortcutInTheWindows) {
    int named = 0;
    for (int code = 1; code <= 0xFF; ++code) {
        if (HotKeyName(static_cast<std::uint8_t>(code)).empty()) {
            continue;
        }
        ++named;
        for (const std::uint16_t modifiers :
             {std::uint16_t{0}, HotKeyShift, HotKeyCtrl, HotKeyAlt,
              static_cast<std::uint16_t>(HotKeyCtrl | HotKeyShift)}) {
            const auto hotKey = static_cast<std::uint16_t>(code | modifiers);
            SCOPED_TRACE(HotKeyText(hotKey));
            const QKeySequence sequence = HotKeyToSequence(hotKey);
            // PortableText does not depend on the platform or the language, so it can be compared
            // with the table's own text.
            EXPECT_EQ(sequence.toString(QKeySequence::PortableText).toStdString(),
                      HotKeyText(hotKey));
            EXPECT_EQ(SequenceToHotKey(sequence), hotKey);
        }
    }
    // 86 keys in all. Codes without a name are skipped, so with an empty table the loop would
    // check nothing and still pass; the count prevents that.
    EXPECT_EQ(named, 26 + 10 + 24 + 26);
}

TEST(HelpMenuQt, EntriesGoIntoTheHelpMenuFromIndexSeven) {
    QMenu help;
    for (int i = 0; i < 8; ++i) {
        help.addAction(QStringLiteral("own%1").arg(i));
    }
    TMenuItmDsc file;
    file.name = "&Guide";
    file.command = "/docs/guide.pdf";
    file.hotKey = 0x4070;
    TMenuItmDsc separator;
    separator.type = TMenuItemType::Separator;
    TMenuItmDsc sub;
    sub.name = "More";
    sub.type = TMenuItemType::SubMenu;
    sub.submenu = {file};
    std::vector<std::string> opened;
    // The callback holds a reference to the list, which is declared first and so outlives the menu
    // target.
    TQtHelpMenu target(&help, [&opened](const std::string& c) { opened.push_back(c); });
    const THelpMenu menu = {file, separator, sub};
    InsertHelpMenuItems(menu, target, HelpMenuFirstUserIndex);
    const QList<QAction*> actions = help.actions();
    // The menu's own eight entries had places 0 to 7. Three go in at 7, which makes 8 + 3 = 11 and
    // pushes "own7" to 10; the entry inside "More" is not counted here.
    ASSERT_EQ(actions.size(), 11);
    EXPECT_EQ(actions[7]->text(), "&Guide");
    EXPECT_EQ(actions[7]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F1));
    EXPECT_TRUE(actions[8]->isSeparator());
    ASSERT_NE(actions[9]->menu(), nullptr);
    EXPECT_EQ(actions[9]->menu()->actions().size(), 1);
    EXPECT_EQ(actions[10]->text(), "own7");
    actions[7]->trigger();
    EXPECT_EQ(opened, (std::vector<std::string>{"/docs/guide.pdf"}));
    // Takes the same list and start index as the insertion, and leaves the menu's own entries as
    // they were.
    RemoveHelpMenuItems(menu, target, HelpMenuFirstUserIndex);
    ASSERT_EQ(help.actions().size(), 8);
    EXPECT_EQ(help.actions()[7]->text(), "own7");
}

TEST(HelpMenuQt, EditorWidgetsDriveThePresenter) {
    TMenuItmDsc sub;
    sub.name = "Docs";
    sub.type = TMenuItemType::SubMenu;
    TMenuEditor editor({sub});
    // No entry is selected yet, so there is no name to edit.
    EXPECT_FALSE(editor.NameEdit()->isEnabled());
    editor.Tree()->setCurrentItem(editor.Tree()->topLevelItem(0));
    EXPECT_EQ(editor.CommandEdit()->text(), "sub menu");
    EXPECT_TRUE(editor.Button("Add &Child")->isEnabled());
    // The new child becomes the current item, so the name typed next goes to it and not to "Docs".
    editor.Button("Add &Child")->click();
    EXPECT_EQ(editor.Tree()->currentItem()->text(0), "Menu item");
    EXPECT_TRUE(editor.Tree()->topLevelItem(0)->isExpanded());
    editor.NameEdit()->selectAll();
    editor.NameEdit()->insert(QStringLiteral("Manual"));
    // The signal is sent by hand with the whole new text, and the tree item must follow it.
    emit editor.NameEdit()->textEdited(editor.NameEdit()->text());
    EXPECT_EQ(editor.Tree()->currentItem()->text(0), "Manual");
    editor.Button("Add &Separator")->click();
    ASSERT_EQ(editor.Presenter().Menu()[0].submenu.size(), 2U);
    EXPECT_EQ(editor.Presenter().Menu()[0].submenu[0].name, "Manual");
    // An empty target path means the top level, so the current item leaves "Docs" and the menu
    // grows from 1 entry to 2. Delete then brings it back to 1.
    editor.Tree()->onDrop(editor.Tree()->PathOf(editor.Tree()->currentItem()), {});
    EXPECT_EQ(editor.Presenter().Menu().size(), 2U);
    editor.Button("&Delete")->click();
    EXPECT_EQ(editor.Presenter().Menu().size(), 1U);
    EXPECT_FALSE(editor.Button("&Delete")->isEnabled());
}

} // namespace
} // namespace ds
