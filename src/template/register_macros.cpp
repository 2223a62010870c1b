/*
 * Handles register writes in two independent ways. RewriteRegisterMacro finds one call in a
 * generated line, reads its arguments through the context's reader and puts constant names,
 * recorded in the run's list, where numbers stood. For initialisation runs, MatchRegisterInclude
 * gives the kind and width of an include, and CollectRegisterInit turns its arguments into bits to
 * set and to clear, which MergeRegisterInit folds into the register's entry. Nothing is kept here
 * between calls: results gather in the lists that the caller passes.
 */
#include "template/register_macros.h"

#include "foundation/ascii.h"
#include "foundation/line_pattern.h"
#include "foundation/text_utils.h"
#include "template/macro_text.h"
#include "template/text_lines.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace ds {

namespace {

struct TCall {
    std::string_view name; // with "("
    // Decides the suffix of the constant, whether an argument stands between register and value,
    // and which bits are recorded; -1 marks the closing row.
    int kind;
    // In bits; with 0 the constant is recorded without set or clear bits.
    int width;
};

// Each name ends in "(", so "setReg(" cannot match the start of "setReg16(" and the order of the
// rows does not matter.
constexpr std::array<TCall, 33> Calls = {{
    {"setRegBit(", 1, 0},
    {"clrRegBit(", 2, 0},
    {"setRegBitVal(", 3, 0},
    {"setReg(", 0, 16},
    {"setReg16(", 0, 16},
    {"setReg8(", 0, 8},
    {"setReg32(", 0, 32},
    {"set2Reg16(", 0, 0},
    {"set2Reg8(", 0, 0},
    {"set4Reg8(", 0, 0},
    {"setRegBits(", 4, 0},
    {"setReg8Bits(", 4, 8},
    {"setReg16Bits(", 4, 16},
    {"setReg32Bits(", 4, 32},
    {"clrRegBits(", 5, 0},
    {"clrReg8Bits(", 5, 8},
    {"clrReg16Bits(", 5, 16},
    {"clrReg32Bits(", 5, 32},
    {"setRegBitGroup(", 6, 0},
    {"setReg8BitGroupVal(", 6, 0},
    {"setReg16BitGroupVal(", 6, 0},
    {"setReg32BitGroupVal(", 6, 0},
    {"setRegMask(", 7, 0},
    {"clrSetReg8Bits(", 7, 0},
    {"clrSetReg16Bits(", 7, 0},
    {"clrSetReg32Bits(", 7, 0},
    {"invertReg8Bits(", 8, 0},
    {"invertReg16Bits(", 8, 0},
    {"invertReg32Bits(", 8, 0},
    {"testReg8Bits(", 9, 0},
    {"testReg16Bits(", 9, 0},
    {"testReg32Bits(", 9, 0},
    {"", -1, 0},
}};

// Tried in this order, not by place in the line: with a "clrReg8Bits(" call before a "setReg8("
// call, the second one is taken. The search heeds letter case, so "clrSetReg" is not taken for
// "setReg".
constexpr std::array<std::string_view, 7> MacroFamilies = {
    "setReg", "clrReg", "testReg", "invertReg", "clrSetReg", "set2Reg", "set4Reg"};

// Gives the offset of the call's name and its table row. Only the first occurrence of a family is
// tested: in "setRegX(1); setReg8(R,5)" the hit at "setRegX" fits no row, so there is no result.
std::optional<std::pair<std::size_t, TCall>> FindCall(std::string_view line) {
    for (const std::string_view family : MacroFamilies) {
        const auto at = line.find(family);
        if (at == std::string_view::npos) {
            continue;
        }
        for (const TCall& call : Calls) {
            if (!call.name.empty() && call.name.substr(0, family.size()) == family &&
                line.substr(at, call.name.size()) == call.name) {
                return std::make_pair(at, call);
            }
        }
        return std::nullopt; // only the first family found is looked at
    }
    return std::nullopt;
}

std::int64_t RegisterMask(int width) {
    // Shifting a 64-bit number by 64 is undefined, so that width is answered without a shift.
    // Width 8 gives 0xFF and width 0 gives 0.
    return width >= 64 ? -1 : static_cast<std::int64_t>((std::uint64_t(1) << width) - 1);
}

// This is the suffix for the value argument. The mask of kind 7 gets MaskAnd separately in
// RewriteRegisterMacro.
TConstSuffix SuffixOfKind(int kind) {
    switch (kind) {
    case 1:
    case 2:
    case 3:
        return TConstSuffix::Bit;
    case 4:
    case 7:
        return TConstSuffix::MaskOr;
    case 5:
    case 9:
        return TConstSuffix::MaskAnd;
    case 6:
        return TConstSuffix::Extra;
    case 8:
        return TConstSuffix::MaskXor;
    default:
        return TConstSuffix::None;
    }
}

// For these kinds the argument after the register is kept apart from the value; for the others it
// is the value itself.
bool HasSecondArgument(int kind) {
    return kind == 1 || kind == 2 || kind == 3 || kind == 6 || kind == 7;
}

} // namespace

// Leaves pos on the delimiter, so that the caller can test for a comma, or at the end of the line
// when none comes. A ")" that closes an inner "(" belongs to the text: "BASE(1))" gives "BASE(1)".
TRegArgument ReadPlainRegArgument(std::string_view line, std::size_t& pos) {
    const std::size_t start = pos;
    int depth = 0;
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == ',' || (c == ')' && depth == 0)) {
            break;
        }
        depth += c == '(' ? 1 : (c == ')' ? -1 : 0);
    }
    const std::string text(line.substr(start, pos - start));
    return {text, text};
}

// Works on offsets into the line: the arguments are read first, then their whole text is replaced
// in one step at the end. Register and value go back in expanded form.
void RewriteRegisterMacro(std::string& line, const TRegisterRewriteContext& ctx) {
    const auto found = FindCall(line);
    if (!found) {
        return;
    }
    auto [at, call] = *found;
    std::optional<std::int64_t> fixedValue;
    if (call.kind == 1 || call.kind == 2) {
        // Setting and clearing a bit become one call with an explicit value: "setRegBit(R,3)"
        // turns into "setRegBitVal(R,3,...)" with the constant for 1 as its last argument.
        fixedValue = call.kind == 1 ? 1 : 0;
        line.replace(at, call.name.size(), "setRegBitVal(");
        // The argument offsets below are counted from the length of this name, so it must follow
        // the text just put into the line.
        call.name = "setRegBitVal(";
    }
    std::size_t pos = at + call.name.size();
    const std::string reg(TrimLeftBlanks(ctx.readArgument(line, pos).expanded));
    std::optional<TRegArgument> second;
    std::optional<std::string> value;
    if (SkipChar(line, pos, ',')) {
        if (HasSecondArgument(call.kind)) {
            SkipBlanks(line, pos);
            second = ctx.readArgument(line, pos);
            if (SkipChar(line, pos, ',')) {
                SkipBlanks(line, pos);
                value = ctx.readArgument(line, pos).expanded;
            }
        } else {
            SkipBlanks(line, pos);
            value = ctx.readArgument(line, pos).expanded;
        }
    }
    const std::string extra = second ? std::string(TrimBlanks(second->expanded)) : std::string();
    // The second argument goes back as it was written, macros included; its expanded form serves
    // only to name the constant or to be parsed as a mask.
    std::string secondText = second ? second->written : std::string();
    if (call.kind == 7 && second) {
        // Read as template numbers are: leading blanks only, so "5 " stays as written.
        if (const auto mask = MpParseInt(second->expanded)) {
            // The mask's constant is recorded with width and bits 0; only the value's constant can
            // carry set and clear bits.
            secondText = NameManifestConstant(*ctx.run, ctx.generated, ctx.beanName,
                                              TConstSuffix::MaskAnd, {}, {reg, 0, 0, 0}, *mask);
        }
    }
    // The implied 1 or 0 is used only when the call has no value of its own.
    if (!value && fixedValue) {
        value = std::to_string(*fixedValue);
    }
    if (value) {
        // A value that is not a number, such as a symbol, stays in the call as its expanded text
        // and gets no constant.
        if (const auto number = MpParseInt(*value)) {
            TConstRegInfo info{reg, call.width, 0, 0};
            if (call.width != 0) {
                // Writing a whole register decides all its bits: value 5 at width 8 sets 5 and
                // clears 250. Kinds 4 and 5 touch only the bits they name, so the other half stays
                // 0.
                if (call.kind == 0) {
                    info.setBits = *number;
                    info.clearBits = ~*number & RegisterMask(call.width);
                } else if (call.kind == 4) {
                    info.setBits = *number;
                } else if (call.kind == 5) {
                    info.clearBits = *number;
                }
            }
            *value = NameManifestConstant(*ctx.run, ctx.generated, ctx.beanName,
                                          SuffixOfKind(call.kind), extra, info, *number);
        }
    }
    std::string args = reg;
    if (second) {
        args += "," + secondText;
    }
    if (value) {
        args += "," + *value;
    }
    // The offset pos still marks the end of the last argument read, so the closing parenthesis and
    // whatever follows it are kept.
    const std::size_t argStart = at + call.name.size();
    line.replace(argStart, pos - argStart, args);
}

std::optional<TRegisterInclude> MatchRegisterInclude(std::string_view line) {
    struct TPattern {
        std::string_view pattern;
        // These numbers select the branch in CollectRegisterInit and must agree with its switch.
        int kind;
        int width;
    };
    static constexpr std::array<TPattern, 21> Patterns = {{
        {" %include Common\\SetRegBits8.prg ( #S#, #S#, #S#)", 1, 8},
        {" %include Common\\SetRegBits8_Rst.prg ( #S#, #S#, #S#)", 1, 8},
        {" %include Common\\InitReg8.prg ( #S#, #S#, #S#)", 1, 8},
        {" %include Common\\SetRegBits16.prg( #S#, #S#, #S#)", 1, 16},
        {" %include Common\\SetRegBits16_Rst.prg( #S#, #S#, #S#)", 1, 16},
        {" %include Common\\InitReg16.prg ( #S#, #S#, #S#)", 1, 16},
        {" %include Common\\SetRegBits32.prg( #S#, #S#, #S#)", 1, 32},
        {" %include Common\\SetRegBits32_Rst.prg( #S#, #S#, #S#)", 1, 32},
        {" %include Common\\InitReg32.prg ( #S#, #S#, #S#)", 1, 32},
        {" %include Common\\SetReg8.prg ( #S#, #S#)", 2, 8},
        {" %include Common\\SetReg8_Rst.prg ( #S#, #S#)", 2, 8},
        {" %include Common\\SetReg16.prg ( #S#, #S#)", 2, 16},
        {" %include Common\\SetReg16_Rst.prg ( #S#, #S#)", 2, 16},
        {" %include Common\\SetReg32.prg ( #S#, #S#)", 2, 32},
        {" %include Common\\SetReg32_Rst.prg ( #S#, #S#)", 2, 32},
        {" %include Common\\Set2Reg16.prg ( #S#, #S#)", 3, 16},
        {" %include Common\\Set2Reg16_Rst.prg ( #S#, #S#)", 3, 16},
        {" %include Common\\Set2Reg8.prg ( #S#, #S#)", 3, 8},
        {" %include Common\\Set2Reg8_Rst.prg ( #S#, #S#)", 3, 8},
        {" %include Common\\Set4Reg8.prg ( #S#, #S#)", 4, 8},
        {" %include Common\\Set4Reg8_Rst.prg ( #S#, #S#)", 4, 8},
    }};
    // The arguments are matched as any text (the shared matcher's path token would run over the
    // commas between them), and ")" follows the last one directly so that it ends that text.
    TLineCaptures captures;
    // Only kind and width leave this function; the captured texts are dropped, since
    // CollectRegisterInit gets the arguments as a parameter of its own.
    for (const TPattern& p : Patterns) {
        if (MatchLinePattern(line, p.pattern, captures)) {
            return TRegisterInclude{p.kind, p.width};
        }
    }
    return std::nullopt;
}

// An entry without "=" is taken whole, because find then gives npos and substr runs to the end.
static std::string EntryName(std::string_view entry) {
    return std::string(entry.substr(0, entry.find('=')));
}

// Takes the set bits before the clear bits, while the entry's text holds them the other way round.
// An existing entry keeps its place and the spelling of its name.
void MergeRegisterInit(std::vector<std::string>& output, int kind, std::string_view reg,
                       std::int64_t s, std::int64_t c) {
    const auto it = std::find_if(output.begin(), output.end(),
                                 [&](const std::string& e) { return SameText(EntryName(e), reg); });
    if (it == output.end()) {
        output.push_back(std::string(reg) + "=" + std::to_string(c) + "&" + std::to_string(s));
        return;
    }
    const std::string_view values = std::string_view(*it).substr(it->find('=') + 1);
    const auto amp = values.find('&');
    // A half that is missing or cannot be parsed counts as 0.
    const std::int64_t c0 = ParseInt64(values.substr(0, amp)).value_or(0);
    const std::int64_t s0 =
        amp == std::string_view::npos ? 0 : ParseInt64(values.substr(amp + 1)).value_or(0);
    // Kinds other than 1 replace the stored bits outright, since they write a value to the whole
    // register.
    std::int64_t newClear = c;
    std::int64_t newSet = s;
    if (kind == 1) {
        if ((s & c) != 0) {
            return; // a write that both clears and sets a bit tells nothing to merge
        }
        // The later write wins bit by bit. With "R=15&160" stored, clearing 32 and setting 1 gives
        // clear (32|15)&~1 = 46 and set 1|(160&~32) = 129, so "R=46&129".
        newClear = (c | c0) & ~s;
        newSet = s | (s0 & ~c);
    }
    *it = EntryName(*it) + "=" + std::to_string(newClear) + "&" + std::to_string(newSet);
}

// The exception ends the collecting of the current include; CollectRegisterInit catches it and
// turns its text into the message.
static std::int64_t Number(const std::string& text) {
    const auto v = ParseInt64(text);
    if (!v) {
        throw std::runtime_error("\"" + text + "\" is not a valid integer value");
    }
    return *v;
}

// Problems inside the switch come back as a message, but an include that lacks a required argument
// is passed over silently.
std::optional<std::string> CollectRegisterInit(std::vector<std::string>& output,
                                               const TRegisterInclude& inc,
                                               const std::vector<std::string>& rawParams,
                                               bool highByteFirst) {
    std::vector<std::string> p;
    for (const std::string& raw : rawParams) {
        p.emplace_back(TrimBlanks(raw));
    }
    // Pads the list to five texts, so that p[4] can be read when fewer arguments were given.
    p.resize(std::max<std::size_t>(p.size(), 5));
    const std::int64_t mask = RegisterMask(inc.width);
    const auto given = [&](std::size_t i) { return !p[i].empty(); };
    if (!given(0) || !given(1) || ((inc.kind == 1 || inc.kind == 3) && !given(2))) {
        return std::nullopt;
    }
    // Numbers are parsed before the first merge of each branch, so a bad number leaves the output
    // entries as they were.
    try {
        switch (inc.kind) {
        case 1:
            // The include names the clear bits first and the set bits second, hence the swapped
            // indexes.
            MergeRegisterInit(output, 1, p[0], Number(p[2]), Number(p[1]));
            break;
        case 2: {
            const std::int64_t v = Number(p[1]);
            MergeRegisterInit(output, 2, p[0], v, ~v & mask);
            break;
        }
        case 3: {
            if (inc.width != 8 && inc.width != 16) {
                throw std::runtime_error("Unsupported width");
            }
            const std::int64_t v = Number(p[2]);
            // With width 8 and value 0x1234, high is 0x12 and low is 0x34; highByteFirst gives
            // 0x12 to the first register, otherwise it gets 0x34.
            const std::int64_t high = (v >> inc.width) & mask;
            const std::int64_t low = v & mask;
            const std::string& first = p[0];
            const std::string& second = p[1];
            MergeRegisterInit(output, 3, first, highByteFirst ? high : low,
                              ~(highByteFirst ? high : low) & mask);
            MergeRegisterInit(output, 3, second, highByteFirst ? low : high,
                              ~(highByteFirst ? low : high) & mask);
            break;
        }
        case 4: {
            const std::int64_t v = Number(p[4]);
            for (int i = 0; i < 4; ++i) {
                // For 0x11223344 the first register gets 0x11 when highByteFirst is set (shift 24)
                // and 0x44 otherwise (shift 0).
                const int shift = highByteFirst ? 24 - 8 * i : 8 * i;
                const std::int64_t part = (v >> shift) & 0xFF;
                MergeRegisterInit(output, 4, p[static_cast<std::size_t>(i)], part, ~part & 0xFF);
            }
            break;
        }
        default:
            throw std::runtime_error("Unsupported SetReg operation type");
        }
    } catch (const std::runtime_error& ex) {
        return "(InitReg:) Error in parameters: " + std::string(ex.what());
    }
    return std::nullopt;
}

} // namespace ds
