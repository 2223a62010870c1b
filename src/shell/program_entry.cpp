#include "shell/program_entry.h"

#include "platform/path_resolver.h"

#include <exception>
#include <string>

namespace ds {

namespace {
std::uint8_t s_stopCode = 0;
} // namespace

std::uint8_t StopCode() noexcept {
    return s_stopCode;
}

void SetStopCode(std::uint8_t code) noexcept {
    s_stopCode = code;
}

std::optional<TStopReport> StopCodeReport(std::uint8_t code) {
    switch (code) {
    case 0:
    case StopSelfUpdate:
        return std::nullopt;
    case StopConfigurationCorrupted:
        return TStopReport{INTERNAL_ERROR, "Dadarev Studio configuration file corrupted (KS.cfg)."};
    case StopVersionMismatch:
        return TStopReport{INTERNAL_ERROR, "Dadarev Studio IDE version mismatch."};
    default:
        return TStopReport{ERROR, "Dadarev Studio was stopped by critical error: #" +
                                      std::to_string(static_cast<unsigned>(code))};
    }
}

const std::vector<std::string_view>& PermanentWindowsCreationOrder() {
    static const std::vector<std::string_view> order = {
        MainWindowClass,  "TBeansTableWnd", "TWaitWindow",  ErrorWindowClass, "TCpuPanel",
        "TGenerationWin", "TObjInspWin",    "TPrphInspWin", AppPanelClass,    "TResMeterWin"};
    return order;
}

const std::vector<std::string_view>& WindowsReleaseOrder() {
    static const std::vector<std::string_view> order = {
        "TResMeterWin", AppPanelClass,    "TCpuPanel",      "TPrphInspWin",
        "TObjInspWin",  "TGenerationWin", ErrorWindowClass, "TBeanSelector",
        "TBeanManager", "TWaitWindow",    "TBeansTableWnd", "TSourceEditor"};
    return order;
}

IProgramHost::~IProgramHost() = default;

static void CreatePermanentWindows(IProgramHost& host) {
    for (const std::string_view window : PermanentWindowsCreationOrder()) {
        if (StopCode() != 0) {
            return;
        }
        // The initial project needs the application panel and comes before the resource meter.
        if (window == "TResMeterWin") {
            host.CreateInitialProject();
            if (StopCode() != 0) {
                return;
            }
        }
        if (host.CreateWindow(window) && window == ErrorWindowClass) {
            host.BindErrorWindow();
        }
    }
}

// A failure while tearing down must not keep the program from ending with its stop code; it is
// still shown, so a fault in a window's release is not lost.
template <typename Step> static void Guarded(Step&& step) {
    try {
        step();
    } catch (const std::exception& error) {
        ShowCaughtError(error);
    }
}

static void ReleaseWindows(IProgramHost& host) {
    Guarded([&] { host.LetPendingEventsThrough(); });
    for (const std::string_view window : WindowsReleaseOrder()) {
        Guarded([&] { host.ReleaseWindow(window); });
    }
    Guarded([&] { host.LetPendingEventsThrough(); });
    Guarded([&] { host.ReleaseWindow(MainWindowClass); });
    Guarded([&] { host.LetPendingEventsThrough(); });
}

int RunMainBlock(IProgramHost& host) {
    if (StopCode() == 0 && host.HandOverToRunningInstance()) {
        return 0;
    }
    if (StopCode() == 0) {
        // The windows' start asks the data roots for many names they lack (the user root holds
        // few files): each folder's time is checked once for them all.
        const TSteadyFolderTimes steadyFolders;
        host.InitApplication();
        CreatePermanentWindows(host);
    }
    if (StopCode() == 0) {
        host.RunEventLoop();
    }
    host.RepaintWaitWindow();
    const std::uint8_t code = StopCode();
    if (const std::optional<TStopReport> report = StopCodeReport(code)) {
        ShowMessageBox(report->style, report->text);
    }
    ReleaseWindows(host);
    return code;
}

} // namespace ds
