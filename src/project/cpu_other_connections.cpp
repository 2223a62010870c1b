/*
 * Keeps the pin numbers and extra device names of one connection kind in fixed arrays and reports
 * them to the target CPU. The filled part of an array ends at the first 0 or empty name, so
 * entries are appended or cleared together, and Pins and ExtraNames cut the arrays at that mark.
 * PinNames turns the numbers into names through the target CPU at the moment of the call. OnEnable
 * and OnDisable both derive their names afresh, so the lists must not change between the two, or
 * other names are released than were claimed.
 */
#include "project/cpu_other_connections.h"

#include "project/i_bean_project.h"
#include "project/i_cpu_bean.h"

#include <algorithm>

namespace ds {

TCpuOtherConnections::TCpuOtherConnections(int kind, TKS_Sts* owner) : TComp(kind, owner) {
    TComp::SetEnabled(true);
    Clear();
}

TCpuOtherConnections::~TCpuOtherConnections() = default;

void TCpuOtherConnections::Clear() {
    m_pins.fill(0);
    for (std::string& text : m_pinTexts) {
        text.clear();
    }
    for (std::string& name : m_extraNames) {
        name.clear();
    }
    for (std::string& text : m_extraTexts) {
        text.clear();
    }
}

void TCpuOtherConnections::AddPin(std::uint16_t pin) {
    if (pin == 0) {
        return;
    }
    // The first 0 marks the end of the list and is the next free position too. With {5, 9, 0,
    // ...}, pin 7 goes to index 2, while pin 9 is found in front of the mark and dropped.
    const auto end = std::find(m_pins.begin(), m_pins.end(), std::uint16_t{0});
    if (std::find(m_pins.begin(), end, pin) != end || end == m_pins.end()) {
        return; // listed already, or all positions taken
    }
    *end = pin;
    if (KindIndex() != OtherKind) {
        return;
    }
    // The text shares the pin's index. Without a target CPU it stays empty, and GetConnectionText
    // falls back to the kind's description.
    if (const ICpuBean* cpu = BeanProject().TargetCpu()) {
        m_pinTexts[static_cast<std::size_t>(end - m_pins.begin())] =
            cpu->GetDeviceHint(cpu->GetPinName(pin));
    }
}

void TCpuOtherConnections::AddExtraDevice(std::string_view name, std::string_view text) {
    if (name.empty()) {
        return;
    }
    for (std::size_t i = 0; i < m_extraNames.size(); ++i) {
        if (m_extraNames[i] == name) {
            return;
        }
        // Names have no gaps, so an empty position proves that the name is not listed further on.
        // With no position left the loop ends and the device is not stored.
        if (m_extraNames[i].empty()) {
            m_extraNames[i] = name;
            m_extraTexts[i] = text;
            return;
        }
    }
}

std::vector<std::uint16_t> TCpuOtherConnections::Pins() const {
    const auto end = std::find(m_pins.begin(), m_pins.end(), std::uint16_t{0});
    return {m_pins.begin(), end};
}

std::vector<std::string> TCpuOtherConnections::ExtraNames() const {
    const auto end = std::find(m_extraNames.begin(), m_extraNames.end(), std::string());
    return {m_extraNames.begin(), end};
}

std::vector<std::string> TCpuOtherConnections::PinNames() const {
    std::vector<std::string> names;
    const ICpuBean* cpu = BeanProject().TargetCpu();
    if (cpu == nullptr) {
        return names;
    }
    for (const std::uint16_t pin : Pins()) {
        names.push_back(cpu->GetPinName(pin));
    }
    return names;
}

std::string TCpuOtherConnections::GetConnectionText(int pin, std::string_view deviceName) const {
    std::string text = GetTypeDescription();
    if (!deviceName.empty()) {
        for (std::size_t i = 0; i < m_extraNames.size() && !m_extraNames[i].empty(); ++i) {
            if (m_extraNames[i] == deviceName && !m_extraTexts[i].empty()) {
                return m_extraTexts[i];
            }
        }
        return text;
    }
    // The loop stops at the first 0, so asking for pin 0 gives the kind's description.
    for (std::size_t i = 0; i < m_pins.size() && m_pins[i] != 0; ++i) {
        if (m_pins[i] == pin && !m_pinTexts[i].empty()) {
            return m_pinTexts[i];
        }
    }
    return text;
}

std::string TCpuOtherConnections::FindNameIn(const std::vector<std::string>& list) const {
    // Empty names never match, so an empty result of FindNameIn means that nothing was found.
    const auto listed = [&](const std::string& name) {
        return !name.empty() && std::find(list.begin(), list.end(), name) != list.end();
    };
    for (const std::string& name : PinNames()) {
        if (listed(name)) {
            return name;
        }
    }
    for (const std::string& name : ExtraNames()) {
        if (listed(name)) {
            return name;
        }
    }
    return {};
}

void TCpuOtherConnections::OnEnable() {
    ICpuBean* cpu = BeanProject().TargetCpu();
    if (cpu == nullptr) {
        return;
    }
    for (const std::string& name : PinNames()) {
        cpu->ResourceUse(name, *this);
    }
    for (const std::string& name : ExtraNames()) {
        cpu->ResourceUse(name, *this);
    }
}

void TCpuOtherConnections::OnDisable() {
    ICpuBean* cpu = BeanProject().TargetCpu();
    if (cpu == nullptr) {
        return;
    }
    for (const std::string& name : PinNames()) {
        cpu->ResourceRelease(name);
    }
    for (const std::string& name : ExtraNames()) {
        cpu->ResourceRelease(name);
    }
}

void TCpuOtherConnections::EnumAllocatedPins(int kind, const TResourceCallback& callback) {
    TComp::EnumAllocatedPins(kind, callback);
    if (kind != 0 && kind != 3) {
        return;
    }
    const int icon = GetIconIndex();
    for (const std::string& name : PinNames()) {
        callback(name, icon);
    }
    const ICpuBean* cpu = BeanProject().TargetCpu();
    if (cpu == nullptr) {
        return;
    }
    for (const std::string& extra : ExtraNames()) {
        // An extra device is reported through its members, not under its own name as in OnEnable.
        for (const std::string& member : cpu->GetDeviceMembers(extra, {}, 0, {})) {
            callback(member, icon);
        }
    }
}

bool TCpuOtherConnections::SetDeviceName(std::string_view name) {
    // The own copy is changed after the base class has accepted the name, so a refusal leaves
    // GetDeviceName as it was.
    if (!TComp::SetDeviceName(name)) {
        return false;
    }
    m_connName = name;
    return true;
}

} // namespace ds
