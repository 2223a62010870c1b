#pragma once
// The PDF manuals of a CPU or bean type, as its selection file "<T>_PDFsrchPrphs.cfg" or the
// type's folder of the installation lists them.

#include <string>
#include <vector>

namespace ds {

class TComp;
class TCpu;

// A peripheral the PDF search may offer: its display name, whether it is a group of several
// members, its own first manual (relative; empty when none) and the name of its chapter in the
// manual, which its own line of the selection file gives after a "," (empty when none).
struct TPdfPeripheral {
    std::string name;
    bool group = false;
    std::string manual;
    std::string chapter;
};

// The PDF manuals of a component's type (data-file names below the data roots): those its
// selection file names for the peripheral (which a selection may hand back changed), else every
// PDF file of the type's folder in the installation. Errors end the lookup with what was found.
[[nodiscard]] std::vector<std::string> GetPdfDocumentation(const TComp* component,
                                                           std::string& peripheral);
[[nodiscard]] bool HasPdfDocumentation(const TComp* component, std::string& peripheral);
// The CPU's visible modules and its ports under their database names, each with its first
// manual and its chapter.
[[nodiscard]] std::vector<TPdfPeripheral> GetPdfPeripherals(const TCpu& cpu);

} // namespace ds
