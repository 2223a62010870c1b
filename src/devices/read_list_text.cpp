/*
 * Loads the lines of a data file once and hands them out through a single index that only moves
 * forward. Each read takes the same steps: PrepareRead passes comment lines if asked and checks
 * for the end, CurrentLine gives the line, and Advance moves on. A failed read throws before
 * Advance, so the index in the message still points at the offending line. A reader without lines
 * can be constructed and fails at its first read.
 */
#include "devices/read_list_text.h"

#include "foundation/data_files.h"
#include "foundation/input_error.h"
#include "foundation/number_conv.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

constexpr std::string_view EofNotExpected = "EOF not expected";
// Only the length of this text is used, as the limit on the digit count; the value itself is
// checked against the numeric limit.
constexpr std::string_view MaxCardinal = "4294967295";
// The data-file kind bits that mark one of the enciphered forms of a data file.
constexpr std::uint16_t EncipheredKinds = 0x1F;

// Whether the number's digits follow "$" or "0x" (after leading blanks and a sign).
bool IsHexadecimalText(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return false;
    }
    std::string_view digits = text.substr(start);
    // One sign is dropped first, so "-$10" counts as hexadecimal just as "$10" does.
    if (digits.starts_with('-') || digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    return digits.starts_with('$') || digits.starts_with("0x") || digits.starts_with("0X");
}

// A file found under no data root counts as not enciphered, which leaves a missing file to
// LoadDataFile.
bool IsEnciphered(const std::string& fileName) {
    TDataFiles& files = DataFiles();
    const std::optional<std::string> root = files.FindDataRoot(fileName);
    return root && (files.GetDataFileKind(*root + fileName) & EncipheredKinds) != 0;
}

} // namespace

TReadListText::TReadListText(std::string fileName) : m_fileName(std::move(fileName)) {
    if (IsEnciphered(m_fileName)) {
        ThrowInputError(m_fileName, 0, "enciphered CPU database files are not supported");
    }
    m_lines = DataFiles().LoadDataFile(m_fileName);
}

// An empty vector still gives an open reader, because IsOpen asks whether there is a list, not
// whether it has lines.
TReadListText::TReadListText(std::string fileName, std::vector<std::string> lines)
    : m_fileName(std::move(fileName)), m_lines(std::move(lines)) {}

TReadListText::~TReadListText() = default;

void TReadListText::Skip() {
    PrepareRead();
    Advance();
}

std::uint16_t TReadListText::ReadWord() {
    PrepareRead();
    const std::string& line = CurrentLine();
    const std::optional<std::int64_t> value = TryStrToInt64(line);
    // The integer conversion of the database takes 32-bit signed values; only hexadecimal texts
    // may use the unsigned half ("$FFFFFFFF" is -1), as a word keeps only its low 16 bits. The
    // 32-bit numbers (TryStrToInt32) refuse that half: their value is the whole number.
    const std::int64_t highest = IsHexadecimalText(line) ? std::numeric_limits<std::uint32_t>::max()
                                                         : std::numeric_limits<std::int32_t>::max();
    if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > highest) {
        Error();
    }
    Advance();
    // Negative values wrap through the unsigned cast: -1 gives 65535 and -32768 gives 32768.
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(*value) & 0xFFFFu);
}

std::string TReadListText::ReadLine() {
    PrepareRead();
    std::string line = CurrentLine();
    Advance();
    return line;
}

void TReadListText::SkipCommentLines() {
    CheckNotEof();
    while (IsCommentLine(CurrentLine())) {
        Advance();
        // The end is checked again after every step, since CurrentLine indexes the list without a
        // check of its own.
        CheckNotEof();
    }
}

void TReadListText::CommentsOn() {
    m_skipComments = true;
}

void TReadListText::CommentsOff() {
    m_skipComments = false;
}

void TReadListText::CheckNotEof() const {
    // A closed reader counts zero lines, so index 0 already fails here.
    if (m_lineIndex < 0 || static_cast<std::size_t>(m_lineIndex) >= LineCount()) {
        Error(EofNotExpected);
    }
}

void TReadListText::Error(std::string_view message) const {
    std::string text = "Cannot load CPU model (";
    text += std::to_string(m_lineIndex);
    text += ')';
    text += message;
    throw std::runtime_error(text);
}

bool TReadListText::IsCommentLine(std::string_view line) noexcept {
    return line.size() >= 2 && line[0] == '-' && line[1] == '-';
}

std::optional<std::uint32_t> TReadListText::ParseCardinalText(std::string_view text) {
    // At most ten digits keep the sum below 10000000000, well inside 64 bits, so one range check
    // after the loop is enough: "4294967296" passes here and is refused there. Leading zeros count
    // towards the length.
    if (text.empty() || text.size() > MaxCardinal.size()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

const std::string& TReadListText::CurrentLine() const {
    return (*m_lines)[static_cast<std::size_t>(m_lineIndex)];
}

void TReadListText::PrepareRead() {
    if (m_skipComments) {
        // SkipCommentLines stops only on a line that exists, so this path needs no end check of
        // its own.
        SkipCommentLines();
        return;
    }
    CheckNotEof();
}

} // namespace ds
