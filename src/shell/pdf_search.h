#pragma once
// The manual search: a CPU manual (PDF) converted once by an external converter into a text
// file of the cache, listed in "pdflist.cfg" with its size and time so that it is converted
// again only when it changed; the text split into pages at form feeds; pages found by text, by
// regular expression or by a chapter pattern. The window shows the pages it gives.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The pages of a converted text: cut at every form feed; a non-empty rest is the last page.
[[nodiscard]] std::vector<std::string> SplitPages(std::string_view text);

// The flags of the Errors window entry that shows the chapter pattern in use: a hint of a tool
// group (the bits 0x008 and 0x400), no error. The window counts it among its hints once per
// pattern: a repeated search adds a duplicate, which the window leaves out.
inline constexpr std::uint32_t ChapterPatternEntryFlags = 0x408;

class TPDFAccess final {
public:
    // pdfRoot and cacheFolder: native folders with a trailing "/"; converter: the program that
    // writes the text of its first argument into its second (run with an argument vector).
    TPDFAccess(std::string pdfRoot, std::string cacheFolder, std::string converter);

    // The text file of the PDF, converted when the list does not hold the PDF's size and time.
    // Throws "File not found" for a missing PDF and "Cannot convert file" when the converter
    // is refused or fails.
    [[nodiscard]] std::string GetTextFileName(std::string_view pdfFile);
    // The text, empty when there is none.
    [[nodiscard]] std::string GetText(std::string_view pdfFile);
    // The PDF's file on disk: a relative name is looked up in the data roots (empty when no
    // root has it); a full name stays.
    [[nodiscard]] std::string FullPath(std::string_view pdfFile) const;

    // Runs the converter; true on success. The program runs it as a process; tests count.
    std::function<bool(const std::vector<std::string>& arguments)> runConverter;
    // Reports a command refused by the tool allow-list (the Errors window in the program).
    std::function<void(const std::string& text)> reportRefused;

private:
    std::string m_pdfRoot;
    std::string m_cacheFolder;
    std::string m_converter;
};

// A regular-expression search of one page: true when the pattern (multi-line) matches; throws
// std::runtime_error for a bad pattern.
using TRegexFind =
    std::function<bool(std::string_view text, std::string_view pattern, bool caseSensitive)>;

class TPdfSearch final {
public:
    TPdfSearch(TPDFAccess& access, TRegexFind regexFind);

    // Loads the PDF's pages; true when it has text. The same file again is kept as it is.
    bool LoadPdf(std::string_view pdfFile);
    [[nodiscard]] const std::string& FileShown() const noexcept { return m_file; }
    [[nodiscard]] const std::vector<std::string>& Pages() const noexcept { return m_pages; }

    // Page numbers (from 1) holding the text / matching the expression.
    [[nodiscard]] std::vector<int> FindText(std::string_view text, bool caseSensitive) const;
    [[nodiscard]] std::vector<int> FindRegExp(std::string_view expression,
                                              bool caseSensitive) const;
    // Appends the pages found (not yet listed); clear empties the results first.
    void Search(std::string_view text, bool caseSensitive, bool clear, bool regularExpression);
    // The chapter's pages through the chapter pattern, then the name as plain text.
    void SearchChapter(std::string_view chapterName);
    void ClearResults() { m_results.clear(); }
    [[nodiscard]] const std::vector<int>& Results() const noexcept { return m_results; }

    // The peripherals of the target CPU with the PDF and the chapter of each (shorter lists
    // count as empty entries).
    void SetPeripheralLists(std::vector<std::string> names, std::vector<std::string> pdfFiles,
                            std::vector<std::string> chapters);
    [[nodiscard]] const std::vector<std::string>& PeripheralNames() const noexcept {
        return m_peripherals;
    }
    // Searches the peripheral's chapter in its PDF (or the name itself when it is not listed);
    // the text for the peripheral information line.
    [[nodiscard]] std::string SearchPeripheral(std::string_view name);
    // Shows the information line's text while a peripheral's chapter is searched.
    std::function<void(const std::string& text)> showSearching;

    // Alternatives separated by CR, each holding "(?###)" where the chapter name goes.
    void SetChapterPattern(std::string pattern);
    // Shows the pattern in use (the Errors window in the program): flags, group, text.
    std::function<void(std::uint32_t flags, const std::string& group, const std::string& text)>
        addEntry;

private:
    void SearchAlternative(const std::string& alternative, const std::string& name);

    TPDFAccess& m_access;
    TRegexFind m_regexFind;
    std::string m_file;
    std::vector<std::string> m_pages;
    std::vector<int> m_results;
    std::string m_pattern;
    std::vector<std::string> m_peripherals;
    std::vector<std::string> m_peripheralPdfs;
    std::vector<std::string> m_chapters;
};

} // namespace ds
