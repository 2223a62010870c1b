#pragma once
// Filtering of a node's XML content for automation clients: the elements whose rebuilt tag
// matches any of the filter's alternatives are kept with the elements around them. Tags are
// rebuilt with their attribute values written as character references, so a value holding a
// double quote, "<" or "&" still gives well-formed XML.

#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The alternatives of a filter text: "|" (and the end) separates them, each is cut at its first
// ";" and trimmed; one that holds "&" gets a single leading "&" as its mark.
[[nodiscard]] std::vector<std::string> ParseContentFilter(std::string_view filter);

// Case-insensitive: an unmarked alternative matches when it occurs in the tag text; a marked one
// when each of its "&"-separated terms does. Empty alternatives and terms never match.
[[nodiscard]] bool MatchesContentFilter(std::string_view tagText,
                                        const std::vector<std::string>& alternatives);

// The kept lines of xml (as the XML storage writes it), each ended by CR LF; with nothing kept
// an empty "KSObject" element. CDATA blocks are not kept. Throws "XML nesting too deep" past the
// reader's depth limit and the reader's format errors.
[[nodiscard]] std::string FilterXmlContent(std::string_view xml, std::string_view filter);

} // namespace ds
