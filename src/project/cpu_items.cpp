/*
 * Implements inspector items for CPU beans, along with an integer item with named values, a radix
 * item and a project node item. CpuBeanOfItem leads from an item to its CPU model; the variant,
 * speed-mode and frequency items read from that model and write to it, so what they show can
 * differ from what they store. A change goes to the model first, and check then reads it back and
 * sets the status or error text. The speed mode in TKS_Sts is shared: PLL code switches it to work
 * on one mode and afterwards asks for the earlier one again.
 */
#include "project/cpu_items.h"

#include "project/bean.h"
#include "project/i_cpu_bean.h"
#include "project/i_project_windows.h"
#include "project/project.h"
#include "project/project_std.h"

#include "items/i_inspector_box.h"
#include "items/insp_list.h"
#include "items/item_level.h"
#include "items/type_spec.h"

#include "template/macro_text.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "foundation/program_messages.h"
#include "foundation/sectioned_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace ds {

namespace {

// The position in this table and the next is the numeric value of TClckType. loadItem, saveItem
// and the unit lookups cast between the two, so the order must match the enum.
constexpr std::array<std::string_view, 4> ClockTypeTexts = {"Clock", "XTAL", "LowXTAL", "PLL"};
constexpr std::array<std::string_view, 4> ClockTypeUnits = {"MHz", "MHz", "kHz", "MHz"};
// Speed-mode names as item symbols carry them, and as messages write them.
constexpr std::array<std::string_view, 3> SpeedModeSymbols = {"High", "Low", "Slow"};
// Runs parallel to SpeedModeSymbols; the position is also cast to TSpeedMode.
constexpr std::array<std::string_view, 3> SpeedModeWords = {"high", "low", "slow"};
// Lies outside the three mode positions, so it can stand for "no mode is current".
constexpr std::uint8_t NoSpeedMode = 255;
// The other-connection node of devices the user connects outside the CPU.
constexpr int UserConnectionKind = 21;
// Images of the value button: the list button, and none.
constexpr std::int16_t ListButtonImage = 0;
constexpr std::int16_t NoButtonImage = -65;

TPopupValues ValuesOf(std::vector<std::string> values) {
    TPopupValues result;
    result.values = std::move(values);
    return result;
}

bool ContainsIgnoringCase(const std::vector<std::string>& values, std::string_view text) {
    return std::any_of(values.begin(), values.end(),
                       [text](const std::string& value) { return SameText(value, text); });
}

// substr stops at the end of the text, so a text shorter than the head simply compares unequal.
bool NameStartsWith(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

std::string LimitText(double value) {
    return FloatToText3TrimMin1(value);
}

TProject* ProjectOf(const TInspItem& item) {
    const TKS_Sts* const status = item.status();
    return status != nullptr ? status->Project : nullptr;
}

} // namespace

// Tries the bean itself first and then the project's model for that bean. The result is null when
// the item belongs to no bean, or when neither way leads to a CPU, so callers have to test it.
ICpuBean* CpuBeanOfItem(const TInspItem* item) {
    TBean* const bean = TBean::GetItemBean(item);
    if (bean == nullptr) {
        return nullptr;
    }
    if (auto* const cpu = dynamic_cast<ICpuBean*>(bean)) {
        return cpu;
    }
    // Tests and CPU beans whose model is a separate object: the project knows the model.
    TProject* const project = ProjectOf(*item);
    return project != nullptr ? project->CpuModelOf(*bean) : nullptr;
}

// --- TIntgEnumItem -----------------------------------------------------------------------------

TIntgEnumItem::TIntgEnumItem(TInspList* owner) : TIntgItem(owner) {
    // While the base constructor runs, a virtual call cannot reach this class's override, so init
    // is called again here.
    TIntgEnumItem::init();
}

void TIntgEnumItem::init() {
    TIntgItem::init();
    // An index of -1 means that no list entry is chosen and the integer of the base class is what
    // counts.
    m_enumIndex = -1;
}

const TEnumSpec* TIntgEnumItem::valueList() const {
    return dynamic_cast<const TEnumSpec*>(typeSpec());
}

// The stored index can lie beyond the list, because loading a state does not compare it with the
// entries. Reading through this method turns such an index into -1: with three entries, a stored 5
// gives -1 and a stored 2 gives 2.
int TIntgEnumItem::GetEnumIndex() const {
    const TEnumSpec* const spec = valueList();
    if (spec == nullptr || m_enumIndex < 0 ||
        static_cast<std::size_t>(m_enumIndex) >= spec->Items.size()) {
        return -1;
    }
    return m_enumIndex;
}

void TIntgEnumItem::assign(const TInspItem& source) {
    if (const auto* other = dynamic_cast<const TIntgEnumItem*>(&source)) {
        m_enumIndex = other->GetEnumIndex();
    }
    TIntgItem::assign(source);
}

// The name of a chosen entry takes precedence over the number held by the base class.
std::string TIntgEnumItem::getText() const {
    const int index = GetEnumIndex();
    return index >= 0 ? valueList()->Items[static_cast<std::size_t>(index)] : TIntgItem::getText();
}

std::string TIntgEnumItem::getTextValue() const {
    const int index = GetEnumIndex();
    return index >= 0 ? valueList()->Items[static_cast<std::size_t>(index)]
                      : TIntgItem::getTextValue();
}

// A text that names an entry selects it, ignoring case; other text goes to the base class as a
// number. With the entries "Auto" and "Off", the text "off" selects index 1, and a following "12"
// clears the index and is passed to TIntgItem.
void TIntgEnumItem::setText(std::string_view text) {
    if (const TEnumSpec* const spec = valueList()) {
        const auto found =
            std::find_if(spec->Items.begin(), spec->Items.end(),
                         [text](const std::string& entry) { return SameText(entry, text); });
        if (found != spec->Items.end()) {
            const auto index = static_cast<std::int32_t>(found - spec->Items.begin());
            // Choosing the entry that is already selected sends no change notice.
            if (index != m_enumIndex) {
                m_enumIndex = index;
                doChanged();
            }
            return;
        }
        // No entry was selected, so there is no index to clear and the base class handles the text
        // alone.
        if (m_enumIndex < 0) {
            TIntgItem::setText(text);
            return;
        }
    }
    // The index is cleared before the base takes the text, since getText would otherwise go on
    // returning the entry's name. The notice is sent here because the shown text changes even when
    // the number in the base stays the same.
    m_enumIndex = -1;
    doChanged();
    TIntgItem::setText(text);
}

// An index outside the list beeps and changes nothing. A valid one is applied by its text, so of
// two entries that differ only in case the first is selected.
void TIntgEnumItem::SetEnumIndex(int index) {
    const TEnumSpec* const spec = valueList();
    if (spec == nullptr || index < 0 || static_cast<std::size_t>(index) >= spec->Items.size()) {
        ItemBeep(status());
        return;
    }
    setText(spec->Items[static_cast<std::size_t>(index)]);
}

int TIntgEnumItem::action(IInspectorBox* box, int code, int x, int y) {
    // When the list button stands in the first place, a click there means the same as one on the
    // second button.
    if (code == TActionCode::Button1 && m_imageIndex == ListButtonImage) {
        code = TActionCode::Button2;
    }
    if (code != TActionCode::Button2 && code != TActionCode::AltDown) {
        return TIntgItem::action(box, code, x, y);
    }
    const TEnumSpec* const spec = valueList();
    // Without a list, with a read-only value or without a box, no popup can be offered and the
    // action counts as not handled.
    if (spec == nullptr || getReadOnly() || box == nullptr) {
        return 0;
    }
    // The popup and the later setText use a copy, so they do not depend on the type specification
    // staying unchanged while the popup is open.
    const std::vector<std::string> values = spec->Items;
    const int chosen =
        box->ShowValuePopup(box->RowIndexOf(*this), {}, false, nullptr, values, GetEnumIndex());
    int result = TActionResult::Handled;
    // A negative result or the entry already selected leaves the value alone; the action is still
    // reported as handled.
    if (chosen >= 0 && chosen != m_enumIndex && static_cast<std::size_t>(chosen) < values.size()) {
        result |= TActionResult::ValueChanged;
        setText(values[static_cast<std::size_t>(chosen)]);
    }
    return result;
}

// Tests the range before narrowing, so a number too large for 32 bits is ignored instead of being
// cut to a wrong index. The list length is not tested here; GetEnumIndex does that on reading.
void TIntgEnumItem::applyIndexState(std::int64_t index) {
    if (index < std::numeric_limits<std::int32_t>::min() ||
        index > std::numeric_limits<std::int32_t>::max()) {
        return;
    }
    m_enumIndex = static_cast<std::int32_t>(index);
}

void TIntgEnumItem::loadState(const TLines& lines, int& cursor) {
    TIntgItem::loadState(lines, cursor);
    applyIndexState(ReadInt64Field(lines, cursor, "Index", m_enumIndex));
}

void TIntgEnumItem::loadStateFromStorage(TAbstractStorage& storage) {
    TIntgItem::loadStateFromStorage(storage);
    applyIndexState(storage.ReadInt64("Index", m_enumIndex));
}

void TIntgEnumItem::saveState(TLines& lines) const {
    TIntgItem::saveState(lines);
    // Writes the checked index, so one that lies beyond the list is saved as -1.
    WriteInt64Field(lines, "Index", GetEnumIndex());
}

void TIntgEnumItem::saveStateToStorage(TAbstractStorage& storage) const {
    TIntgItem::saveStateToStorage(storage);
    storage.WriteInt64("Index", GetEnumIndex());
}

void TIntgEnumItem::makeDefines() {
    TIntgItem::makeDefines();
    if (!symbol().empty()) {
        // An item with the symbol "Mode" defines "ModeIndex", with the value -1 when no entry is
        // chosen.
        defineSymbol(symbol() + "Index", std::to_string(GetEnumIndex()));
    }
}

void TIntgEnumItem::setTypeSpec(TTypeSpec* spec) {
    // Null is accepted and means no list. A specification of another class is refused before
    // anything has changed.
    if (spec != nullptr && dynamic_cast<TEnumSpec*>(spec) == nullptr) {
        throw std::runtime_error("Invalid class typecast");
    }
    TIntgItem::setTypeSpec(spec);
    if (const TEnumSpec* const list = valueList()) {
        const auto count = static_cast<std::int32_t>(list->Items.size());
        // A shorter list pulls the index back to its last entry: index 4 becomes 2 with three
        // entries, and -1 with an empty list.
        if (m_enumIndex >= count) {
            m_enumIndex = count - 1;
        }
    } else {
        m_enumIndex = -1;
    }
    // Passing the radix set again makes setEnabledRadix add or remove the list button to suit the
    // new specification.
    setEnabledRadix(enabledRadix());
    invalidate();
}

void TIntgEnumItem::setEnabledRadix(TIntgBases bases) {
    TIntgItem::setEnabledRadix(bases);
    const std::int16_t button = valueList() != nullptr ? ListButtonImage : NoButtonImage;
    // One radix: the list button takes the first place; several: it follows the radix sign.
    if (m_imageIndex == NoButtonImage || m_imageIndex == ListButtonImage) {
        m_imageIndex = button;
    } else if (m_imageIndex > 0) {
        // An image above 0 is the radix sign, which keeps the first place.
        m_imageIndex2 = button;
    }
}

// --- TAllIntgBases -----------------------------------------------------------------------------

TAllIntgBases::TAllIntgBases(TInspList* owner) : TIntgItem(owner) {
    TAllIntgBases::init();
}

void TAllIntgBases::init() {
    TIntgItem::init();
    setEditLine(false);
}

void TAllIntgBases::assign(const TInspItem& source) {
    if (const auto* other = dynamic_cast<const TAllIntgBases*>(&source)) {
        m_description = other->m_description;
    }
    TIntgItem::assign(source);
}

void TAllIntgBases::loadItem(const TLines& lines, int& cursor) {
    TIntgItem::loadItem(lines, cursor);
    m_description = ReadStrField(lines, cursor, "Description", m_description);
}

void TAllIntgBases::saveItem(TLines& lines) const {
    TIntgItem::saveItem(lines);
    WriteStrField(lines, "Description", m_description);
}

// Carries a radix change over to the integer items that have a row in the same inspector box. The
// base class decides which radix is really taken, so the value before and after is compared rather
// than the argument.
void TAllIntgBases::setValueRadix(TIntgBase radix) {
    const TIntgBase before = valueRadix();
    TIntgItem::setValueRadix(radix);
    if (valueRadix() == before || list() == nullptr) {
        return;
    }
    IInspectorBox* const box = list()->InspectorBox();
    // An item without a row of its own changes its own radix and leaves the others alone.
    if (box == nullptr || box->RowIndexOf(*this) < 0) {
        return;
    }
    std::vector<TInspItem*> items;
    getRootList()->CollectItems(items, true);
    for (TInspItem* item : items) {
        auto* const integer = dynamic_cast<TIntgItem*>(item);
        // Collecting starts at the root list, so items in other sublists are reached too, while
        // those without a row are skipped. If this item is among them, its nested call ends at the
        // comparison above, because its radix no longer changes.
        if (integer != nullptr && box->RowIndexOf(*integer) >= 0) {
            integer->setValueRadix(valueRadix());
        }
    }
}

// --- TCpuVariantItem ---------------------------------------------------------------------------

void TCpuVariantItem::loadItem(const TLines& lines, int& cursor) {
    TVrntItem::loadItem(lines, cursor);
    // Tested after the base class has read the item; only this exact spelling is replaced.
    if (symbol() == "Cpu") {
        setSymbol("CPU");
    }
}

// The name comes from the CPU, not from a text stored here, so it follows changes made to the CPU
// elsewhere.
std::string TCpuVariantItem::getText() const {
    const ICpuBean* const cpu = CpuBeanOfItem(this);
    return cpu != nullptr ? cpu->GetVariantName() : std::string();
}

TPopupValues TCpuVariantItem::getItems() const {
    const ICpuBean* const cpu = CpuBeanOfItem(this);
    return ValuesOf(cpu != nullptr ? cpu->GetVariantList() : std::vector<std::string>());
}

// Passes the name to the CPU and then refreshes what depends on the variant: the bean's symbols,
// the project tree and the checks. An empty text, or an item without a CPU, changes nothing.
void TCpuVariantItem::setText(std::string_view text) {
    ICpuBean* const cpu = CpuBeanOfItem(this);
    if (text.empty() || cpu == nullptr) {
        return;
    }
    try {
        if (!cpu->SelectVariant(text)) {
            // A name the database does not list stays the CPU's error until one is chosen.
            if (!ContainsIgnoringCase(cpu->GetVariantList(), text)) {
                cpu->SetMissingVariant(text);
            }
            return;
        }
        // A successful choice clears the error left by an earlier name that was not listed.
        cpu->SetMissingVariant({});
    } catch (const std::exception&) {
        // The model of the variant failed to load; the CPU keeps what it has and the symbols
        // and checks below still run.
        ItemBeep(status());
    }
    // The bean cannot be null here, since the CPU was found through it.
    TBean* const bean = TBean::GetItemBean(this);
    bean->InvalidateSymbols(false);
    if (IProjectTree* const tree = ProjectTreeOf(status())) {
        (void)tree->SelectNode(*bean);
        // The project window shows the CPU's program modules by variant.
        if (auto* const standard = dynamic_cast<TProjectStd*>(ProjectOf(*this))) {
            standard->NotifyProgramChange(bean);
        }
    }
    // Other beans are re-checked only when this CPU is the project's target.
    if (TProject* const project = ProjectOf(*this);
        project != nullptr && project->TargetCpu() == cpu) {
        project->RecheckAll();
    }
    invalidate();
}

// --- TCpuSpeedModeItem -------------------------------------------------------------------------

void TCpuSpeedModeItem::loadItem(const TLines& lines, int& cursor) {
    TVrntItem::loadItem(lines, cursor);
    m_disableChecking = ReadBoolField(lines, cursor, "DisableChecking", m_disableChecking);
}

void TCpuSpeedModeItem::saveItem(TLines& lines) const {
    TVrntItem::saveItem(lines);
    WriteBoolField(lines, "DisableChecking", m_disableChecking);
}

TPopupValues TCpuSpeedModeItem::getItems() const {
    const ICpuBean* const cpu = CpuBeanOfItem(this);
    return ValuesOf(cpu != nullptr ? cpu->GetClockSources() : std::vector<std::string>());
}

void TCpuSpeedModeItem::SetFrequency(double mhz) {
    // Ends the repeated calls made while itemChanged steps through the modes: an unchanged clock
    // does not start another check.
    if (mhz == m_frequency) {
        return;
    }
    m_frequency = mhz;
    checkIt_Ex();
}

namespace {

// The speed-mode item of the CPU for the mode, found as the CPU bean finds it.
const TCpuSpeedModeItem* SpeedModeItemOf(const TBean& cpu, std::size_t mode) {
    TInspList* const list = cpu.PropertyList();
    if (list == nullptr) {
        return nullptr;
    }
    // The modes 0, 1 and 2 give "HighSpeedClock", "LowSpeedClock" and "SlowSpeedClock".
    const std::string symbol = std::string(SpeedModeSymbols[mode]) + "SpeedClock";
    return dynamic_cast<const TCpuSpeedModeItem*>(list->FindItemBySymbol(symbol));
}

} // namespace

// The tests run from the general to the particular, and the first that fails sets the message. The
// frequency is shown only when the text, the owner and the order of speeds have all passed.
void TCpuSpeedModeItem::check() {
    TVrntItem::check();
    const std::string text = getText();
    if (text.empty()) {
        setError("Unassigned speed mode");
        return;
    }
    TBean* const owner = TBean::GetItemBean(this);
    // The value list is not consulted for a disabled CPU, so that the item reports the disabled
    // CPU further down instead of a wrong value.
    if ((owner == nullptr || owner->GetEnabled()) &&
        !ContainsIgnoringCase(getItems().values, text)) {
        setError("Error in selected value");
        return;
    }
    if (owner == nullptr) {
        return;
    }
    const ICpuBean* const cpu = CpuBeanOfItem(this);
    if (cpu == nullptr) {
        setError("Owner is not CPU");
        return;
    }
    if (!owner->GetEnabled()) {
        setErrorText(GetProgramMessage(MsgCpuDisabled));
        return;
    }
    if (!m_disableChecking) {
        // An item found under neither the slow nor the low symbol counts as high, for which the
        // loop below has nothing to compare.
        std::size_t mode = 0;
        if (SpeedModeItemOf(*owner, 2) == this) {
            mode = 2;
        } else if (SpeedModeItemOf(*owner, 1) == this) {
            mode = 1;
        }
        // Visits the faster modes from the nearest one up: slow (2) is compared with low (1) and
        // then high (0). If slow runs at 8 MHz and an enabled low mode at 4 MHz, the error names
        // the low mode. Equal clocks are accepted.
        for (std::size_t faster = mode; faster-- > 0;) {
            const TCpuSpeedModeItem* const other = SpeedModeItemOf(*owner, faster);
            if (cpu->IsSpeedModeEnabled(static_cast<TSpeedMode>(faster)) && other != nullptr &&
                other->Frequency() < m_frequency) {
                setError("CPU in this mode is faster than in " +
                         std::string(SpeedModeWords[faster]) + " speed mode");
                return;
            }
        }
    }
    // Frequencies are held in MHz; below 1 they are shown in kHz, so 0.5 is converted to 500.
    showStatusText(m_frequency >= 1 ? FloatToText6TrimE7(m_frequency) + " MHz"
                                    : FloatToText6TrimE7(m_frequency * 1000) + " kHz");
}

void TCpuSpeedModeItem::itemChanged(TInspItem* item) {
    TVrntItem::itemChanged(item);
    ICpuBean* const cpu = CpuBeanOfItem(this);
    TKS_Sts* const sts = status();
    // Only a call with a null item goes on to refresh the clocks; a notice about a particular item
    // ends here.
    if (item != nullptr || cpu == nullptr || sts == nullptr) {
        return;
    }
    try {
        // Each mode tells its item its clock when it becomes current.
        const std::uint8_t kept = sts->SpeedModeIndex;
        // Steps through the three modes so that the items of the other modes are updated as well,
        // then asks for the mode that was current before.
        for (const TSpeedMode mode : {TSpeedMode::Slow, TSpeedMode::Low, TSpeedMode::High}) {
            (void)cpu->SetSpeedMode(mode);
        }
        (void)cpu->SetSpeedMode(static_cast<TSpeedMode>(kept));
        TBean::GetItemBean(this)->SetNeedsCheck(true);
    } catch (const std::exception&) {
        // A model that cannot make a mode current leaves the frequencies as they were; the
        // re-check of the CPU reports what is wrong.
    }
}

// --- TCpuFreqItem ------------------------------------------------------------------------------

void TCpuFreqItem::assign(const TInspItem& source) {
    if (const auto* other = dynamic_cast<const TCpuFreqItem*>(&source)) {
        // Set before the base class runs, so that whatever it calls back into already sees the new
        // clock type.
        m_clockType = other->m_clockType;
        m_warnIfGtr = other->m_warnIfGtr;
    }
    TRealItem::assign(source);
}

void TCpuFreqItem::loadItem(const TLines& lines, int& cursor) {
    TRealItem::loadItem(lines, cursor);
    const auto current = static_cast<std::size_t>(m_clockType);
    // The current type is the default, so an absent field keeps it.
    const std::string text = ReadStrField(
        lines, cursor, "ClockType", current < ClockTypeTexts.size() ? ClockTypeTexts[current] : "");
    // Text other than the first three names selects PLL, so "PLL" itself needs no comparison.
    m_clockType = TClckType::clkPLL;
    for (std::size_t i = 0; i < 3; ++i) {
        if (text == ClockTypeTexts[i]) {
            m_clockType = static_cast<TClckType>(i);
        }
    }
    // The default of -1 means no recommended limit, because the checks take a limit into account
    // only above 0.
    m_warnIfGtr = static_cast<double>(ReadFloatField(lines, cursor, "WarnIfGtr", -1));
}

void TCpuFreqItem::saveItem(TLines& lines) const {
    TRealItem::saveItem(lines);
    WriteStrField(lines, "ClockType", ClockTypeTexts[static_cast<std::size_t>(m_clockType)]);
    WriteFloatField(lines, "WarnIfGtr", m_warnIfGtr);
}

// For crystals the CPU supplies the lower limit and the recommended limit, while the upper limit
// stays the item's own maximum. A value above the CPU's crystal maximum therefore draws a
// recommendation, not an error. Other clock types, and items without a CPU, use their own numbers
// throughout.
void TCpuFreqItem::GetLimits(double& minimum, double& warning, double& maximum) const {
    const ICpuBean* const cpu = CpuBeanOfItem(this);
    maximum = maxValue();
    if (cpu != nullptr && m_clockType == TClckType::clkXTAL) {
        minimum = cpu->GetXtalMin();
        warning = cpu->GetXtalMax();
        return;
    }
    if (cpu != nullptr && m_clockType == TClckType::clkLowXTAL) {
        minimum = cpu->GetLowXtalMin();
        warning = cpu->GetLowXtalMax();
        return;
    }
    minimum = minValue();
    warning = m_warnIfGtr;
}

// Which side holds the value depends on the clock type. An enabled main crystal and the low
// crystal are read from the CPU, whereas a disabled main crystal, a plain clock and a PLL return
// the stored number.
double TCpuFreqItem::getValue() const {
    const ICpuBean* const cpu = CpuBeanOfItem(this);
    if (cpu == nullptr) {
        return TRealItem::getValue();
    }
    switch (m_clockType) {
    case TClckType::clkXTAL:
        return isEnabled() ? cpu->GetXtal() : TRealItem::getValue();
    case TClckType::clkLowXTAL:
        return cpu->GetLowClock();
    case TClckType::clkCLOCK:
    case TClckType::clkPLL:
        return TRealItem::getValue();
    }
    throw std::runtime_error("Unknown Clock type");
}

// Copies the factors of the speed mode that is current, so callers switch to the wanted mode
// first. checkPll and makeDefines later use these copies.
void TCpuFreqItem::readPllSettings(const ICpuBean& cpu) {
    const TPllSettings pll = cpu.GetPLLSettings();
    m_pllPrescaler = pll.prescaler;
    m_pllMultiplier = pll.multiplier;
    m_pllDivider = pll.divider;
}

// Sets the PLL in the speed mode named at the end of the item's symbol, or in the current mode if
// the symbol names none. It stores the clock the CPU arrives at and then returns to the earlier
// mode.
void TCpuFreqItem::setPllValue(ICpuBean& cpu, double value) {
    TKS_Sts* const sts = status();
    if (sts == nullptr) {
        TRealItem::setValue(value);
        return;
    }
    const std::uint8_t kept = sts->SpeedModeIndex;
    std::uint8_t mode = kept;
    for (std::size_t i = 0; i < SpeedModeSymbols.size(); ++i) {
        if (symbol().ends_with(SpeedModeSymbols[i])) {
            mode = static_cast<std::uint8_t>(i);
            break;
        }
    }
    // The record tells whether the mode could be made current.
    sts->SpeedModeIndex = NoSpeedMode;
    (void)cpu.SetSpeedMode(static_cast<TSpeedMode>(mode));
    // SpeedModeIndex was set to 255 beforehand, so finding the wanted mode in it shows that
    // SetSpeedMode really made that mode current.
    if (sts->SpeedModeIndex == mode && cpu.FullModelLoaded()) {
        // Leave the old setting first, so that the search for the new one is not held by it.
        const double old = getValue();
        if (!cpu.ClockPLLSet(old / 100, old)) {
            (void)cpu.ClockPLLSet(old * 9 / 10, old);
        }
        // For a value of 40 the first try is (4, 40). If it fails, (36, 40) is tried and then (4,
        // 40) again.
        if (!cpu.ClockPLLSet(value / 10, value)) {
            (void)cpu.ClockPLLSet(value * 9 / 10, value);
            (void)cpu.ClockPLLSet(value / 10, value);
        }
        readPllSettings(cpu);
        // Stores the clock reached, which may differ from the one requested; setValue later
        // compares the two and beeps.
        TRealItem::setValue(cpu.GetSystemClock());
    } else {
        // Without the mode or the full model there is no PLL to set, so the requested number is
        // kept as it is.
        TRealItem::setValue(value);
    }
    (void)cpu.SetSpeedMode(static_cast<TSpeedMode>(kept));
}

// Brings the value into range, hands it to the side that holds it for the clock type, and makes
// sure a change is announced.
void TCpuFreqItem::setValue(double value) {
    TKS_Sts* const sts = status();
    double v = value;
    // A minimum not below the maximum means that no range is set, and then only negative values
    // are corrected, to 0. With a range of 1 to 25, an input of 30 becomes 25 and an input of 0
    // becomes 1, each with a beep.
    if (minValue() >= maxValue()) {
        if (v < 0) {
            v = 0;
            ItemBeep(sts);
        }
    } else if (v < minValue()) {
        v = minValue();
        ItemBeep(sts);
    } else if (v > maxValue()) {
        v = maxValue();
        ItemBeep(sts);
    }
    // Reads the item's own stored number, not the CPU's, for the comparison after the switch.
    const double storedBefore = TRealItem::getValue();
    ICpuBean* const cpu = CpuBeanOfItem(this);
    if (cpu == nullptr) {
        // Outside a CPU bean the item keeps the value itself.
        TRealItem::setValue(v);
        return;
    }
    switch (m_clockType) {
    case TClckType::clkCLOCK:
        TRealItem::setValue(v);
        break;
    case TClckType::clkXTAL:
        // The CPU takes the crystal first: storing the value checks the item, and the check
        // shows the CPU's crystal.
        cpu->ClockMainSet(isEnabled() ? v : 0);
        TRealItem::setValue(v);
        break;
    case TClckType::clkLowXTAL:
        // The low crystal is held by the CPU alone; nothing is stored in the item.
        cpu->ClockLowSet(v);
        break;
    case TClckType::clkPLL:
        setPllValue(*cpu, v);
        break;
    default:
        throw std::runtime_error("Unsupported Clock Type");
    }
    // The stored number did not move, as for the low crystal, so the change is announced
    // explicitly.
    if (TRealItem::getValue() == storedBefore) {
        doChanged();
    }
    if (!isSettingText()) {
        return;
    }
    // The CPU may not take the value as it was typed.
    const double taken = getValue();
    // A deviation of up to one percent is accepted silently: for a typed 20, a result of 19.9
    // passes and 19 beeps. The test for v above 0 keeps the division away from zero.
    if ((v == 0 && taken != 0) || (v > 0 && std::fabs(v - taken) / v > 0.01) || v < 0) {
        ItemBeep(sts);
    }
}

// Compares the CPU's PLL with the stored value and describes the factors in use. The caller has
// already found a CPU for the item, so the CPU and its bean are not tested for null again.
void TCpuFreqItem::checkPll(double minimum, double warning, double maximum) {
    ICpuBean* const cpu = CpuBeanOfItem(this);
    TKS_Sts* const sts = status();
    if (!TBean::GetItemBean(this)->GetEnabled()) {
        setErrorText(GetProgramMessage(MsgCpuDisabled));
        return;
    }
    const double value = getValue();
    const std::string_view unit = ClockTypeUnits[static_cast<std::size_t>(m_clockType)];
    const std::uint8_t kept = sts != nullptr ? sts->SpeedModeIndex : NoSpeedMode;
    std::optional<std::size_t> mode;
    for (std::size_t i = 0; i < SpeedModeSymbols.size() && !mode; ++i) {
        // The mode name may stand at either end of the symbol. The first match in the order High,
        // Low, Slow is taken, and without a match the current mode stays.
        if (NameStartsWith(symbol(), SpeedModeSymbols[i]) ||
            symbol().ends_with(SpeedModeSymbols[i])) {
            mode = i;
        }
    }
    if (mode) {
        (void)cpu->SetSpeedMode(static_cast<TSpeedMode>(*mode));
    }
    readPllSettings(*cpu);
    // The allowed deviation is one millionth of the value, so for 40 MHz a difference above
    // 0.00004 MHz is an error.
    if (std::fabs(cpu->GetSystemClock() - value) > value / 1000000) {
        setError("Error during setting the requested PLL Clock");
    }
    // The earlier mode is requested before the returns below, so an error does not leave the CPU
    // in the mode under test.
    if (mode) {
        (void)cpu->SetSpeedMode(static_cast<TSpeedMode>(kept));
    }
    // Also catches an error set by the base check before this method was called.
    if (hasError()) {
        return;
    }
    if (minimum < maximum && value > maximum) {
        setError("PLL frequency is above the possible limit " + LimitText(maximum) +
                 std::string(unit));
        return;
    }
    std::string text = "Xtal * ";
    // A prescaler below 2 is left out of the text. Prescaler 4, multiplier 8 and divider 2 give
    // "Xtal * 4 * 8 / 2", and with prescaler 1 the text is "Xtal * 8 / 2".
    if (m_pllPrescaler >= 2) {
        text += std::to_string(m_pllPrescaler) + " * ";
    }
    text += std::to_string(m_pllMultiplier) + " / " + std::to_string(m_pllDivider);
    if (warning > 0 && value > warning) {
        setErrorText(text + "; PLL frequency is above the recommended limit " + LimitText(warning) +
                     std::string(unit));
        setMessageShown(true);
        return;
    }
    showStatusText(text);
}

// Tests the lower limit for every clock type, then leaves a PLL to checkPll and handles the
// remaining limits itself. Limits count only where the minimum does not exceed the maximum.
void TCpuFreqItem::check() {
    TRealItem::check();
    double minimum = 0;
    double warning = 0;
    double maximum = 0;
    GetLimits(minimum, warning, maximum);
    const std::string unit(ClockTypeUnits[static_cast<std::size_t>(m_clockType)]);
    const double value = getValue();
    if (minimum <= maximum && value < minimum) {
        // Zero is a valid setting for the low crystal and means that none is fitted, so it is not
        // reported as too low.
        if (m_clockType == TClckType::clkLowXTAL && value == 0) {
            showStatusText("no sub clock XTAL");
            return;
        }
        setError("Frequency is below the limit " +
                 (minimum < 0.005 ? FloatToText12Trim(minimum) : FloatToText3TrimMin1(minimum)) +
                 unit);
        return;
    }
    if (m_clockType == TClckType::clkPLL) {
        // Without a CPU there are no PLL factors to compare or show.
        if (CpuBeanOfItem(this) != nullptr) {
            checkPll(minimum, warning, maximum);
        }
        return;
    }
    if (hasError()) {
        return;
    }
    const std::string text =
        (showHighPrecision() ? RealToMacroText(value) : FloatToText6TrimE7(value)) + " " + unit;
    // Passing the maximum is an error. Passing the recommended limit keeps the frequency in the
    // message and adds the advice.
    if (minimum <= maximum && value > maximum) {
        setError("Frequency is above the limit " + LimitText(maximum) + unit + "!");
    } else if (warning > 0 && value > warning) {
        setErrorText(text + "; Frequency is above the recommended limit " + LimitText(warning) +
                     unit + "!");
        setMessageShown(true);
    } else {
        showStatusText(text);
    }
}

// The PLL texts and factors are derived from the CPU's current settings, so only PLL items need
// another check when the timing changes.
void TCpuFreqItem::checkTiming() {
    if (m_clockType == TClckType::clkPLL) {
        checkIt_Ex();
    }
}

void TCpuFreqItem::makeDefines() {
    if (m_clockType != TClckType::clkPLL) {
        TRealItem::makeDefines();
        return;
    }
    // Takes the factors from the last readPllSettings, so a check or a new value must have come
    // first. The symbol "PLL" yields "PLLMult" and "PLLDivi"; the definitions of the base class
    // are not made for a PLL.
    defineSymbol(symbol() + "Mult", std::to_string(m_pllMultiplier));
    defineSymbol(symbol() + "Divi", std::to_string(m_pllDivider));
}

// Adds the frequency limits to the base hint. The base call comes first because it may change the
// html flag, which decides the line separator.
std::string TCpuFreqItem::getShowHint(bool& html) const {
    std::string hint = TRealItem::getShowHint(html);
    const std::string separator = html ? "<BR/>" : "\r";
    double minimum = 0;
    double warning = 0;
    double maximum = 0;
    GetLimits(minimum, warning, maximum);
    const std::string unit(ClockTypeUnits[static_cast<std::size_t>(m_clockType)]);
    // No range is set, so only the recommended limit can be added, and that only to an existing
    // hint.
    if (minimum > maximum) {
        if (warning > 0 && !hint.empty()) {
            hint += separator + "Producer recommends frequency under " + LimitText(warning) + unit +
                    ".";
        }
        return hint;
    }
    if (!hint.empty()) {
        hint += separator;
    }
    if (minimum == maximum) {
        hint += "The only valid frequency is " + LimitText(minimum) + unit + ".";
    } else {
        hint +=
            "Frequency in range from " + LimitText(minimum) + " to " + LimitText(maximum) + unit;
        // A limit of 0 or below means none, also where the range starts below 0.
        if (warning > 0 && warning > minimum && warning < maximum) {
            hint += ", but producer recommends frequency under " + LimitText(warning) + unit + ".";
        } else if (warning > 0 && warning <= minimum && maximum > warning) {
            // The recommended limit lies at or below the minimum, so no allowed value is under it
            // and the text names the frequency itself.
            hint += ", but producer recommends frequency " + LimitText(warning) + unit + ".";
        }
    }
    if (m_clockType == TClckType::clkLowXTAL) {
        const double value = getValue();
        // The remark appears when the value is zero now, or when the user could enter zero.
        if (value == 0 || (isEditable() && minValue() <= 0)) {
            hint += " Zero value means no sub XTAL.";
        }
    }
    return hint;
}

void TCpuFreqItem::itemChanged(TInspItem* item) {
    // Acts only when the enabled state differs from the remembered one; other notices go straight
    // to the base class.
    const bool enabled = isEnabled();
    if (enabled != m_rememberedEnabled) {
        const double stored = TRealItem::getValue();
        // A crystal with no value in the item or the CPU has nothing to hand over yet. The
        // remembered state is left as it was, so the next notice tries again.
        if (!(m_clockType == TClckType::clkXTAL && stored == 0 && getValue() == 0)) {
            // Updated before setValue, so that a change notice coming back here during that call
            // finds no difference.
            m_rememberedEnabled = enabled;
            if (m_clockType == TClckType::clkXTAL) {
                // An enabled crystal is the CPU's; a disabled one tells the CPU there is none.
                setValue(stored != 0 ? stored : getValue());
            }
        }
        if (TBean* const owner = TBean::GetItemBean(this)) {
            owner->SetNeedsCheck(true);
        }
    }
    TRealItem::itemChanged(item);
}

// --- TCpuUsedPrphItem --------------------------------------------------------------------------

void TCpuUsedPrphItem::itemChanged(TInspItem* item) {
    TBoolItem::itemChanged(item);
    if (item == nullptr) {
        checkIt_Ex();
    }
}

// Shows who uses a CPU device. It applies only while the inspector shows the project's target CPU;
// otherwise the text for a disabled CPU appears.
void TCpuUsedPrphItem::check() {
    TBoolItem::check();
    TProject* const project = ProjectOf(*this);
    TComp* const cpuNode = project != nullptr ? project->TargetCpuBean() : nullptr;
    ICpuBean* const cpu = project != nullptr ? project->TargetCpu() : nullptr;
    if (cpu == nullptr || cpuNode == nullptr ||
        InspectorWindow().InspectedNode() != static_cast<TPrjNode*>(cpuNode)) {
        setErrorText(GetProgramMessage(MsgCpuDisabled));
        return;
    }
    if (cpu->IsDeviceShared(itemName())) {
        // A shared device is an error only when this item is switched on; otherwise the same text
        // is just information.
        if (getValue()) {
            setError("Used by more beans");
        } else {
            setErrorText("Used by more beans");
        }
        return;
    }
    int kind = 0;
    const TPrjNode* const owner = cpu->GetDeviceOwner(itemName(), kind);
    const auto* const comp = dynamic_cast<const TComp*>(owner);
    // Covers a device without an owner as well as an owner that is not a TComp; both clear the
    // text.
    if (comp == nullptr) {
        setErrorText("");
    } else if (comp->KindIndex() == UserConnectionKind) {
        setErrorText("Used by external device");
    } else if (comp->KindIndex() < CompKindFirstConnection) {
        setErrorText("Used by the bean \"" + comp->GetDeviceName() + "\"");
    } else {
        setErrorText("Used by \"" + comp->GetTypeName() + "\"");
    }
}

// --- TProjNodeItem -----------------------------------------------------------------------------

TProjNodeItem::TProjNodeItem(TInspList* owner) : TVrntItem(owner) {
    TProjNodeItem::init();
}

void TProjNodeItem::init() {
    TVrntItem::init();
    // Overwrites the whole option set, so the target CPU and the beans with KindFlag are not
    // offered until an option enables them.
    m_options = ShowBeansBit;
}

// Extends the base class's values with device names from the project; without a project, the base
// values are returned alone.
TPopupValues TProjNodeItem::getItems() const {
    TPopupValues values = TVrntItem::getItems();
    const TProject* const project = ProjectOf(*this);
    if (project == nullptr) {
        return values;
    }
    for (TComp* comp : project->BeanWalk(true)) {
        if (comp->KindFlag() && !ShowInhrBeans()) {
            continue;
        }
        values.values.push_back(comp->GetDeviceName());
    }
    if (ShowTargetCpu() && project->TargetCpuBean() != nullptr) {
        values.values.push_back(project->TargetCpuBean()->GetDeviceName());
    }
    return values;
}

void TProjNodeItem::check() {
    TVrntItem::check();
    const std::string text = getText();
    if (text.empty()) {
        setError("No name selected");
        return;
    }
    // The name is compared, ignoring case, with the values offered now, so one that the options no
    // longer admit becomes unknown.
    if (!ContainsIgnoringCase(getItems().values, text)) {
        setError("Unknown name");
    }
}

void TProjNodeItem::loadItem(const TLines& lines, int& cursor) {
    TVrntItem::loadItem(lines, cursor);
    // Each option defaults to its current state, so an absent field leaves it unchanged.
    SetShowBeans(ReadBoolField(lines, cursor, "ShowBeans", ShowBeans()));
    SetShowTargetCpu(ReadBoolField(lines, cursor, "ShowTargetCPU", ShowTargetCpu()));
    SetShowInhrBeans(ReadBoolField(lines, cursor, "ShowInhrBeans", ShowInhrBeans()));
}

void TProjNodeItem::saveItem(TLines& lines) const {
    TVrntItem::saveItem(lines);
    WriteBoolField(lines, "ShowBeans", ShowBeans());
    WriteBoolField(lines, "ShowTargetCPU", ShowTargetCpu());
    WriteBoolField(lines, "ShowInhrBeans", ShowInhrBeans());
}

} // namespace ds
