#pragma once
// Splits a text at any of a set of delimiter characters, one token at a time. Consecutive
// delimiters give empty tokens; the owner keeps the tokenizer for as long as it walks the text.

#include <string>
#include <string_view>

namespace ds {

class TStringTokenizer {
public:
    TStringTokenizer(std::string_view text, std::string_view delimiters);
    virtual ~TStringTokenizer();
    TStringTokenizer(const TStringTokenizer&) = default;
    TStringTokenizer& operator=(const TStringTokenizer&) = default;

    // New text, position 0.
    virtual void SetText(std::string_view text);
    virtual void SetDelimiters(std::string_view delimiters);
    // The text from the position up to the next delimiter (or the whole rest); the position moves
    // past that delimiter. Trimmed of blanks when TrimTokens.
    virtual std::string NextToken();
    virtual std::string NextTokenWith(std::string_view delimiters);
    [[nodiscard]] virtual bool HasMoreTokens() const noexcept;
    // 0 when the rest is empty; otherwise the delimiters in the rest, plus 1.
    [[nodiscard]] virtual int CountTokens() const noexcept;
    // Each gives whether the previous text had been used up.
    virtual bool ResetWith(std::string_view text, std::string_view delimiters);
    virtual bool Reset(std::string_view text);
    virtual bool Rewind();

    [[nodiscard]] const std::string& Text() const noexcept { return m_text; }
    [[nodiscard]] const std::string& Delimiters() const noexcept { return m_delimiters; }
    // Characters of the text already consumed.
    [[nodiscard]] int Position() const noexcept { return m_position; }
    [[nodiscard]] bool TrimTokens() const noexcept { return m_trimTokens; }
    void SetTrimTokens(bool trim) noexcept { m_trimTokens = trim; }

private:
    std::string m_text;
    std::string m_delimiters;
    int m_position = 0;
    bool m_trimTokens = false;
};

} // namespace ds
