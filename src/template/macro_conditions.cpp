// Conditions ("%if", "%elif" and the other conditional directives) and arithmetic expressions
// ("EXPR" and the expression statements).

#include "template/macro_processor.h"

#include "template/function_table.h"
#include "template/i_template_component.h"
#include "template/macro_text.h"

#include "foundation/ascii.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace ds {

namespace {

constexpr std::string_view True = "%TRUE%";
constexpr std::string_view False = "%FALSE%";

TCondOperand BoolOperand(bool value) {
    TCondOperand r;
    r.isBoolean = true;
    r.text = value ? True : False;
    return r;
}

enum class TCmpOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, In };

// The sign of a "." comparison of two numbers.
constexpr int CompareReals(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool Decide(TCmpOp op, int cmp) {
    switch (op) {
    case TCmpOp::Equal:
        return cmp == 0;
    case TCmpOp::NotEqual:
        return cmp != 0;
    case TCmpOp::Less:
        return cmp < 0;
    case TCmpOp::LessEqual:
        return cmp <= 0;
    case TCmpOp::Greater:
        return cmp > 0;
    case TCmpOp::GreaterEqual:
        return cmp >= 0;
    case TCmpOp::In:
        return false;
    }
    return false;
}

// Reads "=", "==", "!", "!=", "<", "<=", "<>", ">" or ">=" at pos into op; an unknown
// character is passed over and answers false with op unchanged.
bool ReadComparisonOperator(std::string_view line, std::size_t& pos, TCmpOp& op) {
    const char c = line[pos++];
    const char next = pos < line.size() ? line[pos] : '\0';
    switch (c) {
    case '=':
        break;
    case '!':
        op = TCmpOp::NotEqual;
        break;
    case '<':
        op = next == '>' ? TCmpOp::NotEqual : next == '=' ? TCmpOp::LessEqual : TCmpOp::Less;
        pos += next == '>' ? 1 : 0;
        break;
    case '>':
        op = next == '=' ? TCmpOp::GreaterEqual : TCmpOp::Greater;
        break;
    default:
        return false;
    }
    pos += next == '=' ? 1 : 0;
    return true;
}

int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Texts right-aligned in a width: ten blanks in front and the last d characters; for d = 0 the
// shorter text is padded in front to the length of the longer.
int CompareWidth(std::string a, std::string b, int width) {
    if (width == 0) {
        const std::size_t n = std::max(a.size(), b.size());
        a.insert(0, n - a.size(), ' ');
        b.insert(0, n - b.size(), ' ');
    } else {
        a.insert(0, 10, ' ');
        b.insert(0, 10, ' ');
        a = a.substr(a.size() - std::size_t(width));
        b = b.substr(b.size() - std::size_t(width));
    }
    return Sign(a.compare(b));
}

} // namespace

bool TMacroProcessor::EvalBoolExpression(std::string& line, std::size_t& pos, bool skip) {
    // "A && B || C" groups from the right, A && (B || C). The chain is read from left to right
    // and folded afterwards, so that a long chain takes no stack; only parentheses and negations
    // nest.
    std::vector<std::pair<bool, char>> chain; // each value before the last, with its operator
    bool skipping = skip;                     // set for good once the result is decided
    bool value = false;
    for (;;) {
        bool tookRest = false;
        value = BoolAtom(line, pos, skipping, tookRest);
        if (tookRest) {
            break;
        }
        SkipBlanks(line, pos);
        if (pos >= line.size() || (line[pos] != '&' && line[pos] != '|')) {
            break;
        }
        const char op = line[pos];
        while (pos < line.size() && line[pos] == op) {
            ++pos;
        }
        SkipBlanks(line, pos);
        if (pos >= line.size()) {
            if (std::size_t(m_lineIndex) + 1 >= m_workLines.Size()) {
                MacroError("EOF not expected, inside bool expr");
                break;
            }
            ++m_lineIndex;
            line = m_workLines[std::size_t(m_lineIndex)];
            pos = 0;
        }
        chain.emplace_back(value, op);
        skipping = skipping || (op == '&' && !value) || (op == '|' && value);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        value = it->second == '&' ? (it->first && value) : (it->first || value);
    }
    if (!skip && pos < line.size() && line[pos] != ')') {
        // Only the caller's skip silences the report: a chain decided early has read its rest
        // quietly, but the character after it is still this level's to report.
        MacroError("unexpected char in bool expresion:" + std::string(1, line[pos]));
        pos = line.size(); // the rest of the line cannot be read as a condition
    }
    // A skipped level ends on the character: the level that is not skipped reports it.
    return value;
}

// One operand of a chain: a group in parentheses, a negation or a comparison. A "!" before
// anything but "(" negates the rest of the level, which it then reads (tookRest).
bool TMacroProcessor::BoolAtom(std::string& line, std::size_t& pos, bool skip, bool& tookRest) {
    SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == '(') {
        return ParenCondition(line, pos, skip);
    }
    if (pos >= line.size() || line[pos] != '!') {
        return EvalComparison(line, pos, skip);
    }
    ++pos;
    SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == '(') {
        // "!(A) && B" negates the group alone.
        return !ParenCondition(line, pos, skip);
    }
    tookRest = true;
    const TNestingLevel level(*this);
    if (!level.Entered()) {
        pos = line.size();
        return false;
    }
    // "!A && B" negates the rest of this level, up to its closing parenthesis.
    return !EvalBoolExpression(line, pos, skip);
}

// A condition in parentheses; pos stands on the "(".
bool TMacroProcessor::ParenCondition(std::string& line, std::size_t& pos, bool skip) {
    const TNestingLevel level(*this);
    if (!level.Entered()) {
        pos = line.size();
        return false;
    }
    ++pos;
    const bool result = EvalBoolExpression(line, pos, skip);
    SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == ')') {
        ++pos;
        SkipBlanks(line, pos);
    } else if (!skip) {
        MacroError("right bracket not found in boolean expression");
    }
    return result;
}

bool TMacroProcessor::EvalComparison(std::string& line, std::size_t& pos, bool skip) {
    const TCondOperand left = EvalCondition(line, pos, skip, false);
    SkipBlanks(line, pos);
    if (left.isBoolean) {
        return !skip && left.text == True;
    }
    const std::string word = ScanToken(line, pos, smDigits | smLetters);
    TCmpOp op = TCmpOp::Equal;
    char modifier = 0;
    if (!word.empty()) {
        if (std::string_view(word) != "in") {
            if (!skip) {
                MacroError("Operator expected");
            }
            return false;
        }
        op = TCmpOp::In;
    } else if (pos >= line.size()) {
        if (!skip) {
            MacroError("Operator expected");
        }
        return false;
    } else {
        const bool plain = ReadComparisonOperator(line, pos, op);
        if (!plain && !skip) {
            MacroError("error in %if operator");
        }
        if (plain && pos < line.size()) {
            const char m = line[pos];
            if (m == '.' || MpIsDigit(m) || (m == '^' && op == TCmpOp::Equal)) {
                modifier = m;
                ++pos;
            }
        }
    }
    const TCondOperand right = EvalCondition(line, pos, skip, op == TCmpOp::In);
    SkipBlanks(line, pos);
    if (op == TCmpOp::In) {
        if (skip) {
            return false;
        }
        if (right.list != nullptr) {
            return right.list->IndexOf(left.text) >= 0;
        }
        return IsPackedList(right.text) && MpIndexOfPackedItem(right.text, left.text) >= 0;
    }
    if (right.isBoolean && !skip) {
        MacroError("Macroprocessor cannot compare boolean values");
    }
    if (skip) {
        return false;
    }
    int cmp = 0;
    if (modifier == '.') {
        const auto a = MpParseReal(left.text);
        const auto b = MpParseReal(right.text);
        if (!a || !b) {
            return false;
        }
        cmp = *a < *b ? -1 : (*a > *b ? 1 : 0);
    } else if (modifier == '^') {
        cmp = CompareText(left.text, right.text);
    } else if (MpIsDigit(modifier)) {
        cmp = CompareWidth(left.text, right.text, modifier - '0');
    } else {
        cmp = Sign(left.text.compare(right.text));
    }
    return Decide(op, cmp);
}

TCondOperand TMacroProcessor::EvalCondition(std::string& line, std::size_t& pos, bool skip,
                                            bool listLookup) {
    SkipBlanks(line, pos);
    TCondOperand r;
    if (pos + 1 < line.size() && line[pos] == '%' &&
        std::strchr("\"'@[`", line[pos + 1]) != nullptr && line[pos + 1] != '\0') {
        r.text = ScanToken(line, pos, smDigits | smLetters | smPercent | smAtPart);
        if (!skip) {
            ExpandMacros(r.text);
            if (listLookup) {
                r.list = FindList(r.text);
            }
        }
        return r;
    }
    if (pos < line.size() && line[pos] == '%') {
        ++pos;
    }
    std::string name = ScanToken(line, pos, smDigits | smLetters);
    if (name.empty()) {
        if (pos < line.size() && std::strchr("\"'`~", line[pos]) != nullptr && line[pos] != '\0') {
            if (!ReadDelimitedText(line, r.text, pos)) {
                if (!skip) {
                    MacroError("error in %if parameter (string)");
                }
                pos = line.size();
            }
            return r;
        }
        if (!skip) {
            MacroError("error in %if parameter");
        }
        pos = line.size();
        return r;
    }
    const bool paren = pos < line.size() && line[pos] == '(';
    // Compared as a view, which checks the length before any byte.
    const std::string_view word = name;
    if ((word == "defined" || word == "ndefined") && paren) {
        return DefinedOperand(line, pos, skip, word == "ndefined");
    }
    if (word == "changed" && paren) {
        return ChangedOperand(line, pos, skip);
    }
    if (word == "for_last" || word == "for_last_mod4" || word == "for_last_mod8" ||
        word == "for_last_mod16") {
        return ForLastOperand(name);
    }
    if (pos < line.size() && line[pos] == '%') {
        name += ScanToken(line, pos, smDigits | smLetters | smPercent);
        if (!skip) {
            ExpandMacros(name);
        }
    }
    if (skip) {
        // Nothing is looked up or called while skipping; only the arguments are passed over.
        if (pos < line.size() && line[pos] == '(') {
            ScanToken(line, ++pos, smParen);
        }
        return r;
    }
    if (listLookup) {
        if (TListInfo* list = FindList(name)) {
            r.list = list;
            r.text = name;
            return r;
        }
    }
    if (CallFunction(name, line, pos, false, true)) {
        r.text = name;
    }
    return r;
}

// Reads "NAME" the way operands are read: an optional "%", an identifier and "%" parts.
static std::string ReadOperandName(TMacroProcessor& mp, std::string_view line, std::size_t& pos,
                                   bool skip) {
    TMacroProcessor::SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == '%') {
        ++pos;
    }
    std::string name = TMacroProcessor::ScanToken(line, pos, smDigits | smLetters);
    if (!name.empty() && pos < line.size() && line[pos] == '%') {
        name += TMacroProcessor::ScanToken(line, pos, smDigits | smLetters | smPercent);
        if (!skip) {
            mp.ExpandMacros(name);
        }
    }
    return name;
}

TCondOperand TMacroProcessor::DefinedOperand(std::string& line, std::size_t& pos, bool skip,
                                             bool negate) {
    ++pos; // "("
    const std::string name = ReadOperandName(*this, line, pos, skip);
    bool defined = false;
    if (name.empty() && pos < line.size() && line[pos] == '@') {
        const std::size_t close = line.find('@', pos + 1);
        if (close == std::string::npos) {
            if (!skip) {
                MacroError("error in %defined(@...@...) parameter");
            }
            pos = line.size();
            return BoolOperand(negate);
        }
        std::string itemName = line.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        const std::string symbol = ReadOperandName(*this, line, pos, skip);
        SkipBlanks(line, pos);
        if (pos < line.size() && line[pos] == ')') {
            ++pos;
        } else if (!skip) {
            MacroError("error in %defined(@...@...) parameter");
        }
        if (skip) {
            return BoolOperand(false);
        }
        ExpandMacros(itemName);
        ITemplateItem* item = FindInheritedItem(itemName);
        if (item == nullptr) {
            return BoolOperand(negate);
        }
        const ITemplateBean* bean = item->SourceBean();
        const TSymbolList* symbols = bean->OwnSymbols();
        bool valued = false;
        for (int k = 0; symbols != nullptr && k < symbols->Count() && !valued; ++k) {
            valued = SameText(symbols->Name(k), symbol) &&
                     symbols->Entry(k).find('=') != std::string::npos;
        }
        defined = item->IsEnabled() && (valued || IndexOfList(symbol, bean->OwnLists()) >= 0);
        return BoolOperand(defined != negate);
    }
    SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == ')') {
        ++pos;
    } else if (!skip) {
        MacroError("error in %defined() parameter");
    }
    if (skip) {
        return BoolOperand(false);
    }
    defined = FindSymbol(name).first >= 0 || FindList(name) != nullptr;
    return BoolOperand(defined != negate);
}

TCondOperand TMacroProcessor::ChangedOperand(std::string& line, std::size_t& pos, bool skip) {
    ++pos; // "("
    const std::string name = ReadOperandName(*this, line, pos, skip);
    SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == ')') {
        ++pos;
    } else if (!skip) {
        MacroError("error in %changed() parameter");
    }
    if (skip) {
        return BoolOperand(false);
    }
    if (name == m_changedItemName || (m_changedItemName.empty() && name == "_unKnown_")) {
        return BoolOperand(true);
    }
    if (m_changedItemName.empty() || m_component == nullptr) {
        return BoolOperand(false);
    }
    NoteUnreplayable();
    const ITemplateItem* group = m_component->FindItemBySymbol(name);
    return BoolOperand(group != nullptr && group->IsValuelessGroupHolding(m_changedItemName));
}

TCondOperand TMacroProcessor::ForLastOperand(std::string_view word) {
    return BoolOperand(ForLast(ForLastModulus(word)));
}

std::int64_t TMacroProcessor::ForLastModulus(std::string_view word) noexcept {
    return word == "for_last_mod4"    ? 4
           : word == "for_last_mod8"  ? 8
           : word == "for_last_mod16" ? 16
                                      : 0;
}

bool TMacroProcessor::ForLast(std::int64_t mod) const {
    if (m_forDepth == 0) {
        return false;
    }
    const TForEntry& e = m_forStack[std::size_t(m_forDepth - 1)];
    // The moduli are powers of two: the low bits of a counter that is not negative are its
    // remainder, and a negative one leaves no remainder of mod - 1.
    if (mod != 0 && e.loopCounter >= 0 && (e.loopCounter & (mod - 1)) == mod - 1) {
        return true;
    }
    return e.loopList != nullptr ? e.loopCounter + 1 >= e.loopList->Count()
                                 : e.loopPosition >= static_cast<std::int64_t>(e.loopItems.size());
}

// Reads a condition of the forms most loops test, "for_last..." and "[%]NAME op "text"" with an
// optional modifier, alone or chained with "&" and "|", as the full reading would; false for any
// other form.
bool TMacroProcessor::PlanClause(std::string_view line, std::size_t pos, TCondPlan& plan,
                                 std::size_t& end) {
    plan.pos = pos;
    SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == '%') {
        ++pos;
    }
    const std::size_t nameStart = pos;
    while (pos < line.size() && (MpIsLetter(line[pos]) || MpIsDigit(line[pos]))) {
        ++pos;
    }
    const std::string_view name = line.substr(nameStart, pos - nameStart);
    if (name.empty() || (pos < line.size() && (line[pos] == '(' || line[pos] == '%'))) {
        return false;
    }
    plan.name = name;
    plan.reserved = IsReservedName(name);
    plan.seen.stampName = name == "TimeStamp" || name == "BeanVersion";
    plan.nameEnd = pos;
    SkipBlanks(line, pos);
    if (name == "for_last" || name == "for_last_mod4" || name == "for_last_mod8" ||
        name == "for_last_mod16") {
        plan.forLast = true;
        plan.forLastModulus = ForLastModulus(name);
        end = pos;
        return true;
    }
    if (pos >= line.size()) {
        return false;
    }
    TCmpOp op = TCmpOp::Equal;
    if (!ReadComparisonOperator(line, pos, op)) {
        return false;
    }
    if (pos < line.size()) {
        const char m = line[pos];
        if (m == '.' || MpIsDigit(m) || (m == '^' && op == TCmpOp::Equal)) {
            plan.modifier = m;
            ++pos;
        }
    }
    if (pos < line.size() &&
        (line[pos] == '.' || line[pos] == '^' || MpIsDigit(line[pos]) || MpIsLetter(line[pos]))) {
        return false;
    }
    SkipBlanks(line, pos);
    if (pos >= line.size() || (line[pos] != '"' && line[pos] != '\'' && line[pos] != '`')) {
        return false;
    }
    const std::size_t close = line.find(line[pos], pos + 1);
    if (close == std::string_view::npos) {
        return false;
    }
    plan.literal = line.substr(pos + 1, close - pos - 1);
    plan.literalReal = MpParseReal(plan.literal);
    plan.literalWhole = WholeNumberText(plan.literal);
    pos = close + 1;
    SkipBlanks(line, pos);
    plan.op = static_cast<int>(op);
    end = pos;
    return true;
}

// The condition of the current work line from its plan, made on its first reading; false when
// the line (or the text given) has none.
bool TMacroProcessor::EvalPlannedCondition(std::string_view line, std::size_t pos, bool& value) {
    TLineFacts* const facts = CurrentLineFacts(line);
    if (facts == nullptr || facts->condPlan == -2 ||
        (facts->condPlan == -1 && !PlanCondition(line, pos, *facts))) {
        return false;
    }
    TCondPlan& plan = m_condPlans[std::size_t(facts->condPlan)];
    if (plan.pos != pos) {
        return false;
    }
    value = PlannedConditionValue(plan, line);
    return true;
}

// Inlined: a chain decides its held comparisons with it on every pass of a loop.
[[gnu::always_inline]] inline bool
TMacroProcessor::DecideClause(const TCondPlan& plan, std::string_view text, bool held) const {
    const auto op = static_cast<TCmpOp>(plan.op);
    const std::string_view literal = plan.literal;
    int cmp = 0;
    switch (plan.modifier) {
    case 0:
        if (op == TCmpOp::Equal || op == TCmpOp::NotEqual) {
            return SameBytes(text, literal) == (op == TCmpOp::Equal);
        }
        cmp = Sign(text.compare(literal));
        break;
    case '.': {
        const auto& b = plan.literalReal;
        const auto a = !b ? std::nullopt : held ? HeldReal(plan.seen, text) : MpParseReal(text);
        if (!a || !b) {
            return false;
        }
        cmp = CompareReals(*a, *b);
        break;
    }
    case '^':
        cmp = CompareText(text, literal);
        break;
    default:
        cmp = CompareWidth(std::string(text), std::string(literal), plan.modifier - '0');
        break;
    }
    return Decide(op, cmp);
}

[[gnu::always_inline]] inline bool TMacroProcessor::DecidesOnWhole(const TCondPlan& plan) {
    const auto op = static_cast<TCmpOp>(plan.op);
    return !plan.forLast && !plan.reserved &&
           ((plan.modifier == 0 && plan.literalWhole &&
             (op == TCmpOp::Equal || op == TCmpOp::NotEqual)) ||
            (plan.modifier == '.' && plan.literalReal));
}

// DecideClause on the number's one text: equal texts are equal numbers.
[[gnu::always_inline]] inline bool TMacroProcessor::DecideWhole(const TCondPlan& plan,
                                                                std::int64_t whole) {
    const auto op = static_cast<TCmpOp>(plan.op);
    if (plan.modifier == 0) {
        return (whole == *plan.literalWhole) == (op == TCmpOp::Equal);
    }
    return Decide(op, CompareReals(static_cast<double>(whole), *plan.literalReal));
}

bool TMacroProcessor::ClauseValue(TCondPlan& plan, std::string_view line) {
    if (plan.forLast) {
        return ForLast(plan.forLastModulus);
    }
    // No "(" follows the name: a plain one is no function call.
    std::size_t end = plan.nameEnd;
    std::string_view text;
    bool held = false;
    if (plan.reserved ? !ResolveName(plan.name, line, end, false, true, m_planScratch, text)
                      : !(held = HeldValue(plan.seen, false, text)) &&
                            !ResolveSeen(plan.name, plan.seen, false, true, m_planScratch, text)) {
        text = {};
    }
    return DecideClause(plan, text, held);
}

bool TMacroProcessor::PlannedConditionValue(TCondPlan& plan, std::string_view line) {
    // The comparisons chains mostly make, of a value still held, are decided here without a
    // call; ClauseValue decides the rest as it would decide these.
    for (TCondPlan* c = &plan;;) {
        std::string_view text;
        bool value = false;
        // "for_last..." asks the innermost loop alone; a symbol's whole number against a
        // literal is decided without the number's text.
        if (c->forLast) {
            value = ForLast(c->forLastModulus);
        } else if (std::int64_t whole = 0; DecidesOnWhole(*c) && HeldSymbolWhole(c->seen, whole)) {
            value = DecideWhole(*c, whole);
        } else {
            value = !c->forLast && !c->reserved && HeldValue(c->seen, false, text)
                        ? DecideClause(*c, text, true)
                        : ClauseValue(*c, line);
        }
        // A chain goes on only where the next comparison's value counts.
        if (c->next < 0 || (value ? c->join != '&' : c->join != '|')) {
            return value;
        }
        c = &m_condPlans[std::size_t(c->next)];
    }
}

bool TMacroProcessor::PlanCondition(std::string_view line, std::size_t pos, TLineFacts& facts) {
    std::vector<TCondPlan> chain(1);
    std::size_t end = 0;
    if (!PlanClause(line, pos, chain[0], end)) {
        facts.condPlan = -2;
        return false;
    }
    // A chain joins its comparisons with runs of "&" and "|"; the first character of a run
    // decides, as the full reading decides at it.
    while (end < line.size()) {
        const char join = line[end];
        if (join != '&' && join != '|') {
            facts.condPlan = -2;
            return false;
        }
        while (end < line.size() && (line[end] == '&' || line[end] == '|')) {
            ++end;
        }
        chain.back().join = join;
        chain.emplace_back();
        if (!PlanClause(line, end, chain.back(), end)) {
            facts.condPlan = -2;
            return false;
        }
    }
    const auto first = static_cast<std::int32_t>(m_condPlans.size());
    for (std::size_t k = 0; k < chain.size(); ++k) {
        if (k + 1 < chain.size()) {
            chain[k].next = first + static_cast<std::int32_t>(k) + 1;
        }
        m_condPlans.push_back(std::move(chain[k]));
    }
    facts.condPlan = first;
    return true;
}

bool TMacroProcessor::EvalConditionText(std::string& line, std::size_t pos) {
    SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == '(') {
        return EvalBoolExpression(line, pos, false);
    }
    bool value = false;
    for (;;) {
        while (pos < line.size() && (line[pos] == '&' || line[pos] == '|')) {
            ++pos;
        }
        value = EvalComparison(line, pos, false);
        SkipBlanks(line, pos);
        if (pos < line.size() && ((value && line[pos] == '&') || (!value && line[pos] == '|'))) {
            continue;
        }
        break;
    }
    SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] == ';' || line.compare(pos, 2, "%-") == 0) {
        return value;
    }
    if ((!value && line[pos] != '&') || (value && line[pos] != '|')) {
        MacroError("error in %if parametrs, incorrect char after LvlCondition");
    }
    return value;
}

// --- Expressions ------------------------------------------------------------------------------

struct TMacroProcessor::TExprState {
    bool failed = false;
};

namespace {

enum class TExprOp { None, Power, Mul, Div, IntDiv, Mod, Add, Sub, Shr, Shl, And, Xor, Or };

// The operator at pos with its level and length; None when the character is no operator.
TExprOp OperatorAt(std::string_view line, std::size_t pos, int& level, std::size_t& length) {
    length = 1;
    const char next = pos + 1 < line.size() ? line[pos + 1] : '\0';
    switch (line[pos]) {
    case '^':
        level = 7;
        return TExprOp::Power;
    case '*':
        level = 6;
        return TExprOp::Mul;
    case '/':
        level = 6;
        return TExprOp::Div;
    case '\\':
        level = 6;
        return TExprOp::IntDiv;
    case '%':
        level = 6;
        return TExprOp::Mod;
    case '+':
        level = 5;
        return TExprOp::Add;
    case '-':
        level = 5;
        return TExprOp::Sub;
    case '>':
        level = 4;
        length = next == '>' ? 2 : 1;
        return TExprOp::Shr;
    case '<':
        level = 4;
        length = next == '<' ? 2 : 1;
        return TExprOp::Shl;
    case '&':
        level = 3;
        return TExprOp::And;
    case '~':
        level = 2;
        return TExprOp::Xor;
    case '|':
        level = 1;
        return TExprOp::Or;
    default:
        level = 0;
        return TExprOp::None;
    }
}

// Integer power by repeated multiplication; squaring keeps huge exponents cheap.
double Power(double base, std::int64_t exponent) {
    if (exponent <= 64) {
        double r = 1;
        for (std::int64_t k = 0; k < exponent; ++k) {
            r *= base;
        }
        return r;
    }
    double r = 1;
    while (exponent > 0) {
        if ((exponent & 1) != 0) {
            r *= base;
        }
        base *= base;
        exponent >>= 1;
    }
    return r;
}

bool IsRealOp(TExprOp op) {
    return op == TExprOp::Power || op == TExprOp::Mul || op == TExprOp::Div || op == TExprOp::Add ||
           op == TExprOp::Sub;
}

// An operand of Apply: a whole number as the number when isWhole (its text is the one
// std::to_chars writes), else its text.
struct TOperand {
    std::string_view text;
    std::int64_t whole = 0;
    bool isWhole = false;

    [[nodiscard]] std::optional<double> Real() const noexcept {
        return isWhole ? std::optional<double>(static_cast<double>(whole)) : MpParseReal(text);
    }
    [[nodiscard]] std::optional<std::int64_t> Int() const noexcept {
        return isWhole ? std::optional<std::int64_t>(whole) : MpParseInt(text);
    }
};

// Applies an operator to two values; false with the message of the failure. A whole result
// below 2^53 is given as the number (whole), which RealToMacroText and std::to_string write
// alike; any other as its text. Operations that C++ leaves undefined (division by zero, the
// most negative number divided by -1, shifts past the width) are tested before they are made.
bool Apply(TExprOp op, const TOperand& a, const TOperand& b, std::string& result,
           std::optional<std::int64_t>& whole, std::string& error) {
    whole.reset();
    if (IsRealOp(op)) {
        const auto x = a.Real();
        if (!x) {
            error = "Incorrect number format";
            return false;
        }
        double r = 0;
        if (op == TExprOp::Power) {
            const auto e = b.Int();
            if (!e) {
                error = "'" + std::string(b.text) + "' is not a valid integer value";
                return false;
            }
            r = *e == 0 ? 1 : (*e < 0 ? *x : Power(*x, *e));
        } else {
            const auto y = b.Real();
            if (!y) {
                error = "Incorrect number format";
                return false;
            }
            if (op == TExprOp::Div && *y == 0) {
                error = "Floating point division by zero";
                return false;
            }
            r = op == TExprOp::Mul   ? *x * *y
                : op == TExprOp::Div ? *x / *y
                : op == TExprOp::Add ? *x + *y
                                     : *x - *y;
        }
        if (!std::isfinite(r)) {
            error = std::isnan(r) ? "Invalid floating point operation" : "Floating point overflow";
            return false;
        }
        if (std::abs(r) < 9007199254740992.0 && r == static_cast<double>(std::int64_t(r))) {
            whole = std::int64_t(r);
        } else {
            result = RealToMacroText(r);
        }
        return true;
    }
    const auto x = a.Int();
    const auto y = b.Int();
    if (!x || !y) {
        error = "'" + std::string(!x ? a.text : b.text) + "' is not a valid integer value";
        return false;
    }
    const auto ux = static_cast<std::uint64_t>(*x);
    std::int64_t r = 0;
    switch (op) {
    case TExprOp::IntDiv:
    case TExprOp::Mod:
        if (*y == 0) {
            error = "Division by zero";
            return false;
        }
        if (*y == -1) {
            if (op == TExprOp::IntDiv && *x == INT64_MIN) {
                error = "Integer overflow";
                return false;
            }
            r = op == TExprOp::IntDiv ? -*x : 0;
            break;
        }
        r = op == TExprOp::IntDiv ? *x / *y : *x % *y;
        break;
    case TExprOp::Shr:
    case TExprOp::Shl:
        if (*y < 0) {
            error = "Invalid shift count";
            return false;
        }
        r = *y >= 64 ? 0 : static_cast<std::int64_t>(op == TExprOp::Shr ? ux >> *y : ux << *y);
        break;
    case TExprOp::And:
        r = *x & *y;
        break;
    case TExprOp::Xor:
        r = *x ^ *y;
        break;
    case TExprOp::Or:
        r = *x | *y;
        break;
    default:
        error = "unknown operator in expression";
        return false;
    }
    whole = r;
    return true;
}

// Apply to two texts, the result as its text.
bool Apply(TExprOp op, const std::string& a, const std::string& b, std::string& result,
           std::string& error) {
    std::optional<std::int64_t> whole;
    if (!Apply(op, TOperand{a}, TOperand{b}, result, whole, error)) {
        return false;
    }
    if (whole) {
        char text[20];
        result.assign(WholeText(*whole, text));
    }
    return true;
}

} // namespace

std::string TMacroProcessor::EvalExpression(std::string_view line, std::size_t& pos, int level,
                                            bool* failed) {
    TExprState st;
    std::string r = ExprLevel(line, pos, level, st);
    if (failed != nullptr) {
        *failed = st.failed;
    }
    return r;
}

// The operand from pos and the operators that follow it whose levels are level or higher, each
// group of one level from left to right and the higher levels first. The operators waiting for
// their right operands stand on a stack, their levels rising to the top (at most one per
// level): one call per operand, not one per level and operand. On a failure (reported) the
// value computed so far at the lowest level is returned.
std::string TMacroProcessor::ExprLevel(std::string_view line, std::size_t& pos, int level,
                                       TExprState& st) {
    std::string current = ExprPrimary(line, pos, st);
    if (level >= 8 || st.failed) {
        return current;
    }
    struct TWaiting {
        std::string left;
        TExprOp op = TExprOp::None;
        int level = 0;
    };
    std::array<TWaiting, 8> waiting;
    std::size_t count = 0;
    std::string result;
    std::string error;
    const auto fail = [&](std::string_view message) {
        MacroError(message);
        st.failed = true;
        return count != 0 ? std::move(waiting[0].left) : std::move(current);
    };
    // Applies the waiting operators from the top down while their level is at least least.
    const auto reduce = [&](int least) {
        while (count != 0 && waiting[count - 1].level >= least) {
            TWaiting& top = waiting[--count];
            if (!Apply(top.op, top.left, current, result, error)) {
                current = std::move(top.left);
                return false;
            }
            current.swap(result);
        }
        return true;
    };
    for (;;) {
        SkipBlanks(line, pos);
        if (pos >= line.size()) {
            return fail("incorrect expression, operator or \")\" not found");
        }
        if (line[pos] == ')') {
            break;
        }
        int opLevel = 0;
        std::size_t length = 0;
        const TExprOp op = OperatorAt(line, pos, opLevel, length);
        if (op == TExprOp::None) {
            return fail("incorrect operator");
        }
        if (opLevel < level) {
            break;
        }
        if (!reduce(opLevel)) {
            return fail("incorrect expression, " + error);
        }
        pos += length;
        if (pos >= line.size()) {
            return fail("incorrect expression");
        }
        waiting[count++] = {std::move(current), op, opLevel};
        current = ExprPrimary(line, pos, st);
        if (st.failed) {
            return std::move(waiting[0].left);
        }
    }
    if (!reduce(level)) {
        return fail("incorrect expression, " + error);
    }
    return current;
}

std::string TMacroProcessor::ExprPrimary(std::string_view line, std::size_t& pos, TExprState& st) {
    SkipBlanks(line, pos);
    if (pos >= line.size()) {
        MacroError("incorrect expression");
        st.failed = true;
        return "0";
    }
    if (line[pos] == '(') {
        const TNestingLevel nested(*this);
        if (!nested.Entered()) {
            st.failed = true;
            pos = line.size();
            return "0";
        }
        ++pos;
        std::string value = ExprLevel(line, pos, 1, st);
        if (st.failed) {
            return value;
        }
        SkipBlanks(line, pos);
        if (pos < line.size() && line[pos] == ')') {
            ++pos;
        } else {
            MacroError("incorrect expression, right bracket not found");
            st.failed = true;
        }
        return value;
    }
    std::string sign;
    if (line[pos] == '-') {
        sign = "-";
        ++pos;
    }
    std::string token = ScanToken(line, pos, smLetters | smPercent | smReal | smAtPart);
    if (token.empty()) {
        MacroError("incorrect expression");
        st.failed = true;
        return "0";
    }
    if (token[0] == '%') {
        if (pos < line.size() && line[pos] == '(') {
            std::size_t p = pos + 1;
            token += "(" + ScanToken(line, p, smParen);
            pos = p;
        }
        ExpandMacros(token);
    }
    return sign + token;
}

namespace {

// Parentheses a planned expression may nest; deeper ones take the full reading.
constexpr int MaxPlannedExpressionDepth = 16;

// Whether the text is a decimal number that reads as one operand: an optional "-", digits
// and at most one ".".
bool IsPlainNumber(std::string_view text) noexcept {
    std::size_t k = !text.empty() && text.front() == '-' ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (MpIsDigit(c)) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

// Whether an operand of a planned expression may end before the character at pos: the full
// reading's token ends there too, and the macro's value cannot run into what follows.
bool OperandEndsAt(std::string_view line, std::size_t pos) noexcept {
    if (pos >= line.size()) {
        return false;
    }
    const char c = line[pos];
    int level = 0;
    std::size_t length = 0;
    return c == ' ' || c == '\t' || c == ')' ||
           (c != '%' && OperatorAt(line, pos, level, length) != TExprOp::None);
}

} // namespace

bool TMacroProcessor::PlanExpression(std::string_view line, std::size_t open, TMacroRef& ref,
                                     std::size_t& end) {
    const auto first = static_cast<std::int32_t>(m_exprItems.size());
    std::size_t pos = open;
    if (!PlanExpressionGroup(line, pos, 0)) {
        m_exprItems.resize(std::size_t(first));
        return false;
    }
    ref.exprFirst = first;
    ref.exprCount = static_cast<std::int32_t>(m_exprItems.size()) - first;
    end = pos;
    return true;
}

// The parenthesized expression at pos (on its "("), its program appended; pos ends past its
// ")". Operators wait on a stack while the next one binds at least as tightly, as ExprLevel
// applies them.
bool TMacroProcessor::PlanExpressionGroup(std::string_view line, std::size_t& pos, int depth) {
    if (depth >= MaxPlannedExpressionDepth || pos >= line.size() || line[pos] != '(') {
        return false;
    }
    ++pos;
    std::array<std::pair<TExprOp, int>, 8> waiting{};
    std::size_t count = 0;
    const auto emit = [&](TExprOp op) {
        TExprItem& item = m_exprItems.emplace_back();
        item.kind = TExprItem::TKind::Operator;
        item.op = static_cast<std::uint8_t>(op);
    };
    for (;;) {
        SkipBlanks(line, pos);
        if (pos >= line.size()) {
            return false;
        }
        if (line[pos] == '(') {
            if (!PlanExpressionGroup(line, pos, depth + 1)) {
                return false;
            }
        } else {
            const bool negative = line[pos] == '-';
            pos += negative ? 1 : 0;
            TExprItem item;
            item.negative = negative;
            std::size_t p = pos;
            if (p < line.size() && MpIsDigit(line[p])) {
                while (p < line.size() && (MpIsDigit(line[p]) || line[p] == '.')) {
                    ++p;
                }
                item.text = line.substr(pos, p - pos);
                if (!IsPlainNumber(item.text)) {
                    return false;
                }
            } else if (p < line.size() && line[p] == '%') {
                ++p;
                while (p < line.size() && (MpIsLetter(line[p]) || MpIsDigit(line[p]))) {
                    ++p;
                }
                item.kind = TExprItem::TKind::Name;
                item.text = line.substr(pos + 1, p - pos - 1);
                if (item.text.empty() || IsReservedName(item.text) || item.text == "TimeStamp" ||
                    item.text == "BeanVersion") {
                    return false;
                }
            } else {
                return false;
            }
            if (!OperandEndsAt(line, p)) {
                return false;
            }
            pos = p;
            m_exprItems.push_back(std::move(item));
        }
        SkipBlanks(line, pos);
        if (pos >= line.size()) {
            return false;
        }
        if (line[pos] == ')') {
            ++pos;
            while (count != 0) {
                emit(waiting[--count].first);
            }
            return true;
        }
        int level = 0;
        std::size_t length = 0;
        const TExprOp op = OperatorAt(line, pos, level, length);
        if (op == TExprOp::None || op == TExprOp::Mod) {
            return false; // a "%" would start a macro in the full scan
        }
        while (count != 0 && waiting[count - 1].second >= level) {
            emit(waiting[--count].first);
        }
        waiting[count++] = {op, level};
        pos += length;
    }
}

bool TMacroProcessor::PlannedExpressionValue(const TMacroRef& ref, std::string& out) {
    // A loop variable named as the function takes the call's place in the full scan.
    if (m_forDepth > 0 && LoopEntry("EXPR") != nullptr) {
        return false;
    }
    const auto count = static_cast<std::size_t>(ref.exprCount);
    if (m_exprStack.size() < count) {
        m_exprStack.resize(count);
    }
    std::size_t top = 0;
    std::string scratch;
    std::string error;
    std::optional<std::int64_t> whole;
    TExprItem* const items = m_exprItems.data() + ref.exprFirst;
    for (std::size_t k = 0; k < count; ++k) {
        TExprItem& item = items[k];
        if (item.kind == TExprItem::TKind::Operator) {
            if (top < 2) {
                return false;
            }
            TExprSlot& left = m_exprStack[top - 2];
            const TExprSlot& right = m_exprStack[top - 1];
            if (!Apply(static_cast<TExprOp>(item.op), TOperand{left.text, left.whole, left.isWhole},
                       TOperand{right.text, right.whole, right.isWhole}, scratch, whole, error)) {
                return false;
            }
            left.isWhole = whole.has_value();
            if (whole) {
                left.whole = *whole;
            } else {
                left.text.swap(scratch);
            }
            --top;
            continue;
        }
        std::string_view value = item.text;
        bool held = false;
        if (item.kind == TExprItem::TKind::Name) {
            held = HeldValue(item.seen, true, value);
            if (!held && !ResolveSeen(item.text, item.seen, true, false, scratch, value)) {
                return false;
            }
        }
        TExprSlot& slot = m_exprStack[top++];
        // A symbol's own value, held, is read as its table remembers reading it.
        const TSymbolFound& found = item.seen.symbol;
        const TForEntry* loop = item.seen.scopedLoop;
        const auto number = held && item.seen.scopedValue == nullptr
                                ? found.list->WholeValue(found.index)
                            : loop != nullptr && item.seen.scopedValue == &loop->loopValue &&
                                    loop->IsLoopValue(value)
                                ? loop->Whole()
                                : WholeNumberText(value);
        // "-" before a whole number other than 0 is the whole number's text too.
        slot.isWhole = number && (!item.negative || *number > 0);
        if (slot.isWhole) {
            slot.whole = item.negative ? -*number : *number;
            continue;
        }
        slot.text.assign(item.negative ? "-" : "");
        slot.text.append(value);
        if (!IsPlainNumber(slot.text)) {
            return false;
        }
    }
    if (top != 1) {
        return false;
    }
    TExprSlot& result = m_exprStack[0];
    if (result.isWhole) {
        char text[20];
        out.assign(WholeText(result.whole, text));
    } else {
        out.swap(result.text);
    }
    return true;
}

bool FunctionExpr(TMacroProcessor& mp, std::string& name, std::string_view line, std::size_t& pos,
                  bool) {
    bool failed = false;
    name = mp.EvalExpression(line, pos, 255, &failed);
    return !failed;
}

} // namespace ds
