/*
 * Finds external tools whose program cannot be found, searches folders for files with the same
 * name and lets the user assign each match. Tool entries are edited in place: the check yields
 * indexes into the list, the search keeps those indexes and writes an accepted path into the
 * entry. The outer calls load the list, run the search and save the list only if a path changed. A
 * marker file decides whether this runs at all, and the boolean handed back through the calls
 * tells whether that marker may go.
 */
#include "shell/missing_tools.h"

#include "shell/external_tools.h"
#include "shell/tool_runner.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/message_box.h"
#include "items/i_shell.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <optional>

namespace ds {

namespace {

struct TMissingTool {
    std::string fileName; // the program's file name, compared without case
    // Stays valid only while the tools are neither reordered nor resized, so sorting the missing
    // tools leaves the tools themselves alone.
    std::size_t index;    // in the tools
};

// Both separators count, so "C:\bin\cc.exe" gives "cc.exe" on any platform. A path ending in a
// separator gives an empty name.
std::string_view BaseName(std::string_view program) {
    const std::size_t slash = program.find_last_of("/\\");
    return slash == std::string_view::npos ? program : program.substr(slash + 1);
}

bool IsAbsolute(std::string_view path) {
    return !path.empty() && (path.front() == '/' || path.front() == '\\');
}

// One search: the tools still missing, the answers so far.
class TToolSearch {
public:
    TToolSearch(std::vector<TToolEntry>& tools, std::vector<TMissingTool> missing)
        : m_tools(tools), m_missing(std::move(missing)) {}

    [[nodiscard]] bool Done() const { return m_missing.empty() || m_cancelled; }
    [[nodiscard]] bool Cancelled() const { return m_cancelled; }

    // Asks Done() before each entry, so a cancel or the last assignment also unwinds all outer
    // levels of the recursion.
    void SearchFolder(const std::string& folder, bool recursive) {
        for (const TDirEntry& entry : ListDirectory(folder)) {
            if (Done()) {
                return;
            }
            const std::string path = JoinPath(folder, entry.name);
            if (!entry.isDirectory) {
                // Linked directories are not entered, as a link to a parent folder could make the
                // recursion endless. Linked files are still offered.
                OfferFile(entry.name, path);
            } else if (recursive && !entry.isLink) {
                SearchFolder(path, true);
            }
        }
    }

private:
    // One file may serve several tools, so the whole list is walked and each match gets its own
    // question. After "No" the tool stays missing, and a later file of the same name is offered
    // again.
    void OfferFile(std::string_view name, const std::string& path) {
        for (std::size_t i = 0; i < m_missing.size() && !m_cancelled;) {
            if (!SameText(m_missing[i].fileName, name)) {
                ++i;
                continue;
            }
            TToolEntry& tool = m_tools[m_missing[i].index];
            const int answer =
                ShowMessageBox(YNC_CNFRM, "Assign the application:\r " + path + "\rto the tool \"" +
                                              tool.name + "\"?");
            if (answer == ModalYes) {
                tool.executable = path;
                // The next tool moves into position i, so i must not advance here.
                m_missing.erase(m_missing.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (answer == ModalNo) {
                ++i;
            } else {
                // Any answer other than yes or no ends the whole search; paths assigned before it
                // are kept.
                m_cancelled = true;
            }
        }
    }

    std::vector<TToolEntry>& m_tools;
    std::vector<TMissingTool> m_missing;
    bool m_cancelled = false;
};

// Ends the main window's busy state however the search ends.
class TShellBusyScope final {
public:
    explicit TShellBusyScope(std::string_view caption) { Shell().BeginBusy(caption); }
    ~TShellBusyScope() { Shell().EndBusy(); }
    // A copy would call EndBusy a second time for one BeginBusy.
    TShellBusyScope(const TShellBusyScope&) = delete;
    TShellBusyScope& operator=(const TShellBusyScope&) = delete;
};

} // namespace

TToolSearchPlaces DefaultToolSearchPlaces() {
    TToolSearchPlaces places;
    const std::string path = GetEnv("PATH").value_or("");
    std::size_t start = 0;
    // Empty parts are dropped: "/usr/bin::/bin" gives "/usr/bin" and "/bin". With no colon left,
    // the minimum turns npos into the length, and the start then passes the end and stops the
    // loop.
    while (start <= path.size()) {
        const std::size_t colon = std::min(path.find(':', start), path.size());
        if (colon > start) {
            places.folders.push_back(path.substr(start, colon - start));
        }
        start = colon + 1;
    }
    places.roots = {"/usr/local", "/opt"};
    if (const std::optional<std::string> home = GetEnv("HOME"); home && !home->empty()) {
        places.roots.push_back(*home);
    }
    return places;
}

// Hidden tools, empty programs and those starting with "$" are never reported, nor are paths
// without a file name.
std::vector<std::size_t> MissingToolIndexes(const std::vector<TToolEntry>& tools,
                                            std::string_view installRoot) {
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const TToolEntry& tool = tools[i];
        const std::string& program = tool.executable;
        // "#MAKE#" is the internal make, no program.
        if (!tool.visible || program.empty() || program.front() == '$' || program == "#MAKE#" ||
            BaseName(program).empty() || FileExists(program) || FoundOnSearchPath(program)) {
            continue;
        }
        // A relative program also counts as found under the install root or the tool's own working
        // folder.
        if (!IsAbsolute(program) &&
            (FileExists(JoinPath(installRoot, program)) ||
             (!tool.workDir.empty() && FileExists(JoinPath(tool.workDir, program))))) {
            continue;
        }
        missing.push_back(i);
    }
    return missing;
}

// True means the caller need not ask again: nothing was missing, the search ran without a cancel,
// or the user ticked the box. Without ask the search starts at once, but each match is still
// confirmed.
bool FindMissingTools(std::vector<TToolEntry>& tools, bool ask, bool offerDoNotAsk,
                      const TToolSearchPlaces& places, std::string_view installRoot) {
    std::vector<TMissingTool> missing;
    for (const std::size_t index : MissingToolIndexes(tools, installRoot)) {
        missing.push_back({std::string(BaseName(tools[index].executable)), index});
    }
    if (missing.empty()) {
        return true;
    }
    std::stable_sort(missing.begin(), missing.end(),
                     [](const TMissingTool& a, const TMissingTool& b) {
                         return LowerCase(a.fileName) < LowerCase(b.fileName);
                     });
    bool doNotAsk = false;
    if (ask) {
        std::string text = "There are some external tools with unknown or incorrect path. Dadarev "
                           "Studio can find these tools automatically on your computer. Do you "
                           "want to find these tools now?\r\rWarning: This action may take "
                           "several minutes. The tools may be configured manually in \"main menu "
                           "| Options | Tools setup\"\rList of unknown tools: ";
        // The text must be built before the list is moved into the search below.
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            text += tools[it->index].name + "(" + LowerCase(it->fileName) + "); ";
        }
        const int answer = offerDoNotAsk
                               ? ShowMessageBoxEx(YN_CNFRM, text, "Do not ask again", &doNotAsk)
                               : ShowMessageBox(YN_CNFRM, text);
        if (answer != ModalYes) {
            return doNotAsk;
        }
    }
    TToolSearch search(tools, std::move(missing));
    {
        const TShellBusyScope busy("Searching external tools");
        // Folders are taken last to first and without their subfolders; the roots follow with
        // their whole trees, only while tools are still missing.
        for (auto it = places.folders.rbegin(); it != places.folders.rend() && !search.Done();
             ++it) {
            if (DirectoryExists(*it)) {
                search.SearchFolder(*it, false);
            }
        }
        for (const std::string& root : places.roots) {
            if (search.Done()) {
                break;
            }
            search.SearchFolder(root, true);
        }
    }
    return !search.Cancelled() || doNotAsk;
}

bool FindAndSaveMissingTools(bool ask, bool offerDoNotAsk, const TToolSearchPlaces& places) {
    std::vector<TToolEntry> tools = LoadToolDescriptions().tools;
    std::vector<std::string> before;
    for (const TToolEntry& tool : tools) {
        before.push_back(tool.executable);
    }
    const bool done = FindMissingTools(tools, ask, offerDoNotAsk, places, InstallRoot());
    for (std::size_t i = 0; i < tools.size(); ++i) {
        // One save writes the whole list, so the first difference is enough. This runs after a
        // cancel too, which keeps the paths accepted until then.
        if (tools[i].executable != before[i]) {
            (void)SaveToolDescriptions(tools);
            break;
        }
    }
    return done;
}

std::string AutoFindToolsMarker() {
    return ResolveUnderRoot(DataFiles().UserRoot(), "Config\\KS\\Tools\\autofindtools.yes");
}

// The marker survives a plain "No" or a cancel, so the next call asks again.
void FindMissingToolsOnMarker(const TToolSearchPlaces& places) {
    const std::string marker = AutoFindToolsMarker();
    if (FileExists(marker) && FindAndSaveMissingTools(true, true, places)) {
        (void)RemoveFile(marker);
    }
}

} // namespace ds
