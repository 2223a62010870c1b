#pragma once
// The HTML hint: the small HTML subset of tooltips (breaks, bold, italic, underline, typewriter,
// lists, links, colours, sub- and superscript, small text, a few entities) parsed into lines of
// runs and laid out with word wrapping to a width limit. Text is measured through ITextMetrics,
// so the layout runs without a display; the hint window paints the pieces it gives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// Colours in the platform layout: lowest byte red, highest blue ($FF0000 is blue).
using THintColor = std::uint32_t;

struct THintFont {
    std::string name;
    int height = 13; // pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
    THintColor color = 0;
    bool operator==(const THintFont&) const = default;
};

class ITextMetrics {
public:
    virtual ~ITextMetrics();
    [[nodiscard]] virtual int TextWidth(const THintFont& font, std::string_view text) = 0;
    [[nodiscard]] virtual int TextHeight(const THintFont& font, std::string_view text) = 0;
    [[nodiscard]] virtual bool HasFont(std::string_view name) = 0;
};

// The widest a hint grows before it wraps (0: no limit).
[[nodiscard]] int HTMLHintMaxWidth() noexcept;
void SetHTMLHintMaxWidth(int width) noexcept;
// Sets the maximal width for a scope and restores the previous one, also after an exception.
class THintMaxWidthScope final {
public:
    explicit THintMaxWidthScope(int width) noexcept : m_previous(HTMLHintMaxWidth()) {
        SetHTMLHintMaxWidth(width);
    }
    ~THintMaxWidthScope() { SetHTMLHintMaxWidth(m_previous); }
    THintMaxWidthScope(const THintMaxWidthScope&) = delete;
    THintMaxWidthScope& operator=(const THintMaxWidthScope&) = delete;

private:
    int m_previous;
};

// One run of text in one font (bytes as UTF-8).
struct THintRun {
    std::string text;
    THintFont font;
    std::optional<THintFont> savedFont; // sub- and superscript: the font to return to
    bool superscript = false;
    bool subscript = false;
    bool small = false;
    int bulletWidth = 0;
    int height = 0;
    int width = 0;
};

struct THintLine {
    std::vector<THintRun> runs;
    int indent = 0;
};

// A piece of text to paint with its font; y is the top of the text.
struct THintPiece {
    int x = 0;
    int y = 0;
    THintFont font;
    std::string text;
};

struct THintLayout {
    int width = 0;
    int height = 0;
    std::vector<THintPiece> pieces;
    int passes = 0;
};

class THtmlHint final {
public:
    // linkColor: the colour of links, $FF0000 by default.
    THtmlHint(ITextMetrics& metrics, THintFont hintFont, THintColor linkColor = 0xFF0000);

    // Parses a hint anew; never fails on malformed mark-up.
    void Parse(std::string_view hint);
    [[nodiscard]] bool HtmlMode() const noexcept { return m_html; }
    [[nodiscard]] const std::vector<THintLine>& Lines() const noexcept { return m_lines; }
    // Lays the parsed hint out as its window shows it: the width limit from the natural width
    // and HTMLHintMaxWidth, then up to 10 passes while the size changes.
    [[nodiscard]] THintLayout Layout();

private:
    struct TPass;
    THintRun& Current() { return m_lines.back().runs.back(); }
    void Measure(THintRun& run);
    // An empty run with the current run's font and its raised, lowered and small state.
    THintRun FollowingRun();
    void NewRun();
    void NewLine();
    void TextChar(char c);
    void EndEntity();
    void HandleTag(const std::string& token);
    void ListItem();
    void SubOrSup(bool superscript);
    [[nodiscard]] int LineHeight(const THintLine& line) const;
    [[nodiscard]] int TotalHeight() const;
    [[nodiscard]] int MaxLineWidth() const;
    [[nodiscard]] THintLayout RunPass(int& limit, bool& changed, int windowWidth, int previousW,
                                      int previousH);

    // The last run measured: the same text in the same font measures the same.
    struct TMeasure {
        THintFont font;
        std::string text;
        int height = 0;
        int width = 0;
    };

    ITextMetrics& m_metrics;
    std::optional<TMeasure> m_lastMeasure;
    THintFont m_hintFont;
    THintColor m_linkColor;
    std::vector<THintLine> m_lines;
    bool m_html = false;
    THintColor m_textColor = 0;
    std::vector<int> m_listStack; // 0 bulleted, 3 numbered
    std::vector<int> m_indentStack;
    int m_bulletLevel = -1;
    int m_numberLevel = -1;
    bool m_bulletFlag = false;
    bool m_numberFlag = false;
    int m_counter = 0;
};

} // namespace ds
