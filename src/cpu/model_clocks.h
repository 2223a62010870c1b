#pragma once
// The clock state of the data-driven CPU model: crystal and low-power clock, the PLL with its
// searches for a wanted frequency, the system prescaler's clock sources and per-mode defaults,
// and the prescaler settings the bean items make. It works on the model core the CPU bean's model
// owns; the speed-mode texts come from the bean through ISpeedClockTexts.

#include "project/i_cpu_bean.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IDeviceOwner;
class ISpeedClockTexts;
class TCpuModelCore;
class TDevHierarchy;
class TPrescalerDevice;

// The text of the low-power clock source among the system prescaler's sources.
inline constexpr std::string_view LowPowerClockText = "Power low clock frequency";
// Prefix of a main clock source; the system prescaler's value follows in decimal.
inline constexpr std::string_view MainClockText = "Main clock frequency / ";
// The prescaler value that clears a user's fixed setting.
inline constexpr std::uint32_t NoFixedPrescaler = 4294967295U;

// The clock a stage of the clock tree or a counter runs at, in Hz (rounded).
struct TDeviceFrequency {
    // What leaves the device: a prescaler's output, a counter's count clock.
    std::int64_t OutputHz = 0;
    // The frequency of the device's own oscillator ("D_X"); 0 for any other device.
    std::int64_t OscillatorHz = 0;
};

class TModelClocks final {
public:
    // The longest clock path the frequency query follows up to the system prescaler; the
    // database may link stages in a circle.
    static constexpr int MaxClockPathStages = 256;

    // The bound on the candidates one PLL search tries; value ranges from the database could
    // otherwise keep a table search busy for ever. The register search tries a few candidates
    // per divider, and the database refuses fields too wide for this bound.
    static constexpr std::uint64_t MaxPllCandidates = 10'000'000;

    explicit TModelClocks(TCpuModelCore& core) : m_core(core) {}

    // In MHz and kHz as stored; no range check (the bean's frequency items check).
    [[nodiscard]] double GetXtal() const;
    [[nodiscard]] double GetLowClock() const;
    void ClockMainSet(double mhz);
    void ClockLowSet(double khz);

    [[nodiscard]] bool IsPLLUsed() const;
    // MHz: the crystal through the PLL when it is used and has a divider, else the crystal.
    [[nodiscard]] double GetSystemClock() const;
    // (1, multiplier, divider) with a PLL, else all 0.
    [[nodiscard]] TPllSettings GetPLLSettings() const;
    // MHz: the system clock on the main path, else the low-power clock.
    [[nodiscard]] double GetClock() const;
    [[nodiscard]] double GetReferenceClockHz() const;
    [[nodiscard]] double GetTickClock() const;
    // The variant's four values with the last two given in swapped order.
    [[nodiscard]] std::array<std::int32_t, 4> GetVariantRanges() const;

    // "Main clock frequency / v" per system prescaler value, then the low-power source when
    // there is a low-power clock; without a system prescaler the one internal clock.
    [[nodiscard]] std::vector<std::string> GetClockSources();
    // The number of texts of the last GetClockSources; the database bounds the system
    // prescaler's values, so the count is never cut.
    [[nodiscard]] std::uint32_t ClockSourceCount() const noexcept { return m_clockSourceCount; }
    // Selects the index-th source (from 1); an index naming no source changes nothing.
    void ClockSystemPrescalerSet(int index);
    // Gives each speed mode a source: high the first value, low the middle one, slow the last
    // value or the low-power clock; texts that name no source are replaced.
    void ClockSystemPrescalerDefault(ISpeedClockTexts& modes);
    // The speed-mode switch's choice of clock: the sources are searched from the last for the
    // text; a match is selected and the tick clock in MHz answered. nullopt (nothing changed)
    // when the text names no source.
    [[nodiscard]] std::optional<double> SelectSpeedModeClock(std::string_view text);

    // Chooses PLL multiplier and divider for the frequency (MHz) within the tolerance; a negative
    // frequency switches the PLL off. False, with the setting unchanged, for no PLL, a frequency
    // not above a non-negative tolerance, or when no candidate exists. Throws std::runtime_error
    // when the database's value ranges would make the search try more than MaxPllCandidates.
    [[nodiscard]] bool ClockPLLSet(double frequency, double tolerance);
    // The candidates the last PLL search tried.
    [[nodiscard]] std::uint64_t PllCandidatesTried() const noexcept { return m_pllCandidates; }
    [[nodiscard]] double PLLDeviation(std::int64_t multiplier, std::int64_t divider,
                                      double wanted) const;

    // The bean items' prescaler choice. A name that is no prescaler, or the system prescaler,
    // is reported to the reporter (kind 5); a value outside the device's ranges answers false
    // silently. NoFixedPrescaler clears the fixed value.
    bool PrescalerSet(std::string_view name, IDeviceOwner* reporter, std::uint32_t value);
    bool PrescalerJoinSet(std::string_view selected, std::string_view select,
                          std::string_view join);
    bool PrescalerJoinClear(std::string_view select, std::string_view join);
    // The chosen value (or the join source's name) of a prescaler; "undef" when unknown.
    [[nodiscard]] std::string GetDeviceClockSourceName(std::string_view name) const;
    // The name of the device's system predecessor (empty for none or an unknown device), and
    // whether the source is shared: a prescaler always, a counter when its channels are more
    // than one device.
    struct TClockSource {
        std::string Name;
        bool Shared = false;
    };
    [[nodiscard]] TClockSource GetDeviceClockSource(std::string_view name) const;
    // The device's clock at the current settings, from the main (or low-power) clock down
    // through every stage's chosen value: a prescaler divides by its fixed or chosen value, a
    // multiplier multiplies, an oscillator, crystal or low-power stage gives its own clock, a
    // join passes its source's; a counter divides by its chosen prescaler. nullopt for any other
    // device, a value not chosen, a path that reaches no clock or is longer than
    // MaxClockPathStages.
    [[nodiscard]] std::optional<TDeviceFrequency> GetDeviceFrequency(std::string_view name) const;

private:
    [[nodiscard]] TPrescalerDevice* Prescaler(std::string_view name) const;
    // In Hz; stages counts the stages walked so far.
    [[nodiscard]] std::optional<double> OutputClock(const TDevHierarchy& device, int stages) const;
    [[nodiscard]] std::optional<double> InputClock(const TDevHierarchy& device, int stages) const;
    [[nodiscard]] bool TableSearch(double frequency, double tolerance, double x);
    [[nodiscard]] bool RegisterSearch(double frequency, double x);

    TCpuModelCore& m_core;
    std::uint32_t m_clockSourceCount = 0;
    std::uint64_t m_pllCandidates = 0;
};

// The PLL of the MPC5554 family: FMPLL mode 2 doubles, 3 bypasses; otherwise dividers 1 to 128
// in powers of two and even multipliers 4 to 18 are tried, restricted to the given divider and
// multiplier items when they are 1 or more, and to the VCO and output limits when neither is.
struct TMpc5554Pll {
    std::uint32_t Multiplier = 1;
    std::uint32_t Divider = 1;
    bool Found = false;
};
[[nodiscard]] TMpc5554Pll Mpc5554PllSearch(double xtal, double wanted, int fmpllModeIndex,
                                           std::int64_t dividerItem, std::int64_t multiplierItem);

} // namespace ds
