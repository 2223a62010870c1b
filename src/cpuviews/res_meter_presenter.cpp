/*
 * Counts the CPU's resources by kind, with the part in use, and hands the figures to a view.
 * UpdateMeters asks the callback for the CPU on each call, turns feature queries into a TUsage per
 * kind (pins are counted directly), and passes maximum, position and hint to Show. Show stores the
 * state before it tells the view, so Meter and CompareLabel answer from the last update without
 * querying the CPU again.
 */
#include "cpuviews/res_meter_presenter.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"

#include <vector>

namespace ds {

IResMeterView::~IResMeterView() = default;

namespace {

constexpr std::string_view CRLF = "\r\n";

// The devices of a query split into used and free, each walked from the last to the first.
struct TUsage {
    int count = 0;
    int used = 0;
    std::string usedList;
    std::string freeList;
    std::vector<std::string> usedNames;
};

std::string Joined(const std::string& list) {
    return list.empty() ? "none" : list;
}

// A device without an owner still counts as used when GetDeviceOwner leaves a non-zero state. The
// state is tested after the call, because || evaluates its left side first.
bool IsUsed(const TCpu& cpu, const std::string& device) {
    std::uint16_t state = 0;
    return cpu.GetDeviceOwner(device, state) != nullptr || state != 0;
}

TUsage UsageOf(const TCpu& cpu, const TDeviceFeatureSet& required,
               const TDeviceFeatureSet& forbidden) {
    TUsage usage;
    // A query without a result is treated as one that found no devices, which gives a count of 0
    // and two empty lists.
    const auto found = cpu.FindDevices(required, forbidden, nullptr);
    const std::vector<std::string> devices = found ? *found : std::vector<std::string>{};
    usage.count = static_cast<int>(devices.size());
    // For devices P1, P2, P3 with P2 in use, the free list becomes "P3, P1", the used list "P2",
    // and used is 1 of 3.
    for (auto it = devices.rbegin(); it != devices.rend(); ++it) {
        std::string& list = IsUsed(cpu, *it) ? usage.usedList : usage.freeList;
        if (IsUsed(cpu, *it)) {
            ++usage.used;
        }
        list += (list.empty() ? "" : ", ") + *it;
    }
    return usage;
}

std::string UsedFree(std::string_view used, std::string_view unused, const TUsage& usage) {
    return std::string(used) + Joined(usage.usedList) + ";" + std::string(CRLF) +
           std::string(unused) + Joined(usage.freeList);
}

} // namespace

TResMeterPresenter::TResMeterPresenter(IResMeterView& view, std::function<TCpu*()> cpu)
    : m_view(view), m_cpu(std::move(cpu)) {}

// A null hint keeps the text stored by an earlier call; a non-null one replaces it.
void TResMeterPresenter::Show(TMeter meter, int max, int position, const std::string* hint) {
    TMeterState& state = m_meters[static_cast<std::size_t>(meter)];
    state.max = max;
    state.position = position;
    if (hint != nullptr) {
        state.hint = *hint;
    }
    m_view.ShowMeter(meter, state);
}

void TResMeterPresenter::UpdateMeters() {
    const TCpu* cpu = m_cpu ? m_cpu() : nullptr;
    if (cpu == nullptr) {
        // The cast relies on the TMeter values running from 0 without gaps up to MeterCount - 1;
        // they also index m_meters.
        for (int i = 0; i < MeterCount; ++i) {
            const auto meter = static_cast<TMeter>(i);
            Show(meter, meter == TMeter::AD ? 0 : 1, 0, nullptr);
        }
        m_compareLabel = "Compare/reload";
        m_view.SetCompareLabel(m_compareLabel);
        return;
    }
    const int pins = cpu->GetPinCount();
    int usedPins = 0;
    // Pins are numbered from 1, so the walk ends at 1 and not at 0. A pin is in use when it has a
    // source.
    for (int n = pins; n >= 1; --n) {
        usedPins += cpu->GetPinSource(n) != nullptr ? 1 : 0;
    }
    Show(TMeter::Pins, pins, usedPins, nullptr);

    const TUsage ports = UsageOf(*cpu, FeatureSetOf({"PORT"}), FeatureSetOf({"ISPIN"}));
    const std::string portHint = UsedFree("Used ports: ", "Unused ports: ", ports);
    Show(TMeter::Ports, ports.count, ports.used, &portHint);

    const TDeviceFeatureSet channel = FeatureSetOf({"INTERRUPT", "ISPIN"});
    const TUsage compare = UsageOf(*cpu, FeatureSetOf({"TIMER"}), channel);
    int reload = 0;
    // This repeats the query behind compare, so reload counts a subset of the same registers and
    // can be set against compare.count below.
    const auto timers = cpu->FindDevices(FeatureSetOf({"TIMER"}), channel, nullptr);
    for (const std::string& timer : timers ? *timers : std::vector<std::string>{}) {
        std::string counter;
        // Whether a register is a reload register is a feature of the counter it belongs to, not
        // its own. Without such a counter the feature set stays empty and the register is not
        // counted.
        cpu->GetDeviceFather(timer, FeatureSetOf({"TCOUNTER"}), counter);
        TDeviceFeatureSet features;
        if (!counter.empty()) {
            cpu->GetDeviceFeatures(counter, features);
        }
        reload += HasFeature(features, "RELOAD") ? 1 : 0;
    }
    std::string compareHint;
    // With 3 registers, reload 3 gives the reload label, 1 or 2 the mixed one and 0 the compare
    // one. An empty query compares 0 with 0 and takes this first branch.
    if (reload == compare.count) {
        compareHint = "Reload registers.";
        m_compareLabel = "Reload regs:";
    } else if (reload > 0) {
        compareHint = "Compare and reload registers.";
        m_compareLabel = "Compare/reload:";
    } else {
        compareHint = "Compare registers.";
        m_compareLabel = "Compare regs:";
    }
    compareHint += std::string(CRLF) + UsedFree("Used registers: ", "Unused registers: ", compare);
    m_view.SetCompareLabel(m_compareLabel);
    Show(TMeter::Compare, compare.count, compare.used, &compareHint);

    const TUsage capture = UsageOf(*cpu, FeatureSetOf({"T_CAP"}), channel);
    const std::string captureHint = "Capture registers." + std::string(CRLF) +
                                    UsedFree("Used registers: ", "Unused registers: ", capture);
    Show(TMeter::Capture, capture.count, capture.used, &captureHint);

    const TUsage serial = UsageOf(*cpu, FeatureSetOf({"SERIAL", "VIS"}), {});
    const TUsage can = UsageOf(*cpu, FeatureSetOf({"CAN", "VIS"}), FeatureSetOf({"ISPIN"}));
    const std::string communicationHint =
        "Communication: serial (" + std::to_string(serial.count) + ") and CAN (" +
        std::to_string(can.count) + ") channels." + std::string(CRLF) +
        UsedFree("-Used serial channels: ", "-Unused serial channels: ", serial) + ";" +
        std::string(CRLF) + UsedFree("-Used CAN channels: ", "-Unused CAN channels: ", can);
    // Serial and CAN channels share one meter: 2 serial and 1 CAN channel give a maximum of 3,
    // while the hint keeps their counts and names apart.
    Show(TMeter::Communication, serial.count + can.count, serial.used + can.used,
         &communicationHint);

    // Here ISPIN is required, where the port query forbids it: the meter counts input pins, not
    // converters.
    const TUsage ad = UsageOf(*cpu, FeatureSetOf({"ADC", "ISPIN"}), {});
    const std::string adHint =
        "A/D channels." + std::string(CRLF) + UsedFree("Used channels: ", "Unused channels: ", ad);
    Show(TMeter::AD, ad.count, ad.used, &adHint);
}

} // namespace ds
