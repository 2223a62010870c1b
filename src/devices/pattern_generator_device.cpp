/*
 * Answers feature queries about a pulse generator by matching them against one feature set and
 * replying from one register, while walks for members, pin numbers and allocation go through the
 * pin list. The source search, Use and Release hand that same list to shared helpers, so a pin
 * takes part in them once AddPin has stored it. CompareWith builds text lines on top of the base
 * comparison and reads the generating registers, which the feature queries leave out.
 */
#include "devices/pattern_generator_device.h"

#include <algorithm>
#include <utility>

namespace ds {

namespace {} // namespace

TPatternGeneratorDevice::TPatternGeneratorDevice() = default;

// Pins are held as plain pointers and nothing here deletes them, so they must outlive their use
// through this generator.
TPatternGeneratorDevice::~TPatternGeneratorDevice() = default;

void TPatternGeneratorDevice::AddGeneratingRegister(TDeviceRegister reg) {
    m_generatingRegisters.push_back(std::move(reg));
}

// A null pin is stored too: it keeps its position and counts in CompareWith, which is why the
// loops over m_pins test for null. The father link lets a search that starts at the pin climb to
// this generator.
void TPatternGeneratorDevice::AddPin(TDevHierarchy* pin) {
    m_pins.push_back(pin);
    if (pin != nullptr) {
        pin->AddFather(this);
    }
}

bool TPatternGeneratorDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return query.IsSubsetOf(Features);
}

// Not the opposite of HasFeatures. With Features {a, b} and the query {b, c} both answer false,
// since b is present and c is missing.
bool TPatternGeneratorDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    return !query.Intersects(Features);
}

bool TPatternGeneratorDevice::MatchFeatures(const TDeviceFeatureSet& required,
                                            const TDeviceFeatureSet& forbidden) const {
    return required.IsSubsetOf(Features) && !forbidden.Intersects(Features);
}

TDeviceLines TPatternGeneratorDevice::GetMembers(const TDeviceFeatureSet& query) const {
    TDeviceLines lines;
    for (const TDevHierarchy* pin : m_pins) {
        if (pin != nullptr && pin->HasFeatures(query)) {
            AppendPair(lines, *pin);
        }
    }
    return lines;
}

IDeviceOwner* TPatternGeneratorDevice::FindSource(std::int16_t direction, std::uint16_t& group,
                                                  int& pathLength, std::uint16_t& index) {
    return FindSourceMembersFirst(direction, m_pins, group, pathLength, index);
}

void TPatternGeneratorDevice::Use(std::int16_t direction) {
    UseWith(direction, m_pins);
}

void TPatternGeneratorDevice::Release(std::int16_t direction) {
    (void)ReleaseWith(direction, m_pins);
}

// Appends without clearing, so a caller can gather the numbers of several devices in one vector.
void TPatternGeneratorDevice::GetPinNumbers(std::vector<std::uint16_t>& numbers) const {
    for (const TDevHierarchy* pin : m_pins) {
        if (pin != nullptr) {
            pin->GetPinNumbers(numbers);
        }
    }
}

TDeviceFeatureSet TPatternGeneratorDevice::GetFeaturesOf(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) ? Features : TDeviceFeatureSet();
}

// -1 means the query did not match. An empty query is a subset of any feature set and so gives the
// register's address.
std::int64_t TPatternGeneratorDevice::GetFeatureValue(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) ? Register.Address : -1;
}

std::int64_t TPatternGeneratorDevice::GetFeatureMask(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) ? Register.ValidityMask : -1;
}

std::string TPatternGeneratorDevice::GetFeatureText(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) ? Register.Name : std::string();
}

// A missing special register list is replaced by an empty one, so the result holds a vector even
// when there is nothing to report.
std::optional<std::vector<std::string>> TPatternGeneratorDevice::GetSettings() const {
    std::vector<std::string> lines = GetSpecialRegisterList().value_or(std::vector<std::string>());
    AppendRegisterSetting(lines, Register);
    return lines;
}

bool TPatternGeneratorDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/,
                                          TExtended /*ratio*/, TExtended /*prescaler*/) {
    return false;
}

void TPatternGeneratorDevice::ResetSolver() {}

std::vector<std::string> TPatternGeneratorDevice::CompareWith(const TDevHierarchy& other,
                                                              const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* ppg = dynamic_cast<const TPatternGeneratorDevice*>(&other);
    // The fields below exist only in this class, so a device of another class ends the comparison
    // after the base lines.
    if (ppg == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    AppendIfDiffers(lines, "Bit width pattern generator differs ", BitWidth, ppg->BitWidth);
    if (m_pins.size() != ppg->m_pins.size()) {
        lines.push_back(DiffersText("Subparts of pattern generator differs ",
                                    std::to_string(m_pins.size()),
                                    std::to_string(ppg->m_pins.size())));
    } else {
        AppendLinkLines(lines, "PPG pin [", m_pins, ppg->m_pins, mapPair);
    }
    AppendIfDiffers(lines, "Register address differs ", Register.Address, ppg->Register.Address);
    AppendIfDiffers(lines, "Register validity mask differs ", Register.ValidityMask,
                    ppg->Register.ValidityMask);
    AppendIfDiffers(lines, "Register name differs ", Register.Name, ppg->Register.Name);
    if (m_generatingRegisters.size() != ppg->m_generatingRegisters.size()) {
        lines.push_back(DiffersText("Number of generating registers differs ",
                                    std::to_string(m_generatingRegisters.size()),
                                    std::to_string(ppg->m_generatingRegisters.size())));
    } else {
        // Registers are paired by name, not position: lists A, B and B, A with equal addresses and
        // masks add no line. If a name occurs twice in the other device, its first entry is the
        // one compared.
        for (const TDeviceRegister& reg : m_generatingRegisters) {
            const auto it =
                std::find_if(ppg->m_generatingRegisters.begin(), ppg->m_generatingRegisters.end(),
                             [&](const TDeviceRegister& o) { return o.Name == reg.Name; });
            if (it == ppg->m_generatingRegisters.end()) {
                lines.push_back("PPG register not found: " + reg.Name);
                continue;
            }
            AppendIfDiffers(lines, "PPG register " + reg.Name + " address differs: ", reg.Address,
                            it->Address);
            AppendIfDiffers(lines, "PPG register " + reg.Name + " validity mask differs: ",
                            reg.ValidityMask, it->ValidityMask);
        }
    }
    const std::vector<std::string> features = FeatureDifferenceTexts(Features, ppg->Features);
    lines.insert(lines.end(), features.begin(), features.end());
    return lines;
}

} // namespace ds
