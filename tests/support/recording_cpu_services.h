/*
 * Each fake passes its own address to the matching Set function on construction and null on
 * destruction, so code under test reaches it as the installed service, not as a parameter. Tests
 * fill the public answer fields, run the code, then read the recorded vectors. Destruction
 * installs null, not an earlier object, so two live fakes of one type would leave no service once
 * the first of them dies.
 */
#pragma once
// Stand-ins for the services above the CPU bean (the CPU windows, the debugger descriptions, the
// project's resource updates and the hardware items' pin rules) that record what the CPU bean
// asked of them. Each installs itself for its own life.

#include "cpu/i_cpu_project.h"
#include "cpu/i_cpu_windows.h"
#include "cpu/i_debugger_descs.h"
#include "cpu/i_pin_rules.h"
#include "items/insp_list.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds::test {

// Copying is deleted because a copy would not be installed itself, yet its destructor would still
// clear the installed service.
class TRecordingCpuWindows final : public ICpuWindows {
public:
    TRecordingCpuWindows() { SetCpuWindows(this); }
    ~TRecordingCpuWindows() override { SetCpuWindows(nullptr); }
    TRecordingCpuWindows(const TRecordingCpuWindows&) = delete;
    TRecordingCpuWindows& operator=(const TRecordingCpuWindows&) = delete;

    void RefreshCpuPanel() override { calls.emplace_back("RefreshCpuPanel"); }
    void CpuBeanDestroyed(const TCpu&) override { calls.emplace_back("CpuBeanDestroyed"); }
    // Not recorded in calls. The answer starts as an empty optional, which a caller can tell apart
    // from a list with no names.
    [[nodiscard]] std::optional<std::vector<std::string>> PackageButtonNames() const override {
        return buttons;
    }

    std::vector<std::string> calls;
    std::optional<std::vector<std::string>> buttons;
};

class TRecordingDebuggerDescs final : public IDebuggerDescs {
public:
    TRecordingDebuggerDescs() { SetDebuggerDescs(this); }
    ~TRecordingDebuggerDescs() override { SetDebuggerDescs(nullptr); }
    TRecordingDebuggerDescs(const TRecordingDebuggerDescs&) = delete;
    TRecordingDebuggerDescs& operator=(const TRecordingDebuggerDescs&) = delete;

    [[nodiscard]] const TDebuggerDesc* FindDebuggerDesc(std::string_view name) const override {
        calls.push_back("FindDebuggerDesc " + std::string(name));
        for (const TDebuggerDesc& desc : descs) {
            if (desc.Name == name) {
                // The first match wins. The pointer goes into descs, so a test must not add or
                // remove entries while the code under test still holds it.
                return &desc;
            }
        }
        return nullptr;
    }
    [[nodiscard]] std::vector<std::string>
    GetDebuggersForTarget(std::string_view family, std::string_view variant) const override {
        // Family and variant are recorded but do not filter: with descs named A and B, each target
        // gets none, A, B in that order.
        calls.push_back("GetDebuggersForTarget " + std::string(family) + " " +
                        std::string(variant));
        std::vector<std::string> names{"none"};
        for (const TDebuggerDesc& desc : descs) {
            names.push_back(desc.Name);
        }
        return names;
    }
    [[nodiscard]] std::unique_ptr<TInspList>
    LoadDebuggerProperties(TCpu&, std::string_view fileName) const override {
        // The request is recorded and the answer is null whatever the file name, so callers must
        // cope with no property list.
        calls.push_back("LoadDebuggerProperties " + std::string(fileName));
        return nullptr;
    }

    std::vector<TDebuggerDesc> descs;
    // Mutable because the const query methods append to it.
    mutable std::vector<std::string> calls;
};

class TRecordingCpuProject final : public ICpuProject {
public:
    TRecordingCpuProject() { SetCpuProject(this); }
    ~TRecordingCpuProject() override { SetCpuProject(nullptr); }
    TRecordingCpuProject(const TRecordingCpuProject&) = delete;
    TRecordingCpuProject& operator=(const TRecordingCpuProject&) = delete;

    void UpdateResourceUsers(TCpu&, std::string_view) override {
        calls.emplace_back("UpdateResourceUsers");
    }
    void UpdateBeans(TCpu&) override { calls.emplace_back("UpdateBeans"); }
    // Pins go to their own vector and leave no line in calls, so their order relative to
    // UpdateBeans cannot be read back.
    void AddOtherConnectionPin(TCpu&, TSupplyKind kind, std::uint16_t pin) override {
        pins.emplace_back(kind, pin);
    }

    std::vector<std::string> calls;
    std::vector<std::pair<TSupplyKind, std::uint16_t>> pins;
};

// Answers the pull modes and edge kinds it was given, 5 and 0 for the others.
class TRecordingPinRules final : public IPinRules {
public:
    TRecordingPinRules() { SetPinRules(this); }
    ~TRecordingPinRules() override { SetPinRules(nullptr); }
    TRecordingPinRules(const TRecordingPinRules&) = delete;
    TRecordingPinRules& operator=(const TRecordingPinRules&) = delete;

    [[nodiscard]] int ResolvePullMode(int mode, const TDeviceFeatureSet&) const override {
        ++asked;
        // The explicit mapping is tried before pullModes, and its result is not checked against
        // that set. With pullResolved mapping 3 to 1 and pullModes holding 2, mode 3 gives 1, mode
        // 2 gives 2 and mode 4 gives 5.
        if (const auto it = pullResolved.find(mode); it != pullResolved.end()) {
            return it->second;
        }
        return pullModes.count(mode) != 0 ? mode : 5;
    }
    [[nodiscard]] int ResolveEdgeType(int kind, const TDeviceFeatureSet&) const override {
        ++asked;
        // A listed kind 0 is answered as 1, which keeps it distinct from the 0 given for unlisted
        // kinds. With edgeKinds holding 0 and 2, kind 0 gives 1, kind 2 gives 2 and kind 3 gives
        // 0.
        return edgeKinds.count(kind) != 0 ? (kind == 0 ? 1 : kind) : 0;
    }
    [[nodiscard]] int ResolveOpenDrainMode(int mode, const TDeviceFeatureSet&) const override {
        // Modes outside the set fall back to 3. This method does not raise asked.
        return openDrainModes.count(mode) != 0 ? mode : 3;
    }
    [[nodiscard]] std::string PullModeToSymbol(int mode) const override {
        return "PULL" + std::to_string(mode);
    }
    [[nodiscard]] std::string OpenDrainModeToSymbol(int mode) const override {
        return "ODE" + std::to_string(mode);
    }
    // The priority questions are recorded as text with their arguments; the lists answer the
    // recorded line alone.
    [[nodiscard]] std::vector<std::string>
    GetPriorityList(const std::vector<TPriorityRange>& ranges, bool withSameAsInterrupt,
                    bool withDisabled) const override {
        // Flag brings its own leading space, so ranges 1 to 3 and 5 to 7 with true and false are
        // recorded as "list 1..3,5..7 yes no". An empty range list leaves two spaces after "list".
        priorityCalls.push_back("list " + RangesText(ranges) + Flag(withSameAsInterrupt) +
                                Flag(withDisabled));
        return {priorityCalls.back()};
    }
    [[nodiscard]] std::vector<std::string>
    GetEventPriorityList(const std::vector<TPriorityRange>& ranges,
                         bool withSameAsInterrupt) const override {
        priorityCalls.push_back("event " + RangesText(ranges) + Flag(withSameAsInterrupt));
        return {priorityCalls.back()};
    }
    [[nodiscard]] std::int32_t PriorityTextToValue(std::string_view text,
                                                   const std::vector<TPriorityRange>& ranges,
                                                   bool inverted) const override {
        priorityCalls.push_back("value " + std::string(text) + " " + RangesText(ranges) +
                                Flag(inverted));
        // The text is not parsed; the test's fixed value is the answer for every text and range.
        return priorityValue;
    }

    std::set<int> pullModes;
    // Requested pull modes that resolve to another one ("up or none" to "up").
    std::map<int, int> pullResolved;
    std::set<int> openDrainModes;
    std::set<int> edgeKinds;
    // Counts pull mode and edge type questions together.
    mutable int asked = 0;
    mutable std::vector<std::string> priorityCalls;
    std::int32_t priorityValue = -1;

private:
    [[nodiscard]] static std::string RangesText(const std::vector<TPriorityRange>& ranges) {
        std::string text;
        for (const TPriorityRange& range : ranges) {
            // The comma is added only once text holds something, so there is none before the first
            // range.
            text += (text.empty() ? "" : ",") + std::to_string(range.Low) + ".." +
                    std::to_string(range.High);
        }
        return text;
    }
    [[nodiscard]] static std::string Flag(bool flag) { return flag ? " yes" : " no"; }
};

} // namespace ds::test
