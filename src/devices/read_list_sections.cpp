// The device-section readers of the CPU database reader: one record per device, each creating
// its device object, linking it to devices read before it and storing it in the model.
#include "devices/ad_devices.h"
#include "devices/ccf_device.h"
#include "devices/control_reg_device.h"
#include "devices/cpu_model_data.h"
#include "devices/device_feature_set.h"
#include "devices/interrupt_device.h"
#include "devices/pattern_generator_device.h"
#include "devices/pin_device.h"
#include "devices/port_devices.h"
#include "devices/prescaler_device.h"
#include "devices/read_list.h"
#include "devices/register_group_devices.h"
#include "devices/serial_device.h"
#include "devices/simple_timing_device.h"
#include "devices/timer_device.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ds {

namespace {

// Acts as a veto in MarkPriorityDevices: a prescaler that has this feature is not given
// FeatPriorityDevice.
constexpr int FeatBIGENDIAN = 76;
// Both names are compared as exact text with the device name held by the model. A match decides
// which of the model's PLL pointers ReadPrescalerSection sets, and bars the device from being the
// system prescaler.
constexpr std::string_view PllMultiplyName = "KS_PLLMultiply";
constexpr std::string_view PllDivideName = "KS_PLLDivide";

// Links the two devices both ways, so either one can be reached from the other. Plain pointers are
// stored, so both objects must keep their address. A device still held by its reader's unique_ptr
// qualifies, because handing that pointer to the model does not move the object.
void Cooperate(TDevHierarchy& a, TDevHierarchy& b) {
    a.AddCooperative(&b);
    b.AddCooperative(&a);
}

// The prescaler the model runs its clock from: the PLL's prescalers are never it.
bool IsSystemPrescaler(const TPrescalerDevice& p, std::string_view name) {
    // The name test matters even when a PLL prescaler carries FeatSYSPRESC: the feature alone does
    // not make it the system prescaler.
    return name != PllMultiplyName && name != PllDivideName && p.Features.Contains(FeatSYSPRESC);
}

// Whether the ranges hold more than max values in all (an empty range holds none).
bool HasMoreValuesThan(const std::vector<TPrescalerRange>& ranges, std::uint64_t max) {
    std::uint64_t n = 0;
    for (const TPrescalerRange& r : ranges) {
        if (r.High < r.Low) {
            continue;
        }
        // One less than the range's count, which may be 2^64 itself.
        const std::uint64_t span =
            static_cast<std::uint64_t>(r.High) - static_cast<std::uint64_t>(r.Low);
        // Equivalent to n + span + 1 > max, but free of overflow because n never exceeds max. With
        // max 10 and n 8, the range 3..4 has span 1, which is below 2, so n becomes 10. A further
        // single value has span 0, which is not below 0, and the answer is true.
        if (span >= max - n) {
            return true;
        }
        n += span + 1U;
    }
    return false;
}

// Joins the parts of a port register that the record gives separately. The features are passed in
// because the caller has already merged the access and base features into them.
TPortRegister MakePortRegister(const TDeviceRegister& reg, const TDeviceFeatureSet& features,
                               std::uint16_t order) {
    TPortRegister port;
    port.Order = order;
    port.Address = reg.Address;
    port.Features = features;
    port.Name = reg.Name;
    port.ValidityMask = reg.ValidityMask;
    return port;
}

} // namespace

// Reads one link, a section name followed by a device number, and resolves it to a device already
// in the model. Callers use the result unchecked, so they depend on ErrorAt not returning after a
// bad link.
TDevHierarchy* TReadList::ReadLink(TCpuModelData& model, const TTable& table, std::uint16_t group) {
    const std::string section = ReadLine();
    // Kept before the number is read, as that read moves LineIndex() on and an unknown section
    // should be reported at its own line.
    const std::int32_t sectionLine = LineIndex() - 1;
    const int linked = table.IndexOf(section);
    // Sections count from 1. The current section itself is allowed, so a device may link to an
    // earlier record of its own group, but not to a section that comes later.
    if (linked < 1 || linked > group) {
        ErrorAt(sectionLine);
    }
    const std::uint16_t number = ReadWord();
    // A device of a later record (or of a dependency section) has no object yet.
    TDevHierarchy* device = model.Device(static_cast<std::uint16_t>(linked), number);
    if (device == nullptr) {
        ErrorAt(LineIndex() - 1);
    }
    return device;
}

// Pins are given by number alone, without a section name, and are looked up in group 1. That
// section must therefore have been read before any record that names a pin. As with ReadLink,
// callers don't test for null.
TDevHierarchy* TReadList::ReadPin(TCpuModelData& model) {
    const std::uint16_t number = ReadWord();
    TDevHierarchy* pin = model.Device(1, number);
    if (pin == nullptr) {
        ErrorAt(LineIndex() - 1);
    }
    return pin;
}

// A count followed by that many links. The record's order is kept, and a count of 0 gives an empty
// list.
std::vector<TDevHierarchy*> TReadList::ReadLinks(TCpuModelData& model, const TTable& table,
                                                 std::uint16_t group) {
    const std::uint16_t count = ReadWord();
    std::vector<TDevHierarchy*> links;
    for (std::uint16_t i = 0; i < count; ++i) {
        links.push_back(ReadLink(model, table, group));
    }
    return links;
}

std::vector<TDevHierarchy*> TReadList::ReadPins(TCpuModelData& model) {
    const std::uint16_t count = ReadWord();
    std::vector<TDevHierarchy*> pins;
    for (std::uint16_t i = 0; i < count; ++i) {
        pins.push_back(ReadPin(model));
    }
    return pins;
}

// Called by most section readers as the last read of a record, just before the device is placed.
// Moving the call would make it take lines that belong to other fields.
void TReadList::ReadSpecialsInto(TDevHierarchy& device) {
    for (TSpecialRegister& reg : ReadSpecialRegisters()) {
        device.AddSpecialRegister(std::move(reg));
    }
}

// When the block is absent the device is left as it is and no link count is read. Otherwise each
// listed device is joined with this one in both directions, although this one is not yet in the
// model.
void TReadList::ReadCooperativeBlock(TCpuModelData& model, const TTable& table, std::uint16_t group,
                                     TDevHierarchy& device) {
    if (!HasCooperativeDevices()) {
        return;
    }
    for (TDevHierarchy* other : ReadLinks(model, table, group)) {
        Cooperate(device, *other);
    }
}

// The count is read against MaxBunchRegisters, unlike the plain word counts of the link lists.
std::vector<TDeviceRegister> TReadList::ReadNamedRegisters() {
    const std::uint16_t count = ReadCount(MaxBunchRegisters);
    std::vector<TDeviceRegister> registers;
    for (std::uint16_t i = 0; i < count; ++i) {
        registers.push_back(ReadNamedRegister());
    }
    return registers;
}

// Creates the devices that ReadPin later looks up. Record numbers start at 1 and also serve as the
// pin numbers, which lets ReadADResultSection use 0 for "no pin".
void TReadList::ReadPinSection(TCpuModelData& model, std::uint16_t group) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto pin = std::make_unique<TPinDevice>();
        // The two marks are added to whatever the record names, so a pin can be recognised by its
        // features even if its record lists none.
        pin->Features = ReadFeatures() + TDeviceFeatureSet{FeatISPIN, FeatPinMark};
        pin->PortNumber = ReadInt32();
        pin->PortBit = ReadInt32();
        pin->PinNumber = i;
        // The ball coordinate is optional. Without it the package position keeps its default,
        // while a coordinate that can't be converted is an error at its line.
        if (IsOptionalBlock("BGACoor")) {
            const std::string ball = ReadLine();
            const std::optional<TBallPoint> point = BGACoordToPoint(ball);
            if (!point) {
                ErrorAt(LineIndex() - 1);
            }
            pin->PackageX = point->x;
            pin->PackageY = point->y;
        }
        ReadSpecialsInto(*pin);
        // Pins are the only devices in these readers placed with true as the last argument.
        model.PlaceDevice(group, i, std::move(pin), true);
    }
}

namespace {

// The registers of a port-like record; the first one decides the kind-index entry.
void AddFirstRegisterKind(TCpuModelData& model, std::uint16_t group, TDeviceFeatureSet& features,
                          const TDeviceFeatureSet& base) {
    // A first register marked FeatD_X keeps only its own features. Any other gets the section's
    // base features, and this happens before the tests below, which look at the merged set.
    if (!features.Contains(FeatD_X)) {
        features += base;
    }
    // The pair FeatPORT and FeatD_X takes precedence over base, so such a group is indexed under
    // that pair and not under the section's usual kind. A FeatD_X register that has neither
    // FeatPORT nor all of base adds no entry.
    if (features.Contains(FeatPORT) && features.Contains(FeatD_X)) {
        model.AddKindGroup(TDeviceFeatureSet{FeatPORT, FeatD_X}, group);
    } else if (base.IsSubsetOf(features)) {
        model.AddKindGroup(base, group);
    }
}

} // namespace

// Reads the register list shared by ports, A/D mode and A/D result devices. With firstDecidesKind,
// only the first register can receive base and enter the group in the kind index; later ones keep
// the features they were read with. Without it, every register gets base and the index is left
// alone.
void TReadList::ReadPortRegisters(TCpuModelData& model, std::uint16_t group,
                                  const TDeviceFeatureSet& base, TPortLikeDevice& port,
                                  bool firstDecidesKind) {
    const std::uint16_t registers = ReadCount(MaxPortRegisters);
    for (std::uint16_t r = 0; r < registers; ++r) {
        TDeviceFeatureSet features = ReadFeatures();
        const TDeviceRegister reg = ReadRegister();
        const std::uint16_t order = ReadWord();
        // Access features are merged before the kind is decided, so they take part in the tests of
        // AddFirstRegisterKind.
        features += ReadAccess();
        if (!firstDecidesKind) {
            features += base;
        } else if (r == 0) {
            AddFirstRegisterKind(model, group, features, base);
        }
        (void)port.AddRegister(MakePortRegister(reg, features, order));
    }
}

// Reads ports and ties their bits to pins. The width and registers are set before any pin is
// linked, and the first connection fixes the bit offset for the whole port.
void TReadList::ReadPortSection(TCpuModelData& model, std::uint16_t group,
                                const TDeviceFeatureSet& base) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto port = std::make_unique<TPortLikeDevice>();
        port->SetWidth(ReadWord());
        ReadPortRegisters(model, group, base, *port, true);
        const std::uint16_t connections = ReadWord();
        for (std::uint16_t c = 0; c < connections; ++c) {
            TDevHierarchy* pin = ReadPin(model);
            const std::uint16_t bit = ReadWord();
            if (c == 0) {
                // A port whose first connected bit is above 1 is numbered from that bit. If the
                // first bit is 9 the offset is 8, so bit 9 links as bit 1 and bit 10 as bit 2. A
                // first bit of 0 or 1 gives offset 0.
                port->BitOffset = bit > 1 ? static_cast<std::uint16_t>(bit - 1) : 0;
            }
            // Bits count from 1 after the offset is taken off, so bit 0, or a bit below the first
            // one, is refused before the subtraction could give zero or less. LinkPin can refuse
            // the rest.
            if (bit <= port->BitOffset || !port->LinkPin(bit - port->BitOffset, pin)) {
                ErrorAt(LineIndex() - 1);
            }
        }
        ReadSpecialsInto(*port);
        model.PlaceDevice(group, i, std::move(port), false);
    }
}

// Builds a wider port out of exactly two earlier ones. A part may itself be such a combined port,
// so they can be nested as long as the inner one was read first.
void TReadList::ReadHierarchyPortSection(TCpuModelData& model, const TTable& table,
                                         std::uint16_t group, const TDeviceFeatureSet& base) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto port = std::make_unique<THierarchyPortDevice>();
        port->Width = ReadWord();
        const TDeviceFeatureSet features = ReadFeatures();
        // A copy, because the widths dropped for one record must still be present for the next.
        TDeviceFeatureSet own = base;
        const std::pair<int, int> narrowed[] = {
            {FeatD_X16, FeatBITS16}, {FeatD_X32, FeatWidth32}, {FeatD_X64, FeatWidth64}};
        for (const auto& [marker, width] : narrowed) {
            if (features.Contains(marker)) {
                // Only the width that comes from base is dropped. With FeatD_X16 in the record,
                // FeatBITS16 leaves own, but it stays in the port's features if the record names
                // it too.
                own.Exclude(width);
            }
        }
        port->Features = features + own;
        for (int part = 0; part < 2; ++part) {
            TDevHierarchy* device = ReadLink(model, table, group);
            // ReadLink accepts a device of any type, so the type is checked here. Devices derived
            // from TPortLikeDevice pass as well.
            if (dynamic_cast<TPortLikeDevice*>(device) == nullptr &&
                dynamic_cast<THierarchyPortDevice*>(device) == nullptr) {
                ErrorAt(LineIndex() - 1);
            }
            port->AddPart(device);
        }
        ReadSpecialsInto(*port);
        model.PlaceDevice(group, i, std::move(port), false);
    }
}

// Reads channels made of up to three parts: compare, capture and free run. Each part opens with a
// feature list, and an empty list means the part is absent and none of its fields follow. Parts
// records what was found, and ReadInterruptSection later passes it on to SetTimingOption.
void TReadList::ReadCCFSection(TCpuModelData& model, const TTable& table, std::uint16_t group,
                               const TDeviceFeatureSet& base) {
    // Taken from the section's base and so the same for all its records. When it is set,
    // FeatTIMER, FeatT_CAP and FeatT_FREE are not added by the code below; they can then come only
    // from the record or base.
    const bool widthless = base.Contains(FeatPinMark);
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto ccf = std::make_unique<TCCFDevice>();
        ccf->BitWidth = ReadWord();
        const TDeviceFeatureSet compare = ReadFeatures();
        if (!compare.Empty()) {
            ccf->Parts |= CcfComparePart;
            ccf->Features += compare + base;
            if (!widthless) {
                ccf->Features.Include(FeatTIMER);
            }
            ccf->CompareRegister = ReadRegister();
            ccf->FlipFlopRegister = ReadRegister();
            const std::uint16_t pins = ReadWord();
            for (std::uint16_t p = 0; p < pins; ++p) {
                TDevHierarchy* pin = ReadPin(model);
                // Each compare pin is followed by an entry that is not kept, but it must be
                // consumed for the next pin to be read from the right place.
                Skip();
                ccf->AddComparePin(pin);
            }
        }
        const TDeviceFeatureSet capture = ReadFeatures();
        if (!capture.Empty()) {
            ccf->Parts |= CcfCapturePart;
            ccf->Features += capture + base;
            if (!widthless) {
                ccf->Features.Include(FeatT_CAP);
            }
            ccf->CaptureRegister = ReadRegister();
            ccf->CaptureEdgeRegister = ReadRegister();
            // Keeps only the edge and level features of the capture list. They are taken from
            // capture and not from ccf->Features, which by now also holds the compare part's
            // features.
            ccf->CaptureEdges =
                capture * TDeviceFeatureSet{FeatRISE, FeatFALL, FeatBOTH, FeatLEVELH, FeatLEVELL};
            // Capture inputs are full links with a section name, so unlike compare pins they need
            // not be in group 1.
            for (TDevHierarchy* input : ReadLinks(model, table, group)) {
                ccf->AddCapturePin(input);
            }
        }
        const TDeviceFeatureSet freeRun = ReadFeatures();
        if (!freeRun.Empty()) {
            ccf->Parts |= CcfFreeRunPart;
            ccf->Features += freeRun + base;
            // FeatPWM is looked for in everything gathered so far, so naming it in the compare or
            // capture list also keeps FeatT_FREE from being added.
            if (!widthless && !ccf->Features.Contains(FeatPWM)) {
                ccf->Features.Include(FeatT_FREE);
            }
            ccf->FreeRunRegister = ReadRegister();
            ReadOverrunLimits(*ccf);
        }
        ReadSpecialsInto(*ccf);
        model.PlaceDevice(group, i, std::move(ccf), false);
    }
}

// The leading count is of lines, not of limits, since a range takes two lines. With a count of 3,
// the lines "16-", "256" and "1024" give the limits 16..256 and 1024..1024.
void TReadList::ReadOverrunLimits(TCCFDevice& ccf) {
    const std::uint16_t lines = ReadWord();
    for (std::uint16_t k = 0; k < lines; ++k) {
        const std::string line = ReadLine();
        // Saved before the upper bound is read, so that an error in a range is reported at the
        // line with its lower bound.
        const std::int32_t at = LineIndex() - 1;
        TPrescalerRange limit;
        std::string_view failure = " - freeRun over";
        // The empty test has to come first, because back() on an empty string is undefined. A
        // trailing '-' marks the lower bound of a range whose upper bound is on the next line.
        if (!line.empty() && line.back() == '-') {
            failure = " - PWM over";
            const std::optional<std::uint32_t> low =
                ParseCardinalText(std::string_view(line).substr(0, line.size() - 1));
            if (!low) {
                ErrorAt(at, failure);
            }
            limit = {*low, ReadInt64()};
            // Accounts for the extra line just read. Without it the loop would go on past the list
            // and take lines of the next field as limits.
            ++k;
        } else {
            const std::optional<std::uint32_t> value = ParseCardinalText(line);
            if (!value) {
                ErrorAt(at, failure);
            }
            limit = {*value, *value};
        }
        // Entries may overlap (a range and a count inside it); a range must not end below its
        // start.
        if (!ccf.AddOverrunLimit(limit)) {
            ErrorAt(at, failure);
        }
    }
}

// Reads counters and attaches their channels. The three link lists have the same form and are told
// apart only by their order: compare, capture, free run. The channels must already be in the
// model, so their section has to come before this one or be this one.
void TReadList::ReadCounterSection(TCpuModelData& model, const TTable& table, std::uint16_t group,
                                   const TDeviceFeatureSet& base) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto counter = std::make_unique<TTimerDevice>();
        counter->BitWidth = ReadWord();
        // Every counter is a "TCOUNTER", whatever its record names: its channels and the model
        // find it by that feature.
        counter->Features = ReadFeatures() + base + TDeviceFeatureSet{FeatTCOUNTER};
        counter->CounterRegister = ReadRegister();
        counter->RunRegister = ReadRegister();
        counter->ModeRegister = ReadRegister();
        counter->PrescalerRegister = ReadRegister();
        for (const TPrescalerRange& range : ReadRangeList()) {
            counter->AddPrescalerRange(range);
        }
        const std::uint16_t sources = ReadWord();
        // An external clock has its own divider ranges, separate from those the counter uses on
        // its internal prescaler.
        for (std::uint16_t s = 0; s < sources; ++s) {
            TExternalClockSource source;
            source.Device = ReadLink(model, table, group);
            source.InputNumber = ReadWord();
            source.PrescalerRanges = ReadRangeList();
            counter->AddExternalClock(std::move(source));
        }
        for (TDevHierarchy* channel : ReadLinks(model, table, group)) {
            counter->AddCompareChannel(channel);
        }
        for (TDevHierarchy* channel : ReadLinks(model, table, group)) {
            counter->AddCaptureChannel(channel);
        }
        for (TDevHierarchy* channel : ReadLinks(model, table, group)) {
            counter->AddFreeRunChannel(channel);
        }
        ReadSpecialsInto(*counter);
        model.PlaceDevice(group, i, std::move(counter), false);
    }
}

// Reads serial channels. Pins come in two lists that differ only by position: the channel's own
// pins first, then the cooperating ones.
void TReadList::ReadSerialSection(TCpuModelData& model, const TTable& table, std::uint16_t group) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto serial = std::make_unique<TSerialDevice>();
        serial->Features = ReadFeatures() + TDeviceFeatureSet{FeatSERIAL};
        serial->AsynchroConstant = ReadWord();
        serial->SynchroConstant = ReadWord();
        // The order of this list is the order of the registers in the record. Changing it would
        // put addresses into the wrong fields without any error.
        for (TDeviceRegister* reg :
             {&serial->BufferInRegister, &serial->BufferOutRegister, &serial->ControlRegister,
              &serial->ModeRegister, &serial->BaudRegister, &serial->BaudFractionRegister,
              &serial->OdeRegister}) {
            *reg = ReadRegister();
        }
        for (TDevHierarchy* pin : ReadPins(model)) {
            serial->AddPin(pin);
        }
        for (TDevHierarchy* pin : ReadPins(model)) {
            serial->AddCooperatingPin(pin);
        }
        for (const TPrescalerRange& range : ReadRangeList()) {
            serial->AddPrescalerRange(range);
        }
        // The whole block, including its count, is read only if HasExternalClockInput() says so;
        // otherwise the record goes straight on to the special registers.
        if (HasExternalClockInput()) {
            const std::uint16_t inputs = ReadWord();
            for (std::uint16_t s = 0; s < inputs; ++s) {
                TExternalClockSource source;
                source.Device = ReadLink(model, table, group);
                // The entry after the link is consumed but not stored, so InputNumber keeps its
                // default here, whereas ReadCounterSection fills it.
                Skip();
                source.PrescalerRanges = ReadRangeList();
                serial->AddExternalClock(std::move(source));
            }
        }
        ReadSpecialsInto(*serial);
        model.PlaceDevice(group, i, std::move(serial), false);
    }
}

// Reads prescalers and picks out the ones the model refers to directly: the PLL multiplier, the
// PLL divider and the system prescaler. If several records qualify for one of these roles, the
// last one read is kept.
void TReadList::ReadPrescalerSection(TCpuModelData& model, const TTable& table,
                                     std::uint16_t group) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto presc = std::make_unique<TPrescalerDevice>();
        // Used again after presc has been moved into the model. The move passes on ownership but
        // leaves the object where it is, so the reference stays good while the model keeps the
        // device.
        TPrescalerDevice& p = *presc;
        p.Features = ReadFeatures() + TDeviceFeatureSet{FeatPRESC};
        p.Register = ReadRegister();
        p.FixedValue = ReadInt64();
        p.MinOutputClock = ReadInt64();
        std::int32_t rangesLine = 0;
        // Also returns the line of the list, because by the time the size is checked the reader
        // has already gone past it.
        p.Values = ReadRangeList(MaxValueRanges, &rangesLine);
        const std::string name = model.DeviceName(group, i);
        // This limit on the total number of values applies to the system prescaler alone. It is
        // separate from MaxValueRanges, which is passed as the limit for the list itself.
        if (IsSystemPrescaler(p, name) && HasMoreValuesThan(p.Values, MaxSystemPrescalerValues)) {
            SizeErrorAt(rangesLine, "the system prescaler has more than " +
                                        std::to_string(MaxSystemPrescalerValues) + " values");
        }
        for (TDevHierarchy* device : ReadLinks(model, table, group)) {
            p.AddConnected(device);
        }
        // With FeatBOTH and at least two connections, the first connected prescaler that is a
        // fixed chain is brought to the front. It changes places with entry 0, and the others stay
        // put. If there is none the order is unchanged, and if it is already first the swap does
        // nothing.
        if (p.Features.Contains(FeatBOTH) && p.Connected().size() >= 2) {
            const auto& connected = p.Connected();
            const auto fixed = std::find_if(connected.begin(), connected.end(), [](auto* d) {
                const auto* next = dynamic_cast<const TPrescalerDevice*>(d);
                return next != nullptr && next->IsFixedPrescalerChain();
            });
            if (fixed != connected.end()) {
                p.SwapConnected(0, static_cast<std::size_t>(fixed - connected.begin()));
            }
        }
        ReadSpecialsInto(p);
        model.PlaceDevice(group, i, std::move(presc), false);
        // The model's pointers are set only after the device has been placed, so they refer to an
        // object that has been handed to the model.
        if (name == PllMultiplyName) {
            model.PllMultiplierDevice = &p;
        } else if (name == PllDivideName) {
            model.PllDividerDevice = &p;
        } else if (IsSystemPrescaler(p, name)) {
            model.SystemPrescaler = &p;
            p.Fixed = true;
        }
    }
}

// Reads interrupts and ties them to the devices that raise them, which must have been read
// earlier. Here the features come after the priority register and its ranges, not at the start of
// the record.
void TReadList::ReadInterruptSection(TCpuModelData& model, const TTable& table,
                                     std::uint16_t group) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto interrupt = std::make_unique<TInterruptDevice>();
        interrupt->PriorityRegister = ReadRegister();
        interrupt->PriorityRanges = ReadRangeList();
        interrupt->Features = ReadFeatures();
        interrupt->EnableRegister = ReadRegister();
        interrupt->RequestRegister = ReadRegister();
        interrupt->EdgeRegister = ReadRegister();
        const std::uint16_t pins = ReadWord();
        for (std::uint16_t p = 0; p < pins; ++p) {
            TDevHierarchy* pin = ReadPin(model);
            Skip();
            interrupt->AddExternalPin(pin);
        }
        for (TDevHierarchy* device : ReadLinks(model, table, group)) {
            // A capture/compare channel additionally gets this interrupt as the timing option for
            // all the parts it was read with. Other device types are only linked as cooperating.
            if (auto* ccf = dynamic_cast<TCCFDevice*>(device)) {
                ccf->SetTimingOption(ccf->Parts, interrupt.get());
            }
            Cooperate(*interrupt, *device);
        }
        ReadSpecialsInto(*interrupt);
        model.PlaceDevice(group, i, std::move(interrupt), false);
    }
}

// Its pins are read as full links with a section name, not as bare pin numbers, so ReadPins would
// not fit this record.
void TReadList::ReadPatternGeneratorSection(TCpuModelData& model, const TTable& table,
                                            std::uint16_t group) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto ppg = std::make_unique<TPatternGeneratorDevice>();
        ppg->Features = ReadFeatures() + TDeviceFeatureSet{FeatPG};
        ppg->BitWidth = ReadWord();
        ppg->Register = ReadRegister();
        const std::uint16_t registers = ReadWord();
        for (std::uint16_t r = 0; r < registers; ++r) {
            // Each generating register is preceded by an entry that is passed over.
            Skip();
            ppg->AddGeneratingRegister(ReadRegister());
        }
        for (TDevHierarchy* pin : ReadLinks(model, table, group)) {
            ppg->AddPin(pin);
        }
        ReadSpecialsInto(*ppg);
        model.PlaceDevice(group, i, std::move(ppg), false);
    }
}

// These records have no feature list and no special registers; they describe one register by name,
// address, mask, reset value and width.
void TReadList::ReadControlRegisterSection(TCpuModelData& model, std::uint16_t group) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto reg = std::make_unique<TControlRegDevice>();
        reg->Name = ReadText();
        TPrefixedAddress address = ReadPrefixedHex();
        reg->Prefix = std::move(address.Prefix);
        reg->Address = address.Address;
        reg->BitMask = ReadHex64();
        const TResetValue reset = ReadResetValue();
        reg->AfterResetKind = reset.Kind;
        reg->AfterResetValue = reset.Value;
        reg->Width = ReadWord();
        // The texts and hints are present only in inputs that carry bit information. They are
        // handed over together, and SetBitInformation can refuse them, which is reported with the
        // register's address in decimal.
        if (HasBitInformation()) {
            std::string afterReset = ReadText();
            std::string registerMask = ReadText();
            std::string usage = ReadText();
            const std::uint16_t count = ReadWord();
            std::vector<std::string> hints;
            for (std::uint16_t h = 0; h < count; ++h) {
                hints.push_back(ReadText());
            }
            if (!reg->SetBitInformation(std::move(afterReset), std::move(registerMask),
                                        std::move(usage), std::move(hints))) {
                Error(" - bit information of " + std::to_string(reg->Address));
            }
        }
        model.PlaceDevice(group, i, std::move(reg), false);
    }
}

// A plain group of registers: unlike most records it has no links and no special registers, so the
// device is placed right after its register list.
void TReadList::ReadBunchRegisterSection(TCpuModelData& model, std::uint16_t group) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto bunch = std::make_unique<TBunchRegDevice>();
        bunch->Features = ReadFeatures();
        for (TDeviceRegister& reg : ReadNamedRegisters()) {
            bunch->AddRegister(std::move(reg));
        }
        model.PlaceDevice(group, i, std::move(bunch), false);
    }
}

// Combines A/D parts read earlier. The first link list holds the result registers and the second
// the mode devices; neither is checked for device type here.
void TReadList::ReadADCompleteSection(TCpuModelData& model, const TTable& table,
                                      std::uint16_t group) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto complete = std::make_unique<TADCompleteDevice>();
        complete->Features = ReadFeatures();
        for (TDevHierarchy* device : ReadLinks(model, table, group)) {
            complete->AddResultRegister(device);
        }
        for (TDevHierarchy* device : ReadLinks(model, table, group)) {
            complete->AddModeDevice(device);
        }
        ReadCooperativeBlock(model, table, group, *complete);
        ReadSpecialsInto(*complete);
        model.PlaceDevice(group, i, std::move(complete), false);
    }
}

// Reads A/D mode registers, which share the port register format. All registers receive the base
// features, and the group is not entered in the kind index. The record ends with the clock limit
// and has no special registers.
void TReadList::ReadADModeSection(TCpuModelData& model, std::uint16_t group,
                                  const TDeviceFeatureSet& base) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto mode = std::make_unique<TADModeDevice>();
        const std::uint16_t bits = ReadWord();
        mode->SetWidth(bits);
        ReadPortRegisters(model, group, base, *mode, false);
        const std::uint16_t connections = ReadWord();
        for (std::uint16_t c = 0; c < connections; ++c) {
            TDevHierarchy* pin = ReadPin(model);
            const std::uint16_t bit = ReadWord();
            // There is no bit offset as in ReadPortSection: bits run from 1 to the device's width,
            // so with a width of 8 both bit 0 and bit 9 are errors.
            if (bit < 1 || bit > bits || !mode->LinkPin(bit, pin)) {
                ErrorAt(LineIndex() - 1);
            }
        }
        mode->DividerRanges = ReadRangeList();
        // front() may not be called on an empty list, so without ranges the initial divider keeps
        // its default. Otherwise it starts at the low end of the first range.
        if (!mode->DividerRanges.empty()) {
            mode->InitialDivider = mode->DividerRanges.front().Low;
        }
        mode->MinClock = ReadInt64();
        model.PlaceDevice(group, i, std::move(mode), false);
    }
}

// Reads A/D result registers and builds the table from channel to pin number. The table is sized
// once from the width and the connection count, and the first connection decides which channel
// number stands for slot 0.
void TReadList::ReadADResultSection(TCpuModelData& model, std::uint16_t group,
                                    const TDeviceFeatureSet& base) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto result = std::make_unique<TADResultDevice>();
        const std::uint16_t bits = ReadWord();
        result->SetWidth(bits);
        ReadPortRegisters(model, group, base, *result, true);
        const std::uint16_t connections = ReadWord();
        // The connection count is rounded up to a multiple of 8 and the width is the minimum. With
        // a width of 10 and 12 connections, (12 + 7) / 8 * 8 is 16, so there are 16 slots; with 3
        // connections it is 8 and the width's 10 is used.
        const std::size_t slots =
            std::max<std::size_t>(bits, (static_cast<std::size_t>(connections) + 7) / 8 * 8);
        result->ChannelPins.assign(slots, 0);
        int numberingBase = 0;
        for (std::uint16_t c = 0; c < connections; ++c) {
            TDevHierarchy* pin = ReadPin(model);
            const std::uint16_t pinNumber = pin->Index();
            const int channel = ReadWord();
            if (c == 0) {
                // A first channel below 8 with further connections means counting from 1, so
                // channel 3 goes to slot 2. Otherwise the first channel itself becomes slot 0:
                // starting at 8, channel 9 goes to slot 1, and a lone channel 5 goes to slot 0.
                numberingBase = (channel < 8 && connections > 1) ? 1 : channel;
            }
            // Linked in this direction only, and before the test below, so a pin with channel 0
            // still cooperates although it gets no slot.
            result->AddCooperative(pin);
            if (channel == 0) {
                continue;
            }
            const int slot = channel - numberingBase;
            // A channel outside the table would be written past its end.
            if (slot < 0 || static_cast<std::size_t>(slot) >= slots) {
                ErrorAt(LineIndex() - 1);
            }
            // 0 marks a free slot, which is possible because pins are numbered from 1. If two pins
            // name the same channel, the first one keeps the slot.
            if (result->ChannelPins[static_cast<std::size_t>(slot)] == 0) {
                result->ChannelPins[static_cast<std::size_t>(slot)] = pinNumber;
            }
        }
        ReadSpecialsInto(*result);
        model.PlaceDevice(group, i, std::move(result), false);
    }
}

// A comparator's pins are stored as ordinary members, in the order of the record.
void TReadList::ReadAnalogCompareSection(TCpuModelData& model, std::uint16_t group) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        auto comparator = std::make_unique<TACompareDevice>();
        comparator->Features = ReadFeatures();
        for (TDeviceRegister& reg : ReadNamedRegisters()) {
            comparator->AddRegister(std::move(reg));
        }
        for (TDevHierarchy* pin : ReadPins(model)) {
            comparator->AddMember(pin);
        }
        model.PlaceDevice(group, i, std::move(comparator), false);
    }
}

// Serves two record formats that differ in one field: timed records carry a list of divider ranges
// between the cooperating devices and the special registers.
void TReadList::ReadUniversalSection(TCpuModelData& model, const TTable& table, std::uint16_t group,
                                     bool timed) {
    for (std::uint16_t i = 1; i <= model.DeviceCount(group); ++i) {
        std::unique_ptr<TUniversalDevice> device;
        // A second, non-owning view of the same object, needed because DividerRanges is filled
        // through the derived type. It stays null for untimed records, and that is what later
        // decides whether the list is read.
        TSimpleTimingDevice* timing = nullptr;
        if (timed) {
            auto owned = std::make_unique<TSimpleTimingDevice>();
            timing = owned.get();
            device = std::move(owned);
        } else {
            device = std::make_unique<TUniversalDevice>();
        }
        device->Features = ReadFeatures();
        for (TDeviceRegister& reg : ReadNamedRegisters()) {
            device->AddRegister(std::move(reg));
        }
        for (TDevHierarchy* child : ReadLinks(model, table, group)) {
            device->AddMember(child);
        }
        ReadCooperativeBlock(model, table, group, *device);
        if (timing != nullptr) {
            timing->DividerRanges = ReadRangeList();
        }
        ReadSpecialsInto(*device);
        model.PlaceDevice(group, i, std::move(device), false);
    }
}

// Creates no devices; it records dependencies between devices already read. The number of records
// comes from the caller, and group only limits how far links may reach. All sizes of a record
// stand before its first list.
void TReadList::ReadBlockSection(TCpuModelData& model, const TTable& table, std::uint16_t group,
                                 std::uint16_t count) {
    using TPairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
    for (std::uint16_t i = 1; i <= count; ++i) {
        const std::uint16_t kind = ReadWord();
        const std::uint16_t size1 = ReadWord();
        const std::uint16_t size2 = ReadWord();
        // Records of kind 2 have two lists and no third size, so reading one would take the first
        // line of the links.
        const std::uint16_t size3 = kind != 2 ? ReadWord() : 0;
        const auto readList = [&](std::uint16_t size) {
            TPairs pairs;
            for (std::uint16_t k = 0; k < size; ++k) {
                const TDevHierarchy* device = ReadLink(model, table, group);
                // Stores group and index instead of the pointer, so the chains refer to devices by
                // position.
                pairs.emplace_back(device->Group(), device->Index());
            }
            return pairs;
        };
        TPairs first = readList(size1);
        TPairs second = readList(size2);
        if (kind == 2) {
            // Inserting at the front means the record read last comes first in the chain.
            model.DependencyChain1.insert(model.DependencyChain1.begin(),
                                          TDepStructure{std::move(first), std::move(second)});
            continue;
        }
        TPairs third = readList(size3);
        // Three lists become three pairs in a ring: first with second, second with third, third
        // with first. Each list is used twice, so they are copied here and not moved as in the
        // two-list case.
        const std::vector<TDepStructure> records = {
            {first, second}, {second, third}, {third, first}};
        // The three pairs keep their order among themselves, while the group of three goes in
        // front of those from earlier records.
        model.DependencyChain2.insert(model.DependencyChain2.begin(), records.begin(),
                                      records.end());
    }
}

// Works on devices already placed in the group, so it has to run after that section has been read.
// Devices that are not prescalers are passed over.
void MarkPriorityDevices(TCpuModelData& model, std::uint16_t group) {
    for (const auto& device : model.Group(group).Devices) {
        auto* presc = dynamic_cast<TPrescalerDevice*>(device.get());
        if (presc != nullptr && !presc->Features.Contains(FeatBIGENDIAN)) {
            presc->Features.Include(FeatPriorityDevice);
        }
    }
}

} // namespace ds
