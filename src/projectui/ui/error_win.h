#pragma once
// The Errors window: the one permanent tool window listing every problem of every open project
// in groups, with the counters in its caption. It shows TErrorWinPresenter's list and forwards
// clicks, double clicks and its menu to the presenter. Created once at start-up by the program.

#include "projectui/error_win_presenter.h"
#include "shell/ui/listed_widget.h"

#include <QWidget>

#include <memory>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace ds {

class TErrorWin final : public QWidget, private IErrorWinView {
    Q_OBJECT

public:
    TErrorWin(TErrorList& list, IErrorWinSurroundings& around, QWidget* parent = nullptr);
    ~TErrorWin() override;
    TErrorWin(const TErrorWin&) = delete;
    TErrorWin& operator=(const TErrorWin&) = delete;

    [[nodiscard]] TErrorWinPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QTreeWidget* Tree() const { return m_tree; }
    [[nodiscard]] QMenu* Menu() const { return m_menu; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // IErrorWinView
    void SetCaption(std::string_view caption) override;
    void ShowEntries() override;
    void PostCountersUpdate() override;
    void FocusFirstGroup() override;
    void ExpandAllGroups() override;
    void ShowWindow() override;
    void BringToFront() override;

    // The group and entry indexes of an item (entry -1 for a group).
    [[nodiscard]] std::pair<int, int> Position(const QTreeWidgetItem* item) const;
    void BuildMenu();

    QTreeWidget* m_tree;
    QMenu* m_menu = nullptr;
    TListedWidget m_listed;
    TErrorWinPresenter m_presenter;
};

class TShellServices;

// The program's Errors window over the one error list that every project's record shares, with
// the services' hooks of the Errors window pointed at it (the program clears them before the
// window goes); null when the list does not exist yet.
[[nodiscard]] std::unique_ptr<QWidget> MakeProgramErrorWindow(TShellServices& services);

} // namespace ds
