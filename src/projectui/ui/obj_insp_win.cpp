/*
 * Shows the inspector as a Qt window: a tool bar with menus, a row of tabs, a stack of pages
 * (property control, header text or comment) and a status line. User actions go to
 * TObjInspWinPresenter, which answers through the IObjInspWinView methods. While several of those
 * methods change a widget, m_filling is set so that the change is not reported back as the user's.
 * The same class also runs modally as the template editor, which closes only through
 * CloseWithResult. MakeProgramInspectorWindow builds the program's own window and registers it
 * globally and with the desktop file; the destructor withdraws both.
 */
#include "projectui/ui/obj_insp_win.h"

#include "projectui/obj_insp_desktop_section.h"

#include "foundation/ui/placed_widget.h"
#include "foundation/ui/qt_text.h"
#include "foundation/ui/tab_row.h"
#include "items/i_shell.h"
#include "items/inspector_box_model.h"
#include "items/ui/inspector_box.h"
#include "project/i_project_windows.h"
#include "shell/shell_services.h"
#include "shell/ui/ks_main_panel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ds {

namespace {

// Wide enough that a third of it holds a vector name or a long property value whole.
constexpr int DefaultWidth = 500;
// The longest property names of the shipped beans, in characters.
constexpr int WholeNameCharacters = 24;

// The first width: at least the default, and wide enough that the name column, a third of the
// control, holds a name of WholeNameCharacters one group deep (the indent, the row's margins and
// the name's own) whole in the window's font. A character is measured as the mean lowercase
// letter: the font's own average width is narrower than a name's letters in common fonts.
int FirstInspectorWidth(const QWidget& window) {
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const int letterCount = static_cast<int>(letters.size());
    // Multiplying before dividing and adding letterCount - 1 rounds the 24 characters up to whole
    // pixels. If the 26 letters measure 182 pixels, this is (182 * 24 + 25) / 26 = 168.
    const int text =
        (window.fontMetrics().horizontalAdvance(letters) * WholeNameCharacters + letterCount - 1) /
        letterCount;
    // 10 and 5 are added to the text for the indent and margins, the sum is tripled because the
    // name column is a third of the control, and 4 is the difference between window and control
    // that the constructor subtracts again. A text of 168 gives 3 * 183 + 4 = 553; a text of 144
    // gives 481, so the default of 500 wins.
    return std::max(DefaultWidth, 3 * (text + 10 + 5) + 4);
}
constexpr int DefaultHeight = 520;
constexpr int ToolBarMargin = 2;
constexpr int ToolBarSpacing = 2;

constexpr const char* InstructionText =
    "TEMPLATE EDITOR: For each property, method and event select default value and toggle "
    "runtime status: \"read-only\" or \"editable\" using left mouse button click on first item "
    "column.";
constexpr const char* InstructionPanelHint =
    "Select default values and choose which items should be read-only (double-click on item's "
    "first column)";

// The lowest byte is red, the next green and the third blue, so 0x0000FF is pure red and 0xFF0000
// pure blue. The highest byte is ignored.
QColor ColourOf(std::uint32_t value) {
    return {static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>((value >> 16) & 0xFF)};
}

QToolButton* MakeButton(QWidget* parent, const QString& text, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // Like any tool bar's button it takes no focus; the menus' shortcut items rely on it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Every item of the menu that has a shortcut, sub-menus included and the last item first, gets a
// twin in the window's hidden menu with the same shortcut and name that runs the item, so that
// the shortcut works while the window has the focus, also while the item's button is disabled.
// The item keeps its shortcut for the menu to show, bound to its button alone, which never has
// the focus: two live actions on one key would run neither.
void AddShortcutTwins(const QMenu& menu, QWidget& window, QMenu& twins) {
    const QList<QAction*> actions = menu.actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        QAction* source = *it;
        // The entry that opens a sub-menu gets no twin itself; only the items inside it are looked
        // at.
        if (source->menu() != nullptr) {
            AddShortcutTwins(*source->menu(), window, twins);
            continue;
        }
        if (source->shortcut().isEmpty()) {
            continue;
        }
        QAction* twin = twins.addAction(source->text());
        twin->setObjectName(source->objectName());
        twin->setShortcut(source->shortcut());
        twin->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The twin triggers the item instead of calling its handler, so an item that is itself
        // disabled stays without effect, and a checkable one changes its mark as if it had been
        // clicked. With source as the context object, the connection ends when the item is
        // deleted.
        QObject::connect(twin, &QAction::triggered, source, [source] { source->trigger(); });
        window.addAction(twin);
        source->setShortcutContext(Qt::WidgetShortcut);
    }
}

// The modal second instance of a template editing run.
class TTemplateEditorRun final : public ITemplateEditorInstance {
public:
    // The window has no parent, so this object alone owns it and it goes away with the run. The
    // true makes it a template editor, which RunModal and CloseWithResult rely on.
    explicit TTemplateEditorRun(const TInspectorControlMaker& makeControl)
        : m_window(std::make_unique<TObjInspWin>(makeControl, nullptr, true)) {}
    TObjInspWinPresenter& Presenter() override { return m_window->Presenter(); }
    bool RunModal() override { return m_window->RunModal(); }

private:
    std::unique_ptr<TObjInspWin> m_window;
};

} // namespace

// The order of the steps matters. The control and its model must exist before the presenter, which
// takes a reference to the model, and the menus come after the presenter because BuildMenus asks
// it for its status. While the presenter is being constructed, m_presenter is still empty and the
// menus are not built, so view methods that can be called that early must check for both.
TObjInspWin::TObjInspWin(const TInspectorControlMaker& makeControl, QWidget* parent,
                         bool templateEditor)
    : QWidget(parent), m_templateEditor(templateEditor) {
    setWindowTitle(QStringLiteral("Inspector"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolBar();

    m_templatePanel = new QWidget(this);
    m_templatePanel->setToolTip(QString::fromUtf8(InstructionPanelHint));
    auto* panelLayout = new QHBoxLayout(m_templatePanel);
    auto* instruction = new QLabel(QString::fromUtf8(InstructionText), m_templatePanel);
    instruction->setWordWrap(true);
    instruction->setToolTip(instruction->text());
    auto* ok = new QPushButton(QStringLiteral("OK"), m_templatePanel);
    ok->setToolTip(QStringLiteral("Configm and finish settings"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_templatePanel);
    cancel->setToolTip(QStringLiteral("Cancel editing"));
    panelLayout->addWidget(instruction, 1);
    panelLayout->addWidget(ok);
    panelLayout->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, [this] { CloseWithResult(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { CloseWithResult(false); });
    m_templatePanel->hide();
    layout->addWidget(m_templatePanel);

    m_tabs = new QTabBar(this);
    m_tabs->setDrawBase(false);
    KeepTabCaptionsInView(*m_tabs);
    m_tabs->hide();
    layout->addWidget(m_tabs);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // QTabBar emits currentChanged also when code adds, removes or selects a tab. The flag
        // keeps the calls made by SetTabs and SetCurrentTab from coming back to the presenter as a
        // choice of the user.
        if (!m_filling) {
            m_presenter->TabChosen(index);
        }
    });

    m_pages = new QStackedWidget(this);
    // An empty maker means the standard TInspectorBox. A caller's maker must deliver both a widget
    // and a model, since both are used below without a check.
    if (makeControl) {
        m_control = makeControl(m_pages);
    } else {
        TInspectorBox* box = CreateInspectorBox(m_pages);
        m_control = {box, &box->Model()};
    }
    // The first widget added to a QStackedWidget becomes its current one, so the control is the
    // page shown until ShowHeader or ShowComment picks another.
    m_pages->addWidget(m_control.widget);
    m_header = new QLabel(m_pages);
    m_header->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_header->setWordWrap(true);
    m_pages->addWidget(m_header);
    m_comment = new QPlainTextEdit(m_pages);
    m_pages->addWidget(m_comment);
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling) {
            m_presenter->CommentEdited();
        }
    });
    layout->addWidget(m_pages, 1);

    m_statusLine = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(m_statusLine);
    statusLayout->setContentsMargins(2, 1, 2, 1);
    const std::array<const char*, 3> levels = {"BASIC", "ADVANCED", "EXPERT"};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        auto* panel = new QLabel(QString::fromUtf8(levels[i]), m_statusLine);
        panel->setFrameShape(QFrame::Panel);
        panel->setMargin(1);
        // A QLabel has no clicked signal, so eventFilter watches the three panels for mouse
        // presses. The position in m_levelPanels is the level number handed to the presenter.
        panel->installEventFilter(this);
        statusLayout->addWidget(panel);
        m_levelPanels[i] = panel;
    }
    m_statusText = new QLabel(m_statusLine);
    // A long text (the template editor's how to save or cancel) takes a second line rather than
    // being cut at the window's edge.
    m_statusText->setWordWrap(true);
    statusLayout->addWidget(m_statusText, 1);
    layout->addWidget(m_statusLine);

    // The default column widths are thirds of the control's width: give the model the width the
    // control will about have before the presenter takes them.
    const int firstWidth = FirstInspectorWidth(*this);
    m_control.model->Resize(firstWidth - 4, DefaultHeight / 2);
    m_presenter = std::make_unique<TObjInspWinPresenter>(static_cast<IObjInspWinView&>(*this),
                                                         *m_control.model);
    BuildMenus();
    // The lambda keeps its own copy of makeControl, because it may be called long after the
    // constructor's reference has ended. The editor it creates thus gets the same kind of control
    // as this window.
    m_presenter->SetTemplateEditorMaker(
        [makeControl] { return std::make_unique<TTemplateEditorRun>(makeControl); });
    // A template editor has no m_listed, which is why showEvent and hideEvent test it before use.
    if (!m_templateEditor) {
        m_listed = std::make_unique<TListedWidget>(*this, m_presenter->WindowName());
    }
    setMinimumSize(InspMinimumWidth, InspMinimumHeight);
    resize(firstWidth, DefaultHeight);
}

// The window withdraws from everything that holds a pointer to it or its parts before those parts
// go. The two global targets are cleared only if they still point to this presenter, so the end of
// a template editor does not unhook the program's inspector. The presenter is released last, while
// the widgets it works on still exist.
TObjInspWin::~TObjInspWin() {
    if (m_desktop != nullptr) {
        m_desktop->Unregister(m_desktopSection.get());
    }
    if (m_editMenuOwner != nullptr) {
        m_editMenuOwner->ResetActiveToolForm(this);
    }
    if (&InspectorWindow() == m_presenter.get()) {
        SetInspectorWindow(nullptr);
    }
    if (&PrphInspDockTarget() == m_presenter.get()) {
        SetPrphInspDockTarget(nullptr);
    }
    m_listed.reset();
    m_presenter.reset();
}

void TObjInspWin::BuildToolBar() {
    auto* bar = new QWidget(this);
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(ToolBarMargin, ToolBarMargin, ToolBarMargin, ToolBarMargin);
    rows->setSpacing(0);
    m_toolRow = new QHBoxLayout();
    m_toolRow->setSpacing(ToolBarSpacing);
    m_prphRow = new QHBoxLayout();
    // The stretch comes first, so that a button appended to this row by PlacePrphButton is pushed
    // to the right edge. The stretch at the end of the buttons in the first row does the same
    // there.
    m_prphRow->addStretch(1);
    rows->addLayout(m_toolRow);
    rows->addLayout(m_prphRow);
    m_beanButton = MakeButton(bar, QStringLiteral("Bean"), QStringLiteral("Bean"));
    m_beanButton->setPopupMode(QToolButton::InstantPopup);
    m_levelButton =
        MakeButton(bar, QStringLiteral("Items Visibility"), QStringLiteral("Items Visibility"));
    m_levelButton->setPopupMode(QToolButton::InstantPopup);
    m_helpButton = MakeButton(bar, QStringLiteral("Help"), QStringLiteral("Help"));
    m_helpButton->setPopupMode(QToolButton::InstantPopup);
    m_back = MakeButton(bar, QStringLiteral("<"),
                        QStringLiteral("Browse Back\rSelect previous bean shown in Inspector"));
    m_forward = MakeButton(bar, QStringLiteral(">"),
                           QStringLiteral("Browse Forward\rSelect next bean shown in Inspector"));
    m_prph = MakeButton(bar, QStringLiteral("Peripheral Initialization >"), QString());
    m_prph->setCheckable(true);
    m_toolRow->addWidget(m_beanButton);
    m_toolRow->addWidget(m_levelButton);
    m_toolRow->addWidget(m_helpButton);
    m_toolRow->addWidget(m_back);
    m_toolRow->addWidget(m_forward);
    m_toolRow->addStretch(1);
    m_toolRow->addWidget(m_prph);
    // The cast relies on the constructor having installed a QVBoxLayout before it calls this
    // method. The bar lands at the top because it is the first widget added.
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
    connect(m_back, &QToolButton::clicked, this, [this] { m_presenter->BrowseBack(); });
    connect(m_forward, &QToolButton::clicked, this, [this] { m_presenter->BrowseForward(); });
    // The toggled signal also comes from setChecked, so SetPrphButton sets m_filling while it
    // changes the button; otherwise the presenter would get its own change back.
    connect(m_prph, &QToolButton::toggled, this, [this](bool down) {
        if (!m_filling) {
            m_presenter->PrphButtonToggled(down);
        }
    });
}

void TObjInspWin::BuildMenus() {
    m_beanMenu = new QMenu(this);
    m_templateMenu = m_beanMenu->addMenu(QStringLiteral("&Template"));
    m_restoreTemplate =
        m_templateMenu->addAction(QStringLiteral("Restore Default Template Settings"));
    connect(m_restoreTemplate, &QAction::triggered, this,
            [this] { m_presenter->RestoreTemplateSettings(); });
    QAction* save = m_templateMenu->addAction(QStringLiteral("&Save Bean Settings as Template"));
    // ShowTemplateState finds this item and the cancel item by their object names to change text
    // and visibility, so the names here and there must agree.
    save->setObjectName(QStringLiteral("SaveTemplate"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // One item has two jobs: in the template editor it confirms and closes the modal run, in the
    // ordinary window it asks the presenter to save the settings as a template.
    connect(save, &QAction::triggered, this, [this] {
        if (m_templateEditor) {
            CloseWithResult(true);
        } else {
            m_presenter->SaveBeanSettingsAsTemplate();
        }
    });
    QAction* cancel = m_templateMenu->addAction(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("CancelTemplate"));
    cancel->setVisible(false);
    connect(cancel, &QAction::triggered, this, [this] { CloseWithResult(false); });
    m_activeTemplateMenu = m_templateMenu->addMenu(QStringLiteral("&Active Template"));
    // The list is built anew each time the menu opens, so it shows the presenter's current
    // templates. ActiveTemplates returns the names and sets checked to the index of the one to
    // mark. The entries are disabled: they show the state but cannot be chosen.
    connect(m_activeTemplateMenu, &QMenu::aboutToShow, this, [this] {
        m_activeTemplateMenu->clear();
        auto* group = new QActionGroup(m_activeTemplateMenu);
        int checked = 0;
        const std::vector<std::string> entries = m_presenter->ActiveTemplates(checked);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            QAction* entry = m_activeTemplateMenu->addAction(ToQString(entries[i]));
            entry->setCheckable(true);
            entry->setChecked(static_cast<int>(i) == checked);
            entry->setEnabled(false);
            group->addAction(entry);
        }
    });
    QAction* icon = m_beanMenu->addAction(QStringLiteral("Change bean &icon"));
    connect(icon, &QAction::triggered, this, [this] { m_presenter->ChangeBeanIcon(); });
    QAction* autoconnect = m_beanMenu->addAction(QStringLiteral("&Autoconnect"));
    autoconnect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(autoconnect, &QAction::triggered, this, [this] { m_presenter->Autoconnect(); });
    QAction* disconnect = m_beanMenu->addAction(QStringLiteral("&Disconnect"));
    disconnect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(disconnect, &QAction::triggered, this, [this] { m_presenter->Disconnect(); });
    m_beanButton->setMenu(m_beanMenu);

    m_levelMenu = new QMenu(this);
    auto* levels = new QActionGroup(m_levelMenu);
    const std::array<const char*, 3> captions = {"&Basic view", "&Advanced view", "&Expert view"};
    const std::array<Qt::Key, 3> keys = {Qt::Key_1, Qt::Key_2, Qt::Key_3};
    // The index is the level number throughout: 0 for basic, 1 for advanced, 2 for expert.
    // ChooseLevel receives it, and ShowStatus compares it with the status level, so captions, keys
    // and panels must stay in the same order.
    for (std::size_t i = 0; i < captions.size(); ++i) {
        QAction* level = m_levelMenu->addAction(QString::fromUtf8(captions[i]));
        level->setCheckable(true);
        level->setShortcut(QKeySequence(Qt::ALT | keys[i]));
        levels->addAction(level);
        connect(level, &QAction::triggered, this,
                [this, i] { m_presenter->ChooseLevel(static_cast<int>(i)); });
        m_levelActions[i] = level;
    }
    m_levelButton->setMenu(m_levelMenu);

    auto* help = new QMenu(this);
    QAction* helpTab = help->addAction(QStringLiteral("Help on Selected Tab"));
    helpTab->setShortcut(QKeySequence(Qt::Key_F1));
    connect(helpTab, &QAction::triggered, this, [this] { m_presenter->HelpOnSelectedTab(); });
    connect(help->addAction(QStringLiteral("Help on &Inspector")), &QAction::triggered, this,
            [] { Shell().ShowHelpTopic("GeneralBeanInspector"); });
    m_helpOnBean = help->addAction(QStringLiteral("Help on Bean"));
    connect(m_helpOnBean, &QAction::triggered, this, [this] { m_presenter->HelpOnBean(); });
    // Whether a bean is inspected can change at any time, so the item is enabled or disabled just
    // before the menu appears.
    connect(help, &QMenu::aboutToShow, this,
            [this] { m_helpOnBean->setEnabled(m_presenter->InspectedBean() != nullptr); });
    connect(help->addAction(QStringLiteral("Dadarev Beans Page")), &QAction::triggered, this,
            [] { Shell().ShowHelpTopic("DadarevBeans"); });
    m_helpButton->setMenu(help);
    m_shortcutTwins = new QMenu(this);
    // The twins are made before BuildControlMenus runs, so the F1 items of the control's menus get
    // none. A second F1 action on the window would make the key ambiguous, and neither would run.
    for (const QMenu* menu : {help, m_levelMenu, m_beanMenu}) {
        AddShortcutTwins(*menu, *this, *m_shortcutTwins);
    }
    BuildControlMenus();
    // The level actions exist only from here on, so the status is shown now to put the check mark
    // on the current level.
    ShowStatus(m_presenter->Status());
}

void TObjInspWin::BuildControlMenus() {
    const auto addHelp = [this](QMenu* menu) {
        QAction* item = menu->addAction(QStringLiteral("Help on Selected Tab"));
        item->setShortcut(QKeySequence(Qt::Key_F1));
        connect(item, &QAction::triggered, this, [this] { m_presenter->HelpOnSelectedTab(); });
    };
    m_propertyMenu = new QMenu(this);
    m_deleteElement = m_propertyMenu->addAction(QStringLiteral("&Delete item from list"));
    m_deleteElement->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Delete));
    connect(m_deleteElement, &QAction::triggered, this, [this] { m_presenter->DeleteListItem(); });
    // The item's enabled state is refreshed only when the menu opens and may be out of date in
    // between. The shortcut action below therefore calls the presenter directly instead of
    // triggering this item.
    connect(m_propertyMenu, &QMenu::aboutToShow, this,
            [this] { m_deleteElement->setEnabled(m_presenter->CanDeleteListItem()); });
    m_propertyMenu->addSeparator();
    addHelp(m_propertyMenu);
    m_methodMenu = new QMenu(this);
    addHelp(m_methodMenu);
    m_eventMenu = new QMenu(this);
    addHelp(m_eventMenu);
    // The deletion's shortcut works while the control (or its editor) has the focus; the
    // presenter refuses it on pages without the property menu. F1 is the window's already.
    auto* deleteTwin = new QAction(m_deleteElement->text(), m_control.widget);
    deleteTwin->setShortcut(m_deleteElement->shortcut());
    deleteTwin->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(deleteTwin, &QAction::triggered, this, [this] { m_presenter->DeleteListItem(); });
    m_control.widget->addAction(deleteTwin);
    // The right-button setting exists on TInspectorBox alone; a control of another type from the
    // caller's maker is left as it is.
    if (auto* box = dynamic_cast<TInspectorBox*>(m_control.widget)) {
        box->SetRightButtonSelect(true);
    }
    m_control.widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_control.widget, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        // No menu appears while the kind set by SetControlMenu is None. The requested position is
        // relative to the control and popup wants screen coordinates, hence the mapping.
        if (QMenu* menu = ControlMenu()) {
            menu->popup(m_control.widget->mapToGlobal(at));
        }
    });
    m_control.widget->installEventFilter(this);
}

// Gives the context menu for the kind last set by SetControlMenu, or null for None. The menus
// belong to the window, so the caller must not delete the result.
QMenu* TObjInspWin::ControlMenu() const {
    switch (m_controlMenu) {
    case TInspMenu::None:
        return nullptr;
    case TInspMenu::Property:
        return m_propertyMenu;
    case TInspMenu::Method:
        return m_methodMenu;
    case TInspMenu::Event:
        return m_eventMenu;
    }
    return nullptr;
}

void TObjInspWin::SetControlMenu(TInspMenu menu) {
    m_controlMenu = menu;
}

void TObjInspWin::UpdateMinimumSize() {
    // A hidden window is left alone. ShowStatus also ends here and can be called before
    // m_presenter is set, so this test must come before the presenter is used.
    if (!isVisible() || m_control.widget == nullptr) {
        return;
    }
    // Never more than the window's width: the columns may not yet have followed a new size.
    const int least = m_presenter->MinimumTrackingWidth(width(), m_control.widget->width());
    // Qt enlarges a window at once when its minimum exceeds its size, so the minimum is capped at
    // the present width. In a window 600 wide, a wanted 700 becomes 600, while a wanted 400 stays
    // 400.
    setMinimumSize(std::min(least, width()), InspMinimumHeight);
}

// Registers the window with the desktop file through a section that refers to the presenter and
// the placed form, so both must outlive the registration. A repeated call first withdraws the old
// section, because it is replaced below. The desktop is remembered for the destructor and must
// still exist then.
void TObjInspWin::PlaceInDesktop(TDesktopFile& desktop) {
    if (m_desktop != nullptr) {
        m_desktop->Unregister(m_desktopSection.get());
    }
    const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const QRect area = shown != nullptr ? shown->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect whole = shown != nullptr ? shown->geometry() : area;
    m_placedForm = std::make_unique<TPlacedWidget>(*this, false);
    // QRect::right() and bottom() name the last pixel inside, while the section is given the edge
    // just past it: an area 1920 wide starting at 0 has right() 1919 and is passed as 1920.
    m_desktopSection = std::make_unique<TObjInspDesktopSection>(
        *m_presenter, *m_placedForm,
        TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1},
        TScreenSize{whole.width(), whole.height()});
    // The rectangle of the normal state, also while the window is maximised.
    m_desktopSection->normalBounds = [this] {
        QRect bounds = normalGeometry();
        // When Qt has no normal rectangle to give, the current geometry is used. The edges below
        // come from left plus width, so a window at 100 and 500 wide ends at 600.
        if (bounds.isEmpty()) {
            bounds = geometry();
        }
        return TRect{bounds.left(), bounds.top(), bounds.left() + bounds.width(),
                     bounds.top() + bounds.height()};
    };
    m_desktop = &desktop;
    desktop.Register(m_desktopSection.get());
}

// Shows the window and blocks in a local event loop until closeEvent quits it, then returns true
// only if CloseWithResult(true) succeeded. Both flags are reset first, so a result from an earlier
// run cannot leak into this one.
bool TObjInspWin::RunModal() {
    // Modality must be set before show(); Qt does not apply a change to a window that is already
    // visible.
    setWindowModality(Qt::ApplicationModal);
    m_modalOk = false;
    m_closingWithResult = false;
    QEventLoop loop;
    m_loop = &loop;
    show();
    loop.exec();
    // The loop lives on this method's stack, so the pointer is cleared before a later close could
    // use it.
    m_loop = nullptr;
    return m_modalOk;
}

// Does nothing in the ordinary window. For OK the presenter must first confirm the template; if it
// refuses, the window stays open and the modal loop keeps running. Cancel skips that question. The
// flags must be set before close(), since closeEvent ignores a template editor's close without
// m_closingWithResult.
void TObjInspWin::CloseWithResult(bool ok) {
    if (!m_templateEditor) {
        return;
    }
    if (ok && !m_presenter->ConfirmTemplate()) {
        return;
    }
    m_modalOk = ok;
    m_closingWithResult = true;
    close();
}

void TObjInspWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_listed) {
        m_listed->Shown();
    }
}

void TObjInspWin::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_listed) {
        m_listed->Hidden();
    }
}

void TObjInspWin::closeEvent(QCloseEvent* event) {
    // Closing the template editor by the title bar or the system's close key is refused, so the
    // modal run ends only through OK, Cancel or their menu items.
    if (m_templateEditor && !m_closingWithResult) {
        event->ignore();
        return;
    }
    if (!m_templateEditor) {
        m_presenter->Closed();
        if (m_editMenuOwner != nullptr) {
            m_editMenuOwner->ResetActiveToolForm(this);
        }
    }
    event->accept();
    if (m_loop != nullptr) {
        m_loop->quit();
    }
}

void TObjInspWin::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    m_presenter->Moved();
}

// Resizing counts as moving for the presenter, since either changes the window's bounds. The least
// width and the place of the peripheral button both depend on the new width and are worked out
// again.
void TObjInspWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_presenter->Moved();
    UpdateMinimumSize();
    PlacePrphButton();
}

// The button keeps its whole caption at the right edge: beside the menu buttons while the row
// holds both, else alone in a second row below them (the window may be narrower than both).
void TObjInspWin::PlacePrphButton() {
    const int room = width() - 2 * ToolBarMargin;
    int menus = 0;
    for (const QToolButton* button :
         {m_beanButton, m_levelButton, m_helpButton, m_back, m_forward}) {
        menus += button->sizeHint().width() + ToolBarSpacing;
    }
    // Each menu button counts with its spacing. If the five need 240 and the peripheral button
    // 180, a window 500 wide has room for 496 and 420 fits beside them; at 400 there is room for
    // 396 and the button moves to the second row.
    const bool beside = menus + m_prph->sizeHint().width() <= room;
    QHBoxLayout* row = beside ? m_toolRow : m_prphRow;
    // The method runs at each resize and caption change, so it leaves the layouts alone when the
    // button is already in the right row.
    if (row->indexOf(m_prph) >= 0) {
        return;
    }
    (beside ? m_prphRow : m_toolRow)->removeWidget(m_prph);
    row->addWidget(m_prph);
}

void TObjInspWin::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) {
        return;
    }
    // On activation the edit menu's owner first gets an empty command state and then this window
    // as the active tool form. Losing activation does not withdraw the window from the owner;
    // closeEvent and the destructor do that.
    if (isActiveWindow()) {
        if (m_editMenuOwner != nullptr) {
            m_editMenuOwner->UpdateEditCommands(0);
            m_editMenuOwner->SetActiveToolForm(this);
        }
        m_presenter->Activated();
    } else {
        m_presenter->Deactivated();
    }
}

bool TObjInspWin::eventFilter(QObject* watched, QEvent* event) {
    // A column end dragged in the control moves the window's least width.
    if (watched == m_control.widget && event->type() == QEvent::MouseButtonRelease) {
        UpdateMinimumSize();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        for (std::size_t i = 0; i < m_levelPanels.size(); ++i) {
            if (watched == m_levelPanels[i]) {
                m_presenter->ChooseLevel(static_cast<int>(i));
                // The press on a level panel is used up here. The control's mouse release above is
                // only observed and still reaches the control.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- IEditCommandTarget -------------------------------------------------------------------------

QLineEdit* TObjInspWin::ControlEditor() const {
    // Null if the control is not a TInspectorBox or the box returns no editor; both callers then
    // treat it as having no text to edit.
    auto* box = dynamic_cast<TInspectorBox*>(m_control.widget);
    return box != nullptr ? box->Editor() : nullptr;
}

// Project undo and redo are offered in every case. Copy, cut and clear need selected text in a
// visible editor, paste needs the focus in it: with the focus but no selection, the result is
// undo, redo and paste.
std::optional<TEditCommandState> TObjInspWin::EditCommandState() {
    TEditCommandState state = EditProjectUndo | EditProjectRedo;
    const QLineEdit* editor = ControlEditor();
    if (editor != nullptr && editor->isVisible() && editor->hasSelectedText()) {
        state |= EditCopy | EditCut | EditClear;
    }
    if (editor != nullptr && editor->isVisible() && editor->hasFocus()) {
        state |= EditPaste;
    }
    return state;
}

void TObjInspWin::RunEditCommand(TEditCommand command) {
    QLineEdit* editor = ControlEditor();
    if (editor == nullptr || !editor->isVisible()) {
        return;
    }
    switch (command) {
    case TEditCommand::Copy:
        editor->copy();
        return;
    case TEditCommand::Paste:
        editor->paste();
        return;
    case TEditCommand::Cut:
        editor->cut();
        return;
    case TEditCommand::Clear:
        // del() removes the selection, or the character after the cursor if nothing is selected.
        // EditCommandState offers the command only with a selection.
        editor->del();
        return;
    }
}

// --- IObjInspWinView ----------------------------------------------------------------------------

void TObjInspWin::SetCaption(const std::string& caption) {
    setWindowTitle(ToQString(caption));
}

// Replaces all tabs. They are removed from the end, so the remaining indexes stay valid, and
// m_filling covers the whole exchange because the first tab added becomes current and emits a
// signal. An empty list hides the row.
void TObjInspWin::SetTabs(const std::vector<std::string>& captions) {
    m_filling = true;
    while (m_tabs->count() > 0) {
        m_tabs->removeTab(m_tabs->count() - 1);
    }
    for (const std::string& caption : captions) {
        m_tabs->addTab(ToQString(caption));
    }
    m_tabs->setVisible(!captions.empty());
    m_filling = false;
}

void TObjInspWin::SetCurrentTab(int index) {
    m_filling = true;
    m_tabs->setCurrentIndex(index);
    for (int i = 0; i < m_tabs->count(); ++i) {
        // The hints of all tabs are renewed with each selection. Without a presenter, as during
        // its construction, they are empty.
        m_tabs->setTabToolTip(i, ToQString(m_presenter ? m_presenter->TabHint(i) : std::string()));
    }
    m_filling = false;
}

void TObjInspWin::SetTabColours(const std::vector<std::uint32_t>& colours) {
    for (int i = 0; i < m_tabs->count(); ++i) {
        // Tabs beyond the end of the list get 0, which is black: with two colours for three tabs,
        // the third is black.
        const std::uint32_t colour =
            i < static_cast<int>(colours.size()) ? colours[static_cast<std::size_t>(i)] : 0;
        m_tabs->setTabTextColor(i, ColourOf(colour));
    }
}

void TObjInspWin::ShowPageWidget(QWidget* page) {
    m_pages->setCurrentWidget(page);
}

void TObjInspWin::ShowHeader(const std::string& text) {
    if (text.empty()) {
        // An empty text returns to the control only from the header page. If the comment page is
        // showing, it stays.
        if (m_pages->currentWidget() == m_header) {
            ShowPageWidget(m_control.widget);
        }
        return;
    }
    m_header->setText(ToQString(text).trimmed());
    ShowPageWidget(m_header);
}

void TObjInspWin::ShowComment(bool shown, bool enabled, const TLines& lines) {
    if (!shown) {
        ShowPageWidget(m_control.widget);
        return;
    }
    // setPlainText emits textChanged, which must not count as an edit. It also clears the
    // document's modified mark and undo history, so CommentModified starts at false for the new
    // text.
    m_filling = true;
    QStringList text;
    for (const std::string& line : lines) {
        text.push_back(ToQString(line));
    }
    m_comment->setPlainText(text.join(QLatin1Char('\n')));
    m_comment->setEnabled(enabled);
    m_filling = false;
    ShowPageWidget(m_comment);
    // The comment takes the focus only in a visible window, so filling a hidden one does not
    // change where the focus goes.
    if (isVisible()) {
        m_comment->setFocus();
    }
}

TLines TObjInspWin::CommentLines() const {
    TLines lines;
    const QStringList text = m_comment->toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : text) {
        lines.push_back(FromQString(line));
    }
    // Splitting an empty text gives one empty string, which is turned into no lines at all. A
    // comment of a single blank line therefore also reads back as empty, while a blank line after
    // other text is kept.
    if (lines.size() == 1 && lines.front().empty()) {
        lines.clear();
    }
    return lines;
}

bool TObjInspWin::CommentModified() const {
    return m_comment->document()->isModified();
}

void TObjInspWin::SetCommentModified(bool modified) {
    m_comment->document()->setModified(modified);
}

void TObjInspWin::SetCommandEnabled(TInspCommand command, bool enabled) {
    switch (command) {
    case TInspCommand::Back:
        m_back->setEnabled(enabled);
        return;
    case TInspCommand::Forward:
        m_forward->setEnabled(enabled);
        return;
    case TInspCommand::BeanMenu:
        m_beanButton->setEnabled(enabled);
        return;
    case TInspCommand::VisibilityMenu:
        m_levelButton->setEnabled(enabled);
        return;
    case TInspCommand::TemplateMenu:
        // The presenter can call this before BuildMenus has made the menu items, so these two
        // cases test their pointers. The buttons already exist by then, as BuildToolBar runs
        // first.
        if (m_templateMenu != nullptr) {
            m_templateMenu->menuAction()->setEnabled(enabled);
        }
        return;
    case TInspCommand::RestoreTemplate:
        if (m_restoreTemplate != nullptr) {
            m_restoreTemplate->setEnabled(enabled);
        }
        return;
    case TInspCommand::PrphInit:
        m_prph->setEnabled(enabled);
        return;
    }
}

void TObjInspWin::ShowStatus(const TInspStatusLine& status) {
    for (std::size_t i = 0; i < m_levelPanels.size(); ++i) {
        // A level outside 0 to 2 leaves all panels raised and no level checked.
        const bool current = static_cast<int>(i) == status.level;
        m_levelPanels[i]->setFrameShadow(current ? QFrame::Sunken : QFrame::Raised);
        if (m_levelActions[i] != nullptr) {
            // setChecked does not emit triggered, so marking the level here does not call
            // ChooseLevel again.
            m_levelActions[i]->setChecked(current);
        }
    }
    m_statusText->setText(ToQString(status.text));
    m_statusLine->setToolTip(ToQString(status.hint));
    UpdateMinimumSize();
}

// Switches between ordinary use and template editing. While on, the instruction panel and the
// cancel item appear, the save item reads "Save", and the peripheral button and the other template
// items are hidden. Before the menus exist the loop runs over an empty list.
void TObjInspWin::ShowTemplateState(bool on) {
    m_templatePanel->setVisible(on);
    m_prph->setVisible(!on);
    for (QAction* action :
         m_templateMenu != nullptr ? m_templateMenu->actions() : QList<QAction*>{}) {
        if (action->objectName() == QLatin1String("SaveTemplate")) {
            action->setText(on ? QStringLiteral("&Save")
                               : QStringLiteral("C&ustomize this bean template"));
        } else if (action->objectName() == QLatin1String("CancelTemplate")) {
            action->setVisible(on);
        }
    }
    if (m_activeTemplateMenu != nullptr) {
        m_activeTemplateMenu->menuAction()->setVisible(!on);
    }
    if (m_restoreTemplate != nullptr) {
        m_restoreTemplate->setVisible(!on);
    }
}

void TObjInspWin::SetPrphButton(bool down, const std::string& caption) {
    m_filling = true;
    m_prph->setChecked(down);
    m_prph->setText(ToQString(caption));
    m_filling = false;
    // The new caption may change the button's width, so its row is chosen again after the text is
    // set.
    PlacePrphButton();
}

// The outer bounds, frame included, as the peripheral inspector gives and takes its own: the two
// windows are placed edge to edge by them.
TWinRect TObjInspWin::Bounds() const {
    const QRect rect = frameGeometry();
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

void TObjInspWin::SetBounds(const TWinRect& bounds) {
    move(bounds.left, bounds.top);
    // move() places the outer frame but resize() sets the inside, so the frame's share is taken
    // off. With a frame of 516 by 559 around 500 by 520, bounds 516 wide give 516 - 16 = 500.
    // While no frame is known yet, the difference is zero.
    resize(bounds.width - (frameGeometry().width() - width()),
           bounds.height - (frameGeometry().height() - height()));
}

int TObjInspWin::ScreenWidth() const {
    const QScreen* shown = screen();
    return shown != nullptr ? shown->geometry().width() : DefaultWidth * 4;
}

TWinRect TObjInspWin::WorkArea() const {
    const QScreen* shown = screen();
    // Without a screen a fixed area of 2000 by 1040 is assumed, whose width agrees with the
    // fallback in ScreenWidth.
    if (shown == nullptr) {
        return {0, 0, DefaultWidth * 4, DefaultHeight * 2};
    }
    const QRect area = shown->availableGeometry();
    return {area.left(), area.top(), area.width(), area.height()};
}

bool TObjInspWin::IsShown() const {
    return isVisible();
}

void TObjInspWin::SetShown(bool shown) {
    setVisible(shown);
}

bool TObjInspWin::PrphInspBehind() const {
    return false;
}

void TObjInspWin::BringToFront() {
    // Raising alone does not restore a minimised window. Only the minimised bit is cleared, so a
    // window that was maximised before comes back maximised.
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    raise();
    activateWindow();
}

// Changes the stacking order only: unlike BringToFront, it neither restores a minimised window nor
// asks for the focus.
void TObjInspWin::Raise() {
    raise();
}

void TObjInspWin::ProcessPendingEvents() {
    // User input is handled here too, so other handlers of this window may run before the call
    // returns. Callers must not assume that the state is unchanged afterwards.
    QApplication::processEvents();
}

// Builds the program's inspector and returns it shown; the caller owns it. A main window that is
// not a TKS_MainPanel gives no owner for the edit menu. The window flags are set before show(),
// because changing them hides a widget, and the desktop registration comes before show() as well.
std::unique_ptr<QWidget> MakeProgramInspectorWindow(TShellServices& services, QWidget* mainWindow) {
    auto window = std::make_unique<TObjInspWin>();
    if (auto* main = dynamic_cast<TKS_MainPanel*>(mainWindow)) {
        window->SetEditMenuOwner(&main->Presenter());
    }
    window->setWindowFlags(Qt::Tool);
    // An open inspector does not count when Qt decides whether the last window has closed, so it
    // does not keep the program running.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    if (mainWindow != nullptr) {
        // Below the main window at its right end until the desktop file places the windows.
        const QRect main = mainWindow->frameGeometry();
        // The width is the one the constructor set. With a main window from 0 to 1599 and an
        // inspector 500 wide, the left edge is 1099; if the main window is the narrower one, the
        // inspector starts at its left edge.
        window->move(std::max(main.left(), main.right() - window->width()), main.bottom() + 1);
    }
    SetInspectorWindow(&window->Presenter());
    SetPrphInspDockTarget(&window->Presenter());
    window->PlaceInDesktop(services.Desktop());
    window->show();
    return window;
}

} // namespace ds
