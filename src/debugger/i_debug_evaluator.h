#pragma once
// Evaluating and changing the program's data by C expressions, as the watches, Evaluate/Modify
// and the memory dump's edit ask for it, with the texts of the result codes.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

// Format flags of a printed value.
namespace EvalFlags {
inline constexpr std::uint8_t Decimal = 1;
inline constexpr std::uint8_t Hex = 2;
inline constexpr std::uint8_t HexWithoutPrefix = 4;
inline constexpr std::uint8_t Name = 16;
inline constexpr std::uint8_t MemberNames = 32;
inline constexpr std::uint8_t FourDigits = 64;
inline constexpr std::uint8_t EightDigits = 128;
} // namespace EvalFlags

struct TEvalResult {
    bool Ok = false;
    std::string Text;
    std::uint32_t Address = 0;
    // An index of EvalErrorText; 0 on success.
    int Code = 0;
    // The value is a variable's own, at an address it keeps for the whole run: not held in a
    // register or a stack frame, not reached through a pointer.
    bool OwnAddress = false;
};

// The text of a result code; "Error in evaluating" for a code outside the table.
[[nodiscard]] std::string_view EvalErrorText(int code) noexcept;

class IDebugEvaluator {
public:
    virtual ~IDebugEvaluator();
    [[nodiscard]] virtual TEvalResult EvaluateExpression(std::string_view expression,
                                                         std::uint8_t flags) = 0;
    // Text and address stay empty; Ok and Code tell how the write went.
    [[nodiscard]] virtual TEvalResult ModifyExpression(std::string_view expression,
                                                       std::string_view newValue,
                                                       std::uint8_t flags) = 0;
};

// The bus breakpoints the watches arm, and the library's symbol scope they set around it.
class IBusBreaks {
public:
    virtual ~IBusBreaks();
    virtual void ClearAllBusBreaks() = 0;
    [[nodiscard]] virtual std::uint32_t GetSymbolScope() = 0;
    virtual void SetSymbolScope(std::uint32_t address) = 0;
    // False when the library refused it (it shows its own error).
    virtual bool SetBusBreak(std::uint32_t address, bool onRead, bool onWrite) = 0;
    // A watch's bus breakpoint that cannot be set: the user learns why.
    virtual void ShowBusBreakError(std::string_view text) = 0;
};

} // namespace ds
