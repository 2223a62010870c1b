#pragma once
// The node of the CPU model's device graph, from which every device class derives: the device's
// place in its model, its fathers, cooperatives and special registers, the owning bean with the
// usage count carried up to the fathers, the search for the bean that owns a device's source,
// and the comparison with the same device of another model. The CPU model owns the devices.
//
// The virtual operations keep one name each. The CPU model's interface knows some of them under
// other names: ResetTimingResults is ResetTiming, IsTimingSatisfied is IsTimingComplete,
// BuildTimingRequirements is GetTimingRequirements, WithdrawSolution is ResetSolver,
// CollectTimingErrors is CollectTiming, GetPossibleValues is EvaluateTiming, MarkFixedChain is
// SetTimingMode, CollectPinNumbers is GetPinNumbers, GetMatchingFeatures is GetFeaturesOf,
// GetFeatureAddress is GetFeatureValue, GetFeatureName is GetFeatureText and
// GetSpecialSettings is GetSpecialRegisterList.

#include "devices/device_feature_set.h"
#include "devices/device_register.h"
#include "foundation/extended.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class IDeviceModel;
class IDeviceNames;
class IDeviceOwner;
class TTimingRequirements;
class TValueIntervalSet;

// A list of devices as lines: group, then index, in decimal, per device.
using TDeviceLines = std::vector<std::string>;

// Translates a (group, index) of this model into the other model; false when the other model has
// no such device.
using TMapPair = std::function<bool(std::uint16_t group, std::uint16_t index,
                                    std::uint16_t& mappedGroup, std::uint16_t& mappedIndex)>;

struct TSpecialRegister {
    std::string Name;
    std::int64_t Address = 0;
    std::string Role;
    // 0 when the database gives none.
    std::int64_t ValidityMask = 0;
};

inline constexpr std::size_t MaxSpecialRegisters = 500;
inline constexpr std::uint16_t MaxDeviceGroup = 2048;
inline constexpr std::uint16_t MaxDeviceIndex = 4096;

// The abstract root of every device: the feature tests and the member list.
class TCPUDev {
public:
    TCPUDev() = default;
    virtual ~TCPUDev();
    TCPUDev(const TCPUDev&) = delete;
    TCPUDev& operator=(const TCPUDev&) = delete;

    // Every bit of the query is among the device's features (the empty query always is).
    [[nodiscard]] virtual bool HasFeatures(const TDeviceFeatureSet& query) const = 0;
    // No bit of the query is among the device's features.
    [[nodiscard]] virtual bool LacksFeatures(const TDeviceFeatureSet& query) const = 0;
    // All required bits present and no forbidden bit present.
    [[nodiscard]] virtual bool MatchFeatures(const TDeviceFeatureSet& required,
                                             const TDeviceFeatureSet& forbidden) const = 0;
    // The member devices having the features, as lines.
    [[nodiscard]] virtual TDeviceLines GetMembers(const TDeviceFeatureSet& query) const = 0;
};

class TDevHierarchy : public TCPUDev {
public:
    // A timing solver asks it whether a candidate value is acceptable; unset accepts every value.
    using TValueFilter = std::function<bool(const TDevHierarchy& device, TExtended value)>;

    TDevHierarchy();
    ~TDevHierarchy() override;

    // Stores a new owner, or clears it with nullptr. A second bean claiming an owned device
    // leaves the first owner and reports "Attempt to use device owned by ..." as an error of the
    // CPU bean cpu (when given).
    void SetOwner(IDeviceOwner* owner, IDeviceOwner* cpu);
    // The bean owning the source of this device, nearest first (direction 0 at the top call, -1
    // towards fathers, 1 towards members). group and index receive the place of the last device
    // entered; pathLength the distance of the owner found. nullptr when none.
    virtual IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                                     std::uint16_t& index);
    [[nodiscard]] IDeviceOwner* GetOwner() const noexcept { return m_owner; }
    // Counts a use here and once through every father; throws std::runtime_error when the count
    // would pass 65535.
    virtual void Use(std::int16_t direction);
    // Undoes a use; a free device releases nothing.
    virtual void Release(std::int16_t direction);
    [[nodiscard]] bool IsFree() const noexcept { return m_usageCount == 0; }
    [[nodiscard]] std::uint16_t GetUsageCount() const noexcept { return m_usageCount; }

    // nullptr is ignored.
    void AddFather(TDevHierarchy* father);
    [[nodiscard]] TDevHierarchy* FindFather(const TDeviceFeatureSet& query) const;
    // Every ancestor having the features, depth first, as often as it is reached. A father that
    // leads back to a device on the current path is passed over, so cyclic data ends.
    [[nodiscard]] TDeviceLines FindFathers(const TDeviceFeatureSet& query);
    // Returns the cooperative's 0-based position.
    int AddCooperative(TDevHierarchy* cooperative);
    [[nodiscard]] TDevHierarchy* FindCooperative(const TDeviceFeatureSet& required,
                                                 const TDeviceFeatureSet& forbidden) const;
    // The names of the matching cooperatives, in order. Throws std::runtime_error for a
    // cooperative whose place lies outside the name table.
    [[nodiscard]] std::vector<std::string> FindCooperatives(const IDeviceNames& names,
                                                            const TDeviceFeatureSet& required,
                                                            const TDeviceFeatureSet& forbidden);

    // Appends the package pin numbers of the device (a pin its own, a port those of its pins).
    // The stored form of the list ends with 0; PinNumbersOf adds it.
    virtual void GetPinNumbers(std::vector<std::uint16_t>& numbers) const = 0;
    [[nodiscard]] virtual TDeviceFeatureSet GetFeatures() const = 0;
    // The features of the device part (register) that has the queried features, empty when none.
    [[nodiscard]] virtual TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const = 0;
    // The address of that part, -1 when none.
    [[nodiscard]] virtual std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const = 0;
    // Its validity mask, -1 when none.
    [[nodiscard]] virtual std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const = 0;
    // Its name, empty when none.
    [[nodiscard]] virtual std::string GetFeatureText(const TDeviceFeatureSet& query) const = 0;
    // Lines "name=value"; nullopt when the device has none.
    [[nodiscard]] virtual std::optional<std::vector<std::string>> GetSettings() const;
    // One line per special register, its name, "=" and its validity mask in decimal; nullopt
    // (not an empty list) when there are none.
    [[nodiscard]] std::optional<std::vector<std::string>> GetSpecialRegisterList() const;

    // The timing solution. The base answers neutrally; the timing device classes override.
    virtual void SetTimingOption(std::uint8_t flags, TDevHierarchy* device);
    virtual void ResetTiming();
    [[nodiscard]] virtual bool IsTimingComplete() const;
    // What the device needs of the step of its feeder (ranges: the feeder's prescaler ranges for
    // this device, nullptr when none); nullptr when it needs nothing or cannot be fed.
    [[nodiscard]] virtual std::unique_ptr<TTimingRequirements>
    GetTimingRequirements(const std::vector<TPrescalerRange>* ranges);
    virtual bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                             TExtended prescaler) = 0;
    virtual void ResetSolver() = 0;
    virtual void ClearSolution();
    // Appends "name=reason" lines for unsolved timing.
    virtual void CollectTiming(const IDeviceNames& names, std::vector<std::string>& lines);
    // The values the device at (group, index) can reach; nullptr when none.
    [[nodiscard]] virtual std::unique_ptr<TValueIntervalSet>
    EvaluateTiming(TDevHierarchy* caller, std::uint16_t group, std::uint16_t index,
                   double frequency, TExtended ratio, std::int64_t minCount, std::int64_t maxCount);
    // The differences to the same device of another model, one line each.
    [[nodiscard]] virtual std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                               const TMapPair& mapPair) const;
    virtual void SetTimingMode(std::uint8_t mode);

    // Place in the model: group 1 to 2048, index 1 to 4096; throws std::runtime_error outside.
    void SetPosition(std::uint16_t group, std::uint16_t index);
    [[nodiscard]] std::uint16_t Group() const noexcept { return m_group; }
    [[nodiscard]] std::uint16_t Index() const noexcept { return m_index; }
    [[nodiscard]] const std::vector<TDevHierarchy*>& Fathers() const noexcept { return m_fathers; }
    [[nodiscard]] const std::vector<TDevHierarchy*>& Cooperatives() const noexcept {
        return m_cooperatives;
    }
    // Throws std::runtime_error beyond 500 special registers.
    void AddSpecialRegister(TSpecialRegister reg);
    [[nodiscard]] const std::vector<TSpecialRegister>& SpecialRegisters() const noexcept {
        return m_specialRegisters;
    }
    [[nodiscard]] TDevHierarchy* SystemPredecessor() const noexcept { return m_systemPredecessor; }
    void SetSystemPredecessor(TDevHierarchy* device) noexcept { m_systemPredecessor = device; }
    [[nodiscard]] IDeviceModel* Model() const noexcept { return m_model; }
    void SetModel(IDeviceModel* model) noexcept { m_model = model; }
    [[nodiscard]] bool IsSolved() const noexcept { return m_solved; }
    void SetSolved(bool solved) noexcept { m_solved = solved; }
    [[nodiscard]] bool IsBusy() const noexcept { return m_busy; }
    // The devices the walk in progress on this thread has entered. A solver that tries candidate
    // values takes the mark when it starts and rewinds to it before each candidate, so that what
    // one candidate's descent enters counts as one walk; the solver's own budget bounds the
    // candidates.
    [[nodiscard]] static std::uint32_t WalkStepMark() noexcept;
    static void RewindWalkSteps(std::uint32_t mark) noexcept;
    [[nodiscard]] const TValueFilter& ValueFilter() const noexcept { return m_valueFilter; }
    void SetValueFilter(TValueFilter filter) { m_valueFilter = std::move(filter); }

protected:
    // Marks the device as entered by a walk for the scope's life. The fathers come from the
    // database, so one walk (a top call with everything it reaches) is limited in depth and in
    // steps: a chain too deep or fathers shared so often that the paths multiply throw
    // std::runtime_error naming the device instead of exhausting the stack or never ending.
    class TBusyScope {
    public:
        explicit TBusyScope(TDevHierarchy& device);
        ~TBusyScope();
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;

    private:
        TDevHierarchy& m_device;
    };

    // The same limits for a query that follows links without marking devices (the pin list of a
    // counter through its clock sources), so links that lead back end with the error.
    class TQueryScope {
    public:
        explicit TQueryScope(const TDevHierarchy& device);
        ~TQueryScope();
        TQueryScope(const TQueryScope&) = delete;
        TQueryScope& operator=(const TQueryScope&) = delete;
    };

    // Adds one use; throws std::runtime_error past 65535.
    void CountUse();
    // Takes one use away; false when the device was free.
    bool CountRelease() noexcept;
    // Use (-1) or Release (-1) on every father that is not on the walk.
    void UseFathers();
    void ReleaseFathers();
    // The first of the devices (nullptr entries skipped) whose FindSource finds a bean; the path
    // length it reports is raised by 1.
    static IDeviceOwner* FindSourceFirstHit(const std::vector<TDevHierarchy*>& devices,
                                            std::int16_t direction, std::uint16_t& group,
                                            int& pathLength, std::uint16_t& index);
    // The owner search of devices whose own owner is checked before their links: writes the
    // place, answers nullptr when on the walk and the owner (path length 0) when there is one.
    // Sets found when the answer is final.
    IDeviceOwner* FindSourceStart(std::uint16_t& group, int& pathLength, std::uint16_t& index,
                                  bool& found);
    // The search of devices with members (pins, parts or channels): the device's own owner,
    // then, when direction is 0 or more, the members (direction 1), then the fathers (-1); the
    // first bean found wins.
    IDeviceOwner* FindSourceMembersFirst(std::int16_t direction,
                                         const std::vector<TDevHierarchy*>& members,
                                         std::uint16_t& group, int& pathLength,
                                         std::uint16_t& index);
    // Use and release of devices with members: the members get direction 1 when direction is 0
    // or more (nullptr entries skipped), the fathers -1. ReleaseWith answers whether the count
    // was lowered.
    void UseWith(std::int16_t direction, const std::vector<TDevHierarchy*>& members);
    bool ReleaseWith(std::int16_t direction, const std::vector<TDevHierarchy*>& members);

private:
    void AppendFathers(const TDeviceFeatureSet& query, TDeviceLines& lines);

    std::vector<TDevHierarchy*> m_fathers;
    std::vector<TDevHierarchy*> m_cooperatives;
    std::uint16_t m_usageCount = 0;
    IDeviceOwner* m_owner = nullptr;
    bool m_busy = false;
    bool m_solved = false;
    std::uint16_t m_group = 1;
    std::uint16_t m_index = 1;
    std::vector<TSpecialRegister> m_specialRegisters;
    TDevHierarchy* m_systemPredecessor = nullptr;
    TValueFilter m_valueFilter;
    IDeviceModel* m_model = nullptr;
};

// The list ending with the terminating 0 of the stored form.
[[nodiscard]] std::vector<std::uint16_t> PinNumbersOf(const TDevHierarchy& device);

// A list of group and index lines holds the pair.
[[nodiscard]] bool PairListContains(const TDeviceLines& lines, std::uint16_t group,
                                    std::uint16_t index);
// Appends the device's group and index lines.
void AppendPair(TDeviceLines& lines, const TDevHierarchy& device);
// "YES" for a set reference, "NO" for none.
[[nodiscard]] std::string_view PresenceText(const void* reference) noexcept;

// Comparison helpers of the device classes. A "differs" line is the text, this side's value,
// " (", the other side's value and ")".
[[nodiscard]] std::string DiffersText(std::string_view text, std::string_view mine,
                                      std::string_view others);
void AppendIfDiffers(std::vector<std::string>& lines, std::string_view text, std::int64_t mine,
                     std::int64_t others);
void AppendIfDiffers(std::vector<std::string>& lines, std::string_view text, std::string_view mine,
                     std::string_view others);
// For each of my links (nullptr skipped): prefix + "[g,i] does not exist on other side" when
// mapPair fails, prefix + "[g,i] is not connected on other side" when none of the other side's
// links is at the mapped place.
void AppendLinkLines(std::vector<std::string>& lines, std::string_view prefix,
                     const std::vector<TDevHierarchy*>& mine,
                     const std::vector<TDevHierarchy*>& others, const TMapPair& mapPair);
// Each of my ranges without an equal range among the other's: "Prescaler added/changed: " +
// Low + " - " + High.
void AppendRangeLines(std::vector<std::string>& lines, const std::vector<TPrescalerRange>& mine,
                      const std::vector<TPrescalerRange>& others);
// The external clock lines of counters and serial channels: the count line when the counts
// differ, else per source its link lines, the count of its ranges or its range lines.
void AppendClockLines(std::vector<std::string>& lines,
                      const std::vector<TExternalClockSource>& mine,
                      const std::vector<TExternalClockSource>& others, const TMapPair& mapPair);
// The line that says the other device is of another class; the caller then stops comparing.
inline constexpr std::string_view DeviceClassDiffers = "Device class differs";

} // namespace ds
