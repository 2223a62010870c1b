#pragma once
// Packed lists: a list of texts in one string, code 1, the items separated by code 3, code 2.
// The macro language keeps its list values in this form, and item definitions turn their
// comma-separated option lists into it. Items may hold blanks, commas and brackets unquoted.
//
// Positions are 1-based character positions (0 means none); item indexes are 0-based. Only
// PackedItemStart and PackedItemEnd follow nested lists; the other functions count every code 3
// and stop at the first code 2.

#include <string>
#include <string_view>

namespace ds {

constexpr char PackedListOpen = '\x01';
constexpr char PackedListClose = '\x02';
constexpr char PackedListSeparator = '\x03';
constexpr std::string_view EmptyPackedList = "\x01\x02";

// An empty text gives the empty list. Otherwise blanks and tabs are removed when removeBlanks,
// every separator character becomes code 3 (a blank or tab separator never matches), and then a
// text already starting with code 1 is kept, "[...]" gets the markers in place of the brackets,
// any other text gets them around it. A text of blanks alone, with removeBlanks, gives the empty
// list.
[[nodiscard]] std::string MakePackedList(std::string_view text, char separator, bool removeBlanks);

// At least 2 characters, code 1 first and code 2 last.
[[nodiscard]] bool IsPackedList(std::string_view text);

// 0 for a text shorter than 3 characters or not packed; else the separators before the first
// code 2, plus 1.
[[nodiscard]] int PackedItemCount(std::string_view text);

// Returns the position of the code 2 or 3 that ends item n and sets n to the position of the
// item's first character; both 0 when the list has no item n or the text is not packed.
int LocatePackedItem(std::string_view text, int& n);

// Item n, empty when absent.
[[nodiscard]] std::string GetPackedItem(std::string_view text, int n);

// Index of the first item equal to item (case-sensitive), -1 when none or not packed.
[[nodiscard]] int IndexOfPackedItem(std::string_view text, std::string_view item);

// Position of the code 3 at nesting level 0, or of the code 1, before the item that holds pos,
// scanning backwards from pos; 0 for a text of 2 characters or less, not packed, or pos outside.
[[nodiscard]] int PackedItemStart(std::string_view text, int pos);
// Position of the code 3 at nesting level 0, or of the code 2, that ends the item holding pos;
// the final code 2 always ends the scan. 0 as for PackedItemStart.
[[nodiscard]] int PackedItemEnd(std::string_view text, int pos);

} // namespace ds
