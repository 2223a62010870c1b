#pragma once
// TInspectorBox: the inspector control. It paints the rows its presenter (TInspectorBoxModel)
// lays out, hosts the in-place editor, and forwards every key, click and wheel step to the
// presenter; the value list and the calendar open from here when an item asks for them.
// Windows that hold a control make it with CreateInspectorBox and talk to the items' side through
// Box() and to the presenter through Model().

#include "items/inspector_box_model.h"

#include "foundation/user_colors.h"

#include <QLineEdit>
#include <QWidget>

#include <memory>
#include <utility>

class QPaintDevice;
class QPainter;
class QScrollBar;

namespace ds {

class TInspectorBox;

// The single-line editor over the selected row's value.
class TInspectorEdit final : public QLineEdit {
    Q_OBJECT

public:
    explicit TInspectorEdit(TInspectorBox& box);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Offers typed text to the edited item one character at a time.
    void OfferTyped(const QString& typed);
    void OfferCharacter(const QString& character);

    TInspectorBox& m_box;
};

class TInspectorBox final : public QWidget, private IInspectorBoxView, private IUserColorListener {
    Q_OBJECT

public:
    explicit TInspectorBox(QWidget* parent = nullptr);
    ~TInspectorBox() override;
    TInspectorBox(const TInspectorBox&) = delete;
    TInspectorBox& operator=(const TInspectorBox&) = delete;

    [[nodiscard]] TInspectorBoxModel& Model() { return *m_model; }
    // What the items see of the control.
    [[nodiscard]] IInspectorBox& Box() { return *m_model; }
    [[nodiscard]] TInspectorEdit* Editor() const { return m_editor; }
    [[nodiscard]] QScrollBar* ScrollBar() const { return m_scroll; }
    // Left edge of the rows' area: the rows end where the scroll bar begins.
    [[nodiscard]] int RowsWidth() const;
    // The centre of a row's value cell, name cell or status cell (for tests and hints).
    [[nodiscard]] QPoint ValuePoint(int row) const;
    [[nodiscard]] QPoint NamePoint(int row) const;

    [[nodiscard]] QSize sizeHint() const override { return {260, 240}; }

    // A right click selects the row under the mouse before the context menu.
    void SetRightButtonSelect(bool on) { m_rightButtonSelect = on; }

    // Draws the rows from the top row down to the bottom of the control onto a device (a picture
    // of the rows, a print), each as an unselected row; the editor is not drawn.
    void PaintToDC(QPaintDevice& device);

    // The Edit menu's commands on the in-place editor's text.
    [[nodiscard]] bool CanCopy() const;
    [[nodiscard]] bool CanPaste() const;
    void CopyToClipboard();
    void CutToClipboard();
    void ClearSelection();
    void PasteFromClipboard();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class TInspectorEdit;

    // IInspectorBoxView.
    void RepaintAll() override;
    void RepaintRow(int row) override;
    void ShowEditor(const TBoxRect& rect, const std::string& text, bool selectAll,
                    bool errorColour) override;
    void HideEditor() override;
    int RunValuePopup(const TPopupPlacement& placement, const std::vector<std::string>& values,
                      const std::vector<std::string>* hints,
                      const std::vector<std::uint16_t>* icons, int current) override;
    bool RunDateEditor(double& date, int x, int y, double minDate, double maxDate) override;
    [[nodiscard]] std::pair<int, int> MapToScreen(int x, int y) const override;
    [[nodiscard]] bool FormHasFocus() const override;
    void CloseValuePopup() override;
    [[nodiscard]] int TextWidth(std::string_view text) const override;
    [[nodiscard]] int PopupRowHeight(bool icons) const override;
    [[nodiscard]] bool PopupIconsAvailable() const override;
    [[nodiscard]] TPopupArea PopupArea() const override;
    [[nodiscard]] bool EditorMayOpen() const override;
    void PostEditorRequest() override;

    // IUserColorListener.
    void UserColorsChanged() override;

    void PaintRow(QPainter& painter, int row, bool selected);
    // The hint at a point as the tool tip shows it (rich text for "<HTML>" hints).
    [[nodiscard]] QString HintText(const QPoint& at) const;
    void SyncScrollBar();
    void EditorLostFocus();
    // The focus went out of the box and its editor: whoever took it (a window an action opened)
    // also takes the button's release, so mouse tracking ends here.
    void FocusLeftTheBox();

    TInspectorEdit* m_editor;
    QScrollBar* m_scroll;
    std::unique_ptr<TInspectorBoxModel> m_model;
    TUserColorListenerScope m_colorScope;
    bool m_rightButtonSelect = false;
    bool m_closing = false;
    bool m_syncing = false;
    bool m_committing = false;
};

// The maker the inspector windows use: a control owned by parent.
[[nodiscard]] TInspectorBox* CreateInspectorBox(QWidget* parent);

} // namespace ds
