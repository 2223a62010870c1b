#include "shell/external_tools.h"

#include "shell/tool_macros.h"

#include "environment/hot_keys.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/process_runner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view LegacyToolsFile = "Config\\KS\\KS_Tools.cnf";
// Written to the user data root once a save has taken the common file's tools over: the common
// file may lie under the installation root, which the user cannot change, and its tools must
// not come back after the user removed them.
constexpr std::string_view LegacyTakenOverMark = "Config\\KS\\KS_Tools.cnf.taken-over";
constexpr std::string_view ToolFolder = "Config\\KS\\Tools\\";
constexpr std::string_view ToolFiles = "Config\\KS\\Tools\\*.tol";
constexpr std::string_view ToolExtension = ".tol";
constexpr std::array<std::string_view, 3> NonZeroExitNames = {"ignore", "errmsg", "all_output"};
// A description without "Order" goes after the numbered ones.
constexpr std::int64_t NoOrder = 0xFFFF;

// A field's value that must lie in [low, high]; def when the field is missing.
std::int64_t ReadRangedField(TLinesView lines, int& cursor, std::string_view name, std::int64_t def,
                             std::int64_t low, std::int64_t high, std::string_view file) {
    int at = cursor;
    if (!FindField(lines, at, name)) {
        return def;
    }
    const std::int64_t value = ReadInt64Field(lines, cursor, name, def);
    if (value < low || value > high) {
        throw std::runtime_error("Invalid value of \"" + std::string(name) + "\" in file \"" +
                                 std::string(file) + "\", line " + std::to_string(at + 1));
    }
    return value;
}

// A description that cannot be used, though the file around it was read: only that file's tool
// is left out.
class TToolPassedOver final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Merges a description into the list: one of the same name takes its fields, else it goes to
// the front (the files are read from the last to the first).
void Merge(std::vector<TToolEntry>& tools, TToolEntry tool, bool atFront) {
    const auto same = std::find_if(tools.begin(), tools.end(), [&](const TToolEntry& listed) {
        return listed.name == tool.name;
    });
    if (same != tools.end()) {
        *same = std::move(tool);
    } else if (atFront) {
        tools.insert(tools.begin(), std::move(tool));
    } else {
        tools.push_back(std::move(tool));
    }
}

bool LegacyTakenOver() {
    return FileExists(ResolveUnderRoot(DataFiles().UserRoot(), LegacyTakenOverMark));
}

void ReadLegacyFile(std::vector<TToolEntry>& tools) {
    try {
        const std::optional<std::string> root = DataFiles().FindDataRoot(LegacyToolsFile);
        if (!root || LegacyTakenOver()) {
            return;
        }
        const std::string file = *root + std::string(LegacyToolsFile);
        const std::optional<std::vector<std::string>> lines = DataFiles().LoadDataFileFrom(file);
        int cursor = 0;
        if (!lines || !FindSection(*lines, cursor, "ToolsInfo")) {
            return;
        }
        std::vector<TToolEntry> read;
        for (;;) {
            TToolEntry tool = ReadToolDescription(*lines, cursor, file);
            read.push_back(std::move(tool));
            if (!ReadBoolField(*lines, cursor, "NextToolInfo", false)) {
                break;
            }
        }
        tools = std::move(read);
    } catch (const std::exception&) {
        // The older file is only a starting point: the ".tol" files are the descriptions.
    }
}

} // namespace

TToolEntry ReadToolDescription(TLinesView lines, int& cursor, std::string_view file) {
    TToolEntry tool;
    tool.inp = ReadStrField(lines, cursor, "Inp", "");
    tool.out = ReadStrField(lines, cursor, "Out", "");
    tool.appRed = ReadBoolField(lines, cursor, "AppRed", false);
    tool.appWai = ReadBoolField(lines, cursor, "AppWai", false);
    // The runner knows no other kind of program; one such file must not cost the user the
    // tools of the files read after it.
    try {
        tool.appTyp = static_cast<int>(ReadRangedField(lines, cursor, "AppTyp", 0, 0, 4, file));
    } catch (const std::runtime_error& error) {
        throw TToolPassedOver(error.what());
    }
    tool.workDir = ReadStrField(lines, cursor, "PrjPth", "");
    tool.name = CleanToolName(ReadStrField(lines, cursor, "ExeDsc", ""));
    tool.menuName = tool.name;
    tool.executable = ReadStrField(lines, cursor, "ExePth", "");
    tool.parameters = ReadStrField(lines, cursor, "ExePar", "");
    tool.inpPth = ReadStrField(lines, cursor, "InpPth", "");
    tool.outPth = ReadStrField(lines, cursor, "OutPth", "");
    tool.errPth = ReadStrField(lines, cursor, "ErrPth", "");
    tool.msgHin = ReadStrField(lines, cursor, "MsgHin", "");
    tool.msgWar = ReadStrField(lines, cursor, "MsgWar", "");
    tool.msgErr = ReadStrField(lines, cursor, "MsgErr", "");
    tool.msgFat = ReadStrField(lines, cursor, "MsgFat", "");
    tool.environment = ReadStrFieldIfAt(lines, cursor, "Environment", "");
    tool.order = ReadRangedField(lines, cursor, "Order", NoOrder, INT32_MIN, INT32_MAX, file);
    tool.visible = ReadBoolField(lines, cursor, "Visible", true);
    // Older files say only whether a non-zero exit code is an error.
    const bool errorIfNonZero = ReadBoolField(lines, cursor, "ErrorIfNonZeroExitCode",
                                              tool.nonZeroExitCode == TNonZeroExit::ErrMsg);
    tool.nonZeroExitCode = errorIfNonZero ? TNonZeroExit::ErrMsg : TNonZeroExit::Ignore;
    const std::string exitName = ReadStrField(lines, cursor, "NonZeroExitCode", "");
    const auto known = std::find(NonZeroExitNames.begin(), NonZeroExitNames.end(), exitName);
    if (known != NonZeroExitNames.end()) {
        tool.nonZeroExitCode = static_cast<TNonZeroExit>(known - NonZeroExitNames.begin());
    }
    tool.hotKeyCode =
        static_cast<int>(ReadRangedField(lines, cursor, "HotKey", 0, 0, 0xFFFF, file));
    tool.hotKey = ToolHotKeyText(tool.hotKeyCode);
    ReadLinesField(lines, cursor, "Comment", tool.comment);
    tool.usesActiveFile = ToolUsesEditorFile(tool);
    return tool;
}

void WriteToolDescription(const TToolEntry& tool, TLines& lines) {
    WriteStrField(lines, "Inp", tool.inp);
    WriteStrField(lines, "Out", tool.out);
    WriteBoolField(lines, "AppRed", tool.appRed);
    WriteBoolField(lines, "AppWai", tool.appWai);
    WriteInt64Field(lines, "AppTyp", tool.appTyp);
    WriteStrField(lines, "PrjPth", tool.workDir);
    WriteStrField(lines, "ExeDsc", tool.name);
    WriteStrField(lines, "ExePth", tool.executable);
    WriteStrField(lines, "ExePar", tool.parameters);
    WriteStrField(lines, "InpPth", tool.inpPth);
    WriteStrField(lines, "OutPth", tool.outPth);
    WriteStrField(lines, "ErrPth", tool.errPth);
    WriteStrField(lines, "MsgHin", tool.msgHin);
    WriteStrField(lines, "MsgWar", tool.msgWar);
    WriteStrField(lines, "MsgErr", tool.msgErr);
    WriteStrField(lines, "MsgFat", tool.msgFat);
    WriteStrField(lines, "Environment", tool.environment);
    WriteInt64Field(lines, "Order", tool.order);
    WriteBoolField(lines, "Visible", tool.visible);
    WriteStrField(lines, "NonZeroExitCode",
                  NonZeroExitNames[static_cast<std::size_t>(tool.nonZeroExitCode)]);
    WriteInt64Field(lines, "HotKey", tool.hotKeyCode);
    WriteLinesField(lines, "Comment", tool.comment);
}

TLines ToolFileLines(const TToolEntry& tool) {
    TLines lines;
    WriteSection(lines, "ToolInfo", false);
    WriteToolDescription(tool, lines);
    WriteSection(lines, "_end_", true);
    return lines;
}

std::string CleanToolName(std::string_view name) {
    std::string clean(name);
    for (char& c : clean) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F ||
            std::string_view("\"%*/:<>?\\|").find(c) != std::string::npos) {
            c = '_';
        }
    }
    return clean;
}

const TToolEntry* FindToolByName(const std::vector<TToolEntry>& tools, std::string_view name) {
    const auto withoutMarks = [](std::string_view text) {
        std::string plain;
        std::copy_if(text.begin(), text.end(), std::back_inserter(plain),
                     [](char c) { return c != '&'; });
        return plain;
    };
    const std::string wanted = withoutMarks(name);
    const auto found = std::find_if(tools.begin(), tools.end(), [&](const TToolEntry& tool) {
        return withoutMarks(tool.name) == wanted;
    });
    return found != tools.end() ? &*found : nullptr;
}

namespace {

// What the tool list read last came from: the data files, the steady scope in which it was read
// (no folder changes within it, unless announced) and the data files it read at their versions.
struct TToolListSource {
    const TDataFiles* files = nullptr;
    std::string userRoot;
    std::string installRoot;
    TSteadyFolderMark steady;
    std::vector<std::pair<std::string, TDataFileVersion>> read;
    friend bool operator==(const TToolListSource&, const TToolListSource&) = default;
};

TToolList ReadToolDescriptions() {
    TToolList list;
    ReadLegacyFile(list.tools);
    const std::vector<std::string> names = DataFiles().FindDataFiles(ToolFiles, 0, true);
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        const std::optional<std::string> root = DataFiles().FindDataRoot(*name);
        const std::string file = root ? *root + *name : *name;
        try {
            const std::optional<std::vector<std::string>> lines =
                root ? DataFiles().LoadDataFileFrom(file) : std::nullopt;
            int cursor = 0;
            if (!lines) {
                throw std::runtime_error("Cannot read the tool description \"" + file + "\"");
            }
            // A file without a description (an empty left-over, say) describes no tool: it is
            // passed over, and the tools of the other files stay.
            if (!FindSection(*lines, cursor, "ToolInfo")) {
                continue;
            }
            Merge(list.tools, ReadToolDescription(*lines, cursor, file), true);
        } catch (const TToolPassedOver& error) {
            list.problems.emplace_back(error.what());
        } catch (const std::exception& error) {
            list.problems.emplace_back(error.what());
            break;
        }
    }
    std::stable_sort(list.tools.begin(), list.tools.end(),
                     [](const TToolEntry& a, const TToolEntry& b) { return a.order < b.order; });
    for (std::size_t i = 0; i < list.tools.size(); ++i) {
        list.tools[i].order = static_cast<std::int64_t>(i) + 1;
    }
    return list;
}

} // namespace

TToolList LoadToolDescriptions() {
    // A generation or a start's loads ask for a tool's folder for every CPU symbol set: within
    // one steady scope the descriptions are read once, and again only when a file they came
    // from changed. The lock is not held while reading, which may report a problem.
    static std::mutex mutex;
    static std::optional<std::pair<TToolListSource, TToolList>> last;
    const std::optional<TSteadyFolderMark> steady = SteadyFolderMark();
    if (!steady) {
        return ReadToolDescriptions();
    }
    TDataFiles& files = DataFiles();
    // Each description file is looked at once for the check, the record and the read below.
    const TSteadyDataRoots steadyRoots(files);
    TToolListSource source{&files, files.UserRoot(), files.InstallRoot(), *steady, {}};
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (last && files.StillTheSame(last->first.read)) {
            source.read = last->first.read;
            if (source == last->first) {
                // A run that records what it read depends on these files as if it read them.
                for (const auto& file : source.read) {
                    (void)files.DataFileDate(file.first);
                }
                return last->second;
            }
        }
    }
    const TDataFileReads reads;
    TToolList list = ReadToolDescriptions();
    source.read = reads.Taken();
    const std::lock_guard<std::mutex> lock(mutex);
    last.emplace(std::move(source), list);
    return list;
}

bool SaveToolDescriptions(const std::vector<TToolEntry>& tools) {
    TDataFiles& files = DataFiles();
    const std::string folder = ResolveUnderRoot(files.UserRoot(), ToolFolder);
    std::set<std::string> written;
    for (const TToolEntry& tool : tools) {
        const std::string name = tool.name.empty() ? "_" : CleanToolName(tool.name);
        const std::string file =
            ResolveUnderRoot(files.UserRoot(), std::string(ToolFolder) + name + ".tol");
        if (!SaveStringsAsking(ToolFileLines(tool), file)) {
            return false;
        }
        written.insert(file.substr(file.find_last_of('/') + 1));
    }
    // Only now, with every description written whole, do the files of removed tools go: a save
    // given up half-way must not cost the user a tool.
    for (const TDirEntry& entry : ListDirectory(folder)) {
        const bool toolFile = EndsText(ToolExtension, entry.name);
        if (entry.isDirectory || entry.isLink || !toolFile || written.count(entry.name) != 0) {
            continue;
        }
        const std::string path = JoinPath(folder, entry.name);
        if (!IsFileReadOnly(path)) {
            (void)RemoveFile(path);
        }
    }
    InvalidatePathCache(folder);
    if (files.FindDataRoot(LegacyToolsFile)) {
        (void)RemoveFile(ResolveUnderRoot(files.UserRoot(), LegacyToolsFile));
        if (files.FindDataRoot(LegacyToolsFile) && !LegacyTakenOver() &&
            !SaveStringsAsking({"The tools of KS_Tools.cnf are kept in Config\\KS\\Tools."},
                               ResolveUnderRoot(files.UserRoot(), LegacyTakenOverMark))) {
            return false;
        }
    }
    return true;
}

std::string ToolHotKeyText(int hotKey) {
    return hotKey <= 0 || hotKey > 0xFFFF ? std::string()
                                          : HotKeyText(static_cast<std::uint16_t>(hotKey));
}

std::vector<std::string> SplitToolParameters(std::string_view parameters) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (const char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) {
                arguments.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

std::string ToolMessageGroup(std::string_view toolName) {
    return "External tool: " + std::string(toolName);
}

} // namespace ds
