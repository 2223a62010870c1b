#pragma once
// The error adapter of a status record: turns message kinds, owners and tool messages into
// entries of the program's error list, which the Errors window displays once it is bound.

#include "foundation/i_error_report.h"

#include <string_view>

namespace ds {

class IErrorListView;
class TErrorList;
struct TKS_Sts;

// Flags word of a tool severity 0 to 4 (0 is never reported).
[[nodiscard]] TMessageFlags ToolSeverityFlags(int severity);

// Owned by its status record; reports into a list that the record gives it (shared by every
// record of the program), so entries and counts exist whether or not a window is bound.
class TErrorAdapter final : public IErrorReport {
public:
    TErrorAdapter(TKS_Sts& status, TErrorList& list);
    TErrorAdapter(const TErrorAdapter&) = delete;
    TErrorAdapter& operator=(const TErrorAdapter&) = delete;

    [[nodiscard]] TKS_Sts& Status() const noexcept { return *m_status; }
    [[nodiscard]] TErrorList& List() const noexcept { return *m_list; }
    // Binds the Errors window to the list (nullptr unbinds it).
    void SetErrorWindow(IErrorListView* window) noexcept;

    // Throws std::out_of_range for a kind above 17.
    void AddKindMessage(TMessageKind kind, std::string_view text, IErrorOwner* owner) override;
    void AddOwnerMessage(TMessageFlags flags, std::string_view text, IErrorOwner* owner) override;
    void AddGroupMessage(TMessageFlags flags, std::string_view group,
                         std::string_view text) override;
    int DeleteMessages(TMessageFlags mask, std::string_view group) override;
    int DeleteOwnerMessages(std::string_view group, std::string_view text, bool keepChangeScript,
                            bool keepTestScript, IErrorOwner* owner) override;
    void RenameGroup(IErrorOwner* owner, std::string_view oldGroup,
                     std::string_view newGroup) override;
    void UpdateCounters(bool bringToFront) override;
    void EnableDisplay(bool enable) override;
    [[nodiscard]] bool DisplayEnabled() const override;
    [[nodiscard]] int ErrorCount() const override;
    [[nodiscard]] int WarningCount() const override;
    [[nodiscard]] int HintCount() const override;

    // Reports the message that the tool runner has just placed in the record's tool-run state.
    // Main thread only: the runner hands its messages over in order from its worker.
    void ReportToolMessage();
    void ReportToolMessage(TToolRunState& tool) override;

private:
    void Add(TMessageFlags flags, std::string_view group, std::string_view text,
             IErrorOwner* owner);

    TKS_Sts* m_status;
    TErrorList* m_list;
};

} // namespace ds
