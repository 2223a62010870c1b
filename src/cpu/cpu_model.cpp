/*
 * Turns calls of the CPU interface into calls on the model core, the clock model and the timing
 * build, and shapes their answers into the lists, ranges and text lines callers expect. Beans are
 * translated to device owners with OwnerOf on the way in and back with BeanOf on the way out.
 * Allocation makes a round trip: ResourceUse and the release methods go to the core, while the
 * base class's own bookkeeping is reached through the host callbacks near the end. The figures of
 * the variant are read directly from the shared model data, so they follow whatever was last
 * loaded or set there.
 */
#include "cpu/cpu_model.h"

#include "cpu/i_cpu_project.h"
#include "cpu/model_state.h"
#include "devices/ad_devices.h"
#include "devices/interrupt_device.h"
#include "devices/prescaler_device.h"
#include "devices/register_group_devices.h"
#include "devices/serial_device.h"
#include "devices/simple_timing_device.h"
#include "devices/timer_device.h"
#include "devices/value_interval_set.h"
#include "environment/catalogue.h"
#include "project/comp.h"

#include "foundation/ascii.h"

#include <array>
#include <limits>
#include <stdexcept>
#include <string>

namespace ds {

namespace {

// Copies the bounds in their given order. A device without ranges yields a table that is present
// but empty, which callers can tell from the nullopt that the range queries below return for an
// unsuitable device.
TRangeTable RangesOf(const std::vector<TPrescalerRange>& ranges) {
    std::vector<TPriorityRange> table;
    table.reserve(ranges.size());
    for (const TPrescalerRange& r : ranges) {
        table.push_back({r.Low, r.High});
    }
    return table;
}

// A keyword that the feature table does not know gives an empty set, not an error, so a misspelt
// keyword shows up only as a changed test result.
TDeviceFeatureSet KeywordSet(std::string_view keyword) {
    const std::optional<int> bit = FindFeatureKeyword(keyword);
    return bit.has_value() ? TDeviceFeatureSet{*bit} : TDeviceFeatureSet{};
}

// A vector address stays where the database puts it; every other one moves with the registers.
std::string SpecialLine(const TSpecialRegister& reg, std::uint16_t regBase) {
    // An address of -1 is kept as it is, since adding the base would turn it into a plausible
    // address. With a register base of 4096, a register at 16 is printed as 4112, while an
    // InterruptVectorAddress of 16 stays 16 and -1 stays -1.
    const bool relocated = reg.Address != -1 && reg.Role != "InterruptVectorAddress";
    const std::int64_t value = relocated ? reg.Address + regBase : reg.Address;
    return reg.Name + "(" + reg.Role + ")=" + std::to_string(value);
}

} // namespace

// The core receives this object as its host while the members are still being built. The clock
// model and the timing build hold references to members declared before them, so the declaration
// order in the class must stay: core, clocks, timing host, timing build.
TCpuModel::TCpuModel(int kindIndex, TKS_Sts* owner) : TCpu(kindIndex, owner), m_core(*this) {}

// Freeing has to happen in this body, because the members and the TCpu base are still alive here
// and are destroyed right after it.
TCpuModel::~TCpuModel() {
    // Devices may still name the bean's owners; they go before the owners do.
    m_core.FreeModel();
}

TNewList TCpuModel::GetRelatedDevices(std::string_view device, const TDeviceFeatureSet& required,
                                      const TDeviceFeatureSet& forbidden) const {
    std::vector<std::string> related = m_core.GetRelatedDevices(device, required, forbidden);
    // No related device is reported as nullopt, so a caller never gets a list that is present but
    // empty.
    if (related.empty()) {
        return std::nullopt;
    }
    return related;
}

std::string TCpuModel::GetDBVersion() const {
    return Data().Values.DatabaseVersion;
}

void TCpuModel::ResourceAllRelease() {
    // The core runs the bean's part first (AllResourcesReleased), only for a loaded model.
    m_core.ResourceAllRelease();
}

// The base class's ResourceUse is deliberately not called here; ResourceUsed below does that part
// as the host callback. Calling it here too would book the resource for the bean twice.
void TCpuModel::ResourceUse(std::string_view name, TComp* owner) {
    m_core.ResourceUse(name, OwnerOf(owner));
}

void TCpuModel::ResourceRelease(std::string_view name) {
    m_core.ResourceRelease(name);
}

TNewList TCpuModel::FindDevicesEx(const TDeviceFeatureSet& required,
                                  const TDeviceFeatureSet& forbidden,
                                  std::vector<std::uint16_t>* states,
                                  std::string_view filter) const {
    return m_core.FindDevicesEx(required, forbidden, states, filter);
}

TNewList TCpuModel::FindDevices(const TDeviceFeatureSet& required,
                                const TDeviceFeatureSet& forbidden,
                                std::vector<std::uint16_t>* states) const {
    // The same search as FindDevicesEx with an empty filter, so a change to the core's search
    // affects both.
    return m_core.FindDevicesEx(required, forbidden, states, {});
}

bool TCpuModel::IsDeviceShared(std::string_view name) const {
    return m_core.IsDeviceShared(name);
}

TNewList TCpuModel::GetDeviceMembers(std::string_view name, const TDeviceFeatureSet& required,
                                     std::vector<std::uint16_t>* states,
                                     const TDeviceFeatureSet& forbidden) const {
    return m_core.GetDeviceMembers(name, required, states, forbidden);
}

std::int64_t TCpuModel::GetDeviceNumber(std::string_view name) const {
    return m_core.GetDeviceNumber(name);
}

int TCpuModel::GetPinPortBit(std::string_view name) const {
    return m_core.GetPinPortBit(name);
}

int TCpuModel::GetADChannelIndex(std::string_view adRegister, std::string_view pin) const {
    return m_core.GetADChannelIndex(adRegister, pin);
}

int TCpuModel::GetTimerChannelIndex(std::string_view counter, std::string_view pin) const {
    return m_core.GetTimerChannelIndex(counter, pin);
}

void TCpuModel::NameSet(std::string_view name, std::string_view newName) {
    m_core.NameSet(name, newName);
}

void TCpuModel::NameBuild() {
    // The core rebuilds its index and then calls NamesRebuilt for the bean's part.
    m_core.NameBuild();
}

std::string TCpuModel::GetDeviceHint(std::string_view name) const {
    return m_core.GetDeviceHint(name);
}

void TCpuModel::HintSet(std::string_view name, std::string_view hint) {
    m_core.HintSet(name, hint);
}

std::string TCpuModel::GetPinName(int pin) const {
    return m_core.GetPinName(pin);
}

void TCpuModel::GetPinPosition(int pin, std::int32_t& x, std::int32_t& y) const {
    const auto [px, py] = m_core.GetPinPosition(pin);
    x = px;
    y = py;
}

int TCpuModel::GetPinNumber(std::string_view name) const {
    return m_core.GetPinNumber(name);
}

TPrjNode* TCpuModel::GetPinSource(int pin) const {
    return BeanOf(m_core.GetPinSource(pin));
}

TComp* TCpuModel::GetDeviceOwner(std::string_view name, std::uint16_t& state) const {
    // An unknown name is answered before the core is asked for an owner. The caller's state is
    // then left untouched, so it must not be read after a nullptr unless it was set beforehand.
    if (!m_core.LocateDevice(name).has_value()) {
        return nullptr;
    }
    return BeanOf(m_core.GetDeviceOwner(name, state));
}

TComp* TCpuModel::OwnerOfDevice(std::string_view name) const {
    // The same guard as in GetDeviceOwner, for callers that do not need the usage state.
    if (!m_core.LocateDevice(name).has_value()) {
        return nullptr;
    }
    return BeanOf(m_core.OwnerOfDevice(name));
}

void TCpuModel::GetDevicePinNumbers(std::string_view name,
                                    std::vector<std::uint16_t>& numbers) const {
    // A pin number of 0 ends the list, even if more entries follow: 5, 12, 0, 7 adds 5 and 12. The
    // numbers are appended, so whatever the caller's vector already holds is kept.
    for (const std::uint16_t n : m_core.GetDevicePinNumbers(name)) {
        if (n == 0) {
            break;
        }
        numbers.push_back(n);
    }
}

void TCpuModel::GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const {
    features = m_core.GetDeviceFeatures(name);
}

std::string TCpuModel::GetDeviceDefaultName(std::string_view name) const {
    return m_core.GetDeviceDefaultName(name);
}

std::int64_t TCpuModel::GetDeviceFeatureValue(std::string_view name, const TDeviceFeatureSet& query,
                                              TDeviceFeatureSet& partSet) const {
    return m_core.GetDeviceFeatureValue(name, query, partSet);
}

void TCpuModel::GetDeviceFeatureText(std::string_view name, const TDeviceFeatureSet& query,
                                     std::string& text) const {
    text = m_core.GetDeviceFeatureText(name, query);
}

void TCpuModel::GetDeviceFather(std::string_view name, const TDeviceFeatureSet& query,
                                std::string& father) const {
    father = m_core.GetDeviceFather(name, query);
}

TNewList TCpuModel::GetDeviceFathers(std::string_view name, const TDeviceFeatureSet& query) const {
    return m_core.GetDeviceFathers(name, query);
}

void TCpuModel::GetDeviceCooperative(std::string_view name, const TDeviceFeatureSet& required,
                                     std::string& cooperative,
                                     const TDeviceFeatureSet& forbidden) const {
    cooperative = m_core.GetDeviceCooperative(name, required, forbidden);
}

TNewList TCpuModel::GetDeviceCooperatives(std::string_view name, const TDeviceFeatureSet& required,
                                          const TDeviceFeatureSet& forbidden) const {
    return m_core.GetDeviceCooperatives(name, required, forbidden);
}

TNewList TCpuModel::GetDependentDevices(std::string_view name) const {
    return m_core.GetDependentDevices(name);
}

void TCpuModel::ClockMainSet(double mhz) {
    // 0 drops the crystal: a CPU clocked otherwise passes it for its disabled crystal item.
    m_clocks.ClockMainSet(mhz);
}

std::vector<std::string> TCpuModel::GetClockSources() const {
    return m_clocks.GetClockSources();
}

void TCpuModel::ClockSystemPrescalerDefault() {
    // The adapter lets the clock model read and write the speed modes' source texts without
    // knowing the bean class. It refers to this object and lives for this one call.
    TSpeedTexts texts(*this);
    m_clocks.ClockSystemPrescalerDefault(texts);
}

void TCpuModel::GetDeviceClockSource(std::string_view name, std::string& source,
                                     bool& shared) const {
    TModelClocks::TClockSource found = m_clocks.GetDeviceClockSource(name);
    source = std::move(found.Name);
    shared = found.Shared;
}

bool TCpuModel::PrescalerSet(std::string_view name, TComp* reporter, std::int64_t value) {
    // The prescaler item answers -1 for "Auto selected prescaler": no fixed value, as the
    // database's 4294967295 is.
    if (value == -1) {
        // This replacement must come before the range check, which refuses negative values and
        // would otherwise turn the automatic setting away.
        value = NoFixedPrescaler;
    }
    // A value cut down to 32 bits would fix another prescaler value than the item asked for.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    // The value now lies between 0 and 4294967295, so the cast loses nothing. A request of -2 or
    // 4294967296 has already returned false without reaching the clock model.
    return m_clocks.PrescalerSet(name, OwnerOf(reporter), static_cast<std::uint32_t>(value));
}

std::optional<std::vector<std::string>> TCpuModel::TVariantSelect::GetVariantList() const {
    std::vector<std::string> list = m_model.GetVariantList();
    if (list.empty()) {
        return std::nullopt;
    }
    return list;
}

bool TCpuModel::LoadModelState(const TLines& lines, int& cursor) {
    TVariantSelect variants(*this);
    // The ds:: qualifier is needed: inside the class the plain name finds this member function,
    // whose parameters do not fit, and hides the free function that does the work. The same holds
    // for the three methods that follow.
    return ds::LoadModelState(m_core, variants, lines, cursor);
}

bool TCpuModel::LoadModelStateFromStorage(TAbstractStorage& storage) {
    TVariantSelect variants(*this);
    return ds::LoadModelStateFromStorage(m_core, variants, storage);
}

bool TCpuModel::SaveModelState(TLines& lines) const {
    ds::SaveModelState(m_core, lines);
    // Success is reported whenever the writer returns, so a caller can learn of a failure here
    // only through an exception.
    return true;
}

bool TCpuModel::SaveModelStateToStorage(TAbstractStorage& storage) const {
    ds::SaveModelStateToStorage(m_core, storage);
    return true;
}

double TCpuModel::GetOnChipROM() const {
    return static_cast<double>(Data().Values.Rom);
}
double TCpuModel::GetOnChipRAM() const {
    return static_cast<double>(Data().Values.Ram);
}
double TCpuModel::GetOnChipOTP() const {
    return static_cast<double>(Data().Values.Otp);
}
double TCpuModel::GetOnChipFLASH() const {
    return static_cast<double>(Data().Values.Flash);
}
double TCpuModel::GetOnChipEPROM() const {
    return static_cast<double>(Data().Values.Eprom);
}

void TCpuModel::GetMemorySizes(TMemorySizes& sizes) const {
    const TVariantValues& v = Data().Values;
    // The places are fixed as RAM, ROM, OTP, EPROM, FLASH. SetMemorySizes reads them back by
    // index, so both methods must change together, or a read followed by a write would swap sizes.
    sizes = {v.Ram, v.Rom, v.Otp, v.Eprom, v.Flash};
}

// Overwrites the sizes in the model data itself, so the GetOnChip methods answer with the new
// values from then on. Nothing is checked against the variant.
void TCpuModel::SetMemorySizes(const TMemorySizes& sizes) {
    TVariantValues& v = Data().Values;
    v.Ram = sizes[0];
    v.Rom = sizes[1];
    v.Otp = sizes[2];
    v.Eprom = sizes[3];
    v.Flash = sizes[4];
}

void TCpuModel::GetSupplyVoltageRange(float& lowest, float& highest) const {
    lowest = Data().Values.VoltageMin;
    highest = Data().Values.VoltageMax;
}

bool TCpuModel::SelectVariant(std::string_view name) {
    // The name is merely noted and accepted without a look at the variant list. CurrentVariant
    // does not change here, so GetVariantName goes on answering the earlier variant.
    Data().RequestedVariant = name;
    return true;
}

std::string TCpuModel::GetVariantName() const {
    // A loaded model answers its current variant even when that name is empty. Before loading, a
    // variant name that is already set is used, and failing that the type name of the bean.
    if (Data().Loaded || !Data().CurrentVariant.empty()) {
        return Data().CurrentVariant;
    }
    return TBean::GetTypeName();
}

std::vector<std::string> TCpuModel::GetVariantList() const {
    // Three sources are tried in turn: the variants of the model data, the installed CPUs of the
    // catalogue, then the built-in descriptions. This lets a bean list its variants before its
    // model is loaded.
    if (!Data().Variants.empty()) {
        return Data().Variants;
    }
    const TCatalogue& catalogue = Catalogue();
    const std::string type = TComp::GetTypeName();
    if (catalogue.InstalledCpus.has_value()) {
        for (const TCatalogueEntry& entry : *catalogue.InstalledCpus) {
            // The cast gives nullptr for an entry without a description or with one of another
            // class, and such entries are skipped. An entry with the right name but no variant
            // list does not end the search either. A list that is present but empty does, and is
            // returned as it is.
            const auto* const cpu = dynamic_cast<const TSavedCpuDescr*>(entry.Descr.get());
            if (cpu != nullptr && SameText(entry.Name, type) && cpu->CpuVariants.has_value()) {
                return *cpu->CpuVariants;
            }
        }
    }
    if (const auto found = catalogue.BuiltinCpuDescrs.find(type);
        found != catalogue.BuiltinCpuDescrs.end() && found->second->CpuVariants.has_value()) {
        return *found->second->CpuVariants;
    }
    return {};
}

// The request values come as the timing items give them: the maximum and the minimum count,
// then the internal compare value and a fourth value. The device solvers bound the count only;
// the other two, and the source value, reach no solver.
std::unique_ptr<TValueIntervalSet>
TCpuModel::EvaluateDeviceTiming(std::string_view name, const TDeviceFeatureSet& kinds,
                                std::int64_t maxCount, std::int64_t minCount, std::int64_t,
                                std::int64_t, double) {
    return m_timing.EvaluateDeviceTiming(name, kinds, maxCount, minCount);
}

// The seven values in the same places, the sixth being the ratio of the device's input clock.
std::unique_ptr<TValueIntervalSet>
TCpuModel::EvaluateDeviceTimingEx(std::string_view name, const TDeviceFeatureSet& kinds,
                                  const std::array<std::int64_t, 7>& values) {
    // The ratio arrives as an integer, so fractions cannot be passed this way. The values at
    // indexes 2, 3, 4 and 6 are not used.
    return m_timing.EvaluateDeviceTimingEx(name, kinds, values[0], values[1],
                                           static_cast<TExtended>(values[5]));
}

TRangeTable TCpuModel::GetInterruptPriorityRanges(std::string_view name) const {
    const auto* const device =
        dynamic_cast<const TInterruptDevice*>(m_core.LocateExistingDevice(name));
    // The cast passes a null pointer through, so this one test covers an unknown name as well as a
    // device of another class.
    if (device == nullptr || device->Group() == 1 ||
        !device->HasFeatures(KeywordSet("INTERRUPT"))) {
        return std::nullopt;
    }
    return RangesOf(device->PriorityRanges);
}

TRangeTable TCpuModel::GetDeviceValueRanges(std::string_view name, std::vector<std::string>* list,
                                            std::string_view target) const {
    // The device's class and, for most classes, a feature keyword decide which range table
    // applies. The tests run in order and the first that fits answers; a device that has the class
    // but not the feature goes on to the later tests, so their order matters.
    const TDevHierarchy* const device = m_core.LocateExistingDevice(name);
    if (device == nullptr) {
        return std::nullopt;
    }
    if (const auto* const counter = dynamic_cast<const TTimerDevice*>(device);
        counter != nullptr && device->HasFeatures(KeywordSet("TCOUNTER"))) {
        return RangesOf(counter->PrescalerRanges());
    }
    if (const auto* const serial = dynamic_cast<const TSerialDevice*>(device);
        serial != nullptr && device->MatchFeatures(KeywordSet("SERIAL"),
                                                   KeywordSet("INTERRUPT") + KeywordSet("ISPIN"))) {
        return RangesOf(serial->PrescalerRanges());
    }
    if (const auto* const converter = dynamic_cast<const TADModeDevice*>(device);
        converter != nullptr && device->HasFeatures(KeywordSet("ADCPRESC"))) {
        return RangesOf(converter->DividerRanges);
    }
    // Unlike the tests around it, this one asks for no feature: the class alone is enough.
    if (const auto* const timed = dynamic_cast<const TSimpleTimingDevice*>(device)) {
        return RangesOf(timed->DividerRanges);
    }
    if (const auto* const prescaler = dynamic_cast<const TPrescalerDevice*>(device)) {
        // One of the two features is enough. A prescaler device with neither has no ranges to
        // offer, and the selection list is then left alone as well.
        if (!device->HasFeatures(KeywordSet("PRESC")) &&
            !device->HasFeatures(KeywordSet("PRIORITY"))) {
            return std::nullopt;
        }
        // The list is an extra answer beside the ranges. It is filled when the caller passes an
        // empty list and names a target, and the device is a selecting one; a list that already
        // has entries is kept unchanged.
        if (list != nullptr && list->empty() && !target.empty() &&
            device->HasFeatures(KeywordSet("SELECT"))) {
            *list = SelectionsLeadingTo(*prescaler, target);
        }
        return RangesOf(prescaler->Values);
    }
    return std::nullopt;
}

std::vector<std::string> TCpuModel::SelectionsLeadingTo(const TPrescalerDevice& selecting,
                                                        std::string_view target) const {
    std::vector<std::string> names;
    // Choices that are null or do not lead to the target are left out, so a position in the result
    // is not the position of the choice in the selecting device.
    for (const TDevHierarchy* const choice : selecting.Connected()) {
        if (choice == nullptr) {
            continue;
        }
        if (const TDevHierarchy* const feeding = FindPrescalerFeeding(*choice, target, 0)) {
            // The name belongs to the prescaler directly above the target, which may lie below the
            // choice. If choice A has member B and B has the target as its member, B is listed,
            // not A.
            names.push_back(m_core.CurrentName({feeding->Group(), feeding->Index()}));
        }
    }
    return names;
}

const TDevHierarchy* TCpuModel::FindPrescalerFeeding(const TDevHierarchy& device,
                                                     std::string_view target, int depth) const {
    // The clock tree comes from the database: a loop in it must not run away.
    constexpr int MaxPrescalerDepth = 64;
    // The choice itself is depth 0, so depth 64 is still searched and depth 65 throws. Visited
    // devices are not remembered, which makes this limit the one thing that ends a walk round a
    // loop. The exception passes on through GetDeviceValueRanges.
    if (depth > MaxPrescalerDepth) {
        throw std::runtime_error("Prescaler members of \"" +
                                 m_core.CurrentName({device.Group(), device.Index()}) +
                                 "\" nested too deeply");
    }
    // A choice that is not a prescaler has no members to follow and counts as not leading to the
    // target.
    const auto* const prescaler = dynamic_cast<const TPrescalerDevice*>(&device);
    if (prescaler == nullptr) {
        return nullptr;
    }
    const auto isPrescaler = [](const TDevHierarchy* member) {
        return member != nullptr && dynamic_cast<const TPrescalerDevice*>(member) != nullptr;
    };
    // Only the prescaler whose own member is the target can be joined to it.
    for (const TDevHierarchy* const member : prescaler->Connected()) {
        // A member of another class does not match, even if its current name equals the target.
        // Names are compared as they stand after renaming, not as the database gives them.
        if (isPrescaler(member) &&
            SameText(m_core.CurrentName({member->Group(), member->Index()}), target)) {
            return &device;
        }
    }
    // Going deeper waits until all direct members have been compared. If this device has members P
    // and the target, and P has the target too, this device is returned and not P.
    for (const TDevHierarchy* const member : prescaler->Connected()) {
        if (!isPrescaler(member)) {
            continue;
        }
        if (const TDevHierarchy* const found = FindPrescalerFeeding(*member, target, depth + 1)) {
            return found;
        }
    }
    return nullptr;
}

void TCpuModel::CPURename(const TCpu& other) {
    // With a CPU that is not data driven there is no core to take names from, so the call does
    // nothing.
    if (const auto* const model = dynamic_cast<const TCpuModel*>(&other)) {
        m_core.CPURename(model->Core());
    }
}

TNewList TCpuModel::GetDeviceSpecials(std::string_view name) const {
    std::vector<std::string> lines;
    const TDevHierarchy* const device = m_core.LocateExistingDevice(name);
    if (device == nullptr) {
        // An unknown device gives the same empty list as a device without special registers, so
        // the result cannot tell the two apart.
        return lines;
    }
    for (const TSpecialRegister& reg : device->SpecialRegisters()) {
        lines.push_back(SpecialLine(reg, m_core.RegBase));
    }
    return lines;
}

TNewList TCpuModel::GetDeviceSpecialsEx(std::string_view name) const {
    std::vector<std::string> lines;
    const TDevHierarchy* const device = m_core.LocateExistingDevice(name);
    if (device == nullptr) {
        return lines;
    }
    for (const TSpecialRegister& reg : device->SpecialRegisters()) {
        // Adds the validity mask in decimal behind the line of GetDeviceSpecials, so an address of
        // 4112 with a mask of 255 ends in "=4112:255".
        lines.push_back(SpecialLine(reg, m_core.RegBase) + ":" + std::to_string(reg.ValidityMask));
    }
    return lines;
}

bool TCpuModel::GetDeviceRegisterTable(std::string_view name, TDeviceRegisterTable& table) const {
    std::optional<std::vector<std::string>> names = m_core.GetDeviceRegisterTable(name);
    // Without a register table the caller's structure is left as it was.
    if (!names) {
        return false;
    }
    // The count has to be taken before the names are moved out on the next line. A table without
    // entries still returns true, with a count of 0 and no name list.
    table.Count = names->size();
    table.Names = names->empty() ? TNewList() : std::move(names);
    return true;
}

bool TCpuModel::GetPeripheralModuleInfo(std::string_view name,
                                        std::vector<TDeviceRegister>& bunch) const {
    const auto* const device =
        dynamic_cast<const TBunchRegDevice*>(m_core.LocateExistingDevice(name));
    if (device == nullptr) {
        return false;
    }
    // The caller's vector is replaced, not extended, and keeps its old content when the method
    // returns false.
    bunch = device->Registers();
    return true;
}

void TCpuModel::UseCounterChannels(std::string_view name, TComp* owner, bool flag,
                                   bool withChannels) {
    // The base class is told in either case, and the core joins in only for the channels. The flag
    // goes to the base class alone.
    TCpu::UseCounterChannels(name, owner, flag, withChannels);
    if (withChannels) {
        m_core.UseCounterChannels(name, OwnerOf(owner));
    }
}

void TCpuModel::ReleaseCounterChannels(std::string_view name, TComp* owner, bool withChannels) {
    // Mirrors UseCounterChannels, in the same order. The withChannels value should match the one
    // used when taking the counter, or the core's channels stay taken or are released without
    // having been taken.
    TCpu::ReleaseCounterChannels(name, owner, withChannels);
    if (withChannels) {
        m_core.ReleaseCounterChannels(name);
    }
}

int TCpuModel::GetDeviceUsageState(std::string_view name) const {
    // A free port pin shows how the CPU bean initialises unused pins.
    TUnusedPinSettings unused;
    TUnusedPinInit init = TUnusedPinInit::None;
    // Without settings from the bean the pin state stays None. Otherwise direction 0 shows as
    // Inputs and any other direction as Outputs; pull, open drain and output value play no part.
    if (GetUnusedPinSettings(unused)) {
        init = unused.Direction == 0 ? TUnusedPinInit::Inputs : TUnusedPinInit::Outputs;
    }
    return m_core.GetDeviceUsageState(name, init);
}

void TCpuModel::FindDeviceByDefaultName(std::string_view name, std::uint16_t& group,
                                        std::uint16_t& index) const {
    const std::optional<TDevicePlace> place = m_core.FindDeviceByDefaultName(name);
    group = place.has_value() ? place->Group : 0;
    index = place.has_value() ? place->Index : 0;
}

std::optional<std::vector<TMemoryDef>> TCpuModel::GetAddressSpace() const {
    const std::optional<TMemoryLayoutValues>& layout = Data().Values.Memory;
    if (!layout) {
        return TCpu::GetAddressSpace();
    }
    // The whole space is described as a single block that starts at 0, in the address unit of the
    // layout.
    return std::vector<TMemoryDef>{TMemoryDef(0, layout->SpaceSize, layout->AddressUnit, 0, "")};
}

// Builds a fresh map on each call, so a caller may change its copy. The const_cast near the end is
// there because AddExternalMemoryBlocks is not a const method. Without a layout the base class's
// map is returned as it is, with nothing added here.
std::optional<std::vector<TMemoryDef>> TCpuModel::GetMemoryMap() const {
    const std::optional<TMemoryLayoutValues>& layout = Data().Values.Memory;
    if (!layout) {
        return TCpu::GetMemoryMap();
    }
    std::vector<TMemoryDef> map;
    for (const TMemoryAreaValues& area : layout->Areas) {
        // Hints append an area's text verbatim: it begins on a line of its own.
        map.emplace_back(area.Start, area.Size, std::uint8_t{8}, area.Kind,
                         area.Description.empty() ? std::string() : "\r\n" + area.Description);
    }
    // External memory blocks of the CPU bean take their place in the stated map too.
    const_cast<TCpuModel*>(this)->AddExternalMemoryBlocks(map);
    return map;
}

std::int32_t TCpuModel::SecondSpaceStart() const {
    const std::optional<TMemoryLayoutValues>& layout = Data().Values.Memory;
    return layout ? static_cast<std::int32_t>(layout->SecondSpaceStart) : TCpu::SecondSpaceStart();
}

std::string TCpuModel::FirstSpaceName() const {
    const std::optional<TMemoryLayoutValues>& layout = Data().Values.Memory;
    // A layout may leave the name empty, and the base class's name then stands in.
    // SecondSpaceStart has no such fallback: with a layout its value counts, even 0.
    return layout && !layout->FirstSpaceName.empty() ? layout->FirstSpaceName
                                                     : TCpu::FirstSpaceName();
}

std::string TCpuModel::SecondSpaceName() const {
    const std::optional<TMemoryLayoutValues>& layout = Data().Values.Memory;
    return layout && !layout->SecondSpaceName.empty() ? layout->SecondSpaceName
                                                      : TCpu::SecondSpaceName();
}

// The usage state of a device is its owner's icon in the main window's bean image list (not the
// owner's status image in the project tree).
std::uint16_t TCpuModel::OwnerState(IDeviceOwner& owner) const {
    const TComp* const bean = BeanOf(&owner);
    // An owner that stands for no bean gives 0, the same value as a bean whose icon index is 0.
    return bean != nullptr ? static_cast<std::uint16_t>(bean->GetIconIndex()) : 0;
}

std::vector<IDeviceOwner*> TCpuModel::FindResourceUsers(std::string_view name) const {
    std::vector<IDeviceOwner*> owners;
    // The core tells no user, one user and several: a second device name ends the search.
    for (TComp* const comp : TCpu::FindResourceUsers(name, 2)) {
        // The search is const but OwnerOf is not, hence the cast.
        owners.push_back(const_cast<TCpuModel*>(this)->OwnerOf(comp));
    }
    return owners;
}

IDeviceOwner* TCpuModel::FindResourceUser(std::string_view name) const {
    TComp* const user = TCpu::FindResourceUser(name, true);
    // The absence of a user is passed on as nullptr and OwnerOf is not asked, so the core can test
    // the result directly.
    return user != nullptr ? const_cast<TCpuModel*>(this)->OwnerOf(user) : nullptr;
}

void TCpuModel::ResourceUsed(std::string_view name, IDeviceOwner* owner) {
    // The call must name the base class. A plain ResourceUse would go to this class's override,
    // from there into the core and back to this callback without end. The two release callbacks
    // below follow the same rule.
    TCpu::ResourceUse(name, BeanOf(owner));
}

void TCpuModel::ResourceReleased(std::string_view name) {
    TCpu::ResourceRelease(name);
}

void TCpuModel::AllResourcesReleased() {
    TCpu::ResourceAllRelease();
}

void TCpuModel::MarkSupplyPins() {
    constexpr std::array<TSupplyKind, 4> Kinds = {TSupplyKind::PowerSupply, TSupplyKind::Ground,
                                                  TSupplyKind::NotConnected, TSupplyKind::Other};
    // The core's four pin lists are paired with Kinds by index, so the order of Kinds must match
    // the order in which the core returns them; otherwise pins would be marked as the wrong kind
    // of supply.
    const std::array<std::vector<std::uint16_t>, 4> pins = m_core.GetSupplyPinNumbers();
    for (std::size_t k = 0; k < Kinds.size(); ++k) {
        for (const std::uint16_t pin : pins[k]) {
            CpuProject().AddOtherConnectionPin(*this, Kinds[k], pin);
        }
    }
}

void TCpuModel::RecheckSettings(IDeviceOwner& owner, std::string_view deviceName) {
    // Owners that are not beans are passed over. The text and the result of the report are both
    // dropped, so the core learns nothing from this call about how the bean reacted.
    if (auto* const bean = dynamic_cast<TBean*>(BeanOf(&owner))) {
        std::string scratch;
        (void)bean->ReportResourceMessage(8, deviceName, scratch, {});
    }
}

} // namespace ds
