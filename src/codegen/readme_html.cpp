#include "codegen/readme_html.h"

#include "foundation/line_pattern.h"

#include <deque>
#include <iterator>

namespace ds {

namespace {

// Lines shorter than this are taken as hand-broken and keep their break in HTML.
constexpr std::size_t ShortLineLength = 50;

// The first character that is no blank or tab; npos for none.
std::size_t FirstNonBlank(std::string_view line) {
    return line.find_first_not_of(" \t");
}

// Wraps the line's first "http://" link, up to a blank, tab, double quote or the end, into an
// anchor that opens a new window.
std::string WrapFirstLink(std::string line) {
    const std::size_t at = line.find("http://");
    if (at == std::string::npos) {
        return line;
    }
    std::size_t end = line.find_first_of(" \t\"", at);
    if (end == std::string::npos) {
        end = line.size();
    }
    const std::string link = line.substr(at, end - at);
    line.insert(end, "</a>");
    line.insert(at, "<a href=\"" + link + "\" target=new>");
    return line;
}

// Builds the HTML from the last readme line to the first, each result put in front of the
// ones made before, so that a heading sees the whole section below it when it is met.
class TReadmeConverter final {
public:
    void Add(const std::string& line) {
        if (IsUnderlineLine(line, '=')) {
            m_headingLevel = '2';
            return;
        }
        if (IsUnderlineLine(line, '-')) {
            m_headingLevel = '3';
            return;
        }
        if (line.empty()) {
            m_html.push_front("<p>");
            ++m_paragraphs;
            return;
        }
        if (m_headingLevel != 0) {
            AddHeading(line);
            return;
        }
        const std::size_t dash = line.find('-');
        if (dash != std::string::npos && FirstNonBlank(line) == dash) {
            ++m_listLines;
        }
        std::string html = WrapFirstLink(line);
        if (line.size() < ShortLineLength) {
            html += "<br>";
        }
        m_html.push_front(std::move(html));
    }

    [[nodiscard]] std::vector<std::string> Lines() && {
        return {std::make_move_iterator(m_html.begin()), std::make_move_iterator(m_html.end())};
    }

private:
    void AddHeading(const std::string& line) {
        const std::string level(1, m_headingLevel);
        m_html.push_front("<H" + level + ">" + line + "</H" + level + ">");
        m_headingLevel = 0;
        std::size_t end = m_html.size() - m_sectionEndFromBack;
        const std::size_t plainLines = end - m_paragraphs;
        if (m_listLines > plainLines / 2) {
            MakeList(end);
        }
        m_listLines = 0;
        m_paragraphs = 0;
        m_sectionEndFromBack = m_html.size();
    }

    // The section below the heading at the front, up to end, becomes a list. Its last line,
    // normally the paragraph before the next heading, stays outside.
    void MakeList(std::size_t end) {
        while (end > 1 && m_html[1] == "<p>") {
            m_html.erase(m_html.begin() + 1);
            --end;
        }
        m_html.insert(m_html.begin() + 1, "<UL>");
        ++end;
        std::size_t last = 1;
        for (std::size_t k = 2; k + 1 < end && !m_html[k].starts_with("<H"); ++k) {
            std::string& item = m_html[k];
            if (item.size() >= 4 && item.compare(item.size() - 4, 4, "<br>") == 0) {
                item.erase(item.size() - 4);
            }
            const std::size_t first = FirstNonBlank(item);
            if (first != std::string::npos && item[first] == '-') {
                item = "<li>" + item.substr(first + 1);
            }
            last = k;
        }
        m_html.insert(m_html.begin() + static_cast<std::ptrdiff_t>(last + 1), "</UL>");
    }

    std::deque<std::string> m_html;
    char m_headingLevel = 0;
    std::size_t m_paragraphs = 0;
    std::size_t m_listLines = 0;
    // Where the section below the next heading ends, counted from the back: the lines after it
    // belong to the sections already converted.
    std::size_t m_sectionEndFromBack = 0;
};

} // namespace

bool IsUnderlineLine(std::string_view line, char mark) noexcept {
    std::size_t marks = 0;
    for (const char c : line) {
        if (c == mark) {
            ++marks;
        } else if (c != ' ' && c != '\t') {
            return false;
        }
    }
    return marks >= 4;
}

std::vector<std::string> ReadmeToHtml(const std::vector<std::string>& readme) {
    TReadmeConverter converter;
    for (auto line = readme.rbegin(); line != readme.rend(); ++line) {
        converter.Add(*line);
    }
    return std::move(converter).Lines();
}

void InsertReadmeText(std::vector<std::string>& output, const std::vector<std::string>& readme) {
    for (std::size_t i = output.size(); i-- > 0;) {
        TLineCaptures captures;
        // The blank at the end lets blanks follow the name, as they may precede the words.
        if (!MatchLinePattern(output[i], " #include readme.txt ", captures)) {
            continue;
        }
        std::vector<std::string> html = ReadmeToHtml(readme);
        output.erase(output.begin() + static_cast<std::ptrdiff_t>(i));
        output.insert(output.begin() + static_cast<std::ptrdiff_t>(i),
                      std::make_move_iterator(html.begin()), std::make_move_iterator(html.end()));
    }
}

} // namespace ds
