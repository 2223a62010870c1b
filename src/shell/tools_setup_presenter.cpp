/*
 * Keeps a working copy of the tool list while the user edits it, and checks that copy when OK is
 * pressed. m_index names the entry whose fields the view's editors hold, or is -1 for none. The
 * list commands therefore call Store before they move m_index or rearrange m_tools, and Show once
 * both agree again. Swapping that order would write one tool's fields over another's. Nothing is
 * saved here: the edited list is read through Tools.
 */
#include "shell/tools_setup_presenter.h"

#include "shell/external_tools.h"
#include "shell/internal_make.h"

#include "foundation/ascii.h"
#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "items/i_shell.h"
#include "platform/file_system.h"
#include "template/compiler_desc.h"

#include <algorithm>
#include <utility>

namespace ds {

IToolsSetupView::~IToolsSetupView() = default;

namespace {

// Accepts printable ASCII from space to tilde, less the listed punctuation. The bytes of a
// non-ASCII UTF-8 letter fall outside that range whether char is signed or not, so such letters
// are refused.
bool IsToolNameChar(char c) {
    return c >= ' ' && c <= '~' && std::string_view("\"%*/:<>?\\|").find(c) == std::string::npos;
}

struct TBrowseField {
    // A pointer to member lets Browse read and replace whichever field the button stands for
    // through the same code.
    std::string TToolEntry::*field;
    std::string_view title;
    std::string_view filter;
};

// The file dialogs of the browse buttons. Programs here need no extension, so the program's
// dialog lists every file.
TBrowseField BrowseFieldOf(TToolBrowse which) {
    constexpr std::string_view AnyFile = "Any file (*.*)|*.*";
    switch (which) {
    case TToolBrowse::Program:
        return {&TToolEntry::executable, "Application", "Any file (*)|*"};
    case TToolBrowse::WorkDir:
        // The filter stays empty because Browse opens a folder dialog for this field and passes no
        // filter to it.
        return {&TToolEntry::workDir, "Tool working directory", {}};
    case TToolBrowse::Input:
        return {&TToolEntry::inpPth, "Input file", AnyFile};
    case TToolBrowse::Output:
        return {&TToolEntry::outPth, "Output file", AnyFile};
    case TToolBrowse::ErrorOutput:
        return {&TToolEntry::errPth, "Error output file", AnyFile};
    }
    return {&TToolEntry::executable, "Application", "Any file (*)|*"};
}

} // namespace

std::vector<std::string> ToolNameChoices(const TCompilerDescriptions* compilers) {
    std::vector<std::string> names{std::string(ExternalTextEditorTool)};
    // The null test comes first, so without compiler descriptions the result is the text editor's
    // name alone.
    for (std::size_t i = 0; compilers != nullptr && i < compilers->Count(); ++i) {
        const std::string& name = compilers->At(i).Description;
        // Compares with everything gathered so far, the text editor's name included, so a compiler
        // described under that name adds no second entry.
        const bool listed = std::any_of(names.begin(), names.end(),
                                        [&](const std::string& n) { return SameText(n, name); });
        if (!name.empty() && !listed) {
            names.push_back(name);
        }
    }
    return names;
}

TToolsSetupPresenter::TToolsSetupPresenter(
    std::vector<TToolEntry> tools, IToolsSetupView& view,
    std::function<std::optional<std::string>(std::string_view)> expandProgram,
    std::string installRoot)
    : m_tools(std::move(tools)), m_view(view), m_expandProgram(std::move(expandProgram)),
      m_installRoot(std::move(installRoot)) {}

void TToolsSetupPresenter::Open(int rememberedIndex) {
    // The editors hold no tool of this list yet; -1 makes the Store inside Select do nothing
    // instead of overwriting an entry. With three tools, a remembered index of 7 selects 0; with
    // an empty list the selection is -1.
    m_index = -1;
    const int last = static_cast<int>(m_tools.size()) - 1;
    Select(rememberedIndex >= 0 && rememberedIndex <= last ? rememberedIndex
                                                           : (last >= 0 ? 0 : -1));
}

void TToolsSetupPresenter::Store() {
    if (m_index < 0 || m_index >= static_cast<int>(m_tools.size())) {
        return;
    }
    // The view's entry replaces the stored one as a whole, so a field it does not carry has to be
    // copied over from the old entry before the assignment.
    TToolEntry edited = m_view.EditedTool();
    // Fields the dialog has no editor for stay as they were.
    edited.environment = m_tools[static_cast<std::size_t>(m_index)].environment;
    edited.order = m_tools[static_cast<std::size_t>(m_index)].order;
    // The menu name and the hot key's text are derived from the name and the key code on every
    // store, so they follow those two edits.
    edited.menuName = edited.name;
    edited.hotKey = ToolHotKeyText(edited.hotKeyCode);
    m_tools[static_cast<std::size_t>(m_index)] = std::move(edited);
}

void TToolsSetupPresenter::Show() {
    std::vector<std::string> names;
    for (const TToolEntry& tool : m_tools) {
        names.push_back(tool.name);
    }
    m_view.ShowToolNames(names, m_index);
    m_view.ShowTool(m_index >= 0 ? &m_tools[static_cast<std::size_t>(m_index)] : nullptr);
    const int last = static_cast<int>(m_tools.size()) - 1;
    // With three tools and the first selected, up is off while down and remove are on; with no
    // selection all three are off.
    m_view.EnableListButtons(m_index > 0, m_index >= 0 && m_index < last, m_index >= 0);
}

void TToolsSetupPresenter::Select(int index) {
    Store();
    m_index = index >= 0 && index < static_cast<int>(m_tools.size()) ? index : -1;
    Show();
}

void TToolsSetupPresenter::AddTool() {
    Store();
    TToolEntry tool;
    // The name is not made unique: two tools added in a row are both "NewTool", and Check refuses
    // the list until one is renamed.
    tool.name = "NewTool";
    tool.menuName = tool.name;
    tool.visible = true;
    m_tools.push_back(std::move(tool));
    m_index = static_cast<int>(m_tools.size()) - 1;
    Show();
}

void TToolsSetupPresenter::CopyTool() {
    if (m_index < 0) {
        return;
    }
    Store();
    // Taken after Store, so the copy includes what was just typed, and held by value because
    // push_back may reallocate the vector.
    TToolEntry copy = m_tools[static_cast<std::size_t>(m_index)];
    copy.name = "Copy of " + copy.name;
    copy.menuName = copy.name;
    m_tools.push_back(std::move(copy));
    m_index = static_cast<int>(m_tools.size()) - 1;
    Show();
}

void TToolsSetupPresenter::DeleteTool() {
    if (m_index < 0) {
        return;
    }
    Store();
    // This reference into the list is good only until the erase below. When the user declines, the
    // edits stored above stay in the list.
    const std::string& name = m_tools[static_cast<std::size_t>(m_index)].name;
    if (ShowMessageBox(YN_CNFRM_N, "Do you really want to remove tool \"" + name + "\"?") !=
        ModalYes) {
        return;
    }
    m_tools.erase(m_tools.begin() + m_index);
    // The next tool has moved into the freed place, so the index normally stays. Deleting the last
    // of three takes it from 2 to 1, and deleting the sole tool gives -1. No Store may run between
    // the erase and Show, as the editors still hold the deleted tool.
    m_index = std::min(m_index, static_cast<int>(m_tools.size()) - 1);
    Show();
}

void TToolsSetupPresenter::MoveTo(int target) {
    if (m_index < 0 || target < 0 || target >= static_cast<int>(m_tools.size()) ||
        target == m_index) {
        return;
    }
    Store();
    TToolEntry moved = std::move(m_tools[static_cast<std::size_t>(m_index)]);
    m_tools.erase(m_tools.begin() + m_index);
    // The target is the final position, counted after the erase, so it needs no adjustment: moving
    // A in A B C D to 2 leaves B C D, then gives B C A D.
    m_tools.insert(m_tools.begin() + target, std::move(moved));
    m_index = target;
    Show();
}

std::string TToolsSetupPresenter::BrowseStartDirectory(std::string_view text) const {
    std::optional<std::string> path(text);
    if (text.find('$') != std::string_view::npos) {
        // Text with a macro that cannot be expanded, or with no expander set, gives no path and so
        // ends at the fallback folder below.
        path = m_expandProgram ? m_expandProgram(text) : std::nullopt;
    }
    std::string folder = path ? ParentDirectory(*path) : std::string();
    // With the root "/opt/ds", "bin/cc" starts in "/opt/ds/bin", while a bare "cc" has no folder
    // and starts in the folder holding the root.
    if (!folder.empty() && folder.front() != '/') {
        folder = JoinPath(m_installRoot, folder);
    }
    return !folder.empty() ? folder : ParentDirectory(m_installRoot);
}

void TToolsSetupPresenter::Browse(TToolBrowse which) {
    if (m_index < 0) {
        return;
    }
    // Brings typed text into the list first: the dialog then starts from it, and the ShowTool at
    // the end does not put older values back into the other editors.
    Store();
    TToolEntry& tool = m_tools[static_cast<std::size_t>(m_index)];
    const TBrowseField browse = BrowseFieldOf(which);
    std::string& text = tool.*(browse.field);
    if (which == TToolBrowse::WorkDir) {
        // The dialog works on a copy, so cancelling leaves the field untouched.
        std::string folder = text;
        if (!Shell().BrowseForFolder("ToolWorkDir\\", true, folder, browse.title)) {
            return;
        }
        text = folder;
    } else {
        const std::optional<std::string> chosen =
            m_view.ChooseToolFile(browse.title, browse.filter, BrowseStartDirectory(text));
        if (!chosen) {
            return;
        }
        text = *chosen;
    }
    m_view.ShowTool(&tool);
}

void TToolsSetupPresenter::MoveUp() {
    // At either end of the list, or without a selection, MoveTo turns the request down, so neither
    // move command checks for itself.
    MoveTo(m_index - 1);
}

void TToolsSetupPresenter::MoveDown() {
    MoveTo(m_index + 1);
}

std::optional<std::string> TToolsSetupPresenter::NameProblem(std::size_t i) const {
    const std::string& name = m_tools[i].name;
    if (name.empty()) {
        return "Selected tool has no name";
    }
    // Scans from the end, so the last bad character is the one named: "a*b?" reports "?".
    for (auto c = name.rbegin(); c != name.rend(); ++c) {
        if (!IsToolNameChar(*c)) {
            return "Error in tool name \"" + name + "\", character \"" + std::string(1, *c) +
                   "\" cannot be used in tool name";
        }
    }
    // Looking at later entries is enough, because Check visits the tools in order and meets a pair
    // at its first member.
    for (std::size_t later = i + 1; later < m_tools.size(); ++later) {
        if (SameText(m_tools[later].name, name)) {
            return "Tool name \"" + m_tools[later].name + "\" is duplicated";
        }
    }
    return std::nullopt;
}

bool TToolsSetupPresenter::ProgramFound(const TToolEntry& tool, bool& noToAll) const {
    const std::optional<std::string> program =
        m_expandProgram ? m_expandProgram(tool.executable) : std::optional(tool.executable);
    // A program whose macros cannot be expanded passes without a question, and so does the
    // internal make, which is not looked up as a file.
    if (!program || SameText(*program, InternalMakeTool)) {
        return true;
    }
    const std::string path =
        program->starts_with('/') ? *program : JoinPath(m_installRoot, *program);
    if (FileExists(path)) {
        return true;
    }
    const int answer = ShowMessageBox(MsgKindConfirmation | MsgButtonYes | MsgButtonNo |
                                          MsgButtonNoToAll | MsgFocusNo,
                                      "Application \"" + path + "\" not found (tool \"" +
                                          tool.name + "\"), do you want to change it now?");
    if (answer == ModalYes) {
        return false;
    }
    // Any answer other than Yes or No, closing the box as "no to all" included, ends the program
    // questions for the rest of this check.
    noToAll = answer != ModalNo;
    return true;
}

bool TToolsSetupPresenter::Check() {
    Store();
    // Numbered before the checks, so the order follows the list even when a problem stops the
    // check below.
    for (std::size_t i = 0; i < m_tools.size(); ++i) {
        m_tools[i].order = static_cast<std::int64_t>(i);
    }
    bool noToAll = false;
    for (std::size_t i = 0; i < m_tools.size(); ++i) {
        const std::optional<std::string> problem = NameProblem(i);
        // The name is checked for hidden tools too, the program only for visible ones. A name
        // problem comes first and suppresses the question about the program.
        const bool stop = problem.has_value() ||
                          (!noToAll && m_tools[i].visible && !ProgramFound(m_tools[i], noToAll));
        if (!stop) {
            continue;
        }
        // Set directly, since Store has already run. The tool is shown before its message; a
        // missing program was already asked about in ProgramFound and gets no second box.
        m_index = static_cast<int>(i);
        Show();
        if (problem) {
            (void)ShowMessageBox(ERROR, *problem);
        }
        return false;
    }
    return true;
}

} // namespace ds
