#pragma once
// The main window's keys in the program's other windows: a key that the active window's own menus,
// actions or key handling hold is that window's, also where the main window holds it too; every
// other key of the main menu runs the main menu's command, from every non-modal window (the
// editor, the inspector, the CPU views, the debug windows), with the focus left where it is. Qt
// keeps the main window's shortcuts live only in a tool window the main window owns, and of two
// live actions on one key it runs neither. Before any key is matched, wherever it is pressed, the
// main window's commands on it are brought up to date, since a disabled action lets its key pass
// unseen. The program host owns it for the main window's life.

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QKeyEvent;
class QKeySequence;

namespace ds {

class TToolWindowKeys final : public QObject {
public:
    // bringUpToDate: the main window's items on the key take the states of this moment (none:
    // the states stand as they are).
    explicit TToolWindowKeys(QWidget& mainWindow,
                             std::function<void(QKeyCombination)> bringUpToDate = {});
    ~TToolWindowKeys() override;
    TToolWindowKeys(const TToolWindowKeys&) = delete;
    TToolWindowKeys& operator=(const TToolWindowKeys&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The window's own action on the key that Qt would count as live while the window is active
    // (shown in it, visible, the focus where its context asks for it), enabled or not; nullptr
    // without one.
    [[nodiscard]] static QAction* OwnAction(const QWidget& window, const QKeySequence& key);

private:
    // Whether a key pressed in the window may run the main window's command: a window of its own
    // other than the main window, a tool window or a plain one, while no modal window is open.
    [[nodiscard]] bool SharesMainKeys(const QWidget& window) const;
    // The key taken as the action's shortcut; a disabled action runs nothing.
    void Run(QKeyEvent& key, QAction& action);

    QPointer<QWidget> m_mainWindow;
    std::function<void(QKeyCombination)> m_bringUpToDate;
    // The key's states are up to date: its override is asked of each widget up to its window,
    // and the states are read once for the key, until its press, release or shortcut comes.
    bool m_upToDate = false;
    // The key just run as a window's shortcut, whose key press follows.
    std::optional<QKeyCombination> m_taken;
};

} // namespace ds
