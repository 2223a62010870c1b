#pragma once
// The signal list every generation writes into the documentation folder: which user signal
// stands on which CPU pin and back, so the user can wire the board without opening the project.

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IClock;
class TProject;

// The pairs of the active beans, pins first: "pin=signal" and "signal=pin" in the order the beans
// add them (from the last bean, pairs of chosen pins before the others).
struct TSignalPairs {
    std::vector<std::string> pinToSignal;
    std::vector<std::string> signalToPin;
};

[[nodiscard]] TSignalPairs CollectSignalPairs(const TProject& project);

// The text of the list; dateTime in the system's date-time number, written "yyyy-mm-dd, hh:nn"
// whatever the user's locale. Duplicate entries (ignoring case) are dropped and both tables sorted.
[[nodiscard]] std::vector<std::string> SignalListLines(std::string_view projectName,
                                                       std::string_view versionText,
                                                       double dateTime, TSignalPairs pairs);

// Documentation folder + project name + "_SIGNALS." + the compiler's text-document extension.
[[nodiscard]] std::string SignalListFileName(const TProject& project);

// Writes the list (asking the user when the file stays unwritable), records it as the
// generation's SignalListFile and as generated documentation. False when it was not written;
// the record is then left as it was.
bool WriteSignalList(TProject& project, const IClock& clock);

} // namespace ds
