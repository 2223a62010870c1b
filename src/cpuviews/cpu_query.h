#pragma once
// The CPU Query's criteria: what the user requires of a CPU variant, the check of the texts
// entered for them and the test of a CPU bean's selected variant against them.

#include <cstdint>
#include <optional>
#include <string>

namespace ds {

class TCpu;

struct TCpuQuery {
    static constexpr std::int32_t AnyMinTemperature = 1000000;
    static constexpr std::int32_t AnyMaxTemperature = -1000000;
    static constexpr std::int32_t AnyMaxPins = 0xFFFF;

    // Empty: any.
    std::string producer;
    std::string family;
    // MHz, kHz and V; 0 or less: any.
    double clock = 0;
    double dualClock = 0;
    double power = 0;
    std::int32_t minTemperature = AnyMinTemperature;
    std::int32_t maxTemperature = AnyMaxTemperature;
    std::int32_t minPins = 0;
    std::int32_t maxPins = AnyMaxPins;
    // Below 1: any.
    std::int32_t minIoPorts = 0;
    std::int32_t minTimers = 0;
    std::int32_t minCompares = 0;
    std::int32_t minCaptures = 0;
    std::int32_t minAdChannels = 0;
    std::int32_t minSerial = 0;
    std::int32_t minCan = 0;
    bool watchdog = false;
    // In address units; below 1: any.
    std::int32_t minRam = 0;
    std::int32_t minRom = 0;
    std::int32_t minEprom = 0;
    std::int32_t minFlash = 0;
    std::int32_t minOtp = 0;
};

// The dialog's fields as entered; "all" selects any producer or family.
struct TCpuQueryTexts {
    std::string producer = "all";
    std::string family = "all";
    std::string clock;
    std::string dualClock;
    std::string minTemperature;
    std::string maxTemperature;
    std::string power;
    std::string minPins;
    std::string maxPins;
    std::string ioPorts;
    std::string timers;
    std::string compares;
    std::string captures;
    std::string adChannels;
    std::string serial;
    std::string can;
    std::string ram;
    std::string rom;
    std::string eprom;
    std::string flash;
    std::string otp;
    bool watchdog = false;
};

// Empty, or digits with a leading "-" where allowed and at most one "." where allowed, ending in
// a digit after the point ("5", ".5", "-5" pass; "5.", "-" fail).
[[nodiscard]] bool QueryNumberOk(std::string_view text, bool fraction, bool negative);
// The message of the first bad field, in the dialog's order; nullopt when all are good.
[[nodiscard]] std::optional<std::string> CheckQueryTexts(const TCpuQueryTexts& texts);
// The criteria of good texts: empty numbers are any (-1), a maximal pin count below 1 is any.
[[nodiscard]] TCpuQuery TakeQuery(const TCpuQueryTexts& texts);
// "Show all CPU types": every criterion any, whatever the fields hold.
[[nodiscard]] TCpuQuery AnyQuery();

// Whether the CPU bean's selected variant meets the query.
[[nodiscard]] bool Matches(const TCpu& cpu, const TCpuQuery& query);

} // namespace ds
