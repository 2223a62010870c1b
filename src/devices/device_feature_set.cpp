/*
 * Translates between feature names and bits, and does the set arithmetic on those bits. One
 * constant table, sorted by name, serves both directions: names are found by bisection, bits by a
 * linear scan. The text parser and the list-based builder both go through the name lookup and then
 * set the bits found, but the parser rejects an unknown name while the builder skips it. The
 * difference report takes the other direction, from bits back to names. The width queries at the
 * end bypass names and test bits in a fixed order of precedence.
 */
#include "devices/device_feature_set.h"

#include "foundation/ascii.h"

#include <algorithm>
#include <utility>

namespace ds {

namespace {

// Order is by character code, not by number or by bit: "BITS10" precedes "BITS4", and the
// underscore sorts after the capitals, so "ADC_C" follows "ADCPRESC". A new row must go in its
// sorted place and the count in the header must grow with it.
constexpr std::array<TFeatureKeyword, DeviceFeatureKeywordCount> Keywords = {{
    {"ABUS", 64},       {"ACOMP", 29},       {"ADBUS", 65},     {"ADC", 24},
    {"ADCEXT", 27},     {"ADCM", 25},        {"ADCPRESC", 26},  {"ADC_C", 28},
    {"AMASTER", 161},   {"ASYNCHRO", 158},   {"BDM", 67},       {"BIGENDIAN", 76},
    {"BITS10", 111},    {"BITS11", 112},     {"BITS12", 113},   {"BITS13", 114},
    {"BITS14", 115},    {"BITS15", 116},     {"BITS16", 117},   {"BITS4", 105},
    {"BITS5", 106},     {"BITS6", 107},      {"BITS7", 108},    {"BITS8", 109},
    {"BITS9", 110},     {"BOTH", 46},        {"BUSAK", 143},    {"BUSRQ", 144},
    {"CAN", 62},        {"CAP_INVOKE", 11},  {"CAS", 141},      {"CH16", 127},
    {"CH8", 126},       {"CLOCKED_A", 162},  {"COM_RESET", 10}, {"CS", 139},
    {"CTS", 153},       {"DMA", 78},         {"DUTY", 14},      {"D_X", 122},
    {"D_X16", 123},     {"D_X32", 124},      {"D_X64", 125},    {"EXTERN", 87},
    {"FALL", 45},       {"GND", 172},        {"HIGH", 138},     {"HWR", 146},
    {"INTERN", 88},     {"INTERRUPT", 35},   {"IPIPE", 68},     {"ISPIN", 82},
    {"JOIN", 165},      {"JTAG", 70},        {"LCDCOM", 80},    {"LCDCOND", 79},
    {"LCDOUT", 81},     {"LEVELH", 47},      {"LEVELL", 48},    {"LOW", 137},
    {"LSB", 159},       {"MEMCTRL", 66},     {"MISO", 157},     {"MODULE", 69},
    {"MOSI", 156},      {"MSB", 160},        {"MUL", 170},      {"NIC", 173},
    {"NMI", 42},        {"NOOVERFLOW", 15},  {"ODE", 99},       {"ODEENABLE", 100},
    {"ODEREG", 101},    {"ODE_PULLUP", 103}, {"ONESETUP", 169}, {"OTHER", 174},
    {"PARITY5", 131},   {"PARITY6", 132},    {"PARITY7", 133},  {"PARITY8", 134},
    {"PDFSEARCH", 175}, {"PDOWN", 96},       {"PENABLE", 98},   {"PERIOD", 13},
    {"PG", 51},         {"PIN", 89},         {"POFF", 97},      {"PORT", 19},
    {"POUT", 90},       {"PRESC", 72},       {"PRIORITY", 74},  {"PRIORSWAP", 75},
    {"PUP", 95},        {"PWM", 84},         {"PWMSHRD", 85},   {"P_CLOCK", 22},
    {"P_CON", 20},      {"P_FUN", 21},       {"R", 92},         {"RAS", 140},
    {"RAWDATA", 91},    {"RD", 148},         {"REGISTER", 83},  {"RELOAD", 9},
    {"RESERVED", 49},   {"RESETINT", 43},    {"RISE", 44},      {"RWSIG", 142},
    {"RXD", 150},       {"SCLK", 152},       {"SDA", 151},      {"SELECT", 166},
    {"SERIAL", 56},     {"SHADOW", 94},      {"SS", 155},       {"STOP1", 128},
    {"STOP1_5", 129},   {"STOP2", 130},      {"SWINT", 40},     {"SYSCLK", 71},
    {"SYSPRESC", 73},   {"TCOUNTER", 1},     {"TEXT", 136},     {"TIMEDUNIVERSAL", 63},
    {"TIMER", 0},       {"TINCON", 135},     {"TXD", 149},      {"T_CAP", 5},
    {"T_CON", 2},       {"T_FF", 3},         {"T_FREE", 7},     {"T_MODE", 4},
    {"UPDOWN", 12},     {"VCC", 171},        {"VIS", 167},      {"W", 93},
    {"WAIT", 145},      {"WAKEUP", 41},      {"WATCHDOG", 16},  {"WNMI", 164},
    {"WR", 147},        {"WRES", 163},       {"W_CON", 17},     {"W_MODE", 18},
}};

constexpr bool KeywordsSorted() {
    for (std::size_t i = 1; i < Keywords.size(); ++i) {
        // Strictly less, so a duplicate keyword fails the build as well. A row too few for the
        // declared count fails too, because the array then ends in an empty keyword, which sorts
        // before its neighbour.
        if (!(Keywords[i - 1].keyword < Keywords[i].keyword)) {
            return false;
        }
    }
    return true;
}
static_assert(KeywordsSorted(), "the keyword table is searched by bisection");

// The bits that difference lines compare; the last six are left out.
constexpr int ComparedFeatureBits = 170;
// Not a table row, so the parser has to test for it before the lookup, which would report it as
// unknown.
constexpr std::string_view NoneKeyword = "NONE";

} // namespace

// Bits without a keyword count too, so a set can be non-empty and still have nothing to name.
bool TDeviceFeatureSet::Empty() const noexcept {
    return std::all_of(m_bytes.begin(), m_bytes.end(), [](std::uint8_t b) { return b == 0; });
}

TDeviceFeatureSet& TDeviceFeatureSet::operator+=(const TDeviceFeatureSet& other) noexcept {
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        m_bytes[i] = static_cast<std::uint8_t>(m_bytes[i] | other.m_bytes[i]);
    }
    return *this;
}

TDeviceFeatureSet& TDeviceFeatureSet::operator-=(const TDeviceFeatureSet& other) noexcept {
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        // The operands are widened to int before the complement, so the cast cuts the result back
        // to eight bits: 0x0F minus 0x05 leaves 0x0A.
        m_bytes[i] = static_cast<std::uint8_t>(m_bytes[i] & ~other.m_bytes[i]);
    }
    return *this;
}

TDeviceFeatureSet& TDeviceFeatureSet::operator*=(const TDeviceFeatureSet& other) noexcept {
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        m_bytes[i] = static_cast<std::uint8_t>(m_bytes[i] & other.m_bytes[i]);
    }
    return *this;
}

const std::array<TFeatureKeyword, DeviceFeatureKeywordCount>& DeviceFeatureKeywords() noexcept {
    return Keywords;
}

std::optional<int> FindFeatureKeyword(std::string_view keyword) noexcept {
    const auto it = std::lower_bound(
        Keywords.begin(), Keywords.end(), keyword,
        [](const TFeatureKeyword& entry, std::string_view key) { return entry.keyword < key; });
    // The bisection yields the first entry not below the key, which need not be a match: "ADCX"
    // lands on "ADC_C" and must be refused.
    if (it == Keywords.end() || it->keyword != keyword) {
        return std::nullopt;
    }
    return it->bit;
}

// Scans linearly because the table is not ordered by bit. The view returned points into constant
// data and stays valid; bit 104, for example, has no row and gives an empty view.
std::string_view FeatureKeywordOf(int bit) noexcept {
    const auto it = std::find_if(Keywords.begin(), Keywords.end(),
                                 [bit](const TFeatureKeyword& entry) { return entry.bit == bit; });
    return it == Keywords.end() ? std::string_view() : it->keyword;
}

std::optional<TDeviceFeatureSet> ParseFeatureKeywords(std::string_view text) {
    TDeviceFeatureSet set;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Only the space character separates words; a tab would become part of a word and make the
        // lookup fail. Runs of spaces are skipped, and an empty or blank text gives the empty set.
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        // With no further space, find returns npos, and the minimum turns that into the end of the
        // text.
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        const std::string word = UpperCase(text.substr(pos, end - pos));
        pos = end;
        if (word == NoneKeyword) {
            // Keeps the bits gathered so far and leaves the rest unread: "adc none xyz" gives just
            // bit 24, although "xyz" is no keyword.
            break;
        }
        const std::optional<int> bit = FindFeatureKeyword(word);
        if (!bit) {
            // One unknown word discards the bits already collected, so a caller never gets a
            // partial set.
            return std::nullopt;
        }
        set.Include(*bit);
    }
    return set;
}

std::vector<std::string> FeatureDifferenceTexts(const TDeviceFeatureSet& mine,
                                                const TDeviceFeatureSet& other) {
    std::vector<std::string> lines;
    // Reports the bits in a but not in b. Running it twice with the sets swapped covers both
    // directions: {ADC, CAN} against {CAN, DMA} gives "Feature more: ADC", then "Lacking feature:
    // DMA". An empty result does not prove the sets equal, since they may differ in bits that have
    // no keyword or lie beyond the compared range.
    auto add = [&lines](const TDeviceFeatureSet& a, const TDeviceFeatureSet& b,
                        std::string_view prefix) {
        for (int bit = 0; bit < ComparedFeatureBits; ++bit) {
            const std::string_view keyword = FeatureKeywordOf(bit);
            if (a.Contains(bit) && !b.Contains(bit) && !keyword.empty()) {
                lines.push_back(std::string(prefix) + std::string(keyword));
            }
        }
    };
    add(mine, other, "Feature more: ");
    add(other, mine, "Lacking feature: ");
    return lines;
}

TDeviceFeatureSet FeatureSetOf(std::initializer_list<std::string_view> keywords) {
    TDeviceFeatureSet set;
    for (const std::string_view keyword : keywords) {
        // The lookup is case-sensitive here, as nothing converts the keyword to capitals first; a
        // lower-case one is dropped silently.
        if (const int bit = FeatureBit(keyword); bit >= 0) {
            set.Include(bit);
        }
    }
    return set;
}

namespace {

// The first present feature wins.
constexpr std::array<std::pair<int, int>, 7> FeatureWidths = {{
    {FeatPinMark, 1},
    {FeatBITS8, 8},
    {FeatBITS16, 16},
    {FeatWidth24, 24},
    {FeatWidth32, 32},
    {FeatWidth48, 48},
    {FeatWidth64, 64},
}};

} // namespace

// Table order decides when several width bits are set: 8 and 16 together give 8, and the pin mark
// outranks them all with 1. Other BITS keywords, such as BITS10, are not consulted and alone give
// -1.
int GetFeatureBitWidth(const TDeviceFeatureSet& features) {
    for (const auto& [feature, width] : FeatureWidths) {
        if (features.Contains(feature)) {
            return width;
        }
    }
    return -1;
}

int GetCounterWidth(const TDeviceFeatureSet& features) {
    // The mark of a counter with a single free-running channel: it has no width of its own.
    if (features.Contains(FeatPinMark)) {
        // Has to come before the general query, which would answer 1 for the same bit. Callers
        // must keep 0 apart from the -1 that passes through when no width bit is set.
        return 0;
    }
    return GetFeatureBitWidth(features);
}

} // namespace ds
