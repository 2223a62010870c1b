/*
 * Turns the lines of the CPU database into typed values, moving a cursor forward as it goes. Most
 * single-value readers hand a parser to ReadParsed, which fails on the bad line before advancing;
 * readers of composite lines take the whole line and split it themselves. Register, range and
 * block readers are built from these, so the order of their calls is the order of lines in the
 * file. Optional parts are announced by a marker line that IsOptionalBlock consumes on a match, so
 * each marker can be asked for only once. TTable keeps section names sorted for a binary search.
 */
#include "devices/read_list.h"

#include "foundation/input_error.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"

#include <cmath>
#include <limits>
#include <utility>

namespace ds {

namespace {

constexpr std::string_view OptionalBlockMark = "..@";
constexpr std::string_view HeaderCorrupted = " - header corrupted";
constexpr std::size_t MaxFeatureWord = 500;
// Sixteen digits of four bits fill the 64-bit value exactly.
constexpr std::size_t MaxHexDigits = 16;

} // namespace

std::optional<std::uint64_t> ParseHex64(std::string_view text) {
    if (text == "-1") {
        return ~std::uint64_t{0};
    }
    if (text.size() < 2 || (text.back() != 'H' && text.back() != 'h')) {
        return std::nullopt;
    }
    std::string_view digits = text.substr(0, text.size() - 1);
    // Leading zeros go before the length check, so they do not count towards the sixteen digits.
    // "0H" leaves no digits at all and yields 0 from the loop below.
    while (!digits.empty() && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    if (digits.size() > MaxHexDigits) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        // Each digit moves the earlier ones up four bits: "1FH" gives 1, then 16 | 15 = 31. The
        // length check above ensures that no set bit is shifted out.
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::optional<TDeviceFeatureSet> ParseAccess(std::string_view text) {
    const auto bitOf = [](char c) -> std::optional<int> {
        if (c == 'R' || c == 'r') {
            return FeatR;
        }
        if (c == 'W' || c == 'w') {
            return FeatW;
        }
        return std::nullopt;
    };
    if (text.size() == 1) {
        const std::optional<int> bit = bitOf(text[0]);
        return bit ? std::optional(TDeviceFeatureSet{*bit}) : std::nullopt;
    }
    if (text.size() == 2) {
        const std::optional<int> a = bitOf(text[0]);
        const std::optional<int> b = bitOf(text[1]);
        // The two letters must differ, so "RR" and "WW" fall through to the failure.
        if (a && b && *a != *b) {
            return TDeviceFeatureSet{FeatR, FeatW};
        }
    }
    return std::nullopt;
}

std::optional<TDeviceFeatureSet> ParseDatabaseFeatures(std::string_view text) {
    TDeviceFeatureSet set;
    if (text.empty()) {
        return set;
    }
    std::size_t pos = 0;
    while (true) {
        while (pos < text.size() && text[pos] == ' ') {
            ++pos;
        }
        std::string word;
        for (; pos < text.size() && text[pos] != ' '; ++pos) {
            // Tested before the character is appended: a word of exactly 500 characters passes,
            // the 501st fails the line.
            if (word.size() == MaxFeatureWord) {
                return std::nullopt;
            }
            const char c = text[pos];
            word += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        // Keywords gathered before "NONE" are kept, and whatever follows it on the line is not
        // examined.
        if (word == "NONE") {
            return set;
        }
        // An empty word (a blank after the last keyword) is found nowhere, so it fails too.
        const std::optional<int> bit = FindFeatureKeyword(word);
        if (!bit) {
            return std::nullopt;
        }
        set.Include(*bit);
        if (pos >= text.size()) {
            return set;
        }
        // Steps over the blank that ended the word. If it was the last character, the next round
        // starts at the end with an empty word, which is how a trailing blank is refused.
        ++pos;
    }
}

bool TTable::Add(std::string_view name, std::uint16_t group) {
    if (m_count >= m_entries.size()) {
        return false;
    }
    std::size_t i = m_count;
    // Shifts entries not below the new name one place up, from the back, which opens the gap
    // without a second array. Stopping only at a strictly smaller name puts an equal one in front;
    // IndexOf relies on this ascending order.
    while (i > 0 && !(m_entries[i - 1].Name < name)) {
        m_entries[i] = std::move(m_entries[i - 1]);
        --i;
    }
    m_entries[i] = TEntry{std::string(name), group};
    ++m_count;
    return true;
}

// Halves the range [low, high) until the name is met or the range is empty. Among equal names it
// returns the one probed first: with two equal entries alone in the table, middle is 1, the one
// added earlier. Groups are unsigned 16-bit numbers, so -1 cannot be mistaken for one.
int TTable::IndexOf(std::string_view name) const {
    std::size_t low = 0;
    std::size_t high = m_count;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        const int cmp = m_entries[middle].Name.compare(name);
        if (cmp == 0) {
            return m_entries[middle].Group;
        }
        if (cmp > 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return -1;
}

TReadList::~TReadList() = default;

// The message is appended directly after the bracket, so a caller's text must bring its own
// separator, as HeaderCorrupted does. The line number is printed as passed, whereas SizeErrorAt
// adds one.
void TReadList::ErrorAt(std::int32_t line, std::string_view message) const {
    throw std::runtime_error("Cannot load CPU model (" + std::to_string(line) + ")" +
                             std::string(message));
}

void TReadList::SizeErrorAt(std::int32_t line, std::string_view message) const {
    ThrowInputError(FileName(), line + 1, "Cannot load CPU model - " + std::string(message));
}

// The parser returns an empty optional for unusable text. Error must come before Advance, while
// the cursor is still on the bad line, and must not return, since the value is dereferenced below.
// The parser only gets a view of the line, so its result must not refer to that text.
template <typename T, typename Parse> T TReadList::ReadParsed(Parse parse) {
    PrepareRead();
    const std::optional<T> value = parse(std::string_view(CurrentLine()));
    if (!value) {
        Error();
    }
    Advance();
    return *value;
}

std::string TReadList::ReadHeader() {
    CheckNotEof();
    // Comments and blank lines may alternate before a header, so each round skips comments first
    // and then at most one blank line, checking for the end after every step past a blank.
    while (true) {
        if (SkipComments()) {
            SkipCommentLines();
        }
        if (!CurrentLine().empty()) {
            break;
        }
        Advance();
        CheckNotEof();
    }
    const std::string line = CurrentLine();
    Advance();
    // Three characters is the least that leaves a name between the brackets; "[]" is refused.
    if (line.size() < 3 || line.front() != '[' || line.back() != ']') {
        Error(HeaderCorrupted);
    }
    return line.substr(1, line.size() - 2);
}

std::int32_t TReadList::ReadInt32() {
    return ReadParsed<std::int32_t>([](std::string_view t) { return TryStrToInt32(t); });
}

std::int64_t TReadList::ReadHex64() {
    return ReadParsed<std::int64_t>([](std::string_view t) -> std::optional<std::int64_t> {
        const std::optional<std::uint64_t> v = ParseHex64(t);
        // The bit pattern is kept and only reread as signed: both "-1" and sixteen F digits
        // followed by H come out as -1.
        return v ? std::optional(static_cast<std::int64_t>(*v)) : std::nullopt;
    });
}

std::int64_t TReadList::ReadInt64() {
    return ReadParsed<std::int64_t>([](std::string_view t) { return TryStrToInt64(t); });
}

std::uint32_t TReadList::ReadCardinal() {
    return ReadParsed<std::uint32_t>([](std::string_view t) { return ParseCardinalText(t); });
}

std::int64_t TReadList::ReadRoundedReal() {
    return ReadParsed<std::int64_t>([](std::string_view t) -> std::optional<std::int64_t> {
        const std::optional<TExtended> v = TryStrToFloat(t);
        // Beyond the 64-bit range the rounding has no result.
        if (!v || !std::isfinite(*v) || std::fabs(*v) >= 9.2e18L) {
            return std::nullopt;
        }
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        return static_cast<std::int64_t>(std::llroundl(*v));
    });
}

float TReadList::ReadSingle() {
    return ReadParsed<float>([](std::string_view t) -> std::optional<float> {
        const std::optional<TExtended> v = TryStrToFloat(t);
        // A value beyond single precision has no single value.
        if (!v || !std::isfinite(*v) || std::fabs(*v) > std::numeric_limits<float>::max()) {
            return std::nullopt;
        }
        return static_cast<float>(*v);
    });
}

double TReadList::ReadDouble() {
    return ReadParsed<double>([](std::string_view t) -> std::optional<double> {
        const std::optional<TExtended> v = TryStrToFloat(t);
        // The finiteness test also catches NaN, which would slip past the comparison with the
        // maximum because that is false for NaN.
        if (!v || !std::isfinite(*v) || std::fabs(*v) > std::numeric_limits<double>::max()) {
            return std::nullopt;
        }
        return static_cast<double>(*v);
    });
}

std::string TReadList::ReadText() {
    std::string line = ReadLine();
    if (line == "-") {
        line.clear();
    }
    return line;
}

TDeviceFeatureSet TReadList::ReadAccess() {
    return ReadParsed<TDeviceFeatureSet>([](std::string_view t) { return ParseAccess(t); });
}

TDeviceFeatureSet TReadList::ReadFeatures() {
    return ReadParsed<TDeviceFeatureSet>(
        [](std::string_view t) { return ParseDatabaseFeatures(t); });
}

// Accepts a plain hexadecimal address or one with a prefix: P, a delimiter of any character, the
// prefix, the delimiter again, the address. "P/ab/1FH" has its second delimiter at index 4, so the
// prefix is "ab" and the address 31.
TPrefixedAddress TReadList::ReadPrefixedHex() {
    const std::string line = ReadLine();
    if (line.size() < 2) {
        Error();
    }
    TPrefixedAddress result;
    std::string_view rest = line;
    if (line.front() == 'P') {
        const char delimiter = line[1];
        const std::size_t end = line.find(delimiter, 2);
        // Rejects a missing second delimiter and one with nothing behind it, before the remainder
        // is cut off.
        if (end == std::string::npos || end + 2 > line.size()) {
            Error();
        }
        result.Prefix = line.substr(2, end - 2);
        rest = std::string_view(line).substr(end + 1);
        if (rest.size() < 2) {
            Error();
        }
    }
    const std::optional<std::uint64_t> address = ParseHex64(rest);
    if (!address) {
        Error();
    }
    result.Address = static_cast<std::int64_t>(*address);
    return result;
}

TResetValue TReadList::ReadResetValue() {
    const std::string line = ReadLine();
    if (line.empty()) {
        Error();
    }
    // A leading dash selects a code by the next character alone and leaves Value at 0. A dash on
    // its own becomes '\0' and ends in the default error.
    if (line.front() == '-') {
        const char code = line.size() > 1 ? line[1] : '\0';
        switch (code) {
        case '1':
            return {1, 0};
        case '3':
            return {2, 0};
        case '2':
            return {3, 0};
        default:
            Error();
        }
    }
    const std::optional<std::int64_t> value = TryStrToInt64(line);
    if (!value) {
        Error();
    }
    return {0, *value};
}

TDeviceRegister TReadList::ReadRegister() {
    // Each read consumes lines, so they stand as separate statements; as arguments of one call
    // their order would be unspecified. Without a "VM" marker the mask is 0 and no line is
    // consumed for it.
    const std::int64_t address = ReadHex64();
    std::string name = ReadText();
    const std::int64_t mask = HasValidityMask() ? ReadHex64() : 0;
    return MakeDeviceRegister(address, std::move(name), mask);
}

TDeviceRegister TReadList::ReadNamedRegister() {
    std::string name = ReadText();
    const std::int64_t address = ReadHex64();
    const std::int64_t mask = HasValidityMask() ? ReadHex64() : 0;
    return MakeDeviceRegister(address, std::move(name), mask);
}

bool TReadList::IsOptionalBlock(std::string_view name) {
    // Comment lines are consumed even if the block turns out to be absent; the line that fails to
    // match stays for the next read.
    while (!AtEnd() && SkipComments() && IsCommentLine(CurrentLine())) {
        Advance();
    }
    if (AtEnd()) {
        return false;
    }
    const std::string& line = CurrentLine();
    // The length is compared first, which keeps both substr calls in range. For "VM" the line must
    // be exactly five characters, "..@VM".
    if (line.size() != OptionalBlockMark.size() + name.size() ||
        std::string_view(line).substr(0, OptionalBlockMark.size()) != OptionalBlockMark ||
        std::string_view(line).substr(OptionalBlockMark.size()) != name) {
        return false;
    }
    Advance();
    return true;
}

std::uint16_t TReadList::ReadCount(std::size_t maxCount) {
    const std::uint16_t count = ReadWord();
    if (count > maxCount) {
        // The cursor is already past the count, so the index is taken back by one. A count equal
        // to the maximum is accepted.
        ErrorAt(LineIndex() - 1);
    }
    return count;
}

std::vector<TSpecialRegister> TReadList::ReadSpecialRegisters() {
    std::vector<TSpecialRegister> registers;
    if (!HasSpecialRegisters()) {
        return registers;
    }
    const std::uint16_t count = ReadCount(MaxSpecialRegisters);
    // Name comes before address here, and the role follows the optional mask, which is looked for
    // anew in each entry.
    for (std::uint16_t i = 0; i < count; ++i) {
        TSpecialRegister reg;
        reg.Name = ReadText();
        reg.Address = ReadHex64();
        reg.ValidityMask = HasValidityMask() ? ReadHex64() : 0;
        reg.Role = ReadText();
        registers.push_back(std::move(reg));
    }
    return registers;
}

std::vector<TPrescalerRange> TReadList::ReadRangeList(std::size_t maxCount,
                                                      std::int32_t* countLine) {
    const std::uint16_t count = ReadCount(maxCount);
    // Recorded before the pairs are read, while the count line is still just behind the cursor. If
    // ReadCount fails, countLine is left untouched.
    if (countLine != nullptr) {
        *countLine = LineIndex() - 1;
    }
    std::vector<TPrescalerRange> ranges;
    for (std::uint16_t i = 0; i < count; ++i) {
        TPrescalerRange range;
        range.Low = ReadInt64();
        range.High = ReadInt64();
        ranges.push_back(range);
    }
    return ranges;
}

} // namespace ds
