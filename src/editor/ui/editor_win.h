#pragma once
// The source editor window: a QScintilla text control under a 20-pixel tab bar, a compare
// control beside it, and a three-panel status line. It shows what TEditorWinPresenter decides,
// keeps one text document per tab and companion (each with its own undo steps), and hands key
// releases, caret moves and dropped files to the model.

#include "editor/editor_commands.h"
#include "editor/editor_debug.h"
#include "editor/editor_keys.h"
#include "editor/editor_win_presenter.h"
#include "editor/i_editor_debugger.h"
#include "editor/i_editor_text_buffer.h"
#include "editor/i_editor_window_shell.h"
#include "foundation/user_colors.h"
#include "shell/main_panel_presenter.h"

#include <Qsci/qscidocument.h>

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QKeySequence;
class QTimer;
class QDropEvent;
class QPrintPreviewDialog;
class QLabel;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QPoint;
class QSplitter;
class QTabBar;
class QsciScintilla;

namespace ds {

class IEditorContext;
class IEditorDisk;
class IExternalTextEditor;
class TEditorLexer;
class TListedWidget;
class TSearchDlg;
struct TEditorSettings;

// The disassembly view of an editor window: its widget (a child of the parent, which owns it)
// and the model the window drives.
struct TDisasmWidget {
    QWidget* widget = nullptr;
    IEditorDisasm* model = nullptr;
};
using TDisasmWidgetMaker = std::function<TDisasmWidget(QWidget* parent)>;
// The debugger registers the maker while it lives (an empty one: no disassembly view).
void SetDisasmWidgetMaker(TDisasmWidgetMaker maker);

class TEditorWin final : public QWidget,
                         public IEditorWinView,
                         public IEditorTextBuffer,
                         public IEditorWindowShell,
                         public IEditorDebugDisplay,
                         private IEditorDebugMarks,
                         private IEditCommandTarget,
                         private IUserColorListener {
    Q_OBJECT
public:
    // embedded: a child of another window (the modal compare) rather than a window of its own.
    TEditorWin(TEditorSettings& settings, IEditorContext& context, IEditorDisk& disk,
               IExternalTextEditor& externalEditor, QWidget* parent, bool embedded = false);
    ~TEditorWin() override;

    [[nodiscard]] TEditorWinPresenter& Presenter() noexcept { return m_presenter; }
    [[nodiscard]] TEditorDebug& Debug() noexcept { return m_debug; }
    // The disassembly view's widget; null until a disassembly tab needed it.
    [[nodiscard]] QWidget* DisasmWidget() const noexcept { return m_disasmWidget; }
    // The debug icon (10 to 12) and the line look (0 plain, 1 execution point, 2 breakpoint,
    // 3 breakpoint without code) the gutter shows at the 0-based line; -1: no icon.
    [[nodiscard]] int GutterIconAt(int line) const;
    [[nodiscard]] int LineLookAt(int line) const;
    // Enables the Debug commands as the debugger's state allows.
    void UpdateDebugActions();
    // Enables the text commands (Print, Find, Delete Line ...) for the shown tab.
    void UpdateEditActions();

    [[nodiscard]] TEditorCommands& Commands() noexcept { return m_commands; }
    // The Find or Replace dialog while open.
    [[nodiscard]] TSearchDlg* SearchDialog() const;
    // Find and Replace: nothing while a search dialog is open.
    void OpenSearchDialog(bool replace);
    // Go to Line with the answer to its question.
    void GotoLineText(const std::string& text);
    // Scrolls the caret line into view as the editor does after a search or a jump.
    void EnsureCaretVisible() override;
    // Prints the current file with its header and page numbers (into pdfFile when given).
    void PrintTo(const QString& pdfFile = {});
    // The method-parameter hint for the caret position (empty: none) and the hint shown.
    [[nodiscard]] std::string ParamHintAtCaret() const;
    [[nodiscard]] QString ShownParamHint() const;
    // The hint timer's tick (the caret rested for the hint delay).
    void ParamHintTick();
    [[nodiscard]] QTimer* ParamHintTimer() const noexcept { return m_hintTimer; }
    // The line the gutter's drop mark shows while a bean method is dragged over the text; -1
    // when none shows.
    [[nodiscard]] int DropMarkLine() const;
    // The drop mark's timer and its tick, which hides the mark.
    [[nodiscard]] QTimer* DropMarkTimer() const noexcept { return m_dropMarkTimer; }
    void DropMarkTick();
    // Open File at Cursor.
    void OpenFileAtCursor();
    // Pastes the clipboard's text; the caret stays where it was with PreserveCurPosDuringPaste.
    void Paste();
    // Whether the shown text or any file of a tab is modified.
    [[nodiscard]] bool AnyTextModified() const;
    // The Print Preview window of the current file; the caller shows it.
    [[nodiscard]] std::unique_ptr<QPrintPreviewDialog> MakePrintPreview();
    [[nodiscard]] QsciScintilla* Control() const noexcept { return m_edit; }
    [[nodiscard]] QsciScintilla* CompareControl() const noexcept { return m_compareControl; }
    [[nodiscard]] QTabBar* TabBar() const noexcept { return m_tabBar; }
    [[nodiscard]] QToolBar* ToolBar() const noexcept { return m_toolBar; }
    // The frame whose four edges the tool bar docks to.
    [[nodiscard]] QMainWindow* ToolBarFrame() const noexcept { return m_frame; }
    [[nodiscard]] QMenu* ReopenMenu() const noexcept { return m_reopenMenu; }
    // The tool bar's first button, Switch Module Extension, and its drop-down of companions.
    [[nodiscard]] QToolButton* SwitchButton() const noexcept { return m_switchButton; }
    [[nodiscard]] QMenu* CompanionMenu() const noexcept { return m_companionMenu; }
    // The window's command of that caption (as its menus show it); null when there is none.
    [[nodiscard]] QAction* FindAction(const QString& caption) const;
    [[nodiscard]] QString StatusText(int panel) const;
    // The status line's panel (0 caret, 1 file state, 2 colouring).
    [[nodiscard]] QLabel* StatusPanel(int panel) const { return m_status[panel]; }
    // The main window whose Edit menu the window serves while active (none in the modal compare).
    void SetEditMenuOwner(TMainPanelPresenter* owner) { m_editMenuOwner = owner; }
    // Applies the settings record: font, gutter, tabs, scroll bars, colouring.
    void ApplyEditorSettings();
    // Docks, floats or hides the tool bar as the record's ToolBarPosition says.
    void PlaceToolBar();
    // The tool bar's position as the record keeps it: 0 hidden, 1 to 4 docked at the top,
    // bottom, left or right edge, 6 floating.
    [[nodiscard]] std::uint8_t ToolBarPosition() const;
    // Takes the window's state that the record follows only when asked (the tool bar).
    void CaptureEditorSettings();
    // The pop-up menu of the text control, its Reopen item enabled only with a file history.
    void FillPopupMenu(QMenu& menu);
    // The menu of a right click on the tab bar at a point; false where none opens.
    bool FillTabMenu(QMenu& menu, const QPoint& at);
    // The Editor Options dialog; true when OK changed the record.
    bool RunOptionsDialog();
    // The font dialog (Change Font); true when OK changed the record.
    bool RunFontDialog();

    // IEditorWinView
    void InsertTab(int index, const std::string& caption) override;
    void RemoveTab(int index) override;
    void SetTabCaption(int index, const std::string& caption) override;
    void SelectTab(int index) override;
    void SetTabBarVisible(bool visible) override;
    void SetCaption(const std::string& caption) override;
    void SetStatusText(int panel, const std::string& text, bool raised) override;
    void SetCompanionMenu(const std::vector<TCompanionMenuItem>& items) override;
    void SetToolButtons(const TEditorToolButtons& buttons) override;
    void UpdateUndoTools();
    void ShowDocument(TDocumentId id, const std::string& text) override;
    void ClearText() override;
    void DropDocument(TDocumentId id) override;
    [[nodiscard]] std::string Text() const override;
    [[nodiscard]] bool TextModified() const override;
    void SetTextModified(bool modified) override;
    void SetReadOnly(bool readOnly) override;
    [[nodiscard]] int TextLineCount() const override;
    [[nodiscard]] TViewPos ViewPos() const override;
    void SetViewPos(const TViewPos& pos) override;
    [[nodiscard]] TBookmarks Bookmarks() const override;
    void SetBookmarks(const TBookmarks& bookmarks) override;
    void ApplySyntax(const TSyntaxRules& rules) override;
    void ShowCompare(const TFileCompare* compare, const std::string& otherText) override;
    void Beep() override;

    // IEditorTextBuffer
    [[nodiscard]] int LineCount() const override;
    [[nodiscard]] std::string Line(int line) const override;
    [[nodiscard]] TTextPos Caret() const override;
    [[nodiscard]] TTextPos Anchor() const override;
    void Select(TTextPos anchor, TTextPos caret) override;
    void Replace(TTextPos from, TTextPos to, std::string_view text) override;
    [[nodiscard]] std::string Separators() const override { return m_separators; }
    void BeginEdit() override;
    void EndEdit() override;

    // IEditorWindowShell
    void ShowEditorWindow(bool focus) override;
    void HideEditorWindow() override;
    [[nodiscard]] bool EditorWindowShown() const override;
    void PlaceEditorWindow(int left, int top, int width, int height) override;
    void ShowTextModal(const std::string& file, const std::string& otherText) override;

    // IEditorWinView: the disassembly tab
    void ShowDisassembly(const std::string& module, const std::vector<std::string>& lines,
                         bool listing, int topLine, int cursorRow) override;
    [[nodiscard]] TViewPos DisassemblyPosition() const override;

    // IEditorDebugDisplay
    void EditorDebugStateChanged() override;
    void RepaintEditorGutter() override;
    void ClearEditorExecPoint() override;
    bool EditorDisassemblyIdle() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // IEditCommandTarget: the current text tab's clipboard commands.
    [[nodiscard]] std::optional<TEditCommandState> EditCommandState() override;
    void RunEditCommand(TEditCommand command) override;
    // IUserColorListener: the colouring, gutter and compare take the changed colours.
    void UserColorsChanged() override;

    // IEditorDebugMarks
    void SetExecutionLine(int line) override;
    void RepaintGutter() override;
    [[nodiscard]] IEditorDisasm& Disassembly() override;

    // A key command of the window, acting while it or a child has the focus.
    QAction* NewKeyAction(const char* caption, const QKeySequence& keys);
    // Takes the window's shortcut keys from the text control's own key commands.
    void FreeWindowKeys();
    void BuildActions();
    void BuildDebugActions();
    void BuildEditActions();
    // A drag of the project tree over the text, and its drop; pos in the viewport.
    void TreeDragOver(QDropEvent& event, const QPoint& pos);
    void TreeDrop(QDropEvent& event, const QPoint& pos);
    [[nodiscard]] TDropMetrics DropMetrics() const;
    // The text's left edge in the viewport, after the margins, scrolled sideways.
    [[nodiscard]] int TextAreaX(int viewportX) const;
    void ShowDropMark(int line);
    // Inserts a text dropped on a line of its own before the line (past the end: after it).
    void InsertDroppedLine(std::string text, int line);
    void ShowParamHint(const std::string& text);
    void HideParamHint();
    void ShowTextControl(bool shown);
    [[nodiscard]] std::string WatchTextAtCaret() const;
    // Floats the tool bar at the text control's top left corner and shows it.
    void FloatToolBar();
    void ToggleToolBar();
    void ReopenFile(const std::string& caption);
    void ShowCompanionMenu(const QPoint& at);
    // A double click on panel 0 goes to a line, on panel 1 saves a modified file.
    void StatusPanelDoubleClicked(int panel);
    // One item per companion, the shown one checked; choosing one switches to it.
    void FillCompanionMenu(QMenu& menu);
    // The companion button drops its menu down only while the tool bar lies horizontally.
    void PlaceSwitchButtonMenu();
    void CaretMoved();
    void ShowCaretFrame();
    void RecolourDebugLines();
    void MarkMatches();
    void PaintCompare();
    // Puts the other control of the compare on the partner of this control's caret line.
    void SyncCompare(bool fromLeft);
    [[nodiscard]] long PositionOf(TTextPos pos) const;
    [[nodiscard]] TTextPos PosOf(long position) const;
    void SetBytes(QsciScintilla& control, const std::string& text);

    TEditorSettings& m_settings;
    IEditorContext& m_context;
    IEditorDisk& m_disk;
    IExternalTextEditor& m_external;
    TEditorWinPresenter m_presenter;
    TEditorDebug m_debug{m_presenter, *this, *this};
    TEditorCommands m_commands{*this, *this};
    QPointer<TSearchDlg> m_searchDlg;
    QTimer* m_hintTimer = nullptr;
    QTimer* m_dropMarkTimer = nullptr;
    QLabel* m_hint = nullptr;
    int m_hintLine = -1;
    QWidget* m_disasmWidget = nullptr;
    QWidget* m_disasmHost = nullptr;
    IEditorDisasm* m_disasm = nullptr;
    std::map<std::string, QAction*> m_debugActions;
    TEditorKeys m_keys;
    TMatchState m_match;
    QMainWindow* m_frame = nullptr;
    QToolBar* m_toolBar = nullptr;
    QAction* m_toolBarAction = nullptr;
    QAction* m_switchAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_saveAllAction = nullptr;
    QAction* m_closeAction = nullptr;
    // The tool bar's edit buttons run the edit actions but are enabled as buttons.
    QAction* m_printTool = nullptr;
    QAction* m_undoTool = nullptr;
    QAction* m_redoTool = nullptr;
    QAction* m_findTool = nullptr;
    QAction* m_replaceTool = nullptr;
    QAction* m_nextAction = nullptr;
    QAction* m_previousAction = nullptr;
    QToolButton* m_switchButton = nullptr;
    QMenu* m_companionMenu = nullptr;
    QMenu* m_reopenMenu = nullptr;
    QTabBar* m_tabBar = nullptr;
    QSplitter* m_splitter = nullptr;
    QsciScintilla* m_edit = nullptr;
    QsciScintilla* m_compareControl = nullptr;
    TEditorLexer* m_lexer = nullptr;
    QLabel* m_status[3] = {nullptr, nullptr, nullptr};
    struct TDocument {
        QsciDocument document;
        bool utf8 = false;
    };
    std::map<TDocumentId, TDocument> m_documents;
    QsciDocument m_emptyDocument;
    std::string m_separators = "\t #$%&()*+,-./:;<=>@[]|";
    const TFileCompare* m_compare = nullptr;
    std::vector<TCompanionMenuItem> m_companions;
    bool m_updatingTabs = false;
    bool m_syncing = false;
    // The caret and top line the last sync gave each control (left, right): the control's own
    // report of that move is not synced back.
    long m_syncedCaret[2] = {-1, -1};
    long m_syncedTop[2] = {-1, -1};
    // The shared window is listed under "Editor" while shown; the modal compare is not.
    std::unique_ptr<TListedWidget> m_listed;
    TMainPanelPresenter* m_editMenuOwner = nullptr;
    // Where the modal compare window was when it last closed (for the program's run only).
    QRect m_modalRect;
    // Made last: a colour change may reach the window as soon as it is registered.
    std::unique_ptr<TUserColorListenerScope> m_colorListener;
};

} // namespace ds
