/*
 * Turns messages from beans, scripts and external tools into entries of the error list. The adding
 * methods choose flags and a group and all end in Add, which passes the quiet setting on to the
 * list; the remaining methods hand their call to the list unchanged. For tools, ReportToolMessage
 * reads a TToolRunState that was filled in beforehand, builds group and text from it, and writes
 * back whether the tool reported, failed or should stop collecting.
 */
#include "projectui/error_adapter.h"

#include "projectui/error_list.h"

#include "foundation/ks_sts.h"
#include "platform/file_system.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace ds {

namespace {

constexpr std::string_view NoOwnerGroup = "Dadarev Studio";
// Tool messages stop once the list holds more counted entries than this.
constexpr int ToolMessageLimit = 512;

// The result is OR-ed into the flags, so 0 for any other phase adds nothing.
TMessageFlags ScriptClassFlag(std::uint8_t scriptPhase) {
    switch (scriptPhase) {
    case 1:
        return mfChangeScript;
    case 2:
        return mfTestScript;
    case 3:
        return mfTestScript2;
    default:
        return 0;
    }
}

void AppendNumber(std::string& out, unsigned value) {
    char digits[12];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec; // twelve places hold every unsigned
    // to_chars writes no terminating zero, so the end pointer sets the length.
    out.append(digits, end);
}

// The group of a tool message naming a file: its full path when it exists below the tool's
// working directory or, named absolutely, as given; else the name unchanged. A relative name is
// never looked up in the process current directory, which belongs to no project or tool.
std::string ToolFileGroup(const TToolRunState& tool) {
    if (!tool.ToolWorkDir.empty()) {
        const std::string inWorkDir = JoinPath(tool.ToolWorkDir, tool.MsgFile);
        if (FileExists(inWorkDir)) {
            return AbsolutePath(inWorkDir);
        }
    }
    if (tool.MsgFile.front() == '/' && FileExists(tool.MsgFile)) {
        return AbsolutePath(tool.MsgFile);
    }
    return tool.MsgFile;
}

std::string ToolMessageText(TToolRunState& tool) {
    if (tool.MsgLine == 0) {
        return tool.MsgText;
    }
    std::string text = "at line ";
    AppendNumber(text, tool.MsgLine);
    if (tool.MsgColumn != 0) {
        text += " column ";
        AppendNumber(text, tool.MsgColumn);
    }
    if (!tool.MsgText.empty()) {
        char& first = tool.MsgText.front();
        if (first >= 'A' && first <= 'Z') {
            // Lowers the letter in the tool state itself, not in a copy, so MsgText stays changed
            // after the call.
            first = static_cast<char>(first - 'A' + 'a');
        }
        text += ":";
        text += tool.MsgText;
    }
    text += " [from tool: ";
    text += tool.ToolName;
    text += "]";
    if (tool.MsgSeverity == 4) {
        text += " - FATAL ERROR";
    }
    return text;
}

// Resets the severity however the report ends, so a failed report is never repeated.
class TSeverityReset final {
public:
    explicit TSeverityReset(TToolRunState& tool) : m_tool(tool) {}
    // Runs on early returns and on exceptions alike.
    ~TSeverityReset() { m_tool.MsgSeverity = 0; }
    TSeverityReset(const TSeverityReset&) = delete;
    TSeverityReset& operator=(const TSeverityReset&) = delete;

private:
    TToolRunState& m_tool;
};

} // namespace

TMessageFlags ToolSeverityFlags(int severity) {
    switch (severity) {
    case 1:
        return mfTool | mfHint;
    case 2:
        return mfTool | mfWarning;
    case 3:
    // Both severities count as errors; only ToolMessageText tells a fatal one apart, by its
    // ending.
    case 4:
        return mfTool | mfError;
    default:
        return mfInternal;
    }
}

// Keeps plain pointers and owns neither object, so both must outlive the adapter.
TErrorAdapter::TErrorAdapter(TKS_Sts& status, TErrorList& list)
    : m_status(&status), m_list(&list) {}

void TErrorAdapter::SetErrorWindow(IErrorListView* window) noexcept {
    m_list->SetView(window);
}

void TErrorAdapter::Add(TMessageFlags flags, std::string_view group, std::string_view text,
                        IErrorOwner* owner) {
    // The quiet setting is read for each message, so a change takes effect from the next one on.
    m_list->AddMessage(flags, group, text, owner, m_status->ErrorsWindowQuiet);
}

void TErrorAdapter::AddKindMessage(TMessageKind kind, std::string_view text, IErrorOwner* owner) {
    // As unsigned, a negative value becomes a large one, so a single comparison rejects both ends
    // before KindFlag sees the kind.
    const auto number = static_cast<unsigned>(kind);
    if (number >= MessageKindCount) {
        throw std::out_of_range("Range check error");
    }
    TMessageFlags flags = KindFlag(kind);
    if (owner == nullptr) {
        Add(flags, NoOwnerGroup, text, nullptr);
        return;
    }
    // Only components get the flag of the script phase now running; other owners keep the plain
    // kind flag.
    if (owner->ErrorOwnerIsComponent()) {
        flags |= ScriptClassFlag(m_status->RunningChangeScript);
    }
    Add(flags, owner->ErrorOwnerName(), text, owner);
}

// Takes the flags as given and, unlike AddKindMessage, adds no script flag.
void TErrorAdapter::AddOwnerMessage(TMessageFlags flags, std::string_view text,
                                    IErrorOwner* owner) {
    if (owner == nullptr) {
        Add(flags, NoOwnerGroup, text, nullptr);
        return;
    }
    Add(flags, owner->ErrorOwnerName(), text, owner);
}

void TErrorAdapter::AddGroupMessage(TMessageFlags flags, std::string_view group,
                                    std::string_view text) {
    Add(flags, group, text, nullptr);
}

int TErrorAdapter::DeleteMessages(TMessageFlags mask, std::string_view group) {
    return m_list->DeleteMessages(mask, group);
}

int TErrorAdapter::DeleteOwnerMessages(std::string_view group, std::string_view text,
                                       bool keepChangeScript, bool keepTestScript,
                                       IErrorOwner* owner) {
    return m_list->DeleteOwnerMessages(group, text, keepChangeScript, keepTestScript, owner);
}

void TErrorAdapter::RenameGroup(IErrorOwner* owner, std::string_view oldGroup,
                                std::string_view newGroup) {
    m_list->RenameGroup(owner, oldGroup, newGroup);
}

void TErrorAdapter::UpdateCounters(bool bringToFront) {
    m_list->RequestCountersUpdate(bringToFront);
}
void TErrorAdapter::EnableDisplay(bool enable) {
    m_list->EnableDisplay(enable);
}
bool TErrorAdapter::DisplayEnabled() const {
    return m_list->DisplayEnabled();
}
int TErrorAdapter::ErrorCount() const {
    return m_list->ErrorCount();
}
int TErrorAdapter::WarningCount() const {
    return m_list->WarningCount();
}
int TErrorAdapter::HintCount() const {
    return m_list->HintCount();
}

// Reports from the run state shared through the status object.
void TErrorAdapter::ReportToolMessage() {
    ReportToolMessage(m_status->ToolRun);
}

void TErrorAdapter::ReportToolMessage(TToolRunState& tool) {
    // Created before the first check, so the severity is cleared even when nothing is reported.
    const TSeverityReset reset(tool);
    if (!tool.CollectToolMessages || tool.MsgText.empty() || tool.MsgSeverity == 0) {
        return;
    }
    if (tool.MsgFile.empty() && !tool.ToolDefaultFile.empty()) {
        // Stored back in the state, since ToolFileGroup reads the name from there.
        tool.MsgFile = tool.ToolDefaultFile;
    }
    std::string group;
    std::string text;
    if (tool.MsgFile.empty()) {
        // Without a file the message goes under the tool's own group, and any line number is left
        // out.
        group = tool.ToolGroup;
        text = tool.MsgText;
    } else {
        group = ToolFileGroup(tool);
        text = ToolMessageText(tool);
    }
    const TMessageFlags flags = ToolSeverityFlags(tool.MsgSeverity);
    tool.ToolReported = true;
    if (flags & mfError) {
        tool.ToolFailed = true;
    }
    AddGroupMessage(flags, group, text);
    // Checked after adding: the message that brings the total to 513 is still listed, and later
    // ones are skipped until collecting is switched on again. The total covers the whole list, not
    // just this tool's entries.
    if (m_list->ErrorCount() + m_list->WarningCount() + m_list->HintCount() > ToolMessageLimit) {
        tool.CollectToolMessages = false;
    }
}

} // namespace ds
