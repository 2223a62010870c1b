/*
 * Builds the editor window's widgets and actions and connects them to the presenter, which does
 * the file and tab work behind them. The constructor lays out the tab bar, the tool bar and two
 * text controls side by side, then the actions, whose captions serve as keys when the popup menu
 * is put together. Keys, drags and drops on the main control pass through eventFilter before the
 * control sees them. Caret moves and scrolling start a timer that brings up the hint. Colour
 * changes come in through a listener that is registered last and removed first.
 */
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
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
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

// The key codes and modifier bits of the key commands, from Qt's keys.
struct TKeyCode {
    int qtKey;
    std::uint16_t code;
};
constexpr std::array<TKeyCode, 4> KeyTable{{
    {Qt::Key_Left, KeyLeft},
    {Qt::Key_Right, KeyRight},
    {Qt::Key_Up, 0x26},
    {Qt::Key_Down, 0x28},
}};

// Returns 0 for a key without a code, a modifier pressed alone among them. Qt reports a letter key
// by its capital whether or not Shift is held, so Alt+P arrives as 'P', 0x50.
std::uint16_t KeyCodeOf(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        return static_cast<std::uint16_t>(qtKey); // the same numbers as the virtual keys
    }
    for (const TKeyCode& k : KeyTable) {
        if (k.qtKey == qtKey) {
            return k.code;
        }
    }
    return 0;
}

// Modifiers other than these three are dropped, so a digit from the numeric keypad gives the same
// bits as one from the main row.
std::uint8_t ModifierBits(Qt::KeyboardModifiers modifiers) {
    std::uint8_t bits = 0;
    if (modifiers & Qt::ShiftModifier) {
        bits |= KeyShift;
    }
    if (modifiers & Qt::AltModifier) {
        bits |= KeyAlt;
    }
    if (modifiers & Qt::ControlModifier) {
        bits |= KeyCtrl;
    }
    return bits;
}

// The gutter image of the resources; a missing one means a broken installation.
QImage GutterImage(const char* name) {
    QImage image(QStringLiteral(":/gutter/") + QString::fromLatin1(name) + QStringLiteral(".png"));
    // A QImage that cannot be loaded is just null and raises no error itself. The exception leaves
    // through the window's constructor, where the controls are set up.
    if (image.isNull()) {
        throw std::runtime_error("Error in loading debugger images from resources");
    }
    return image;
}

// Run on both controls, so a marker or indicator number means the same in the text and in the
// compared text.
void SetUpControl(QsciScintilla& control) {
    control.setUtf8(false);
    control.setMarginWidth(1, 16);
    control.setMarginSensitivity(1, false);
    for (int i = 0; i < EditorBookmarkCount; ++i) {
        // Images are loaded for the first ten marks; a further one shows the last digit of its
        // number, so mark 12 shows '2'.
        if (i < 10) {
            const std::string name = "GUTTER_MARK" + std::to_string(i);
            control.markerDefine(GutterImage(name.c_str()), i);
        } else {
            Send(control, Sci::SCI_MARKERDEFINE, static_cast<unsigned long>(i),
                 Sci::SC_MARK_CHARACTER + '0' + i % 10);
        }
    }
    control.markerDefine(GutterImage("GUTTER_CODE"), CodeMarker);
    control.markerDefine(GutterImage("GUTTER_BREAK"), BreakMarker);
    control.markerDefine(GutterImage("GUTTER_DISBREAK"), DisBreakMarker);
    for (const int marker : {ExecLineMarker, BreakLineMarker, DisBreakLineMarker}) {
        Send(control, Sci::SCI_MARKERDEFINE, static_cast<unsigned long>(marker),
             Sci::SC_MARK_BACKGROUND);
    }
    // Scintilla's colours are 0xBBGGRR.
    Send(control, Sci::SCI_MARKERSETBACK, ExecLineMarker, 0xFFFF00);
    // In this byte order 0x0000FF is red and 0x008000 green; the drop mark's 0x800000 below is
    // dark blue.
    Send(control, Sci::SCI_MARKERSETBACK, BreakLineMarker, 0x0000FF);
    Send(control, Sci::SCI_MARKERSETBACK, DisBreakLineMarker, 0x008000);
    Send(control, Sci::SCI_MARKERDEFINE, DropMarker, Sci::SC_MARK_SHORTARROW);
    Send(control, Sci::SCI_MARKERSETFORE, DropMarker, 0x800000);
    Send(control, Sci::SCI_MARKERSETBACK, DropMarker, 0x800000);
    // Scintilla keeps markers 25 to 31 for folding; the gutter shows the drop mark too.
    control.setMarginMarkerMask(1, control.marginMarkerMask(1) | (1 << DropMarker));
    Send(control, Sci::SCI_MARKERDEFINE, CompareInsertedMarker, Sci::SC_MARK_BACKGROUND);
    Send(control, Sci::SCI_MARKERDEFINE, CompareChangedMarker, Sci::SC_MARK_BACKGROUND);
    // A marker paints only a line's background; its text colour comes from an indicator.
    for (const auto& [indicator, colour] :
         {std::pair{ExecLineIndicator, 0x000000L}, std::pair{BreakLineIndicator, 0xFFFFFFL},
          std::pair{DisBreakLineIndicator, 0xFFFFFFL}}) {
        Send(control, Sci::SCI_INDICSETSTYLE, static_cast<unsigned long>(indicator),
             Sci::INDIC_TEXTFORE);
        Send(control, Sci::SCI_INDICSETFORE, static_cast<unsigned long>(indicator), colour);
    }
    Send(control, Sci::SCI_INDICSETSTYLE, MatchIndicator, Sci::INDIC_TEXTFORE);
    Send(control, Sci::SCI_INDICSETSTYLE, ChangedCharIndicator, Sci::INDIC_TEXTFORE);
    control.setAutoIndent(true);
    control.setBackspaceUnindents(true);
    // Sets what the Enter key inserts, a lone line feed; it does not convert line ends already in
    // a text.
    control.setEolMode(QsciScintilla::EolUnix);
    control.setEolVisibility(false);
}

} // namespace

long Send(const QsciScintilla& c, unsigned int msg, unsigned long w, long l) {
    return c.SendScintilla(msg, w, l);
}

// The static is made on the first call, so SetDisasmWidgetMaker works even when called from
// another file's static initialisation.
TDisasmWidgetMaker& DisasmMaker() {
    static TDisasmWidgetMaker maker;
    return maker;
}

void SetDisasmWidgetMaker(TDisasmWidgetMaker maker) {
    DisasmMaker() = std::move(maker);
}

// The settings and the interfaces passed in are used for the whole life of the window and must
// outlive it. The presenter is handed *this before the widgets below exist; its first
// RefreshEditor comes only at the end of the body, once there is something to draw into. embedded
// makes a plain child widget for a dialog instead of a window of its own.
TEditorWin::TEditorWin(TEditorSettings& settings, IEditorContext& context, IEditorDisk& disk,
                       IExternalTextEditor& externalEditor, QWidget* parent, bool embedded)
    : QWidget(parent, embedded ? Qt::Widget : Qt::Window), m_settings(settings), m_context(context),
      m_disk(disk), m_external(externalEditor),
      m_presenter(*this, settings, context, disk, externalEditor) {
    setObjectName(QStringLiteral("EditorWin"));
    setWindowTitle(QStringLiteral("Editor"));
    // An embedded editor is part of its dialog and is not listed; m_listed then stays null, which
    // showEvent and hideEvent test for.
    if (!embedded) {
        m_listed = std::make_unique<TListedWidget>(*this, "Editor");
    }
    // Qt quits when the last window with this attribute closes, so an editor left open does not
    // keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabBar = new QTabBar(this);
    m_tabBar->setFixedHeight(20);
    m_tabBar->setDocumentMode(true);
    m_tabBar->setExpanding(false);
    m_tabBar->setTabsClosable(false);
    m_tabBar->setVisible(false);
    // The tool bar docks to the four edges of a frame around the tabs and the text, or floats.
    m_frame = new QMainWindow(this);
    m_frame->setWindowFlags(Qt::Widget); // a main window is made a window of its own
    m_frame->setObjectName(QStringLiteral("EditorFrame"));
    m_frame->setContextMenuPolicy(Qt::NoContextMenu);
    auto* central = new QWidget(m_frame);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    m_frame->setCentralWidget(central);
    m_toolBar = new QToolBar(QStringLiteral("Editor - Tool Bar"), m_frame);
    m_toolBar->setObjectName(QStringLiteral("EditorToolBar"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_frame->addToolBar(Qt::TopToolBarArea, m_toolBar);
    layout->addWidget(m_frame, 1);
    centralLayout->addWidget(m_tabBar);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_edit = new QsciScintilla(m_splitter);
    m_compareControl = new QsciScintilla(m_splitter);
    m_splitter->addWidget(m_edit);
    m_splitter->addWidget(m_compareControl);
    m_compareControl->setReadOnly(true);
    m_compareControl->setMinimumWidth(50);
    m_compareControl->hide();
    centralLayout->addWidget(m_splitter, 1);
    m_disasmHost = central;
    auto* statusLine = new QHBoxLayout();
    statusLine->setContentsMargins(2, 1, 2, 1);
    for (int i = 0; i < 3; ++i) {
        m_status[i] = new QLabel(this);
        m_status[i]->setFrameShape(QFrame::Panel);
        m_status[i]->setFrameShadow(QFrame::Sunken);
        statusLine->addWidget(m_status[i], i == 2 ? 1 : 0);
    }
    // A QLabel has no signal for a double click, so the first two panels are watched through
    // eventFilter.
    m_status[0]->installEventFilter(this);
    m_status[1]->installEventFilter(this);
    m_status[0]->setMinimumWidth(70);
    m_status[1]->setMinimumWidth(80);
    m_status[0]->setText(QStringLiteral("1: 1"));
    layout->addLayout(statusLine);

    SetUpControl(*m_edit);
    SetUpControl(*m_compareControl);
    // The lexer is given to the main control only, so its rules do not colour the compared text.
    m_lexer = new TEditorLexer(m_edit);
    m_edit->setLexer(m_lexer);
    // The chords of the key commands run on release; the control must not act on their press.
    for (const int chord :
         {Sci::SCK_LEFT + (Sci::SCMOD_ALT << 16), Sci::SCK_RIGHT + (Sci::SCMOD_ALT << 16),
          Sci::SCK_LEFT + ((Sci::SCMOD_ALT | Sci::SCMOD_CTRL) << 16),
          Sci::SCK_RIGHT + ((Sci::SCMOD_ALT | Sci::SCMOD_CTRL) << 16),
          'U' + (Sci::SCMOD_CTRL << 16)}) {
        Send(*m_edit, Sci::SCI_CLEARCMDKEY, static_cast<unsigned long>(chord));
    }
    // Key events reach the control itself, mouse and drag events its viewport, so both are
    // watched.
    m_edit->installEventFilter(this);
    m_edit->viewport()->installEventFilter(this);
    m_edit->setAcceptDrops(true);

    // Changes made by the code itself under m_updatingTabs must not come back as a choice of the
    // user, and index is -1 when the bar has become empty.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        HideParamHint();
        if (!m_updatingTabs && index >= 0) {
            m_presenter.TabSelected(index);
        }
    });
    m_tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tabBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowCompanionMenu(at); });
    connect(m_edit, &QsciScintilla::cursorPositionChanged, this, [this] { CaretMoved(); });
    // modificationChanged comes only when the text becomes modified or unmodified, textChanged
    // below with every edit, so the two are not interchangeable.
    connect(m_edit, &QsciScintilla::modificationChanged, this,
            [this] { m_presenter.TextChanged(); });
    connect(m_edit, &QsciScintilla::textChanged, this, [this] { RecolourDebugLines(); });
    // The flag tells which side moved: false for the compared text, true for the main control in
    // its scroll handler below.
    connect(m_compareControl, &QsciScintilla::cursorPositionChanged, this,
            [this] { SyncCompare(false); });
    connect(m_compareControl->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { SyncCompare(false); });
    connect(m_edit->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        SyncCompare(true);
        // A scroll moves the caret line: the hint is looked up again after a while.
        const bool shown = m_hint != nullptr && m_hint->isVisible();
        // This handler is connected before the timer is made, hence the null test. With HintDelay
        // 0 no new hint is looked up, but one already shown still has to follow the scroll.
        if (m_hintTimer == nullptr || (!shown && m_settings.HintDelay == 0)) {
            return;
        }
        // -1 matches no line, so the hint counts as belonging to another line.
        m_hintLine = -1;
        // A running timer is left alone, so steady scrolling does not put the hint off. With no
        // hint shown, HintDelay 2 gives 600 ms.
        if (!m_hintTimer->isActive()) {
            m_hintTimer->start(shown ? 50 : m_settings.HintDelay * 300);
        }
    });
    m_edit->setMarginSensitivity(1, true);
    connect(m_edit, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) {
                m_debug.GutterClick(line - m_edit->firstVisibleLine());
                RepaintGutter();
            });
    m_presenter.onRefreshed = [this](bool goToExecPoint) {
        HideParamHint();
        m_debug.ShowExecPoint(goToExecPoint);
        RepaintGutter();
        if (!m_debugActions.empty()) {
            UpdateDebugActions();
            UpdateEditActions();
        }
    };
    m_dropMarkTimer = new QTimer(this);
    m_dropMarkTimer->setSingleShot(true);
    m_dropMarkTimer->setInterval(DropMarkMilliseconds);
    connect(m_dropMarkTimer, &QTimer::timeout, this, [this] { DropMarkTick(); });
    m_hintTimer = new QTimer(this);
    m_hintTimer->setSingleShot(true);
    connect(m_hintTimer, &QTimer::timeout, this, [this] { ParamHintTick(); });
    connect(m_edit, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (m_settings.HintDelay == 0) {
            return;
        }
        int line = 0;
        int index = 0;
        m_edit->getCursorPosition(&line, &index);
        const bool shown = m_hint != nullptr && m_hint->isVisible();
        // A hint shown for another line is renewed after 100 ms; with no hint the wait is the
        // user's delay, so HintDelay 2 gives 200 ms; on the line of the shown hint the last
        // interval is kept. Each caret move restarts the wait, unlike a scroll.
        const int interval = shown && line != m_hintLine ? 100
                             : !shown                    ? m_settings.HintDelay * 100
                                                         : m_hintTimer->interval();
        m_hintTimer->start(interval);
    });
    // FreeWindowKeys reads the shortcuts of the window's actions, so it must follow the three
    // Build calls. The first refresh comes after the widgets, the actions and the settings are in
    // place.
    BuildActions();
    BuildEditActions();
    BuildDebugActions();
    FreeWindowKeys();
    ApplyEditorSettings();
    PlaceToolBar();
    m_presenter.RefreshEditor(true);
    m_colorListener =
        std::make_unique<TUserColorListenerScope>(static_cast<IUserColorListener&>(*this));
}

// The listener goes first, since UserColorsChanged uses members that are about to be destroyed.
// The text control is a child of the window and is deleted by QWidget's destructor after those
// members, so its events must no longer come to eventFilter.
TEditorWin::~TEditorWin() {
    m_colorListener.reset();
    if (m_editMenuOwner != nullptr) {
        m_editMenuOwner->ResetActiveToolForm(this);
    }
    m_edit->removeEventFilter(this);
    m_edit->viewport()->removeEventFilter(this);
}

// The caption is also the name by which FillPopupMenu and StatusPanelDoubleClicked find an action,
// so a changed caption must be changed there too, down to the ampersand and the dots.
QAction* TEditorWin::NewKeyAction(const char* caption, const QKeySequence& keys) {
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setShortcut(keys);
    // The keys work only while the focus is inside this window, so the main window can use the
    // same ones for itself.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
}

namespace {

// The keys of the menu's items, its submenus' included.
void CollectEditorMenuKeys(const QMenu& menu, std::vector<QKeySequence>& keys) {
    for (const QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            CollectEditorMenuKeys(*action->menu(), keys);
        }
        for (const QKeySequence& key : action->shortcuts()) {
            keys.push_back(key);
        }
    }
}

// The text control's stock commands that the window runs itself through its edit actions or the
// main menu's Edit items, whose keys stay the control's.
bool IsEditorClipboardCommand(const QsciCommand& command) {
    const QsciCommand::Command kind = command.command();
    return kind == QsciCommand::SelectionCut || kind == QsciCommand::SelectionCopy ||
           kind == QsciCommand::Paste || kind == QsciCommand::Undo || kind == QsciCommand::Redo;
}

} // namespace

void TEditorWin::FreeWindowKeys() {
    // The text control binds some of the window's keys to commands of its own (Ctrl+Y redo,
    // Ctrl+T line transpose, Ctrl+L line cut) and takes them before any shortcut: they belong
    // to the window's commands.
    std::vector<QKeySequence> ownKeys;
    for (const QAction* action : actions()) {
        for (const QKeySequence& keys : action->shortcuts()) {
            ownKeys.push_back(keys);
        }
    }
    // So do the main menu's keys that the window does not hold (Ctrl+D, Ctrl+Shift+T): they run
    // the main menu's command here as in every other window, but for the clipboard's.
    std::vector<QKeySequence> mainKeys;
    // Keys are taken from the menu bar as it stands at this call. Without a parent, or in a dialog
    // without a menu bar as in ShowTextModal, mainKeys stays empty and only the window's own keys
    // are freed.
    if (const QWidget* owner = parentWidget(); owner != nullptr) {
        for (const QMenuBar* bar :
             owner->window()->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly)) {
            for (const QAction* action : bar->actions()) {
                if (action->menu() != nullptr) {
                    CollectEditorMenuKeys(*action->menu(), mainKeys);
                }
            }
        }
    }
    // A command of the control can have two keys; 0 unbinds one while the other stays.
    const auto free = [](QsciCommand& command, int key) {
        if (command.key() == key) {
            command.setKey(0);
        }
        if (command.alternateKey() == key) {
            command.setAlternateKey(0);
        }
    };
    QsciCommandSet& commands = *m_edit->standardCommands();
    for (QsciCommand* command : commands.commands()) {
        for (const QKeySequence& keys : ownKeys) {
            if (!keys.isEmpty()) {
                // Only the first chord is compared: of a longer sequence, it is the one the
                // control would take away. Both numbers hold the Qt key together with its
                // modifiers.
                free(*command, keys[0].toCombined());
            }
        }
        // The window's own keys were freed from every command above, the clipboard ones included,
        // while the main menu's keys are freed only from the others.
        if (IsEditorClipboardCommand(*command)) {
            continue;
        }
        for (const QKeySequence& keys : mainKeys) {
            if (!keys.isEmpty()) {
                free(*command, keys[0].toCombined());
            }
        }
    }
}

void TEditorWin::BuildActions() {
    const auto add = [this](const char* caption, const QKeySequence& keys, auto slot) {
        QAction* action = NewKeyAction(caption, keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QAction* newFile =
        add("&New", QKeySequence(Qt::CTRL | Qt::Key_N), [this] { m_presenter.NewFile(); });
    QAction* open = add("&Open ...", QKeySequence(Qt::CTRL | Qt::Key_O),
                        [this] { m_presenter.OpenWithDialog(); });
    QAction* save =
        add("&Save", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { m_presenter.Save(); });
    add("Save &As ...", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S),
        [this] { (void)m_presenter.SaveAsWithDialog(); });
    QAction* saveAll = add("Save &All", QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_S),
                           [this] { m_presenter.SaveAll(); });
    QAction* close = add("&Close", QKeySequence(Qt::CTRL | Qt::Key_F4), [this] {
        (void)m_presenter.CloseTab(m_presenter.CurrentTab(), true, true);
    });
    add("&Delete", QKeySequence(), [this] { m_presenter.DeleteCurrentFile(); });
    add("Open File at Cursor", QKeySequence(Qt::CTRL | Qt::Key_Return),
        [this] { OpenFileAtCursor(); });
    // The same command again without a key, under the caption the popup menu uses.
    add("Open at Cursor", QKeySequence(), [this] { OpenFileAtCursor(); });
    QAction* compare = add("Compare With ...", QKeySequence(Qt::SHIFT | Qt::Key_F2),
                           [this] { m_presenter.CompareWithDialog(); });
    // Reopen lists the file history, newest first, each time it opens.
    m_reopenMenu = new QMenu(QStringLiteral("&Reopen"), this);
    connect(m_reopenMenu, &QMenu::aboutToShow, this, [this] {
        // clear deletes the entries of the last opening and their connections with them. Each new
        // entry carries its own copy of the caption, so it does not depend on this list when it is
        // chosen.
        m_reopenMenu->clear();
        for (const std::string& caption : m_presenter.ReopenCaptions()) {
            connect(m_reopenMenu->addAction(ToQString(caption)), &QAction::triggered, this,
                    [this, caption] { ReopenFile(caption); });
        }
    });
    addAction(m_reopenMenu->menuAction());
    QAction* next = add("Next Difference", QKeySequence(Qt::ALT | Qt::Key_F8),
                        [this] { (void)m_presenter.NextDifference(false); });
    QAction* previous = add("Prev Difference", QKeySequence(Qt::ALT | Qt::Key_F7),
                            [this] { (void)m_presenter.NextDifference(true); });
    // Stepping through differences needs a compare shown.
    m_nextAction = next;
    m_previousAction = previous;
    next->setEnabled(false);
    previous->setEnabled(false);
    add("Editor &Options ...", QKeySequence(), [this] { (void)RunOptionsDialog(); });
    add("Change &Font ...", QKeySequence(), [this] { (void)RunFontDialog(); });
    m_toolBarAction = add("Editor Toolbar Visible", QKeySequence(), [this] { ToggleToolBar(); });
    m_toolBarAction->setCheckable(true);
    m_switchAction = add("Switch Module Extension", QKeySequence(Qt::ALT | Qt::Key_F3),
                         [this] { m_presenter.SwitchToNextCompanion(); });
    // The button's short text leaves the tool bar room for the others; its tip says it whole.
    m_switchAction->setIconText(QStringLiteral("Extension"));
    m_switchAction->setToolTip(m_switchAction->text());
    m_saveAction = save;
    m_saveAllAction = saveAll;
    m_closeAction = close;
    // The first button switches to the next companion; its drop-down lists them all.
    m_companionMenu = new QMenu(this);
    connect(m_companionMenu, &QMenu::aboutToShow, this,
            [this] { FillCompanionMenu(*m_companionMenu); });
    m_switchButton = new QToolButton(m_toolBar);
    m_switchButton->setObjectName(QStringLiteral("SwitchModuleExtension"));
    m_switchButton->setDefaultAction(m_switchAction);
    m_toolBar->addWidget(m_switchButton);
    connect(m_toolBar, &QToolBar::orientationChanged, this, [this] { PlaceSwitchButtonMenu(); });
    PlaceSwitchButtonMenu();
    m_toolBar->addActions({newFile, open, save, saveAll, close});
    m_toolBar->addSeparator();
    m_toolBar->addActions({compare, previous, next});
    m_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    // exec returns when the menu has closed, so the menu can live on the stack; the actions in it
    // belong to the window and survive it.
    connect(m_edit, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        FillPopupMenu(menu);
        menu.exec(m_edit->mapToGlobal(at));
    });
}

void TEditorWin::FillPopupMenu(QMenu& menu) {
    m_reopenMenu->menuAction()->setEnabled(!m_presenter.ReopenCaptions().empty());
    // setChecked does not emit triggered, so this does not toggle the tool bar.
    m_toolBarAction->setChecked(ToolBarPosition() != 0);
    UpdateDebugActions();
    UpdateEditActions();
    const auto submenu = [this, &menu](const char* title,
                                       std::initializer_list<const char*> items) {
        QMenu* sub = menu.addMenu(QString::fromLatin1(title));
        for (const char* caption : items) {
            // A caption without an action is left out of the menu without any message.
            if (QAction* action = FindAction(QString::fromLatin1(caption))) {
                sub->addAction(action);
            }
        }
        return sub;
    };
    submenu("File",
            {"&New", "&Open ...", "Open at Cursor", "&Save", "Save &As ...", "Save &All", "&Close",
             "Close All", "&Delete", "Compare With ...", "&Reopen", "&Print", "Print Preview ..."});
    const bool tab = m_presenter.TabCount() > 0;
    submenu("Edit", {"&Undo", "&Redo", "C&ut", "&Copy", "&Paste", "Clear", "Select &All",
                     "Delete Line", "Delete Word"})
        ->setEnabled(tab);
    submenu("Search", {"&Find ...", "Find &Next", "&Replace ...", "Go to &Line ..."})
        ->setEnabled(tab);
    submenu("Debug", {"&Toggle Break", "&Add Watch", "Evaluate/Modify", "&Run", "Go to Cursor",
                      "&Stop", "&Reset", "Step Into", "Step Over", "Step Into in Assembler",
                      "Step Over in Assembler", "&Disassembler", "Disassembler Whole Code"});
    submenu("Options", {"Editor &Options ...", "Change &Font ...", "Disassembler Op-codes",
                        "Editor Toolbar Visible"});
    if (QAction* help = FindAction(QStringLiteral("&Help"))) {
        menu.addAction(help);
    }
}

// --- the window ------------------------------------------------------------------------------

void TEditorWin::ShowEditorWindow(bool focus) {
    // show alone would leave a minimized window minimized.
    if (isMinimized()) {
        showNormal();
    }
    show();
    if (focus) {
        raise();
        activateWindow();
    }
}

void TEditorWin::HideEditorWindow() {
    hide();
}

bool TEditorWin::EditorWindowShown() const {
    // For Qt a minimized or covered window counts as visible too.
    return isVisible();
}

void TEditorWin::PlaceEditorWindow(int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
}

// Compares in a second, embedded editor inside a modal dialog, so the tabs of this window are left
// as they are.
void TEditorWin::ShowTextModal(const std::string& file, const std::string& otherText) {
    CaptureEditorSettings();
    // The inner editor keeps a reference to this copy, so it must be declared before the dialog,
    // which deletes the editor on leaving. Apart from the file history, changes to it end with the
    // dialog.
    TEditorSettings settings = m_settings;
    settings.ToolBarPosition = 1;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("EditorCompareDlg"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inner = new TEditorWin(settings, m_context, m_disk, m_external, &dialog, true);
    layout->addWidget(inner);
    inner->Presenter().SetDefaultDirectory(m_presenter.DefaultDirectory());
    (void)inner->Presenter().OpenFile(file, true, true, true);
    inner->Presenter().CompareWithLines(otherText);
    connect(inner, &QWidget::windowTitleChanged, &dialog, &QWidget::setWindowTitle);
    // The title may have changed while the file was opened, before the connection existed, so it
    // is copied once by hand.
    dialog.setWindowTitle(inner->windowTitle());
    // Where the user left it last time, unless that was too small to be a choice; else in the
    // middle of the screen.
    if (m_modalRect.width() > 100 && m_modalRect.height() > 100) {
        dialog.setGeometry(m_modalRect);
    } else {
        dialog.resize(900, 600);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            dialog.move(screen->availableGeometry().center() - dialog.rect().center());
        }
    }
    dialog.exec();
    m_modalRect = dialog.geometry();
    // The history is the program's one: the file shown joins the shared window's.
    m_settings.FileHistory = settings.FileHistory;
}

// Panel 0 shows the caret position and leads to Go to Line; the other one leads to saving a
// modified text.
void TEditorWin::StatusPanelDoubleClicked(int panel) {
    if (panel == 0) {
        // The enabled state of the action is only as fresh as its last update, so it is renewed
        // before it is asked for.
        UpdateEditActions();
        QAction* gotoLine = FindAction(QStringLiteral("Go to &Line ..."));
        if (gotoLine != nullptr && gotoLine->isEnabled()) {
            gotoLine->trigger();
        }
        return;
    }
    if (m_presenter.CurrentModified()) {
        m_saveAction->trigger();
    }
}

// Returning true takes the event away from the control. The order of the tests matters: the
// bookmark keys come before the key commands, and drags from the project tree before dropped
// files.
bool TEditorWin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == m_status[0] || watched == m_status[1])) {
        StatusPanelDoubleClicked(watched == m_status[0] ? 0 : 1);
        return true;
    }
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Ctrl+K and Ctrl+Q start the bookmark keys; the character after them is theirs.
        char c = text.size() == 1 && text[0].unicode() < 128 ? static_cast<char>(text[0].unicode())
                                                             : '\0';
        if ((key->modifiers() & Qt::ControlModifier) != 0 && key->key() == Qt::Key_K) {
            // The control characters of Ctrl+K and Ctrl+Q follow the letters' places in the
            // alphabet, 11 and 17. Setting them here makes them independent of the text the key
            // event brings.
            c = 11;
        } else if ((key->modifiers() & Qt::ControlModifier) != 0 && key->key() == Qt::Key_Q) {
            c = 17;
        }
        // '\0' means that the key types no single ASCII character, as with an arrow key. A
        // character that BookmarkKey does not take goes on to the key commands.
        if (c != '\0' && m_commands.BookmarkKey(c)) {
            return true;
        }
        // A key command runs on the release; its press must neither type its letter (Alt+P)
        // nor reach the control.
        if (m_keys.Takes(KeyCodeOf(key->key()), ModifierBits(key->modifiers()))) {
            return true;
        }
    }
    if (watched == m_edit && event->type() == QEvent::ShortcutOverride) {
        // The second key of Ctrl+K, Ctrl+N is the key handler's, not the New action's.
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_keys.Takes(KeyCodeOf(key->key()), ModifierBits(key->modifiers()))) {
            // Qt sends this event before it looks for shortcuts; accepting it makes the key arrive
            // as an ordinary press, which the KeyPress branch above then handles.
            key->accept();
            return true;
        }
    }
    if (watched == m_edit && event->type() == QEvent::KeyRelease) {
        // A held key can send repeated releases; without the test on them its command would run
        // again and again.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Every release is the previous key for the next, a modifier's too (it has no code of
        // the table): a two-key command works only while its modifier stays held.
        if (!key->isAutoRepeat() &&
            m_keys.HandleKeyUp(KeyCodeOf(key->key()), ModifierBits(key->modifiers()), *this)) {
            return true;
        }
        return false;
    }
    const bool control = watched == m_edit || watched == m_edit->viewport();
    const auto treeDrag = [&](const QDropEvent& drag) {
        return drag.mimeData() != nullptr &&
               drag.mimeData()->hasFormat(QString::fromLatin1(TProjectTreeWidget::DragFormat));
    };
    if (control && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                    event->type() == QEvent::Drop)) {
        auto* drag = static_cast<QDropEvent*>(event);
        if (treeDrag(*drag)) {
            // Both tree handlers get viewport coordinates, so a position that counts from the
            // control's own corner is mapped first.
            const QPoint pos = watched == m_edit
                                   ? m_edit->viewport()->mapFrom(m_edit, drag->position().toPoint())
                                   : drag->position().toPoint();
            if (event->type() == QEvent::Drop) {
                TreeDrop(*drag, pos);
            } else {
                TreeDragOver(*drag, pos);
            }
            return true;
        }
    }
    if (control && event->type() == QEvent::DragLeave) {
        ShowDropMark(-1);
    }
    if (control && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData() != nullptr && drag->mimeData()->hasUrls()) {
            // Qt delivers a drop only where the drag was accepted before, so the drop of files
            // below depends on this.
            drag->acceptProposedAction();
            return true;
        }
    }
    if (control && event->type() == QEvent::Drop) {
        const auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData() != nullptr && drop->mimeData()->hasUrls()) {
            // One file that fails does not stop the others. An address that is not a local file is
            // not passed to OpenFile, whose negative result means failure; either way there is a
            // beep.
            for (const QUrl& url : drop->mimeData()->urls()) {
                if (!url.isLocalFile() ||
                    m_presenter.OpenFile(FromQString(url.toLocalFile()), false, true, true) < 0) {
                    Beep();
                }
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TEditorWin::closeEvent(QCloseEvent* event) {
    // Closing the window asks about each modified file; a Cancel keeps the window.
    for (int t = m_presenter.TabCount() - 1; t >= 0; --t) {
        // The loop goes from the last tab to the first, so closing one does not shift the numbers
        // of those still to come. Tabs closed before a Cancel stay closed.
        if (!m_presenter.CloseTab(t, true, true)) {
            event->ignore();
            return;
        }
    }
    CaptureEditorSettings();
    if (m_editMenuOwner != nullptr) {
        m_editMenuOwner->ResetActiveToolForm(this);
    }
    // The timers are stopped so that neither fires while the window is closed.
    m_hintTimer->stop();
    m_dropMarkTimer->stop();
    HideParamHint();
    event->accept();
}

void TEditorWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A floating tool bar is a window of its own, so it is shown here and hidden in hideEvent
    // together with the editor.
    if (m_toolBar->isWindow()) {
        m_toolBar->show();
    }
    if (m_listed) {
        m_listed->Shown();
    }
}

void TEditorWin::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_toolBar->isWindow()) {
        m_toolBar->hide();
    }
    if (m_listed) {
        m_listed->Hidden();
    }
}

void TEditorWin::UserColorsChanged() {
    ApplyEditorSettings();
    // Comes after the settings have been applied, so the text is styled again with the new
    // colours.
    m_edit->recolor();
    m_edit->update();
    m_compareControl->update();
}

void TEditorWin::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The hint shows only in the active window; activation waits the hint delay again.
    if (event->type() == QEvent::ActivationChange && m_hintTimer != nullptr) {
        if (!isActiveWindow()) {
            HideParamHint();
        } else if (m_settings.HintDelay > 0 && !m_hintTimer->isActive()) {
            m_hintTimer->start(m_settings.HintDelay * 100);
        }
    }
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        m_editMenuOwner != nullptr) {
        // Makes this window the one known to the owner of the Edit menu, then sends the state of
        // the edit commands at once, so that they do not go on showing that of the window active
        // before. Without a state they are left as they are.
        m_editMenuOwner->SetActiveToolForm(this);
        if (const std::optional<TEditCommandState> state = EditCommandState()) {
            m_editMenuOwner->UpdateEditCommands(*state);
        }
    }
}

} // namespace ds
