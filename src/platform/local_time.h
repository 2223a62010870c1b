#pragma once
// The wall clock in local time, as the date-time number the system stores: days since
// 30 December 1899, the time of day as the fraction.

namespace ds {

[[nodiscard]] double LocalNowDateTime();

} // namespace ds
