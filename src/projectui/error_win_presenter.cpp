/*
 * Keeps the Errors window in step with the error list and turns clicks on its rows into jumps. The
 * presenter holds the list's view slot for its lifetime: changed entries are shown at once, while
 * the counters wait for one posted HandleCountersUpdate. A double click gets the file from
 * GroupFile and the line from EntryLineNumber, then opens the editor or, for a bean setting error,
 * asks the surroundings to show the bean. A group index outside the list does nothing.
 */
#include "projectui/error_win_presenter.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/number_conv.h"
#include "foundation/path_utils.h"
#include "foundation/program_messages.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <array>
#include <exception>

namespace ds {

IErrorWinView::~IErrorWinView() = default;
IErrorWinSurroundings::~IErrorWinSurroundings() = default;

std::string ErrorWindowCaption(int errors, int warnings, int hints) {
    return "Errors: " + std::to_string(errors) + ", warnings: " + std::to_string(warnings) +
           ", hints: " + std::to_string(hints);
}

// Tries the prefixes of kinds 0 to 3 in turn and lets the first marker found decide: when no
// number can be read behind it, the later kinds are not tried. The marker may stand anywhere in
// the text.
std::optional<int> EntryLineNumber(std::string_view text) {
    for (int kind = 0; kind < 4; ++kind) {
        const std::string marker = std::string(ErrorKindPrefix(kind)) + "at line";
        const std::size_t hit = text.find(marker);
        if (hit == std::string_view::npos) {
            continue;
        }
        // find counts from 0 and ReadDecimalAt from 1: a marker of 14 characters found at 0 fills
        // positions 1 to 14, so reading starts at 15.
        int pos = static_cast<int>(hit + marker.size()) + 1; // 1-based
        try {
            return ReadDecimalAt(text, pos);
        } catch (const std::exception&) {
            return std::nullopt; // a missing number is ignored silently
        }
    }
    return std::nullopt;
}

TErrorWinPresenter::TErrorWinPresenter(TErrorList& list, IErrorWinView& view,
                                       IErrorWinSurroundings& around)
    : m_list(list), m_view(view), m_around(around), m_previousView(list.View()) {
    // The initializers took m_previousView from the list before this line replaces it. The
    // destructor puts it back, so presenters on one list must go in the reverse order of their
    // creation.
    m_list.SetView(this);
    m_view.SetCaption(ErrorWindowFirstCaption);
}

TErrorWinPresenter::~TErrorWinPresenter() {
    m_list.SetView(m_previousView);
}

void TErrorWinPresenter::EntriesChanged() {
    m_view.ShowEntries();
}

// Only the first request of a burst posts a refresh; later ones just add their wish to raise the
// window. Requests with false, true, false give one post and a pending raise of true.
void TErrorWinPresenter::CountersUpdateRequested(bool bringToFront) {
    if (!m_updateReady) {
        m_pendingRaise = m_pendingRaise || bringToFront;
        return;
    }
    m_pendingRaise = bringToFront;
    m_updateReady = false;
    m_view.PostCountersUpdate();
}

void TErrorWinPresenter::ShowRequested() {
    m_view.ShowWindow();
}

void TErrorWinPresenter::HandleCountersUpdate() {
    if (m_around.AppTerminating()) {
        return;
    }
    // Set before the window is touched, so that a request made during the calls below posts a
    // refresh of its own. On termination the flag stays false and nothing more is posted.
    m_updateReady = true;
    const int errors = m_list.ErrorCount();
    m_view.SetCaption(ErrorWindowCaption(errors, m_list.WarningCount(), m_list.HintCount()));
    if (!m_list.Groups().empty()) {
        m_view.FocusFirstGroup();
    }
    // A raise needs at least one error; warnings and hints alone leave the window where it is.
    if (m_pendingRaise && errors > 0) {
        if (!m_around.FocusErrorWindowOnError()) {
            m_around.HideResourceMeter();
            m_around.CloseBreakpoints();
        } else if (!m_around.ActiveFormBlocksRaise()) {
            m_view.BringToFront();
        }
    }
    if (errors == 0) {
        m_view.ExpandAllGroups();
    }
}

// The size test leaves a lone quote as it is and keeps the length passed to substr from wrapping
// below zero.
static std::string Unquoted(std::string_view text) {
    if (text.size() > 1 && text.front() == '"' && text.back() == '"') {
        return std::string(text.substr(1, text.size() - 2));
    }
    return std::string(text);
}

// The name expanded against the folder and resolved on disk; empty when no such file exists.
static std::string ExistingFile(std::string_view folder, std::string_view name) {
    if (name.empty()) {
        return {};
    }
    const std::string full = IsPathSeparator(name.front()) || folder.empty()
                                 ? std::string(name)
                                 : WithTrailingBackslash(folder) + std::string(name);
    std::string resolved = ResolveStoredPath(full);
    return FileExists(resolved) ? resolved : std::string();
}

static std::string FirstNonEmpty(std::initializer_list<const std::string*> dirs) {
    for (const std::string* dir : dirs) {
        if (!dir->empty()) {
            return *dir;
        }
    }
    return {};
}

// Looks for a tool group in at most two folders, and for another group in the current folder first
// and then under the data roots, so a file of the project hides a data file of the same name.
std::string TErrorWinPresenter::GroupFile(const TErrorGroup& group) const {
    const TErrorJumpDirs dirs = m_around.JumpDirs();
    if (group.key == ToolGroupKey) {
        // Tool output names files relative to the folder the tool ran in; the program never
        // changes its own working folder, so the names are expanded against that folder.
        const std::string base =
            FirstNonEmpty({&dirs.lastGenEventsDir, &dirs.eventsDirAbs, &dirs.projectDir});
        std::string file = ExistingFile(base, Unquoted(group.text));
        if (!file.empty() || dirs.lastGenCompiledDir.empty() ||
            SameText(dirs.lastGenCompiledDir, base)) {
            return file;
        }
        return ExistingFile(dirs.lastGenCompiledDir, group.text);
    }
    if (std::string local = ExistingFile(dirs.currentFolder, group.text); !local.empty()) {
        return local;
    }
    try {
        if (const auto root = DataFiles().FindDataRootPlain(group.text)) {
            return ResolveUnderRoot(*root, group.text);
        }
    } catch (const std::exception&) {
        // A group text that is no file name at all (a bean's name) has no file.
    }
    return {};
}

void TErrorWinPresenter::DoubleClick(int groupIndex, int entryIndex) {
    const auto& groups = m_list.Groups();
    if (groupIndex < 0 || static_cast<std::size_t>(groupIndex) >= groups.size()) {
        return;
    }
    const TErrorGroup& group = *groups[static_cast<std::size_t>(groupIndex)];
    const std::string file = GroupFile(group);
    if (entryIndex < 0) {
        if (!file.empty()) {
            (void)SourceEditor().OpenFileInEditor(file);
        }
        return;
    }
    if (static_cast<std::size_t>(entryIndex) >= group.entries.size()) {
        return;
    }
    const std::string& text = group.entries[static_cast<std::size_t>(entryIndex)].text;
    if (const std::optional<int> line = EntryLineNumber(text)) {
        if (!file.empty()) {
            (void)SourceEditor().OpenFileAtLine(file, *line);
        }
        return;
    }
    // The whole text must equal the message, and a group without an owner path has no bean to
    // show.
    if (text == std::string(ErrorKindPrefix(0)) + GetProgramMessage(MsgBeanSettingError) &&
        group.ownerPath) {
        m_around.ShowBeanInInspector(*group.ownerPath);
    }
}

void TErrorWinPresenter::Click(int groupIndex) {
    const auto& groups = m_list.Groups();
    if (groupIndex < 0 || static_cast<std::size_t>(groupIndex) >= groups.size()) {
        return;
    }
    const TErrorGroup& group = *groups[static_cast<std::size_t>(groupIndex)];
    if (group.ownerPath) {
        m_around.SelectNode(*group.ownerPath);
    }
}

std::string TErrorWinPresenter::CopyText() const {
    std::vector<std::string> lines;
    if (!m_list.CopyLines(lines)) {
        return {};
    }
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

void TErrorWinPresenter::DeleteToolMessages() {
    (void)m_list.DeleteMessages(mfTool, "");
}

void TErrorWinPresenter::DeleteGenerationMessages() {
    (void)m_list.DeleteMessages(mfGeneration, "");
}

void TErrorWinPresenter::ShowHelp() {
    Shell().ShowHelpTopic(ErrorWindowHelpTopic);
}

} // namespace ds
