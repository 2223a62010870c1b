#include "cpuviews/ui/cpu_panel_win.h"

#include "cpuviews/ui/block_diagram_widget.h"
#include "cpuviews/ui/io_view_widget.h"
#include "cpuviews/ui/qt_canvas.h"
#include "foundation/ui/qt_text.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace ds {

namespace {

constexpr int SlideInterval = 100;
constexpr std::array<int, 5> PanelWidths = {30, 95, 95, 95, 95};
constexpr std::array<const char*, 5> PanelHints = {
    "Pin number or device type", "User peripheral name or device/bean name",
    "Original peripheral name or device/bean type", "Bean, that uses this peripheral/template name",
    "Short device/peripheral/bean description"};

struct TCommandLook {
    TCpuCommand command;
    const char* name;
    const char* hint;
    QStyle::StandardPixmap icon;
    bool checkable;
};

// The tool bar's buttons with their images' names and hints.
constexpr TCommandLook Looks[] = {
    {TCpuCommand::Rotate, "ROTACE", "Rotate CPU", QStyle::SP_BrowserReload, false},
    {TCpuCommand::UserNames, "USERNAMES", "Show user names on CPU package",
     QStyle::SP_FileDialogDetailedView, true},
    {TCpuCommand::Print, "PRINT", "Print CPU on printer", QStyle::SP_DialogSaveButton, false},
    {TCpuCommand::ZoomIn, "ZOOM_PLUS", "Zoom in", QStyle::SP_ArrowUp, false},
    {TCpuCommand::ZoomOut, "ZOOM_MINUS", "Zoom out", QStyle::SP_ArrowDown, false},
    {TCpuCommand::ShowPackage, "CPURES", "Show CPU package and peripherals",
     QStyle::SP_ComputerIcon, true},
    {TCpuCommand::ShowBGAPackage, "CPUNEW", "Show BGA CPU package", QStyle::SP_DriveHDIcon, true},
    {TCpuCommand::ShowBlockDiagram, "BLCKDIAG", "Show CPU block diagram",
     QStyle::SP_FileDialogListView, true},
};

} // namespace

TCpuPanelWin::TCpuPanelWin(std::function<TProject*()> project, const TProgramOptions& options,
                           const IImageList* beanImages)
    : QWidget(nullptr, Qt::Tool) {
    setObjectName(QStringLiteral("TCpuPanel"));
    setMinimumSize(300, 300);
    resize(560, 520);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* middle = new QHBoxLayout();
    middle->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setOrientation(Qt::Vertical);
    bar->setIconSize(QSize(18, 18));
    BuildToolBar(*bar);
    middle->addWidget(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::Panel);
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
        status->addWidget(m_panels[i], i + 1 == m_panels.size() ? 1 : 0);
    }
    outer->addWidget(status);
    m_slideTimer = new QTimer(this);
    m_slideTimer->setInterval(SlideInterval);
    connect(m_slideTimer, &QTimer::timeout, this, [this] { m_presenter->SlideShowTick(); });
    m_drawingWidget->hide();
    m_presenter = std::make_unique<TCpuPanelPresenter>(*this, m_drawingWidget->Drawing(),
                                                       std::move(project), options, beanImages);
    m_diagramWidget = new TBlockDiagramWidget(*this, *m_scroll, *m_presenter, beanImages);
}

TCpuPanelWin::~TCpuPanelWin() {
    m_slideTimer->stop();
    m_presenter.reset();
}

void TCpuPanelWin::BuildToolBar(QWidget& bar) {
    auto* views = new QActionGroup(this);
    for (const TCommandLook& look : Looks) {
        auto* action =
            new QAction(style()->standardIcon(look.icon), QString::fromUtf8(look.hint), this);
        action->setObjectName(QString::fromUtf8(look.name));
        action->setToolTip(QString::fromUtf8(look.hint));
        action->setCheckable(look.checkable);
        bar.addAction(action);
        m_commands[static_cast<std::size_t>(look.command)] = action;
        switch (look.command) {
        case TCpuCommand::Rotate:
            connect(action, &QAction::triggered, this, [this] { m_presenter->Rotate(); });
            break;
        case TCpuCommand::UserNames:
            connect(action, &QAction::triggered, this, [this] { m_presenter->ToggleUserNames(); });
            break;
        case TCpuCommand::Print:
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

QAction* TCpuPanelWin::Command(TCpuCommand command) const {
    return m_commands[static_cast<std::size_t>(command)];
}

QString TCpuPanelWin::StatusText(int panel) const {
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
    Command(command)->setEnabled(enabled);
}

void TCpuPanelWin::SetCommandDown(TCpuCommand command, bool down) {
    Command(command)->setChecked(down);
}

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
    m_drawingShown = shown;
    m_drawingWidget->setVisible(shown);
}

void TCpuPanelWin::ShowWindow() {
    show();
    raise();
    activateWindow();
}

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
    printer.setDocName(QStringLiteral("Dadarev Studio: CPU"));
    printer.setCopyCount(1);
    TQtCanvas canvas(printer, nullptr);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    draw(canvas, {0, 0, page.width(), page.height()});
    canvas.End();
    return true;
}

void TCpuPanelWin::SetSlideTimer(bool running) {
    if (running) {
        m_slideTimer->start();
    } else {
        m_slideTimer->stop();
    }
}

void TCpuPanelWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_presenter) {
        m_presenter->Shown();
    }
}

void TCpuPanelWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_presenter) {
        m_presenter->Resize();
    }
}

} // namespace ds
