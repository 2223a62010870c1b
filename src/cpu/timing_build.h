#pragma once
// The data-driven model's timing requests and their common solution: a request is checked and
// stored in the device that must produce it, all stored requests are solved together from the
// system prescaler down, failures and PWM period conflicts are reported, and the achieved
// values are read back. It also links channels that clock other devices (foreign clocks).

#include "devices/device_feature_set.h"
#include "devices/timing_request.h"
#include "foundation/extended.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ds {

class IDeviceOwner;
class TCpuModelCore;
class TInspItem;
class TModelClocks;
class TDevHierarchy;
class TValueIntervalSet;

// What the build reports to the CPU bean and the project.
class ITimingBuildHost {
public:
    virtual ~ITimingBuildHost();
    // An internal error of the CPU bean itself.
    virtual void CpuError(std::string_view message) = 0;
    // An entry of the group "Timing settings".
    virtual void TimingMessage(std::string_view text) = 0;
    // The timing report of one device to a bean (nullptr: the CPU bean); names is the text of
    // the beans involved, empty when none.
    virtual void DeviceReport(IDeviceOwner* bean, std::string_view device, std::string_view names,
                              std::string_view message) = 0;
    // " in high speed mode" and the like; empty when only the high mode is in use.
    [[nodiscard]] virtual std::string SpeedModeSuffix() const = 0;
    // The bean the project registers as user of the device; nullptr for none.
    [[nodiscard]] virtual IDeviceOwner* FindResourceUser(std::string_view device) const = 0;
};

class TTimingBuild final {
public:
    TTimingBuild(TCpuModelCore& core, TModelClocks& clocks, ITimingBuildHost& host)
        : m_core(core), m_clocks(clocks), m_host(host) {}

    // Checks the request and stores it in the device; false, with one message to the CPU bean or
    // the item and nothing stored, when it is refused. The stored sharing mode is written back
    // into the caller's record. Throws std::runtime_error for more requirements than the record
    // holds.
    bool TimingAdvancedSet(std::string_view name, TInspItem* item, TTimingRequest& request);
    // Solves every stored request; false (with the reports made) when the clock is invalid,
    // a device fails or PWM channels of one shared counter disagree on the period.
    bool TimingBuild();
    // Copies the achieved timing of the device into the request; false for an unknown, free or
    // unsolved device.
    bool GetTimingResult(std::string_view name, TTimingRequest& request) const;
    // The solution figures the device keeps: its chosen value, a count and two achieved reals
    // rounded to integers; false for a free device, an unknown name or an incomplete solution.
    bool GetTimingSolution(std::string_view name, std::int64_t& value, std::int64_t& count,
                           double& ratio, double& achieved) const;
    // The values the device could reach for a request of the kinds at the current clock, the
    // whole clock chain from the system prescaler down considered; nothing is stored. The counts
    // bound the device's count (0 and below: no bound). nullptr when the device does not exist,
    // does not have the kinds, or the kinds name more than one request kind.
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    EvaluateDeviceTiming(std::string_view name, const TDeviceFeatureSet& kinds,
                         std::int64_t maxCount, std::int64_t minCount);
    // The same question put to the device's own solver at the ratio of its input clock.
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    EvaluateDeviceTimingEx(std::string_view name, const TDeviceFeatureSet& kinds,
                           std::int64_t maxCount, std::int64_t minCount, TExtended ratio);
    // The user device is clocked by the clock channel with the ratio and prescaler (0 for none);
    // false when either is no such device or another user states other values.
    bool ForeignClockSet(std::string_view clock, std::string_view user, std::int32_t ratio,
                         std::int32_t prescaler);
    void ForeignClockRelease(std::string_view clock, std::string_view user);

private:
    // The device a value question may be put to, and the parts a channel is asked for.
    [[nodiscard]] TDevHierarchy* EvaluationTarget(std::string_view name,
                                                  const TDeviceFeatureSet& kinds,
                                                  std::uint8_t& parts) const;
    [[nodiscard]] bool CheckBounds(std::string_view name, TInspItem* item,
                                   const TTimingRequest& request) const;
    [[nodiscard]] bool ReportFailures();
    [[nodiscard]] bool CheckSharedPwmPeriods();
    [[nodiscard]] bool CheckPwmCounter(std::string_view counter);

    TCpuModelCore& m_core;
    TModelClocks& m_clocks;
    ITimingBuildHost& m_host;
};

// The features a device must have for a request of the timing mode (none for unknown modes).
[[nodiscard]] TDeviceFeatureSet RequiredTimingFeatures(std::uint8_t timingMode);

} // namespace ds
