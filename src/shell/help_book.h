#pragma once
// The help book of the installation ("DOCs/"): its search index, written by the book's own
// tool as "search_index.js", read here so that the program's help window searches the same
// pages, titles and words the book's search page does.

#include <string>
#include <string_view>
#include <vector>

namespace ds {

// One page of the index: its file name inside the book, its title and the words of its text.
struct THelpIndexEntry {
    std::string page;
    std::string title;
    std::string words;
};

// The entries of a search index: the array that follows the first "[" of the text, of objects
// whose "page", "title" and "words" are strings (other keys are skipped). Throws the input error
// naming fileName and the line for malformed text, for an entry without a page or a title, and
// for a page name that is not a plain file name of the book.
[[nodiscard]] std::vector<THelpIndexEntry> ReadHelpSearchIndex(std::string_view text,
                                                               std::string_view fileName);

// The entries whose title or words hold every word of the query (blank-separated, letter case
// ignored), those with a query word in the title first, each group in index order. Nothing for a
// query without words.
[[nodiscard]] std::vector<THelpIndexEntry>
SearchHelpIndex(const std::vector<THelpIndexEntry>& index, std::string_view query);

// The page that answers a search, in the look of the book's search page: the hits as links
// relative to the book's folder, or "No page holds every word." when a query found nothing.
[[nodiscard]] std::string HelpSearchPageHtml(const std::vector<THelpIndexEntry>& hits,
                                             std::string_view query);

} // namespace ds
