#pragma once
// Dates and times as the system holds them (days since 30 December 1899 as a double, the time of
// day as the fraction) and their texts by the standard format letters ("d", "mmm", "ddddd",
// "hh:nn:ss", "am/pm"...). The texts use fixed English names and formats, never the locale, so
// that generated symbols do not change with the user's settings.

#include <optional>
#include <string>
#include <string_view>

namespace ds {

struct TDateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
};

struct TTimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The formats the letters "ddddd", "dddddd", "t" and "tt" stand for.
struct TDateTimeFormats {
    static constexpr std::string_view ShortDate = "dd.mm.yyyy";
    static constexpr std::string_view LongDate = "dddd, d mmmm yyyy";
    static constexpr std::string_view ShortTime = "hh:nn";
    static constexpr std::string_view LongTime = "hh:nn:ss";
};

[[nodiscard]] double EncodeDate(int year, int month, int day);
[[nodiscard]] TDateParts DecodeDate(double dateTime);
[[nodiscard]] double EncodeTime(int hour, int minute, int second, int millisecond);
[[nodiscard]] TTimeParts DecodeTime(double dateTime);
[[nodiscard]] int DaysInMonth(int year, int month);
// The same day (or the month's last) months later or earlier; the time of day is kept.
[[nodiscard]] double AddMonths(double dateTime, int months);
// 0 for Sunday to 6 for Saturday.
[[nodiscard]] int DayOfWeek(double dateTime);

// Expands the format letters; other characters are copied, text in double quotes literally.
[[nodiscard]] std::string FormatDateTime(std::string_view format, double dateTime);

// A short date ("d.m.yyyy", "." or "/" or "-" between the parts); nullopt when not a valid date.
// What a user types into a date item; dates stored in files are read by StrToDateDMY instead,
// which takes "." alone and puts two-digit years in 1950..2049, not 2000..2099.
[[nodiscard]] std::optional<double> ParseShortDate(std::string_view text);
// A time "h:n", "h:n:s" or "h:n:s:zzz" (or "." before the milliseconds), optionally followed by
// "am" or "pm"; nullopt when not a valid time. The result is the fraction of a day.
[[nodiscard]] std::optional<double> ParseTime(std::string_view text);

} // namespace ds
