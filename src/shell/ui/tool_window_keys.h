#pragma once
// The keys of the main window's tool windows: a key that the active tool window's own menus or
// actions hold is that window's, also where the main window holds it too. Qt keeps the main
// window's window shortcuts live while one of its tool windows is active, and of two live actions
// on one key it runs neither. The program host owns it for the main window's life.

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAction;
class QKeySequence;

namespace ds {

class TToolWindowKeys final : public QObject {
public:
    explicit TToolWindowKeys(QWidget& mainWindow);
    ~TToolWindowKeys() override;
    TToolWindowKeys(const TToolWindowKeys&) = delete;
    TToolWindowKeys& operator=(const TToolWindowKeys&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The window's own action on the key that Qt would count as live while the window is active
    // (shown in it, visible, the focus where its context asks for it), enabled or not; nullptr
    // without one.
    [[nodiscard]] static QAction* OwnAction(const QWidget& window, const QKeySequence& key);

private:
    QPointer<QWidget> m_mainWindow;
    // The key just run as a window's shortcut, whose key press follows.
    std::optional<QKeyCombination> m_taken;
};

} // namespace ds
