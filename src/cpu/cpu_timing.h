#pragma once
// The CPU bean's timing services that depend on its own state: conversions between timing
// values and clock ticks, periods that are multiples of a shared real-time interrupt, the store
// of A/D conversion requests several beans place on one converter, and the adjusted prescaler
// values per speed mode. TCpu owns one TCpuTimingState; the functions here are pure.

#include "devices/timing_request.h"
#include "foundation/extended.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class TCpu;
class TInspItem;

// Kinds of timing source the conversions know.
namespace TimingSource {
inline constexpr std::uint8_t Microseconds = 0;
inline constexpr std::uint8_t Megahertz = 1;
inline constexpr std::uint8_t CrystalPeriods = 2;
inline constexpr std::uint8_t Hertz = 3;
inline constexpr std::uint8_t HertzAlias = 4;
} // namespace TimingSource

inline constexpr std::string_view UndefinedText = "undef";

// Crystal periods per clock tick (crystal / clock, both in MHz); 1 while either is 0.
[[nodiscard]] TExtended XtalToClockRatio(double clockMhz, double xtalMhz);
// Ticks of the clock for the value of the kind; 0 for a value below 1e-9 of any kind. Throws
// "Unknown timing source" for another kind.
[[nodiscard]] TExtended TimingValueToTicks(std::uint8_t kind, TExtended value, double clockMhz,
                                           double xtalMhz);
// The value of the kind for the ticks, rounded to double precision; 0 for a clock of 0 (time)
// or 0 ticks (frequencies). Throws "Unknown timing source" for another kind.
[[nodiscard]] double TimingTicksToValue(std::uint8_t kind, TExtended ticks, double clockMhz,
                                        double xtalMhz);

// How one requirement fits a shared real-time interrupt of the period.
enum class TRtiFit { Fits, TooBig, NotMultiple };
// Rounds the wanted value to a multiple m of the period (1 to 256) and records the solution in
// the place: Satisfied, Divider m and Achieved m x period when it fits.
[[nodiscard]] TRtiFit FitRtiMultiple(TExtended period, TTimingRequirementPlace& place);

inline constexpr int MaxADRequesters = 16;

// The A/D conversion requests of the beans sharing one converter, handed to the model as one
// request of mode 10. Items are not owned: they withdraw themselves before they go.
class TTimingAD final {
public:
    TTimingAD() { Request.MinCount = -1; }

    // The requester place (1 to n) of the item; 0 when it is none.
    [[nodiscard]] int RequesterIndex(const TInspItem* item) const;
    // Sets the item's conversion time, adding it as the next requester; false (nothing changed)
    // when 16 requesters are there already.
    [[nodiscard]] bool SetRequest(TInspItem* item, TExtended wanted, TExtended low, TExtended high);
    // Removes the item's request; the items whose place moved are answered.
    std::vector<TInspItem*> Withdraw(const TInspItem* item);
    [[nodiscard]] TInspItem* Requester(int index) const {
        return m_requesters[static_cast<std::size_t>(index - 1)];
    }

    bool AllocatedByCpu = false;
    // Duplicates possible.
    std::vector<TInspItem*> RegisteredItems;
    TTimingRequest Request;

private:
    std::array<TInspItem*, MaxADRequesters> m_requesters{};
};

// The value (-1: none) and text ("undef": unknown) of one prescaler per speed mode.
struct TCpuAdjustedPrescaler {
    std::array<std::int64_t, 3> Values{};
    std::array<std::string, 3> Texts{std::string(UndefinedText), std::string(UndefinedText),
                                     std::string(UndefinedText)};
};

// Prescaler name to its values per speed mode, in model order.
using TAdjustedPrescalers = std::vector<std::pair<std::string, TCpuAdjustedPrescaler>>;

// The timing state TCpu keeps.
struct TCpuTimingState {
    TCpuTimingState();
    ~TCpuTimingState();
    TCpuTimingState(const TCpuTimingState&) = delete;
    TCpuTimingState& operator=(const TCpuTimingState&) = delete;

    // Built at the first speed-mode switch; prescaler name to its values, in model order.
    std::optional<TAdjustedPrescalers> AdjustedPrescalers;
    // Converter name to its requests, in order of creation.
    std::vector<std::pair<std::string, std::unique_ptr<TTimingAD>>> ADRequests;
    // The item under which the CPU bean hands the collected A/D requests to the model.
    std::unique_ptr<TInspItem> Requester;
};

// What the speed-mode switch and the adjusted values ask of a prescaler item.
class IPrescalerItem {
public:
    virtual ~IPrescalerItem();
    [[nodiscard]] virtual bool HasExtraSelection() const = 0;
    // The switch leaves an item with an extra selection alone while this is set.
    [[nodiscard]] virtual bool HoldsSelection() const = 0;
    [[nodiscard]] virtual std::string SelectionText() const = 0;
    // The selecting prescaler the extra selection works on.
    [[nodiscard]] virtual std::string ExtraSelectPrescaler() const = 0;
    // Throws std::runtime_error when the value is not a prescaler value.
    [[nodiscard]] virtual std::int64_t GetPrescalerValue() const = 0;
    virtual void SetAdjustedValue(int speedMode, std::string_view text) = 0;
};

// A timing item as the CPU bean asks it about its A/D conversion request: the text its
// peripheral item selects when that is the prescaler of an A/D converter; empty when the
// peripheral item is none, is another kind or selects nothing.
class IADConversionTimingItem {
public:
    virtual ~IADConversionTimingItem();
    [[nodiscard]] virtual std::string ADPrescalerSelection() const = 0;
};

// The number of the selected A/D prescaler: the text as a decimal number, 0 when it is none.
// Throws "Range check error" for a number outside 0 to 255.
[[nodiscard]] int ADPrescalerNumber(std::string_view selection);

// The shared-resource item's timing: the total ticks of its period in the speed mode (-1 when
// not solved); nullopt when the item has no timing item.
class IRtiPeriodSource {
public:
    virtual ~IRtiPeriodSource();
    [[nodiscard]] virtual std::optional<TExtended> TotalTicks(int speedMode) const = 0;
};

} // namespace ds
