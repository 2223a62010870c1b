// Definitions, lists and assignment statements: the directives that write symbols and named
// lists while a template runs.

#include "template/template_directives.h"

#include "platform/quoted.h"
#include "template/i_template_component.h"
#include "template/i_template_host.h"
#include "template/macro_processor.h"
#include "template/macro_text.h"
#include "template/substring_fraction.h"
#include "template/template_run_state.h"
#include "template/text_lines.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

namespace ds {

namespace {

// Consumes a "!" only when it stands exactly at pos; blanks are not skipped, and pos stays put
// when there is none.
bool Bang(std::string_view line, std::size_t& pos) {
    if (pos < line.size() && line[pos] == '!') {
        ++pos;
        return true;
    }
    return false;
}

// The token is cut from the line as written and expanded afterwards, so pos ends behind the source
// text and does not depend on how long the expansion is.
std::string ExpandedToken(TMacroProcessor& mp, std::string_view line, std::size_t& pos,
                          unsigned mode) {
    std::string token = TMacroProcessor::ScanToken(line, pos, mode);
    mp.ExpandMacros(token);
    return token;
}

// A run that may change project-wide tables: no component, a generation mode that lets any
// component change the project, or the CPU bean's own run.
bool IsOwnComponentRun(TMacroProcessor& mp) {
    const int mode = mp.Owner().GenerationMode();
    return mp.Component() == nullptr || mode == 0 || mode == 3 || mode == 5 ||
           mp.Component() == mp.Owner().CpuComponent();
}

// The shared path of the three define directives. Target 0 writes the temporary symbols, 1 the
// global ones when IsOwnComponentRun allows it and the temporary ones otherwise, and 2 goes
// through Define or Redefine. The "!" has to be read first, because both the planned form and the
// token scan start behind it.
void DefineInto(TMacroProcessor& mp, std::string& line, std::size_t pos, const char* error,
                int target) {
    const bool replace = Bang(line, pos);
    // A definition in a loop is mostly of a plain form, read once for the line.
    std::string_view name;
    // On the slow path name and value are views into expandedName and storage, so those strings
    // are declared out here to outlive the branch that fills them.
    std::string_view value;
    std::string expandedName;
    std::string storage;
    TSymbolPut* put = nullptr;
    if (!mp.PlannedDefinition(line, pos, name, value, storage, put)) {
        expandedName = ExpandedToken(mp, line, pos, smDigits | smLetters | smPercent);
        if (expandedName.empty()) {
            mp.MacroError(error);
            return;
        }
        name = expandedName;
        storage = mp.ExpandRestOfLine(line, pos);
        value = storage;
    }
    if (target == 0) {
        // Only target 0 looks for the name among the PrgDefines symbols, and "!" skips that check.
        // A clash leaves the temporary symbols as they were.
        if (!replace && TMacroProcessor::FindSymbolIn(name, mp.PrgDefines()) >= 0) {
            mp.MacroError("Error in symbol name, symbol " + Quoted(name) + " is already Defines");
            return;
        }
        mp.SetSymbol(mp.TempSymbols(), name, replace, value, put);
    } else if (target == 1) {
        mp.SetSymbol(IsOwnComponentRun(mp) ? mp.GlobalSymbols() : mp.TempSymbols(), name, replace,
                     value, put);
    } else if (replace) {
        mp.Redefine(name, value);
    } else {
        mp.Define(name, value);
    }
}

// A loop that redefines a symbol mostly puts each new value where the last one was.
bool RedefinedInPlace(TMacroProcessor& mp, std::string_view line, std::size_t pos,
                      TSymbolList& list) {
    // The position behind the "!" is passed as a copy. When this gives false, the caller's pos
    // still points at the "!", and DefineInto can read the statement from its start.
    return pos < line.size() && line[pos] == '!' && mp.RedefineInPlace(line, pos + 1, list);
}

} // namespace

void DirectiveDefine(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    if (!RedefinedInPlace(mp, line, pos, mp.TempSymbols())) {
        DefineInto(mp, line, pos, "error in %define command", 0);
    }
}

void DirectiveDefinePrj(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    // This must pick the same list as target 1 of DefineInto; otherwise the quick rewrite and the
    // full definition would work on different tables.
    if (!RedefinedInPlace(mp, line, pos,
                          IsOwnComponentRun(mp) ? mp.GlobalSymbols() : mp.TempSymbols())) {
        DefineInto(mp, line, pos, "error in %define_prj command", 1);
    }
}

void DirectiveDefineBean(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    DefineInto(mp, line, pos, "error in %define command", 2);
}

// Removes one thing per call: a temporary symbol if there is one, otherwise a local list of that
// name. When both exist, a second %undef is needed for the list. The "!" silences only the report
// of a name not found; a missing name is reported even then.
void DirectiveUndef(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    const bool quiet = Bang(line, pos);
    const std::string name = ExpandedToken(mp, line, pos, smDigits | smLetters | smPercent);
    if (name.empty()) {
        mp.MacroError("%undef has no parameter");
        return;
    }
    if (const int i = TMacroProcessor::FindSymbolIn(name, &mp.TempSymbols()); i >= 0) {
        mp.TempSymbols().Delete(i);
        return;
    }
    if (const int i = TMacroProcessor::IndexOfList(name, &mp.LocalLists()); i >= 0) {
        mp.LocalLists().Delete(i);
        return;
    }
    if (!quiet) {
        mp.MacroError("Symbol for %undef not found: " + Quoted(name));
    }
}

void DirectiveSet(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    const std::string item = ExpandedToken(mp, line, pos, 0x107);
    if (item.empty()) {
        mp.MacroError("Error in %set command, parameter not found");
        return;
    }
    std::string attribute = TMacroProcessor::ScanToken(line, pos, smDigits | smLetters | smPercent);
    // An index in brackets is joined to the attribute before the expansion, so macros inside the
    // brackets are expanded with it. For "Width[2] 10" the cut takes "[2", the "]" is added back,
    // and pos moves behind the bracket. If "]" is missing, the rest of the line becomes the index
    // and nothing is left for the value.
    if (pos < line.size() && line[pos] == '[') {
        const std::size_t close = line.find(']', pos);
        const std::size_t end = close == std::string::npos ? line.size() : close;
        attribute += line.substr(pos, end - pos) + "]";
        pos = close == std::string::npos ? line.size() : close + 1;
    }
    mp.ExpandMacros(attribute);
    if (attribute.empty()) {
        mp.MacroError("Error in %set command, second parameter not found");
        return;
    }
    // The change goes to the host and not into the run's own symbols or lists, so the run is
    // marked before the call is made.
    mp.NoteUnreplayable();
    TemplateHost(mp.Owner()).SetItemAttribute(mp, item, attribute, mp.ExpandRestOfLine(line, pos));
}

namespace {

enum class TListOp { Add, Append, AddLoc, AppLoc, AddBean, AppBean };

// The common body of the six list directives. Name and value are both expanded before anything is
// written, so a missing name leaves the lists alone. Failures thrown as std::runtime_error by the
// list calls become macro errors; other exceptions pass through to the caller.
void ListDirective(TMacroProcessor& mp, std::string& line, std::size_t pos, TListOp op,
                   const char* error) {
    const std::string name = ExpandedToken(mp, line, pos, smDigits | smLetters | smPercent);
    if (name.empty()) {
        mp.MacroError(error);
        return;
    }
    const std::string value = mp.ExpandRestOfLine(line, pos);
    const bool own = IsOwnComponentRun(mp);
    try {
        // The words cross over here: the %add forms call the AppendTo methods and the %append
        // forms the AddTo methods. %add and %addloc drop an empty value, while the other four pass
        // it on.
        switch (op) {
        case TListOp::Add:
            if (!value.empty()) {
                own ? mp.AppendToGlobalList(name, value) : mp.AppendToLocalList(name, value);
            }
            break;
        case TListOp::Append:
            own ? mp.AddToGlobalList(name, value) : mp.AddToLocalList(name, value);
            break;
        case TListOp::AddLoc:
            if (!value.empty()) {
                mp.AppendToLocalList(name, value);
            }
            break;
        case TListOp::AppLoc:
            mp.AddToLocalList(name, value);
            break;
        case TListOp::AddBean:
            mp.AppendToListSymbol(name, value);
            break;
        case TListOp::AppBean:
            mp.AddToListSymbol(name, value);
            break;
        }
    } catch (const std::runtime_error& ex) {
        mp.MacroError(ex.what()); // "Undefined PrgDefines" without a bean's symbol list
    }
}

} // namespace

void DirectiveAdd(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    ListDirective(mp, line, pos, TListOp::Add, "error in %add command (list name)");
}
void DirectiveAppend(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    ListDirective(mp, line, pos, TListOp::Append, "error in %append command (list name)");
}
// Unlike %add, this writes the local list even in a run that IsOwnComponentRun accepts.
void DirectiveAddloc(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    ListDirective(mp, line, pos, TListOp::AddLoc, "error in %addloc command (list name)");
}
void DirectiveApploc(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    ListDirective(mp, line, pos, TListOp::AppLoc, "error in %apploc command (list name)");
}
// The bean forms go to the bean's symbol list whatever IsOwnComponentRun says, and it is their
// calls that can fail for want of that list.
void DirectiveAddbean(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    ListDirective(mp, line, pos, TListOp::AddBean, "error in %addbean command (list name)");
}
void DirectiveAppbean(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    ListDirective(mp, line, pos, TListOp::AppBean, "error in %addbean command (list name)");
}

namespace {

// The nearest 64-bit integer; throws when the value does not fit.
std::int64_t NearestInt64(double v) {
    const double r = RoundTiesToEven(v);
    // Written as a negated range so that NaN, which fails every comparison, is refused too. The
    // upper bound is exclusive because 2^63 itself does not fit, and converting a double outside
    // the range would be undefined.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) {
        throw std::runtime_error("Integer overflow");
    }
    return static_cast<std::int64_t>(r);
}

// Limits the count to 0 to 63, since shifting a 64-bit value by 64 or more is undefined. Rounding
// comes first, with ties to even: 2.5 shifts by 2 and 3.5 by 4. NaN fails the negated test.
int ShiftCount(double right) {
    const double n = RoundTiesToEven(right);
    if (!(n >= 0 && n <= 63)) {
        throw std::runtime_error("Shift count out of range");
    }
    return static_cast<int>(n);
}

// The exponent is rounded to a whole number first, so 0.5 becomes 0 and gives 1. From 1 to 64 the
// power is built by repeated multiplication: for 2 and 3 the result starts at 2 and is doubled
// twice to 8. Larger exponents go to std::pow.
double RaisedTo(double left, double right) {
    const double n = RoundTiesToEven(right);
    if (n == 0) {
        return 1;
    }
    if (n < 0) {
        return left;
    }
    if (n > 64) {
        return std::pow(left, n);
    }
    double result = left;
    for (int i = 1; i < static_cast<int>(n); ++i) {
        result *= left;
    }
    return result;
}

// Anything closer to zero than 1e-9 counts as zero, on either side, so a divisor of 5e-10 is
// refused. The domain_error type matters: it makes the message appear without the "Error in
// expression: " prefix.
void CheckDivisor(double right) {
    if (std::fabs(right) < 1e-9) {
        throw std::domain_error("Division by zero");
    }
}

// The result of a numeric operator. A std::domain_error carries a message reported as it is;
// any other failure is reported after "Error in expression: ".
double ApplyOperator(char op, double left, double right) {
    switch (op) {
    case '+':
        return left + right;
    case '-':
        return left - right;
    case '*':
        return left * right;
    case '/':
        CheckDivisor(right);
        return left / right;
    case '\\':
        CheckDivisor(right);
        // The small addend makes up for rounding in the division: 0.3 by 0.1 comes out as
        // 2.9999999999999996, which would be cut to 2 but gives 3 with it.
        return std::trunc(left / right + 1e-12);
    case '%':
        CheckDivisor(right);
        // The quotient is cut towards zero, so the result takes the sign of the left side: -7 and
        // 3 give -7 + 6 = -1. Fractions work as well: 7.5 and 2 give 1.5.
        return left - right * std::trunc(left / right);
    case '^':
        return RaisedTo(left, right);
    case '@':
        // The right side is the base, so 8 and 2 give about 3. A base of 1 has the logarithm 0 and
        // would make the division below fail.
        if (left <= 0 || right <= 0 || right == 1) {
            throw std::runtime_error("Invalid argument to logarithm");
        }
        return std::log(left) / std::log(right);
    case '&':
        // The bitwise operators round both sides to whole numbers first: 6.4 and 3 become 6 and 3,
        // and the result is 2.
        return static_cast<double>(NearestInt64(left) & NearestInt64(right));
    case '|':
        return static_cast<double>(NearestInt64(left) | NearestInt64(right));
    case '~':
        return static_cast<double>(NearestInt64(left) ^ NearestInt64(right));
    case '<':
        // The shift is done unsigned so that bits may leave at the top without signed overflow.
        // The pattern is then read as signed again: 1 shifted by 63 gives -9223372036854775808.
        return static_cast<double>(static_cast<std::int64_t>(
            static_cast<std::uint64_t>(NearestInt64(left)) << ShiftCount(right)));
    case '>':
        // Zeros come in from the top, whatever the sign: -1 shifted by 60 gives 15, not -1.
        return static_cast<double>(static_cast<std::int64_t>(
            static_cast<std::uint64_t>(NearestInt64(left)) >> ShiftCount(right)));
    case '$': {
        // Rounds the right side alone; left is ignored here and for ".". A positive half goes up,
        // so 2.5 gives 3. A negative half fails the 0.5 test and takes the even neighbour, so -2.5
        // gives -2.
        const double whole = std::trunc(right);
        return right - whole == 0.5 ? whole + 1 : RoundTiesToEven(right);
    }
    case '.':
        return std::trunc(right);
    default:
        // DirectiveAssign catches this type on its own and reports the message without a prefix.
        throw std::invalid_argument("Unknown Operator");
    }
}

// What ApplyOperator gives, and the statement writes, for two whole numbers below 2^53 in size,
// which doubles hold exactly: a sum, difference or product whose exact value is below 2^53 is
// what the rounded real operation gives, and so are the bitwise operators' results, computed on
// the same integers; a larger result is left to the reals, whose check refuses it as well.
// Register addresses and masks pass 2^26 and take this too. A remainder needs both below 2^26,
// where a quotient that is not whole lies further from the next whole number than its rounding
// error, so that its truncation is the integer division's. Nullopt for any other operator or
// size, and for a divisor of 0, which ApplyOperator reports.
[[gnu::always_inline]] inline std::optional<std::int64_t>
SmallWholeResult(char op, std::int64_t left, std::int64_t right) {
    constexpr std::int64_t Exact = std::int64_t{1} << 53;
    const auto exact = [](std::int64_t v) { return v > -Exact && v < Exact; };
    // With both sides below 2^53 a sum or difference cannot overflow 64 bits, so only the product
    // needs an overflow check: 2^52 times 2^52 would not fit.
    if (!exact(left) || !exact(right)) {
        return std::nullopt;
    }
    std::int64_t result = 0;
    switch (op) {
    case '+':
        result = left + right;
        break;
    case '-':
        result = left - right;
        break;
    case '*':
        if (__builtin_mul_overflow(left, right, &result)) {
            return std::nullopt;
        }
        break;
    case '%': {
        constexpr std::int64_t Limit = std::int64_t{1} << 26;
        if (right == 0 || left <= -Limit || left >= Limit || right <= -Limit || right >= Limit) {
            return std::nullopt;
        }
        // Returned without the size check below, since a remainder is smaller than the divisor.
        // The integer operator also cuts towards zero, so -7 and 3 give -1 here as in
        // ApplyOperator.
        return left % right;
    }
    case '&':
        result = left & right;
        break;
    case '|':
        result = left | right;
        break;
    case '~':
        result = left ^ right;
        break;
    default:
        return std::nullopt;
    }
    // Even a bitwise result can leave the range: -9007199254740991 & -2 is -9007199254740992,
    // which is exactly -2^53 and is left to the reals.
    return exact(result) ? std::optional<std::int64_t>(result) : std::nullopt;
}

// The "?=" table after the value: ",KEY:RESULT" entries; nullopt (reported) when the value is
// not in it or the table is broken.
std::optional<double> LookUpTable(TMacroProcessor& mp, std::string_view line, std::size_t pos,
                                  double value) {
    TMacroProcessor::SkipBlanks(line, pos);
    // Each pass reads one entry and stops at the first match. With ",1:10,2:20;note" and the value
    // 2, the first pass reads 1 and 10 and moves to the second comma, and the next one returns 20.
    // Entries after the match are not read, so errors in them go unreported.
    while (pos < line.size() && line[pos] == ',') {
        const std::size_t colon = line.find(':', pos + 1);
        const std::size_t next = line.find_first_of(",;", pos + 1);
        // A comma or semicolon ahead of the colon means that the colon belongs to a later entry or
        // to the comment, so this entry has none.
        if (colon == std::string_view::npos || (next != std::string_view::npos && next < colon)) {
            mp.MacroError("Incorrect table format, \":\" not found");
            return std::nullopt;
        }
        const auto key = ParseDecimal(line.substr(pos + 1, colon - pos - 1));
        if (!key) {
            mp.MacroError("Error in constant in table (case value)");
            return std::nullopt;
        }
        std::size_t start = colon + 1;
        TMacroProcessor::SkipBlanks(line, start);
        std::size_t stop = start;
        while (stop < line.size() &&
               std::string_view("0123456789.+-eE").find(line[stop]) != std::string_view::npos) {
            ++stop;
        }
        const auto result = ParseReal(line.substr(start, stop - start));
        if (!result) {
            mp.MacroError("Error in constant in table (result value)");
            return std::nullopt;
        }
        // The result is parsed before the key is compared, so a broken result is reported even in
        // an entry that does not match. Keys are whole numbers and the comparison is exact, so a
        // value of 2.5 finds nothing.
        if (static_cast<double>(*key) == value) {
            return result;
        }
        pos = stop;
        TMacroProcessor::SkipBlanks(line, pos);
    }
    // A bad ending is reported in addition to the missing value, not in place of it.
    if (pos < line.size() && line[pos] != ';') {
        mp.MacroError("Bad table format, use \";\" for comments");
    }
    mp.MacroError("Value not found in \"%?=\" Table");
    return std::nullopt;
}

// The value after the operator; nullopt when there is none. A macro that expands to nothing
// gives the empty value.
std::optional<std::string> AssignmentValue(TMacroProcessor& mp, std::string_view line,
                                           std::size_t& pos) {
    TMacroProcessor::SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == '(') {
        return mp.EvalExpression(line, pos, 255);
    }
    std::string token = TMacroProcessor::ScanToken(line, pos, 0x126);
    // The scan did not take a leading minus, so it is consumed here and the token read again
    // behind it. A minus with nothing after it counts as no value.
    if (token.empty() && pos < line.size() && line[pos] == '-') {
        ++pos;
        token = "-" + TMacroProcessor::ScanToken(line, pos, 0x126);
        if (token == "-") {
            token.clear();
        }
    }
    // Emptiness is tested before the expansion: a missing value gives nullopt, while a macro that
    // expands to nothing still returns an empty string.
    if (token.empty()) {
        return std::nullopt;
    }
    if (token.front() == '%') {
        // Parameters in parentheses behind a macro are not part of the first token, so they are
        // added before the expansion, which needs them together with the name.
        if (pos < line.size() && line[pos] == '(') {
            token += TMacroProcessor::ScanToken(line, pos, smParen);
        }
        mp.ExpandMacros(token);
    }
    return std::string(TrimRightBlanks(token));
}

// Takes pos as a copy, so the caller's position does not move. The end of the line, ";" and "%-"
// all pass.
bool OnlyCommentFollows(std::string_view line, std::size_t pos) {
    TMacroProcessor::SkipBlanks(line, pos);
    return pos >= line.size() || line[pos] == ';' || line.substr(pos, 2) == "%-";
}

} // namespace

void DirectiveAssign(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    // A statement in a loop is mostly of a plain form, read once for the line.
    TMacroProcessor::TPlannedAssignment a;
    // The views in a may point into storage and name, so both strings must live until the symbol
    // is written at the end.
    std::string storage;
    std::string name;
    if (mp.PlannedAssignment(line, pos, a, storage)) {
        pos = a.after;
    } else {
        name = TMacroProcessor::ScanToken(line, pos, smDigits | smLetters | smPercent);
        // The name scan accepts "%", so in "x%=3" it swallows the operator. The last "%" is given
        // back by shortening the name and stepping pos back, after which the operator is read as
        // "%".
        if (!name.empty() && name.back() == '%' && pos < line.size() && line[pos] == '=') {
            name.pop_back();
            --pos;
        }
        mp.ExpandMacros(name);
        if (name.empty()) {
            mp.MacroError("Incorrect expression variable");
            return;
        }
        TMacroProcessor::SkipBlanks(line, pos);
        if (pos >= line.size() || MpIsLetter(line[pos]) || MpIsDigit(line[pos])) {
            mp.MacroError("Incorrect or missing operator");
            return;
        }
        // In "x+=2" the "+" is followed by "=", so it is stored as the operator and pos moves to
        // the "=", which the step after this block passes. A plain "=" skips the block.
        if (line[pos] != '=') {
            if (pos + 1 >= line.size() || line[pos + 1] != '=') {
                mp.MacroError("Incorrect Operator");
                return;
            }
            a.op = line[pos++];
        }
        ++pos;
        std::optional<std::string> read = AssignmentValue(mp, line, pos);
        if (!read) {
            mp.MacroError("Incorrect expression parameter");
            return;
        }
        storage = std::move(*read);
        a.name = name;
        a.value = storage;
        a.onlyComment = OnlyCommentFollows(line, pos);
    }
    const std::string_view value = a.value;
    // The "?" form is exempt because its table follows the value, and LookUpTable checks that text
    // itself.
    if (a.op != '?' && !a.onlyComment) {
        mp.MacroError("Incorrect expression parameter format");
        return;
    }
    TSymbolList& temp = mp.TempSymbols();
    // A plain assignment stores the text as it is and comes before the number parse, so the value
    // need not be numeric.
    if (a.op == '=') {
        mp.SetSymbol(temp, a.name, true, value, a.put);
        return;
    }
    const auto right = MpParseReal(value);
    if (!right) {
        mp.MacroError("Error in expression value, " + Quoted(value) + " is not a real Value");
        return;
    }
    double result = 0;
    if (a.op == '?') {
        const auto found = LookUpTable(mp, line, pos, *right);
        if (!found) {
            return;
        }
        result = *found;
    } else {
        double left = 0;
        // "$" and "." use only the right side, so the symbol they write need not exist yet. Every
        // other operator that gets here needs an existing temporary symbol that holds a number.
        if (a.op != '$' && a.op != '.') {
            // The line's last write put the name where it still is while the table's stamp
            // is the same.
            const TSymbolPut* put = a.put;
            const int i = put != nullptr && put->list == &temp && put->stamp == temp.Stamp()
                              ? put->index
                              : TMacroProcessor::FindSymbolIn(a.name, &temp);
            if (i < 0) {
                mp.MacroError("Expression variable (left-side) not found");
                return;
            }
            const auto current = temp.RealValue(i);
            if (!current) {
                mp.MacroError(
                    "Incorrect value of expression result (left-side) variable, not a number");
                return;
            }
            left = *current;
        }
        // An infinite or NaN result is thrown inside the try, so it gets the same prefix as the
        // other runtime errors. The two logic errors do not derive from std::runtime_error, so the
        // order of the handlers does not matter.
        try {
            result = ApplyOperator(a.op, left, *right);
            if (!std::isfinite(result)) {
                throw std::runtime_error("Floating point overflow");
            }
        } catch (const std::domain_error& ex) {
            mp.MacroError(ex.what());
            return; // the symbol keeps its value
        } catch (const std::invalid_argument& ex) {
            mp.MacroError(ex.what());
            return;
        } catch (const std::runtime_error& ex) {
            mp.MacroError("Error in expression: " + std::string(ex.what()));
            return;
        }
    }
    mp.SetSymbol(temp, a.name, true, RealToMacroText(result), a.put);
}

// Flattened: the table's reads and writes it makes on every pass of a loop (each a few dozen
// instructions) take no calls.
[[gnu::flatten]] bool TMacroProcessor::AssignInPlace(const TLineFacts& facts,
                                                     const std::string& source) {
    // A return of false sends the statement to the full handler, which then does all of the work
    // and the reporting. That is why each test that fails must do so before anything has been
    // written.
    if (facts.definePlan < 0 || facts.length != source.size()) {
        return false;
    }
    const TDefinePlan& plan = m_definePlans[std::size_t(facts.definePlan)];
    const TSymbolPut& put = plan.put;
    TSymbolList& temp = m_tempSymbols;
    // The remembered place counts only while the list and its stamp are those of the last write.
    // The "?" form needs its table, and text after the value needs an error report, so both are
    // left to the handler.
    if (plan.pos != facts.argument || plan.op == 0 || plan.op == '?' || !plan.onlyComment ||
        !put.anyValue || put.list != &temp || put.stamp != temp.Stamp()) {
        return false;
    }
    std::string_view value;
    // A value that is one symbol holding a whole number is that number, read without the
    // symbol's text: its one text has neither blank, "%", tab nor list mark, and is short.
    std::optional<std::int64_t> symbolWhole;
    if (plan.literal) {
        value = plan.valueText;
    } else if (std::int64_t whole = 0; HeldWholeSymbol(plan, whole)) {
        symbolWhole = whole;
    } else if (!HeldWholeValue(plan, value)) {
        return false;
    }
    // Trims the end as AssignmentValue does. When symbolWhole is set, value is still empty and the
    // loop does nothing.
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    if (plan.op == '=') {
        // A loop's value or a symbol's that is a whole number goes with that number, which the
        // statements that compute on the symbol then read without reading its text.
        // A literal's number was read with its plan, from the text the value is.
        if (const auto whole = plan.literal  ? plan.literalWhole
                               : symbolWhole ? symbolWhole
                                             : HeldWhole(plan, value)) {
            return temp.WriteWhole(put.index, plan.name.size(), *whole, put.stamp);
        }
        return temp.WriteValue(put.index, plan.name.size(), value, put.stamp);
    }
    if (put.index < 0 || put.index >= temp.Count()) {
        return false;
    }
    // Both numbers whole and small: the operators that give the same whole number in integers
    // as in reals take no reals and no rounding.
    const auto rightWhole =
        plan.literal  ? plan.literalWhole
        : symbolWhole ? symbolWhole
                      : HeldWholeNumber(m_macroRefs[std::size_t(plan.refFirst)].seen, value);
    if (rightWhole && plan.op != '$' && plan.op != '.') {
        // If the left side is not whole or SmallWholeResult declines, nothing has been written and
        // control falls through to the real computation.
        if (const auto leftWhole = temp.WholeValue(put.index)) {
            if (const auto result = SmallWholeResult(plan.op, *leftWhole, *rightWhole)) {
                return temp.WriteWhole(put.index, plan.name.size(), *result, put.stamp);
            }
        }
    }
    const auto right = plan.literal ? plan.literalReal
                       : symbolWhole
                           ? std::optional<double>(static_cast<double>(*symbolWhole))
                           : HeldReal(m_macroRefs[std::size_t(plan.refFirst)].seen, value);
    if (!right) {
        return false;
    }
    double left = 0;
    if (plan.op != '$' && plan.op != '.') {
        const auto current = temp.RealValue(put.index);
        if (!current) {
            return false;
        }
        left = *current;
    }
    double result = 0;
    // The error is dropped here because the handler computes the same statement again, meets the
    // same failure and reports it.
    try {
        result = ApplyOperator(plan.op, left, *right);
    } catch (const std::exception&) {
        return false; // reported by the handler
    }
    // Whole numbers below 2^53 are written as RealToMacroText writes them; others by it.
    if (!(std::abs(result) < 9007199254740992.0) ||
        result != static_cast<double>(static_cast<std::int64_t>(result))) {
        return false;
    }
    return temp.WriteWhole(put.index, plan.name.size(), static_cast<std::int64_t>(result),
                           put.stamp);
}

namespace {

// Throws instead of reporting, so that each caller can put the name of its own directive in front
// of the message.
std::int64_t IntegerArgument(std::string_view text) {
    const auto v = ParseDecimal(text);
    if (!v) {
        throw std::runtime_error("\"" + std::string(TrimBlanks(text)) +
                                 "\" is not a valid integer value");
    }
    return *v;
}

// A run of commas and blanks counts as one separator, so an argument cannot be left empty: in
// "name,,3" the 3 is read as the next argument.
void SkipSeparators(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && (line[pos] == ',' || line[pos] == ' ' || line[pos] == '\t')) {
        ++pos;
    }
}

} // namespace

void DirectiveSubstring(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    std::string name;
    std::int64_t from = 0;
    std::int64_t count = 0;
    // The three arguments share pos and must be read in this order. A bad number ends the
    // directive before any symbol is looked up.
    try {
        SkipSeparators(line, pos);
        name = std::string(
            TrimBlanks(ExpandedToken(mp, line, pos, smDigits | smLetters | smArgument)));
        SkipSeparators(line, pos);
        from = IntegerArgument(ExpandedToken(mp, line, pos, smDigits | smPercent | smArgument));
        SkipSeparators(line, pos);
        count = IntegerArgument(ExpandedToken(mp, line, pos, smDigits | smPercent | smArgument));
    } catch (const std::runtime_error& ex) {
        mp.MacroError("Error during %substring: " + std::string(ex.what()));
        return;
    }
    const auto [index, found] = mp.FindSymbol(name);
    // Only a symbol in the temporary or the PrgDefines list may be changed; one found elsewhere is
    // reported. Comparing the pointers also turns the search result into a list that can be
    // written.
    TSymbolList* list = found == &mp.TempSymbols() ? &mp.TempSymbols()
                        : found == mp.PrgDefines() ? mp.PrgDefines()
                                                   : nullptr;
    if (index < 0 || list == nullptr) {
        mp.MacroError("Symbol not found or cannot change " + Quoted(name) + " (from %substring)");
        return;
    }
    // The value is copied because Put replaces the entry below, while the error message and the
    // cut still work from the old text.
    const std::string value(list->Value(index));
    const auto cut = SubstringOf(value, from, count);
    if (!cut) {
        mp.MacroError("%substring out of string {" + Quoted(value) + "," + std::to_string(from) +
                      "," + std::to_string(count) + "}");
        return;
    }
    // Sorting is switched off so that Put writes at exactly this index, then set back to what it
    // was. The entry keeps its name and only its value changes.
    const bool sorted = list->Sorted();
    list->SetSorted(false);
    list->Put(index, MakeSymbolEntry(list->Name(index), *cut));
    list->SetSorted(sorted);
}

void DirectiveComputeFraction(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    std::string rest = mp.ExpandRestOfLine(line, pos);
    std::string_view args = TrimLeftBlanks(rest);
    if (args.empty() || args.front() != '(') {
        mp.MacroError("Incorrect parameters");
    } else {
        args.remove_prefix(1);
    }
    // Without a ")" the position is npos and the cut keeps the whole text, so the closing
    // parenthesis may be missing.
    const auto close = args.find(')');
    args = args.substr(0, close);
    std::vector<std::string> parts;
    // Splits at the commas and trims each part: "pwm, 0.75, 100" gives "pwm", "0.75" and "100". At
    // the last part the count is huge, and substr limits it to the end of the text.
    for (std::size_t start = 0;;) {
        const auto comma = args.find(',', start);
        parts.emplace_back(TrimBlanks(args.substr(start, comma - start)));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    try {
        // Pads missing arguments with empty strings and drops extra ones, so that the indexes 1
        // and 2 below are always in range.
        parts.resize(3);
        const auto x = ParseReal(parts[1]);
        if (!x) {
            throw std::runtime_error("Incorrect number format");
        }
        const std::int64_t limit = IntegerArgument(parts[2]);
        if (parts[0].empty()) {
            throw std::runtime_error("Incorrect input values");
        }
        const TFraction f = ComputeFraction(*x, limit);
        // Both symbols are written only after the computation has succeeded, so a failure in it
        // leaves earlier values alone. The name "pwm" yields "pwm_mul" and "pwm_div".
        mp.SetSymbol(mp.TempSymbols(), parts[0] + "_mul", true, std::to_string(f.numerator));
        mp.SetSymbol(mp.TempSymbols(), parts[0] + "_div", true, std::to_string(f.denominator));
    } catch (const std::runtime_error& ex) {
        mp.MacroError("compute_fraction failed: " + std::string(ex.what()));
    }
}

void DirectiveAutoCreateManifestConsts(TMacroProcessor& mp, std::string&, std::size_t) {
    TTemplateRunState& state = mp.RunState();
    // A second use in the same run does nothing, which keeps the list made by the first one from
    // being replaced. This test comes before the run is marked, so a use without effect does not
    // mark it.
    if (state.manifestConsts || !mp.ManifestAllowed()) {
        return;
    }
    mp.NoteUnreplayable(); // the generation's manifest constants
    state.manifestConsts = std::make_unique<TManifestConstList>();
    mp.SetSymbol(mp.TempSymbols(), "AUTO_CREATED_MANIFEST_CONSTS", true, "");
}

} // namespace ds
