// The source editor window's commands: the tool bar and the options, the Edit menu, the
// editor's own commands with printing, search and the parameter hint, and opening the file at
// the cursor.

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
#include "foundation/ui/printer_choice.h"
#include "foundation/ui/qt_text.h"
#include "projectui/ui/project_tree_widget.h"
#include "shell/i_help_commands.h"
#include "shell/tool_macros.h"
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
#include <QDialog>
#include <QDropEvent>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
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

// --- the tool bar ----------------------------------------------------------------------------

void TEditorWin::PlaceToolBar() {
    // Positions 1 to 4 index this array at position - 1, so 3 takes entry 2, the left area.
    // ToolBarPosition maps the areas back to the same numbers, and the two must stay in step.
    constexpr std::array<Qt::ToolBarArea, 4> Areas = {Qt::TopToolBarArea, Qt::BottomToolBarArea,
                                                      Qt::LeftToolBarArea, Qt::RightToolBarArea};
    const int position = m_settings.ToolBarPosition;
    // A floating bar is a top-level window. Its window flags have to go back to a plain widget's
    // before the frame can dock it or it can count as hidden.
    if (m_toolBar->isWindow()) {
        m_toolBar->setWindowFlags(Qt::Widget);
    }
    if (position >= 1 && position <= 4) {
        m_frame->addToolBar(Areas[static_cast<std::size_t>(position - 1)], m_toolBar);
        PlaceSwitchButtonMenu();
        // Changing window flags hides a widget in Qt, so a bar that was floating needs this show()
        // after docking.
        m_toolBar->show();
    } else {
        // Any other position floats the tool bar, as its visibility command does.
        m_toolBar->hide();
        if (position != 0) {
            FloatToolBar();
        }
    }
    m_toolBarAction->setChecked(position != 0);
}

// Reads the position from the bar's actual state: 0 hidden, 1 to 4 docked, 6 floating. The window
// test comes first because a floating bar whose editor window is not shown is itself not visible,
// yet must still report 6 and not 0.
std::uint8_t TEditorWin::ToolBarPosition() const {
    if (m_toolBar->isWindow()) {
        return 6;
    }
    // isHidden() tells whether the bar itself was hidden, so a docked bar inside an editor window
    // that is not on screen still reports its area.
    if (m_toolBar->isHidden()) {
        return 0;
    }
    switch (m_frame->toolBarArea(m_toolBar)) {
    case Qt::TopToolBarArea:
        return 1;
    case Qt::BottomToolBarArea:
        return 2;
    case Qt::LeftToolBarArea:
        return 3;
    case Qt::RightToolBarArea:
        return 4;
    default:
        return 6;
    }
}

// Docking the bar somewhere else does not go through PlaceToolBar or ToggleToolBar, so the stored
// position is refreshed here from the bar itself.
void TEditorWin::CaptureEditorSettings() {
    m_settings.ToolBarPosition = ToolBarPosition();
}

// Turns the bar into a frameless tool window at the top left corner of the text. The orientation
// is set explicitly because a bar coming from the left or right area is vertical, and the size is
// adjusted after that, when the layout is known.
void TEditorWin::FloatToolBar() {
    const QPoint at = m_edit->mapToGlobal(QPoint(0, 0));
    m_toolBar->setOrientation(Qt::Horizontal);
    m_toolBar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    PlaceSwitchButtonMenu();
    m_toolBar->adjustSize();
    m_toolBar->move(at);
    // A floating tool bar shows and hides with its window.
    m_toolBar->setVisible(isVisible());
}

// Editor Toolbar Visible: a shown tool bar hides, a hidden one floats.
void TEditorWin::ToggleToolBar() {
    // Decides by the bar's live state and not by the stored setting. A docked bar that is hidden
    // here comes back floating, since its former area is not remembered.
    if (ToolBarPosition() != 0) {
        // Without this reset the hidden bar would still be a window, and ToolBarPosition would go
        // on answering 6, so the next toggle would hide it again.
        if (m_toolBar->isWindow()) {
            m_toolBar->setWindowFlags(Qt::Widget);
        }
        m_toolBar->hide();
        m_settings.ToolBarPosition = 0;
    } else {
        FloatToolBar();
        m_settings.ToolBarPosition = 6;
    }
    m_toolBarAction->setChecked(m_settings.ToolBarPosition != 0);
}

void TEditorWin::ReopenFile(const std::string& caption) {
    // A negative result means that no tab was opened, and the beep is the only sign of it given
    // here.
    if (m_presenter.OpenFile(TEditorWinPresenter::ReopenName(caption), false, true, true) < 0) {
        Beep();
    }
}

// Finds one of this window's actions by its exact text, with ampersand, spaces and dots, as in
// "&Find ...". The tool buttons and UpdateEditActions rely on this, so changing a caption in one
// place means changing it in all. The first match wins, and nullptr means there is none.
QAction* TEditorWin::FindAction(const QString& caption) const {
    for (QAction* action : actions()) {
        if (action->text() == caption) {
            return action;
        }
    }
    return nullptr;
}

QString TEditorWin::StatusText(int panel) const {
    // The panel must be a valid index into m_status.
    return m_status[panel]->text();
}

// Carries m_settings over to the controls. It can be run again at any time, and both settings
// dialogs end with it. The text control and the compare control get the same font, margins and
// colours, so that lines shown side by side match.
void TEditorWin::ApplyEditorSettings() {
    const QFont font = MakeInstalledFont(m_settings.Font.name, m_settings.Font.size,
                                         m_settings.Font.bold, m_settings.Font.italic);
    m_lexer->ApplyColours(font);
    m_edit->setFont(font);
    m_compareControl->setFont(font);
    for (QsciScintilla* control : {m_edit, m_compareControl}) {
        control->setMarginLineNumbers(0, m_settings.ShowLineNumbers);
        // A width of 0 removes the number margin altogether, where turning the numbers off alone
        // would leave an empty strip.
        control->setMarginWidth(0, m_settings.ShowLineNumbers ? 32 : 0);
        control->setMarginsForegroundColor(FromColorValue(EditorColors().lineNumbers));
        // A tab size of 0 is raised to 1, so the control never gets a zero tab width.
        control->setTabWidth(std::max<int>(m_settings.TabSize, 1));
        Send(*control, Sci::SCI_SETHSCROLLBAR, m_settings.NoHorizScrollBar ? 0 : 1);
        // One indicator marks both matched parentheses and matched keywords, so its colour follows
        // the kind of match current at this moment.
        Send(*control, Sci::SCI_INDICSETFORE, MatchIndicator,
             m_match.colour == TMatchState::TColour::Parenthesis ? EditorColors().parenthesis
                                                                 : EditorColors().matchedKeywords);
        Send(*control, Sci::SCI_INDICSETFORE, ChangedCharIndicator, EditorColors().changedChar);
        Send(*control, Sci::SCI_MARKERSETBACK, CompareInsertedMarker, EditorColors().insertedLine);
        Send(*control, Sci::SCI_MARKERSETBACK, CompareChangedMarker, EditorColors().changedLine);
    }
    m_edit->setIndentationsUseTabs(m_settings.UseTabChar);
    // An outline only: a filled caret line would hide the execution and breakpoint colours.
    m_edit->setCaretLineFrameWidth(1);
    ShowCaretFrame();
    m_presenter.ApplySyntaxColouring();
}

bool TEditorWin::RunOptionsDialog() {
    TEditorOptionsDlg dialog(this);
    // The dialog works on its own fields. m_settings changes only in Take, after the dialog is
    // accepted, so cancelling leaves the settings and the controls as they were.
    dialog.Fill(m_settings);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    dialog.Take(m_settings);
    ApplyEditorSettings();
    // Switch Module Extension depends on "Show modules in separate tabs".
    m_presenter.UpdateToolButtons();
    return true;
}

bool TEditorWin::RunFontDialog() {
    QFontDialog dialog(m_edit->font(), this);
    // The choice is not narrowed to fixed-width fonts.
    dialog.setOption(QFontDialog::MonospacedFonts, false);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const QFont font = dialog.selectedFont();
    m_settings.Font.name = FromQString(font.family());
    // Qt gives a point size of -1 for a font sized in pixels. In that case the former size is
    // kept.
    m_settings.Font.size = font.pointSize() > 0 ? font.pointSize() : m_settings.Font.size;
    m_settings.Font.bold = font.bold();
    m_settings.Font.italic = font.italic();
    ApplyEditorSettings();
    return true;
}

// --- the Edit menu ------------------------------------------------------------------------------

std::optional<TEditCommandState> TEditorWin::EditCommandState() {
    // With no tab open or the program terminating, the answer is an empty state, which differs
    // from an optional without a value. Otherwise a read-only text with a selection gives EditCopy
    // alone, while a writable one adds cut and clear, and undo, redo and paste as each is
    // possible.
    TEditCommandState state = 0;
    if (m_presenter.TabCount() == 0 || m_context.Terminating()) {
        return state;
    }
    const bool selection = m_edit->hasSelectedText();
    if (selection) {
        state |= EditCopy;
    }
    if (!m_edit->isReadOnly()) {
        if (m_edit->isUndoAvailable()) {
            state |= EditToolUndo;
        }
        if (m_edit->isRedoAvailable()) {
            state |= EditToolRedo;
        }
        if (selection) {
            state |= EditCut | EditClear;
        }
        const QClipboard* clipboard = QApplication::clipboard();
        // Only text counts: a clipboard holding just an image does not enable Paste.
        if (clipboard != nullptr && !clipboard->text().isEmpty()) {
            state |= EditPaste;
        }
    }
    return state;
}

void TEditorWin::RunEditCommand(TEditCommand command) {
    // Only the presence of a tab is tested here. Whether a command fits the selection or a
    // read-only text is answered by EditCommandState.
    if (m_presenter.TabCount() == 0) {
        return;
    }
    switch (command) {
    case TEditCommand::Copy:
        m_edit->copy();
        return;
    case TEditCommand::Paste:
        // Goes through the window's own Paste and not the control's, so that the setting for
        // keeping the caret in place applies here too.
        Paste();
        return;
    case TEditCommand::Cut:
        m_edit->cut();
        return;
    case TEditCommand::Clear:
        m_edit->removeSelectedText();
        return;
    }
}

// --- editor commands --------------------------------------------------------------------------

namespace {

// The printed page: the header right-aligned above the text, the page number below it, on
// the margins of the editor's print settings.
class TEditorPrinter final : public QsciPrinter {
public:
    explicit TEditorPrinter(QString header) : m_header(std::move(header)) {
        // The margins are given in the order left, top, right, bottom, so the right one is the
        // narrower at half an inch.
        setPageMargins(QMarginsF(0.75, 0.75, 0.5, 0.75), QPageLayout::Inch);
    }
    // QsciPrinter calls this for pages it only measures as well as for those it prints. Painting
    // is allowed only when drawing is true, but the area must shrink in both cases, or the
    // measured page breaks would differ from the printed ones.
    void formatPage(QPainter& painter, bool drawing, QRect& area, int pageNumber) override {
        QFont headerFont(QStringLiteral("Liberation Sans"), 10);
        headerFont.setBold(true);
        headerFont.setItalic(true);
        QFont footerFont(QStringLiteral("Liberation Sans"), 9);
        footerFont.setBold(true);
        // The metrics are taken for the painter's device, so the heights are in the printer's
        // units and not the screen's.
        const int headerHeight = QFontMetrics(headerFont, painter.device()).height();
        const int footerHeight = QFontMetrics(footerFont, painter.device()).height();
        if (drawing) {
            painter.setFont(headerFont);
            painter.drawText(QRect(area.left(), area.top(), area.width(), headerHeight),
                             Qt::AlignRight | Qt::AlignVCenter, m_header);
            painter.setFont(footerFont);
            painter.drawText(
                QRect(area.left(), area.bottom() - footerHeight, area.width(), footerHeight),
                Qt::AlignRight | Qt::AlignVCenter, QString::number(pageNumber));
        }
        // Twice the height leaves a blank line between the header and the text, and likewise above
        // the footer. With an area from 0 to 999, a header height of 40 and a footer height of 36,
        // the text runs from 80 to 927.
        area.setTop(area.top() + headerHeight * 2);
        area.setBottom(area.bottom() - footerHeight * 2);
    }

private:
    QString m_header;
};

} // namespace

void TEditorWin::BuildEditActions() {
    // Creates an action with its key and ties it to a slot that lives as long as this window. The
    // action is returned so that Undo and Redo can replace their single key with two.
    const auto add = [this](const char* caption, const QKeySequence& keys, auto slot) {
        QAction* action = NewKeyAction(caption, keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Evaluated each time an action fires, not when it is built. Undo, Redo, Cut, Copy, Paste and
    // Clear are not in the table of UpdateEditActions, so this test and the writable one below are
    // what hold them back.
    const auto textTab = [this] {
        return m_presenter.CurrentTab() >= 0 && !m_presenter.CurrentIsDisassembly();
    };
    add("&Print", QKeySequence(), [this, textTab] {
        if (textTab()) {
            PrintTo();
        }
    });
    add("Print Preview ...", QKeySequence(Qt::CTRL | Qt::Key_P), [this, textTab] {
        if (textTab()) {
            HideParamHint();
            const std::unique_ptr<QPrintPreviewDialog> preview = MakePrintPreview();
            preview->exec();
        }
    });
    add("Close All", QKeySequence(), [this] { (void)m_presenter.CloseAllTabs(true, true); });
    add("&Help", QKeySequence(Qt::Key_F1), [] { HelpCommands().ShowHelpTopic("FileEditor"); });
    // The edit commands act on a writable text tab; Undo and Redo answer to two keys each.
    const auto writable = [this, textTab] { return textTab() && !m_edit->isReadOnly(); };
    // setShortcuts replaces the keys set before, which is why the first key is repeated in the
    // list.
    add("&Undo", QKeySequence(Qt::ALT | Qt::Key_Backspace),
        [this, writable] {
            if (writable()) {
                m_edit->undo();
            }
        })
        ->setShortcuts(
            {QKeySequence(Qt::ALT | Qt::Key_Backspace), QKeySequence(Qt::CTRL | Qt::Key_Z)});
    add("&Redo", QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace),
        [this, writable] {
            if (writable()) {
                m_edit->redo();
            }
        })
        ->setShortcuts({QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace),
                        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z)});
    add("C&ut", QKeySequence(Qt::CTRL | Qt::Key_X), [this, writable] {
        if (writable()) {
            m_edit->cut();
        }
    });
    add("&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), [this, textTab] {
        if (textTab()) {
            m_edit->copy();
        }
    });
    add("&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), [this, writable] {
        if (writable()) {
            Paste();
        }
    });
    add("Clear", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this, writable] {
        if (writable()) {
            m_edit->removeSelectedText();
        }
    });
    add("Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), [this, textTab] {
        if (textTab()) {
            m_edit->selectAll();
        }
    });
    add("Delete Line", QKeySequence(Qt::CTRL | Qt::Key_Y), [this, textTab] {
        if (textTab() && !m_edit->isReadOnly()) {
            m_commands.DeleteLine();
        }
    });
    add("Delete Word", QKeySequence(Qt::CTRL | Qt::Key_T), [this, textTab] {
        if (textTab() && !m_edit->isReadOnly()) {
            m_commands.DeleteWord();
        }
    });
    add("&Find ...", QKeySequence(Qt::CTRL | Qt::Key_F), [this, textTab] {
        if (textTab()) {
            OpenSearchDialog(false);
        }
    });
    // Repeats the last search from the text and options kept in m_commands, so it works with the
    // search dialog closed.
    add("Find &Next", QKeySequence(Qt::Key_F3), [this, textTab] {
        if (textTab()) {
            m_commands.FindWithWrap();
            EnsureCaretVisible();
        }
    });
    add("&Replace ...", QKeySequence(Qt::CTRL | Qt::Key_R), [this, textTab] {
        if (textTab() && !m_edit->isReadOnly()) {
            OpenSearchDialog(true);
        }
    });
    add("Go to &Line ...", QKeySequence(Qt::CTRL | Qt::Key_L), [this, textTab] {
        if (!textTab()) {
            return;
        }
        HideParamHint();
        // The numbers gone to before drop down from the box's combo box.
        const std::unique_ptr<QDialog> box =
            MakeToolQuestionBox(ToolQuestionCaption("Enter line number"), "Line number?", "", this,
                                m_commands.GotoHistory(), true);
        // The answer is passed on as typed text. GotoLineText leaves the view alone if it does not
        // lead to a line.
        if (box->exec() == QDialog::Accepted) {
            GotoLineText(FromQString(ToolQuestionAnswer(*box)));
        }
    });
    // The tool bar's edit buttons: enabled by the shown tab and, for Undo and Redo, by what
    // the control can undo, which need not match the actions' own enabling.
    const auto tool = [this](const char* caption, const char* action) {
        // The action is looked up at each click, and trigger() does nothing on a disabled one, so
        // a button cannot run a command its action refuses. The captured captions are string
        // literals and so outlive the lambda.
        return m_toolBar->addAction(QString::fromLatin1(caption), this, [this, action] {
            if (QAction* edit = FindAction(QString::fromLatin1(action))) {
                edit->trigger();
            }
        });
    };
    m_toolBar->addSeparator();
    m_printTool = tool("Print", "&Print");
    m_undoTool = tool("Undo", "&Undo");
    m_redoTool = tool("Redo", "&Redo");
    m_findTool = tool("Find", "&Find ...");
    m_replaceTool = tool("Replace", "&Replace ...");
    connect(m_edit, &QsciScintilla::textChanged, this, [this] { UpdateUndoTools(); });
    // Comes last, so that the new buttons start out matching the current tab.
    m_presenter.UpdateToolButtons();
}

// Takes the caret's line, lets HintNameAt pick the method name belonging to the caret's column,
// and builds the text from the methods the context knows by that name. The result is empty without
// a text tab or without a name, and callers take empty as no hint.
std::string TEditorWin::ParamHintAtCaret() const {
    if (m_presenter.CurrentTab() < 0 || m_presenter.CurrentIsDisassembly()) {
        return {};
    }
    int line = 0;
    int index = 0;
    m_edit->getCursorPosition(&line, &index);
    const std::string name = HintNameAt(Line(line), Caret().col);
    return name.empty() ? std::string() : MethodHintText(name, m_context.HintMethods(name));
}

QString TEditorWin::ShownParamHint() const {
    return m_hint != nullptr && m_hint->isVisible() ? m_hint->text() : QString();
}

void TEditorWin::ParamHintTick() {
    // Each start of the timer gives one tick only. It has to be started again for the next hint.
    m_hintTimer->stop();
    // A delay of 0 turns the hints off. The focus test keeps a hint from popping up over another
    // window after the user has moved on.
    if (m_settings.HintDelay == 0 || !m_edit->hasFocus() || !isActiveWindow()) {
        return;
    }
    const std::string text = ParamHintAtCaret();
    if (text.empty()) {
        HideParamHint();
        return;
    }
    ShowParamHint(text);
}

void TEditorWin::ShowParamHint(const std::string& raw) {
    std::string text = raw;
    // Trailing line breaks are dropped because the placing below looks for a line break:
    // "Foo(a)\r\n" has to count as one line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    // The label is made at the first hint and then reused; this window owns it. As a tool tip
    // window it may reach beyond the editor's edges.
    if (m_hint == nullptr) {
        m_hint = new QLabel(this, Qt::ToolTip);
        m_hint->setObjectName(QStringLiteral("ParamHint"));
        m_hint->setForegroundRole(QPalette::ToolTipText);
        m_hint->setBackgroundRole(QPalette::ToolTipBase);
        m_hint->setAutoFillBackground(true);
        m_hint->setMargin(2);
    }
    const QString shown = ToQString(text);
    // The same hint already on screen stays where it is, which avoids flicker and keeps it from
    // following the caret along the line.
    if (m_hint->isVisible() && m_hint->text() == shown) {
        return;
    }
    // Holds the viewport's rectangle, despite its name, and serves only for the height test below.
    const QRect caret = m_edit->viewport()->rect();
    int line = 0;
    int index = 0;
    m_edit->getCursorPosition(&line, &index);
    const long position = Send(*m_edit, Sci::SCI_GETCURRENTPOS);
    const int x = static_cast<int>(Send(*m_edit, Sci::SCI_POINTXFROMPOSITION, 0, position));
    const int y = static_cast<int>(Send(*m_edit, Sci::SCI_POINTYFROMPOSITION, 0, position));
    // With the caret's line scrolled out of view there is no place to attach a hint.
    if (y < 0 || y > caret.height()) {
        return;
    }
    m_hint->setText(shown);
    // A long hint wraps within four fifths of the screen's width.
    if (const QScreen* screen = m_edit->screen()) {
        // On a screen 1920 wide the limit is 1536, so a hint needing 1700 wraps and one needing
        // 900 keeps its single line.
        m_hint->setMaximumWidth(screen->availableGeometry().width() * 4 / 5);
        m_hint->setWordWrap(m_hint->sizeHint().width() > m_hint->maximumWidth());
    }
    m_hint->adjustSize();
    const bool oneLine = !shown.contains(QLatin1Char('\n'));
    // A one-line hint goes above the caret's line and a longer one below it, so neither covers the
    // line being typed. With y at 100, a label 20 high goes to 77; a long hint over text 16 high
    // starts at 119.
    const int top = oneLine ? y - m_hint->height() - 3 : y + m_edit->textHeight(line) + 3;
    m_hint->move(m_edit->viewport()->mapToGlobal(QPoint(x, top)));
    m_hint->show();
    m_hintLine = line;
}

// May be called at any time, even before the first hint has made the label. A hint line of -1
// stands for no hint.
void TEditorWin::HideParamHint() {
    if (m_hint != nullptr) {
        m_hint->hide();
    }
    m_hintLine = -1;
}

// Null while no search dialog is open.
TSearchDlg* TEditorWin::SearchDialog() const {
    return m_searchDlg.data();
}

// Without storing the shown text's state, which the presenter's own test would do.
bool TEditorWin::AnyTextModified() const {
    // The shown text's latest state is in the control and may not have reached its tab yet, so the
    // control is asked first. The tabs' stored flags then cover the texts not shown.
    if (m_edit->isModified()) {
        return true;
    }
    for (int t = 0; t < m_presenter.TabCount(); ++t) {
        const auto& modified = m_presenter.Tab(t).Modified;
        if (std::find(modified.begin(), modified.end(), true) != modified.end()) {
            return true;
        }
    }
    return false;
}

void TEditorWin::Paste() {
    // Read before the paste, which moves the caret to the end of the inserted text.
    const TTextPos caret = Caret();
    m_edit->paste();
    // The caret may stay where it was, as in the file before the paste.
    if (m_settings.PreserveCurPosDuringPaste) {
        Select(caret, caret);
    }
}

void TEditorWin::UpdateEditActions() {
    // CurrentTab() is negative without a tab. The tab >= 0 test must stay ahead of Tab(tab) in the
    // conditions below, as it keeps the negative index from being used.
    const int tab = m_presenter.CurrentTab();
    const TEditCommandEnabling e =
        EditCommandEnabling(tab >= 0, m_presenter.CurrentIsDisassembly(), m_edit->isReadOnly(),
                            !m_searchDlg.isNull(), !m_commands.SearchText.empty());
    const TFileCommandEnabling f = FileCommandEnabling(
        tab >= 0, m_presenter.CurrentIsDisassembly(),
        tab >= 0 && m_presenter.Tab(tab).Kind == KindStringList, AnyTextModified());
    const std::pair<const char*, bool> states[] = {
        {"&Save", f.save},
        {"Save &As ...", f.save},
        {"Save &All", f.saveAll},
        {"&Close", f.close},
        {"&Delete", e.print},
        {"Open File at Cursor", e.print},
        {"Open at Cursor", e.print},
        {"Select &All", e.print},
        {"&Print", e.print},
        {"Print Preview ...", e.print},
        {"Go to &Line ...", e.print},
        {"&Find ...", e.find},
        {"&Replace ...", e.find},
        {"Find &Next", e.findNext},
        {"Delete Line", e.deleteLineWord},
        {"Delete Word", e.deleteLineWord},
    };
    for (const auto& [caption, enabled] : states) {
        // A caption with no action on this window is passed over.
        if (QAction* action = FindAction(QString::fromLatin1(caption))) {
            action->setEnabled(enabled);
        }
    }
}

void TEditorWin::OpenSearchDialog(bool replace) {
    // One search dialog at a time: while one is open a further request is ignored, even when it
    // asks for replace instead of find.
    if (m_searchDlg) {
        return;
    }
    HideParamHint();
    auto* dialog = new TSearchDlg(replace, m_commands.SearchText, m_commands.Options, this);
    // The dialog deletes itself when closed, so nothing here frees it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Copies the dialog's text and options into m_commands before each search, so that Find Next
    // repeats what was last looked for.
    const auto take = [this](TSearchDlg& d) {
        m_commands.SearchText = d.Text();
        m_commands.Options = d.Options();
    };
    dialog->onFind = [this, take](TSearchDlg& d) {
        take(d);
        m_commands.FindWithWrap();
        EnsureCaretVisible();
        // EnsureCaretVisible gives the focus to the text, so the dialog is brought to the front
        // again for the next search.
        d.raise();
    };
    dialog->onReplace = [this, take](TSearchDlg& d) {
        take(d);
        const bool done = m_commands.Replace(d.Replacement());
        EnsureCaretVisible();
        // Replace reports whether the work is finished. If not, the dialog stays open for the next
        // step.
        if (done) {
            d.close();
        } else {
            d.raise();
        }
    };
    // A closed dialog leaves its text and options for Find Next unless the text was empty.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (!dialog->Text().empty()) {
            m_commands.SearchText = dialog->Text();
            m_commands.Options = dialog->Options();
        }
        // The dialog still exists at this point, as its deletion comes later. The pointer is
        // cleared by hand so that UpdateEditActions already sees no dialog and enables the
        // commands accordingly.
        m_searchDlg = nullptr;
        UpdateEditActions();
    });
    // Set before UpdateEditActions below, which works out the search commands from whether a
    // dialog is open.
    m_searchDlg = dialog;
    dialog->show();
    UpdateEditActions();
}

void TEditorWin::GotoLineText(const std::string& text) {
    if (m_commands.GotoLine(text)) {
        EnsureCaretVisible();
    }
}

// Scrolls just as far as CaretVisibleTopLine and CaretVisibleXOffset ask, first by lines and then
// sideways, and finally returns the focus to the text. The searches and the jump to a line end
// with it.
void TEditorWin::EnsureCaretVisible() {
    int line = 0;
    int index = 0;
    m_edit->getCursorPosition(&line, &index);
    const int visible = static_cast<int>(Send(*m_edit, Sci::SCI_LINESONSCREEN));
    const int top = m_edit->firstVisibleLine();
    const int newTop = CaretVisibleTopLine(line, top, visible, m_edit->lines());
    if (newTop != top) {
        m_edit->setFirstVisibleLine(newTop);
    }
    const TTextPos caret = Caret();
    const TTextPos anchor = Anchor();
    // For a selection within one line both ends are considered: a match from column 90 to 96 is
    // passed as 90 and 96, so that the whole match can be brought into view. Across several lines
    // only the caret counts.
    if (caret.line == anchor.line) {
        // The width of "W" in the default style stands for one column. While the control is not
        // visible a fixed 8 is used instead of measuring.
        const int charWidth =
            m_edit->isVisible()
                ? static_cast<int>(m_edit->SendScintilla(
                      Sci::SCI_TEXTWIDTH, static_cast<unsigned long>(Sci::STYLE_DEFAULT), "W"))
                : 8;
        const int xOffset = static_cast<int>(Send(*m_edit, Sci::SCI_GETXOFFSET));
        // The text's width: the viewport without the margins left of the text.
        const int textWidth = m_edit->viewport()->width() - (xOffset - TextAreaX(0));
        const int offset =
            CaretVisibleXOffset(std::min(caret.col, anchor.col), std::max(caret.col, anchor.col),
                                xOffset, textWidth, charWidth);
        Send(*m_edit, Sci::SCI_SETXOFFSET, static_cast<unsigned long>(offset));
    } else {
        m_edit->ensureCursorVisible();
    }
    // A window that is not shown does not take the focus.
    if (isVisible()) {
        m_edit->setFocus();
    }
}

void TEditorWin::PrintTo(const QString& pdfFile) {
    TEditorPrinter printer(QStringLiteral("Dadarev Studio - ") +
                           ToQString(m_presenter.CurrentFileName()));
    // The program's printer choice is applied first, so that the PDF settings below or the user's
    // choices in the print dialog have the last word.
    ProgramPrinterChoice().ApplyTo(printer);
    if (!pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
    } else {
        // Only a real printer asks first, and cancelling prints nothing. With a PDF file name the
        // output goes straight to that file.
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
    }
    (void)printer.printRange(m_edit);
}

std::unique_ptr<QPrintPreviewDialog> TEditorWin::MakePrintPreview() {
    // Shared because the dialog keeps only a bare pointer to the printer, while the paint slot
    // below holds the share that keeps it alive. Qt drops that slot in QObject's destructor, after
    // the dialog's own has run.
    auto printer = std::make_shared<TEditorPrinter>(QStringLiteral("Dadarev Studio - ") +
                                                    ToQString(m_presenter.CurrentFileName()));
    ProgramPrinterChoice().ApplyTo(*printer);
    // The dialog is returned without being run, and the caller owns it despite the parent given
    // here: deleting it first takes it off the parent's list of children.
    auto preview = std::make_unique<QPrintPreviewDialog>(printer.get(), this);
    preview->setWindowTitle(QStringLiteral("Print Preview - ") +
                            ToQString(m_presenter.CurrentFileName()));
    // The printer lives as long as the preview paints with it.
    connect(preview.get(), &QPrintPreviewDialog::paintRequested, preview.get(),
            [this, printer](QPrinter*) { (void)printer->printRange(m_edit); });
    return preview;
}

// --- open file at cursor ----------------------------------------------------------------------

void TEditorWin::OpenFileAtCursor() {
    if (m_presenter.CurrentTab() < 0 || m_presenter.CurrentIsDisassembly()) {
        return;
    }
    // The hint belongs to the text at the caret and would be left over another file once the shown
    // tab changes.
    HideParamHint();
    m_presenter.OpenFileAtCursor(m_commands.FileNameAtCaret());
}

} // namespace ds
