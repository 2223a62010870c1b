/*
 * Turns analyzer error bits into their texts and back. A reader that fails throws the bit's
 * message, followed by a detail if there is one, and the catching side recovers the bit by
 * matching the start of that text. Both directions use one table indexed by the bit, so its order
 * must keep to the enum's numbers.
 */
#include "analyzer_error.h"

#include <array>
#include <stdexcept>
#include <string>

namespace ds {

namespace {

// The texts as the front end shows them, kept byte for byte (spelling included).
constexpr std::array<std::string_view, 22> Messages{
    "Onjtect analyzer has been already analyzed",
    "Undefined block",
    "Invalid length of block in file",
    "File not found or cannot open",
    "Object analyzer wasn't initialized",
    "Object file isn't in absolut format",
    "Corrupted line information",
    "Corrupted symbol information",
    "Error during clearing object analyzer",
    "Symbol not found",
    "Unknown error",
    "Memory block not found",
    "Addressing outside allocated memory",
    "Corrupted external information",
    "Corrupted member information",
    "Internal error",
    "Corrupted array information",
    "Program Structure Information",
    "ModuleNo out of range",
    "Symbol is not in actuall visible block",
    "Invalid data in section information",
    "Process canceled",
};

} // namespace

std::string_view AnalyzerMessage(unsigned bit) {
    return bit < Messages.size() ? Messages[bit] : Messages[UnknownError];
}

void ThrowAnalyzerError(unsigned bit, std::string_view detail) {
    std::string text(AnalyzerMessage(bit));
    if (!detail.empty()) {
        text += ": ";
        text += detail;
    }
    throw std::runtime_error(text);
}

// The message must fill the text or be followed by ": ", so a text that merely starts alike does
// not match: "Symbol not found: main" gives 9, "Symbol not foundation" gives UnknownError.
unsigned AnalyzerBitOf(std::string_view text) {
    for (unsigned bit = 0; bit < Messages.size(); ++bit) {
        const std::string_view m = Messages[bit];
        if (text.substr(0, m.size()) == m &&
            (text.size() == m.size() || text.substr(m.size(), 2) == ": ")) {
            return bit;
        }
    }
    return UnknownError;
}

} // namespace ds
