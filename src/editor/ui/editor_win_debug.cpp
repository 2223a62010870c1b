// The source editor window while debugging: the disassembly tab, the execution line, the
// gutter's breakpoint images and the debug commands.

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

// Without a debugger's view a disassembly tab shows nothing and answers for no row.
class TNoEditorDisasm final : public IEditorDisasm {
public:
    // None of these overrides keeps state, so a single shared object can stand in for every
    // window, and callers of Disassembly() need no null test.
    void SetModule(std::string_view, const std::vector<std::string>&, bool) override {}
    void DebugStatusChanged() override {}
    int GutterMarks(int) override { return 0; }
    std::uint32_t AddrOfRelRow(int) override { return 0; }
    int CursorRelRow() const override { return 0; }
    int TopRow() const override { return 0; }
    int CursorRow() const override { return 0; }
    void RestorePosition(int, int) override {}
    void SetExecLine(int) override {}
    void ShowExecAddr(std::uint32_t, bool) override {}
    bool Idle() override { return false; }
    void Repaint() override {}
    void SetGutterClick(std::function<void(int)>) override {}
    void SetOpcodesFromTarget(bool) override {}
};

} // namespace

// --- debugging ------------------------------------------------------------------------------

void TEditorWin::ShowTextControl(bool shown) {
    // The text side and the disassembly view are shown in turn. The view may not have been made
    // yet; then only the splitter is switched, so whoever wants the view on screen must call
    // Disassembly() first.
    m_splitter->setVisible(shown);
    if (m_disasmWidget != nullptr) {
        m_disasmWidget->setVisible(!shown);
    }
}

IEditorDisasm& TEditorWin::Disassembly() {
    static TNoEditorDisasm none;
    if (m_disasm == nullptr && DisasmMaker()) {
        const TDisasmWidget made = DisasmMaker()(m_disasmHost);
        m_disasmWidget = made.widget;
        m_disasm = made.model;
        if (m_disasm != nullptr) {
            // The callback holds the bare window pointer, so the view must not report clicks after
            // the window is gone.
            m_disasm->SetGutterClick([this](int relRow) { m_debug.GutterClick(relRow); });
            // A new view starts with the source chosen so far; later choices reach it from the
            // op-codes menu in BuildDebugActions.
            m_disasm->SetOpcodesFromTarget(m_presenter.OpcodesFromTarget);
        }
        if (m_disasmWidget != nullptr) {
            m_disasmWidget->setFont(m_edit->font());
            m_disasmHost->layout()->addWidget(m_disasmWidget);
            // The view may be made while a text tab is current, for instance by a choice in the
            // op-codes menu. It stays hidden until ShowTextControl(false) brings it up.
            m_disasmWidget->hide();
        }
    }
    return m_disasm != nullptr ? *m_disasm : none;
}

void TEditorWin::ShowDisassembly(const std::string& module, const std::vector<std::string>& lines,
                                 bool listing, int topLine, int cursorRow) {
    // This call comes first because it may create the widget that ShowTextControl and setFocus
    // need below. The module is set before the position, since the rows to restore belong to the
    // new content.
    IEditorDisasm& disasm = Disassembly();
    disasm.SetModule(module, lines, listing);
    disasm.RestorePosition(topLine, cursorRow);
    ShowTextControl(false);
    if (m_disasmWidget != nullptr) {
        m_disasmWidget->setFocus();
    }
}

TViewPos TEditorWin::DisassemblyPosition() const {
    TViewPos pos;
    // Reads the member directly: Disassembly() is not const and would create a view just to ask
    // for its position. Without a view the caller gets a default TViewPos.
    if (m_disasm != nullptr) {
        pos.topLine = m_disasm->TopRow();
        pos.caretLine = m_disasm->CursorRow();
    }
    return pos;
}

void TEditorWin::EditorDebugStateChanged() {
    // The debug state is brought up to date first: the gutter repaint reads its icons and
    // execution line, and the actions read its enabling.
    m_debug.DebugStateChanged();
    RepaintGutter();
    UpdateDebugActions();
}

void TEditorWin::RepaintEditorGutter() {
    RepaintGutter();
    // The tab's kind is tested first, so a text tab does not cause a view to be created.
    if (m_presenter.CurrentIsDisassembly()) {
        Disassembly().Repaint();
    }
}

void TEditorWin::ClearEditorExecPoint() {
    m_debug.ClearExecLine();
}

bool TEditorWin::EditorDisassemblyIdle() {
    // A text tab answers false without Disassembly() being called, so asking here creates no view
    // for it.
    return m_presenter.CurrentIsDisassembly() && Disassembly().Idle();
}

// The text colour of a debug line: its indicator over the line's characters, its end of line
// left out.
static void ColourDebugLine(QsciScintilla& control, int line, int indicator) {
    // The fill message works on whichever indicator is current, so that is chosen before the fill.
    // A line from position 120 to 135 gets a fill of 15; an empty line gets length 0 and shows
    // only its marker's background.
    const long start = Send(control, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    Send(control, Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
    Send(control, Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start),
         Send(control, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)) - start);
}

// Marks a line with a marker for the background and an indicator for the text colour.
static void MarkDebugLine(QsciScintilla& control, int line, int marker, int indicator) {
    Send(control, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), marker);
    ColourDebugLine(control, line, indicator);
}

// Clears the whole document, not just the marked lines, so colour that has spread beyond a marked
// line through an edit goes too.
static void ClearDebugLines(QsciScintilla& control, int marker, int indicator) {
    Send(control, Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(marker));
    Send(control, Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
    Send(control, Sci::SCI_INDICATORCLEARRANGE, 0UL, Send(control, Sci::SCI_GETLENGTH));
}

// An edit moves the markers with their lines, but an indicator grows over text inserted at its
// end, e.g. a line opened after a breakpoint line. The text colours are laid anew from the
// markers, so they cover exactly the marked lines.
void TEditorWin::RecolourDebugLines() {
    for (const auto& [marker, indicator] : {std::pair{ExecLineMarker, ExecLineIndicator},
                                            std::pair{BreakLineMarker, BreakLineIndicator},
                                            std::pair{DisBreakLineMarker, DisBreakLineIndicator}}) {
        // Only the indicator is cleared here. ClearDebugLines would delete the markers as well,
        // and they are what the loop below reads the lines from.
        Send(*m_edit, Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
        Send(*m_edit, Sci::SCI_INDICATORCLEARRANGE, 0UL, Send(*m_edit, Sci::SCI_GETLENGTH));
        const long mask = 1L << marker;
        for (long line = Send(*m_edit, Sci::SCI_MARKERNEXT, 0UL, mask); line >= 0;
             line =
                 Send(*m_edit, Sci::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), mask)) {
            ColourDebugLine(*m_edit, static_cast<int>(line), indicator);
        }
    }
}

void TEditorWin::SetExecutionLine(int line) {
    // The old line is cleared first, so at most one line is shown as the execution line; a
    // negative line only clears.
    ClearDebugLines(*m_edit, ExecLineMarker, ExecLineIndicator);
    if (line >= 0) {
        MarkDebugLine(*m_edit, line, ExecLineMarker, ExecLineIndicator);
    }
    // Comes last because the frame depends on the marker just set or removed: it must vanish if
    // the caret stands on the new execution line and return if it stands on the old one.
    ShowCaretFrame();
}

// The gutter shows the debug icon and the breakpoint colour of every line of a text tab.
void TEditorWin::RepaintGutter() {
    // Bookmarks, compare marks and the drop mark are not in this list and so survive a repaint.
    // The execution marker is not in it either; SetExecutionLine replaces that one below.
    for (const int marker : DebugLineMarkers) {
        Send(*m_edit, Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(marker));
    }
    // The loop above already removed these two markers, but their text colours are indicators and
    // need this clearing of their own.
    ClearDebugLines(*m_edit, BreakLineMarker, BreakLineIndicator);
    ClearDebugLines(*m_edit, DisBreakLineMarker, DisBreakLineIndicator);
    // The control may still hold a text while no text tab is current, and its lines must not be
    // given icons. The clearing above has been done by then.
    if (m_presenter.CurrentTab() < 0 || m_presenter.CurrentIsDisassembly()) {
        return;
    }
    // A document shown anew has lost its markers: the execution line comes back too.
    SetExecutionLine(m_debug.ExecLine());
    const int lines = m_edit->lines();
    for (int line = 0; line < lines; ++line) {
        // A code line gets the gutter image only, while both breakpoint kinds also get a line
        // background and text colour. A line with any other answer stays bare.
        const int icon = m_debug.GutterIcon(line);
        if (icon == GutterCodeIcon) {
            Send(*m_edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), CodeMarker);
        } else if (icon == GutterBreakIcon) {
            Send(*m_edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), BreakMarker);
            MarkDebugLine(*m_edit, line, BreakLineMarker, BreakLineIndicator);
        } else if (icon == GutterDisBreakIcon) {
            Send(*m_edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), DisBreakMarker);
            MarkDebugLine(*m_edit, line, DisBreakLineMarker, DisBreakLineIndicator);
        }
    }
}

int TEditorWin::GutterIconAt(int line) const {
    // Reads the answer back from the control's markers instead of asking m_debug, so it tells what
    // is displayed. When an edit joins two lines Scintilla merges their markers, so several bits
    // may be set: a breakpoint then wins over a code mark, and -1 means no image.
    const auto mask =
        static_cast<unsigned>(Send(*m_edit, Sci::SCI_MARKERGET, static_cast<unsigned long>(line)));
    return (mask & (1U << BreakMarker)) != 0      ? GutterBreakIcon
           : (mask & (1U << DisBreakMarker)) != 0 ? GutterDisBreakIcon
           : (mask & (1U << CodeMarker)) != 0     ? GutterCodeIcon
                                                  : -1;
}

int TEditorWin::LineLookAt(int line) const {
    // Looks at the background markers, not the gutter images: 1 is the execution line, 2 and 3 are
    // the two breakpoint kinds, 0 is a plain line. A line with markers 25 and 27 gives 1, in
    // keeping with the order in which they are drawn.
    const auto mask =
        static_cast<unsigned>(Send(*m_edit, Sci::SCI_MARKERGET, static_cast<unsigned long>(line)));
    return (mask & (1U << ExecLineMarker)) != 0       ? 1
           : (mask & (1U << BreakLineMarker)) != 0    ? 2
           : (mask & (1U << DisBreakLineMarker)) != 0 ? 3
                                                      : 0;
}

// A selection within one line is taken whole, so an expression such as a+b can be watched. With no
// selection, or one that spans lines, the word at the caret is used, and that is empty when the
// caret touches no word.
std::string TEditorWin::WatchTextAtCaret() const {
    const QString selected = m_edit->selectedText();
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')) &&
        !selected.contains(QLatin1Char('\r'))) {
        return FromQString(selected);
    }
    int line = 0;
    int index = 0;
    m_edit->getCursorPosition(&line, &index);
    return FromQString(m_edit->wordAtLineIndex(line, index));
}

void TEditorWin::BuildDebugActions() {
    const auto add = [this](const char* caption, const QKeySequence& keys, auto slot) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setShortcut(keys);
        // The keys work while the focus is in this window or one of its children, so several
        // editor windows can use the same keys without clashing.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        // The caption, ampersand included, is the key under which UpdateDebugActions finds the
        // action. Both lists must spell it alike, because at() throws for a missing key.
        m_debugActions[caption] = action;
        return action;
    };
    // Each command checks its own enabling: a key may come before the next update.
    const auto when = [this](bool TEditorDebugEnabling::*flag, std::function<void()> run) {
        // The flag is a pointer to a member, so each trigger asks Enabling() afresh and then reads
        // the one field chosen here.
        return [this, flag, run = std::move(run)] {
            if (m_debug.Enabling().*flag) {
                run();
            }
        };
    };
    const auto command = [when](bool TEditorDebugEnabling::*flag, TEditorDebugCommand c) {
        return when(flag, [c] { EditorDebugger().RunCommand(c); });
    };
    // The gutter has to be repainted after the toggle, as its markers are only a copy of what
    // m_debug answers.
    add("&Toggle Break", QKeySequence(Qt::CTRL | Qt::Key_F8),
        when(&TEditorDebugEnabling::toggleBreak, [this] {
            m_debug.ToggleBreak();
            RepaintGutter();
        }));
    add("&Add Watch", QKeySequence(Qt::CTRL | Qt::Key_F7),
        when(&TEditorDebugEnabling::addWatch,
             [this] { EditorDebugger().WatchExpression(WatchTextAtCaret(), false); }));
    // Evaluate/Modify, Stop and Reset get no key here, because they are reached through the
    // dispatchers at the end. A key in both places would make the shortcut ambiguous again.
    add("Evaluate/Modify", QKeySequence(), when(&TEditorDebugEnabling::evaluate, [this] {
            EditorDebugger().WatchExpression(WatchTextAtCaret(), true);
        }));
    add("&Run", QKeySequence(Qt::CTRL | Qt::Key_F9),
        command(&TEditorDebugEnabling::run, TEditorDebugCommand::Run));
    add("Go to Cursor", QKeySequence(Qt::Key_F4),
        when(&TEditorDebugEnabling::goToCursor, [this] { m_debug.RunToCursor(); }));
    add("&Stop", QKeySequence(), command(&TEditorDebugEnabling::stop, TEditorDebugCommand::Stop));
    add("&Reset", QKeySequence(),
        command(&TEditorDebugEnabling::reset, TEditorDebugCommand::Reset));
    add("Step Into", QKeySequence(Qt::Key_F7),
        command(&TEditorDebugEnabling::step, TEditorDebugCommand::StepInto));
    add("Step Over", QKeySequence(Qt::Key_F8),
        command(&TEditorDebugEnabling::step, TEditorDebugCommand::StepOver));
    add("Step Into in Assembler", QKeySequence(Qt::SHIFT | Qt::Key_F7),
        command(&TEditorDebugEnabling::step, TEditorDebugCommand::StepIntoAsm));
    add("Step Over in Assembler", QKeySequence(Qt::SHIFT | Qt::Key_F8),
        command(&TEditorDebugEnabling::step, TEditorDebugCommand::StepOverAsm));
    add("&Disassembler", QKeySequence(),
        when(&TEditorDebugEnabling::disassembler, [this] { m_debug.OpenCurrentDisassembly(); }));
    add("Disassembler Whole Code", QKeySequence(),
        when(&TEditorDebugEnabling::disassemblerAll, [this] { m_debug.OpenWholeDisassembly(); }));
    auto* opcodes = new QMenu(QStringLiteral("Disassembler Op-codes"), this);
    // An action group is exclusive by default: checking one source unchecks the other, so exactly
    // one is checked.
    auto* sources = new QActionGroup(opcodes);
    for (const bool fromTarget : {false, true}) {
        QAction* source = opcodes->addAction(
            fromTarget ? QStringLiteral("Read Op-codes from Target System")
                       : QStringLiteral("Read Op-codes from Compiled Binary File"));
        source->setCheckable(true);
        source->setChecked(fromTarget == m_presenter.OpcodesFromTarget);
        sources->addAction(source);
        connect(source, &QAction::triggered, this, [this, fromTarget] {
            // The choice is stored before the view is fetched, so a view created by the next line
            // already starts with it, and so does the refresh below.
            m_presenter.OpcodesFromTarget = fromTarget;
            Disassembly().SetOpcodesFromTarget(fromTarget);
            if (m_presenter.CurrentIsDisassembly()) {
                // The caption names the source; the view keeps its place.
                m_presenter.StoreCurrentState(false);
                m_presenter.RefreshEditor(false);
            }
        });
    }
    addAction(opcodes->menuAction());
    // The submenu does not pass through add(), so its entry is registered by hand for
    // UpdateDebugActions to enable or disable.
    m_debugActions["Disassembler Op-codes"] = opcodes->menuAction();
    // Ctrl+F4 and Ctrl+F10 belong to two commands each; Qt fires neither of two equal
    // shortcuts, so one dispatcher runs the first enabled command in the list's order.
    const auto dispatch = [this](QKeySequence keys, std::vector<std::function<bool()>> tries) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [tries = std::move(tries)] {
            // An entry returns true when it has taken the key, which ends the search. If none
            // takes it, the key does nothing.
            for (const auto& run : tries) {
                if (run()) {
                    return;
                }
            }
        });
        addAction(action);
    };
    // Close gives up its own shortcut, which would otherwise compete with the dispatcher for
    // Ctrl+F4. The action must exist before this function runs, as the result is used directly.
    QAction* close = FindAction(QStringLiteral("&Close"));
    close->setShortcut(QKeySequence());
    dispatch(QKeySequence(Qt::CTRL | Qt::Key_F4),
             {[this] {
                  // With a tab open the key closes it, so Evaluate/Modify is tried only when there
                  // is none. The entry returns true whatever CloseTab answers, so a close that did
                  // not go through does not turn into an evaluation.
                  if (m_presenter.CurrentTab() < 0) {
                      return false;
                  }
                  (void)m_presenter.CloseTab(m_presenter.CurrentTab(), true, true);
                  return true;
              },
              [this] {
                  if (!m_debug.Enabling().evaluate) {
                      return false;
                  }
                  EditorDebugger().WatchExpression(WatchTextAtCaret(), true);
                  return true;
              }});
    dispatch(QKeySequence(Qt::CTRL | Qt::Key_F10),
             {[this] {
                  // Stop has precedence; Reset gets the key only while Stop is disabled.
                  if (!m_debug.Enabling().stop) {
                      return false;
                  }
                  EditorDebugger().RunCommand(TEditorDebugCommand::Stop);
                  return true;
              },
              [this] {
                  if (!m_debug.Enabling().reset) {
                      return false;
                  }
                  EditorDebugger().RunCommand(TEditorDebugCommand::Reset);
                  return true;
              }});
}

void TEditorWin::UpdateDebugActions() {
    // One snapshot serves all the entries, so they agree with each other. The four step commands
    // share a single flag.
    const TEditorDebugEnabling e = m_debug.Enabling();
    const std::pair<const char*, bool> states[] = {
        {"&Toggle Break", e.toggleBreak},
        {"&Add Watch", e.addWatch},
        {"Evaluate/Modify", e.evaluate},
        {"&Run", e.run},
        {"Go to Cursor", e.goToCursor},
        {"&Stop", e.stop},
        {"&Reset", e.reset},
        {"Step Into", e.step},
        {"Step Over", e.step},
        {"Step Into in Assembler", e.step},
        {"Step Over in Assembler", e.step},
        {"&Disassembler", e.disassembler},
        {"Disassembler Whole Code", e.disassemblerAll},
        {"Disassembler Op-codes", e.opcodes},
    };
    for (const auto& [caption, enabled] : states) {
        m_debugActions.at(caption)->setEnabled(enabled);
    }
}

} // namespace ds
