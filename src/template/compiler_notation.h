#pragma once
// Numbers and file extensions in the notation of the status record's target compiler. The
// macro processor, the project options and the generation information all write through these,
// so a number or an extension reads the same wherever the compiler's notation is used.

#include <cstdint>
#include <string>

namespace ds {

struct TKS_Sts;

// The target compiler's extension of a file kind (TModuleKind order), without dot. Without a
// compiler description "txt" for text documents and empty for every other kind; empty for a kind
// out of range.
[[nodiscard]] std::string GetCompilerFileExt(const TKS_Sts& sts, int kind);
// Format 1 hexadecimal (decimal when the compiler has no hexadecimal notation), anything else
// decimal. Without a compiler description always decimal.
[[nodiscard]] std::string FormatHighLevelNumber(const TKS_Sts& sts, int format, bool negative,
                                                std::uint64_t magnitude);
// Format 1 hexadecimal with four digits at least, 2 binary, anything else decimal. Without a
// compiler description always decimal.
[[nodiscard]] std::string FormatAsmNumber(const TKS_Sts& sts, int format, bool negative,
                                          std::uint64_t magnitude);

} // namespace ds
