#pragma once
// The editor's commands on the text rather than on files (TEditorCommands): search and replace
// with their questions, go to line, delete line and word, the bookmark keys, and where the view
// scrolls to bring the caret into sight. The editor window owns one over its text control.

#include "editor/i_editor_text_buffer.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IEditorWinView;

struct TSearchOptions {
    bool down = true;
    bool wholeWord = false;
    bool matchCase = false;
    bool replaceAll = false;
};

// Which text commands the window enables: T a tab, D a disassembly tab, R a read-only text.
struct TEditCommandEnabling {
    bool print = false; // also Print Preview, Go to Line
    bool find = false;  // also Replace
    bool findNext = false;
    bool deleteLineWord = false;
};
[[nodiscard]] TEditCommandEnabling EditCommandEnabling(bool tab, bool disassembly, bool readOnly,
                                                       bool searchDialogOpen, bool hasSearchText);

// Which file commands the window enables besides the text commands.
struct TFileCommandEnabling {
    bool save = false;    // also Save As: a file's text, not a string list
    bool saveAll = false; // a tab and any file modified
    bool close = false;
};
[[nodiscard]] TFileCommandEnabling FileCommandEnabling(bool tab, bool disassembly, bool stringList,
                                                       bool anyModified);

// A drag under way from the current project's tree: the dragged node's kind (6 method, 7 event,
// 8 system-library entry) and how many items the tree has selected.
struct TTreeDrag {
    int nodeKind = 0;
    int selected = 0;
};
// Whether the text takes the drag: a writable text, a compiler selected, and exactly one method,
// event or system-library entry dragged.
[[nodiscard]] bool TreeDropAccepted(bool readOnly, bool compilerSelected, const TTreeDrag& drag);

// What places a drop in the view: the first line shown, the height of a line and the width of
// "X" in pixels.
struct TDropMetrics {
    int topLine = 0;
    int lineHeight = 1;
    int charWidth = 1;
};
// Where a drop at a point of the text area (x from the text's left edge) goes. In-line: the
// character under the point. Otherwise column 0 of the line under the point, or of the next
// one when the point lies in the lower half of its line, so the drop goes between lines. A
// line below 0 means no place.
[[nodiscard]] TTextPos DropPosition(int x, int y, bool inLine, const TDropMetrics& metrics);

// The text a whole-line drop inserts before line dropLine (0-based): a text that does not start
// with a tab or blank takes the indentation of the line above (the drop line itself at line 0),
// extended by the drop line's when that one goes on in the same way, and ends with "\r\n".
[[nodiscard]] std::string WholeLineDropText(std::string_view text,
                                            const std::vector<std::string>& lines, int dropLine);

// A bean method the parameter hint may name: device name + "_" + method name, and its
// declaration with the names filled in.
struct THintMethod {
    std::string FullName;
    std::string Declaration;
};

// The name called at the caret: before the "(" that encloses the caret column on the line
// (parentheses counted leftwards), skipping other characters back to a run of letters,
// digits and "_". Empty when there is none.
[[nodiscard]] std::string HintNameAt(std::string_view line, int caretCol);
// The hint of a name among the methods in search order: the declaration of the first whose
// full name equals it (ignoring case), else of the one whose full name starts with it, else
// the full names of several such, one a line; empty for none.
[[nodiscard]] std::string MethodHintText(std::string_view name,
                                         const std::vector<THintMethod>& methods);

// The top line that brings the caret line into a view of visibleLines (at least 1) lines.
[[nodiscard]] int CaretVisibleTopLine(int caretLine, int topLine, int visibleLines, int lineCount);

// The horizontal scroll offset in pixels that brings the columns first to last (a selection
// within one line) into a view width pixels wide scrolled by xOffset, with charWidth the width
// of "W".
[[nodiscard]] int CaretVisibleXOffset(int first, int last, int xOffset, int width, int charWidth);

class TEditorCommands final {
public:
    // Both stay the caller's.
    TEditorCommands(IEditorTextBuffer& text, IEditorWinView& view) : m_text(text), m_view(view) {}

    std::string SearchText;
    TSearchOptions Options;

    // Selects the next occurrence from the caret (or the start); false without a search text
    // or when none is found.
    bool FindNext(bool fromStart);
    // Find Next with the questions "Not found." and "Not found. Search from begin of the text?".
    void FindWithWrap();
    // The Replace button: replaces the selected occurrence and finds the next (all of them with
    // replace-all); true when a replace-all replaced something (the dialog closes).
    bool Replace(std::string_view replacement);
    // The text of the Go to Line question; true when the caret moved. The text then goes to
    // the top of the history.
    bool GotoLine(std::string_view text);
    // The Go to Line answers, newest first, each once; at most GotoHistoryLimit of them.
    static constexpr std::size_t GotoHistoryLimit = 20;
    [[nodiscard]] const std::vector<std::string>& GotoHistory() const { return m_gotoHistory; }
    void DeleteLine();
    void DeleteWord();
    // The file name Open File at Cursor takes: the selection when it lies within one line, else
    // the word around the caret, where "." and the path separators belong to the word. Empty
    // when there is none.
    [[nodiscard]] std::string FileNameAtCaret() const;
    // A character typed into the text control; true when the bookmark keys took it.
    bool BookmarkKey(char c);

private:
    [[nodiscard]] bool Matches(const std::string& line, std::size_t at) const;

    IEditorTextBuffer& m_text;
    IEditorWinView& m_view;
    bool m_wrapped = false;
    std::string m_previous;
    std::vector<std::string> m_gotoHistory;
    enum class TPrefix { None, Set, Go } m_prefix = TPrefix::None;
};

} // namespace ds
