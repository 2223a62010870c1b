#pragma once
// The PDF manuals of a CPU or bean type, as its selection file "<T>_PDFsrchPrphs.cfg" or the
// type's folder of the installation lists them.

#include <string>
#include <vector>

namespace ds {

class TComp;

// The PDF manuals of a component's type (data-file names below the data roots): those its
// selection file names for the peripheral (which a selection may hand back changed), else every
// PDF file of the type's folder in the installation. Errors end the lookup with what was found.
[[nodiscard]] std::vector<std::string> GetPdfDocumentation(const TComp* component,
                                                           std::string& peripheral);
[[nodiscard]] bool HasPdfDocumentation(const TComp* component, std::string& peripheral);

} // namespace ds
