#pragma once
// File dates as the data files and packages store them: a 32-bit date stamp packing the date
// and time of the modification (bits 25-31 year - 1980, 21-24 month, 16-20 day, 11-15 hour,
// 5-10 minute, 0-4 seconds / 2). The time is taken in UTC, so a stored stamp means the same
// on every machine and in every run; -1 means "no file".

#include <cstdint>
#include <string_view>

namespace ds {

inline constexpr std::int32_t NoFileDate = -1;

// The stamp of a modification time in nanoseconds since the Unix epoch; times before 1980
// give 1980-01-01 00:00:00, times after 2107 the last stamp of 2107. Odd seconds round down.
[[nodiscard]] std::int32_t FileDateFromModTimeNs(std::int64_t ns) noexcept;
// The modification time (nanoseconds since the Unix epoch, UTC) that a stamp stands for.
[[nodiscard]] std::int64_t ModTimeNsFromFileDate(std::int32_t date) noexcept;

// The stamp of a file's modification time, or NoFileDate when it is missing.
[[nodiscard]] std::int32_t FileDateOf(std::string_view nativePath);
// Gives a file the modification time of a stamp; throws when the file cannot be touched.
void SetFileDate(std::string_view nativePath, std::int32_t date);

} // namespace ds
