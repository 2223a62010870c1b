/*
 * Keeps the choice of one peripheral device of the CPU: which devices may be offered, whether the
 * chosen one is allocated or shared, and what the templates learn about it. Candidates come from a
 * CPU query by feature sets, are filtered by special register names, kept in a cache, and then
 * marked by state and validity for the popup. The flag word ties the parts together: shared mode
 * suppresses allocation, so the effective getters can differ from the stored flags. Definition,
 * state and links are loaded and saved separately, and the questions about devices and their
 * owners go to the CPU bean.
 */
#include "hwitems/prph_item.h"

#include "hwitems/hw_item_services.h"

#include "cpu/cpu_bean.h"
#include "project/bean.h"
#include "project/comp.h"

#include "items/insp_list.h"
#include "items/item_links.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <array>

namespace ds {

namespace {

// The position of a text is the number of its TAutoSet value: loadItem casts the position to the
// enumeration and saveItem indexes with the value. Reordering either side alone would change the
// meaning of saved definitions.
constexpr std::array<std::string_view, 4> AutoSetTexts = {"none", "full", "oneOK", "never"};

// The bit of a feature keyword of the CPU database.
// The features of an interrupt device holding its enable and its request register.
constexpr int FeatureIntEnable = FeatClassBit36;
constexpr int FeatureIntRequest = FeatClassBit37;

} // namespace

// In a constructor a virtual call would not reach a descendant's override, so the qualified call
// names exactly what runs; a descendant has to set its own defaults itself.
TPrphItem::TPrphItem(TInspList* owner) : TVrntItem(owner) {
    TPrphItem::init();
}

TPrphItem::~TPrphItem() {
    TPrphItem::prepare_destroy();
}

std::string_view TPrphItem::className() const {
    return "TPrphItem";
}

void TPrphItem::init() {
    TVrntItem::init();
    m_requiredFeatures = {};
    m_alternativeFeatures = {};
    m_forbiddenFeatures = {};
    setSortStyle(TSortStyle::eicons | TSortStyle::used | TSortStyle::alpha);
    setIconPopup(true);
    // Goes through the setter and not the bare flag, so do_alloc runs here if the item was not
    // allocating before.
    SetAllocate(true);
    m_specRegsRequired.clear();
    m_specRegsForbidden.clear();
    SetAutoSet(TAutoSet::as_NONE);
    m_cacheCandidates = true;
}

// A source of another class hands over just what the base can take. The father is copied as a
// link, so both items then point to the same one.
void TPrphItem::assign(const TInspItem& source) {
    TVrntItem::assign(source);
    const auto* const other = dynamic_cast<const TPrphItem*>(&source);
    if (other == nullptr) {
        return;
    }
    SetAllocate(other->GetAllocate());
    SetAutoSet(other->GetAutoSet());
    m_father = other->m_father;
    m_specRegsRequired = other->m_specRegsRequired;
    m_specRegsForbidden = other->m_specRegsForbidden;
}

// The item leaves the CPU's register and gives up its device first; the base is taken down last,
// while nothing here needs its value any more.
void TPrphItem::prepare_destroy() {
    if (TCpu* const cpu = Cpu()) {
        cpu->RegisterResourceItem(this, false);
    }
    do_dealloc(false);
    TVrntItem::prepare_destroy();
}

TCpu* TPrphItem::Cpu() const {
    return GetItemCpu(*this);
}

TBean* TPrphItem::Bean() const {
    return TBean::GetItemBean(this);
}

// The operands are promoted to int, hence the cast back to 16 bits. Other bits stay as they are:
// flags 0b0101 with bit 0b0100 switched off give 0b0001.
void TPrphItem::setPrphFlag(std::uint16_t bit, bool on) {
    m_prphFlags = static_cast<std::uint16_t>(on ? (m_prphFlags | bit) : (m_prphFlags & ~bit));
}

// --- properties ---------------------------------------------------------------------------------

bool TPrphItem::GetAllocate() const {
    // In shared mode the device belongs to another bean, so the item counts as not allocating even
    // with its flag set. The flag is kept and takes effect again when the mode ends.
    return hasPrphFlag(TPrphFlag::Allocate) && !IsSharedMode();
}

void TPrphItem::SetAllocate(bool on) {
    // Compares the effective value, not the flag. In shared mode with the flag set,
    // SetAllocate(false) finds false equal to false, clears the flag and releases nothing, as
    // nothing was held.
    if (GetAllocate() == on) {
        setPrphFlag(TPrphFlag::Allocate, on);
        return;
    }
    if (GetAllocate()) {
        do_dealloc(false);
    }
    setPrphFlag(TPrphFlag::Allocate, on);
    // Asks again instead of using the argument: in shared mode the flag is now on but GetAllocate
    // still answers false, so no device is taken.
    if (GetAllocate()) {
        do_alloc(false);
    }
}

bool TPrphItem::GetAllowSharing() const {
    const TCpu* const cpu = Cpu();
    // The item's wish counts only while the CPU bean permits sharing, so the answer can change
    // without a call to SetAllowSharing. Saving a definition uses the stored flag instead.
    return hasPrphFlag(TPrphFlag::AllowSharing) && cpu != nullptr && cpu->AllowPinSharing();
}

void TPrphItem::SetAllowSharing(bool on) {
    setPrphFlag(TPrphFlag::AllowSharing, on);
    UpdateSharingImage();
}

bool TPrphItem::IsSharedMode() const {
    // The stored mode has no effect unless sharing is allowed at the moment; it stays in the flag
    // meanwhile.
    return GetAllowSharing() && hasPrphFlag(TPrphFlag::SharedMode);
}

// Three flags hold one choice. If several were set, one-OK would win over full and full over
// never; SetAutoSet leaves at most one set.
TAutoSet TPrphItem::GetAutoSet() const {
    if (hasPrphFlag(TPrphFlag::AutoSetOneOK)) {
        return TAutoSet::as_ONE_OK;
    }
    if (hasPrphFlag(TPrphFlag::AutoSetFull)) {
        return TAutoSet::as_AUTOSET;
    }
    if (hasPrphFlag(TPrphFlag::AutoSetNever)) {
        return TAutoSet::as_NEVER;
    }
    return TAutoSet::as_NONE;
}

// Writes all three flags on each call, so the former choice is cleared; as_NONE is the state with
// none of them set.
void TPrphItem::SetAutoSet(TAutoSet value) {
    setPrphFlag(TPrphFlag::AutoSetFull, value == TAutoSet::as_AUTOSET);
    setPrphFlag(TPrphFlag::AutoSetOneOK, value == TAutoSet::as_ONE_OK);
    setPrphFlag(TPrphFlag::AutoSetNever, value == TAutoSet::as_NEVER);
}

int TPrphItem::GetSharingType() const {
    return hasPrphFlag(TPrphFlag::DesignTimeSharing) ? 0 : 1;
}

// Only 1 means run-time sharing. Any other number selects design time and reads back as 0, so 2
// becomes 0.
void TPrphItem::SetSharingType(int value) {
    setPrphFlag(TPrphFlag::DesignTimeSharing, value != 1);
    UpdateSharingImage();
}

std::string TPrphItem::GetSpecRegsRequiredText() const {
    return JoinTexts(m_specRegsRequired, ",");
}

// An unchanged text returns early and sends no itemChanged. Entries are split at commas without
// trimming: "A, B" yields "A" and " B" with its blank. Empty entries are kept here, and
// MatchesSpecialRegisters skips them.
void TPrphItem::SetSpecRegsRequiredText(std::string_view text) {
    if (text == GetSpecRegsRequiredText()) {
        return;
    }
    m_specRegsRequired.clear();
    // The bound includes the end of the text so that a trailing comma yields a last empty entry:
    // for "A," the second round starts at 2, equal to the size, and adds "". An empty text yields
    // no entries at all.
    for (std::size_t start = 0; !text.empty() && start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        m_specRegsRequired.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    itemChanged(nullptr);
}

void TPrphItem::UpdateSharingImage() {
    std::int16_t image = TSharingImage::None;
    if (GetAllowSharing()) {
        image = !IsSharedMode()                             ? TSharingImage::Allowed
                : hasPrphFlag(TPrphFlag::DesignTimeSharing) ? TSharingImage::DesignTime
                                                            : TSharingImage::RunTime;
    }
    // Repaints only on a real change, as every setter of a sharing flag ends up here.
    if (image != buttonImageIndex()) {
        setButtonImageIndex(image);
        invalidate();
    }
}

// --- candidates ----------------------------------------------------------------------------------

TPopupValues TPrphItem::true_getItems(bool withStates) const {
    TPopupValues result;
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return result;
    }
    const std::string father = m_father != nullptr ? m_father->getText() : std::string();
    const auto query = [&](const TDeviceFeatureSet& required, TPopupValues& into) {
        TNewList names = father.empty() ? cpu->FindDevices(required, m_forbiddenFeatures,
                                                           withStates ? &into.icons : nullptr)
                                        : cpu->GetDeviceMembers(father, required,
                                                                withStates ? &into.icons : nullptr,
                                                                m_forbiddenFeatures);
        if (names.has_value()) {
            into.values = std::move(*names);
        }
        // Keeps one icon for each value. Without states the query leaves the icons empty, and here
        // they are filled with Free; the later steps index both lists with the same number.
        into.icons.resize(into.values.size(), TPrphState::Free);
    };
    query(m_requiredFeatures, result);
    // An empty alternative set means there is no alternative. Querying with it would ask for
    // devices without demanding any feature.
    if (m_alternativeFeatures == TDeviceFeatureSet{}) {
        return result;
    }
    TPopupValues second;
    query(m_alternativeFeatures, second);
    if (!result.values.empty()) {
        // Drops names the first query already gave: A, B followed by B, C becomes A, B, C. Running
        // backwards keeps the indexes still to be visited valid after an erase.
        for (std::size_t i = second.values.size(); i-- > 0;) {
            if (ListHolds(result.values, second.values[i])) {
                second.Erase(i);
            }
        }
    }
    result.values.insert(result.values.end(), second.values.begin(), second.values.end());
    result.icons.insert(result.icons.end(), second.icons.begin(), second.icons.end());
    return result;
}

// Lists that hold nothing but empty lines count as no rule, so the filter can skip asking the CPU
// about each device.
bool TPrphItem::HasSpecialRegisterRule() const {
    const auto nonEmpty = [](const std::vector<std::string>& lines) {
        return std::any_of(lines.begin(), lines.end(), [](const auto& l) { return !l.empty(); });
    };
    return nonEmpty(m_specRegsRequired) || nonEmpty(m_specRegsForbidden);
}

// A device passes if it has at least one of the required names and none of the forbidden ones.
// With A and B required, a device having only B passes, unless B is also forbidden. A device
// without special names always passes, even when names are required.
bool TPrphItem::MatchesSpecialRegisters(std::string_view name) const {
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr || !HasSpecialRegisterRule()) {
        return true;
    }
    const std::vector<std::string>& specials = cpu->GetDeviceSpecialNames(name);
    if (specials.empty()) {
        return true;
    }
    // Tells a list of empty lines, which demands nothing, from one whose names were all missed;
    // only the second rejects the device.
    bool anyRequired = false;
    bool found = false;
    for (auto it = m_specRegsRequired.rbegin(); it != m_specRegsRequired.rend() && !found; ++it) {
        if (it->empty()) {
            continue;
        }
        anyRequired = true;
        found = ListHolds(specials, *it);
    }
    if (anyRequired && !found) {
        return false;
    }
    return std::none_of(
        m_specRegsForbidden.begin(), m_specRegsForbidden.end(),
        [&](const std::string& line) { return !line.empty() && ListHolds(specials, line); });
}

void TPrphItem::FilterSpecialRegisters(TPopupValues& list, bool withStates) const {
    if (!HasSpecialRegisterRule()) {
        return;
    }
    for (std::size_t i = list.values.size(); i-- > 0;) {
        if (MatchesSpecialRegisters(list.values[i])) {
            continue;
        }
        if (withStates) {
            list.Erase(i);
        } else {
            // Only the value goes here; the icons are cut to length after the loop. That is
            // correct because in a list made without states all icons are Free, so it does not
            // matter which are dropped.
            list.values.erase(list.values.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (!withStates) {
        list.icons.resize(list.values.size(), TPrphState::Free);
    }
}

// Returns a copy, so callers may change icons without touching the kept list. With caching off,
// each call queries and filters anew.
TPopupValues TPrphItem::getItemsCached(bool refreshStates) const {
    if (!m_cacheCandidates) {
        TPopupValues list = true_getItems(refreshStates);
        FilterSpecialRegisters(list, refreshStates);
        return list;
    }
    const TCpu* const cpu = Cpu();
    const std::string father = m_father != nullptr ? m_father->getText() : std::string();
    // The kept list holds for one CPU and one father text. The last condition catches a father
    // link removed since, when the list still contains only that father's members. The feature
    // sets and register lists are not compared.
    const bool rebuild = !m_candidates.has_value() || m_candidatesCpu != cpu ||
                         (m_father != nullptr && father != m_candidatesFather) ||
                         (m_father == nullptr && !m_candidatesFather.empty());
    if (rebuild) {
        // A list made without states gets them from the refresh below when it is next asked
        // with them.
        m_candidates = true_getItems(refreshStates);
        // Passing true is right even for a list made without states: true_getItems gives each
        // value an icon, so both can be erased together.
        FilterSpecialRegisters(*m_candidates, true);
        m_candidatesCpu = cpu;
        m_candidatesFather = father;
    } else if (refreshStates && cpu != nullptr) {
        // The names are still good and only their use may have changed, so the states are read
        // again in place, without a new search.
        for (std::size_t i = m_candidates->values.size(); i-- > 0;) {
            std::uint16_t state = TPrphState::Free;
            (void)cpu->GetDeviceOwner(m_candidates->values[i], state);
            m_candidates->icons[i] = state;
        }
    }
    return *m_candidates;
}

// Turns the kept list into what the popup shows: narrows it to the preferred names, frees the
// item's own device, marks invalid entries and eases the states for an item that does not
// allocate. Without a CPU the list is empty.
TPopupValues TPrphItem::GetCandidates(const std::vector<std::string>* preferred) {
    TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return {};
    }
    TPopupValues list = getItemsCached(true);
    if (preferred != nullptr) {
        TPopupValues chosen;
        for (std::size_t i = 0; i < list.values.size(); ++i) {
            if (ListHolds(*preferred, list.values[i])) {
                chosen.values.push_back(list.values[i]);
                chosen.icons.push_back(list.icons[i]);
            }
        }
        // Preferred names that match no candidate are ignored and the full list stays, so a
        // preference alone never empties the choice.
        if (!chosen.values.empty()) {
            list = std::move(chosen);
        }
    }
    // Without icons in the popup every entry counts as Free, and the validity checks below are
    // skipped as well.
    if (!iconPopup()) {
        std::fill(list.icons.begin(), list.icons.end(), TPrphState::Free);
        return list;
    }
    const std::string value = getText();
    // The item's own device is in use only because the item itself holds it, so it is offered as
    // free. A device shared with others keeps its state.
    if (GetAllocated() && !value.empty() && !cpu->IsDeviceShared(value)) {
        for (std::size_t i = 0; i < list.values.size(); ++i) {
            if (list.values[i] == value) {
                list.icons[i] = TPrphState::Free;
            }
        }
    }
    const TComp* const bean = Bean();
    for (std::size_t i = list.values.size(); i-- > 0;) {
        if (!IsCandidateValid(list.values[i])) {
            // The mark is added to the state bits instead of replacing them, so the entry still
            // tells how the device is used.
            list.icons[i] = static_cast<std::uint16_t>(list.icons[i] | PopupIconMark);
            continue;
        }
        // The rest concerns an item that does not allocate and an entry already in use: the entry
        // still becomes Free if one of its members has no owner, or belongs to this bean without
        // being shared. One such member is enough.
        if (GetAllocate() || list.icons[i] == TPrphState::Free) {
            continue;
        }
        const TNewList members = cpu->GetDeviceMembers(list.values[i], {}, nullptr, {});
        if (!members.has_value()) {
            continue;
        }
        for (auto it = members->rbegin(); it != members->rend(); ++it) {
            const TComp* const owner = cpu->OwnerOfDevice(*it);
            if (owner == nullptr || (owner == bean && !cpu->IsDeviceShared(*it))) {
                list.icons[i] = TPrphState::Free;
                break;
            }
        }
    }
    return list;
}

TPopupValues TPrphItem::getItems() const {
    // The popup and the automatic choice read the states a silent check marks; the check runs
    // on the item itself, so the query is not a pure read.
    return const_cast<TPrphItem*>(this)->GetCandidates(nullptr);
}

std::vector<std::string> TPrphItem::PeripheralCandidates(bool all) const {
    const TPopupValues list = getItems();
    if (all) {
        return list.values;
    }
    std::vector<std::string> free;
    for (std::size_t i = 0; i < list.values.size(); ++i) {
        // Compares the whole icon, so an entry marked invalid by GetCandidates is left out along
        // with the used ones.
        if (list.icons[i] == TPrphState::Free) {
            free.push_back(list.values[i]);
        }
    }
    return free;
}

// A forbidden feature rejects the device before the others are looked at. Otherwise all required
// features, or all alternative ones, must be present.
bool TPrphItem::MatchesKind(const TDeviceFeatureSet& features) const {
    if (features.Intersects(m_forbiddenFeatures)) {
        return false;
    }
    return m_requiredFeatures.IsSubsetOf(features) ||
           (m_alternativeFeatures != TDeviceFeatureSet{} &&
            m_alternativeFeatures.IsSubsetOf(features));
}

TDeviceFeatureSet TPrphItem::GetDeviceFeatures() const {
    TDeviceFeatureSet features;
    if (const TCpu* const cpu = Cpu()) {
        cpu->GetDeviceFeatures(getText(), features);
    }
    return features;
}

// --- definition, state, links --------------------------------------------------------------------

void TPrphItem::ReportBadTextField(const TLines& lines, int cursor, std::string_view key,
                                   std::string_view text) const {
    // The search moves a copy, so the caller's reading position stays put. Nothing is reported for
    // an item outside a list or when the field is not found.
    int at = cursor;
    if (list() == nullptr || !FindField(lines, at, key)) {
        return;
    }
    list()->ReportDefinitionError(at + 1, "Bad value \"" + std::string(text) + "\" in " +
                                              std::string(key) + " of item " + itemName());
}

// Reads the fields in the order saveItem writes them; the present settings serve as defaults for
// absent ones. A change to one method needs the same change in the other.
void TPrphItem::loadItem(const TLines& lines, int& cursor) {
    TVrntItem::loadItem(lines, cursor);
    const std::string allocate =
        ReadStrField(lines, cursor, "Allocate", GetAllocate() ? "yes" : "no");
    // NEVER switches allocation off like "no" but also sets a flag that lets saveItem write the
    // word back. The comparison relies on SameText ignoring case, as saveItem writes "Never".
    if (SameText(allocate, "NEVER")) {
        SetAllocate(false);
        setPrphFlag(TPrphFlag::NeverAllocate, true);
    } else {
        SetAllocate(SameText(allocate, "YES"));
    }
    SetAllowSharing(ReadBoolField(lines, cursor, "AllowSharing", GetAllowSharingFlag()));
    SetPrphRequired(ReadBoolField(lines, cursor, "PrphRequired", GetPrphRequired()));
    // Remembers where the search began, since reading may move the cursor and an error message
    // needs the line of the field.
    const int autoSetAt = cursor;
    const std::string autoSet = ReadStrFieldIfAt(
        lines, cursor, "AutoSet", AutoSetTexts[static_cast<std::size_t>(GetAutoSet())]);
    const auto known = std::find(AutoSetTexts.begin(), AutoSetTexts.end(), autoSet);
    if (known != AutoSetTexts.end()) {
        SetAutoSet(static_cast<TAutoSet>(known - AutoSetTexts.begin()));
    } else {
        // An unknown text leaves the former setting in force and is only reported.
        ReportBadTextField(lines, autoSetAt, "AutoSet", autoSet);
    }
    ReadLinesField(lines, cursor, "SpecRegsRequired", m_specRegsRequired);
    ReadLinesField(lines, cursor, "SpecRegsForbidden", m_specRegsForbidden);
    SetSetBeanName(ReadBoolField(lines, cursor, "SetBeanName", GetSetBeanName()));
}

void TPrphItem::saveItem(TLines& lines) const {
    TVrntItem::saveItem(lines);
    if (!GetAllocate() && hasPrphFlag(TPrphFlag::NeverAllocate)) {
        WriteStrField(lines, "Allocate", "Never");
    } else {
        WriteBoolField(lines, "Allocate", GetAllocate());
    }
    // Saves the stored flag, not GetAllowSharing, so a definition saved under a CPU that forbids
    // sharing keeps the item's own setting.
    WriteBoolField(lines, "AllowSharing", GetAllowSharingFlag());
    if (GetPrphRequired()) {
        WriteBoolField(lines, "PrphRequired", true);
    }
    WriteStrField(lines, "AutoSet", AutoSetTexts[static_cast<std::size_t>(GetAutoSet())]);
    if (!m_specRegsRequired.empty()) {
        WriteLinesField(lines, "SpecRegsRequired", m_specRegsRequired);
    }
    if (!m_specRegsForbidden.empty()) {
        WriteLinesField(lines, "SpecRegsForbidden", m_specRegsForbidden);
    }
    if (GetSetBeanName()) {
        WriteBoolField(lines, "SetBeanName", true);
    }
}

// The flag must be set before the CPU is told, because IsSharedMode reads it. The CPU gets the
// effective mode: a stored shared mode registers as false while sharing is not allowed.
void TPrphItem::ReadSharedMode(bool shared) {
    setPrphFlag(TPrphFlag::SharedMode, shared);
    if (shared) {
        if (TCpu* const cpu = Cpu()) {
            cpu->RegisterResourceItem(this, IsSharedMode());
        }
    }
    UpdateSharingImage();
}

void TPrphItem::loadState(const TLines& lines, int& cursor) {
    const std::string kept = getText();
    TVrntItem::loadState(lines, cursor);
    ReadSharedMode(ReadBoolField(lines, cursor, "SharedPrphMode", IsSharedMode()));
    // A read-only item that must never be set automatically keeps the value it had before loading,
    // so a saved state cannot replace the fixed device. The sharing mode is still taken from the
    // state.
    if (getDefinedReadOnly() && getReadOnly() && GetAutoSet() == TAutoSet::as_NEVER) {
        setText(kept);
    }
}

void TPrphItem::loadStateFromStorage(TAbstractStorage& storage) {
    const std::string kept = getText();
    TVrntItem::loadStateFromStorage(storage);
    ReadSharedMode(storage.ReadBool("SharedPrphMode", IsSharedMode()));
    // The same rule as in loadState; the two readers have to stay in step.
    if (getDefinedReadOnly() && getReadOnly() && GetAutoSet() == TAutoSet::as_NEVER) {
        setText(kept);
    }
}

void TPrphItem::saveState(TLines& lines) const {
    TVrntItem::saveState(lines);
    // Writes the raw flag, so the mode is not lost when the state is saved while the CPU does not
    // allow sharing.
    WriteBoolField(lines, "SharedPrphMode", hasPrphFlag(TPrphFlag::SharedMode));
}

void TPrphItem::saveStateToStorage(TAbstractStorage& storage) const {
    TVrntItem::saveStateToStorage(storage);
    storage.WriteBool("SharedPrphMode", hasPrphFlag(TPrphFlag::SharedMode));
}

// The link is read after those of the base, as saveLinks writes it. The father narrows the
// candidates to the members of its device.
void TPrphItem::loadLinks(const TLines& lines, int& cursor) {
    TVrntItem::loadLinks(lines, cursor);
    m_father = ReadLinkOf<TPrphItem>(*this, lines, cursor, "FthrLink", m_father,
                                     "another peripheral item");
}

void TPrphItem::saveLinks(TLines& lines) const {
    TVrntItem::saveLinks(lines);
    writeLink(lines, "FthrLink", m_father);
}

// --- messages, hints, symbols --------------------------------------------------------------------

void TPrphItem::setErrorText(std::string_view text) {
    // A depth instead of a switch lets silent checks nest: with two open, ending the inner one
    // leaves 1 and messages stay suppressed until the outer one ends too.
    if (m_silentCheckDepth == 0) {
        TVrntItem::setErrorText(text);
    }
}

void TPrphItem::doClearError() {
    TVrntItem::doClearError();
    SetCheckError(false);
    const TCpu* const cpu = Cpu();
    // An item without error shows the default name of its device in the message line, or its plain
    // text without a CPU. During a silent check setErrorText drops this, so the visible message
    // stays.
    setErrorText(cpu != nullptr ? cpu->GetDeviceDefaultName(getText()) : getText());
}

std::string TPrphItem::GetAlreadyUsedText() const {
    return UpCaseFirst(getResourceKindText()) + std::string(AlreadyUsedSuffix);
}

// Empties the value for the time of the query, so the item does not itself hold the device it asks
// about. GetAllocated is therefore also evaluated with the empty value. The value is put back on
// both ways out, before an exception travels on.
std::string TPrphItem::GetOtherUserText() {
    const std::string kept = value();
    setValueDirect("");
    std::string text;
    try {
        text = GetResourceUserText(*this, kept, GetAllocated());
    } catch (...) {
        setValueDirect(kept);
        throw;
    }
    setValueDirect(kept);
    return text;
}

std::string TPrphItem::getButtonHint() const {
    if (IsSharedMode()) {
        return hasPrphFlag(TPrphFlag::DesignTimeSharing)
                   ? "Pin is in design-time sharing mode."
                   : "Pin is in run-time sharing mode. It's necessary to invoke method "
                     "ConnectPin to configure the pin properly.";
    }
    return "If the button is pressed, pin is shared mode with another bean(s).";
}

std::string TPrphItem::getShowHint(bool& html) const {
    std::string hint = TVrntItem::getShowHint(html);
    // Has to follow the call of the base, which receives html by reference and may change it.
    const std::string separator = html ? "<BR/>" : "\r";
    const TCpu* const cpu = Cpu();
    const std::string device = getText();
    if (cpu == nullptr || !cpu->IsDevice(device)) {
        return hint;
    }
    if (!hint.empty()) {
        hint += separator;
    }
    hint += "Peripheral description: " + cpu->GetDeviceHint(device);
    std::uint16_t state = 0;
    if (IsSharedMode()) {
        if (const TComp* const owner = cpu->GetDeviceOwner(device, state)) {
            hint += separator +
                    "Shared mode - peripheral is allocated and initialized by the bean: " +
                    owner->GetDisplayName();
        }
    } else if (GetAllocated()) {
        const std::vector<TComp*> users =
            cpu->GetResourceUserBeans(device, static_cast<const TInspItem*>(nullptr));
        if (!users.empty()) {
            hint += separator + "Peripheral is shared by the following bean(s): ";
            for (auto it = users.rbegin(); it != users.rend(); ++it) {
                hint += (it == users.rbegin() ? "" : ", ") + (*it)->GetDeviceName();
            }
        }
    }
    return hint;
}

// Gives the templates the device's name, its special symbols, the enable and request registers of
// its interrupts and the facts of sharing. Without a CPU only the symbols of the base are defined.
void TPrphItem::makeDefines() {
    TVrntItem::makeDefines();
    TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    const std::string& s = symbol();
    const std::string v = getText();
    defineSymbol(s + "_Name", cpu->GetDeviceDefaultName(v));
    cpu->DefineDeviceSpecialSymbols(v, s);
    const int featInterrupt = FeatureBit("INTERRUPT");
    const int featRxd = FeatureBit("RXD");
    const int featTxd = FeatureBit("TXD");
    const TDeviceFeatureSet interrupt{featInterrupt};
    // Pins can carry the interrupt feature too; excluding them leaves the vectors that belong to
    // the peripheral itself.
    const TDeviceFeatureSet notPin{FeatISPIN};
    const std::vector<std::string> vectors =
        ListOrEmpty(cpu->GetDeviceCooperatives(v, interrupt, notPin));
    const auto define = [&](std::string_view device, std::string_view enable,
                            std::string_view request) {
        // A cooperative that was not found leaves its name empty, and then neither of the two
        // symbols is defined.
        if (device.empty()) {
            return;
        }
        cpu->DefineDeviceFeatureSymbol(s + std::string(enable), device, FeatureIntEnable);
        cpu->DefineDeviceFeatureSymbol(s + std::string(request), device, FeatureIntRequest);
    };
    if (vectors.size() == 1) {
        define(vectors.front(), "_IntEnbl", "_IntReq");
    } else if (vectors.size() > 1) {
        // Several vectors are told apart by their features. A serial channel with a receive, a
        // transmit and one further vector gets the Rx, Tx and Spc pairs; with two further vectors
        // the Spc pair is left out, as the choice would be ambiguous.
        std::string rx;
        std::string tx;
        cpu->GetDeviceCooperative(v, TDeviceFeatureSet{featInterrupt, featRxd}, rx, notPin);
        cpu->GetDeviceCooperative(v, TDeviceFeatureSet{featInterrupt, featTxd}, tx, notPin);
        define(rx, "_IntRxEnbl", "_IntRxReq");
        define(tx, "_IntTxEnbl", "_IntTxReq");
        const std::vector<std::string> special = ListOrEmpty(cpu->GetDeviceCooperatives(
            v, interrupt, TDeviceFeatureSet{FeatISPIN, featTxd, featRxd}));
        if (special.size() == 1) {
            define(special.front(), "_IntSpcEnbl", "_IntSpcReq");
        }
    }
    const std::vector<TComp*> sharers =
        cpu->GetResourceUserBeans(v, static_cast<const TInspItem*>(this));
    for (auto it = sharers.rbegin(); it != sharers.rend(); ++it) {
        addToListSymbol(s + "SharedBeanList", (*it)->GetTypeName());
    }
    // Templates see one side or the other: in shared mode the type of the owning bean, if there is
    // one, otherwise a yes or no on whether other beans use this device.
    if (IsSharedMode()) {
        std::uint16_t state = 0;
        if (const TComp* const owner = cpu->GetDeviceOwner(v, state)) {
            defineSymbol(s + "SharedWith", owner->GetTypeName());
        }
    } else {
        defineSymbol(s + "SharedByOther", sharers.empty() ? "no" : "yes");
    }
}

void TPrphItem::getAllAllocatedPins(int, int, const TResourceCallback&) {}

// Uses the effective allocation, so an item in shared mode reports nothing, and neither does one
// without a value. An unset callback is passed over.
void TPrphItem::getAllAllocatedPrphs(int, int iconIndex, const TResourceCallback& callback) {
    const std::string device = getText();
    if (GetAllocate() && !device.empty() && callback) {
        callback(device, iconIndex);
    }
}

// Takes the first offered name whatever its state, or an empty value when nothing is offered. The
// result is -1 in both cases.
int TPrphItem::ReleaseForMove() {
    const TPopupValues offered = getItems();
    setText(offered.values.empty() ? std::string() : offered.values.front());
    return -1;
}

// Copies the bits into a feature set to use the subset test. Only the required features are judged
// here, unlike in MatchesKind, which also looks at the alternative and forbidden ones.
bool TPrphItem::FitsFeatures(const TDeviceFeatures& features) const {
    TDeviceFeatureSet set;
    for (std::size_t bit = 0; bit < features.size(); ++bit) {
        if (features.test(bit)) {
            set.Include(static_cast<int>(bit));
        }
    }
    return m_requiredFeatures.IsSubsetOf(set);
}

} // namespace ds
