#pragma once
// The Errors window: the one permanent tool window listing every problem of every open project
// in groups, with the counters in its caption. It shows TErrorWinPresenter's list and forwards
// clicks, double clicks and its menu to the presenter. Created once at start-up by the program.

#include "projectui/error_win_presenter.h"
#include "shell/ui/listed_widget.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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
    // Rows made since the window was: a new entry makes one row and redraws no other group.
    [[nodiscard]] long RowsMade() const { return m_rowsMade; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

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
    // The group's row and entry rows brought to the list's state.
    struct TShownGroup;
    void ShowGroup(const TErrorGroup& group, TShownGroup& shown);

    // What each group's rows show, by group.
    struct TShownGroup {
        QTreeWidgetItem* item = nullptr;
        std::uint64_t revision = 0;
        std::vector<std::pair<std::string, int>> entries; // text and icon of each entry row
    };
    std::unordered_map<const TErrorGroup*, TShownGroup> m_shown;
    long m_rowsMade = 0;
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
