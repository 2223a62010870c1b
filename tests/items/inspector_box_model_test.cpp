/*
 * Exercises the inspector box model without a window. Mouse and key calls on the box become action
 * codes for the item under them, the result bits the item returns become repaints and events, and
 * edits travel from the editor text to the item through ApplyEdit. A recording view notes what the
 * model asks for, and a probe item logs the codes it is given. Tests that need rows add their
 * items first, then call SetList, then select, then open the editor. The display level and
 * InspectorShared are global, so the fixture resets them around its tests. The last test checks
 * the popup placement function alone, with no box.
 */
#include "items/inspector_box_model.h"

#include "items/grup_items.h"
#include "items/list_items.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"

#include "items_test_support.h"
#include "support/recording_responder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

using test::TItemsEnv;

// Counts or stores what the model asks of its view and answers from public fields that a test sets
// beforehand. The text and row sizes are fixed, so the expected rectangles can be worked out by
// hand.
class TRecordingBoxView final : public IInspectorBoxView {
public:
    void RepaintAll() override { ++repaints; }
    void RepaintRow(int row) override { rowRepaints.push_back(row); }
    void ShowEditor(const TBoxRect& rect, const std::string& text, bool, bool) override {
        editorRect = rect;
        editorText = text;
        ++editorShows;
    }
    void HideEditor() override { ++editorHides; }
    // Keeps the arguments for the test to check and returns the prepared answer. When box is set,
    // it first asks the model for a second popup from inside the first. The model must refuse that
    // one itself: if the nested call reached this method, it would nest again without end.
    int RunValuePopup(const TPopupPlacement& placement, const std::vector<std::string>& values,
                      const std::vector<std::string>*, const std::vector<std::uint16_t>* icons,
                      int current) override {
        lastPlacement = placement;
        // Only the presence of icons is kept, because the model is expected to pass null where the
        // view cannot draw them.
        popupIcons = icons != nullptr;
        popupValues = values;
        popupCurrent = current;
        if (box != nullptr) {
            nestedAnswer = box->ShowValuePopup(-1, {}, false, nullptr, values, 0);
        }
        return answer;
    }
    bool RunDateEditor(double&, int, int, double, double) override { return false; }
    [[nodiscard]] bool FormHasFocus() const override { return formHasFocus; }
    [[nodiscard]] std::pair<int, int> MapToScreen(int x, int y) const override { return {x, y}; }
    // Six pixels for each byte, so a text of 15 letters measures 90 pixels; a two-byte character
    // counts as 12.
    [[nodiscard]] int TextWidth(std::string_view text) const override {
        return 6 * static_cast<int>(text.size());
    }
    // One pixel more with icons, so the popup's height tells which of the two row heights the
    // model used.
    [[nodiscard]] int PopupRowHeight(bool icons) const override { return icons ? 17 : 16; }
    [[nodiscard]] bool PopupIconsAvailable() const override { return iconsAvailable; }
    [[nodiscard]] TPopupArea PopupArea() const override { return {0, 0, 160}; }
    // False until a test sets focused. OpenEditor(true) is expected to work even so, while a
    // request after a paint is expected only once this is true.
    [[nodiscard]] bool EditorMayOpen() const override { return focused; }
    // Only counts. The request does not run by itself, so a test calls RunEditorRequest at the
    // moment it wants and can look at the state in between.
    void PostEditorRequest() override { ++editorRequests; }

    int repaints = 0;
    // The box or its editor has the focus in an active window.
    bool focused = false;
    int editorRequests = 0;
    std::vector<int> rowRepaints;
    TBoxRect editorRect;
    std::string editorText;
    int editorShows = 0;
    int editorHides = 0;
    TPopupPlacement lastPlacement;
    bool popupIcons = false;
    bool iconsAvailable = false;
    std::vector<std::string> popupValues;
    int popupCurrent = -2;
    // An index into the values offered; -1 closes the list without a choice.
    int answer = -1;
    // Not owned. Null means that the popup makes no nested call.
    TInspectorBoxModel* box = nullptr;
    // Starts at -2, which differs from the -1 of a refused popup, so a nested call that did not
    // happen cannot pass for a refused one.
    int nestedAnswer = -2;
    bool formHasFocus = false;
};

// An item that records the action codes it gets and answers as told.
class TProbeItem final : public TInspItem {
public:
    // Both flags are set here so that a test can open an editor on the item at once; the test with
    // a TStrgItem sets them itself.
    explicit TProbeItem(TInspList* owner) : TInspItem(owner) {
        setHasValue(true);
        setEditLine(true);
    }
    // The code is logged before the throw, so an action that fails still leaves its trace. The
    // returned result is the set of bits by which the box decides what to repaint and which events
    // to send.
    int action(IInspectorBox*, int code, int, int) override {
        codes.push_back(code);
        if (throwInAction) {
            throw std::runtime_error("Action refused");
        }
        return result;
    }
    // Logs to a list of its own, so a test can tell by which of the two ways a gesture arrived.
    // The result 0 asks the box for nothing further.
    int action_RO(IInspectorBox*, int code, int, int) override {
        roCodes.push_back(code);
        return 0;
    }
    [[nodiscard]] std::string getText() const override { return value; }
    void setText(std::string_view text) override {
        // Throws before the value is assigned, so a refused text leaves the old value and the
        // modified flag as they were.
        if (text == "bad") {
            throw std::runtime_error("Value \"bad\" is not allowed");
        }
        value = text;
        setModified(true);
    }
    [[nodiscard]] bool readOnlyActionFirst() const override { return roFirst; }
    std::vector<int> codes;
    std::vector<int> roCodes;
    // When true, a read-only row is expected to get its gestures through action_RO. When false, a
    // double click can still arrive there once the whole box is read-only.
    bool roFirst = false;
    int result = 0;
    bool throwInAction = false;
    std::string value = "old";
};

// Gives the item one text as both symbol and name, then passes its ownership to the list. The
// plain pointer has to be taken before the move, since the unique_ptr is empty afterwards; it is
// good for as long as the list holds the item.
template <class T> T* AddBoxTestItem(TInspList& list, std::string_view symbol = {}) {
    auto item = std::make_unique<T>(&list);
    item->setSymbol(symbol);
    item->setItemName(symbol);
    T* const raw = item.get();
    list.Add(std::move(item));
    return raw;
}

// Each test gets a fresh list, view and box. Only the display level and the shared inspector
// settings outlive a test, which is why both are put back.
class InspectorBoxModel : public ::testing::Test {
protected:
    void SetUp() override { SetInspectorDisplayLevel(0); }
    // Runs after a failed ASSERT too, so a test that stops halfway does not pass its level or sign
    // mode on to the next.
    void TearDown() override {
        SetInspectorDisplayLevel(0);
        InspectorShared() = {};
    }

    // The order of these members matters: the list takes its status from env and the box refers to
    // the view. Members are destroyed in reverse, so the box goes first, while its view and list
    // still exist.
    TItemsEnv env;
    TInspList list{&env.Status()};
    TRecordingBoxView view;
    // 300 pixels wide and 160 high; the column limits expected below, such as 250 = 300 - 50,
    // follow from this width.
    TInspectorBoxModel box{view, 300, 160};
};

TEST_F(InspectorBoxModel, ErroneousHiddenItemShowsAtExpertOnlyWithoutOrdinaryErrors) {
    auto* hidden = AddBoxTestItem<TIntgItem>(list, "H");
    hidden->setItemLevel(TItemLevel::itlHIDDEN);
    hidden->setErrorFlag(true);
    auto* plain = AddBoxTestItem<TIntgItem>(list, "P");
    SetInspectorDisplayLevel(2);
    box.SetList(&list);
    // 3 is 1 + 2. The steps below tell the bits apart: 1 keeps read-only rows listed, 2 keeps
    // hidden ones in error listed.
    EXPECT_EQ(box.DisplayFlags(), 3U);
    EXPECT_GE(box.RowIndexOf(*hidden), 0);
    // An error in an ordinary item ends the special listing: the flags fall to 0 and the hidden
    // item loses its row. The plain item, added second, moves up to row 0.
    plain->setErrorFlag(true);
    box.RebuildRows();
    EXPECT_EQ(box.DisplayFlags(), 0U);
    EXPECT_EQ(box.RowIndexOf(*hidden), -1);
    EXPECT_EQ(box.RowIndexOf(*plain), 0);
    // A read-only item in error keeps read-only ones listed but no longer hidden ones.
    plain->setErrorFlag(false);
    plain->setDefinedReadOnly(true);
    plain->setErrorFlag(true);
    box.RebuildRows();
    EXPECT_EQ(box.DisplayFlags(), 1U);
    // Adds 4 to the 1 already there. No RebuildRows follows, so the setter has to bring the flags
    // up to date itself.
    box.SetShowHiddenItems(true);
    EXPECT_EQ(box.DisplayFlags(), 5U);
}

// The third column's message is cut where the column is narrow: its hint starts with the whole
// message; the other columns keep their hints.
TEST_F(InspectorBoxModel, TheMessageColumnsHintShowsTheWholeMessage) {
    auto* item = AddBoxTestItem<TProbeItem>(list, "Mode");
    const std::string message = "The CPU speed mode is disabled in the CPU bean";
    item->setErrorText(message);
    box.SetList(&list);
    box.SetColumn1End(100);
    box.SetColumn2End(200);
    const int y = 2;
    ASSERT_EQ(box.RowAtY(y), 0);
    // getFullHint takes html by reference and may change it, so the expected texts are built for
    // whichever form the item reports.
    bool html = true;
    ASSERT_EQ(item->getFullHint(html), "");
    // x = 250 lies in the third column, which starts after 200; x = 50 further down lies in the
    // first.
    EXPECT_EQ(box.HintAt(250, y), (html ? "<HTML>" : "") + message)
        << "an item without a hint of its own adds no empty paragraph";
    item->setHint("Which mode");
    const std::string own = item->getFullHint(html);
    EXPECT_EQ(box.HintAt(250, y),
              (html ? "<HTML>" + message + "<BR/><BR/>" : message + "\r\r") + own);
    EXPECT_EQ(box.HintAt(50, y), (html ? "<HTML>" : "") + own);
    item->setErrorText("");
    EXPECT_EQ(box.HintAt(250, y), (html ? "<HTML>" : "") + own) << "no message, no line of it";
}

// Column 1 keeps at least 50 pixels, column 2 at least 50 after it, and 50 must be left at the
// right edge. A request outside these limits is moved to the nearest one and not refused.
TEST_F(InspectorBoxModel, ColumnsKeepTheirMinimumWidths) {
    box.SetColumn1End(20);
    EXPECT_EQ(box.Column1End(), 50);
    box.SetColumn2End(60);
    EXPECT_EQ(box.Column2End(), 100) << "raised to column 1 + 50";
    box.SetColumn2End(400);
    EXPECT_EQ(box.Column2End(), 250) << "lowered to width - 50";
    box.Resize(200, 160);
    EXPECT_EQ(box.Column2End(), 150) << "a narrower box moves column 2";
    // 120 - 50 = 70 is less than the 50 + 50 = 100 column 2 needs at the least, so no place is
    // left and its end becomes -1.
    box.Resize(120, 160);
    EXPECT_EQ(box.Column2End(), -1) << "too narrow: column 2 goes";
    // 0 is not raised to 50 as 20 was: it stands for no column at all, and then a row has no valid
    // value cell either.
    box.SetColumn1End(0);
    EXPECT_EQ(box.Column1End(), 0);
    EXPECT_EQ(box.Column2End(), -1);
    EXPECT_FALSE(box.ValueCell(0).IsValid());
}

TEST_F(InspectorBoxModel, StatusColumnSigns) {
    auto* plain = AddBoxTestItem<TIntgItem>(list, "P");
    auto* wrong = AddBoxTestItem<TIntgItem>(list, "E");
    wrong->setErrorFlag(true);
    auto* locked = AddBoxTestItem<TIntgItem>(list, "R");
    locked->setReadOnly(true);
    auto* group = AddBoxTestItem<TGrupItem>(list, "G");
    // The child gives the collapsed group something to expand, so it shows an expand sign.
    AddBoxTestItem<TIntgItem>(group->children(), "C");
    group->setExpanded(TExpanded::expNO);
    box.SetList(&list);
    box.SetStateButton(true);
    const int p = box.RowIndexOf(*plain);
    const int e = box.RowIndexOf(*wrong);
    const int r = box.RowIndexOf(*locked);
    const int g = box.RowIndexOf(*group);
    EXPECT_EQ(box.StatusImage(p), 17);
    EXPECT_EQ(box.StatusImage(e), 20);
    EXPECT_EQ(box.StatusImage(g), 27);
    // The group's sign depends on the box as well as on the item: 27 becomes 34 while the box is
    // read-only. It is switched back before the next checks so that they see the items' own state.
    box.SetReadOnly(true);
    EXPECT_EQ(box.StatusImage(g), 34);
    box.SetReadOnly(false);
    // With this mode on, the plain item's sign goes from 17 to 16, and the read-only item has 15.
    // The setting is shared, and TearDown resets it.
    InspectorShared().stateSignMode = 1;
    EXPECT_EQ(box.StatusImage(p), 16);
    EXPECT_EQ(box.StatusImage(r), 15);
    // Without the status column there is no image to give, and the expand sign moves into the name
    // instead, as "+G".
    box.SetStateButton(false);
    EXPECT_EQ(box.StatusImage(p), -1);
    EXPECT_EQ(box.RowName(g), "+G");
}

TEST_F(InspectorBoxModel, ButtonBitsDecideWhatShows) {
    struct Row {
        const char* name;
        std::int16_t image1;
        std::int16_t image2;
        bool readOnly;
        int level;
        int shown1;
        int shown2;
        bool pressed2;
    };
    // An image index carries flags above the image number. 64 + 19 = 83 shows image 19 even on a
    // read-only row, 128 + 6 = 134 shows image 6 at level 2 but nothing at level 1, and 256 + 10 =
    // 266 shows image 10 pressed. -1 means no button.
    const Row rows[] = {
        {"editable", 0, 7, false, 0, 0, 7, false},
        {"read-only hides", 0, 7, true, 0, -1, -1, false},
        {"bit 64 shows on read-only", 64 + 19, -1, true, 0, 19, -1, false},
        {"bit 128 needs expert", -1, 128 + 6, false, 1, -1, -1, false},
        {"bit 128 at expert", -1, 128 + 6, false, 2, -1, 6, false},
        {"bit 256 pressed", -1, 256 + 10, false, 0, -1, 10, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TInspList rowList(&env.Status());
        auto* item = AddBoxTestItem<TProbeItem>(rowList, "I");
        item->setImageIndex(row.image1);
        item->setImageIndex2(row.image2);
        SetInspectorDisplayLevel(row.level);
        box.SetList(&rowList);
        box.SetReadOnly(row.readOnly);
        EXPECT_EQ(box.Button1Image(0), row.shown1);
        EXPECT_EQ(box.Button2Image(0), row.shown2);
        EXPECT_EQ(box.Button2Pressed(0), row.pressed2);
        // True for the first case alone. The two buttons touch, and the second ends exactly at the
        // right edge of the value cell.
        if (row.shown1 >= 0 && row.shown2 >= 0) {
            EXPECT_EQ(box.Button1Rect(0).right, box.Button2Rect(0).left);
            EXPECT_EQ(box.Button2Rect(0).right, box.ValueCell(0).right);
        }
        // rowList ends with this pass of the loop while the box lives on, so the box has to let go
        // of it first. The read-only state is undone for the next case.
        box.SetList(nullptr);
        box.SetReadOnly(false);
    }
}

TEST_F(InspectorBoxModel, KeysGiveActionCodes) {
    const TKeyMods none;
    const TKeyMods alt{true, false, false};
    const TKeyMods shift{false, true, false};
    struct Row {
        TBoxKey key;
        TKeyMods mods;
        int code;
    };
    // Alt turns the arrow keys, Home and End into actions. Enter gives 6 with or without Shift,
    // but Delete gives 11 only when pressed alone. KeySwallow and KeyPassOn are no action codes:
    // they say what becomes of a key that starts none.
    const Row rows[] = {
        {TBoxKey::End, alt, 4},
        {TBoxKey::Home, alt, 2},
        {TBoxKey::Left, alt, 7},
        {TBoxKey::Right, alt, 8},
        {TBoxKey::Up, alt, 9},
        {TBoxKey::Down, alt, 10},
        {TBoxKey::Enter, none, 6},
        {TBoxKey::Enter, shift, 6},
        {TBoxKey::Delete, none, 11},
        {TBoxKey::Left, none, KeySwallow},
        {TBoxKey::Right, none, KeySwallow},
        {TBoxKey::Down, none, KeyPassOn},
        {TBoxKey::Delete, shift, KeyPassOn},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(BoxKeyAction(row.key, row.mods), row.code)
            << static_cast<int>(row.key) << " alt " << row.mods.alt;
    }
}

TEST_F(InspectorBoxModel, ClicksGiveActionCodes) {
    auto* top = AddBoxTestItem<TProbeItem>(list, "T");
    auto* group = AddBoxTestItem<TGrupItem>(list, "G");
    group->setExpanded(TExpanded::expYES);
    auto* child = AddBoxTestItem<TProbeItem>(group->children(), "C");
    top->setImageIndex(0);
    top->setImageIndex2(7);
    box.SetList(&list);
    box.SetStateButton(true);
    box.SetColumn1End(120);
    ASSERT_EQ(box.RowIndexOf(*child), 2);

    box.MouseDown(5, 3); // status column of row 0
    box.MouseUp();
    box.DoubleClick(5, 3);
    box.DoubleClick(60, 3);
    box.DoubleClick(130, 3);
    // The buttons are hit through their own rectangles, two pixels in, so the test does not depend
    // on how wide they are.
    box.MouseDown(box.Button1Rect(0).left + 2, 3);
    box.MouseUp();
    box.MouseDown(box.Button2Rect(0).left + 2, 3);
    box.MouseUp();
    // One code for each gesture, in order: click and double click on the status column give 0 and
    // 1, a double click on the name 2 and on the value 3, and the two buttons 4 and 5.
    EXPECT_EQ(top->codes, (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // The child is in row 2, after T and G. A single click on its name only selects, and x = 5
    // lies before its status column because a child is indented, so neither gives a code.
    const int y = 2 * box.ItemHeight() + 3;
    box.MouseDown(60, y);
    box.MouseUp();
    box.DoubleClick(5, y); // left of the indented status column
    EXPECT_TRUE(child->codes.empty());
}

TEST_F(InspectorBoxModel, PickingAnotherRowFiresOnClick) {
    for (const char* symbol : {"A", "B", "C"}) {
        AddBoxTestItem<TProbeItem>(list, symbol);
    }
    std::vector<std::string> clicks;
    TInspectorBoxEvents events;
    events.onClick = [&clicks](TInspItem& item) { clicks.push_back(item.symbol()); };
    box.SetEvents(std::move(events));
    box.SetList(&list);
    const int rowHeight = box.ItemHeight();

    box.FocusEntered(true);
    // The second call must stay silent: a row is already selected by then.
    box.FocusEntered(true);
    EXPECT_EQ(clicks, std::vector<std::string>{"A"}) << "the focus picks the first row once";
    box.MouseDown(60, rowHeight + 3);
    // With the button still down, moving to the next row selects it, so this one press gives both
    // "B" and "C".
    box.MouseMove(60, 2 * rowHeight + 3);
    box.MouseUp();
    box.MouseDown(60, 2 * rowHeight + 3); // the selected row again
    box.MouseUp();
    box.PickRow(0);
    box.PickRow(0);
    EXPECT_EQ(clicks, (std::vector<std::string>{"A", "B", "C", "A"}));
    EXPECT_EQ(box.EditedItem(), box.ItemAtRow(0)) << "a picked row gets the editor";
}

TEST_F(InspectorBoxModel, ResultBitsRepaintNotifyAndRebuild) {
    auto* item = AddBoxTestItem<TProbeItem>(list, "I");
    std::vector<std::string> events;
    box.SetEvents({[&](TInspItem&) { events.emplace_back("change"); },
                   [&](TInspItem&) { events.emplace_back("value"); },
                   [&](TInspItem&) { events.emplace_back("status"); }, nullptr, nullptr});
    box.SetList(&list);
    box.SelectRow(0);
    struct Row {
        int result;
        int code;
        std::vector<std::string> events;
        bool rowRepainted;
    };
    // Bit 1 reports a change, bit 2 a change and a new value, and both repaint the row. Bit 4
    // repaints the whole box instead. In the fourth case the result is 0, so the status event
    // comes from code 1 itself.
    const Row rows[] = {
        {1, 6, {"change"}, true}, {2, 6, {"change", "value"}, true},
        {4, 6, {}, false},        {0, 1, {"status"}, false},
        {8, 6, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.result);
        events.clear();
        view.rowRepaints.clear();
        item->result = row.result;
        // The view's counter runs on through the loop, so each case is compared with the count
        // before its action.
        const int repaints = view.repaints;
        box.DoAction(row.code, -1, -1);
        EXPECT_EQ(events, row.events);
        EXPECT_EQ(!view.rowRepaints.empty(), row.rowRepainted);
        if (row.result == 4) {
            EXPECT_GT(view.repaints, repaints);
        }
    }
    box.SetStatusClickMode(true);
    events.clear();
    item->codes.clear();
    box.DoAction(0, -1, -1);
    EXPECT_EQ(events, std::vector<std::string>{"status"});
    EXPECT_TRUE(item->codes.empty()) << "status click mode hands the click to the window";
}

TEST_F(InspectorBoxModel, ReadOnlyRowsAnsweringFirstGetTheGestureNotTheEditedItem) {
    auto* edited = AddBoxTestItem<TProbeItem>(list, "E");
    auto* method = AddBoxTestItem<TProbeItem>(list, "M");
    method->setReadOnly(true);
    method->roFirst = true;
    box.SetList(&list);
    box.SelectRow(0);
    ASSERT_TRUE(box.OpenEditor(true));
    box.SelectRow(1); // the selection moved; the editor still belongs to the first row
    // Taken after the selection moved, so a difference at the end could come only from the two
    // actions.
    const int shows = view.editorShows;
    box.DoAction(2, -1, -1);
    box.DoAction(6, -1, -1);
    // Both gestures go to the selected read-only row through action_RO. The item still in the
    // editor gets none, although it is the edited one.
    EXPECT_EQ(method->roCodes, (std::vector<int>{2, 6}));
    EXPECT_TRUE(method->codes.empty());
    EXPECT_TRUE(edited->codes.empty());
    EXPECT_EQ(view.editorShows, shows);
}

TEST_F(InspectorBoxModel, AfterTheSwitchToReadOnlyGesturesChangeNothing) {
    auto* probe = AddBoxTestItem<TProbeItem>(list, "P");
    const auto loaded = test::LoadList(
        env.Status(), "PropertyCount=1\n[Property]\nType=TListItem\nSymbol=L\nName=L\n"
                      "ItemsType=TIntgItem\nMinItems=0\nMaxItems=4\n[EndOfProperty]\n");
    auto* elements = dynamic_cast<TListItem*>(loaded->GetItem(0));
    ASSERT_NE(elements, nullptr);
    // Delete takes the item out of the loaded list and Add gives it to the fixture's list, so the
    // pointer found above stays good. setList then points the item at the list that now holds it.
    list.Add(loaded->Delete(0));
    elements->setList(&list);
    box.SetList(&list);

    box.SelectItem(probe);
    ASSERT_TRUE(box.OpenEditor(true));
    box.SetReadOnly(true);
    // The switch itself ends the edit. Otherwise a later gesture could still reach the item as the
    // edited one and change it.
    EXPECT_EQ(box.EditedItem(), nullptr);
    box.DoAction(3, -1, -1);
    EXPECT_TRUE(probe->codes.empty());
    EXPECT_EQ(probe->roCodes, std::vector<int>{3}) << "a double click reaches it read-only";

    // An item without an editor line is the edited one as well.
    box.SetReadOnly(false);
    box.SelectItem(elements);
    (void)box.OpenEditor(true);
    // The item has no editor line, so the answer of OpenEditor is ignored and the edited item is
    // checked instead. Without this the key press below would prove nothing.
    ASSERT_EQ(box.EditedItem(), elements);
    box.SetReadOnly(true);
    const int before = elements->count();
    box.KeyDown(TBoxKey::Down, {true, false, false});
    EXPECT_EQ(elements->count(), before) << "Alt+Down adds no element";
}

TEST_F(InspectorBoxModel, RefusedActionAndRefusedEditSayWhy) {
    // Collects the messages shown while it exists. It is not passed to the box, so it has to be
    // there before the first action that fails.
    test::TRecordingResponder responder;
    auto* item = AddBoxTestItem<TProbeItem>(list, "I");
    std::vector<std::string> events;
    box.SetEvents(
        {[&](TInspItem&) { events.emplace_back("change"); }, nullptr, nullptr, nullptr, nullptr});
    box.SetList(&list);
    box.SelectRow(0);
    item->throwInAction = true;
    // The exception stops inside the box: the caller gets false, and the exception's text becomes
    // one error message.
    EXPECT_FALSE(box.DoItemAction(*item, 6, false, -1, -1));
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0], "Action refused");
    EXPECT_EQ(responder.kinds[0], TMsgKind::Error);

    ASSERT_TRUE(box.OpenEditor(true));
    // setText throws for this text. The box must then report why, put "old" back into the editor,
    // clear its modified state and send no change event.
    box.EditorTextEdited("bad");
    box.ApplyEdit();
    ASSERT_EQ(responder.texts.size(), 2U);
    EXPECT_EQ(responder.texts[1], "Value \"bad\" is not allowed");
    EXPECT_EQ(item->value, "old");
    EXPECT_EQ(box.EditorText(), "old");
    EXPECT_FALSE(box.EditorModified());
    EXPECT_TRUE(events.empty());

    // The editor is still open after the refusal, so a good text can follow at once and raises the
    // one change event of this test.
    box.EditorTextEdited("new");
    box.ApplyEdit();
    EXPECT_EQ(item->value, "new");
    EXPECT_EQ(events, std::vector<std::string>{"change"});
}

TEST_F(InspectorBoxModel, EditorRefusesKeysAndEscRestores) {
    auto* number = AddBoxTestItem<TIntgItem>(list, "N");
    number->setText("12");
    box.SetList(&list);
    box.SelectRow(0);
    ASSERT_TRUE(box.OpenEditor(true));
    EXPECT_EQ(box.EditorText(), "12");
    // The arguments are the typed text, the caret position and the length of the selection it
    // replaces. A number refuses "z" with a beep and keeps its text, while "3" at position 2 turns
    // "12" into "123".
    EXPECT_FALSE(box.EditorChar("z", 2, 0));
    EXPECT_EQ(test::BeepCount(), 1);
    EXPECT_EQ(box.EditorText(), "12");
    EXPECT_TRUE(box.EditorChar("3", 2, 0));
    EXPECT_EQ(box.EditorText(), "123");
    // Goes back to the text the item still has. Nothing was applied yet, so the item needs no
    // repair.
    EXPECT_TRUE(box.EditorKeyDown(TBoxKey::Escape, {}));
    EXPECT_EQ(box.EditorText(), "12");
    EXPECT_FALSE(box.EditorModified());
    EXPECT_EQ(number->getText(), "12");
}

// A selection the program makes, while the box has the focus, is followed by the editor: the
// request posted after the selected row's paint opens it on the new row with its text selected,
// so what is typed next goes there; a text typed for the old row is committed to it first.
// Without the focus no request is made.
TEST_F(InspectorBoxModel, TheEditorFollowsASelectionTheProgramMakes) {
    auto* a = AddBoxTestItem<TIntgItem>(list, "A");
    auto* b = AddBoxTestItem<TIntgItem>(list, "B");
    a->setText("1");
    b->setText("2");
    box.SetList(&list);
    box.SelectRow(0);
    ASSERT_TRUE(box.OpenEditor(true));
    box.SelectItem(b);
    // The model does not paint, so the test reports the paint itself. The editor stays on the
    // first item until a request has run.
    box.SelectedRowPainted();
    EXPECT_EQ(view.editorRequests, 0) << "no focus, no request";
    EXPECT_EQ(box.EditedItem(), a);

    view.focused = true;
    box.SelectedRowPainted();
    box.SelectedRowPainted();
    EXPECT_EQ(view.editorRequests, 1) << "one request until it ran";
    box.RunEditorRequest();
    EXPECT_EQ(box.EditedItem(), b);
    EXPECT_EQ(view.editorText, "2");
    // Replaces the one selected character at position 0, so "2" becomes "9"; with nothing selected
    // it would be "92".
    EXPECT_TRUE(box.EditorChar("9", 0, 1));
    box.ApplyEdit();
    EXPECT_EQ(a->getText(), "1");
    EXPECT_EQ(b->getText(), "9");
    box.SelectedRowPainted();
    EXPECT_EQ(view.editorRequests, 1) << "the editor is where it belongs";

    // This text is not applied by hand. Running the request for the other row has to store "95" in
    // b before the editor moves to a.
    box.EditorTextEdited("95");
    box.SelectItem(a);
    box.SelectedRowPainted();
    box.RunEditorRequest();
    EXPECT_EQ(b->getText(), "95");
    EXPECT_EQ(box.EditedItem(), a);
    EXPECT_EQ(box.EditorText(), "1");
}

// A typed character of several bytes counts once against MaxLength: it goes in whole or not at
// all, and what is stored is whole characters.
TEST_F(InspectorBoxModel, MaxLengthTakesOrRefusesACharacterWhole) {
    auto* text = AddBoxTestItem<TStrgItem>(list, "S");
    text->setHasValue(true);
    text->setEditLine(true);
    text->setMaxLength(2);
    text->setText("1");
    box.SetList(&list);
    box.SelectRow(0);
    ASSERT_TRUE(box.OpenEditor(true));
    // The text now has two characters in three bytes, which just meets the limit of 2. Positions
    // count bytes, so the next character is typed at 1 + 2 = 3 and refused as the third.
    EXPECT_TRUE(box.EditorChar("\xC2\xB5", 1, 0));
    EXPECT_FALSE(box.EditorChar("\xC2\xB5", 3, 0));
    EXPECT_EQ(box.EditorText(), "1\xC2\xB5");
    box.ApplyEdit();
    EXPECT_EQ(text->getText(), "1\xC2\xB5");
    EXPECT_EQ(test::BeepCount(), 1);
}

TEST_F(InspectorBoxModel, TypingScrollsACutOffEditorIntoView) {
    for (const char* symbol : {"A", "B", "C"}) {
        AddBoxTestItem<TProbeItem>(list, symbol);
    }
    box.Resize(300, 40); // two and a half rows
    box.SetList(&list);
    box.SelectRow(2);
    ASSERT_TRUE(box.OpenEditor(true));
    // Replaces all three letters of "old". The row typed into is cut off at the bottom, so the box
    // scrolls by one; rows 1 and 2 then fit whole and the editor sits in the second of them.
    EXPECT_TRUE(box.EditorChar("x", 0, 3));
    EXPECT_EQ(box.TopRow(), 1);
    EXPECT_EQ(view.editorRect.top, box.ItemHeight() + 1);
    EXPECT_EQ(box.EditorText(), "x");
}

TEST_F(InspectorBoxModel, ArrowsInTheEditorKeepTheSelectedRowInView) {
    for (const char* symbol : {"A", "B", "C", "D", "E"}) {
        AddBoxTestItem<TProbeItem>(list, symbol);
    }
    box.Resize(300, 2 * box.ItemHeight()); // two rows fit
    box.SetList(&list);
    box.SelectRow(0);
    ASSERT_TRUE(box.OpenEditor(true));
    // Three steps go from row 0 to row 3. With two rows in view the top row becomes 3 - 2 + 1 = 2.
    for (int i = 0; i < 3; ++i) {
        box.EditorKeyDown(TBoxKey::Down, {});
    }
    EXPECT_EQ(box.SelectedRow(), 3);
    EXPECT_EQ(box.TopRow(), 2);
    EXPECT_EQ(view.editorRect.top, box.ItemHeight() + 1) << "the editor sits on the last row";
    // A page is the two rows that fit: 3 - 2 = 1. That row is above the top row, so it becomes the
    // top row itself.
    box.EditorKeyDown(TBoxKey::PageUp, {});
    EXPECT_EQ(box.SelectedRow(), 1);
    EXPECT_EQ(box.TopRow(), 1);
    EXPECT_EQ(view.editorRect.top, 1);
}

TEST_F(InspectorBoxModel, RebuildCommitsTheEditBeforeItsRowGoes) {
    AddBoxTestItem<TProbeItem>(list, "Basic");
    auto* expert = AddBoxTestItem<TProbeItem>(list, "Expert");
    expert->setItemLevel(TItemLevel::itlEXPERT);
    SetInspectorDisplayLevel(2);
    box.SetList(&list);
    box.SelectRow(1);
    ASSERT_TRUE(box.OpenEditor(true));
    box.EditorTextEdited("typed");
    // The rebuilt rows leave out the expert item at this level, so its edit has to be stored
    // before they are replaced. The editor then opens on the row that is left.
    SetInspectorDisplayLevel(0);
    box.Rebuild();
    EXPECT_EQ(expert->value, "typed") << "the typed value is not lost with its row";
    EXPECT_EQ(box.RowCount(), 1);
    EXPECT_TRUE(box.EditorVisible()) << "the editor was open, so it opens again";
    EXPECT_EQ(box.EditedItem(), box.GetSelectedItem());
}

TEST_F(InspectorBoxModel, SelectingAGroupScrollsItsDirectChildrenIntoView) {
    for (const char* symbol : {"A", "B", "C", "D"}) {
        AddBoxTestItem<TIntgItem>(list, symbol);
    }
    auto* group = AddBoxTestItem<TGrupItem>(list, "G");
    auto* inner = AddBoxTestItem<TGrupItem>(group->children(), "Inner");
    // Collapsed, so X, Y and Z take no rows. Counting them too would give 4 + 5 + 1 - 6 = 4 as the
    // top row and scroll too far.
    inner->setExpanded(TExpanded::expNO);
    for (const char* symbol : {"X", "Y", "Z"}) {
        AddBoxTestItem<TIntgItem>(inner->children(), symbol);
    }
    AddBoxTestItem<TIntgItem>(group->children(), "Last");
    box.Resize(300, 6 * box.ItemHeight());
    box.SetList(&list);
    box.SelectItem(group);
    // Row 4 with its two direct children: 4 + 2 + 1 - 6 = 1, whatever the inner group holds.
    EXPECT_EQ(box.TopRow(), 1);
}

TEST_F(InspectorBoxModel, ALentListIsLetGoWhenTheBoxShowsAnotherList) {
    // A bean's rows may include items of another bean (the CPU's imported settings); their
    // list was bound to the box for edits and must not keep the box once it moved on.
    TInspList lender{&env.Status()};
    auto* lent = AddBoxTestItem<TIntgItem>(lender, "Lent");
    lent->setIsVisibleInOtherBeans(true);
    // Shows its own rows followed by those of another list, and ties that list to the same box. It
    // keeps only a reference, so the lender has to outlive it; here the lender is declared first.
    class TBorrowingList final : public TInspList {
    public:
        TBorrowingList(TKS_Sts* status, TInspList& from) : TInspList(status), m_from(from) {}
        void AddToDisplay(std::vector<TInspItem*>& rows, std::vector<int>& depths, int depth,
                          bool mirrored, unsigned flags) override {
            TInspList::AddToDisplay(rows, depths, depth, mirrored, flags);
            m_from.AddToDisplay(rows, depths, depth, mirrored, flags);
            // The box is given the borrower by SetList and not the lender, so this call is what
            // makes the lender point to the box. It is this pointer that the box has to clear
            // later.
            m_from.SetInspectorBox(InspectorBox());
        }

    private:
        TInspList& m_from;
    };
    TBorrowingList borrower{&env.Status(), lender};
    AddBoxTestItem<TIntgItem>(borrower, "Own");
    box.SetList(&borrower);
    ASSERT_EQ(box.RowIndexOf(*lent), 1);
    ASSERT_EQ(lender.InspectorBox(), &box);
    // The fixture's list is empty, but it is a different one, and that is enough to make the box
    // release both. It also leaves the box without a pointer to the borrower when that ends with
    // the test.
    box.SetList(&list);
    EXPECT_EQ(lender.InspectorBox(), nullptr);
}

TEST_F(InspectorBoxModel, APressEndsWhenItsButtonIsLetGoOrItsRowMovesAway) {
    test::AddEnumSpec("Two", {"a", "b"});
    auto* choice = AddBoxTestItem<TEnumItem>(list, "E");
    choice->setTypeSpecName("Two");
    auto* group = AddBoxTestItem<TGrupItem>(list, "G");
    group->setExpanded(TExpanded::expNO);
    for (const char* symbol : {"X", "Y", "Z"}) {
        AddBoxTestItem<TIntgItem>(group->children(), symbol);
    }
    AddBoxTestItem<TIntgItem>(list, "After");
    box.SetStateButton(true);
    box.SetList(&list);
    // The value list closed without a choice: the press has done its work.
    box.MouseDown(box.Button1Rect(0).left + 2, 3);
    EXPECT_FALSE(box.IsMouseDown());
    box.MouseMove(60, box.ItemHeight() + 3);
    EXPECT_EQ(box.SelectedRow(), 0) << "moving on selects nothing";
    box.MouseUp();
    // A click on the group's sign expands it; the rows are rebuilt with the group at the top.
    box.Resize(300, 3 * box.ItemHeight());
    // The group is already the top row. Showing its three children would need 1 + 3 + 1 - 3 = 2 as
    // the top row, which would hide the group itself, so the top stays at 1 and the press goes on.
    box.SetTopRow(1);
    box.MouseDown(5, 3);
    ASSERT_EQ(group->expanded(), TExpanded::expYES);
    EXPECT_TRUE(box.IsMouseDown()) << "the selected row stayed where the mouse is";
    box.MouseUp();
    group->setExpanded(TExpanded::expNO);
    // Now the group is the second row in view. Expanding it scrolls the top from 0 to 1, so
    // another row lies under the mouse, and a press that went on would select it at the next move.
    box.SetTopRow(0);
    box.MouseDown(5, box.ItemHeight() + 3); // the group's sign, now in the second row
    ASSERT_EQ(group->expanded(), TExpanded::expYES);
    EXPECT_EQ(box.TopRow(), 1) << "the rows scrolled to show the group's children";
    EXPECT_FALSE(box.IsMouseDown()) << "the pressed row moved away from the mouse";
}

TEST_F(InspectorBoxModel, AltDownExpandsAddsAndOpensThePopup) {
    test::AddEnumSpec("Three", {"a", "b", "c"});
    auto* group = AddBoxTestItem<TGrupItem>(list, "G");
    AddBoxTestItem<TIntgItem>(group->children(), "C");
    group->setExpanded(TExpanded::expNO);
    auto* choice = AddBoxTestItem<TEnumItem>(list, "E");
    choice->setTypeSpecName("Three");
    const auto loaded = test::LoadList(
        env.Status(), "PropertyCount=1\n[Property]\nType=TListItem\nSymbol=L\nName=L\n"
                      "ItemsType=TIntgItem\nMinItems=0\nMaxItems=4\n[EndOfProperty]\n");
    auto* elements = dynamic_cast<TListItem*>(loaded->GetItem(0));
    ASSERT_NE(elements, nullptr);
    list.Add(loaded->Delete(0));
    elements->setList(&list);
    box.SetList(&list);
    const TKeyMods alt{true, false, false};

    box.SelectItem(group);
    box.KeyDown(TBoxKey::Down, alt);
    EXPECT_EQ(group->expanded(), TExpanded::expYES);
    // The group, its child, the enum item and the list item, which is still empty.
    EXPECT_EQ(box.RowCount(), 4);

    box.SelectItem(elements);
    const int before = elements->count();
    box.KeyDown(TBoxKey::Down, alt);
    // Adds one element, well under the limit of 4; with MinItems=0 it may also be deleted again.
    EXPECT_EQ(elements->count(), before + 1);
    EXPECT_TRUE(box.CanDeleteListElement(elements->children().GetItem(0)));
    box.DeleteListElement(elements->children().GetItem(0));
    EXPECT_EQ(elements->count(), before);

    // Set only now, so that the popup below tries to open another one while it is running.
    view.box = &box;
    // Index 2 of the three values, so the item must end up as "c".
    view.answer = 2;
    box.SelectItem(choice);
    box.KeyDown(TBoxKey::Down, alt);
    EXPECT_EQ(view.popupValues, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(view.nestedAnswer, -1) << "a second popup is refused";
    EXPECT_EQ(choice->getText(), "c");
}

TEST_F(InspectorBoxModel, IconsWidenTheListOnlyWhereItDrawsThem) {
    AddBoxTestItem<TProbeItem>(list, "I");
    box.SetList(&list);
    box.SelectRow(0);
    box.Resize(600, 160);
    box.SetColumn1End(150);
    // The cell is 200 - 150 = 50 pixels wide and the longer text is 15 * 6 = 90, so the text
    // decides the width of the popup and the extra 20 for icons can be seen.
    box.SetColumn2End(200); // a value cell narrower than the texts
    const std::vector<std::uint16_t> icons = {2, 3};
    const std::vector<std::string> values = {"a", std::string(15, 'w')};
    int plainWidth = 0;
    // The pass without icons has to come first, because it sets the width that the second pass
    // compares with.
    for (const bool available : {false, true}) {
        SCOPED_TRACE(available);
        view.iconsAvailable = available;
        (void)box.ShowValuePopup(-1, icons, true, nullptr, values, 0);
        const TPopupPlacement& shown = view.lastPlacement;
        EXPECT_EQ(view.popupIcons, available);
        EXPECT_EQ(shown.bottom - shown.top, 2 * (available ? 17 : 16) + 2);
        if (!available) {
            plainWidth = shown.right - shown.left;
        } else {
            EXPECT_EQ(shown.right - shown.left, plainWidth + 20);
        }
    }
}

TEST_F(InspectorBoxModel, ButtonHintsGoInFrontOfTheFullHint) {
    auto* item = AddBoxTestItem<TProbeItem>(list, "I");
    item->setHint("Full");
    // The argument and the form go as the two ASSERTs show: with false the full hint comes back
    // with html false, with true it comes back as HTML.
    item->setPlainHint(false);
    item->setImageIndex(0);
    item->setImageIndex2(7);
    box.SetList(&list);
    box.SetHint("Box");
    bool html = true;
    const std::string full = item->getFullHint(html);
    ASSERT_FALSE(html);
    const TBoxRect b1 = box.Button1Rect(0);
    const TBoxRect b2 = box.Button2Rect(0);
    EXPECT_EQ(box.HintAt(10, 3), full);
    // The first button puts the name hint in front, the second the value hint. Over the name there
    // is no such line, and below the last row, at y = 100, the box's own hint is shown.
    EXPECT_EQ(box.HintAt(b1.left + 1, 3), item->getNameHint() + "\r\r" + full);
    EXPECT_EQ(box.HintAt(b2.left + 1, 3), item->getValueHint() + "\r\r" + full);
    EXPECT_EQ(box.HintAt(10, 100), "Box");
    item->setPlainHint(true);
    // Set again because the call above left it false.
    html = true;
    const std::string fullHtml = item->getFullHint(html);
    ASSERT_TRUE(html);
    EXPECT_EQ(box.HintAt(b2.left + 1, 3),
              "<HTML>" + item->getValueHint() + "<BR/><BR/>" + fullHtml);
}

TEST_F(InspectorBoxModel, RenameCommitsTheNameOnlyWhenEdited) {
    auto* item = AddBoxTestItem<TProbeItem>(list, "I");
    box.SetList(&list);
    std::vector<std::string> names;
    // The new name goes to this callback and not to the item. It is copied into a string because
    // the view it gets need not outlast the call.
    box.EditItemName(*item, [&](std::string_view name) { names.emplace_back(name); });
    EXPECT_TRUE(box.RenameMode());
    EXPECT_EQ(box.EditorText(), "I");
    EXPECT_TRUE(box.EditorChar("z", 1, 0)) << "rename mode does not ask the item";
    // Escape brings the old name back but does not end rename mode, as the edit that follows still
    // goes to the callback.
    EXPECT_TRUE(box.EditorKeyDown(TBoxKey::Escape, {}));
    EXPECT_EQ(box.EditorText(), "I");
    box.EditorTextEdited("Renamed");
    // Hands the name over once, then leaves rename mode and closes the editor; the item's value is
    // not touched.
    box.ApplyEdit();
    EXPECT_EQ(names, std::vector<std::string>{"Renamed"});
    EXPECT_EQ(item->value, "old");
    EXPECT_FALSE(box.RenameMode());
    EXPECT_FALSE(box.EditorVisible());
}

TEST_F(InspectorBoxModel, DraggingAColumnKeepsFiftyPixels) {
    AddBoxTestItem<TProbeItem>(list, "I");
    box.SetList(&list);
    box.SetColumn1End(100);
    box.SetColumn2End(200);
    // One pixel beside the column's end is close enough to take hold of it.
    box.MouseDown(101, 3);
    EXPECT_EQ(box.ColumnDrag(), 1);
    // Column 1 stops 50 pixels before column 2: 200 - 50 = 150. Column 2 stops below at 300 - 50 =
    // 250, before the right edge.
    box.MouseMove(190, 3);
    EXPECT_EQ(box.Column1End(), 150);
    box.MouseUp();
    box.MouseDown(199, 3);
    EXPECT_EQ(box.ColumnDrag(), 2);
    box.MouseMove(400, 3);
    EXPECT_EQ(box.Column2End(), 250);
    box.MouseUp();
    EXPECT_EQ(box.ColumnDrag(), 0);
    // Without the mouse capture the column ends stay where they are.
    box.SetCaptureMouse(false);
    box.MouseDown(151, 3);
    EXPECT_EQ(box.ColumnDrag(), 0);
    box.MouseMove(120, 3);
    EXPECT_EQ(box.Column1End(), 150);
    box.MouseUp();
}

TEST_F(InspectorBoxModel, TreeLinesAndTextColours) {
    auto* group = AddBoxTestItem<TGrupItem>(list, "G");
    group->setExpanded(TExpanded::expYES);
    auto* first = AddBoxTestItem<TProbeItem>(group->children(), "A");
    auto* last = AddBoxTestItem<TProbeItem>(group->children(), "B");
    auto* after = AddBoxTestItem<TIntgItem>(list, "N");
    box.SetList(&list);
    const int a = box.RowIndexOf(*first);
    const int b = box.RowIndexOf(*last);
    // The second argument is the depth at which a later row is looked for. A has B after it at
    // depth 1, B has none there, and the group at depth 0 has N after it, past its own children.
    EXPECT_TRUE(box.HasLaterSibling(a, 1));
    EXPECT_FALSE(box.HasLaterSibling(b, 1));
    EXPECT_TRUE(box.HasLaterSibling(box.RowIndexOf(*group), 0));
    const int n = box.RowIndexOf(*after);
    EXPECT_EQ(box.ValueColour(n), TRowColour::Edit);
    after->setErrorFlag(true);
    EXPECT_EQ(box.NameColour(n), TRowColour::Error);
    // Read-only wins over the error: the item is still in error, yet its name turns from Error to
    // Disabled.
    box.SetReadOnly(true);
    EXPECT_EQ(box.NameColour(n), TRowColour::Disabled);
    EXPECT_EQ(box.ValueColour(n), TRowColour::Disabled);
}

TEST(PlaceValuePopup, RowsWidthAndSide) {
    struct Row {
        const char* name;
        int entries;
        int cellTop;
        int parentHeight;
        int rows;
        int width;
        bool above;
    };
    // In the third case the cell ends at 416 of 420, too little for five rows, so the popup goes
    // above. In the last, 300 - 216 = 84 pixels are left below and 200 above: 12 rows take 12 * 16
    // + 2 = 194, while 13 would take 210.
    const Row rows[] = {
        {"18 all shown", 18, 0, 1000, 18, 102, false},
        {"19 give 16 rows and 18 px more", 19, 0, 1000, 16, 120, false},
        {"near the bottom opens above", 5, 400, 420, 5, 102, true},
        {"too tall both ways is cut above", 19, 200, 300, 12, 120, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TPopupRequest request;
        request.valueCell = {100, row.cellTop, 200, row.cellTop + 16};
        request.boxWidth = 300;
        request.parentHeight = row.parentHeight;
        request.entries = row.entries;
        request.widestText = 97;
        const TPopupPlacement placement = PlaceValuePopup(request);
        EXPECT_EQ(placement.visibleRows, row.rows);
        // The row height is not set in the request; the expected heights count 16 pixels a row and
        // 2 more for the whole list.
        EXPECT_EQ(placement.bottom - placement.top, row.rows * 16 + 2);
        EXPECT_EQ(placement.right - placement.left, row.width + 2);
        EXPECT_EQ(placement.top < row.cellTop, row.above);
        if (row.above) {
            // The popup overlaps the top of the cell by one pixel. With five rows and the cell at
            // 400, it runs from 401 - 82 = 319 to 401.
            EXPECT_EQ(placement.bottom, row.cellTop + 1);
        }
    }
}

} // namespace
} // namespace ds
