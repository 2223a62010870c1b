#pragma once
// The CPU Registers window: the run's registers in the register control, editable while the
// target is halted, with up to eight one-bit flags as check boxes in a panel below. An edited
// value or a clicked flag goes back to the target; a refused write beeps and shows the target's
// values again. It lists itself in the window list while shown and tells its owner its bounds
// when it closes.

#include "debugger/registers_presenter.h"

#include "debugger/ui/debug_tool_win.h"

#include <QWidget>

#include <array>

class QAction;
class QCheckBox;
class QFrame;
class QMenuBar;
class QScrollArea;

namespace ds {

class TRegistersControlWidget;

class TRegistersWin final : public TDebugToolWin {
    Q_OBJECT

public:
    static constexpr int FlagsPanelHeight = 34;
    // The least height, where the screen is too short for the register list: the list scrolls.
    static constexpr int LeastHeight = 200;

    // The access stays the caller's and outlives the window.
    TRegistersWin(IRegisterAccess& access, QWidget* parent);

    [[nodiscard]] TRegistersPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] TRegistersControlWidget& ControlWidget() const { return *m_control; }
    [[nodiscard]] QFrame* FlagsPanel() const { return m_flagsPanel; }
    [[nodiscard]] QCheckBox* FlagBox(std::size_t flag) const { return m_boxes.at(flag); }
    [[nodiscard]] QMenuBar* MenuBar() const { return m_menuBar; }
    [[nodiscard]] QScrollArea* ListScroll() const { return m_scroll; }

    // Reads the registers: the structure the first time (and after an error), else the values.
    void RefreshRegisters();
    // Editable and re-read while the target is halted; an edit in progress ends otherwise.
    void UpdateEnabled();

    QAction* updateAction = nullptr;
    QAction* helpAction = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControl();
    void ValuesToControl();
    void AdjustHeight();
    void LayoutFlags();
    void UpdateFlags();
    void RegistersChanged();
    void FlagClicked(std::size_t flag, bool checked);

    IRegisterAccess& m_access;
    TRegistersPresenter m_presenter;
    QMenuBar* m_menuBar;
    QScrollArea* m_scroll;
    TRegistersControlWidget* m_control;
    QFrame* m_flagsPanel;
    std::array<QCheckBox*, TRegistersPresenter::MaxFlags> m_boxes{};
    std::array<int, TRegistersPresenter::MaxFlags> m_boxWidths{};
    bool m_updating = false;
};

} // namespace ds
