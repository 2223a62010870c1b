/*
 * Converts between day counts held as a double, calendar fields and text. The whole part counts
 * days from 30 December 1899 and the fraction is the time of that day. FormatDateTime decodes the
 * value first, then walks the format in runs of equal letters; named formats inside it are
 * expanded by calling it again. The parsers go the other way: they split the text into whole
 * numbers, check the fields and encode them, and give an empty optional for text that does not
 * fit.
 */
#include "items/date_time_text.h"

#include "foundation/ascii.h"
#include "platform/civil_date.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ds {

namespace {

constexpr std::int64_t UnixEpochSerial = 25569; // 1 January 1970
constexpr std::int64_t MsPerDay = 86400000;

constexpr std::array<std::string_view, 12> MonthShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> MonthLong = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> DayShort = {"Sun", "Mon", "Tue", "Wed",
                                                      "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> DayLong = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};

// Dates from files may be any number; texts are made only for years 1 to 9999, so a broken
// value never overflows the calendar arithmetic.
constexpr double FirstDay = -693593.0; // 1 January 0001
constexpr double LastDay = 2958465.0;  // 31 December 9999

double ClampDate(double dateTime) {
    // The negated test also catches NaN, which fails the comparison and would otherwise go on to
    // the integer cast.
    if (!(dateTime >= FirstDay)) {
        return FirstDay;
    }
    return dateTime > LastDay ? LastDay : dateTime;
}

std::int64_t DayNumber(double dateTime) {
    // Rounding down instead of towards zero keeps the time of day positive before day 0: -1.25 is
    // day -2 at 18:00.
    return static_cast<std::int64_t>(std::floor(ClampDate(dateTime)));
}

std::string Padded(int value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width - static_cast<int>(text.size())), '0');
    }
    return text;
}

// Counts the same letter in either case from pos, which must lie inside the format. The result is
// at least 1, and this keeps the loop of FormatDateTime moving.
std::size_t RunLength(std::string_view format, std::size_t pos) {
    const char c = AsciiLower(format[pos]);
    std::size_t n = 0;
    while (pos + n < format.size() && AsciiLower(format[pos + n]) == c) {
        ++n;
    }
    return n;
}

void AppendDays(std::string& out, std::size_t run, double dateTime, const TDateParts& date) {
    switch (run) {
    case 1:
        out += std::to_string(date.day);
        return;
    case 2:
        out += Padded(date.day, 2);
        return;
    case 3:
        out += DayShort[static_cast<std::size_t>(DayOfWeek(dateTime))];
        return;
    case 4:
        out += DayLong[static_cast<std::size_t>(DayOfWeek(dateTime))];
        return;
    case 5:
        // The named format is expanded by a nested call, so ShortDate itself must not contain a
        // run of five d's, or the calls would not end.
        out += FormatDateTime(TDateTimeFormats::ShortDate, dateTime);
        return;
    default:
        out += FormatDateTime(TDateTimeFormats::LongDate, dateTime);
        return;
    }
}

void AppendMonths(std::string& out, std::size_t run, const TDateParts& date) {
    const auto index = static_cast<std::size_t>(date.month - 1);
    if (run == 1) {
        out += std::to_string(date.month);
    } else if (run == 2) {
        out += Padded(date.month, 2);
    } else if (run == 3) {
        out += MonthShort[index];
    } else {
        out += MonthLong[index];
    }
}

std::vector<int> SplitNumbers(std::string_view text, std::string_view separators) {
    std::vector<int> numbers;
    std::size_t pos = 0;
    // The test is <= so that a trailing separator yields one more, empty part and rejects the
    // text: 1.2. fails just as 1..2 does.
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(separators, pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view part = text.substr(pos, end - pos);
        int value = 0;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || ptr != part.data() + part.size() || value < 0) {
            return {};
        }
        numbers.push_back(value);
        pos = end + 1;
    }
    return numbers;
}

std::string_view TrimmedDateText(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

int DaysInMonth(int year, int month) {
    return CivilDaysInMonth(year, month);
}

// Works on a running count of months, so a change of year needs no special case. 31 January 2023
// plus 1 gives 2023 * 12 + 0 + 1 = 24277, which is year 2023 with remainder 1, so February, and
// the day drops to 28. The time of day is carried over.
double AddMonths(double dateTime, int months) {
    const TDateParts date = DecodeDate(dateTime);
    const double time = ClampDate(dateTime) - std::floor(ClampDate(dateTime));
    const int total = date.year * 12 + (date.month - 1) + months;
    const int year = std::clamp(total / 12, 1, 9999);
    // Past either end the month stays at January of year 1 or December of 9999 instead of wrapping
    // round.
    const int month = total / 12 < 1 ? 1 : (total / 12 > 9999 ? 12 : total % 12 + 1);
    const int day = std::min(date.day, DaysInMonth(year, month));
    return EncodeDate(year, month, day) + time;
}

double EncodeDate(int year, int month, int day) {
    return static_cast<double>(DaysFromCivil(year, month, day) + UnixEpochSerial);
}

TDateParts DecodeDate(double dateTime) {
    const TCivilDate date = CivilFromDays(DayNumber(dateTime) - UnixEpochSerial);
    return TDateParts{static_cast<int>(date.year), date.month, date.day};
}

double EncodeTime(int hour, int minute, int second, int millisecond) {
    // 60LL makes the sum 64 bits wide. 12:00 gives 43200000 ms, which is 0.5 of a day.
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(ms) / static_cast<double>(MsPerDay);
}

TTimeParts DecodeTime(double dateTime) {
    dateTime = ClampDate(dateTime);
    const double fraction = dateTime - std::floor(dateTime);
    auto ms = static_cast<std::int64_t>(std::llround(fraction * static_cast<double>(MsPerDay)));
    // A time less than half a millisecond before midnight rounds up to a full day, which would
    // decode as hour 24; it becomes 23:59:59.999 instead.
    if (ms >= MsPerDay) {
        ms = MsPerDay - 1;
    }
    TTimeParts parts;
    parts.millisecond = static_cast<int>(ms % 1000);
    parts.second = static_cast<int>((ms / 1000) % 60);
    parts.minute = static_cast<int>((ms / 60000) % 60);
    parts.hour = static_cast<int>(ms / 3600000);
    return parts;
}

int DayOfWeek(double dateTime) {
    // Day 0, 30 December 1899, was a Saturday.
    const std::int64_t dow = (DayNumber(dateTime) + 6) % 7;
    // The remainder is negative for days before -6: day -8 gives -2, and adding 7 makes it 5, a
    // Friday.
    return static_cast<int>(dow < 0 ? dow + 7 : dow);
}

std::string FormatDateTime(std::string_view format, double dateTime) {
    const TDateParts date = DecodeDate(dateTime);
    const TTimeParts time = DecodeTime(dateTime);
    // The marker can follow the hour, so the whole format is searched before an hour is written.
    const bool twelveHour = FindText(format, "am/pm") != std::string_view::npos;
    std::string out;
    std::size_t pos = 0;
    while (pos < format.size()) {
        const char c = format[pos];
        if (c == '"' || c == '\'') {
            const std::size_t end = format.find(c, pos + 1);
            const std::size_t stop = end == std::string_view::npos ? format.size() : end;
            out += format.substr(pos + 1, stop - pos - 1);
            pos = stop + 1;
            continue;
        }
        // Has to come before the letter runs, where the m of the marker would print the month.
        if (SameText(format.substr(pos, 5), "am/pm")) {
            out += time.hour < 12 ? "am" : "pm";
            pos += 5;
            continue;
        }
        const std::size_t run = RunLength(format, pos);
        int hour12 = time.hour % 12;
        if (hour12 == 0) {
            hour12 = 12;
        }
        const int hour = twelveHour ? hour12 : time.hour;
        switch (AsciiLower(c)) {
        case 'd':
            AppendDays(out, run, dateTime, date);
            break;
        // The letter m is the month wherever it stands, even after h; minutes are written with n.
        case 'm':
            AppendMonths(out, run, date);
            break;
        case 'y':
            out += run <= 2 ? Padded(date.year % 100, 2) : Padded(date.year, 4);
            break;
        case 'h':
            out += run == 1 ? std::to_string(hour) : Padded(hour, 2);
            break;
        case 'n':
            out += run == 1 ? std::to_string(time.minute) : Padded(time.minute, 2);
            break;
        case 's':
            out += run == 1 ? std::to_string(time.second) : Padded(time.second, 2);
            break;
        case 'z':
            out += run < 3 ? std::to_string(time.millisecond) : Padded(time.millisecond, 3);
            break;
        case 't':
            out += FormatDateTime(
                run == 1 ? TDateTimeFormats::ShortTime : TDateTimeFormats::LongTime, dateTime);
            break;
        default:
            out.append(run, c);
            break;
        }
        pos += run;
    }
    return out;
}

std::optional<double> ParseShortDate(std::string_view text) {
    const std::vector<int> parts = SplitNumbers(TrimmedDateText(text), "./-");
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const int day = parts[0];
    const int month = parts[1];
    int year = parts[2];
    // Years 0 to 99 are put in 2000 to 2099: 3.4.24 is 3 April 2024.
    if (year < 100) {
        year += 2000;
    }
    // The month is tested first, so DaysInMonth is asked only about months 1 to 12. 29.2.23 fails
    // because February 2023 has 28 days.
    if (month < 1 || month > 12 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    return EncodeDate(year, month, day);
}

std::optional<double> ParseTime(std::string_view text) {
    text = TrimmedDateText(text);
    int offset = 0;
    bool twelveHour = false;
    if (text.size() >= 2 && (EndsText("am", text) || EndsText("pm", text))) {
        twelveHour = true;
        offset = EndsText("pm", text) ? 12 : 0;
        text = TrimmedDateText(text.substr(0, text.size() - 2));
    }
    const std::vector<int> parts = SplitNumbers(text, ":.");
    // Hour and minute are required; seconds and milliseconds default to 0. The fourth number
    // counts whole milliseconds.
    if (parts.size() < 2 || parts.size() > 4) {
        return std::nullopt;
    }
    int hour = parts[0];
    const int minute = parts[1];
    const int second = parts.size() > 2 ? parts[2] : 0;
    const int ms = parts.size() > 3 ? parts[3] : 0;
    if (twelveHour) {
        if (hour < 1 || hour > 12) {
            return std::nullopt;
        }
        // 12 counts as 0 before the offset is added: 12:30 am becomes 0:30, 12:30 pm stays 12:30
        // and 1:05 pm becomes 13:05.
        hour = hour % 12 + offset;
    }
    if (hour > 23 || minute > 59 || second > 59 || ms > 999) {
        return std::nullopt;
    }
    return EncodeTime(hour, minute, second, ms);
}

} // namespace ds
