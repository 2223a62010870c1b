/*
 * Drives a live project panel with synthetic Qt mouse, key, context menu and drag events and
 * checks what arrives in the presenter, the project and the system clipboard. The fixture builds a
 * project, gives it to the panel's form and shows the widget. A test names a row by its text,
 * turns that into a tree item, then a model index or a viewport point, and sends events there.
 * Results are read from the form's tree, from the project or from the widget. Row geometry depends
 * on layout, so rows must be expanded and pending events run before points on them are used.
 */
#include "projectui/ui/project_panel.h"

#include "projectui/ui/project_tree_widget.h"
#include "projectui/ui/text_clipboard_qt.h"

#include "projectui/project_tree_fixture.h"

#include "support/test_folder.h"
#include "support/ui/panel_rows.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace ds {
namespace {

class ProjectPanelWidget : public ::testing::Test, public test::TTreeFixture {
protected:
    ProjectPanelWidget() {
        Build();
        // The fixture's own tree lets go of the project before the form takes it. The tests
        // compare Item() with the form's focused item, so shownTree has to point at the form's
        // tree.
        tree.SetProject(nullptr);
        app.Form().SetProject(&project);
        shownTree = &app.Form().Tree();
        SetTextClipboard(&clipboard);
        // Row rectangles and click points need a laid-out viewport, so the widget gets a size, is
        // shown and has its pending events run before a test body starts.
        widget.resize(300, 600);
        widget.show();
        QApplication::processEvents();
    }
    // The body runs before the members are destroyed, so the registered clipboard pointer is
    // withdrawn while its object still exists. The project is inherited and outlives app, and the
    // form is detached from it first.
    ~ProjectPanelWidget() override {
        SetTextClipboard(nullptr);
        app.Form().SetProject(nullptr);
    }

    TProjectTreeWidget& View() { return *widget.TreeWidget(); }
    // The text must belong to an item of the displayed tree, because the model is asked for the
    // index of that very item.
    QModelIndex IndexOf(std::string_view text) { return View().Model().IndexOf(Item(text)); }
    // A point on the row's text.
    QPoint TextPoint(std::string_view text) {
        if (const std::optional<QPoint> at = test::PanelRowTextPoint(View(), *Item(text))) {
            return *at;
        }
        // The failure is recorded without stopping the test, and the middle of the row serves as a
        // substitute point.
        ADD_FAILURE() << "No text on the row " << text;
        return View().visualRect(IndexOf(text)).center();
    }
    // Focuses the row as a click on its text does.
    void Focus(std::string_view text) {
        QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, TextPoint(text));
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_EQ(app.Form().Tree().FocusedItem(), Item(text));
    }
    // Compares the whole caption, including the & of the mnemonic, and gives nullptr when no
    // action matches. A menu must have been opened before, since LastMenu() is dereferenced
    // unchecked.
    QAction* Action(const QString& caption) {
        for (QAction* action : widget.LastMenu()->actions()) {
            if (action->text() == caption) {
                return action;
            }
        }
        return nullptr;
    }

    // Adds the row to the selection as a Ctrl click on its text does.
    void CtrlClick(std::string_view text) {
        QTest::mouseClick(View().viewport(), Qt::LeftButton, Qt::ControlModifier, TextPoint(text));
    }
    // Keeps the order in which Selection() yields the items, so comparing the result with a list
    // checks the order as well as the content.
    [[nodiscard]] std::vector<std::string> SelectedTexts() {
        std::vector<std::string> texts;
        for (const TTreeItem* item : app.Form().Tree().Selection()) {
            texts.push_back(item->text);
        }
        return texts;
    }
    // Reads the project's node list and not the tree rows, so the drag test sees the order that
    // was stored.
    [[nodiscard]] std::vector<std::string> BeanOrder() const {
        std::vector<std::string> names;
        for (const auto& node : project.NodeList(4)) {
            names.push_back(node->GetName());
        }
        return names;
    }
    // Sends a drag of the data over the point and, when it was taken, the drop; true when the
    // drop was accepted.
    bool DragTo(QMimeData& data, const QPoint& at) {
        QWidget* viewport = View().viewport();
        // The events go straight to the viewport in the order of a real drag: enter, move, drop.
        // No QDrag runs, so nothing here depends on the window system.
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        // The answer to the move decides for this point. A refused position gets no drop, and the
        // project stays untouched.
        if (!move.isAccepted()) {
            return false;
        }
        QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        // Work queued by the drop is done before the caller looks at the rows or the bean order.
        QApplication::processEvents();
        return drop.isAccepted();
    }

    // The order of these members matters: the panel widget holds a reference to app, so app is
    // built before it and destroyed after it.
    TQtTextClipboard clipboard;
    TAppPanel app;
    TProjectPanel widget{app};
};

TEST_F(ProjectPanelWidget, ShowsThePresentersRowsAndFollowsItsFocus) {
    TProjectTreeModel& model = View().Model();
    // Has to be an ASSERT, because the loop uses the row number as an index into Roots().
    ASSERT_EQ(model.rowCount(), static_cast<int>(Roots().size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(model.index(row, 0).data().toString().toStdString(), Roots()[row]);
    }
    const QModelIndex util = IndexOf("util:user");
    ASSERT_TRUE(util.isValid());
    EXPECT_EQ(model.parent(util).data().toString(), QStringLiteral("User Modules"));
    // Here the focus is set in the presenter and the view must follow; the click at the end of the
    // test goes the opposite way, from view to presenter.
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
    // QTest mouse events do not lead to a context menu event by themselves, so it is sent by hand
    // with the local and the global position of the same point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, View().viewport()->mapToGlobal(at));
    QApplication::sendEvent(View().viewport(), &event);
    ASSERT_NE(widget.LastMenu(), nullptr);
    QAction* enabled = Action(QStringLiteral("User Module &Enabled"));
    ASSERT_NE(enabled, nullptr);
    // The check mark mirrors module->IsEnabled(), which was just asserted to be true, so
    // triggering the action must switch the module off.
    EXPECT_TRUE(enabled->isChecked());
    enabled->trigger();
    EXPECT_FALSE(module->IsEnabled());
    // Unlike a click, trigger() leaves the popup open, so it is closed explicitly.
    widget.LastMenu()->close();
}

TEST_F(ProjectPanelWidget, F2RenamesInPlaceAndEscapeKeepsTheName) {
    Focus("Drivers");
    QTest::keyClick(&View(), Qt::Key_F2);
    // While a row is being renamed, its editor is the index widget of that row; the cast gives
    // nullptr if no line edit was opened.
    auto* editor = qobject_cast<QLineEdit*>(View().indexWidget(IndexOf("Drivers")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Drivers"));
    editor->setText(QStringLiteral("Motors"));
    // The editor already holds "Motors" at this point, so the check that the folder is still
    // called "Drivers" shows that Escape drops typed text.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(app.Form().Tree().RenameInProgress());
    EXPECT_EQ(tally->UserFolderName(), "Drivers");

    QTest::keyClick(&View(), Qt::Key_F2);
    // The first editor ended with Escape, so the pointer is fetched again for the second rename.
    editor = qobject_cast<QLineEdit*>(View().indexWidget(IndexOf("Drivers")));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Motors"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits after the key
    EXPECT_FALSE(app.Form().Tree().RenameInProgress());
    // The row is now found under its new text, and the bean inside the folder carries the new
    // folder name too.
    EXPECT_EQ(IndexOf("Motors").data().toString(), QStringLiteral("Motors"));
    EXPECT_EQ(tally->UserFolderName(), "Motors");
}

TEST_F(ProjectPanelWidget, CopyAndPasteGoThroughTheSystemClipboard) {
    Focus("Lamp:NoticeLamp");
    // Emptied first, so the text read below can come from nothing but the copy command.
    QApplication::clipboard()->clear();
    QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier);
    // Read through Qt and not through the fixture's clipboard object, which proves that the text
    // really reached the system clipboard.
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(copied.starts_with("Dadarev Studio Version 0357")) << copied;
    const int before = project.GetBeanCount();
    QTest::keyClick(&View(), Qt::Key_V, Qt::ControlModifier);
    // The paste takes the text that the copy left behind, so exactly one bean is added.
    EXPECT_EQ(project.GetBeanCount(), before + 1);
}

TEST_F(ProjectPanelWidget, DoubleClickOnStateIconToggles) {
    TTreeItem* row = nullptr;
    // Children of a collapsed row have no visible rectangle to click on.
    View().expand(IndexOf("Tally:PulseTally"));
    QApplication::processEvents();
    for (const auto& child : Item("Tally:PulseTally")->children) {
        // Any child whose drawn icon lies above SelectionBase will do, so the test does not depend
        // on the name of a particular method or property.
        if (app.Form().Tree().DrawnStateIcon(*child) > TTreeIcon::SelectionBase) {
            row = child.get();
            break;
        }
    }
    ASSERT_NE(row, nullptr);
    const int before = app.Form().Tree().DrawnStateIcon(*row);
    const QModelIndex at = View().Model().IndexOf(row);
    // The double click needs a point inside the viewport, and the row may lie below its lower
    // edge.
    View().scrollTo(at);
    const QRect rect = View().visualRect(at);
    // Four pixels in from the left edge of the row lies on the state icon; PartAt confirms this
    // before the double click is sent.
    const QPoint state(rect.left() + 4, rect.center().y());
    EXPECT_EQ(View().PartAt(state), TItemPart::StateIcon);
    QTest::mouseDClick(View().viewport(), Qt::LeftButton, {}, state);
    EXPECT_NE(app.Form().Tree().DrawnStateIcon(*row), before);
}

TEST_F(ProjectPanelWidget, CtrlClicksSelectSeveralRowsForDeleteAndCopy) {
    Focus("Spare:NoticeLamp");
    CtrlClick("Lamp:NoticeLamp");
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"Spare:NoticeLamp", "Lamp:NoticeLamp"}));
    // The selection of the Qt view must agree with the presenter's, which SelectedTexts() reads.
    EXPECT_EQ(View().selectionModel()->selectedIndexes().size(), 2);

    QApplication::clipboard()->clear();
    QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier);
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_NE(copied.find("NoticeLamp:Spare"), std::string::npos) << copied;
    EXPECT_NE(copied.find("NoticeLamp:Lamp"), std::string::npos) << copied;

    // A Ctrl click on a selected row takes it out again.
    CtrlClick("Spare:NoticeLamp");
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"Lamp:NoticeLamp"}));
    // Puts the row back: the selection went from two rows to Lamp alone and is two again, as the
    // delete below needs.
    CtrlClick("Spare:NoticeLamp");

    // Earlier messages are dropped so that the comparison sees just the question for this delete;
    // the prepared Yes answers it. Two rows lead to one question, not two.
    responder.texts.clear();
    responder.answers = {ModalYes};
    QTest::keyClick(&View(), Qt::Key_Delete);
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{"Do you really want to remove all selected "
                                        "items?"}));
    EXPECT_EQ(project.deleted, (std::vector<std::string>{"Spare", "Lamp"}));
}

TEST_F(ProjectPanelWidget, TwoSelectedMethodsSwitchTogetherInOneUndoStep) {
    auto& bean = dynamic_cast<TBean&>(*tally);
    // Both methods start in the same state, otherwise the equality asserted below would fail and
    // "switch together" could not be told from "switch each".
    bean.SetMethodSelected(0, TSelection::No);
    bean.SetMethodSelected(1, TSelection::No);
    View().expand(IndexOf("Tally:PulseTally"));
    QApplication::processEvents();
    Focus("Add");
    CtrlClick("Reset");
    ASSERT_EQ(SelectedTexts(), (std::vector<std::string>{"Add", "Reset"}));
    // The focused row decides the new state; the other selected row takes it too.
    ASSERT_EQ(app.Form().Tree().FocusedItem(), Item("Reset"));
    const TSelection before = tally->GetMethodSelected(1);
    ASSERT_EQ(tally->GetMethodSelected(0), before);
    // The expected state is the opposite of the focused row's. With before at No the menu must
    // offer "Enable", and both methods must end at Yes.
    const TSelection after = before == TSelection::Yes ? TSelection::No : TSelection::Yes;
    const QPoint at = TextPoint("Reset");
    // Sent without a mouse press, which could change the selection of two rows.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, View().viewport()->mapToGlobal(at));
    QApplication::sendEvent(View().viewport(), &event);
    ASSERT_NE(widget.LastMenu(), nullptr);
    QAction* toggle =
        Action(before == TSelection::Yes ? QStringLiteral("Disable") : QStringLiteral("Enable"));
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->isEnabled());
    toggle->trigger();
    widget.LastMenu()->close();
    EXPECT_EQ(tally->GetMethodSelected(0), after);
    EXPECT_EQ(tally->GetMethodSelected(1), after);
    // A single caption that names the bean covers both changes.
    EXPECT_EQ(UndoCaption(), "Multiselect methods/events of bean Tally");
}

TEST_F(ProjectPanelWidget, DraggedRowsMoveBeforeOrAfterTheTargetAndIntoFolders) {
    ASSERT_EQ(BeanOrder(), (std::vector<std::string>{"Lamp", "Tally", "Kernel", "Spare"}));
    // Dragged upwards: before the target.
    Focus("Spare:NoticeLamp");
    // The caller owns the data, hence the unique_ptr; DragTo merely borrows it.
    std::unique_ptr<QMimeData> data(View().MakeDragData());
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(DragTo(*data, TextPoint("Lamp:NoticeLamp")));
    // Spare moves from the last place to the one before Lamp, and the other three keep their
    // order.
    EXPECT_EQ(BeanOrder(), (std::vector<std::string>{"Spare", "Lamp", "Tally", "Kernel"}));
    EXPECT_EQ(UndoCaption(), "Drag`n`drop in project manager");
    // No QDrag runs that could finish by itself, so the test ends the drag before it starts
    // another.
    app.Form().Tree().EndDrag();

    // Two rows dragged downwards into the user folder.
    Focus("Spare:NoticeLamp");
    CtrlClick("Lamp:NoticeLamp");
    data.reset(View().MakeDragData());
    ASSERT_NE(data, nullptr);
    // Neither a configuration nor the indentation take beans.
    EXPECT_FALSE(DragTo(*data, TextPoint("Debug")));
    const QRect drivers = View().visualRect(IndexOf("Drivers"));
    // Same height as the accepted drop below, but four pixels left of the row's rectangle, so the
    // refusal comes from the horizontal position alone.
    EXPECT_FALSE(DragTo(*data, QPoint(drivers.left() - 4, drivers.center().y())));
    // The same data is accepted after two refusals, so a refused target does not end the drag.
    EXPECT_TRUE(DragTo(*data, TextPoint("Drivers")));
    app.Form().Tree().EndDrag();
    EXPECT_EQ(spare->UserFolderName(), "Drivers");
    EXPECT_EQ(lamp->UserFolderName(), "Drivers");
    // The bean's row has also moved in the tree and now hangs below the folder.
    EXPECT_EQ(View().Model().parent(IndexOf("Lamp:NoticeLamp")), IndexOf("Drivers"));
}

TEST_F(ProjectPanelWidget, MixedKindsOrAForeignDragAreRefused) {
    Focus("Lamp:NoticeLamp");
    CtrlClick("Debug");
    // A bean and a configuration cannot travel together, so there is no drag data at all.
    EXPECT_EQ(View().MakeDragData(), nullptr);
    // Files dragged from elsewhere are not the tree's.
    QMimeData files;
    // This data holds URLs and nothing made by MakeDragData. The target is a bean row, which does
    // accept dragged beans.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.ks"))});
    EXPECT_FALSE(DragTo(files, TextPoint("Lamp:NoticeLamp")));
}

TEST_F(ProjectPanelWidget, ProjectFileDroppedOnTheTabsOpens) {
    // Records the file names passed to OpenProjectFile; the other two calls do nothing.
    class TRecordingHost final : public IProjectPanelHost {
    public:
        [[nodiscard]] std::string AskExportFile() const override { return {}; }
        void SaveLines(const TLines&, std::string_view) override {}
        void OpenProjectFile(std::string_view fileName) override { opened.emplace_back(fileName); }
        std::vector<std::string> opened;
    } host;
    // The form keeps a pointer to a local object, so it is reset below before the host goes out of
    // scope.
    app.Form().SetHost(&host);
    test::TTestFolder folder;
    // The extension is in capitals, so this also covers a project file that is not spelled ".ks".
    // The text file beside it must be ignored.
    folder.Write("Prj.KS", "x");
    folder.Write("notes.txt", "x");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.File("Prj.KS"))),
                  QUrl::fromLocalFile(QString::fromStdString(folder.File("notes.txt")))});
    // The casts give both widgets one common type, which the braced list requires.
    for (QWidget* site :
         {static_cast<QWidget*>(widget.StatusLine()), static_cast<QWidget*>(widget.Tabs())}) {
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(site, &enter);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(site, &drop);
    }
    app.Form().SetHost(nullptr);
    // Two sites with one project file each make two openings of the same path.
    EXPECT_EQ(host.opened,
              (std::vector<std::string>{folder.File("Prj.KS"), folder.File("Prj.KS")}));
}

TEST_F(ProjectPanelWidget, TreeTextIsGreyOnlyWhileFrozen) {
    const QPalette system = QApplication::palette(&View());
    const auto text = [this](QPalette::ColorGroup group) {
        return View().palette().color(group, QPalette::Text);
    };
    // Without a difference between the two colours the checks below could not tell grey from
    // normal.
    ASSERT_NE(system.color(QPalette::Disabled, QPalette::Text),
              system.color(QPalette::Active, QPalette::Text));
    // The busy state disables the panel while a project loads; the status comes meanwhile.
    widget.setEnabled(false);
    // An update that took its colours from the disabled widget would leave the text grey once the
    // panel is enabled again.
    app.Form().UpdateStatusLine();
    widget.setEnabled(true);
    EXPECT_EQ(text(QPalette::Active), system.color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(text(QPalette::Inactive), system.color(QPalette::Inactive, QPalette::Text));

    project.Status().Frozen = true;
    app.Form().UpdateStatusLine();
    // Frozen text is drawn in the Disabled colour although the widget itself stays enabled, so the
    // Active group is the one to check.
    EXPECT_EQ(text(QPalette::Active), system.color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(widget.StatusLine()->text().toStdString().find("Generated code frozen") !=
                  std::string::npos,
              true);
    // Thawing must restore the normal colour; the grey is not allowed to stick.
    project.Status().Frozen = false;
    app.Form().UpdateStatusLine();
    EXPECT_EQ(text(QPalette::Active), system.color(QPalette::Active, QPalette::Text));
}

TEST_F(ProjectPanelWidget, StateIconsOfEveryKindComeFromTheImageList) {
    std::vector<int> asked;
    // The view asks this callback for each picture it needs, so the recorded indexes show which
    // icons were requested.
    View().SetImages([&asked](int index) {
        asked.push_back(index);
        QPixmap picture(16, 16);
        picture.fill(Qt::blue);
        return QIcon(picture);
    });
    View().expand(IndexOf("Tally:PulseTally"));
    // repaint() paints at once, unlike update(), so the list is filled before it is searched.
    View().viewport()->repaint();
    // Beans show their enabled (5) or disabled (16) state beside the selection states.
    EXPECT_NE(std::find(asked.begin(), asked.end(), TTreeIcon::Enabled), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), TTreeIcon::Disabled), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), TTreeIcon::Folder), asked.end());
    const QRect rect = View().visualRect(IndexOf("Spare:NoticeLamp"));
    EXPECT_EQ(View().PartAt(QPoint(rect.left() + 4, rect.center().y())), TItemPart::StateIcon);
}

} // namespace
} // namespace ds
