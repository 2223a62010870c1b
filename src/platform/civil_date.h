#pragma once
// Days since 1 January 1970 of a date of the proleptic Gregorian calendar, and the date of such
// a day number. Pure arithmetic on whole numbers, so the file dates of the platform and the date
// texts of the items count their days the same way.

#include <cstdint>

namespace ds {

struct TCivilDate {
    std::int64_t year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
};

// Every fourth year, but of the whole centuries only every fourth.
[[nodiscard]] constexpr bool IsCivilLeapYear(std::int64_t year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// 28 to 31 for a month of 1 to 12.
[[nodiscard]] constexpr int CivilDaysInMonth(std::int64_t year, int month) noexcept {
    constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsCivilLeapYear(year) ? 29 : Days[month - 1];
}

[[nodiscard]] constexpr std::int64_t DaysFromCivil(std::int64_t year, int month, int day) noexcept {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yoe = year - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

[[nodiscard]] constexpr TCivilDate CivilFromDays(std::int64_t days) noexcept {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return TCivilDate{yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

} // namespace ds
