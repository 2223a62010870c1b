// The prescaler item as a user of a prescaler device it shares with other beans: its
// registration with the CPU bean, the adjusted values per speed mode that timing solutions and
// the CPU bean write into it, and its generation symbols.

#include "hwitems/hw_item_services.h"
#include "hwitems/prsc_item.h"
#include "hwitems/prsc_item_internal.h"

#include "cpu/cpu_bean.h"
#include "devices/timing_request.h"
#include "project/bean.h"
#include "project/project.h"

#include "items/insp_list.h"

#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ds {

namespace {

// Text of both range errors thrown by refreshForeignClock, for a compare value and for an internal
// prescaler.
constexpr std::string_view PrescalerRangeError = "Range check error";
// The largest unsigned 32-bit number. A compare value up to it fits the record's 32 bits, though a
// large one looks negative there: 4294967295 is stored as -1.
constexpr std::int64_t MaxCompareValue = 4294967295LL;

// Clears the flag bit when the scope ends, also when an error passes.
class TPrscBitScope final {
public:
    TPrscBitScope(std::uint8_t& flags, std::uint8_t bit) : m_flags(flags), m_bit(bit) {
        m_flags = static_cast<std::uint8_t>(m_flags | m_bit);
    }
    // The bit is cleared, not put back to its former state, so a second scope on the same bit
    // would end the first one early. The other bits keep changes made in the meantime.
    ~TPrscBitScope() { m_flags = static_cast<std::uint8_t>(m_flags & ~m_bit); }
    TPrscBitScope(const TPrscBitScope&) = delete;
    TPrscBitScope& operator=(const TPrscBitScope&) = delete;

private:
    std::uint8_t& m_flags;
    std::uint8_t m_bit;
};

// The three modes index m_adjustedValues, so this test has to come before each access with a
// caller's mode.
bool ValidMode(int speedMode) {
    return speedMode >= 0 && speedMode <= 2;
}

} // namespace

bool TPrscItem::getAllocated(bool cascade) const {
    return HasFlag(cascade ? TPrscFlag::Registered : TPrscFlag::ValuePartRegistered);
}

// Goes by the text alone, registered or not. For a known cascade "A - B" the result is "B", then
// "A"; for a plain device it is just that name.
std::vector<std::string> TPrscItem::SelectedPrescalers() const {
    std::vector<std::string> selected;
    if (!IsPrescalerSelected()) {
        return selected;
    }
    selected.push_back(GetValuePart());
    if (IsDeviceSelected()) {
        selected.push_back(GetDevicePart());
    }
    return selected;
}

// The subset of SelectedPrescalers whose registration flags are set.
std::vector<std::string> TPrscItem::HeldPrescalers() const {
    std::vector<std::string> held;
    if (!IsPrescalerSelected()) {
        return held;
    }
    if (getAllocated(false)) {
        held.push_back(GetValuePart());
    }
    // Registered is also set for a plain device without a cascade, so the second test keeps a
    // missing device part out of the list.
    if (getAllocated(true) && IsDeviceSelected()) {
        held.push_back(GetDevicePart());
    }
    return held;
}

void TPrscItem::SetClockedDevice(std::string_view device) {
    // A nested call must leave before the scope below is built, because that inner scope would
    // clear the bit while the outer call still runs.
    if (HasFlag(TPrscFlag::SettingClockedDevice)) {
        return;
    }
    const TPrscBitScope scope(m_flags, TPrscFlag::SettingClockedDevice);
    // While do_dealloc processes the project's changes, the new name is not even stored, so the
    // item keeps the old one.
    if (HasFlag(TPrscFlag::Releasing)) {
        return;
    }
    if (device != m_clockedDevice) {
        if (!m_clockedDevice.empty()) {
            // The old name is part of the key of the CPU's record, so the release has to run
            // before the new name replaces it.
            ReleaseForeignClock(true);
        }
        m_clockedDevice = device;
    }
    refreshForeignClock();
}

// Registers up to two links. With clocked device "T" and text "A - B", the first is T as user of
// B, carrying the children's values, and the second is B as user of A, with the fixed values 0 and
// -1. Without a clocked device nothing happens.
void TPrscItem::refreshForeignClock() {
    if (m_clockedDevice.empty()) {
        return;
    }
    if (const TBean* const bean = Bean(); bean != nullptr && !bean->GetEnabled()) {
        // The name is forgotten too, so later refreshes do nothing until SetClockedDevice names a
        // device again.
        ReleaseForeignClock(true);
        return;
    }
    TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    // Passed on when no child supplies a value; -1 is also what GetPrescalerValue returns for the
    // automatic choice.
    std::int64_t prescaler = -1;
    std::int64_t compare = 0;
    TInspList& list = children();
    for (int i = 0; i < list.GetCount(); ++i) {
        const auto* const child = dynamic_cast<const TPrscItem*>(list.GetItem(i));
        if (child == nullptr) {
            continue;
        }
        if (child->GetPrescalerType() == TPrscType::prescINTERN_PRESC) {
            prescaler = child->GetPrescalerValue();
        } else if (child->GetPrescalerType() == TPrscType::prescINTERN_COMPARE &&
                   child->getVisible()) {
            compare = child->GetPrescalerValue();
            // Thrown before the CPU is called, so the existing records stay as they were.
            if (compare < 0 || compare > MaxCompareValue) {
                throw std::runtime_error(std::string(PrescalerRangeError));
            }
        }
    }
    const std::string value = GetValuePart();
    // A device is not registered as user of itself; only the cascade link below can then apply.
    if (m_clockedDevice != value) {
        {
            m_checkingForRegistration = true;
            struct TReset {
                bool& flag;
                ~TReset() { flag = false; }
            } reset{m_checkingForRegistration};
            // The flag must be down again before the recheck further below, which is meant to ask
            // for the agreement; hence the inner block.
            recheck();
        }
        if (!hasError()) {
            if (prescaler < std::numeric_limits<std::int32_t>::min() ||
                prescaler > std::numeric_limits<std::int32_t>::max()) {
                throw std::runtime_error(std::string(PrescalerRangeError));
            }
            // The compare value is unsigned: its 32 bits go into the record as they are.
            const auto second = static_cast<std::int32_t>(static_cast<std::uint32_t>(compare));
            (void)cpu->SetForeignClockUser(m_clockedDevice, value, this, second,
                                           static_cast<std::int32_t>(prescaler));
            SetFlag(TPrscFlag::ValuePartRegistered, true);
            // An unchanged record re-checks nobody: the agreement left out above is asked now.
            if (!cpu->IsForeignClockCompatible(value, this)) {
                recheck();
            }
        }
    }
    // Asked again because the recheck after registering may have found a conflict. The value part
    // is then registered, but the cascade is not.
    if (hasError()) {
        return;
    }
    if (IsDeviceSelected()) {
        (void)cpu->SetForeignClockUser(value, GetDevicePart(), this, 0, -1);
    }
    SetFlag(TPrscFlag::Registered, true);
}

// Builds the record keys from the current text and clocked device, so it must run before either
// changes. Without a CPU no record or flag is touched, but the name is still dropped on request.
void TPrscItem::ReleaseForeignClock(bool forget) {
    if (m_clockedDevice.empty()) {
        return;
    }
    const std::string value = GetValuePart();
    if (TCpu* const cpu = Cpu()) {
        if (IsDeviceSelected()) {
            // Cleared ahead of the CPU call, so HeldPrescalers no longer lists the device if it is
            // asked during the removal.
            SetFlag(TPrscFlag::Registered, false);
            (void)cpu->RemoveForeignClockUser(value, GetDevicePart(), this);
        }
        if (m_clockedDevice != value) {
            SetFlag(TPrscFlag::ValuePartRegistered, false);
            (void)cpu->RemoveForeignClockUser(m_clockedDevice, value, this);
        }
    }
    if (forget) {
        m_clockedDevice.clear();
    }
}

// Counterpart of do_dealloc, which keeps the clocked device's name so that this call can register
// it again.
void TPrscItem::do_alloc() {
    if (!HasFlag(TPrscFlag::Releasing) && IsPrescalerSelected()) {
        refreshForeignClock();
    }
}

void TPrscItem::do_dealloc() {
    if (!IsPrescalerSelected()) {
        return;
    }
    ReleaseForeignClock(false);
    // Set only after the release. While the project processes its changes, do_alloc and
    // SetClockedDevice see the bit and do not take the device back.
    const TPrscBitScope scope(m_flags, TPrscFlag::Releasing);
    const TKS_Sts* const sts = status();
    if (sts != nullptr && sts->Project != nullptr) {
        sts->Project->ProcessChangedItems();
    }
}

// --- adjusted values --------------------------------------------------------------------------

void TPrscItem::setAdjustedValues(const std::array<std::string, 3>& values) {
    m_adjustedValues = values;
    // One check for all three texts, made even when none of them changed.
    checkIt_Ex();
}

void TPrscItem::setAdjustedValue(int speedMode, std::string_view text) {
    if (!ValidMode(speedMode)) {
        return;
    }
    std::string& stored = m_adjustedValues[static_cast<std::size_t>(speedMode)];
    // An unchanged text causes no recheck, so writing the same result repeatedly costs nothing
    // further.
    if (stored == text) {
        return;
    }
    stored = text;
    recheck();
}

// "-" stands for no result. With a named prescaler selected the children's results depend on it,
// so they are cleared for the same mode.
void TPrscItem::clearAdjustedValue(int speedMode) {
    setAdjustedValue(speedMode, "-");
    if (!IsPrescalerSelected()) {
        return;
    }
    TInspList& list = children();
    for (int i = list.GetCount(); i > 0; --i) {
        if (auto* const child = dynamic_cast<TPrscItem*>(list.GetItem(i - 1))) {
            child->setAdjustedValue(speedMode, "-");
        }
    }
}

std::int64_t TPrscItem::getAdjustedValue(int speedMode) const {
    if (m_type == TPrscType::prescINTERN_COMPARE || !ValidMode(speedMode)) {
        return 0;
    }
    const std::optional<std::int64_t> value =
        PrscDecimal(m_adjustedValues[static_cast<std::size_t>(speedMode)]);
    // The 64-bit reader accepts more than the result may hold: "2147483648", one above the limit,
    // gives 0, which callers cannot tell from a stored 0.
    if (!value.has_value() || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return *value;
}

// Copies the CPU's timing result for the value part into the children, each in its own speed mode.
// Without a result they keep their former texts.
void TPrscItem::ShowInternalResults() {
    TCpu* const cpu = Cpu();
    if (!IsPrescalerSelected() || cpu == nullptr) {
        return;
    }
    TTimingRequest request;
    if (!cpu->GetTimingResult(GetValuePart(), request)) {
        return;
    }
    const TTimingRequirementPlace& first = request.At(1);
    TInspList& list = children();
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* const child = dynamic_cast<TPrscItem*>(list.GetItem(i));
        if (child == nullptr) {
            continue;
        }
        if (child->GetPrescalerType() == TPrscType::prescINTERN_PRESC) {
            child->setAdjustedValue(GetItemSpeedMode(*child),
                                    FloatToIntText(static_cast<TExtended>(first.Prescaler)));
        } else if (child->GetPrescalerType() == TPrscType::prescINTERN_COMPARE) {
            // The real count, not Count: a cascaded channel packs its stage values there.
            const TExtended count = std::trunc(first.Ratio);
            // The fraction is cut off, not rounded: a ratio of 624.8 shows as 624.
            child->setAdjustedValue(GetItemSpeedMode(*child), FloatToIntText(count));
        }
    }
}

// --- symbols ----------------------------------------------------------------------------------

void TPrscItem::makeDefines() {
    TGrupPrev::makeDefines();
    const std::string& y = symbol();
    switch (m_type) {
    case TPrscType::prescMAIN:
    case TPrscType::prescMAIN_NOVALUES:
    case TPrscType::prescMAIN_CASCADE: {
        if (!IsPrescalerSelected()) {
            // No name symbol follows in this case, so templates must test this one first.
            defineSymbol(y + "InternPresc", "no");
            return;
        }
        const TCpu* const cpu = Cpu();
        defineSymbol(y + "InternPresc", "yes");
        defineSymbol(y + "Name", cpu->GetDeviceDefaultName(GetValuePart()));
        if (m_type != TPrscType::prescMAIN_CASCADE) {
            return;
        }
        if (IsDeviceSelected()) {
            defineSymbol(y + "CascadePresc", "yes");
            defineSymbol(y + "CascadeName", cpu->GetDeviceDefaultName(GetDevicePart()));
        } else {
            // A cascade kind may also have a plain device selected, so the symbol is defined
            // either way.
            defineSymbol(y + "CascadePresc", "no");
        }
        return;
    }
    case TPrscType::prescINTERN_PRESC: {
        if (!getVisible()) {
            return;
        }
        const TBean* const bean = Bean();
        // Adds one entry per mode, so the position in the list tells the mode. With "8" in modes 0
        // and 2 and mode 1 inactive, the list is "8", UndefinedText, "8".
        for (int mode = 0; mode <= 2; ++mode) {
            const std::string& value = m_adjustedValues[static_cast<std::size_t>(mode)];
            const bool known = bean != nullptr && bean->IsActiveInSpeedMode(mode) && value != "-";
            addToListSymbol(y, known ? value : std::string(UndefinedText));
        }
        return;
    }
    case TPrscType::prescMAIN_NOINTERN:
    case TPrscType::prescINTERN_COMPARE:
    case TPrscType::prescCOMMON_in_CPU:
        // These kinds get only the symbols of the base class.
        return;
    }
}

} // namespace ds
