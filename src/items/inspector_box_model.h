#pragma once
// TInspectorBoxModel: the logic of the inspector control without any toolkit. It builds the rows
// from the shown list, lays out columns, status signs and value buttons, turns keys and clicks
// into item action codes, applies the action results, keeps the in-place editor's state and
// places the value pop-up. The widget paints what it is told and forwards every gesture here;
// it reaches the screen only through IInspectorBoxView.

#include "items/i_inspector_box.h"
#include "items/item_level.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class TInspItem;
class TInspList;

// A rectangle in the box's client coordinates; right < 0 marks it invalid.
struct TBoxRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = 0;
    [[nodiscard]] bool IsValid() const { return right >= 0; }
    [[nodiscard]] bool Contains(int x, int y) const {
        return IsValid() && x >= left && x < right && y >= top && y < bottom;
    }
};

// Where the value list goes, in the coordinates of the box's parent.
struct TPopupPlacement {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int visibleRows = 0;
};

struct TPopupRequest {
    TBoxRect valueCell;    // the selected row's value cell (box coordinates)
    int button1Right = -1; // right edge of the row's first button, -1 when it has none
    int boxTop = 0;        // the box's top in its parent's coordinates
    int boxLeft = 0;       // the box's left in its parent's coordinates
    int boxWidth = 0;      // the box's client width
    int parentHeight = 0;  // client height of the box's parent
    int entries = 0;       // number of values
    int widestText = 0;    // pixel width of the widest value text
    bool iconList = false; // icons are drawn before the texts
    int rowHeight = 16;    // height of one list row
};

// The rows a value list shows before it needs a scroll bar: all of up to 18 entries, else 16.
// Every value list is this high, opened under an inspector row or at a point of a dialog.
[[nodiscard]] int ValuePopupRows(int entries);
[[nodiscard]] TPopupPlacement PlaceValuePopup(const TPopupRequest& request);

// The box in the client area of its parent, where the value list is placed.
struct TPopupArea {
    int boxLeft = 0;
    int boxTop = 0;
    int parentHeight = 0; // client height of the box's parent
};

// Display flags for the rows (TDisplayFlag): erroneous read-only and hidden items are surfaced
// only while no item the user can fix is in error.
[[nodiscard]] unsigned ComputeDisplayFlags(const TInspList& list, bool showHiddenItems);

// Keys the box tells apart; everything else is the list box's own business.
enum class TBoxKey : std::uint8_t {
    Enter,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Delete,
    Escape,
    Other,
};

struct TKeyMods {
    bool alt = false;
    bool shift = false;
    bool ctrl = false;
};

// What a key does while the box itself has the focus.
constexpr int KeyPassOn = -1;  // the list box's own handling (selection moves)
constexpr int KeySwallow = -2; // nothing at all
[[nodiscard]] int BoxKeyAction(TBoxKey key, TKeyMods mods);

// Inspector image indices the box chooses itself.
struct TInspImage {
    static constexpr int Editable = 16; // "INSP_EDITABLE"
    static constexpr int ReadOnly = 15; // "INSP_READ"
    static constexpr int Ok = 17;       // "INSP_OK"
    static constexpr int Error = 20;    // "INSP_ERROR"
};

// The shared state of every inspector box (one per program).
struct TInspectorShared {
    bool errorSignFirst = true;
    int stateSignMode = 0; // 1 while the inspector window edits a template
    int defaultStateSign = TInspImage::Ok;
};
TInspectorShared& InspectorShared();

// Which colour a text of a row is drawn in; the widget maps them to the user colours.
enum class TRowColour : std::uint8_t {
    WindowText, // the system window-text colour
    Disabled,   // "Inspector - Disabled text"
    Error,      // "Inspector - Error text"
    Edit,       // "Inspector - Edit text"
    Item,       // the item's own TextColor
};

class IInspectorBoxView {
public:
    virtual ~IInspectorBoxView();
    virtual void RepaintAll() = 0;
    virtual void RepaintRow(int row) = 0;
    virtual void ShowEditor(const TBoxRect& rect, const std::string& text, bool selectAll,
                            bool errorColour) = 0;
    virtual void HideEditor() = 0;
    // Shows the value list and waits for the choice; -1 when closed without one.
    virtual int RunValuePopup(const TPopupPlacement& placement,
                              const std::vector<std::string>& values,
                              const std::vector<std::string>* hints,
                              const std::vector<std::uint16_t>* icons, int current) = 0;
    virtual bool RunDateEditor(double& date, int x, int y, double minDate, double maxDate) = 0;
    // The screen position of a point of the box.
    [[nodiscard]] virtual std::pair<int, int> MapToScreen(int x, int y) const = 0;
    // Asks an open value list to close without a choice (the shown list goes away).
    virtual void CloseValuePopup() {}
    // Whether the window that holds the box is the active one.
    [[nodiscard]] virtual bool FormHasFocus() const = 0;
    // Pixel width of a value text in the list's font.
    [[nodiscard]] virtual int TextWidth(std::string_view text) const = 0;
    // Height of one row of the value list as the list draws it, with or without icons.
    [[nodiscard]] virtual int PopupRowHeight(bool icons) const = 0;
    // Whether value lists can draw icons (the program gave its images).
    [[nodiscard]] virtual bool PopupIconsAvailable() const = 0;
    // The box's place in its parent; a box without a parent is its own area.
    [[nodiscard]] virtual TPopupArea PopupArea() const = 0;
    // Whether the screen lets the editor open now: the application is not ending, the box's
    // window is the active one with no modal window above it, the box and every parent are
    // visible and enabled, and the box or its editor has the focus.
    [[nodiscard]] virtual bool EditorMayOpen() const = 0;
    // Calls RunEditorRequest of the model later, from the event loop (never inside a paint).
    virtual void PostEditorRequest() = 0;
};

struct TInspectorBoxEvents {
    std::function<void(TInspItem&)> onChange;
    std::function<void(TInspItem&)> onValueChange;
    std::function<void(TInspItem&)> onStatusClick;
    std::function<void(TInspItem&)> onThirdColClick;
    // The user picked another row (mouse, right button, focus entering): the new selection.
    std::function<void(TInspItem&)> onClick;
};

class TInspectorBoxModel final : public IInspectorBox {
public:
    explicit TInspectorBoxModel(IInspectorBoxView& view, int width = 200, int height = 160);
    ~TInspectorBoxModel() override;
    TInspectorBoxModel(const TInspectorBoxModel&) = delete;
    TInspectorBoxModel& operator=(const TInspectorBoxModel&) = delete;

    // IInspectorBox.
    void InvalidateItem(const TInspItem& item) override;
    [[nodiscard]] int RowIndexOf(const TInspItem& item) const override;
    void RebuildRows() override;
    // Commits the edit before the rows are built again, so a typed value survives its row
    // going away (another display level), and reopens the editor afterwards.
    void Rebuild();
    void Repaint() override;
    void ClearRows() override;
    [[nodiscard]] TInspList* ShownList() const override { return m_list; }
    void ForgetList(const TInspList& list) override;
    [[nodiscard]] int ShowValuePopup(int row, const std::vector<std::uint16_t>& icons,
                                     bool iconPopup, const std::vector<std::string>* hints,
                                     const std::vector<std::string>& values, int current) override;
    [[nodiscard]] bool ExecuteDateEditor(double& date, int x, int y, double minDate,
                                         double maxDate) override;
    [[nodiscard]] std::pair<int, int> ScreenPoint(int x, int y) const override {
        return m_view.MapToScreen(x, y);
    }
    [[nodiscard]] bool KeepGroupSigns() const override { return m_keepGroupSigns; }
    void EditItemName(TInspItem& item, std::function<void(std::string_view)> commit) override;

    // The list shown; the box does not own it.
    void SetList(TInspList* list);
    // The same for a list the box frees when it shows another one.
    void SetOwnedList(std::unique_ptr<TInspList> list);

    // Rows.
    [[nodiscard]] int RowCount() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] TInspItem* ItemAtRow(int row) const;
    [[nodiscard]] int LevelOfRow(int row) const;
    [[nodiscard]] unsigned DisplayFlags() const { return m_displayFlags; }
    [[nodiscard]] int TopRow() const { return m_topRow; }
    void SetTopRow(int row);
    [[nodiscard]] int SelectedRow() const { return m_selected; }
    [[nodiscard]] TInspItem* GetSelectedItem() const { return ItemAtRow(m_selected); }
    void SelectRow(int row);
    // Commits the edit, selects the row, scrolls it into view and opens its editor: what the
    // arrow and page keys do.
    void MoveSelectionTo(int row);
    void SelectItem(TInspItem* item);

    // Geometry and properties.
    void Resize(int width, int height);
    [[nodiscard]] int Width() const { return m_width; }
    [[nodiscard]] int ItemHeight() const { return m_itemHeight; }
    [[nodiscard]] int Column1End() const { return m_column1End; }
    [[nodiscard]] int Column2End() const { return m_column2End; }
    void SetColumn1End(int value);
    void SetColumn2End(int value);
    [[nodiscard]] int StateColumnWidth() const { return m_stateColumnWidth; }
    void SetStateButton(bool on);
    [[nodiscard]] bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    void SetShowHiddenItems(bool on);
    void SetKeepGroupSigns(bool on) { m_keepGroupSigns = on; }
    // The third column shows each row's item level (a template's level editing) in place of its
    // error text.
    void SetThirdColumnLevels(bool on) { m_thirdColumnLevels = on; }
    void SetStatusClickMode(bool on) { m_statusClickMode = on; }
    // Capturing the mouse while a button is down; without it no column is dragged.
    [[nodiscard]] bool CaptureMouse() const { return m_captureMouse; }
    void SetCaptureMouse(bool on) { m_captureMouse = on; }
    void SetEvents(TInspectorBoxEvents events) { m_events = std::move(events); }

    // Row drawing facts.
    [[nodiscard]] bool RowEditable(int row) const;
    // The image of the status column, -1 for none (also without a status column).
    [[nodiscard]] int StatusImage(int row) const;
    // Name with the "+" or " -" prefix the rows carry without a status column.
    [[nodiscard]] std::string RowName(int row) const;
    [[nodiscard]] TBoxRect RowRect(int row) const;
    [[nodiscard]] TBoxRect ValueCell(int row) const;
    // Image bits 0..5 of a shown button, -1 when the button is not shown.
    [[nodiscard]] int Button1Image(int row) const;
    [[nodiscard]] int Button2Image(int row) const;
    [[nodiscard]] bool Button1Pressed(int row) const;
    [[nodiscard]] bool Button2Pressed(int row) const;
    [[nodiscard]] TBoxRect Button1Rect(int row) const;
    [[nodiscard]] TBoxRect Button2Rect(int row) const;
    // Hint of the row under the mouse (with "<HTML>" in front for HTML); the box's own hint off
    // the rows.
    [[nodiscard]] std::string HintAt(int x, int y) const;
    [[nodiscard]] TRowColour NameColour(int row) const;
    [[nodiscard]] TRowColour ValueColour(int row) const;
    [[nodiscard]] TRowColour MessageColour(int row) const;
    // The text of the row's third column: its item's error text, or its level while levels show.
    [[nodiscard]] std::string ThirdColumnText(int row) const;
    // True when a row at the given level follows the row before the next shallower one: the
    // tree line of that level runs on down past the row.
    [[nodiscard]] bool HasLaterSibling(int row, int level) const;
    void SetHint(std::string_view hint) { m_hint = hint; }

    // Gestures.
    void DoAction(int code, int x, int y);
    bool DoItemAction(TInspItem& item, int code, bool readOnly, int x, int y);
    // Keys while the box has the focus; false when the list box should handle the key.
    bool KeyDown(TBoxKey key, TKeyMods mods);
    void MouseDown(int x, int y);
    // A row the user picks: unless it is selected already, the edit is committed, the row is
    // selected, its editor opens and OnClick fires.
    void PickRow(int row);
    // The focus entered the box: without a selection (and no button down) the first of several
    // rows is selected and OnClick fires; then the editor opens when asked.
    void FocusEntered(bool openEditor);
    void MouseUp();
    void DoubleClick(int x, int y);
    // Moves with the left button down drag a column end (0 when none is dragged).
    void MouseMove(int x, int y);
    [[nodiscard]] int ColumnDrag() const { return m_columnDrag; }
    void WheelSteps(int steps);
    [[nodiscard]] int RowAtY(int y) const;
    [[nodiscard]] bool IsMouseDown() const { return m_mouseDown; }
    [[nodiscard]] bool InAction() const { return m_inAction; }

    // In-place editor.
    // Whether the editor should open now on the item (the selected one for nullptr): the screen
    // lets it (EditorMayOpen), the box is not read-only, no mouse button is down, no column or
    // value list is being used, and the item is missing, is not the edited one, or is an
    // editable line whose editor is hidden.
    [[nodiscard]] bool NeedsEditor(const TInspItem* item) const;
    // After a paint of the selected row (and after each row rebuild) the editor is asked for,
    // once until the request ran, when it is needed; a selection the program makes is thus
    // followed by the editor.
    void SelectedRowPainted();
    // The posted request: when the editor is still needed, a text typed for another row is
    // committed to it, and the editor opens on the selected item with its text selected.
    void RunEditorRequest();
    bool OpenEditor(bool selectAll);
    void ApplyEdit();
    void HideEditor();
    [[nodiscard]] bool EditorVisible() const { return m_editorVisible; }
    [[nodiscard]] const std::string& EditorText() const { return m_editorText; }
    [[nodiscard]] bool EditorModified() const { return m_editorModified; }
    [[nodiscard]] TInspItem* EditedItem() const { return m_editedItem; }
    [[nodiscard]] bool RenameMode() const { return static_cast<bool>(m_renameCommit); }
    // Where the editor of a row sits: over the name while renaming, else over the value.
    [[nodiscard]] TBoxRect EditorCell(int row) const;
    // The widget's editor text changed by the user.
    void EditorTextEdited(std::string_view text);
    // A typed character (its UTF-8 bytes) at the selection, offered to the edited item's key
    // filter by its first byte; false when refused (the box beeped). A single byte goes in as
    // the item leaves it (it may change its case); a longer character goes in whole.
    bool EditorChar(std::string_view typed, int selStart, int selLength);
    // Keys while the editor has the focus; true when handled here.
    bool EditorKeyDown(TBoxKey key, TKeyMods mods);

    // List elements.
    [[nodiscard]] bool CanDeleteListElement(const TInspItem* item) const;
    void DeleteListElement(TInspItem* item);

private:
    void Fire(const std::function<void(TInspItem&)>& handler, TInspItem& item) const;
    void FireClick() const;
    void DetachList();
    [[nodiscard]] int VisibleRows() const;
    [[nodiscard]] bool ButtonShown(const TInspItem& item, int index, bool second, int row) const;

    IInspectorBoxView& m_view;
    TInspectorBoxEvents m_events;
    TInspList* m_list = nullptr;
    std::unique_ptr<TInspList> m_ownedList;
    std::vector<TInspItem*> m_rows;
    std::vector<int> m_levels;
    unsigned m_displayFlags = 3;
    int m_topRow = 0;
    int m_selected = -1;
    int m_width;
    int m_height;
    int m_itemHeight = 16;
    int m_column1End;
    int m_column2End = 0;
    int m_stateColumnWidth = 0;
    bool m_readOnly = false;
    bool m_showHiddenItems = false;
    bool m_keepGroupSigns = false;
    bool m_thirdColumnLevels = false;
    bool m_statusClickMode = false;
    bool m_captureMouse = true;
    bool m_rebuilding = false;
    bool m_inAction = false;
    bool m_mouseDown = false;
    int m_columnDrag = 0;
    bool m_popupOpen = false;
    const TInspItem* m_pressedButton1 = nullptr;
    const TInspItem* m_pressedButton2 = nullptr;
    std::string m_hint;
    // Editor.
    TInspItem* m_editedItem = nullptr;
    bool m_editorVisible = false;
    bool m_editorModified = false;
    std::string m_editorText;
    std::function<void(std::string_view)> m_renameCommit;
    // An editor request is posted and has not run yet.
    bool m_editorRequested = false;
};

} // namespace ds
