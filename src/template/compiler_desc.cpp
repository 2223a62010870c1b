/*
 * Reads compiler description files into TCompilerDesc records, keeps them in a list sorted by
 * name, and renames identifiers in source lines by the rules of one such record. Both Load methods
 * pass the lines of each file to ReadCompilerDescription, which checks the first section header,
 * then reads the head and the options section through one shared cursor, and hands the result to
 * Add. Complete runs after the last option, because it derives the literal delimiters and further
 * target extensions from the values read. The lookups return pointers into the list, so a new Load
 * makes earlier results invalid.
 */
#include "template/compiler_desc.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/input_error.h"
#include "foundation/line_pattern.h"
#include "foundation/number_conv.h"
#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"
#include "platform/file_system.h"
#include "template/text_lines.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace ds {

namespace {

// Indexed by the value of TModuleKind, so the order must follow that enum. The spellings are also
// part of the file format: MakeKeys appends "Ext" to each, which gives keys such as "HeaderExt"
// and "AsemblExt".
constexpr std::array<std::string_view, ModuleKindCount> ModuleKindNames = {
    "Header", "Code",   "Asembl", "ManifestConsts", "Listing", "Map",
    "Java",   "Linker", "Maker",  "Library",        "Project", "TextDoc"};

// A cursor over the lines of one description file.
struct TCursor {
    // The cursor borrows both the lines and the file name, so their owners must outlive it.
    const std::vector<std::string>& lines;
    std::string_view file;
    std::size_t pos = 0;

    [[nodiscard]] bool AtEnd() const { return pos >= lines.size(); }
    [[nodiscard]] int LineNumber() const { return static_cast<int>(pos) + 1; }
    [[noreturn]] void Fail(std::string_view message) const {
        ThrowInputError(file, LineNumber(), message);
    }
};

bool IsSectionLine(std::string_view line) {
    const std::string_view t = TrimLeftBlanks(line);
    return !t.empty() && t.front() == '[';
}

// Needs a line that IsSectionLine accepts, since the first character after the blanks is dropped
// without a check. "[ Options ]" gives "Options"; without a closing bracket the whole rest of the
// line is the name.
std::string SectionName(std::string_view line) {
    std::string_view t = TrimBlanks(line);
    t.remove_prefix(1);
    const auto close = t.find(']');
    return std::string(TrimBlanks(t.substr(0, close)));
}

// The value of the field "key=value" on the cursor's line, or nullopt when another line stands
// there. A multi-line value is read as every data file reads one (a trailing "\" continues it
// as CR LF, "\x" stands for x), from the key as the line spells it.
std::optional<std::string> FieldAt(TCursor& c, std::string_view key, bool multiLine = false) {
    if (c.AtEnd()) {
        return std::nullopt;
    }
    const std::string& line = c.lines[c.pos];
    const auto eq = line.find('=');
    if (eq == std::string::npos ||
        !SameText(TrimBlanks(std::string_view(line).substr(0, eq)), key)) {
        return std::nullopt;
    }
    if (multiLine) {
        // ReadTextField works on its own int position, which is copied back so that the cursor
        // ends up behind all continuation lines and not just the first one.
        int cursor = static_cast<int>(c.pos);
        std::string value =
            ReadTextField(TLinesView(c.lines), cursor, std::string_view(line).substr(0, eq), "");
        c.pos = static_cast<std::size_t>(cursor);
        return value;
    }
    ++c.pos;
    return line.substr(eq + 1);
}

// Keeps the list ordered by TextLess, which the binary search relies on; an append elsewhere would
// break it. Values that SameText holds equal count as one, and the spelling that came first stays.
// With refuseRepeat a repeat raises an input error, otherwise it is dropped silently.
void AddSortedUnique(std::vector<std::string>& list, std::string_view value, bool refuseRepeat,
                     const TCursor& c) {
    const auto it = std::lower_bound(list.begin(), list.end(), value, TextLess());
    if (it != list.end() && SameText(*it, value)) {
        if (refuseRepeat) {
            c.Fail("Duplicate value \"" + std::string(value) + "\"");
        }
        return;
    }
    list.emplace(it, value);
}

using TSetter = std::function<void(TCompilerDesc&, const std::string&, const TCursor&)>;

// MakeKeys fills this struct by position, as in {name, set, repeatable, multiLine, fixedPrefix},
// so a new field belongs at the end or every entry there has to be checked.
struct TKey {
    std::string name;
    TSetter set;
    // ReadPass takes a run of consecutive lines with this key in one go. A key without the flag
    // may still occur again later in the file, and its setter then runs again on the new value.
    bool repeatable = false;
    bool multiLine = false;
    bool fixedPrefix = false; // the key is always written with "C_"
};

// Longer values are cut to cap characters without an error: with a cap of 3, "abcd" is stored as
// "abc". The default cap keeps the whole text.
TSetter Text(std::string TCompilerDesc::*field, std::size_t cap = std::string::npos) {
    return [field, cap](TCompilerDesc& d, const std::string& v, const TCursor&) {
        d.*field = v.substr(0, cap);
    };
}

// As every data file reads a boolean: another word reads false, not the default.
TSetter Bool(bool TCompilerDesc::*field) {
    return [field](TCompilerDesc& d, const std::string& v, const TCursor&) {
        d.*field = TryStrToBool(TrimText(v)).value_or(false);
    };
}

// As every data file reads an integer ("$" and "0x" give hexadecimal); blanks around the value
// are allowed, as descriptions always allowed them. A text that is no number keeps the default.
template <typename T> TSetter Unsigned(T TCompilerDesc::*field, std::int64_t max) {
    // The range check is what makes the cast below lossless, so max must not exceed what the type
    // T of the field can hold.
    return [field, max](TCompilerDesc& d, const std::string& v, const TCursor& c) {
        const auto n = TryStrToInt64(TrimText(v));
        if (!n) {
            return;
        }
        if (*n < 0 || *n > max) {
            c.Fail("Value out of range: " + v);
        }
        d.*field = static_cast<T>(*n);
    };
}

// Splits the value at each written "\n", a backslash followed by the letter n: "a\nb" gives the
// two lines "a" and "b". Other backslashes are kept. An empty value gives one empty line, so the
// field is then set and differs from one whose key never appeared, provided it starts out unset.
TSetter CodeLines(std::optional<std::vector<std::string>> TCompilerDesc::*field) {
    return [field](TCompilerDesc& d, const std::string& v, const TCursor&) {
        std::vector<std::string> lines(1);
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i] == '\\' && i + 1 < v.size() && v[i + 1] == 'n') {
                lines.emplace_back();
                ++i;
                continue;
            }
            lines.back() += v[i];
        }
        d.*field = std::move(lines);
    };
}

// Builds the table that drives ReadPass. A file that lists its keys in this order is read in few
// passes; another order also works, because ParseOptions repeats the passes as long as they move
// the cursor.
std::vector<TKey> MakeKeys() {
    using D = TCompilerDesc;
    std::vector<TKey> k;
    k.push_back({"Description", Text(&D::Description)});
    k.push_back({"Language", Text(&D::Language)});
    k.push_back({"TargetFamily",
                 [](D& d, const std::string& v, const TCursor& c) {
                     AddSortedUnique(d.TargetFamily, TrimBlanks(v), false, c);
                 },
                 true});
    // Unlike TargetFamily and KeyWord, a repeated target extension is refused, and the error makes
    // the whole description fail to load.
    k.push_back({"TargetExt",
                 [](D& d, const std::string& v, const TCursor& c) {
                     AddSortedUnique(d.TargetExt, TrimBlanks(v), true, c);
                 },
                 true});
    k.push_back({"CaseSensitive", Bool(&D::CaseSensitive)});
    // The flags are neither repeatable nor multi-line, but fixedPrefix: the name already holds
    // "C_", so the prefixed pass must not put a second one in front.
    k.push_back({"C_NoBytes", Bool(&D::NoBytes), false, false, true});
    for (std::size_t i = 0; i < ModuleKindCount; ++i) {
        // The lambda copies i, because it runs long after this loop has ended. Extensions are cut
        // to five characters.
        k.push_back(
            {std::string(ModuleKindNames[i]) + "Ext",
             [i](D& d, const std::string& v, const TCursor&) { d.ModuleExt[i] = v.substr(0, 5); }});
    }
    k.push_back({"AsemblModuleExt", Text(&D::AsemblModuleExt)});
    k.push_back({"CallInstruction", Text(&D::CallInstruction)});
    k.push_back({"HeaderAlone", Bool(&D::HeaderAlone)});
    k.push_back({"UpdateProjectFile", Bool(&D::UpdateProjectFile)});
    k.push_back({"AnalyzeProjectFile", Bool(&D::AnalyzeProjectFile)});
    k.push_back({"ProjectFirstLineSyntax", Text(&D::ProjectFirstLineSyntax)});
    k.push_back({"ProjectSectionSyntax", Text(&D::ProjectSectionSyntax)});
    k.push_back({"ProjectFileSectionName", Text(&D::ProjectFileSectionName)});
    k.push_back({"ProjectFileSyntax", Text(&D::ProjectFileSyntax)});
    k.push_back({"ProjectUpdateSectionName",
                 [](D& d, const std::string& v, const TCursor&) {
                     d.ProjectUpdateSectionName.push_back(v);
                 },
                 true});
    k.push_back({"ProjectRenameProjectSyntax", Text(&D::ProjectRenameProjectSyntax)});
    k.push_back({"ReplaceTabs", Bool(&D::ReplaceTabs)});
    k.push_back({"KeyWord",
                 [](D& d, const std::string& v, const TCursor& c) {
                     AddSortedUnique(d.KeyWord, TrimBlanks(v), false, c);
                 },
                 true});
    k.push_back({"IdentifierType", [](D& d, const std::string& v, const TCursor&) {
                     // The position in this array is cast to TIdentifierType, so the order must
                     // match the enum. The comparison is case-sensitive, and a word not listed
                     // leaves the field as it was.
                     constexpr std::array<std::string_view, 4> names = {"Chars", "CharsNums",
                                                                        "Ansi", "Any"};
                     for (std::size_t i = 0; i < names.size(); ++i) {
                         if (TrimBlanks(v) == names[i]) {
                             d.IdentifierType = static_cast<TIdentifierType>(i);
                         }
                     }
                 }});
    k.push_back({"IdentifierMaxLen", Unsigned(&D::IdentifierMaxLen, 255)});
    k.push_back({"FileNameMaxLen", Unsigned(&D::FileNameMaxLen, 255)});
    k.push_back({"Syntax", Text(&D::Syntax)});
    k.push_back({"ExtraWordDelimiters", Text(&D::ExtraWordDelimiters)});
    k.push_back({"MultiLineCommentBeg", Text(&D::MultiLineCommentBeg)});
    k.push_back({"MultiLineCommentEnd", Text(&D::MultiLineCommentEnd)});
    k.push_back({"AsmSyntax", Text(&D::AsmSyntax)});
    k.push_back({"HexHighPrefix", Text(&D::HexHighPrefix, 3)});
    k.push_back({"HexHighPostfix", Text(&D::HexHighPostfix, 3)});
    k.push_back({"BinHighPrefix", Text(&D::BinHighPrefix, 3)});
    k.push_back({"BinHighPostfix", Text(&D::BinHighPostfix, 3)});
    k.push_back({"HexAsmPrefix", Text(&D::HexAsmPrefix, 3)});
    k.push_back({"HexAsmPostfix", Text(&D::HexAsmPostfix, 3)});
    k.push_back({"BinAsmPrefix", Text(&D::BinAsmPrefix, 3)});
    k.push_back({"BinAsmPostfix", Text(&D::BinAsmPostfix, 3)});
    k.push_back({"CommentBegin", Text(&D::CommentBegin, 3)});
    k.push_back({"CommentEnd", Text(&D::CommentEnd, 3)});
    k.push_back({"CommentLine", Text(&D::CommentLine, 3)});
    k.push_back({"InterfaceModuleBegin", Text(&D::InterfaceModuleBegin)});
    k.push_back({"ImplementModuleBegin", Text(&D::ImplementModuleBegin)});
    k.push_back({"InterfaceModuleBegin2", Text(&D::InterfaceModuleBegin2)});
    k.push_back({"ImplementModuleBegin2", Text(&D::ImplementModuleBegin2)});
    k.push_back({"ModuleEnd", Text(&D::ModuleEnd)});
    k.push_back({"ModuleEnd2", Text(&D::ModuleEnd2)});
    k.push_back({"Include", Text(&D::Include)});
    k.push_back({"EventHeader", Text(&D::EventHeader)});
    k.push_back({"EventCodeDecl", Text(&D::EventCodeDecl)});
    k.push_back({"EventEnd", Text(&D::EventEnd)});
    k.push_back({"MethodCodeDecl", Text(&D::MethodCodeDecl)});
    k.push_back({"GenerationInfoFileExt", Text(&D::GenerationInfoFileExt)});
    k.push_back({"ModuleSeparator", Text(&D::ModuleSeparator, 3)});
    k.push_back({"SupportsInterval", Bool(&D::SupportsInterval)});
    k.push_back({"SupportsSmartBeanCodeGen", Bool(&D::SupportsSmartBeanCodeGen)});
    k.push_back({"MacroDefine", Text(&D::MacroDefine), false, true});
    k.push_back({"MaxOutputLineLen", Unsigned(&D::MaxOutputLineLen, 65535)});
    k.push_back({"InterruptInterfaceSntx", Text(&D::InterruptInterfaceSntx)});
    k.push_back({"InterruptImplementSntx", Text(&D::InterruptImplementSntx)});
    k.push_back({"InterruptInterfaceCode", CodeLines(&D::InterruptInterfaceCode)});
    k.push_back({"InterruptImplementCode", CodeLines(&D::InterruptImplementCode)});
    return k;
}

// One pass over the keys in their fixed order; each key is read only where it stands.
void ReadPass(TCursor& c, TCompilerDesc& d, const std::vector<TKey>& keys, bool prefixed) {
    for (const TKey& key : keys) {
        // Both spellings of a key lead to the same setter: "Include" is looked for as "C_Include"
        // in the prefixed pass and as "Include" in the other.
        const std::string name = (prefixed && !key.fixedPrefix) ? "C_" + key.name : key.name;
        do {
            const auto value = FieldAt(c, name, key.multiLine);
            if (!value) {
                break;
            }
            // FieldAt has already stepped over the line, so an empty section name is consumed
            // without being stored. It ends the current run, and further lines with this key are
            // picked up by a later pass.
            if (key.name == "ProjectUpdateSectionName" && value->empty()) {
                break;
            }
            key.set(d, *value, c);
        } while (key.repeatable);
    }
}

// Count-prefixed part of Syntax: "2\"\"" makes '"' the delimiter.
std::optional<char> DelimiterPart(std::string_view syntax, std::size_t& at) {
    if (at >= syntax.size() || syntax[at] < '0' || syntax[at] > '9') {
        return std::nullopt;
    }
    const std::size_t n = static_cast<std::size_t>(syntax[at] - '0');
    const std::size_t start = at + 1;
    // Moves past the part even when it is refused below, so the next call starts at the following
    // part. In "02''" the first call yields nothing and leaves at on 1, and the second call then
    // finds the single quote. The position may pass the end of the text, which the check at the
    // top catches on the next call.
    at = start + n;
    if (n != 2 || start + 2 > syntax.size() || syntax[start] != syntax[start + 1]) {
        return std::nullopt;
    }
    return syntax[start];
}

// Fills in what follows from the options, and so needs them all read. It runs for every
// description whose options section was found, even an empty one.
void Complete(TCompilerDesc& d, const TCursor& c) {
    // An assembler extension equal to the code extension is dropped, so the two kinds never share
    // one.
    if (SameText(d.Ext(TModuleKind::Asembl), d.Ext(TModuleKind::Code))) {
        d.ModuleExt[static_cast<std::size_t>(TModuleKind::Asembl)].clear();
    }
    for (const TModuleKind kind : {TModuleKind::Header, TModuleKind::Code, TModuleKind::Asembl}) {
        if (!d.Ext(kind).empty()) {
            // The extensions of these three kinds also become target extensions, which lets
            // FindCompilerByExt find them. Repeats are allowed here, since the file may already
            // have named the same extension under TargetExt.
            AddSortedUnique(d.TargetExt, d.Ext(kind), false, c);
        }
    }
    std::size_t at = 0;
    // The two calls share the position, so their order matters: the first part of Syntax is the
    // string delimiter and the second the character delimiter.
    d.StringDelimiter = DelimiterPart(d.Syntax, at);
    d.CharDelimiter = DelimiterPart(d.Syntax, at);
    if (d.ModuleSeparator.empty()) {
        d.ModuleSeparator = "_";
    }
    // The head may lack a description while the options have one. When both exist, HeadDescription
    // keeps the text of the head and Description takes that of the options.
    if (d.HeadDescription.empty()) {
        d.HeadDescription = d.Description;
    }
}

// Reads until the end of the file or a foreign section header. Each round either moves the cursor
// or leaves the loop, so it terminates, and a key is accepted with or without its "C_" prefix,
// even when one file mixes both spellings.
void ParseOptions(TCursor& c, TCompilerDesc& d) {
    static const std::vector<TKey> keys = MakeKeys();
    while (!c.AtEnd()) {
        const std::size_t start = c.pos;
        ReadPass(c, d, keys, true);
        // Going back to the loop condition matters here: a pass may have consumed the last line,
        // and the code below indexes the current line without a check.
        if (c.pos != start) {
            continue;
        }
        ReadPass(c, d, keys, false);
        if (c.pos != start) {
            continue;
        }
        if (!IsSectionLine(c.lines[c.pos])) {
            ++c.pos; // an unknown key or a comment
            continue;
        }
        // A further "CompilerDescription" header continues the options, while any other name, a
        // second "Options" included, ends them.
        if (!SameText(SectionName(c.lines[c.pos]), "CompilerDescription")) {
            break;
        }
        ++c.pos;
    }
    Complete(d, c);
}

// Moves past the next section header when it opens the options; a description whose head is
// followed by another section has no options.
bool EnterOptionsSection(TCursor& c) {
    for (std::size_t i = c.pos; i < c.lines.size(); ++i) {
        if (!IsSectionLine(c.lines[i])) {
            continue;
        }
        const std::string name = SectionName(c.lines[i]);
        if (!SameText(name, "Options") && !SameText(name, "CompilerDescription")) {
            return false;
        }
        c.pos = i + 1;
        return true;
    }
    return false;
}

// The head fields are read in one fixed order, each only if it stands on the cursor's line. Author
// and Icon are read just to step over them, as the next field would otherwise not be seen. An
// unknown line between the fields therefore stops the reading of the ones behind it; FileVersion
// alone is searched for up to the next section.
void ReadHead(TCursor& c, TCompilerDesc& d) {
    if (auto v = FieldAt(c, "Description")) {
        d.HeadDescription = *v;
        d.Description = *v;
    }
    (void)FieldAt(c, "Author");
    if (auto v = FieldAt(c, "Version")) {
        d.Version = *v;
    }
    (void)FieldAt(c, "Icon");
    if (auto v = FieldAt(c, "TypesFiles")) {
        std::string_view rest = *v;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            // Blanks around the commas are dropped and empty items skipped, so "a, ,b" gives "a"
            // and "b" in that order.
            const std::string_view item = TrimBlanks(rest.substr(0, comma));
            if (!item.empty()) {
                d.TypesFiles.emplace_back(item);
            }
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    for (std::size_t i = c.pos; i < c.lines.size() && !IsSectionLine(c.lines[i]); ++i) {
        // A second cursor does the search, so the real one stays put when no FileVersion exists
        // and its position is only taken over on a hit.
        TCursor probe{c.lines, c.file, i};
        const auto v = FieldAt(probe, "FileVersion");
        if (!v) {
            continue;
        }
        c.pos = probe.pos;
        const auto version = ParseReal(*v);
        // Version 5 is still accepted and 5.1 is refused. A text that is no number passes without
        // an error.
        if (version && *version > 5) {
            c.Fail("Unsupported Compiler File Format");
        }
        break;
    }
}

} // namespace

std::string_view ModuleKindName(TModuleKind kind) noexcept {
    return ModuleKindNames[static_cast<std::size_t>(kind)];
}

// Gives nullopt when the structure is wrong: no section at all, a first section for another name,
// or no options section behind the head. Bad values inside a well-formed file throw instead, so a
// caller has to handle both.
std::optional<TCompilerDesc> ReadCompilerDescription(std::string_view fileName,
                                                     std::string_view name,
                                                     const std::vector<std::string>& lines) {
    TCursor c{lines, fileName};
    while (!c.AtEnd() && !IsSectionLine(lines[c.pos])) {
        ++c.pos;
    }
    if (c.AtEnd()) {
        return std::nullopt;
    }
    const std::string first = SectionName(lines[c.pos]);
    // This comparison is case-sensitive, unlike the lookups by name. For the name "abc" the header
    // has to be "[abc]" or "[Compiler=abc]".
    if (first != name && first != "Compiler=" + std::string(name)) {
        return std::nullopt;
    }
    ++c.pos;
    TCompilerDesc d;
    d.Name = std::string(name);
    ReadHead(c, d);
    if (!EnterOptionsSection(c)) {
        return std::nullopt;
    }
    ParseOptions(c, d);
    return d;
}

// Inserts behind entries of equal name, which keeps the list sorted by CompareText. Each
// description has its own allocation, so pointers handed out by the lookups survive later
// insertions, though not the clearing in Load.
void TCompilerDescriptions::Add(TCompilerDesc desc) {
    auto owned = std::make_unique<TCompilerDesc>(std::move(desc));
    const auto it =
        std::upper_bound(m_list.begin(), m_list.end(), owned->Name,
                         [](const std::string& n, const std::unique_ptr<TCompilerDesc>& e) {
                             return CompareText(n, e->Name) < 0;
                         });
    m_list.insert(it, std::move(owned));
}

// Returns the path with the name as the directory spells it, which matters on file systems that
// distinguish case, or an empty string when nothing matches.
static std::string FindChildIgnoringCase(const std::string& dir, std::string_view name) {
    for (const TDirEntry& e : ListDirectory(dir)) {
        if (SameText(e.name, name)) {
            return JoinPath(dir, e.name);
        }
    }
    return {};
}

// Earlier roots win: a name that is already in the list is skipped in later ones. A file that
// failed was never added, so a later root can still supply that description. Failures are
// collected in m_problems and do not stop the loading.
void TCompilerDescriptions::Load(const std::vector<std::string>& dataRoots) {
    m_list.clear();
    m_problems.clear();
    for (const std::string& root : dataRoots) {
        std::string dir = FindChildIgnoringCase(root, "Config");
        dir = dir.empty() ? dir : FindChildIgnoringCase(dir, "Compiler");
        if (dir.empty()) {
            continue;
        }
        for (const TDirEntry& e : ListDirectory(dir)) {
            // The suffix has six characters, so a file called just ".cmplr" is left out, as its
            // compiler name would be empty.
            if (e.isDirectory || !EndsText(".cmplr", e.name) || e.name.size() <= 6) {
                continue;
            }
            const std::string name = e.name.substr(0, e.name.size() - 6);
            if (FindByName(name) != nullptr) {
                continue;
            }
            const std::string path = JoinPath(dir, e.name);
            try {
                auto desc =
                    ReadCompilerDescription(path, name, SplitTextLines(ReadFileBytes(path)));
                if (!desc) {
                    m_problems.push_back(
                        InputErrorText(path, 0, "Error in compiler description Format"));
                    continue;
                }
                Add(std::move(*desc));
            } catch (const std::exception& ex) {
                // A broken description is left out; the others stay usable.
                m_problems.emplace_back(ex.what());
            }
        }
    }
}

void TCompilerDescriptions::Load(TDataFiles& files) {
    m_list.clear();
    m_problems.clear();
    for (const std::string& rel : files.FindDataFiles("Config\\Compiler\\*.cmplr", 0, true)) {
        // Either separator may occur in the relative path: "Config\Compiler\abc.cmplr" leaves
        // "abc.cmplr", and the name becomes "abc".
        const auto slash = rel.find_last_of("\\/");
        const std::string fileName = slash == std::string::npos ? rel : rel.substr(slash + 1);
        if (!EndsText(".cmplr", fileName) || fileName.size() <= 6) {
            continue;
        }
        const std::string name = fileName.substr(0, fileName.size() - 6);
        if (FindByName(name) != nullptr) {
            continue;
        }
        const auto lines = files.LoadDataFile(rel);
        if (!lines) {
            m_problems.push_back(InputErrorText(rel, 0, "Cannot read the file"));
            continue;
        }
        try {
            auto desc = ReadCompilerDescription(rel, name, *lines);
            if (!desc) {
                m_problems.push_back(
                    InputErrorText(rel, 0, "Error in compiler description Format"));
                continue;
            }
            Add(std::move(*desc));
        } catch (const std::exception& ex) {
            // A broken description is left out; the others stay usable.
            m_problems.emplace_back(ex.what());
        }
    }
}

const TCompilerDesc* TCompilerDescriptions::FindByName(std::string_view name) const {
    for (const auto& d : m_list) {
        if (SameText(d->Name, name)) {
            return d.get();
        }
    }
    return nullptr;
}

// Searches from the end of the list, so of several compilers with the same description the last in
// name order is found. With exact the case must match as well.
const TCompilerDesc* TCompilerDescriptions::FindCompilerByDescription(std::string_view text,
                                                                      bool exact) const {
    for (auto it = m_list.rbegin(); it != m_list.rend(); ++it) {
        if (exact ? (*it)->Description == text : SameText((*it)->Description, text)) {
            return it->get();
        }
    }
    return nullptr;
}

const TCompilerDesc* TCompilerDescriptions::FindCompilerDesc(std::string_view description) const {
    if (const auto* d = FindCompilerByDescription(description, true)) {
        return d;
    }
    // Projects written by older versions name two compilers by their former descriptions.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> legacy = {{
        {"Tessel T16 C-Compiler V30", "TT16 C-Compiler V30"},
        {"Korvan KX8 C Compiler V-5.0.13", "Korvan KX8 C Compiler"},
    }};
    // Tried only after the exact search, so a compiler that really carries the old text takes
    // precedence. If the newer description is not loaded either, the search that ignores case
    // remains as the last resort.
    for (const auto& [old, now] : legacy) {
        if (description == old) {
            if (const auto* d = FindCompilerByDescription(now, true)) {
                return d;
            }
        }
    }
    return FindCompilerByDescription(description, false);
}

// Searches backwards too: when several compilers claim an extension, the last in name order gets
// it.
const TCompilerDesc* TCompilerDescriptions::FindCompilerByExt(std::string_view ext) const {
    for (auto it = m_list.rbegin(); it != m_list.rend(); ++it) {
        const auto& exts = (*it)->TargetExt;
        if (std::any_of(exts.begin(), exts.end(),
                        [&](const std::string& e) { return SameText(e, ext); })) {
            return it->get();
        }
    }
    return nullptr;
}

// An empty language or family means no restriction. The language must match in case, the family
// need not, and a compiler that lists no family drops out as soon as one is asked for. The result
// follows the name order of the list.
std::vector<const TCompilerDesc*>
TCompilerDescriptions::GetCompilersForTarget(std::string_view language,
                                             std::string_view family) const {
    std::vector<const TCompilerDesc*> result;
    for (const auto& d : m_list) {
        if (!language.empty() && d->Language != language) {
            continue;
        }
        const auto& fams = d->TargetFamily;
        if (!family.empty() && std::none_of(fams.begin(), fams.end(), [&](const std::string& f) {
                return SameText(f, family);
            })) {
            continue;
        }
        result.push_back(d.get());
    }
    return result;
}

static bool IsCompilerIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Replaces whole identifiers outside literals, matching case. Renaming x to y turns "x1 = x;" into
// "x1 = y;", because the 1 continues the first name. A nonzero allowedNext may follow the name
// although it is an identifier character: with '_', the x in "x_a" is renamed too.
std::string ReplaceIdentifierInLine(std::string_view line, std::string_view oldId,
                                    std::string_view newId, std::string_view delimiters,
                                    char allowedNext) {
    std::string s(line);
    if (oldId.empty()) {
        return s;
    }
    // Working from the end means a replacement of another length does not shift the part still to
    // be searched, and the inserted text is not searched again.
    std::size_t i = s.size();
    while (i > 0) {
        --i;
        if (delimiters.find(s[i]) != std::string_view::npos) {
            const char delim = s[i];
            // Pass over the literal back to its opening delimiter.
            while (i > 0 && s[--i] != delim) {
            }
            continue;
        }
        if (s.compare(i, oldId.size(), oldId) != 0) {
            continue;
        }
        const bool startOk = i == 0 || !IsCompilerIdentChar(s[i - 1]);
        const std::size_t after = i + oldId.size();
        const bool endOk = after >= s.size() || !IsCompilerIdentChar(s[after]) ||
                           (allowedNext != 0 && s[after] == allowedNext);
        if (startOk && endOk) {
            s.replace(i, oldId.size(), newId);
        }
    }
    return s;
}

// Returns the number of changed lines, not of replacements. Without a description both quote
// characters delimit literals; with one, only the delimiters derived from its Syntax count, and if
// it has none, nothing is skipped as a literal.
int ReplaceIdentifierInLines(std::vector<std::string>& lines, std::string_view oldId,
                             std::string_view newId, const TCompilerDesc* desc, char allowedNext) {
    std::string delimiters = "'\"";
    if (desc != nullptr) {
        delimiters.clear();
        if (desc->StringDelimiter) {
            delimiters += *desc->StringDelimiter;
        }
        if (desc->CharDelimiter) {
            delimiters += *desc->CharDelimiter;
        }
    }
    int changed = 0;
    for (std::size_t n = lines.size(); n > 0; --n) {
        std::string& line = lines[n - 1];
        std::string result = ReplaceIdentifierInLine(line, oldId, newId, delimiters, allowedNext);
        TLineCaptures captures;
        // Only lines the first attempt left alone get here. A quoted file name counts as a literal
        // there, so the second attempt runs with no delimiters, and only on lines that match the
        // Include pattern, to keep other strings untouched.
        if (result == line && desc != nullptr && !desc->Include.empty() &&
            MatchLinePattern(line, desc->Include, captures)) {
            // Identifiers inside an included file name are renamed too.
            result = ReplaceIdentifierInLine(line, oldId, newId, {}, allowedNext);
        }
        if (result != line) {
            line = std::move(result);
            ++changed;
        }
    }
    return changed;
}

} // namespace ds
