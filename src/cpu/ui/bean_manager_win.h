#pragma once
// The "Installed Beans Overview" window: the table of installed beans and CPUs with the View
// and Help menus, the thin screen of a TBeanManagerPresenter.

#include "cpu/bean_manager.h"

#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QTableWidget;
class QToolButton;

namespace ds {

class IUpdateRunShell;
struct TKS_Sts;

class TBeanManagerWin final : public QWidget, public IBeanManagerView {
    Q_OBJECT

public:
    explicit TBeanManagerWin(TBeanListing listing, QWidget* parent = nullptr);
    ~TBeanManagerWin() override;
    TBeanManagerWin(const TBeanManagerWin&) = delete;
    TBeanManagerWin& operator=(const TBeanManagerWin&) = delete;

    [[nodiscard]] TBeanManagerPresenter& Presenter() { return *m_presenter; }
    [[nodiscard]] QTableWidget* Table() const { return m_table; }
    [[nodiscard]] QMenu* ViewMenu() const { return m_viewMenu; }
    [[nodiscard]] QMenu* HelpMenu() const { return m_helpMenu; }
    // The help of a bean (its name) or of the window (empty); the host sets it.
    std::function<void(const std::string& bean)> onHelp;
    // Shows the written page, named below the data roots without ".html" (as the program's help
    // pages open their documents, with their messages when it cannot be shown); the host sets it.
    std::function<void(const std::string& page)> openPage;

    void ShowGrid(const TBeanGrid& grid) override;

protected:
    // Keeps the place and the View choices for the next opening (BeanManagerSettings).
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildViewMenu();
    void RebuildDriverItems();
    void ChoicesFromMenu();
    void ExportHtml();

    std::unique_ptr<TBeanManagerPresenter> m_presenter;
    QTableWidget* m_table;
    QToolButton* m_viewBtn;
    QToolButton* m_helpBtn;
    QMenu* m_viewMenu;
    QMenu* m_helpMenu;
    QMenu* m_driversMenu = nullptr;
    bool m_updating = false;
};

// How the main window opens the overview.
struct TBeanManagerOpening {
    // The CPU beans are made (Left Alt and Right Shift held): "CPU DB version: " rows.
    bool computeMode = false;
    // The current project's record: the catalogue is scanned for it, the CPU beans are its.
    TKS_Sts* status = nullptr;
    // The busy state ("Beans Overview") and the progress window; none: neither.
    IUpdateRunShell* shell = nullptr;
    // The wait window's Cancel button: shown while gathering (on), asked between entries.
    std::function<void(bool on)> showCancel;
    std::function<bool()> cancelled;
};

// Opens the overview, or brings the open one to the front. nullptr when the user cancelled the
// gathering; an error of the gathering reaches the caller after the busy state, the progress
// window and the Cancel button were put back.
TBeanManagerWin* ShowBeanManager(QWidget* parent, const TBeanManagerOpening& opening = {});

} // namespace ds
