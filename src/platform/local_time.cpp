/*
 * Reads the system clock once and turns it into local days plus a day fraction, using the UTC
 * offset.
 */
#include "platform/local_time.h"

#include <chrono>
#include <cstdint>
#include <ctime>

namespace ds {

double LocalNowDateTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // Needed only for tm_gmtoff, the offset in force at this instant, daylight saving included.
    localtime_r(&seconds, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    // Days since 1 January 1970 by the local calendar, shifted to the 1899 epoch (25569 days).
    const std::int64_t localSeconds =
        static_cast<std::int64_t>(seconds) + static_cast<std::int64_t>(local.tm_gmtoff);
    const double days =
        static_cast<double>(localSeconds) / 86400.0 + static_cast<double>(ms) / 86400000.0;
    // Local noon on 2 January 1970: 129600 / 86400 = 1.5, so 25570.5.
    return days + 25569.0;
}

} // namespace ds
