/*
 * Replaces the device queries of a CPU model with look-ups in a public list of scripted devices. A
 * test fills that list, each override finds the device by exact name, and the queries that take
 * feature sets then filter names through one shared matching step. The base model is still built
 * for the sample chip, and the number queries fall back to it where a script leaves the value
 * unset. Unknown names give nullopt in some queries and an empty answer in others, so callers can
 * be tested against both.
 */
#pragma once
// A CPU model for tests that answers the device queries from a small table of devices, so the
// CPU bean's own groupings and look-ups can be shown on a few made-up devices.

#include "cpu/cpu_model.h"
#include "project/comp.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ds::test {

// Each member has a default, so a test sets just the ones its case needs.
struct TScriptedDevice {
    std::string Name{};
    TDeviceFeatureSet Features{};
    // Names of other scripted devices. A member that was not added to the model itself is dropped
    // from the answer, because its features cannot be looked up.
    std::vector<std::string> Members{};
    // nullopt: the query gives no list at all.
    std::optional<std::vector<std::string>> Cooperatives = std::vector<std::string>();
    // Handed out as written, without the feature filter that members and cooperatives go through.
    std::vector<std::string> Dependants{};
    // Entries have the form word(...), since FindDevicesEx looks for its filter followed by an
    // opening bracket.
    std::vector<std::string> Specials{};
    // Feature bit to the register name and address of the device's part with that feature.
    std::map<int, std::pair<std::string, std::int64_t>> Registers{};
    // Unset makes GetPeripheralModuleInfo answer false, while an empty vector answers true with no
    // registers.
    std::optional<std::vector<TDeviceRegister>> Bunch{};
    std::string Hint{};
    // Accepted by ResolveDeviceName beside Name. The other look-ups here go by Name alone.
    std::string DefaultName{};
    // The father answered for a query of PORT and BITS16.
    std::string Port16{};
    // A/D result register: pin to its index.
    std::map<std::string, int> ChannelIndexes{};
    // Unset: the sample chip's database answers.
    std::optional<std::int64_t> Number{};
    std::optional<int> PortBit{};
    std::optional<int> PinNumber{};
    // Fathers answered for other queries, before Port16.
    std::vector<std::pair<TDeviceFeatureSet, std::string>> Fathers{};
};

class TScriptedCpuModel final : public TCpuModel {
public:
    explicit TScriptedCpuModel(TKS_Sts* owner) : TCpuModel(FindCpuModelIndex("Davez"), owner) {}

    using TCpuModel::FindDevices;
    using TCpuModel::GetDeviceFather;
    using TCpuModel::GetDeviceFeatures;
    using TCpuModel::GetDeviceMembers;
    using TCpuModel::GetPinName;
    using TCpuModel::ResolveDeviceName;

    // The reference points into the vector, so a later Add may move the devices and leave it
    // dangling. Finish changing one device before adding the next.
    TScriptedDevice& Add(TScriptedDevice device) {
        devices.push_back(std::move(device));
        return devices.back();
    }
    // Compares case-sensitively and returns the first match, so a second device of the same name
    // is never reached. The pointer holds until the list of devices changes.
    [[nodiscard]] const TScriptedDevice* Find(std::string_view name) const {
        const auto it = std::find_if(devices.begin(), devices.end(),
                                     [&](const TScriptedDevice& d) { return d.Name == name; });
        return it == devices.end() ? nullptr : &*it;
    }
    // Keeps the order and the repeats of names. A name stays when its device has all required
    // features and none of the forbidden ones, so two empty sets let each known device through and
    // drop just the unknown names.
    [[nodiscard]] std::vector<std::string> Matching(const std::vector<std::string>& names,
                                                    const TDeviceFeatureSet& required,
                                                    const TDeviceFeatureSet& forbidden) const {
        std::vector<std::string> result;
        for (const std::string& name : names) {
            const TScriptedDevice* device = Find(name);
            if (device != nullptr && required.IsSubsetOf(device->Features) &&
                !forbidden.Intersects(device->Features)) {
                result.push_back(name);
            }
        }
        return result;
    }
    // Names come in the order the devices were added, which makes the order of the find results
    // predictable for a test.
    [[nodiscard]] std::vector<std::string> AllNames() const {
        std::vector<std::string> names;
        for (const TScriptedDevice& d : devices) {
            names.push_back(d.Name);
        }
        return names;
    }

    [[nodiscard]] bool IsDevice(std::string_view name) const override {
        return Find(name) != nullptr;
    }
    // Gives an empty list rather than nullopt when nothing matches. The index vector is ignored,
    // so a caller that passes one finds it unchanged.
    [[nodiscard]] TNewList FindDevices(const TDeviceFeatureSet& required,
                                       const TDeviceFeatureSet& forbidden,
                                       std::vector<std::uint16_t>*) const override {
        return Matching(AllNames(), required, forbidden);
    }
    [[nodiscard]] TNewList FindDevicesEx(const TDeviceFeatureSet& required,
                                         const TDeviceFeatureSet& forbidden,
                                         std::vector<std::uint16_t>*,
                                         std::string_view filter) const override {
        std::vector<std::string> result;
        for (const std::string& name : Matching(AllNames(), required, forbidden)) {
            // The result of Find needs no null check, because Matching keeps just those names that
            // Find has resolved.
            const auto& specials = Find(name)->Specials;
            if (std::any_of(specials.begin(), specials.end(), [&](const std::string& s) {
                    // The bracket makes the filter match a whole word: the filter AB accepts AB(1)
                    // but not ABC(1).
                    return s.starts_with(std::string(filter) + "(");
                })) {
                result.push_back(name);
            }
        }
        return result;
    }
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        const TScriptedDevice* device = Find(name);
        // Assigned in both cases, so an unknown device clears whatever the caller's set held
        // before.
        features = device == nullptr ? TDeviceFeatureSet() : device->Features;
    }
    [[nodiscard]] TNewList GetDeviceMembers(std::string_view name,
                                            const TDeviceFeatureSet& required,
                                            std::vector<std::uint16_t>*,
                                            const TDeviceFeatureSet& forbidden) const override {
        const TScriptedDevice* device = Find(name);
        // An unknown device gives nullopt, whereas a known device with no fitting member gives an
        // empty list.
        if (device == nullptr) {
            return std::nullopt;
        }
        return Matching(device->Members, required, forbidden);
    }
    [[nodiscard]] TNewList
    GetDeviceCooperatives(std::string_view name, const TDeviceFeatureSet& required,
                          const TDeviceFeatureSet& forbidden) const override {
        const TScriptedDevice* device = Find(name);
        // Two cases end in nullopt: the device is unknown, or its script has reset Cooperatives.
        // The default is an empty list, which is a real answer.
        if (device == nullptr || !device->Cooperatives) {
            return std::nullopt;
        }
        return Matching(*device->Cooperatives, required, forbidden);
    }
    [[nodiscard]] TNewList GetDependentDevices(std::string_view name) const override {
        const TScriptedDevice* device = Find(name);
        return device == nullptr ? TNewList() : device->Dependants;
    }
    [[nodiscard]] TNewList GetDeviceSpecials(std::string_view name) const override {
        const TScriptedDevice* device = Find(name);
        // Unlike the members query, an unknown device gives an empty list here, as the real model
        // does.
        return device == nullptr ? std::vector<std::string>() : device->Specials;
    }
    [[nodiscard]] int GetADChannelIndex(std::string_view adRegister,
                                        std::string_view pin) const override {
        const TScriptedDevice* device = Find(adRegister);
        if (device == nullptr) {
            return -1;
        }
        // The map's find takes a std::string key, and a string_view does not convert to one
        // implicitly. A pin that is not listed gives -1, as an unknown register does.
        const auto it = device->ChannelIndexes.find(std::string(pin));
        return it == device->ChannelIndexes.end() ? -1 : it->second;
    }
    [[nodiscard]] std::string GetPinName(int pin) const override {
        // Pins count from 1, so pin 1 reads pins[0]. Zero, negative numbers and numbers past the
        // end give an empty string.
        return pin >= 1 && pin <= static_cast<int>(pins.size()) ? pins[pin - 1] : std::string();
    }
    void ResolveDeviceName(std::string_view name, std::string& resolved) const override {
        // Cleared first, so that a name without a match leaves an empty result. For that reason
        // name must not be a view of the string passed as resolved.
        resolved.clear();
        for (const TScriptedDevice& d : devices) {
            // One pass tests both names, so the earlier device wins even if a later one has the
            // asked name as its current Name.
            if (d.Name == name || d.DefaultName == name) {
                resolved = d.Name;
                return;
            }
        }
    }
    [[nodiscard]] std::string GetDeviceHint(std::string_view name) const override {
        const TScriptedDevice* device = Find(name);
        return device == nullptr ? std::string() : device->Hint;
    }
    [[nodiscard]] std::string GetDeviceDefaultName(std::string_view name) const override {
        const TScriptedDevice* device = Find(name);
        return device == nullptr ? std::string() : device->DefaultName;
    }
    void GetDeviceFeatureText(std::string_view name, const TDeviceFeatureSet& query,
                              std::string& text) const override {
        // Leaves the text empty when the device is unknown or has no register for the queried
        // features.
        text.clear();
        if (const auto* reg = RegisterOf(name, query)) {
            text = reg->first;
        }
    }
    [[nodiscard]] std::int64_t GetDeviceFeatureValue(std::string_view name,
                                                     const TDeviceFeatureSet& query,
                                                     TDeviceFeatureSet& part) const override {
        // The whole query is handed back as the part, also when the value returned is -1.
        part = query;
        const auto* reg = RegisterOf(name, query);
        return reg == nullptr ? -1 : reg->second;
    }
    [[nodiscard]] std::int64_t GetDeviceNumber(std::string_view name) const override {
        const TScriptedDevice* device = Find(name);
        // A scripted 0 counts as set, because the test is on the optional and not on the number.
        // Unknown devices also go to the base model.
        return device != nullptr && device->Number ? *device->Number
                                                   : TCpuModel::GetDeviceNumber(name);
    }
    [[nodiscard]] int GetPinPortBit(std::string_view name) const override {
        const TScriptedDevice* device = Find(name);
        return device != nullptr && device->PortBit ? *device->PortBit
                                                    : TCpuModel::GetPinPortBit(name);
    }
    [[nodiscard]] int GetPinNumber(std::string_view name) const override {
        const TScriptedDevice* device = Find(name);
        return device != nullptr && device->PinNumber ? *device->PinNumber
                                                      : TCpuModel::GetPinNumber(name);
    }
    void GetDeviceFather(std::string_view name, const TDeviceFeatureSet& query,
                         std::string& father) const override {
        const TScriptedDevice* device = Find(name);
        if (device != nullptr) {
            for (const auto& [asked, answer] : device->Fathers) {
                // The query must equal the scripted set exactly; a subset or superset does not
                // count. The first equal entry wins, even over Port16.
                if (asked == query) {
                    father = answer;
                    return;
                }
            }
        }
        // Reached when no entry of Fathers fits. Port16 answers for exactly FeatPORT with
        // FeatBITS16, and other queries get an empty father.
        father = device != nullptr && query == TDeviceFeatureSet{FeatPORT, FeatBITS16}
                     ? device->Port16
                     : std::string();
    }
    bool GetPeripheralModuleInfo(std::string_view name,
                                 std::vector<TDeviceRegister>& bunch) const override {
        const TScriptedDevice* device = Find(name);
        if (device == nullptr || !device->Bunch) {
            // Returns before touching bunch, so the caller's vector keeps its content on failure.
            return false;
        }
        bunch = *device->Bunch;
        return true;
    }
    // The list is present even when no lines were scripted, so callers see an empty list and not
    // nullopt.
    [[nodiscard]] TNewList GetResourceList() const override { return resourceLines; }
    [[nodiscard]] TNewList GetRegisterBitList() const override { return bitLines; }
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetAddressSpace() const override {
        // Built on each call, so a test may change addressingUnit after the model has been made.
        return std::vector<TMemoryDef>{{0, 0x10000, addressingUnit, MemoryKind::Ram, ""}};
    }

    std::vector<TScriptedDevice> devices;
    // Index 0 holds the name of pin 1.
    std::vector<std::string> pins;
    std::vector<std::string> resourceLines;
    std::vector<std::string> bitLines;
    std::uint8_t addressingUnit = 8;

private:
    [[nodiscard]] const std::pair<std::string, std::int64_t>*
    RegisterOf(std::string_view name, const TDeviceFeatureSet& query) const {
        const TScriptedDevice* device = Find(name);
        if (device == nullptr) {
            return nullptr;
        }
        // The map is walked in ascending order of feature bit, so if a query covers several
        // scripted bits the lowest decides: with bits 3 and 7 both asked, the register of bit 3 is
        // returned.
        for (const auto& [bit, reg] : device->Registers) {
            if (query.Contains(bit)) {
                // The binding refers to the map element itself, so the pointer stays valid after
                // the loop, as long as the device is not moved or changed.
                return &reg;
            }
        }
        return nullptr;
    }
};

} // namespace ds::test
