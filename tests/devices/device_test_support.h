/*
 * Test doubles that answer from plain stored values, so that a test can predict each reply. The
 * device reduces feature queries to set algebra on its one set, the owner keeps what is reported
 * to it, and the model builds names from positions. The mapping functions are handed to
 * CompareWith, which uses them to find the counterpart of a place in the other model.
 */
#pragma once
// Stand-ins shared by the device tests: a plain feature device, a bean that records its
// messages, a name table and pair mappings between two models.

#include "devices/dev_hierarchy.h"
#include "devices/i_device_model.h"
#include "devices/i_device_owner.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ds::test {

// A device with one feature set and no parts.
class TPlainDevice final : public TDevHierarchy {
public:
    explicit TPlainDevice(TDeviceFeatureSet features = {}, std::uint16_t group = 1,
                          std::uint16_t index = 1)
        : m_features(features) {
        SetPosition(group, index);
    }
    // The empty set is a subset of any set and intersects none, so an empty query makes both
    // HasFeatures and LacksFeatures true.
    bool HasFeatures(const TDeviceFeatureSet& q) const override { return q.IsSubsetOf(m_features); }
    bool LacksFeatures(const TDeviceFeatureSet& q) const override {
        return !q.Intersects(m_features);
    }
    bool MatchFeatures(const TDeviceFeatureSet& r, const TDeviceFeatureSet& x) const override {
        return r.IsSubsetOf(m_features) && !x.Intersects(m_features);
    }
    TDeviceLines GetMembers(const TDeviceFeatureSet&) const override { return {}; }
    // Adds nothing, so a plain device contributes no entry to a pin number list.
    void GetPinNumbers(std::vector<std::uint16_t>&) const override {}
    TDeviceFeatureSet GetFeatures() const override { return m_features; }
    TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& q) const override {
        return HasFeatures(q) ? m_features : TDeviceFeatureSet();
    }
    std::int64_t GetFeatureValue(const TDeviceFeatureSet& q) const override {
        // The index is part of the value so that devices can be told apart: index 4 gives 0x104. A
        // query that is not fully held gives -1.
        return HasFeatures(q) ? 0x100 + Index() : -1;
    }
    std::int64_t GetFeatureMask(const TDeviceFeatureSet& q) const override {
        return HasFeatures(q) ? 0xFF : -1;
    }
    std::string GetFeatureText(const TDeviceFeatureSet&) const override { return {}; }
    bool SolveTiming(TDevHierarchy*, TExtended, TExtended, TExtended) override { return false; }
    void ResetSolver() override {}

private:
    TDeviceFeatureSet m_features;
};

// Keeps messages in order of arrival. The text is copied into a string because a string_view does
// not own its characters and may outlive them.
class TRecordingOwner final : public IDeviceOwner {
public:
    explicit TRecordingOwner(std::string name) : m_name(std::move(name)) {}
    std::string GetName() const override { return m_name; }
    void AddError(std::uint8_t kind, std::string_view message) override {
        messages.emplace_back(kind, std::string(message));
    }
    std::vector<std::pair<std::uint8_t, std::string>> messages;

private:
    std::string m_name;
};

// Names devices "D<group>_<index>"; the clocks (in Hz) as set.
class TTestModel final : public IDeviceModel {
public:
    std::string DeviceName(std::uint16_t group, std::uint16_t index) const override {
        // Group 2, index 5 gives "D2_5".
        return "D" + std::to_string(group) + "_" + std::to_string(index);
    }
    TExtended CrystalFrequency() const override { return crystal; }
    TExtended LowPowerClock() const override { return lowClock; }
    TExtended SystemClock() const override { return 0; }
    // Both clocks stay 0 until a test assigns them.
    TExtended crystal = 0;
    TExtended lowClock = 0;
};

// Maps every place to itself.
inline bool SamePlace(std::uint16_t g, std::uint16_t i, std::uint16_t& mg, std::uint16_t& mi) {
    mg = g;
    mi = i;
    return true;
}

// Maps the places listed, and no others.
inline TMapPair MapOnly(std::map<std::pair<int, int>, std::pair<int, int>> table) {
    // The table is moved into the closure, so the returned function owns it and stays valid after
    // the argument is gone.
    return [table = std::move(table)](std::uint16_t g, std::uint16_t i, std::uint16_t& mg,
                                      std::uint16_t& mi) {
        const auto it = table.find({g, i});
        // A place that is not listed returns false and leaves mg and mi as the caller set them.
        if (it == table.end()) {
            return false;
        }
        mg = static_cast<std::uint16_t>(it->second.first);
        mi = static_cast<std::uint16_t>(it->second.second);
        return true;
    };
}

} // namespace ds::test
