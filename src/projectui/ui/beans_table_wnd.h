#pragma once
// The "Table of Beans Settings" window over TBeansTablePresenter: a read-only report of the
// cells of a TABLE description, sortable by column, whose cells open their item in the bean
// inspector. Answers the model as the bean settings table for the program's run.

#include "projectui/beans_table_presenter.h"
#include "shell/ui/listed_widget.h"

#include "project/i_project_windows.h"
#include "shell/desktop_file.h"

#include <QWidget>

class QAction;
class QTreeWidget;

namespace ds {

class TBeansTableWnd final : public QWidget, public IBeansTableWindow, private IBeansTableView {
    Q_OBJECT

public:
    explicit TBeansTableWnd(QWidget* parent = nullptr);
    ~TBeansTableWnd() override;
    TBeansTableWnd(const TBeansTableWnd&) = delete;
    TBeansTableWnd& operator=(const TBeansTableWnd&) = delete;

    [[nodiscard]] TBeansTablePresenter& Presenter() { return m_presenter; }
    // The table's list, built when first shown or asked for: few runs show the table.
    [[nodiscard]] QTreeWidget* List();
    [[nodiscard]] bool ListBuilt() const { return m_list != nullptr; }
    void setVisible(bool visible) override;

    // IBeansTableWindow
    void ShowTable(const TLines& description, std::int32_t beanId, TProject* project) override;
    void BuildTable() override;
    void InvalidateTable() override { m_presenter.InvalidateTable(); }
    void CloseTable() override { m_presenter.CloseTable(); }

    // The desktop's "Rect" of the window: where it is while shown, else where it was last.
    void SaveDesktop(TLines& lines);
    void LoadDesktop(TLinesView lines, int& cursor);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowTable() override;
    void ShowOrder() override;
    void CloseWindow() override { hide(); }

    TBeansTablePresenter m_presenter;
    QTreeWidget* m_list = nullptr;
    QAction* m_help = nullptr;
    // The width the last build's columns ask for.
    int m_tableWidth = 0;
    TListedWidget m_listed;
};

// The section "TableInsp" of the desktop file, user layouts included.
class TBeansTableDesktopSection final : public IDesktopSection {
public:
    explicit TBeansTableDesktopSection(TBeansTableWnd& window) : m_window(window) {}
    [[nodiscard]] std::string_view SectionName() const override { return "TableInsp"; }
    void SaveDesktop(TLines& lines, bool) const override { m_window.SaveDesktop(lines); }
    void LoadDesktop(TLinesView lines, int& cursor, bool) override {
        m_window.LoadDesktop(lines, cursor);
    }

private:
    TBeansTableWnd& m_window;
};

} // namespace ds
