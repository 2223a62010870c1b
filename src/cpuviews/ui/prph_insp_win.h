#pragma once
// The "Peripheral Inspector" tool window. In its "Peripheral Usage" mode it shows the usage
// view's tabs; in its "Peripheral Initialization" mode the peripheral selector, the view tabs
// (Registers, Schematic, Both), the View and Help menus, the inspector control that shows the
// registers with the values the drivers will write, and the schematic picture whose register
// boxes open "Control Registers". Its presenters decide; the bean inspector docks beside it
// through IPrphInspWindow; the Edit menu acts on its control while it is active; its section
// "PrphInspector" keeps it in the desktop.

#include "cpuviews/prph_insp_presenter.h"
#include "cpuviews/prph_insp_section.h"
#include "cpuviews/prph_schematic_presenter.h"
#include "foundation/user_colors.h"
#include "items/window_names.h"
#include "projectui/i_prph_insp_window.h"
#include "shell/main_panel_presenter.h"
#include "shell/ui/listed_widget.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QComboBox;
class QDialog;
class QSplitter;
class QTabBar;
class QToolButton;

namespace ds {

class TInspectorBox;
class TPlacedWidget;
class TPrphSchemePanel;
class TProject;
class TPrphUsageWidget;
class TRegisterBox;

class TPrphInspWin final : public QWidget,
                           public IPrphInspView,
                           public IPrphInspWindow,
                           private IEditCommandTarget,
                           private IPrphInspDesktop,
                           private IUserColorListener {
    Q_OBJECT

public:
    explicit TPrphInspWin(std::function<TProject*()> project, QWidget* parent = nullptr);
    ~TPrphInspWin() override;

    [[nodiscard]] TPrphInspPresenter& Presenter() { return *m_presenter; }
    [[nodiscard]] TPrphSchematicPresenter& Schematic() { return m_schematic; }
    [[nodiscard]] TInspectorBox& Box() { return *m_box; }
    [[nodiscard]] QComboBox& Selector() { return *m_selector; }
    [[nodiscard]] QTabBar& ViewTabs() { return *m_viewTabs; }
    [[nodiscard]] TPrphSchemePanel& SchemePanel() { return *m_scheme; }
    [[nodiscard]] QAction& SortByAddressAction() { return *m_sortByAddress; }
    [[nodiscard]] QAction& GroupRegistersAction() { return *m_groupRegisters; }
    [[nodiscard]] QAction& ShowUnusedBitsAction() { return *m_showUnusedBits; }
    [[nodiscard]] QAction& ExpandAllAction() { return *m_expandAll; }
    // The "Peripheral Usage" page.
    [[nodiscard]] TPrphUsageWidget& Usage() { return *m_usage; }
    [[nodiscard]] QAction& HelpAction() { return *m_help; }

    // The "Control Registers" window of registers of the list (shown by the caller).
    [[nodiscard]] std::unique_ptr<QDialog>
    MakeControlRegisters(const std::vector<TRegsGrupBitsItem*>& rows);

    // The project changed: a shown window follows it, a hidden one forgets a CPU that is no
    // longer the project's.
    void RefreshFromProject();
    // The project's beans were checked: a shown window computes the values they write (or
    // refreshes its usage list).
    void RefreshAfterCheck();

    // The main window's Edit menu acts on the control while this window is active.
    void SetEditMenuOwner(TMainPanelPresenter* owner) { m_editMenuOwner = owner; }
    // The window's section "PrphInspector" of the desktop file, made on first use; its owner
    // registers it (or a section that forwards to it).
    [[nodiscard]] IDesktopSection& DesktopSection();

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
    void ShowPeripheralInit(std::string_view name, int follow) override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows a failure of a rebuild as the caller's handler would.
    void Guarded(const std::function<void()>& action);
    void ExpandAll(bool expand);
    // The Symbols of the open rows, and opening the rows of such Symbols after a rebuild.
    [[nodiscard]] std::vector<std::string> ExpandedSymbols() const;
    void ExpandSymbols(const std::vector<std::string>& symbols);
    void ApplyMinimumWidth();
    // The column borders at thirds of the list; they follow the window's size until the user
    // moves one.
    void SetColumnThirds();
    // The bean inspector docked at the left edge follows every move and resize.
    void DockBeanInspector();

    // --- the schematic ---
    void BuildSchematicParts();
    // Reloads the tabs, the picture and the boxes for the shown peripheral and list.
    void ReloadSchematic();
    // Replaces the tabs when their captions differ and applies the selected one.
    void UpdateTabs();
    void ApplyView(TSchematicView view);
    void ShowSchematicParts();
    void RegisterBoxClicked(TRegisterBox& box);

    // --- IEditCommandTarget: the inspector control ---
    [[nodiscard]] std::optional<TEditCommandState> EditCommandState() override;
    void RunEditCommand(TEditCommand command) override;

    // --- IPrphInspDesktop ---
    [[nodiscard]] int Mode() const override { return m_presenter->Mode(); }
    [[nodiscard]] std::string PeripheralName() const override {
        return m_presenter->PeripheralName();
    }
    [[nodiscard]] bool SortByAddress() const override;
    [[nodiscard]] bool GroupRegisters() const override;
    void SetListOptions(bool sortByAddress, bool groupRegisters) override;
    [[nodiscard]] std::optional<TRect> KeptBounds() const override;
    void ResetView() override;
    // ShowPeripheralUsage and ShowPeripheralInit (public) serve IPrphInspWindow and the desktop
    // alike.

    // IUserColorListener: the rows are built again in the new colours, the boxes repainted.
    void UserColorsChanged() override;

    std::unique_ptr<TPrphInspPresenter> m_presenter;
    TPrphSchematicPresenter m_schematic;
    QComboBox* m_selector;
    QToolButton* m_viewButton;
    TInspectorBox* m_box;
    TPrphUsageWidget* m_usage;
    QAction* m_sortByAddress;
    QAction* m_groupRegisters;
    QAction* m_showUnusedBits;
    QAction* m_expandAll;
    QAction* m_collapseAll;
    QTabBar* m_viewTabs = nullptr;
    QSplitter* m_splitter = nullptr;
    TPrphSchemePanel* m_scheme = nullptr;
    QToolButton* m_helpButton = nullptr;
    QAction* m_help = nullptr;
    TMainPanelPresenter* m_editMenuOwner = nullptr;
    std::unique_ptr<TPlacedWidget> m_placed;
    std::unique_ptr<TPrphInspDesktopSection> m_section;
    bool m_filling = false;
    bool m_refreshing = false;
    bool m_positioning = false;
    bool m_settingTabs = false;
    // The column borders the window set itself last, and whether the user moved one since.
    std::pair<int, int> m_autoColumns{-1, -1};
    bool m_userColumns = false;
    std::unique_ptr<TUserColorListenerScope> m_colorListener;
    // Listed under "Peripheral Initialization/Usage" while shown.
    TListedWidget m_listed{*this, std::string(PeripheralInspectorWindowName)};
};

} // namespace ds
