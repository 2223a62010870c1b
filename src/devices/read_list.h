#pragma once
// The typed reader of the CPU database: one value per line of NAME.dat (and of the variant list
// of NAME.ini), every kind of value the format knows, the optional blocks, and the table of the
// section names read so far through which device links are resolved. Every bad line raises the
// line reader's "Cannot load CPU model (N)" error naming the line.

#include "devices/dev_hierarchy.h"
#include "devices/device_feature_set.h"
#include "devices/device_register.h"
#include "devices/read_list_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCCFDevice;
class TCpuModelData;
class TPortLikeDevice;

// The stated maxima of the format; a larger count fails the load instead of overrunning.
inline constexpr std::size_t MaxValueRanges = 500;
inline constexpr std::size_t MaxDatabaseSections = 25;
// The system prescaler's values become one clock source each, for the user to choose from.
inline constexpr std::uint64_t MaxSystemPrescalerValues = 65536;
// The PLL register search tries a few candidates per divider value.
inline constexpr std::uint16_t MaxPllFieldBits = 20;

// "-1" is all bits set; otherwise up to 16 significant hexadecimal digits (after leading zeros)
// followed by "H" or "h". nullopt for anything else.
[[nodiscard]] std::optional<std::uint64_t> ParseHex64(std::string_view text);
// "R", "W", "RW" or "WR" in either case: bits 92 and 93; nullopt for anything else.
[[nodiscard]] std::optional<TDeviceFeatureSet> ParseAccess(std::string_view text);
// A features line of the database: keywords separated by blanks, letters a to z upper-cased,
// "NONE" ends the line. Stricter than ParseFeatureKeywords: a word longer than 500 characters
// or a blank after the last word (which begins an empty word) makes the line invalid.
[[nodiscard]] std::optional<TDeviceFeatureSet> ParseDatabaseFeatures(std::string_view text);

struct TPrefixedAddress {
    std::string Prefix;
    std::int64_t Address = 0;
};

struct TResetValue {
    // 0 for a number; 1, 2 and 3 for "-1", "-3" and "-2".
    std::uint8_t Kind = 0;
    std::int64_t Value = 0;
};

// The section names read so far and their group numbers, in ascending byte order of name, at
// most 25. An equal name goes in front of the one already there.
class TTable {
public:
    // False (nothing stored) when the table already holds 25 names.
    [[nodiscard]] bool Add(std::string_view name, std::uint16_t group);
    // The group of the name (exact case), or -1.
    [[nodiscard]] int IndexOf(std::string_view name) const;
    [[nodiscard]] std::size_t Count() const noexcept { return m_count; }
    [[nodiscard]] const std::string& NameAt(std::size_t i) const { return m_entries.at(i).Name; }

private:
    struct TEntry {
        std::string Name;
        std::uint16_t Group = 0;
    };
    std::array<TEntry, MaxDatabaseSections> m_entries{};
    std::size_t m_count = 0;
};

class TReadList : public TReadListText {
public:
    using TReadListText::TReadListText;
    ~TReadList() override;

    // The next non-empty line as a section header; the name between the brackets. " - header
    // corrupted" (naming the line after it) for a line not enclosed in brackets.
    [[nodiscard]] std::string ReadHeader();
    [[nodiscard]] std::int32_t ReadInt32();
    [[nodiscard]] std::int64_t ReadHex64();
    [[nodiscard]] std::int64_t ReadInt64();
    [[nodiscard]] std::uint32_t ReadCardinal();
    [[nodiscard]] std::int64_t ReadRoundedReal();
    [[nodiscard]] float ReadSingle();
    [[nodiscard]] double ReadDouble();
    // The line; "-" alone is the empty text.
    [[nodiscard]] std::string ReadText();
    [[nodiscard]] TDeviceFeatureSet ReadAccess();
    [[nodiscard]] TDeviceFeatureSet ReadFeatures();
    [[nodiscard]] TPrefixedAddress ReadPrefixedHex();
    [[nodiscard]] TResetValue ReadResetValue();
    // Address line, name line, optional validity mask.
    [[nodiscard]] TDeviceRegister ReadRegister();
    // Name line, address line, optional validity mask.
    [[nodiscard]] TDeviceRegister ReadNamedRegister();

    // The line "..@" + name at the cursor (after comment lines) is consumed; absent at the end.
    [[nodiscard]] bool IsOptionalBlock(std::string_view name);
    [[nodiscard]] bool HasSpecialRegisters() { return IsOptionalBlock("specialRegisters"); }
    [[nodiscard]] bool HasExternalClockInput() { return IsOptionalBlock("externalClockInput"); }
    [[nodiscard]] bool HasValidityMask() { return IsOptionalBlock("VM"); }
    [[nodiscard]] bool HasBitInformation() { return IsOptionalBlock("bitInformation"); }
    [[nodiscard]] bool HasCooperativeDevices() { return IsOptionalBlock("cooperativeDevices"); }

    // The special-registers block; empty when absent. More than 500 entries fail at the count.
    [[nodiscard]] std::vector<TSpecialRegister> ReadSpecialRegisters();
    // A count and that many low/high pairs; a count above maxCount fails at the count line,
    // whose index goes to countLine when given.
    [[nodiscard]] std::vector<TPrescalerRange> ReadRangeList(std::size_t maxCount = MaxValueRanges,
                                                             std::int32_t* countLine = nullptr);
    // A count line whose value must not pass the maximum; fails at that line otherwise.
    [[nodiscard]] std::uint16_t ReadCount(std::size_t maxCount);

    // Raises the empty-suffix error naming the given line.
    [[noreturn]] void ErrorAt(std::int32_t line, std::string_view message = {}) const;
    // Raises "Cannot load CPU model - " + message naming the file and the line (the index as
    // LineIndex gives it): a value past one of the format's stated sizes.
    [[noreturn]] void SizeErrorAt(std::int32_t line, std::string_view message) const;

    // The device sections; each fills the group's device slots of the model. A link to a
    // section not read yet, a device out of range or not read yet, a count past its maximum or
    // an A/D channel outside its table raises the reader's error at that line.
    void ReadPinSection(TCpuModelData& model, std::uint16_t group);
    void ReadPortSection(TCpuModelData& model, std::uint16_t group, const TDeviceFeatureSet& base);
    void ReadHierarchyPortSection(TCpuModelData& model, const TTable& table, std::uint16_t group,
                                  const TDeviceFeatureSet& base);
    void ReadCCFSection(TCpuModelData& model, const TTable& table, std::uint16_t group,
                        const TDeviceFeatureSet& base);
    void ReadCounterSection(TCpuModelData& model, const TTable& table, std::uint16_t group,
                            const TDeviceFeatureSet& base);
    void ReadSerialSection(TCpuModelData& model, const TTable& table, std::uint16_t group);
    void ReadPrescalerSection(TCpuModelData& model, const TTable& table, std::uint16_t group);
    void ReadInterruptSection(TCpuModelData& model, const TTable& table, std::uint16_t group);
    void ReadPatternGeneratorSection(TCpuModelData& model, const TTable& table,
                                     std::uint16_t group);
    void ReadControlRegisterSection(TCpuModelData& model, std::uint16_t group);
    void ReadBunchRegisterSection(TCpuModelData& model, std::uint16_t group);
    void ReadADCompleteSection(TCpuModelData& model, const TTable& table, std::uint16_t group);
    void ReadADModeSection(TCpuModelData& model, std::uint16_t group,
                           const TDeviceFeatureSet& base);
    void ReadADResultSection(TCpuModelData& model, std::uint16_t group,
                             const TDeviceFeatureSet& base);
    void ReadAnalogCompareSection(TCpuModelData& model, std::uint16_t group);
    void ReadUniversalSection(TCpuModelData& model, const TTable& table, std::uint16_t group,
                              bool timed);
    // The dependency records of a "BLOCK" section (count records; the group has no devices).
    void ReadBlockSection(TCpuModelData& model, const TTable& table, std::uint16_t group,
                          std::uint16_t count);

private:
    // Reads the line through parse; on failure raises the error naming that line.
    template <typename T, typename Parse> T ReadParsed(Parse parse);
    // A device link: section-name line and device-number line.
    TDevHierarchy* ReadLink(TCpuModelData& model, const TTable& table, std::uint16_t group);
    // A pin-number line.
    TDevHierarchy* ReadPin(TCpuModelData& model);
    std::vector<TDevHierarchy*> ReadLinks(TCpuModelData& model, const TTable& table,
                                          std::uint16_t group);
    std::vector<TDevHierarchy*> ReadPins(TCpuModelData& model);
    void ReadSpecialsInto(TDevHierarchy& device);
    void ReadCooperativeBlock(TCpuModelData& model, const TTable& table, std::uint16_t group,
                              TDevHierarchy& device);
    std::vector<TDeviceRegister> ReadNamedRegisters();
    void ReadOverrunLimits(TCCFDevice& ccf);
    // Up to 8 port registers; with firstDecidesKind the first one takes the base (unless it
    // is a direction register) and records the group's kind, else every one takes the base.
    void ReadPortRegisters(TCpuModelData& model, std::uint16_t group, const TDeviceFeatureSet& base,
                           TPortLikeDevice& port, bool firstDecidesKind);
};

// After a "PRIORITY" section: every device of the group without "BIGENDIAN" gets bit 77.
void MarkPriorityDevices(TCpuModelData& model, std::uint16_t group);

} // namespace ds
