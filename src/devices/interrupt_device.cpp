/*
 * Answers questions about one interrupt by testing a query against its own feature set, then
 * picking one of four registers or passing the work on to its external pins. Value, mask and text
 * lookups share a single ordered rule table, so the order of its rules decides which register
 * answers. Marking as used, releasing and source search hand the pin list to helpers of the base
 * class. Comparison starts with the base class's lines and adds register, pin, range and feature
 * differences.
 */
#include "devices/interrupt_device.h"

#include <algorithm>
#include <string_view>

namespace ds {

TInterruptDevice::TInterruptDevice() = default;

TInterruptDevice::~TInterruptDevice() = default;

void TInterruptDevice::AddExternalPin(TDevHierarchy* pin) {
    // A null pin is stored too and counts in the size that CompareWith checks, so the loops over
    // the pins here test for null before using one. The list holds plain pointers and the
    // destructor does not delete them.
    m_externalPins.push_back(pin);
    if (pin != nullptr) {
        pin->AddFather(this);
    }
}

bool TInterruptDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return query.IsSubsetOf(Features);
}

bool TInterruptDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    // This is not the negation of HasFeatures: for a query of two features of which the interrupt
    // has one, both answer false.
    return !query.Intersects(Features);
}

bool TInterruptDevice::MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const {
    return required.IsSubsetOf(Features) && !forbidden.Intersects(Features);
}

TDeviceLines TInterruptDevice::GetMembers(const TDeviceFeatureSet& query) const {
    TDeviceLines lines;
    for (const TDevHierarchy* pin : m_externalPins) {
        // A pin that fails the query hides its own members as well, even those that would match by
        // themselves.
        if (pin == nullptr || !pin->HasFeatures(query)) {
            continue;
        }
        AppendPair(lines, *pin);
        const TDeviceLines own = pin->GetMembers(query);
        lines.insert(lines.end(), own.begin(), own.end());
    }
    return lines;
}

IDeviceOwner* TInterruptDevice::FindSource(std::int16_t direction, std::uint16_t& group,
                                           int& pathLength, std::uint16_t& index) {
    return FindSourceMembersFirst(direction, m_externalPins, group, pathLength, index);
}

void TInterruptDevice::Use(std::int16_t direction) {
    UseWith(direction, m_externalPins);
}

void TInterruptDevice::Release(std::int16_t direction) {
    (void)ReleaseWith(direction, m_externalPins);
}

void TInterruptDevice::GetPinNumbers(std::vector<std::uint16_t>& numbers) const {
    for (const TDevHierarchy* pin : m_externalPins) {
        if (pin != nullptr) {
            pin->GetPinNumbers(numbers);
        }
    }
}

TDeviceFeatureSet TInterruptDevice::GetFeaturesOf(const TDeviceFeatureSet& query) const {
    // All or nothing: a match returns the whole feature set, not just the queried part.
    return HasFeatures(query) ? Features : TDeviceFeatureSet();
}

const TDeviceRegister* TInterruptDevice::SelectRegister(const TDeviceFeatureSet& query,
                                                        bool needName) const {
    const auto named = [needName](const TDeviceRegister& reg) {
        return !needName || !reg.Name.empty();
    };
    // The table is built on each call because Features is public and may change. The first fitting
    // rule wins: if Features contains bit 36, a query for that bit selects a named priority
    // register, not the enable register. If the priority register has no name and needName is set,
    // the search goes on to the enable register.
    const struct {
        TDeviceFeatureSet Within;
        const TDeviceRegister* Register;
    } rules[] = {
        {Features, &PriorityRegister},
        {TDeviceFeatureSet{FeatClassBit36}, &EnableRegister},
        {TDeviceFeatureSet{FeatClassBit37}, &RequestRegister},
        {TDeviceFeatureSet{FeatClassBit38}, &EdgeRegister},
        {TDeviceFeatureSet{FeatClassBit39}, &PriorityRegister},
    };
    for (const auto& rule : rules) {
        if (query.IsSubsetOf(rule.Within) && named(*rule.Register)) {
            return rule.Register;
        }
    }
    return nullptr;
}

std::int64_t TInterruptDevice::GetFeatureValue(const TDeviceFeatureSet& query) const {
    const TDeviceRegister* reg = SelectRegister(query, true);
    return reg != nullptr ? reg->Address : -1;
}

std::int64_t TInterruptDevice::GetFeatureMask(const TDeviceFeatureSet& query) const {
    const TDeviceRegister* reg = SelectRegister(query, true);
    return reg != nullptr ? reg->ValidityMask : -1;
}

std::string TInterruptDevice::GetFeatureText(const TDeviceFeatureSet& query) const {
    // Without the name requirement the first fitting rule ends the search even if its register has
    // no name, so the text can be empty while GetFeatureValue finds a later, named register.
    const TDeviceRegister* reg = SelectRegister(query, false);
    return reg != nullptr ? reg->Name : std::string();
}

std::optional<std::vector<std::string>> TInterruptDevice::GetSettings() const {
    // A missing special-register list counts as no lines, so the returned optional always holds a
    // vector.
    std::vector<std::string> lines = GetSpecialRegisterList().value_or(std::vector<std::string>());
    for (const TDeviceRegister* reg :
         {&PriorityRegister, &EnableRegister, &RequestRegister, &EdgeRegister}) {
        AppendRegisterSetting(lines, *reg);
    }
    return lines;
}

bool TInterruptDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/,
                                   TExtended /*ratio*/, TExtended /*prescaler*/) {
    return false;
}

void TInterruptDevice::ResetSolver() {}

namespace {

void AppendRegisterDiffs(std::vector<std::string>& lines, std::string_view what,
                         const TDeviceRegister& mine, const TDeviceRegister& others) {
    const std::string head(what);
    AppendIfDiffers(lines, head + " register address differs ", mine.Address, others.Address);
    AppendIfDiffers(lines, head + " register validity mask differs ", mine.ValidityMask,
                    others.ValidityMask);
    AppendIfDiffers(lines, head + " name differs ", mine.Name, others.Name);
}

} // namespace

std::vector<std::string> TInterruptDevice::CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* source = dynamic_cast<const TInterruptDevice*>(&other);
    // The remaining checks read members that only this class has, so a device of another class
    // ends the comparison here, with the base class's lines kept.
    if (source == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    AppendRegisterDiffs(lines, "Priority", PriorityRegister, source->PriorityRegister);
    AppendRegisterDiffs(lines, "Enable", EnableRegister, source->EnableRegister);
    AppendRegisterDiffs(lines, "Request", RequestRegister, source->RequestRegister);
    AppendRegisterDiffs(lines, "Edge", EdgeRegister, source->EdgeRegister);
    // Pins are compared one by one only when the counts agree; 3 against 2 gives a single line
    // about the number. The ranges below follow the same rule.
    if (m_externalPins.size() != source->m_externalPins.size()) {
        lines.push_back(DiffersText("Number of external interrupt sources differs ",
                                    std::to_string(m_externalPins.size()),
                                    std::to_string(source->m_externalPins.size())));
    } else {
        AppendLinkLines(lines, "External interrupt pin [", m_externalPins, source->m_externalPins,
                        mapPair);
    }
    if (PriorityRanges.size() != source->PriorityRanges.size()) {
        lines.push_back(DiffersText("Number of prescalers differs ",
                                    std::to_string(PriorityRanges.size()),
                                    std::to_string(source->PriorityRanges.size())));
    } else {
        AppendRangeLines(lines, PriorityRanges, source->PriorityRanges);
    }
    const std::vector<std::string> features = FeatureDifferenceTexts(Features, source->Features);
    lines.insert(lines.end(), features.begin(), features.end());
    return lines;
}

} // namespace ds
