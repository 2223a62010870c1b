// The source editor window's text: the tabs, caption and status, the text control's documents,
// positions and marks, the compare's colours, and dropping calls from the project tree.

#include "editor/ui/editor_win.h"

#include "editor/editor_colors.h"
#include "editor/editor_settings.h"
#include "editor/file_compare.h"
#include "editor/i_editor_context.h"
#include "editor/ui/editor_lexer.h"
#include "editor/ui/editor_options_dlg.h"
#include "editor/ui/editor_win_internal.h"
#include "editor/ui/search_dlg.h"
#include "foundation/ui/font_table.h"
#include "foundation/ui/qt_text.h"
#include "projectui/ui/project_tree_widget.h"
#include "shell/i_help_commands.h"
#include "shell/ui/listed_widget.h"
#include "shell/ui/tool_questions_dlg.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCompleter>
#include <QDialog>
#include <QDropEvent>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStringDecoder>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ds {

namespace {

// Valid UTF-8 shows as UTF-8; any other bytes as Latin-1, one character each, so they come
// back unchanged.
bool IsUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// New lines end as the file's first line does, so an edit keeps the file's form; a file
// without a line end gets the platform's LF.
QsciScintilla::EolMode EolModeOf(std::string_view text) {
    // Only the first line end counts: "a\nb" gives Unix, "a\r\nb" Windows and "a\rb" Mac.
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos || text[end] == '\n') {
        return QsciScintilla::EolUnix;
    }
    // The size test covers a text whose last character is its only CR: for "a\r" the CR is at 1,
    // nothing follows it, and the mode is Mac.
    return end + 1 < text.size() && text[end + 1] == '\n' ? QsciScintilla::EolWindows
                                                          : QsciScintilla::EolMac;
}

} // namespace

// --- tabs, caption, status -----------------------------------------------------------------

void TEditorWin::InsertTab(int index, const std::string& caption) {
    // QTabBar emits currentChanged from within the call, for example when the first tab arrives.
    // The flag marks that change as the program's own and not a user's choice; it is needed only
    // for the length of the call because the signal is delivered directly.
    m_updatingTabs = true;
    m_tabBar->insertTab(index, ToQString(caption));
    m_updatingTabs = false;
}

void TEditorWin::RemoveTab(int index) {
    m_updatingTabs = true;
    // Removing the current tab makes QTabBar choose another one and report it, hence the same
    // guard as in InsertTab.
    m_tabBar->removeTab(index);
    m_updatingTabs = false;
}

void TEditorWin::SetTabCaption(int index, const std::string& caption) {
    m_tabBar->setTabText(index, ToQString(caption));
}

void TEditorWin::SelectTab(int index) {
    m_updatingTabs = true;
    m_tabBar->setCurrentIndex(index);
    m_updatingTabs = false;
}

void TEditorWin::SetTabBarVisible(bool visible) {
    m_tabBar->setVisible(visible);
}

void TEditorWin::SetCaption(const std::string& caption) {
    setWindowTitle(ToQString(caption));
}

void TEditorWin::SetStatusText(int panel, const std::string& text, bool raised) {
    // The panel number is used as an index without a test, so it must name an existing panel.
    m_status[panel]->setText(ToQString(text));
    m_status[panel]->setFrameShadow(raised ? QFrame::Raised : QFrame::Sunken);
    // A raised panel 1 also enables Save All. A sunken one leaves the action as it is: this
    // function only ever switches it on.
    if (panel == 1 && raised && m_saveAllAction != nullptr) {
        m_saveAllAction->setEnabled(true);
    }
}

void TEditorWin::SetCompanionMenu(const std::vector<TCompanionMenuItem>& items) {
    m_companions = items;
}

void TEditorWin::SetToolButtons(const TEditorToolButtons& buttons) {
    // Without the switch action the call is ignored. The save and close actions are used untested
    // after this, so they must be created along with it.
    if (m_switchAction == nullptr) {
        return;
    }
    m_switchAction->setEnabled(buttons.switchExtension);
    m_saveAction->setEnabled(buttons.save);
    m_closeAction->setEnabled(buttons.close);
    // The print tool stands for find and replace too: if it exists, they must exist as well. Find
    // has no flag of its own and follows the one for print.
    if (m_printTool != nullptr) {
        m_printTool->setEnabled(buttons.print);
        m_findTool->setEnabled(buttons.print);
        m_replaceTool->setEnabled(buttons.replace);
        UpdateUndoTools();
    }
}

void TEditorWin::UpdateUndoTools() {
    if (m_undoTool != nullptr) {
        // The control keeps its last text and undo history while a disassembly tab is shown, so
        // asking the control alone would enable Undo for a text that is not on screen.
        const bool text = m_presenter.CurrentTab() >= 0 && !m_presenter.CurrentIsDisassembly();
        m_undoTool->setEnabled(text && m_edit->isUndoAvailable());
        m_redoTool->setEnabled(text && m_edit->isRedoAvailable());
    }
}

void TEditorWin::FillCompanionMenu(QMenu& menu) {
    // Clearing first lets the same menu be filled again and again without its entries piling up.
    menu.clear();
    for (const TCompanionMenuItem& item : m_companions) {
        QAction* action = menu.addAction(ToQString(item.caption));
        action->setCheckable(true);
        action->setChecked(item.checked);
        // The slot needs its own copy of the caption: item refers into m_companions, which
        // SetCompanionMenu may replace before the entry is chosen.
        const std::string caption = item.caption;
        connect(action, &QAction::triggered, this, [this, caption] {
            // The extension is what follows the last dot: "Unit1.cpp" has it at 5 and gives "cpp".
            // Without a dot rfind returns npos, adding 1 wraps to 0, and the whole caption is
            // passed.
            m_presenter.SwitchCompanion(
                m_presenter.KindOfExt(caption.substr(caption.rfind('.') + 1)));
        });
    }
}

void TEditorWin::PlaceSwitchButtonMenu() {
    // Docked, the drop-down fits only a horizontal bar; floated, it is always there and 20
    // pixels wider than the other buttons.
    const bool floating = m_toolBar->isWindow();
    if (floating || m_toolBar->orientation() == Qt::Horizontal) {
        m_switchButton->setMenu(m_companionMenu);
        m_switchButton->setPopupMode(QToolButton::MenuButtonPopup);
    } else {
        m_switchButton->setMenu(nullptr);
    }
    const QWidget* other = m_toolBar->widgetForAction(m_saveAction);
    // A button with a size hint of 24 gives 44 while floating. The 0 when docked takes back the
    // width set earlier; widgetForAction may return null, which is also treated as 0.
    m_switchButton->setMinimumWidth(floating && other != nullptr ? other->sizeHint().width() + 20
                                                                 : 0);
}

bool TEditorWin::FillTabMenu(QMenu& menu, const QPoint& at) {
    // tabAt gives -1 beside the tabs, and that is ruled out first because currentIndex is -1 too
    // when the bar is empty.
    if (m_tabBar->tabAt(at) < 0 || m_tabBar->tabAt(at) != m_tabBar->currentIndex()) {
        return false;
    }
    const int tab = m_presenter.CurrentTab();
    // The test for a tab must precede Tab(tab), which is given the number as an index. A tab whose
    // kind is not a companion kind gets the pop-up menu even with modules in one window.
    if (m_settings.ModulesInOneWindow && tab >= 0 && m_presenter.Tab(tab).Kind < CompanionKinds) {
        FillCompanionMenu(menu);
    } else {
        FillPopupMenu(menu);
    }
    return true;
}

// A right click on the active tab: its companions with modules in one tab, else the window's
// pop-up menu; on another tab no menu.
void TEditorWin::ShowCompanionMenu(const QPoint& at) {
    QMenu menu(this);
    // The point is in the tab bar's coordinates, as tabAt needs it, and is mapped to the screen
    // only for showing. exec returns once the menu is closed, so the menu can live on the stack.
    if (FillTabMenu(menu, at)) {
        menu.exec(m_tabBar->mapToGlobal(at));
    }
}

// --- the text control ----------------------------------------------------------------------

void TEditorWin::SetBytes(QsciScintilla& control, const std::string& text) {
    // The encoding is set before the text, so that the bytes that follow are read in it.
    control.setUtf8(IsUtf8(text));
    control.SendScintilla(Sci::SCI_SETTEXT, 0UL, static_cast<const char*>(text.c_str()));
    // The mode belongs to the document: each tab keeps its file's.
    control.setEolMode(EolModeOf(text));
    // Loading is not an edit: without this the first undo would take the file's text away again.
    // The save point then makes the control report the text as unmodified.
    Send(control, Sci::SCI_EMPTYUNDOBUFFER);
    Send(control, Sci::SCI_SETSAVEPOINT);
}

// Each id has a Scintilla document of its own that holds its text, undo history and encoding flag.
// The first call creates and fills it; later calls bring it back into the control.
void TEditorWin::ShowDocument(TDocumentId id, const std::string& text) {
    ShowTextControl(true);
    auto it = m_documents.find(id);
    if (it == m_documents.end()) {
        it = m_documents.emplace(id, TDocument{}).first;
        m_edit->setDocument(it->second.document);
        SetBytes(*m_edit, text);
        // The flag is read back from the control after loading, and is set again whenever the
        // document returns.
        it->second.utf8 = m_edit->isUtf8();
        return;
    }
    m_edit->setDocument(it->second.document);
    m_edit->setUtf8(it->second.utf8);
    // An unchanged text is left alone, because SetBytes would empty the undo history. Only when
    // the caller's text differs from the document's is it loaded anew.
    if (Text() != text) {
        SetBytes(*m_edit, text);
        it->second.utf8 = m_edit->isUtf8();
    }
}

void TEditorWin::ClearText() {
    ShowTextControl(true);
    // The control gets a new empty document. Deleting the text instead would empty the document
    // that still belongs to a tab in m_documents.
    m_emptyDocument = QsciDocument();
    m_edit->setDocument(m_emptyDocument);
}

void TEditorWin::DropDocument(TDocumentId id) {
    // An unknown id is ignored. If the id is shown again later, ShowDocument starts with a new
    // document and no undo history.
    m_documents.erase(id);
}

std::string TEditorWin::Text() const {
    // The buffer has one byte more than the text for the terminating zero that Scintilla writes: a
    // text of 5 bytes takes a buffer of 6 and is cut back to 5 at the end.
    const long length = Send(*m_edit, Sci::SCI_GETLENGTH);
    std::string bytes(static_cast<std::size_t>(length) + 1, '\0');
    (void)m_edit->SendScintilla(Sci::SCI_GETTEXT, static_cast<unsigned long>(length + 1),
                                static_cast<void*>(bytes.data()));
    bytes.resize(static_cast<std::size_t>(length));
    return bytes;
}

bool TEditorWin::TextModified() const {
    return m_edit->isModified();
}

void TEditorWin::SetTextModified(bool modified) {
    m_edit->setModified(modified);
}

void TEditorWin::SetReadOnly(bool readOnly) {
    m_edit->setReadOnly(readOnly);
}

int TEditorWin::TextLineCount() const {
    return m_edit->lines();
}

// Turns a line and column into a document position and pulls both into range. Columns count bytes,
// so a two-byte UTF-8 character takes two. On a line from 10 to 14 column 9 gives min(19, 14) =
// 14, the end of the line, and not a place in the next one.
long TEditorWin::PositionOf(TTextPos pos) const {
    const long lines = Send(*m_edit, Sci::SCI_GETLINECOUNT);
    const long line = std::clamp<long>(pos.line, 0, lines - 1);
    const long start = Send(*m_edit, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = Send(*m_edit, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    return std::min(start + std::max(pos.col, 0), end);
}

// The counterpart of PositionOf; the column is again the distance in bytes from the start of the
// line.
TTextPos TEditorWin::PosOf(long position) const {
    const long line =
        Send(*m_edit, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long start = Send(*m_edit, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return {static_cast<int>(line), static_cast<int>(position - start)};
}

TViewPos TEditorWin::ViewPos() const {
    TViewPos pos;
    const long caret = Send(*m_edit, Sci::SCI_GETCURRENTPOS);
    const long anchor = Send(*m_edit, Sci::SCI_GETANCHOR);
    const TTextPos at = PosOf(caret);
    pos.caretLine = at.line;
    pos.caretCol = at.col;
    // The length is signed and measured from the caret, so the direction of the selection is kept.
    // Anchor 10 with caret 15 is stored as -5, and SetViewPos gets 15 - 5 = 10 back.
    pos.selLength = static_cast<int>(anchor - caret);
    pos.topLine = static_cast<int>(Send(*m_edit, Sci::SCI_GETFIRSTVISIBLELINE));
    pos.horzPos = static_cast<int>(Send(*m_edit, Sci::SCI_GETXOFFSET));
    return pos;
}

void TEditorWin::SetViewPos(const TViewPos& pos) {
    const long caret = PositionOf({pos.caretLine, pos.caretCol});
    const long length = Send(*m_edit, Sci::SCI_GETLENGTH);
    // The text may be shorter than when the position was taken, so the anchor is held within it;
    // PositionOf does the same for the caret.
    const long anchor = std::clamp<long>(caret + pos.selLength, 0, length);
    // Setting the selection scrolls the caret into view. The stored top line and sideways offset
    // therefore have to come after it, or they would be lost.
    Send(*m_edit, Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    Send(*m_edit, Sci::SCI_SETFIRSTVISIBLELINE,
         static_cast<unsigned long>(std::max(pos.topLine, 0)));
    Send(*m_edit, Sci::SCI_SETXOFFSET, static_cast<unsigned long>(std::max(pos.horzPos, 0)));
}

TBookmarks TEditorWin::Bookmarks() const {
    TBookmarks marks;
    // Bookmark i is marker number i, so the count must stay within the markers 0 to 19 left for
    // bookmarks. A bookmark that is not set comes back as -1.
    for (int i = 0; i < EditorBookmarkCount; ++i) {
        marks[static_cast<std::size_t>(i)] =
            static_cast<int>(Send(*m_edit, Sci::SCI_MARKERNEXT, 0UL, 1L << i));
    }
    return marks;
}

void TEditorWin::SetBookmarks(const TBookmarks& bookmarks) {
    for (int i = 0; i < EditorBookmarkCount; ++i) {
        // Each marker is removed before it is placed, so a bookmark sits on one line at most.
        // Negative entries, as Bookmarks() returns them, just clear theirs.
        Send(*m_edit, Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(i));
        const int line = bookmarks[static_cast<std::size_t>(i)];
        if (line >= 0) {
            Send(*m_edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), i);
        }
    }
}

void TEditorWin::ApplySyntax(const TSyntaxRules& rules) {
    m_separators = rules.separators;
    m_lexer->SetRules(rules);
}

void TEditorWin::Beep() {
    QApplication::beep();
}

// --- key commands and marks ------------------------------------------------------------------

int TEditorWin::LineCount() const {
    return static_cast<int>(Send(*m_edit, Sci::SCI_GETLINECOUNT));
}

std::string TEditorWin::Line(int line) const {
    const long start = Send(*m_edit, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = Send(*m_edit, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::max(end - start, 0L)));
    // Reads the stored bytes one at a time up to the line's end position, so the result holds no
    // CR or LF and an empty line gives an empty string.
    for (long i = start; i < end; ++i) {
        bytes +=
            static_cast<char>(Send(*m_edit, Sci::SCI_GETCHARAT, static_cast<unsigned long>(i)));
    }
    return bytes;
}

TTextPos TEditorWin::Caret() const {
    return PosOf(Send(*m_edit, Sci::SCI_GETCURRENTPOS));
}

TTextPos TEditorWin::Anchor() const {
    return PosOf(Send(*m_edit, Sci::SCI_GETANCHOR));
}

void TEditorWin::Select(TTextPos anchor, TTextPos caret) {
    // Both ends go through PositionOf, so places outside the text are moved to the nearest valid
    // one.
    Send(*m_edit, Sci::SCI_SETSEL, static_cast<unsigned long>(PositionOf(anchor)),
         PositionOf(caret));
}

// Works through Scintilla's target range, so the selection need not be set first. Equal ends make
// it an insertion, and an empty text makes it a deletion.
void TEditorWin::Replace(TTextPos from, TTextPos to, std::string_view text) {
    const long start = PositionOf(from);
    Send(*m_edit, Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
    Send(*m_edit, Sci::SCI_SETTARGETEND, static_cast<unsigned long>(PositionOf(to)));
    const std::string bytes(text);
    (void)m_edit->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()),
                                static_cast<const char*>(bytes.c_str()));
    // The caret goes behind the new text: a start of 40 and 3 bytes put it at 43, whatever the
    // length of the replaced part was.
    Send(*m_edit, Sci::SCI_GOTOPOS,
         static_cast<unsigned long>(start + static_cast<long>(bytes.size())));
}

void TEditorWin::BeginEdit() {
    // Edits up to the matching EndEdit are undone in one step. The calls must be paired, or later
    // edits would join the same step.
    Send(*m_edit, Sci::SCI_BEGINUNDOACTION);
}

void TEditorWin::EndEdit() {
    Send(*m_edit, Sci::SCI_ENDUNDOACTION);
}

void TEditorWin::CaretMoved() {
    m_presenter.CaretMoved();
    MarkMatches();
    // The edit control is the left side of a compare, so its caret leads here.
    SyncCompare(true);
    ShowCaretFrame();
}

// The caret line's frame, except on the execution line, which shows its colours and nothing else.
void TEditorWin::ShowCaretFrame() {
    int line = 0;
    int index = 0;
    m_edit->getCursorPosition(&line, &index);
    const auto markers =
        static_cast<unsigned>(Send(*m_edit, Sci::SCI_MARKERGET, static_cast<unsigned long>(line)));
    const bool shown = m_settings.FrameLine && (markers & (1U << ExecLineMarker)) == 0;
    // The control is told only about a real change, as this runs at every caret move.
    if (m_edit->SendScintilla(Sci::SCI_GETCARETLINEVISIBLE) != (shown ? 1 : 0)) {
        m_edit->setCaretLineVisible(shown);
    }
}

void TEditorWin::MarkMatches() {
    bool repaint = false;
    // A bracket at the caret takes precedence; keywords are tried only if there is none. The
    // bracket search may ask for a repaint even without a match, so its request is kept beside the
    // keyword's.
    if (!MatchBracketAtCaret(*this, m_match, repaint)) {
        bool keywordRepaint = false;
        (void)MatchKeywordAtCaret(*this, m_match, keywordRepaint);
        repaint = repaint || keywordRepaint;
    }
    if (!repaint) {
        return;
    }
    Send(*m_edit, Sci::SCI_SETINDICATORCURRENT, MatchIndicator);
    Send(*m_edit, Sci::SCI_INDICATORCLEARRANGE, 0UL, Send(*m_edit, Sci::SCI_GETLENGTH));
    // Nothing matches any more: the old marks were cleared just above and no new ones follow.
    if (!m_match.active) {
        return;
    }
    // The colour belongs to the indicator and not to a range, so it is set for the current match
    // as a whole. This works because one match is shown at a time.
    Send(*m_edit, Sci::SCI_INDICSETFORE, MatchIndicator,
         m_match.colour == TMatchState::TColour::Parenthesis ? EditorColors().parenthesis
                                                             : EditorColors().matchedKeywords);
    std::vector<TMatchMark> marks = m_match.middle;
    marks.push_back(m_match.first);
    marks.push_back(m_match.second);
    for (const TMatchMark& mark : marks) {
        // Marks count their positions from 1 and PositionOf counts columns from 0: position 5 is
        // column 4.
        const long start = PositionOf({mark.line, mark.pos - 1});
        Send(*m_edit, Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start),
             static_cast<long>(mark.word.size()));
    }
}

// --- compare -------------------------------------------------------------------------------

void TEditorWin::ShowCompare(const TFileCompare* compare, const std::string& otherText) {
    // Only the pointer is kept, and painting and syncing read through it later. The compare must
    // stay alive until another one, or null, is passed here.
    m_compare = compare;
    m_nextAction->setEnabled(compare != nullptr);
    m_previousAction->setEnabled(compare != nullptr);
    Send(*m_edit, Sci::SCI_MARKERDELETEALL, CompareInsertedMarker);
    Send(*m_edit, Sci::SCI_MARKERDELETEALL, CompareChangedMarker);
    Send(*m_edit, Sci::SCI_SETINDICATORCURRENT, ChangedCharIndicator);
    Send(*m_edit, Sci::SCI_INDICATORCLEARRANGE, 0UL, Send(*m_edit, Sci::SCI_GETLENGTH));
    if (compare == nullptr) {
        m_compareControl->hide();
        // Scintilla refuses changes to a read-only document, even from the program, so the lock is
        // lifted around the load. The same holds for the new text below.
        m_compareControl->setReadOnly(false);
        SetBytes(*m_compareControl, {});
        m_compareControl->setReadOnly(true);
        return;
    }
    m_compareControl->setReadOnly(false);
    SetBytes(*m_compareControl, otherText);
    m_compareControl->setReadOnly(true);
    m_compareControl->show();
    // Both sides get half the width, 400 each for 800. The floor of 50 keeps both open when the
    // splitter is still very narrow or has no size yet.
    const int half = std::max(m_splitter->width() / 2, 50);
    m_splitter->setSizes({half, half});
    PaintCompare();
    // No caret or top line is ever -1, so the sync that follows cannot be mistaken for an echo of
    // an earlier one.
    m_syncedCaret[0] = m_syncedCaret[1] = -1;
    m_syncedTop[0] = m_syncedTop[1] = -1;
    SyncCompare(true);
}

// Marks both controls by the compare's answer for each line. It needs m_compare to be set and both
// texts loaded, since it works with their line positions.
void TEditorWin::PaintCompare() {
    for (const TCompareSide side : {TCompareSide::Left, TCompareSide::Right}) {
        QsciScintilla& control = side == TCompareSide::Left ? *m_edit : *m_compareControl;
        Send(control, Sci::SCI_SETINDICATORCURRENT, ChangedCharIndicator);
        const int lines = static_cast<int>(Send(control, Sci::SCI_GETLINECOUNT));
        for (int line = 0; line < lines; ++line) {
            const TDiffLine state = m_compare->LineState(side, line);
            if (state.kind == TDiffLineKind::Equal) {
                continue;
            }
            const long start =
                Send(control, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            const bool inserted = state.kind == TDiffLineKind::Inserted;
            Send(control, Sci::SCI_MARKERADD, static_cast<unsigned long>(line),
                 inserted ? CompareInsertedMarker : CompareChangedMarker);
            // The entries are offsets from the line's start, each coloured by itself: with the
            // line at 200, entry 3 colours position 203.
            for (std::size_t i = 0; i < state.changedChars.size(); ++i) {
                if (state.changedChars[i]) {
                    Send(control, Sci::SCI_INDICATORFILLRANGE,
                         static_cast<unsigned long>(start + static_cast<long>(i)), 1);
                }
            }
        }
    }
}

namespace {

// Where a position of a control lies across its text area: x from the area's left edge as the
// control shows it now, and the area's width.
struct TCompareColumn {
    long x = 0;
    long width = 0;
};

TCompareColumn ColumnOnScreen(const QsciScintilla& control, long position) {
    const long line =
        Send(control, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long start = Send(control, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    // The x of a line's start moves left as the control scrolls; adding the offset back gives the
    // fixed left edge of the text area. With 40 pixels of margins and a scroll of 100 the start
    // lies at -60, and the edge is 40. A character at x 190 is then 150 into the area, while a
    // negative result means it is scrolled off to the left.
    const long left =
        Send(control, Sci::SCI_POINTXFROMPOSITION, 0, start) + Send(control, Sci::SCI_GETXOFFSET);
    return {Send(control, Sci::SCI_POINTXFROMPOSITION, 0, position) - left,
            control.viewport()->width() - left};
}

} // namespace

// Either control takes the other along: the partner of the source's caret line gets the
// target's caret, at the same height and on the corresponding character, and the target
// scrolls sideways to show it.
void TEditorWin::SyncCompare(bool fromLeft) {
    // Moving the target makes it report a caret move of its own, and m_syncing stops that from
    // coming back here in the middle of a sync.
    if (m_compare == nullptr || m_syncing || !m_compareControl->isVisible() ||
        !m_edit->isVisible()) {
        return;
    }
    const TCompareSide side = fromLeft ? TCompareSide::Left : TCompareSide::Right;
    QsciScintilla& source = fromLeft ? *m_edit : *m_compareControl;
    QsciScintilla& target = fromLeft ? *m_compareControl : *m_edit;
    const std::size_t from = fromLeft ? 0 : 1;
    const std::size_t to = 1 - from;
    const long caret = Send(source, Sci::SCI_GETCURRENTPOS);
    const long top = Send(source, Sci::SCI_GETFIRSTVISIBLELINE);
    if (caret == m_syncedCaret[from] && top == m_syncedTop[from]) {
        return; // the source reports the move the last sync gave it
    }
    const std::vector<int>& objects =
        fromLeft ? m_compare->LeftObjects() : m_compare->RightObjects();
    const TTextPos at = [&] {
        const long line =
            Send(source, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
        const long start =
            Send(source, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        return TTextPos{static_cast<int>(line), static_cast<int>(caret - start)};
    }();
    const int line = std::min(at.line, static_cast<int>(objects.size()) - 1);
    const int partner = m_compare->Partner(side, line);
    // A line without a partner leaves the other side where it is.
    if (partner < 0) {
        return;
    }
    // Set only after the early returns above, so none of them can leave it on and block later
    // syncs.
    m_syncing = true;
    const long partnerStart =
        Send(target, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(partner));
    const long partnerEnd =
        Send(target, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(partner));
    const long column = line == at.line ? m_compare->PartnerColumn(side, line, at.col) : 0;
    // The column is cut at the end of the partner line, which may be shorter, so the caret does
    // not slip into the next line.
    const long position = std::min(partnerStart + column, partnerEnd);
    Send(target, Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(position));
    Send(target, Sci::SCI_SETFIRSTVISIBLELINE,
         static_cast<unsigned long>(std::max(partner - (line - static_cast<int>(top)), 0)));
    // Equal lines scroll alike while the source's caret is well inside its view; otherwise the
    // target shows its caret, as the last column when it would leave the view.
    const TCompareColumn shown = ColumnOnScreen(source, caret);
    const bool equal = m_compare->LineState(side, line).kind == TDiffLineKind::Equal;
    // The limit is four fifths of the width: in an area of 500 pixels the caret may be at most 400
    // in for both sides to scroll alike.
    if (equal && shown.x >= 0 && shown.x <= shown.width * 4 / 5) {
        Send(target, Sci::SCI_SETXOFFSET,
             static_cast<unsigned long>(Send(source, Sci::SCI_GETXOFFSET)));
    } else {
        const TCompareColumn partnerShown = ColumnOnScreen(target, position);
        if (partnerShown.x < 0 || partnerShown.x > partnerShown.width * 4 / 5) {
            // The width of the source's caret character, or of a blank at a line's end.
            const long next =
                Send(source, Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(caret));
            const long charWidth =
                Send(source, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(next)) == at.line
                    ? Send(source, Sci::SCI_POINTXFROMPOSITION, 0, next) -
                          Send(source, Sci::SCI_POINTXFROMPOSITION, 0, caret)
                    : static_cast<long>(source.SendScintilla(
                          Sci::SCI_TEXTWIDTH, static_cast<unsigned long>(Sci::STYLE_DEFAULT), " "));
            // Puts the caret's character at the right edge. With offset 0, x 700, width 500 and a
            // character of 8 the new offset is 208, so the caret is drawn at 492 and its 8 pixels
            // just fit. A caret off to the left can give a negative offset, which becomes 0.
            const long offset = Send(target, Sci::SCI_GETXOFFSET) + partnerShown.x -
                                partnerShown.width + std::max(charWidth, 1L);
            Send(target, Sci::SCI_SETXOFFSET, static_cast<unsigned long>(std::max(offset, 0L)));
        }
    }
    // The target's real state is read back, since Scintilla may have limited the scroll. When the
    // target later reports this move, the comparison at the top recognises it.
    m_syncedCaret[to] = Send(target, Sci::SCI_GETCURRENTPOS);
    m_syncedTop[to] = Send(target, Sci::SCI_GETFIRSTVISIBLELINE);
    // These values describe only a move received from a sync. The source has led this time, so its
    // old ones are dropped and its next report is not mistaken for an echo.
    m_syncedCaret[from] = -1;
    m_syncedTop[from] = -1;
    m_syncing = false;
}

// --- dropping from the project tree -----------------------------------------------------------

int TEditorWin::TextAreaX(int viewportX) const {
    // Turns a viewport x into one within the unscrolled text. With margins of 57 in all and a
    // scroll of 30, x 100 becomes 100 - 57 + 30 = 73; a point over the margins can come out
    // negative.
    long margins = Send(*m_edit, Sci::SCI_GETMARGINLEFT);
    const long count = Send(*m_edit, Sci::SCI_GETMARGINS);
    for (long m = 0; m < count; ++m) {
        margins += Send(*m_edit, Sci::SCI_GETMARGINWIDTHN, static_cast<unsigned long>(m));
    }
    return viewportX - static_cast<int>(margins) +
           static_cast<int>(Send(*m_edit, Sci::SCI_GETXOFFSET));
}

TDropMetrics TEditorWin::DropMetrics() const {
    TDropMetrics metrics;
    metrics.topLine = m_edit->firstVisibleLine();
    // Both sizes are kept at 1 or more, so calculations with them never meet a zero.
    metrics.lineHeight = std::max(m_edit->textHeight(0), 1);
    metrics.charWidth =
        std::max(static_cast<int>(m_edit->SendScintilla(
                     Sci::SCI_TEXTWIDTH, static_cast<unsigned long>(Sci::STYLE_DEFAULT), "X")),
                 1);
    return metrics;
}

void TEditorWin::ShowDropMark(int line) {
    // The old mark goes first, so there is at most one; a negative line just removes it.
    Send(*m_edit, Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(DropMarker));
    if (line >= 0) {
        Send(*m_edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), DropMarker);
    }
}

int TEditorWin::DropMarkLine() const {
    // Asks the control itself, so the answer follows the marker if an edit has moved it, and is -1
    // when there is none.
    return static_cast<int>(Send(*m_edit, Sci::SCI_MARKERNEXT, 0UL, 1L << DropMarker));
}

void TEditorWin::DropMarkTick() {
    // Stopping the timer makes this happen once for each start. TreeDrop calls it as well, to end
    // the display at once.
    m_dropMarkTimer->stop();
    ShowDropMark(-1);
}

void TEditorWin::TreeDragOver(QDropEvent& event, const QPoint& pos) {
    // Each move starts the waiting time over. The paths that refuse the drag leave the timer
    // stopped, as they also remove the mark.
    m_dropMarkTimer->stop();
    const std::optional<TTreeDrag> drag = m_context.ProjectTreeDrag();
    if (!drag || m_presenter.CurrentTab() < 0 || m_presenter.CurrentIsDisassembly() ||
        !TreeDropAccepted(m_edit->isReadOnly(), m_context.TargetCompiler() != nullptr, *drag)) {
        ShowDropMark(-1);
        event.ignore();
        return;
    }
    const bool inLine =
        m_context.TreeDropInLine((event.modifiers() & Qt::ShiftModifier) != Qt::NoModifier);
    const TTextPos at = DropPosition(TextAreaX(pos.x()), pos.y(), inLine, DropMetrics());
    if (at.line < 0) {
        ShowDropMark(-1);
        event.ignore();
        return;
    }
    if (inLine) {
        // Within a line the caret itself shows where the text would go, so the gutter mark is
        // removed. For a whole line it is the other way round: the mark shows the place and the
        // caret stays where it was.
        ShowDropMark(-1);
        Select(at, at);
        m_edit->setFocus();
    } else {
        ShowDropMark(at.line);
    }
    m_dropMarkTimer->start();
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

void TEditorWin::TreeDrop(QDropEvent& event, const QPoint& pos) {
    DropMarkTick();
    // The event is refused in advance, so every early return below leaves it refused; only a
    // finished insertion accepts it.
    event.ignore();
    const std::optional<TTreeDrag> drag = m_context.ProjectTreeDrag();
    // The drop repeats the drag's test: a read-only text never takes it.
    if (!isEnabled() || !drag || m_presenter.CurrentTab() < 0 ||
        m_presenter.CurrentIsDisassembly() ||
        !TreeDropAccepted(m_edit->isReadOnly(), m_context.TargetCompiler() != nullptr, *drag)) {
        return;
    }
    const bool inLine =
        m_context.TreeDropInLine((event.modifiers() & Qt::ShiftModifier) != Qt::NoModifier);
    bool asLine = !inLine;
    const std::string text = m_context.TreeDragText(asLine);
    if (text.empty()) {
        return;
    }
    const TTextPos at = DropPosition(TextAreaX(pos.x()), pos.y(), inLine, DropMetrics());
    if (at.line < 0) {
        return;
    }
    if (asLine) {
        InsertDroppedLine(text, at.line);
    } else {
        Select(at, at);
        // The grouping makes the drop a single step for undo. Both ends are the caret just set, so
        // Replace inserts and removes nothing.
        BeginEdit();
        Replace(Caret(), Caret(), text);
        EndEdit();
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    // The drag began in the project tree, so the window and its text take over the focus for the
    // user to type on.
    activateWindow();
    m_edit->setFocus();
}

void TEditorWin::InsertDroppedLine(std::string text, int line) {
    std::vector<std::string> lines;
    // A Scintilla document has at least one line even when empty, so lines.back() below is valid.
    for (int i = 0; i < LineCount(); ++i) {
        lines.push_back(Line(i));
    }
    // Below the text the line goes last: before the empty line after a final line end, else
    // after the last line.
    if (line >= LineCount() && lines.back().empty()) {
        line = LineCount() - 1;
    }
    line = std::min(line, LineCount());
    text = WholeLineDropText(text, lines, line);
    // The new line ends as the file's lines do.
    if (m_edit->eolMode() == QsciScintilla::EolUnix) {
        // This relies on the text from WholeLineDropText ending in CR LF: "x;\r\n" loses the CR
        // and becomes "x;\n". For Mac files the LF is dropped instead, and for Windows files both
        // stay.
        text.erase(text.size() - 2, 1);
    } else if (m_edit->eolMode() == QsciScintilla::EolMac) {
        text.pop_back();
    }
    BeginEdit();
    if (line >= LineCount()) {
        // The last line has no line end to insert behind, so the new line's own end is moved to
        // its front: "x;\n" goes in as "\nx;". After "b" this gives "b\nx;", and the file still
        // ends without a line end.
        const TTextPos end{LineCount() - 1, static_cast<int>(lines.back().size())};
        const std::string lineEnd = text.substr(text.find_last_not_of("\r\n") + 1);
        Select(end, end);
        Replace(end, end, lineEnd + text.substr(0, text.size() - lineEnd.size()));
    } else {
        // Inserting at column 0 pushes the present line down, and the text's own line end
        // separates the two.
        Select({line, 0}, {line, 0});
        Replace({line, 0}, {line, 0}, text);
    }
    EndEdit();
}

} // namespace ds
