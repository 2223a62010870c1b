/*
 * Turns PDF manuals into cached text and searches that text page by page. TPDFAccess resolves a
 * manual's name, runs the converter when the cached text is missing or outdated, and hands the
 * text to TPdfSearch, which splits it into pages. Searches add 1-based page numbers to one shared
 * result list whose order matters: earlier hits stay in front. A manual has to be loaded before a
 * search can find anything, and loading a different one drops the results.
 */
#include "shell/pdf_search.h"

#include "environment/env_config.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/line_pattern.h"
#include "foundation/text_utils.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view ListFile = "pdflist.cfg";

// The scan resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty.
std::string ReplaceAll(std::string text, std::string_view what, std::string_view by) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + by.size())) {
        text.replace(at, what.size(), by);
    }
    return text;
}

// The allow-list of the environment configuration: no list, or a mask matching the command.
bool CommandAllowed(std::string_view commandLine) {
    const auto& masks = Environment().EnabledTools;
    if (!masks || masks->empty()) {
        return true;
    }
    for (auto it = masks->rbegin(); it != masks->rend(); ++it) {
        TLineCaptures captures;
        if (MatchLinePattern(commandLine, *it, captures)) {
            return true;
        }
    }
    return false;
}

} // namespace

// A form feed ends a page, so "a\fb\f" gives two pages and no empty third one. Empty pages in
// between are kept, because a page's position in the list is its page number.
std::vector<std::string> SplitPages(std::string_view text) {
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t ff = text.find('\f'); ff != std::string_view::npos;
         ff = text.find('\f', start)) {
        pages.emplace_back(text.substr(start, ff - start));
        start = ff + 1;
    }
    if (start < text.size()) {
        pages.emplace_back(text.substr(start));
    }
    return pages;
}

// The cache folder is joined to file names by plain concatenation, so it must end with a
// separator.
TPDFAccess::TPDFAccess(std::string pdfRoot, std::string cacheFolder, std::string converter)
    : m_pdfRoot(std::move(pdfRoot)), m_cacheFolder(std::move(cacheFolder)),
      m_converter(std::move(converter)) {}

// An empty name, an absolute path or a path already under the PDF root comes back unchanged. A
// name found in no data root gives an empty string.
std::string TPDFAccess::FullPath(std::string_view pdfFile) const {
    const std::string pdf(pdfFile);
    if (pdf.empty() || pdf.front() == '/' || pdf.starts_with(m_pdfRoot)) {
        return pdf;
    }
    // A manual named as a data file ("CPUs\Davez\manual.pdf") lies in a data root, the user's
    // first; never in the working folder.
    const std::optional<std::string> root = DataFiles().FindDataRootPlain(pdf);
    return root ? ResolveStoredPath(*root + pdf) : std::string();
}

// Returns the path of the cached text, converting the manual first if needed, and throws when the
// manual is missing or cannot be converted. With root "/pdf/" and cache "/cache/", "/pdf/a/b.pdf"
// is listed as "a/b.pdf" and its text is "/cache/a/b.txt".
std::string TPDFAccess::GetTextFileName(std::string_view pdfFile) {
    const std::string pdf(pdfFile);
    const std::string full = FullPath(pdf);
    std::string name = pdf.starts_with(m_pdfRoot) ? pdf.substr(m_pdfRoot.size()) : pdf;
    if (full != pdf) {
        name = ReplaceAll(pdf, "\\", "/");
    }
    const auto size = FileSize(full);
    if (!FileExists(full) || !size) {
        throw std::runtime_error("File not found");
    }
    // Size and date are part of the line, so a changed manual no longer matches its old entry and
    // is converted again.
    const std::string entry =
        name + ";" + std::to_string(*size) + ";" + std::to_string(FileDateOf(full));
    std::string textName = m_cacheFolder + name;
    const std::size_t dot = textName.rfind('.');
    // A dot followed by a slash belongs to a folder name and must not be cut as an extension.
    if (dot != std::string::npos && textName.find('/', dot) == std::string::npos) {
        textName.resize(dot);
    }
    textName = ReplaceAll(ReplaceAll(textName + ".txt", ":", ""), "//", "/");
    const std::string listPath = m_cacheFolder + std::string(ListFile);
    std::vector<std::string> list;
    if (FileExists(listPath)) {
        list = LoadStringsFromFile(listPath);
    }
    const bool upToDate = std::any_of(
        list.begin(), list.end(), [&](const std::string& line) { return SameText(line, entry); });
    if (upToDate && FileExists(textName)) {
        return textName;
    }
    MakeDirectories(textName.substr(0, textName.rfind('/')));
    // This quoted form serves only the allow-list check and the refusal message; the converter
    // receives its three parts separately.
    const std::string commandLine =
        "\"" + m_converter + "\"  \"" + full + "\" \"" + textName + "\"";
    if (!CommandAllowed(commandLine)) {
        if (reportRefused) {
            reportRefused("Cannot process command because of the security restrictions! >" +
                          commandLine);
        }
        throw std::runtime_error("Cannot convert file");
    }
    if (!runConverter || !runConverter({m_converter, full, textName})) {
        throw std::runtime_error("Cannot convert file");
    }
    // The list is touched only after a successful conversion, so a failed one is tried again next
    // time. Replacing the line with the same name keeps outdated entries from piling up.
    const auto own = std::find_if(list.begin(), list.end(), [&](const std::string& line) {
        return line.substr(0, line.find(';')) == name;
    });
    if (own != list.end()) {
        *own = entry;
    } else {
        list.push_back(entry);
    }
    (void)SaveStringsAsking(list, listPath);
    return textName;
}

std::string TPDFAccess::GetText(std::string_view pdfFile) {
    const std::string textFile = GetTextFileName(pdfFile);
    return FileExists(textFile) ? ReadFileBytes(textFile) : std::string();
}

TPdfSearch::TPdfSearch(TPDFAccess& access, TRegexFind regexFind)
    : m_access(access), m_regexFind(std::move(regexFind)) {}

// Asking for the loaded manual again keeps its pages and results. When no text comes back, the
// previously loaded manual also stays in place.
bool TPdfSearch::LoadPdf(std::string_view pdfFile) {
    if (!m_file.empty() && SameText(m_file, pdfFile)) {
        return true;
    }
    const std::string text = m_access.GetText(pdfFile);
    if (text.empty()) {
        return false;
    }
    m_file = std::string(pdfFile);
    // Page numbers of the former manual mean nothing in the new one.
    m_results.clear();
    m_pages = SplitPages(text);
    return true;
}

// Pages are searched one at a time, so a phrase running across a page break is not found. An empty
// text matches every page.
std::vector<int> TPdfSearch::FindText(std::string_view text, bool caseSensitive) const {
    std::vector<int> found;
    const std::string wanted = caseSensitive ? std::string(text) : UpperCase(text);
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        const std::string page = caseSensitive ? m_pages[i] : UpperCase(m_pages[i]);
        if (page.find(wanted) != std::string::npos) {
            found.push_back(static_cast<int>(i) + 1);
        }
    }
    return found;
}

std::vector<int> TPdfSearch::FindRegExp(std::string_view expression, bool caseSensitive) const {
    std::vector<int> found;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        // Without a matcher callback no page matches.
        if (m_regexFind && m_regexFind(m_pages[i], expression, caseSensitive)) {
            found.push_back(static_cast<int>(i) + 1);
        }
    }
    return found;
}

void TPdfSearch::Search(std::string_view text, bool caseSensitive, bool clear,
                        bool regularExpression) {
    const std::vector<int> pages =
        regularExpression ? FindRegExp(text, caseSensitive) : FindText(text, caseSensitive);
    if (clear) {
        m_results.clear();
    }
    // New pages go behind the existing ones and duplicates are skipped: results 7 followed by hits
    // 3 and 7 become 7, 3.
    for (const int page : pages) {
        if (std::find(m_results.begin(), m_results.end(), page) == m_results.end()) {
            m_results.push_back(page);
        }
    }
}

void TPdfSearch::SearchAlternative(const std::string& alternative, const std::string& name) {
    Search(ReplaceAll(alternative, "(?###)", name), false, false, true);
}

// Expects an empty result list, since hits left from before would suppress the shortened-name
// attempts below.
void TPdfSearch::SearchChapter(std::string_view chapterName) {
    std::string name(chapterName);
    if (!m_pattern.empty()) {
        std::size_t start = 0;
        // Alternatives are separated by carriage returns. For "A\rB" the starts are 0 and 2, then
        // 4 passes the size 3 and ends the loop. Later alternatives run even after a hit, adding
        // their pages behind.
        while (start <= m_pattern.size()) {
            const std::size_t end = std::min(m_pattern.find('\r', start), m_pattern.size());
            const std::string alternative = m_pattern.substr(start, end - start);
            start = end + 1;
            SearchAlternative(alternative, name);
            if (m_results.empty() && name.starts_with("Int")) {
                // For good: the later alternatives and the plain search use the shorter name.
                name.erase(0, 3);
                SearchAlternative(alternative, name);
            }
            // "TimerFree" is also tried as "Timer", for this attempt only; the length check keeps
            // at least one character of the name.
            if (m_results.empty() && name.size() >= 5 && name.find("Free") == name.size() - 4) {
                SearchAlternative(alternative, name.substr(0, name.size() - 4));
            }
        }
    }
    // A first hit in the table of contents yields to the next one.
    if (m_results.size() > 1 && m_results.front() < 50) {
        std::swap(m_results[0], m_results[1]);
    }
    Search(name, false, false, false);
}

// The three lists are parallel: one index names a peripheral, its manual and its chapter. The last
// two may be shorter, as the lookup checks their bounds.
void TPdfSearch::SetPeripheralLists(std::vector<std::string> names,
                                    std::vector<std::string> pdfFiles,
                                    std::vector<std::string> chapters) {
    m_peripherals = std::move(names);
    m_peripheralPdfs = std::move(pdfFiles);
    m_chapters = std::move(chapters);
}

std::string TPdfSearch::SearchPeripheral(std::string_view name) {
    const auto found = std::find(m_peripherals.begin(), m_peripherals.end(), name);
    const std::size_t index = static_cast<std::size_t>(found - m_peripherals.begin());
    std::string chapter;
    if (found != m_peripherals.end()) {
        if (index < m_peripheralPdfs.size() && !m_peripheralPdfs[index].empty()) {
            (void)LoadPdf(m_peripheralPdfs[index]);
        }
        if (index < m_chapters.size()) {
            chapter = m_chapters[index];
        }
    }
    // Needed even after loading, because a manual that was already loaded keeps its old results.
    m_results.clear();
    if (!chapter.empty() && showSearching) {
        showSearching("Searching for chapter \"" + chapter + "\"");
    }
    // Without a known chapter the peripheral's own name is searched, and the empty return value
    // means there is no message to show.
    SearchChapter(chapter.empty() ? name : std::string_view(chapter));
    if (chapter.empty()) {
        return {};
    }
    return m_results.empty() ? std::string("No chapter found")
                             : "Search results for peripheral \"" + chapter + "\"";
}

void TPdfSearch::SetChapterPattern(std::string pattern) {
    m_pattern = std::move(pattern);
    if (addEntry) {
        // Passes the member, since the parameter has already been moved from.
        addEntry(ChapterPatternEntryFlags, "REGULAR EXPRESSION", m_pattern);
    }
}

} // namespace ds
