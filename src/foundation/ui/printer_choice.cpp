/*
 * Carries the accepted printer name and page layout from one QPrinter to the next.
 */
#include "foundation/ui/printer_choice.h"

#include <QDialog>
#include <QPageSetupDialog>
#include <QPrinter>

namespace ds {

void TPrinterChoice::ApplyTo(QPrinter& printer) const {
    // Setting a valid printer name switches a QPrinter to native output, so a printer set up for
    // PDF must not get one.
    if (!m_printerName.isEmpty() && printer.outputFormat() == QPrinter::NativeFormat) {
        printer.setPrinterName(m_printerName);
    }
    if (m_layout) {
        printer.setPageSize(m_layout->pageSize());
        printer.setPageOrientation(m_layout->orientation());
    }
}

bool TPrinterChoice::RunSetup(QWidget* parent) {
    QPrinter printer;
    ApplyTo(printer);
    QPageSetupDialog dialog(&printer, parent);
    // On cancel only the local printer was touched, so the stored choice stays.
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        m_printerName = printer.printerName();
    }
    m_layout = printer.pageLayout();
    return true;
}

TPrinterChoice& ProgramPrinterChoice() {
    static TPrinterChoice choice;
    return choice;
}

} // namespace ds
