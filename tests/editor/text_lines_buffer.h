/*
 * Holds the text as one string per line and the selection as two positions, which a test sets up,
 * hands to editor code and reads back. Line and Replace look lines up with at(), which throws
 * std::out_of_range for an index outside the text.
 */
#pragma once
// A text buffer over a list of lines for the key command and mark tests: caret, anchor and
// edits as the editor's control would apply them.

#include "editor/i_editor_text_buffer.h"

#include <string>
#include <vector>

namespace ds::test {

class TTextLinesBuffer final : public IEditorTextBuffer {
public:
    explicit TTextLinesBuffer(std::vector<std::string> lines) : m_lines(std::move(lines)) {}

    int LineCount() const override { return static_cast<int>(m_lines.size()); }
    std::string Line(int line) const override { return m_lines.at(static_cast<std::size_t>(line)); }
    TTextPos Caret() const override { return m_caret; }
    TTextPos Anchor() const override { return m_anchor; }
    void Select(TTextPos anchor, TTextPos caret) override {
        m_anchor = anchor;
        m_caret = caret;
    }
    // Needs from at or before to, and a text without line ends, as the result is stored as one
    // line. With "abc" and "def", replacing {0,1} to {1,2} by "X" gives "aXf" and the caret {0,2}.
    void Replace(TTextPos from, TTextPos to, std::string_view text) override {
        std::string joined = m_lines.at(static_cast<std::size_t>(from.line))
                                 .substr(0, static_cast<std::size_t>(from.col)) +
                             std::string(text);
        // Copied before the erase, which removes the line it comes from.
        const std::string tail =
            m_lines.at(static_cast<std::size_t>(to.line)).substr(static_cast<std::size_t>(to.col));
        m_lines.erase(m_lines.begin() + from.line, m_lines.begin() + to.line + 1);
        m_lines.insert(m_lines.begin() + from.line, joined + tail);
        m_caret = m_anchor = {from.line, static_cast<int>(joined.size())};
        ++edits;
    }
    std::string Separators() const override { return separators; }
    void BeginEdit() override { ++openEdits; }
    void EndEdit() override { --openEdits; }

    const std::vector<std::string>& Lines() const { return m_lines; }
    std::string separators = "\t #$%&()*+,-./:;<=>@[]|";
    int edits = 0;
    // Back at 0 once each BeginEdit has had its EndEdit.
    int openEdits = 0;

private:
    std::vector<std::string> m_lines;
    TTextPos m_caret, m_anchor;
};

} // namespace ds::test
