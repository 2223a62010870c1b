#pragma once
// The Peripheral Inspector's "Peripheral Usage" page: the tabs "I/O", "Interrupts", "Timers"
// and "Channels" over an inspector control with the rows of the selected tab. Its presenter
// builds the rows from the current project; a click in a row's third column selects the bean
// named there in the project tree.

#include "cpuviews/prph_usage_presenter.h"
#include "cpuviews/prph_usage_source.h"

#include <QWidget>

#include <functional>
#include <memory>

class QTabBar;

namespace ds {

class TInspectorBox;
class TProject;

class TPrphUsageWidget final : public QWidget, public IPrphUsageView {
    Q_OBJECT

public:
    explicit TPrphUsageWidget(std::function<TProject*()> project, QWidget* parent = nullptr);
    ~TPrphUsageWidget() override;

    [[nodiscard]] TPrphUsagePresenter& Presenter() { return *m_presenter; }
    [[nodiscard]] TInspectorBox& Box() { return *m_box; }
    [[nodiscard]] QTabBar& Tabs() { return *m_tabs; }

    // IPrphUsageView.
    void SelectTab(int tab) override;
    void ShowList(TInspList* list) override;
    void SelectItem(TInspItem* item) override;
    [[nodiscard]] TInspItem* SelectedItem() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TProjectUsageSource m_source;
    QTabBar* m_tabs;
    TInspectorBox* m_box;
    std::unique_ptr<TPrphUsagePresenter> m_presenter;
    bool m_selecting = false;
};

} // namespace ds
