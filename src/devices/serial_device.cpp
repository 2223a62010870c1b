/*
 * Models a serial channel with its pins, seven registers, prescaler ranges, external clocks and a
 * timing request. Feature queries for a value, mask or text all go through SelectRegister, which
 * picks one register from a table whose row order matters. The timing methods share Request and
 * ItemSolved: they wipe results, report completeness and list what is unsolved, and they treat a
 * channel that is not in use or has timing mode 0 as having nothing to do. The last release sets
 * the request back to that state.
 */
#include "devices/serial_device.h"

#include "devices/i_device_model.h"
#include "devices/timing_solver_internal.h"

#include <algorithm>
#include <utility>

namespace ds {

namespace {

// The seven registers in record order.
struct SerialRegisterRow {
    // A pointer to member lets one constant table serve every device; it is applied with this->*
    // where the row is used.
    const TDeviceRegister TSerialDevice::*reg;
    int keyBit;
    // A value of -1 means that the row has a single key bit.
    int secondKeyBit;
};

// The plain baud row must stay ahead of the fraction row, because SelectRegister takes the first
// match and a query for FeatBaudRegister alone fits both.
constexpr std::array<SerialRegisterRow, 7> SerialRegisterRows = {{
    {&TSerialDevice::BufferInRegister, FeatBufferInRegister, -1},
    {&TSerialDevice::BufferOutRegister, FeatBufferOutRegister, -1},
    {&TSerialDevice::ControlRegister, FeatControlRegister, -1},
    {&TSerialDevice::ModeRegister, FeatModeRegister, -1},
    {&TSerialDevice::BaudRegister, FeatBaudRegister, -1},
    {&TSerialDevice::BaudFractionRegister, FeatBaudRegister, FeatBaudFraction},
    {&TSerialDevice::OdeRegister, FeatODE, -1},
}};

// The comparison order and texts, the buffer names with their established spelling.
struct CompareRow {
    const TDeviceRegister TSerialDevice::*reg;
    std::string_view address;
    std::string_view mask;
    std::string_view name;
};

// The rows run in the reverse of the record order, and their order sets the order of the lines in
// CompareWith.
constexpr std::array<CompareRow, 7> CompareRows = {{
    {&TSerialDevice::OdeRegister, "ODE register address differs ",
     "ODE register validity mask differs ", "ODE register name differs "},
    {&TSerialDevice::BaudFractionRegister, "Baud fract. register address differs ",
     "Baud fract. register validity mask differs ", "Baud fract. register name differs "},
    {&TSerialDevice::BaudRegister, "Baud register address differs ",
     "Baud register validity mask differs ", "Baud register name differs "},
    {&TSerialDevice::ModeRegister, "Mode register address differs ",
     "Mode register validity mask differs ", "Mode register name differs "},
    {&TSerialDevice::ControlRegister, "Control register address differs ",
     "Control register validity mask differs ", "Control register name differs "},
    {&TSerialDevice::BufferOutRegister, "Buffer-Out register address differs ",
     "Buffer-Out register validity mask differs ", "Bufffer-Out register name differs "},
    {&TSerialDevice::BufferInRegister, "Buffer-In register address differs ",
     "Buffer-In register validity mask differs ", "Bufffer-In register name differs "},
}};

} // namespace

TSerialDevice::TSerialDevice() = default;

TSerialDevice::~TSerialDevice() = default;

// A null pin keeps its place and counts in comparisons, but it gets no father link, so loops over
// m_pins test for null.
void TSerialDevice::AddPin(TDevHierarchy* pin) {
    m_pins.push_back(pin);
    if (pin != nullptr) {
        pin->AddFather(this);
    }
}

// The link is made in both directions. The pin does not enter m_pins, so GetMembers and
// GetPinNumbers do not report it through this device, and a null pin leaves no trace.
void TSerialDevice::AddCooperatingPin(TDevHierarchy* pin) {
    if (pin == nullptr) {
        return;
    }
    pin->AddCooperative(this);
    AddCooperative(pin);
}

void TSerialDevice::AddPrescalerRange(TPrescalerRange range) {
    m_prescalerRanges.push_back(range);
}

void TSerialDevice::AddExternalClock(TExternalClockSource source) {
    // A source without a device is stored as well, just without links. The links are made first,
    // while source still holds its contents, as it is moved from below.
    if (source.Device != nullptr) {
        source.Device->AddCooperative(this);
        AddCooperative(source.Device);
    }
    m_externalClocks.push_back(std::move(source));
}

// The stored features are tested directly, without any bit added. An empty query succeeds here and
// in LacksFeatures.
bool TSerialDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return query.IsSubsetOf(Features);
}

bool TSerialDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    return !query.Intersects(Features);
}

bool TSerialDevice::MatchFeatures(const TDeviceFeatureSet& required,
                                  const TDeviceFeatureSet& forbidden) const {
    return required.IsSubsetOf(Features) && !forbidden.Intersects(Features);
}

TDeviceLines TSerialDevice::GetMembers(const TDeviceFeatureSet& query) const {
    TDeviceLines lines;
    for (const TDevHierarchy* pin : m_pins) {
        if (pin != nullptr && pin->HasFeatures(query)) {
            AppendPair(lines, *pin);
        }
    }
    return lines;
}

IDeviceOwner* TSerialDevice::FindSource(std::int16_t direction, std::uint16_t& group,
                                        int& pathLength, std::uint16_t& index) {
    return FindSourceMembersFirst(direction, m_pins, group, pathLength, index);
}

void TSerialDevice::Use(std::int16_t direction) {
    UseWith(direction, m_pins);
}

void TSerialDevice::Release(std::int16_t direction) {
    // Only the last release clears the request; an earlier one leaves the channel in use.
    if (!ReleaseWith(direction, m_pins) || !IsFree()) {
        return;
    }
    // Timing mode 0 is what makes IsTimingComplete report true and CollectTiming stay silent, so a
    // freed channel asks for nothing when it is next used, until a new request is set.
    Request.TimingMode = 0;
    Request.SharingMode = 0;
    Request.RequirementCount = 0;
    Request.RequiredPrescaler = 0;
    Request.UseDivider = false;
    ResetSolver();
}

void TSerialDevice::GetPinNumbers(std::vector<std::uint16_t>& numbers) const {
    for (const TDevHierarchy* pin : m_pins) {
        if (pin != nullptr) {
            pin->GetPinNumbers(numbers);
        }
    }
}

TDeviceFeatureSet TSerialDevice::GetFeaturesOf(const TDeviceFeatureSet& query) const {
    // The full feature set is returned on a match, not only the queried part, and an empty set
    // otherwise.
    return HasFeatures(query) ? Features : TDeviceFeatureSet();
}

// Finds the first row whose key contains the whole query. FeatBaudRegister alone gives the baud
// register; together with FeatBaudFraction it fails that row and gives the fraction register, as
// does FeatBaudFraction alone. An empty query fits the first row, the buffer-in register.
const TDeviceRegister* TSerialDevice::SelectRegister(const TDeviceFeatureSet& query) const {
    for (const SerialRegisterRow& row : SerialRegisterRows) {
        TDeviceFeatureSet key{row.keyBit};
        if (row.secondKeyBit >= 0) {
            key.Include(row.secondKeyBit);
        }
        if (query.IsSubsetOf(key)) {
            const TDeviceRegister& reg = this->*row.reg;
            // An empty name marks a register the device does not have. The search ends here all
            // the same and does not try later rows.
            return reg.Name.empty() ? nullptr : &reg;
        }
    }
    return nullptr;
}

std::int64_t TSerialDevice::GetFeatureValue(const TDeviceFeatureSet& query) const {
    const TDeviceRegister* reg = SelectRegister(query);
    // The -1 stands for no matching register, so callers must test for it before using the result
    // as an address.
    return reg != nullptr ? reg->Address : -1;
}

std::int64_t TSerialDevice::GetFeatureMask(const TDeviceFeatureSet& query) const {
    const TDeviceRegister* reg = SelectRegister(query);
    return reg != nullptr ? reg->ValidityMask : -1;
}

std::string TSerialDevice::GetFeatureText(const TDeviceFeatureSet& query) const {
    const TDeviceRegister* reg = SelectRegister(query);
    return reg != nullptr ? reg->Name : std::string();
}

std::optional<std::vector<std::string>> TSerialDevice::GetSettings() const {
    // The special registers come first and the seven own ones follow in record order. A missing
    // special list counts as empty, so the result always holds a list.
    std::vector<std::string> lines = GetSpecialRegisterList().value_or(std::vector<std::string>());
    for (const SerialRegisterRow& row : SerialRegisterRows) {
        AppendRegisterSetting(lines, this->*row.reg);
    }
    return lines;
}

void TSerialDevice::ResetTiming() {
    // The count is checked before the loop because it bounds the access to both the request places
    // and ItemSolved.
    if (!IsOwnedInUse() || !Request.HasSolvableCount()) {
        return;
    }
    for (int i = 1; i <= Request.RequirementCount; ++i) {
        // Requirements are numbered from 1 and ItemSolved from 0, so requirement 1 uses slot 0.
        ItemSolved[static_cast<std::size_t>(i - 1)] = false;
        TTimingRequirementPlace& place = Request.At(i);
        // Only computed results are cleared. The Satisfied mark that IsTimingComplete reads is not
        // touched in this loop.
        place.Divider = 0;
        place.Achieved = 0;
        place.Ratio = 0;
        place.Count = 0;
        place.Prescaler = 0;
    }
}

// An idle channel, or one without a timing mode, is complete because nothing was asked of it. For
// a channel in use, ModeBaudRate is the one mode that can be complete, and a single unsatisfied
// requirement makes the answer false.
bool TSerialDevice::IsTimingComplete() const {
    if (!IsOwnedInUse() || Request.TimingMode == 0) {
        return true;
    }
    if (!Request.HasSolvableCount() || Request.TimingMode != ModeBaudRate) {
        return false;
    }
    for (int i = 1; i <= Request.RequirementCount; ++i) {
        if (!Request.At(i).Satisfied) {
            return false;
        }
    }
    return true;
}

void TSerialDevice::ResetSolver() {
    Request.WithdrawMarks();
}

void TSerialDevice::ClearSolution() {
    TDevHierarchy::ClearSolution();
    // All slots are reset, not only those within the current RequirementCount, so no flag survives
    // if the count grows later.
    ItemSolved.fill(false);
}

void TSerialDevice::CollectTiming(const IDeviceNames& names, std::vector<std::string>& lines) {
    if (!IsOwnedInUse() || Request.TimingMode == 0) {
        return;
    }
    // Whether the timing is complete is not tested here: a channel in use with a timing mode
    // always adds one line, built from the ItemSolved flags.
    lines.push_back(UnsolvedTimingLine(names.DeviceName(Group(), Index()), ItemSolved,
                                       Request.RequirementCount));
}

std::vector<std::string> TSerialDevice::CompareWith(const TDevHierarchy& other,
                                                    const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* serial = dynamic_cast<const TSerialDevice*>(&other);
    // The remaining checks read fields of TSerialDevice, so any other class ends the comparison
    // here.
    if (serial == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    // Pins are compared one by one only when the counts agree. A different count adds one line and
    // the comparison goes on with the constants and registers.
    if (m_pins.size() == serial->m_pins.size()) {
        AppendLinkLines(lines, "Serial pin [", m_pins, serial->m_pins, mapPair);
    } else {
        lines.push_back(DiffersText("Subparts of serial device differ ",
                                    std::to_string(m_pins.size()),
                                    std::to_string(serial->m_pins.size())));
    }
    AppendIfDiffers(lines, "Asynchro constant differs ", AsynchroConstant,
                    serial->AsynchroConstant);
    AppendIfDiffers(lines, "Synchro constant differs ", SynchroConstant, serial->SynchroConstant);
    // Address, mask and name are checked separately, so one register can add up to three lines.
    for (const CompareRow& row : CompareRows) {
        const TDeviceRegister& mine = this->*row.reg;
        const TDeviceRegister& others = serial->*row.reg;
        AppendIfDiffers(lines, row.address, mine.Address, others.Address);
        AppendIfDiffers(lines, row.mask, mine.ValidityMask, others.ValidityMask);
        AppendIfDiffers(lines, row.name, mine.Name, others.Name);
    }
    // Ranges follow the same rule as pins: a different count is reported instead of the single
    // ranges.
    if (m_prescalerRanges.size() != serial->m_prescalerRanges.size()) {
        lines.push_back(DiffersText("Number of prescalers differs ",
                                    std::to_string(m_prescalerRanges.size()),
                                    std::to_string(serial->m_prescalerRanges.size())));
    } else {
        AppendRangeLines(lines, m_prescalerRanges, serial->m_prescalerRanges);
    }
    AppendClockLines(lines, m_externalClocks, serial->m_externalClocks, mapPair);
    // Feature differences come last, after all lines about pins, registers and clocks.
    const std::vector<std::string> features = FeatureDifferenceTexts(Features, serial->Features);
    lines.insert(lines.end(), features.begin(), features.end());
    return lines;
}

} // namespace ds
