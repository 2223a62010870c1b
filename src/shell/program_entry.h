#pragma once
// The program's main block: whether this process may start at all, the permanent windows created
// and released in a fixed order, the event loop, and the stop code that ends the program and
// becomes its exit code. The windows are the host's business; this unit only decides the order.

#include "foundation/message_box.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The program-wide stop code: 0 while the program runs. Non-zero means "stop": no further window
// is created, the event loop does not start or the idle step ends it, and the code becomes the
// exit code.
constexpr std::uint8_t StopConfigurationCorrupted = 1;
constexpr std::uint8_t StopVersionMismatch = 3;
constexpr std::uint8_t StopSelfUpdate = 255;

[[nodiscard]] std::uint8_t StopCode() noexcept;
void SetStopCode(std::uint8_t code) noexcept;

// What is shown after the event loop for a stop code; nothing for 0 and for 255.
struct TStopReport {
    TMsgFlags style = ERROR;
    std::string text;
};
[[nodiscard]] std::optional<TStopReport> StopCodeReport(std::uint8_t code);

// The permanent windows, by class name, in the order the main block creates them; the initial
// project is made between the application panel and the resource meter.
[[nodiscard]] const std::vector<std::string_view>& PermanentWindowsCreationOrder();
// The windows released after the loop, in order, each when it exists; the main window goes last.
[[nodiscard]] const std::vector<std::string_view>& WindowsReleaseOrder();

inline constexpr std::string_view MainWindowClass = "TKS_MainPanel";
inline constexpr std::string_view ErrorWindowClass = "TErrorWin";
inline constexpr std::string_view AppPanelClass = "TAppPanel";

// What the main block asks of the windowed program.
class IProgramHost {
public:
    virtual ~IProgramHost();
    // True when this process must end at once: a running instance took the command line's file
    // or the user chose not to start a second one.
    [[nodiscard]] virtual bool HandOverToRunningInstance() = 0;
    virtual void InitApplication() = 0;
    // Creates the permanent window of that class; false when this build has none (it is skipped).
    virtual bool CreateWindow(std::string_view className) = 0;
    // Binds the global status record's error adapter to the Errors window just created.
    virtual void BindErrorWindow() = 0;
    virtual void CreateInitialProject() = 0;
    virtual void RunEventLoop() = 0;
    virtual void RepaintWaitWindow() = 0;
    // Releases the window of that class when it exists.
    virtual void ReleaseWindow(std::string_view className) = 0;
    virtual void LetPendingEventsThrough() = 0;
};

// Runs the main block and answers the process exit code (the stop code). The stop report goes
// through the message box service. Exceptions while releasing the windows are shown and the
// release goes on, so the program still ends with its stop code.
[[nodiscard]] int RunMainBlock(IProgramHost& host);

} // namespace ds
