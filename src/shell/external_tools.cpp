#include "shell/external_tools.h"

#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "platform/process_runner.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view LegacyToolsFile = "Config\\KS\\KS_Tools.cnf";
constexpr std::string_view ToolFiles = "Config\\KS\\Tools\\*.tol";
// A description without "Order" goes after the numbered ones.
constexpr std::int64_t NoOrder = 0xFFFF;

constexpr int ShiftBit = 0x2000;
constexpr int CtrlBit = 0x4000;
constexpr int AltBit = 0x8000;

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

// A tool name is a file name: the characters a file name cannot hold become "_".
std::string FileNameSafe(std::string name) {
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F ||
            std::string_view("\"%*/:<>?\\|").find(c) != std::string::npos) {
            c = '_';
        }
    }
    return name;
}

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

void ReadLegacyFile(std::vector<TToolEntry>& tools) {
    try {
        const std::optional<std::string> root = DataFiles().FindDataRoot(LegacyToolsFile);
        if (!root) {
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
            tool.name = FileNameSafe(tool.name);
            tool.menuName = tool.name;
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
    tool.workDir = ReadStrField(lines, cursor, "PrjPth", "");
    tool.name = ReadStrField(lines, cursor, "ExeDsc", "");
    tool.menuName = tool.name;
    tool.executable = ReadStrField(lines, cursor, "ExePth", "");
    tool.parameters = ReadStrField(lines, cursor, "ExePar", "");
    tool.order = ReadRangedField(lines, cursor, "Order", NoOrder, INT32_MIN, INT32_MAX, file);
    tool.visible = ReadBoolField(lines, cursor, "Visible", true);
    tool.hotKey = ToolHotKeyText(
        static_cast<int>(ReadRangedField(lines, cursor, "HotKey", 0, 0, 0xFFFF, file)));
    // "$FILENAME", "$FILENAM" and "$FILEDIR" name the editor's active file.
    tool.usesActiveFile = tool.parameters.find("$FILE") != std::string::npos ||
                          tool.workDir.find("$FILE") != std::string::npos ||
                          tool.executable.find("$FILE") != std::string::npos;
    TLines comment;
    ReadLinesField(lines, cursor, "Comment", comment);
    return tool;
}

TToolList LoadToolDescriptions() {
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
            if (!FindSection(*lines, cursor, "ToolInfo")) {
                throw std::runtime_error("The tool description \"" + file +
                                         "\" has no section [ToolInfo]");
            }
            Merge(list.tools, ReadToolDescription(*lines, cursor, file), true);
        } catch (const std::exception& error) {
            list.problem = error.what();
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

std::string ToolHotKeyText(int hotKey) {
    const int key = hotKey & 0xFF;
    std::string name;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        name = std::string(1, static_cast<char>(key));
    } else if (key >= 0x70 && key <= 0x87) { // F1 .. F24
        name = "F" + std::to_string(key - 0x70 + 1);
    } else {
        return {};
    }
    std::string text;
    if ((hotKey & CtrlBit) != 0) {
        text += "Ctrl+";
    }
    if ((hotKey & AltBit) != 0) {
        text += "Alt+";
    }
    if ((hotKey & ShiftBit) != 0) {
        text += "Shift+";
    }
    return text + name;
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

bool RunExternalTool(std::string_view toolName, const std::vector<std::string>& arguments,
                     std::string_view workDir, IErrorReport& report) {
    const std::string group = ToolMessageGroup(toolName);
    (void)report.DeleteMessages(mfTool, "");
    int exitCode = 0;
    try {
        exitCode = RunProcess(arguments, workDir, [&](std::string_view line) {
                       report.AddGroupMessage(mfMessage | mfTool, group, line);
                   }).exitCode;
    } catch (const std::exception& error) {
        report.AddGroupMessage(mfError | mfTool, group, error.what());
        return false;
    }
    if (exitCode != 0) {
        report.AddGroupMessage(mfError | mfTool, group,
                               std::string(toolName) + " ended with exit code " +
                                   std::to_string(exitCode));
        return false;
    }
    return true;
}

} // namespace ds
