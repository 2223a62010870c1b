#pragma once
// The object analyzer's failures: each is one bit of the analyzer error word the front end
// turns into text. The readers throw std::runtime_error whose text starts with the bit's
// message, so the entry layer recovers the bit and getLastError shows the detail.

#include <cstdint>
#include <string_view>

namespace ds {

enum AnalyzerBit : unsigned {
    AlreadyAnalyzed = 0,
    InvalidBlockLength = 2,
    FileNotFound = 3,
    NotInitialized = 4,
    NotAbsolute = 5,
    CorruptedLines = 6,
    CorruptedSymbols = 7,
    SymbolNotFound = 9,
    UnknownError = 10,
    OutsideMemory = 12,
    InternalError = 15,
    ModuleOutOfRange = 18,
    NotVisible = 19,
    Cancelled = 21
};

[[nodiscard]] std::string_view AnalyzerMessage(unsigned bit);

// Throws std::runtime_error with the bit's message and the detail after ": ".
[[noreturn]] void ThrowAnalyzerError(unsigned bit, std::string_view detail);

// The bit whose message starts the text; UnknownError when none does.
[[nodiscard]] unsigned AnalyzerBitOf(std::string_view text);

} // namespace ds
