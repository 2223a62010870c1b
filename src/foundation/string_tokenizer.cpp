/*
 * Walks a private copy of a text with one position that NextToken advances and the other methods
 * measure from. Callers loop while HasMoreTokens holds; changing the text restarts the walk, while
 * changing the delimiters only affects what is still unread.
 */
#include "foundation/string_tokenizer.h"

#include "foundation/text_utils.h"

#include <algorithm>

namespace ds {

TStringTokenizer::TStringTokenizer(std::string_view text, std::string_view delimiters)
    : m_delimiters(delimiters) {
    // The base form on purpose: no derived part exists yet.
    TStringTokenizer::SetText(text);
}

TStringTokenizer::~TStringTokenizer() = default;

void TStringTokenizer::SetText(std::string_view text) {
    m_text = text;
    m_position = 0;
}

void TStringTokenizer::SetDelimiters(std::string_view delimiters) {
    m_delimiters = delimiters;
}

std::string TStringTokenizer::NextToken() {
    const auto start = static_cast<std::size_t>(m_position);
    const std::size_t end = m_text.find_first_of(m_delimiters, start);
    std::string_view token;
    // The last token has no delimiter after it, so the position stops at the text's size; a
    // further call then returns an empty token rather than failing.
    if (end == std::string::npos) {
        token = std::string_view(m_text).substr(start);
        m_position = static_cast<int>(m_text.size());
    } else {
        token = std::string_view(m_text).substr(start, end - start);
        // For "a,b" the comma is at 1, so the position becomes 2 and the next token starts at "b".
        m_position = static_cast<int>(end) + 1;
    }
    return std::string(m_trimTokens ? TrimText(token) : token);
}

std::string TStringTokenizer::NextTokenWith(std::string_view delimiters) {
    SetDelimiters(delimiters);
    return NextToken();
}

bool TStringTokenizer::HasMoreTokens() const noexcept {
    return static_cast<std::size_t>(m_position) < m_text.size();
}

int TStringTokenizer::CountTokens() const noexcept {
    const std::string_view rest =
        std::string_view(m_text).substr(static_cast<std::size_t>(m_position));
    if (rest.empty()) {
        return 0;
    }
    const auto delimiterCount = std::count_if(rest.begin(), rest.end(), [this](char c) {
        return m_delimiters.find(c) != std::string::npos;
    });
    // A trailing delimiter counts an empty last token: "a,b," gives 3, although HasMoreTokens
    // turns false after "b".
    return static_cast<int>(delimiterCount) + 1;
}

bool TStringTokenizer::ResetWith(std::string_view text, std::string_view delimiters) {
    const bool usedUp = Reset(text);
    SetDelimiters(delimiters);
    return usedUp;
}

bool TStringTokenizer::Reset(std::string_view text) {
    // Taken before SetText, which returns the position to 0 and would lose the answer.
    const bool usedUp = !HasMoreTokens();
    SetText(text);
    return usedUp;
}

bool TStringTokenizer::Rewind() {
    const bool usedUp = !HasMoreTokens();
    m_position = 0;
    return usedUp;
}

} // namespace ds
