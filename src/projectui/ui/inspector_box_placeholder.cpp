/*
 * Draws the inspector's rows and passes mouse, keyboard and size changes to a TInspectorBoxModel,
 * which decides what they mean. The model answers through the private IInspectorBoxView methods:
 * repaint, show or hide the one shared line edit, run a menu of values, measure text. The widget
 * keeps no row state of its own, and each paint reads everything from the model afresh.
 */
#include "projectui/ui/inspector_box_placeholder.h"

#include "foundation/ui/qt_text.h"
#include "items/insp_item.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace ds {

namespace {

TBoxKey KeyOf(int key) {
    switch (key) {
    case Qt::Key_Return:
    // The main Return key and the keypad's Enter count as the same key.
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
        // Keys without a case still reach the model, which decides whether it uses them.
        return TBoxKey::Other;
    }
}

TKeyMods ModsOf(Qt::KeyboardModifiers modifiers) {
    // Filled by position, in the order alt, shift, control.
    return {(modifiers & Qt::AltModifier) != 0, (modifiers & Qt::ShiftModifier) != 0,
            (modifiers & Qt::ControlModifier) != 0};
}

QRect ToQRect(const TBoxRect& rect) {
    // Turns edges into origin and size: left 10 and right 50 give a width of 40, so the right and
    // bottom edges lie just outside.
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

// The cast to the view is written out because the base is private: make_unique could not do the
// conversion itself. The model is built before the line edit, following the member order.
TInspectorBoxPlaceholder::TInspectorBoxPlaceholder(QWidget* parent)
    : QWidget(parent),
      m_model(std::make_unique<TInspectorBoxModel>(static_cast<IInspectorBoxView&>(*this))),
      m_editor(new QLineEdit(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    m_editor->hide();
    // Qt emits textEdited for the user's typing only, so the text ShowEditor puts in does not come
    // back to the model as an edit.
    connect(m_editor, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model->EditorTextEdited(FromQString(text)); });
    connect(m_editor, &QLineEdit::returnPressed, this,
            [this] { m_model->EditorKeyDown(TBoxKey::Enter, {}); });
}

TInspectorBoxPlaceholder::~TInspectorBoxPlaceholder() {
    // Detaches the list while the line edit and the view methods are still there for any call the
    // model makes.
    m_model->SetList(nullptr);
}

TInspectorControl TInspectorBoxPlaceholder::Make(QWidget* parent) {
    // The parent owns the box and the box owns the model, so the returned model pointer is good
    // only as long as the widget.
    auto* box = new TInspectorBoxPlaceholder(parent);
    return {box, &box->Model()};
}

void TInspectorBoxPlaceholder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int height = m_model->ItemHeight();
    const int c1 = m_model->Column1End();
    // Until the model has a second column end, values may run to the right edge of the widget.
    const int c2 = m_model->Column2End() > 0 ? m_model->Column2End() : width();
    for (int row = m_model->TopRow(); row < m_model->RowCount(); ++row) {
        // Positions count from the top row: with rows 20 high and top row 5, row 7 is drawn at 40.
        const int top = (row - m_model->TopRow()) * height;
        if (top > this->height()) {
            break;
        }
        const TInspItem* item = m_model->ItemAtRow(row);
        if (row == m_model->SelectedRow()) {
            painter.fillRect(0, top, width(), height, palette().highlight());
            painter.setPen(palette().highlightedText().color());
        } else {
            painter.setPen(palette().text().color());
        }
        // Level 2 with a state column of 16 starts the name at 20 + 16 + 3 = 39.
        const int indent = 10 * m_model->LevelOfRow(row) + m_model->StateColumnWidth() + 3;
        painter.drawText(QRect(indent, top, c1 - indent, height), Qt::AlignVCenter,
                         ToQString(m_model->RowName(row)));
        if (item->getHasValue()) {
            painter.drawText(QRect(c1 + 3, top, c2 - c1 - 3, height), Qt::AlignVCenter,
                             ToQString(item->getText()));
        }
        // The lines change the pen, which is why each row sets its text colour again.
        painter.setPen(palette().mid().color());
        painter.drawLine(0, top + height - 1, width(), top + height - 1);
        painter.drawLine(c1, top, c1, top + height);
    }
}

void TInspectorBoxPlaceholder::resizeEvent(QResizeEvent*) {
    m_model->Resize(width(), height());
}

void TInspectorBoxPlaceholder::mousePressEvent(QMouseEvent* event) {
    // Any button takes the focus, so that keys arrive here, but only the left one reaches the
    // model.
    setFocus();
    if (event->button() == Qt::LeftButton) {
        m_model->MouseDown(event->position().toPoint().x(), event->position().toPoint().y());
    }
}

void TInspectorBoxPlaceholder::mouseReleaseEvent(QMouseEvent*) {
    m_model->MouseUp();
}

// Qt sends this in place of the second press, so the model sees down, up, double click, up.
void TInspectorBoxPlaceholder::mouseDoubleClickEvent(QMouseEvent* event) {
    m_model->DoubleClick(event->position().toPoint().x(), event->position().toPoint().y());
}

void TInspectorBoxPlaceholder::keyPressEvent(QKeyEvent* event) {
    // A key the model declines goes to the base class, which lets the parent widget have it.
    if (!m_model->KeyDown(KeyOf(event->key()), ModsOf(event->modifiers()))) {
        QWidget::keyPressEvent(event);
    }
}

void TInspectorBoxPlaceholder::RepaintAll() {
    update();
}

// Repaints the whole widget whatever the row; Qt merges repeated requests into one paint.
void TInspectorBoxPlaceholder::RepaintRow(int) {
    update();
}

void TInspectorBoxPlaceholder::ShowEditor(const TBoxRect& rect, const std::string& text,
                                          bool selectAll, bool) {
    // Place and text are set before the editor is shown, so it does not flash up with its previous
    // ones.
    m_editor->setGeometry(ToQRect(rect));
    m_editor->setText(ToQString(text));
    if (selectAll) {
        m_editor->selectAll();
    }
    m_editor->show();
}

void TInspectorBoxPlaceholder::HideEditor() {
    m_editor->hide();
}

// Blocks until the menu closes and returns the index of the chosen value, or -1 if it was
// dismissed. A current index outside the list, such as -1, ticks nothing.
int TInspectorBoxPlaceholder::RunValuePopup(const TPopupPlacement& placement,
                                            const std::vector<std::string>& values,
                                            const std::vector<std::string>*,
                                            const std::vector<std::uint16_t>*, int current) {
    QMenu menu(this);
    for (std::size_t i = 0; i < values.size(); ++i) {
        QAction* action = menu.addAction(ToQString(values[i]));
        // The index travels with the action, so equal texts in the list stay distinct.
        action->setData(static_cast<int>(i));
        action->setCheckable(true);
        action->setChecked(static_cast<int>(i) == current);
    }
    // The placement is taken in the parent's coordinates, or in this widget's own when it has no
    // parent.
    const QAction* chosen =
        menu.exec(parentWidget() != nullptr
                      ? parentWidget()->mapToGlobal(QPoint(placement.left, placement.top))
                      : mapToGlobal(QPoint(placement.left, placement.top)));
    return chosen != nullptr ? chosen->data().toInt() : -1;
}

bool TInspectorBoxPlaceholder::RunDateEditor(double&, int, int, double, double) {
    return false;
}

int TInspectorBoxPlaceholder::TextWidth(std::string_view text) const {
    // Measured with the widget's own font, the one paintEvent draws with.
    return fontMetrics().horizontalAdvance(ToQString(text));
}

} // namespace ds
