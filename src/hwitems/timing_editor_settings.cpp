// The timing dialog's "Possible settings": the closest achievable values to the request, the
// achievable values per speed mode in the display unit, and the drop-down of values near a
// requested or clicked one.
#include "hwitems/timing_editor.h"

#include "hwitems/timing_editor_internal.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "devices/interval_set_arithmetic.h"
#include "foundation/text_utils.h"

#include <algorithm>

namespace ds {

namespace {

// Interval count above which a sorted set is simplified before it is listed in units other than
// baud and bits; exactly 8192 intervals are still listed unsimplified.
constexpr std::size_t MergeAbove = 8192;

// Blank entries add no separator, so {"", "a", "b"} gives "a; b". An empty result tells the caller
// that no speed mode reported a reason.
std::string JoinedMessages(const std::array<std::string, 3>& messages) {
    std::string text;
    for (const std::string& message : messages) {
        if (message.empty()) {
            continue;
        }
        text += (text.empty() ? "" : "; ") + message;
    }
    return text;
}

} // namespace

// The result indexes the three-element arrays per speed mode, hence the clamp to 0..2; without a
// CPU it is 0, the high speed mode.
int TTimingEditorPresenter::CurrentMode() const {
    return m_cpu != nullptr ? std::clamp(static_cast<int>(m_cpu->CurrentSpeedMode()), 0, 2) : 0;
}

// Decided by the timing type alone. A target of 0 is searched for only with these four types; with
// others it is treated like a negative one.
bool TTimingEditorPresenter::ZeroAllowed() const {
    using enum TTimingType;
    const auto type = static_cast<TTimingType>(m_args.timing->TimingType);
    return type == tmgUNIVERSAL_incl0 || type == tmgCMPVAL_full_COMPACT ||
           type == tmgCMPVAL_incl0 || type == tmgCMPVAL_full;
}

// The null and empty checks come first because the lookups dereference m_cpu. A device counts as
// known through either its own entry or a shared one.
bool TTimingEditorPresenter::DeviceKnown() const {
    return m_cpu != nullptr && !m_device.empty() &&
           (m_cpu->IsDevice(m_device) || m_cpu->HasSharedDeviceEntry(m_device));
}

// Wording for the "unassigned" and "unknown" messages. The baud and capture types are tested
// before TimingInfo, so they win whatever TimingInfo holds.
std::string TTimingEditorPresenter::DeviceKindText() const {
    using enum TTimingType;
    const auto type = static_cast<TTimingType>(m_args.timing->TimingType);
    if (type == tmgBAUD || type == tmgBAUD_LIST) {
        return "serial channel";
    }
    if (type == tmgCAPTURE) {
        return "capture register";
    }
    switch (static_cast<TTimingInfo>(m_args.timing->TimingInfo)) {
    case TTimingInfo::tmgiPWM_PPG: {
        TDeviceFeatureSet features;
        if (m_cpu != nullptr && !m_device.empty()) {
            m_cpu->GetTimingFeatures(m_device, features);
        }
        return features.Contains(FeatPG) ? "PPG timer" : "PWM timer";
    }
    case TTimingInfo::tmgiWATCHDOG:
        return "watchdog";
    case TTimingInfo::tmgiAD:
        return "A/D converter";
    case TTimingInfo::tmgiCAN:
        return "CAN";
    case TTimingInfo::tmgiDEFAULT:
        break;
    }
    return "timer";
}

// Gives nullopt for a blank value or one that does not evaluate in the selected unit; callers must
// not take that for zero.
std::optional<TExtended> TTimingEditorPresenter::TargetValue() const {
    const std::string value = Trimmed(m_reqValue);
    if (value.empty()) {
        return std::nullopt;
    }
    TTimingRec rec;
    rec.Text = value + " " + CurrentUnit();
    rec.Reference = &WholePercentage();
    if (!EvaluateTimingRec(rec, m_args.item != nullptr ? m_args.item->UnitTypes() : TUnitTypes{})
             .empty()) {
        return std::nullopt;
    }
    if (m_kind != TUnitType::unitPRCNT) {
        return rec.Value;
    }
    const auto mode = static_cast<std::size_t>(CurrentMode());
    // The percentage is taken of the main timing's achieved ticks, then converted with the current
    // mode's factor: 25 % of 2000 ticks is 500 ticks before conversion.
    return TicksToDisplay(m_displayKind, m_factor[mode], m_mainTicks[mode] * rec.Value / 100);
}

// The obstacles are checked from the most basic on, and the first one found becomes the whole line
// with the warning mark set. Those early returns leave tiers untouched, so the drop-down gets no
// candidates from them.
std::pair<std::string, bool>
TTimingEditorPresenter::BuildClosestValuesText(TExtended target, TTimingTiers* tiers) const {
    if (m_cpu == nullptr) {
        return {"~Unavailable, Target CPU is not selected~", true};
    }
    if (!DeviceKnown()) {
        const std::string kind = DeviceKindText();
        return {m_device.empty() ? "~Unavailable, unassigned " + kind + "~"
                                 : "~Unavailable, unknown " + kind + " \"" + m_device + "\"~",
                true};
    }
    if (const std::string messages = JoinedMessages(m_messages); !messages.empty()) {
        return {messages, true};
    }
    const std::array<bool, 3>& active = m_args.active;
    if (std::none_of(active.begin(), active.end(), [](bool a) { return a; })) {
        return {"~Unavailable, bean is disabled~", true};
    }
    std::string text = "~Closest values:~ ";
    // Callers pass -1 when there is no usable request, so that case ends here as "none", without
    // the warning mark.
    if (target < 0 || (target == 0 && !ZeroAllowed())) {
        return {text + "none; ", false};
    }
    bool found = false;
    // Sets found even if the search itself yields nothing, because found only tells whether there
    // was a set to search. The same tiers object goes into each search, so in the per-mode branch
    // it is shared by the modes.
    const auto add = [&](const TValueIntervalSet& set, TExtended f) {
        found = true;
        text += ClosestValuesText(
                    FindClosestValues(set, m_displayKind, f, target, ZeroAllowed(), tiers),
                    m_displayKind) +
                "; ";
    };
    // With intersection on, one search in the common set is enough and the first factor converts
    // it. Otherwise each active mode that has values is searched with its own factor, under its
    // underlined name.
    if (m_intersect) {
        if (m_all != nullptr) {
            add(*m_all, m_factor[0]);
        }
    } else {
        for (std::size_t m = 0; m < 3; ++m) {
            if (!active[m] || m_sets[m] == nullptr) {
                continue;
            }
            text += "&" + std::string(SpeedModeNames[m]) + "&: ";
            add(*m_sets[m], m_factor[m]);
        }
    }
    if (!found) {
        text += "unavailable";
    }
    return {text, false};
}

std::string TTimingEditorPresenter::SectionText(const TValueIntervalSet& set, int mode) const {
    const TExtended f = m_factor[static_cast<std::size_t>(mode)];
    TIntervalSetPtr shown;
    // Overlapping intervals are trimmed for each runtime setting except FromInterval, which lists
    // the set as it came.
    if (SettingOfIndex() != TTotalTiming::FromInterval) {
        shown = TrimOverlappingIntervals(&set, true);
    } else {
        shown = CopyIntervalSet(&set);
    }
    // No values means no heading either, so the caller can append the result unconditionally.
    if (shown == nullptr || shown->Count() == 0) {
        return {};
    }
    std::string head = "~Possible values:~ ";
    // Only the expert view names speed modes. With intersection on, mode merely selects the factor
    // and does not appear in the heading.
    if (m_expert) {
        head = m_intersect
                   ? "~Possible in all speed modes:~ "
                   : "~Possible in " + std::string(SpeedModeNames[static_cast<std::size_t>(mode)]) +
                         " speed mode:~ ";
    }
    std::string list;
    if (m_displayKind == TUnitType::unitBAUD) {
        // Simplifying is done only on sorted sets. Baud rates do it at any size, unlike the branch
        // for other units below.
        if (shown->Sorted()) {
            shown = SimplifyIntervalSet(*shown);
        }
        list = PossibleBaudText(*shown, f, m_displayUnit);
    } else if (m_displayKind == TUnitType::unitBITS) {
        list = PossibleBitRateText(*shown, f);
    } else {
        // Decided before shown is replaced, since the simplified set may have a different count;
        // the text builder needs to know whether merging took place.
        const bool merge = shown->Count() > MergeAbove && shown->Sorted();
        if (merge) {
            shown = SimplifyIntervalSet(*shown);
        }
        list = PossibleValuesText(m_displayKind, *shown, f, merge);
    }
    return head + list + ";\r\n";
}

std::string TTimingEditorPresenter::PossibleSettingsBody() const {
    std::string body = PossibleValueSections();
    if (m_args.item != nullptr && m_args.item->IsOnlyHighSpeedOff() && m_expert) {
        body += "Low and Slow speed modes are ignored.";
    }
    return body;
}

// Empty when the device is unknown or the current mode's factor is 0, as ticks cannot be expressed
// in the display unit then.
std::string TTimingEditorPresenter::PossibleValueSections() const {
    std::string body;
    if (!DeviceKnown() || m_factor[static_cast<std::size_t>(CurrentMode())] == 0) {
        return body;
    }
    const std::array<bool, 3>& active = m_args.active;
    const bool anySet = std::any_of(m_sets.begin(), m_sets.end(),
                                    [](const TIntervalSetPtr& set) { return set != nullptr; });
    // The notice needs at least one mode with values of its own; if no mode has any, there is
    // nothing to intersect and it stays out.
    if (m_expert && m_intersect && m_all == nullptr && anySet) {
        body += "\r\n~There is not intersection, speed modes does not contain exactly same values "
                "(times)~";
    }
    if (m_intersect) {
        // Below expert the section comes from the high speed set alone, even with intersection on.
        const TValueIntervalSet* const set = m_expert ? m_all.get() : m_sets[0].get();
        if (set != nullptr) {
            body += SectionText(*set, 0);
        }
    } else {
        for (int m = 0; m < 3; ++m) {
            const auto i = static_cast<std::size_t>(m);
            if (active[i] && m_sets[i] != nullptr) {
                body += SectionText(*m_sets[i], m);
            }
        }
    }
    return body;
}

// Rebuilds the sections and then the closest values line. m_settingsBody must be stored first,
// because ShowClosestValues hands it to the view. While loading, nothing is shown and m_rebuild
// keeps its state.
void TTimingEditorPresenter::ShowPossibleSettings() {
    if (m_loading) {
        return;
    }
    m_rebuild = false;
    m_settingsBody = PossibleSettingsBody();
    ShowClosestValues();
}

// Cheaper than ShowPossibleSettings: it recomputes only the closest values line and reuses the
// stored sections.
void TTimingEditorPresenter::ShowClosestValues() {
    if (m_loading) {
        return;
    }
    const std::optional<TExtended> target = TargetValue();
    const auto [closest, warning] = BuildClosestValuesText(target.value_or(-1), nullptr);
    m_view.ShowPossibleSettings(closest, warning, m_settingsBody);
}

void TTimingEditorPresenter::PickFromRequested(int x, int y) {
    PickValue(true, x, y, Trimmed(m_reqValue) + " " + CurrentUnit());
}

void TTimingEditorPresenter::PickFromSettings(const std::string& text, std::size_t pos, int x,
                                              int y) {
    const std::string token = PickedSettingToken(text, pos);
    if (!token.empty()) {
        PickValue(false, x, y, token);
    }
}

// Evaluates the text, collects the achievable values near it, lets the user choose and puts the
// choice into the requested value. Each failure or cancelled choice returns before any state
// changes.
void TTimingEditorPresenter::PickValue(bool fromRequested, int x, int y, const std::string& text) {
    const TUnitTypes allowed = m_args.item != nullptr ? m_args.item->UnitTypes() : TUnitTypes{};
    const TParsedTimingValue parsed = ParseTimingValue(text, false, allowed, "");
    // A percentage is refused because the record below carries no reference to evaluate it
    // against.
    if (!parsed.Error.empty() || parsed.ValueText.empty() || parsed.UnitText == "%") {
        return;
    }
    TTimingRec rec;
    rec.Text = parsed.ValueText + " " + parsed.UnitText;
    if (!EvaluateTimingRec(rec, allowed).empty()) {
        return;
    }
    // Only the candidates are wanted here; the text is discarded.
    TTimingTiers tiers;
    (void)BuildClosestValuesText(rec.Value, &tiers);
    const auto entries = DropDownEntries(tiers);
    int chosen = -1;
    // A single candidate for a clicked setting is taken at once, while the requested value's edit
    // opens the list even for one. With no candidates chosen stays -1.
    if (!fromRequested && entries.size() == 1) {
        chosen = 0;
    } else if (entries.size() >= (fromRequested ? 1U : 2U)) {
        std::vector<std::string> texts;
        texts.reserve(entries.size());
        for (const auto& entry : entries) {
            texts.push_back(entry.second);
        }
        chosen =
            m_view.ChooseValue(fromRequested, x, y, texts, NearestListEntry(entries, rec.Value));
    }
    if (chosen < 0 || chosen >= static_cast<int>(entries.size())) {
        return;
    }
    const std::string& entry = entries[static_cast<std::size_t>(chosen)].second;
    // Splits the entry after its leading digits and dots: "12.5 ms" becomes "12.5" and "ms".
    std::size_t end = 0;
    while (end < entry.size() && (IsDigit(entry[end]) || entry[end] == '.')) {
        ++end;
    }
    std::string unit = Trimmed(entry.substr(end));
    m_reqValue = entry.substr(0, end);
    m_view.SetText(TTimingControl::ReqValue, m_reqValue);
    // The entries and the unit list name this unit differently; without the mapping the lookup
    // below would miss it.
    if (unit == "ticks") {
        unit = "Xtal ticks";
    }
    const auto at = std::find(m_units.begin(), m_units.end(), unit);
    // The picked number is already in the new unit, so only the precision is converted, and not
    // even that when it is a percentage. An unlisted or already selected unit falls through to the
    // handler for a changed value.
    if (!unit.empty() && at != m_units.end() && at - m_units.begin() != m_unit) {
        ChangeUnit(static_cast<int>(at - m_units.begin()), false, !m_precInPercent);
        return;
    }
    ReqValueChanged(m_reqValue);
}

} // namespace ds
