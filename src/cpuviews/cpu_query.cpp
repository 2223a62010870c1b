/*
 * Turns the texts typed into a CPU query into numeric criteria and tests a CPU bean's selected
 * variant against them. CheckQueryTexts applies a table of field rules and has to pass before
 * TakeQuery, whose readers depend on its character checks. The criteria then go to Matches, which
 * compares them with what the CPU reports and returns at the first one that fails. An unset
 * criterion travels as an empty string, a number not above 0 or an extreme limit, so no separate
 * flags are needed. Nothing is kept between calls.
 */
#include "cpuviews/cpu_query.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "foundation/number_conv.h"

#include <array>
#include <cctype>
#include <charconv>

namespace ds {

namespace {

// The member pointer lets one loop reach each text by name, with the signs it may hold and the
// message for a bad one.
struct TFieldRule {
    std::string TCpuQueryTexts::*field;
    bool fraction;
    bool negative;
    const char* message;
};

// The row order decides which message appears when several fields are bad. The array size has to
// equal the number of rows: a row left empty would hold a null member pointer, which
// CheckQueryTexts would dereference.
const std::array<TFieldRule, 19> Rules{{
    {&TCpuQueryTexts::clock, true, false, "Error in clock, bad number format"},
    {&TCpuQueryTexts::dualClock, true, false, "Error in dual clock, bad number format"},
    {&TCpuQueryTexts::minTemperature, false, true,
     "Error in minimal operating temperature, bad number format"},
    {&TCpuQueryTexts::maxTemperature, false, false,
     "Error in maximal operating temperature, bad number format"},
    {&TCpuQueryTexts::power, true, false, "Error in power supply, bad number format"},
    {&TCpuQueryTexts::minPins, false, false, "Error in minimal number of pins, bad number format"},
    {&TCpuQueryTexts::maxPins, false, false, "Error in maximal number of pins, bad number format"},
    {&TCpuQueryTexts::ioPorts, false, false, "Error in number of IO ports, bad number format"},
    {&TCpuQueryTexts::timers, false, false, "Error in number of timers, bad number format"},
    {&TCpuQueryTexts::compares, false, false,
     "Error in number of compare registers, bad number format"},
    {&TCpuQueryTexts::captures, false, false,
     "Error in number of capture registers, bad number format"},
    {&TCpuQueryTexts::adChannels, false, false,
     "Error in number of AD channels, bad number format"},
    {&TCpuQueryTexts::serial, false, false,
     "Error in number of serial channels, bad number format"},
    {&TCpuQueryTexts::can, false, false, "Error in number of CAN channels, bad number format"},
    {&TCpuQueryTexts::ram, false, false, "Error in RAM size, bad number format"},
    {&TCpuQueryTexts::rom, false, false, "Error in ROM size, bad number format"},
    {&TCpuQueryTexts::eprom, false, false, "Error in EPROM size, bad number format"},
    {&TCpuQueryTexts::flash, false, false, "Error in FLASH size, bad number format"},
    {&TCpuQueryTexts::otp, false, false, "Error in OTP size, bad number format"},
}};

// A number the check let through, read with "." as the point whatever the user's locale.
double Real(const std::string& text) {
    if (text.empty()) {
        return -1.0;
    }
    // A text that does not convert ends up as -1 like an empty one, which Matches takes as any.
    return static_cast<double>(TryStrToFloat(text).value_or(-1.0L));
}

// A number the check let through; values beyond 32 bits are taken at the limit.
std::int32_t Integer(const std::string& text, std::int32_t empty) {
    // The caller supplies the value for "any", because -1 is a real temperature and cannot stand
    // for an unset one.
    if (text.empty()) {
        return empty;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // On overflow from_chars leaves value at 0, so the error code has to be tested too.
    // "3000000000" still fits long long and is caught by the comparison; a text of 25 digits is
    // caught by the error.
    if (error == std::errc::result_out_of_range || value > INT32_MAX) {
        return text.front() == '-' ? INT32_MIN : INT32_MAX;
    }
    return static_cast<std::int32_t>(std::max<long long>(value, INT32_MIN));
}

std::int64_t Count(const TCpu& cpu, std::initializer_list<std::string_view> required,
                   std::initializer_list<std::string_view> forbidden) {
    // A null list counts as no devices.
    const TNewList found =
        cpu.FindDevices(FeatureSetOf(required), FeatureSetOf(forbidden), nullptr);
    return found ? static_cast<std::int64_t>(found->size()) : 0;
}

} // namespace

bool QueryNumberOk(std::string_view text, bool fraction, bool negative) {
    if (text.empty()) {
        return true;
    }
    bool point = false;
    bool digitAfterPoint = false;
    bool digit = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
            // Copies the state of point at this digit: for "1.5" it is false at the 1 and true at
            // the 5.
            digitAfterPoint = point;
        } else if (c == '-' && i == 0 && negative) {
        } else if (c == '.' && fraction && !point) {
            point = true;
        } else {
            return false;
        }
    }
    const char last = text.back();
    return digit && last >= '0' && last <= '9' && (!point || digitAfterPoint);
}

std::optional<std::string> CheckQueryTexts(const TCpuQueryTexts& texts) {
    for (const TFieldRule& rule : Rules) {
        if (!QueryNumberOk(texts.*rule.field, rule.fraction, rule.negative)) {
            return std::string(rule.message);
        }
    }
    return std::nullopt;
}

// Expects texts that CheckQueryTexts accepted. Integer does not report letters: "abc" would
// quietly become 0.
TCpuQuery TakeQuery(const TCpuQueryTexts& texts) {
    TCpuQuery query;
    query.producer = texts.producer == "all" ? std::string() : texts.producer;
    query.family = texts.family == "all" ? std::string() : texts.family;
    query.clock = Real(texts.clock);
    query.dualClock = Real(texts.dualClock);
    query.power = Real(texts.power);
    // The unset limits lie far outside real temperatures, so neither comparison in Matches can
    // fail on them.
    query.minTemperature = Integer(texts.minTemperature, TCpuQuery::AnyMinTemperature);
    query.maxTemperature = Integer(texts.maxTemperature, TCpuQuery::AnyMaxTemperature);
    query.minPins = Integer(texts.minPins, -1);
    query.maxPins = Integer(texts.maxPins, -1);
    // An empty or 0 maximum would otherwise reject every CPU that has pins.
    if (query.maxPins < 1) {
        query.maxPins = TCpuQuery::AnyMaxPins;
    }
    query.minIoPorts = Integer(texts.ioPorts, -1);
    query.minTimers = Integer(texts.timers, -1);
    query.minCompares = Integer(texts.compares, -1);
    query.minCaptures = Integer(texts.captures, -1);
    query.minAdChannels = Integer(texts.adChannels, -1);
    query.minSerial = Integer(texts.serial, -1);
    query.minCan = Integer(texts.can, -1);
    query.minRam = Integer(texts.ram, -1);
    query.minRom = Integer(texts.rom, -1);
    query.minEprom = Integer(texts.eprom, -1);
    query.minFlash = Integer(texts.flash, -1);
    query.minOtp = Integer(texts.otp, -1);
    query.watchdog = texts.watchdog;
    return query;
}

// The -1 values match what TakeQuery yields for empty texts; the other members keep defaults that
// already mean any.
TCpuQuery AnyQuery() {
    TCpuQuery query;
    query.clock = -1;
    query.dualClock = -1;
    query.power = -1;
    return query;
}

bool Matches(const TCpu& cpu, const TCpuQuery& query) {
    if (!query.producer.empty() && query.producer != cpu.Producer()) {
        return false;
    }
    if (!query.family.empty() && query.family != cpu.GetFamily()) {
        return false;
    }
    // The query gives sizes in address units while the CPU reports bytes. With a 16-bit unit the
    // divisor is 2, so 8192 bytes count as 4096 units. The lower bound of 1 prevents a division by
    // zero for units narrower than 8 bits.
    std::int64_t unit = 1;
    if (const auto space = cpu.GetAddressSpace(); space && !space->empty()) {
        unit = std::max<std::int64_t>(1, space->front().AddressingUnit / 8);
    }
    const std::array<std::pair<std::int32_t, double>, 5> sizes{{
        {query.minRam, cpu.GetOnChipRAM()},
        {query.minRom, cpu.GetOnChipROM()},
        {query.minEprom, cpu.GetOnChipEPROM()},
        {query.minFlash, cpu.GetOnChipFLASH()},
        {query.minOtp, cpu.GetOnChipOTP()},
    }};
    for (const auto& [minimum, bytes] : sizes) {
        if (minimum > 0 && minimum > static_cast<std::int64_t>(bytes) / unit) {
            return false;
        }
    }
    // The clock has to lie within the crystal range, both ends included.
    if (query.clock > 0 && (cpu.GetXtalMin() > query.clock || cpu.GetXtalMax() < query.clock)) {
        return false;
    }
    if (query.dualClock > 0 &&
        (cpu.GetLowXtalMin() > query.dualClock || cpu.GetLowXtalMax() < query.dualClock)) {
        return false;
    }
    std::array<std::int32_t, 4> ranges{};
    cpu.GetVariantRanges(ranges);
    const std::int32_t operatingMax = ranges[2];
    const std::int32_t operatingMin = ranges[3];
    // The CPU has to cover the whole requested span. For -20 to 70, a range of -40 to 85 passes,
    // while 0 to 70 fails because -20 is below 0.
    if (query.minTemperature < operatingMin || query.maxTemperature > operatingMax) {
        return false;
    }
    if (query.power > 0) {
        float lowest = 0;
        float highest = 0;
        cpu.GetSupplyVoltageRange(lowest, highest);
        if (query.power < lowest || query.power > highest) {
            return false;
        }
    }
    const int pins = cpu.GetPinCount();
    if (query.minPins > pins || query.maxPins < pins) {
        return false;
    }
    // The whole array is built before the loop, so the conditions keep unset criteria from
    // starting a device search. A/D channels are counted as pins; the other six counts exclude
    // pins.
    const std::array<std::pair<std::int32_t, std::int64_t>, 7> counts{{
        {query.minIoPorts, query.minIoPorts > 0 ? Count(cpu, {"PORT"}, {"ISPIN"}) : 0},
        {query.minTimers,
         query.minTimers > 0 ? Count(cpu, {"TCOUNTER"}, {"WATCHDOG", "ISPIN"}) : 0},
        {query.minCompares,
         query.minCompares > 0 ? Count(cpu, {"TIMER"}, {"INTERRUPT", "ISPIN"}) : 0},
        {query.minCaptures,
         query.minCaptures > 0 ? Count(cpu, {"T_CAP"}, {"INTERRUPT", "ISPIN"}) : 0},
        {query.minAdChannels, query.minAdChannels > 0 ? Count(cpu, {"ADC", "ISPIN"}, {}) : 0},
        {query.minSerial, query.minSerial > 0 ? Count(cpu, {"SERIAL", "VIS"}, {"ISPIN"}) : 0},
        {query.minCan, query.minCan > 0 ? Count(cpu, {"CAN", "VIS"}, {"ISPIN"}) : 0},
    }};
    for (const auto& [minimum, found] : counts) {
        if (minimum > 0 && minimum > found) {
            return false;
        }
    }
    // Without the watchdog requirement the search is skipped and the CPU passes.
    return !query.watchdog || Count(cpu, {"WATCHDOG"}, {}) > 0;
}

} // namespace ds
