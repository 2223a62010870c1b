/*
 * Draws a list of item rows and turns mouse, key, focus and scroll events into calls on a
 * TInspectorBoxModel, which calls back through the view methods to repaint, place the editor or
 * run popups. A single line edit serves all rows and is laid over the cell being edited; typed
 * characters are offered to the model before they appear in it. The flags m_committing, m_syncing
 * and m_closing keep focus changes, scroll bar updates and destruction from re-entering the model.
 */
#include "items/ui/inspector_box.h"

#include "items/ui/date_editor_dlg.h"
#include "items/ui/inspector_images.h"
#include "items/ui/value_popup.h"

#include "items/insp_item.h"
#include "items/inspector_colors.h"
#include "items/item_level.h"

#include "foundation/ks_sts.h"
#include "foundation/ui/color_dlg.h"
#include "foundation/ui/qt_text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace ds {

namespace {

// Row counts and page sizes are computed from this height, while row positions come from the
// model's RowRect, so the two have to agree.
constexpr int RowHeight = 16;

// For Other, both key handlers skip the model's key method and go straight to their own handling.
TBoxKey MapKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TBoxKey::Enter;
    case Qt::Key_Left:
        return TBoxKey::Left;
    case Qt::Key_Right:
        return TBoxKey::Right;
    case Qt::Key_Up:
        return TBoxKey::Up;
    case Qt::Key_Down:
        return TBoxKey::Down;
    case Qt::Key_Home:
        return TBoxKey::Home;
    case Qt::Key_End:
        return TBoxKey::End;
    case Qt::Key_PageUp:
        return TBoxKey::PageUp;
    case Qt::Key_PageDown:
        return TBoxKey::PageDown;
    case Qt::Key_Delete:
        return TBoxKey::Delete;
    case Qt::Key_Escape:
        return TBoxKey::Escape;
    default:
        return TBoxKey::Other;
    }
}

TKeyMods MapMods(Qt::KeyboardModifiers modifiers) {
    return {(modifiers & Qt::AltModifier) != 0, (modifiers & Qt::ShiftModifier) != 0,
            (modifiers & Qt::ControlModifier) != 0};
}

// right and bottom of a TBoxRect are exclusive, whereas QRect takes a width and a height. Left 10
// and right 60 become a width of 50, and QRect::right() then returns 59.
QRect ToRect(const TBoxRect& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The model's byte offsets of a position in the editor's text.
int ByteOffset(const QString& text, int position) {
    // A QString position counts UTF-16 units and the model counts UTF-8 bytes: in "éa", position 1
    // is byte 2.
    return static_cast<int>(text.left(position).toUtf8().size());
}

// Text the user typed, as opposed to the control characters of Backspace, Tab, Enter, Escape
// and Delete, which keep the line's own handling.
bool IsTypedText(const QString& text) {
    // Empty text, as from a modifier key pressed alone, does not count as typed, and one control
    // character anywhere rules out the whole string.
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 32 || c.unicode() == 127 || c.category() == QChar::Other_Control;
    });
}

} // namespace

// --- editor ----------------------------------------------------------------------------------

TInspectorEdit::TInspectorEdit(TInspectorBox& box) : QLineEdit(&box), m_box(box) {
    setObjectName(QStringLiteral("InspectorEdit"));
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);
    // Without this the child would appear together with the box when that is first shown.
    hide();
    // Covers changes the line makes itself, such as Backspace. The setText in OfferCharacter does
    // not emit textEdited, so the model does not hear of an accepted character a second time.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_box.Model().EditorTextEdited(FromQString(text)); });
}

void TInspectorEdit::keyPressEvent(QKeyEvent* event) {
    TInspectorBoxModel& model = m_box.Model();
    const TBoxKey key = MapKey(event->key());
    // The model is asked first. When it takes the key, the event stays accepted and does not
    // travel on to the box, which would otherwise handle the same key again.
    if (key != TBoxKey::Other && model.EditorKeyDown(key, MapMods(event->modifiers()))) {
        return;
    }
    // Shortcuts (Ctrl, Alt) keep the line's own handling: paste takes its own path.
    const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (plain && IsTypedText(event->text())) {
        OfferTyped(event->text());
        return;
    }
    QLineEdit::keyPressEvent(event);
    if (key == TBoxKey::Up || key == TBoxKey::Down || key == TBoxKey::PageUp ||
        key == TBoxKey::PageDown) {
        // With Shift or Ctrl these keys stay with the line: the box would move the selection.
        event->accept();
    }
}

void TInspectorEdit::inputMethodEvent(QInputMethodEvent* event) {
    // A character composed by the input method (a dead key, a compose sequence) is typed as
    // well: the item's filter decides on it like on any other.
    const QString committed = event->commitString();
    // Text that replaces existing characters, and steps of a composition that commit nothing yet,
    // stay with the line.
    if (event->replacementLength() != 0 || !IsTypedText(committed)) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // This copy carries the composition display without the commit string: the line updates its
    // preedit text but inserts nothing, and the committed text goes through the model below.
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&composing);
    OfferTyped(committed);
}

void TInspectorEdit::OfferTyped(const QString& typed) {
    for (qsizetype at = 0; at < typed.size();) {
        // A character beyond the basic plane takes two UTF-16 units. Both halves are offered
        // together, since half a pair cannot be turned into valid UTF-8.
        const qsizetype length = typed.at(at).isHighSurrogate() && at + 1 < typed.size() ? 2 : 1;
        OfferCharacter(typed.mid(at, length));
        at += length;
    }
}

void TInspectorEdit::OfferCharacter(const QString& character) {
    TInspectorBoxModel& model = m_box.Model();
    const QString before = text();
    // A typed character replaces the selection, so the model gets the range to replace in bytes.
    // With "ñ" selected in "añb", start and length are 1 and 1, which become byte 1 and 2 bytes.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    const int byteStart = ByteOffset(before, start);
    const int byteLength = ByteOffset(before, start + length) - byteStart;
    // On refusal the line is left as it was, selection included.
    if (!model.EditorChar(FromQString(character), byteStart, byteLength)) {
        QApplication::beep();
        return;
    }
    // The new text is taken from the model rather than inserted by the line. setText moves the
    // cursor to the end, so it is put back behind the new character afterwards.
    setText(ToQString(model.EditorText()));
    setCursorPosition(start + static_cast<int>(character.size()));
}

void TInspectorEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    m_box.FocusLeftTheBox();
    const Qt::FocusReason reason = event->reason();
    // Switching to another window or opening a popup leaves the edit open; other focus losses
    // commit it. The check for a held mouse button above is made in either case.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        m_box.EditorLostFocus();
    }
}

// --- box -------------------------------------------------------------------------------------

TInspectorBox::TInspectorBox(QWidget* parent)
    : QWidget(parent), m_editor(new TInspectorEdit(*this)),
      m_scroll(new QScrollBar(Qt::Vertical, this)),
      m_model(
          std::make_unique<TInspectorBoxModel>(static_cast<IInspectorBoxView&>(*this), 260, 240)),
      m_colorScope(*this) {
    setObjectName(QStringLiteral("InspectorBox"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // With this attribute Qt does not clear the background, so paintEvent has to fill the whole
    // area it is asked to repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    (void)InspectorColors(); // registers the colours with the program's registry
    // A missing picture is told now, not from inside a paint.
    PrepareInspectorImages();
    m_scroll->hide();
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        // SyncScrollBar sets the value too. Without this test, a scroll started by the model would
        // commit the edit and close the editor.
        if (m_syncing) {
            return;
        }
        // Scrolling commits and hides the editor.
        m_model->ApplyEdit();
        m_model->HideEditor();
        m_model->SetTopRow(value);
    });
    resize(sizeHint());
}

TInspectorBox::~TInspectorBox() {
    ds::CloseValuePopup();
    // The editor goes first: its focus loss must not reach a presenter that is going.
    m_closing = true;
    // Left to QWidget, the child would be deleted after this class's members, and so after the
    // model its handlers use. Deleting it here and resetting the model next fixes that order.
    delete m_editor;
    m_editor = nullptr;
    m_model.reset();
}

TInspectorBox* CreateInspectorBox(QWidget* parent) {
    return new TInspectorBox(parent);
}

int TInspectorBox::RowsWidth() const {
    // isHidden, not isVisible: the rows are laid out before the box is first shown.
    return m_scroll->isHidden() ? width() : width() - m_scroll->sizeHint().width();
}

QPoint TInspectorBox::ValuePoint(int row) const {
    const TBoxRect cell = m_model->ValueCell(row);
    return {cell.left + 10, (cell.top + cell.bottom) / 2};
}

QPoint TInspectorBox::NamePoint(int row) const {
    const TBoxRect r = m_model->RowRect(row);
    // The 10 pixels per level match the indent PaintRow uses. At level 2 with a state column of
    // 16, the point lies at 20 + 16 + 6 = 42.
    const int left = 10 * m_model->LevelOfRow(row) + m_model->StateColumnWidth() + 6;
    return {left, (r.top + r.bottom) / 2};
}

bool TInspectorBox::CanCopy() const {
    return m_editor->isVisible() && m_editor->hasSelectedText();
}

bool TInspectorBox::CanPaste() const {
    // Having the editor open is not enough for a paste: it must also have the focus, whereas
    // copying needs a selection.
    return m_editor->isVisible() && m_editor->hasFocus();
}

void TInspectorBox::CopyToClipboard() {
    if (CanCopy()) {
        m_editor->copy();
    }
}

// Does nothing unless the open editor has a selection. The model is given the line's whole text
// after the cut, not the part removed.
void TInspectorBox::CutToClipboard() {
    if (CanCopy()) {
        m_editor->cut();
        m_model->EditorTextEdited(FromQString(m_editor->text()));
    }
}

void TInspectorBox::ClearSelection() {
    if (CanCopy()) {
        m_editor->del();
        m_model->EditorTextEdited(FromQString(m_editor->text()));
    }
}

// Pasted text reaches the model as the complete new line, not character by character through
// EditorChar as typed text does.
void TInspectorBox::PasteFromClipboard() {
    if (CanPaste()) {
        m_editor->paste();
        m_model->EditorTextEdited(FromQString(m_editor->text()));
    }
}

void TInspectorBox::UserColorsChanged() {
    // PaintRow looks up its colours on each paint, so a repaint is enough for the rows to show the
    // new ones.
    update();
}

// --- view ------------------------------------------------------------------------------------

void TInspectorBox::RepaintAll() {
    // Comes first because showing or hiding the bar changes the width of the rows, and the cell
    // rectangles used below have to reflect that.
    SyncScrollBar();
    if (m_editor->isVisible() && m_model->EditorVisible() && !m_model->RenameMode()) {
        // The editor follows its row when the rows scroll.
        const int row = m_model->EditedItem() != nullptr
                            ? m_model->RowIndexOf(*m_model->EditedItem())
                            : m_model->SelectedRow();
        if (row >= 0) {
            TBoxRect cell = m_model->ValueCell(row);
            // The editor must not cover the row's buttons, so the cell ends at the leftmost valid
            // one: a right edge of 300 with a button starting at 284 becomes 284.
            for (const TBoxRect& button : {m_model->Button1Rect(row), m_model->Button2Rect(row)}) {
                if (button.IsValid()) {
                    cell.right = std::min(cell.right, button.left);
                }
            }
            m_editor->setGeometry(ToRect(cell).adjusted(0, 0, 0, -1));
        }
    }
    update();
}

void TInspectorBox::RepaintRow(int row) {
    update(ToRect(m_model->RowRect(row)));
}

void TInspectorBox::ShowEditor(const TBoxRect& rect, const std::string& text, bool selectAll,
                               bool errorColour) {
    TBoxRect place = rect;
    // In rename mode the rectangle is used as given; otherwise it is cut back at the buttons, as
    // in RepaintAll.
    if (!m_model->RenameMode()) {
        const int row = m_model->SelectedRow();
        for (const TBoxRect& button : {m_model->Button1Rect(row), m_model->Button2Rect(row)}) {
            if (button.IsValid()) {
                place.right = std::min(place.right, button.left);
            }
        }
    }
    m_editor->setGeometry(ToRect(place).adjusted(0, 0, 0, -1));
    QPalette colours = m_editor->palette();
    const auto& look = InspectorColors();
    colours.setColor(QPalette::Text,
                     ColorOfValue(errorColour ? look.errorText : look.editText, palette()));
    colours.setColor(QPalette::Base, palette().color(QPalette::Base));
    m_editor->setPalette(colours);
    const QString shown = ToQString(text);
    // Rewriting an equal text in an open editor would move the cursor to the end and drop the
    // line's undo history.
    if (!m_editor->isVisible() || m_editor->text() != shown) {
        m_editor->setText(shown);
    }
    if (selectAll) {
        m_editor->selectAll();
    }
    if (!m_model->RenameMode() && m_model->EditedItem() != nullptr) {
        bool html = true;
        const std::string hint = m_model->EditedItem()->getFullHint(html);
        // "<HTML>" hands the hint to the program's hint window, which reads its colours.
        m_editor->setToolTip(html ? QStringLiteral("<HTML>") + ToQString(hint) : ToQString(hint));
    } else {
        m_editor->setToolTip({});
    }
    m_editor->show();
    if (isVisible() && isEnabled()) {
        m_editor->setFocus(Qt::OtherFocusReason);
    }
}

void TInspectorBox::HideEditor() {
    // Has to be read before hide(), which takes the focus away. While the box takes the focus
    // back, m_committing makes focusInEvent return early, so the model does not see this as the
    // user entering the box.
    const bool hadFocus = m_editor->hasFocus();
    m_editor->hide();
    if (hadFocus && isVisible()) {
        m_committing = true;
        setFocus(Qt::OtherFocusReason);
        m_committing = false;
    }
}

int TInspectorBox::RunValuePopup(const TPopupPlacement& placement,
                                 const std::vector<std::string>& values,
                                 const std::vector<std::string>* hints,
                                 const std::vector<std::uint16_t>* icons, int current) {
    // The placement is in the parent's client coordinates (the box's own without a parent).
    const QWidget* const area = parentWidget() != nullptr ? parentWidget() : this;
    const QPoint topLeft = area->mapToGlobal(QPoint(placement.left, placement.top));
    // The minimum of 20 by 4 keeps the rectangle usable for a very small cell: a placement from
    // 100 to 110 still gives a width of 20.
    const QRect rect(topLeft, QSize(std::max(placement.right - placement.left, 20),
                                    std::max(placement.bottom - placement.top, 4)));
    const int chosen = ds::RunValuePopup(rect, values, hints, icons, current, font());
    // A button released over the list ends the box's mouse tracking afterwards.
    QTimer::singleShot(0, this, [this] {
        if (m_model && m_model->IsMouseDown() &&
            (QGuiApplication::mouseButtons() & Qt::LeftButton) == 0) {
            m_model->MouseUp();
        }
    });
    return chosen;
}

bool TInspectorBox::RunDateEditor(double& date, int x, int y, double minDate, double maxDate) {
    QPoint at;
    // A negative x or y stands for no given position; the dialog is then placed at the bottom edge
    // of the selected row's value cell, 20 pixels in from its left.
    if (x >= 0 && y >= 0) {
        at = mapToGlobal(QPoint(x, y));
    } else {
        const TBoxRect cell = m_model->ValueCell(m_model->SelectedRow());
        at = mapToGlobal(QPoint(cell.left + 20, cell.bottom));
    }
    return ExecuteDateEditor(date, at.x(), at.y(), minDate, maxDate, this);
}

std::pair<int, int> TInspectorBox::MapToScreen(int x, int y) const {
    const QPoint at = mapToGlobal(QPoint(x, y));
    return {at.x(), at.y()};
}

bool TInspectorBox::FormHasFocus() const {
    // Asks about the window, not the box: the result is also true while another control in the
    // same window has the focus.
    return isActiveWindow();
}

void TInspectorBox::CloseValuePopup() {
    // The ds:: prefix is needed: without it the method would call itself without end.
    ds::CloseValuePopup();
}

int TInspectorBox::TextWidth(std::string_view text) const {
    return QFontMetrics(font()).horizontalAdvance(ToQString(text));
}

int TInspectorBox::PopupRowHeight(bool icons) const {
    return ValuePopupRowHeight(font(), icons);
}

bool TInspectorBox::PopupIconsAvailable() const {
    return HasPopupIcons();
}

TPopupArea TInspectorBox::PopupArea() const {
    // The origin has to be the one RunValuePopup maps from: the parent if there is one, else the
    // box. A box at (8, 40) in a parent 600 high gives 8, 40 and 600.
    if (parentWidget() == nullptr) {
        return {0, 0, height()};
    }
    return {x(), y(), parentWidget()->height()};
}

bool TInspectorBox::EditorMayOpen() const {
    if (m_closing || QCoreApplication::closingDown() || !isVisible() || !isEnabled()) {
        return false;
    }
    const QWidget* const top = window();
    const QWidget* const modal = QApplication::activeModalWidget();
    // A modal dialog elsewhere forbids opening, but a box that itself sits in the active modal
    // dialog may still edit.
    if (!top->isActiveWindow() || (modal != nullptr && modal != top)) {
        return false;
    }
    // Opening moves the focus into the editor, so the box or the editor must already have it;
    // otherwise it would be pulled away from another control.
    return hasFocus() || m_editor->hasFocus();
}

void TInspectorBox::PostEditorRequest() {
    // Queued: the request may open the editor, which must not happen inside a paint.
    QTimer::singleShot(0, this, [this] {
        if (m_model) {
            m_model->RunEditorRequest();
        }
    });
}

// --- drawing ---------------------------------------------------------------------------------

void TInspectorBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const auto& look = InspectorColors();
    painter.fillRect(event->rect(), ColorOfValue(look.background, palette()));
    const int first = m_model->TopRow();
    // The extra row covers one cut off at the bottom edge: a height of 250 holds 15 whole rows and
    // part of a 16th.
    const int visible = height() / RowHeight + 1;
    bool selectedPainted = false;
    for (int row = first; row < std::min(m_model->RowCount(), first + visible); ++row) {
        if (event->rect().intersects(ToRect(m_model->RowRect(row)))) {
            const bool selected = row == m_model->SelectedRow();
            PaintRow(painter, row, selected);
            selectedPainted = selectedPainted || selected;
        }
    }
    // Reported once, after the loop, and only if the selected row lay in the repainted area.
    if (selectedPainted) {
        m_model->SelectedRowPainted();
    }
}

// Draws the rows from the top one down to the box's height, without the selection look.
// SelectedRowPainted is not called, so drawing to another device does not tell the model that its
// selected row was shown.
void TInspectorBox::PaintToDC(QPaintDevice& device) {
    QPainter painter(&device);
    for (int row = m_model->TopRow(); row < m_model->RowCount(); ++row) {
        if (m_model->RowRect(row).top >= height()) {
            break;
        }
        PaintRow(painter, row, false);
    }
}

void TInspectorBox::PaintRow(QPainter& p, int row, bool selected) {
    const TInspItem* item = m_model->ItemAtRow(row);
    if (item == nullptr) {
        return;
    }
    const auto& look = InspectorColors();
    const QPalette& pal = palette();
    const auto colour = [&](TColorValue value) { return ColorOfValue(value, pal); };
    const auto rowColour = [&](TRowColour which) {
        switch (which) {
        case TRowColour::Disabled:
            return colour(look.disabledText);
        case TRowColour::Error:
            return colour(look.errorText);
        case TRowColour::Edit:
            return colour(look.editText);
        case TRowColour::Item:
            return colour(static_cast<TColorValue>(item->textColor()));
        case TRowColour::WindowText:
            break;
        }
        return pal.color(QPalette::WindowText);
    };
    const QColor dark = pal.color(QPalette::Dark);
    const QColor light = pal.color(QPalette::Light);
    const TBoxRect r = m_model->RowRect(row);
    const int left = 0;
    const int top = r.top;
    const int right = RowsWidth();
    const int bottom = r.bottom;
    const int level = m_model->LevelOfRow(row);
    const int indent = 10 * level;
    const int statusWidth = m_model->StateColumnWidth();
    const int column1 = m_model->Column1End();
    const int column2 = m_model->Column2End();

    p.fillRect(QRect(left, top, right - left, bottom - top),
               item->backColor() != DefaultItemColor
                   ? colour(static_cast<TColorValue>(item->backColor()))
                   : colour(look.background));
    const std::string name = m_model->RowName(row);
    int nameLeft = left + 1;
    // Without a first column end the name takes the whole row; with an end at 120 it stops at 119.
    const int nameRight = column1 < 1 ? right - 1 : column1 - 1;
    if (statusWidth > 0) {
        const QRect status(left + 1 + indent, top + 1, statusWidth - 1, bottom - top - 2);
        // The CPU mirror colour takes precedence over the one for a mirror note when an item has
        // both.
        if (item->isCpuMirror()) {
            p.fillRect(status, colour(look.mirroredItem));
        } else if (!item->getMirrorNote().empty()) {
            p.fillRect(status, colour(look.versionSpecificItem));
        }
        const int image = m_model->StatusImage(row);
        if (image >= 0) {
            p.drawPixmap(left + indent + 2, top + 2, InspectorImage(image));
        }
        p.setPen(dark);
        p.drawLine(left + 1 + indent, top, left + 1 + indent, bottom - 1);
        // Example: at level 1 with a state column of 16, the name starts at 26 and the line
        // closing the state column is drawn at 24.
        nameLeft = left + indent + statusWidth;
        p.drawLine(nameLeft - 2, top, nameLeft - 2, bottom - 1);
    } else {
        if (level > 0) {
            nameLeft = left + 1 + indent;
            p.setPen(dark);
            p.drawLine(nameLeft, top, nameLeft, bottom - 1);
        }
        if (name.rfind(" -", 0) == 0) {
            nameLeft -= 1;
        }
    }
    if (level > 0) {
        p.setPen(colour(look.treeLine));
        const int x = left + indent - 5;
        // The item's own branch runs on to the next row if a sibling follows, and otherwise stops
        // at the horizontal stub, forming a corner.
        p.drawLine(x, top, x, m_model->HasLaterSibling(row, level) ? bottom + 1 : top + 7);
        p.drawLine(x, top + 7, left + indent - 1, top + 7);
        // Outer levels need a line through this row while they still have a sibling further down.
        // For a row at level 3, its own line is at x = 25 and those of levels 2 and 1 at 15 and 5.
        for (int k = level - 1; k >= 1; --k) {
            if (m_model->HasLaterSibling(row, k)) {
                const int ax = left + 10 * k - 5;
                p.drawLine(ax, top - 1, ax, bottom + 1);
            }
        }
    }
    QFont bold = font();
    bold.setBold(item->isBold());
    QFont valueFont = font();
    valueFont.setBold(item->isBold() && item->getBoldItem());
    p.setFont(bold);
    p.setPen(rowColour(m_model->NameColour(row)));
    // A deep indent can push nameLeft beyond the column end, so the width is kept from going
    // negative.
    const QRect nameCell(nameLeft, top + 1, std::max(0, nameRight - nameLeft), bottom - top - 2);
    // The clip keeps a long name out of the next column; restore() lifts it again for the lines
    // and texts drawn later.
    p.save();
    p.setClipRect(nameCell);
    p.drawText(nameCell.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ToQString(name));
    p.restore();
    p.setFont(valueFont);
    if (column1 > 0) {
        const int valueRight = column2 > 0 ? column2 : right - 1;
        QRect cell(column1 + 2, top + 1, valueRight - column1 - 2, bottom - top - 1);
        if (selected && m_model->RowEditable(row) && item->getHasValue()) {
            p.fillRect(cell, pal.color(QPalette::Base));
        }
        // QRect::right() is inclusive, so textRight is one past the cell. Each button drawn pulls
        // it left: with a cell ending at 299 it starts at 300, a button at 284 lowers it to 284,
        // and the text cell then ends at 283. The buttons must therefore be drawn before the value
        // text.
        int textRight = cell.right() + 1;
        const int offset = (RowHeight - InspectorImageSize) / 2;
        const auto drawButton = [&](const TBoxRect& box, int image, bool pressed) {
            const QRect b = ToRect(box);
            textRight = std::min(textRight, b.left());
            p.fillRect(b, pal.color(QPalette::Button));
            // Swapping the light and black edges makes the button look sunken, and the image moves
            // one pixel down and right with it.
            p.setPen(pressed ? QColor(Qt::black) : light);
            p.drawLine(b.left(), b.top(), b.right(), b.top());
            p.drawLine(b.left(), b.top(), b.left(), b.bottom());
            p.setPen(pressed ? light : QColor(Qt::black));
            p.drawLine(b.left(), b.bottom(), b.right(), b.bottom());
            p.drawLine(b.right(), b.top(), b.right(), b.bottom());
            if (!pressed) {
                p.setPen(dark);
                p.drawLine(b.left() + 1, b.bottom() - 1, b.right() - 1, b.bottom() - 1);
                p.drawLine(b.right() - 1, b.top() + 1, b.right() - 1, b.bottom() - 1);
            }
            const int shift = pressed ? 1 : 0;
            p.drawPixmap(b.left() + offset + shift, top + 1 + offset + shift,
                         InspectorImage(image));
        };
        if (const int image = m_model->Button2Image(row); image >= 0) {
            drawButton(m_model->Button2Rect(row), image, m_model->Button2Pressed(row));
        }
        if (const int image = m_model->Button1Image(row); image >= 0) {
            drawButton(m_model->Button1Rect(row), image, m_model->Button1Pressed(row));
        }
        cell.setRight(textRight - 1);
        p.setPen(rowColour(m_model->ValueColour(row)));
        p.save();
        p.setClipRect(cell);
        p.drawText(cell.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   ToQString(item->getDisplayText()));
        p.restore();
    }
    if (column2 > 0) {
        const QRect message(column2 + 3, top + 1, right - 1 - column2 - 3, bottom - top - 2);
        p.setPen(rowColour(m_model->MessageColour(row)));
        p.save();
        p.setClipRect(message);
        p.drawText(message, Qt::AlignLeft | Qt::AlignVCenter,
                   ToQString(m_model->ThirdColumnText(row)));
        p.restore();
    }
    // Grid.
    int gridLeft = left;
    // The line under a row starts where the shallower of this row and the next begins, and the
    // last row counts as followed by level 0. With a state column, a level 2 row followed by level
    // 1 gets a line from 10, and one followed by level 2 or 3 from 20. The selected row's line
    // spans the full width.
    const int nextLevel = row + 1 < m_model->RowCount() ? m_model->LevelOfRow(row + 1) : 0;
    if (!selected && !(level == 0 && nextLevel <= 0)) {
        if (nextLevel < level) {
            gridLeft = left + 10 * nextLevel;
        } else {
            gridLeft = statusWidth > 0 ? left + indent : nameLeft;
        }
    }
    p.setPen(selected ? light : dark);
    p.drawLine(gridLeft, bottom - 1, right, bottom - 1);
    // Each column end is a groove of two lines, dark and then light, which is why the value cell
    // starts two pixels after column1.
    for (const int end : {column1, column2}) {
        if (end > 0) {
            p.setPen(dark);
            p.drawLine(end, top, end, bottom - 1);
            p.setPen(light);
            p.drawLine(end + 1, top, end + 1, bottom - 1);
        }
    }
    // Drawn last so that the frame lies over the column lines.
    if (selected) {
        p.setPen(Qt::black);
        p.drawLine(left, top, right, top);
        p.drawLine(left, top, left, bottom - 1);
    }
}

void TInspectorBox::SyncScrollBar() {
    if (m_syncing || !m_model) {
        return;
    }
    // While this is set, the valueChanged handler ignores the setValue below, and a nested call
    // arriving through RepaintAll returns at once.
    m_syncing = true;
    const int visible = std::max(1, height() / RowHeight);
    const int last = std::max(0, m_model->RowCount() - visible);
    // The range is stretched to the model's top row when that lies beyond the normal end, since
    // setValue would otherwise clamp it. With 40 rows and 15 visible the end is 25; a top row of
    // 30 extends it to 30.
    m_scroll->setRange(0, std::max(last, m_model->TopRow()));
    m_scroll->setPageStep(visible);
    m_scroll->setValue(m_model->TopRow());
    const bool wanted = last > 0 || m_model->TopRow() > 0;
    // True exactly when the bar's visibility has to change. The rows then gain or lose the bar's
    // width, so the model is given the new size here and not on each call.
    if (wanted == m_scroll->isHidden()) {
        m_scroll->setVisible(wanted);
        m_model->Resize(RowsWidth(), height());
    }
    m_syncing = false;
}

// --- input -----------------------------------------------------------------------------------

void TInspectorBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int barWidth = m_scroll->sizeHint().width();
    m_scroll->setGeometry(width() - barWidth, 0, barWidth, height());
    m_model->Resize(RowsWidth(), height());
    SyncScrollBar();
    RepaintAll();
}

void TInspectorBox::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && at.x() < RowsWidth()) {
        // Taking the focus comes before MouseDown: an open editor loses it and commits its text
        // before the model handles the press. The mouse reason makes focusInEvent leave the rest
        // to MouseDown.
        setFocus(Qt::MouseFocusReason);
        m_model->MouseDown(at.x(), at.y());
        return;
    }
    if (event->button() == Qt::RightButton && m_rightButtonSelect) {
        m_model->PickRow(m_model->RowAtY(at.y()));
    }
    QWidget::mousePressEvent(event);
}

void TInspectorBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_model->MouseUp();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TInspectorBox::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && at.x() < RowsWidth()) {
        // Qt sends this event in place of the second press, so the model gets DoubleClick without
        // a second MouseDown, though a release still follows.
        m_model->DoubleClick(at.x(), at.y());
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TInspectorBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) != 0) {
        m_model->MouseMove(at.x(), at.y());
    }
    if (!m_model->CaptureMouse() && m_model->IsMouseDown() &&
        (event->buttons() & Qt::LeftButton) == 0) {
        // Without the capture the button may have gone up outside the box.
        m_model->MouseUp();
    }
    // A column end can be gripped within two pixels on either side: an end at 120 answers from 118
    // to 122. An end below 1 means there is no such column.
    const auto near = [&](int end) { return end >= 1 && std::abs(at.x() - end) <= 2; };
    const int row = m_model->SelectedRow();
    const TBoxRect button1 = m_model->Button1Rect(row);
    // Over the first button a press hits the button, not the column end.
    const bool pastButton = !button1.IsValid() || at.x() >= button1.right;
    // During a drag the split cursor stays even when the pointer strays from the line, so
    // ColumnDrag is tested before any position.
    if (m_model->ColumnDrag() != 0 ||
        (m_model->CaptureMouse() && m_model->RowCount() > 0 && m_model->Column1End() > 0 &&
         (near(m_model->Column1End()) || (pastButton && near(m_model->Column2End()))))) {
        setCursor(Qt::SplitHCursor);
    } else if (m_model->ValueCell(row).Contains(at.x(), at.y())) {
        setCursor(Qt::IBeamCursor);
    } else {
        unsetCursor();
    }
    // A changed hint replaces the one shown.
    if (QToolTip::isVisible()) {
        const QString hint = HintText(at);
        if (hint.isEmpty()) {
            QToolTip::hideText();
        } else if (hint != QToolTip::text()) {
            QToolTip::showText(mapToGlobal(at), hint, this);
        }
    }
}

void TInspectorBox::keyPressEvent(QKeyEvent* event) {
    const TBoxKey key = MapKey(event->key());
    if (key != TBoxKey::Other && m_model->KeyDown(key, MapMods(event->modifiers()))) {
        return;
    }
    // Default movement for keys the model did not take. A page is the number of whole rows that
    // fit, at least one: at a height of 240 it is 15, so PageUp from row 20 goes to row 5.
    const int selected = m_model->SelectedRow();
    const int page = std::max(1, height() / RowHeight);
    switch (key) {
    case TBoxKey::Up:
        m_model->MoveSelectionTo(std::max(0, selected - 1));
        return;
    case TBoxKey::Down:
        m_model->MoveSelectionTo(selected + 1);
        return;
    case TBoxKey::PageUp:
        m_model->MoveSelectionTo(std::max(0, selected - page));
        return;
    case TBoxKey::PageDown:
        m_model->MoveSelectionTo(std::min(m_model->RowCount() - 1, selected + page));
        return;
    case TBoxKey::Home:
        m_model->MoveSelectionTo(0);
        return;
    case TBoxKey::End:
        m_model->MoveSelectionTo(m_model->RowCount() - 1);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void TInspectorBox::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 units for a usual wheel notch, so 240 makes two steps and the sign gives the
    // direction.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) {
        m_model->WheelSteps(steps);
    }
    // Accepted even when no step results, so that a scrolling parent does not move instead.
    event->accept();
}

void TInspectorBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason && m_editor->isVisible()) {
        // A click in the box while another window was active left the window's focus on the box,
        // and no focus change told the open editor; what the user types belongs to the editor.
        m_editor->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    // Nothing to report when HideEditor hands the focus back, or after a click, where MouseDown
    // follows with the exact place.
    if (m_committing || event->reason() == Qt::MouseFocusReason) {
        return;
    }
    // The argument is false when the focus merely returns, from another window or a closed popup,
    // and true when the user moves into the box, for example with Tab.
    m_model->FocusEntered(event->reason() != Qt::ActiveWindowFocusReason &&
                          event->reason() != Qt::PopupFocusReason);
}

void TInspectorBox::hideEvent(QHideEvent* event) {
    // The text is applied before the editor is closed, the same order that scrolling and the
    // editor's loss of focus use.
    m_model->ApplyEdit();
    m_model->HideEditor();
    QWidget::hideEvent(event);
}

void TInspectorBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    FocusLeftTheBox();
}

void TInspectorBox::FocusLeftTheBox() {
    const QWidget* const now = QApplication::focusWidget();
    // Focus moving to the editor or another child still counts as inside the box. If it goes
    // elsewhere while the button is held, the release may not arrive here, so the press is ended
    // now.
    if (m_model->IsMouseDown() && (now == nullptr || (now != this && !isAncestorOf(now)))) {
        m_model->MouseUp();
    }
}

void TInspectorBox::EditorLostFocus() {
    // Applying and hiding can themselves move the focus and lead back here; m_committing stops a
    // second commit of the same text.
    if (m_closing || m_committing || !m_model->EditorVisible()) {
        return;
    }
    m_committing = true;
    m_model->ApplyEdit();
    m_model->HideEditor();
    m_committing = false;
}

QString TInspectorBox::HintText(const QPoint& at) const {
    std::string hint = m_model->HintAt(at.x(), at.y());
    // A hint marked "<HTML>" loses those six characters and is wrapped in <qt> so that the tooltip
    // renders it as rich text. In other hints carriage returns become line feeds, which the
    // tooltip shows as line breaks.
    if (hint.rfind("<HTML>", 0) == 0) {
        return QStringLiteral("<qt>") + ToQString(hint.substr(6)) + QStringLiteral("</qt>");
    }
    if (hint.empty()) {
        return {};
    }
    std::replace(hint.begin(), hint.end(), '\r', '\n');
    return ToQString(hint);
}

bool TInspectorBox::event(QEvent* event) {
    // The hint depends on the place under the pointer, so it is worked out on each request instead
    // of being set as a fixed tooltip. Returning true keeps QWidget from handling the request as
    // well.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString hint = HintText(help->pos());
        if (hint.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), hint, this);
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace ds
