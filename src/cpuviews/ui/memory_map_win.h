#pragma once
// The "Memory Map" tool window: one memory map bar for the whole address space, or two beside
// a splitter for a CPU of two spaces, with the local menu "Edit Usage", "Display Mode" and
// "Summary". Its presenter reads the CPU bean.

#include "cpuviews/memory_map_presenter.h"
#include "foundation/user_colors.h"
#include "items/window_names.h"
#include "shell/ui/listed_widget.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSplitter;

namespace ds {

class TMemMapView;

class TMemoryMapWin final : public QWidget, public IMemoryMapView, public IUserColorListener {
    Q_OBJECT
public:
    TMemoryMapWin(TMemoryMapSettings& settings, std::function<TCpu*()> cpu);
    ~TMemoryMapWin() override;

    [[nodiscard]] TMemoryMapPresenter& Presenter() { return *m_presenter; }
    [[nodiscard]] TMemMapView& FirstView() const { return *m_first; }
    [[nodiscard]] TMemMapView& SecondView() const { return *m_second; }
    [[nodiscard]] QMenu& LocalMenu() const { return *m_menu; }
    // Rebuilds the bars; a failure is shown to the user, never thrown.
    void UpdateView();
    // The local menu's state for a point of the first bar (the second's point mapped from it).
    void PrepareMenu(QPoint inFirst);
    QAction* editUsageAction = nullptr;
    QAction* fullAction = nullptr;
    QAction* onlyMemoriesAction = nullptr;
    QAction* summaryAction = nullptr;
    QAction* helpAction = nullptr;

    // Told when the window was closed (the owner frees it).
    std::function<void()> onClosed;

    void SetCaption(const std::string& caption) override;
    void SetTwoSpaces(bool two) override;
    void Repaint() override;
    void WarningBeep() override;
    void ShowInformation(const std::string& text) override;
    void UserColorsChanged() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Runs a command; what it throws reaches the user in a message box.
    void Guarded(const std::function<void()>& command);

    TMemoryMapSettings& m_settings;
    std::unique_ptr<TMemoryMapPresenter> m_presenter;
    QSplitter* m_splitter = nullptr;
    TMemMapView* m_first = nullptr;
    TMemMapView* m_second = nullptr;
    QMenu* m_menu = nullptr;
    std::unique_ptr<TUserColorListenerScope> m_colorScope;
    TListedWidget m_listed{*this, std::string(MemoryMapWindowName)};
};

} // namespace ds
