/*
 * Two test doubles surround the presenter. The view stores what the presenter sets in public
 * fields, which a test reads afterwards, and answers the presenter's queries from the same fields.
 * The context works the other way round: a test fills its fields, and the presenter reads settings
 * such as the compiler, backup count and project directory through the interface. Neither double
 * calls back into the presenter, so a test has to trigger each presenter action itself.
 */
#pragma once
// A recording editor window for the presenter tests: tabs, caption, status texts and one text
// document per id, as the widget keeps them; the test types into the shown document.

#include "editor/editor_win_presenter.h"
#include "editor/file_compare.h"
#include "editor/i_editor_context.h"
#include "template/compiler_desc.h"

#include <map>
#include <string>
#include <vector>

namespace ds::test {

// While hasDocument is true, shown must be a key of documents, because Text and TextModified look
// it up with at(), which throws for a missing id. DropDocument changes neither shown nor
// hasDocument, so dropping the shown document has to be followed by ClearText or ShowDocument
// before the text is read again.
class TRecordingEditorView final : public IEditorWinView {
public:
    // The index may run from 0 to the number of tabs and is not checked. The selection is not
    // moved along: with tab 1 selected, an insertion at 0 leaves selected at 1, which is now the
    // former tab 0, until SelectTab is called.
    void InsertTab(int index, const std::string& text) override {
        tabs.insert(tabs.begin() + index, text);
    }
    void RemoveTab(int index) override { tabs.erase(tabs.begin() + index); }
    void SetTabCaption(int index, const std::string& text) override {
        // A wrong index throws from at() instead of writing past the end; a negative one becomes a
        // huge unsigned value and throws as well.
        tabs.at(static_cast<std::size_t>(index)) = text;
    }
    void SelectTab(int index) override { selected = index; }
    void SetTabBarVisible(bool visible) override { tabBarVisible = visible; }
    void SetCaption(const std::string& text) override { caption = text; }
    void SetStatusText(int panel, const std::string& text, bool) override {
        status.at(static_cast<std::size_t>(panel)) = text;
    }
    void SetCompanionMenu(const std::vector<TCompanionMenuItem>& items) override {
        companions.clear();
        for (const auto& item : items) {
            // The check mark is folded into the string, so a checked "main.h" is recorded as
            // "*main.h" and a test can compare the menu as a plain list.
            companions.push_back(item.checked ? "*" + item.caption : item.caption);
        }
    }
    void SetToolButtons(const TEditorToolButtons& value) override { buttons = value; }
    void ShowDocument(TDocumentId id, const std::string& text) override {
        auto it = documents.find(id);
        // Showing a known document with the text it already holds keeps its modified flag, so
        // switching tabs does not lose the fact that the user typed. A new id or a different text
        // replaces the entry and starts unmodified.
        if (it == documents.end() || it->second.text != text) {
            documents[id] = {text, false};
        }
        shown = id;
        hasDocument = true;
    }
    // Only the display is emptied; the stored documents and their modified flags stay for a later
    // ShowDocument.
    void ClearText() override { hasDocument = false; }
    void DropDocument(TDocumentId id) override { documents.erase(id); }
    std::string Text() const override { return hasDocument ? documents.at(shown).text : ""; }
    bool TextModified() const override { return hasDocument && documents.at(shown).modified; }
    void SetTextModified(bool modified) override {
        if (hasDocument) {
            documents[shown].modified = modified;
        }
    }
    void SetReadOnly(bool value) override { readOnly = value; }
    int TextLineCount() const override {
        const std::string t = Text();
        // Lines are newlines plus one, so an empty text has 1 line and "a\nb\n" has 3.
        return static_cast<int>(std::count(t.begin(), t.end(), '\n')) + 1;
    }
    TViewPos ViewPos() const override { return pos; }
    void SetViewPos(const TViewPos& value) override { pos = value; }
    void EnsureCaretVisible() override {}
    TBookmarks Bookmarks() const override { return bookmarks; }
    void SetBookmarks(const TBookmarks& value) override { bookmarks = value; }
    void ApplySyntax(const TSyntaxRules& rules) override { syntax = rules.description; }
    void ShowCompare(const TFileCompare* value, const std::string&) override { compare = value; }
    void ShowDisassembly(const std::string& module, const std::vector<std::string>& lines, bool,
                         int topLine, int cursorRow) override {
        disassembly = module;
        disassemblyLines = lines;
        disasmPos.topLine = topLine;
        disasmPos.caretLine = cursorRow;
    }
    TViewPos DisassemblyPosition() const override { return disasmPos; }
    void Beep() override { ++beeps; }

    // The user types: the shown document gets new text and is modified.
    void Type(const std::string& text) { documents.at(shown) = {text, true}; }

    struct TDoc {
        std::string text;
        bool modified = false;
    };
    std::vector<std::string> tabs;
    int selected = -1;
    bool tabBarVisible = false;
    std::string caption;
    // The three entries fix the valid panels for SetStatusText as 0 to 2.
    std::vector<std::string> status{"", "", ""};
    std::vector<std::string> companions;
    TEditorToolButtons buttons;
    std::map<TDocumentId, TDoc> documents;
    TDocumentId shown = 0;
    bool hasDocument = false;
    bool readOnly = false;
    // Position and bookmarks exist once for the window, not per document, so showing another
    // document leaves them as they were until they are set again.
    TViewPos pos;
    TBookmarks bookmarks{};
    std::string syntax;
    // Not owned: the comparison must still be alive when a test looks through this pointer.
    const TFileCompare* compare = nullptr;
    int beeps = 0;
    std::string disassembly;
    std::vector<std::string> disassemblyLines;
    TViewPos disasmPos;
};

// A compiler with lowercase module extensions; a test may drop it (no compiler selected).
class TEditorTestContext final : public IEditorContext {
public:
    // Four module kinds get an extension here; the others keep whatever TCompilerDesc starts with.
    TEditorTestContext() {
        compiler.Description = "Test C";
        compiler.Syntax = "2\"\"";
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Code)] = "c";
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Header)] = "h";
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Asembl)] = "asm";
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Listing)] = "lst";
    }
    const TCompilerDesc* TargetCompiler() const override {
        // The pointer leads to the member itself, so later changes to compiler show through it,
        // and it is valid only as long as this context.
        return hasCompiler ? &compiler : nullptr;
    }
    const TCompilerDescriptions* Compilers() const override { return nullptr; }
    int BackupCopies() const override { return backups; }
    std::vector<std::string> GeneratedFiles() const override { return generated; }
    std::string ProjectDir() const override { return projectDir; }
    bool Terminating() const override { return false; }
    std::vector<THintMethod> HintMethods(std::string_view) const override { return {}; }
    std::optional<TTreeDrag> ProjectTreeDrag() const override { return std::nullopt; }
    bool TreeDropInLine(bool) const override { return false; }
    // The bool is left untouched, so the caller's initial value stands.
    std::string TreeDragText(bool&) const override { return {}; }

    TCompilerDesc compiler;
    bool hasCompiler = true;
    int backups = 1;
    std::vector<std::string> generated;
    std::string projectDir;
};

} // namespace ds::test
