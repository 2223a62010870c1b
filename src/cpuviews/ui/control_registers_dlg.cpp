/*
 * Builds a dialog that fits the height of its register control: it drops repeated rows, sets the
 * control's display options, adds the registers and then measures the result.
 */
#include "cpuviews/ui/control_registers_dlg.h"

#include "cpuviews/prph_schematic.h"
#include "cpuviews/regs_grup_bits_item.h"
#include "cpuviews/ui/registers_control_widget.h"
#include "foundation/ui/qt_text.h"

#include <QVBoxLayout>

#include <algorithm>

namespace ds {

TControlRegistersDlg::TControlRegistersDlg(const std::vector<TRegsGrupBitsItem*>& rows,
                                           bool showUnusedBits, bool bitNumbersInversed, int width,
                                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_control(new TRegistersControlWidget(this)) {
    setObjectName("ControlRegisters");
    std::vector<TRegsGrupBitsItem*> registers;
    for (TRegsGrupBitsItem* row : rows) {
        // The first occurrence keeps its place: rows A, B, A become A, B. Rows are compared by
        // pointer and must not be null, as they are dereferenced below.
        if (std::find(registers.begin(), registers.end(), row) == registers.end()) {
            registers.push_back(row);
        }
    }
    TRegistersControl& control = m_control->Control();
    control.BorderX = 0;
    control.BorderY = 0;
    // The name is left out only for a single register.
    control.ShowRegName = registers.size() != 1;
    control.ShowRowTitles = true;
    control.ShowBitNumbers = true;
    control.ShowBitNames = true;
    control.ShowAfterReset = true;
    control.ShowAccess = true;
    control.ReadOnly = true;
    for (const TRegsGrupBitsItem* row : registers) {
        control.addRegister(ControlRegisterInfo(*row, showUnusedBits, bitNumbersInversed));
    }
    setWindowTitle(ToQString(ControlRegistersCaption(registers)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_control);
    // Measured after the options are set and the registers added, since the height is meant to
    // cover them.
    const int height = control.getNeededHeight();
    m_control->setFixedHeight(height);
    setMinimumWidth(512);
    // A width of 400 is raised to 512, while 800 is kept.
    resize(std::max(512, width), height);
}

} // namespace ds
