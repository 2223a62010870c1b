#pragma once
// The program's one printer choice: the printer, paper and orientation that Printer Setup picks
// and that every print and print preview of the program starts from.

#include <QPageLayout>
#include <QString>

#include <optional>

class QPrinter;
class QWidget;

namespace ds {

class TPrinterChoice final {
public:
    // The printer and paper chosen so far go to a new printer; its margins stay the caller's.
    void ApplyTo(QPrinter& printer) const;
    // The system's page setup dialog on the choice; the choice changes only when it is accepted.
    bool RunSetup(QWidget* parent);

private:
    QString m_printerName;
    std::optional<QPageLayout> m_layout;
};

// The choice every window prints with.
[[nodiscard]] TPrinterChoice& ProgramPrinterChoice();

} // namespace ds
