#pragma once
// The symbols every driver and project template may use (program version, project name and
// directories, target compiler, command interpreter, operating system, speed-mode names), defined
// before each expansion, and the version texts of the caption, the About box and file headers.

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TComp;
struct TKS_Sts;

// Defines the symbols in the record's macro processor. operatingSystemId is the project's
// (FindOperatingSystemId); empty leaves the symbol undefined.
void DefinePredefinedSymbols(TKS_Sts& sts, std::string_view operatingSystemId);
// The identifier of the first enabled bean, in project order, whose description gives one.
[[nodiscard]] std::string FindOperatingSystemId(const std::vector<const TComp*>& beans);

// "03.57".
[[nodiscard]] std::string GetInternalVersion();
// "version 3.57" followed by the version info.
[[nodiscard]] std::string GetInternalVersionText();
[[nodiscard]] std::string GetProductVersion();
// "version " + product version + product info.
[[nodiscard]] std::string GetVersionText();
// "ALPHA", "BETA", "PROTOTYPE" or empty, from the product version.
[[nodiscard]] std::string GetReleaseKind();

} // namespace ds
