/*
 * Parses a small set of HTML tags in a hint and lays the text out as positioned pieces. Parse
 * splits the hint into lines of runs, each run with one font, and HandleTag opens a new run
 * wherever the look changes. The runs are measured through ITextMetrics while parsing, and Layout
 * relies on those sizes, so Parse has to come first. Layout then repeats RunPass, which wraps the
 * runs at a width limit, until the size settles or the passes run out. The largest width is one
 * setting shared by all hints.
 */
#include "shell/html_hint.h"

#include "foundation/ascii.h"

#include <algorithm>

namespace ds {

ITextMetrics::~ITextMetrics() = default;

namespace {

// Zero means no limit: Layout then uses the natural width of the text.
int s_maxWidth = 512;

// Capital A with acute accent and a few tall and deep letters: the height of a line of text.
constexpr std::string_view SampleText = "\u00C1WXyj%$";
// Wrapping, trimming and the dropping of repeated blanks look only for the ordinary blank, so this
// character keeps its place and its width.
constexpr std::string_view NoBreakSpace = "\u00A0";
// RunPass may ask for another pass by widening the limit again and again, so the number of passes
// has to be bounded.
constexpr int MaxPasses = 10;

constexpr bool IsTagEndChar(char c) noexcept {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '>';
}

// The token is name + an end character (a tag that may carry attributes).
bool IsTagWithEnd(std::string_view upper, std::string_view name) {
    // The length test comes first so that the index is valid. The end character keeps a longer tag
    // name from matching: "<UL" accepts "<UL>" and "<UL TYPE=...", but not "<ULX>".
    return upper.size() > name.size() && upper.starts_with(name) &&
           IsTagEndChar(upper[name.size()]);
}

std::string_view TrimView(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// "#RRGGBB" taken as one number whose first digits are the highest byte.
std::optional<THintColor> FontColor(std::string_view token) {
    const std::string upper = UpperCase(token);
    const std::size_t at = upper.find("COLOR=\"#");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // Eight is the length of COLOR="#, and at most eight digits after it are read, up to the
    // closing quote.
    std::string_view digits = std::string_view(token).substr(at + 8, 8);
    digits = digits.substr(0, digits.find('"'));
    if (digits.empty()) {
        return std::nullopt;
    }
    THintColor value = 0;
    for (const char c : digits) {
        const char u = AsciiUpper(c);
        const int digit =
            c >= '0' && c <= '9' ? c - '0' : (u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1);
        if (digit < 0) {
            return std::nullopt;
        }
        // "FF8000" gives 15, then 255, and ends at 16744448. Short forms are not expanded: "F00"
        // is simply 3840. One character that is no hex digit voids the whole colour.
        value = value * 16 + static_cast<THintColor>(digit);
    }
    return value;
}

std::string Spaces(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

} // namespace

int HTMLHintMaxWidth() noexcept {
    return s_maxWidth;
}

void SetHTMLHintMaxWidth(int width) noexcept {
    s_maxWidth = width;
}

THtmlHint::THtmlHint(ITextMetrics& metrics, THintFont hintFont, THintColor linkColor)
    : m_metrics(metrics), m_hintFont(std::move(hintFont)), m_linkColor(linkColor) {}

void THtmlHint::Measure(THintRun& run) {
    // A run is measured again at each tag and each space within a tag, mostly unchanged.
    if (m_lastMeasure && m_lastMeasure->font == run.font && m_lastMeasure->text == run.text) {
        run.height = m_lastMeasure->height;
        run.width = m_lastMeasure->width;
        return;
    }
    // The height comes from the sample text and not from the run, so lines do not jump with their
    // letters and an empty run, such as the one after a line break, still has a height.
    run.height = m_metrics.TextHeight(run.font, SampleText);
    run.width = m_metrics.TextWidth(run.font, run.text);
    m_lastMeasure = TMeasure{run.font, run.text, run.height, run.width};
}

// Carries the font and the script state over to the next run. Text, sizes and bullet width are
// left out, so a caller that needs the bullet width has to copy it.
THintRun THtmlHint::FollowingRun() {
    THintRun run;
    const THintRun& current = Current();
    run.font = current.font;
    run.savedFont = current.savedFont;
    run.superscript = current.superscript;
    run.subscript = current.subscript;
    run.small = current.small;
    return run;
}

void THtmlHint::NewRun() {
    m_lines.back().runs.push_back(FollowingRun());
}

void THtmlHint::NewLine() {
    // Taken before the line is added, while the current run is still the one to be continued.
    THintRun run = FollowingRun();
    m_lines.emplace_back();
    m_lines.back().runs.push_back(std::move(run));
}

void THtmlHint::TextChar(char c) {
    // A line feed vanishes and a carriage return becomes a blank, so the pair of them gives one
    // blank between two words.
    if (c == '\n') {
        return;
    }
    if (c == '\r' || c == '\v') {
        c = ' ';
    }
    THintRun& run = Current();
    // Drops blanks at the start of a line and repeated ones within a run. The end of the run
    // before is not looked at, so "a <B> b" keeps both blanks.
    if (c == ' ' && ((run.text.empty() && m_lines.back().runs.size() == 1) ||
                     (!run.text.empty() && run.text.back() == ' '))) {
        return;
    }
    run.text.push_back(c);
}

void THtmlHint::Parse(std::string_view hint) {
    enum class TState { Text, Tag, Entity };
    // All parsing state is reset here, so one object can take hint after hint without lists or
    // colours of the last one leaking in.
    m_lines.clear();
    m_lastMeasure.reset();
    m_lines.emplace_back();
    THintRun first;
    first.font = m_hintFont;
    m_lines.back().runs.push_back(std::move(first));
    m_html = false;
    m_textColor = m_hintFont.color;
    m_listStack.clear();
    m_indentStack.clear();
    m_bulletLevel = -1;
    m_numberLevel = -1;
    m_bulletFlag = false;
    m_numberFlag = false;
    m_counter = 0;
    TState state = TState::Text;
    std::string token;
    for (char c : hint) {
        if (c == '\t') {
            c = ' ';
        }
        switch (state) {
        case TState::Text:
            if (c == '&') {
                state = TState::Entity;
                token = "&";
            } else if (c == '<') {
                state = TState::Tag;
                // The tag may close this run, and a closed run is not measured again later.
                Measure(Current());
                token = "<";
            } else {
                TextChar(c);
            }
            break;
        case TState::Entity:
            // A blank ends an entity as the semicolon does and is used up by it, so "&lt b" shows
            // as "<b".
            if (c == ';' || c == ' ') {
                token += ';';
                const std::string upper = UpperCase(token);
                // An entity that is not in the list below is shown as it was written.
                std::string shown = token;
                if (upper == "&AMP;") {
                    shown = "&";
                } else if (upper == "&LT;") {
                    shown = "<";
                } else if (upper == "&GT;") {
                    shown = ">";
                } else if (upper == "&TILDE;") {
                    shown = "~";
                } else if (upper == "&ENSP;" || upper == "&THINSP;" || upper == "&NBSP;") {
                    shown = NoBreakSpace;
                } else if (upper == "&QUOT;") {
                    shown = "\"";
                } else if (upper == "&MICRO;") {
                    shown = "\u00B5";
                }
                // Appended directly and not fed back into the parser, so a "<" made from an entity
                // cannot begin a tag.
                Current().text += shown;
                state = TState::Text;
            } else {
                token += c;
            }
            break;
        case TState::Tag:
            if (c == '&') {
                Current().text += token;
                token = "&";
            } else if (c == '<') {
                // A second "<" shows that the first one began no tag, so what was collected
                // becomes text: in "a < b <B>c" the words "a < b " stay visible.
                Current().text += token;
                Measure(Current());
                token = "<";
            } else if (c == '>') {
                Measure(Current());
                token += '>';
                state = TState::Text;
                HandleTag(token);
            } else {
                if (c == ' ') {
                    Measure(Current());
                }
                token += c;
            }
            break;
        }
    }
    // The last run has no tag behind it that would measure it.
    Measure(Current());
}

void THtmlHint::SubOrSup(bool superscript) {
    // A copy is needed, because NewRun appends to the vector of runs and may move its elements.
    const THintRun previous = Current();
    NewRun();
    THintRun& run = Current();
    const bool opposite = superscript ? previous.subscript : previous.superscript;
    // Going straight from subscript to superscript, or back, starts from the saved font, so the
    // text is not shrunk twice.
    run.font = previous.savedFont && opposite ? *previous.savedFont : previous.font;
    // Small text is already reduced, so the script size is taken from the hint font: with a height
    // of 12 the script gets 10, in small text as in normal text.
    const int base = previous.small ? m_hintFont.height : run.font.height;
    run.font.height = base * 100 / 120;
    // The first script level saves the hint font, which the closing tag puts back; a nested one
    // hands on the font already saved.
    run.savedFont = previous.savedFont ? *previous.savedFont : m_hintFont;
    run.superscript = superscript;
    run.subscript = !superscript;
}

void THtmlHint::ListItem() {
    // An item starts a line of its own unless its line is still empty (a run closed by a tag
    // right before it holds no text, but the line does).
    const auto& runs = m_lines.back().runs;
    if (std::any_of(runs.begin(), runs.end(),
                    [](const THintRun& run) { return !run.text.empty(); })) {
        NewLine();
    }
    // Item lines start at the left edge, because the markers bring the blanks of their level with
    // them.
    m_lines.back().indent = 0;
    // Outside a list the item only gets its own line, without a marker.
    if (m_listStack.empty()) {
        return;
    }
    THintRun& run = Current();
    // A zero on the stack stands for a bullet list, anything else for a numbered one.
    if (m_listStack.back() == 0 && m_bulletFlag) {
        static constexpr std::string_view Bullets[] = {"\u2013 ", "    \u2022 ", "        \u00A4 ",
                                                       "            - "};
        run.text = std::string(Bullets[std::clamp(m_bulletLevel, 0, 3)]);
        // A bullet list opened while a numbered level is active moves in by four more blanks, and
        // the numbered branch does the same for an active bullet level.
        if (m_numberLevel >= 0 && m_numberLevel <= 3) {
            run.text = Spaces(4) + run.text;
        }
    } else if (m_listStack.back() != 0 && m_numberFlag) {
        const std::string counter = std::to_string(m_counter);
        // Counters 1 to 26 give "A" to "Z".
        const char letter = static_cast<char>(64 + m_counter);
        switch (std::clamp(m_numberLevel, 0, 3)) {
        case 0:
            run.text = counter + ". ";
            break;
        case 1:
            run.text = Spaces(4) + std::string(1, AsciiLower(letter)) + ") ";
            break;
        case 2:
            run.text = Spaces(8) + std::string(1, letter) + ") ";
            break;
        default:
            run.text = Spaces(12) + "[" + counter + "] ";
            break;
        }
        if (m_bulletLevel >= 0) {
            run.text = Spaces(4) + run.text;
        }
        ++m_counter;
    }
    Measure(run);
    // Has to be taken now, while the run holds only the marker; the text of the item is appended
    // to the same run. Wrapped lines use this width to start under the text instead of under the
    // marker.
    run.bulletWidth = run.width;
    // The first item sets the indent of its list, which lines after a break then use. Later items
    // leave it alone, even if their marker is wider.
    if (!m_indentStack.empty() && m_indentStack.back() == 0) {
        m_indentStack.back() = run.width;
    }
}

void THtmlHint::HandleTag(const std::string& token) {
    // Tags are compared in upper case, but the token itself is kept for the colour and for showing
    // an unknown tag as written.
    const std::string tag = UpperCase(token);
    if (tag == "<HTML>") {
        m_html = true;
    } else if (tag == "<BR>" || tag == "<BR/>" || tag == "<BR\\>" || tag == "<P>" ||
               tag == "</P>" || tag == "<P/>") {
        // Read before the new line exists, because the following run does not inherit it. Inside a
        // list the broken line continues under the text of the item.
        const int bullet = Current().bulletWidth;
        NewLine();
        if (!m_listStack.empty()) {
            Current().bulletWidth = bullet;
            m_lines.back().indent = m_indentStack.back();
        }
    } else if (tag == "<B>" || tag == "</B>") {
        NewRun();
        Current().font.bold = tag == "<B>";
    } else if (tag == "<I>" || tag == "</I>") {
        NewRun();
        Current().font.italic = tag == "<I>";
    } else if (tag == "<U>" || tag == "</U>") {
        NewRun();
        Current().font.underline = tag == "<U>";
    } else if (tag == "<TT>") {
        NewRun();
        // The first font that is installed is used; with none of them the run keeps its font.
        for (const std::string_view name : {"Courier New", "Courier", "Verdana"}) {
            if (m_metrics.HasFont(name)) {
                Current().font.name = std::string(name);
                break;
            }
        }
    } else if (tag == "</TT>") {
        const THintFont previous = Current().font;
        NewRun();
        THintFont& font = Current().font;
        // Name, height and colour go back to those of the hint font, while bold, italic and
        // underline survive the end of the fixed-width text.
        font = m_hintFont;
        font.bold = previous.bold;
        font.italic = previous.italic;
        font.underline = previous.underline;
    } else if (IsTagWithEnd(tag, "<UL")) {
        m_listStack.push_back(0);
        // Zero means that the indent is not known yet; ListItem fills it in. Both stacks grow and
        // shrink together, so a list on the one guarantees an indent on the other.
        m_indentStack.push_back(0);
        m_bulletLevel = std::min(m_bulletLevel + 1, 3);
        m_bulletFlag = true;
    } else if (tag == "</UL>") {
        if (m_listStack.empty()) {
            m_bulletFlag = false;
            m_bulletLevel = -1;
        } else {
            m_listStack.pop_back();
            m_indentStack.pop_back();
            m_bulletFlag = --m_bulletLevel >= 0;
        }
    } else if (IsTagWithEnd(tag, "<OL")) {
        m_counter = 1;
        m_listStack.push_back(m_counter + 2);
        m_indentStack.push_back(0);
        m_numberLevel = std::min(m_numberLevel + 1, 3);
        m_numberFlag = true;
    } else if (tag == "</OL>") {
        if (m_listStack.empty()) {
            m_numberFlag = false;
            m_numberLevel = -1;
        } else {
            m_numberFlag = --m_numberLevel >= 0;
            if (m_listStack.back() != 0) {
                m_counter = m_listStack.back();
            }
            m_listStack.pop_back();
            m_indentStack.pop_back();
        }
    } else if (IsTagWithEnd(tag, "<LI")) {
        ListItem();
    } else if (tag == "</LI>") {
        // Items end where the next one starts.
    } else if (IsTagWithEnd(tag, "<A")) {
        NewRun();
        Current().font.color = m_linkColor;
    } else if (tag == "</A>") {
        NewRun();
        // A link gives the colour back to the surrounding FONT tag if there is one, not simply to
        // the hint font.
        Current().font.color = m_textColor;
    } else if (IsTagWithEnd(tag, "<FONT")) {
        NewRun();
        // Without a readable colour the run keeps the present one, and the colour to return to
        // after a link stays as well.
        if (const auto color = FontColor(token)) {
            Current().font.color = *color;
            m_textColor = *color;
        }
    } else if (tag == "</FONT>") {
        NewRun();
        // Colours do not nest: the end of an inner FONT tag returns to the hint colour even inside
        // another one.
        Current().font.color = m_hintFont.color;
        m_textColor = m_hintFont.color;
    } else if (tag == "<SUB>" || tag == "<SUP>") {
        SubOrSup(tag == "<SUP>");
    } else if (tag == "</SUB>" || tag == "</SUP>") {
        const THintRun previous = Current();
        NewRun();
        THintRun& run = Current();
        run.font = previous.savedFont ? *previous.savedFont : previous.font;
        run.savedFont.reset();
        run.subscript = false;
        run.superscript = false;
    } else if (tag == "<SMALL>" || tag == "</SMALL>") {
        // Ignored inside sub- and superscript, whose height is already reduced.
        if (Current().subscript || Current().superscript) {
            return;
        }
        NewRun();
        Current().small = tag == "<SMALL>";
        // Computed from the hint font and not from the current run, so a repeated tag does not
        // shrink the text further: 12 gives 10 each time.
        Current().font.height = Current().small ? m_hintFont.height * 100 / 120 : m_hintFont.height;
    } else {
        // An unknown tag is shown to the reader as text.
        Current().text += token;
    }
}

int THtmlHint::LineHeight(const THintLine& line) const {
    int height = 0;
    for (const THintRun& run : line.runs) {
        height = std::max(height, run.height);
    }
    return height;
}

int THtmlHint::TotalHeight() const {
    int total = 0;
    for (const THintLine& line : m_lines) {
        total += LineHeight(line);
    }
    return total;
}

int THtmlHint::MaxLineWidth() const {
    int widest = 0;
    for (const THintLine& line : m_lines) {
        int width = line.indent;
        for (const THintRun& run : line.runs) {
            width += run.width;
        }
        widest = std::max(widest, width);
    }
    return widest;
}

// Places all lines once for the given limit and sets changed when another pass is needed. The
// limit is in and out: a piece too wide for it pushes it outward, and the next pass can then use
// that room for the other lines.
THintLayout THtmlHint::RunPass(int& limit, bool& changed, int windowWidth, int previousW,
                               int previousH) {
    THintLayout out;
    int extent = 0;
    int visualLines = 0;
    int totalHeight = TotalHeight() + 6;
    int lineTop = 2;
    int previousLineHeight = 0;
    int lastLineExtent = 0;
    bool first = true;
    for (const THintLine& line : m_lines) {
        if (!first) {
            // Moved on only at the next line, because wrapping within a line has already advanced
            // the top by the rows before its last one.
            lineTop += previousLineHeight;
        }
        first = false;
        const int lineHeight = LineHeight(line);
        ++visualLines;
        int lineExtent = line.indent;
        int pen = line.indent + 3;
        const auto draw = [&](const THintRun& run, std::string_view text, int width) {
            const int gap = lineHeight - run.height;
            const int y = run.superscript ? lineTop - gap
                                          : (run.subscript ? lineTop + 2 * gap : lineTop + gap);
            out.pieces.push_back({pen, y, run.font, std::string(text)});
            pen += width;
            lineExtent += width;
        };
        const auto noteExtent = [&] {
            if (lineExtent > extent) {
                extent = lineExtent;
                // The 8 added here is the same margin that Layout adds to the natural width.
                if (limit < lineExtent + 8) {
                    limit = lineExtent + 8;
                }
            }
        };
        for (const THintRun& run : line.runs) {
            // Text at its natural width passes: a run of 100 gives a limit of 108, and 3 + 100 is
            // below 104. So a line that needs no wrapping is never split by the margins.
            if (pen + run.width < limit - 4) {
                draw(run, run.text, run.width);
            } else if (pen != 3 || TrimView(run.text).find(' ') != std::string_view::npos) {
                // The run is placed word by word, each word together with the blank behind it.
                std::size_t i = 0;
                while (i < run.text.size()) {
                    const std::size_t space = run.text.find(' ', i);
                    const std::size_t end =
                        space == std::string::npos ? run.text.size() : space + 1;
                    std::string_view word = std::string_view(run.text).substr(i, end - i);
                    i = end;
                    // The fit is tested without the outer blanks, so a blank at the end of a row
                    // cannot push its word to the next one.
                    const int trimmed = m_metrics.TextWidth(run.font, TrimView(word));
                    if (pen + trimmed < limit - 4) {
                        draw(run, word, m_metrics.TextWidth(run.font, word));
                        continue;
                    }
                    pen = run.bulletWidth + 3;
                    lineTop += lineHeight;
                    totalHeight += lineHeight;
                    while (!word.empty() && word.front() == ' ') {
                        word.remove_prefix(1);
                    }
                    // The finished row is recorded before its extent is cleared; otherwise the
                    // widest row could be lost.
                    noteExtent();
                    lineExtent = 0;
                    ++visualLines;
                    // Drawn without another test: a word wider than the row stays whole, and its
                    // extent raises the limit.
                    draw(run, word, m_metrics.TextWidth(run.font, word));
                }
            } else {
                // At the start of a row, a run without an inner blank has nowhere to break, so it
                // is drawn whole.
                draw(run, run.text, run.width);
            }
            noteExtent();
        }
        lastLineExtent = lineExtent;
        previousLineHeight = lineHeight;
    }
    out.width = extent + 8;
    out.height = totalHeight;
    if (out.width != previousW || out.height != previousH) {
        changed = true;
    }
    // A single line whose last wrapped line holds little is widened a little.
    if (m_lines.size() == 1 && visualLines > 1 && lastLineExtent < windowWidth / 10) {
        // With a window width of 200, a last row narrower than 20 adds 5 to the limit, and another
        // pass is asked for. Hints with several lines of their own are left as they are.
        limit += std::min(5, windowWidth / 9);
        out.height -= m_metrics.TextHeight(m_hintFont, SampleText);
        changed = true;
    }
    return out;
}

THintLayout THtmlHint::Layout() {
    const int natural = MaxLineWidth() + 8;
    // The smaller of the two widths: with a maximum of 512, a natural width of 700 starts at 512
    // and one of 300 stays at 300.
    int limit =
        HTMLHintMaxWidth() != 0 && HTMLHintMaxWidth() < natural ? HTMLHintMaxWidth() : natural;
    int width = limit;
    int height = TotalHeight() + 6;
    THintLayout layout;
    bool changed = true;
    int passes = 0;
    // Unwrapped text returns just the size it was given and ends after one pass. Wrapped text
    // changes the size, so at least one more pass has to confirm it.
    while (changed && passes < MaxPasses) {
        changed = false;
        layout = RunPass(limit, changed, width, width, height);
        ++passes;
        // The next pass compares its result with this size to tell whether the layout has settled.
        width = layout.width;
        height = layout.height;
    }
    layout.passes = passes;
    return layout;
}

} // namespace ds
