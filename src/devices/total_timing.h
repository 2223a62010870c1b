#pragma once
// A bean's timing requirement as the project stores it: the run-time setting (one value, a value
// from a list, a value from an interval), the initial value, the allowed deviation, the interval
// limits, the list of values and their unit. Values are texts of a number and a unit; in memory
// the microsecond unit is "µs", in files "us". Each timing item owns one.

#include "devices/timing_value.h"
#include "foundation/sectioned_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TAbstractStorage;

// The file form of the microsecond unit: the first "us" (or "µs") of a text changes only when it
// starts the text or follows a blank, a tab or a digit; later occurrences are never looked at.
[[nodiscard]] std::string MicroUnitFromFileForm(std::string_view text);
[[nodiscard]] std::string MicroUnitToFileForm(std::string_view text);

class TTotalTiming {
public:
    // The stored codes of the run-time setting, which projects, the timing item's text, its
    // requests and symbols and the dialog all read alike; the dialog shows them in the order
    // "fixed value", "from list of values", "from time interval", not in the codes' order.
    static constexpr std::uint8_t FixedValue = 0;
    static constexpr std::uint8_t FromInterval = 1;
    static constexpr std::uint8_t FromList = 2;

    std::uint8_t RuntimeSetting = FixedValue;
    std::string InitValue;
    // The allowed deviation; a percentage of the requested value (of the low limit for an
    // interval) when PrecInProc, else an absolute value.
    std::string Precision = "5";
    std::string LowLimit;
    std::string HighLimit;
    bool PrecInProc = true;
    TLines List;
    // The owning item's timing type and timing info, set by the owner and never stored here.
    std::uint8_t TimingType = 0;
    std::uint8_t TimingInfo = 0;
    // Recomputed from UnitText whenever the object is read.
    TUnitType UnitType = TUnitType::unitTICKS;
    std::string UnitText;

    // Copies everything but UnitText and UnitType, which the target keeps.
    void Assign(const TTotalTiming& source);

    // A stored setting the object could not keep: the message and the line of its key.
    struct TBadSetting {
        std::string message;
        int line = 0;
    };

    // Each key is searched forward from the cursor. Absent keys keep the current values, but an
    // absent "RuntimeSetting" resets it to a fixed value, and so does one other than 0, 1 or 2,
    // which a byte could not keep or the next save would write back changed. The keys after it
    // are read all the same; the answer then says "Invalid RuntimeSetting value N" and where.
    [[nodiscard]] std::optional<TBadSetting> LoadFromFields(const TLines& lines, int& cursor);
    [[nodiscard]] std::optional<TBadSetting> LoadFromStorage(TAbstractStorage& storage);
    void SaveToFields(TLines& lines) const;
    void SaveToStorage(TAbstractStorage& storage) const;

private:
    // Keeps a stored setting, or makes it fixed and answers why when it is out of range.
    [[nodiscard]] std::optional<TBadSetting> SetRuntimeSetting(std::int64_t value, int line);
    void FinishLoading();
};

} // namespace ds
