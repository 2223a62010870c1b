/*
 * Shows target memory in a table and asks for its start address in a dialog. The presenter decides
 * the size, headers, widths and cell texts and reports changes through the IDumpView methods, in
 * which the window reads them back and fills its widgets. Commands go the other way, from menu,
 * keys, scroll bar and resizing to the presenter. The window and the presenter work on the same
 * TDumpState, from which the menu takes its check marks. Since the presenter receives the window
 * during construction, the table and the scroll bar are created before it.
 */
#include "debugger/ui/dump_win.h"

#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace ds {
namespace {

// The grid, its headers and the width measurements must share this font, or the columns would not
// fit their texts. The style hint lets Qt pick another fixed-width font where Courier New is not
// installed.
QFont DumpFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    return font;
}

} // namespace

TDumpAddrDialog::TDumpAddrDialog(QWidget* parent, const std::vector<std::string>& history,
                                 std::uint32_t lowest, std::uint32_t highest)
    : QDialog(parent), m_address(new QComboBox(this)), m_lowest(lowest), m_highest(highest) {
    setObjectName(QStringLiteral("DumpAddr"));
    setWindowTitle(QStringLiteral("Dump Address"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Address (HEX):"), this));
    m_address->setObjectName(QStringLiteral("Address"));
    m_address->setEditable(true);
    m_address->setMaxVisibleItems(16);
    m_address->setToolTip(QStringLiteral("Enter hexadecimal address from CPU address space as a "
                                         "stating address of memory dump"));
    for (const std::string& entry : history) {
        m_address->addItem(ToQString(entry));
    }
    // Adding the first entry to an empty box makes it the current one, so the text is cleared
    // after the loop and the field opens blank even with a history.
    m_address->setCurrentText(QString());
    m_address->lineEdit()->setMaxLength(DumpAddressMaxLength(highest));
    // The text turns upper case as it is typed, the caret and the selection kept.
    connect(m_address->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        QLineEdit* edit = m_address->lineEdit();
        // setText moves the caret to the end, so its place is read beforehand.
        const int caret = edit->cursorPosition();
        const int start = edit->selectionStart();
        const int length = edit->selectionLength();
        // setText signals textChanged but not textEdited, so this handler does not call itself.
        edit->setText(text.toUpper());
        if (start >= 0) {
            edit->setSelection(start, length);
        }
        edit->setCursorPosition(caret);
    });
    row->addWidget(m_address, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TDumpAddrDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDumpAddrDialog::reject);
    layout->addWidget(buttons);
}

// Overrides the OK button's path so that the dialog can end as accepted only with a checked
// address. The text is tested against both limits, and on failure m_result stays untouched.
void TDumpAddrDialog::accept() {
    const TDumpAddressCheck check =
        CheckDumpAddress(m_address->currentText().toStdString(), m_lowest, m_highest);
    if (!check.Address) {
        // The dialog stays open on a wrong address.
        (void)ShowMessageBox(ERROR, check.Error);
        return;
    }
    // Stored before the base class ends the dialog, because ExecuteDumpAddress reads it once exec
    // returns.
    m_result = check.Address;
    QDialog::accept();
}

std::optional<std::uint32_t> ExecuteDumpAddress(QWidget* parent, std::vector<std::string>& history,
                                                std::uint32_t lowest, std::uint32_t highest) {
    TDumpAddrDialog dialog(parent, history, lowest, highest);
    if (dialog.exec() != QDialog::Accepted || !dialog.Address()) {
        return std::nullopt;
    }
    // The history is given the text as it stands in the field, not the parsed number, and only
    // after acceptance; a cancelled dialog leaves it alone.
    ConfirmDumpAddress(history, dialog.AddressBox()->currentText().toStdString());
    return dialog.Address();
}

// The stay-on-top flag is read from the state once, here. Toggling it later changes the state and
// calls onStayOnTop, but not the flags of this window.
TDumpWin::TDumpWin(TDumpState& state, IDebugRunState& run, ITargetMemory& memory, std::uint64_t end,
                   QWidget* parent)
    : TDebugToolWin(std::string(DumpCaption), parent,
                    state.StayOnTop ? Qt::Tool | Qt::WindowStaysOnTopHint : Qt::Tool),
      m_state(state), m_grid(new QTableWidget(this)), m_scroll(new QScrollBar(Qt::Vertical, this)),
      m_menu(new QMenu(this)), m_presenter(state, run, memory, *this, end) {
    setObjectName(QStringLiteral("DumpWin"));
    setWindowTitle(ToQString(DumpCaption));
    setMinimumSize(200, 100);
    setMaximumSize(1000, 800);
    resize(520, 260);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_scroll);
    m_scroll->setObjectName(QStringLiteral("ScrBar"));
    m_scroll->setFixedWidth(17);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_grid->setObjectName(QStringLiteral("DumpValues"));
    m_grid->setFont(DumpFont());
    m_grid->horizontalHeader()->setFont(DumpFont());
    m_grid->verticalHeader()->setFont(DumpFont());
    // The table holds just the rows the presenter reports, so its own scroll bars would be of no
    // use; m_scroll stands for the position in the address space instead.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The columns are as wide as their texts and 4 pixels: the cells take no padding of their own.
    m_grid->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 0px; }"));
    m_grid->setTextElideMode(Qt::ElideNone);
    m_grid->setWordWrap(false);

    m_menu->setObjectName(QStringLiteral("DumpLocal"));
    // A shortcut of this context works through the widgets the action belongs to. The menu alone
    // would not serve while the grid has the focus, so an action with a key is added to the window
    // too; one with an empty key is in the menu only.
    const auto add = [this](QMenu* menu, const char* name, const char* text,
                            const QKeySequence& key) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        return action;
    };
    setAddressAction = add(m_menu, "SetAddressMnu", "&Set Address", QKeySequence(Qt::Key_Return));
    m_menu->setDefaultAction(setAddressAction);
    updateAction = add(m_menu, "UpdateMnu", "&Update", QKeySequence(Qt::CTRL | Qt::Key_U));
    QMenu* format = m_menu->addMenu(QStringLiteral("&Data format"));
    // The group is exclusive: checking one format unchecks the other three.
    auto* group = new QActionGroup(this);
    byteAction = add(format, "ByteMnu", "&Byte (8-bit)", {});
    charAction = add(format, "CharMnu", "&Char (8-bit)", {});
    wordAction = add(format, "WordMnu", "&Word (16-bit)", {});
    longAction = add(format, "LongMnu", "&Long (32-bit)", {});
    for (QAction* action : {byteAction, charAction, wordAction, longAction}) {
        action->setCheckable(true);
        group->addAction(action);
    }
    stayOnTopAction = add(m_menu, "StayOnTopMnu", "Stay on &Top", {});
    stayOnTopAction->setCheckable(true);
    stayOnTopAction->setChecked(state.StayOnTop);
    editAction = add(m_menu, "EditMnu", "&Edit", QKeySequence(Qt::Key_Space));
    helpAction = add(m_menu, "HelpMnu", "&Help", QKeySequence(Qt::Key_F1));

    connect(setAddressAction, &QAction::triggered, this, [this] {
        // End is one past the last address, so the highest is one less, capped to 32 bits: 0x10000
        // gives 0xFFFF and 0x100000000 gives 0xFFFFFFFF. An end of 0 is kept at 0, as subtracting
        // would wrap round.
        const std::uint64_t endAddress = m_presenter.End();
        const auto highest = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(endAddress == 0 ? 0 : endAddress - 1, 0xFFFFFFFF));
        const std::optional<std::uint32_t> address =
            askAddress ? askAddress(0, highest)
                       : ExecuteDumpAddress(this, m_state.History, 0, highest);
        if (address) {
            m_presenter.SetAddress(*address);
        }
    });
    connect(updateAction, &QAction::triggered, this, [this] { m_presenter.RefreshValues(true); });
    // The first argument is the size in bytes. Byte and char share size 1 and differ in the
    // second, 0 or 1; UpdateMenu tests the same pairs, so both places must change together.
    connect(byteAction, &QAction::triggered, this, [this] { m_presenter.SetFormat(1, 0); });
    connect(charAction, &QAction::triggered, this, [this] { m_presenter.SetFormat(1, 1); });
    connect(wordAction, &QAction::triggered, this, [this] { m_presenter.SetFormat(2, 0); });
    connect(longAction, &QAction::triggered, this, [this] { m_presenter.SetFormat(4, 0); });
    connect(stayOnTopAction, &QAction::triggered, this, [this] {
        m_state.StayOnTop = !m_state.StayOnTop;
        if (onStayOnTop) {
            onStayOnTop();
        }
    });
    connect(editAction, &QAction::triggered, this, [this] {
        const int row = m_grid->currentRow();
        const int column = m_grid->currentColumn();
        // The table answers -1 when no cell is current. EditEnabled is asked again because the
        // action's state dates from the last refresh.
        if (!m_presenter.EditEnabled() || row < 0 || column < 0) {
            return;
        }
        if (onEdit) {
            onEdit(m_presenter.EditExpression(column, row), m_presenter.EditInHex());
        }
        // The values are read again after the edit, since it may have changed the memory shown.
        m_presenter.RefreshValues(true);
    });
    connect(helpAction, &QAction::triggered, this, [] { Shell().ShowHelpTopic("Dump"); });
    connect(m_menu, &QMenu::aboutToShow, this, &TDumpWin::UpdateMenu);
    connect(m_grid, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int position) {
        if (!m_scrolling) {
            m_presenter.ScrollTo(position);
        }
    });
    // Last in the constructor, because the callbacks these calls may bring use the finished table,
    // scroll bar and actions.
    m_presenter.SetColumnWidths();
    Relayout();
}

// Measures in the font the cells and headers are drawn in, so that the widths the presenter works
// out hold for the grid.
int TDumpWin::TextWidth(std::string_view text) const {
    return QFontMetrics(DumpFont()).horizontalAdvance(ToQString(text));
}

void TDumpWin::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

// Copies the presenter's whole picture into the table. The counts are set first, because the table
// takes items only inside its present size. It owns them and deletes a header item when a new one
// takes its place.
void TDumpWin::GridChanged() {
    const int columns = m_presenter.Columns();
    const int rows = m_presenter.Rows();
    m_grid->setColumnCount(columns);
    m_grid->setRowCount(rows);
    m_grid->verticalHeader()->setFixedWidth(m_presenter.AddressWidth());
    // Relayout hands the presenter the same height, from which the grid is laid out, so the two
    // formulas must stay equal. A font 14 pixels high gives rows of 19.
    const int rowHeight = QFontMetrics(DumpFont()).height() + 5;
    m_grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_grid->horizontalHeader()->setFixedHeight(rowHeight);
    for (int c = 0; c < columns; ++c) {
        m_grid->setColumnWidth(c, m_presenter.ValueWidth());
        m_grid->setHorizontalHeaderItem(
            c, new QTableWidgetItem(ToQString(m_presenter.ColumnHeader(c))));
    }
    for (int r = 0; r < rows; ++r) {
        m_grid->setVerticalHeaderItem(r, new QTableWidgetItem(ToQString(m_presenter.RowHeader(r))));
        for (int c = 0; c < columns; ++c) {
            QTableWidgetItem* item = m_grid->item(r, c);
            // Cells that a larger grid has just added have no item yet; the others keep theirs and
            // get only a new text.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                m_grid->setItem(r, c, item);
            }
            item->setText(ToQString(m_presenter.Cell(c, r)));
        }
    }
    UpdateEditEnabled();
}

void TDumpWin::ScrollBarChanged() {
    // setRange and setValue signal valueChanged; the flag keeps the handler from sending the
    // presenter's own position back to it as a scroll by the user.
    m_scrolling = true;
    // The presenter counts in 64 bits and the scroll bar in int: 0xFFFFFFFF becomes 2147483647,
    // and a negative value becomes 0.
    const auto clamp = [](std::int64_t value) {
        return static_cast<int>(
            std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
    };
    // The range comes before the value, because the scroll bar clamps a value to the range it has
    // at that moment.
    m_scroll->setRange(0, clamp(m_presenter.ScrollMax()));
    m_scroll->setPageStep(clamp(m_presenter.ScrollLargeStep()));
    m_scroll->setValue(clamp(m_presenter.ScrollPosition()));
    m_scrolling = false;
}

// Brings the marks in line with the state each time the menu opens. setChecked does not signal
// triggered, so no format or stay-on-top command runs from here.
void TDumpWin::UpdateMenu() {
    UpdateEditEnabled();
    byteAction->setChecked(m_state.DataSize == 1 && m_state.DataType == 0);
    charAction->setChecked(m_state.DataSize == 1 && m_state.DataType == 1);
    wordAction->setChecked(m_state.DataSize == 2);
    longAction->setChecked(m_state.DataSize == 4);
    stayOnTopAction->setChecked(m_state.StayOnTop);
}

// Space on the grid is "&Edit" too, so its state follows the run each time the grid is
// refreshed (the session starting, running and halting), not only when the menu opens.
void TDumpWin::UpdateEditEnabled() {
    // The presenter may fill the grid while the window is still being built.
    if (editAction == nullptr) {
        return;
    }
    editAction->setEnabled(m_presenter.EditEnabled());
}

// Gives the presenter the table's outer size in pixels, headers included, and the row height.
void TDumpWin::Relayout() {
    const int rowHeight = QFontMetrics(DumpFont()).height() + 5;
    const QSize client = m_grid->size();
    m_presenter.Resize(client.width(), client.height(), rowHeight);
}

void TDumpWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

} // namespace ds
