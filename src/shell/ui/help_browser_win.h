#pragma once
// The program's own help window: the pages of the help book in a text browser with Back,
// Forward, Contents, the book's search and Close, for a desktop without a web browser to hand
// them to. TProgramHelpViewer makes the window on the first page it shows and owns it.

#include "shell/help_browser_presenter.h"
#include "shell/i_help_viewer.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QLineEdit;
class QTextBrowser;
class QUrl;

namespace ds {

class THelpTextBrowser;

class THelpBrowserWin final : public QWidget, public IHelpBrowserView {
public:
    // bookFolder: the help book's native folder; openWebPage opens a web address in the desktop's
    // browser.
    THelpBrowserWin(const std::string& bookFolder,
                    std::function<void(const std::string&)> openWebPage);
    ~THelpBrowserWin() override;
    THelpBrowserWin(const THelpBrowserWin&) = delete;
    THelpBrowserWin& operator=(const THelpBrowserWin&) = delete;

    [[nodiscard]] THelpBrowserPresenter& Presenter() { return *m_presenter; }
    [[nodiscard]] QTextBrowser* Browser() const;
    [[nodiscard]] QAction* BackAction() const { return m_back; }
    [[nodiscard]] QAction* ForwardAction() const { return m_forward; }
    [[nodiscard]] QAction* ContentsAction() const { return m_contents; }
    // Closes the window; Escape too.
    [[nodiscard]] QAction* CloseAction() const { return m_close; }
    [[nodiscard]] QLineEdit* SearchField() const { return m_searchField; }

    void ShowSource(std::string_view path, std::string_view anchor,
                    std::string_view query) override;
    void BringToFront() override;
    // Help asked for while a modal dialog is open: the dialog blocks every window that is not
    // its own, so the window becomes the dialog's, beside it, until the dialog hides. Nothing
    // without a dialog or where the window is its already.
    void StayUsableOver(QWidget* modal);
    // Help asked for from a window without a modal dialog open: beside that window, below the
    // main window's bar, so neither the window nor the menus are hidden. The main window itself
    // (or none) leaves the window where it is, only moved below the bar.
    void PlaceBeside(const QWidget* asked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FollowLink(const QUrl& url);
    // The window the program's own again, where it is, shown as it was.
    void LeaveModal();
    // The frame beside the window in the work area.
    void PlaceFrame(const QRect& window, const QRect& work);

    std::unique_ptr<THelpBrowserPresenter> m_presenter;
    THelpTextBrowser* m_browser = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    QAction* m_contents = nullptr;
    QAction* m_close = nullptr;
    QLineEdit* m_searchField = nullptr;
    QPointer<QWidget> m_modal;
    // The window that was active when help was asked for: it gets the keys back as the help
    // window closes, which no window manager may do.
    QPointer<QWidget> m_returnTo;
};

class TProgramHelpViewer final : public IHelpViewer {
public:
    explicit TProgramHelpViewer(std::function<void(const std::string&)> openWebPage);
    ~TProgramHelpViewer() override;
    TProgramHelpViewer(const TProgramHelpViewer&) = delete;
    TProgramHelpViewer& operator=(const TProgramHelpViewer&) = delete;

    bool ShowPage(std::string_view path, std::string_view anchor) override;

private:
    std::function<void(const std::string&)> m_openWebPage;
    // Owned here; a modal dialog holds it as its child only while it is shown and gives it back
    // when it hides, so the guard only tells whether the window still lives.
    QPointer<THelpBrowserWin> m_window;
};

} // namespace ds
