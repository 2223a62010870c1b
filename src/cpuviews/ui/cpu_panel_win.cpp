/*
 * Shows the target CPU as a package drawing or a block diagram and passes the user's commands to a
 * presenter, which answers through the view methods implemented here. The constructor makes an
 * empty shell; Build adds the widgets, the presenter and the menus, in an order the later steps
 * depend on. Made and setVisible trigger it, so the methods that use m_presenter, m_scroll or
 * m_commands without a check rely on it having run. Desktop fields read earlier are kept and
 * handed over near the end of Build. The popup menus filled here are emptied and rebuilt for each
 * popup.
 */
#include "cpuviews/ui/cpu_panel_win.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/block_diagram_widget.h"
#include "cpuviews/ui/io_view_widget.h"
#include "cpuviews/ui/prph_structure_win.h"
#include "cpuviews/ui/qt_canvas.h"
#include "foundation/message_box.h"
#include "foundation/ui/printer_choice.h"
#include "foundation/ui/qt_text.h"
#include "project/project.h"
#include "shell/bean_images.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPixmap>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace ds {

namespace {

// In milliseconds, as QTimer takes it: ten ticks a second while the slide show runs.
constexpr int SlideInterval = 100;
// Minimum widths in pixels. The index is the panel's number, shared with PanelHints, m_panels and
// the array SetStatus receives, so all four must keep the same order.
constexpr std::array<int, 5> PanelWidths = {30, 95, 95, 95, 95};
constexpr std::array<const char*, 5> PanelHints = {
    "Pin number or device type", "User peripheral name or device/bean name",
    "Original peripheral name or device/bean type", "Bean, that uses this peripheral/template name",
    "Short device/peripheral/bean description"};

// The name becomes the action's object name and does not choose the picture: BuildToolBar picks
// that by the command's numeric value. A new command must therefore sit at the same place in
// TCpuCommand and in CpuToolImageNames.
struct TCommandLook {
    TCpuCommand command;
    const char* name;
    const char* hint;
    bool checkable;
};

// The tool bar's buttons with their images' names and hints.
constexpr TCommandLook CommandLooks[] = {
    {TCpuCommand::Rotate, "ROTACE", "Rotate CPU", false},
    {TCpuCommand::UserNames, "USERNAMES", "Show user names on CPU package", true},
    {TCpuCommand::Print, "PRINT", "Print CPU on printer", false},
    {TCpuCommand::ZoomIn, "ZOOM_PLUS", "Zoom in", false},
    {TCpuCommand::ZoomOut, "ZOOM_MINUS", "Zoom out", false},
    {TCpuCommand::ShowPackage, "CPURES", "Show CPU package and peripherals", true},
    {TCpuCommand::ShowBGAPackage, "CPUNEW", "Show BGA CPU package", true},
    {TCpuCommand::ShowBlockDiagram, "BLCKDIAG", "Show CPU block diagram", true},
};

// The tool images in their list's order; the commands take the first eight, the block diagram's
// editing the others.
constexpr const char* CpuToolImageNames[] = {
    "ROTACE",   "USERNAMES", "PRINT",      "ZOOM_PLUS",   "ZOOM_MINUS", "CPURES",
    "CPUNEW",   "BLCKDIAG",  "EDIT_CLOSE", "EDIT_OK",     "EDIT_LOAD",  "EDIT_MOVE",
    "EDIT_CUT", "EDIT_COPY", "EDIT_PASTE", "EDIT_SELECT", "EDIT_ADD",   "EDIT_REMOVE"};

} // namespace

// All or nothing: either each name has its icon at the same index, or the list is empty. Callers
// index the result by position, so a partly filled list would put pictures on the wrong buttons.
std::vector<QIcon> LoadCpuToolImages() {
    std::vector<QIcon> images;
    for (const char* name : CpuToolImageNames) {
        std::string problem;
        const std::optional<std::string> bytes =
            ReadImageResource(std::string(CpuToolImagesFolder) + name, problem);
        QPixmap picture;
        if (!bytes || !picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                                            static_cast<uint>(bytes->size()), "PNG")) {
            (void)ShowMessageBox(INTERNAL_ERROR,
                                 "Error in loading icons images from resource (CPU tools)");
            // Drops the icons loaded so far and stops at the first failure, so the user sees one
            // message and not one for each name.
            return {};
        }
        // Keeps the order of CpuToolImageNames, which is what makes the position usable as an
        // index.
        images.emplace_back(picture);
    }
    return images;
}

// The options are held by reference and must outlive the window. The project comes as a function
// because it is asked for again at each use, so a change of project needs no notice here.
TCpuPanelWin::TCpuPanelWin(std::function<TProject*()> project, const TProgramOptions& options,
                           const IImageList* beanImages)
    : QWidget(nullptr, Qt::Tool), m_project(std::move(project)), m_options(options),
      m_beanImages(beanImages) {
    setObjectName(QStringLiteral("TCpuPanel"));
    setMinimumSize(300, 300);
    // The first size leaves a 32-lead package room for its pin names and resource bar, and fits
    // the free area of the default arrangement on a 1600 by 1000 screen.
    resize(800, 700);
    setWindowTitle(QStringLiteral("CPU"));
    auto* help = new QAction(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("HelpMnu"));
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WindowShortcut);
    addAction(help);
    // Help is static and the lambda captures nothing, so the shortcut works on a window that has
    // no presenter yet.
    connect(help, &QAction::triggered, this, [] { TCpuPanelPresenter::Help(); });
}

// The timer is stopped first because its tick calls the presenter. The presenter then goes while
// the window's members and child widgets still exist; the children are deleted later, by the
// QWidget base.
TCpuPanelWin::~TCpuPanelWin() {
    if (m_slideTimer != nullptr) {
        m_slideTimer->stop();
    }
    m_presenter.reset();
}

// The way in for callers that may come before the first show. Build sets m_presenter, so the work
// is done once and later calls just return the same object.
TCpuPanelPresenter& TCpuPanelWin::Made() {
    if (!m_presenter) {
        Build();
    }
    return *m_presenter;
}

// Nothing of the window but its place is needed before it shows: the project fills a shown
// window anew, so the drawing, the tool bar's pictures and the presenter wait for the first show.
void TCpuPanelWin::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* middle = new QHBoxLayout();
    middle->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setOrientation(Qt::Vertical);
    bar->setIconSize(QSize(18, 18));
    // Runs before there is a presenter. That works because the actions' lambdas read m_presenter
    // when triggered, not when connected, and the presenter needs m_commands filled:
    // SetCommandEnabled and SetCommandDown use the actions without a null check.
    BuildToolBar(*bar);
    middle->addWidget(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::Panel);
    // The drawing keeps the size SetDrawingSize gives it, and scroll bars appear when it exceeds
    // the viewport. A resizable widget would be stretched to the viewport instead.
    m_scroll->setWidgetResizable(false);
    m_drawingWidget = new TIOViewWidget(m_scroll);
    m_drawingWidget->setObjectName(QStringLiteral("CpuComp"));
    m_scroll->setWidget(m_drawingWidget);
    middle->addWidget(m_scroll, 1);
    outer->addLayout(middle, 1);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i] = new QLabel(status);
        m_panels[i]->setMinimumWidth(PanelWidths[i]);
        m_panels[i]->setToolTip(QString::fromUtf8(PanelHints[i]));
        // Just the last panel stretches: for i = 4, i + 1 equals the five panels and the factor is
        // 1, while the others get 0 and stay near their minimum width.
        status->addWidget(m_panels[i], i + 1 == m_panels.size() ? 1 : 0);
    }
    outer->addWidget(status);
    m_slideTimer = new QTimer(this);
    m_slideTimer->setInterval(SlideInterval);
    // The timer is only prepared here; SetSlideTimer starts it at the presenter's request.
    connect(m_slideTimer, &QTimer::timeout, this, [this] { m_presenter->SlideShowTick(); });
    // Matches m_drawingShown, which starts as false. The drawing appears when the presenter calls
    // ShowDrawing.
    m_drawingWidget->hide();
    // The presenter receives this window as its view, so what the view methods touch (scroll area,
    // drawing, status panels, actions, timer) has to exist by now.
    m_presenter = std::make_unique<TCpuPanelPresenter>(*this, m_drawingWidget->Drawing(), m_project,
                                                       m_options, m_beanImages);
    // Takes a reference to the presenter and so cannot be made before it.
    m_diagramWidget = new TBlockDiagramWidget(*this, *m_scroll, *m_presenter, m_beanImages);
    m_localMenu = new QMenu(this);
    m_localMenu->setObjectName(QStringLiteral("LocalMenu"));
    m_moreDevices = new QMenu(this);
    m_moreDevices->setObjectName(QStringLiteral("MoreDevicesPopup"));
    // The diagram's skins share this popup with the chooser and the member submenus, so its
    // content is whatever was filled in last.
    m_diagramWidget->SetSkinMenu(*m_moreDevices);
    // Comes after both menus exist, because the menu view's popup methods fill m_moreDevices
    // without checking it.
    m_presenter->SetMenuView(*this);
    // The tool bar's right or middle button offers the diagram's skins too.
    m_toolBar = bar;
    // Installed late on purpose: eventFilter asks the presenter for its view mode without a null
    // check.
    bar->installEventFilter(this);
    // Hands over the fields LoadDesktop kept while there was no presenter. From here on the
    // presenter's own state counts and m_keptDesktop is no longer read.
    if (m_desktopKept) {
        m_desktopKept = false;
        m_presenter->ApplyDesktop(m_keptDesktop);
    }
    // Comes last, so the callee finds the menus connected and the kept desktop already applied.
    if (onBuilt) {
        onBuilt(*m_presenter);
    }
}

// QWidget's show() goes through here, which makes it the one place to catch the first show.
// Building before the base call means the children and the presenter exist when showEvent runs.
// Hiding an unbuilt window builds nothing.
void TCpuPanelWin::setVisible(bool visible) {
    if (visible && !m_presenter) {
        Build();
    }
    QWidget::setVisible(visible);
}

// Saving does not build the window. If it was never opened, the fields read at load are written
// back, so the user's last view and zoom survive such a session.
void TCpuPanelWin::SaveDesktop(TLines& lines) const {
    if (m_presenter) {
        m_presenter->SaveDesktop(lines);
        return;
    }
    // A window just built shows the package at the first zoom level.
    TCpuPanelPresenter::WriteDesktop(lines, m_keptDesktop.mode.value_or(TCpuViewMode::Package),
                                     m_keptDesktop.zoomIndex);
}

void TCpuPanelWin::LoadDesktop(TLinesView lines, int& cursor) {
    if (m_presenter) {
        m_presenter->LoadDesktop(lines, cursor);
        return;
    }
    const TCpuPanelDesktop read = TCpuPanelPresenter::ReadDesktop(lines, cursor);
    // Lines without a mode leave the earlier one standing, while the zoom index is taken over each
    // time. After reading a block diagram mode, a second read without a mode still opens the
    // diagram, but at the newly read zoom.
    if (read.mode) {
        m_keptDesktop.mode = read.mode;
    }
    m_keptDesktop.zoomIndex = read.zoomIndex;
    m_desktopKept = true;
}

void TCpuPanelWin::BuildToolBar(QWidget& bar) {
    // A QActionGroup is exclusive by default: checking one of the three view buttons releases the
    // other two.
    auto* views = new QActionGroup(this);
    m_toolImages = LoadCpuToolImages();
    for (const TCommandLook& look : CommandLooks) {
        const auto index = static_cast<std::size_t>(look.command);
        // When loading failed the list is empty, no index is below its size, and each button gets
        // an empty icon but still works with its text and hint.
        auto* action = new QAction(index < m_toolImages.size() ? m_toolImages[index] : QIcon(),
                                   QString::fromUtf8(look.hint), this);
        action->setObjectName(QString::fromUtf8(look.name));
        action->setToolTip(QString::fromUtf8(look.hint));
        action->setCheckable(look.checkable);
        bar.addAction(action);
        // Command, SetCommandEnabled and SetCommandDown find the action here by the same numeric
        // value.
        m_commands[static_cast<std::size_t>(look.command)] = action;
        switch (look.command) {
        case TCpuCommand::Rotate:
            connect(action, &QAction::triggered, this, [this] { m_presenter->Rotate(); });
            break;
        case TCpuCommand::UserNames:
            connect(action, &QAction::triggered, this, [this] { m_presenter->ToggleUserNames(); });
            break;
        case TCpuCommand::Print:
            // The button is hidden, yet the action stays in m_commands, so enabling or disabling
            // it needs no special case.
            action->setVisible(false);
            connect(action, &QAction::triggered, this, [this] { m_presenter->Print(); });
            break;
        case TCpuCommand::ZoomIn:
            connect(action, &QAction::triggered, this, [this] { m_presenter->ZoomIn(); });
            break;
        case TCpuCommand::ZoomOut:
            connect(action, &QAction::triggered, this, [this] { m_presenter->ZoomOut(); });
            break;
        case TCpuCommand::ShowPackage:
            views->addAction(action);
            connect(action, &QAction::triggered, this,
                    [this] { m_presenter->SelectView(TCpuViewMode::Package); });
            break;
        case TCpuCommand::ShowBGAPackage:
            views->addAction(action);
            connect(action, &QAction::triggered, this,
                    [this] { m_presenter->SelectView(TCpuViewMode::BottomView); });
            break;
        case TCpuCommand::ShowBlockDiagram:
            views->addAction(action);
            connect(action, &QAction::triggered, this,
                    [this] { m_presenter->SelectView(TCpuViewMode::BlockDiagram); });
            break;
        }
    }
}

// Building first matters: until then the slots of m_commands are null.
QAction* TCpuPanelWin::Command(TCpuCommand command) {
    (void)Made();
    return CommandAction(command);
}

// The panel must be 0 to 4; the index is not checked.
QString TCpuPanelWin::StatusText(int panel) {
    (void)Made();
    return m_panels[static_cast<std::size_t>(panel)]->text();
}

void TCpuPanelWin::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

void TCpuPanelWin::SetStatus(const std::array<std::string, 5>& panels) {
    for (std::size_t i = 0; i < panels.size(); ++i) {
        m_panels[i]->setText(ToQString(panels[i]));
    }
}

void TCpuPanelWin::SetCommandEnabled(TCpuCommand command, bool enabled) {
    CommandAction(command)->setEnabled(enabled);
}

// setChecked does not emit triggered, which is the signal the commands are connected to. The
// presenter can therefore set the buttons from inside SelectView without starting another round.
void TCpuPanelWin::SetCommandDown(TCpuCommand command, bool down) {
    CommandAction(command)->setChecked(down);
    // The status line names pins and buttons of the package: the block diagram has none.
    if (command == TCpuCommand::ShowBlockDiagram) {
        // The status bar has no member of its own, so it is looked up among the children; Build
        // creates it as a child of this window.
        if (auto* status = findChild<QStatusBar*>()) {
            status->setVisible(!down);
        }
    }
}

// The viewport leaves out the scroll bars, so this width is what the drawing can really use and
// shrinks when a vertical bar appears.
int TCpuPanelWin::ClientWidth() const {
    return m_scroll->viewport()->width();
}

int TCpuPanelWin::ClientHeight() const {
    return m_scroll->viewport()->height();
}

void TCpuPanelWin::SetDrawingSize(int width, int height) {
    m_drawingWidget->resize(width, height);
}

void TCpuPanelWin::ShowDrawing(bool shown) {
    // Remembers the request itself. The widget's isVisible() would also be false whenever the
    // window is hidden, and DrawingShown would then give the wrong answer.
    m_drawingShown = shown;
    m_drawingWidget->setVisible(shown);
}

void TCpuPanelWin::ShowWindow() {
    // Goes through setVisible and so builds the window if needed; raising and activating serve a
    // window that is already open behind others.
    show();
    raise();
    activateWindow();
}

// The window owns the bitmap. The returned pointer lasts until the next call or the window's end,
// and a failed load also drops the previous picture, so callers must replace their pointer after
// each call.
const IBitmap* TCpuPanelWin::LoadBitmap(const std::string& path) {
    QImage image(ToQString(path));
    if (image.isNull()) {
        m_background.reset();
        return nullptr;
    }
    m_background = std::make_unique<TQtBitmap>(std::move(image));
    return m_background.get();
}

bool TCpuPanelWin::Print(const std::function<void(ICanvas&, const TRect&)>& draw) {
    QPrinter printer;
    ProgramPrinterChoice().ApplyTo(printer);
    printer.setDocName(QStringLiteral("Dadarev Studio: CPU"));
    printer.setCopyCount(1);
    // Set after the user's printer choice is applied, so that the PDF file overrides it.
    if (!m_printFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_printFile);
    }
    TQtCanvas canvas(printer, nullptr);
    // The printable area in device pixels at the printer's resolution: 7 inches at 600 dpi give a
    // width of 4200.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The rectangle starts at 0, 0 and not at the page's margins, because outside full-page mode a
    // QPrinter's painter already has its origin at the corner of the printable area.
    draw(canvas, {0, 0, page.width(), page.height()});
    canvas.End();
    return true;
}

void TCpuPanelWin::SetSlideTimer(bool running) {
    if (running) {
        // Starting a QTimer that already runs restarts its interval, so a repeated request delays
        // the next tick.
        m_slideTimer->start();
    } else {
        m_slideTimer->stop();
    }
}

// Qt also sends this event when a minimised window is restored, so the presenter's Shown can run
// many times in one window's life.
void TCpuPanelWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_listed.Shown();
    if (m_presenter) {
        m_presenter->Shown();
    }
}

void TCpuPanelWin::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_listed.Hidden();
}

// Only the block diagram has skins to offer, so in the other views the press goes on to the base
// class. Returning true consumes the press, which keeps the tool bar from handling it as well.
bool TCpuPanelWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_toolBar && event->type() == QEvent::MouseButtonPress &&
        m_presenter->ViewMode() == TCpuViewMode::BlockDiagram) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton || press->button() == Qt::MiddleButton) {
            (void)m_diagramWidget->PopupSkinMenu(press->globalPosition().toPoint(),
                                                 (press->modifiers() & Qt::ControlModifier) != 0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCpuPanelWin::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // The presenter's call stands first so that it is made in each view, though on the block
    // diagram its answer does not hold back the menu. Made also guarantees the m_presenter used
    // after it.
    if (Made().TakeIconPressHandled() && m_presenter->ViewMode() != TCpuViewMode::BlockDiagram) {
        return;
    }
    PopupLocalMenu(event->globalPos());
}

// The presenter first works out the menu state for the point, then the entries are made from that
// state, then the menu opens. Filling earlier would show the state of the previous point.
void TCpuPanelWin::PopupLocalMenu(QPoint global) {
    if (Made().ViewMode() == TCpuViewMode::BlockDiagram) {
        m_presenter->LocalMenuPopupOnDiagram(
            m_diagramWidget->ElementAt(m_diagramWidget->mapFromGlobal(global)));
    } else {
        // The drawing is painted one pixel in from the widget's corner.
        const QPoint at = m_drawingWidget->mapFromGlobal(global) - QPoint(1, 1);
        // With that offset, a click at 11, 21 in the widget is point 10, 20 of the drawing.
        m_presenter->LocalMenuPopupOnPackage(at.x(), at.y());
    }
    // Tag 0 marks the window's own menu, as opposed to a member's copy.
    FillLocalMenu(*m_localMenu, m_presenter->Menu().State(), 0);
    m_localMenu->popup(global);
}

namespace {

// Empties a menu with the submenus it made.
void ClearMenu(QMenu& menu) {
    // clear() removes the entries but leaves the submenus, which are child objects of the menu.
    menu.clear();
    for (QMenu* sub : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        // Deletion waits for the event loop, so a submenu whose click is still being handled is
        // not destroyed under its own signal. Deeper submenus go with their parents.
        sub->deleteLater();
    }
}

} // namespace

void TCpuPanelWin::FillLocalMenu(QMenu& menu, const TCpuMenuState& state, int tag) {
    ClearMenu(menu);
    // The entries' lambdas keep this reference, so the menu presenter has to live as long as the
    // entries can be clicked.
    TCpuMenuPresenter& commands = m_presenter->Menu();
    const auto add = [&](const char* name, const char* caption, bool enabled, bool visible,
                         std::function<void()> run) {
        // The window's own menu keeps invisible entries as hidden actions, while a member's copy
        // omits them and gets null. The two results used below belong to entries that are passed
        // as visible, so they are never null.
        if (tag > 0 && !visible) {
            return static_cast<QAction*>(nullptr);
        }
        QAction* action = menu.addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromUtf8(name));
        action->setEnabled(enabled);
        action->setVisible(visible);
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    QAction* structure = add("PrphStructMnu", "&Show Peripheral Structure", state.structureEnabled,
                             true, [&commands, tag] { commands.PrphStructMnuClick(tag); });
    menu.setDefaultAction(structure);
    add("RenamePrphMnu", "&Rename Peripheral", state.renameEnabled, true,
        [&commands, tag] { commands.RenamePrphMnuClick(tag); });
    add("ShowPrphUsageMnu", "Show Peripheral &Usage", state.usageEnabled, true,
        [&commands, tag] { commands.ShowPrphUsageMnuClick(tag); });
    add("ShowPrphInitMnu", "Show Peripheral &Initialization", state.initEnabled, state.initVisible,
        [&commands, tag] { commands.ShowPrphInitMnuClick(tag); });
    add("SearchRelatedInfoInPDFdocMnu", "Search Related Info in MCU PDF Documentation",
        state.pdfEnabled, state.pdfVisible,
        [&commands, tag] { commands.SearchRelatedInfoInPDFdocMnuClick(tag); });
    if (tag == 0 || state.addBeanSeparatorVisible) {
        QAction* separator = menu.addSeparator();
        separator->setObjectName(QStringLiteral("AddBeanSeparator"));
        separator->setVisible(state.addBeanSeparatorVisible);
    }
    if (tag == 0 || state.addBeanVisible) {
        // The menu must be the parent: addMenu does not take ownership of a submenu, and ClearMenu
        // finds it by searching the direct children.
        auto* addBean = new QMenu(QStringLiteral("&Add Bean/Template"), &menu);
        addBean->setObjectName(QStringLiteral("AddBeanMnu"));
        for (const TAddBeanEntry& entry : state.addBeans) {
            // A caption of a single dash stands for a separator and gets no action.
            if (entry.caption == "-") {
                addBean->addSeparator();
                continue;
            }
            QAction* action = addBean->addAction(QString::fromStdString(entry.caption));
            action->setEnabled(entry.enabled);
            // The caption is copied into the lambda, because the click comes later, when the state
            // may have changed. Together with the tag it tells the presenter which entry was
            // chosen.
            connect(action, &QAction::triggered, this, [&commands, caption = entry.caption, tag] {
                commands.AddBeanMnuClick(caption, tag);
            });
        }
        QAction* sub = menu.addMenu(addBean);
        sub->setObjectName(QStringLiteral("AddBeanMnu"));
        sub->setEnabled(state.addBeanEnabled);
        sub->setVisible(state.addBeanVisible);
    }
    menu.addSeparator()->setObjectName(QStringLiteral("N1"));
    QAction* help = add("HelpMnu", "&Help on Target CPU Window", true, true,
                        [] { TCpuPanelPresenter::Help(); });
    help->setShortcut(QKeySequence::HelpContents);
}

// Asked anew at each use, never cached, since the project may have been replaced. Null when there
// is no project or its target bean is not a TCpu.
const TCpu* TCpuPanelWin::Cpu() const {
    TProject* project = m_project ? m_project() : nullptr;
    return project != nullptr ? dynamic_cast<const TCpu*>(project->TargetCpuBean()) : nullptr;
}

void TCpuPanelWin::CursorPos(int& x, int& y) const {
    const QPoint at = QCursor::pos();
    x = at.x();
    y = at.y();
}

void TCpuPanelWin::ShowStructure(const std::string& name, const std::vector<std::string>& modes,
                                 int x, int y) {
    const TCpu* cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    // No modes means the peripheral's structure; otherwise the given modes are offered. Without a
    // CPU, neither window opens.
    if (modes.empty()) {
        ShowPeripheralStructure(this, *cpu, name, x, y, m_beanImages);
    } else {
        ShowPeripheralModes(this, *cpu, name, modes, x, y, m_beanImages);
    }
}

int TCpuPanelWin::ChooseFromList(const std::string& caption,
                                 const std::vector<std::string>& entries, int x, int y) {
    const TCpu* cpu = Cpu();
    // The ds:: prefix is needed: inside the class the member of the same name hides the free
    // function. Without a CPU the answer is -1.
    return cpu != nullptr ? ds::ChooseFromList(this, *cpu, caption, entries, x, y, m_beanImages)
                          : -1;
}

void TCpuPanelWin::ShowPeripheralUsage(const std::string& name) {
    if (onShowPeripheralUsage) {
        onShowPeripheralUsage(name);
    }
}

void TCpuPanelWin::ShowPeripheralInit(const std::string& name) {
    if (onShowPeripheralInit) {
        onShowPeripheralInit(name);
    }
}

void TCpuPanelWin::SearchPdfDocumentation(const std::string& name) {
    if (onSearchPdf) {
        onSearchPdf(name);
    }
}

// Returns at once, as popup() does not wait. The choice arrives later through
// OneOfMoreDevicesClick with the caption's text.
void TCpuPanelWin::PopupChooser(const std::vector<std::string>& captions, int x, int y) {
    ClearMenu(*m_moreDevices);
    for (const std::string& caption : captions) {
        if (caption == "-") {
            m_moreDevices->addSeparator();
            continue;
        }
        QAction* action = m_moreDevices->addAction(QString::fromStdString(caption));
        connect(action, &QAction::triggered, this,
                [this, caption] { m_presenter->Menu().OneOfMoreDevicesClick(caption); });
    }
    m_moreDevices->popup(QPoint(x, y));
}

void TCpuPanelWin::PeripheralRenamed() {
    m_presenter->RebuildBlockDiagram();
}

void TCpuPanelWin::PopupMemberMenus(const std::vector<std::string>& members,
                                    const std::vector<TCpuMenuState>& menus, int x, int y) {
    ClearMenu(*m_moreDevices);
    // Stops at the shorter of the two lists, so a member without a menu state gets no submenu.
    for (std::size_t i = 0; i < members.size() && i < menus.size(); ++i) {
        QMenu* member = m_moreDevices->addMenu(QString::fromStdString(members[i]));
        // Tags start at 1 because 0 means the window's own menu: members 0 and 1 get tags 1 and 2,
        // and their clicks report those numbers back.
        FillLocalMenu(*member, menus[i], static_cast<int>(i) + 1);
    }
    m_moreDevices->popup(QPoint(x, y));
}

void TCpuPanelWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize before the window is built has no drawing to fit; the presenter measures the
    // viewport through ClientWidth and ClientHeight once it exists.
    if (m_presenter) {
        m_presenter->Resize();
    }
}

} // namespace ds
