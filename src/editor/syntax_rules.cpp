/*
 * Turns a compiler description into colouring rules and classifies the bytes of text lines by
 * them. ChooseSyntax picks a description and a notation, BuildSyntaxRules splits its token string
 * and fills the start-stop keys, the word rules and the separators, and TSyntaxHighlighter holds
 * the result. StyleLine walks a line from left to right and tries a start-stop key first, then a
 * number, then a word rule; the first match takes its characters. Only the state argument passes
 * between lines, so they must be styled in order, each with the state the line before it left.
 */
#include "editor/syntax_rules.h"

#include "foundation/ascii.h"
#include "template/compiler_desc.h"

#include <algorithm>

namespace ds {

std::vector<std::string> ReadSyntaxTokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        const auto n = static_cast<std::size_t>(text[pos] - '0');
        ++pos;
        // A count past the end takes what is left: "5ab" gives "ab", and pos then moves to 6,
        // beyond the 3 characters, which ends the loop.
        tokens.emplace_back(text.substr(pos, std::min(n, text.size() - pos)));
        pos += n;
    }
    return tokens;
}

TSyntaxChoice ChooseSyntax(const TCompilerDesc* target, const TCompilerDescriptions* all,
                           bool noTab, int tabKind, std::string_view captionExt, bool highlighting,
                           std::size_t lineCount) {
    TSyntaxChoice choice;
    if (!noTab && highlighting) {
        if (tabKind >= 0 && tabKind <= 2) {
            choice.desc = target;
        } else if (tabKind == 3 || tabKind == 4) {
            choice.desc = target;
            choice.notation = TSyntaxNotation::Asm;
        }
        // A null target ends up here too. The lookup changes only desc, so a tab of kind 3 without
        // a target keeps the assembler notation for the description found by its extension.
        if (choice.desc == nullptr && all != nullptr) {
            // Other files are coloured by a description that lists their extension.
            choice.desc = all->FindCompilerByExt(captionExt);
        }
    }
    // Checked last, so it overrides either way of finding a description. 1048576 lines are still
    // coloured, 1048577 are not.
    if (lineCount > MaxColouredLines) {
        choice.desc = nullptr;
    }
    return choice;
}

namespace {

// "no" in a description means the notation has no such affix.
std::string Affix(const std::string& value) {
    return SameText(value, "no") ? std::string() : value;
}

// Only single characters can separate words, since IsSeparator tests one character at a time; a
// longer text is left out, and a character already there is not added twice.
void AddSeparator(std::string& separators, std::string_view text) {
    if (text.size() == 1 && separators.find(text[0]) == std::string::npos) {
        separators += text[0];
    }
}

void AddStringKeys(TSyntaxRules& rules, const std::vector<std::string>& tokens,
                   std::string& separators) {
    for (std::size_t t = 0; t < 2 && t < tokens.size(); ++t) {
        const std::string& pair = tokens[t];
        if (pair.empty()) {
            continue;
        }
        // One character opens and closes; a longer token opens with its first half.
        const std::string open = pair.size() == 1 ? pair : pair.substr(0, pair.size() / 2);
        // With an odd length the closing half is the longer: "abc" opens with "a" and closes with
        // "bc".
        const std::string close = pair.size() == 1 ? pair : pair.substr(pair.size() / 2);
        rules.keys.push_back({open, close, true, TSyntaxClass::String, 3});
        AddSeparator(separators, open);
        if (close != open) {
            AddSeparator(separators, close);
        }
    }
}

void AddDelimiterWord(TSyntaxRules& rules, std::string word, std::string& separators) {
    AddSeparator(separators, word);
    rules.keywords.push_back({std::move(word), 0, 0, TSyntaxClass::Delimiter, 1, false});
}

} // namespace

// The order in which keys and keywords are filled is their priority, because the highlighter takes
// the first rule that matches. Token places are fixed: 0 and 1 are strings, 2 the line comment, 3
// and 4 the ends of a block comment, 5 onwards delimiter words.
TSyntaxRules BuildSyntaxRules(const TCompilerDesc* desc, TSyntaxNotation notation) {
    const TCompilerDesc defaults;
    const TCompilerDesc& d = desc != nullptr ? *desc : defaults;
    TSyntaxRules rules;
    rules.description = desc != nullptr ? d.Description : "---";
    const bool asmNotation = notation == TSyntaxNotation::Asm;
    rules.hexPrefix = Affix(asmNotation ? d.HexAsmPrefix : d.HexHighPrefix);
    rules.binPrefix = Affix(asmNotation ? d.BinAsmPrefix : d.BinHighPrefix);
    rules.hexPostfix = Affix(asmNotation ? d.HexAsmPostfix : d.HexHighPostfix);
    rules.binPostfix = Affix(asmNotation ? d.BinAsmPostfix : d.BinHighPostfix);
    std::string separators = " \t\b";
    rules.plain = desc == nullptr;
    if (desc == nullptr) {
        rules.separators = separators;
        return rules;
    }
    const std::vector<std::string> tokens = ReadSyntaxTokens(asmNotation ? d.AsmSyntax : d.Syntax);
    const auto token = [&](std::size_t i) { return i < tokens.size() ? tokens[i] : std::string(); };
    AddStringKeys(rules, tokens, separators);
    if (!token(2).empty()) {
        rules.keys.push_back({token(2), "", true, TSyntaxClass::SingleLineComment, 4});
    }
    // Both ends are required: runKey treats an empty stop as not found, and as this key does not
    // end with its line, the comment would run on through the lines below.
    if (!token(3).empty() && !token(4).empty()) {
        rules.keys.push_back({token(3), token(4), false, TSyntaxClass::MultiLineComment, 4});
    }
    if (!d.MultiLineCommentBeg.empty() && !d.MultiLineCommentEnd.empty()) {
        rules.keys.push_back({d.MultiLineCommentBeg, d.MultiLineCommentEnd, false,
                              TSyntaxClass::MultiLineComment, 4});
    }
    rules.caseSensitive = d.CaseSensitive;
    // An empty token ends the list, so a count of 0 cuts off the delimiters after it. Where one
    // delimiter begins another, the longer must stand first: with "+" before "+=", the text "+="
    // is matched as "+" alone.
    for (std::size_t i = 5; i < tokens.size() && !tokens[i].empty(); ++i) {
        AddDelimiterWord(rules, tokens[i], separators);
    }
    const std::string& extra = d.ExtraWordDelimiters;
    // Copied here with the whole of extra, so what the last loop adds to the local string is
    // already in the rules.
    rules.separators = separators + extra;
    // Runs backwards, so of two entries that match the same word the later one in KeyWord is tried
    // first.
    for (auto it = d.KeyWord.rbegin(); it != d.KeyWord.rend(); ++it) {
        TKeywordRule rule{*it, 0, 0, TSyntaxClass::Keyword, 2, true};
        // Words are cut at separators, so a delimiter at the edge of a keyword cannot be matched
        // as part of the word and becomes a condition on its neighbour: with "." in extra, ".org"
        // is stored as "org" with leading '.'. A keyword of one character stays whole.
        if (rule.word.size() >= 2 && extra.find(rule.word.front()) != std::string::npos) {
            rule.leading = rule.word.front();
            rule.word.erase(0, 1);
        }
        if (rule.word.size() >= 2 && extra.find(rule.word.back()) != std::string::npos) {
            rule.trailing = rule.word.back();
            rule.word.pop_back();
        }
        rules.keywords.push_back(std::move(rule));
    }
    for (auto it = extra.rbegin(); it != extra.rend(); ++it) {
        AddDelimiterWord(rules, std::string(1, *it), separators);
    }
    return rules;
}

std::string SyntaxStatusText(const TSyntaxRules& rules) {
    return "Syntax highlighting for: " + rules.description;
}

TSyntaxHighlighter::TSyntaxHighlighter(TSyntaxRules rules) : m_rules(std::move(rules)) {}

bool TSyntaxHighlighter::IsSeparator(char c) const noexcept {
    return m_rules.separators.find(c) != std::string::npos;
}

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'F');
}

bool StartsAt(std::string_view line, std::size_t pos, std::string_view text, bool matchCase) {
    // pos must not be past the end of line, as the unsigned subtraction would wrap. An empty text
    // does not match, which is how an absent affix is passed over.
    if (text.empty() || line.size() - pos < text.size()) {
        return false;
    }
    const std::string_view part = line.substr(pos, text.size());
    return matchCase ? part == text : SameText(part, text);
}

} // namespace

// A number starts a word: decimal digits, or digits of the notation's hexadecimal or binary
// forms with their prefix or postfix.
std::size_t TSyntaxHighlighter::NumberLength(std::string_view line, std::size_t pos) const {
    const auto runOf = [&](std::size_t from, bool hex) {
        std::size_t e = from;
        while (e < line.size() &&
               (hex ? IsHexDigit(line[e]) : (line[e] == '0' || line[e] == '1'))) {
            ++e;
        }
        return e - from;
    };
    for (const auto& [prefix, hex] :
         {std::pair{m_rules.hexPrefix, true}, std::pair{m_rules.binPrefix, false}}) {
        // A prefix alone is no number. With the prefix "0x", "0x1F" gives 2 + 2 = 4, while "0x"
        // without a digit falls through and is read as the decimal "0".
        if (StartsAt(line, pos, prefix, false)) {
            const std::size_t digits = runOf(pos + prefix.size(), hex);
            if (digits > 0) {
                return prefix.size() + digits;
            }
        }
    }
    // Without a prefix a number must begin with a decimal digit, so with the postfix "h" the text
    // "0FFh" is a number and "FFh" a word.
    if (line[pos] < '0' || line[pos] > '9') {
        return 0;
    }
    std::size_t e = pos + runOf(pos, true);
    for (const std::string* postfix : {&m_rules.hexPostfix, &m_rules.binPostfix}) {
        if (StartsAt(line, e, *postfix, false)) {
            return e - pos + postfix->size();
        }
    }
    // No postfix followed, so the hexadecimal run is dropped and the text is read again as
    // decimal: "12AB" gives 2, and "1.2.3" is one number of 5 characters.
    e = pos;
    while (e < line.size() && ((line[e] >= '0' && line[e] <= '9') || line[e] == '.')) {
        ++e;
    }
    return e - pos;
}

std::size_t TSyntaxHighlighter::KeywordLength(std::string_view line, std::size_t pos,
                                              TSyntaxClass& cls) const {
    const bool wordStart = pos == 0 || IsSeparator(line[pos - 1]);
    std::size_t wordEnd = pos;
    while (wordEnd < line.size() && !IsSeparator(line[wordEnd])) {
        ++wordEnd;
    }
    const std::string_view word = line.substr(pos, wordEnd - pos);
    for (const TKeywordRule& rule : m_rules.keywords) {
        if (!rule.wholeWord) {
            if (StartsAt(line, pos, rule.word, true)) {
                cls = rule.cls;
                return rule.word.size();
            }
            continue;
        }
        if (!wordStart || word.empty()) {
            continue;
        }
        const bool same = m_rules.caseSensitive ? word == rule.word : SameText(word, rule.word);
        // The neighbours are only looked at and are not part of the length returned, so in ".org"
        // the dot is coloured by its own delimiter rule and "org" by the keyword.
        const bool leadingOk = rule.leading == 0 || (pos > 0 && line[pos - 1] == rule.leading);
        const bool trailingOk =
            rule.trailing == 0 || (wordEnd < line.size() && line[wordEnd] == rule.trailing);
        if (same && leadingOk && trailingOk) {
            cls = rule.cls;
            return word.size();
        }
    }
    return 0;
}

std::vector<TSyntaxClass> TSyntaxHighlighter::StyleLine(std::string_view line, int& state) const {
    std::vector<TSyntaxClass> out(line.size(), TSyntaxClass::Plain);
    if (m_rules.plain) {
        state = -1;
        return out;
    }
    std::size_t pos = 0;
    const auto fill = [&](std::size_t from, std::size_t to, TSyntaxClass cls) {
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(from),
                  out.begin() + static_cast<std::ptrdiff_t>(std::min(to, line.size())), cls);
    };
    // Runs a start-stop key from its body start; returns where it ended (npos: still open).
    const auto runKey = [&](const TStartStopKey& key, std::size_t from, std::size_t bodyStart) {
        // The search starts behind the opening text, so a string that opens and closes with the
        // same character does not close on its own opening quote.
        const std::size_t end =
            key.stop.empty() ? std::string_view::npos : line.find(key.stop, bodyStart);
        if (end == std::string_view::npos) {
            fill(from, line.size(), key.cls);
            return std::string_view::npos;
        }
        fill(from, end + key.stop.size(), key.cls);
        return end + key.stop.size();
    };
    const auto startsAnywhere = [&](std::size_t at) {
        return std::any_of(
                   m_rules.keys.begin(), m_rules.keys.end(),
                   [&](const TStartStopKey& key) { return StartsAt(line, at, key.start, true); }) ||
               std::any_of(m_rules.keywords.begin(), m_rules.keywords.end(),
                           [&](const TKeywordRule& rule) {
                               return !rule.wholeWord && StartsAt(line, at, rule.word, true);
                           });
    };
    if (state >= 0 && static_cast<std::size_t>(state) < m_rules.keys.size()) {
        const std::size_t end = runKey(m_rules.keys[static_cast<std::size_t>(state)], 0, 0);
        // Still open: state keeps its index, which hands the comment on to the next line.
        if (end == std::string_view::npos) {
            return out;
        }
        state = -1;
        pos = end;
    }
    state = -1;
    while (pos < line.size()) {
        bool keyed = false;
        for (std::size_t k = 0; k < m_rules.keys.size(); ++k) {
            const TStartStopKey& key = m_rules.keys[k];
            if (!StartsAt(line, pos, key.start, true)) {
                continue;
            }
            const std::size_t end = runKey(key, pos, pos + key.start.size());
            if (end == std::string_view::npos) {
                // An unclosed string or line comment ends with its line, so state stays -1 for it.
                if (!key.endsAtLineEnd) {
                    state = static_cast<int>(k);
                }
                return out;
            }
            pos = end;
            keyed = true;
            break;
        }
        if (keyed) {
            continue;
        }
        const bool wordStart = pos == 0 || IsSeparator(line[pos - 1]);
        if (wordStart) {
            const std::size_t n = NumberLength(line, pos);
            if (n > 0) {
                fill(pos, pos + n, TSyntaxClass::Number);
                pos += n;
                continue;
            }
        }
        TSyntaxClass cls = TSyntaxClass::Plain;
        const std::size_t n = KeywordLength(line, pos, cls);
        if (n > 0) {
            fill(pos, pos + n, cls);
            pos += n;
            continue;
        }
        if (IsSeparator(line[pos])) {
            ++pos;
            continue;
        }
        // The rest of the word is passed over up to where a start-stop key or a delimiter word
        // starts: those match anywhere, as "x;/*" opens a comment.
        ++pos;
        // The step before this test passes a character for which nothing matched, and so keeps the
        // outer loop moving.
        while (pos < line.size() && !IsSeparator(line[pos]) && !startsAnywhere(pos)) {
            ++pos;
        }
    }
    return out;
}

} // namespace ds
