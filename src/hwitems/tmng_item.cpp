/*
 * Keeps the timing of one inspector item: an initial value with its precision and, for run-time
 * changes, a list of values or a low and a high limit. Typed text, stored state and an accepted
 * editor dialog go through setText, which splits the text into parts, parses them with the item's
 * unit kinds and writes them to m_timing. An edit that takes effect ends in FinishEdit, which
 * resets the remembered result and announces the change. check reports the first missing setting,
 * or else shows what m_state and m_pendingError remember. The unit kinds and default unit must be
 * in place before a value is parsed.
 */
#include "hwitems/tmng_item.h"

#include "hwitems/hw_item_services.h"
#include "hwitems/i_timing_editor.h"
#include "hwitems/prph_item.h"
#include "hwitems/prsc_item.h"
#include "hwitems/prsc_item_internal.h"

#include "cpu/cpu_bean.h"
#include "environment/env_config.h"
#include "project/bean.h"
#include "project/bean_lists.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_reader.h"
#include "items/bool_date_items.h"
#include "items/grup_items.h"
#include "items/insp_list.h"
#include "project/program_options.h"
#include "template/text_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace ds {

namespace {

// Rows are found by the numeric value of TTimingType, so their order must follow the enum;
// loadItem turns a row number straight back into a type.
struct TTimingTypeRow {
    std::string_view file;
    std::string_view macro;
};

// Persisted and macro names; the macro names are spelt as the driver templates compare them.
constexpr std::array<TTimingTypeRow, TimingTypeCount> TimingTypeRows = {{
    {"baud", "BAUD"},
    {"baud_list", "BAUD_LIST"},
    {"capture", "CATPURE"},
    {"period", "PERIOD"},
    {"period_list", "PERIOD_LIST"},
    {"compact", "PERIOD_COMPACT"},
    {"convtime", "AD_CONV_TIME"},
    {"universal", "UNIVERSAL"},
    {"universal_0", "UNVERSAL_incl0"},
    {"compval", "COMPARE_VALUE"},
    {"compval_nohilimit", "COMPARE_VALUE_NoHiLIMIT"},
    {"compval_compact", "COMPARE_VALUE_COMPACT"},
    {"compval_full_compact", "COMPARE_VALUE_COMPACT_full"},
    {"compval_nohilimit_compact", "COMPARE_VALUE_NoHiLIMIT_COMPACT"},
    {"compval_0", "COMPARE_VALUE_incl0"},
    {"compval_full", "COMPARE_VALUE_full"},
}};

// Indexed by the numeric value of TTimingInfo, in both directions, so the order must follow the
// enum.
constexpr std::array<std::string_view, TimingInfoCount> TimingInfoNames = {"default", "PWM",
                                                                           "watchdog", "AD", "CAN"};

// saveItem writes the kinds in this order, and loadItem recognises no kind that is not listed
// here.
constexpr std::array<TUnitType, 6> AllUnitTypes = {TUnitType::unitTICKS, TUnitType::unitTIME,
                                                   TUnitType::unitFREQ,  TUnitType::unitBAUD,
                                                   TUnitType::unitBITS,  TUnitType::unitPRCNT};

// Case-insensitive prefix test.
bool StartsWithText(std::string_view text, std::string_view prefix) {
    // The length test comes first, so a text shorter than the prefix is a plain mismatch.
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// Strips blanks at both ends; at the right end just spaces and tabs count, so a line break there
// would stay.
std::string_view TrimTimingBlanks(std::string_view text) {
    text = TrimLeftBlanks(text);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Plain character comparison, independent of the locale and valid for negative char values.
bool IsTimingDigit(char c) {
    return c >= '0' && c <= '9';
}

// Borrowed, not owned: whoever installs an editor keeps it alive until it is replaced or set back
// to null.
ITimingEditor* g_timingEditor = nullptr;

// Holds back the item beeps while a definition is read.
struct TNoBeep {
    // The counter is raised and lowered rather than set, so holders may nest and beeps return when
    // the last one ends. A null status makes the object do nothing.
    explicit TNoBeep(TKS_Sts* status) : m_status(status) {
        if (m_status != nullptr) {
            ++m_status->NoBeepCount;
        }
    }
    ~TNoBeep() {
        if (m_status != nullptr) {
            --m_status->NoBeepCount;
        }
    }
    // A copy would lower NoBeepCount a second time, hence no copying.
    TNoBeep(const TNoBeep&) = delete;
    TNoBeep& operator=(const TNoBeep&) = delete;
    TKS_Sts* m_status;
};

} // namespace

ITimingEditor::~ITimingEditor() = default;

ITimingEditor& TimingEditor() {
    // Callers get a usable reference even when no editor is installed, so they need no null test.
    static TNullTimingEditor none;
    return g_timingEditor != nullptr ? *g_timingEditor : none;
}

void SetTimingEditor(ITimingEditor* editor) {
    g_timingEditor = editor;
}

std::string_view TimingTypeFileName(TTimingType type) noexcept {
    // No range check: the type must lie below TimingTypeCount. Values set by loadItem do, because
    // it assigns row numbers.
    return TimingTypeRows[static_cast<std::size_t>(type)].file;
}

std::string_view TimingTypeMacroName(TTimingType type) noexcept {
    return TimingTypeRows[static_cast<std::size_t>(type)].macro;
}

std::string_view TimingInfoFileName(TTimingInfo info) noexcept {
    return TimingInfoNames[static_cast<std::size_t>(info)];
}

TTmngItem::TTmngItem(TInspList* owner) : TStrgPrev(owner) {
    // The qualified call says which init runs: inside a constructor a virtual call would not reach
    // a derived class anyway.
    TTmngItem::init();
}

TTmngItem::~TTmngItem() = default;

std::string_view TTmngItem::className() const {
    return "TTmngItem";
}

// Starts with ticks both as default unit and as the one accepted kind, so the two agree until
// loadItem reads others.
void TTmngItem::init() {
    TStrgPrev::init();
    m_imageIndex = 1;
    m_timing = TTotalTiming{};
    m_timing.TimingType = static_cast<std::uint8_t>(TTimingType::tmgUNIVERSAL);
    m_defaultUnit = "ticks";
    m_unitTypes = TUnitTypes{TUnitType::unitTICKS};
    m_onlyHighSpeed = nullptr;
}

TTimingType TTmngItem::GetTimingType() const {
    return static_cast<TTimingType>(m_timing.TimingType);
}

void TTmngItem::SetTimingType(TTimingType type) {
    m_timing.TimingType = static_cast<std::uint8_t>(type);
}

TTimingInfo TTmngItem::GetTimingInfo() const {
    return static_cast<TTimingInfo>(m_timing.TimingInfo);
}

void TTmngItem::SetTimingInfo(TTimingInfo info) {
    m_timing.TimingInfo = static_cast<std::uint8_t>(info);
}

// Rests on the enum order: tmgCOMPARE_VALUE and everything after it are compare types. A new type
// that is not one must be placed before it.
bool TTmngItem::IsCompareValue() const {
    return m_timing.TimingType >= static_cast<std::uint8_t>(TTimingType::tmgCOMPARE_VALUE);
}

bool TTmngItem::AcceptsZero() const {
    switch (GetTimingType()) {
    case TTimingType::tmgUNIVERSAL_incl0:
    case TTimingType::tmgCMPVAL_full_COMPACT:
    case TTimingType::tmgCMPVAL_incl0:
    case TTimingType::tmgCMPVAL_full:
        return true;
    default:
        return false;
    }
}

// An item without a bean counts as inactive in every speed mode.
bool TTmngItem::BeanActiveIn(int speedMode) const {
    const TBean* const bean = TBean::GetItemBean(this);
    return bean != nullptr && bean->IsActiveInSpeedMode(speedMode);
}

int TTmngItem::CurrentMode() const {
    return GetItemSpeedMode(*this);
}

// Gives an empty text when no peripheral is linked, so callers need not test the link.
std::string TTmngItem::PeripheralText() const {
    return m_periphery != nullptr ? m_periphery->getText() : std::string();
}

std::string TTmngItem::TimingPeripheral() const {
    return PeripheralText();
}

// The pending text counts as well as the state, because check moves m_state to ToSet for a while
// although the failure is still remembered.
bool TTmngItem::HasTimingError() const {
    return m_state == TTmngState::Failed || !m_pendingError.empty();
}

// --- the text language ---------------------------------------------------------------------------

TTmngItem::TPart TTmngItem::ParsePart(std::string_view text) {
    // ParsePart turns one piece of text into a selector and a value. "mode 2: 10 us" matches
    // "mode", reads n = 2, drops the colon and yields mode 2 with the value "10 us". Text that
    // starts with no known word becomes the value of a default part.
    struct TWord {
        std::string_view word;
        TSelector selector;
    };
    // Longer words stand before their own beginnings. Were "init" tried first, "init value: 5 ms"
    // would leave "value: 5 ms" as the value.
    static constexpr std::array<TWord, 11> Words = {{
        {"init value", TSelector::InitValue},
        {"init", TSelector::InitValue},
        {"precision", TSelector::Precision},
        {"prec", TSelector::Precision},
        {"low limit", TSelector::LowLimit},
        {"low", TSelector::LowLimit},
        {"high limit", TSelector::HighLimit},
        {"high", TSelector::HighLimit},
        {"mode", TSelector::Mode},
        {"run", TSelector::Run},
        {"RTS", TSelector::Run},
    }};
    std::string_view rest = text;
    for (const TWord& word : Words) {
        if (!StartsWithText(rest, word.word)) {
            continue;
        }
        rest = TrimLeftBlanks(rest.substr(word.word.size()));
        // A word with nothing after it selects nothing; the search goes on with an empty rest and
        // ends in a part without a value.
        if (rest.empty()) {
            continue;
        }
        TPart part;
        part.selector = word.selector;
        if (word.selector == TSelector::Mode) {
            if (!IsTimingDigit(rest.front())) {
                // A word that only starts like "mode": the rest is the init value.
                break;
            }
            // At most two digits are read, so n stays within 0 to 99 and cannot overflow.
            std::size_t digits = 1;
            if (rest.size() > 1 && IsTimingDigit(rest[1])) {
                digits = 2;
            }
            int n = 0;
            for (std::size_t i = 0; i < digits; ++i) {
                n = n * 10 + (rest[i] - '0');
            }
            rest = TrimLeftBlanks(rest.substr(digits));
            // "mode 2" alone ends here with an empty rest. "mode 2:" passes, since the colon is
            // still there, and gives mode 2 with an empty value, which ApplyParts takes as a
            // deletion.
            if (n > MaxTimingListValues || rest.empty()) {
                continue;
            }
            part.mode = n;
        }
        // One separator is dropped and it is optional: "prec 5%" and "prec: 5%" give the same
        // part.
        if (!rest.empty() && (rest.front() == ':' || rest.front() == '=')) {
            rest.remove_prefix(1);
        }
        part.value = std::string(TrimLeftBlanks(rest));
        return part;
    }
    TPart part;
    part.value = std::string(rest);
    return part;
}

// Entry point for typed text, loaded values and accepted dialog values. A text without a semicolon
// is one part and skips the passes of ApplyParts.
void TTmngItem::setText(std::string_view text) {
    if (text.find(';') == std::string_view::npos) {
        ApplyPart(ParsePart(text));
        return;
    }
    ApplyParts(text);
}

// Works in three steps: apply the parts in order while marking deletions, apply most of them again
// backwards, then erase the marked values. Deletions come last so that "mode N" means the same
// position throughout the text.
void TTmngItem::ApplyParts(std::string_view text) {
    std::vector<TPart> parts;
    std::vector<std::string> raw;
    std::size_t start = 0;
    // The test includes start == text.size(), so a text ending in a semicolon yields one more,
    // empty part.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string_view piece = TrimLeftBlanks(text.substr(start, end - start));
        raw.emplace_back(piece);
        parts.push_back(ParsePart(piece));
        start = end + 1;
    }
    // Mode 0 is not a deletion, because it stands for the initial value and not for a place in the
    // list.
    const auto isDeletion = [](const TPart& part) {
        return part.selector == TSelector::Mode && part.mode > 0 && part.value.empty();
    };
    std::vector<std::size_t> applied;
    // The positions of the values to delete. Until the deletions only appends change the list's
    // length, so the marked positions stay; deleting from the last keeps the earlier ones, and
    // exactly the marked values go.
    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!isDeletion(parts[i])) {
            ApplyPart(parts[i]);
            applied.push_back(i);
            continue;
        }
        // Marked so that the values moving into its place are not taken for duplicates.
        const auto at = static_cast<std::size_t>(parts[i].mode - 1);
        if (at < m_timing.List.size() &&
            std::find(marked.begin(), marked.end(), at) == marked.end()) {
            // Position numbers in the text count from 1, the list from 0. The prefix turns "10 us"
            // into "0000010 us", so a later part may bring "10 us" to another place without being
            // refused.
            m_timing.List[at] = "00000" + m_timing.List[at];
            marked.push_back(at);
        }
    }
    // The second pass gives refused values another chance. With the list A, B and the text "mode
    // 1:B;mode 2:C", the first pass refuses B as a duplicate and then sets place 2 to C; going
    // backwards, place 1 now takes B and the list is B, C.
    for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
        // Nothing follows the last part, so repeating it gains nothing. An "RTS:" part must not
        // run again: "RTS:list0" would empty the list that later parts have just filled.
        if (*it + 1 == parts.size() || StartsWithText(raw[*it], "RTS:")) {
            continue;
        }
        ApplyPart(parts[*it]);
    }
    std::sort(marked.begin(), marked.end(), std::greater<>());
    bool deleted = false;
    for (const std::size_t at : marked) {
        if (at < m_timing.List.size()) {
            m_timing.List.erase(m_timing.List.begin() + static_cast<std::ptrdiff_t>(at));
            deleted = true;
        }
    }
    // ApplyPart finishes its own edits, but erasing here bypasses it, so one common FinishEdit
    // announces all the deletions.
    if (deleted) {
        FinishEdit();
    }
}

// Sets how the value may change at run time. "list0" is "list" with the stored values thrown away;
// an unknown word beeps and changes nothing.
void TTmngItem::ApplyRuntimeWord(std::string_view word) {
    word = TrimTimingBlanks(word);
    std::uint8_t setting = TTotalTiming::FixedValue;
    bool clearList = false;
    if (SameText(word, "none")) {
        setting = TTotalTiming::FixedValue;
    } else if (SameText(word, "list")) {
        setting = TTotalTiming::FromList;
    } else if (SameText(word, "list0")) {
        setting = TTotalTiming::FromList;
        clearList = true;
    } else if (SameText(word, "limits")) {
        setting = TTotalTiming::FromInterval;
    } else {
        ItemBeep(status());
        return;
    }
    // Repeating the current setting is no edit, except that "list0" still has work to do while the
    // list holds values.
    if (setting == m_timing.RuntimeSetting && !(clearList && !m_timing.List.empty())) {
        return;
    }
    if (clearList) {
        m_timing.List.clear();
    }
    // In list mode the initial value may not also be a list entry, a rule ApplyPart enforces for
    // new values. A clash that arose in another mode is settled here by clearing the initial
    // value.
    if (setting == TTotalTiming::FromList && !clearList) {
        const bool inList =
            std::any_of(m_timing.List.begin(), m_timing.List.end(), [&](const std::string& value) {
                return SameText(value, m_timing.InitValue);
            });
        if (inList) {
            m_timing.InitValue.clear();
        }
    }
    m_timing.RuntimeSetting = setting;
    FinishEdit();
}

// Returns true when the list was changed, and ApplyPart calls FinishEdit on that answer alone.
// Here position counts from 0.
bool TTmngItem::ApplyListValue(int position, const std::string& value) {
    auto& list = m_timing.List;
    const auto at = static_cast<std::size_t>(position);
    const auto sameAs = [&](const std::string& other) { return SameText(other, value); };
    // Any position past the end appends: position 7 in a list of two values fills place 2, so the
    // list never gets gaps.
    if (at >= list.size()) {
        if (value.empty()) {
            return false;
        }
        // A new value must differ, ignoring case, from every list entry and from the initial
        // value, and the list must have room. Otherwise it beeps and stays as it is.
        if (std::any_of(list.begin(), list.end(), sameAs) || sameAs(m_timing.InitValue) ||
            list.size() >= static_cast<std::size_t>(MaxTimingListValues)) {
            ItemBeep(status());
            return false;
        }
        list.push_back(value);
        return true;
    }
    // An empty value inside the list removes the entry, and the later ones move down by one place.
    if (value.empty()) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }
    // The comparison is exact, so typing the same value with other letter case still counts as a
    // change; the duplicate test below leaves out the entry itself.
    if (list[at] == value) {
        return false;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i != at && sameAs(list[i])) {
            ItemBeep(status());
            return false;
        }
    }
    if (sameAs(m_timing.InitValue)) {
        ItemBeep(status());
        return false;
    }
    list[at] = value;
    return true;
}

// Applies one parsed part. Each refusal beeps and returns before m_timing is touched, so a bad
// part leaves the earlier value in place.
void TTmngItem::ApplyPart(const TPart& part) {
    if (part.selector == TSelector::Run) {
        ApplyRuntimeWord(part.value);
        return;
    }
    const bool isPrecision = part.selector == TSelector::Precision;
    const TParsedTimingValue parsed =
        ParseTimingValue(part.value, isPrecision, m_unitTypes, m_defaultUnit);
    if (!parsed.Error.empty()) {
        ItemBeep(status());
        return;
    }
    // A value is stored as number, one space and unit, or not at all. If either half is missing
    // the text is empty, which clears the field it is meant for.
    const std::string value = parsed.ValueText.empty() || parsed.UnitText.empty()
                                  ? std::string()
                                  : parsed.ValueText + " " + parsed.UnitText;
    switch (part.selector) {
    case TSelector::InitValue:
    case TSelector::Mode:
        // "mode 0" skips this branch and is handled as the initial value.
        if (part.selector == TSelector::Mode && part.mode > 0) {
            if (!ApplyListValue(part.mode - 1, value)) {
                return;
            }
            break;
        }
        // Outside list mode the clash is let through; ApplyRuntimeWord deals with it when the
        // setting becomes "list".
        if (m_timing.RuntimeSetting == TTotalTiming::FromList &&
            std::any_of(m_timing.List.begin(), m_timing.List.end(),
                        [&](const std::string& other) { return SameText(other, value); })) {
            ItemBeep(status());
            return;
        }
        // The unit text and unit type are stored beside the value and must change together with
        // it.
        if (!SameText(value, m_timing.InitValue)) {
            m_timing.InitValue = value;
            m_timing.UnitText = parsed.UnitText;
            const TUnitType kind = UnitTypeOfText(parsed.UnitText, TUnitType::unitTICKS);
            // Percent as the value's unit type is kept just for items whose kinds name it; for
            // others the type falls back to ticks.
            m_timing.UnitType =
                kind == TUnitType::unitPRCNT && !m_unitTypes.Contains(TUnitType::unitPRCNT)
                    ? TUnitType::unitTICKS
                    : kind;
        } else if (value == getText()) {
            // Value and shown text already agree, so no change is announced. If the shown text
            // differs, the code goes on to FinishEdit, which copies InitValue into it.
            return;
        }
        break;
    case TSelector::Precision:
        // The number is stored without its unit; PrecInProc tells whether it is a percentage. "5%"
        // is kept as "5" with the flag set.
        m_timing.Precision = parsed.ValueText;
        m_timing.PrecInProc = parsed.UnitText == "%";
        break;
    case TSelector::LowLimit:
        m_timing.LowLimit = value;
        break;
    case TSelector::HighLimit:
        m_timing.HighLimit = value;
        break;
    // Run was handled at the top, and Fail carries nothing to store.
    case TSelector::Run:
    case TSelector::Fail:
        return;
    }
    FinishEdit();
}

// The common end of an edit. State and pending error are reset before doChanged, so whatever
// reacts to the change no longer sees the previous result.
void TTmngItem::FinishEdit() {
    setValueDirect(m_timing.InitValue);
    m_state = TTmngState::Changed;
    m_pendingError.clear();
    doChanged();
}

// --- persistence ---------------------------------------------------------------------------------

void TTmngItem::loadItem(const TLines& lines, int& cursor) {
    {
        const TNoBeep quiet(status());
        TStrgPrev::loadItem(lines, cursor);
    }
    const std::string type = ReadStrField(lines, cursor, "TimingType", "");
    // An unknown or missing name matches no row and leaves the type as it was.
    for (int i = 0; i < TimingTypeCount; ++i) {
        if (SameText(type, TimingTypeRows[static_cast<std::size_t>(i)].file)) {
            m_timing.TimingType = static_cast<std::uint8_t>(i);
        }
    }
    const std::string info = ReadStrField(lines, cursor, "TimingInfo", "");
    for (int i = 0; i < TimingInfoCount; ++i) {
        if (SameText(info, TimingInfoNames[static_cast<std::size_t>(i)])) {
            m_timing.TimingInfo = static_cast<std::uint8_t>(i);
        }
    }
    m_defaultUnit = ReadStrField(lines, cursor, "DefaultUnit", m_defaultUnit);
    const std::string units = ReadStrField(lines, cursor, "UnitTypes", "");
    // Collects the kinds as one bit each. "[a, b]" is cut into "[a" and "b]", and the brackets are
    // stripped from each piece. The comma saveItem writes after the last name just yields an empty
    // piece.
    std::uint8_t bits = 0;
    std::size_t start = 0;
    while (start <= units.size()) {
        const std::size_t end = std::min(units.find(',', start), units.size());
        std::string_view name =
            TrimTimingBlanks(std::string_view(units).substr(start, end - start));
        while (!name.empty() && (name.front() == '[' || name.front() == '(')) {
            name.remove_prefix(1);
        }
        while (!name.empty() && (name.back() == ']' || name.back() == ')')) {
            name.remove_suffix(1);
        }
        for (const TUnitType kind : AllUnitTypes) {
            if (SameText(TrimTimingBlanks(name), UnitTypeName(kind))) {
                bits = static_cast<std::uint8_t>(bits | (1u << static_cast<unsigned>(kind)));
            }
        }
        start = end + 1;
    }
    // The set must not be empty, so a field without any known name means ticks.
    m_unitTypes = bits == 0 ? TUnitTypes{TUnitType::unitTICKS} : TUnitTypes{bits};
    // Ticks are taken out when another kind remains; an item that knows ticks alone keeps them, or
    // it would accept no unit.
    if (ProgramOptions().DisableTicksUnit && m_unitTypes.Contains(TUnitType::unitTICKS) &&
        m_unitTypes.Bits() != TUnitTypes{TUnitType::unitTICKS}.Bits()) {
        m_unitTypes = TUnitTypes{static_cast<std::uint8_t>(
            m_unitTypes.Bits() & ~TUnitTypes{TUnitType::unitTICKS}.Bits())};
    }
    // The unit check accepts percent whatever the kinds, so a default of percent is kept only
    // when the item's kinds name it.
    if (!NormalizeUnitText(m_defaultUnit, m_unitTypes) ||
        (m_defaultUnit == "%" && !m_unitTypes.Contains(TUnitType::unitPRCNT))) {
        m_defaultUnit.clear();
    }
    m_overclocked = ReadBoolField(lines, cursor, "Overclocked", false);
    // Relies on the baud types being first in the enum, up to tmgBAUD_LIST. The precision is set
    // before the default value is applied, so a precision given in that text wins.
    if (m_timing.TimingType <= static_cast<std::uint8_t>(TTimingType::tmgBAUD_LIST) &&
        m_unitTypes.Contains(TUnitType::unitBAUD)) {
        m_timing.Precision = "1.5";
    }
    // Read last because setText parses with the unit kinds and the default unit set above.
    const std::string value = ReadStrField(lines, cursor, "DefaultValue", "");
    if (!value.empty()) {
        setText(value);
    }
}

// Writes the fields in the order in which loadItem reads them; keep the two in step.
void TTmngItem::saveItem(TLines& lines) const {
    TStrgPrev::saveItem(lines);
    WriteStrField(lines, "TimingType", TimingTypeFileName(GetTimingType()));
    WriteStrField(lines, "TimingInfo", TimingInfoFileName(GetTimingInfo()));
    WriteStrField(lines, "DefaultUnit", m_defaultUnit);
    std::string units;
    for (const TUnitType kind : AllUnitTypes) {
        if (m_unitTypes.Contains(kind)) {
            units += std::string(UnitTypeName(kind)) + ",";
        }
    }
    WriteStrField(lines, "UnitTypes", units);
    WriteStrField(lines, "Overclocked", m_overclocked ? "Yes" : "No");
    WriteStrField(lines, "DefaultValue", m_timing.InitValue);
}

void TTmngItem::loadState(const TLines& lines, int& cursor) {
    TInspItem::loadState(lines, cursor);
    FinishLoadedState(m_timing.LoadFromFields(lines, cursor));
}

void TTmngItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    FinishLoadedState(m_timing.LoadFromStorage(storage));
}

// A setting the timing could not keep is reported only once the requirement is whole, so the
// value read with it is the one the project goes on with.
void TTmngItem::FinishLoadedState(const std::optional<TTotalTiming::TBadSetting>& bad) {
    // Frequencies are converted first, because setText below would parse them with the item's
    // present unit kinds.
    NormalizeLoadedValues();
    const std::string init = m_timing.InitValue;
    // With InitValue emptied, a stored value differs from it and takes the full path through
    // ApplyPart, which also sets the unit text and unit type.
    m_timing.InitValue.clear();
    setText(init);
    if (m_timing.InitValue.empty() && !init.empty()) {
        // A stored value the item no longer takes as typed (a unit since left out, a value also
        // in the list) stays as it was saved: its check then says what is wrong with it, and the
        // next save does not write the user's timing away.
        m_timing.InitValue = init;
        setValueDirect(init);
    }
    // Set here again because the branch that puts the stored value back does not pass through
    // FinishEdit.
    m_state = TTmngState::Changed;
    if (bad && list() != nullptr) {
        list()->ReportStateError(bad->line, bad->message);
    }
}

void TTmngItem::saveState(TLines& lines) const {
    TStrgPrev::saveState(lines);
    m_timing.SaveToFields(lines);
}

void TTmngItem::saveStateToStorage(TAbstractStorage& storage) const {
    TStrgPrev::saveStateToStorage(storage);
    m_timing.SaveToStorage(storage);
}

// A fixed value is written as the base class does it. Otherwise one element carries everything:
// "init", "runtime_settings" and then "low" and "high", or "mode_1", "mode_2" and so on for the
// list.
void TTmngItem::saveSimpleState(TAbstractStorage& storage) const {
    if (m_timing.RuntimeSetting == TTotalTiming::FixedValue) {
        TStrgPrev::saveSimpleState(storage);
        return;
    }
    // Values go through XmlCharRefs because they end up inside a quoted attribute.
    const auto attribute = [](std::string_view name, std::string_view value) {
        return " " + std::string(name) + "=\"" + XmlCharRefs(value) + "\"";
    };
    std::string line =
        MakeIdentifier(itemName()) + attribute("init", getText()) +
        attribute("runtime_settings",
                  m_timing.RuntimeSetting == TTotalTiming::FromInterval ? "interval" : "list");
    if (m_timing.RuntimeSetting == TTotalTiming::FromInterval) {
        line += attribute("low", m_timing.LowLimit) + attribute("high", m_timing.HighLimit);
    } else {
        for (std::size_t i = 0; i < m_timing.List.size(); ++i) {
            // Numbered from 1, like the "mode N" words of the text language.
            line += attribute("mode_" + std::to_string(i + 1), m_timing.List[i]);
        }
    }
    storage.GetLines().push_back("<" + line + " />");
}

// A frequency stored for an item that now accepts only times becomes its period, so the timing
// the user asked for stays the same.
std::string TTmngItem::RewrittenAsTime(const std::string& text) const {
    // Conversion is for items that take times but no frequencies; others get their text back
    // untouched.
    if (text.empty() || m_unitTypes.Contains(TUnitType::unitFREQ) ||
        !m_unitTypes.Contains(TUnitType::unitTIME)) {
        return text;
    }
    // Parsed with a wider set of kinds than the item's own, which by now would refuse a frequency.
    // A text that fails to parse, or is no frequency, is returned as it is.
    const TParsedTimingValue parsed = ParseTimingValue(text, false, TUnitTypes{0x3F}, "");
    if (!parsed.Error.empty() ||
        UnitTypeOfText(parsed.UnitText, TUnitType::unitTICKS) != TUnitType::unitFREQ) {
        return text;
    }
    try {
        const std::optional<TExtended> number = TryStrToFloat(parsed.ValueText);
        // Zero or a negative frequency has no period, so the text stays for the later check to
        // judge.
        if (!number.has_value() || *number <= 0) {
            return text;
        }
        // The number is scaled by its unit and then inverted: 4 kHz has a period of 0.25 ms, so a
        // stored "4 kHz" becomes that time.
        const TExtended megahertz = *number * UnitScaleFactor(parsed.UnitText);
        if (megahertz <= 0) {
            return text;
        }
        const TExtended ms = UnitScaleFactor("ms") / megahertz;
        // The result is written in ms whatever the unit was before.
        return FloatToText6Trim(ms) + " ms";
    } catch (const std::runtime_error&) {
        // A number that cannot be converted keeps its stored text, so loading goes on.
        return text;
    }
}

// Covers all stored values except the precision, whatever the runtime setting, so that a later
// change of the setting does not bring back an old frequency.
void TTmngItem::NormalizeLoadedValues() {
    m_timing.InitValue = RewrittenAsTime(m_timing.InitValue);
    m_timing.LowLimit = RewrittenAsTime(m_timing.LowLimit);
    m_timing.HighLimit = RewrittenAsTime(m_timing.HighLimit);
    for (std::string& value : m_timing.List) {
        value = RewrittenAsTime(value);
    }
}

namespace {

// The link must name an item of the class; another class is an error of the definition file.
template <class T>
T* ReadTypedLink(const TInspItem& self, const TLines& lines, int& cursor, std::string_view key,
                 T* old, std::string_view className) {
    // readLink takes the cursor by reference and may move it, so the place for an error report is
    // remembered first.
    const int at = cursor;
    TInspItem* const target = self.readLink(lines, cursor, key, old);
    if (target == nullptr) {
        return nullptr;
    }
    auto* const typed = dynamic_cast<T*>(target);
    // The cast also accepts derived classes. A given className narrows this to exactly that class;
    // an empty one leaves the cast as the sole test.
    if (typed != nullptr && (className.empty() || target->className() == className)) {
        return typed;
    }
    if (self.list() != nullptr) {
        self.list()->ReportDefinitionError(
            at, std::string(key) + " must name " +
                    std::string(className.empty() ? "an item" : className));
    }
    return nullptr;
}

} // namespace

// A link of the wrong class ends up null, so the other methods must cope with each of these
// pointers being null.
void TTmngItem::loadLinks(const TLines& lines, int& cursor) {
    TStrgPrev::loadLinks(lines, cursor);
    m_mainTiming = ReadTypedLink<TTmngItem>(*this, lines, cursor, "MainLink", m_mainTiming, "");
    m_periphery = ReadTypedLink<TPrphItem>(*this, lines, cursor, "PrphLink", m_periphery, "");
    // The prescaler is held as a plain TInspItem, so the cast proves nothing and the class name
    // does the checking.
    m_prescaler =
        ReadTypedLink<TInspItem>(*this, lines, cursor, "PrscLink", m_prescaler, "TPrscItem");
    m_sameValues = ReadTypedLink<TBoolItem>(*this, lines, cursor, "SameValsLink", m_sameValues, "");
    m_onlyHighSpeed = ReadTypedLink<TBoolGrupItem>(*this, lines, cursor, "OnlyHighSpeedLink",
                                                   m_onlyHighSpeed, "");
}

void TTmngItem::saveLinks(TLines& lines) const {
    TStrgPrev::saveLinks(lines);
    writeLink(lines, "MainLink", m_mainTiming);
    writeLink(lines, "PrphLink", m_periphery);
    writeLink(lines, "PrscLink", m_prescaler);
    writeLink(lines, "SameValsLink", m_sameValues);
    writeLink(lines, "OnlyHighSpeedLink", m_onlyHighSpeed);
}

// The runtime setting is added to an existing hint; an item without a hint stays without one. The
// base call decides through html which line break fits.
std::string TTmngItem::getShowHint(bool& html) const {
    std::string hint = TStrgPrev::getShowHint(html);
    if (hint.empty()) {
        return hint;
    }
    const std::uint8_t setting = m_timing.RuntimeSetting;
    hint += html ? "<BR/>" : "\r\n";
    hint += "Selected runtime setting: ";
    hint += setting == TTotalTiming::FromInterval ? "from time interval"
            : setting == TTotalTiming::FromList   ? "from list of values"
                                                  : "fixed value";
    return hint;
}

// --- check ---------------------------------------------------------------------------------------

std::string TTmngItem::FirstCheckError(TCpu* cpu) const {
    // Tests run in a fixed order and the first failure is the one reported. The null tests for the
    // CPU and the peripheral must precede the calls made through them. An empty result means the
    // settings are complete.
    if (m_timing.InitValue.empty()) {
        return "Unassigned timing";
    }
    if (m_timing.Precision.empty()) {
        return "Unassigned precision";
    }
    if (cpu == nullptr) {
        return std::string(TargetCpuNotSelected);
    }
    if (m_periphery == nullptr || m_periphery->getText().empty()) {
        return "Unassigned peripheral";
    }
    const std::string device = PeripheralText();
    // A shared entry also counts as a known device, but further down it is limited to a fixed
    // value.
    const bool shared = cpu->HasSharedDeviceEntry(device);
    if (!cpu->IsDevice(device) && !shared) {
        return "Unknown peripheral";
    }
    if (m_periphery->hasError()) {
        return "Peripheral is not set properly (property \"" + m_periphery->itemName() + "\")";
    }
    if (m_timing.RuntimeSetting == TTotalTiming::FromInterval && m_timing.LowLimit.empty()) {
        return "Unassigned low limit";
    }
    if (m_timing.RuntimeSetting == TTotalTiming::FromInterval && m_timing.HighLimit.empty()) {
        return "Unassigned high limit";
    }
    if (m_timing.RuntimeSetting == TTotalTiming::FromList && m_timing.List.empty()) {
        return "List has only one initialization item";
    }
    // A list read from a file may be longer than the text language allows; it is kept as read
    // but builds no request, whose places could not hold it.
    if (m_timing.RuntimeSetting == TTotalTiming::FromList &&
        m_timing.List.size() > static_cast<std::size_t>(MaxTimingListValues)) {
        return std::string(TooManyListValues);
    }
    if (m_timing.RuntimeSetting != TTotalTiming::FixedValue && shared) {
        return "Runtime setting is not supported for shared RTI";
    }
    return {};
}

void TTmngItem::check() {
    // The state before this check decides what is shown below, so it is saved before the item is
    // set to ToSet. A solved item keeps its state.
    const TTmngState remembered = m_state;
    if (m_state != TTmngState::Solved) {
        m_state = TTmngState::ToSet;
    }
    TStrgPrev::check();
    const std::string error = FirstCheckError(GetItemCpu(*this));
    if (!error.empty()) {
        setError(error);
    } else {
        // The first active speed mode ends the search; it matters that there is one, not which one
        // it is.
        int active = -1;
        for (int mode = 0; mode < 3 && active < 0; ++mode) {
            if (BeanActiveIn(mode)) {
                active = mode;
            }
        }
        const TBean* const bean = TBean::GetItemBean(this);
        if (active < 0) {
            setError(bean != nullptr && bean->GetEnabled() ? "Bean is disabled in all speed modes"
                                                           : "Bean is disabled");
        } else if (remembered == TTmngState::Failed) {
            // Goes to the base class directly: the pending text already had its indexes replaced,
            // and the setError of this class would process it again.
            TStrgPrev::setError(m_pendingError);
            m_state = TTmngState::Failed;
        } else if (remembered == TTmngState::Solved) {
            showAdjustedTiming();
        } else {
            // A change has made the old error and status sign meaningless, so they are removed
            // before a warning or an empty status is shown.
            if (remembered == TTmngState::Changed) {
                setErrorFlag(false);
                setStatusSign(-1);
            }
            if (!m_pendingWarning.empty()) {
                addWarning(m_pendingWarning);
            } else {
                showStatusText("");
            }
        }
    }
    if (hasError()) {
        // An error other than the remembered one drops the old result and asks for a new check of
        // the bean. Showing the remembered failure again does not, or each check would ask for
        // another.
        if (remembered != TTmngState::Failed || errorText() != m_pendingError) {
            m_state = TTmngState::Changed;
            m_pendingError.clear();
            if (TBean* const bean = TBean::GetItemBean(this)) {
                bean->SetNeedsCheck(true);
            }
        }
        return;
    }
    // Undoes the temporary ToSet: the state may rise during a check but does not end below the one
    // it started with. This depends on the numeric order of TTmngState.
    if (static_cast<int>(m_state) < static_cast<int>(remembered)) {
        m_state = remembered;
    }
}

// --- reactions -----------------------------------------------------------------------------------

// The prescaler item shares its selected prescaler device as the clock of this peripheral.
void TTmngItem::TellPrescalerClockedDevice() {
    // Does nothing unless the link is a TPrscItem, a peripheral is linked and a prescaler is
    // selected.
    auto* const prescaler = dynamic_cast<TPrscItem*>(m_prescaler);
    if (prescaler == nullptr || m_periphery == nullptr || !prescaler->IsPrescalerSelected()) {
        return;
    }
    prescaler->SetClockedDevice(PeripheralText());
}

void TTmngItem::itemChanged(TInspItem* item) {
    TStrgPrev::itemChanged(item);
    if (item != nullptr && item == m_periphery && GetTimingInfo() == TTimingInfo::tmgiAD) {
        // The converter may have changed: the item's request is taken back everywhere and the
        // next timing pass places it with the converter it names now.
        if (TCpu* const cpu = GetItemCpu(*this)) {
            cpu->AddADTimingRequest("*", this, false);
        }
    }
    // A null item is taken as a change that may concern everything, and any speed item counts as
    // well because activity depends on the speed mode.
    const bool related = item == this || item == nullptr || item == m_prescaler ||
                         item == m_periphery || item == m_sameValues || item == m_onlyHighSpeed ||
                         dynamic_cast<TSpeedItem*>(item) != nullptr;
    if (!related) {
        return;
    }
    {
        // Beans marked for a check wait until this change is complete.
        TKS_Sts* const sts = status();
        // The guard lives in this inner block, so it has ended before the bean is marked below.
        // Without a status there is no flag to guard.
        const TPrscFlagGuard guard(sts != nullptr ? &sts->ReallocGuard : nullptr);
        if (item != nullptr && (item == m_prescaler || item == m_periphery)) {
            // The prescaler is rechecked before TellPrescalerClockedDevice asks it whether a
            // prescaler is selected.
            if (item == m_periphery && m_prescaler != nullptr) {
                m_prescaler->recheck();
            }
            TellPrescalerClockedDevice();
        }
        checkIt_Ex();
    }
    if (TBean* const bean = TBean::GetItemBean(this)) {
        bean->SetNeedsCheck(true);
    }
}

int TTmngItem::action(IInspectorBox* box, int code, int x, int y) {
    // Code 4 runs the timing editor; other codes belong to the base class. The result is 10 when
    // the values were accepted and 8 when the editor was not opened or was cancelled.
    if (code != 4) {
        return TStrgPrev::action(box, code, x, y);
    }
    TBean* const bean = TBean::GetItemBean(this);
    TTimingEditorArgs args;
    for (int mode = 0; mode < 3; ++mode) {
        args.active[static_cast<std::size_t>(mode)] =
            bean != nullptr && bean->GetEnabled() && bean->IsActiveInSpeedMode(mode);
    }
    args.periphery = m_periphery;
    // A compare value is edited with the peripheral of its main timing. Without that link there is
    // nothing to edit against, so it beeps and opens no dialog.
    if (IsCompareValue()) {
        if (m_mainTiming == nullptr) {
            WarningBeep();
            return 8;
        }
        args.periphery = m_mainTiming->m_periphery;
    }
    bool accepted = false;
    {
        // The destructor clears the flag on every way out, also on an exception. While it is set,
        // ReplaceValueIndexes may say "selected value".
        struct TDialogOpen {
            bool& flag;
            explicit TDialogOpen(bool& f) : flag(f) { flag = true; }
            ~TDialogOpen() { flag = false; }
            TDialogOpen(const TDialogOpen&) = delete;
            TDialogOpen& operator=(const TDialogOpen&) = delete;
        } open(m_dialogOpen);
        args.item = this;
        args.caption = itemName();
        // The 64-bit count is passed as two halves: 0x100000005 gives a low part of 5 and a high
        // part of 1.
        const auto minCount = static_cast<std::uint64_t>(Request(0).MinCount);
        args.minCountLow = static_cast<std::uint32_t>(minCount & 0xFFFFFFFFU);
        args.minCountHigh = static_cast<std::uint32_t>(minCount >> 32U);
        args.mainValues = GetMainTimingValues();
        args.mainTiming = m_mainTiming;
        // The editor gets a pointer to the item's own timing, not a copy, so what it writes there
        // is immediately in the item.
        args.timing = &m_timing;
        accepted = TimingEditor().ExecuteTimingEditor(args);
        TellPrescalerClockedDevice();
        if (accepted) {
            // Applied as a change (the cleared InitValue makes the text always count as one), so
            // the item is checked anew.
            const std::string init = m_timing.InitValue;
            m_timing.InitValue.clear();
            setText(init);
        }
    }
    if (accepted) {
        return 10;
    }
    // The dialog tried its values on the CPU model with every bean's timings handed in again,
    // which leaves this item's own request unsolved. Cancel keeps the item as it was and has its
    // bean checked anew with it, now that the dialog is gone; nothing the project keeps changed,
    // so the inspector records no change. Without a CPU, or for a bean active in no speed mode,
    // the dialog solved nothing, and the bean keeps the errors the project's check gave it.
    const bool solved =
        GetItemCpu(*this) != nullptr &&
        std::any_of(args.active.begin(), args.active.end(), [](bool on) { return on; });
    if (bean != nullptr && solved) {
        bean->SetNeedsCheck(true);
        bean->Check(true, this);
    }
    return 8;
}

// --- errors --------------------------------------------------------------------------------------

std::string TTmngItem::ReplaceValueIndexes(std::string_view message) const {
    // Turns the first bracketed index list into words. For "[1,3]" an interval gives
    // "initialization value, high limit", and a list gives "initialization value, value in mode
    // 2". Messages without a closed bracket that starts with a digit pass unchanged.
    const std::size_t open = message.find('[');
    if (open == std::string_view::npos) {
        return std::string(message);
    }
    const std::size_t close = message.find(']', open);
    if (close == std::string_view::npos) {
        return std::string(message);
    }
    if (open + 1 >= message.size() || !IsTimingDigit(message[open + 1])) {
        return std::string(message);
    }
    const TTimingRequest& request = m_requests[static_cast<std::size_t>(CurrentMode() % 3)];
    // Decides how indexes 2 and 3 read: as the two limits for an interval, otherwise as the values
    // of modes 1 and 2.
    const bool interval = request.TimingMode == 3 || request.TimingMode == 5 || m_intervalCheck;
    std::string result(message.substr(0, open));
    std::size_t at = open + 1;
    bool first = true;
    while (at < message.size() && IsTimingDigit(message[at])) {
        int index = 0;
        // The bound keeps index from overflowing. A longer run of digits is split, so 1234567 is
        // read as 123456 and then 7.
        while (at < message.size() && IsTimingDigit(message[at]) && index < 100000) {
            index = index * 10 + (message[at] - '0');
            ++at;
        }
        if (!first) {
            result += ", ";
        }
        first = false;
        // True when the index stands directly before the bracket, so with the dialog open "[1]"
        // becomes "selected value", while the 1 in "[1,2]" stays "initialization value".
        const bool closes = at < message.size() && message[at] == ']';
        if (index == 1) {
            result += m_dialogOpen && closes ? "selected value" : "initialization value";
        } else if ((index == 2 || index == 3) && interval) {
            result += index == 2 ? "low limit" : "high limit";
        } else {
            result += "value in mode " + std::to_string(index - 1);
        }
        // A comma is the one separator skipped; any other character ends the loop, and the text
        // from there on is copied as it stands.
        if (at < message.size() && message[at] == ',') {
            ++at;
        }
    }
    if (at < message.size() && message[at] == ']') {
        ++at;
    }
    result += message.substr(at);
    return result;
}

void TTmngItem::setError(std::string_view message) {
    const std::string text = ReplaceValueIndexes(message);
    // In the states numbered above 1 the error is also remembered as a failure, with its words
    // already replaced, so that check can show it again. In the lower states it is just shown.
    if (static_cast<int>(m_state) > 1) {
        m_state = TTmngState::Failed;
        m_pendingError = text;
    }
    TStrgPrev::setError(text);
}

} // namespace ds
