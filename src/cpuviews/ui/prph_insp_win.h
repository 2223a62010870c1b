#pragma once
// The "Peripheral Inspector" tool window in its "Peripheral Initialization" mode: the peripheral
// selector, the View menu of the register list and the inspector control that shows the
// registers with the values the drivers will write. Its presenter decides; the bean inspector
// docks beside it through IPrphInspWindow.

#include "cpuviews/prph_insp_presenter.h"
#include "projectui/i_prph_insp_window.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDialog;
class QToolButton;

namespace ds {

class TInspectorBox;
class TProject;
class TPrphUsageWidget;

class TPrphInspWin final : public QWidget, public IPrphInspView, public IPrphInspWindow {
    Q_OBJECT

public:
    explicit TPrphInspWin(std::function<TProject*()> project, QWidget* parent = nullptr);
    ~TPrphInspWin() override;

    [[nodiscard]] TPrphInspPresenter& Presenter() { return *m_presenter; }
    [[nodiscard]] TInspectorBox& Box() { return *m_box; }
    [[nodiscard]] QComboBox& Selector() { return *m_selector; }
    [[nodiscard]] QAction& SortByAddressAction() { return *m_sortByAddress; }
    [[nodiscard]] QAction& GroupRegistersAction() { return *m_groupRegisters; }
    [[nodiscard]] QAction& ShowUnusedBitsAction() { return *m_showUnusedBits; }
    [[nodiscard]] QAction& ExpandAllAction() { return *m_expandAll; }
    // The "Peripheral Usage" page.
    [[nodiscard]] TPrphUsageWidget& Usage() { return *m_usage; }

    // The "Control Registers" window of registers of the list (shown by the caller).
    [[nodiscard]] std::unique_ptr<QDialog>
    MakeControlRegisters(const std::vector<TRegsGrupBitsItem*>& rows);

    // The project changed or its beans were checked: a shown window follows.
    void RefreshFromProject();

    // IPrphInspView.
    void ShowSelector(const std::vector<std::string>& names, int selected) override;
    void ShowList(TInspList* list) override;
    void SetCaption(std::string_view caption) override;
    void ShowMode(int mode) override;

    // IPrphInspWindow.
    [[nodiscard]] bool Exists() const override { return true; }
    [[nodiscard]] bool IsVisible() const override { return isVisible(); }
    [[nodiscard]] bool Positioning() const override { return m_positioning; }
    [[nodiscard]] TWinRect Bounds() const override;
    void SetBounds(const TWinRect& bounds) override;
    void BringToFront() override;
    void Close() override { hide(); }
    void ShowPeripheralInit(int mode) override;
    void ShowBeanPeripherals(TComp& bean, int mode) override;
    void ShowPeripheralUsage(std::string_view device) override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows a failure of a rebuild as the caller's handler would.
    void Guarded(const std::function<void()>& action);
    void ExpandAll(bool expand);

    std::unique_ptr<TPrphInspPresenter> m_presenter;
    QComboBox* m_selector;
    QToolButton* m_viewButton;
    TInspectorBox* m_box;
    TPrphUsageWidget* m_usage;
    QAction* m_sortByAddress;
    QAction* m_groupRegisters;
    QAction* m_showUnusedBits;
    QAction* m_expandAll;
    QAction* m_collapseAll;
    bool m_filling = false;
    bool m_refreshing = false;
    bool m_positioning = false;
};

} // namespace ds
