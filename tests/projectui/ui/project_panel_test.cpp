#include "projectui/ui/project_panel.h"

#include "projectui/ui/project_tree_widget.h"
#include "projectui/ui/text_clipboard_qt.h"

#include "projectui/project_tree_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace ds {
namespace {

class ProjectPanelWidget : public ::testing::Test, public test::TTreeFixture {
protected:
    ProjectPanelWidget() {
        Build();
        tree.SetProject(nullptr);
        app.Form().SetProject(&project);
        shownTree = &app.Form().Tree();
        SetTextClipboard(&clipboard);
        widget.resize(300, 600);
        widget.show();
        QApplication::processEvents();
    }
    ~ProjectPanelWidget() override {
        SetTextClipboard(nullptr);
        app.Form().SetProject(nullptr);
    }

    TProjectTreeWidget& View() { return *widget.TreeWidget(); }
    QModelIndex IndexOf(std::string_view text) { return View().Model().IndexOf(Item(text)); }
    // A point on the row's text.
    QPoint TextPoint(std::string_view text) {
        const QModelIndex at = IndexOf(text);
        View().scrollTo(at);
        const QRect rect = View().visualRect(at);
        for (QPoint point(rect.left(), rect.center().y()); point.x() < rect.right(); ++point.rx()) {
            if (View().PartAt(point) == TItemPart::Text) {
                return point + QPoint(2, 0);
            }
        }
        ADD_FAILURE() << "No text on the row " << text;
        return rect.center();
    }
    // Focuses the row as a click on its text does.
    void Focus(std::string_view text) {
        QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, TextPoint(text));
        ASSERT_EQ(app.Form().Tree().FocusedItem(), Item(text));
    }
    QAction* Action(const QString& caption) {
        for (QAction* action : widget.LastMenu()->actions()) {
            if (action->text() == caption) {
                return action;
            }
        }
        return nullptr;
    }

    TQtTextClipboard clipboard;
    TAppPanel app;
    TProjectPanel widget{app};
};

TEST_F(ProjectPanelWidget, ShowsThePresentersRowsAndFollowsItsFocus) {
    TProjectTreeModel& model = View().Model();
    ASSERT_EQ(model.rowCount(), static_cast<int>(Roots().size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(model.index(row, 0).data().toString().toStdString(), Roots()[row]);
    }
    const QModelIndex util = IndexOf("util:user");
    ASSERT_TRUE(util.isValid());
    EXPECT_EQ(model.parent(util).data().toString(), QStringLiteral("User Modules"));
    app.Form().Tree().SetFocusedItem(Item("Lamp:NoticeLamp"));
    QApplication::processEvents();
    EXPECT_EQ(View().currentIndex(), IndexOf("Lamp:NoticeLamp"));
    Focus("util:user");
}

TEST_F(ProjectPanelWidget, MenuCommandReachesThePresenter) {
    Focus("util:user");
    ASSERT_TRUE(module->IsEnabled());
    const QPoint at = TextPoint("util:user");
    QTest::mousePress(View().viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(View().viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, View().viewport()->mapToGlobal(at));
    QApplication::sendEvent(View().viewport(), &event);
    ASSERT_NE(widget.LastMenu(), nullptr);
    QAction* enabled = Action(QStringLiteral("User Module &Enabled"));
    ASSERT_NE(enabled, nullptr);
    EXPECT_TRUE(enabled->isChecked());
    enabled->trigger();
    EXPECT_FALSE(module->IsEnabled());
    widget.LastMenu()->close();
}

TEST_F(ProjectPanelWidget, F2RenamesInPlaceAndEscapeKeepsTheName) {
    Focus("Drivers");
    QTest::keyClick(&View(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(View().indexWidget(IndexOf("Drivers")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Drivers"));
    editor->setText(QStringLiteral("Motors"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(app.Form().Tree().RenameInProgress());
    EXPECT_EQ(tally->UserFolderName(), "Drivers");

    QTest::keyClick(&View(), Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(View().indexWidget(IndexOf("Drivers")));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Motors"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits after the key
    EXPECT_FALSE(app.Form().Tree().RenameInProgress());
    EXPECT_EQ(IndexOf("Motors").data().toString(), QStringLiteral("Motors"));
    EXPECT_EQ(tally->UserFolderName(), "Motors");
}

TEST_F(ProjectPanelWidget, CopyAndPasteGoThroughTheSystemClipboard) {
    Focus("Lamp:NoticeLamp");
    QApplication::clipboard()->clear();
    QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier);
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(copied.starts_with("Dadarev Studio Version 0357")) << copied;
    const int before = project.GetBeanCount();
    QTest::keyClick(&View(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(project.GetBeanCount(), before + 1);
}

TEST_F(ProjectPanelWidget, DoubleClickOnStateIconToggles) {
    TTreeItem* row = nullptr;
    View().expand(IndexOf("Tally:PulseTally"));
    QApplication::processEvents();
    for (const auto& child : Item("Tally:PulseTally")->children) {
        if (app.Form().Tree().DrawnStateIcon(*child) > TTreeIcon::SelectionBase) {
            row = child.get();
            break;
        }
    }
    ASSERT_NE(row, nullptr);
    const int before = app.Form().Tree().DrawnStateIcon(*row);
    const QModelIndex at = View().Model().IndexOf(row);
    View().scrollTo(at);
    const QRect rect = View().visualRect(at);
    const QPoint state(rect.left() + 4, rect.center().y());
    EXPECT_EQ(View().PartAt(state), TItemPart::StateIcon);
    QTest::mouseDClick(View().viewport(), Qt::LeftButton, {}, state);
    EXPECT_NE(app.Form().Tree().DrawnStateIcon(*row), before);
}

} // namespace
} // namespace ds
