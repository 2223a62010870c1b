#pragma once
// The "Control Registers" window: the bit layout of the registers of a schematic area, drawn
// read-only by the register control with every row shown. Escape closes it.

#include <QDialog>

#include <vector>

namespace ds {

class TRegistersControlWidget;
class TRegsGrupBitsItem;

class TControlRegistersDlg final : public QDialog {
    Q_OBJECT

public:
    // rows: register rows (each taken once); width: the Peripheral Inspector's width.
    TControlRegistersDlg(const std::vector<TRegsGrupBitsItem*>& rows, bool showUnusedBits,
                         bool bitNumbersInversed, int width, QWidget* parent = nullptr);

    [[nodiscard]] TRegistersControlWidget& Control() { return *m_control; }

private:
    TRegistersControlWidget* m_control;
};

} // namespace ds
