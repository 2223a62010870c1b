/*
 * Translates between the stored codes of edges, widths, pulls, open drain and priorities and the
 * texts shown for them, and fits a requested setting to the features a device has. The codes are
 * positions in the constant tables, so table order is part of the data format. For priorities, the
 * list functions produce the texts to choose from, and PriorityTextToValue turns a text back into
 * a number, placing named priorities with NearestPriorityLevel.
 */
#include "hwitems/hw_setting_texts.h"

#include "foundation/number_conv.h"
#include "items/i_hw_resource_item.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace ds {

namespace {

// The text of one edge kind and the device feature it requires; a negative feature requires none.
struct TEdgeKind {
    std::string_view text;
    int feature;
};

// Kind 0 has no feature of its own; ResolveEdgeType decides it.
constexpr std::array<TEdgeKind, 6> EdgeKinds = {{
    {"auto selected edge", -1},
    {"rising edge", FeatRISE},
    {"falling edge", FeatFALL},
    {"both edges", FeatBOTH},
    {"high level", FeatLEVELH},
    {"low level", FeatLEVELL},
}};

struct TPullMode {
    std::string_view symbol;
    std::string_view text;
};

// The position is the pull mode: 3 is "up or none". ResolvePullMode switches on the same numbers,
// so entries can't be reordered alone.
constexpr std::array<TPullMode, 6> PullModes = {{
    {"off", "no pull resistor"},
    {"up", "pull up"},
    {"down", "pull down"},
    {"up or none", "pull up or no pull"},
    {"down or none", "pull down or no pull"},
    {"auto", "autoselected pull"},
}};

constexpr int PullOff = 0;
constexpr int PullUp = 1;
constexpr int PullDown = 2;
constexpr int PullAuto = 5;
// Callers store "auto" as 255 too.
constexpr int PullAutoStored = 255;

// Indexed by open-drain mode; the last entry is the text for the code ResolveOpenDrainMode gives
// when a mode can't be had.
constexpr std::array<std::string_view, 4> OpenDrainSymbols = {"ODE_OFF", "ODE_ON", "ODE_PullUp",
                                                              "_undefined_"};
constexpr int OpenDrainUndefined = 3;

// The width texts of the codes 'h' to 'z'.
constexpr std::array<std::string_view, 19> WidthTexts = {"1",  "4",  "5",  "6",  "7",  "8",  "9",
                                                         "10", "11", "12", "13", "14", "15", "16",
                                                         "24", "32", "48", "64", "1-8"};

// GetPriorityList offers these texts and NamedPriorityLevel compares against them exactly, so a
// reworded text no longer matches one stored earlier.
constexpr std::string_view MinimalPriority = "minimal priority";
constexpr std::string_view LowPriority = "low priority";
constexpr std::string_view MediumPriority = "medium priority";
constexpr std::string_view HighPriority = "high priority";
constexpr std::string_view MaximalPriority = "maximal priority";
constexpr std::string_view InterruptsEnabledText = "interrupts enabled";

// A choice list with more numbers is no list a user can pick from; a database range that large
// is broken and would otherwise exhaust memory.
constexpr std::int64_t MaxPriorityLevels = 65536;

// Levels are computed in 64 bits but returned as std::int32_t, which sets this upper limit.
constexpr std::int64_t MaxLevel = std::numeric_limits<std::int32_t>::max();

} // namespace

[[nodiscard]] static bool IsLevel(std::int64_t value) {
    return value >= 0 && value <= MaxLevel;
}

// Unsigned: the levels may lie further apart than the signed range holds.
[[nodiscard]] static std::uint64_t Distance(std::int64_t a, std::int64_t b) {
    // Subtraction wraps modulo 2^64, which still gives the true distance: for 5 and -3 the result
    // is 8.
    const auto ua = static_cast<std::uint64_t>(a);
    const auto ub = static_cast<std::uint64_t>(b);
    return a >= b ? ua - ub : ub - ua;
}

[[nodiscard]] static bool IsPullMode(int mode) {
    return mode >= 0 && mode < static_cast<int>(PullModes.size());
}

// Rounds half to even, as the named priorities are placed.
[[nodiscard]] static std::int64_t RoundLevel(TExtended value) {
    // A half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    return static_cast<std::int64_t>(RoundHalfEven(value));
}

// The level of a named priority text; nullopt for a text that names none, -1 when an end of the
// ranges it reads is no level.
[[nodiscard]] static std::optional<std::int64_t>
NamedPriorityLevel(std::string_view text, const std::vector<TPriorityRange>& ranges,
                   bool inverted) {
    const bool known = text == MaximalPriority || text == MinimalPriority || text == HighPriority ||
                       text == LowPriority || text == MediumPriority;
    if (!known) {
        return std::nullopt;
    }
    // Needs at least one range, which PriorityTextToValue ensures, and ranges in ascending order,
    // since the first and last stand for the overall ends.
    const std::int64_t bottom = ranges.front().Low;
    const std::int64_t top = ranges.back().High;
    if (text == MaximalPriority) {
        return inverted ? bottom : top;
    }
    if (text == MinimalPriority) {
        return inverted ? top : bottom;
    }
    if (!IsLevel(bottom) || !IsLevel(top)) {
        return -1;
    }
    // The sum of the ends, not their difference; both are checked levels, so it can't overflow.
    // For 0 to 15 it is 15: medium is 7.5, rounded to 8.
    const auto span = static_cast<TExtended>(bottom + top);
    if (text == MediumPriority) {
        return NearestPriorityLevel(ranges, RoundLevel(span / 2));
    }
    // With the inverted order a smaller number is the higher priority.
    const bool upper = (text == HighPriority) != inverted;
    // For 0 to 15, high priority gives 10 and low priority 5; inverted, the two swap. A result in
    // a gap between ranges moves to the nearest level.
    return NearestPriorityLevel(ranges, RoundLevel(upper ? 2 * span / 3 : span / 3));
}

// A priority level is written in decimal only: "$3" or "0x3" name no level.
[[nodiscard]] static std::optional<std::int64_t> DecimalLevel(std::string_view text) {
    // One sign may precede the digits; a sign alone leaves no digits and is refused.
    const std::string_view digits =
        !text.empty() && (text.front() == '+' || text.front() == '-') ? text.substr(1) : text;
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return TryStrToInt64(text);
}

// Both ends belong to a range. A typed number in a gap is refused, unlike a named priority, which
// moves to the nearest level.
[[nodiscard]] static bool InSomeRange(const std::vector<TPriorityRange>& ranges,
                                      std::int64_t level) {
    return std::any_of(ranges.begin(), ranges.end(), [level](const TPriorityRange& range) {
        return range.Low <= level && level <= range.High;
    });
}

// Unsupported edges stay in the list and are only marked, so a list position is still the edge
// kind. The optional states run parallel to it: 0 for supported, 1 for not.
std::vector<std::string> GetEdgeModeList(const TDeviceFeatureSet& features,
                                         std::vector<std::uint16_t>* states) {
    std::vector<std::string> list;
    if (states != nullptr) {
        states->clear();
    }
    for (const TEdgeKind& kind : EdgeKinds) {
        list.emplace_back(kind.text);
        if (states != nullptr) {
            const bool supported = kind.feature < 0 || features.Contains(kind.feature);
            states->push_back(supported ? 0 : 1);
        }
    }
    return list;
}

std::string EdgeTypeToText(int kind) {
    if (kind < 0 || kind >= static_cast<int>(EdgeKinds.size())) {
        throw std::runtime_error("unknown edge type");
    }
    return std::string(EdgeKinds[static_cast<std::size_t>(kind)].text);
}

// Automatic selection prefers the rising edge over the falling one. A result of 0 means that no
// edge could be settled, also for an unknown kind or one the device lacks.
int ResolveEdgeType(int kind, const TDeviceFeatureSet& features) {
    if (kind == 0) {
        if (features.Contains(FeatRISE)) {
            return 1;
        }
        return features.Contains(FeatFALL) ? 2 : 0;
    }
    if (kind < 0 || kind >= static_cast<int>(EdgeKinds.size())) {
        return 0;
    }
    return features.Contains(EdgeKinds[static_cast<std::size_t>(kind)].feature) ? kind : 0;
}

std::string WidthCodeToText(char code) {
    // Codes map by distance from 'h': 'm' is position 5, the text "8". Checking both ends keeps
    // the index inside the table.
    if (code < 'h' || code > 'z') {
        throw std::runtime_error("Unknown width");
    }
    return std::string(WidthTexts[static_cast<std::size_t>(code - 'h')]);
}

std::string PullModeToSymbol(int mode) {
    // With assertions disabled, an unknown mode yields an empty text. The stored form 255 is
    // outside the table too and must be resolved first.
    assert(IsPullMode(mode) && "callers pass pull modes of the table only");
    return IsPullMode(mode) ? std::string(PullModes[static_cast<std::size_t>(mode)].symbol)
                            : std::string();
}

std::string PullModeToText(int mode) {
    if (!IsPullMode(mode)) {
        throw std::runtime_error("Unknown pull mode");
    }
    return std::string(PullModes[static_cast<std::size_t>(mode)].text);
}

// A mode the device lacks becomes auto. Modes 3 and 4 try their resistor first and then no pull,
// while auto tries off, up and down in that order. Getting auto back therefore means nothing
// suitable was found.
int ResolvePullMode(int mode, const TDeviceFeatureSet& features) {
    const bool up = features.Contains(FeatPUP);
    const bool down = features.Contains(FeatPDOWN);
    const bool off = features.Contains(FeatPOFF);
    switch (mode) {
    case 0:
        return off ? PullOff : PullAuto;
    case 1:
        return up ? PullUp : PullAuto;
    case 2:
        return down ? PullDown : PullAuto;
    case 3:
        return up ? PullUp : (off ? PullOff : PullAuto);
    case 4:
        return down ? PullDown : (off ? PullOff : PullAuto);
    case PullAuto:
    case PullAutoStored:
        return off ? PullOff : (up ? PullUp : (down ? PullDown : PullAuto));
    default:
        throw std::runtime_error("Unknown pull mode");
    }
}

// Finds a supported pull that differs from the given one. With mode up and a device offering up
// and off, the result is off; if up is all it offers, the result is auto.
int DefaultPullMode(int mode, const TDeviceFeatureSet& features) {
    if (mode < PullOff || mode > PullDown) {
        return PullAuto;
    }
    // Later options overwrite the alternative an earlier one gave.
    int options = 0;
    int result = PullAuto;
    if (features.Contains(FeatPUP)) {
        ++options;
        result = mode != PullUp ? PullUp : result;
    }
    if (features.Contains(FeatPDOWN)) {
        ++options;
        result = mode != PullDown ? PullDown : result;
    }
    if (features.Contains(FeatPOFF)) {
        ++options;
        result = mode != PullOff ? PullOff : result;
    }
    // All three options leave two alternatives to the given mode, so none is singled out.
    return options == 3 ? PullAuto : result;
}

// Unlike the pull modes, an unsupported request doesn't fall back to another setting but gives the
// undefined code.
int ResolveOpenDrainMode(int mode, const TDeviceFeatureSet& features) {
    const bool openDrain = features.Contains(FeatODE);
    switch (mode) {
    case 0:
        // A pin without open drain is always off; one with it only when it can be switched.
        return !openDrain || features.Contains(FeatODEENABLE) ? 0 : OpenDrainUndefined;
    case 1:
        return openDrain ? 1 : OpenDrainUndefined;
    case 2:
        return features.Contains(FeatODE_PULLUP) ? 2 : OpenDrainUndefined;
    default:
        return OpenDrainUndefined;
    }
}

std::string OpenDrainModeToSymbol(int mode) {
    const bool known = mode >= 0 && mode < static_cast<int>(OpenDrainSymbols.size());
    assert(known && "callers pass open-drain modes of the table only");
    return known ? std::string(OpenDrainSymbols[static_cast<std::size_t>(mode)]) : std::string();
}

// Puts the special and named choices before the numbers. Ranges 0 to 1 and 4 to 5 add "0", "1",
// "4" and "5"; overlapping ranges would repeat numbers.
std::vector<std::string> GetPriorityList(const std::vector<TPriorityRange>& ranges,
                                         bool withSameAsInterrupt, bool withDisabled) {
    std::vector<std::string> list;
    if (withSameAsInterrupt) {
        list.emplace_back(IEventPriorityItem::SameAsInterrupt);
    }
    for (const std::string_view named :
         {MinimalPriority, LowPriority, MediumPriority, HighPriority, MaximalPriority}) {
        list.emplace_back(named);
    }
    if (withDisabled) {
        list.emplace_back(IEventPriorityItem::InterruptsDisabled);
    }
    std::int64_t levels = 0;
    for (const TPriorityRange& range : ranges) {
        // A range ending below zero holds no level and is skipped before its ends are checked, so
        // it raises no error.
        if (range.High < 0) {
            continue;
        }
        if (!IsLevel(range.Low) || !IsLevel(range.High)) {
            const std::int64_t bad = IsLevel(range.Low) ? range.High : range.Low;
            throw std::runtime_error("Priority level out of range: " + std::to_string(bad));
        }
        if (range.High >= range.Low) {
            levels += range.High - range.Low + 1;
        }
        // The total runs over all ranges and is tested before this range's texts are added, so an
        // oversized range throws before it uses memory.
        if (levels > MaxPriorityLevels) {
            throw std::runtime_error("Too many priority levels (more than " +
                                     std::to_string(MaxPriorityLevels) + ")");
        }
        for (std::int64_t level = range.Low; level <= range.High; ++level) {
            list.push_back(std::to_string(level));
        }
    }
    return list;
}

std::vector<std::string> GetEventPriorityList(const std::vector<TPriorityRange>& ranges,
                                              bool withSameAsInterrupt) {
    // A single range of 0 to 1 can only switch interrupts off or on, so two plain texts replace
    // the named and numbered levels.
    if (ranges.size() == 1 && ranges.front() == TPriorityRange{0, 1}) {
        std::vector<std::string> list;
        if (withSameAsInterrupt) {
            list.emplace_back(IEventPriorityItem::SameAsInterrupt);
        }
        list.emplace_back(IEventPriorityItem::InterruptsDisabled);
        list.emplace_back(InterruptsEnabledText);
        return list;
    }
    return GetPriorityList(ranges, withSameAsInterrupt, true);
}

// Expects ascending ranges. With 0 to 3 and 8 to 15, a wanted 5 gives 3 and a wanted 6 gives 8; at
// equal distance the lower level wins. Values beyond either end give that end.
std::int64_t NearestPriorityLevel(const std::vector<TPriorityRange>& ranges, std::int64_t wanted) {
    if (ranges.empty()) {
        return -1;
    }
    std::int64_t candidate = ranges.front().Low;
    for (const TPriorityRange& range : ranges) {
        if (wanted < range.Low) {
            return Distance(range.Low, wanted) < Distance(candidate, wanted) ? range.Low
                                                                             : candidate;
        }
        if (wanted <= range.High) {
            return wanted;
        }
        // Remembers the end of the range just passed, the lower neighbour if the wanted level
        // falls into the next gap.
        candidate = range.High;
    }
    return candidate;
}

// Tries the named priorities first, then a decimal number that must lie in a range. Failure of
// either kind gives -1, so callers need to test for it before using the value.
std::int32_t PriorityTextToValue(std::string_view text, const std::vector<TPriorityRange>& ranges,
                                 bool inverted) {
    if (ranges.empty()) {
        return -1;
    }
    std::optional<std::int64_t> level = NamedPriorityLevel(text, ranges, inverted);
    if (!level.has_value()) {
        level = DecimalLevel(text);
        if (!level.has_value() || !InSomeRange(ranges, *level)) {
            return -1;
        }
    }
    // Maximal and minimal priority arrive here unchecked, straight from the range ends, so this
    // test also protects the narrowing cast.
    return IsLevel(*level) ? static_cast<std::int32_t>(*level) : -1;
}

} // namespace ds
