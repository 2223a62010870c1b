#pragma once
// The calls that change the disk, numbered in the order the process makes them, so that a test
// can fail any one of them or end the process there, as a crash would, and prove that no file is
// lost whichever call fails. Nothing arms it in the program: every call is then simply made.

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

enum class TDiskCall : std::uint8_t { Open, Write, Flush, Rename, Remove };

// Bit of a call kind in TDiskFaultPlan::kinds.
[[nodiscard]] constexpr std::uint32_t DiskCallBit(TDiskCall call) noexcept {
    return 1U << static_cast<unsigned>(call);
}

struct TDiskFaultPlan {
    enum class TKind : std::uint8_t {
        FailOnce,      // the call numbered `at` fails
        FailFromThere, // that call and every later one of `kinds` fail, as on a full disk
        Kill,          // the process ends with SIGKILL instead of making that call
    };
    std::uint64_t at = 0; // 1-based; 0 hits no call and only counts them
    TKind kind = TKind::FailOnce;
    int error = EIO;
    std::uint32_t kinds = ~0U;
};

// One call as counted: its kind and the path it changes.
struct TDiskCallRecord {
    TDiskCall call = TDiskCall::Open;
    std::string path;
};

// Arms the plan with the count at 0 (nullopt disarms); with record, every call is kept.
void ArmDiskFaults(std::optional<TDiskFaultPlan> plan, bool record = false);
// The calls counted since the plan was armed, and those kept.
[[nodiscard]] std::uint64_t DiskCallCount();
[[nodiscard]] std::vector<TDiskCallRecord> RecordedDiskCalls();

// Asked before each call that changes the disk: 0 to make it, else the errno value that the call
// fails with, unmade. Ends the process at the planned call of a Kill plan.
[[nodiscard]] int DiskFault(TDiskCall call, std::string_view path) noexcept;

} // namespace ds
