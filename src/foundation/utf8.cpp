/*
 * Strictly decodes one UTF-8 sequence: the lead byte fixes the length and the second byte's range,
 * and codePoint is written only on success.
 */
#include "foundation/utf8.h"

namespace ds {

std::size_t Utf8SequenceAt(std::string_view text, std::size_t at,
                           std::uint32_t& codePoint) noexcept {
    if (at >= text.size()) {
        return 0;
    }
    const unsigned lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    std::uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        // After E0, a second byte below A0 would be overlong; after ED, one above 9F would give a
        // surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The subtraction cannot wrap, as at is below the size here.
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned next = static_cast<unsigned char>(text[at + i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return 0;
        }
        // For C3 A9, value goes from 3 to 3 * 64 + 41 = 233.
        value = (value << 6) | (next & 0x3F);
    }
    codePoint = value;
    return length;
}

} // namespace ds
