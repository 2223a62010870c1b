/*
 * Implements two device-selecting property items of a bean: one holds the name of an A/D
 * converter, the other the prescaler device that clocks it. Each states in init which device
 * features it accepts, works through the CPU object for every device lookup, and publishes its
 * results as symbols in makeDefines. The converter item validates a chosen name against the CPU's
 * devices, its father item and the device's present owner. The prescaler item computes register
 * values per speed mode in SetConversionTiming, which has to succeed before makeDefines adds them
 * to the symbol lists.
 */
#include "hwitems/a_d_item.h"

#include "hwitems/hw_item_services.h"
#include "hwitems/prph_ctrl.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "devices/timing_request.h"
#include "project/bean.h"

#include "items/insp_list.h"
#include "items/item_links.h"

#include "foundation/sectioned_text.h"

#include <algorithm>

namespace ds {

// --- TA_D_Item -----------------------------------------------------------------------------------

TA_D_Item::TA_D_Item(TInspList* owner) : TPrphItem(owner) {
    TA_D_Item::init();
    SetAllocate(false);
    setIconPopup(false);
}

std::string_view TA_D_Item::className() const {
    return "TA_D_Item";
}

// The base init runs first, so that the feature sets assigned here are the ones that remain.
void TA_D_Item::init() {
    TPrphItem::init();
    RequiredFeatures() = TDeviceFeatureSet{FeatureBit("ADC_C")};
    ForbiddenFeatures() = TDeviceFeatureSet{FeatureBit("INTERRUPT"), FeatISPIN};
}

// No value means there is no CPU or the item's text names no device; this differs from a converter
// that has an empty channel list.
std::optional<std::vector<std::string>> TA_D_Item::Channels(bool pinsOnly, bool keepGaps) const {
    const TCpu* const cpu = Cpu();
    const std::string converter = getText();
    if (cpu == nullptr || !cpu->IsDevice(converter)) {
        return std::nullopt;
    }
    return cpu->GetADChannelsInResultOrder(converter, pinsOnly, keepGaps);
}

// On false the caller's list keeps its old content.
bool TA_D_Item::GetChannels(bool pins, bool all, std::vector<std::string>& channels) const {
    std::optional<std::vector<std::string>> found = Channels(pins, all);
    if (!found.has_value()) {
        return false;
    }
    channels = std::move(*found);
    return true;
}

// The checks run from general to specific and the first failure ends them, so one error is
// reported and later steps can rely on earlier ones: features are asked only of a name known to be
// a device.
void TA_D_Item::checkValue(std::string_view value) {
    TPrphItem::checkValue(value);
    TCpu* const cpu = Cpu();
    if (HasCheckError() || cpu == nullptr) {
        return;
    }
    // A read-only item's own value is not checked further, but a candidate being tried for it is.
    if (getDefinedReadOnly() && !hasPrphFlag(TPrphFlag::CheckingCandidate)) {
        return;
    }
    const std::string quoted = "\"" + std::string(value) + "\"";
    if (!cpu->IsDevice(value)) {
        ReportError("Unknown A/D converter name: " + quoted);
        return;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(value, features);
    if (!MatchesKind(features)) {
        ReportError("Error in A/D converter setting: " + quoted);
        return;
    }
    // A father without a value restricts nothing yet.
    if (Father() != nullptr && !Father()->getText().empty()) {
        const std::string father = Father()->getText();
        const std::vector<std::string> sources =
            ListOrEmpty(cpu->GetDeviceFathers(value, TDeviceFeatureSet{}));
        if (std::find(sources.begin(), sources.end(), father) == sources.end()) {
            ReportError("A/D converter is not child of \"" + father + "\"");
            return;
        }
    }
    // Ownership matters only while this item does not allocate the device itself, as the
    // constructor sets it. A device with no owner, or owned by the CPU, counts as free.
    const TComp* const owner = cpu->OwnerOfDevice(value);
    if (!GetAllocate() && owner != nullptr && owner != cpu) {
        ReportError("A/D converter is already used by the bean: " + owner->GetDeviceName());
    }
}

// Acts only when the recheck flips the error state. The root list is notified when the error has
// gone, not when one appears; the parent item refreshes its error text in both cases.
void TA_D_Item::checkIt_Ex() {
    const bool wasError = hasError();
    recheck();
    if (wasError == hasError()) {
        return;
    }
    if (!hasError()) {
        if (TInspList* const root = getRootList()) {
            (void)root->NotifyItemChanged(this);
        }
    }
    if (list() != nullptr && list()->ParentItem() != nullptr) {
        list()->ParentItem()->checkErrorText();
    }
}

void TA_D_Item::makeDefines() {
    TPrphItem::makeDefines();
    TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    const std::string& s = symbol();
    const std::string converter = getText();
    const int featControl = FeatureBit("ADCM");
    const int featResult = FeatureBit("ADC");
    const std::vector<std::string> controls =
        ListOrEmpty(cpu->GetDeviceMembers(converter, TDeviceFeatureSet{featControl}, nullptr, {}));
    // CtrlNum is the highest index, not the count: three control devices give CtrlNum 2 and Ctrl2
    // down to Ctrl0. With none, no symbol is defined. ResultNum below follows the same rule.
    if (!controls.empty()) {
        defineSymbol(s + "CtrlNum", std::to_string(controls.size() - 1));
        for (std::size_t i = controls.size(); i-- > 0;) {
            cpu->DefineDeviceFeatureSymbol(s + "Ctrl" + std::to_string(i), controls[i],
                                           featControl);
        }
    }
    const std::vector<std::string> results = ListOrEmpty(cpu->GetDeviceMembers(
        converter, TDeviceFeatureSet{featResult}, nullptr, TDeviceFeatureSet{FeatISPIN}));
    if (!results.empty()) {
        defineSymbol(s + "ResultNum", std::to_string(results.size() - 1));
        for (std::size_t i = 0; i < results.size(); ++i) {
            const std::string prefix = s + "Result" + std::to_string(i);
            cpu->DefineDeviceFeatureSymbol(prefix, results[i], featResult);
            defineSymbol(prefix + "Dev", results[i]);
        }
    }
    const std::optional<std::vector<std::string>> channels = Channels(false, false);
    if (!channels.has_value()) {
        return;
    }
    // Unlike CtrlNum and ResultNum this is the count itself: four channels give ChannelNum 4 with
    // Channel0 to Channel3, and an empty list still defines it as 0.
    defineSymbol(s + "ChannelNum", std::to_string(channels->size()));
    for (std::size_t i = channels->size(); i-- > 0;) {
        defineSymbol(s + "Channel" + std::to_string(i), (*channels)[i]);
    }
}

// --- TPrscPrphItem -------------------------------------------------------------------------------

TPrscPrphItem::TPrscPrphItem(TInspList* owner) : TPrphItem(owner) {
    TPrscPrphItem::init();
    SetAllocate(false);
    setIconPopup(false);
}

std::string_view TPrscPrphItem::className() const {
    return "TPrscPrphItem";
}

void TPrscPrphItem::init() {
    TPrphItem::init();
    RequiredFeatures() = TDeviceFeatureSet{FeatureBit("ADCPRESC")};
}

void TPrscPrphItem::loadItem(const TLines& lines, int& cursor) {
    TPrphItem::loadItem(lines, cursor);
    // The converter's prescaler is the only kind; the key is read past and written back.
    (void)ReadStrField(lines, cursor, "PrscPrphType", "AD");
}

// The key follows the base class's fields, the order in which loadItem reads them.
void TPrscPrphItem::saveItem(TLines& lines) const {
    TPrphItem::saveItem(lines);
    WriteStrField(lines, "PrscPrphType", "AD");
}

void TPrscPrphItem::loadLinks(const TLines& lines, int& cursor) {
    TPrphItem::loadLinks(lines, cursor);
    m_resolution = ReadLinkOf<TADrsItem>(*this, lines, cursor, "ADresLink", m_resolution,
                                         "an A/D resolution item");
}

void TPrscPrphItem::saveLinks(TLines& lines) const {
    TPrphItem::saveLinks(lines);
    writeLink(lines, "ADresLink", m_resolution);
}

// A mode outside the array throws std::out_of_range; a negative one does too, since the cast turns
// it into a huge index.
std::uint32_t TPrscPrphItem::PrescLo(int speedMode) const {
    return m_prescLo.at(static_cast<std::size_t>(speedMode));
}

std::uint32_t TPrscPrphItem::PrescHi(int speedMode) const {
    return m_prescHi.at(static_cast<std::size_t>(speedMode));
}

// Works on the slot of the item's current speed mode only, while m_valid is a single flag that
// holds the outcome of the latest call.
void TPrscPrphItem::SetConversionTiming(const TTimingRequest& request) {
    TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        m_valid = false;
        return;
    }
    std::string clock;
    // A father item decides the clock source even when its text is empty; the CPU is asked for the
    // device's father only without one.
    if (Father() != nullptr) {
        clock = Father()->getText();
    } else {
        cpu->GetDeviceFather(getText(), TDeviceFeatureSet{FeatureBit("ADC_C")}, clock);
    }
    // Clamping keeps the index within the three slots: -1 becomes 0 and 5 becomes 2.
    const auto mode = static_cast<std::size_t>(std::clamp(GetItemSpeedMode(*this), 0, 2));
    m_valid = cpu->SetADPrescaler(Bean(), clock, m_prescLo[mode], m_prescHi[mode], request);
}

void TPrscPrphItem::makeDefines() {
    TPrphItem::makeDefines();
    if (!m_valid) {
        return;
    }
    const std::string& s = symbol();
    const TBean* const bean = Bean();
    // Every mode adds one entry to each list, so that an entry's place tells its mode: a bean
    // active in modes 0 and 2 gives value, undef, value. Without a bean all modes count as active.
    for (int mode = 0; mode < 3; ++mode) {
        const bool active = bean == nullptr || bean->IsActiveInSpeedMode(mode);
        const auto at = static_cast<std::size_t>(mode);
        addToListSymbol(s + "PrescLo", active ? std::to_string(m_prescLo[at]) : "undef");
        addToListSymbol(s + "PrescHi", active ? std::to_string(m_prescHi[at]) : "undef");
    }
}

// A changed resolution only marks the bean for checking, as it does not affect which prescaler
// device is chosen. Otherwise a read-only item picks its device itself, when the father changed or
// when no particular item is given.
void TPrscPrphItem::itemChanged(TInspItem* item) {
    TPrphItem::itemChanged(item);
    if (item != nullptr && item == m_resolution) {
        if (TBean* const bean = Bean()) {
            bean->SetNeedsCheck(true);
        }
        return;
    }
    const TCpu* const cpu = Cpu();
    if (!getDefinedReadOnly() || cpu == nullptr || (item != nullptr && item != Father())) {
        return;
    }
    std::string device;
    if (Father() != nullptr) {
        device = cpu->GetSingleDeviceMember(Father()->getText(), RequiredFeatures(),
                                            ForbiddenFeatures());
    } else {
        const std::vector<std::string> found =
            ListOrEmpty(cpu->FindDevices(RequiredFeatures(), ForbiddenFeatures(), nullptr));
        // Without a father the choice must be unambiguous: with no match or with two, device stays
        // empty and the item's text is cleared.
        if (found.size() == 1) {
            device = found.front();
        }
    }
    // The text is set only when it differs, so an unchanged choice does not set it again.
    if (device != getText()) {
        setText(device);
    }
}

} // namespace ds
