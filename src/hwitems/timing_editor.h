#pragma once
// The bean timing dialog without its window: it loads a timing requirement into the controls,
// keeps the value rows of the runtime setting, shows the results per speed mode and writes the
// requirement back on OK (Cancel gives the initial value back). The window implements
// ITimingEditorView and forwards the user's actions.

#include "hwitems/i_timing_editor.h"
#include "hwitems/timing_display.h"
#include "hwitems/timing_value_rows.h"

#include "devices/timing_request.h"
#include "devices/timing_value.h"
#include "items/item_level.h"

#include <array>
#include <functional>
#include <optional>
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
    UnitWithValue,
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
    // The counter's overflow count (its software extension) per speed mode; the form keeps these
    // with their label hidden.
    OverClockValuesLabel,
    SetOverH,
    SetOverL,
    SetOverS,
    AdjErrH,
    AdjErrL,
    AdjErrS,
    Intersect,
    ErrorMessage,
    Overclocked,
    // The form's hidden notice that no runtime setting can be chosen.
    NoPossible,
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
    // The possible settings: the "Closest values" line (in the warning colour when warning) and
    // the sections after it; "~" switches bold and "&" underline in both.
    virtual void ShowPossibleSettings(const std::string& closest, bool warning,
                                      const std::string& body) = 0;
    // The drop-down of values at (x, y) of the requested value's edit (fromRequested) or of the
    // possible settings; the chosen index, -1 for none.
    virtual int ChooseValue(bool fromRequested, int x, int y,
                            const std::vector<std::string>& entries, int selected) = 0;
    // Yes/No question; true for Yes.
    virtual bool Ask(const std::string& question) = 0;
    virtual void ShowError(const std::string& message) = 0;
};

// The solution of one speed mode: the first achieved value in ticks, its prescaler and its
// overflow count (the overclocking multiplier), or the error that stops the other modes.
struct TTimingModeResult {
    // Which model call failed without an error of the item; the runtime values name it.
    enum class TInternal : std::uint8_t { None, SetTiming, GetActualTiming };

    std::string Error;
    TExtended Ticks = 0;
    std::int64_t Prescaler = 0;
    TInternal Internal = TInternal::None;
    std::int64_t OverCount = 0;
};

class TTimingEditorPresenter {
public:
    // Solves a requirement in the CPU's current mode; the model's own solving unless replaced.
    using TSolver = std::function<TTimingModeResult(int mode, const TTotalTiming& timing)>;

    // The view level of the inspector: below expert only the high speed mode shows, and at the
    // basic level the runtime setting is not offered.
    TTimingEditorPresenter(ITimingEditorView& view, const TTimingEditorArgs& args, TCpu* cpu,
                           TItemLevel viewLevel);
    // The expert or the basic view.
    TTimingEditorPresenter(ITimingEditorView& view, const TTimingEditorArgs& args, TCpu* cpu,
                           bool expertView);

    void SetSolver(TSolver solver) { m_solver = std::move(solver); }

    void Open();
    void RuntimeSettingChanged(int index);
    void RowSelected(int row);
    void ReqValueChanged(const std::string& text);
    void PrecValueChanged(const std::string& text);
    void UnitClicked(int index);
    void WithValueClicked(bool on) { m_withValue = on; }
    void PercentClicked(bool on);
    void IntersectClicked(bool on);
    // The box shows the item's flag; the user cannot change it.
    void OverclockedClicked();
    // Alt+Down or a double click in the requested value; the drop-down opens at (x, y).
    void PickFromRequested(int x, int y);
    // A click at pos of the possible settings' text.
    void PickFromSettings(const std::string& text, std::size_t pos, int x, int y);
    void AddClicked();
    void DeleteClicked();
    // The Help button: the dialog's own page, "DOCs\BeanTiming".
    void HelpClicked();
    void RowDragged(int from, int to);
    // OK: false keeps the dialog open (a duplicate the user did not confirm).
    [[nodiscard]] bool Ok();
    void Cancel();

    [[nodiscard]] const TTimingValueRows& Rows() const { return m_rows; }
    [[nodiscard]] const std::vector<std::string>& RuntimeItems() const { return m_runtimeItems; }
    [[nodiscard]] TExtended Factor(int mode) const {
        return m_factor[static_cast<std::size_t>(mode)];
    }

private:
    void UpdateLabels();
    [[nodiscard]] bool IntervalSupported() const;
    void SelectUnit(const std::string& unit);
    void ChangeUnit(int index, bool convertValue, bool convertPrecision);
    void SelectUnitText(const std::string& unit, bool convertValue, bool convertPrecision);
    void ComputeFactors();
    [[nodiscard]] std::string CurrentUnit() const;
    [[nodiscard]] TExtended ConvertValue(TExtended value, TUnitType oldKind,
                                         const std::string& oldUnit, TExtended oldScale,
                                         TExtended newScale) const;
    [[nodiscard]] TExtended ConvertPrecision(TExtended value, TUnitType oldKind, TExtended oldScale,
                                             TExtended newScale) const;
    // timing_editor_settings.cpp
    void ShowPossibleSettings();
    void ShowClosestValues();
    [[nodiscard]] std::string PossibleSettingsBody() const;
    // The sections of achievable values, when the CPU knows the device.
    [[nodiscard]] std::string PossibleValueSections() const;
    [[nodiscard]] std::string SectionText(const TValueIntervalSet& set, int mode) const;
    // The closest values line, its warning mark, and with tiers the drop-down candidates.
    [[nodiscard]] std::pair<std::string, bool> BuildClosestValuesText(TExtended target,
                                                                      TTimingTiers* tiers) const;
    [[nodiscard]] std::optional<TExtended> TargetValue() const;
    [[nodiscard]] int CurrentMode() const;
    [[nodiscard]] bool ZeroAllowed() const;
    [[nodiscard]] std::string DeviceKindText() const;
    void PickValue(bool fromRequested, int x, int y, const std::string& text);
    // timing_editor_solve.cpp
    [[nodiscard]] std::string ValidateInput();
    void ShowTimingStatus(std::string text);
    void SolveAndShowResults();
    [[nodiscard]] TTimingModeResult SolveInModel(int mode, const TTotalTiming& timing);
    [[nodiscard]] std::string BuildRequest(const TTotalTiming& timing, bool editFields,
                                           TTimingRequest& request);
    void CheckRuntimeValues(int mode);
    [[nodiscard]] std::string ShownValue(TExtended ticks, std::string& error) const;
    [[nodiscard]] bool DeviceKnown() const;
    void StoreRows();
    void ShowRows();
    void Refresh();
    [[nodiscard]] std::uint8_t SettingOfIndex() const;
    [[nodiscard]] TTotalTiming ApplyToTiming(bool editFields) const;

    ITimingEditorView& m_view;
    TTimingEditorArgs m_args;
    TCpu* m_cpu;
    bool m_expert;
    bool m_basic;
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
    bool m_refreshing = false;
    bool m_changingUnit = false;
    bool m_withValue = false;
    bool m_intersect = true;
    bool m_rebuild = true;
    std::string m_device;
    // Per speed mode the achievable values (ticks) and why a mode has none; the values of all
    // modes at once.
    std::array<TIntervalSetPtr, 3> m_sets;
    std::array<std::string, 3> m_messages;
    TIntervalSetPtr m_all;
    // Per speed mode the factor from ticks to the display unit's base.
    std::array<TExtended, 3> m_factor{};
    TUnitType m_kind = TUnitType::unitTICKS;
    TUnitType m_displayKind = TUnitType::unitTICKS;
    std::string m_displayUnit;
    // A percentage refers to the main timing: its unit and achieved ticks per speed mode.
    TUnitType m_mainKind = TUnitType::unitTIME;
    std::string m_mainUnit;
    std::array<TExtended, 3> m_mainTicks{};
    // The parsed requested value and precision of the last input check.
    TTimingRec m_reqRec;
    TTimingRec m_precRec;
    // The last request built, withdrawn on Cancel when it asks for an A/D conversion time.
    TTimingRequest m_request{};
    std::string m_reqLabel;
    std::string m_precLabel;
    // What ErrorMessage shows; a text stops the results.
    std::string m_status;
    // The sections of the possible settings, kept while only the closest values change.
    std::string m_settingsBody;
};

// The runtime settings the dialog offers for a timing type; the interval needs a compiler that
// supports it.
[[nodiscard]] std::vector<std::string> TimingRuntimeItems(TTimingType type, bool intervalSupported);

} // namespace ds
