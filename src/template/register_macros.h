#pragma once
// Register-access calls in generated code: their numeric arguments become named manifest
// constants, and in register-initialisation runs successive writes to one register are merged
// into a single entry of bits to clear and bits to set.

#include "template/manifest_consts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// Reads one call argument at pos (moving pos past it) and gives its text before and after
// macro expansion. The macro processor passes its scanner (argument mode with "%" forms).
struct TRegArgument {
    std::string written;
    std::string expanded;
};
using TRegArgumentReader = std::function<TRegArgument(std::string_view line, std::size_t& pos)>;

// The plain reader: everything up to a "," or a ")" at nesting depth 0, nothing expanded.
[[nodiscard]] TRegArgument ReadPlainRegArgument(std::string_view line, std::size_t& pos);

struct TRegisterRewriteContext {
    std::string beanName;
    TManifestConstList* run = nullptr;             // the run's constants (must be set)
    const TManifestConstList* generated = nullptr; // constants of the generation so far
    TRegArgumentReader readArgument = ReadPlainRegArgument;
};

// Rewrites the first register-access call of the line; a line without one stays unchanged.
void RewriteRegisterMacro(std::string& line, const TRegisterRewriteContext& context);

// The register-write include templates of initialisation runs.
struct TRegisterInclude {
    int kind = 0; // 1 register, clear, set; 2 register, value; 3 two registers, value; 4 four
    int width = 0;
};
[[nodiscard]] std::optional<TRegisterInclude> MatchRegisterInclude(std::string_view line);

// Merges one write into the run's entries "R=C&S" (clear bits, set bits as signed decimals).
void MergeRegisterInit(std::vector<std::string>& output, int kind, std::string_view reg,
                       std::int64_t setBits, std::int64_t clearBits);

// Collects an initialisation include with its arguments P1..P5 into the output entries.
// Problems come back as the message to report ("(InitReg:) Error in parameters: ..."); nullopt
// when all went well.
[[nodiscard]] std::optional<std::string> CollectRegisterInit(std::vector<std::string>& output,
                                                             const TRegisterInclude& include,
                                                             const std::vector<std::string>& params,
                                                             bool highByteFirst);

} // namespace ds
