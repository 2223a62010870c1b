/*
 * Holds a prescaler choice as text: a number, a named value, the auto-select mark, a timer device,
 * or two devices joined by CascadeSeparator. The type decides where choices come from:
 * GetValueRanges asks the CPU model for numeric ranges, and GetPrescalerDevices asks it for
 * devices that can clock the periphery. A new text passes through setText, which releases the old
 * device, stores the text, allocates the new device and opens the child rows that refine it. check
 * then validates the text against the same ranges and lists, and shows the adjusted values per
 * speed mode. Links to the periphery and main prescaler must be set before most of these queries
 * give a result.
 */
#include "hwitems/prsc_item.h"

#include "hwitems/hw_item_services.h"
#include "hwitems/hw_setting_texts.h"
#include "hwitems/prph_item.h"
#include "hwitems/prsc_item_internal.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "project/bean.h"

#include "items/i_inspector_box.h"
#include "items/insp_list.h"
#include "items/item_links.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/program_messages.h"
#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"
#include "foundation/xml_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace ds {

namespace {

// The position of a name is the numeric value of its TPrscType: PrscTypeText indexes with the
// enum, and loadItem casts a found position back. Reordering either side alone would change the
// type of saved items, and changing a spelling would make saved definitions unknown.
constexpr std::array<std::string_view, 7> PrscTypeNames = {
    "main",         "main-nointern",  "main-novalues", "main-cascade",
    "intern-presc", "intern-compare", "common"};

// Indexed by speed mode, 0 to 2, like ModeNames and m_adjustedValues. The prefixes are matched
// against the item's symbol, the lower-case names are shown to the user.
constexpr std::array<std::string_view, 3> ModePrefixes = {"High", "Low", "Slow"};
constexpr std::array<std::string_view, 3> ModeNames = {"high", "low", "slow"};
constexpr std::string_view NotSet = "not set";

bool IsPrescalerDigit(char c) {
    return c >= '0' && c <= '9';
}

bool StartsWithDigit(std::string_view text) {
    return !text.empty() && IsPrescalerDigit(text.front());
}

} // namespace

// --- helpers shared with the sharing part ---------------------------------------------------

TDeviceFeatureSet PrscDeviceFeatures(const TCpu& cpu, std::string_view name) {
    TDeviceFeatureSet features;
    cpu.GetDeviceFeatures(name, features);
    return features;
}

std::string PrscDeviceFather(const TCpu& cpu, std::string_view name,
                             const TDeviceFeatureSet& query) {
    // Starts empty, so a lookup that writes nothing yields an empty name.
    std::string father;
    cpu.GetDeviceFather(name, query, father);
    return father;
}

// Accepts a text only if it is a decimal number from end to end. "128" gives 128 and "-3" gives
// -3, while "12x", "+5", " 5", an empty text and a number beyond 64 bits give nullopt.
std::optional<std::int64_t> PrscDecimal(std::string_view text) {
    std::int64_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::string_view PrscTypeText(TPrscType type) {
    return PrscTypeNames[static_cast<std::size_t>(type)];
}

// --- life -------------------------------------------------------------------------------------

TPrscItem::TPrscItem(TInspList* owner) : TGrupItem(owner) {
    // The qualified call names the version that runs: during construction the object is still a
    // TPrscItem, so an init overridden in a derived class is not reached from here.
    TPrscItem::init();
}

TPrscItem::~TPrscItem() = default;

std::string_view TPrscItem::className() const {
    return "TPrscItem";
}

void TPrscItem::init() {
    TGrupItem::init();
    // Replaces the whole flags byte, so any other flag is cleared too. The rows below start
    // inactive and collapsed, the same state setText gives an item without a selected device.
    m_flags = TPrscFlag::AutoSelect;
    setBoldName(false);
    m_imageIndex = 0;
    setChildrenActive(false);
    setExpandedDirect(TExpanded::expNEVER);
    setHasValue(true);
    m_type = TPrscType::prescMAIN;
    m_adjustedValues = {};
    m_clockedDevice.clear();
    updateGroupSign();
}

void TPrscItem::prepare_destroy() {
    // The CPU bean must not keep a record naming an item that goes.
    ReleaseForeignClock(true);
    TGrupItem::prepare_destroy();
}

void TPrscItem::assign(const TInspItem& source) {
    TGrupPrev::assign(source);
    const auto* const other = dynamic_cast<const TPrscItem*>(&source);
    if (other == nullptr) {
        return;
    }
    // The type goes first because setText asks IsPrescalerSelected, which depends on it, whether
    // to allocate a device. The links to the periphery and main prescaler are not copied here.
    SetPrescalerType(other->m_type);
    setText(other->getText());
}

TCpu* TPrscItem::Cpu() const {
    return GetItemCpu(*this);
}

TBean* TPrscItem::Bean() const {
    return TBean::GetItemBean(this);
}

TCpu* TPrscItem::OwningCpu() const {
    // Non-null only when the bean holding this item is itself the CPU bean; a missing bean gives
    // null as well, since dynamic_cast passes null through.
    return dynamic_cast<TCpu*>(Bean());
}

std::string TPrscItem::PeripheryText() const {
    return m_periphery != nullptr ? m_periphery->getText() : std::string();
}

bool TPrscItem::IsMainKind() const {
    // prescMAIN_NOINTERN is left out on purpose of the test: such an item takes values from its
    // periphery's ranges, but IsPrescalerSelected stays false for it and GetPrescalerDevices
    // offers it nothing, so setText never allocates a device for it.
    return m_type == TPrscType::prescMAIN || m_type == TPrscType::prescMAIN_NOVALUES ||
           m_type == TPrscType::prescMAIN_CASCADE;
}

void TPrscItem::SetFlag(std::uint8_t bit, bool on) {
    m_flags = static_cast<std::uint8_t>(on ? (m_flags | bit) : (m_flags & ~bit));
}

// Swaps only the placeholder: an empty text becomes the auto-select mark and back, while a value
// already chosen stays. The flag is set first because the setText that follows evaluates the text
// with the new flag.
void TPrscItem::SetAutoSelect(bool on) {
    SetFlag(TPrscFlag::AutoSelect, on);
    if (on && getText().empty()) {
        setText(AutoSelectedText);
    } else if (!on && getText() == AutoSelectedText) {
        setText("");
    }
}

void TPrscItem::SetPrescalerType(TPrscType type) {
    m_type = type;
    // Creates the extra list empty, and only once its selector name is known, so
    // m_extraSelectPresc must be filled before this call. A list that exists already is kept.
    if (m_type == TPrscType::prescCOMMON_in_CPU && !m_extraSelectPresc.empty() &&
        !m_extraList.has_value()) {
        m_extraList.emplace();
    }
}

// --- texts ------------------------------------------------------------------------------------

std::string TPrscItem::GetValuePart() const {
    const std::string text = getText();
    const std::size_t at = text.find(CascadeSeparator);
    // A text without a separator is its own value part. In a cascade the part behind the first
    // separator is the timer and the part before it, returned by GetDevicePart, is the device that
    // feeds it. A separator at position 0 has no device before it, so the text counts as plain.
    if (at == std::string::npos || at == 0) {
        return text;
    }
    return text.substr(at + CascadeSeparator.size());
}

std::string TPrscItem::GetDevicePart() const {
    const std::string text = getText();
    const std::size_t at = text.find(CascadeSeparator);
    if (at == std::string::npos || at == 0) {
        return {};
    }
    return text.substr(0, at);
}

bool TPrscItem::IsDeviceSelected() const {
    const std::string text = getText();
    const std::size_t at = text.find(CascadeSeparator);
    if (at == std::string::npos || at == 0) {
        return false;
    }
    const TCpu* const cpu = Cpu();
    // True for a cascade whose front part the CPU knows. A single device such as a plain timer
    // gives false here, although IsPrescalerSelected can be true for it.
    return cpu != nullptr && cpu->IsDevice(GetDevicePart());
}

bool TPrscItem::IsPrescalerSelected() const {
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr || !IsMainKind()) {
        return false;
    }
    const std::string text = getText();
    // An empty text, the auto-select mark and anything beginning with a digit are values, not
    // devices, and are ruled out before the CPU is asked.
    if (text.empty() || (GetAutoSelect() && text == AutoSelectedText) ||
        IsPrescalerDigit(text.front())) {
        return false;
    }
    const std::string value = GetValuePart();
    if (!cpu->IsDevice(value)) {
        return false;
    }
    if (m_type != TPrscType::prescMAIN_NOVALUES) {
        return true;
    }
    const std::string periphery = PeripheryText();
    // An item without values offers the periphery's own counter as a choice. Picking it means no
    // foreign device is used, so it must not count as a selected prescaler; otherwise setText
    // would allocate it.
    return value != periphery &&
           value != PrscDeviceFather(*cpu, periphery, TDeviceFeatureSet{FeatTCOUNTER});
}

bool TPrscItem::HasExtraSelection() const {
    // Code that dereferences m_extraList relies on this test, as the optional may be empty.
    return m_type == TPrscType::prescCOMMON_in_CPU && m_extraList.has_value() &&
           !m_extraSelectPresc.empty();
}

// --- ranges and lists -------------------------------------------------------------------------

std::optional<std::vector<TPriorityRange>> TPrscItem::InternCompareRanges() const {
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr || m_mainPrescaler == nullptr || !m_mainPrescaler->IsPrescalerSelected()) {
        return std::nullopt;
    }
    // For a cascade the value part is the timer, which is the device whose counter width bounds
    // the compare value. Devices without FeatTIMER give no range, and UpdateChildren hides the
    // compare rows for them.
    const TDeviceFeatureSet features = PrscDeviceFeatures(*cpu, m_mainPrescaler->GetValuePart());
    if (!features.Contains(FeatTIMER)) {
        return std::nullopt;
    }
    return CompareValueRanges(GetCounterWidth(features));
}

std::optional<std::vector<TPriorityRange>> CompareValueRanges(int width) {
    // A counter without a width, or with a single free-running channel, has no compare value
    // to choose; 2^W from 63 bits on no longer fits the signed bound.
    if (width <= 0) {
        return std::nullopt;
    }
    const std::int64_t high =
        width >= 63 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t{1} << width);
    // The range starts at 1 and ends at 2^width: a width of 8 gives 1 to 256, a width of 16 gives
    // 1 to 65536.
    return std::vector<TPriorityRange>{{1, high}};
}

std::optional<std::vector<TPriorityRange>> TPrscItem::CommonRanges() {
    TCpu* const cpu = OwningCpu();
    if (cpu == nullptr) {
        return std::nullopt;
    }
    // One leading mode prefix is cut off so that the per-mode items share one table: a symbol
    // "Low_X" is looked up as "_X", and if that has no ranges, as "X". The break keeps a second
    // prefix, as in "HighLowX", part of the key.
    std::string key = symbol();
    for (const std::string_view prefix : ModePrefixes) {
        if (key.starts_with(prefix)) {
            key.erase(0, prefix.size());
            break;
        }
    }
    if (HasExtraSelection()) {
        // With an extra selection the selector is the device asked, the key is just an argument,
        // and there is no second try without the underscore.
        return cpu->GetDeviceValueRanges(m_extraSelectPresc, &*m_extraList, key);
    }
    TRangeTable ranges = cpu->GetDeviceValueRanges(key, nullptr, {});
    if (!ranges.has_value() && key.starts_with('_')) {
        ranges = cpu->GetDeviceValueRanges(std::string_view(key).substr(1), nullptr, {});
    }
    return ranges;
}

std::optional<std::vector<TPriorityRange>> TPrscItem::GetValueRanges() {
    switch (m_type) {
    case TPrscType::prescMAIN_NOVALUES:
        return std::nullopt;
    case TPrscType::prescINTERN_PRESC: {
        const TCpu* const cpu = Cpu();
        if (cpu == nullptr || m_mainPrescaler == nullptr ||
            !m_mainPrescaler->IsPrescalerSelected()) {
            return std::nullopt;
        }
        // In a cascade the internal prescaler belongs to the feeding device, so the front part is
        // used; otherwise the single selected device is. The ranges are then read from that
        // device's counter.
        const std::string device = m_mainPrescaler->IsDeviceSelected()
                                       ? m_mainPrescaler->GetDevicePart()
                                       : m_mainPrescaler->GetValuePart();
        const std::string counter = PrscDeviceFather(*cpu, device, TDeviceFeatureSet{FeatTCOUNTER});
        return cpu->GetDeviceValueRanges(counter, nullptr, {});
    }
    case TPrscType::prescINTERN_COMPARE:
        return InternCompareRanges();
    case TPrscType::prescCOMMON_in_CPU:
        return CommonRanges();
    case TPrscType::prescMAIN:
    case TPrscType::prescMAIN_NOINTERN:
    case TPrscType::prescMAIN_CASCADE: {
        const TCpu* const cpu = Cpu();
        const std::string periphery = PeripheryText();
        if (cpu == nullptr || periphery.empty()) {
            return std::nullopt;
        }
        return cpu->GetDeviceValueRanges(periphery, nullptr, {});
    }
    }
    return std::nullopt;
}

// Pairs a decimal value with the argument that names it. BuildValueList shows the argument in
// place of the number, and GetPrescalerValue goes back from the argument to the number, so both
// must use this same table.
std::vector<std::pair<std::string, std::string>> TPrscItem::PrescValueEntries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    const TCpu* const cpu = Cpu();
    const std::string periphery = PeripheryText();
    if (cpu == nullptr || m_periphery == nullptr || !cpu->IsDevice(periphery)) {
        return entries;
    }
    // Entries are numbered from 0; the first missing number ends them.
    for (std::size_t i = 0;; ++i) {
        const std::string name = "PrescValue" + std::to_string(i);
        std::string value = cpu->GetDeviceSpecialValue(periphery, name);
        if (value.empty()) {
            break;
        }
        entries.emplace_back(std::move(value), cpu->GetDeviceSpecialArgument(periphery, name));
    }
    return entries;
}

std::vector<std::string> TPrscItem::BuildValueList(const std::vector<TPriorityRange>& ranges,
                                                   bool withAuto) const {
    std::vector<std::string> list;
    if (withAuto) {
        list.emplace_back(AutoSelectedText);
    }
    // Named values only for a short table of small steps, as prescaler selectors have them.
    const bool named = Cpu() != nullptr && m_periphery != nullptr && ranges.size() >= 2 &&
                       ranges.size() < 8 && ranges.front().High - ranges.front().Low < 16;
    const std::vector<std::pair<std::string, std::string>> entries =
        named ? PrescValueEntries() : std::vector<std::pair<std::string, std::string>>{};
    for (const TPriorityRange& range : ranges) {
        // A reversed range is skipped; the unsigned subtraction below would turn it into a huge
        // span.
        if (range.High < range.Low) {
            continue;
        }
        // Unsigned arithmetic: the span of any 64-bit range fits, and so does every offset.
        const std::uint64_t span =
            static_cast<std::uint64_t>(range.High) - static_cast<std::uint64_t>(range.Low);
        // Wide ranges are thinned out to keep the popup usable. For 1 to 65536 the span is 65535
        // and the step 65535 / 2048 = 31, so the list runs 1, 32, 63 and so on up to 65535. Values
        // in between, and 65536 itself, are not listed, but CheckValue accepts them when typed.
        const std::uint64_t step = span <= 8192 ? 1 : span / 2048;
        for (std::uint64_t offset = 0;; offset += step) {
            const auto v =
                static_cast<std::int64_t>(static_cast<std::uint64_t>(range.Low) + offset);
            std::string text = std::to_string(v);
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&](const auto& e) { return e.first == text; });
            if (entry != entries.end() && !entry->second.empty()) {
                text = entry->second;
            }
            list.push_back(std::move(text));
            // Tests the distance left before the offset grows, so neither the offset nor the value
            // can run past High, even for a range over all 64 bits. A range with Low equal to High
            // has span 0 and yields exactly one entry.
            if (span - offset < step) {
                break;
            }
        }
    }
    return list;
}

std::vector<std::string> TPrscItem::GetValueList() {
    const std::optional<std::vector<TPriorityRange>> ranges = GetValueRanges();
    std::vector<std::string> list;
    // With auto-select on and one possible value there is nothing to choose, so the mark alone is
    // offered. CheckValue builds its own list and still accepts the number.
    if (GetAutoSelect() && ranges.has_value() && ranges->size() == 1 &&
        ranges->front().Low == ranges->front().High) {
        list.emplace_back(AutoSelectedText);
    } else {
        list = BuildValueList(ranges.value_or(std::vector<TPriorityRange>{}), GetAutoSelect());
    }
    if (HasExtraSelection()) {
        // A single fixed value is dropped when the extra list has names to offer instead. The
        // ranges were queried above with a pointer to m_extraList, so the list is read only after
        // that query.
        if (!GetAutoSelect() && list.size() == 1 && !m_extraList->empty()) {
            list.clear();
        }
        list.insert(list.end(), m_extraList->begin(), m_extraList->end());
    }
    return list;
}

std::optional<std::vector<std::string>> TPrscItem::GetPrescalerDevices() const {
    const TCpu* const cpu = Cpu();
    const std::string periphery = PeripheryText();
    if (!IsMainKind() || cpu == nullptr || periphery.empty()) {
        // No list at all, as opposed to an empty one: check treats both as not holding the text,
        // and GetChoiceList adds nothing in either case.
        return std::nullopt;
    }
    const TDeviceFeatureSet own = PrscDeviceFeatures(*cpu, periphery);
    const std::string base =
        own.Contains(FeatW_CON)
            ? PrscDeviceFather(*cpu, periphery, TDeviceFeatureSet{FeatTCOUNTER, FeatWATCHDOG})
            : periphery;
    const TDeviceFeatureSet interrupt{FeatINTERRUPT};
    std::vector<std::string> result =
        cpu->GetDeviceCooperatives(base, TDeviceFeatureSet{FeatT_FREE}, interrupt)
            .value_or(std::vector<std::string>{});
    if (m_type == TPrscType::prescMAIN_NOVALUES) {
        const std::string first =
            own.Contains(FeatW_CON) || own.Contains(FeatSERIAL)
                ? base
                : PrscDeviceFather(*cpu, periphery, TDeviceFeatureSet{FeatTCOUNTER});
        // The item's own counter leads the list, so an item without values can be set back to
        // running without another device.
        result.insert(result.begin(), first);
    }
    std::vector<std::string> timers =
        cpu->GetDeviceCooperatives(base, TDeviceFeatureSet{FeatTIMER}, interrupt)
            .value_or(std::vector<std::string>{});
    if (m_type == TPrscType::prescMAIN_CASCADE) {
        // The count is taken before the loop because cascades are appended to the same vector;
        // without it their texts would be treated as timers. The timer name is copied for the same
        // reason: push_back may move the strings.
        const std::size_t plainTimers = timers.size();
        for (std::size_t t = plainTimers; t > 0; --t) {
            const std::string timer = timers[t - 1];
            const std::string counter =
                PrscDeviceFather(*cpu, timer, TDeviceFeatureSet{FeatTCOUNTER});
            const std::vector<std::string> free =
                cpu->GetDeviceCooperatives(counter, TDeviceFeatureSet{FeatT_FREE}, interrupt)
                    .value_or(std::vector<std::string>{});
            for (auto device = free.rbegin(); device != free.rend(); ++device) {
                const std::string feed =
                    PrscDeviceFather(*cpu, *device, TDeviceFeatureSet{FeatTCOUNTER});
                const TRangeTable values = cpu->GetDeviceValueRanges(feed, nullptr, {});
                // A device may feed a timer only if its counter has one fixed value. The combined
                // text names two devices and has no place for a divisor, so a feed with several
                // values could not be expressed.
                if (values.has_value() && values->size() == 1 &&
                    values->front().Low == values->front().High) {
                    timers.push_back(*device + std::string(CascadeSeparator) + timer);
                }
            }
        }
    }
    // Final order: the periphery's own counter where offered, free-running devices, plain timers,
    // then cascades. StepChoice walks the choices in this order.
    result.insert(result.end(), timers.begin(), timers.end());
    return result;
}

std::vector<std::string> TPrscItem::GetChoiceList() {
    std::vector<std::string> list = GetValueList();
    if (const std::optional<std::vector<std::string>> devices = GetPrescalerDevices()) {
        list.insert(list.end(), devices->begin(), devices->end());
    }
    return list;
}

// --- values -----------------------------------------------------------------------------------

std::int64_t TPrscItem::GetPrescalerValue() const {
    const std::string text = getText();
    // A text starting with a digit must be a whole decimal number: "64" gives 64, but "64x"
    // throws, so callers need to be ready for the exception. Otherwise a compare item yields 0,
    // and an empty text or an unknown name yields -1.
    if (StartsWithDigit(text)) {
        const std::optional<std::int64_t> value = PrscDecimal(text);
        if (!value.has_value()) {
            throw std::runtime_error("'" + text + "' is not a valid integer value");
        }
        return *value;
    }
    if (m_type == TPrscType::prescINTERN_COMPARE) {
        return 0;
    }
    if (text.empty()) {
        return -1;
    }
    for (const auto& [value, argument] : PrescValueEntries()) {
        if (argument != text) {
            continue;
        }
        // An entry's value comes from the CPU database in the model's decimal form.
        return PrscDecimal(value).value_or(-1);
    }
    return -1;
}

// Returns false only after setting the error itself, so callers need not add one. The list covers
// the auto-select mark and named values; the range test covers numbers the thinned list leaves
// out. In 1 to 65536 the list holds 94 and 125, and a typed 100 passes by its range.
bool TPrscItem::CheckValue(std::string_view text) {
    const std::optional<std::vector<TPriorityRange>> ranges = GetValueRanges();
    const std::vector<std::string> list =
        BuildValueList(ranges.value_or(std::vector<TPriorityRange>{}), GetAutoSelect());
    if (ListHolds(list, text) || (HasExtraSelection() && ListHolds(*m_extraList, text))) {
        return true;
    }
    const std::optional<std::int64_t> value = PrscDecimal(text);
    // Limits typed numbers to 0 to 2^32 - 1; a text found in a list above has passed already.
    if (!value.has_value() || *value < 0 || *value > 4294967295LL) {
        setError("Error in prescaler value, incorrect integer");
        return false;
    }
    // Only the first range bounds a typed value.
    if (ranges.has_value() && !ranges->empty() && ranges->front().Low <= *value &&
        *value <= ranges->front().High) {
        return true;
    }
    setError("Error in prescaler value, out of bounds");
    return false;
}

void TPrscItem::ReportUsedPrescaler(std::string_view device) {
    // The user text is looked up with the item's own message out of the way.
    const std::string saved = errorText();
    setErrorText("");
    std::string user;
    try {
        user = GetResourceUserText(*this, device, true);
    } catch (...) {
        setErrorText(saved);
        throw;
    }
    // The item's message is put back on both paths, here and in the handler, so a failing lookup
    // does not lose it. In a cascade the device is named too, since either of the two may be the
    // one in use.
    setErrorText(saved);
    std::string message = "Peripheral is already used" + user;
    if (IsDeviceSelected()) {
        message += " (prescaler " + std::string(device) + ")";
    }
    setError(message);
}

// --- text change ------------------------------------------------------------------------------

void TPrscItem::setText(std::string_view text) {
    // The same text changes nothing, so a held device is not released and taken again.
    if (text == getText()) {
        return;
    }
    TKS_Sts* const sts = status();
    const TPrscFlagGuard guard(sts != nullptr ? &sts->ReallocGuard : nullptr);
    // The release comes before the new text is stored, while the item still names the old device;
    // the allocation comes after, when it names the new one. The guard above spans both steps.
    do_dealloc();
    m_clockedDevice.clear();
    TGrupPrev::setText(text);
    const bool active = IsPrescalerSelected();
    setChildrenActive(active);
    if (active) {
        do_alloc();
        UpdateChildren();
    } else {
        setExpanded(TExpanded::expNEVER);
    }
    if (TBean* const bean = Bean()) {
        bean->SetNeedsCheck(true);
    }
}

void TPrscItem::UpdateChildren() {
    const TCpu* const cpu = Cpu();
    // Compare rows make sense only for a timer, so they follow this feature of the value part.
    // Rows already in the right state are skipped, and the group is reopened only if one really
    // changed.
    const bool timer =
        cpu != nullptr && PrscDeviceFeatures(*cpu, GetValuePart()).Contains(FeatTIMER);
    bool visibilityChanged = false;
    TInspList& list = children();
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* const child = dynamic_cast<TPrscItem*>(list.GetItem(i));
        if (child == nullptr || child->m_type != TPrscType::prescINTERN_COMPARE ||
            child->getVisible() == timer) {
            continue;
        }
        child->setVisible(timer);
        visibilityChanged = true;
    }
    // Going through expNEVER makes the box list the rows again.
    if (visibilityChanged && expanded() == TExpanded::expALWAYS) {
        setExpanded(TExpanded::expNEVER);
    }
    setExpanded(TExpanded::expALWAYS);
}

// --- check ------------------------------------------------------------------------------------

std::string TPrscItem::AdjustedText(int mode) const {
    const std::string& value = m_adjustedValues[static_cast<std::size_t>(mode)];
    return value == "-" ? std::string(NotSet) : value;
}

void TPrscItem::ShowPerModeText() {
    std::string text;
    // Kept apart from the text because a mode with an empty adjusted value still counts as shown.
    bool written = false;
    const TBean* const bean = Bean();
    if (bean != nullptr) {
        for (int mode = 0; mode <= 2; ++mode) {
            if (!bean->IsActiveInSpeedMode(mode)) {
                continue;
            }
            const bool expert = InspectorDisplayLevel() >= static_cast<int>(TItemLevel::itlEXPERT);
            if (!expert && mode > 0) {
                break;
            }
            if (written) {
                text += "; ";
            }
            // Experts see the active modes by name: with modes 0 and 1 active and the values "4"
            // and "-", the text reads "high: 4; low: not set". Below that level the first mode's
            // value stands without a name.
            if (expert) {
                text += std::string(ModeNames[static_cast<std::size_t>(mode)]) + ": ";
            }
            text += AdjustedText(mode);
            written = true;
        }
    }
    if (!written) {
        text = "Bean is disabled";
        if (bean != nullptr && bean->GetEnabled()) {
            text += " in all speed modes";
        }
        showStatusText(text);
        setErrorFlag(true);
        return;
    }
    showStatusText(text);
}

void TPrscItem::CheckCommon() {
    const TCpu* const cpu = OwningCpu();
    if (cpu == nullptr) {
        showStatusText(NotSet);
        return;
    }
    bool otherActive = false;
    for (int mode = 2; mode >= 0; --mode) {
        // A symbol with a mode prefix stands for that mode alone, so its value is shown whether or
        // not the mode is active. Symbols without one go on to the end of the loop, which notes on
        // the way if mode 1 or 2 is active.
        if (StartsText(ModePrefixes[static_cast<std::size_t>(mode)], symbol())) {
            showStatusText(AdjustedText(mode));
            return;
        }
        if (mode > 0 && cpu->IsActiveInSpeedMode(mode)) {
            otherActive = true;
        }
    }
    if (!otherActive && cpu->IsActiveInSpeedMode(0)) {
        showStatusText(AdjustedText(0));
        return;
    }
    ShowPerModeText();
}

void TPrscItem::check() {
    // UpdateChildren hides compare rows that do not apply to the selected device; whatever text
    // they keep must not raise an error.
    if (m_type == TPrscType::prescINTERN_COMPARE && !getVisible()) {
        return;
    }
    TGrupPrev::check();
    const std::string text = getText();
    if (text.empty()) {
        setError("Unassigned prescaler value");
        return;
    }
    if (m_type == TPrscType::prescCOMMON_in_CPU) {
        CheckCommon();
        return;
    }
    TCpu* const cpu = Cpu();
    if (IsPrescalerSelected()) {
        const std::optional<std::vector<std::string>> devices = GetPrescalerDevices();
        // The whole text is looked up, so a cascade must be one of the offered pairs; two known
        // devices that do not belong together fail.
        if (!devices.has_value() || !ListHolds(*devices, text)) {
            setError(cpu != nullptr && !cpu->IsDevice(text)
                         ? "Unknown prescaler name: \"" + text + "\""
                         : "Error in prescaler: \"" + text + "\"");
            return;
        }
        const bool cascade = IsDeviceSelected();
        // The CPU exists here, since IsPrescalerSelected is false without one. The value part is
        // tested first, and a shared feed is reported only if the timer itself is not shared.
        if (cpu->IsDeviceShared(GetValuePart())) {
            ReportUsedPrescaler(GetValuePart());
        } else if (cascade && cpu->IsDeviceShared(GetDevicePart())) {
            ReportUsedPrescaler(GetDevicePart());
        } else {
            showStatusText(std::string(cascade ? "Internal cascade prescaler: "
                                               : "Internal timer prescaler: ") +
                           "\"" + text + "\"");
        }
        // While m_checkingForRegistration is set, the compatibility questions are skipped and the
        // choice counts as agreeing. Otherwise both devices of a cascade must agree with this
        // item.
        const bool agree = m_checkingForRegistration ||
                           (cpu->IsForeignClockCompatible(GetValuePart(), this) &&
                            (!cascade || cpu->IsForeignClockCompatible(GetDevicePart(), this)));
        if (!agree) {
            setError("Error in prescaler value");
        }
        return;
    }
    if (cpu == nullptr) {
        setError(GetProgramMessage(MsgTargetCpuNotSelected));
        return;
    }
    // An item without values has no ranges, so CheckValue would reject the name of its own
    // periphery or counter; these names are recognised first.
    const bool ownDevice =
        m_type == TPrscType::prescMAIN_NOVALUES &&
        (text == PeripheryText() ||
         text == PrscDeviceFather(*cpu, PeripheryText(), TDeviceFeatureSet{FeatTCOUNTER}));
    if (!ownDevice && !CheckValue(text)) {
        return;
    }
    ShowPerModeText();
}

// --- change notices ---------------------------------------------------------------------------

void TPrscItem::itemChanged(TInspItem* item) {
    TGrupPrev::itemChanged(item);
    if (item == nullptr || item == m_periphery) {
        checkIt_Ex();
    }
    auto* const child = dynamic_cast<TPrscItem*>(item);
    // Only direct children count: the sender must sit in this item's own list.
    if (child == nullptr || child->list() != &children()) {
        return;
    }
    TBean* const bean = Bean();
    if (bean == nullptr) {
        return;
    }
    {
        TKS_Sts* const sts = bean->Owner();
        const TPrscFlagGuard guard(sts != nullptr ? &sts->ReallocGuard : nullptr);
        // The inner block ends the guard's life before the bean is asked for a new check.
        refreshForeignClock();
    }
    bean->SetNeedsCheck(true);
}

// --- inspector actions ------------------------------------------------------------------------

int TPrscItem::ShowChoices(IInspectorBox* box) {
    const std::vector<std::string> choices = GetChoiceList();
    if (choices.empty()) {
        ItemBeep(status());
        return TActionResult::Handled;
    }
    if (box == nullptr) {
        return TActionResult::Handled;
    }
    std::optional<std::vector<std::string>> display;
    const TCpu* const cpu = Cpu();
    if (HasExtraSelection() && cpu != nullptr) {
        display.emplace();
        for (const std::string& choice : choices) {
            // Numbers and the auto-select mark get an empty display text, which keeps the display
            // list in step with the choices; the chosen index is used on the choices.
            const bool plain = choice == AutoSelectedText || PrscDecimal(choice).has_value();
            display->push_back(plain ? std::string()
                                     : choice + std::string(CascadeSeparator) +
                                           cpu->GetDeviceHint(choice));
        }
    }
    const auto at = std::find(choices.begin(), choices.end(), getText());
    const int current = at == choices.end() ? -1 : static_cast<int>(at - choices.begin());
    const std::vector<std::uint16_t> icons(choices.size(), 0);
    const int chosen = box->ShowValuePopup(rowIndex(), icons, false, display ? &*display : nullptr,
                                           choices, current);
    // An index outside the list, such as a negative one, leaves the value alone.
    if (chosen < 0 || chosen >= static_cast<int>(choices.size())) {
        return TActionResult::Handled;
    }
    const std::string& text = choices[static_cast<std::size_t>(chosen)];
    if (text == getText()) {
        return TActionResult::Handled;
    }
    setTextFromEditor(text);
    return TActionResult::Changed | TActionResult::Handled;
}

int TPrscItem::StepChoice(int delta) {
    const std::vector<std::string> choices = GetChoiceList();
    const auto at = std::find(choices.begin(), choices.end(), getText());
    const auto next = (at - choices.begin()) + delta;
    // The end test is needed beside the range test: with five choices and a text not among them, a
    // step of -1 gives 5 - 1 = 4, a valid index. At either end the step beeps and does not wrap
    // around.
    if (at == choices.end() || next < 0 || next >= static_cast<std::ptrdiff_t>(choices.size())) {
        ItemBeep(status());
        return TActionResult::None;
    }
    setTextFromEditor(choices[static_cast<std::size_t>(next)]);
    return TActionResult::ValueChanged;
}

int TPrscItem::action(IInspectorBox* box, int code, int x, int y) {
    switch (code) {
    case TActionCode::NameDoubleClick:
    case TActionCode::AltUp:
        // Answered here and not handed to the base, so the group's own handling of these two
        // actions does not run.
        return TActionResult::None;
    case TActionCode::ValueDoubleClick:
    case TActionCode::Button1:
    case TActionCode::Enter:
    case TActionCode::AltDown:
        return getReadOnly() ? TActionResult::None : ShowChoices(box);
    case TActionCode::AltLeft:
    case TActionCode::AltRight:
        return getReadOnly() ? TActionResult::None
                             : StepChoice(code == TActionCode::AltLeft ? -1 : 1);
    default:
        return TGrupPrev::action(box, code, x, y);
    }
}

// --- persistence ------------------------------------------------------------------------------

void TPrscItem::loadItem(const TLines& lines, int& cursor) {
    TGrupItem::loadItem(lines, cursor);
    const std::string kind = ReadStrField(lines, cursor, "PrescalerType", PrscTypeText(m_type));
    const auto known = std::find(PrscTypeNames.begin(), PrscTypeNames.end(), kind);
    // An unknown name leaves the type the item had.
    if (known != PrscTypeNames.end()) {
        m_type = static_cast<TPrscType>(known - PrscTypeNames.begin());
    }
    // An older form marks the CPU bean's items this way; it is never written back.
    if (ReadBoolFieldIfAt(lines, cursor, "CommonPrescaler", false)) {
        m_type = TPrscType::prescCOMMON_in_CPU;
    }
    // Read after the type, because switching auto-select can call setText, which depends on the
    // type. The fields are read in the order saveItem writes them.
    SetAutoSelect(ReadBoolField(lines, cursor, "AutoSelectPrescaler", GetAutoSelect()));
    if (m_type == TPrscType::prescCOMMON_in_CPU) {
        m_extraSelectPresc =
            ReadStrField(lines, cursor, "ExtraSelect_SelectPresc", m_extraSelectPresc);
        // Called again with the same type for its side effect: now that the selector name is
        // known, it creates the extra list.
        SetPrescalerType(m_type);
    }
    children().LoadItems(lines, cursor);
}

void TPrscItem::saveItem(TLines& lines) const {
    TGrupItem::saveItem(lines);
    WriteStrField(lines, "PrescalerType", PrscTypeText(m_type));
    WriteBoolField(lines, "AutoSelectPrescaler", GetAutoSelect());
    if (m_type == TPrscType::prescCOMMON_in_CPU && !m_extraSelectPresc.empty()) {
        WriteStrField(lines, "ExtraSelect_SelectPresc", m_extraSelectPresc);
    }
    children().SaveItems(lines);
}

void TPrscItem::loadState(const TLines& lines, int& cursor) {
    TGrupItem::loadState(lines, cursor);
    // Loading goes through setText, so a saved device is allocated and the child rows are opened
    // as after an edit. A missing field falls back to the current text, which setText ignores as
    // unchanged.
    setText(ReadStrField(lines, cursor, "Value", getText()));
}

void TPrscItem::loadStateFromStorage(TAbstractStorage& storage) {
    TGrupItem::loadStateFromStorage(storage);
    setText(storage.ReadString("Value", getText()));
}

void TPrscItem::saveState(TLines& lines) const {
    TGrupItem::saveState(lines);
    WriteStrField(lines, "Value", getText());
}

void TPrscItem::saveStateToStorage(TAbstractStorage& storage) const {
    TGrupItem::saveStateToStorage(storage);
    storage.WriteString("Value", getText());
}

void TPrscItem::saveSimpleState(TAbstractStorage& storage) const {
    // Children are active exactly when setText found a selected device. Without one the item is
    // written as a plain value by TInspItem; with one, a named section holding the children takes
    // its place.
    if (!childrenActive()) {
        TInspItem::saveSimpleState(storage);
        return;
    }
    storage.BeginSection("presc name=\"" + XmlCharRefs(itemName()) + "\"", false);
    children().SaveSimpleState(storage);
    storage.EndSection("", "presc", false);
}

void TPrscItem::loadLinks(const TLines& lines, int& cursor) {
    TGrupItem::loadLinks(lines, cursor);
    m_periphery =
        ReadLinkOf<TPrphItem>(*this, lines, cursor, "PrphLink", m_periphery, "a peripheral item");
    m_mainPrescaler = ReadLinkOf<TPrscItem>(*this, lines, cursor, "MainPrscLink", m_mainPrescaler,
                                            "a prescaler item");
    // A child's definition is read before its group joins the list, so a link of the child to
    // the group cannot resolve then: internal children without one refine this group.
    TInspList& list = children();
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* const child = dynamic_cast<TPrscItem*>(list.GetItem(i));
        // A link read from the definition wins; only a missing one is filled in. Without it
        // GetValueRanges would give these children no ranges.
        if (child != nullptr && child->m_mainPrescaler == nullptr &&
            (child->m_type == TPrscType::prescINTERN_PRESC ||
             child->m_type == TPrscType::prescINTERN_COMPARE)) {
            child->m_mainPrescaler = this;
        }
    }
}

void TPrscItem::saveLinks(TLines& lines) const {
    TGrupItem::saveLinks(lines);
    writeLink(lines, "PrphLink", m_periphery);
    writeLink(lines, "MainPrscLink", m_mainPrescaler);
}

} // namespace ds
