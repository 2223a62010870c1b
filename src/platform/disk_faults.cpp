#include "platform/disk_faults.h"

#include <atomic>
#include <csignal>
#include <exception>
#include <mutex>

#include <signal.h>
#include <unistd.h>

namespace ds {

namespace {

struct TFaultState {
    std::mutex lock;
    std::optional<TDiskFaultPlan> plan;
    bool record = false;
    std::uint64_t count = 0;
    std::vector<TDiskCallRecord> calls;
};

// Set only while a plan is armed, so that the program's calls pay one load and no lock.
std::atomic<bool> s_armed{false};

TFaultState& FaultState() {
    static TFaultState state;
    return state;
}

} // namespace

void ArmDiskFaults(std::optional<TDiskFaultPlan> plan, bool record) {
    TFaultState& state = FaultState();
    const std::lock_guard<std::mutex> guard(state.lock);
    state.plan = plan;
    state.record = record && plan.has_value();
    state.count = 0;
    state.calls.clear();
    s_armed.store(plan.has_value());
}

std::uint64_t DiskCallCount() {
    TFaultState& state = FaultState();
    const std::lock_guard<std::mutex> guard(state.lock);
    return state.count;
}

std::vector<TDiskCallRecord> RecordedDiskCalls() {
    TFaultState& state = FaultState();
    const std::lock_guard<std::mutex> guard(state.lock);
    return state.calls;
}

int DiskFault(TDiskCall call, std::string_view path) noexcept {
    if (!s_armed.load(std::memory_order_relaxed)) {
        return 0;
    }
    TFaultState& state = FaultState();
    const std::lock_guard<std::mutex> guard(state.lock);
    if (!state.plan) {
        return 0;
    }
    const std::uint64_t number = ++state.count;
    if (state.record) {
        try {
            state.calls.push_back({call, std::string(path)});
        } catch (const std::exception&) {
            // A record that cannot grow only loses its list, never the call.
            state.record = false;
        }
    }
    const TDiskFaultPlan& plan = *state.plan;
    if (plan.at == 0 || number < plan.at) {
        return 0;
    }
    switch (plan.kind) {
    case TDiskFaultPlan::TKind::FailOnce:
        return number == plan.at ? plan.error : 0;
    case TDiskFaultPlan::TKind::FailFromThere:
        return (plan.kinds & DiskCallBit(call)) != 0 ? plan.error : 0;
    case TDiskFaultPlan::TKind::Kill:
        if (number == plan.at) {
            // As a crash: no destructor and no handler runs, the call is never made.
            ::kill(::getpid(), SIGKILL);
            ::_exit(128 + SIGKILL);
        }
        return 0;
    }
    return 0;
}

} // namespace ds
