/*
 * Turns the control registers of a loaded processor model into sorted text lines and answers keyed
 * questions about a serial channel. ModelRegisterList walks the model's register group, has
 * RegisterLine format each control register for the requested kind, and lets a sorted list put the
 * lines in order. ModelDeviceInfo finds the device once and then handles the keys one by one: a
 * key must first pass the SerialKeys table, then the device must be suitable, and only then does
 * SerialInfoLine form the text. The TCpuModel methods at the end pass their core to these two
 * functions, which keep no state between calls.
 */
#include "cpu/register_lists.h"

#include "cpu/cpu_model.h"
#include "cpu/cpu_model_core.h"
#include "devices/control_reg_device.h"
#include "devices/serial_device.h"
#include "foundation/ascii.h"
#include "foundation/english_string_list.h"

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace ds {

namespace {

// A register the database gives without an address keeps -1 in every list, unrelocated.
std::string RegisterAddressText(const TControlRegDevice& reg, std::uint16_t regBase) {
    if (reg.Address == -1) {
        return "-1";
    }
    // The relocation is a plain sum: base 32 and address 5 give "37".
    return std::to_string(regBase + reg.Address);
}

// The three special after-reset kinds are written as the database's own codes.
std::string AfterResetText(const TControlRegDevice& reg, bool withPrefix) {
    switch (reg.AfterResetKind) {
    case 0:
        // Only an ordinary value takes the prefix: prefix "$" and value 16 give "$16", or "16"
        // when no prefix is wanted. The codes below are returned bare in both forms.
        return (withPrefix ? reg.Prefix : std::string()) + std::to_string(reg.AfterResetValue);
    case 1:
        return "-1";
    case 2:
        return "-3";
    default:
        return "-2";
    }
}

// A register without a hint list gives an empty text. The separator is written only once there is
// text before it, so "A" and "B" become "A#B".
std::string JoinedHints(const TControlRegDevice& reg) {
    std::string text;
    if (!reg.BitHints) {
        return text;
    }
    for (const std::string& hint : *reg.BitHints) {
        if (!text.empty()) {
            text += '#';
        }
        text += hint;
    }
    return text;
}

std::string RegisterLine(const TControlRegDevice& reg, std::uint16_t regBase,
                         TRegisterListKind kind) {
    // A register PORT with base 32, address 5, width 8, after-reset value 0 and bit mask 255 makes
    // the Register line "PORT=37,8,0,255". RegisterBits lines leave the address out.
    const std::string head = reg.Name + "=" + RegisterAddressText(reg, regBase) + ",";
    const std::string masks = reg.AfterResetMask + "," + reg.RegisterMask + "," + reg.UsageMask;
    switch (kind) {
    case TRegisterListKind::Register:
    case TRegisterListKind::RegisterEx:
        return head + std::to_string(reg.Width) + "," +
               AfterResetText(reg, kind == TRegisterListKind::RegisterEx) + "," +
               std::to_string(reg.BitMask);
    case TRegisterListKind::Resource:
        return head + masks;
    case TRegisterListKind::ResourceEx:
        return head + AfterResetText(reg, true) + "," + masks;
    case TRegisterListKind::RegisterBits:
        return reg.Name + "=" + JoinedHints(reg);
    }
    // Reached only by a value outside the enumerators. A new kind needs its own case above, or its
    // lines come out empty.
    return {};
}

// The serial channel's register as an information pair: its address and its name.
std::string RegisterPair(std::string_view device, std::string_view key,
                         const TDeviceRegister& reg) {
    // A register without a name is reported with address -1 and an empty name, and skips the range
    // check.
    std::int64_t address = -1;
    if (!reg.Name.empty()) {
        address = reg.Address;
        // An address outside the 32-bit range ends the whole ModelDeviceInfo call with the
        // exception; it does not become an error line for its key.
        if (address < std::numeric_limits<std::int32_t>::min() ||
            address > std::numeric_limits<std::int32_t>::max()) {
            throw std::out_of_range("Range check error");
        }
    }
    const std::string d(device);
    return d + "." + std::string(key) + ":CARDINAL=" + std::to_string(address) + ";" + d + "." +
           std::string(key) + "_NAME:STRING=" + reg.Name;
}

// Puts all members into one line joined by ";", counting them from 0 and leaving out those after
// the 32nd. A device without members gives an empty line.
std::string ChildInfo(const TCpuModelCore& core, std::string_view device) {
    constexpr std::size_t MaxChildren = 32;
    std::vector<std::uint16_t> states;
    const std::vector<std::string> members = core.GetDeviceMembers(device, {}, &states, {});
    std::string line;
    const std::string d(device);
    for (std::size_t i = 0; i < members.size() && i < MaxChildren; ++i) {
        if (!line.empty()) {
            line += ';';
        }
        // The states run parallel to the members; a member without a state gets 0.
        const std::uint16_t state = i < states.size() ? states[i] : 0;
        line += d + ".CHILD[" + std::to_string(i) + "].NAME:STRING=" + members[i] + ";" + d +
                ".ICON_POSITION:WORD=" + std::to_string(state);
    }
    return line;
}

// Each key tested here must also stand in SerialKeys, because ModelDeviceInfo turns away a key
// that the table lacks before it gets this far.
std::optional<std::string> SerialInfoLine(const TCpuModelCore& core, std::string_view device,
                                          const TSerialDevice& serial, std::string_view key) {
    const std::string d(device);
    if (SameText(key, "SerialSynchronousModeDivisor")) {
        return d + ".SYN:WORD=" + std::to_string(serial.SynchroConstant);
    }
    if (SameText(key, "SerialAsynchronousModeDivisor")) {
        return d + ".ASYN:WORD=" + std::to_string(serial.AsynchroConstant);
    }
    if (SameText(key, "SerialBufferInputRegister")) {
        return RegisterPair(device, "BUFFER_INPUT_REG", serial.BufferInRegister);
    }
    if (SameText(key, "SerialBufferOutputRegister")) {
        return RegisterPair(device, "BUFFER_OUTPUT_REG", serial.BufferOutRegister);
    }
    if (SameText(key, "SerialControlRegister")) {
        return RegisterPair(device, "CONTROL_REG", serial.ControlRegister);
    }
    if (SameText(key, "SerialBaudeRegister")) {
        return RegisterPair(device, "BAUDE_REG", serial.BaudRegister);
    }
    if (SameText(key, "SerialBaudeFractionalRegister")) {
        return RegisterPair(device, "BAUDE_FRACTIONAL_REG", serial.BaudFractionRegister);
    }
    if (SameText(key, "SerialOdeRegister")) {
        return RegisterPair(device, "ODE_REG", serial.OdeRegister);
    }
    if (SameText(key, "SerialSpecialRegisters")) {
        return RegisterPair(device, "ODE_REG", serial.OdeRegister) + ";" +
               RegisterPair(device, "BAUDE_FRACTIONAL_REG", serial.BaudFractionRegister);
    }
    if (SameText(key, "SerialChildInfo")) {
        return ChildInfo(core, device);
    }
    return std::nullopt;
}

// Keep this table in step with SerialInfoLine: a key listed here without a branch there passes the
// check and then yields an empty line.
constexpr std::array<std::string_view, 10> SerialKeys = {
    "SerialSynchronousModeDivisor",  "SerialAsynchronousModeDivisor",
    "SerialBufferInputRegister",     "SerialBufferOutputRegister",
    "SerialControlRegister",         "SerialBaudeRegister",
    "SerialBaudeFractionalRegister", "SerialOdeRegister",
    "SerialSpecialRegisters",        "SerialChildInfo",
};

bool IsSerialKey(std::string_view key) {
    for (const std::string_view known : SerialKeys) {
        if (SameText(known, key)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::string> ModelRegisterList(const TCpuModelCore& core, TRegisterListKind kind) {
    const TCpuModelData& data = core.Data();
    // Groups are counted from 1, so a register section of 0 stands for no register group.
    if (!core.IsLoaded() || data.RegisterSection == 0 || data.RegisterSection > data.GroupCount()) {
        return {};
    }
    TEnglishStringList list;
    // Both settings are made while the list is still empty, so that every line added below is
    // subject to them.
    list.SetSorted(true);
    list.SetDuplicates(TDuplicates::dupIgnore);
    const std::uint16_t count = data.DeviceCount(data.RegisterSection);
    for (std::uint16_t i = 1; i <= count; ++i) {
        const auto* reg =
            dynamic_cast<const TControlRegDevice*>(data.Device(data.RegisterSection, i));
        // The group may hold devices of other classes; they are left out.
        if (reg != nullptr) {
            list.Add(RegisterLine(*reg, core.RegBase, kind));
        }
    }
    return list.Lines();
}

std::optional<std::vector<std::string>> ModelDeviceInfo(const TCpuModelCore& core,
                                                        std::string_view name,
                                                        const std::vector<std::string>& keys) {
    const TDevHierarchy* const device = core.LocateExistingDevice(name);
    if (keys.empty() || device == nullptr) {
        return std::nullopt;
    }
    constexpr TDeviceFeatureSet Required{FeatSERIAL, FeatVIS};
    constexpr TDeviceFeatureSet Forbidden{FeatPinMark};
    const auto* serial = dynamic_cast<const TSerialDevice*>(device);
    // SerialInfoLine takes the device by reference, so the pointer may be followed only after this
    // test has passed.
    const bool suitable = serial != nullptr && device->MatchFeatures(Required, Forbidden);
    std::vector<std::string> lines;
    for (const std::string& key : keys) {
        // The key is judged before the device, so an unknown key gets this message even when the
        // device is unsuitable too. Either error fills the key's own place, which keeps the answer
        // as long as the list of keys.
        if (!StartsText("SERIAL", key) || !IsSerialKey(key)) {
            lines.emplace_back("ERROR - action not recognized");
            continue;
        }
        if (!suitable) {
            lines.emplace_back("ERROR - required action cannot be satisfied for the given device");
            continue;
        }
        lines.push_back(SerialInfoLine(core, name, *serial, key).value_or(std::string()));
    }
    return lines;
}

// --- the model's answers ---------------------------------------------------------------------

TNewList TCpuModel::GetDeviceInfo(std::string_view name,
                                  const std::vector<std::string>& keys) const {
    return ModelDeviceInfo(m_core, name, keys);
}

// The five list methods differ only in the kind they pass on. A further list needs an enumerator,
// a case in RegisterLine and a method like these.
TNewList TCpuModel::GetRegisterList() const {
    return ModelRegisterList(m_core, TRegisterListKind::Register);
}

TNewList TCpuModel::GetRegisterListEx() const {
    return ModelRegisterList(m_core, TRegisterListKind::RegisterEx);
}

TNewList TCpuModel::GetResourceList() const {
    return ModelRegisterList(m_core, TRegisterListKind::Resource);
}

TNewList TCpuModel::GetResourceListEx() const {
    return ModelRegisterList(m_core, TRegisterListKind::ResourceEx);
}

TNewList TCpuModel::GetRegisterBitList() const {
    return ModelRegisterList(m_core, TRegisterListKind::RegisterBits);
}

} // namespace ds
