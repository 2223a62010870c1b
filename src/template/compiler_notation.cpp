/*
 * Turns numbers into text and file kinds into extensions, following the compiler description the
 * status record points to. A number arrives as a sign and a 64-bit magnitude; the two formatters
 * choose its digits and set the description's prefix and postfix around them. Without a
 * description they fall back to decimal text.
 */
#include "template/compiler_notation.h"

#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "template/compiler_desc.h"

#include <string_view>

namespace ds {

namespace {

// A notation text of the description; "no" marks a notation the compiler lacks.
std::string_view Notation(const std::string& text) {
    // The view points into the description's own string and must not outlive it.
    return text == "no" ? std::string_view() : std::string_view(text);
}

std::string DecimalText(bool negative, std::uint64_t magnitude) {
    return (negative ? "-" : "") + std::to_string(magnitude);
}

// Each pass puts the lowest bit in front, so 5 gives "101"; the loop body runs once even for 0 and
// gives "0".
std::string BinaryDigits(std::uint64_t bits) {
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + (bits & 1)));
        bits >>= 1;
    } while (bits != 0);
    return text;
}

std::uint64_t TwosComplement(bool negative, std::uint64_t magnitude) {
    return negative ? ~magnitude + 1 : magnitude;
}

// A negative number shows all 64 bits of its two's complement; otherwise the digits grow with
// the magnitude from the given least number.
int HexDigitCount(bool negative, std::uint64_t magnitude, int least) {
    // So 300 (0x12C) takes 4 digits, 70000 takes 8 and -1 takes 16.
    if (negative || magnitude > 0xFFFFFFFFu) {
        return 16;
    }
    if (magnitude > 0xFFFFu) {
        return 8;
    }
    return magnitude > 0xFFu ? 4 : least;
}

std::string Wrapped(const std::string& prefix, const std::string& digits,
                    const std::string& postfix) {
    return std::string(Notation(prefix)) + digits + std::string(Notation(postfix));
}

} // namespace

std::string GetCompilerFileExt(const TKS_Sts& sts, int kind) {
    // Ext() indexes its array without a check, so the range is tested before the cast.
    if (kind < 0 || kind >= static_cast<int>(ModuleKindCount)) {
        return {};
    }
    if (sts.Compiler == nullptr) {
        return kind == static_cast<int>(TModuleKind::TextDoc) ? "txt" : "";
    }
    return sts.Compiler->Ext(static_cast<TModuleKind>(kind));
}

std::string FormatHighLevelNumber(const TKS_Sts& sts, int format, bool negative,
                                  std::uint64_t magnitude) {
    const TCompilerDesc* desc = sts.Compiler;
    // The prefix alone decides whether hexadecimal is possible here; a postfix without a prefix
    // still gives decimal.
    if (format != 1 || desc == nullptr || Notation(desc->HexHighPrefix).empty()) {
        return DecimalText(negative, magnitude);
    }
    const int digits = HexDigitCount(negative, magnitude, desc->FourHexDigitsAtLeast ? 4 : 2);
    return Wrapped(desc->HexHighPrefix, HexDigits(TwosComplement(negative, magnitude), digits),
                   desc->HexHighPostfix);
}

std::string FormatAsmNumber(const TKS_Sts& sts, int format, bool negative,
                            std::uint64_t magnitude) {
    const TCompilerDesc* desc = sts.Compiler;
    if (desc == nullptr || (format != 1 && format != 2)) {
        return DecimalText(negative, magnitude);
    }
    const std::uint64_t bits = TwosComplement(negative, magnitude);
    // Binary has no least width: 5 becomes "101", while -1 becomes 64 ones.
    if (format == 2) {
        return Wrapped(desc->BinAsmPrefix, BinaryDigits(bits), desc->BinAsmPostfix);
    }
    return Wrapped(desc->HexAsmPrefix, HexDigits(bits, HexDigitCount(negative, magnitude, 4)),
                   desc->HexAsmPostfix);
}

} // namespace ds
