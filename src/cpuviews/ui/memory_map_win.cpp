/*
 * Hosts the presenter's one or two address space bars and their local menu. User commands go
 * through Guarded to the presenter, which answers through the view methods such as SetTwoSpaces
 * and Repaint. Both bars are created at once and the second is merely hidden until it is needed.
 * Before a menu or a double click acts, PrepareMenu tells the presenter the point and sets the
 * actions from its reply. Closing stores the window's rectangle in the shared settings and then
 * notifies the owner.
 */
#include "cpuviews/ui/memory_map_win.h"

#include "cpuviews/ui/help_action.h"
#include "cpuviews/ui/mem_map_view.h"
#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

#include <exception>

namespace ds {

TMemoryMapWin::TMemoryMapWin(TMemoryMapSettings& settings, std::function<TCpu*()> cpu)
    : QWidget(nullptr, Qt::Tool), m_settings(settings) {
    setObjectName(QStringLiteral("TMemoryMapWin"));
    setWindowTitle(ToQString(TMemoryMapPresenter::Caption));
    setMinimumSize(150, 250);
    setMaximumWidth(800);
    resize(347, 448);
    // Made before the bars, which take their layouts from it by reference.
    m_presenter = std::make_unique<TMemoryMapPresenter>(*this, settings, std::move(cpu));
    // Asked at each hint, so a change of the display mode needs no message to the bars.
    const auto only = [this] { return m_settings.onlyMemories; };
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_first = new TMemMapView(m_presenter->First(), only, m_splitter);
    m_second = new TMemMapView(m_presenter->Second(), only, m_splitter);
    m_second->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    for (TMemMapView* view : {m_first, m_second}) {
        view->onDoubleClick = [this, view](int x, int y) {
            // PrepareMenu expects the first bar's coordinates, so a point of either bar is
            // converted by way of the screen. It also sets the enabled state tested next, so a
            // double click runs Edit Usage under the same condition as the menu.
            PrepareMenu(m_first->mapFromGlobal(view->mapToGlobal(QPoint(x, y))));
            if (editUsageAction->isEnabled()) {
                Guarded([this] { m_presenter->EditUsage(); });
            }
        };
    }

    m_menu = new QMenu(this);
    editUsageAction = m_menu->addAction(QStringLiteral("Edit Usage"));
    m_menu->setDefaultAction(editUsageAction);
    connect(editUsageAction, &QAction::triggered, this,
            [this] { Guarded([this] { m_presenter->EditUsage(); }); });
    QMenu* mode = m_menu->addMenu(QStringLiteral("Display Mode"));
    // An action group is exclusive by default, so checking one mode unchecks the other.
    auto* group = new QActionGroup(mode);
    fullAction = mode->addAction(QStringLiteral("Full"));
    onlyMemoriesAction = mode->addAction(QStringLiteral("Only Memories"));
    for (QAction* action : {fullAction, onlyMemoriesAction}) {
        action->setCheckable(true);
        group->addAction(action);
    }
    connect(fullAction, &QAction::triggered, this,
            [this] { Guarded([this] { m_presenter->SetOnlyMemories(false); }); });
    connect(onlyMemoriesAction, &QAction::triggered, this,
            [this] { Guarded([this] { m_presenter->SetOnlyMemories(true); }); });
    summaryAction = m_menu->addAction(QStringLiteral("Summary"));
    connect(summaryAction, &QAction::triggered, this,
            [this] { Guarded([this] { m_presenter->Summary(); }); });
    helpAction = m_menu->addAction(QStringLiteral("&Help"));
    ConnectHelpAction(*this, *helpAction, "DMemoryMap2");

    m_colorScope = std::make_unique<TUserColorListenerScope>(*this);
    UpdateView();
}

TMemoryMapWin::~TMemoryMapWin() = default;

// Qt does not support exceptions passing through its event handling, so they are stopped here.
// Those not derived from std::exception are not caught.
void TMemoryMapWin::Guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        (void)ShowCaughtError(e);
    }
}

void TMemoryMapWin::UpdateView() {
    Guarded([this] { m_presenter->UpdateView(); });
}

void TMemoryMapWin::PrepareMenu(QPoint inFirst) {
    // One point is given in both bars' coordinates. For a point over the second bar, x in the
    // first lies beyond that bar's right edge.
    const QPoint inSecond = m_second->mapFromGlobal(m_first->mapToGlobal(inFirst));
    const TMemoryMapPresenter::TMenuState state =
        m_presenter->Popup(inFirst.x(), inFirst.y(), inSecond.x(), inSecond.y());
    editUsageAction->setEnabled(state.editUsage);
    summaryAction->setEnabled(state.summary);
    // setChecked does not emit triggered, so setting the marks does not run the mode commands.
    fullAction->setChecked(!m_settings.onlyMemories);
    onlyMemoriesAction->setChecked(m_settings.onlyMemories);
}

void TMemoryMapWin::SetCaption(const std::string& caption) {
    setWindowTitle(ToQString(caption));
}

void TMemoryMapWin::SetTwoSpaces(bool two) {
    // isHidden() is the bar's own state; isVisible() would be false for both bars until the window
    // shows. Returning early also keeps a splitter position that the user has dragged.
    if (two == !m_second->isHidden()) {
        return;
    }
    m_second->setVisible(two);
    if (two) {
        // The second bar takes the odd pixel: a width of 347 splits into 173 and 174.
        const int half = m_splitter->width() / 2;
        m_splitter->setSizes({half, m_splitter->width() - half});
    }
}

void TMemoryMapWin::Repaint() {
    m_first->update();
    m_second->update();
}

void TMemoryMapWin::WarningBeep() {
    QApplication::beep();
}

void TMemoryMapWin::ShowInformation(const std::string& text) {
    (void)ShowMessageBox(MsgKindInformation | MsgButtonOk, text);
}

void TMemoryMapWin::UserColorsChanged() {
    Repaint();
}

void TMemoryMapWin::closeEvent(QCloseEvent* event) {
    // The client rectangle, as the window is placed by and as the desktop saves it while open:
    // x() and y() are the frame's origin and would move the window at each reopening.
    const QRect r = geometry();
    // Right and bottom are stored exclusive, so width is right minus left when the window is
    // placed again.
    m_settings.rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    QWidget::closeEvent(event);
    // Comes last because the owner gives the window up in this call.
    if (onClosed) {
        onClosed();
    }
}

void TMemoryMapWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_listed.Shown();
}

void TMemoryMapWin::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_listed.Hidden();
}

void TMemoryMapWin::contextMenuEvent(QContextMenuEvent* event) {
    // The event's position is relative to the window, not to the bar.
    PrepareMenu(m_first->mapFrom(this, event->pos()));
    // popup() returns at once, so the actions must have their state before it.
    m_menu->popup(event->globalPos());
}

} // namespace ds
