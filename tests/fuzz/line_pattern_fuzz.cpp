// Feeds arbitrary lines and patterns to the line-pattern matcher and the name checks: the first
// line of the input is the pattern, the rest the text. Nothing may crash or read out of bounds.
#include "foundation/line_pattern.h"
#include "platform/path_resolver.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\n');
    const std::string_view pattern = input.substr(0, cut);
    const std::string_view text =
        cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    for (const bool caseSensitive : {false, true}) {
        ds::TLineCaptures captures;
        captures.first = std::string(text.substr(0, text.size() / 4));
        (void)ds::MatchLinePattern(text, pattern, captures, caseSensitive, !caseSensitive);
    }
    std::string normalized(text);
    ds::NormalizeLinePattern(normalized);
    std::string expanded(pattern);
    ds::ExpandNameTemplate(expanded, "P", text.substr(0, 8), "C");
    (void)ds::FirstIdentifier(text);
    if (ds::IsSafeRelativeName(text) && text.find("..") != std::string_view::npos) {
        for (std::size_t i = 0; i + 2 <= text.size(); ++i) {
            const bool startOk = i == 0 || text[i - 1] == '\\' || text[i - 1] == '/';
            const bool endOk = i + 2 == text.size() || text[i + 2] == '\\' || text[i + 2] == '/';
            if (text.substr(i, 2) == ".." && startOk && endOk) {
                __builtin_trap(); // a ".." segment passed the check
            }
        }
    }
    return 0;
}
