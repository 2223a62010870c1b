// In-line macros of text lines and of every name a directive expands, and the resolution of a
// macro name to its value.

#include "template/macro_processor.h"

#include "foundation/text_utils.h"
#include "platform/quoted.h"
#include "template/function_table.h"
#include "template/i_template_component.h"
#include "template/macro_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ds {

namespace {

constexpr int PercentBudget = 4096;
// How many references back a planned line looks for one of the same name.
constexpr std::int32_t MaxSameNameDistance = 8;
constexpr std::size_t MaxColumnMarks = 16;
using detail::BytesEqual;
using detail::LoadWord;

// The position of the last "%" before end, or npos. Lines are mostly plain text, passed over
// eight bytes at a time.
std::size_t LastPercentBefore(std::string_view s, std::size_t end) noexcept {
    const char* data = s.data();
    std::size_t k = end;
    while (k >= 8) {
        const std::uint64_t found = BytesEqual(LoadWord(data + k - 8), '%');
        if (found != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                // The highest flagged byte is the "%" or, rarely, a "$" just above one.
                const std::size_t last = k - 8 + std::size_t(63 - std::countl_zero(found)) / 8;
                if (data[last] == '%') {
                    return last;
                }
            }
            break;
        }
        k -= 8;
    }
    while (k > 0) {
        --k;
        if (data[k] == '%') {
            return k;
        }
    }
    return std::string_view::npos;
}

bool HasTab(std::string_view s) noexcept {
    std::size_t k = 0;
    for (; k + 8 <= s.size(); k += 8) {
        if (BytesEqual(LoadWord(s.data() + k), '\t') != 0) {
            return true;
        }
    }
    for (; k < s.size(); ++k) {
        if (s[k] == '\t') {
            return true;
        }
    }
    return false;
}

// s.replace(at, count, value) for a value that is no part of s. A value no longer than what it
// replaces (most names are longer than their values) is copied over it and the rest closed up.
void ReplacePart(std::string& s, std::size_t at, std::size_t count, std::string_view value) {
    const std::size_t n = value.size();
    if (n > count) {
        s.replace(at, count, value.data(), n);
        return;
    }
    if (n != 0) {
        std::memcpy(s.data() + at, value.data(), n);
    }
    if (n < count) {
        s.erase(at + n, count - n);
    }
}

// The last digits hexadecimal digits of v (upper case), written at to; the end of them.
char* WriteHex(char* to, std::uint64_t v, int digits) noexcept {
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        to[i] = Digits[v & 0xF];
        v >>= 4;
    }
    return to + digits;
}

// The binary digits of v without leading zeros ("0" for 0), written at to (room for 64); the
// end of them. Each digit is written in its place, from the last one up: no digit moves.
char* WriteBinary(char* to, std::uint64_t v) noexcept {
    const std::size_t n = v == 0 ? 1 : std::size_t(std::bit_width(v));
    to[0] = '0';
    for (std::size_t i = n; v != 0; v >>= 1) {
        to[--i] = char('0' + (v & 1));
    }
    return to + n;
}

// The formats a letter alone names ("d", "b", "w", "l", "B") for a number the format takes,
// written over result; false, with nothing written, for any other format or number, which
// FormatWholeOtherwise then formats or reports. Kept apart so that a loop formatting on every
// pass does not pay the full one's frame, which costs as much as the digits.
[[gnu::always_inline]] inline bool FormatPlainWhole(std::string_view format, bool negative,
                                                    std::uint64_t v, std::string& result) {
    char buf[72];
    char* to = buf;
    switch (format.size() == 1 ? format[0] : '\0') {
    case 'd':
        if (negative) {
            *to++ = '-';
        }
        to = std::to_chars(to, buf + sizeof buf, v).ptr;
        break;
    case 'b':
        if (negative || v > 0xFF) {
            return false;
        }
        to = WriteHex(to, v, 2);
        break;
    case 'w':
        if (negative || v > 0xFFFF) {
            return false;
        }
        to = WriteHex(to, v, 4);
        break;
    case 'l':
        if (negative || v > 0xFFFFFFFFu) {
            return false;
        }
        to = WriteHex(to, v, 8);
        break;
    case 'B':
        to = WriteBinary(to, negative ? ~v : v);
        break;
    default:
        return false;
    }
    const auto n = static_cast<std::size_t>(to - buf);
    if (n <= result.capacity()) {
        result.resize(n);
        CopyText(result.data(), buf, n);
    } else {
        result.assign(buf, n);
    }
    return true;
}

// The fixed scientific form of numbers in generated text: 15 significant digits and a signed
// four-digit exponent ("1.50000000000000E+0000").
std::string SciText(double x) {
    if (x == 0) {
        return "0";
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    std::string s(buf, r.ptr);
    const auto e = s.find('e');
    std::string mantissa = s.substr(0, e);
    int exponent = 0;
    const char* expFirst = s.data() + e + 1;
    if (*expFirst == '+') {
        ++expFirst;
    }
    std::from_chars(expFirst, s.data() + s.size(), exponent);
    std::string exp = std::to_string(exponent < 0 ? -exponent : exponent);
    exp.insert(0, 4 - std::min<std::size_t>(4, exp.size()), '0');
    return mantissa + "E" + (exponent < 0 ? "-" : "+") + exp;
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view text, int base) {
    std::uint64_t v = 0;
    const char* last = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), last, v, base);
    if (ec != std::errc() || p != last) {
        return std::nullopt;
    }
    return v;
}

// Tabs become blanks up to the next column 8k+1; the column marks (distances from the end)
// follow the characters they stand before.
void ExpandTabsKeepingMarks(std::string& s, std::vector<std::pair<std::size_t, int>>& marks) {
    if (!HasTab(s)) {
        return;
    }
    std::vector<std::size_t> newIndex(s.size() + 1);
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        newIndex[i] = r.size();
        if (s[i] == '\t') {
            r.append(8 - r.size() % 8, ' ');
        } else {
            r += s[i];
        }
    }
    newIndex[s.size()] = r.size();
    for (auto& [distance, col] : marks) {
        if (distance <= s.size()) {
            distance = r.size() - newIndex[s.size() - distance];
        }
    }
    s = std::move(r);
}

void ApplyColumnMarks(std::string& s, const std::vector<std::pair<std::size_t, int>>& marks) {
    // Recorded from right to left; applied from the leftmost on, which keeps the distances of
    // the marks to its right valid.
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        if (it->first > s.size() || it->first == 0) {
            continue;
        }
        std::size_t pos = s.size() - it->first;
        const auto col = static_cast<std::size_t>(std::max(1, it->second));
        if (pos + 1 > col) {
            while (pos > 0 && s[pos - 1] == ' ' && pos + 1 > col) {
                s.erase(pos - 1, 1);
                --pos;
            }
        } else if (pos + 1 < col) {
            s.insert(pos, col - (pos + 1), ' ');
            pos = col - 1;
        }
        if (s[pos] != ' ' && pos > 0 && s[pos - 1] != ' ') {
            s.insert(pos, 1, ' ');
        }
    }
}

} // namespace

[[gnu::always_inline]] inline bool TMacroProcessor::FormatWhole(std::string_view format,
                                                                bool negative, std::uint64_t v,
                                                                std::string& result,
                                                                std::string_view& error) {
    return FormatPlainWhole(format, negative, v, result) ||
           FormatWholeOtherwise(format, negative, v, result, error);
}

void TMacroProcessor::ExpandMacros(std::string& s) {
    int budget = PercentBudget;
    std::string scratch; // a value made up while resolving a name
    std::vector<std::pair<std::size_t, int>> marks;
    char pendingQuote = 0;
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(s.size()) - 1;
    while (i >= 0 && !s.empty()) {
        i = std::min(i, static_cast<std::ptrdiff_t>(s.size()) - 1);
        // Straight to the last "%" at or left of i: most of a line is plain text.
        const std::size_t hit = LastPercentBefore(s, std::size_t(i) + 1);
        if (hit == std::string_view::npos) {
            break;
        }
        i = static_cast<std::ptrdiff_t>(hit);
        // The budget bounds the number of replacements; the length bound keeps symbol values
        // that hold several references to themselves from growing the line without limit.
        if (--budget <= 0 || s.size() > MaxExpandedLength) {
            MacroError("Number of macro replace on single line exceeds max. limit");
            break;
        }
        std::ptrdiff_t j = i;
        while (j > 0 && s[std::size_t(j - 1)] == '%') {
            --j;
        }
        const auto run = static_cast<std::size_t>(i - j + 1);
        if (run % 2 == 0) {
            s.erase(std::size_t(j), run / 2);
            i = j - 1;
            continue;
        }
        const auto at = static_cast<std::size_t>(i);
        if (at + 1 >= s.size()) {
            MacroError("Unknown macro");
            --i;
            continue;
        }
        // The name is read as ScanToken reads letters and digits, and resolved as a view of
        // the line: its value is copied once, into the line.
        std::size_t p = at + 1;
        SkipBlanks(s, p);
        std::size_t end = p;
        while (end < s.size() && (MpIsLetter(s[end]) || MpIsDigit(s[end]))) {
            ++end;
        }
        const std::string_view name(s.data() + p, end - p);
        p = end;
        if (!name.empty()) {
            if (pendingQuote != 0) {
                if (p < s.size() && s[p] == pendingQuote) {
                    ++p;
                } else {
                    MacroError("Right bracket not found in macro");
                }
                pendingQuote = 0;
            }
            const std::size_t nameEnd = p;
            std::string_view value;
            if (ResolveName(name, s, p, true, true, scratch, value)) {
                ReplacePart(s, at, p - at, value);
                // The value is scanned again for macros; one without "%" is passed over here,
                // where it is still at hand, rather than read back from the line just written.
                const bool macros = std::find(value.begin(), value.end(), '%') != value.end();
                i = static_cast<std::ptrdiff_t>(macros ? at + value.size() : at) - 1;
            } else {
                s.erase(at, nameEnd - at);
                i = static_cast<std::ptrdiff_t>(at) - 1;
            }
            continue;
        }
        const char c = s[at + 1];
        if (MpIsQuote(c)) {
            if (pendingQuote != 0) {
                MacroError("Inherited quote: " + Quoted(std::string(1, c)));
            }
            pendingQuote = c;
            s.erase(at + 1, 1);
            if (at + 2 < s.size() && s[at + 1] == ' ' && s[at + 2] == c) {
                s.erase(at + 2, 1);
                s.erase(at, 1);
                pendingQuote = 0;
                i = static_cast<std::ptrdiff_t>(at) - 1;
            }
            continue; // otherwise the "%" is read again with its quoted name
        }
        bool goOn = true;
        switch (c) {
        case '~': {
            p = at + 2;
            std::string value = ScanToken(s, p, smDigits | smLetters);
            if (!CallFunction(value, s, p, true, true)) {
                return;
            }
            if (p < s.size() && s[p] == '~') {
                ++p;
            } else {
                MacroError("error in %~<symbol>~ syntax");
            }
            s.replace(at, p - at, value);
            i = static_cast<std::ptrdiff_t>(at) - 1;
            break;
        }
        case '#':
            ExpandNumberFormat(s, at);
            i = static_cast<std::ptrdiff_t>(at) - 1;
            break;
        case '[': {
            std::size_t scan = at;
            goOn = ExpandListItem(s, at, scan);
            i = static_cast<std::ptrdiff_t>(scan);
            break;
        }
        case '@': {
            std::size_t scan = at;
            goOn = ExpandInherited(s, at, scan);
            i = static_cast<std::ptrdiff_t>(scan);
            break;
        }
        case '>':
            ExpandColumnMark(s, at, marks);
            i = static_cast<std::ptrdiff_t>(at) - 1;
            break;
        case '.':
        case ';':
        case '{':
        case '}': {
            static constexpr TCompilerText Which[] = {
                TCompilerText::ModuleSeparator, TCompilerText::CommentLine,
                TCompilerText::CommentBegin, TCompilerText::CommentEnd};
            const int k = c == '.' ? 0 : c == ';' ? 1 : c == '{' ? 2 : 3;
            const std::string text = m_owner.CompilerText(Which[k]).value_or(c == '.' ? "_" : "");
            s.replace(at, 2, text);
            i = static_cast<std::ptrdiff_t>(at) - 1;
            break;
        }
        case '<':
            i = static_cast<std::ptrdiff_t>(at) - 1;
            break;
        default:
            MacroError("Unknown macro");
            i = static_cast<std::ptrdiff_t>(at) - 1;
            break;
        }
        if (!goOn) {
            return;
        }
    }
    if (m_expandTabs) {
        ExpandTabsKeepingMarks(s, marks);
    }
    ApplyColumnMarks(s, marks);
}

namespace {

constexpr std::uint8_t NumberDecimal = 1;
constexpr std::uint8_t NumberBinary = 2;
constexpr std::uint8_t NumberHex = 3;
constexpr std::uint8_t NumberReal = 4;

unsigned NumberMode(std::uint8_t base) noexcept {
    return base == NumberBinary ? smBinary
           : base == NumberHex  ? smHex
           : base == NumberReal ? smReal
                                : smDigits;
}

// The number of a decimal text of 1 to 19 digits and nothing else, which is what IsNumberText
// and ParseUnsigned read in it; nullopt for any other text (a longer one as well).
std::optional<std::uint64_t> ShortDecimal(std::string_view text) noexcept {
    if (text.empty() || text.size() > 19) {
        return std::nullopt;
    }
    std::uint64_t v = 0;
    for (const char c : text) {
        if (!MpIsDigit(c)) {
            return std::nullopt;
        }
        v = v * 10 + std::uint64_t(c - '0');
    }
    return v;
}

// The number of a decimal value: the whole number the list remembers for its entry at index
// when there is one not below zero (list nullptr: none), else ShortDecimal's. Out of line, as
// the loop that writes a planned line's values runs without it on most lines.
[[gnu::noinline]] std::optional<std::uint64_t> DecimalNumber(const TSymbolList* list, int index,
                                                             std::string_view value) {
    if (list != nullptr) {
        if (const auto whole = list->WholeValue(index); whole && *whole >= 0) {
            return static_cast<std::uint64_t>(*whole);
        }
    }
    return ShortDecimal(value);
}

// DecimalNumber of a loop's value, value a view of it: the number the loop remembers for it.
[[gnu::noinline]] std::optional<std::uint64_t> LoopDecimalNumber(const TForEntry& loop,
                                                                 std::string_view value) {
    if (loop.IsLoopValue(value)) {
        if (const auto whole = loop.Whole(); whole && *whole >= 0) {
            return static_cast<std::uint64_t>(*whole);
        }
    }
    return ShortDecimal(value);
}

// Whether the number token of a base is made of exactly these characters, all of which it
// takes (a binary number's closing "b" is left out).
bool IsNumberText(std::uint8_t base, std::string_view text) noexcept {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        const bool ok = base == NumberBinary ? (c == '0' || c == '1')
                        : base == NumberHex
                            ? (MpIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
                        : base == NumberReal ? (MpIsDigit(c) || c == '.')
                                             : MpIsDigit(c);
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The base of a "%#" form read from p (just after "%#"), p after it. A "d" followed by a
// letter is the base, otherwise it is the format; with macroIsNumber a macro after it counts as
// the number it gives.
std::uint8_t ReadNumberBase(std::string_view s, std::size_t& p, bool macroIsNumber) {
    if (p >= s.size()) {
        return NumberDecimal;
    }
    switch (s[p]) {
    case '2':
        ++p;
        return NumberBinary;
    case 'H':
        ++p;
        return NumberHex;
    case 'L':
        ++p;
        return NumberDecimal;
    case 'R':
        return NumberReal; // the "R" is the format as well
    case 'd':
        if (p + 1 < s.size() && s[p + 1] != '-' && !MpIsDigit(s[p + 1]) &&
            !(macroIsNumber && s[p + 1] == '%')) {
            ++p;
        }
        return NumberDecimal;
    default:
        return NumberDecimal;
    }
}

} // namespace

// A line is planned when the full scan would do nothing but replace each "%Name" or "%'Name'"
// by its value: no other "%" form, no name that runs into the next macro (whose value would
// lengthen it), no built-in function call, no name whose expansion records a time stamp, and
// far fewer macros than the budget allows.
void TMacroProcessor::PlanLine(std::string_view line, TLineFacts& facts) {
    std::int32_t first = 0;
    std::int32_t count = 0;
    if (PlanRefs(line, first, count)) {
        facts.planFirst = first;
        facts.planCount = count;
        facts.planTabs = HasTab(line);
    }
}

bool TMacroProcessor::PlanRefs(std::string_view line, std::int32_t& first, std::int32_t& count) {
    if (line.size() > MaxExpandedLength / 2) {
        return false;
    }
    first = static_cast<std::int32_t>(m_macroRefs.size());
    count = 0;
    std::size_t from = 0;
    const auto fail = [&] {
        m_macroRefs.resize(std::size_t(first));
        return false;
    };
    for (;;) {
        const std::size_t at = line.find('%', from);
        if (at == std::string_view::npos) {
            break;
        }
        if (at + 1 < line.size() && line[at + 1] == '#') {
            TMacroRef ref;
            if (!PlanNumberRef(line, at, ref) || ++count > PercentBudget / 4) {
                return fail();
            }
            m_macroRefs.push_back(ref);
            from = ref.end;
            continue;
        }
        std::size_t p = at + 1;
        const bool quoted = p < line.size() && MpIsQuote(line[p]);
        p += quoted ? 1 : 0;
        const std::size_t nameStart = p;
        while (p < line.size() && (MpIsLetter(line[p]) || MpIsDigit(line[p]))) {
            ++p;
        }
        const std::string_view name = line.substr(nameStart, p - nameStart);
        if (name.empty() || name == "TimeStamp" || name == "BeanVersion") {
            return fail();
        }
        if (!quoted && name == "EXPR" && p < line.size() && line[p] == '(') {
            TMacroRef ref;
            std::size_t end = 0;
            if (!PlanExpression(line, p, ref, end) || ++count > PercentBudget / 4) {
                return fail();
            }
            ref.at = std::uint32_t(at);
            ref.nameAt = std::uint32_t(nameStart);
            ref.nameLength = std::uint32_t(name.size());
            ref.end = std::uint32_t(end);
            m_macroRefs.push_back(std::move(ref));
            from = end;
            continue;
        }
        if (quoted) {
            if (p >= line.size() || line[p] != line[at + 1]) {
                return fail();
            }
            ++p;
        }
        // A plain name runs into the value of a macro that follows it. A quoted one ends at its
        // quote, but a function's name would take a value that opens with "(" as its arguments.
        if (p < line.size() && (line[p] == '%' || line[p] == '(')) {
            const bool function = FindTemplateFunction(name) != nullptr;
            if (function || (line[p] == '%' && !quoted)) {
                return fail();
            }
        }
        if (++count > PercentBudget / 4) {
            return fail();
        }
        // A name the line used a little earlier takes the value found there.
        std::int32_t sameAs = -1;
        for (std::int32_t k = count - 2; k >= 0 && k >= count - 1 - MaxSameNameDistance; --k) {
            const TMacroRef& other = m_macroRefs[std::size_t(first + k)];
            if (other.numberBase == 0 && other.exprFirst < 0 && other.nameLength == name.size() &&
                line.substr(other.nameAt, other.nameLength) == name) {
                sameAs = other.sameAs >= 0 ? other.sameAs : k;
                break;
            }
        }
        TMacroRef& ref = m_macroRefs.emplace_back();
        ref.at = std::uint32_t(at);
        ref.nameLength = std::uint32_t(name.size());
        ref.end = std::uint32_t(p);
        ref.quoted = quoted;
        ref.reserved = IsReservedName(name);
        ref.sameAs = sameAs;
        ref.nameAt = std::uint32_t(nameStart);
        from = p;
    }
    return true;
}

// The values of a planned line's references, resolved into m_refValues as the full scan would
// resolve them, with the expanded line's length in total and whether a value holds a tab added
// to tabs; false, with nothing reported, when a value needs the full scan (it holds a "%") or a
// name is unknown. Each value has a scratch of its own, so that all stay valid together.
// Inlined into the line loop's path: a call per line costs as much as a short line's values.
[[gnu::always_inline]] inline bool
TMacroProcessor::ResolvePlannedRefs(std::string_view line, std::int32_t first,
                                    std::int32_t planCount, bool& tabs, std::size_t& total) {
    const auto count = static_cast<std::size_t>(planCount);
    if (count > m_refValues.size()) {
        m_refValues.resize(count);
        m_refScratch.resize(count);
    }
    TMacroRef* refs = m_macroRefs.data() + first;
    std::string_view* values = m_refValues.data();
    std::size_t length = line.size();
    bool anyTab = false;
    for (std::size_t k = 0; k < count; ++k) {
        TMacroRef& ref = refs[k];
        std::string_view& value = values[k];
        length -= ref.end - ref.at;
        if (ref.sameAs >= 0) {
            // Resolved and searched already: nothing runs between the two.
            value = values[std::size_t(ref.sameAs)];
            length += value.size();
            continue;
        }
        if (ref.exprFirst >= 0) {
            if (!PlannedExpressionValue(ref, m_refScratch[k])) {
                return false;
            }
            value = m_refScratch[k];
            length += value.size();
            continue;
        }
        if (ref.numberBase != 0) {
            // The number the form reads is the value, which then stands formatted in its place;
            // any other value takes the full scan.
            bool held = false;
            if (ref.numberLiteral) {
                value = line.substr(ref.nameAt, ref.nameLength);
            } else if (ref.seen.scopedPlain && ref.seen.scopeEpoch == m_scopeEpoch) {
                value = *ref.seen.scopedValue;
            } else if (!ref.reserved && HeldValue(ref.seen, true, value)) {
                held = true;
            } else {
                const std::string_view name(line.data() + ref.nameAt, ref.nameLength);
                std::size_t p = ref.end;
                if (ref.reserved
                        ? !ResolveName(name, line, p, true, false, m_refScratch[k], value)
                        : !ResolveSeen(name, ref.seen, true, false, m_refScratch[k], value)) {
                    return false;
                }
            }
            const std::string_view format(ref.numberFormat.data(),
                                          ref.numberFormat[1] != '\0' ? 2 : 1);
            std::string_view error;
            // A symbol's decimal value that is a whole number not below zero is the text of
            // that number, digits alone: its table remembers the number, which the form then
            // formats without reading the text. Other short decimal values (a loop's, digits of
            // the line) are read in one pass; any other value as the form reads it.
            const bool loopValue = !held && ref.seen.scopedLoop != nullptr &&
                                   ref.seen.scopeEpoch == m_scopeEpoch &&
                                   ref.seen.scopedValue == &ref.seen.scopedLoop->loopValue;
            const std::optional<std::uint64_t> number =
                ref.numberBase != NumberDecimal || format == "R" ? std::nullopt
                : loopValue ? LoopDecimalNumber(*ref.seen.scopedLoop, value)
                            : DecimalNumber(held ? ref.seen.symbol.list : nullptr,
                                            ref.seen.symbol.index, value);
            if (number) {
                if (!FormatWhole(format, ref.numberNegative, *number, m_refScratch[k], error)) {
                    return false;
                }
            } else if (!IsNumberText(ref.numberBase, value) ||
                       !FormatNumber(ref.numberBase, format, ref.numberNegative, value,
                                     m_refScratch[k], error)) {
                // The value may be a view of the scratch, which FormatNumber writes only once it
                // has read the number and succeeded.
                return false;
            }
            value = m_refScratch[k];
            length += value.size();
            continue;
        }
        if (ref.seen.scopedPlain && ref.seen.scopeEpoch == m_scopeEpoch) {
            // A value of a loop whose items hold neither "%" nor tab: nothing to look for.
            value = *ref.seen.scopedValue;
            length += value.size();
            continue;
        }
        if (ref.reserved || !HeldValue(ref.seen, true, value)) {
            const std::string_view name(line.data() + ref.nameAt, ref.nameLength);
            std::size_t p = ref.end;
            if (ref.reserved ? !ResolveName(name, line, p, true, false, m_refScratch[k], value)
                             : !ResolveSeen(name, ref.seen, true, false, m_refScratch[k], value)) {
                return false;
            }
        }
        const unsigned found = PercentOrTab(value);
        if ((found & 1) != 0) {
            return false;
        }
        anyTab = anyTab || found != 0;
        length += value.size();
    }
    if (length + line.size() > MaxExpandedLength) {
        return false;
    }
    tabs = tabs || anyTab;
    total = length;
    return true;
}

// The planned line with the values ResolvePlannedRefs found, written from to on: the text
// between the references as it stands, each reference replaced by its value.
[[gnu::always_inline]] inline void TMacroProcessor::WritePlannedLine(std::string_view line,
                                                                     std::int32_t first,
                                                                     std::int32_t planCount,
                                                                     char* to) const noexcept {
    const TMacroRef* refs = m_macroRefs.data() + first;
    const std::string_view* values = m_refValues.data();
    std::size_t from = 0;
    for (std::int32_t k = 0; k < planCount; ++k) {
        const TMacroRef& ref = refs[k];
        const std::string_view value = values[k];
        CopyText(to, line.data() + from, ref.at - from);
        to += ref.at - from;
        CopyText(to, value.data(), value.size());
        to += value.size();
        from = ref.end;
    }
    CopyText(to, line.data() + from, line.size() - from);
}

// The planned line expanded into out, as the full scan expands it; false, with nothing
// reported, when ResolvePlannedRefs finds it needs the full scan.
bool TMacroProcessor::ExpandPlannedRefs(std::string_view line, std::int32_t first,
                                        std::int32_t planCount, bool tabs, std::string& out) {
    std::size_t total = line.size();
    if (planCount != 0 && !ResolvePlannedRefs(line, first, planCount, tabs, total)) {
        return false;
    }
    // Written over out, whose storage is kept from call to call, unless a value is read from it.
    const auto held = reinterpret_cast<std::uintptr_t>(out.data());
    bool overlaps = false;
    for (std::int32_t k = 0; k < planCount; ++k) {
        const auto at = reinterpret_cast<std::uintptr_t>(m_refValues[std::size_t(k)].data());
        overlaps = overlaps || (at >= held && at <= held + out.capacity());
    }
    std::string fresh;
    std::string& text = overlaps ? fresh : out;
    text.resize(total);
    WritePlannedLine(line, first, planCount, text.data());
    if (m_expandTabs && tabs) {
        std::vector<std::pair<std::size_t, int>> marks;
        ExpandTabsKeepingMarks(text, marks);
    }
    if (overlaps) {
        out = std::move(fresh);
    }
    return true;
}

// A planned text line of the run written straight into the output, as the general path of
// RunLines would write it; false when it needs the full scan, with nothing written or counted.
bool TMacroProcessor::EmitPlannedLine(TLineFacts& facts, std::string_view line, bool repeated) {
    if (repeated && facts.fold >= 0) {
        TLineFold& fold = m_lineFolds[std::size_t(facts.fold)];
        if (fold.dynamicUsable && fold.scopeEpoch == m_scopeEpoch && EmitDynamicFold(fold)) {
            return true;
        }
    }
    const std::int32_t first = facts.planFirst;
    const std::int32_t planCount = facts.planCount;
    bool tabs = facts.planTabs;
    std::size_t total = line.size();
    if (planCount != 0) {
        // An exception leaves through EndRun, which clears the flag as well.
        m_expanding = true;
        const bool resolved = ResolvePlannedRefs(line, first, planCount, tabs, total);
        m_expanding = false;
        if (!resolved) {
            return false;
        }
    }
    if (m_stopped) { // a line the run stopped on is not whole
        return true;
    }
    if (m_output != nullptr) {
        std::string& text = m_output->emplace_back(total, '\0');
        WritePlannedLine(line, first, planCount, text.data());
        if (m_expandTabs && tabs) {
            std::vector<std::pair<std::size_t, int>> marks;
            ExpandTabsKeepingMarks(text, marks);
        }
        TrimScratchOutput();
    }
    CountGeneratedLine();
    ++m_linesOutput;
    if (repeated) {
        if (facts.fold < 0 || m_lineFolds[std::size_t(facts.fold)].scopeEpoch != m_scopeEpoch) {
            FoldLine(facts, line);
        } else if (TLineFold& fold = m_lineFolds[std::size_t(facts.fold)];
                   !fold.usable && !fold.dynamic && StillHolds(fold.tables)) {
            // Its fold no longer holds, with the tables as they were: a value written in
            // changed. Once only, it is folded again to read its symbols afresh on each pass.
            fold.dynamic = true;
            FoldLine(facts, line);
        }
    }
    return true;
}

bool TMacroProcessor::EmitDynamicFold(TLineFold& fold) {
    // The entries stay where they are while the tables' stamps do.
    if (!StillHolds(fold.tables)) {
        fold.dynamicUsable = false;
        return false;
    }
    // Each number as ResolvePlannedRefs writes it, when its value is a whole number the loop or
    // table remembers or short decimal digits; any other (an error to report) takes the planned
    // line.
    for (TLineFold::TNumber& number : fold.numbers) {
        std::optional<std::uint64_t> whole;
        if (number.loop != nullptr) {
            whole = LoopDecimalNumber(*number.loop, number.loop->loopValue);
        } else if (const auto known = number.list->WholeValue(number.index); known && *known >= 0) {
            // Formatted from the number its table keeps, whose text (digits alone) is no list.
            whole = static_cast<std::uint64_t>(*known);
        } else {
            number.list->SyncText(number.index);
            const std::string_view value = std::string_view(*number.entry).substr(number.valueAt);
            if (!value.empty() && value.front() == PackOpen) {
                return false;
            }
            whole = DecimalNumber(number.list, number.index, value);
        }
        std::string_view error;
        const std::string_view format(&number.format, 1);
        if (!whole || !FormatWhole(format, number.negative, *whole, number.text, error)) {
            return false;
        }
    }
    std::size_t values = 0;
    for (const TLineFold::TPiece& piece : fold.pieces) {
        if (piece.list != nullptr) {
            piece.list->SyncText(piece.index);
        }
        const std::string_view value = std::string_view(*piece.value).substr(piece.valueAt);
        values += value.size();
        // A symbol's value as ResolvePlannedRefs reads it: a list is rewritten, a "%" takes the
        // full scan and a tab is expanded. Such a pass takes the planned line.
        if (piece.entry &&
            (PercentOrTab(value) != 0 || (!value.empty() && value.front() == PackOpen))) {
            return false;
        }
    }
    if (values > fold.valuesLimit) {
        return false;
    }
    WriteFoldedLine<true>(fold, values);
    return true;
}

// Folds the planned line just written from the values in m_refValues.
void TMacroProcessor::FoldLine(TLineFacts& facts, std::string_view line) {
    if (facts.fold < 0) {
        facts.fold = static_cast<std::int32_t>(m_lineFolds.size());
        m_lineFolds.emplace_back();
    }
    TLineFold& fold = m_lineFolds[std::size_t(facts.fold)];
    fold.scopeEpoch = m_scopeEpoch;
    fold.usable = false;
    fold.dynamicUsable = false;
    fold.text.clear();
    fold.pieces.clear();
    fold.numbers.clear();
    fold.checks.clear();
    if (facts.planTabs) {
        return;
    }
    fold.tables = StampedFind(-1, nullptr);
    fold.valuesLimit = MaxExpandedLength - line.size();
    const TMacroRef* refs = m_macroRefs.data() + facts.planFirst;
    std::size_t from = 0;
    for (std::int32_t k = 0; k < facts.planCount; ++k) {
        const TMacroRef& ref = refs[k];
        const TMacroRef& source = ref.sameAs >= 0 ? refs[ref.sameAs] : ref;
        const std::string_view value = m_refValues[std::size_t(k)];
        if (ref.exprFirst >= 0 || (ref.numberBase != 0 && !fold.dynamic)) {
            return; // computed anew on each pass
        }
        fold.text.append(line.data() + from, ref.at - from);
        from = ref.end;
        const TNameSeen& seen = source.seen;
        if (source.reserved || seen.scopeEpoch != m_scopeEpoch) {
            return;
        }
        if (ref.numberBase != 0) {
            // A decimal value in a format that is its letter alone, formatted by EmitDynamicFold
            // on each pass.
            const char format = ref.numberFormat[0];
            if (ref.numberBase != NumberDecimal || ref.numberLiteral ||
                ref.numberFormat[1] != '\0' ||
                (format != 'd' && format != 'b' && format != 'w' && format != 'l' &&
                 format != 'B')) {
                return;
            }
            TLineFold::TNumber number;
            number.format = format;
            number.negative = ref.numberNegative;
            if (seen.scopedPlain && seen.scopedLoop != nullptr &&
                seen.scopedValue == &seen.scopedLoop->loopValue) {
                number.loop = seen.scopedLoop;
            } else {
                std::string_view held;
                if (seen.scopedValue != nullptr || seen.symbol.list == nullptr ||
                    !HeldValue(seen, true, held)) {
                    return;
                }
                number.list = seen.symbol.list;
                number.index = seen.symbol.index;
                number.entry = seen.symbol.entry;
                number.valueAt = static_cast<std::uint32_t>(seen.symbol.valueAt);
            }
            // Its piece's value is set once every number is in place (see below).
            fold.pieces.push_back({static_cast<std::uint32_t>(fold.text.size()), nullptr,
                                   static_cast<std::uint32_t>(fold.numbers.size()), false});
            fold.numbers.push_back(std::move(number));
            continue;
        }
        if (seen.scopedValue != nullptr) {
            // A loop's value changes with every pass; a file parameter's is not folded.
            if (!seen.scopedPlain) {
                return;
            }
            fold.pieces.push_back({static_cast<std::uint32_t>(fold.text.size()), seen.scopedValue});
            continue;
        }
        // The value is the symbol's own as it stands, not a rewritten list.
        const TSymbolFound& found = seen.symbol;
        std::string_view held;
        if (found.list == nullptr || !HeldValue(seen, true, held) || held.data() != value.data() ||
            held.size() != value.size()) {
            return;
        }
        if (fold.dynamic) {
            // Its entry stays where it is while the tables' stamps do; EmitDynamicFold reads
            // the value of each pass.
            fold.pieces.push_back({static_cast<std::uint32_t>(fold.text.size()), found.entry,
                                   static_cast<std::uint32_t>(found.valueAt), true, found.list,
                                   found.index});
            continue;
        }
        if (HasTab(value)) {
            return;
        }
        if (ref.sameAs < 0) {
            fold.checks.push_back({found.list, found.index, found.list->ValueWrites(found.index)});
        }
        fold.text.append(value);
    }
    fold.text.append(line.substr(from));
    for (TLineFold::TPiece& piece : fold.pieces) {
        if (piece.value == nullptr) {
            piece.value = &fold.numbers[piece.valueAt].text;
            piece.valueAt = 0;
        }
    }
    const bool fits = fold.text.size() <= fold.valuesLimit;
    (fold.dynamic ? fold.dynamicUsable : fold.usable) = fits;
    fold.valuesLimit -= fits ? fold.text.size() : 0;
}

bool TMacroProcessor::PlannedDefinition(std::string_view line, std::size_t pos,
                                        std::string_view& name, std::string_view& value,
                                        std::string& storage, TSymbolPut*& put) {
    TLineFacts* const found = CurrentLineFacts(line);
    if (found == nullptr || found->definePlan == -2) {
        return false;
    }
    TLineFacts& facts = *found;
    if (facts.definePlan == -1) {
        // The name as ScanToken reads a token that may hold "%": a plain one ends at its first
        // other character, and expanding it changes nothing.
        TDefinePlan plan;
        plan.pos = pos;
        std::size_t p = pos;
        SkipBlanks(line, p);
        const std::size_t nameStart = p;
        while (p < line.size() && (MpIsLetter(line[p]) || MpIsDigit(line[p]))) {
            ++p;
        }
        plan.nameEnd = p;
        plan.name = line.substr(nameStart, p - nameStart);
        // The value as ExpandRestOfLine reads it: blanks cut at both ends, then the line's
        // plain macros.
        std::string_view rest = line.substr(p);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
            rest.remove_prefix(1);
        }
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) {
            rest.remove_suffix(1);
        }
        plan.valueText = rest;
        if (plan.name.empty() || (p < line.size() && line[p] == '%') ||
            (rest.size() >= 3 && rest.substr(0, 2) == "%<" && rest.back() == '>') ||
            !PlanRefs(plan.valueText, plan.refFirst, plan.refCount)) {
            facts.definePlan = -2;
            return false;
        }
        plan.valueTabs = HasTab(plan.valueText);
        plan.wholeRef = plan.refCount == 1 && m_macroRefs[std::size_t(plan.refFirst)].at == 0 &&
                        m_macroRefs[std::size_t(plan.refFirst)].end == plan.valueText.size();
        facts.definePlan = static_cast<std::int32_t>(m_definePlans.size());
        m_definePlans.push_back(std::move(plan));
    }
    TDefinePlan& plan = m_definePlans[std::size_t(facts.definePlan)];
    if (plan.pos != pos) {
        return false;
    }
    if (!HeldWholeValue(plan, value)) {
        if (!ExpandPlannedRefs(plan.valueText, plan.refFirst, plan.refCount, plan.valueTabs,
                               storage)) {
            return false;
        }
        value = storage;
    }
    name = plan.name;
    put = &plan.put;
    return true;
}

bool TMacroProcessor::PlanAssignment(std::string_view line, std::size_t pos, TDefinePlan& plan) {
    // Read as the statement reads it, so that the plan is what that reading gives: the name, the
    // operator and the value's token, which must be a number or one plain macro.
    plan.pos = pos;
    std::size_t p = pos;
    std::string name = ScanToken(line, p, smDigits | smLetters | smPercent);
    if (!name.empty() && name.back() == '%' && p < line.size() && line[p] == '=') {
        name.pop_back();
        --p;
    }
    if (name.empty() || name.find_first_of("%\t") != std::string::npos) {
        return false;
    }
    SkipBlanks(line, p);
    if (p >= line.size() || MpIsLetter(line[p]) || MpIsDigit(line[p])) {
        return false;
    }
    char op = '=';
    if (line[p] != '=') {
        if (p + 1 >= line.size() || line[p + 1] != '=') {
            return false;
        }
        op = line[p++];
    }
    ++p;
    SkipBlanks(line, p);
    if (p < line.size() && line[p] == '(') {
        return false; // an expression
    }
    std::string token = ScanToken(line, p, smLetters | smPercent | smReal | smAtPart);
    if (token.empty() && p < line.size() && line[p] == '-') {
        ++p;
        token = "-" + ScanToken(line, p, smLetters | smPercent | smReal | smAtPart);
        if (token == "-") {
            token.clear();
        }
    }
    if (token.empty()) {
        return false;
    }
    if (token.front() == '%') {
        if (p < line.size() && line[p] == '(') {
            return false; // a function call
        }
        std::int32_t first = 0;
        std::int32_t count = 0;
        if (!PlanRefs(token, first, count)) {
            return false;
        }
        const TMacroRef& ref = m_macroRefs[std::size_t(first)];
        if (count != 1 || ref.at != 0 || ref.end != token.size()) {
            m_macroRefs.resize(std::size_t(first));
            return false;
        }
        plan.refFirst = first;
        plan.refCount = 1;
        plan.wholeRef = true;
        plan.valueTabs = false;
    } else {
        plan.literal = true;
        // Read as AssignInPlace reads the value, its blanks at the end dropped.
        std::string_view number = token;
        while (!number.empty() && (number.back() == ' ' || number.back() == '\t')) {
            number.remove_suffix(1);
        }
        plan.literalReal = MpParseReal(number);
        plan.literalWhole = WholeNumberText(number);
    }
    plan.name = std::move(name);
    plan.valueText = std::move(token);
    plan.op = op;
    plan.after = p;
    std::size_t rest = p;
    SkipBlanks(line, rest);
    plan.onlyComment = rest >= line.size() || line[rest] == ';' || line.substr(rest, 2) == "%-";
    return true;
}

bool TMacroProcessor::PlannedAssignment(std::string_view line, std::size_t pos,
                                        TPlannedAssignment& planned, std::string& storage) {
    TLineFacts* const found = CurrentLineFacts(line);
    if (found == nullptr || found->definePlan == -2) {
        return false;
    }
    TLineFacts& facts = *found;
    if (facts.definePlan == -1) {
        TDefinePlan plan;
        if (!PlanAssignment(line, pos, plan)) {
            facts.definePlan = -2;
            return false;
        }
        facts.definePlan = static_cast<std::int32_t>(m_definePlans.size());
        m_definePlans.push_back(std::move(plan));
    }
    TDefinePlan& plan = m_definePlans[std::size_t(facts.definePlan)];
    if (plan.pos != pos || plan.op == 0) {
        return false;
    }
    std::string_view value;
    if (plan.literal) {
        value = plan.valueText;
    } else if (!HeldWholeValue(plan, value)) {
        if (!ExpandPlannedRefs(plan.valueText, plan.refFirst, plan.refCount, plan.valueTabs,
                               storage)) {
            return false;
        }
        value = storage;
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    planned = {plan.name, plan.op, value, plan.after, plan.onlyComment, &plan.put};
    return true;
}

bool TMacroProcessor::RedefineInPlace(std::string_view line, std::size_t pos, TSymbolList& list) {
    const TLineFacts* const facts = CurrentLineFacts(line);
    return facts != nullptr && RedefineInPlace(*facts, pos, list);
}

bool TMacroProcessor::RedefineInPlace(const TLineFacts& facts, std::size_t pos, TSymbolList& list) {
    if (facts.definePlan < 0) {
        return false;
    }
    TDefinePlan& plan = m_definePlans[std::size_t(facts.definePlan)];
    if (plan.pos != pos || !plan.put.anyValue || plan.put.list != &list) {
        return false;
    }
    std::string_view value;
    if (HeldWholeValue(plan, value)) {
        return list.WriteValue(plan.put.index, plan.name.size(), value, plan.put.stamp);
    }
    // A value of text and macros is written as ExpandPlannedRefs writes it, into a buffer kept
    // for the next pass; one with a tab takes the full reading.
    bool tabs = plan.valueTabs;
    std::size_t total = plan.valueText.size();
    if (tabs ||
        (plan.refCount != 0 &&
         !ResolvePlannedRefs(plan.valueText, plan.refFirst, plan.refCount, tabs, total)) ||
        tabs) {
        return false;
    }
    m_defineScratch.resize(total);
    WritePlannedLine(plan.valueText, plan.refFirst, plan.refCount, m_defineScratch.data());
    return list.WriteValue(plan.put.index, plan.name.size(), m_defineScratch, plan.put.stamp);
}

bool TMacroProcessor::FormatNumber(std::uint8_t base, std::string_view format, bool negative,
                                   std::string_view number, std::string& result,
                                   std::string_view& error) {
    std::optional<std::uint64_t> value;
    std::optional<double> real;
    if (format == "R" || base == NumberReal) {
        real = MpParseReal(number);
        if (real && std::abs(*real) < 18446744073709551615.0) {
            value = static_cast<std::uint64_t>(std::abs(*real));
        }
        if (!real) {
            value.reset();
        }
    } else if (base == NumberBinary) {
        if (!number.empty() && (number.back() == 'b' || number.back() == 'B')) {
            number.remove_suffix(1);
        }
        value = ParseUnsigned(number, 2);
    } else {
        value = ParseUnsigned(number, base == NumberHex ? 16 : 10);
    }
    if (!value && !real) {
        error = "error in %# number";
        return false;
    }
    if (format == "R") {
        result = SciText(negative ? -*real : *real);
        return true;
    }
    if (!value) {
        error = "error in %# number";
        return false;
    }
    return FormatWhole(format, negative, *value, result, error);
}

bool TMacroProcessor::FormatWholeOtherwise(std::string_view format, bool negative, std::uint64_t v,
                                           std::string& result, std::string_view& error) {
    switch (format.size() == 1 ? format[0] : '\0') {
    case 'b':
        error = "Error in %#b number, unsigned byte expected";
        return false;
    case 'w':
        error = "Error in %#w number, unsigned word expected";
        return false;
    case 'l':
        error = negative ? "Error in %#l number, unsigned long expected"
                         : "Error in %#l number, too big";
        return false;
    default:
        break;
    }
    if (format == "h" || format == "a" || format == "aa" || format == "ab") {
        // The notations of the compiler description, asked through the run's questions.
        const int option = format == "h" ? 4 : format == "a" ? 2 : format == "aa" ? 1 : 3;
        result = *Ask("number:" + std::string(format == "h" ? "h" : "a") + ":" +
                          std::to_string(m_owner.NumberFormatOption(option)) + ":" +
                          (negative ? "1" : "0") + ":" + std::to_string(v),
                      m_component);
        return true;
    }
    error = "unknown formating character for %#";
    return false;
}

void TMacroProcessor::ExpandNumberFormat(std::string& s, std::size_t at) {
    std::size_t p = at + 2;
    const std::size_t n = s.size();
    const std::uint8_t base = ReadNumberBase(s, p, false);
    std::string format;
    if (base == NumberHex) {
        if (p < n) {
            format = s.substr(p++, 1);
        }
    } else {
        format = ScanToken(s, p, smLetters);
    }
    if (format.size() != 1 && format != "aa" && format != "ab") {
        MacroError("error in %# formating parameter (or bad number format)");
        return;
    }
    bool negative = false;
    if (p < n && s[p] == '-') {
        negative = true;
        ++p;
    }
    const std::string number = ScanToken(s, p, NumberMode(base));
    if (number.empty()) {
        MacroError("missing %# macro parametr - number");
        return;
    }
    std::string result;
    std::string_view error;
    if (!FormatNumber(base, format, negative, number, result, error)) {
        MacroError(error);
        return;
    }
    s.replace(at, p - at, result);
}

bool TMacroProcessor::PlanNumberRef(std::string_view line, std::size_t at, TMacroRef& ref) {
    // Read as ExpandNumberFormat reads the form once the macro's value stands in it, for a
    // value that is a number of the base (which the run checks before it takes the plan).
    std::size_t p = at + 2;
    const std::size_t n = line.size();
    if (p >= n) {
        return false;
    }
    const std::uint8_t base = ReadNumberBase(line, p, true);
    std::size_t formatEnd = p;
    if (base == NumberHex) {
        formatEnd = p + 1;
    } else {
        while (formatEnd < n && MpIsLetter(line[formatEnd])) {
            ++formatEnd;
        }
    }
    if (formatEnd > n) {
        return false;
    }
    const std::string_view format = line.substr(p, formatEnd - p);
    static constexpr std::string_view Known[] = {"d", "b", "w", "l", "B", "h", "a", "aa", "ab"};
    const bool known = std::find(std::begin(Known), std::end(Known), format) != std::end(Known) ||
                       (format == "R" && base == NumberReal);
    if (!known || (base == NumberReal && format != "R")) {
        return false;
    }
    p = formatEnd;
    ref.numberNegative = p < n && line[p] == '-';
    p += ref.numberNegative ? 1 : 0;
    if (p >= n) {
        return false;
    }
    if (line[p] == '%') {
        std::size_t q = p + 1;
        const bool quoted = q < n && MpIsQuote(line[q]);
        q += quoted ? 1 : 0;
        const std::size_t nameStart = q;
        while (q < n && (MpIsLetter(line[q]) || MpIsDigit(line[q]))) {
            ++q;
        }
        const std::string_view name = line.substr(nameStart, q - nameStart);
        if (name.empty() || name == "TimeStamp" || name == "BeanVersion") {
            return false;
        }
        if (quoted) {
            if (q >= n || line[q] != line[p + 1]) {
                return false;
            }
            ++q;
        }
        ref.quoted = quoted;
        ref.reserved = IsReservedName(name);
        ref.nameAt = static_cast<std::uint32_t>(nameStart);
        ref.nameLength = static_cast<std::uint32_t>(name.size());
        p = q;
    } else {
        std::size_t q = p;
        while (q < n && IsNumberText(base, line.substr(q, 1))) {
            ++q;
        }
        if (q == p) {
            return false;
        }
        ref.numberLiteral = true;
        ref.nameAt = static_cast<std::uint32_t>(p);
        ref.nameLength = static_cast<std::uint32_t>(q - p);
        p = q;
    }
    // Nothing after it may lengthen the number (or the name, or call it).
    if (p < n) {
        const char c = line[p];
        if (MpIsLetter(c) || MpIsDigit(c) || c == '.' || c == '%' || c == '(') {
            return false;
        }
    }
    ref.at = static_cast<std::uint32_t>(at);
    ref.end = static_cast<std::uint32_t>(p);
    ref.numberBase = base;
    ref.numberFormat = {format[0], format.size() > 1 ? format[1] : '\0'};
    return true;
}

bool TMacroProcessor::ExpandListItem(std::string& s, std::size_t at, std::size_t& scan) {
    scan = at - 1; // by default the scan goes on left of the macro, which stays
    std::size_t p = at + 2;
    std::string item;
    bool hasItem = false;
    if (p < s.size() && s[p] == '@') {
        const std::size_t close = s.find('@', p + 1);
        if (close == std::string::npos) {
            MacroError("@ not found in %[@..@");
            return true;
        }
        item = s.substr(p + 1, close - p - 1);
        p = close + 1;
        hasItem = true;
    }
    std::string first = ScanToken(s, p, smDigits | smLetters);
    SkipBlanks(s, p);
    if (p >= s.size() || s[p] != ',') {
        MacroError("\",\" not found in list index %[,]");
        return true;
    }
    ++p;
    std::string second = ScanToken(s, p, smDigits | smLetters);
    SkipBlanks(s, p);
    if (p >= s.size() || s[p] != ']') {
        MacroError("\"]\" not found in list index %[,]");
        return true;
    }
    ++p;
    // Written %[LIST,INDEX]; the index may also come first.
    std::string list = first;
    std::string indexText = second;
    if (AllDigits(first) && !AllDigits(second)) {
        std::swap(list, indexText);
    }
    if (list.empty()) {
        MacroError("unknown list name after index");
        return true;
    }
    const auto index = ParseUnsigned(indexText, 10);
    if (!index || *index > 0x7FFFFFFF) {
        MacroError("incorrect number in list index %[,]");
        return true;
    }
    const int idx = static_cast<int>(*index);
    std::string value;
    if (!hasItem) {
        if (TListInfo* l = FindList(list)) {
            if (idx < 1 || idx > l->Count()) {
                MacroError("Index into list " + Quoted(list) + " out of range");
                return false;
            }
            value = l->Item(idx - 1);
        } else if (auto symbol = SymbolValue(list)) {
            if (idx > MpPackedItemCount(*symbol)) {
                MacroError("Index into list out of range");
            }
            value = MpGetPackedItem(*symbol, idx - 1);
        } else {
            MacroError("list name undefined: " + list);
            MacroError("Unknown macro");
            return true;
        }
    } else {
        ITemplateItem* it = FindInheritedItem(item);
        if (it == nullptr) {
            MacroError("Inherited symbol not found: " + item);
            return false;
        }
        const ITemplateBean* bean = it->SourceBean();
        const TListTable* lists = bean->OwnLists();
        if (TListInfo* l = lists != nullptr ? lists->Find(list) : nullptr) {
            if (idx > l->Count()) {
                MacroError("Index into inherited list out of range");
            }
            value = l->Item(idx - 1);
        } else {
            const int k = FindSymbolIn(list, bean->OwnSymbols());
            if (k >= 0) {
                const std::string_view packed = bean->OwnSymbols()->Value(k);
                if (idx > MpPackedItemCount(packed)) {
                    MacroError("Index into inherited list out of range");
                }
                value = MpGetPackedItem(packed, idx - 1);
            }
        }
    }
    s.replace(at, p - at, value);
    scan = at + value.size() - 1; // the item is scanned again
    return true;
}

bool TMacroProcessor::ExpandInherited(std::string& s, std::size_t at, std::size_t& scan) {
    scan = at - 1;
    std::size_t p = at + 2;
    const std::string itemName = ScanToken(s, p, smDigits | smLetters);
    if (p >= s.size() || s[p] != '@') {
        MacroError("Error in \"%@<name>@\" syntax");
        return true;
    }
    ++p;
    if (m_component == nullptr) {
        MacroError("Macro %@<name>@ is aplicable only on bean drivers");
        return true;
    }
    ITemplateItem* item = FindInheritedItem(itemName);
    if (item == nullptr) {
        return false;
    }
    const ITemplateBean* bean = item->SourceBean();
    std::string symbol;
    if (p < s.size() && MpIsQuote(s[p])) {
        const char quote = s[p++];
        symbol = ScanToken(s, p, smDigits | smLetters);
        if (p < s.size() && s[p] == quote) {
            ++p;
        } else {
            MacroError("End quote: " + Quoted(std::string(1, quote)) + " not found");
        }
    } else {
        symbol = ScanToken(s, p, smDigits | smLetters);
    }
    std::string value;
    if (auto handler = bean->EventHandlerName(symbol, *m_component)) {
        value = *handler;
    } else {
        const int k = FindSymbolIn(symbol, bean->OwnSymbols());
        if (k < 0) {
            MacroError("Inherited symbol not found: " + Quoted(symbol));
        } else {
            value = bean->OwnSymbols()->Value(k);
        }
    }
    s.replace(at, p - at, value);
    scan = at + value.size() - 1;
    return true;
}

void TMacroProcessor::ExpandColumnMark(std::string& s, std::size_t at,
                                       std::vector<std::pair<std::size_t, int>>& marks) {
    std::size_t p = at + 2;
    int col = 0;
    if (p < s.size() && s[p] == '>') {
        col = 40;
        ++p;
    } else if (p < s.size() && MpIsQuote(s[p])) {
        const std::size_t close = s.find(s[p], p + 1);
        if (close == std::string::npos) {
            MacroError("Error in parametr, end characted not found");
        } else {
            if (auto v = MpParseInt(std::string_view(s).substr(p + 1, close - p - 1))) {
                col = static_cast<int>(std::clamp<std::int64_t>(*v, -1, 0xFFFF));
            } else {
                MacroError("incorrect number in %>");
            }
            p = close + 1;
        }
    } else {
        const std::string number = ScanToken(s, p, smDigits);
        if (auto v = MpParseInt(number)) {
            col = static_cast<int>(std::clamp<std::int64_t>(*v, -1, 0xFFFF));
        } else {
            MacroError("incorrect number in %>");
        }
    }
    s.erase(at, p - at);
    if (marks.size() < MaxColumnMarks) {
        marks.emplace_back(s.size() - at, col);
    } else {
        MacroError("too many %> formating command on single Line");
    }
}

bool TMacroProcessor::CallFunction(std::string& name, std::string_view line, std::size_t& pos,
                                   bool listFormat, bool reportMissing) {
    std::string scratch;
    std::string_view value;
    const bool found = ResolveName(name, line, pos, listFormat, reportMissing, scratch, value);
    name.assign(value.data(), value.size()); // never a part of name itself
    return found;
}

bool TMacroProcessor::ResolveName(std::string_view name, std::string_view line, std::size_t& pos,
                                  bool listFormat, bool reportMissing, std::string& scratch,
                                  std::string_view& value) {
    if (m_forDepth > 0) {
        if (const std::string* loopValue = LoopValue(name)) {
            value = *loopValue;
            return true;
        }
        const TForEntry& e = ForEntry(m_forDepth);
        if (name == "for_index" || name == "for_index_1") {
            scratch = std::to_string(e.loopCounter + 1);
            value = scratch;
            return true;
        }
        if (name == "for_index_0") {
            scratch = std::to_string(e.loopCounter);
            value = scratch;
            return true;
        }
    }
    if (pos + 1 < line.size() && line[pos] == '(') {
        if (const TFunctionHandler f = FindTemplateFunction(name)) {
            // Functions of the texts and numbers they are given; the others ask the project,
            // the CPU or the user.
            static constexpr std::string_view Pure[] = {"EXPR",       "get_index",  "get_index0",
                                                        "get_index1", "list_size",  "lowercase",
                                                        "sinus",      "str_length", "uppercase"};
            if (std::find(std::begin(Pure), std::end(Pure), name) == std::end(Pure)) {
                NoteUnreplayable();
            }
            scratch.assign(name.data(), name.size());
            const bool done = f(*this, scratch, line, pos, reportMissing);
            value = scratch;
            return done;
        }
    }
    if (name == "DriverExtension") {
        value = m_driverExtension;
        return true;
    }
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') {
        value = m_fileInfo ? std::string_view(m_fileInfo->paramValues[std::size_t(name[0] - '1')])
                           : std::string_view();
        return true;
    }
    if (const std::string* parameter = FileParameter(name)) {
        value = *parameter;
        return true;
    }
    if (name == "_space_") {
        value = " ";
        return true;
    }
    if (name == "SUBROUTINE_INDENT") {
        scratch = std::to_string(m_fileInfo ? m_fileInfo->subroutineIndent : 0);
        value = scratch;
        return true;
    }
    return ResolveSymbol(name, listFormat, reportMissing, scratch, value, nullptr);
}

bool TMacroProcessor::IsReservedName(std::string_view name) noexcept {
    return name == "for_index" || name == "for_index_1" || name == "for_index_0" ||
           name == "DriverExtension" || (name.size() == 1 && name[0] >= '1' && name[0] <= '9') ||
           name == "_space_" || name == "SUBROUTINE_INDENT";
}

// ResolveName for a name that is no reserved one and is not called as a function: only loop
// variables, file parameters and symbols can give its value, in this order.
bool TMacroProcessor::ResolvePlainName(std::string_view name, bool listFormat, bool reportMissing,
                                       std::string& scratch, std::string_view& value,
                                       TSymbolFound* seen) {
    if (m_forDepth > 0) {
        if (const std::string* loopValue = LoopValue(name)) {
            value = *loopValue;
            return true;
        }
    }
    if (const std::string* parameter = FileParameter(name)) {
        value = *parameter;
        return true;
    }
    return ResolveSymbol(name, listFormat, reportMissing, scratch, value, seen);
}

bool TMacroProcessor::ResolveSeen(std::string_view name, TNameSeen& seen, bool listFormat,
                                  bool reportMissing, std::string& scratch,
                                  std::string_view& value) {
    // Loop variables and file parameters shadow symbols; while neither changed the name finds
    // the same place, whose value is read afresh.
    if (seen.scopeEpoch != m_scopeEpoch) {
        seen.scopeEpoch = m_scopeEpoch;
        const TForEntry* loop = m_forDepth > 0 ? LoopEntry(name) : nullptr;
        seen.scopedValue = loop != nullptr ? &loop->loopValue : nullptr;
        seen.scopedLoop = loop;
        seen.scopedPlain = loop != nullptr && loop->plain;
        if (seen.scopedValue == nullptr) {
            seen.scopedValue = FileParameter(name);
        }
    }
    if (seen.scopedValue != nullptr) {
        value = *seen.scopedValue;
        return true;
    }
    return ResolveSymbol(name, listFormat, reportMissing, scratch, value, &seen.symbol);
}

const std::string* TMacroProcessor::LoopValue(std::string_view name) const {
    const TForEntry* e = LoopEntry(name);
    return e != nullptr ? &e->loopValue : nullptr;
}

const TForEntry* TMacroProcessor::LoopEntry(std::string_view name) const {
    for (int d = m_forDepth; d >= 1; --d) {
        const TForEntry& e = m_forStack[std::size_t(d - 1)];
        if (MpSameBytes(e.loopVarName, name)) {
            return &e;
        }
    }
    return nullptr;
}

const std::string* TMacroProcessor::FileParameter(std::string_view name) const {
    if (!m_fileInfo || m_fileInfo->paramNames == nullptr) {
        return nullptr;
    }
    // An empty name, which no macro has, marks an unused parameter.
    const TParamNames& names = *m_fileInfo->paramNames;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (MpSameBytes(names[k], name) && !name.empty()) {
            return &m_fileInfo->paramValues[k];
        }
    }
    return nullptr;
}

bool TMacroProcessor::ResolveSymbol(std::string_view name, bool listFormat, bool reportMissing,
                                    std::string& scratch, std::string_view& value,
                                    TSymbolFound* seen) {
    const auto [index, list] = seen != nullptr ? FindSymbol(name, *seen) : FindSymbol(name);
    if (index < 0) {
        if (reportMissing) {
            MacroError("Unknown macro: " + Quoted(name));
        }
        value = {};
        return false;
    }
    const bool stamp =
        (name == "TimeStamp" && list == &m_globalSymbols) ||
        (name == "BeanVersion" && list == m_prgDefines && m_owner.BeanVersionEnabled());
    if (stamp && m_expanding) {
        RecordTimeStamp();
    } else if (stamp) {
        // Read by a condition: the run still depends on the time, which the tables it is
        // replayed from leave out.
        NoteUnreplayable();
    }
    if (seen != nullptr) {
        list->SyncText(index);
        const std::string& entry = *seen->entry;
        value = std::string_view(entry.data() + seen->valueAt, entry.size() - seen->valueAt);
    } else {
        value = list->Value(index);
    }
    if (listFormat && IsPackedList(value)) {
        scratch.assign(value.data(), value.size());
        scratch.front() = '[';
        scratch.back() = ']';
        std::replace(scratch.begin(), scratch.end(), PackSep, ',');
        value = scratch;
    }
    return true;
}

} // namespace ds
