/*
 * Loads, saves and copies a timing requirement, either as text lines read with a cursor or through
 * an abstract storage. Both ways use the same keys in the same order, and the microsecond unit
 * changes between its memory and its file spelling as values pass through. Loading ends with
 * FinishLoading, which derives UnitType from the unit text just read, and then SetRuntimeSetting,
 * which judges the setting read at the very start.
 */
#include "devices/total_timing.h"

#include "foundation/abstract_storage.h"

#include <string>

namespace ds {

namespace {

// These names are part of the stored format and are shared by both pairs of load and save methods;
// after a renaming, values already stored would not be found.
constexpr std::string_view KeyRuntimeSetting = "RuntimeSetting";
constexpr std::string_view KeyInitValue = "InitValue";
constexpr std::string_view KeyPrecision = "Precision";
constexpr std::string_view KeyPrecInProc = "PrecInProc";
constexpr std::string_view KeyLowLimit = "LowLimit";
constexpr std::string_view KeyHighLimit = "HighLimit";
constexpr std::string_view KeyList = "List";
constexpr std::string_view KeyUnitText = "UnitText";

bool MayPrecedeUnit(char c) {
    return c == ' ' || c == '\t' || (c >= '0' && c <= '9');
}

// Position 0 is accepted without a look at the character before it, since a unit text consists of
// the unit alone. "10 us" has its match at 3, after a blank, and becomes "10 µs"; "status 5 us"
// has its first match at 4, after a "t", and stays as it is.
std::string ReplaceFirstUnit(std::string_view text, std::string_view from, std::string_view to) {
    const std::size_t pos = text.find(from);
    if (pos == std::string_view::npos || (pos > 0 && !MayPrecedeUnit(text[pos - 1]))) {
        return std::string(text);
    }
    return std::string(text.substr(0, pos)) + std::string(to) +
           std::string(text.substr(pos + from.size()));
}

// Each line is converted on its own, so every value of the list can carry the unit.
TLines LinesFromFileForm(const TLines& lines) {
    TLines out;
    out.reserve(lines.size());
    for (const std::string& line : lines) {
        out.push_back(MicroUnitFromFileForm(line));
    }
    return out;
}

TLines LinesToFileForm(const TLines& lines) {
    TLines out;
    out.reserve(lines.size());
    for (const std::string& line : lines) {
        out.push_back(MicroUnitToFileForm(line));
    }
    return out;
}

} // namespace

std::string MicroUnitFromFileForm(std::string_view text) {
    return ReplaceFirstUnit(text, "us", MicroSeconds);
}

std::string MicroUnitToFileForm(std::string_view text) {
    return ReplaceFirstUnit(text, MicroSeconds, "us");
}

// Copies field by field, so a field added to the class is not copied until it is added here.
void TTotalTiming::Assign(const TTotalTiming& source) {
    RuntimeSetting = source.RuntimeSetting;
    InitValue = source.InitValue;
    Precision = source.Precision;
    PrecInProc = source.PrecInProc;
    LowLimit = source.LowLimit;
    HighLimit = source.HighLimit;
    TimingType = source.TimingType;
    TimingInfo = source.TimingInfo;
    List = source.List;
}

std::optional<TTotalTiming::TBadSetting> TTotalTiming::SetRuntimeSetting(std::int64_t value,
                                                                         int line) {
    // Compared in full width before the cast: 256 would shrink to 0 and pass for a fixed value.
    if (value != FixedValue && value != FromInterval && value != FromList) {
        RuntimeSetting = FixedValue;
        return TBadSetting{"Invalid RuntimeSetting value " + std::to_string(value), line};
    }
    RuntimeSetting = static_cast<std::uint8_t>(value);
    return std::nullopt;
}

void TTotalTiming::FinishLoading() {
    // An empty or unknown unit text gives ticks.
    UnitType = UnitTypeOfText(UnitText, TUnitType::unitTICKS);
}

// The setting is kept back until every key is read: a setting that cannot be kept must not lose
// the value, limits and list stored after it.
std::optional<TTotalTiming::TBadSetting> TTotalTiming::LoadFromFields(const TLines& lines,
                                                                      int& cursor) {
    const std::int64_t setting = ReadInt64Field(lines, cursor, KeyRuntimeSetting, FixedValue);
    // A value read leaves the cursor just past its line, whose number the cursor then is.
    const int settingLine = cursor;
    // An absent key hands back the current text, and the conversion leaves a "µs" in it alone.
    InitValue = MicroUnitFromFileForm(ReadStrField(lines, cursor, KeyInitValue, InitValue));
    Precision = ReadStrField(lines, cursor, KeyPrecision, Precision);
    PrecInProc = ReadBoolField(lines, cursor, KeyPrecInProc, PrecInProc);
    LowLimit = MicroUnitFromFileForm(ReadStrField(lines, cursor, KeyLowLimit, LowLimit));
    HighLimit = MicroUnitFromFileForm(ReadStrField(lines, cursor, KeyHighLimit, HighLimit));
    TLines list;
    ReadLinesField(lines, cursor, KeyList, list);
    List = LinesFromFileForm(list);
    UnitText = MicroUnitFromFileForm(ReadStrField(lines, cursor, KeyUnitText, UnitText));
    // Has to come after UnitText is read, and before the return, so that UnitType is right even
    // when the setting is refused.
    FinishLoading();
    return SetRuntimeSetting(setting, settingLine);
}

// Follows the same steps as LoadFromFields; a key added to one belongs in the other and in both
// save methods.
std::optional<TTotalTiming::TBadSetting> TTotalTiming::LoadFromStorage(TAbstractStorage& storage) {
    const std::int64_t setting = storage.ReadInt64(KeyRuntimeSetting, FixedValue);
    // The text form stands just past the value, so its position is the value's line.
    const int settingLine = storage.GetPosition();
    InitValue = MicroUnitFromFileForm(storage.ReadString(KeyInitValue, InitValue));
    Precision = storage.ReadString(KeyPrecision, Precision);
    PrecInProc = storage.ReadBool(KeyPrecInProc, PrecInProc);
    LowLimit = MicroUnitFromFileForm(storage.ReadString(KeyLowLimit, LowLimit));
    HighLimit = MicroUnitFromFileForm(storage.ReadString(KeyHighLimit, HighLimit));
    TLines list;
    storage.ReadLines(KeyList, list);
    List = LinesFromFileForm(list);
    UnitText = MicroUnitFromFileForm(storage.ReadString(KeyUnitText, UnitText));
    FinishLoading();
    return SetRuntimeSetting(setting, settingLine);
}

void TTotalTiming::SaveToFields(TLines& lines) const {
    // The keys are written in the order in which LoadFromFields asks for them. It searches forward
    // only, so a key written ahead of its turn would be passed over.
    WriteInt64Field(lines, KeyRuntimeSetting, RuntimeSetting);
    WriteStrField(lines, KeyInitValue, MicroUnitToFileForm(InitValue));
    WriteStrField(lines, KeyPrecision, Precision);
    WriteBoolField(lines, KeyPrecInProc, PrecInProc);
    WriteStrField(lines, KeyLowLimit, MicroUnitToFileForm(LowLimit));
    WriteStrField(lines, KeyHighLimit, MicroUnitToFileForm(HighLimit));
    WriteLinesField(lines, KeyList, LinesToFileForm(List));
    WriteStrField(lines, KeyUnitText, MicroUnitToFileForm(UnitText));
}

// UnitType is not written, as FinishLoading works it out again from UnitText.
void TTotalTiming::SaveToStorage(TAbstractStorage& storage) const {
    storage.WriteInt64(KeyRuntimeSetting, RuntimeSetting);
    storage.WriteString(KeyInitValue, MicroUnitToFileForm(InitValue));
    storage.WriteString(KeyPrecision, Precision);
    storage.WriteBool(KeyPrecInProc, PrecInProc);
    storage.WriteString(KeyLowLimit, MicroUnitToFileForm(LowLimit));
    storage.WriteString(KeyHighLimit, MicroUnitToFileForm(HighLimit));
    storage.WriteLines(KeyList, LinesToFileForm(List));
    storage.WriteString(KeyUnitText, MicroUnitToFileForm(UnitText));
}

} // namespace ds
