#pragma once
// The index of supported CPU derivatives that other tools read: "SupportedDerivatives.cfg" (with a
// tail of user lines that survives rewriting) and its XML twin, both in the user data root's
// "Config\" folder, rewritten at every start from the installed CPU descriptions.

#include "foundation/sectioned_text.h"

#include <string>

namespace ds {

struct TKS_Sts;

constexpr std::string_view SupportedDerivativesUserMark =
    "-- ### user data ### lines below can be customized ###";

// The user lines after the marker of a previous file; "[_end_]" alone when there are none.
[[nodiscard]] TLines ExtractDerivativesUserLines(const TLines& previous);

struct TSupportedDerivatives {
    std::string cfg; // CR LF lines
    std::string xml;
};
// Both texts for the installed CPUs (sorting the catalogue's CPU list).
[[nodiscard]] TSupportedDerivatives BuildSupportedDerivatives(const TLines& userLines);

// Rewrites both files in the user data root; when a file cannot be written the user is asked
// whether to repeat, and a declined file is left as it was.
void WriteSupportedDerivatives(TKS_Sts* sts);

// Text with "&", "<", ">", """ and "'" as XML character references.
[[nodiscard]] std::string XmlAttributeText(std::string_view text);

} // namespace ds
