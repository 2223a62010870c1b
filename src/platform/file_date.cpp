#include "platform/file_date.h"

#include "platform/file_system.h"

namespace ds {

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;
constexpr std::int64_t SecondsPerDay = 86'400;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) noexcept {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct TCivil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

constexpr TCivil CivilFromDays(std::int64_t z) noexcept {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr std::int64_t FirstSecond = DaysFromCivil(1980, 1, 1) * SecondsPerDay;
constexpr std::int64_t LastSecond = DaysFromCivil(2108, 1, 1) * SecondsPerDay - 2;

} // namespace

std::int32_t FileDateFromModTimeNs(std::int64_t ns) noexcept {
    std::int64_t secs = ns >= 0 ? ns / NsPerSecond : -((-ns + NsPerSecond - 1) / NsPerSecond);
    secs = secs < FirstSecond ? FirstSecond : (secs > LastSecond ? LastSecond : secs);
    const std::int64_t days = secs / SecondsPerDay;
    const std::int64_t inDay = secs % SecondsPerDay;
    const TCivil c = CivilFromDays(days);
    const auto stamp = (static_cast<std::uint32_t>(c.year - 1980) << 25) | (c.month << 21) |
                       (c.day << 16) | (static_cast<std::uint32_t>(inDay / 3600) << 11) |
                       (static_cast<std::uint32_t>(inDay / 60 % 60) << 5) |
                       static_cast<std::uint32_t>(inDay % 60 / 2);
    return static_cast<std::int32_t>(stamp);
}

std::int64_t ModTimeNsFromFileDate(std::int32_t date) noexcept {
    const auto u = static_cast<std::uint32_t>(date);
    const std::int64_t year = 1980 + (u >> 25);
    unsigned month = (u >> 21) & 0x0F;
    unsigned day = (u >> 16) & 0x1F;
    month = month < 1 ? 1 : (month > 12 ? 12 : month);
    day = day < 1 ? 1 : day;
    const std::int64_t secs = DaysFromCivil(year, month, day) * SecondsPerDay +
                              ((u >> 11) & 0x1F) * 3600 + ((u >> 5) & 0x3F) * 60 + (u & 0x1F) * 2;
    return secs * NsPerSecond;
}

std::int32_t FileDateOf(std::string_view nativePath) {
    // One look at the file: a regular file's time, else none.
    const std::optional<TFileIdentity> id = FileIdentityOf(nativePath);
    return id ? FileDateFromModTimeNs(id->modTimeNs) : NoFileDate;
}

void SetFileDate(std::string_view nativePath, std::int32_t date) {
    SetFileModTimeNs(nativePath, ModTimeNsFromFileDate(date));
}

} // namespace ds
