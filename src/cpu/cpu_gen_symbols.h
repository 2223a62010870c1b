#pragma once
// What the CPU bean's generation symbols are made of: the prescaler values chosen per speed mode,
// the unused-pin settings, the A/D requesters a timing problem is reported to, and the value
// forms driver templates read (kHz texts, system ticks, the speed-mode suffix of messages).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TInspItem;

// The entry of the adjusted-prescaler table (cpu_timing.h) that carries the instruction clock per
// mode in its texts.
inline constexpr std::string_view InstructionClockEntry = "InstructionClock";

// How unused pins are initialised. Direction 0 input, 1 output, 2 none; pull option 5 is none;
// open-drain option 3 is undefined; output value 0, 1 or 255 (none).
struct TUnusedPinSettings {
    std::uint8_t Direction = 2;
    std::uint8_t Pull = 5;
    std::uint8_t OpenDrain = 3;
    std::uint8_t OutputValue = 255;
};

// One requester of an A/D converter's timing and whether its request was met.
struct TADRequester {
    TInspItem* Item = nullptr;
    bool Met = false;
};
// The requesters of one converter, in request order.
struct TADRequesters {
    std::string Converter;
    std::vector<TADRequester> Requesters;
};

// The symbol prefixes of the speed modes and their long names.
inline constexpr std::array<std::string_view, 3> SpeedModePrefixes = {"High", "Low", "Slow"};
inline constexpr std::array<std::string_view, 3> SpeedModeLongNames = {"HighSpeed", "LowSpeed",
                                                                       "SlowSpeed"};

// MHz as kHz rounded to an integer, halves to even ("4915" for 4.9152 MHz).
[[nodiscard]] std::string RoundedKhzText(double mhz);
// MHz as kHz with up to 6 decimals, trailing zeros cut ("4915.2").
[[nodiscard]] std::string RealKhzText(double mhz);
// One item of "CPUsystem_ticks": the system clock (MHz) in ticks of the tick clock (Hz);
// "toobig" for a tick clock of 0.
[[nodiscard]] std::string SystemTicksText(double systemClockMhz, double tickClockHz);
// " in " + the mode's name + " speed mode" when more than one mode is in use or the current mode
// is not the high one; empty otherwise (and for no current mode).
[[nodiscard]] std::string SpeedModeSuffix(int currentMode, int enabledModes);
// A stored file name split for the external-module symbols: the folder with its trailing "\",
// the name, the extension without the dot.
struct TModuleFileParts {
    std::string Dir;
    std::string Name;
    std::string Ext;
};
[[nodiscard]] TModuleFileParts SplitModuleFileName(std::string_view fullName);

} // namespace ds
