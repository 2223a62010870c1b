/*
 * Converts between modification times and packed date stamps by splitting a time into whole days,
 * which the civil calendar functions handle, and seconds within the day.
 */
#include "platform/file_date.h"

#include "platform/civil_date.h"
#include "platform/file_system.h"

namespace ds {

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;
constexpr std::int64_t SecondsPerDay = 86'400;

constexpr std::int64_t FirstSecond = DaysFromCivil(1980, 1, 1) * SecondsPerDay;
// The seven year bits end at 2107 and seconds are stored halved, hence 23:59:58 as the last time.
constexpr std::int64_t LastSecond = DaysFromCivil(2108, 1, 1) * SecondsPerDay - 2;

} // namespace

std::int32_t FileDateFromModTimeNs(std::int64_t ns) noexcept {
    // Integer division truncates toward zero, so negative times are rounded down by hand: -1 ns
    // gives second -1, not 0.
    std::int64_t secs = ns >= 0 ? ns / NsPerSecond : -((-ns + NsPerSecond - 1) / NsPerSecond);
    // After this clamp secs is positive, which the plain division and remainder below rely on.
    secs = secs < FirstSecond ? FirstSecond : (secs > LastSecond ? LastSecond : secs);
    const std::int64_t days = secs / SecondsPerDay;
    const std::int64_t inDay = secs % SecondsPerDay;
    const TCivilDate c = CivilFromDays(days);
    // From 2044 on the year sets bit 31 and the stamp turns negative, so a sign test cannot stand
    // in for comparing with NoFileDate.
    const auto stamp = (static_cast<std::uint32_t>(c.year - 1980) << 25) |
                       (static_cast<std::uint32_t>(c.month) << 21) |
                       (static_cast<std::uint32_t>(c.day) << 16) |
                       (static_cast<std::uint32_t>(inDay / 3600) << 11) |
                       (static_cast<std::uint32_t>(inDay / 60 % 60) << 5) |
                       static_cast<std::uint32_t>(inDay % 60 / 2);
    return static_cast<std::int32_t>(stamp);
}

std::int64_t ModTimeNsFromFileDate(std::int32_t date) noexcept {
    const auto u = static_cast<std::uint32_t>(date);
    const std::int64_t year = 1980 + (u >> 25);
    unsigned month = (u >> 21) & 0x0F;
    unsigned day = (u >> 16) & 0x1F;
    // The bit fields can hold month 0 or 13 to 15 and day 0; stamp 0 thus becomes 1 January 1980.
    month = month < 1 ? 1 : (month > 12 ? 12 : month);
    day = day < 1 ? 1 : day;
    const std::int64_t secs =
        DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day)) * SecondsPerDay +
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
