#pragma once
// What a device asks of the CPU model that holds it: the names of devices by their place and the
// clocks the timing texts depend on. The CPU model implements it; the null model answers
// neutrally, so devices work in tests and before a model is loaded.

#include "foundation/extended.h"
#include "foundation/timing_feedback.h"

#include <cstdint>
#include <string>

namespace ds {

// The model's device-name table, by group (1 to 2048) and index (1 to 4096).
class IDeviceNames {
public:
    virtual ~IDeviceNames();
    // The device's current name; empty when there is no device at the place.
    [[nodiscard]] virtual std::string DeviceName(std::uint16_t group,
                                                 std::uint16_t index) const = 0;
};

class IDeviceModel : public IDeviceNames {
public:
    ~IDeviceModel() override;
    // The crystal, the low-power clock and the system clock in Hz; 0 when not set.
    [[nodiscard]] virtual TExtended CrystalFrequency() const = 0;
    [[nodiscard]] virtual TExtended LowPowerClock() const = 0;
    [[nodiscard]] virtual TExtended SystemClock() const = 0;
    // The solvers' hints during a timing build. The CPU model answers its project's status
    // record; this default keeps them with the model object, for models without a project.
    [[nodiscard]] virtual TTimingFeedback& TimingFeedback();

private:
    TTimingFeedback m_timingFeedback;
};

class TNullDeviceModel final : public IDeviceModel {
public:
    [[nodiscard]] std::string DeviceName(std::uint16_t, std::uint16_t) const override { return {}; }
    [[nodiscard]] TExtended CrystalFrequency() const override { return 0; }
    [[nodiscard]] TExtended LowPowerClock() const override { return 0; }
    [[nodiscard]] TExtended SystemClock() const override { return 0; }
};

} // namespace ds
