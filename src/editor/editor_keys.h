#pragma once
// Keyboard commands the text control lacks (word completion, indenting blocks, template
// comments) with two-key sequences such as Ctrl+K, Ctrl+B, taken on key release; and the marks
// of the bracket or template keyword that pairs with the one at the caret.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IEditorTextBuffer;
struct TTextPos;

// Modifier bits of a key.
enum : std::uint8_t { KeyShift = 1, KeyAlt = 2, KeyCtrl = 4 };
// Key codes (the keyboard's virtual key numbers) the default commands use.
enum : std::uint16_t { KeyLeft = 0x25, KeyRight = 0x27 };

using TEditorKeyHandler = std::function<void(IEditorTextBuffer& text, int command)>;

struct TEditorKeyEntry {
    std::uint8_t modifiers = 0;
    std::uint16_t key = 0;
    int command = 0;
    TEditorKeyHandler handler;
    std::uint8_t prefixModifiers = 0;
    std::uint16_t prefixKey = 0; // 0: a single key
};

// The registered keys of one editor, in registration order, and the previous key release.
class TEditorKeys final {
public:
    // Registers the default commands 1 to 8 with EditorKeyCommand.
    TEditorKeys();
    void Register(std::uint16_t key, std::uint8_t modifiers, int command,
                  std::uint8_t prefixModifiers, std::uint16_t prefixKey, TEditorKeyHandler handler);
    // A key was released with these modifiers held; runs the matching command. True when one
    // matched.
    bool HandleKeyUp(std::uint16_t key, std::uint8_t modifiers, IEditorTextBuffer& text);
    // Whether the release of this key would run a command: its press belongs to the handler,
    // not to the text control or a shortcut.
    [[nodiscard]] bool Takes(std::uint16_t key, std::uint8_t modifiers) const;

private:
    [[nodiscard]] const TEditorKeyEntry* Match(std::uint16_t key, std::uint8_t modifiers) const;

    std::vector<TEditorKeyEntry> m_entries;
    std::uint16_t m_lastKey = 0;
    std::uint8_t m_lastModifiers = 0;
};

// Commands 1 (complete backwards), 2 (forwards), 3 and 4 (indent, unindent), 5 and 6 (comment
// and uncomment with "%-"), 7 and 8 (indent and unindent "%" lines).
void EditorKeyCommand(IEditorTextBuffer& text, int command);

// A marked word: its line (0-based), its first position in the line (1-based) and its text.
struct TMatchMark {
    std::string word;
    int line = 0;
    int pos = 1;
};

// The bracket and keyword marks of one editor window.
struct TMatchState {
    bool active = false;
    TMatchMark first, second;
    std::vector<TMatchMark> middle;
    enum class TColour { Parenthesis, Keywords } colour = TColour::Parenthesis;
};

// Each returns whether it marked something; repaint tells whether the window must repaint
// (marks came or went).
bool MatchBracketAtCaret(const IEditorTextBuffer& text, TMatchState& state, bool& repaint);
bool MatchKeywordAtCaret(const IEditorTextBuffer& text, TMatchState& state, bool& repaint);

struct TCharRange {
    int start = 0; // 0-based byte column
    int length = 0;
    friend bool operator==(const TCharRange&, const TCharRange&) = default;
};
// The marked characters of a line (empty when the state is inactive or the line holds none).
[[nodiscard]] std::vector<TCharRange> MatchedCharsOfLine(const TMatchState& state, int line);

} // namespace ds
