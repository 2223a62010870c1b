// Decodes arbitrary code words at every offset: each answer is two or four bytes long (none
// when the bytes end inside an instruction) and its text fits the instruction record.

#include "avr_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at < size; at += 2) {
        const auto count = static_cast<std::uint32_t>(size - at);
        const ds::TAvrInstruction instruction =
            ds::TAvrDecoder::Decode(data + at, count, static_cast<std::uint32_t>(at));
        const bool fits = instruction.length <= count &&
                          (instruction.length == 2 || instruction.length == 4 ||
                           (instruction.length == 0 && count < 4)) &&
                          instruction.text.size() <= 50;
        if (!fits) {
            std::abort();
        }
    }
    return 0;
}
