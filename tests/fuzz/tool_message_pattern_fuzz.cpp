// A tool's output line matched against a message pattern, both from arbitrary bytes (split at
// the first zero byte): the matcher must answer 0, 3 or 9 without reading outside either text,
// and a match keeps its file and message within their limits.

#include "shell/tool_message_pattern.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = bytes.find('\0');
    const std::string_view pattern = bytes.substr(0, zero);
    const std::string_view line =
        zero == std::string_view::npos ? std::string_view() : bytes.substr(zero + 1);
    TSavedToolPosition saved;
    TToolMessageMatch match;
    const TPatternResult result = MatchMessagePattern(line, pattern, saved, match);
    if (result == TPatternResult::Matched &&
        (match.file.size() > 259 || match.message.size() > 511)) {
        std::abort();
    }
    return 0;
}
