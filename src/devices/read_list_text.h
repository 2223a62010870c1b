#pragma once
// The line reader under the CPU database reader: the whole ".dat" file as lines, read one value
// per line, with comment lines skipped and every problem reported as an error that names the
// line. The typed database reader derives from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TReadListText {
public:
    // Loads the data file (relative to the data roots, user root first, packaged copies
    // included). A missing or unreadable file leaves the reader closed (IsOpen false). Throws
    // std::runtime_error for a file stored in an enciphered form, which is not supported.
    explicit TReadListText(std::string fileName);
    // A reader over lines already at hand; the file name is only kept for messages.
    TReadListText(std::string fileName, std::vector<std::string> lines);
    virtual ~TReadListText();
    TReadListText(const TReadListText&) = delete;
    TReadListText& operator=(const TReadListText&) = delete;

    // Moves past one line (after the comment lines, when they are skipped).
    virtual void Skip();
    // The next line as a number, its low 16 bits kept (70000 gives 4464). A line that is no
    // integer raises Error without a message.
    virtual std::uint16_t ReadWord();
    // The next line as it stands.
    virtual std::string ReadLine();
    // Moves past comment lines; raises "EOF not expected" when the lines end first.
    virtual void SkipCommentLines();
    virtual void CommentsOn();
    virtual void CommentsOff();

    [[nodiscard]] bool IsOpen() const noexcept { return m_lines.has_value(); }
    [[nodiscard]] const std::string& FileName() const noexcept { return m_fileName; }
    // The 0-based index of the next line; also the number error messages show.
    [[nodiscard]] std::int32_t LineIndex() const noexcept { return m_lineIndex; }
    [[nodiscard]] bool SkipComments() const noexcept { return m_skipComments; }

    // Throws "EOF not expected" (through Error) when no line is left.
    void CheckNotEof() const;
    // Throws std::runtime_error "Cannot load CPU model (" + LineIndex + ")" + message; callers
    // that give a message begin it with " - ".
    [[noreturn]] void Error(std::string_view message = {}) const;

    // A comment line has at least two characters and begins with "--"; a lone "-" is data.
    [[nodiscard]] static bool IsCommentLine(std::string_view line) noexcept;
    // The value of 1 to 10 decimal digits not above 4294967295 ("0429496729" is accepted);
    // nullopt for anything else.
    [[nodiscard]] static std::optional<std::uint32_t> ParseCardinalText(std::string_view text);

protected:
    // The current line; CheckNotEof must have passed.
    [[nodiscard]] const std::string& CurrentLine() const;
    void Advance() noexcept { ++m_lineIndex; }
    [[nodiscard]] bool AtEnd() const noexcept {
        return m_lineIndex < 0 || static_cast<std::size_t>(m_lineIndex) >= LineCount();
    }
    // Comment lines skipped when asked, then the end checked.
    void PrepareRead();

private:
    [[nodiscard]] std::size_t LineCount() const noexcept { return m_lines ? m_lines->size() : 0; }

    std::string m_fileName;
    std::int32_t m_lineIndex = 0;
    std::optional<std::vector<std::string>> m_lines;
    bool m_skipComments = true;
};

} // namespace ds
