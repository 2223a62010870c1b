/*
 * Shows help pages in a text browser and leaves the choice of page to a presenter, which answers
 * through ShowSource and BringToFront. A clicked link goes to the presenter instead of being
 * opened by the browser, and a page request passes through loadResource, where the presenter may
 * supply the text in place of a file. The rest of the code keeps the window reachable: it becomes
 * a child of an open modal dialog and leaves it when the dialog hides, or is placed beside the
 * window that asked. The viewer at the end makes the window when first needed and chooses between
 * these two ways.
 */
#include "shell/ui/help_browser_win.h"

#include "shell/ui/escape_close_action.h"
#include "shell/ui/listed_widget.h"

#include "foundation/data_roots.h"
#include "foundation/ui/qt_text.h"
#include "items/window_names.h"
#include "platform/path_resolver.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ds {

namespace {

constexpr int HelpWindowWidth = 640;
constexpr int HelpWindowHeight = 560;
// Beside a dialog the window may be narrower, down to this.
constexpr int HelpWindowLeastWidth = 360;
constexpr char SearchQueryKey[] = "q";

} // namespace

// The text browser that asks the presenter for the pages it makes itself (the book's search
// page) before reading a file.
class THelpTextBrowser final : public QTextBrowser {
public:
    THelpTextBrowser(THelpBrowserPresenter& presenter, QWidget* parent)
        : QTextBrowser(parent), m_presenter(presenter) {}

    // Only HTML requests for local files are offered to the presenter; pictures, style sheets and
    // pages it does not make take the normal way.
    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::HtmlResource && name.isLocalFile()) {
            // The decoded form gives the presenter the text as typed: "a%20b" in the address
            // arrives as "a b".
            const QString query =
                QUrlQuery(name).queryItemValue(QLatin1String(SearchQueryKey), QUrl::FullyDecoded);
            if (auto page = m_presenter.GeneratedPage(FromQString(name.toLocalFile()),
                                                      FromQString(query))) {
                return ToQString(*page);
            }
        }
        return QTextBrowser::loadResource(type, name);
    }

private:
    THelpBrowserPresenter& m_presenter;
};

THelpBrowserWin::THelpBrowserWin(const std::string& bookFolder,
                                 std::function<void(const std::string&)> openWebPage)
    : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("THelpBrowserWin"));
    setWindowTitle(QStringLiteral("Dadarev Studio help"));
    // An open or closing help window must not count when Qt decides whether the last window has
    // closed and the program should quit.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Listed while shown, so the Window List (Alt+0) and F6 reach it as any tool window.
    TListedWidgetFollower::Follow(*this, std::string(HelpWindowName));
    // Made before the browser, which is constructed with a reference to it.
    m_presenter = std::make_unique<THelpBrowserPresenter>(static_cast<IHelpBrowserView&>(*this),
                                                          bookFolder, std::move(openWebPage));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    m_browser = new THelpTextBrowser(*m_presenter, this);
    // Links are followed here: web addresses go to the browser, pages stay in this window.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser, 1);

    m_back = bar->addAction(QStringLiteral("Back"), m_browser, &QTextBrowser::backward);
    m_back->setShortcut(QKeySequence::Back);
    m_back->setEnabled(false);
    m_forward = bar->addAction(QStringLiteral("Forward"), m_browser, &QTextBrowser::forward);
    m_forward->setShortcut(QKeySequence::Forward);
    m_forward->setEnabled(false);
    m_contents =
        bar->addAction(QStringLiteral("Contents"), this, [this] { m_presenter->ShowContents(); });
    bar->addSeparator();
    m_searchField = new QLineEdit(bar);
    m_searchField->setPlaceholderText(QStringLiteral("Search the help"));
    m_searchField->setClearButtonEnabled(true);
    bar->addWidget(m_searchField);
    QAction* search = bar->addAction(QStringLiteral("Search"));
    const auto runSearch = [this] { m_presenter->Search(FromQString(m_searchField->text())); };
    connect(search, &QAction::triggered, this, runSearch);
    connect(m_searchField, &QLineEdit::returnPressed, this, runSearch);
    // A display without a window manager gives the window no close box: its own button and
    // Escape close it, and the window help was asked from gets the keys back.
    bar->addSeparator();
    m_close = AddEscapeCloseAction(*this);
    bar->addAction(m_close);

    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { FollowLink(url); });
    // A page without a title gets the general caption, so the title of the page before it does not
    // stay.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Dadarev Studio help") : title);
    });
    resize(HelpWindowWidth, HelpWindowHeight);
}

THelpBrowserWin::~THelpBrowserWin() = default;

QTextBrowser* THelpBrowserWin::Browser() const {
    return m_browser;
}

void THelpBrowserWin::ShowSource(std::string_view path, std::string_view anchor,
                                 std::string_view query) {
    QUrl url = QUrl::fromLocalFile(ToQString(path));
    if (!anchor.empty()) {
        url.setFragment(ToQString(anchor));
    }
    if (!query.empty()) {
        QUrlQuery asked;
        asked.addQueryItem(QLatin1String(SearchQueryKey), ToQString(query));
        url.setQuery(asked);
    }
    // The type is stated so that loadResource sees an HTML request whatever the file's extension
    // is.
    m_browser->setSource(url, QTextDocument::HtmlResource);
}

void THelpBrowserWin::BringToFront() {
    // When the help window is active itself, the window remembered earlier stays the one to return
    // to.
    if (QWidget* active = QApplication::activeWindow(); active != nullptr && active != this) {
        m_returnTo = active;
    }
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

void THelpBrowserWin::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    QWidget* active = QApplication::activeWindow();
    // The keys go back only if no other window of the program has become active meanwhile. The
    // pointer is guarded, so a window deleted in the meantime reads as null.
    if (m_returnTo != nullptr && m_returnTo->isVisible() && (active == nullptr || active == this)) {
        m_returnTo->activateWindow();
        QApplication::setActiveWindow(m_returnTo);
    }
}

void THelpBrowserWin::StayUsableOver(QWidget* modal) {
    if (modal == nullptr || modal == this || modal == m_modal) {
        return;
    }
    // Lets go of an earlier dialog first, so its event filter does not stay behind.
    LeaveModal();
    // Read before setParent, which hides the widget.
    const bool shown = isVisible();
    // The flags are passed again because setParent without them would turn the window into a plain
    // child drawn inside the dialog.
    setParent(modal, windowFlags());
    m_modal = modal;
    modal->installEventFilter(this);
    const QScreen* screen =
        modal->screen() != nullptr ? modal->screen() : QGuiApplication::primaryScreen();
    PlaceFrame(modal->frameGeometry(), screen->availableGeometry());
    if (shown) {
        show();
    }
}

void THelpBrowserWin::PlaceFrame(const QRect& window, const QRect& work) {
    // The frame is what the window system adds around the contents. HelpBesideDialog reckons with
    // outer sizes, so it is added to the sizes going in and taken off again for resize, while move
    // already counts from the outer corner.
    const QSize frame = frameGeometry().size() - size();
    // QRect's right() and bottom() name the last pixel inside, and TRect gets the edge after it: a
    // window at left 100 and 400 wide has right() 499 and is passed as 500.
    const TRect r =
        HelpBesideDialog({window.left(), window.top(), window.right() + 1, window.bottom() + 1},
                         HelpWindowWidth + frame.width(), HelpWindowHeight + frame.height(),
                         HelpWindowLeastWidth + frame.width(),
                         {work.left(), work.top(), work.right() + 1, work.bottom() + 1});
    move(r.left, r.top);
    resize(r.right - r.left - frame.width(), r.bottom - r.top - frame.height());
}

// The program's main window is the bar of menus and palette at the top of the screen.
static const QWidget* HelpMainWindow() {
    // Takes the first visible QMainWindow in Qt's list; hidden ones do not count, and the result
    // is null when there is none.
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && qobject_cast<const QMainWindow*>(widget) != nullptr) {
            return widget;
        }
    }
    return nullptr;
}

void THelpBrowserWin::PlaceBeside(const QWidget* asked) {
    // While a dialog holds the window, StayUsableOver has already placed it.
    if (m_modal != nullptr) {
        return;
    }
    const QWidget* main = HelpMainWindow();
    const QWidget* on = asked != nullptr ? asked : main;
    const QScreen* screen =
        on != nullptr && on->screen() != nullptr ? on->screen() : QGuiApplication::primaryScreen();
    QRect work = screen->availableGeometry();
    // A main window as tall as half the screen is the user's own choice of place; only a bar is
    // kept clear.
    if (main != nullptr && main->frameGeometry().height() * 2 < work.height()) {
        // With a work area 1080 high from 0, a bar 150 high at the top has bottom() 149, so the
        // area left starts at 150.
        work.setTop(std::max(work.top(), main->frameGeometry().bottom() + 1));
    }
    if (asked == nullptr || asked == this || asked == main) {
        const QRect now = frameGeometry();
        // std::clamp needs its upper bound not below the lower one. For a work area from 150 to
        // 1079 and a window 1000 high, 1080 - 1000 gives 80, which max raises to 150, so the
        // window's top stays visible.
        move(now.left(), std::clamp(now.top(), work.top(),
                                    std::max(work.top(), work.bottom() + 1 - now.height())));
        return;
    }
    PlaceFrame(asked->frameGeometry(), work);
}

bool THelpBrowserWin::eventFilter(QObject* watched, QEvent* event) {
    // The dialog is left on Hide, ahead of its deletion, because a parent deletes its children and
    // would take the help window along. The event still goes on to the base class.
    if (watched == m_modal && event->type() == QEvent::Hide) {
        LeaveModal();
    }
    return QWidget::eventFilter(watched, event);
}

void THelpBrowserWin::LeaveModal() {
    if (m_modal == nullptr) {
        return;
    }
    m_modal->removeEventFilter(this);
    m_modal = nullptr;
    // Visibility and place are both read before setParent, which hides the window and need not
    // keep its position.
    const bool shown = isVisible();
    const QPoint place = pos();
    setParent(nullptr, windowFlags());
    move(place);
    if (shown) {
        show();
    }
}

void THelpBrowserWin::FollowLink(const QUrl& url) {
    const QString query =
        QUrlQuery(url).queryItemValue(QLatin1String(SearchQueryKey), QUrl::FullyDecoded);
    // An address that is not a local file is passed with an empty path, so the presenter can tell
    // the two apart.
    m_presenter->FollowLink(FromQString(url.scheme()), FromQString(url.toString()),
                            url.isLocalFile() ? FromQString(url.toLocalFile()) : std::string(),
                            FromQString(url.fragment(QUrl::FullyDecoded)), FromQString(query));
}

TProgramHelpViewer::TProgramHelpViewer(std::function<void(const std::string&)> openWebPage)
    : m_openWebPage(std::move(openWebPage)) {}

TProgramHelpViewer::~TProgramHelpViewer() {
    // The guarded pointer is null if the window is already gone, and deleting null does nothing.
    delete m_window.data();
}

bool TProgramHelpViewer::ShowPage(std::string_view path, std::string_view anchor) {
    // Also makes a new window if the former one was destroyed. The callback is copied, not moved,
    // so it is still there for that next window.
    if (!m_window) {
        m_window = new THelpBrowserWin(ResolveUnderRoot(InstallRoot(), "DOCs\\"), m_openWebPage);
    }
    QWidget* const modal = QApplication::activeModalWidget();
    if (modal != nullptr) {
        // The window joins the dialog before the page is shown, since until then the dialog would
        // block it.
        m_window->StayUsableOver(modal);
        return m_window->Presenter().ShowPage(path, anchor);
    }
    // Taken before the page brings the help window to the front; placed once shown, when the
    // window system has given the window its frame.
    const QWidget* const asked = QApplication::activeWindow();
    if (!m_window->Presenter().ShowPage(path, anchor)) {
        return false;
    }
    m_window->PlaceBeside(asked);
    return true;
}

} // namespace ds
