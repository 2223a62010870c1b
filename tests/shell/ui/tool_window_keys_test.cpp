// The keys of a main window and of its tool window, pressed as keys on the tool window's focused
// list: a key both hold is the tool window's, enabled or not, also where the focused widget
// takes every key, and a key the main window alone holds still reaches the main window.

#include "shell/ui/tool_window_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ds {
namespace {

// A list that takes every key pressed on it, as an edit line of digits does.
class TKeyEatingList final : public QListWidget {
public:
    using QListWidget::QListWidget;
    int eaten = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++eaten;
        event->accept();
    }
};

// A main window with F1 and F9 in its menu bar, and a tool window with F1 in its own menu bar
// and a list that has the focus and takes every key pressed on it.
struct TKeysScene {
    TKeysScene() {
        QMenu* help = main.menuBar()->addMenu(QStringLiteral("Help"));
        mainHelp = help->addAction(QStringLiteral("Help"));
        mainHelp->setShortcut(QKeySequence(Qt::Key_F1));
        mainMake = help->addAction(QStringLiteral("Make"));
        mainMake->setShortcut(QKeySequence(Qt::Key_F9));
        tool = new QWidget(&main, Qt::Tool);
        auto* layout = new QVBoxLayout(tool);
        auto* bar = new QMenuBar(tool);
        layout->setMenuBar(bar);
        list = new TKeyEatingList(tool);
        layout->addWidget(list);
        QMenu* menu = bar->addMenu(QStringLiteral("Options"));
        toolHelp = menu->addAction(QStringLiteral("Help"));
        toolHelp->setShortcut(QKeySequence(Qt::Key_F1));
        main.show();
        tool->show();
        tool->activateWindow();
        QApplication::processEvents();
        list->setFocus();
        QApplication::processEvents();
    }

    QMainWindow main;
    TToolWindowKeys keys{main};
    QWidget* tool = nullptr;
    TKeyEatingList* list = nullptr;
    QAction* mainHelp = nullptr;
    QAction* mainMake = nullptr;
    QAction* toolHelp = nullptr;
};

TEST(ToolWindowKeys, TheToolWindowsKeyIsItsOwnAndTheOthersPassToTheMainWindow) {
    TKeysScene scene;
    ASSERT_EQ(QApplication::activeWindow(), scene.tool);
    ASSERT_EQ(QApplication::focusWidget(), scene.list);
    QSignalSpy mainHelp(scene.mainHelp, &QAction::triggered);
    QSignalSpy toolHelp(scene.toolHelp, &QAction::triggered);
    QSignalSpy make(scene.mainMake, &QAction::triggered);

    QTest::keyClick(scene.list, Qt::Key_F1);
    EXPECT_EQ(toolHelp.count(), 1);
    EXPECT_EQ(mainHelp.count(), 0);
    EXPECT_EQ(scene.list->eaten, 0) << "the key was the shortcut's";
    QTest::keyClick(scene.list, Qt::Key_F9);
    EXPECT_EQ(make.count(), 1) << "the main window's key reaches it from its tool window";

    // Disabled, the tool window's item still keeps its key from the main window's command.
    scene.toolHelp->setEnabled(false);
    QTest::keyClick(scene.list, Qt::Key_F1);
    EXPECT_EQ(toolHelp.count(), 1);
    EXPECT_EQ(mainHelp.count(), 0);
    // Hidden, it holds no key.
    scene.toolHelp->setVisible(false);
    QTest::keyClick(scene.list, Qt::Key_F1);
    EXPECT_EQ(mainHelp.count(), 1);
}

} // namespace
} // namespace ds
