/*
 * Drives the timing dialog through an abstract view: it loads a timing into its own fields, reacts
 * to view events and writes the result back on confirmation. Open fills the fields once; after
 * that most edits pass through ChangeUnit or ReqValueChanged, which keep value, unit and rows in
 * step and end in Refresh, where the input is checked and solved. The rows hold list and interval
 * edits until StoreRows copies them to the fields. Flags for loading, refreshing and unit changes
 * stop nested calls, so the order of assignments around them matters. Ok assigns the collected
 * timing, and Cancel puts the initial value back.
 */
#include "hwitems/timing_editor.h"

#include "hwitems/timing_editor_internal.h"

#include "hwitems/prph_item.h"

#include "cpu/cpu_bean.h"
#include "devices/timing_request.h"
#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "items/i_shell.h"
#include "template/compiler_desc.h"

#include <algorithm>
#include <cmath>

namespace ds {

namespace {

// The position is the runtime index that Open and SettingOfIndex use: 0 fixed, 1 list, 2 interval.
constexpr std::array<std::string_view, 3> RuntimeNames = {"fixed value", "from list of values",
                                                          "from time interval"};

// Wording per timing type; word is a fragment that UpdateLabels places between "&Requested " and a
// colon.
struct TTypeTexts {
    std::string_view word;
    std::string_view valueHint;
    std::string_view precisionHint;
};

TTypeTexts TextsOf(TTimingType type) {
    switch (type) {
    case TTimingType::tmgBAUD:
    case TTimingType::tmgBAUD_LIST:
        return {"baud rate", "Requested baud rate",
                "Error allowed between requested and adjusted baud rate."};
    case TTimingType::tmgCAPTURE:
        return {"max. time", "Guaranteed time between counter reset and counter overflow",
                "Minimal resolution of counter ticks."};
    case TTimingType::tmgCONVERSION_TIME:
        return {"conv. time", "Requested conversion time",
                "Error allowed between requested and adjusted conversion time."};
    // All other timing types share the neutral wording.
    default:
        return {"value", "Requested value", "Error allowed between requested and adjusted value."};
    }
}

} // namespace

ITimingEditorView::~ITimingEditorView() = default;

// An entry's index must keep its meaning, so entries are only added at the end. The interval needs
// tmgCOMPACT_PERIOD, which is also a list type, so it always comes third, after the list entry.
std::vector<std::string> TimingRuntimeItems(TTimingType type, bool intervalSupported) {
    using enum TTimingType;
    std::vector<std::string> items{std::string(RuntimeNames[0])};
    const bool listType = type == tmgBAUD_LIST || type == tmgPERIOD_LIST ||
                          type == tmgCOMPACT_PERIOD || type == tmgCMPVAL_COMPACT ||
                          type == tmgCMPVAL_full_COMPACT || type == tmgCMPVAL_NoHiLIMIT_COMPACT;
    const bool interval = type == tmgCOMPACT_PERIOD && intervalSupported;
    if (listType || interval) {
        items.emplace_back(RuntimeNames[1]);
    }
    if (interval) {
        items.emplace_back(RuntimeNames[2]);
    }
    return items;
}

// Both flags are derived once from the level; a level strictly between BASIC and EXPERT sets
// neither of them.
TTimingEditorPresenter::TTimingEditorPresenter(ITimingEditorView& view,
                                               const TTimingEditorArgs& args, TCpu* cpu,
                                               TItemLevel viewLevel)
    : m_view(view), m_args(args), m_cpu(cpu), m_expert(viewLevel >= TItemLevel::itlEXPERT),
      m_basic(viewLevel <= TItemLevel::itlBASIC) {}

TTimingEditorPresenter::TTimingEditorPresenter(ITimingEditorView& view,
                                               const TTimingEditorArgs& args, TCpu* cpu,
                                               bool expertView)
    : TTimingEditorPresenter(view, args, cpu,
                             expertView ? TItemLevel::itlEXPERT : TItemLevel::itlBASIC) {}

// Loads the timing, prepares unit and runtime choices, and lets RuntimeSettingChanged fill the
// value fields. Only after that does it solve once, with everything in place.
void TTimingEditorPresenter::Open() {
    // While this is set, Refresh returns at once and RuntimeSettingChanged does not store the
    // rows, which are not loaded yet and would overwrite the list and limits read below.
    m_loading = true;
    const TTotalTiming& timing = *m_args.timing;
    m_view.SetCaption("Timing - " + m_args.caption);
    // Kept apart from m_initValue, which follows the edits, so Cancel can restore it.
    m_oldInitValue = timing.InitValue;
    m_initValue = timing.InitValue;
    m_lowLimit = timing.LowLimit;
    m_highLimit = timing.HighLimit;
    m_list = timing.List;
    m_precValue = timing.Precision;
    m_precInPercent = timing.PrecInProc;
    const auto type = static_cast<TTimingType>(timing.TimingType);

    // The precision is a percentage for baud rates and never one for a capture.
    const bool baud = type == TTimingType::tmgBAUD || type == TTimingType::tmgBAUD_LIST;
    if (type == TTimingType::tmgCAPTURE) {
        m_precInPercent = false;
    }
    if (baud) {
        m_precInPercent = true;
    }
    // The user can choose only where the timing type does not already fix the form of the
    // precision.
    m_view.SetEnabled(TTimingControl::PrecInProcent, type != TTimingType::tmgCAPTURE && !baud);
    m_view.SetChecked(TTimingControl::PrecInProcent, m_precInPercent);
    m_view.SetText(TTimingControl::PrecValue, m_precValue);

    m_device = m_args.periphery != nullptr ? m_args.periphery->getText() : std::string();
    if (const TTmngItem* const main = m_args.mainTiming) {
        // A percentage shows as a time of the main timing; a frequency would turn it upside down.
        m_mainKind = main->Timing().UnitType;
        m_mainUnit = main->Timing().UnitText;
        if (m_mainKind == TUnitType::unitFREQ) {
            // The reciprocal of Hz is shown in ms, that of the larger frequency units in
            // microseconds.
            m_mainUnit = m_mainUnit == "Hz" ? "ms" : std::string(MicroSeconds);
            m_mainKind = TUnitType::unitTIME;
        }
        // One achieved value of the main timing is kept for each of the three speed modes.
        for (int m = 0; m < 3; ++m) {
            m_mainTicks[static_cast<std::size_t>(m)] = main->Request(m).At(1).Achieved;
        }
    }
    // Without an item the kinds are empty, and the unit list then offers ticks alone.
    const TUnitTypes allowed = m_args.item != nullptr ? m_args.item->UnitTypes() : TUnitTypes{};
    m_units = TimingUnitList(allowed, false);
    m_runtimeItems = TimingRuntimeItems(type, IntervalSupported());
    // A stored interval setting is honoured only if that entry is offered. Otherwise it falls back
    // to the list, and where the fixed value is the only entry, min(1, 0) selects that.
    if (m_args.timing->RuntimeSetting == TTotalTiming::FromInterval && m_runtimeItems.size() > 2) {
        m_runtime = 2;
    } else if (m_args.timing->RuntimeSetting != TTotalTiming::FixedValue) {
        m_runtime = std::min<int>(1, static_cast<int>(m_runtimeItems.size()) - 1);
    } else {
        m_runtime = 0;
    }
    m_view.SetRuntimeItems(m_runtimeItems, m_runtime);

    // Below the expert level only the high speed mode's results are shown.
    for (const TTimingControl c :
         {TTimingControl::SpeedModeHeads, TTimingControl::SetValueL, TTimingControl::SetValueS,
          TTimingControl::SetPrescL, TTimingControl::SetPrescS, TTimingControl::AdjErrL,
          TTimingControl::AdjErrS, TTimingControl::Intersect}) {
        m_view.SetVisible(c, m_expert);
    }
    // With the speed mode headings hidden, the one remaining column gets hints that do not mention
    // a mode.
    if (!m_expert) {
        m_view.SetHint(TTimingControl::SetValueH, "Adjusted value");
        m_view.SetHint(TTimingControl::SetPrescH, "Adjusted prescaler");
    }
    if (m_cpu != nullptr && m_args.item != nullptr) {
        // The guard has to exist before the item computes its variants and lives to the end of
        // this block.
        const TSpeedModeRestore restore(m_cpu);
        m_all = m_args.item->getTimingVariants(m_sets, m_messages);
    }
    // This also selects the unit and computes the factors through ChangeUnit, so it has to come
    // before the first Refresh. Passing the current index means no change of setting is noted.
    RuntimeSettingChanged(m_runtime);
    // Cleared just before Refresh, which would otherwise do nothing.
    m_loading = false;
    Refresh();
    ShowPossibleSettings();
    OverclockedClicked();
}

// Support is assumed unless a known compiler denies it, so an item without list, status or
// compiler still offers the interval. The list is checked before the item is asked for its status.
bool TTimingEditorPresenter::IntervalSupported() const {
    const TKS_Sts* const sts =
        m_args.item != nullptr && m_args.item->list() != nullptr ? m_args.item->status() : nullptr;
    return sts == nullptr || sts->Compiler == nullptr || sts->Compiler->SupportsInterval;
}

// The box only mirrors the item's state: a click sets it back to what the item reports.
void TTimingEditorPresenter::OverclockedClicked() {
    m_view.SetChecked(TTimingControl::Overclocked,
                      m_args.item != nullptr && m_args.item->Overclocked());
}

void TTimingEditorPresenter::HelpClicked() {
    Shell().BuildHelpPage("DOCs\\BeanTiming", {});
}

// The choice affects the list of possible settings, so that alone is rebuilt and nothing is solved
// again.
void TTimingEditorPresenter::IntersectClicked(bool on) {
    m_intersect = on;
    ShowPossibleSettings();
}

// Inverse of the choice made in Open; any index other than 1 or 2 counts as the fixed value.
std::uint8_t TTimingEditorPresenter::SettingOfIndex() const {
    return m_runtime == 2   ? TTotalTiming::FromInterval
           : m_runtime == 1 ? TTotalTiming::FromList
                            : TTotalTiming::FixedValue;
}

void TTimingEditorPresenter::UpdateLabels() {
    const auto type = static_cast<TTimingType>(m_args.timing->TimingType);
    const TTypeTexts texts = TextsOf(type);
    const bool interval = SettingOfIndex() == TTotalTiming::FromInterval;
    m_reqLabel = "&Requested " + std::string(texts.word) + ":";
    // For a capture or an interval the precision field holds a tick resolution and not an error,
    // so the label changes with the meaning.
    m_precLabel =
        type == TTimingType::tmgCAPTURE || interval ? "&Min.resolution:" : "&Error allowed:";
    m_view.SetText(TTimingControl::ReqValueLbl, m_reqLabel);
    m_view.SetHint(TTimingControl::ReqValue, std::string(texts.valueHint));
    m_view.SetText(TTimingControl::PrecValueLbl, m_precLabel);
    // The interval's hint replaces the one of the timing type, because a percentage then has
    // another reference value.
    const std::string hint = interval ? "Minimal resolution of counter ticks.\rPercentage value is "
                                        "computed from low limit."
                                      : std::string(texts.precisionHint);
    m_view.SetHint(TTimingControl::PrecValueLbl, hint);
    m_view.SetHint(TTimingControl::PrecValue, hint);
}

// The list shows "Xtal ticks" but values are written with "ticks"; SelectUnitText translates the
// other way. The index needs no check because ChangeUnit clamps it.
std::string TTimingEditorPresenter::CurrentUnit() const {
    if (m_units.empty()) {
        return {};
    }
    const std::string& unit = m_units[static_cast<std::size_t>(m_unit)];
    return unit == "Xtal ticks" ? std::string("ticks") : unit;
}

// An empty unit means the item's default, and a unit not on the list selects the first entry.
// ChangeUnit runs even if the unit stays the same, since callers rely on it to take over a new
// value.
void TTimingEditorPresenter::SelectUnitText(const std::string& text, bool convertValue,
                                            bool convertPrecision) {
    std::string unit = text;
    if (unit.empty() && m_args.item != nullptr) {
        unit = m_args.item->DefaultUnit();
    }
    if (unit == "ticks") {
        unit = "Xtal ticks";
    }
    const auto at = std::find(m_units.begin(), m_units.end(), unit);
    ChangeUnit(at == m_units.end() ? 0 : static_cast<int>(at - m_units.begin()), convertValue,
               convertPrecision);
}

// Fills one factor per speed mode for the current display kind, so m_displayKind must be set
// first. With a clock of 8 MHz and a divisor of 2, one tick lasts 2 / 8 = 0.25 microseconds, and
// the baud factor is 8000000 / 2 = 4000000.
void TTimingEditorPresenter::ComputeFactors() {
    const auto type = static_cast<TTimingType>(m_args.timing->TimingType);
    // Without a CPU there is no clock: kinds that cannot do without one get 0 and the others a
    // neutral 1.
    if (m_cpu == nullptr) {
        const bool none = type == TTimingType::tmgBAUD || type == TTimingType::tmgBAUD_LIST ||
                          m_displayKind == TUnitType::unitTICKS;
        m_factor.fill(none ? 0 : 1);
        return;
    }
    // The lower bound of 1 keeps the baud factor from dividing by zero.
    const TExtended d =
        m_args.periphery != nullptr ? std::max(1, m_args.periphery->getDivisorValue()) : 1;
    // The loop switches the CPU through the speed modes, so the guard is created ahead of it and
    // lasts until the method returns.
    const TSpeedModeRestore restore(m_cpu);
    for (int m = 0; m < 3; ++m) {
        TExtended& f = m_factor[static_cast<std::size_t>(m)];
        // Zero marks a mode that cannot be set or has no clock; ChangeUnit does not convert with
        // such a factor.
        f = 0;
        if (!m_cpu->SetSpeedMode(static_cast<TSpeedMode>(m))) {
            continue;
        }
        const TExtended clock = m_cpu->GetClock();
        switch (m_displayKind) {
        case TUnitType::unitTICKS:
            f = m_cpu->GetXtalToClockRatio() * d;
            break;
        case TUnitType::unitTIME:
        case TUnitType::unitFREQ:
            f = clock != 0 ? d / clock : 0;
            break;
        case TUnitType::unitBAUD:
        case TUnitType::unitBITS:
            // The clock counts in MHz, so the million turns it into the Hz that rates are divided
            // from.
            f = clock * 1e6L / d;
            break;
        case TUnitType::unitPRCNT:
            break;
        }
    }
}

namespace {

// For these kinds a larger number means a shorter time, so conversions to or from them go through
// the reciprocal.
bool IsRate(TUnitType kind) {
    return kind == TUnitType::unitFREQ || kind == TUnitType::unitBAUD ||
           kind == TUnitType::unitBITS;
}

// Zero stays zero, which spares the callers a check before dividing.
TExtended Reciprocal(TExtended x) {
    return x != 0 ? 1 / x : 0;
}

} // namespace

// Turns a rate into a period, rescales it and turns it back if the new kind is a rate. A time of 4
// with scales 1 and 2 becomes 8, and shown as a rate 0.125. The new kind is read from
// m_displayKind, which must already be updated.
TExtended TTimingEditorPresenter::ConvertPrecision(TExtended value, TUnitType oldKind,
                                                   TExtended oldScale, TExtended newScale) const {
    TExtended v = IsRate(oldKind) ? Reciprocal(value) : value;
    v = v * newScale / oldScale;
    return IsRate(m_displayKind) ? Reciprocal(v) : v;
}

// Conversions between ticks and another kind go through the CPU's own conversion; all other pairs,
// and all pairs without a CPU, use the scales.
TExtended TTimingEditorPresenter::ConvertValue(TExtended value, TUnitType oldKind,
                                               const std::string& oldUnit, TExtended oldScale,
                                               TExtended newScale) const {
    if (m_cpu != nullptr && oldKind == TUnitType::unitTICKS &&
        m_displayKind != TUnitType::unitTICKS) {
        const TExtended ticks = m_cpu->ValueToTicks(RecKindTicks, value);
        TExtended v = m_cpu->TicksToValue(UnitTypeToRecKind(m_displayKind), ticks);
        // The CPU gives frequencies in MHz while the unit factors count from Hz: 0.02 becomes
        // 20000, and divided by 1000 for kHz gives 20.
        if (m_displayKind == TUnitType::unitFREQ) {
            v *= 1e6L;
        }
        return v / UnitToBaseFactor(CurrentUnit());
    }
    if (m_cpu != nullptr && m_displayKind == TUnitType::unitTICKS &&
        oldKind != TUnitType::unitTICKS) {
        TExtended v = value * UnitToBaseFactor(oldUnit);
        // The way back from Hz to MHz: 20 kHz is 20000 after the unit factor and 0.02 here.
        if (oldKind == TUnitType::unitFREQ) {
            v /= 1e6L;
        }
        // The value goes to the CPU's ticks first and from there to the tick unit shown, which are
        // two separate conversions.
        return m_cpu->TicksToValue(RecKindTicks,
                                   m_cpu->ValueToTicks(UnitTypeToRecKind(oldKind), v));
    }
    return ConvertPrecision(value, oldKind, oldScale, newScale);
}

// Every change of unit passes here. It saves the old unit and factor, switches, converts the
// fields on request and hands the value to ReqValueChanged.
void TTimingEditorPresenter::ChangeUnit(int index, bool convertValue, bool convertPrecision) {
    // A view that reports a selection while SetUnits fills it would call back into this method;
    // the flag makes that call return.
    if (m_changingUnit || m_units.empty()) {
        return;
    }
    m_changingUnit = true;
    // Clears the flag on every way out, including an exception, since otherwise no later unit
    // change would have any effect.
    struct TGuard {
        bool& flag;
        ~TGuard() { flag = false; }
    } guard{m_changingUnit};
    const auto mode = static_cast<std::size_t>(
        m_cpu != nullptr ? static_cast<int>(m_cpu->CurrentSpeedMode()) : 0);
    // Old factor, unit and kind have to be read before m_unit and m_displayKind change below,
    // because CurrentUnit depends on the index.
    const TExtended oldFactor = m_factor[std::min<std::size_t>(mode, 2)];
    const std::string oldUnit = CurrentUnit();
    const TUnitType oldKind = m_displayKind;

    m_unit = std::clamp(index, 0, static_cast<int>(m_units.size()) - 1);
    const std::string unit = CurrentUnit();
    m_view.SetUnits(m_units, m_unit);
    m_view.SetText(TTimingControl::SelUnit, unit);
    m_view.SetText(TTimingControl::PrecUnit, m_precInPercent ? "%" : unit);
    m_kind = UnitTypeOfText(unit, TUnitType::unitTICKS);
    // A percentage has no scale of its own, so results are displayed in the kind and unit of the
    // main timing, while m_kind keeps the percent.
    m_displayKind = m_kind == TUnitType::unitPRCNT ? m_mainKind : m_kind;
    m_displayUnit = m_kind == TUnitType::unitPRCNT ? m_mainUnit : unit;
    // A new kind makes the listed settings outdated; the flag has ReqValueChanged rebuild them and
    // not just the closest values.
    if (m_displayKind != oldKind) {
        m_rebuild = true;
    }
    ComputeFactors();
    const TExtended newFactor = m_factor[std::min<std::size_t>(mode, 2)];
    const std::optional<TExtended> requested = TryStrToFloat(Trimmed(m_reqValue));
    // A zero factor would cause a division by zero or wipe out the value. Text that is not a
    // positive number and conversions from or to percent also leave the fields untouched.
    if ((convertValue || convertPrecision) && oldFactor != 0 && newFactor != 0 && requested &&
        *requested > 0 && oldKind != TUnitType::unitPRCNT && m_kind != TUnitType::unitPRCNT) {
        const TExtended oldScale = UnitScaleFactor(oldUnit) * oldFactor;
        const TExtended newScale = UnitScaleFactor(unit) * newFactor;
        if (convertValue) {
            m_reqValue = FloatToEngText(RoundConvertedValue(
                ConvertValue(*requested, oldKind, oldUnit, oldScale, newScale)));
            m_view.SetText(TTimingControl::ReqValue, m_reqValue);
        }
        const std::optional<TExtended> precision = TryStrToFloat(Trimmed(m_precValue));
        // A precision in percent is relative to the value and holds in any unit.
        if (convertPrecision && precision && !m_precInPercent) {
            m_precValue = FloatToEngText(
                RoundConvertedValue(ConvertPrecision(*precision, oldKind, oldScale, newScale)));
            m_view.SetText(TTimingControl::PrecValue, m_precValue);
        }
    }
    // Needed even without a conversion, as the stored value includes the unit text and must take
    // over the new one.
    ReqValueChanged(m_reqValue);
}

// Converts the precision between absolute and percent so that it means the same. For a requested
// 200, an error of 5 becomes 2.5 percent, and 2.5 percent becomes 5 again.
void TTimingEditorPresenter::PercentClicked(bool on) {
    std::string requestedText = m_reqValue;
    if (SettingOfIndex() == TTotalTiming::FromInterval && m_rows.Selected() > 0) {
        // An interval's percentage refers to its initial value.
        requestedText = SplitValueAndUnit(m_rows.Value(0)).first;
    }
    const std::optional<TExtended> requested = TryStrToFloat(Trimmed(requestedText));
    const std::optional<TExtended> precision = TryStrToFloat(Trimmed(m_precValue));
    // Comparing with the current state keeps a repeated event from converting twice, and the zero
    // test protects the division.
    if (requested && precision && *requested != 0 && on != m_precInPercent) {
        m_precValue =
            on ? FloatToText3Trim(std::min<TExtended>(*precision * 100 / *requested, 100))
               : FloatToText6Trim(std::min<TExtended>(*precision, 100) * *requested / 100);
        m_view.SetText(TTimingControl::PrecValue, m_precValue);
    }
    m_precInPercent = on;
    // Selecting the same unit again updates the precision's unit text and solves with the new
    // setting.
    ChangeUnit(m_unit, false, false);
}

// Copies row edits into the fields that outlive a change of the runtime setting. It must run while
// m_runtime still names the setting the rows were loaded for; a fixed value needs nothing stored.
void TTimingEditorPresenter::StoreRows() {
    if (SettingOfIndex() == TTotalTiming::FromList) {
        m_list = m_rows.ListValues();
    } else if (SettingOfIndex() == TTotalTiming::FromInterval) {
        m_lowLimit = m_rows.LowLimit();
        m_highLimit = m_rows.HighLimit();
    }
}

// Adding and deleting depend on the rows present, so the buttons are updated with every redraw.
void TTimingEditorPresenter::ShowRows() {
    m_view.SetRows(m_rows.Rows(), m_rows.Selected());
    m_view.SetEnabled(TTimingControl::AddToListBtn, m_rows.CanAdd());
    m_view.SetEnabled(TTimingControl::DelFromListBtn, m_rows.CanDelete());
}

// Stores the old rows, switches the setting and loads the rows for the new one, in that order. The
// value fields then show the initial value or the first row.
void TTimingEditorPresenter::RuntimeSettingChanged(int index) {
    if (!m_loading) {
        StoreRows();
    }
    const int previous = m_runtime;
    m_runtime = std::clamp(index, 0, static_cast<int>(m_runtimeItems.size()) - 1);
    if (m_runtime != previous) {
        m_rebuild = true;
    }
    UpdateLabels();
    const std::uint8_t setting = SettingOfIndex();
    // In the basic level the choice is replaced by an explanation, but only while the value is
    // fixed; a list or interval already set stays visible and editable.
    const bool basicFixed =
        m_basic && setting == TTotalTiming::FixedValue && m_runtimeItems.size() > 1;
    m_view.SetVisible(TTimingControl::RunTimeSetting, !basicFixed);
    m_view.SetText(TTimingControl::RunTimeSettingLabel,
                   basicFixed ? "Runtime setting is not supported in BASIC mode."
                              : "Runtime setting type:");
    m_view.SetText(TTimingControl::BasicRunTimeSettingInfo,
                   basicFixed ? "For enabling runtime setting, switch the Inspector into Advanced "
                                "or Expert mode (under menu View)"
                              : "");
    // Reads the fields StoreRows has just filled, so edits survive switching to another setting
    // and back.
    m_rows.Load(setting, m_initValue, m_list, m_lowLimit, m_highLimit);
    const bool list = setting == TTotalTiming::FromList;
    m_view.SetVisible(TTimingControl::ValueList, setting != TTotalTiming::FixedValue);
    m_view.SetVisible(TTimingControl::AddToListBtn, list);
    m_view.SetVisible(TTimingControl::DelFromListBtn, list);
    if (setting == TTotalTiming::FixedValue) {
        const auto type = static_cast<TTimingType>(m_args.timing->TimingType);
        m_view.SetText(TTimingControl::ValueGrp,
                       type == TTimingType::tmgCAPTURE ? "Maximal time" : "Init.value");
        auto [value, unit] = SplitValueAndUnit(m_initValue);
        m_reqValue = value;
        m_view.SetText(TTimingControl::ReqValue, value);
        // The value text already belongs to this unit and must not be converted; the precision
        // still refers to the previous unit and is.
        SelectUnitText(unit, false, true);
    } else {
        ShowRows();
        // The first row holds the initial value in both the list and the interval setting.
        RowSelected(0);
    }
}

void TTimingEditorPresenter::RowSelected(int row) {
    m_rows.Select(row);
    // Without a selected row there is no value to show, and the fields keep their contents.
    if (m_rows.Selected() < 0) {
        return;
    }
    ShowRows();
    auto [value, unit] = SplitValueAndUnit(m_rows.Value(m_rows.Selected()));
    // Has to be set before the unit is selected: ChangeUnit ends by writing m_reqValue into the
    // selected row, and a value left from the previous row would overwrite this one.
    m_reqValue = value;
    m_view.SetText(TTimingControl::ReqValue, value);
    SelectUnitText(unit, false, true);
    m_view.SetText(TTimingControl::ValueGrp, m_rows.Label(m_rows.Selected()));
}

// Joins number and unit, stores the result in the initial value, the selected row or both, and
// then solves again.
void TTimingEditorPresenter::ReqValueChanged(const std::string& text) {
    m_reqValue = text;
    const std::string trimmed = Trimmed(text);
    // An emptied field stores an empty text and not a lone unit such as " ms".
    const std::string value = trimmed.empty() ? std::string{} : trimmed + " " + CurrentUnit();
    // Row 0 is the initial value in list and interval settings, so m_initValue has to follow edits
    // made there.
    if (SettingOfIndex() == TTotalTiming::FixedValue || m_rows.Selected() == 0) {
        m_initValue = value;
    }
    if (SettingOfIndex() != TTotalTiming::FixedValue) {
        m_rows.SetValue(value);
        ShowRows();
    }
    Refresh();
    // Rebuilding the whole list is needed only after a change of kind or runtime setting;
    // otherwise just the closest values depend on the new number.
    if (m_rebuild) {
        ShowPossibleSettings();
    } else {
        ShowClosestValues();
    }
}

// The precision affects the check and the solution, while the lists of reachable values stay as
// they are.
void TTimingEditorPresenter::PrecValueChanged(const std::string& text) {
    m_precValue = text;
    Refresh();
}

// With m_withValue set, value and precision are converted together; otherwise both keep their
// digits and take on the new unit.
void TTimingEditorPresenter::UnitClicked(int index) {
    ChangeUnit(index, m_withValue, m_withValue);
}

void TTimingEditorPresenter::AddClicked() {
    // Add may refuse, and then nothing changes. After success the selection has moved, so the
    // fields are reloaded from the new row.
    if (m_rows.Add(CurrentUnit())) {
        RowSelected(m_rows.Selected());
    }
}

void TTimingEditorPresenter::DeleteClicked() {
    // After a deletion another row is selected, and the fields must show it before the next edit
    // is written to it.
    if (m_rows.Delete()) {
        RowSelected(m_rows.Selected());
    }
}

void TTimingEditorPresenter::RowDragged(int from, int to) {
    m_rows.Move(from, to);
    // A move from or to row 0 puts a different value there, and that value is the new initial
    // value.
    if (m_rows.Selected() == 0 || to == 0 || from == 0) {
        m_initValue = m_rows.Value(0);
    }
    // The dragged value stays the selected one at its new place, so the value fields show the
    // row they write to: a value left there from the old place would overwrite another row.
    RowSelected(to);
}

void TTimingEditorPresenter::Refresh() {
    // Skipped while Open is still loading, and when showing results makes the view report a change
    // that leads back here.
    if (m_loading || m_refreshing) {
        return;
    }
    m_refreshing = true;
    struct TGuard {
        bool& flag;
        ~TGuard() { flag = false; }
    } guard{m_refreshing};
    // The input is checked and its status shown first; solving follows whatever the check
    // returned.
    ShowTimingStatus(ValidateInput());
    SolveAndShowResults();
}

// Builds a copy and leaves the dialog's timing alone. With editFields it describes the value in
// the fields as a fixed value; otherwise it takes the whole runtime setting with list and limits.
TTotalTiming TTimingEditorPresenter::ApplyToTiming(bool editFields) const {
    TTotalTiming timing = *m_args.timing;
    const std::string unit = CurrentUnit();
    const std::string text = editFields ? Trimmed(m_reqValue) + " " + unit : m_initValue;
    // An empty field joined with its unit starts with a space, as in " ms", and counts as no
    // value.
    timing.InitValue = text.empty() || text.front() == ' ' ? std::string{} : text;
    timing.PrecInProc = m_precInPercent;
    timing.Precision = m_precValue;
    // The old list is dropped first, so it survives only in the list setting, where it is filled
    // again without duplicates.
    timing.List.clear();
    if (editFields) {
        timing.RuntimeSetting = TTotalTiming::FixedValue;
    } else {
        timing.RuntimeSetting = SettingOfIndex();
        if (timing.RuntimeSetting == TTotalTiming::FromList) {
            timing.List = ListWithoutDuplicates(timing.InitValue, m_list);
        }
        timing.LowLimit = m_lowLimit;
        timing.HighLimit = m_highLimit;
    }
    timing.UnitText = unit;
    // This is the chosen kind, which may be percent, and not the kind used for display.
    timing.UnitType = m_kind;
    return timing;
}

// Returns false when a question is declined, before anything is assigned, so the timing still has
// its old contents and the dialog can stay open.
bool TTimingEditorPresenter::Ok() {
    // Edits still held in the rows must reach m_list and the limits before these are checked and
    // copied.
    StoreRows();
    if (SettingOfIndex() == TTotalTiming::FromList) {
        for (const std::string& question : ListDuplicateQuestions(m_initValue, m_list)) {
            if (!m_view.Ask(question)) {
                return false;
            }
        }
    }
    TTotalTiming timing = ApplyToTiming(false);
    // The list is checked after duplicates were removed, so a list of equal values also ends up
    // empty. The setting is then saved as a fixed value and Ok still succeeds.
    if (SettingOfIndex() == TTotalTiming::FromList && timing.List.empty()) {
        m_view.ShowError(
            "You have entered less that two values into the list. Runtime setting cannot be "
            "enabled and the only one fixed time will be used for this bean.\r\nIf you want to "
            "change timing in runtime, please select the runtime setting mode again and enter at "
            "least two values into the list.");
        timing.RuntimeSetting = TTotalTiming::FixedValue;
    }
    // Read before Assign, which overwrites the timing, so that an empty unit text can fall back to
    // the former one.
    const std::string keepUnit = m_args.timing->UnitText;
    m_args.timing->Assign(timing);
    m_args.timing->UnitText = timing.UnitText.empty() ? keepUnit : timing.UnitText;
    return true;
}

void TTimingEditorPresenter::Cancel() {
    // Restores the text Open found, whatever was entered since.
    m_args.timing->InitValue = m_oldInitValue;
    // A conversion time request stays with the converter's other requests; an empty one
    // replaces it so the cancelled value is not solved any more.
    if (m_request.TimingMode == ModeConversionTime && m_cpu != nullptr && m_args.item != nullptr) {
        m_request.RequirementCount = 0;
        (void)m_cpu->SetDeviceTiming(m_device, m_args.item, m_request);
    }
}

} // namespace ds
