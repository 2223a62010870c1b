/*
 * Holds the state behind an inspector box (shown rows, selection, editor text, column ends,
 * pressed buttons) and turns mouse and key input into item actions; drawing and the real controls
 * are left to an IInspectorBoxView. SetList binds a list, and RebuildRows asks it for the flat
 * rows and their levels that geometry, colours and gestures then read by row number. Gestures
 * select a row first and then go through DoAction and DoItemAction, whose result bits decide on
 * rebuilding, repainting and events. Typed text stays in m_editorText until ApplyEdit writes it to
 * m_editedItem, so it has to run before the selection or the rows change.
 */
#include "items/inspector_box_model.h"

#include "items/grup_items.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/item_level.h"
#include "items/list_items.h"

#include "foundation/message_box.h"

#include <algorithm>
#include <exception>

namespace ds {

namespace {

// The least width a column keeps when the box is resized or a divider is set or dragged.
constexpr int MinColumn = 50;
// A value list shows every entry up to 18 and only then scrolls in 16 rows, with no least
// height; the peripheral structure window's list (at least 4, at most 16 rows) is another rule.
constexpr int PopupMaxRows = 16;
constexpr int PopupAllRowsUpTo = 18;

// A null item gives null, so callers can pass m_editedItem without a test of their own.
const TGrupPrev* AsGroup(const TInspItem* item) {
    return dynamic_cast<const TGrupPrev*>(item);
}

} // namespace

IInspectorBoxView::~IInspectorBoxView() = default;

// One instance serves all boxes; it is created on the first call.
TInspectorShared& InspectorShared() {
    static TInspectorShared shared;
    return shared;
}

// 18 entries give 18 rows, 19 give 16.
int ValuePopupRows(int entries) {
    return entries <= PopupAllRowsUpTo ? entries : PopupMaxRows;
}

// The value cell comes in box coordinates, and the work is done in them; boxLeft and boxTop are
// added at the end, so the result is in the coordinates that parentHeight is measured in.
TPopupPlacement PlaceValuePopup(const TPopupRequest& request) {
    const auto& cell = request.valueCell;
    const int spaceAbove = request.boxTop + cell.top;
    const int spaceBelow = request.parentHeight - (request.boxTop + cell.bottom);
    int left = cell.left;
    // A negative button1Right means the row has no first button; the list then ends at the value
    // cell.
    int right = request.button1Right >= 0 ? request.button1Right : cell.right;
    right += 2;
    int needed = request.widestText + 5;
    if (request.iconList) {
        needed += 20;
    }
    // Extra width for the case where the list scrolls.
    if (request.entries > PopupAllRowsUpTo) {
        needed += 18;
    }
    // The list grows to the right and is cut at the box. With left 100, right 202 and a widest
    // text of 150, 155 are needed, so right becomes 255, or 240 in a box 240 wide.
    if (right - left < needed) {
        right = std::min(left + needed, request.boxWidth);
    }
    left -= 1;
    right += 1;
    int rows = ValuePopupRows(request.entries);
    int height = rows * request.rowHeight + 2;
    int top = cell.bottom; // box coordinates
    // The list opens below the cell if it fits, then above, then on the larger side with fewer
    // rows. With parentHeight 400, boxTop 100, a cell from 200 to 217 and ten rows of 16, the
    // height is 162: 479 passes 400, but 162 is less than the 300 above, so top becomes 39.
    if (request.boxTop + top + height > request.parentHeight) {
        if (height < spaceAbove) {
            // The list overlaps the cell by one, so it ends at cell.top + 1.
            top = cell.top + 1 - height;
        } else if (spaceBelow < spaceAbove) {
            // The 3 covers the 2 added to the height and the overlap. With 100 above and rows of
            // 16, 97 / 16 gives 6 rows and a height of 98.
            rows = (spaceAbove - 3) / request.rowHeight;
            height = rows * request.rowHeight + 2;
            top = cell.top + 1 - height;
        } else if (spaceBelow >= 16) {
            rows = (spaceBelow - 3) / request.rowHeight;
            height = rows * request.rowHeight + 2;
        }
    }
    TPopupPlacement out;
    out.left = request.boxLeft + left;
    out.right = request.boxLeft + right;
    out.top = request.boxTop + top;
    out.bottom = out.top + height;
    out.visibleRows = rows;
    return out;
}

// Starts with both include flags and lets visible errors take them away: an error on an item
// defined read-only removes IncludeHidden, an error on another item removes both.
unsigned ComputeDisplayFlags(const TInspList& list, bool showHiddenItems) {
    std::vector<TInspItem*> items;
    // With false, the children of inactive groups are left out, so their errors do not count.
    list.CollectItems(items, false);
    unsigned flags = TDisplayFlag::IncludeDefinedReadOnly | TDisplayFlag::IncludeHidden;
    for (const TInspItem* item : items) {
        if (!item->hasError() || !item->hasFlag(TItemFlag::Visible) ||
            item->itemLevel() == TItemLevel::itlHIDDEN) {
            continue;
        }
        // A group in error without a text of its own is passed over; its children are in the same
        // collection and are judged themselves.
        if (item->isGroupItem() && item->errorText().empty()) {
            continue;
        }
        if (item->getDefinedReadOnly()) {
            flags &= ~TDisplayFlag::IncludeHidden;
        } else {
            // No flag is left to remove, so the remaining items need no look.
            flags = 0;
            break;
        }
    }
    // Added after the loop, because an error there may set the flags to 0.
    if (showHiddenItems) {
        flags |= TDisplayFlag::HiddenAtExpert;
    }
    return flags;
}

// Gives the code DoAction takes, or KeyPassOn when the key is left to the caller. KeySwallow marks
// a key that is used up without an action.
int BoxKeyAction(TBoxKey key, TKeyMods mods) {
    // Shift and Ctrl make no difference while Alt is held.
    if (mods.alt) {
        switch (key) {
        case TBoxKey::End:
            return 4;
        case TBoxKey::Home:
            return 2;
        case TBoxKey::Left:
            return 7;
        case TBoxKey::Up:
            return 9;
        case TBoxKey::Right:
            return 8;
        case TBoxKey::Down:
            return 10;
        default:
            return KeyPassOn;
        }
    }
    switch (key) {
    case TBoxKey::Enter:
        return 6;
    case TBoxKey::Left:
    case TBoxKey::Right:
        // Plain Left and Right are used up here; with Shift or Ctrl they are passed on.
        return (mods.shift || mods.ctrl) ? KeyPassOn : KeySwallow;
    case TBoxKey::Delete:
        return (mods.shift || mods.ctrl) ? KeyPassOn : 11;
    default:
        return KeyPassOn;
    }
}

TInspectorBoxModel::TInspectorBoxModel(IInspectorBoxView& view, int width, int height)
    : m_view(view), m_width(width), m_height(height), m_column1End(width / 2) {}

TInspectorBoxModel::~TInspectorBoxModel() {
    // The list may have been given to another box meanwhile, whose link must stay. m_list has to
    // be alive here, so a list that dies before the box must be reported through ForgetList; an
    // owned list is freed after this body.
    if (m_list != nullptr && m_list->InspectorBox() == this) {
        m_list->SetInspectorBox(nullptr);
    }
}

void TInspectorBoxModel::Fire(const std::function<void(TInspItem&)>& handler,
                              TInspItem& item) const {
    // Calling an empty std::function would throw, so an event without a handler is skipped.
    if (handler) {
        handler(item);
    }
}

void TInspectorBoxModel::FireClick() const {
    if (TInspItem* const item = GetSelectedItem(); item != nullptr) {
        Fire(m_events.onClick, *item);
    }
}

// --- list and rows ---------------------------------------------------------------------------

void TInspectorBoxModel::DetachList() {
    // The popup is closed and the typed text applied while the rows and the list are still bound;
    // ApplyEdit writes into m_editedItem.
    m_view.CloseValuePopup();
    ApplyEdit();
    for (TInspItem* item : m_rows) {
        item->detachFromBox();
        // Rows another bean lends (the CPU's imported settings) bound their own list to this
        // box; that list must not keep pointing here once the box shows something else.
        TInspList* const owner = item->list();
        if (owner != nullptr && owner->InspectorBox() == this && item->getRootList() != m_list &&
            item->getIsVisibleInOtherBeans()) {
            owner->SetInspectorBox(nullptr);
        }
    }
    HideEditor();
    m_editedItem = nullptr;
    if (m_list != nullptr && m_list->InspectorBox() == this) {
        m_list->SetInspectorBox(nullptr);
    }
    m_rows.clear();
    m_levels.clear();
    m_selected = -1;
    m_list = nullptr;
    // Freed last, after m_rows, m_editedItem and m_list, which may point into it, are cleared.
    m_ownedList.reset();
}

// Setting the same list again changes nothing, not even the scroll position. A null list leaves
// the box empty.
void TInspectorBoxModel::SetList(TInspList* list) {
    if (list == m_list) {
        return;
    }
    DetachList();
    m_list = list;
    m_topRow = 0;
    if (m_list != nullptr) {
        m_list->SetInspectorBox(this);
    }
    RebuildRows();
}

void TInspectorBoxModel::SetOwnedList(std::unique_ptr<TInspList> list) {
    TInspList* raw = list.get();
    SetList(raw);
    // Ownership is stored after SetList, because DetachList inside it resets m_ownedList; stored
    // earlier, the new list would be freed at once.
    m_ownedList = std::move(list);
}

// Unlike DetachList, this does not apply typed text or touch the items, so it can be used while
// they are going away.
void TInspectorBoxModel::ClearRows() {
    m_rows.clear();
    m_levels.clear();
    m_selected = -1;
    m_editedItem = nullptr;
    HideEditor();
}

void TInspectorBoxModel::ForgetList(const TInspList& list) {
    if (m_list != &list) {
        return;
    }
    ClearRows();
    // The link from the list back to this box is not cleared, as the list itself is on its way
    // out.
    m_list = nullptr;
    (void)m_ownedList.release(); // it is being destroyed by its owner
}

void TInspectorBoxModel::RebuildRows() {
    // m_rebuilding turns away a call that comes back in while the rows are being filled.
    if (m_rebuilding || (m_list == nullptr && m_rows.empty())) {
        return;
    }
    // While the list refuses updates the old rows stay, so the items they point to must stay alive
    // until a later rebuild.
    if (m_list != nullptr && !m_list->UpdatesAllowed()) {
        m_view.RepaintAll();
        return;
    }
    m_rebuilding = true;
    const int selected = m_selected;
    // The place of the selection on screen before the rebuild, compared below to see whether the
    // row moved under the mouse.
    const int shownAt = m_selected - m_topRow;
    m_rows.clear();
    m_levels.clear();
    if (m_list != nullptr) {
        m_displayFlags = ComputeDisplayFlags(*m_list, m_showHiddenItems);
        m_list->AddToDisplay(m_rows, m_levels, 0, false, m_displayFlags);
    }
    // An open group being edited is scrolled so that its descendants show. With 10 visible rows,
    // top 0 and a group at row 7 with 5 descendants, span is 6 and 13 passes 10, so the top
    // becomes min(7, 3) = 3. With 14 descendants it becomes min(7, 12) = 7: the group's own row
    // never scrolls off the top.
    if (const auto* group = AsGroup(m_editedItem);
        group != nullptr &&
        (group->expanded() == TExpanded::expYES || group->expanded() == TExpanded::expALWAYS)) {
        const int row = RowIndexOf(*group);
        if (row >= 0) {
            const int span = CountDescendants(*group, true) + 1;
            if (row + span - m_topRow > VisibleRows()) {
                m_topRow = std::min(row, row + span - VisibleRows());
            }
        }
    }
    if (m_topRow >= RowCount()) {
        m_topRow = 0;
    }
    // The selection is kept by row number, not by item: row 9 of a list that shrank to 6 rows
    // becomes 5, and without rows it becomes -1.
    m_selected = std::min(selected, RowCount() - 1);
    // A press whose row moved away under the mouse no longer drags the selection along.
    if (m_mouseDown && m_selected - m_topRow != shownAt) {
        m_mouseDown = false;
    }
    // The edited item is no longer displayed; text still in the editor is not written to it here.
    if (m_editedItem != nullptr && RowIndexOf(*m_editedItem) < 0) {
        m_editedItem = nullptr;
        HideEditor();
    }
    m_rebuilding = false;
    m_view.RepaintAll();
    // Comes after the new rows and selection are in place, since it compares the selected item
    // with m_editedItem.
    SelectedRowPainted();
}

void TInspectorBoxModel::Rebuild() {
    // Read first, because ApplyEdit can end a renaming and RebuildRows can drop the edited item,
    // and both hide the editor.
    const bool editorWasVisible = m_editorVisible;
    m_view.CloseValuePopup();
    ApplyEdit();
    RebuildRows();
    if (editorWasVisible || m_view.FormHasFocus()) {
        OpenEditor(true);
    }
}

void TInspectorBoxModel::Repaint() {
    m_view.RepaintAll();
}

void TInspectorBoxModel::InvalidateItem(const TInspItem& item) {
    // While redraw is disabled the request is dropped, not kept for later.
    if (m_list == nullptr || m_list->IsRedrawDisabled()) {
        return;
    }
    const int row = RowIndexOf(item);
    if (row >= 0) {
        m_view.RepaintRow(row);
    }
}

// Compares addresses in a linear search; -1 means that the item is not displayed.
int TInspectorBoxModel::RowIndexOf(const TInspItem& item) const {
    const auto it = std::find(m_rows.begin(), m_rows.end(), &item);
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

// Rows out of range give null, so a -1 from RowAtY or RowIndexOf can be passed straight in.
TInspItem* TInspectorBoxModel::ItemAtRow(int row) const {
    return row >= 0 && row < RowCount() ? m_rows[static_cast<std::size_t>(row)] : nullptr;
}

int TInspectorBoxModel::LevelOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(m_levels.size())
               ? m_levels[static_cast<std::size_t>(row)]
               : 0;
}

int TInspectorBoxModel::VisibleRows() const {
    // Counts whole rows: height 100 with rows of 17 gives 5. The least value of 1 keeps the
    // scrolling sums meaningful in a very low box.
    return std::max(1, m_height / m_itemHeight);
}

void TInspectorBoxModel::SetTopRow(int row) {
    // The last row may become the top row here, whereas WheelSteps stops at the last full page.
    m_topRow = std::clamp(row, 0, std::max(0, RowCount() - 1));
    m_view.RepaintAll();
}

// Moves the selection without applying typed text, opening an editor or firing an event; the
// caller sees to these.
void TInspectorBoxModel::SelectRow(int row) {
    if (row < 0 || row >= RowCount() || row == m_selected) {
        return;
    }
    m_selected = row;
    m_view.RepaintAll();
}

void TInspectorBoxModel::MoveSelectionTo(int row) {
    if (row < 0 || row >= RowCount()) {
        return;
    }
    // Applied before the selection moves, so the text goes to the row it was typed in.
    ApplyEdit();
    SelectRow(row);
    // The list box scrolls a moved selection into view, so its editor stays on screen.
    if (row < m_topRow) {
        SetTopRow(row);
    } else if (row >= m_topRow + VisibleRows()) {
        // Makes the row the last whole one on screen: with 5 visible rows, row 7 gives top row 3.
        SetTopRow(row - VisibleRows() + 1);
    }
    OpenEditor(true);
}

void TInspectorBoxModel::SelectItem(TInspItem* item) {
    if (item == nullptr) {
        ApplyEdit();
        m_selected = -1;
        HideEditor();
        return;
    }
    const int row = RowIndexOf(*item);
    if (row < 0 || row == m_selected) {
        return;
    }
    // m_editedItem stays on the old item, so text typed there can still be applied when
    // RunEditorRequest moves the editor.
    m_selected = row;
    if (const auto* group = AsGroup(item);
        group != nullptr && group->expanded() != TExpanded::expNO) {
        const int children = group->children().GetCount();
        const int visible = VisibleRows();
        // Scrolls to show an opened group with its direct children; deeper rows are not counted.
        // Row 8 with 4 children and 10 visible rows gives min(8, 3), so the top row is 3.
        if (row + children + 1 > visible) {
            m_topRow = std::min(row, row + children + 1 - visible);
        }
    }
    m_view.RepaintAll();
}

// --- geometry --------------------------------------------------------------------------------

void TInspectorBoxModel::Resize(int width, int height) {
    const bool widthChanged = width != m_width;
    m_width = width;
    m_height = height;
    // A change of height alone ends here without a repaint; VisibleRows uses the new height from
    // its next call.
    if (!widthChanged) {
        return;
    }
    // The last divider gives way: the second when there is a third column, otherwise the first.
    // With column 1 ending at 150, a width of 180 is below 200 and moves that end to 130.
    if (m_column2End > 0) {
        if (m_width < m_column2End + MinColumn) {
            SetColumn2End(m_width - MinColumn);
        }
    } else if (m_column1End > 0 && m_width < m_column1End + MinColumn) {
        SetColumn1End(m_width - MinColumn);
    }
    m_view.RepaintAll();
}

void TInspectorBoxModel::SetColumn1End(int value) {
    // A value below 1 switches the value column off, and the third column with it; ValueCell then
    // gives an empty rectangle.
    if (value < 1) {
        m_column1End = value;
        m_column2End = -1;
        m_view.RepaintAll();
        return;
    }
    value = std::max(value, MinColumn);
    if (value != m_column1End) {
        m_column1End = value;
        // The second divider is pushed along, and given up when the third column would get too
        // narrow. In a box 300 wide with it at 160, a first end of 130 pushes it to 180; a first
        // end of 210 would need 260, which leaves 40, so it becomes -1.
        if (m_column2End > 0 && m_column2End - m_column1End < MinColumn) {
            m_column2End = m_column1End + MinColumn;
            if (m_width - m_column2End < MinColumn) {
                m_column2End = -1;
            }
        }
    }
    m_view.RepaintAll();
}

void TInspectorBoxModel::SetColumn2End(int value) {
    int next = -1;
    if (value > 0 && m_column1End > 0) {
        const int low = m_column1End + MinColumn;
        const int high = m_width - MinColumn;
        // -1 means no third column. The test is needed because std::clamp requires low <= high:
        // with width 180 and column 1 ending at 100, low is 150 and high 130.
        next = low > high ? -1 : std::clamp(value, low, high);
    }
    if (next != m_column2End) {
        m_column2End = next;
        m_view.RepaintAll();
    }
}

void TInspectorBoxModel::SetStateButton(bool on) {
    // A width of 0 also makes StatusImage return -1 and lets RowName show the group sign as text.
    m_stateColumnWidth = on ? 16 : 0;
    m_view.RepaintAll();
}

void TInspectorBoxModel::SetReadOnly(bool on) {
    if (on && !m_readOnly) {
        ApplyEdit();
        HideEditor();
        // Gestures go to the edited item as edits; in a read-only box nothing is edited.
        m_editedItem = nullptr;
    }
    m_readOnly = on;
    m_view.RepaintAll();
}

void TInspectorBoxModel::SetShowHiddenItems(bool on) {
    m_showHiddenItems = on;
    RebuildRows();
}

TBoxRect TInspectorBoxModel::RowRect(int row) const {
    // Rows scrolled off the top get negative coordinates. With top row 3 and rows of 17, row 5
    // spans 34 to 51.
    const int top = (row - m_topRow) * m_itemHeight;
    return {0, top, m_width, top + m_itemHeight};
}

// The button rectangles, the editor and the popup are all placed from this cell. It is empty
// without a value column or for a row that does not exist.
TBoxRect TInspectorBoxModel::ValueCell(int row) const {
    if (m_column1End <= 0 || ItemAtRow(row) == nullptr) {
        return {};
    }
    const TBoxRect r = RowRect(row);
    return {m_column1End + 2, r.top + 1, m_column2End > 0 ? m_column2End : r.right - 1, r.bottom};
}

// The item's own read-only state is not part of this test; callers that care ask getReadOnly as
// well.
bool TInspectorBoxModel::RowEditable(int row) const {
    const TInspItem* item = ItemAtRow(row);
    return item != nullptr && !m_readOnly && item->isEnabled();
}

int TInspectorBoxModel::StatusImage(int row) const {
    const TInspItem* item = ItemAtRow(row);
    if (item == nullptr || m_stateColumnWidth == 0) {
        return -1;
    }
    const auto& shared = InspectorShared();
    int sign = item->statusSign();
    // In this mode errors are not signed: an item with a value shows Editable or ReadOnly, and one
    // without keeps its own sign.
    if (shared.stateSignMode == 1) {
        if (item->getHasValue()) {
            sign = (!item->getReadOnly() && sign != TInspImage::ReadOnly) ? TInspImage::Editable
                                                                          : TInspImage::ReadOnly;
        }
    } else if (shared.errorSignFirst && item->hasError()) {
        sign = TInspImage::Error;
    } else if (sign < 0) {
        sign = shared.defaultStateSign;
    }
    // A group in a row that cannot be edited gets a different sign in place of the expanded or
    // collapsed one.
    if (!RowEditable(row)) {
        if (sign == TGroupImage::Expanded) {
            sign = TGroupImage::NoChildren;
        } else if (sign == TGroupImage::Collapsed) {
            sign = TGroupImage::Never;
        }
    }
    return sign < 0 ? -1 : sign;
}

std::string TInspectorBoxModel::RowName(int row) const {
    const TInspItem* item = ItemAtRow(row);
    if (item == nullptr) {
        return {};
    }
    std::string prefix;
    // Without a state column there is no place for a group sign, so it goes in front of the name.
    // Groups without children get none.
    if (m_stateColumnWidth == 0) {
        if (const auto* group = AsGroup(item); group != nullptr && group->childList() != nullptr &&
                                               group->childList()->GetCount() > 0) {
            const auto exp = group->expanded();
            prefix = (exp == TExpanded::expNO || exp == TExpanded::expNEVER) ? "+" : " -";
        }
    }
    return prefix + item->getItemName();
}

bool TInspectorBoxModel::ButtonShown(const TInspItem& item, int index, bool second, int row) const {
    // The index carries flags above its image number: bit 64 keeps the button on rows that cannot
    // be edited, bit 128 ties it to display level 2 and up. 69 is image 5 with bit 64 set; a
    // negative index means no button.
    if (index < 0) {
        return false;
    }
    const bool editable = !m_readOnly && !item.getReadOnly() && RowEditable(row);
    if (!editable && (index & 64) == 0) {
        return false;
    }
    // Bit 128 hides the second button below level 2. The first one stays shown, and MouseDown does
    // not press it there.
    return !second || (index & 128) == 0 || InspectorDisplayLevel() > 1;
}

int TInspectorBoxModel::Button2Image(int row) const {
    const TInspItem* item = ItemAtRow(row);
    if (item == nullptr || m_column1End <= 0 ||
        !ButtonShown(*item, item->imageIndex2(), true, row)) {
        return -1;
    }
    // The low six bits are the image number; 69 gives 5.
    return item->imageIndex2() & 63;
}

int TInspectorBoxModel::Button1Image(int row) const {
    const TInspItem* item = ItemAtRow(row);
    if (item == nullptr || m_column1End <= 0 ||
        !ButtonShown(*item, item->imageIndex(), false, row)) {
        return -1;
    }
    return item->imageIndex() & 63;
}

bool TInspectorBoxModel::Button1Pressed(int row) const {
    const TInspItem* item = ItemAtRow(row);
    return item != nullptr && item == m_pressedButton1;
}

// Bit 256 of the index makes a shown button look pressed without a mouse press.
bool TInspectorBoxModel::Button2Pressed(int row) const {
    const TInspItem* item = ItemAtRow(row);
    return item != nullptr &&
           (item == m_pressedButton2 || (Button2Image(row) >= 0 && (item->imageIndex2() & 256)));
}

TBoxRect TInspectorBoxModel::Button2Rect(int row) const {
    if (Button2Image(row) < 0) {
        return {};
    }
    const TBoxRect cell = ValueCell(row);
    // cell.top lies one below the top of the row, so the button takes the full row height and is
    // one narrower than high.
    return {cell.right - (m_itemHeight - 1), cell.top - 1, cell.right, cell.bottom};
}

TBoxRect TInspectorBoxModel::Button1Rect(int row) const {
    if (Button1Image(row) < 0) {
        return {};
    }
    const TBoxRect cell = ValueCell(row);
    const TBoxRect second = Button2Rect(row);
    // Sits to the left of the second button if that is shown. With the cell ending at 200 and rows
    // of 17, the second button spans 184 to 200 and the first 168 to 184.
    const int right = second.IsValid() ? second.left : cell.right;
    return {right - (m_itemHeight - 1), cell.top - 1, right, cell.bottom};
}

std::string TInspectorBoxModel::HintAt(int x, int y) const {
    const int row = RowAtY(y);
    const TInspItem* item = ItemAtRow(row);
    if (item == nullptr) {
        return m_hint;
    }
    bool html = true; // the hint window renders HTML; plain-hint items answer false
    std::string hint = item->getFullHint(html);
    // A first part and the item's hint, with no empty paragraph under a hint-less item.
    const auto before = [&](const std::string& first) {
        if (!hint.empty()) {
            hint = first + (html ? "<BR/><BR/>" : "\r\r") + hint;
        } else {
            hint = first;
        }
    };
    if (Button1Rect(row).Contains(x, y)) {
        before(item->getNameHint());
    } else if (Button2Rect(row).Contains(x, y)) {
        before(item->getValueHint());
    } else if (m_column2End > 0 && x > m_column2End && !item->errorText().empty()) {
        // The message column is often narrower than its text: the hint gives it whole.
        before(item->errorText());
    }
    return html ? "<HTML>" + hint : hint;
}

TRowColour TInspectorBoxModel::NameColour(int row) const {
    const TInspItem* item = ItemAtRow(row);
    if (item == nullptr || !RowEditable(row)) {
        return TRowColour::Disabled;
    }
    // A disabled row keeps its disabled colour even in error, and an error wins over the item's
    // own colour.
    if (item->hasError()) {
        return TRowColour::Error;
    }
    return item->textColor() != DefaultItemColor ? TRowColour::Item : TRowColour::WindowText;
}

TRowColour TInspectorBoxModel::ValueColour(int row) const {
    const TInspItem* item = ItemAtRow(row);
    if (item == nullptr || !RowEditable(row)) {
        return TRowColour::Disabled;
    }
    if (item->hasError()) {
        return TRowColour::Error;
    }
    if (item->textColor() != DefaultItemColor) {
        return TRowColour::Item;
    }
    // Tested after the item's own colour, which therefore also shows on read-only items.
    if (item->getReadOnly()) {
        return TRowColour::Disabled;
    }
    return item->getHasValue() ? TRowColour::Edit : TRowColour::WindowText;
}

std::string TInspectorBoxModel::ThirdColumnText(int row) const {
    const TInspItem* item = ItemAtRow(row);
    if (item == nullptr) {
        return {};
    }
    return m_thirdColumnLevels ? std::string(ItemLevelText(item->itemLevel())) : item->errorText();
}

TRowColour TInspectorBoxModel::MessageColour(int row) const {
    const TInspItem* item = ItemAtRow(row);
    if (item != nullptr && item->isMessageShown()) {
        return TRowColour::Error;
    }
    return item != nullptr && item->textColor() != DefaultItemColor ? TRowColour::Item
                                                                    : TRowColour::Edit;
}

// Deeper rows are skipped, and the first row at this level or above it decides. For levels 0 1 2 2
// 1 0, row 1 meets the 1 at row 4 and gets true; row 4 meets the 0 and gets false.
bool TInspectorBoxModel::HasLaterSibling(int row, int level) const {
    for (int next = row + 1; next < RowCount(); ++next) {
        const int nextLevel = LevelOfRow(next);
        if (nextLevel <= level) {
            return nextLevel == level;
        }
    }
    return false;
}

// --- gestures --------------------------------------------------------------------------------

int TInspectorBoxModel::RowAtY(int y) const {
    // Tested before the division, which rounds towards zero: y = -5 would otherwise hit the top
    // row.
    if (y < 0) {
        return -1;
    }
    const int row = m_topRow + y / m_itemHeight;
    return row < RowCount() ? row : -1;
}

// Runs an action code on the selected item. Codes 0, 4 and 5 come from presses on the sign and the
// buttons, 1, 2 and 3 from double clicks on sign, name and value; keys pass -1 for x and y.
void TInspectorBoxModel::DoAction(int code, int x, int y) {
    TInspItem* selected = GetSelectedItem();
    if (selected == nullptr) {
        return;
    }
    const bool readOnly = m_readOnly || selected->getReadOnly();
    // Such an item gets its read-only action directly, without going through the editor.
    if (!m_readOnly && selected->getReadOnly() && selected->readOnlyActionFirst()) {
        DoItemAction(*selected, code, true, x, y);
        return;
    }
    // Makes the selected item the edited one. OpenEditor leaves m_editedItem null for a disabled
    // item, and then neither branch below acts on it.
    if (!readOnly && selected != m_editedItem) {
        OpenEditor(code == 4 || code == 5);
    }
    if (m_editedItem != nullptr) {
        // In this mode the handler takes the place of the item's own action.
        if ((code == 0 || code == 1) && m_statusClickMode && m_events.onStatusClick) {
            m_events.onStatusClick(*m_editedItem);
        } else if (DoItemAction(*m_editedItem, code, false, x, y)) {
            // The action opened another window, so the editor is not opened over it.
            return;
        }
    } else if (readOnly && DoItemAction(*selected, code, true, x, y)) {
        return;
    }
    // The selection is asked for again, because the action may have rebuilt the rows.
    if (!m_readOnly && GetSelectedItem() != nullptr && !GetSelectedItem()->getReadOnly()) {
        OpenEditor(true);
    }
}

// Returns true when the action reported OtherWindow. The item must outlive its own action and the
// rebuild, as the repaint and the events below still use it.
bool TInspectorBoxModel::DoItemAction(TInspItem& item, int code, bool readOnly, int x, int y) {
    const int row = RowIndexOf(item);
    bool pressed = false;
    // The pressed look is for mouse input; keys pass -1 and leave the buttons as they are.
    if (&item == m_editedItem && x >= 0 && y >= 0 && m_pressedButton1 == nullptr &&
        m_pressedButton2 == nullptr) {
        if (code == 4 && Button1Rect(row).IsValid()) {
            m_pressedButton1 = &item;
            pressed = true;
        } else if (code == 5 && Button2Rect(row).IsValid()) {
            m_pressedButton2 = &item;
            pressed = true;
        }
        if (pressed) {
            m_view.RepaintRow(row);
        }
    }
    int result = 0;
    // Keeps OpenEditor and NeedsEditor from opening an editor while the action runs.
    m_inAction = true;
    try {
        result = readOnly ? item.action_RO(this, code, x, y) : item.action(this, code, x, y);
    } catch (const std::exception& error) {
        // A refused action must say why; nothing changed.
        m_inAction = false;
        result = TActionResult::Handled;
        ShowCaughtError(error);
    }
    m_inAction = false;
    // The button comes up when the action is finished or the mouse was released during it;
    // otherwise MouseUp lets it go.
    if (pressed &&
        ((result & (TActionResult::Handled | TActionResult::OtherWindow)) != 0 || !m_mouseDown)) {
        m_pressedButton1 = nullptr;
        m_pressedButton2 = nullptr;
        // The press has done its work (a list or window may have taken the release).
        m_mouseDown = false;
        if (result == TActionResult::Handled || result == TActionResult::OtherWindow) {
            m_view.RepaintRow(RowIndexOf(item));
        }
    }
    // Done before the repaint below, which looks up the item's row among the new rows.
    if ((result & TActionResult::RebuildRows) != 0) {
        RebuildRows();
    }
    if ((result & (TActionResult::Changed | TActionResult::ValueChanged)) != 0) {
        InvalidateItem(item);
        // onChange fires for both bits, onValueChange in addition when the value changed.
        Fire(m_events.onChange, item);
        if ((result & TActionResult::ValueChanged) != 0) {
            Fire(m_events.onValueChange, item);
        }
    }
    // A double click on the sign that the item did not use is offered to the status handler.
    if (result == 0 && code == 1) {
        Fire(m_events.onStatusClick, item);
    }
    return (result & TActionResult::OtherWindow) != 0;
}

bool TInspectorBoxModel::KeyDown(TBoxKey key, TKeyMods mods) {
    const int code = BoxKeyAction(key, mods);
    if (code == KeyPassOn) {
        return false;
    }
    if (code >= 0) {
        // -1 for both coordinates tells DoItemAction that no mouse press is behind the action.
        DoAction(code, -1, -1);
    }
    return true;
}

void TInspectorBoxModel::MouseDown(int x, int y) {
    m_mouseDown = true;
    if (m_pressedButton1 != nullptr || m_pressedButton2 != nullptr) {
        return;
    }
    const int row = RowAtY(y);
    if (row < 0) {
        return;
    }
    // A divider can be caught up to 2 to either side; an end below 1 is a column that does not
    // exist.
    const auto nearColumn = [x](int end) { return end >= 1 && x >= end - 2 && x <= end + 2; };
    // Selects the row first, since DoAction works on the selected item.
    PickRow(row);
    const int level = LevelOfRow(row);
    if (Button1Rect(row).Contains(x, y) &&
        ((ItemAtRow(row)->imageIndex() & 128) == 0 || InspectorDisplayLevel() > 1)) {
        DoAction(4, x, y);
    } else if (Button2Rect(row).Contains(x, y)) {
        DoAction(5, x, y);
    } else if (m_stateColumnWidth > 0 && x > 10 * level && x < 10 * level + m_stateColumnWidth) {
        // The sign is indented by 10 per level: at level 2 with a 16 wide column it answers to x
        // from 21 to 35.
        DoAction(0, x, y);
    } else if (m_captureMouse && m_column1End >= 1 &&
               (nearColumn(m_column1End) || nearColumn(m_column2End))) {
        m_columnDrag = nearColumn(m_column1End) ? 1 : 2;
        // The value cell moves with the divider, so the editor is put away during the drag;
        // MouseUp opens it again.
        ApplyEdit();
        HideEditor();
    }
}

void TInspectorBoxModel::PickRow(int row) {
    if (row < 0 || row >= RowCount() || row == m_selected) {
        return;
    }
    // Has to come before the new selection, and the event comes last so that its handler finds the
    // new row selected.
    ApplyEdit();
    m_selected = row;
    m_view.RepaintAll();
    OpenEditor(true);
    FireClick();
}

void TInspectorBoxModel::FocusEntered(bool openEditor) {
    // With the mouse down the click picks the row itself. A box with a single row is left without
    // a selection.
    if (!m_mouseDown && m_selected < 0 && RowCount() > 1) {
        SelectRow(0);
        FireClick();
    }
    if (openEditor) {
        OpenEditor(true);
    }
}

void TInspectorBoxModel::MouseMove(int x, int y) {
    if (m_columnDrag == 1) {
        const int high = (m_column2End > 0 ? m_column2End : m_width) - MinColumn;
        // Written as max over min because high can fall below MinColumn in a narrow box, which
        // std::clamp does not allow. With width 300 and no third column, x = 270 gives 250 and x =
        // 20 gives 50.
        m_column1End = std::max(MinColumn, std::min(x, high));
        m_view.RepaintAll();
    } else if (m_columnDrag == 2) {
        m_column2End = std::max(m_column1End + MinColumn, std::min(x, m_width - MinColumn));
        m_view.RepaintAll();
    } else if (m_mouseDown && m_pressedButton1 == nullptr && m_pressedButton2 == nullptr) {
        // Dragging above the box goes to the top row; below the last row RowAtY gives -1 and the
        // selection stays.
        const int row = y < 0 ? m_topRow : RowAtY(y);
        if (row >= 0 && row != m_selected) {
            ApplyEdit();
            HideEditor();
            m_selected = row;
            m_view.RepaintAll();
            FireClick();
        }
    }
}

void TInspectorBoxModel::WheelSteps(int steps) {
    // The wheel stops at the last full page: 20 rows with 8 visible give 12 as the last top row.
    // Positive steps move towards the first row.
    const int lastTop = std::max(0, RowCount() - VisibleRows());
    m_topRow = std::clamp(m_topRow - steps, 0, std::max(lastTop, 0));
    m_view.RepaintAll();
}

void TInspectorBoxModel::MouseUp() {
    // The rows are looked up before the pointers are cleared and repainted afterwards, so that the
    // buttons are drawn released.
    const int row1 = m_pressedButton1 != nullptr ? RowIndexOf(*m_pressedButton1) : -1;
    const int row2 = m_pressedButton2 != nullptr ? RowIndexOf(*m_pressedButton2) : -1;
    m_pressedButton1 = nullptr;
    m_pressedButton2 = nullptr;
    for (const int row : {row1, row2}) {
        if (row >= 0) {
            m_view.RepaintRow(row);
        }
    }
    m_mouseDown = false;
    m_columnDrag = 0;
    // Brings back the editor that a selection or column drag has hidden; m_mouseDown and
    // m_columnDrag are already cleared.
    if (!m_editorVisible) {
        OpenEditor(true);
    }
}

void TInspectorBoxModel::DoubleClick(int x, int y) {
    const int row = m_selected;
    if (row < 0 || RowAtY(y) != row || m_pressedButton1 != nullptr || m_pressedButton2 != nullptr) {
        return;
    }
    // Presses on the buttons are handled in MouseDown, so a double click adds nothing.
    if (Button1Rect(row).Contains(x, y) || Button2Rect(row).Contains(x, y)) {
        return;
    }
    const TBoxRect cell = ValueCell(row);
    if (cell.Contains(x, y)) {
        DoAction(3, x, y);
        return;
    }
    if (cell.IsValid() && x >= cell.right) {
        Fire(m_events.onThirdColClick, *ItemAtRow(row));
        return;
    }
    if (m_column1End < 1 || x < m_column1End) {
        const int start = 10 * LevelOfRow(row);
        // The first part of the name column is the sign (code 1), the rest the name (code 2).
        // Clicks in the indentation before it do nothing.
        if (m_stateColumnWidth > 0 && x < start + m_stateColumnWidth) {
            if (x > start) {
                DoAction(1, x, y);
            }
            return;
        }
        if (x > start) {
            DoAction(2, x, y);
        }
    }
}

// --- editor ----------------------------------------------------------------------------------

bool TInspectorBoxModel::NeedsEditor(const TInspItem* item) const {
    // States in which an editor would disturb a gesture, a popup, a running action or a renaming.
    if (m_readOnly || m_mouseDown || m_columnDrag != 0 || m_popupOpen || m_inAction ||
        RenameMode() || !m_view.EditorMayOpen()) {
        return false;
    }
    const TInspItem* const target = item != nullptr ? item : GetSelectedItem();
    // True as well when nothing is selected: OpenEditor then clears m_editedItem and hides the
    // editor. For the item already edited it is true if its editor is hidden although it has an
    // edit line.
    return target == nullptr || target != m_editedItem ||
           (!m_editorVisible && target->getEditLine() && !target->getReadOnly());
}

void TInspectorBoxModel::SelectedRowPainted() {
    // At most one request is under way; the flag is cleared when RunEditorRequest takes it up.
    if (m_editorRequested || !NeedsEditor(nullptr)) {
        return;
    }
    m_editorRequested = true;
    m_view.PostEditorRequest();
}

void TInspectorBoxModel::RunEditorRequest() {
    m_editorRequested = false;
    // The state may have changed since the request was posted, so it is tested again.
    if (!NeedsEditor(nullptr)) {
        return;
    }
    // What was typed belongs to the row it was typed in, as when a click selects another row.
    if (m_editedItem != nullptr && m_editedItem != GetSelectedItem()) {
        ApplyEdit();
    }
    (void)OpenEditor(true);
}

// Makes the selected item the edited one and returns true if its editor is shown. An item without
// an edit line still becomes m_editedItem, so that actions reach it.
bool TInspectorBoxModel::OpenEditor(bool selectAll) {
    if (m_inAction || RenameMode()) {
        return false;
    }
    m_editedItem = GetSelectedItem();
    if (m_editedItem != nullptr &&
        (m_readOnly || m_editedItem->getReadOnly() || !m_editedItem->isEnabled())) {
        m_editedItem = nullptr;
    }
    if (m_editedItem != nullptr && m_editedItem->getEditLine()) {
        // Text typed into a visible editor is kept. It must therefore be applied before the
        // selection moves, or the new row would show the text of the old one.
        if (!m_editorVisible || !m_editorModified) {
            m_editorText = m_editedItem->getText();
            m_editorModified = false;
        }
        m_editorVisible = true;
        m_view.ShowEditor(ValueCell(m_selected), m_editorText, selectAll, m_editedItem->hasError());
        return true;
    }
    HideEditor();
    return false;
}

void TInspectorBoxModel::HideEditor() {
    // Leaves m_editorText and m_editorModified alone, so hiding does not discard what was typed.
    if (m_editorVisible) {
        m_editorVisible = false;
        m_view.HideEditor();
    }
}

void TInspectorBoxModel::ApplyEdit() {
    if (m_editedItem == nullptr || !m_editorModified) {
        // A renaming in which nothing was typed ends without calling its commit.
        if (RenameMode()) {
            m_renameCommit = nullptr;
            HideEditor();
        }
        return;
    }
    if (RenameMode()) {
        // The callback is moved out and all renaming state cleared before the call, so whatever
        // the commit starts in this box is not overwritten afterwards.
        auto commit = std::move(m_renameCommit);
        m_renameCommit = nullptr;
        const std::string text = m_editorText;
        m_editorModified = false;
        HideEditor();
        commit(text);
        return;
    }
    TInspItem& item = *m_editedItem;
    // The item is already taking a text; writing again from inside that call would nest it.
    if (item.isSettingText()) {
        return;
    }
    // Cleared first, so that isModified below tells whether this text changed the item.
    item.setModified(false);
    try {
        item.setTextFromEditor(m_editorText);
    } catch (const std::exception& error) {
        // Refused input must not vanish unexplained: say why and show the old value again.
        m_editorText = item.getText();
        m_editorModified = false;
        ShowCaughtError(error);
        return;
    }
    // Cleared before the events, so a handler that leads back to ApplyEdit does not write the text
    // again.
    m_editorModified = false;
    if (item.isModified()) {
        Fire(m_events.onChange, item);
        Fire(m_events.onValueChange, item);
    }
}

void TInspectorBoxModel::EditorTextEdited(std::string_view text) {
    m_editorText = text;
    m_editorModified = true;
}

// Returns true when the text was put in, false when no editor is shown, nothing was typed or the
// item refused the key.
bool TInspectorBoxModel::EditorChar(std::string_view typed, int selStart, int selLength) {
    if (!m_editorVisible || typed.empty()) {
        return false;
    }
    // Typing into an editor cut off at the bottom first brings its row fully into view.
    bool scrolled = false;
    // With height 100, rows of 17 and top row 0, row 5 ends at 102, so the top becomes 1 and the
    // row ends at 85. The loop stops once the row is the top one.
    while (m_selected > m_topRow && RowRect(m_selected).bottom > m_height) {
        ++m_topRow;
        scrolled = true;
    }
    if (scrolled) {
        m_view.RepaintAll();
        m_view.ShowEditor(EditorCell(m_selected), m_editorText, false,
                          !RenameMode() && m_editedItem != nullptr && m_editedItem->hasError());
    }
    // Positions are bytes in m_editorText and are forced into it, as replace throws for a start
    // past the end. For "abc", start 5 and length 2 become 3 and 0.
    const auto start =
        static_cast<std::size_t>(std::clamp(selStart, 0, static_cast<int>(m_editorText.size())));
    const auto length =
        std::min(static_cast<std::size_t>(std::max(selLength, 0)), m_editorText.size() - start);
    std::string inserted(typed);
    if (!RenameMode() && m_editedItem != nullptr) {
        char key = typed.front();
        m_editedItem->editKeyPressed(m_editorText, selLength, key);
        // The item may exchange the key or set it to 0 to refuse it.
        if (key == 0) {
            ItemBeep(m_editedItem->status());
            return false;
        }
        // Changing one byte of a longer character would break it: that goes in as typed.
        if (typed.size() == 1) {
            inserted.assign(1, key);
        }
    }
    m_editorText.replace(start, length, inserted);
    m_editorModified = true;
    return true;
}

bool TInspectorBoxModel::EditorKeyDown(TBoxKey key, TKeyMods mods) {
    if (mods.alt) {
        const int code = BoxKeyAction(key, mods);
        if (code < 0) {
            return false;
        }
        // The action works on the item's value, so the typed text has to be in it first.
        ApplyEdit();
        DoAction(code, -1, -1);
        return true;
    }
    const bool moves = key == TBoxKey::Up || key == TBoxKey::PageUp || key == TBoxKey::Down ||
                       key == TBoxKey::PageDown;
    if (moves && (mods.shift || mods.ctrl)) {
        return false; // the line's own handling
    }
    switch (key) {
    case TBoxKey::Up:
    case TBoxKey::PageUp:
        // On the first row the key is used up without moving, and the typed text stays unapplied.
        if (m_selected > 0) {
            MoveSelectionTo(key == TBoxKey::Up ? m_selected - 1
                                               : std::max(0, m_selected - VisibleRows()));
        }
        return true;
    case TBoxKey::Down:
    case TBoxKey::PageDown:
        if (m_selected + 1 < RowCount()) {
            MoveSelectionTo(key == TBoxKey::Down
                                ? m_selected + 1
                                : std::min(RowCount() - 1, m_selected + VisibleRows()));
        }
        return true;
    case TBoxKey::Enter:
        // In a renaming this commits the name; OpenEditor then shows the selected item's value.
        ApplyEdit();
        OpenEditor(true);
        return true;
    case TBoxKey::Escape:
        if (m_editedItem != nullptr) {
            // Puts the old text back and keeps the editor open. A renaming also goes on, and the
            // next ApplyEdit ends it without a commit unless something was typed.
            m_editorText = RenameMode() ? m_editedItem->getItemName() : m_editedItem->getText();
            m_editorModified = false;
            m_view.ShowEditor(EditorCell(m_selected), m_editorText, true,
                              !RenameMode() && m_editedItem->hasError());
        }
        return true;
    default:
        return false;
    }
}

void TInspectorBoxModel::EditItemName(TInspItem& item,
                                      std::function<void(std::string_view)> commit) {
    const int row = RowIndexOf(item);
    // The item is not displayed, so the renaming does not start and the commit is dropped.
    if (row < 0) {
        HideEditor();
        return;
    }
    // Writes pending text, or ends an earlier renaming, before the fields it uses are replaced.
    ApplyEdit();
    m_selected = row;
    m_editedItem = &item;
    m_renameCommit = std::move(commit);
    m_editorText = item.getItemName();
    m_editorModified = false;
    m_editorVisible = true;
    // Shown directly, as OpenEditor refuses during a renaming.
    m_view.ShowEditor(EditorCell(row), m_editorText, true, false);
}

TBoxRect TInspectorBoxModel::EditorCell(int row) const {
    const TBoxRect cell = ValueCell(row);
    if (!RenameMode()) {
        return cell;
    }
    // A renaming edits the name column. At level 1 with a 16 wide sign and column 1 ending at 150,
    // the editor spans 29 to 150.
    const int left = 10 * LevelOfRow(row) + m_stateColumnWidth + 3;
    return {left, cell.top, cell.left - 2, cell.bottom};
}

// --- list elements ---------------------------------------------------------------------------

bool TInspectorBoxModel::CanDeleteListElement(const TInspItem* item) const {
    if (item == nullptr) {
        return false;
    }
    // An element without a parent, or below something other than a TListItem, gives null here and
    // cannot be deleted.
    const auto* owner = dynamic_cast<const TListItem*>(item->parentItem());
    return owner != nullptr && owner->count() > owner->minItems() && !owner->getReadOnly();
}

void TInspectorBoxModel::DeleteListElement(TInspItem* item) {
    if (!CanDeleteListElement(item)) {
        return;
    }
    ApplyEdit();
    auto* owner = dynamic_cast<TListItem*>(item->parentItem());
    const int index = item->indexInList();
    // Let go before the deletion, so that m_editedItem cannot point to the removed element;
    // RebuildRows then replaces the rows that still do.
    m_editedItem = nullptr;
    HideEditor();
    owner->delItem(index);
    owner->changed();
    RebuildRows();
    // The events name the owning list item, since the element itself is gone from it.
    Fire(m_events.onChange, *owner);
    Fire(m_events.onValueChange, *owner);
    OpenEditor(true);
}

// --- pop-ups ---------------------------------------------------------------------------------

int TInspectorBoxModel::ShowValuePopup(int row, const std::vector<std::uint16_t>& icons,
                                       bool iconPopup, const std::vector<std::string>* hints,
                                       const std::vector<std::string>& values, int current) {
    // -1 stands for no choice, and also for a popup that is already open.
    if (m_popupOpen) {
        return -1;
    }
    TPopupRequest request;
    request.valueCell = ValueCell(row >= 0 ? row : m_selected);
    const TBoxRect button1 = Button1Rect(row >= 0 ? row : m_selected);
    request.button1Right = button1.IsValid() ? button1.right : -1;
    request.boxWidth = m_width;
    const TPopupArea area = m_view.PopupArea();
    request.boxLeft = area.boxLeft;
    request.boxTop = area.boxTop;
    request.parentHeight = area.parentHeight;
    request.entries = static_cast<int>(values.size());
    for (const auto& value : values) {
        request.widestText = std::max(request.widestText, m_view.TextWidth(value));
    }
    // The list draws icons only when the program gave their images; only then are they wider.
    const bool withIcons = iconPopup && !icons.empty() && m_view.PopupIconsAvailable();
    request.iconList = withIcons;
    request.rowHeight = m_view.PopupRowHeight(withIcons);
    const TPopupPlacement placement = PlaceValuePopup(request);
    // Turns away a second popup and, through NeedsEditor, an editor while the list runs. It is
    // cleared on an exception too, or no popup could open afterwards.
    m_popupOpen = true;
    int chosen = -1;
    try {
        chosen =
            m_view.RunValuePopup(placement, values, hints, withIcons ? &icons : nullptr, current);
    } catch (...) {
        m_popupOpen = false;
        throw;
    }
    m_popupOpen = false;
    // An index outside the values counts as no choice.
    return chosen >= 0 && chosen < static_cast<int>(values.size()) ? chosen : -1;
}

bool TInspectorBoxModel::ExecuteDateEditor(double& date, int x, int y, double minDate,
                                           double maxDate) {
    return m_view.RunDateEditor(date, x, y, minDate, maxDate);
}

} // namespace ds
