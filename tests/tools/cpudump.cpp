// Loads a CPU model by name from a data root and prints its variant values, device groups and
// devices (names, features, registers, links, special registers) in a stable text form, so a
// database can be reviewed and compared with a listing.
//
//   cpudump DATA_ROOT MODEL_NAME [VARIANT]

#include "devices/ad_devices.h"
#include "devices/ccf_device.h"
#include "devices/control_reg_device.h"
#include "devices/cpu_model_data.h"
#include "devices/interrupt_device.h"
#include "devices/pattern_generator_device.h"
#include "devices/pin_device.h"
#include "devices/port_devices.h"
#include "devices/prescaler_device.h"
#include "devices/register_group_devices.h"
#include "devices/serial_device.h"
#include "devices/simple_timing_device.h"
#include "devices/timer_device.h"
#include "devices/universal_model.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/number_conv.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Turns a loaded CPU model into indented text lines gathered in one string. main sets up the data
// roots, loads the model, selects a variant when one is given, and hands the data to TDumper,
// whose Dump writes the header, the variant values and then the devices group by group. Device
// prints what devices have in common and leaves the rest to Specific, which branches on the
// dynamic type and passes unmatched devices to Other. The free functions format numbers, features,
// device places and ranges; the dumper's methods append to the shared m_out, so stdout receives
// text only after the whole dump has been built.
std::string Hex(std::int64_t value) {
    // Negative numbers stay decimal: -1 prints as "-1", where the unsigned conversion below would
    // give sixteen F digits.
    if (value < 0) {
        return std::to_string(value);
    }
    std::string text;
    auto rest = static_cast<std::uint64_t>(value);
    // The test comes last so that zero still yields a digit, "0H". Remainders come lowest digit
    // first, hence the insertion at the front: 26 gives A, then 1, and prints as "1AH".
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[rest % 16]);
        rest /= 16;
    } while (rest != 0);
    return text + "H";
}

// Puts a space before each keyword rather than between them, so a caller appends the result
// straight to its label and an empty set leaves no trailing space. Keywords follow bit order,
// which keeps the line the same from run to run.
std::string Features(const TDeviceFeatureSet& set) {
    std::string text;
    for (int bit = 0; bit < DeviceFeatureBitCount; ++bit) {
        if (!set.Contains(bit)) {
            continue;
        }
        const std::string_view keyword = FeatureKeywordOf(bit);
        text += ' ';
        // A set bit without a keyword still shows, by its number: bit 12 becomes " #12".
        text += keyword.empty() ? "#" + std::to_string(bit) : std::string(keyword);
    }
    return text;
}

// The position, group then index, precedes the name, as in "3.2 NAME", so devices of equal name
// remain distinguishable. A null device is allowed and gives "(none)", which callers rely on for
// optional links.
std::string Place(const TDevHierarchy* device, const TCpuModelData& data) {
    if (device == nullptr) {
        return "(none)";
    }
    return std::to_string(device->Group()) + "." + std::to_string(device->Index()) + " " +
           data.DeviceName(device->Group(), device->Index());
}

std::string Places(const std::vector<TDevHierarchy*>& devices, const TCpuModelData& data) {
    std::string text;
    for (const TDevHierarchy* device : devices) {
        // An empty text means that no device was added yet. That works as a test because Place
        // returns at least "(none)" or the numbers.
        text += text.empty() ? "" : ", ";
        text += Place(device, data);
    }
    return text;
}

// Like Features, starts each entry with a space. A range whose ends are equal shrinks to one
// number: 1 to 1 followed by 2 to 8 gives " 1 2..8".
std::string Ranges(const std::vector<TPrescalerRange>& ranges) {
    std::string text;
    for (const TPrescalerRange& r : ranges) {
        text += ' ' + std::to_string(r.Low);
        if (r.High != r.Low) {
            text += ".." + std::to_string(r.High);
        }
    }
    return text;
}

class TDumper {
public:
    // Keeps a reference, not a copy, so the data must outlive the dumper.
    explicit TDumper(const TCpuModelData& data) : m_data(data) {}

    void Line(const std::string& text) { m_out += text + "\n"; }
    void Reg(std::string_view role, const TDeviceRegister& reg) {
        // A register without a name counts as absent and leaves no line. Callers can therefore
        // pass every register a device type may have without testing it first.
        if (reg.Name.empty()) {
            return;
        }
        Line("    reg " + std::string(role) + " " + reg.Name + " " + Hex(reg.Address) + " mask " +
             Hex(reg.ValidityMask));
    }
    // Skips the whole line when there is nothing to link, unlike the range lines, which print
    // their label even with an empty list.
    void Links(std::string_view what, const std::vector<TDevHierarchy*>& devices) {
        if (!devices.empty()) {
            Line("    " + std::string(what) + " " + Places(devices, m_data));
        }
    }

    void Variant() {
        const TVariantValues& v = m_data.Values;
        Line("variant " + m_data.CurrentVariant);
        Line("family " + v.Family + " / " + v.SubFamily + " / " + v.Producer + " / " +
             v.DatabaseVersion);
        Line("memory RAM " + std::to_string(v.Ram) + " ROM " + std::to_string(v.Rom) + " OTP " +
             std::to_string(v.Otp) + " EPROM " + std::to_string(v.Eprom) + " FLASH " +
             std::to_string(v.Flash));
        Line("clock crystal " + FloatToText12Trim(v.XtalMin) + ".." + FloatToText12Trim(v.XtalMax) +
             " low " + FloatToText12Trim(v.LowXtalMin) + ".." + FloatToText12Trim(v.LowXtalMax) +
             " pll " + FloatToText12Trim(v.PllMax));
        Line("ranges temperature " + std::to_string(v.OperatingTempMin) + ".." +
             std::to_string(v.OperatingTempMax) + " voltage " + FloatToText3Trim(v.VoltageMin) +
             ".." + FloatToText3Trim(v.VoltageMax));
        Line("package type " + std::to_string(v.Package.PackageType) + " pins " +
             std::to_string(v.Package.NumOfPinsHoriz) + "x" +
             std::to_string(v.Package.NumOfPinsVert) + " pin1 side " +
             std::to_string(v.Package.Pin1Side));
        std::string specials;
        // value_or returns a vector by value, and the loop keeps that temporary alive until it
        // ends. An absent list and an empty one print alike, as the bare label.
        for (const std::string& s : v.CpuSpecials.value_or(std::vector<std::string>())) {
            specials += " " + s;
        }
        Line("cpu specials" + specials);
        // The layout is optional: without one, both the address space line and the area lines are
        // left out.
        if (const std::optional<TMemoryLayoutValues>& memory = v.Memory) {
            Line("address space " + Hex(memory->SpaceSize) + " unit " +
                 std::to_string(memory->AddressUnit) + " second space " +
                 Hex(memory->SecondSpaceStart) + " " + memory->FirstSpaceName + "/" +
                 memory->SecondSpaceName);
            for (const TMemoryAreaValues& area : memory->Areas) {
                Line("  area " + Hex(area.Start) + " size " + Hex(area.Size) + " kind " +
                     Hex(area.Kind) + " " + area.Description);
            }
        }
    }

    // The order of the parts is fixed, and a comparison of two dumps line by line depends on it.
    // The type's own lines stand between the features and the links shared by all devices.
    void Device(const TDevHierarchy& device) {
        Line("  device " + Place(&device, m_data));
        Line("    features" + Features(device.GetFeatures()));
        Specific(device);
        Links("fathers", device.Fathers());
        Links("cooperatives", device.Cooperatives());
        // Tested here because Place would print "(none)"; a device without a predecessor gets no
        // clock line at all.
        if (device.SystemPredecessor() != nullptr) {
            Line("    clock " + Place(device.SystemPredecessor(), m_data));
        }
        for (const TSpecialRegister& s : device.SpecialRegisters()) {
            // The word "role" is always written, and the space after it only when a role follows,
            // so no line ends in a blank.
            Line("    special " + s.Name + " " + Hex(s.Address) + " mask " + Hex(s.ValidityMask) +
                 " role" + (s.Role.empty() ? "" : " " + s.Role));
        }
    }

    // The first cast that succeeds decides, and the later branches are not tried. A class derived
    // from one named here must therefore be tested before its base, or its own branch is never
    // reached.
    void Specific(const TDevHierarchy& device) {
        if (const auto* pin = dynamic_cast<const TPinDevice*>(&device)) {
            Line("    pin " + std::to_string(pin->PinNumber) + " port " +
                 std::to_string(pin->PortNumber) + " bit " + std::to_string(pin->PortBit));
        } else if (const auto* port = dynamic_cast<const TPortLikeDevice*>(&device)) {
            // A/D result and mode devices also arrive here when they are port-like; Port adds
            // their extra lines after the common ones.
            Port(*port);
        } else if (const auto* wide = dynamic_cast<const THierarchyPortDevice*>(&device)) {
            Links("parts", wide->Parts());
        } else if (const auto* ccf = dynamic_cast<const TCCFDevice*>(&device)) {
            Line("    parts " + std::to_string(ccf->Parts) + " width " +
                 std::to_string(ccf->BitWidth));
            Reg("compare", ccf->CompareRegister);
            Reg("flipflop", ccf->FlipFlopRegister);
            Reg("capture", ccf->CaptureRegister);
            Reg("edge", ccf->CaptureEdgeRegister);
            Reg("freerun", ccf->FreeRunRegister);
            Links("compare-pins", ccf->ComparePins());
            Links("capture-inputs", ccf->CapturePins());
        } else if (const auto* counter = dynamic_cast<const TTimerDevice*>(&device)) {
            Counter(*counter);
        } else if (const auto* serial = dynamic_cast<const TSerialDevice*>(&device)) {
            Serial(*serial);
        } else if (const auto* presc = dynamic_cast<const TPrescalerDevice*>(&device)) {
            Reg("prescaler", presc->Register);
            // FixedValue is printed as the default whether or not the prescaler is fixed; only the
            // suffix "fixed" tells the two cases apart.
            Line("    values" + Ranges(presc->Values) + " default " +
                 std::to_string(presc->FixedValue) + " min-clock " +
                 std::to_string(presc->MinOutputClock) + (presc->Fixed ? " fixed" : ""));
            Links("connected", presc->Connected());
        } else if (const auto* irq = dynamic_cast<const TInterruptDevice*>(&device)) {
            Reg("priority", irq->PriorityRegister);
            Reg("enable", irq->EnableRegister);
            Reg("request", irq->RequestRegister);
            Reg("edge", irq->EdgeRegister);
            Line("    priorities" + Ranges(irq->PriorityRanges));
            Links("pins", irq->ExternalPins());
        } else if (const auto* reg = dynamic_cast<const TControlRegDevice*>(&device)) {
            // The colon appears only with a prefix: prefix "P" and name "CR" give "P:CR", an empty
            // prefix gives "CR". The reset part is the kind, a slash and the value, both decimal.
            Line("    register " + reg->Prefix + (reg->Prefix.empty() ? "" : ":") + reg->Name +
                 " " + Hex(reg->Address) + " bits " + Hex(reg->BitMask) + " width " +
                 std::to_string(reg->Width) + " reset " + std::to_string(reg->AfterResetKind) +
                 "/" + std::to_string(reg->AfterResetValue));
        } else if (const auto* complete = dynamic_cast<const TADCompleteDevice*>(&device)) {
            Links("results", complete->ResultRegisters());
            Links("modes", complete->ModeDevices());
        } else {
            Other(device);
        }
    }

    void Port(const TPortLikeDevice& port) {
        Line("    width " + std::to_string(port.Width()) + " offset " +
             std::to_string(port.BitOffset));
        // Registers are numbered from 1 up to and including the count.
        for (int r = 1; r <= port.RegisterCount(); ++r) {
            const TPortRegister& reg = port.Register(r);
            // Written directly instead of through Reg, because a port register also has an order
            // number and features of its own, and is listed even when its name is empty.
            Line("    reg " + std::to_string(reg.Order) + " " + reg.Name + " " + Hex(reg.Address) +
                 " mask " + Hex(reg.ValidityMask) + " :" + Features(reg.Features));
        }
        Links("members", port.Members());
        // This test and the one for modes are independent of each other and add to the port lines
        // above rather than replace them.
        if (const auto* result = dynamic_cast<const TADResultDevice*>(&port)) {
            std::string channels;
            for (const std::uint16_t pin : result->ChannelPins) {
                channels += " " + std::to_string(pin);
            }
            Line("    channels" + channels);
        }
        if (const auto* mode = dynamic_cast<const TADModeDevice*>(&port)) {
            Line("    dividers" + Ranges(mode->DividerRanges) + " min-clock " +
                 std::to_string(mode->MinClock));
        }
    }

    void Counter(const TTimerDevice& counter) {
        Line("    width " + std::to_string(counter.BitWidth));
        Reg("counter", counter.CounterRegister);
        Reg("run", counter.RunRegister);
        Reg("mode", counter.ModeRegister);
        Reg("prescaler", counter.PrescalerRegister);
        Line("    prescalers" + Ranges(counter.PrescalerRanges()));
        for (const TExternalClockSource& source : counter.ExternalClocks()) {
            // The source's device may be null; Place then prints "(none)" and the input number and
            // prescalers still follow.
            Line("    external-clock " + Place(source.Device, m_data) + " input " +
                 std::to_string(source.InputNumber) + " prescalers" +
                 Ranges(source.PrescalerRanges));
        }
        Links("compare", counter.CompareChannels());
        Links("capture", counter.CaptureChannels());
        Links("freerun", counter.FreeRunChannels());
    }

    void Serial(const TSerialDevice& serial) {
        Line("    divisors " + std::to_string(serial.AsynchroConstant) + " " +
             std::to_string(serial.SynchroConstant));
        Reg("buffer-in", serial.BufferInRegister);
        Reg("buffer-out", serial.BufferOutRegister);
        Reg("control", serial.ControlRegister);
        Reg("mode", serial.ModeRegister);
        Reg("baud", serial.BaudRegister);
        Reg("baud-fraction", serial.BaudFractionRegister);
        Reg("ode", serial.OdeRegister);
        Links("pins", serial.Pins());
        Line("    prescalers" + Ranges(serial.PrescalerRanges()));
    }

    // Takes the devices that no branch of Specific matched. The tests are separate ifs, not a
    // chain, so a device that fits several of them prints the lines of each, and one that fits
    // none adds nothing.
    void Other(const TDevHierarchy& device) {
        if (const auto* bunch = dynamic_cast<const TBunchRegDevice*>(&device)) {
            for (const TDeviceRegister& reg : bunch->Registers()) {
                Reg("member", reg);
            }
        }
        if (const auto* members = dynamic_cast<const TMemberBunchDevice*>(&device)) {
            Links("members", members->Members());
        }
        if (const auto* timed = dynamic_cast<const TSimpleTimingDevice*>(&device)) {
            Line("    dividers" + Ranges(timed->DividerRanges));
        }
        if (const auto* ppg = dynamic_cast<const TPatternGeneratorDevice*>(&device)) {
            Reg("register", ppg->Register);
            Links("pins", ppg->Pins());
        }
    }

    // Expects data that is already loaded: the model name is only echoed in the first line. m_out
    // is never cleared, so a second call on the same dumper would return the first dump with the
    // second appended.
    std::string Dump(std::string_view modelName) {
        Line("model " + std::string(modelName));
        std::string variants;
        for (const std::string& v : m_data.Variants) {
            variants += " " + v;
        }
        Line("variants" + variants);
        Variant();
        Line("system-prescaler " + Place(m_data.SystemPrescaler, m_data));
        Line("register-section " + std::to_string(m_data.RegisterSection));
        // Group numbers start at 1 and include GroupCount itself, matching the group numbers that
        // Place prints.
        for (std::uint16_t g = 1; g <= m_data.GroupCount(); ++g) {
            const TDeviceGroup& group = m_data.Group(g);
            // The number in parentheses counts the group's names, while the lines below come from
            // its device objects.
            Line("group " + std::to_string(g) + " " + group.SectionName + " (" +
                 std::to_string(group.Names.size()) + ")");
            for (const auto& device : group.Devices) {
                Device(*device);
            }
        }
        // Only the lengths of the two chains are written, so a change inside a chain that keeps
        // its length does not show.
        Line("dependencies " + std::to_string(m_data.DependencyChain1.size()) + " " +
             std::to_string(m_data.DependencyChain2.size()));
        return m_out;
    }

private:
    const TCpuModelData& m_data;
    std::string m_out;
};

} // namespace
} // namespace ds

int main(int argc, char** argv) {
    // A wrong call ends with code 2 before any data root is set up; a model that cannot be loaded
    // ends with 1.
    if (argc < 3 || argc > 4) {
        std::fputs("usage: cpudump DATA_ROOT MODEL_NAME [VARIANT]\n", stderr);
        return 2;
    }
    // The user data root lies where nothing exists, so only the given tree is read.
    ds::InitDataRoots({argv[1], "", "/nonexistent/cpudump-user"});
    int result = 0;
    try {
        // The host and the model are built on the data, so it is declared first and destroyed
        // last. All three are gone at the end of the try block, before the data roots are closed
        // below.
        ds::TCpuModelData data;
        ds::TNullCpuModelHost host(data);
        ds::TUniversalModel model(data, host);
        model.LoadFullModel(argv[2]);
        // Without a third argument the dump shows whatever variant LoadFullModel left current. An
        // unknown variant becomes an exception, so it shares the error path of a failed load and
        // nothing is printed to stdout.
        if (argc == 4 && !model.SelectVariant(argv[2], argv[3])) {
            throw std::runtime_error(std::string("no variant ") + argv[3]);
        }
        const std::string text = ds::TDumper(data).Dump(argv[2]);
        std::fwrite(text.data(), 1, text.size(), stdout);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "cpudump: %s\n", e.what());
        result = 1;
    }
    // Reached after success and after a caught error alike, so both paths undo InitDataRoots
    // before returning the code.
    ds::SetDataFiles(nullptr);
    ds::DoneDataRoots();
    return result;
}
