/*
 * Forms name and value pairs for a time, a frequency or a tick count, in the units and notations
 * that the options word asks for. TicksSymbols converts ticks to microseconds and hands them to
 * TimeValueSymbols, which derives the other units, rounds each value and lets
 * AppendScaledValueSymbols write the rows. A negative time marks an unknown one and is passed to
 * UndefinedTimeSymbols, which writes the same names with "undef". ScaledValueSymbols goes straight
 * to the row writer for a single value. All of these build their result from the arguments alone.
 */
#include "cpu/time_symbols.h"

#include "foundation/number_conv.h"
#include "template/macro_text.h"

#include <cmath>

namespace ds {

namespace {

namespace Opt = TimeSymbolOption;

constexpr TExtended MaxRounded = 2147483647.0L;
constexpr std::string_view UndefText = "undef";
constexpr std::string_view TooBig = "toobig";

// The number becomes part of the symbol name when it is positive or when numbering is asked for: 2
// gives "2", while 0 gives "0" if numbered and nothing otherwise.
std::string NumberPart(int number, bool numbered) {
    return number > 0 || numbered ? std::to_string(number) : std::string();
}

TExtended RoundBeforeForming(TExtended x, std::uint16_t options) {
    // A value above the limit stays as it is, so that the row writer still sees it as too big.
    if (x > MaxRounded) {
        return x;
    }
    if ((options & Opt::Truncate) != 0) {
        return std::trunc(x);
    }
    // Truncate has been handled before, so it wins when both bits are set. For 2.25, truncating
    // gives 2, rounding up gives 3, and neither bit leaves 2.25. Rounding up cannot pass the
    // limit, because the limit is itself a whole number.
    if ((options & Opt::RoundUp) != 0 && std::trunc(x) != x) {
        return std::trunc(x) + 1;
    }
    return x;
}

void AppendScaledValueSymbols(std::vector<TSymbolDef>& rows, std::string_view name,
                              std::string_view unit, bool plain, bool scaled, TExtended x) {
    const std::string n(name);
    if (x > MaxRounded) {
        if (plain) {
            rows.push_back({n + std::string(unit), std::string(TooBig)});
        }
        if (scaled) {
            rows.push_back({n + "R" + std::string(unit), std::string(TooBig)});
            rows.push_back({n + "E" + std::string(unit), std::string(TooBig)});
        }
        return;
    }
    // The plain row must come before the scaled ones, because the loop below changes x.
    if (plain) {
        rows.push_back({n + std::string(unit), FloatToIntText(x)});
    }
    if (scaled) {
        // The value is multiplied by 256 until it reaches 2^24, which keeps as many digits as
        // possible while x stays below 2^32. For 1000 the steps are 256000 and 65536000, so R is
        // 65536000 and E is 2. A value that starts at 2^24 or more keeps E = 0.
        int e = 0;
        // At most six steps, so a value of 0 ends with E = 6.
        while (x < 16777216.0L && e <= 5) {
            x *= 256;
            ++e;
        }
        rows.push_back({n + "R" + std::string(unit), FloatToIntText(x)});
        rows.push_back({n + "E" + std::string(unit), std::to_string(e)});
    }
}

// The names must match those that TimeValueSymbols forms for a known time, though the rows come in
// another order. The number follows the R or E: name "T" and number 2 give "T2_us", "TR2_us" and
// "TE2_us". A new option has to be added in both places.
void UndefinedTimeSymbols(std::vector<TSymbolDef>& rows, const std::string& name,
                          const std::string& s, std::uint16_t options) {
    const auto undef = [&rows](std::string symbol) {
        rows.push_back({std::move(symbol), std::string(UndefText)});
    };
    const auto units = [&](std::string_view prefix, std::initializer_list<std::string_view> us) {
        for (const std::string_view u : us) {
            undef(name + std::string(prefix) + s + std::string(u));
        }
    };
    if ((options & Opt::PlainTime) != 0) {
        units("", {"_us", "_ms", "_s"});
    }
    if ((options & Opt::Real) != 0) {
        undef(name + s + "_real");
    }
    if ((options & Opt::ScaledTime) != 0) {
        units("R", {"_us", "_ms", "_s"});
        units("E", {"_us", "_ms", "_s"});
    }
    if ((options & Opt::PlainFrequency) != 0) {
        units("", {"_MHz", "_kHz", "_Hz"});
    }
    if ((options & Opt::ScaledFrequency) != 0) {
        units("R", {"_MHz", "_kHz", "_Hz"});
        units("E", {"_MHz", "_kHz", "_Hz"});
    }
}

} // namespace

TSymbolDefs TimeValueSymbols(int number, bool numbered, std::uint16_t options,
                             std::string_view name, TExtended time) {
    TSymbolDefs defs;
    defs.AsList = number >= 0;
    const std::string n(name);
    const std::string s = NumberPart(number, numbered);
    if (time < 0) {
        UndefinedTimeSymbols(defs.Rows, n, s, options);
        return defs;
    }
    const bool rate = (options & Opt::Rate) != 0;
    const bool plainTime = (options & Opt::PlainTime) != 0;
    const bool scaledTime = (options & Opt::ScaledTime) != 0;
    if (plainTime || scaledTime) {
        // A duration shrinks as the unit grows, a rate grows: 1500 us is 1.5 ms, but 2 per us is
        // 2000 per ms.
        const TExtended values[] = {time, rate ? time * 1000 : time / 1000,
                                    rate ? time * 1e6L : time / 1e6L};
        const std::string_view units[] = {"_us", "_ms", "_s"};
        for (int k = 0; k < 3; ++k) {
            AppendScaledValueSymbols(defs.Rows, n, s + std::string(units[k]), plainTime, scaledTime,
                                     RoundBeforeForming(values[k], options));
        }
    }
    if ((options & Opt::Real) != 0) {
        // This symbol is in seconds, or per second for a rate, and bypasses the rounding options.
        defs.Rows.push_back(
            {n + s + "_real", FloatToFixedText(7, rate ? time * 1e6L : time / 1e6L)});
    }
    const bool plainFreq = (options & Opt::PlainFrequency) != 0;
    const bool scaledFreq = (options & Opt::ScaledFrequency) != 0;
    if (plainFreq || scaledFreq) {
        // The reciprocal of microseconds is MHz: 50 us gives 0.02 MHz, 20 kHz and 20000 Hz. A time
        // of 0 gives frequency 0 and avoids the division.
        const TExtended f = time == 0 ? 0 : 1 / time;
        const TExtended values[] = {f, f * 1000, f * 1e6L};
        const std::string_view units[] = {"_MHz", "_kHz", "_Hz"};
        for (int k = 0; k < 3; ++k) {
            AppendScaledValueSymbols(defs.Rows, n, s + std::string(units[k]), plainFreq, scaledFreq,
                                     RoundBeforeForming(values[k], options));
        }
    }
    return defs;
}

TSymbolDefs ScaledValueSymbols(bool asList, std::string_view name, std::string_view unit,
                               bool plain, bool scaled, TExtended value) {
    TSymbolDefs defs;
    defs.AsList = asList;
    // The value is used as given: no rounding option applies here, and a negative value is not
    // turned into "undef".
    AppendScaledValueSymbols(defs.Rows, name, unit, plain, scaled, value);
    return defs;
}

TSymbolDefs TicksSymbols(int number, bool numbered, std::uint16_t options, std::string_view name,
                         TExtended ticks, TExtended clock, TExtended xtalToClockRatio) {
    std::vector<TSymbolDef> rows;
    const std::string n(name);
    const std::string s = NumberPart(number, numbered);
    if ((options & Opt::Ticks) != 0) {
        const bool known = ticks >= 0;
        rows.push_back({n + s + "_ticks", known ? FloatToIntText(ticks) : std::string(UndefText)});
        rows.push_back({n + s + "_ticksR", known ? RealToMacroText(static_cast<double>(ticks))
                                                 : std::string(UndefText)});
    }
    // With 8000 ticks, a ratio of 2 and a clock of 8 MHz the time is 500 us. The -1 avoids a
    // division by zero and makes the time symbols "undef", while the tick symbols keep their
    // values.
    const TExtended time =
        clock < 1e-9L || xtalToClockRatio == 0 ? -1 : ticks / xtalToClockRatio / clock;
    TSymbolDefs defs = TimeValueSymbols(number, numbered, options, name, time);
    // The tick rows come first and the time rows after them; AsList stays as TimeValueSymbols set
    // it.
    rows.insert(rows.end(), defs.Rows.begin(), defs.Rows.end());
    defs.Rows = std::move(rows);
    return defs;
}

} // namespace ds
