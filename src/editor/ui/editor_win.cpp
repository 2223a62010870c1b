#include "editor/ui/editor_win.h"

#include "editor/editor_colors.h"
#include "editor/editor_settings.h"
#include "editor/file_compare.h"
#include "editor/i_editor_context.h"
#include "editor/ui/editor_lexer.h"
#include "editor/ui/editor_options_dlg.h"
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

using Sci = QsciScintillaBase;

// Markers and indicators of the text controls.
constexpr int CompareInsertedMarker = 21;
constexpr int CompareChangedMarker = 22;
// The debug display: gutter images and line backgrounds (bookmarks take 0 to 19).
constexpr int CodeMarker = 20;
constexpr int BreakMarker = 23;
constexpr int DisBreakMarker = 24;
// The execution line's colour lies over a breakpoint's: Scintilla draws higher numbers last.
constexpr int BreakLineMarker = 25;
constexpr int DisBreakLineMarker = 26;
constexpr int ExecLineMarker = 27;
// Where a bean method dragged from the project tree would go; the gutter shows it.
constexpr int DropMarker = 28;
constexpr int DropMarkMilliseconds = 2500;
constexpr std::array<int, 5> DebugLineMarkers = {CodeMarker, BreakMarker, DisBreakMarker,
                                                 BreakLineMarker, DisBreakLineMarker};
constexpr int MatchIndicator = 8;
constexpr int ChangedCharIndicator = 9;

QColor FromColorValue(TColorValue value) {
    const auto v = static_cast<std::uint32_t>(value);
    return {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
            static_cast<int>((v >> 16) & 0xFF)};
}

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
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos || text[end] == '\n') {
        return QsciScintilla::EolUnix;
    }
    return end + 1 < text.size() && text[end + 1] == '\n' ? QsciScintilla::EolWindows
                                                          : QsciScintilla::EolMac;
}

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

long Send(const QsciScintilla& c, unsigned int msg, unsigned long w = 0, long l = 0) {
    return c.SendScintilla(msg, w, l);
}

// The gutter image of the resources; a missing one means a broken installation.
QImage GutterImage(const char* name) {
    QImage image(QStringLiteral(":/gutter/") + QString::fromLatin1(name) + QStringLiteral(".png"));
    if (image.isNull()) {
        throw std::runtime_error("Error in loading debugger images from resources");
    }
    return image;
}

TDisasmWidgetMaker& DisasmMaker() {
    static TDisasmWidgetMaker maker;
    return maker;
}

// Without a debugger's view a disassembly tab shows nothing and answers for no row.
class TNoEditorDisasm final : public IEditorDisasm {
public:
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

void SetUpControl(QsciScintilla& control) {
    control.setUtf8(false);
    control.setMarginWidth(1, 16);
    control.setMarginSensitivity(1, false);
    for (int i = 0; i < EditorBookmarkCount; ++i) {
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
    Send(control, Sci::SCI_MARKERSETBACK, BreakLineMarker, 0x0000FF);
    Send(control, Sci::SCI_MARKERSETBACK, DisBreakLineMarker, 0x008000);
    Send(control, Sci::SCI_MARKERDEFINE, DropMarker, Sci::SC_MARK_SHORTARROW);
    Send(control, Sci::SCI_MARKERSETFORE, DropMarker, 0x800000);
    Send(control, Sci::SCI_MARKERSETBACK, DropMarker, 0x800000);
    // Scintilla keeps markers 25 to 31 for folding; the gutter shows the drop mark too.
    control.setMarginMarkerMask(1, control.marginMarkerMask(1) | (1 << DropMarker));
    Send(control, Sci::SCI_MARKERDEFINE, CompareInsertedMarker, Sci::SC_MARK_BACKGROUND);
    Send(control, Sci::SCI_MARKERDEFINE, CompareChangedMarker, Sci::SC_MARK_BACKGROUND);
    Send(control, Sci::SCI_INDICSETSTYLE, MatchIndicator, Sci::INDIC_TEXTFORE);
    Send(control, Sci::SCI_INDICSETSTYLE, ChangedCharIndicator, Sci::INDIC_TEXTFORE);
    control.setAutoIndent(true);
    control.setBackspaceUnindents(true);
    control.setEolMode(QsciScintilla::EolUnix);
    control.setEolVisibility(false);
}

} // namespace

void SetDisasmWidgetMaker(TDisasmWidgetMaker maker) {
    DisasmMaker() = std::move(maker);
}

TEditorWin::TEditorWin(TEditorSettings& settings, IEditorContext& context, IEditorDisk& disk,
                       IExternalTextEditor& externalEditor, QWidget* parent, bool embedded)
    : QWidget(parent, embedded ? Qt::Widget : Qt::Window), m_settings(settings), m_context(context),
      m_disk(disk), m_external(externalEditor),
      m_presenter(*this, settings, context, disk, externalEditor) {
    setObjectName(QStringLiteral("EditorWin"));
    setWindowTitle(QStringLiteral("Editor"));
    if (!embedded) {
        m_listed = std::make_unique<TListedWidget>(*this, "Editor");
    }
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
    m_status[0]->setMinimumWidth(70);
    m_status[1]->setMinimumWidth(80);
    m_status[0]->setText(QStringLiteral("1: 1"));
    layout->addLayout(statusLine);

    SetUpControl(*m_edit);
    SetUpControl(*m_compareControl);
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
    m_edit->installEventFilter(this);
    m_edit->viewport()->installEventFilter(this);
    m_edit->setAcceptDrops(true);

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
    connect(m_edit, &QsciScintilla::modificationChanged, this,
            [this] { m_presenter.TextChanged(); });
    connect(m_edit->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        SyncCompare();
        // A scroll moves the caret line: the hint is looked up again after a while.
        const bool shown = m_hint != nullptr && m_hint->isVisible();
        if (m_hintTimer == nullptr || (!shown && m_settings.HintDelay == 0)) {
            return;
        }
        m_hintLine = -1;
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
    m_presenter.onRefreshed = [this] {
        HideParamHint();
        m_debug.ShowExecPoint(false);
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
        const int interval = shown && line != m_hintLine ? 100
                             : !shown                    ? m_settings.HintDelay * 100
                                                         : m_hintTimer->interval();
        m_hintTimer->start(interval);
    });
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

TEditorWin::~TEditorWin() {
    m_colorListener.reset();
    if (m_editMenuOwner != nullptr) {
        m_editMenuOwner->ResetActiveToolForm(this);
    }
    m_edit->removeEventFilter(this);
    m_edit->viewport()->removeEventFilter(this);
}

QAction* TEditorWin::NewKeyAction(const char* caption, const QKeySequence& keys) {
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
}

void TEditorWin::FreeWindowKeys() {
    // The text control binds some of the window's keys to commands of its own (Ctrl+Y redo,
    // Ctrl+T line transpose, Ctrl+L line cut) and takes them before any shortcut: they belong
    // to the window's commands.
    QsciCommandSet& commands = *m_edit->standardCommands();
    for (const QAction* action : actions()) {
        for (const QKeySequence& keys : action->shortcuts()) {
            if (keys.isEmpty()) {
                continue;
            }
            const int key = keys[0].toCombined();
            for (QsciCommand* command : commands.commands()) {
                if (command->key() == key) {
                    command->setKey(0);
                }
                if (command->alternateKey() == key) {
                    command->setAlternateKey(0);
                }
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
        [this] { m_presenter.SaveAsWithDialog(); });
    QAction* saveAll = add("Save &All", QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_S),
                           [this] { m_presenter.SaveAll(); });
    QAction* close = add("&Close", QKeySequence(Qt::CTRL | Qt::Key_F4), [this] {
        (void)m_presenter.CloseTab(m_presenter.CurrentTab(), true, true);
    });
    add("&Delete", QKeySequence(), [this] { m_presenter.DeleteCurrentFile(); });
    add("Open File at Cursor", QKeySequence(Qt::CTRL | Qt::Key_Return),
        [this] { OpenFileAtCursor(); });
    add("Open at Cursor", QKeySequence(), [this] { OpenFileAtCursor(); });
    QAction* compare = add("Compare With ...", QKeySequence(Qt::SHIFT | Qt::Key_F2),
                           [this] { m_presenter.CompareWithDialog(); });
    // Reopen lists the file history, newest first, each time it opens.
    m_reopenMenu = new QMenu(QStringLiteral("&Reopen"), this);
    connect(m_reopenMenu, &QMenu::aboutToShow, this, [this] {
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
    connect(m_edit, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        FillPopupMenu(menu);
        menu.exec(m_edit->mapToGlobal(at));
    });
}

void TEditorWin::FillPopupMenu(QMenu& menu) {
    m_reopenMenu->menuAction()->setEnabled(!m_presenter.ReopenCaptions().empty());
    m_toolBarAction->setChecked(ToolBarPosition() != 0);
    UpdateDebugActions();
    UpdateEditActions();
    const auto submenu = [this, &menu](const char* title,
                                       std::initializer_list<const char*> items) {
        QMenu* sub = menu.addMenu(QString::fromLatin1(title));
        for (const char* caption : items) {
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

// --- the tool bar ----------------------------------------------------------------------------

void TEditorWin::PlaceToolBar() {
    constexpr std::array<Qt::ToolBarArea, 4> Areas = {Qt::TopToolBarArea, Qt::BottomToolBarArea,
                                                      Qt::LeftToolBarArea, Qt::RightToolBarArea};
    const int position = m_settings.ToolBarPosition;
    if (m_toolBar->isWindow()) {
        m_toolBar->setWindowFlags(Qt::Widget);
    }
    if (position >= 1 && position <= 4) {
        m_frame->addToolBar(Areas[static_cast<std::size_t>(position - 1)], m_toolBar);
        PlaceSwitchButtonMenu();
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

std::uint8_t TEditorWin::ToolBarPosition() const {
    if (m_toolBar->isWindow()) {
        return 6;
    }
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

void TEditorWin::CaptureEditorSettings() {
    m_settings.ToolBarPosition = ToolBarPosition();
}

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
    if (ToolBarPosition() != 0) {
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
    if (m_presenter.OpenFile(TEditorWinPresenter::ReopenName(caption), false, true, true) < 0) {
        Beep();
    }
}

QAction* TEditorWin::FindAction(const QString& caption) const {
    for (QAction* action : actions()) {
        if (action->text() == caption) {
            return action;
        }
    }
    return nullptr;
}

QString TEditorWin::StatusText(int panel) const {
    return m_status[panel]->text();
}

void TEditorWin::ApplyEditorSettings() {
    const QFont font = MakeInstalledFont(m_settings.Font.name, m_settings.Font.size,
                                         m_settings.Font.bold, m_settings.Font.italic);
    m_lexer->ApplyColours(font);
    m_edit->setFont(font);
    m_compareControl->setFont(font);
    for (QsciScintilla* control : {m_edit, m_compareControl}) {
        control->setMarginLineNumbers(0, m_settings.ShowLineNumbers);
        control->setMarginWidth(0, m_settings.ShowLineNumbers ? 32 : 0);
        control->setMarginsForegroundColor(FromColorValue(EditorColors().lineNumbers));
        control->setTabWidth(std::max<int>(m_settings.TabSize, 1));
        Send(*control, Sci::SCI_SETHSCROLLBAR, m_settings.NoHorizScrollBar ? 0 : 1);
        Send(*control, Sci::SCI_INDICSETFORE, MatchIndicator,
             m_match.colour == TMatchState::TColour::Parenthesis ? EditorColors().parenthesis
                                                                 : EditorColors().matchedKeywords);
        Send(*control, Sci::SCI_INDICSETFORE, ChangedCharIndicator, EditorColors().changedChar);
        Send(*control, Sci::SCI_MARKERSETBACK, CompareInsertedMarker, EditorColors().insertedLine);
        Send(*control, Sci::SCI_MARKERSETBACK, CompareChangedMarker, EditorColors().changedLine);
    }
    m_edit->setIndentationsUseTabs(m_settings.UseTabChar);
    m_edit->setCaretLineVisible(m_settings.FrameLine);
    m_presenter.ApplySyntaxColouring();
}

bool TEditorWin::RunOptionsDialog() {
    TEditorOptionsDlg dialog(this);
    dialog.Fill(m_settings);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    dialog.Take(m_settings);
    ApplyEditorSettings();
    return true;
}

bool TEditorWin::RunFontDialog() {
    QFontDialog dialog(m_edit->font(), this);
    dialog.setOption(QFontDialog::MonospacedFonts, false);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const QFont font = dialog.selectedFont();
    m_settings.Font.name = FromQString(font.family());
    m_settings.Font.size = font.pointSize() > 0 ? font.pointSize() : m_settings.Font.size;
    m_settings.Font.bold = font.bold();
    m_settings.Font.italic = font.italic();
    ApplyEditorSettings();
    return true;
}

// --- tabs, caption, status -----------------------------------------------------------------

void TEditorWin::InsertTab(int index, const std::string& caption) {
    m_updatingTabs = true;
    m_tabBar->insertTab(index, ToQString(caption));
    m_updatingTabs = false;
}

void TEditorWin::RemoveTab(int index) {
    m_updatingTabs = true;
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
    m_status[panel]->setText(ToQString(text));
    m_status[panel]->setFrameShadow(raised ? QFrame::Raised : QFrame::Sunken);
}

void TEditorWin::SetCompanionMenu(const std::vector<TCompanionMenuItem>& items) {
    m_companions = items;
}

void TEditorWin::SetToolButtons(const TEditorToolButtons& buttons) {
    if (m_switchAction == nullptr) {
        return;
    }
    m_switchAction->setEnabled(buttons.switchExtension);
    m_saveAction->setEnabled(buttons.save);
    m_closeAction->setEnabled(buttons.close);
}

void TEditorWin::FillCompanionMenu(QMenu& menu) {
    menu.clear();
    for (const TCompanionMenuItem& item : m_companions) {
        QAction* action = menu.addAction(ToQString(item.caption));
        action->setCheckable(true);
        action->setChecked(item.checked);
        const std::string caption = item.caption;
        connect(action, &QAction::triggered, this, [this, caption] {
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
    m_switchButton->setMinimumWidth(floating && other != nullptr ? other->sizeHint().width() + 20
                                                                 : 0);
}

bool TEditorWin::FillTabMenu(QMenu& menu, const QPoint& at) {
    if (m_tabBar->tabAt(at) < 0 || m_tabBar->tabAt(at) != m_tabBar->currentIndex()) {
        return false;
    }
    const int tab = m_presenter.CurrentTab();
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
    if (FillTabMenu(menu, at)) {
        menu.exec(m_tabBar->mapToGlobal(at));
    }
}

// --- the text control ----------------------------------------------------------------------

void TEditorWin::SetBytes(QsciScintilla& control, const std::string& text) {
    control.setUtf8(IsUtf8(text));
    control.SendScintilla(Sci::SCI_SETTEXT, 0UL, static_cast<const char*>(text.c_str()));
    // The mode belongs to the document: each tab keeps its file's.
    control.setEolMode(EolModeOf(text));
    Send(control, Sci::SCI_EMPTYUNDOBUFFER);
    Send(control, Sci::SCI_SETSAVEPOINT);
}

void TEditorWin::ShowDocument(TDocumentId id, const std::string& text) {
    ShowTextControl(true);
    auto it = m_documents.find(id);
    if (it == m_documents.end()) {
        it = m_documents.emplace(id, TDocument{}).first;
        m_edit->setDocument(it->second.document);
        SetBytes(*m_edit, text);
        it->second.utf8 = m_edit->isUtf8();
        return;
    }
    m_edit->setDocument(it->second.document);
    m_edit->setUtf8(it->second.utf8);
    if (Text() != text) {
        SetBytes(*m_edit, text);
        it->second.utf8 = m_edit->isUtf8();
    }
}

void TEditorWin::ClearText() {
    ShowTextControl(true);
    m_emptyDocument = QsciDocument();
    m_edit->setDocument(m_emptyDocument);
}

void TEditorWin::DropDocument(TDocumentId id) {
    m_documents.erase(id);
}

std::string TEditorWin::Text() const {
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

long TEditorWin::PositionOf(TTextPos pos) const {
    const long lines = Send(*m_edit, Sci::SCI_GETLINECOUNT);
    const long line = std::clamp<long>(pos.line, 0, lines - 1);
    const long start = Send(*m_edit, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = Send(*m_edit, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    return std::min(start + std::max(pos.col, 0), end);
}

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
    pos.selLength = static_cast<int>(anchor - caret);
    pos.topLine = static_cast<int>(Send(*m_edit, Sci::SCI_GETFIRSTVISIBLELINE));
    pos.horzPos = static_cast<int>(Send(*m_edit, Sci::SCI_GETXOFFSET));
    return pos;
}

void TEditorWin::SetViewPos(const TViewPos& pos) {
    const long caret = PositionOf({pos.caretLine, pos.caretCol});
    const long length = Send(*m_edit, Sci::SCI_GETLENGTH);
    const long anchor = std::clamp<long>(caret + pos.selLength, 0, length);
    Send(*m_edit, Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    Send(*m_edit, Sci::SCI_SETFIRSTVISIBLELINE,
         static_cast<unsigned long>(std::max(pos.topLine, 0)));
    Send(*m_edit, Sci::SCI_SETXOFFSET, static_cast<unsigned long>(std::max(pos.horzPos, 0)));
}

TBookmarks TEditorWin::Bookmarks() const {
    TBookmarks marks;
    for (int i = 0; i < EditorBookmarkCount; ++i) {
        marks[static_cast<std::size_t>(i)] =
            static_cast<int>(Send(*m_edit, Sci::SCI_MARKERNEXT, 0UL, 1L << i));
    }
    return marks;
}

void TEditorWin::SetBookmarks(const TBookmarks& bookmarks) {
    for (int i = 0; i < EditorBookmarkCount; ++i) {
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
    Send(*m_edit, Sci::SCI_SETSEL, static_cast<unsigned long>(PositionOf(anchor)),
         PositionOf(caret));
}

void TEditorWin::Replace(TTextPos from, TTextPos to, std::string_view text) {
    const long start = PositionOf(from);
    Send(*m_edit, Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
    Send(*m_edit, Sci::SCI_SETTARGETEND, static_cast<unsigned long>(PositionOf(to)));
    const std::string bytes(text);
    (void)m_edit->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()),
                                static_cast<const char*>(bytes.c_str()));
    Send(*m_edit, Sci::SCI_GOTOPOS,
         static_cast<unsigned long>(start + static_cast<long>(bytes.size())));
}

void TEditorWin::BeginEdit() {
    Send(*m_edit, Sci::SCI_BEGINUNDOACTION);
}

void TEditorWin::EndEdit() {
    Send(*m_edit, Sci::SCI_ENDUNDOACTION);
}

void TEditorWin::CaretMoved() {
    m_presenter.CaretMoved();
    MarkMatches();
    SyncCompare();
}

void TEditorWin::MarkMatches() {
    bool repaint = false;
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
    if (!m_match.active) {
        return;
    }
    Send(*m_edit, Sci::SCI_INDICSETFORE, MatchIndicator,
         m_match.colour == TMatchState::TColour::Parenthesis ? EditorColors().parenthesis
                                                             : EditorColors().matchedKeywords);
    std::vector<TMatchMark> marks = m_match.middle;
    marks.push_back(m_match.first);
    marks.push_back(m_match.second);
    for (const TMatchMark& mark : marks) {
        const long start = PositionOf({mark.line, mark.pos - 1});
        Send(*m_edit, Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start),
             static_cast<long>(mark.word.size()));
    }
}

// --- compare -------------------------------------------------------------------------------

void TEditorWin::ShowCompare(const TFileCompare* compare, const std::string& otherText) {
    m_compare = compare;
    m_nextAction->setEnabled(compare != nullptr);
    m_previousAction->setEnabled(compare != nullptr);
    Send(*m_edit, Sci::SCI_MARKERDELETEALL, CompareInsertedMarker);
    Send(*m_edit, Sci::SCI_MARKERDELETEALL, CompareChangedMarker);
    Send(*m_edit, Sci::SCI_SETINDICATORCURRENT, ChangedCharIndicator);
    Send(*m_edit, Sci::SCI_INDICATORCLEARRANGE, 0UL, Send(*m_edit, Sci::SCI_GETLENGTH));
    if (compare == nullptr) {
        m_compareControl->hide();
        m_compareControl->setReadOnly(false);
        SetBytes(*m_compareControl, {});
        m_compareControl->setReadOnly(true);
        return;
    }
    m_compareControl->setReadOnly(false);
    SetBytes(*m_compareControl, otherText);
    m_compareControl->setReadOnly(true);
    m_compareControl->show();
    const int half = std::max(m_splitter->width() / 2, 50);
    m_splitter->setSizes({half, half});
    PaintCompare();
    SyncCompare();
}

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
            for (std::size_t i = 0; i < state.changedChars.size(); ++i) {
                if (state.changedChars[i]) {
                    Send(control, Sci::SCI_INDICATORFILLRANGE,
                         static_cast<unsigned long>(start + static_cast<long>(i)), 1);
                }
            }
        }
    }
}

// The compare control follows the text control's top line and caret.
void TEditorWin::SyncCompare() {
    if (m_compare == nullptr || m_syncing || !m_compareControl->isVisible()) {
        return;
    }
    m_syncing = true;
    const TViewPos pos = ViewPos();
    const int partner = m_compare->Partner(TCompareSide::Left, pos.caretLine);
    if (partner >= 0) {
        const int offset = pos.caretLine - pos.topLine;
        Send(*m_compareControl, Sci::SCI_SETFIRSTVISIBLELINE,
             static_cast<unsigned long>(std::max(partner - offset, 0)));
    }
    m_syncing = false;
}

// --- the window ------------------------------------------------------------------------------

void TEditorWin::ShowEditorWindow(bool focus) {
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
    return isVisible();
}

void TEditorWin::PlaceEditorWindow(int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
}

void TEditorWin::ShowTextModal(const std::string& file, const std::string& otherText) {
    CaptureEditorSettings();
    TEditorSettings settings = m_settings;
    settings.ToolBarPosition = 1;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("EditorCompareDlg"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inner = new TEditorWin(settings, m_context, m_disk, m_external, &dialog, true);
    layout->addWidget(inner);
    inner->Presenter().SetDefaultDirectory(m_presenter.DefaultDirectory());
    (void)inner->Presenter().OpenFile(file, true, false, true);
    inner->Presenter().CompareWithLines(otherText);
    connect(inner, &QWidget::windowTitleChanged, &dialog, &QWidget::setWindowTitle);
    dialog.setWindowTitle(inner->windowTitle());
    dialog.resize(900, 600);
    dialog.exec();
}

bool TEditorWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Ctrl+K and Ctrl+Q start the bookmark keys; the character after them is theirs.
        char c = text.size() == 1 && text[0].unicode() < 128 ? static_cast<char>(text[0].unicode())
                                                             : '\0';
        if ((key->modifiers() & Qt::ControlModifier) != 0 && key->key() == Qt::Key_K) {
            c = 11;
        } else if ((key->modifiers() & Qt::ControlModifier) != 0 && key->key() == Qt::Key_Q) {
            c = 17;
        }
        if (c != '\0' && m_commands.BookmarkKey(c)) {
            return true;
        }
    }
    if (watched == m_edit && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const std::uint16_t code = KeyCodeOf(key->key());
        if (!key->isAutoRepeat() && code != 0 &&
            m_keys.HandleKeyUp(code, ModifierBits(key->modifiers()), *this)) {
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
            drag->acceptProposedAction();
            return true;
        }
    }
    if (control && event->type() == QEvent::Drop) {
        const auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData() != nullptr && drop->mimeData()->hasUrls()) {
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
        if (!m_presenter.CloseTab(t, true, true)) {
            event->ignore();
            return;
        }
    }
    CaptureEditorSettings();
    if (m_editMenuOwner != nullptr) {
        m_editMenuOwner->ResetActiveToolForm(this);
    }
    m_hintTimer->stop();
    m_dropMarkTimer->stop();
    HideParamHint();
    event->accept();
}

void TEditorWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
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
        m_editMenuOwner->SetActiveToolForm(this);
        if (const std::optional<TEditCommandState> state = EditCommandState()) {
            m_editMenuOwner->UpdateEditCommands(*state);
        }
    }
}

// --- the Edit menu ------------------------------------------------------------------------------

std::optional<TEditCommandState> TEditorWin::EditCommandState() {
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
        if (clipboard != nullptr && !clipboard->text().isEmpty()) {
            state |= EditPaste;
        }
    }
    return state;
}

void TEditorWin::RunEditCommand(TEditCommand command) {
    if (m_presenter.TabCount() == 0) {
        return;
    }
    switch (command) {
    case TEditCommand::Copy:
        m_edit->copy();
        return;
    case TEditCommand::Paste:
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

// --- debugging ------------------------------------------------------------------------------

void TEditorWin::ShowTextControl(bool shown) {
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
            m_disasm->SetGutterClick([this](int relRow) { m_debug.GutterClick(relRow); });
            m_disasm->SetOpcodesFromTarget(m_presenter.OpcodesFromTarget);
        }
        if (m_disasmWidget != nullptr) {
            m_disasmWidget->setFont(m_edit->font());
            m_disasmHost->layout()->addWidget(m_disasmWidget);
            m_disasmWidget->hide();
        }
    }
    return m_disasm != nullptr ? *m_disasm : none;
}

void TEditorWin::ShowDisassembly(const std::string& module, const std::vector<std::string>& lines,
                                 bool listing, int topLine, int cursorRow) {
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
    if (m_disasm != nullptr) {
        pos.topLine = m_disasm->TopRow();
        pos.caretLine = m_disasm->CursorRow();
    }
    return pos;
}

void TEditorWin::EditorDebugStateChanged() {
    m_debug.DebugStateChanged();
    RepaintGutter();
    UpdateDebugActions();
}

void TEditorWin::RepaintEditorGutter() {
    RepaintGutter();
    if (m_presenter.CurrentIsDisassembly()) {
        Disassembly().Repaint();
    }
}

void TEditorWin::ClearEditorExecPoint() {
    m_debug.ClearExecLine();
}

bool TEditorWin::EditorDisassemblyIdle() {
    return m_presenter.CurrentIsDisassembly() && Disassembly().Idle();
}

void TEditorWin::SetExecutionLine(int line) {
    Send(*m_edit, Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(ExecLineMarker));
    if (line >= 0) {
        Send(*m_edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), ExecLineMarker);
    }
}

// The gutter shows the debug icon and the breakpoint colour of every line of a text tab.
void TEditorWin::RepaintGutter() {
    for (const int marker : DebugLineMarkers) {
        Send(*m_edit, Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(marker));
    }
    if (m_presenter.CurrentTab() < 0 || m_presenter.CurrentIsDisassembly()) {
        return;
    }
    // A document shown anew has lost its markers: the execution line comes back too.
    SetExecutionLine(m_debug.ExecLine());
    const int lines = m_edit->lines();
    for (int line = 0; line < lines; ++line) {
        const int icon = m_debug.GutterIcon(line);
        if (icon == GutterCodeIcon) {
            Send(*m_edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), CodeMarker);
        } else if (icon == GutterBreakIcon) {
            Send(*m_edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), BreakMarker);
            Send(*m_edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), BreakLineMarker);
        } else if (icon == GutterDisBreakIcon) {
            Send(*m_edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), DisBreakMarker);
            Send(*m_edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), DisBreakLineMarker);
        }
    }
}

int TEditorWin::GutterIconAt(int line) const {
    const auto mask =
        static_cast<unsigned>(Send(*m_edit, Sci::SCI_MARKERGET, static_cast<unsigned long>(line)));
    return (mask & (1U << BreakMarker)) != 0      ? GutterBreakIcon
           : (mask & (1U << DisBreakMarker)) != 0 ? GutterDisBreakIcon
           : (mask & (1U << CodeMarker)) != 0     ? GutterCodeIcon
                                                  : -1;
}

int TEditorWin::LineLookAt(int line) const {
    const auto mask =
        static_cast<unsigned>(Send(*m_edit, Sci::SCI_MARKERGET, static_cast<unsigned long>(line)));
    return (mask & (1U << ExecLineMarker)) != 0       ? 1
           : (mask & (1U << BreakLineMarker)) != 0    ? 2
           : (mask & (1U << DisBreakLineMarker)) != 0 ? 3
                                                      : 0;
}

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
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        m_debugActions[caption] = action;
        return action;
    };
    // Each command checks its own enabling: a key may come before the next update.
    const auto when = [this](bool TEditorDebugEnabling::*flag, std::function<void()> run) {
        return [this, flag, run = std::move(run)] {
            if (m_debug.Enabling().*flag) {
                run();
            }
        };
    };
    const auto command = [when](bool TEditorDebugEnabling::*flag, TEditorDebugCommand c) {
        return when(flag, [c] { EditorDebugger().RunCommand(c); });
    };
    add("&Toggle Break", QKeySequence(Qt::CTRL | Qt::Key_F8),
        when(&TEditorDebugEnabling::toggleBreak, [this] {
            m_debug.ToggleBreak();
            RepaintGutter();
        }));
    add("&Add Watch", QKeySequence(Qt::CTRL | Qt::Key_F7),
        when(&TEditorDebugEnabling::addWatch,
             [this] { EditorDebugger().WatchExpression(WatchTextAtCaret(), false); }));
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
    auto* sources = new QActionGroup(opcodes);
    for (const bool fromTarget : {false, true}) {
        QAction* source = opcodes->addAction(
            fromTarget ? QStringLiteral("Read Op-codes from Target System")
                       : QStringLiteral("Read Op-codes from Compiled Binary File"));
        source->setCheckable(true);
        source->setChecked(fromTarget == m_presenter.OpcodesFromTarget);
        sources->addAction(source);
        connect(source, &QAction::triggered, this, [this, fromTarget] {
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
    m_debugActions["Disassembler Op-codes"] = opcodes->menuAction();
    // Ctrl+F4 and Ctrl+F10 belong to two commands each; Qt fires neither of two equal
    // shortcuts, so one dispatcher runs the first enabled command in the list's order.
    const auto dispatch = [this](QKeySequence keys, std::vector<std::function<bool()>> tries) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [tries = std::move(tries)] {
            for (const auto& run : tries) {
                if (run()) {
                    return;
                }
            }
        });
        addAction(action);
    };
    QAction* close = FindAction(QStringLiteral("&Close"));
    close->setShortcut(QKeySequence());
    dispatch(QKeySequence(Qt::CTRL | Qt::Key_F4),
             {[this] {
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

// --- editor commands --------------------------------------------------------------------------

namespace {

// The printed page: the header right-aligned above the text, the page number below it, on
// the margins of the editor's print settings.
class TEditorPrinter final : public QsciPrinter {
public:
    explicit TEditorPrinter(QString header) : m_header(std::move(header)) {
        setPageMargins(QMarginsF(0.75, 0.75, 0.5, 0.75), QPageLayout::Inch);
    }
    void formatPage(QPainter& painter, bool drawing, QRect& area, int pageNumber) override {
        QFont headerFont(QStringLiteral("Liberation Sans"), 10);
        headerFont.setBold(true);
        headerFont.setItalic(true);
        QFont footerFont(QStringLiteral("Liberation Sans"), 9);
        footerFont.setBold(true);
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
        area.setTop(area.top() + headerHeight * 2);
        area.setBottom(area.bottom() - footerHeight * 2);
    }

private:
    QString m_header;
};

} // namespace

void TEditorWin::BuildEditActions() {
    const auto add = [this](const char* caption, const QKeySequence& keys, auto slot) {
        QAction* action = NewKeyAction(caption, keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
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
        const std::unique_ptr<QDialog> box =
            MakeToolQuestionBox("Enter line number", "Line number?", "", this);
        // The numbers gone to before drop down from the edit line.
        if (auto* edit = box->findChild<QLineEdit*>(QStringLiteral("EditLine"))) {
            QStringList history;
            for (const std::string& entry : m_commands.GotoHistory()) {
                history << ToQString(entry);
            }
            auto* completer = new QCompleter(history, edit);
            completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
            edit->setCompleter(completer);
        }
        if (box->exec() == QDialog::Accepted) {
            if (auto* line = box->findChild<QLineEdit*>(QStringLiteral("EditLine"))) {
                GotoLineText(FromQString(line->text()));
            }
        }
    });
}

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
    m_hintTimer->stop();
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
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    if (m_hint == nullptr) {
        m_hint = new QLabel(this, Qt::ToolTip);
        m_hint->setObjectName(QStringLiteral("ParamHint"));
        m_hint->setForegroundRole(QPalette::ToolTipText);
        m_hint->setBackgroundRole(QPalette::ToolTipBase);
        m_hint->setAutoFillBackground(true);
        m_hint->setMargin(2);
    }
    const QString shown = ToQString(text);
    if (m_hint->isVisible() && m_hint->text() == shown) {
        return;
    }
    const QRect caret = m_edit->viewport()->rect();
    int line = 0;
    int index = 0;
    m_edit->getCursorPosition(&line, &index);
    const long position = Send(*m_edit, Sci::SCI_GETCURRENTPOS);
    const int x = static_cast<int>(Send(*m_edit, Sci::SCI_POINTXFROMPOSITION, 0, position));
    const int y = static_cast<int>(Send(*m_edit, Sci::SCI_POINTYFROMPOSITION, 0, position));
    if (y < 0 || y > caret.height()) {
        return;
    }
    m_hint->setText(shown);
    // A long hint wraps within four fifths of the screen's width.
    if (const QScreen* screen = m_edit->screen()) {
        m_hint->setMaximumWidth(screen->availableGeometry().width() * 4 / 5);
        m_hint->setWordWrap(m_hint->sizeHint().width() > m_hint->maximumWidth());
    }
    m_hint->adjustSize();
    const bool oneLine = !shown.contains(QLatin1Char('\n'));
    const int top = oneLine ? y - m_hint->height() - 3 : y + m_edit->textHeight(line) + 3;
    m_hint->move(m_edit->viewport()->mapToGlobal(QPoint(x, top)));
    m_hint->show();
    m_hintLine = line;
}

void TEditorWin::HideParamHint() {
    if (m_hint != nullptr) {
        m_hint->hide();
    }
    m_hintLine = -1;
}

TSearchDlg* TEditorWin::SearchDialog() const {
    return m_searchDlg.data();
}

// Without storing the shown text's state, which the presenter's own test would do.
bool TEditorWin::AnyTextModified() const {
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
    const TTextPos caret = Caret();
    m_edit->paste();
    // The caret may stay where it was, as in the file before the paste.
    if (m_settings.PreserveCurPosDuringPaste) {
        Select(caret, caret);
    }
}

void TEditorWin::UpdateEditActions() {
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
        if (QAction* action = FindAction(QString::fromLatin1(caption))) {
            action->setEnabled(enabled);
        }
    }
}

void TEditorWin::OpenSearchDialog(bool replace) {
    if (m_searchDlg) {
        return;
    }
    HideParamHint();
    auto* dialog = new TSearchDlg(replace, m_commands.SearchText, m_commands.Options, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const auto take = [this](TSearchDlg& d) {
        m_commands.SearchText = d.Text();
        m_commands.Options = d.Options();
    };
    dialog->onFind = [this, take](TSearchDlg& d) {
        take(d);
        m_commands.FindWithWrap();
        EnsureCaretVisible();
        d.raise();
    };
    dialog->onReplace = [this, take](TSearchDlg& d) {
        take(d);
        const bool done = m_commands.Replace(d.Replacement());
        EnsureCaretVisible();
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
        m_searchDlg = nullptr;
        UpdateEditActions();
    });
    m_searchDlg = dialog;
    dialog->show();
    UpdateEditActions();
}

void TEditorWin::GotoLineText(const std::string& text) {
    if (m_commands.GotoLine(text)) {
        EnsureCaretVisible();
    }
}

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
    if (caret.line == anchor.line) {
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
    if (isVisible()) {
        m_edit->setFocus();
    }
}

void TEditorWin::PrintTo(const QString& pdfFile) {
    TEditorPrinter printer(QStringLiteral("Dadarev Studio - ") +
                           ToQString(m_presenter.CurrentFileName()));
    if (!pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
    } else {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
    }
    (void)printer.printRange(m_edit);
}

std::unique_ptr<QPrintPreviewDialog> TEditorWin::MakePrintPreview() {
    auto printer = std::make_shared<TEditorPrinter>(QStringLiteral("Dadarev Studio - ") +
                                                    ToQString(m_presenter.CurrentFileName()));
    auto preview = std::make_unique<QPrintPreviewDialog>(printer.get(), this);
    preview->setWindowTitle(QStringLiteral("Print Preview - ") +
                            ToQString(m_presenter.CurrentFileName()));
    // The printer lives as long as the preview paints with it.
    connect(preview.get(), &QPrintPreviewDialog::paintRequested, preview.get(),
            [this, printer](QPrinter*) { (void)printer->printRange(m_edit); });
    return preview;
}

// --- dropping from the project tree -----------------------------------------------------------

int TEditorWin::TextAreaX(int viewportX) const {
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
    metrics.lineHeight = std::max(m_edit->textHeight(0), 1);
    metrics.charWidth =
        std::max(static_cast<int>(m_edit->SendScintilla(
                     Sci::SCI_TEXTWIDTH, static_cast<unsigned long>(Sci::STYLE_DEFAULT), "X")),
                 1);
    return metrics;
}

void TEditorWin::ShowDropMark(int line) {
    Send(*m_edit, Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(DropMarker));
    if (line >= 0) {
        Send(*m_edit, Sci::SCI_MARKERADD, static_cast<unsigned long>(line), DropMarker);
    }
}

int TEditorWin::DropMarkLine() const {
    return static_cast<int>(Send(*m_edit, Sci::SCI_MARKERNEXT, 0UL, 1L << DropMarker));
}

void TEditorWin::DropMarkTick() {
    m_dropMarkTimer->stop();
    ShowDropMark(-1);
}

void TEditorWin::TreeDragOver(QDropEvent& event, const QPoint& pos) {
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
        BeginEdit();
        Replace(Caret(), Caret(), text);
        EndEdit();
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    activateWindow();
    m_edit->setFocus();
}

void TEditorWin::InsertDroppedLine(std::string text, int line) {
    std::vector<std::string> lines;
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
        text.erase(text.size() - 2, 1);
    } else if (m_edit->eolMode() == QsciScintilla::EolMac) {
        text.pop_back();
    }
    BeginEdit();
    if (line >= LineCount()) {
        const TTextPos end{LineCount() - 1, static_cast<int>(lines.back().size())};
        const std::string lineEnd = text.substr(text.find_last_not_of("\r\n") + 1);
        Select(end, end);
        Replace(end, end, lineEnd + text.substr(0, text.size() - lineEnd.size()));
    } else {
        Select({line, 0}, {line, 0});
        Replace({line, 0}, {line, 0}, text);
    }
    EndEdit();
}

// --- open file at cursor ----------------------------------------------------------------------

void TEditorWin::OpenFileAtCursor() {
    if (m_presenter.CurrentTab() < 0 || m_presenter.CurrentIsDisassembly()) {
        return;
    }
    HideParamHint();
    m_presenter.OpenFileAtCursor(m_commands.FileNameAtCaret());
}

} // namespace ds
