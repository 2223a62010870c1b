#include "hwitems/timing_editor.h"

#include "cpu/cpu_bean.h"
#include "hwitems/timing_display.h"

#include <algorithm>

namespace ds {

namespace {

constexpr std::array<std::string_view, 3> RuntimeNames = {"fixed value", "from list of values",
                                                          "from time interval"};

constexpr std::array<TTimingControl, 3> SetValueOf = {
    TTimingControl::SetValueH, TTimingControl::SetValueL, TTimingControl::SetValueS};
constexpr std::array<TTimingControl, 3> SetPrescOf = {
    TTimingControl::SetPrescH, TTimingControl::SetPrescL, TTimingControl::SetPrescS};

// "1 ms" as value and unit, split at the first blank.
std::pair<std::string, std::string> SplitValueAndUnit(std::string_view text) {
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) {
        return {std::string(text), {}};
    }
    return {std::string(text.substr(0, blank)), std::string(text.substr(blank + 1))};
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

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
    default:
        return {"value", "Requested value", "Error allowed between requested and adjusted value."};
    }
}

} // namespace

ITimingEditorView::~ITimingEditorView() = default;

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

TTimingEditorPresenter::TTimingEditorPresenter(ITimingEditorView& view,
                                               const TTimingEditorArgs& args, TCpu* cpu,
                                               bool expertView)
    : m_view(view), m_args(args), m_cpu(cpu), m_expert(expertView) {}

void TTimingEditorPresenter::Open() {
    m_loading = true;
    const TTotalTiming& timing = *m_args.timing;
    m_view.SetCaption("Timing - " + m_args.caption);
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
    m_view.SetEnabled(TTimingControl::PrecInProcent, type != TTimingType::tmgCAPTURE && !baud);
    m_view.SetChecked(TTimingControl::PrecInProcent, m_precInPercent);
    m_view.SetText(TTimingControl::PrecValue, m_precValue);

    const TUnitTypes allowed = m_args.item != nullptr ? m_args.item->UnitTypes() : TUnitTypes{};
    m_units = TimingUnitList(allowed, false);
    // An interval needs the compiler's support, which the item's CPU answers; without a
    // compiler it is offered.
    m_runtimeItems = TimingRuntimeItems(type, true);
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
    if (!m_expert) {
        m_view.SetHint(TTimingControl::SetValueH, "Adjusted value");
        m_view.SetHint(TTimingControl::SetPrescH, "Adjusted prescaler");
    }
    RuntimeSettingChanged(m_runtime);
    m_view.SetChecked(TTimingControl::Overclocked,
                      m_args.item != nullptr && m_args.item->Overclocked());
    m_loading = false;
    Refresh();
}

std::uint8_t TTimingEditorPresenter::SettingOfIndex() const {
    return m_runtime == 2   ? TTotalTiming::FromInterval
           : m_runtime == 1 ? TTotalTiming::FromList
                            : TTotalTiming::FixedValue;
}

void TTimingEditorPresenter::UpdateLabels() {
    const auto type = static_cast<TTimingType>(m_args.timing->TimingType);
    const TTypeTexts texts = TextsOf(type);
    const bool interval = SettingOfIndex() == TTotalTiming::FromInterval;
    m_view.SetText(TTimingControl::ReqValueLbl, "&Requested " + std::string(texts.word) + ":");
    m_view.SetHint(TTimingControl::ReqValue, std::string(texts.valueHint));
    m_view.SetText(TTimingControl::PrecValueLbl, type == TTimingType::tmgCAPTURE || interval
                                                     ? "&Min.resolution:"
                                                     : "&Error allowed:");
    const std::string hint = interval ? "Minimal resolution of counter ticks.\rPercentage value is "
                                        "computed from low limit."
                                      : std::string(texts.precisionHint);
    m_view.SetHint(TTimingControl::PrecValueLbl, hint);
    m_view.SetHint(TTimingControl::PrecValue, hint);
}

void TTimingEditorPresenter::SelectUnit(const std::string& text) {
    std::string unit = text;
    if (unit.empty() && m_args.item != nullptr) {
        unit = m_args.item->DefaultUnit();
    }
    if (unit == "ticks") {
        unit = "Xtal ticks";
    }
    const auto at = std::find(m_units.begin(), m_units.end(), unit);
    m_unit = at == m_units.end() ? 0 : static_cast<int>(at - m_units.begin());
    const std::string& shown = m_units.empty() ? unit : m_units[static_cast<std::size_t>(m_unit)];
    m_view.SetUnits(m_units, m_unit);
    m_view.SetText(TTimingControl::SelUnit, shown == "Xtal ticks" ? "ticks" : shown);
    m_view.SetText(TTimingControl::PrecUnit, m_precInPercent ? "%" : shown);
}

void TTimingEditorPresenter::StoreRows() {
    if (SettingOfIndex() == TTotalTiming::FromList) {
        m_list = m_rows.ListValues();
    } else if (SettingOfIndex() == TTotalTiming::FromInterval) {
        m_lowLimit = m_rows.LowLimit();
        m_highLimit = m_rows.HighLimit();
    }
}

void TTimingEditorPresenter::ShowRows() {
    m_view.SetRows(m_rows.Rows(), m_rows.Selected());
    m_view.SetEnabled(TTimingControl::AddToListBtn, m_rows.CanAdd());
    m_view.SetEnabled(TTimingControl::DelFromListBtn, m_rows.CanDelete());
}

void TTimingEditorPresenter::RuntimeSettingChanged(int index) {
    if (!m_loading) {
        StoreRows();
    }
    m_runtime = std::clamp(index, 0, static_cast<int>(m_runtimeItems.size()) - 1);
    UpdateLabels();
    const std::uint8_t setting = SettingOfIndex();
    const bool basicFixed =
        !m_expert && setting == TTotalTiming::FixedValue && m_runtimeItems.size() > 1;
    m_view.SetVisible(TTimingControl::RunTimeSetting, !basicFixed);
    m_view.SetText(TTimingControl::RunTimeSettingLabel,
                   basicFixed ? "Runtime setting is not supported in BASIC mode."
                              : "Runtime setting type:");
    m_view.SetText(TTimingControl::BasicRunTimeSettingInfo,
                   basicFixed ? "For enabling runtime setting, switch the Inspector into Advanced "
                                "or Expert mode (under menu View)"
                              : "");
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
        SelectUnit(unit);
    } else {
        ShowRows();
        RowSelected(0);
    }
}

void TTimingEditorPresenter::RowSelected(int row) {
    m_rows.Select(row);
    if (m_rows.Selected() < 0) {
        return;
    }
    ShowRows();
    auto [value, unit] = SplitValueAndUnit(m_rows.Value(m_rows.Selected()));
    m_reqValue = value;
    m_view.SetText(TTimingControl::ReqValue, value);
    SelectUnit(unit);
    m_view.SetText(TTimingControl::ValueGrp, m_rows.Label(m_rows.Selected()));
}

void TTimingEditorPresenter::ReqValueChanged(const std::string& text) {
    m_reqValue = text;
    const std::string trimmed = Trimmed(text);
    const std::string unit =
        m_units.empty() ? std::string{} : m_units[static_cast<std::size_t>(m_unit)];
    const std::string value = trimmed.empty() ? std::string{} : trimmed + " " + unit;
    if (SettingOfIndex() == TTotalTiming::FixedValue || m_rows.Selected() == 0) {
        m_initValue = value;
    }
    if (SettingOfIndex() != TTotalTiming::FixedValue) {
        m_rows.SetValue(value);
        ShowRows();
    }
    Refresh();
}

void TTimingEditorPresenter::PrecValueChanged(const std::string& text) {
    m_precValue = text;
    Refresh();
}

void TTimingEditorPresenter::UnitClicked(int index) {
    if (m_units.empty()) {
        return;
    }
    m_unit = std::clamp(index, 0, static_cast<int>(m_units.size()) - 1);
    SelectUnit(m_units[static_cast<std::size_t>(m_unit)]);
    ReqValueChanged(m_reqValue);
}

void TTimingEditorPresenter::AddClicked() {
    const std::string unit =
        m_units.empty() ? std::string{} : m_units[static_cast<std::size_t>(m_unit)];
    if (m_rows.Add(unit)) {
        RowSelected(m_rows.Selected());
    }
}

void TTimingEditorPresenter::DeleteClicked() {
    if (m_rows.Delete()) {
        RowSelected(m_rows.Selected());
    }
}

void TTimingEditorPresenter::RowDragged(int from, int to) {
    m_rows.Move(from, to);
    if (m_rows.Selected() == 0 || to == 0 || from == 0) {
        m_initValue = m_rows.Value(0);
    }
    ShowRows();
}

void TTimingEditorPresenter::Refresh() {
    if (m_loading) {
        return;
    }
    std::array<bool, 3> active = m_args.active;
    for (std::size_t m = 0; m < 3; ++m) {
        m_view.SetText(SetValueOf[m], active[m] ? "none" : "disabled");
        m_view.SetText(SetPrescOf[m], "");
    }
    m_view.SetText(TTimingControl::ErrorMessage, "");
    if (m_cpu == nullptr || !m_solver) {
        return;
    }
    const bool anyActive = std::any_of(active.begin(), active.end(), [](bool a) { return a; });
    const TTotalTiming timing = ApplyToTiming(true);
    // Solving switches the CPU through the modes; it gets back the mode it had at opening,
    // also when the solver throws.
    TSpeedModeRestore restore(m_cpu);
    for (int m = 0; m < 3; ++m) {
        const auto mode = static_cast<std::size_t>(m);
        if (anyActive ? !active[mode] : m > 0) {
            continue;
        }
        if (m > 0 && m_args.item != nullptr && m_args.item->IsOnlyHighSpeedOff()) {
            break;
        }
        (void)m_cpu->SetSpeedMode(static_cast<TSpeedMode>(m));
        const TTimingModeResult result = m_solver(m, timing);
        if (!result.Error.empty()) {
            m_view.SetText(TTimingControl::ErrorMessage, result.Error);
            break;
        }
        if (active[mode]) {
            m_view.SetText(SetValueOf[mode], result.Value);
            m_view.SetText(SetPrescOf[mode], result.Prescaler);
        }
    }
}

TTotalTiming TTimingEditorPresenter::ApplyToTiming(bool editFields) const {
    TTotalTiming timing = *m_args.timing;
    const std::string unit =
        m_units.empty() ? std::string{} : m_units[static_cast<std::size_t>(m_unit)];
    const std::string text = editFields ? Trimmed(m_reqValue) + " " + unit : m_initValue;
    timing.InitValue = text.empty() || text.front() == ' ' ? std::string{} : text;
    timing.PrecInProc = m_precInPercent;
    timing.Precision = m_precValue;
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
    timing.UnitText = unit == "Xtal ticks" ? "ticks" : unit;
    return timing;
}

bool TTimingEditorPresenter::Ok() {
    StoreRows();
    if (SettingOfIndex() == TTotalTiming::FromList) {
        for (const std::string& question : ListDuplicateQuestions(m_initValue, m_list)) {
            if (!m_view.Ask(question)) {
                return false;
            }
        }
    }
    TTotalTiming timing = ApplyToTiming(false);
    if (SettingOfIndex() == TTotalTiming::FromList && timing.List.empty()) {
        m_view.ShowError(
            "You have entered less that two values into the list. Runtime setting cannot be "
            "enabled and the only one fixed time will be used for this bean.\r\nIf you want to "
            "change timing in runtime, please select the runtime setting mode again and enter at "
            "least two values into the list.");
        timing.RuntimeSetting = TTotalTiming::FixedValue;
    }
    const std::string keepUnit = m_args.timing->UnitText;
    m_args.timing->Assign(timing);
    m_args.timing->UnitText = timing.UnitText.empty() ? keepUnit : timing.UnitText;
    return true;
}

void TTimingEditorPresenter::Cancel() {
    m_args.timing->InitValue = m_oldInitValue;
}

} // namespace ds
