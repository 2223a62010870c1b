/*
 * Turns a debugger expression such as "p->next" or "table[2]" into a typed place on the target,
 * then prints the value there or writes a new one. Evaluating and modifying share Resolve, which
 * walks the lexer's tokens and keeps the current record, type, address and pending prefix
 * operators in a TResolved. Printing then recurses through the type from Print, while
 * WriteNewValue parses the new text according to the type. A value held in registers is found by
 * register name and by the byte offset in its record's address field; other values are found by
 * the resolved address, through the memory cache. Symbol, unit and register queries go to
 * m_symbols, and TLibrarySymbols answers such queries from the debugger library.
 */
#include "debugger/debug_evaluator.h"

#include "debugger/debugger_library.h"
#include "debugger/target_memory_cache.h"

#include "foundation/number_conv.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace ds {
namespace {

using K = TTokenKind;

// Bit in the status word of GetSymbolInfo that ResolveIdentifier reports as an unknown name; a
// nonzero word without it is reported as code 8 instead.
constexpr std::uint32_t SymbolNotFoundBit = 512;
// PrintArray compares this with the whole text built so far, after an item has been added, so the
// text can end up longer than the limit by the last item.
constexpr std::size_t ListTextLimit = 255;
constexpr std::uint32_t PointerTextLimit = 128;
// Number of Print calls that may be nested at once, the outermost included. One more makes Print
// return false, which passes up through all levels and fails the evaluation.
constexpr int MaxTypeDepth = 32;

// Accepts null and answers false, so callers can pass type->element or an unresolved type without
// testing it first.
bool IsClass(const ksdbgType* type, std::uint8_t typeClass) {
    return type != nullptr && type->typeClass == typeClass;
}

bool IsChar(const ksdbgType* type) {
    return IsClass(type, KSDBG_TYPE_BASIC) && type->basicType == 1;
}

bool IsNear(const ksdbgType* type) {
    return type != nullptr && type->pointerKind == KSDBG_NEAR_POINTER;
}

bool InRegisters(const ksdbgSymbol& record) {
    return record.storageClass == KSDBG_CLASS_REGISTER;
}

// The bytes a value of the type takes: a pointer 2 (near) or 4, others their size.
std::uint32_t ValueSize(const ksdbgType* type) {
    // A missing type has size 0, which ReadRegisterRun and WriteRegisterRun take as the whole
    // 32-bit value when the offset is 0.
    if (type == nullptr) {
        return 0;
    }
    if (type->typeClass == KSDBG_TYPE_POINTER) {
        return IsNear(type) ? 2 : 4;
    }
    return type->size;
}

// Whether count bytes from offset lie inside the 32 bits a register run's value has.
bool FitsRun(std::uint32_t offset, std::uint32_t count) {
    // The offset is tested before the subtraction, so 4 - offset cannot wrap below zero. Offset 2
    // with count 2 fits; offset 3 with count 2 does not.
    return count > 0 && offset < 4 && count <= 4 - offset;
}

// A part of a register-held record (a member, an element) lies in the same run of registers, at
// its byte offset there, which the record's address field holds.
void PlaceInRun(ksdbgSymbol& part, const ksdbgSymbol& whole, std::uint32_t offset) {
    part.storageClass = KSDBG_CLASS_REGISTER;
    std::memcpy(part.registerName, whole.registerName, sizeof part.registerName);
    // Offsets add up through nested types: a structure at byte 1 of the run with a member at its
    // own byte 1 puts that member at byte 2.
    part.address = whole.address + offset;
}

// Cuts the raw bits to the width of the basic type and extends them by its signedness. 0xFFFE
// becomes -2 for type 3 and 65534 for type 4. The result has 64 bits so that the unsigned 32-bit
// type 8 keeps its upper half positive.
std::int64_t Widen(std::uint32_t value, std::uint16_t basicType) {
    switch (basicType) {
    case 1:
        return static_cast<std::int8_t>(value & 0xFF);
    case 2:
        return value & 0xFF;
    case 3:
    case 5:
        return static_cast<std::int16_t>(value & 0xFFFF);
    case 4:
    case 6:
        return value & 0xFFFF;
    case 8:
        return value;
    default:
        return static_cast<std::int32_t>(value);
    }
}

// The digit-count and prefix flags matter in hexadecimal only; decimal output ignores them. With
// Hex and FourDigits, 16 becomes "0x0010". If both digit flags are set, eight digits win, and a
// number that is already longer than the width is not shortened.
std::string IntText(std::int64_t value, std::uint8_t flags) {
    if ((flags & EvalFlags::Hex) == 0) {
        return std::to_string(value);
    }
    // Hexadecimal shows the low 32 bits, so a negative value appears in two's complement, without
    // a minus sign.
    const auto bits = static_cast<std::uint32_t>(value);
    std::string digits = HexAtLeast(bits, 1);
    const std::size_t width = (flags & EvalFlags::EightDigits) != 0  ? 8
                              : (flags & EvalFlags::FourDigits) != 0 ? 4
                                                                     : 0;
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return ((flags & EvalFlags::HexWithoutPrefix) != 0 ? "" : "0x") + digits;
}

// The general floating-point format, "." as the decimal point.
template <class TFloat> std::string FloatText(TFloat value) {
    std::array<char, 64> buffer{};
    // Without a precision argument, to_chars writes the shortest digits that read back as the same
    // value, so a float 0.1 prints as "0.1". It adds no terminating zero, which is why the length
    // comes from result.ptr.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general);
    return std::string(buffer.data(), result.ptr);
}

std::string Prefix(const ksdbgSymbol& record, std::uint8_t flags) {
    return (flags & EvalFlags::Name) != 0 ? std::string(record.name) + ":" : std::string();
}

// Flags of the members of a structure or union: item names become their own names.
std::uint8_t MemberFlags(std::uint8_t flags) {
    // MemberNames is turned into Name for one level down and then dropped. A structure printed
    // with MemberNames gives "(a:1,b:(2,3))": its own members are named, those of the nested
    // structure are not.
    const bool names = (flags & EvalFlags::MemberNames) != 0;
    return static_cast<std::uint8_t>((flags & ~(EvalFlags::MemberNames | EvalFlags::Name)) |
                                     (names ? EvalFlags::Name : 0));
}

// Multiplies the extents of all dimensions, each given as an inclusive low and high bound: 0..1 by
// 0..2 gives 6. An extent whose high bound is below its low bound counts as 0, and an array
// without bounds counts as one element.
std::uint32_t ElementCount(const ksdbgType& type) {
    std::uint64_t count = 1;
    for (std::uint8_t d = 0; d < type.dimensions && type.bounds != nullptr; ++d) {
        const std::int64_t extent =
            static_cast<std::int64_t>(type.bounds[2 * d + 1]) - type.bounds[2 * d] + 1;
        count *= static_cast<std::uint64_t>(std::max<std::int64_t>(extent, 0));
        // Capping after each step keeps the next product within 64 bits, since an extent of two
        // 32-bit bounds is at most 2^32.
        count = std::min<std::uint64_t>(count, 0xFFFFFFFF);
    }
    return static_cast<std::uint32_t>(count);
}

// A sign and a number from the lexer's current token on; false when there is none.
bool ReadSignedNumber(TLex& lex, std::int64_t& value) {
    bool negative = false;
    if (lex.Token().Kind == K::tokPlus || lex.Token().Kind == K::tokMinus) {
        negative = lex.Token().Kind == K::tokMinus;
        lex.NextToken();
    }
    if (lex.Token().Kind != K::tokNumber) {
        return false;
    }
    // The lexer stays on the number's token. A caller that allows nothing after the number has to
    // step on and test for the end itself. On failure value is left untouched.
    value = negative ? -static_cast<std::int64_t>(lex.Token().Value) : lex.Token().Value;
    return true;
}

} // namespace

IDebugSymbols::~IDebugSymbols() = default;

// Without a library this answers like an unknown name, so ResolveIdentifier needs no separate case
// for it.
std::uint32_t TLibrarySymbols::GetSymbolInfo(std::string_view name, ksdbgSymbol& info,
                                             std::string_view module) {
    const TDebuggerLibrary* library = m_library();
    if (library == nullptr) {
        return SymbolNotFoundBit;
    }
    // The library takes zero-terminated strings and a string_view need not end in a zero, hence
    // the copies. They must live until the call returns.
    const std::string n(name);
    const std::string m(module);
    return library->Entry().getSymbolInfo(n.c_str(), &info, m.c_str());
}

bool TLibrarySymbols::FindUnitName(std::string_view name) {
    const TDebuggerLibrary* library = m_library();
    const ksdbgUnit* unit = nullptr;
    const std::string n(name);
    // A nonzero return alone is not enough: the unit pointer must have been filled in as well.
    return library != nullptr && library->Entry().findUnitName(n.c_str(), &unit) != 0 &&
           unit != nullptr;
}

std::optional<std::uint32_t> TLibrarySymbols::NearToFarAddr(std::uint32_t address) {
    const TDebuggerLibrary* library = m_library();
    std::uint32_t full = 0;
    if (library == nullptr || library->Entry().nearToFarAddr(address, &full) == 0) {
        return std::nullopt;
    }
    return full;
}

const ksdbgType* TLibrarySymbols::SearchUserTypeNo(std::uint16_t basicType) {
    const TDebuggerLibrary* library = m_library();
    return library != nullptr ? library->Entry().searchUserTypeNo(basicType) : nullptr;
}

std::optional<std::uint32_t> TLibrarySymbols::RegisterValue(std::string_view name) {
    const TDebuggerLibrary* library = m_library();
    return library != nullptr ? library->GetRegisterValue(name) : std::nullopt;
}

bool TLibrarySymbols::SetRegisters(std::string_view text) {
    const TDebuggerLibrary* library = m_library();
    const std::string t(text);
    // This entry reports success with 0, unlike findUnitName and nearToFarAddr above, where 0
    // means failure.
    return library != nullptr && library->Entry().setRegisters(t.c_str()) == 0;
}

// Resolves the expression, then prints into a local string that reaches the result only when the
// whole print succeeds, so half-built text is dropped. A failure to resolve gives Resolve's own
// code, or 5 if it set none; a failure or exception while printing gives 6.
TEvalResult TDebugEvaluator::EvaluateExpression(std::string_view expression, std::uint8_t flags) {
    // Resolving runs with the cache switched off. The print methods switch it on for the stretch
    // they are about to read, and both exits below switch it off again so that this does not carry
    // over to later reads.
    m_cache.DisableMemoryCache();
    TEvalResult result;
    TResolved r;
    if (!Resolve(expression, r)) {
        result.Code = r.Code != 0 ? r.Code : 5;
        m_cache.DisableMemoryCache();
        return result;
    }
    std::string text;
    bool printed = false;
    try {
        printed = Print(r.Record, r.Type, flags, r.Address, text);
    } catch (const std::exception&) {
        printed = false;
    }
    m_cache.DisableMemoryCache();
    if (!printed) {
        result.Code = 6;
        return result;
    }
    result.Ok = true;
    result.Text = std::move(text);
    result.Address = r.Address;
    result.OwnAddress = r.OwnAddress;
    return result;
}

// Resolves the place as evaluation does, then leaves parsing and writing to WriteNewValue, whose
// return code decides Ok: 0 means written. An exception on the way becomes code 5.
TEvalResult TDebugEvaluator::ModifyExpression(std::string_view expression,
                                              std::string_view newValue, std::uint8_t flags) {
    TEvalResult result;
    TResolved r;
    if (!Resolve(expression, r)) {
        result.Code = r.Code != 0 ? r.Code : 5;
        return result;
    }
    try {
        result.Code = WriteNewValue(r, newValue, flags);
    } catch (const std::exception&) {
        result.Code = 5;
    }
    result.Ok = result.Code == 0;
    return result;
}

// Codes set while resolving include 1 for an unknown name, 2 for an index out of bounds, 4 for
// dereferencing something that is no pointer, 8 for a symbol without a usable address, 9 for a dot
// after something without members and 15 for an unknown unit. Codes 3 and 7 mark expressions that
// are badly formed.
void TDebugEvaluator::Fail(TResolved& r, int code) {
    r.Code = code;
    r.Failed = true;
}

// Reads the tokens once from left to right. Postfix operators act on r at once; '*' and '(' wait
// on the Pending stack until a closing parenthesis or the end. So "*a[1]" indexes first and
// dereferences last, while "(*p).x" dereferences at ")" and then selects x. Returns false with
// r.Failed set when anything goes wrong.
bool TDebugEvaluator::Resolve(std::string_view expression, TResolved& r) {
    try {
        m_lex.SetText(expression);
        m_lex.NextToken();
        if (m_lex.Token().Kind == K::tokEnd) {
            Fail(r, 3);
            return false;
        }
        // A memory access is a whole expression by itself: ParseMemoryAccess checks that nothing
        // follows, so the loop below is skipped.
        if (m_lex.Token().Kind == K::tokMemory) {
            ParseMemoryAccess(r);
            return !r.Failed;
        }
        while (m_lex.Token().Kind != K::tokEnd && !r.Failed) {
            switch (m_lex.Token().Kind) {
            case K::tokIdent:
                ResolveIdentifier(r);
                break;
            case K::tokLParen:
                r.Pending += '(';
                break;
            case K::tokStar:
                r.Pending += '*';
                break;
            case K::tokRParen:
                if (r.Pending.empty()) {
                    Fail(r, 3);
                    break;
                }
                // Stars above the innermost '(' belong to this group and are applied now; then the
                // '(' itself is popped. For "*(p).x" the outer star lies below the '(' and stays
                // pending until after ".x".
                ApplyDerefs(r);
                if (!r.Pending.empty()) {
                    r.Pending.pop_back();
                }
                break;
            case K::tokDot: {
                m_lex.NextToken();
                const bool ident = m_lex.Token().Kind == K::tokIdent;
                if (ident &&
                    (IsClass(r.Type, KSDBG_TYPE_STRUCT) || IsClass(r.Type, KSDBG_TYPE_UNION))) {
                    SelectMember(r, m_lex.Token().Text);
                } else if (r.Type != nullptr) {
                    // Code 9 means a name follows the dot but the value on its left is no
                    // structure or union; 7 means no name follows. Without any type on the left
                    // the code is 5.
                    Fail(r, ident ? 9 : 7);
                } else {
                    Fail(r, 5);
                }
                break;
            }
            case K::tokLBracket:
                ResolveIndexes(r);
                break;
            case K::tokArrow: {
                m_lex.NextToken();
                const ksdbgType* target =
                    IsClass(r.Type, KSDBG_TYPE_POINTER) ? r.Type->element : nullptr;
                // An arrow needs a member name on its right and a pointer to a structure or union
                // on its left. This is checked before the pointer is read, so a wrong expression
                // causes no read of the target here.
                if (m_lex.Token().Kind != K::tokIdent ||
                    !(IsClass(target, KSDBG_TYPE_STRUCT) || IsClass(target, KSDBG_TYPE_UNION))) {
                    Fail(r, r.Type != nullptr ? 3 : 5);
                    break;
                }
                r.Pending += '*';
                ApplyDerefs(r);
                if (!r.Failed) {
                    SelectMember(r, m_lex.Token().Text);
                }
                break;
            }
            case K::tokBackslash:
                // A unit name is allowed once and before the symbol, since it only narrows the
                // symbol lookup in ResolveIdentifier.
                if (r.HaveSymbol || !r.Module.empty()) {
                    Fail(r, 7);
                    break;
                }
                m_lex.NextToken();
                if (m_lex.Token().Kind != K::tokIdent) {
                    Fail(r, 7);
                    break;
                }
                if (!m_symbols.FindUnitName(m_lex.Token().Text)) {
                    Fail(r, 15);
                    break;
                }
                r.Module = m_lex.Token().Text;
                // The dot after the unit is consumed here as a separator, so it never reaches the
                // member case above. The step at the end of the loop then moves on to the symbol's
                // name.
                m_lex.NextToken();
                if (m_lex.Token().Kind != K::tokDot) {
                    Fail(r, 7);
                }
                break;
            default:
                Fail(r, 7);
                break;
            }
            // A case that succeeds leaves the lexer on the last token it used, and this shared
            // step moves past it. A new case must keep to that, or a token is skipped or handled
            // twice.
            if (!r.Failed) {
                m_lex.NextToken();
            }
        }
        if (r.Failed) {
            return false;
        }
        // Stars outside any parentheses are applied last. What still remains on the stack
        // afterwards includes a '(' that was never closed.
        ApplyDerefs(r);
        if (!r.Failed && !r.Pending.empty()) {
            Fail(r, 7);
        }
    } catch (const std::exception&) {
        Fail(r, 5);
    }
    return !r.Failed;
}

// Looks the name up, within r.Module if a unit was given, and makes it the starting point of the
// expression. A second symbol in the same expression is an error, because there is no binary
// operator to join two.
void TDebugEvaluator::ResolveIdentifier(TResolved& r) {
    if (r.HaveSymbol) {
        Fail(r, 7);
        return;
    }
    ksdbgSymbol info{};
    const std::uint32_t word = m_symbols.GetSymbolInfo(m_lex.Token().Text, info, r.Module);
    const bool accepted = info.kind == KSDBG_SYM_VARIABLE || info.kind == 2 || info.kind == 3 ||
                          info.kind == KSDBG_SYM_MEMBER || info.kind == KSDBG_SYM_PARAMETER;
    if (word != 0 || !accepted) {
        // A symbol that was found but is of a kind that cannot be evaluated is reported like an
        // unknown name, with code 1.
        Fail(r, (word & SymbolNotFoundBit) != 0 || !accepted ? 1 : 8);
        return;
    }
    r.Record = info;
    if (InRegisters(r.Record)) {
        r.Record.address = 0; // its offset in its run of registers
    }
    r.Type = info.type;
    r.HaveSymbol = true;
    // Marks an address as the symbol's own for storage classes strictly between register and
    // stack. ApplyDerefs clears the mark when the path goes through a pointer.
    r.OwnAddress =
        info.storageClass > KSDBG_CLASS_REGISTER && info.storageClass < KSDBG_CLASS_STACK;
    // For a register symbol this is the register's content, not a place in memory. It shows that
    // the register can be read; later reads and writes go by the record instead.
    const std::optional<std::uint32_t> address = GetSymbolAddress(r.Record);
    if (!address) {
        Fail(r, 8);
        return;
    }
    r.Address = *address;
}

// Expects one bracket pair with a plain number per dimension, as in "a[1][2]". Entered on the
// first '[' and left on the last ']'. Indexing fewer dimensions than the array has is an error, so
// the resulting type is the element type.
void TDebugEvaluator::ResolveIndexes(TResolved& r) {
    if (!IsClass(r.Type, KSDBG_TYPE_ARRAY) || r.Type->bounds == nullptr) {
        Fail(r, 3);
        return;
    }
    const ksdbgType& array = *r.Type;
    std::uint64_t offset = 0;
    for (std::uint8_t d = 0; d < array.dimensions; ++d) {
        if (d > 0) {
            m_lex.NextToken();
            if (m_lex.Token().Kind != K::tokLBracket) {
                Fail(r, 3);
                return;
            }
        }
        m_lex.NextToken();
        if (m_lex.Token().Kind != K::tokNumber) {
            Fail(r, 3);
            return;
        }
        const std::int64_t index = m_lex.Token().Value;
        m_lex.NextToken();
        if (m_lex.Token().Kind != K::tokRBracket) {
            Fail(r, 3);
            return;
        }
        const std::int32_t low = array.bounds[2 * d];
        const std::int32_t high = array.bounds[2 * d + 1];
        if (index < low || index > high) {
            Fail(r, 2);
            return;
        }
        // Elements lie with the last index running fastest, so an index is scaled by the extents
        // of the dimensions after it. With bounds 0..2 and 0..3 and 2-byte elements, [1][2] gives
        // 1*4*2 + 2*1*2 = 12 bytes.
        std::uint64_t later = 1;
        for (std::uint8_t e = d + 1; e < array.dimensions; ++e) {
            later *= static_cast<std::uint64_t>(static_cast<std::int64_t>(array.bounds[2 * e + 1]) -
                                                array.bounds[2 * e] + 1);
        }
        offset += static_cast<std::uint64_t>(index - low) * later * array.elementSize;
    }
    // The memory address and the offset within the registers are advanced together; which of them
    // counts depends on where the record is held.
    r.Address = static_cast<std::uint32_t>(r.Address + offset);
    if (InRegisters(r.Record)) {
        r.Record.address = static_cast<std::uint32_t>(r.Record.address + offset);
    }
    r.Type = array.element;
}

// Builds a record for a bare address, with no symbol lookup. The letter in the memory token picks
// the type: C gives basic type 1, L type 8, W type 6, anything else type 2.
void TDebugEvaluator::ParseMemoryAccess(TResolved& r) {
    const auto letter = static_cast<char>(m_lex.Token().Value & 0xFF);
    m_lex.NextToken();
    if (m_lex.Token().Kind != K::tokNumber) {
        Fail(r, 7);
        return;
    }
    const auto address = static_cast<std::uint32_t>(m_lex.Token().Value);
    r.Record = ksdbgSymbol{};
    CopyBounded(r.Record.name, sizeof r.Record.name, "Byte address");
    r.Record.address = address;
    r.Record.kind = KSDBG_SYM_VARIABLE;
    r.Record.storageClass = 4;
    r.Address = address;
    r.HaveSymbol = true;
    r.OwnAddress = true;
    const std::uint16_t basic = letter == 'C' ? 1 : letter == 'L' ? 8 : letter == 'W' ? 6 : 2;
    if (const ksdbgType* type = m_symbols.SearchUserTypeNo(basic)) {
        r.MemoryType = *type;
    } else {
        r.MemoryType = ksdbgType{};
        r.MemoryType.basicType = basic;
        r.MemoryType.typeClass = KSDBG_TYPE_BASIC;
    }
    // The size is set from the letter even when the library supplied the type, because reads and
    // writes choose their width by it.
    r.MemoryType.size = letter == 'L' ? 4 : letter == 'W' ? 2 : 1;
    // The type now points into r itself, so r has to stay in place, neither copied nor moved,
    // while Type or Record.type is used.
    r.Type = &r.MemoryType;
    r.Record.type = r.Type;
    m_lex.NextToken();
    if (m_lex.Token().Kind != K::tokEnd) {
        Fail(r, 7);
    }
}

// Applies the run of stars on top of the Pending stack and stops at a '(' or when the stack is
// empty. Each round reads the pointer at the current place, moves the address to its target and
// the type to what it points at. Does nothing when no star is on top.
void TDebugEvaluator::ApplyDerefs(TResolved& r) {
    if (r.Pending.empty() || r.Pending.back() != '*') {
        return;
    }
    if (!r.HaveSymbol) {
        Fail(r, 3);
        return;
    }
    while (!r.Pending.empty() && r.Pending.back() == '*') {
        r.Pending.pop_back();
        if (!IsClass(r.Type, KSDBG_TYPE_POINTER)) {
            Fail(r, 4);
            return;
        }
        bool ok = true;
        bool isNull = false;
        const std::uint32_t target = ReadPointerTarget(r.Record, r.Type, r.Address, ok, &isNull);
        if (!ok) {
            // No code is set for a failed read, so callers that find code 0 report 5.
            r.Failed = true;
            return;
        }
        // Remembered for the rest of the expression: one null pointer anywhere on the path makes
        // WriteNewValue refuse to write, even if later steps move the address away from zero.
        r.ThroughNull = r.ThroughNull || isNull;
        r.Address = target;
        r.OwnAddress = false;
        r.Type = r.Type->element;
        // What a pointer points at lives in memory, wherever the pointer itself was held.
        if (r.Record.storageClass == KSDBG_CLASS_REGISTER) {
            r.Record.storageClass = KSDBG_CLASS_GLOBAL;
        }
    }
}

// Replaces the record, type and address in r by those of the named member. The type must already
// be known to be a structure or union, since its member list is read without a null test. The
// count in the loop ends the search in a list that loops back on itself. An unknown member gives
// code 1.
void TDebugEvaluator::SelectMember(TResolved& r, std::string_view name) {
    const bool structure = IsClass(r.Type, KSDBG_TYPE_STRUCT);
    int guard = 0;
    for (const ksdbgSymbol* member = r.Type->members; member != nullptr && guard < 65536;
         member = member->next, ++guard) {
        if (name == member->name) {
            // In a structure a member's address field holds its byte offset; the members of a
            // union all start at the union's own address.
            const std::uint32_t offset =
                structure && r.Record.bitField != KSDBG_BIT_FIELD ? member->address : 0;
            r.Address += offset;
            // The copy is needed because the next line overwrites the record, and with it the
            // register name and offset that PlaceInRun takes over.
            const ksdbgSymbol whole = r.Record;
            r.Record = *member;
            // A member lives where its structure does: in memory, or in the structure's
            // registers.
            if (InRegisters(whole)) {
                PlaceInRun(r.Record, whole, offset);
            }
            r.Type = member->type;
            return;
        }
    }
    Fail(r, 1);
}

// Gives the place of a symbol by its storage class: the register's content, a frame-relative
// address, or the address field as it stands. Returns nothing if a register cannot be read, the
// frame address cannot be converted or the owning function is missing.
std::optional<std::uint32_t> TDebugEvaluator::GetSymbolAddress(const ksdbgSymbol& record) {
    switch (record.storageClass) {
    case KSDBG_CLASS_REGISTER:
        return m_symbols.RegisterValue(record.registerName);
    case KSDBG_CLASS_STACK: {
        if (record.owner == nullptr) {
            return std::nullopt;
        }
        const std::optional<std::uint32_t> frame =
            m_symbols.RegisterValue(record.owner->frameRegister);
        if (!frame) {
            return std::nullopt;
        }
        const std::optional<std::uint32_t> full = m_symbols.NearToFarAddr(*frame);
        if (!full) {
            return std::nullopt;
        }
        // The low 16 bits are a signed distance from the frame: with the frame at 0x1000, 0xFFFC
        // means -4 and gives 0x0FFC. A negative distance that would lead below address 0 gives 0
        // instead of wrapping round.
        const auto offset = static_cast<std::int16_t>(record.address & 0xFFFF);
        if (offset < 0 && static_cast<std::uint32_t>(-offset) > *full) {
            return 0;
        }
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(*full) + offset);
    }
    default:
        return record.address;
    }
}

// Reads the raw bits of a value from registers or memory, without sign extension or bit field
// handling, which ReadBasic adds. On failure ok becomes false and the result has no meaning, so
// callers must test ok before they use it.
std::uint32_t TDebugEvaluator::ReadSymbolValue(const ksdbgSymbol& record, const ksdbgType* type,
                                               std::uint32_t address, bool& ok) {
    if (InRegisters(record)) {
        const std::optional<std::uint32_t> value = ReadRegisterRun(record, ValueSize(type));
        ok = ok && value.has_value();
        return value.value_or(0);
    }
    // This class counts as a successful read of 0; the classes above it fail.
    if (record.storageClass == KSDBG_CLASS_NO_VALUE) {
        return 0;
    }
    if (record.storageClass > KSDBG_CLASS_NO_VALUE || type == nullptr) {
        ok = false;
        return 0;
    }
    if (type->typeClass == KSDBG_TYPE_POINTER) {
        // A near pointer takes two bytes and comes back unconverted; ReadPointerTarget does the
        // conversion. A far one takes four bytes in memory, of which the low 24 bits are kept.
        return IsNear(type) ? m_cache.ReadTargetWord(address, ok)
                            : m_cache.ReadTargetLong(address, ok) & 0xFFFFFF;
    }
    switch (type->size) {
    case 1:
        return m_cache.ReadTargetByte(address, ok);
    case 2:
        return m_cache.ReadTargetWord(address, ok);
    case 3:
        return m_cache.ReadTargetWord24(address, ok);
    case 4:
        return m_cache.ReadTargetLong(address, ok);
    // Other sizes give 0 and leave ok alone. The 8-byte floating-point types therefore do not come
    // through here when printed from memory; PrintBasic reads them itself in two halves.
    default:
        return 0;
    }
}

bool TDebugEvaluator::WriteSymbolValue(const ksdbgSymbol& record, const ksdbgType* type,
                                       std::uint32_t address, std::uint32_t value) {
    if (InRegisters(record)) {
        return WriteRegisterRun(record, ValueSize(type), value);
    }
    // Unlike in reading, the class without a value is refused here too, as there is no place to
    // store anything.
    if (record.storageClass >= KSDBG_CLASS_NO_VALUE || type == nullptr) {
        return false;
    }
    if (type->typeClass == KSDBG_TYPE_POINTER) {
        return IsNear(type) ? m_cache.WriteTargetWord(address, value)
                            : m_cache.WriteTargetLong(address, value);
    }
    switch (type->size) {
    // A type of size 0 has nothing to store and counts as written.
    case 0:
        return true;
    case 1:
        return m_cache.WriteTargetByte(address, value);
    case 2:
        return m_cache.WriteTargetWord(address, value);
    case 3:
        return m_cache.WriteTargetWord24(address, value);
    case 4:
        return m_cache.WriteTargetLong(address, value);
    default:
        return false;
    }
}

// Takes count bytes at the record's offset out of the register run, with byte 0 as the lowest.
// From 0x11223344, offset 1 and count 2 give 0x2233. A count of 0, or of 4 and more, at offset 0
// returns the whole value; other parts must lie within the 32 bits.
std::optional<std::uint32_t> TDebugEvaluator::ReadRegisterRun(const ksdbgSymbol& record,
                                                              std::uint32_t count) {
    const std::optional<std::uint32_t> value = m_symbols.RegisterValue(record.registerName);
    if (!value) {
        return std::nullopt;
    }
    const std::uint32_t offset = record.address;
    if (offset == 0 && (count == 0 || count >= 4)) {
        return value;
    }
    if (!FitsRun(offset, count)) {
        return std::nullopt;
    }
    return (*value >> (8 * offset)) &
           static_cast<std::uint32_t>(LowBitsMask(8 * static_cast<int>(count)));
}

// Sets count bytes at the record's offset by sending the complete run back as decimal text. With
// the old value 0x11223344, writing 0xAB at offset 1 with count 1 sends 0x1122AB44, as
// "name=287484740;". When the whole run is replaced, the old value is not read.
bool TDebugEvaluator::WriteRegisterRun(const ksdbgSymbol& record, std::uint32_t count,
                                       std::uint32_t value) {
    const std::uint32_t offset = record.address;
    std::uint32_t whole = value;
    if (offset != 0 || (count != 0 && count < 4)) {
        // A part of the run: the other registers of the run keep their values.
        const std::optional<std::uint32_t> old = m_symbols.RegisterValue(record.registerName);
        if (!FitsRun(offset, count) || !old) {
            return false;
        }
        const std::uint32_t mask =
            static_cast<std::uint32_t>(LowBitsMask(8 * static_cast<int>(count))) << (8 * offset);
        whole = (*old & ~mask) | ((value << (8 * offset)) & mask);
    }
    return m_symbols.SetRegisters(std::string(record.registerName) + "=" + std::to_string(whole) +
                                  ";");
}

// Reads a pointer and gives the full address it points at, converting a near one with
// NearToFarAddr. Use ReadSymbolValue instead where the stored bits themselves are wanted, as
// PrintPointer does for its number.
std::uint32_t TDebugEvaluator::ReadPointerTarget(const ksdbgSymbol& record, const ksdbgType* type,
                                                 std::uint32_t address, bool& ok, bool* isNull) {
    const std::uint32_t value = ReadSymbolValue(record, type, address, ok);
    // Null is judged by the stored value before conversion, so the answer does not depend on what
    // address the conversion makes of 0.
    if (isNull != nullptr) {
        *isNull = ok && value == 0;
    }
    if (!ok || !IsNear(type)) {
        return value;
    }
    const std::optional<std::uint32_t> full = m_symbols.NearToFarAddr(value);
    ok = full.has_value();
    return full.value_or(0);
}

// Reads a number of a basic type, with a bit field cut out of its unit and signed types extended.
// The type must not be null, and the result counts only if ok is still true.
std::int64_t TDebugEvaluator::ReadBasic(const ksdbgSymbol& record, const ksdbgType* type,
                                        std::uint32_t address, bool& ok) {
    std::uint32_t raw = ReadSymbolValue(record, type, address, ok);
    if (record.bitField == KSDBG_BIT_FIELD) {
        const auto mask =
            static_cast<std::uint32_t>(LowBitsMask(static_cast<int>(record.bitWidth)));
        // With the unit 0x50, offset 4 and width 3 this gives 101b. For a signed type the top bit
        // is set, so the bits above the field are filled and the result is -3; for an unsigned
        // type it stays 5.
        raw = (raw >> (record.bitOffset & 31)) & mask;
        // A signed field's top bit is its sign: -3 in four bits is 1101b, not 13.
        const bool isSigned = type->basicType == 1 || type->basicType == 3 ||
                              type->basicType == 5 || type->basicType == 7;
        if (isSigned && record.bitWidth > 0 && (raw & ~(mask >> 1)) != 0) {
            raw |= ~mask;
        }
    }
    return Widen(raw, type->basicType);
}

// A bit field shares its unit with other fields, so the unit is read, changed within the field's
// mask and written back. Writing 2 into three bits at offset 4 of 0xFF gives 0xAF. A value too
// wide for the field loses its upper bits.
bool TDebugEvaluator::WriteBasic(const ksdbgSymbol& record, const ksdbgType* type,
                                 std::uint32_t address, std::uint32_t value) {
    if (record.bitField != KSDBG_BIT_FIELD) {
        return WriteSymbolValue(record, type, address, value);
    }
    bool ok = true;
    const std::uint32_t unit = ReadSymbolValue(record, type, address, ok);
    if (!ok) {
        return false;
    }
    const auto mask = static_cast<std::uint32_t>(LowBitsMask(static_cast<int>(record.bitWidth)));
    const std::uint32_t shift = record.bitOffset & 31;
    return WriteSymbolValue(record, type, address,
                            (unit & ~(mask << shift)) | ((value & mask) << shift));
}

// Entry for printing any value, called again for array items and members. It appends to text and
// may leave a partial piece there when it returns false, so a caller must drop the text on
// failure.
bool TDebugEvaluator::Print(const ksdbgSymbol& record, const ksdbgType* type, std::uint8_t flags,
                            std::uint32_t address, std::string& text) {
    // Types nest within each other only so deep; a record naming itself must not recurse on.
    if (m_depth >= MaxTypeDepth) {
        return false;
    }
    ++m_depth;
    const bool printed = PrintRecord(record, type, flags, address, text);
    --m_depth;
    return printed;
}

bool TDebugEvaluator::PrintRecord(const ksdbgSymbol& record, const ksdbgType* type,
                                  std::uint8_t flags, std::uint32_t address, std::string& text) {
    switch (record.kind) {
    case KSDBG_SYM_VARIABLE:
    case KSDBG_SYM_MEMBER:
    case KSDBG_SYM_PARAMETER:
        break;
    // These two kinds carry their value in the address field itself, so it prints as a signed
    // number without reading the target. If there is no type, that is the whole output.
    case 2:
    case 3:
        text += IntText(static_cast<std::int32_t>(record.address), flags);
        if (type == nullptr) {
            return true;
        }
        break;
    default:
        return false;
    }
    if (type == nullptr) {
        return false;
    }
    switch (type->typeClass) {
    case KSDBG_TYPE_ARRAY:
        return PrintArray(record, type, flags, address, text);
    case KSDBG_TYPE_POINTER:
        return PrintPointer(record, type, flags, address, text);
    case KSDBG_TYPE_STRUCT:
    case KSDBG_TYPE_UNION:
        return PrintMembers(record, type, flags, address, text);
    case KSDBG_TYPE_ENUM: {
        text += Prefix(record, flags);
        bool ok = true;
        const auto value = static_cast<std::int32_t>(ReadSymbolValue(record, type, address, ok));
        if (!ok) {
            return false;
        }
        int guard = 0;
        for (const ksdbgSymbol* e = type->members; e != nullptr && guard < 65536;
             e = e->next, ++guard) {
            // An enumerator keeps its value in its address field. If several share a value, the
            // first in the list is printed; a value without a name prints as a number.
            if (static_cast<std::int32_t>(e->address) == value) {
                text += e->name;
                return true;
            }
        }
        text += IntText(value, flags);
        return true;
    }
    case KSDBG_TYPE_BASIC:
        return PrintBasic(record, type, flags, address, text);
    case KSDBG_TYPE_FUNCTION:
        // A function type prints through its element type, and only if that is a pointer.
        return IsClass(type->element, KSDBG_TYPE_POINTER) &&
               PrintPointer(record, type->element, flags, address, text);
    default:
        return false;
    }
}

// Prints up to count characters in quotes and stops early at a zero. They come from the registers
// when run is given, otherwise from memory at address. The counter behind printed is increased,
// not set, so the caller has to start it at 0; it leaves out the terminating zero.
bool TDebugEvaluator::PrintCharacters(const ksdbgSymbol* run, std::uint32_t address,
                                      std::uint32_t count, std::string& text,
                                      std::uint32_t* printed) {
    text += '"';
    for (std::uint32_t i = 0; i < count; ++i) {
        bool ok = true;
        std::uint32_t c = 0;
        if (run != nullptr) {
            ksdbgSymbol byte = *run;
            // ReadRegisterRun refuses a byte past the fourth, so a longer character array in
            // registers prints only if a zero comes before that.
            byte.address += i;
            const std::optional<std::uint32_t> value = ReadRegisterRun(byte, 1);
            ok = value.has_value();
            c = value.value_or(0);
        } else {
            c = m_cache.ReadTargetByte(address + i, ok);
        }
        if (!ok) {
            return false;
        }
        if (c == 0) {
            break;
        }
        if (printed != nullptr) {
            ++*printed;
        }
        if (c < 32 || c > 127) {
            text += "\\x" + ByteToHex(static_cast<std::uint8_t>(c));
        } else {
            text += static_cast<char>(c);
        }
    }
    text += '"';
    return true;
}

// Prints a character array as a quoted string unless Hex is set, and other arrays as a list in
// parentheses. Several dimensions come out as one flat list, in the order in which the elements
// lie in memory.
bool TDebugEvaluator::PrintArray(const ksdbgSymbol& record, const ksdbgType* type,
                                 std::uint8_t flags, std::uint32_t address, std::string& text) {
    text += Prefix(record, flags);
    const std::uint32_t count = ElementCount(*type);
    const ksdbgType* element = type->element;
    const ksdbgSymbol* run = InRegisters(record) ? &record : nullptr;
    if (IsChar(element) && (flags & EvalFlags::Hex) == 0) {
        const std::uint32_t shown = std::min<std::uint32_t>(count, 255);
        m_cache.EnableMemoryCache(shown);
        return PrintCharacters(run, address, shown, text);
    }
    m_cache.EnableMemoryCache(count);
    // The items share one record made from the array's. The kind becomes a variable so that
    // PrintBasic shows characters as characters even when the array is a member of a structure.
    // MemberNames stays in the flags, so structures in the list can still name their members.
    ksdbgSymbol item = record;
    item.name[0] = '\0';
    item.kind = KSDBG_SYM_VARIABLE;
    item.bitField = 0;
    const auto itemFlags = static_cast<std::uint8_t>(flags & ~EvalFlags::Name);
    text += '(';
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += ',';
        }
        if (run != nullptr) {
            PlaceInRun(item, record, i * type->elementSize);
        }
        if (!Print(item, element, itemFlags, address + i * type->elementSize, text)) {
            return false;
        }
        // A list that passes the limit ends here after a complete item. That counts as success,
        // and the closing parenthesis is left out to show the cut.
        if (text.size() > ListTextLimit) {
            return true;
        }
    }
    text += ')';
    return true;
}

// A pointer to characters prints the string it points at; any other pointer prints its stored
// value, near ones unconverted. The digit flags added at the end pad to four or eight digits,
// which shows only in hexadecimal.
bool TDebugEvaluator::PrintPointer(const ksdbgSymbol& record, const ksdbgType* type,
                                   std::uint8_t flags, std::uint32_t address, std::string& text) {
    bool ok = true;
    const std::uint32_t value = ReadSymbolValue(record, type, address, ok);
    if (!ok) {
        return false;
    }
    text += Prefix(record, flags);
    if (IsChar(type->element)) {
        m_cache.EnableMemoryCache(PointerTextLimit);
        const std::uint32_t target = ReadPointerTarget(record, type, address, ok);
        std::uint32_t printed = 0;
        if (!ok || !PrintCharacters(nullptr, target, PointerTextLimit, text, &printed)) {
            return false;
        }
        // Exactly 128 characters may be the whole string or its beginning, so one more byte is
        // read: a zero there means the string was complete, anything else adds the dots.
        if (printed == PointerTextLimit) {
            const std::uint32_t next = m_cache.ReadTargetByte(target + PointerTextLimit, ok);
            if (!ok) {
                return false;
            }
            if (next != 0) {
                text += "...";
            }
        }
        return true;
    }
    text +=
        IntText(value, static_cast<std::uint8_t>(flags | (IsNear(type) ? EvalFlags::FourDigits
                                                                       : EvalFlags::EightDigits)));
    return true;
}

// Prints the members in parentheses by calling Print for each, one depth level further down. The
// first member that fails makes the whole structure fail.
bool TDebugEvaluator::PrintMembers(const ksdbgSymbol& record, const ksdbgType* type,
                                   std::uint8_t flags, std::uint32_t address, std::string& text) {
    const bool structure = type->typeClass == KSDBG_TYPE_STRUCT;
    text += (flags & EvalFlags::Name) != 0 ? std::string(record.name) + ":(" : "(";
    const bool inRegisters = InRegisters(record);
    if (inRegisters && !FitsRun(record.address, type->size)) {
        return false; // more than a run of registers holds
    }
    if (!inRegisters) {
        // The result of the priming read is ignored on purpose; whether the values can be read is
        // decided by the members' own reads.
        m_cache.EnableMemoryCache(type->size);
        // Members print last first: one read from the start fills the cache for all of them.
        bool primed = true;
        (void)m_cache.ReadTargetByte(address, primed);
    }
    std::vector<const ksdbgSymbol*> members;
    for (const ksdbgSymbol* m = type->members; m != nullptr && members.size() < 65536;
         m = m->next) {
        members.push_back(m);
    }
    // A structure's members print in the reverse of their list order, a union's in list order. The
    // list is collected first because it can be followed in one direction only, and its length is
    // limited in case it loops.
    if (structure) {
        std::reverse(members.begin(), members.end());
    }
    const std::uint8_t memberFlags = MemberFlags(flags);
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        ksdbgSymbol member = *members[i];
        // A bit field's offset counts within the unit at its member's own address.
        const std::uint32_t offset = structure ? members[i]->address : 0;
        if (inRegisters) {
            PlaceInRun(member, record, offset);
        }
        const std::uint32_t at = address + offset;
        if (!Print(member, member.type, memberFlags, at, text)) {
            return false;
        }
    }
    text += ')';
    return true;
}

// Prints a value by its basic type number: 1 as a character, 2 to 8 as integers, 10 to 12 as
// floating point. Some cases append text before testing the read, which does no harm because the
// caller drops the text when this returns false.
bool TDebugEvaluator::PrintBasic(const ksdbgSymbol& record, const ksdbgType* type,
                                 std::uint8_t flags, std::uint32_t address, std::string& text) {
    if (record.name[0] != '\0') {
        text += Prefix(record, flags);
    }
    bool ok = true;
    switch (type->basicType) {
    case 1: {
        // A character member of a structure prints as a signed number and any other character in
        // quotes. WriteNewValue makes the same distinction, so the two have to change together.
        if (record.kind == KSDBG_SYM_MEMBER) {
            const std::int64_t value = ReadBasic(record, type, address, ok);
            text += IntText(value, flags);
            return ok;
        }
        const std::uint32_t c = InRegisters(record) ? ReadSymbolValue(record, type, address, ok)
                                                    : m_cache.ReadTargetByte(address, ok);
        if (!ok) {
            return false;
        }
        if (c < 32 || c > 127 || (flags & EvalFlags::Hex) != 0) {
            text += "'\\x" + HexAtLeast(c, 1) + "'";
        } else {
            text += std::string{'\'', static_cast<char>(c), '\''};
        }
        return true;
    }
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
        const std::int64_t value = ReadBasic(record, type, address, ok);
        text += IntText(value, flags);
        return ok;
    }
    case 10: {
        const std::uint32_t bits = InRegisters(record) ? ReadSymbolValue(record, type, address, ok)
                                                       : m_cache.ReadTargetLong(address, ok);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        text += FloatText(value);
        return ok;
    }
    case 11:
    case 12: {
        if (InRegisters(record)) {
            return false; // the 32 bits of a register run hold no 8-byte number
        }
        // The low half lies at the lower address, so the two reads are joined as low | high << 32
        // and their bits then taken as a double.
        const std::uint64_t low = m_cache.ReadTargetLong(address, ok);
        const std::uint64_t high = m_cache.ReadTargetLong(address + 4, ok);
        const std::uint64_t bits = low | (high << 32);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        text += FloatText(value);
        return ok;
    }
    case 13:
        text += "void";
        return true;
    default:
        // An unknown basic type still counts as printed, so one such member does not spoil the
        // output of the structure around it.
        text += "unknown";
        return true;
    }
}

// Parses the text by the type of the resolved place and writes it. Returns 0 when written, 10 when
// the target could not be read or written, 11 for a type that takes no new value, 12 for text that
// does not suit the type, 13 for a string that is too long and 5 for an unreadable floating-point
// number.
int TDebugEvaluator::WriteNewValue(TResolved& r, std::string_view text, std::uint8_t flags) {
    const ksdbgType* type = r.Type;
    if (type == nullptr) {
        return 11;
    }
    // Data address 0 is the register file: a null pointer points at nothing to write.
    if (r.ThroughNull) {
        return 10;
    }
    TLex lex;
    lex.SetText(text);
    lex.NextToken();
    // For a character pointer the new string goes to the memory it points at; the pointer itself
    // keeps its value. A null pointer is refused.
    if (IsClass(type, KSDBG_TYPE_POINTER) && IsChar(type->element)) {
        if (lex.Token().Kind != K::tokString) {
            return 12;
        }
        bool ok = true;
        bool isNull = false;
        const std::uint32_t target = ReadPointerTarget(r.Record, type, r.Address, ok, &isNull);
        if (!ok || isNull) {
            return 10;
        }
        std::string bytes = lex.Token().Text;
        bytes += '\0';
        return m_cache.WriteTargetMemoryChecked(target,
                                                reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                static_cast<std::uint32_t>(bytes.size()))
                   ? 0
                   : 10;
    }
    if (IsClass(type, KSDBG_TYPE_ARRAY) && IsChar(type->element)) {
        if (type->dimensions != 1 || type->bounds == nullptr) {
            return 11;
        }
        const std::int64_t n = static_cast<std::int64_t>(type->bounds[1]) - type->bounds[0];
        const std::string& chars = lex.Token().Text;
        // With bounds 0..9, n is 9: nine characters and the zero fill the ten places. A shorter
        // string leaves the rest of the array as it was.
        if (static_cast<std::int64_t>(chars.size()) > n) {
            return 13;
        }
        if (lex.Token().Kind != K::tokString) {
            return 12;
        }
        std::string bytes = chars;
        // The array holds n + 1 characters, so a string of up to n keeps its terminating zero.
        bytes += '\0';
        if (InRegisters(r.Record)) {
            std::uint32_t value = 0;
            // Going from the last byte to the first leaves the first character in the lowest byte,
            // where ReadRegisterRun finds offset 0. "ab" with its zero becomes 0x006261, written
            // with count 3.
            for (std::size_t i = bytes.size(); i > 0; --i) {
                value = (value << 8) | static_cast<std::uint8_t>(bytes[i - 1]);
            }
            const auto count = static_cast<std::uint32_t>(bytes.size());
            return count <= 4 && WriteRegisterRun(r.Record, count, value) ? 0 : 10;
        }
        return m_cache.WriteTargetMemoryChecked(r.Address,
                                                reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                static_cast<std::uint32_t>(bytes.size()))
                   ? 0
                   : 10;
    }
    // A function type is written as its element type, in step with how PrintRecord shows it.
    if (IsClass(type, KSDBG_TYPE_FUNCTION)) {
        type = type->element;
    }
    if (IsClass(type, KSDBG_TYPE_POINTER)) {
        std::int64_t value = 0;
        if (!ReadSignedNumber(lex, value)) {
            return 12;
        }
        return WriteSymbolValue(r.Record, type, r.Address, static_cast<std::uint32_t>(value)) ? 0
                                                                                              : 10;
    }
    if (!IsClass(type, KSDBG_TYPE_BASIC)) {
        return 11;
    }
    const std::uint16_t basic = type->basicType;
    // A character outside a structure takes a character literal or a number, and nothing may
    // follow it.
    if (basic == 1 && r.Record.kind != KSDBG_SYM_MEMBER) {
        std::int64_t value = 0;
        if (lex.Token().Kind == K::tokChar) {
            value = lex.Token().Value & 0xFF;
        } else if (!ReadSignedNumber(lex, value)) {
            return 12;
        }
        lex.NextToken();
        if (lex.Token().Kind != K::tokEnd) {
            return 12;
        }
        return WriteSymbolValue(r.Record, type, r.Address, static_cast<std::uint32_t>(value)) ? 0
                                                                                              : 10;
    }
    if (basic == 1) {
        std::int64_t value = 0;
        // With Hex the text must consist of hex digits alone, without "0x" or a sign. Otherwise it
        // must be a decimal number from start to end: from_chars accepts a leading minus, but no
        // plus and no leading space.
        if ((flags & EvalFlags::Hex) != 0) {
            if (text.empty() || std::any_of(text.begin(), text.end(),
                                            [](char c) { return HexDigitValue(c) < 0; })) {
                return 12;
            }
            value = HexToInt64(text);
        } else {
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec != std::errc() || ptr != text.data() + text.size()) {
                return 12;
            }
        }
        if (value > 255) {
            return 12;
        }
        return WriteBasic(r.Record, type, r.Address, static_cast<std::uint32_t>(value)) ? 0 : 10;
    }
    if (basic >= 2 && basic <= 8) {
        std::int64_t value = 0;
        if (!ReadSignedNumber(lex, value)) {
            return 12;
        }
        // A byte-wide value cannot take more than a byte holds; a bit field keeps its width.
        if (type->size == 1 && r.Record.bitField != KSDBG_BIT_FIELD && value > 255) {
            return 12;
        }
        return WriteBasic(r.Record, type, r.Address, static_cast<std::uint32_t>(value)) ? 0 : 10;
    }
    if (basic >= 10 && basic <= 12) {
        // The data files' float form: a sign may lead, and "inf" or "nan" is no number.
        const std::optional<TExtended> read = TryStrToFloat(TrimText(text));
        if (!read) {
            return 5;
        }
        const double value = static_cast<double>(*read);
        if (basic == 10) {
            // The text is read in a wider format and narrowed to a float, then copied bit for bit,
            // because both the cache and the registers take integers.
            const auto single = static_cast<float>(value);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &single, sizeof bits);
            if (InRegisters(r.Record)) {
                return WriteRegisterRun(r.Record, 4, bits) ? 0 : 10;
            }
            return m_cache.WriteTargetLong(r.Address, bits) ? 0 : 10;
        }
        if (InRegisters(r.Record)) {
            return 10; // the 32 bits of a register run hold no 8-byte number
        }
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // The low half goes first, matching the order in which PrintBasic reads it. The high half
        // is written only if the low one succeeded, and either failure gives 10.
        return m_cache.WriteTargetLong(r.Address, static_cast<std::uint32_t>(bits)) &&
                       m_cache.WriteTargetLong(r.Address + 4,
                                               static_cast<std::uint32_t>(bits >> 32))
                   ? 0
                   : 10;
    }
    return 11;
}

} // namespace ds
