/*
 * Replaces the "$" macros of a tool's text in one pass from left to right. Expand looks up each
 * "$" first in the table of path macros, then in that of special ones, and appends the value
 * found. A module list is different: ModuleList calls Expand for all the text behind it and so
 * finishes the expansion itself. An empty optional means that the user stopped the run, an
 * exception carries a message about a wrong macro or a missing value. The ToolText functions
 * search the same tables without expanding anything.
 */
#include "shell/tool_macros.h"

#include "foundation/path_utils.h"
#include "foundation/program_messages.h"
#include "template/macro_processor.h"

#include <array>
#include <stdexcept>

namespace ds {

IToolQuestions::~IToolQuestions() = default;

namespace {

// Not owned: the registered object must outlive its registration. Null means that ToolQuestions
// falls back to the object that cancels everything.
IToolQuestions* s_questions = nullptr;

using TValueField = std::string TToolMacroValues::*;

// needsGeneration serves ToolTextNeedsGeneration alone. Expand does not test it and inserts
// whatever the value holds, even an empty text.
struct TPathMacro {
    std::string_view name;
    bool needsGeneration;
    TValueField value; // null: computed by PathValue
};

// Tried in this order at every "$": a longer name comes before its prefix.
constexpr std::array<TPathMacro, 28> PathMacros = {{
    {"$DIR_KS_USER", false, &TToolMacroValues::userRoot},
    {"$DIR_KS", false, &TToolMacroValues::installRoot},
    {"$DIRPRJ", false, &TToolMacroValues::projectDir},
    {"$GENDIRPRJ", true, &TToolMacroValues::genProjectDir},
    {"$DIRDRV", false, &TToolMacroValues::driversDirAbs},
    {"$DIRRELDRV", false, nullptr},
    {"$GENDIRDRV", true, &TToolMacroValues::genDriversDirAbs},
    {"$GENDIRRELDRV", true, nullptr},
    {"$DIREVENT", false, &TToolMacroValues::eventsDirAbs},
    {"$DIRRELEVENT", false, &TToolMacroValues::codeDir},
    {"$GENDIREVENT", true, &TToolMacroValues::genEventsDirAbs},
    {"$GENDIRRELEVENT", true, &TToolMacroValues::genCodeDir},
    {"$DIRBIN", false, &TToolMacroValues::binaryDirAbs},
    {"$DIRRELBIN", false, nullptr},
    {"$GENDIRBIN", true, &TToolMacroValues::genBinaryDirAbs},
    {"$GENDIRRELBIN", true, nullptr},
    {"$DRVTOEVENT", false, nullptr},
    {"$GENDRVTOEVENT", true, nullptr},
    {"$EVENTTODRV", false, &TToolMacroValues::driversDir},
    {"$GENEVENTTODRV", true, &TToolMacroValues::genDriversDir},
    {"$EVENTTOBIN", false, &TToolMacroValues::binaryDir},
    {"$GENEVENTTOBIN", true, &TToolMacroValues::genBinaryDir},
    {"$BINTOEVENT", false, nullptr},
    {"$GENBINTOEVENT", true, nullptr},
    {"$PRJNAME", false, &TToolMacroValues::projectName},
    {"$GENPRJNAME", true, &TToolMacroValues::genProjectName},
    {"$GENMAKEFILE", true, &TToolMacroValues::makefile},
    {"$GOTOLINE", false, &TToolMacroValues::gotoLine},
}};

// One step up when the folder is set. An empty one means that both folders are the same, so no
// step is needed.
std::string UpFrom(const std::string& folder) {
    return folder.empty() ? std::string() : std::string("..\\");
}

// The values that join or test other values.
std::string PathValue(std::string_view name, const TToolMacroValues& v) {
    // Plain joining is enough because folders carry their trailing separator: "Code\" and "Drv\"
    // give "Code\Drv\".
    if (name == "$DIRRELDRV") {
        return v.codeDir + v.driversDir;
    }
    if (name == "$GENDIRRELDRV") {
        return v.genCodeDir + v.genDriversDir;
    }
    if (name == "$DIRRELBIN") {
        return v.codeDir + v.binaryDir;
    }
    if (name == "$GENDIRRELBIN") {
        return v.genCodeDir + v.genBinaryDir;
    }
    if (name == "$DRVTOEVENT") {
        return UpFrom(v.driversDir);
    }
    if (name == "$GENDRVTOEVENT") {
        return UpFrom(v.genDriversDir);
    }
    if (name == "$BINTOEVENT") {
        return UpFrom(v.binaryDir);
    }
    // Reached by every name not tested above, so a new table entry with a null value needs its own
    // branch before this line.
    return UpFrom(v.genBinaryDir); // "$GENBINTOEVENT"
}

enum class TSpecial {
    Drivers,
    Events,
    Shared,
    FileName,
    FileNam,
    FileDir,
    AskFile,
    AskParam,
    ComSpec,
    ToolDir,
    Makefile,
    InternalMake
};

// A name that takes a parameter includes its "(", so the text behind the name starts right at the
// parameter. usesEditorFile is read by ToolTextUsesEditorFile only.
struct TSpecialMacro {
    std::string_view name;
    bool needsGeneration;
    bool usesEditorFile;
    TSpecial kind;
};

// Order matters here too: with "$FILENAM" tried first, "$FILENAME" would give the name without its
// extension followed by a stray "E".
constexpr std::array<TSpecialMacro, 12> SpecialMacros = {{
    {"$DRIVERS(", true, false, TSpecial::Drivers},
    {"$EVENTS(", true, false, TSpecial::Events},
    {"$SHARED(", true, false, TSpecial::Shared},
    {"$FILENAME", false, true, TSpecial::FileName},
    {"$FILENAM", false, true, TSpecial::FileNam},
    {"$FILEDIR", false, true, TSpecial::FileDir},
    {"$?FILE(", false, false, TSpecial::AskFile},
    {"$?PARAM(", false, false, TSpecial::AskParam},
    {"$COMSPEC", false, false, TSpecial::ComSpec},
    {"$TOOLDIR", false, false, TSpecial::ToolDir},
    {"$MAKEFILE", true, false, TSpecial::Makefile},
    {"$INTERNALMAKE", false, false, TSpecial::InternalMake},
}};

// rest starts at the "$". Names match by case and need no end mark: "$DIR_KSbin" is "$DIR_KS"
// followed by "bin".
const TPathMacro* PathMacroAt(std::string_view rest) {
    for (const TPathMacro& macro : PathMacros) {
        if (rest.starts_with(macro.name)) {
            return &macro;
        }
    }
    return nullptr;
}

const TSpecialMacro* SpecialMacroAt(std::string_view rest) {
    for (const TSpecialMacro& macro : SpecialMacros) {
        if (rest.starts_with(macro.name)) {
            return &macro;
        }
    }
    return nullptr;
}

// The file a "$FILE..." macro names: the run's file argument, else the editor's file.
std::string CurrentFile(const TToolMacroValues& v) {
    if (!v.toolFileArgument.empty()) {
        // "*" yields an empty name on purpose and does not fall back to the editor's file, so the
        // file macros become empty without an error.
        return v.toolFileArgument == "*" ? std::string() : v.toolFileArgument;
    }
    if (v.editorFile.empty()) {
        throw std::runtime_error("No file opened in build-in editor/viewer");
    }
    return v.editorFile;
}

// For "C:\Prj\main.old.c" the folder is "C:\Prj\", the name "main.old.c" and the name without
// extension "main.old". A file without any slash has an empty folder.
std::string FileMacroValue(TSpecial kind, const TToolMacroValues& v) {
    const std::string file = CurrentFile(v);
    const std::size_t slash = file.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (kind == TSpecial::FileDir) {
        return file.substr(0, nameStart);
    }
    std::string name = file.substr(nameStart);
    if (kind == TSpecial::FileNam) {
        // The dot is searched in the bare name, so a dot in a folder name cannot cut the text.
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) {
            name.resize(dot);
        }
    }
    return name;
}

// Declared ahead because ModuleList and Expand call each other.
std::optional<std::string> Expand(std::string_view text, const TToolMacroValues& values,
                                  IToolQuestions& questions, int depth);

// The module list of "$DRIVERS(", "$EVENTS(" or "$SHARED("; rest follows the "(" and depth
// counts the list macros around this one. Ends the expansion: everything after the list was
// expanded with the parameter, so each list inside it nests one level deeper; the levels are
// those of the template language, whatever the stack.
std::optional<std::string> ModuleList(const TSpecialMacro& macro, std::string_view rest,
                                      const TToolMacroValues& v, IToolQuestions& questions,
                                      int depth) {
    // The outermost list has depth 0. Testing before the recursive call also bounds how deep the
    // calls can go.
    if (depth >= MaxTemplateNesting) {
        throw std::runtime_error("error in $macro parametr, nesting too deep (more than " +
                                 std::to_string(MaxTemplateNesting) + " levels)");
    }
    // Expanding comes first, so questions in the text are asked, and a cancelled one ends the run,
    // before the project's state is checked. The "$." placeholder survives this step because no
    // macro name starts with it. Lists further inside have already replaced their own placeholders
    // when this one looks for its ")".
    const std::optional<std::string> expanded = Expand(rest, v, questions, depth + 1);
    if (!expanded) {
        return std::nullopt;
    }
    if (!v.hasCpu) {
        throw std::runtime_error(GetProgramMessage(MsgTargetCpuNotSelected));
    }
    if (!v.generatedForCpu) {
        throw std::runtime_error("Project is not generated");
    }
    const std::size_t close = expanded->find(')');
    if (close == std::string::npos) {
        throw std::runtime_error("error in $macro parametr, \")\" not found");
    }
    const std::string parameter = expanded->substr(0, close);
    // Marks where the module name goes; only the first "$." of the parameter is replaced.
    const std::size_t place = parameter.find("$.");
    const std::vector<std::string>& items = macro.kind == TSpecial::Drivers  ? v.driverModules
                                            : macro.kind == TSpecial::Events ? v.eventModules
                                                                             : v.sharedModules;
    // Each level repeats its parameter, with the lists inside it, once per module: a few
    // levels multiply into a text no command line could take, so the length is bounded first.
    const std::size_t length =
        items.size() * (parameter.size() + 1) + (expanded->size() - close - 1);
    // For three modules, the parameter "a.o" and four characters behind the ")", the length is 3 *
    // (3 + 1) + 4 = 16. The test stands before the loop so that an oversized text is never built.
    if (length > MaxToolCommandLength) {
        throw std::runtime_error("error in $macro parametr, command line too long (more than " +
                                 std::to_string(MaxToolCommandLength) + " characters)");
    }
    std::string out;
    out.reserve(length);
    // With the modules "Cpu" and "IO1" the parameter "Drv\$.c" becomes "Drv\Cpu.c;Drv\IO1.c;", the
    // last ";" included. Without a placeholder the parameter is repeated unchanged for each
    // module, and without modules only the text behind the list remains.
    for (const std::string& item : items) {
        if (place == std::string::npos) {
            out += parameter + ";";
        } else {
            out += parameter.substr(0, place) + item + parameter.substr(place + 2) + ";";
        }
    }
    // The tail was expanded together with the parameter and must not be expanded again, or a "$"
    // inside an inserted value could be taken for a macro.
    return out + expanded->substr(close + 1);
}

// The value of "$?FILE(" or "$?PARAM("; rest follows the "(", used is set to the characters
// of rest taken (up to and with the ")"). nullopt when the user chose not to go on.
std::optional<std::string> AskedValue(TSpecial kind, std::string_view rest, std::size_t& used,
                                      const TToolMacroValues& v, IToolQuestions& questions) {
    const std::size_t close = rest.find(')');
    if (kind == TSpecial::AskFile) {
        if (close == std::string_view::npos) {
            throw std::runtime_error("error in $?FILE parameter, \")\" not found");
        }
        // Counts the ")" as well, so that Expand goes on right behind it. The title is passed as
        // written; macros inside it are not expanded.
        used = close + 1;
        // A dialog closed without a file has asked whether to run without one: an expansion
        // that asks nobody (a state test, a look-up) shows no box for it.
        return questions.AskToolFile(rest.substr(0, close), ParentDirectory(v.installRoot));
    }
    if (close == std::string_view::npos) {
        throw std::runtime_error("Error in $?PARAM macro parameter, \")\" not found");
    }
    used = close + 1;
    const std::string_view inside = rest.substr(0, close);
    // "$?PARAM(Baud rate|9600)" has the title "Baud rate" and the preset text "9600". Without a
    // bar the whole parameter is the title and the preset is empty.
    const std::size_t bar = inside.find('|');
    const std::string_view title = inside.substr(0, bar);
    const std::string_view text =
        bar == std::string_view::npos ? std::string_view() : inside.substr(bar + 1);
    std::optional<std::string> answer =
        questions.AskToolParameter(ToolQuestionCaption(title), title, text);
    // Cancel takes the preset text, so this macro never stops the run, unlike "$?FILE(". With
    // TNullToolQuestions the example above gives "9600".
    return answer ? *answer : std::string(text);
}

} // namespace

std::string ToolQuestionCaption(std::string_view title) {
    return "Question: " + std::string(title);
}

// Callers need no null test, as there is an object to ask at any time. The reference is good only
// as long as the registered object lives.
IToolQuestions& ToolQuestions() {
    static TNullToolQuestions none;
    return s_questions != nullptr ? *s_questions : none;
}

// Passing null brings back the answers of TNullToolQuestions; the caller keeps ownership and
// should unregister before destroying the object.
void SetToolQuestions(IToolQuestions* questions) {
    s_questions = questions;
}

std::optional<std::string> ExpandToolMacros(std::string_view text, const TToolMacroValues& values,
                                            IToolQuestions& questions) {
    return Expand(text, values, questions, 0);
}

namespace {

// Values go to out and are not scanned again, so a "$" within a folder name stays as it is. On a
// cancelled question the text gathered so far is dropped.
std::optional<std::string> Expand(std::string_view text, const TToolMacroValues& values,
                                  IToolQuestions& questions, int depth) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t dollar = text.find('$', at);
        if (dollar == std::string_view::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, dollar - at);
        const std::string_view rest = text.substr(dollar);
        if (const TPathMacro* path = PathMacroAt(rest)) {
            out += path->value != nullptr ? values.*(path->value) : PathValue(path->name, values);
            at = dollar + path->name.size();
            continue;
        }
        const TSpecialMacro* special = SpecialMacroAt(rest);
        if (special == nullptr) {
            // Just the "$" is copied and the scan goes on behind it. ModuleList relies on this to
            // find its "$." afterwards.
            out += '$';
            at = dollar + 1;
            continue;
        }
        // From here at points behind the name; the question macros move it on by the length of
        // their parameter.
        at = dollar + special->name.size();
        switch (special->kind) {
        case TSpecial::Drivers:
        case TSpecial::Events:
        case TSpecial::Shared: {
            std::optional<std::string> list =
                ModuleList(*special, text.substr(at), values, questions, depth);
            if (!list) {
                return std::nullopt;
            }
            // The list already holds the expanded rest of the text, so continuing the loop would
            // add that rest twice.
            return out + *list;
        }
        case TSpecial::FileName:
        case TSpecial::FileNam:
        case TSpecial::FileDir:
            out += FileMacroValue(special->kind, values);
            break;
        case TSpecial::AskFile:
        case TSpecial::AskParam: {
            std::size_t used = 0;
            const std::optional<std::string> answer =
                AskedValue(special->kind, text.substr(at), used, values, questions);
            if (!answer) {
                return std::nullopt;
            }
            out += *answer;
            at += used;
            break;
        }
        case TSpecial::ComSpec:
            out += values.comSpec;
            break;
        case TSpecial::ToolDir:
            out += values.toolDir;
            break;
        case TSpecial::Makefile:
            out += values.makefile;
            break;
        case TSpecial::InternalMake:
            // Adds no text: the macro only restricts who may run the tool.
            if (!values.internalMakeRunning) {
                throw std::runtime_error("This tool can be called by internal make only");
            }
            break;
        }
    }
    return out;
}

// Whether a macro the predicate picks stands in the text, matched as the expansion does.
template <typename TPathPick, typename TSpecialPick>
bool HasMacro(std::string_view text, TPathPick pathPick, TSpecialPick specialPick) {
    // Steps over the whole name after a match, as Expand does, so both split the text into the
    // same names. A "$" that starts no macro is passed by one character.
    std::size_t at = 0;
    while ((at = text.find('$', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        if (const TPathMacro* path = PathMacroAt(rest)) {
            if (pathPick(*path)) {
                return true;
            }
            at += path->name.size();
            continue;
        }
        if (const TSpecialMacro* special = SpecialMacroAt(rest)) {
            if (specialPick(*special)) {
                return true;
            }
            at += special->name.size();
            continue;
        }
        ++at;
    }
    return false;
}

} // namespace

// Looks at the text alone, so it asks nothing and does not throw for missing values. "$GENDIRPRJ"
// and "$DRIVERS(" count, "$DIRPRJ" does not.
bool ToolTextNeedsGeneration(std::string_view text) {
    return HasMacro(
        text, [](const TPathMacro& m) { return m.needsGeneration; },
        [](const TSpecialMacro& m) { return m.needsGeneration; });
}

// Path macros take nothing from the editor, hence the predicate that is false for all of them.
bool ToolTextUsesEditorFile(std::string_view text) {
    return HasMacro(
        text, [](const TPathMacro&) { return false; },
        [](const TSpecialMacro& m) { return m.usesEditorFile; });
}

// Only the fields listed here are searched: a text field added to TToolEntry must be added to the
// list as well, or its file macros go unnoticed.
bool ToolUsesEditorFile(const TToolEntry& tool) {
    for (const std::string* field :
         {&tool.inp, &tool.out, &tool.environment, &tool.executable, &tool.workDir,
          &tool.parameters, &tool.inpPth, &tool.outPth, &tool.errPth, &tool.msgHin, &tool.msgWar,
          &tool.msgErr, &tool.msgFat}) {
        if (ToolTextUsesEditorFile(*field)) {
            return true;
        }
    }
    return false;
}

} // namespace ds
