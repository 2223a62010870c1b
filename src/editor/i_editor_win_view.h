#pragma once
// What the editor presenter asks of its window: the tab bar, the caption and status line, and
// the text control that shows one document (a tab's companion file) at a time. The widget keeps
// one text document per tab and companion, so each keeps its own undo history.

#include "editor/syntax_rules.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ds {

class TFileCompare;

// Names the document of one tab and companion; the widget keeps its text and undo steps.
using TDocumentId = std::uint64_t;

inline constexpr int EditorBookmarkCount = 20;
using TBookmarks = std::array<int, EditorBookmarkCount>; // line per bookmark, -1 for none

struct TViewPos {
    int topLine = 0;
    int horzPos = 0;
    int caretLine = 0;
    int caretCol = 0;
    int selLength = 0; // signed: negative selects backwards from the caret
};

struct TCompanionMenuItem {
    std::string caption;
    bool checked = false;
};

// Which of the tool bar's buttons act on the shown tab.
struct TEditorToolButtons {
    bool switchExtension = false; // a module tab with two companions or more, in one tab
    bool save = false;            // any tab but a string list
    bool close = false;           // any tab
    bool print = false;           // any tab (Print and Find)
    bool replace = false;         // a tab that is not read-only
};

class IEditorWinView {
public:
    virtual ~IEditorWinView();

    // The tab bar.
    virtual void InsertTab(int index, const std::string& caption) = 0;
    virtual void RemoveTab(int index) = 0;
    virtual void SetTabCaption(int index, const std::string& caption) = 0;
    virtual void SelectTab(int index) = 0;
    virtual void SetTabBarVisible(bool visible) = 0;

    virtual void SetCaption(const std::string& caption) = 0;
    // Panel 0 the caret position, 1 the file state (raised for " Modified", which enables Save
    // All), 2 the colouring.
    virtual void SetStatusText(int panel, const std::string& text, bool raised) = 0;
    virtual void SetCompanionMenu(const std::vector<TCompanionMenuItem>& items) = 0;
    virtual void SetToolButtons(const TEditorToolButtons& buttons) = 0;

    // The text control. ShowDocument shows the document of id, made from text when the widget
    // has none of that id or its text differs; ClearText shows an empty, unnamed document.
    virtual void ShowDocument(TDocumentId id, const std::string& text) = 0;
    virtual void ClearText() = 0;
    // Forgets a document (its text is read again, or its tab closed).
    virtual void DropDocument(TDocumentId id) = 0;
    [[nodiscard]] virtual std::string Text() const = 0;
    [[nodiscard]] virtual bool TextModified() const = 0;
    virtual void SetTextModified(bool modified) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    [[nodiscard]] virtual int TextLineCount() const = 0;
    [[nodiscard]] virtual TViewPos ViewPos() const = 0;
    virtual void SetViewPos(const TViewPos& pos) = 0;
    // Scrolls the caret into view (a few lines from the edge) and focuses a shown control.
    virtual void EnsureCaretVisible() = 0;
    [[nodiscard]] virtual TBookmarks Bookmarks() const = 0;
    virtual void SetBookmarks(const TBookmarks& bookmarks) = 0;
    virtual void ApplySyntax(const TSyntaxRules& rules) = 0;

    // A disassembly tab: the disassembly view shows the module's lines (listing: code-range
    // lines) in place of the text control until the next document or ClearText.
    virtual void ShowDisassembly(const std::string& module, const std::vector<std::string>& lines,
                                 bool listing, int topLine, int cursorRow) = 0;
    // The disassembly view's top source line and cursor row.
    [[nodiscard]] virtual TViewPos DisassemblyPosition() const = 0;

    // The compare control beside the text: shown with the compare (nullptr hides it).
    virtual void ShowCompare(const TFileCompare* compare, const std::string& otherText) = 0;
    virtual void Beep() = 0;
};

} // namespace ds
