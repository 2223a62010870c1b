/*
 * Supplies the one shared step of error reporting, turning a file position into message text, and
 * a report that ignores everything. AddFileMessage ends in the virtual AddGroupMessage, so each
 * implementation receives file messages as ordinary group entries.
 */
#include "foundation/i_error_report.h"

#include <charconv>
#include <string>

namespace ds {

IErrorOwner::~IErrorOwner() = default;
IErrorReport::~IErrorReport() = default;

void IErrorReport::AddFileMessage(TMessageFlags flags, std::string_view file, int line,
                                  std::string_view text) {
    if (line <= 0) {
        AddGroupMessage(flags, file, text);
        return;
    }
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, line);
    (void)ec; // sixteen places hold every int
    std::string composed = "at line ";
    composed.append(digits, end);
    composed += ": ";
    composed += text;
    AddGroupMessage(flags, file, composed);
}

void TNullErrorReport::AddKindMessage(TMessageKind, std::string_view, IErrorOwner*) {}
void TNullErrorReport::AddOwnerMessage(TMessageFlags, std::string_view, IErrorOwner*) {}
void TNullErrorReport::AddGroupMessage(TMessageFlags, std::string_view, std::string_view) {}
int TNullErrorReport::DeleteMessages(TMessageFlags, std::string_view) {
    return StatusNone;
}
int TNullErrorReport::DeleteOwnerMessages(std::string_view, std::string_view, bool, bool,
                                          IErrorOwner*) {
    return StatusNone;
}
void TNullErrorReport::RenameGroup(IErrorOwner*, std::string_view, std::string_view) {}
void TNullErrorReport::UpdateCounters(bool) {}
void TNullErrorReport::EnableDisplay(bool) {}
// Stays true even after EnableDisplay(false), since no suspension level is kept.
bool TNullErrorReport::DisplayEnabled() const {
    return true;
}
// Zero whatever was added, so code running with this report cannot learn of a failure from the
// counts.
int TNullErrorReport::ErrorCount() const {
    return 0;
}
int TNullErrorReport::WarningCount() const {
    return 0;
}
int TNullErrorReport::HintCount() const {
    return 0;
}

// Leaves the run state untouched, its severity included.
void TNullErrorReport::ReportToolMessage(TToolRunState&) {}

} // namespace ds
