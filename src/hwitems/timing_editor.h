#pragma once
// The bean timing dialog without its window: it loads a timing requirement into the controls,
// keeps the value rows of the runtime setting, shows the results per speed mode and writes the
// requirement back on OK (Cancel gives the initial value back). The window implements
// ITimingEditorView and forwards the user's actions.

#include "hwitems/i_timing_editor.h"
#include "hwitems/timing_value_rows.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace ds {

class TCpu;

enum class TTimingControl : std::uint8_t {
    ValueGrp,
    ReqValueLbl,
    ReqValue,
    SelUnit,
    PrecValueLbl,
    PrecValue,
    PrecUnit,
    PrecInProcent,
    RunTimeSetting,
    RunTimeSettingLabel,
    BasicRunTimeSettingInfo,
    ValueList,
    AddToListBtn,
    DelFromListBtn,
    SpeedModeHeads,
    SetValueH,
    SetValueL,
    SetValueS,
    SetPrescH,
    SetPrescL,
    SetPrescS,
    AdjErrH,
    AdjErrL,
    AdjErrS,
    Intersect,
    ErrorMessage,
    Overclocked,
};

class ITimingEditorView {
public:
    virtual ~ITimingEditorView();
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetText(TTimingControl control, const std::string& text) = 0;
    virtual void SetHint(TTimingControl control, const std::string& hint) = 0;
    virtual void SetVisible(TTimingControl control, bool visible) = 0;
    virtual void SetEnabled(TTimingControl control, bool enabled) = 0;
    virtual void SetChecked(TTimingControl control, bool checked) = 0;
    virtual void SetUnits(const std::vector<std::string>& units, int selected) = 0;
    virtual void SetRuntimeItems(const std::vector<std::string>& items, int selected) = 0;
    virtual void SetRows(const std::vector<std::string>& rows, int selected) = 0;
    // Yes/No question; true for Yes.
    virtual bool Ask(const std::string& question) = 0;
    virtual void ShowError(const std::string& message) = 0;
};

// The result of one speed mode as the solver reports it; an error stops the other modes.
struct TTimingModeResult {
    std::string Value;
    std::string Prescaler;
    std::string Error;
};

class TTimingEditorPresenter {
public:
    // Solves the requirement of the dialog (initial value text given) in the CPU's current mode.
    using TSolver = std::function<TTimingModeResult(int mode, const TTotalTiming& timing)>;

    TTimingEditorPresenter(ITimingEditorView& view, const TTimingEditorArgs& args, TCpu* cpu,
                           bool expertView);

    void SetSolver(TSolver solver) { m_solver = std::move(solver); }

    void Open();
    void RuntimeSettingChanged(int index);
    void RowSelected(int row);
    void ReqValueChanged(const std::string& text);
    void PrecValueChanged(const std::string& text);
    void UnitClicked(int index);
    void AddClicked();
    void DeleteClicked();
    void RowDragged(int from, int to);
    // OK: false keeps the dialog open (a duplicate the user did not confirm).
    [[nodiscard]] bool Ok();
    void Cancel();

    [[nodiscard]] const TTimingValueRows& Rows() const { return m_rows; }
    [[nodiscard]] const std::vector<std::string>& RuntimeItems() const { return m_runtimeItems; }

private:
    void UpdateLabels();
    void SelectUnit(const std::string& unit);
    void StoreRows();
    void ShowRows();
    void Refresh();
    [[nodiscard]] std::uint8_t SettingOfIndex() const;
    [[nodiscard]] TTotalTiming ApplyToTiming(bool editFields) const;

    ITimingEditorView& m_view;
    TTimingEditorArgs m_args;
    TCpu* m_cpu;
    bool m_expert;
    TSolver m_solver;
    std::string m_oldInitValue;
    std::string m_initValue;
    std::string m_lowLimit;
    std::string m_highLimit;
    TLines m_list;
    std::string m_reqValue;
    std::string m_precValue;
    bool m_precInPercent = false;
    std::vector<std::string> m_units;
    int m_unit = 0;
    std::vector<std::string> m_runtimeItems;
    int m_runtime = 0;
    TTimingValueRows m_rows;
    bool m_loading = true;
};

// The dialog as the timing item opens it, over a view the caller makes; registered by the
// windows at start-up.
[[nodiscard]] std::vector<std::string> TimingRuntimeItems(TTimingType type, bool intervalSupported);

} // namespace ds
