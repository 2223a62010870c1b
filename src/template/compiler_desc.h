#pragma once
// Target compiler descriptions (Config\Compiler\NAME.cmplr): everything the generator and the
// editor need to know about one compiler, read from its data file, and the sorted list of all
// descriptions with its look-ups.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TDataFiles;

// Module kinds in the order of the method positions' ModuleType.
enum class TModuleKind : std::uint8_t {
    Header = 0,
    Code = 1,
    Asembl = 2,
    ManifestConsts = 3,
    Listing = 4,
    Map = 5,
    Java = 6,
    Linker = 7,
    Maker = 8,
    Library = 9,
    Project = 10,
    TextDoc = 11,
};
inline constexpr std::size_t ModuleKindCount = 12;
// "Header", "Code", ... as written in files.
[[nodiscard]] std::string_view ModuleKindName(TModuleKind kind) noexcept;

enum class TIdentifierType : std::uint8_t { Chars = 0, CharsNums = 1, Ansi = 2, Any = 3 };

// One compiler description; the list of descriptions owns it.
struct TCompilerDesc {
    std::string Name;
    std::string Description;
    std::string HeadDescription;
    std::string Language;
    std::string Version = "0.999";
    std::vector<std::string> TypesFiles; // item type files the CPU bean loads with the compiler
    std::string MultiLineCommentBeg, MultiLineCommentEnd;
    std::vector<std::string> TargetExt;    // sorted, case ignored, unique
    std::vector<std::string> TargetFamily; // sorted, case ignored, unique
    std::string HexHighPrefix = "no", BinHighPrefix = "no", HexHighPostfix = "no",
                BinHighPostfix = "no", HexAsmPrefix = "no", BinAsmPrefix = "no",
                HexAsmPostfix = "no", BinAsmPostfix = "no";
    // High-level hexadecimal numbers get four digits at least. No key of the description file
    // sets it; descriptions built in code do.
    bool FourHexDigitsAtLeast = false;
    std::string CommentBegin, CommentEnd, CommentLine, ModuleSeparator;
    std::string InterfaceModuleBegin, ImplementModuleBegin, InterfaceModuleBegin2,
        ImplementModuleBegin2, Include, ModuleEnd, ModuleEnd2, EventHeader, EventCodeDecl, EventEnd,
        MethodCodeDecl;
    std::string GenerationInfoFileExt = "GEN";
    std::string AsemblModuleExt, CallInstruction;
    bool CaseSensitive = true;
    bool NoBytes = false;
    bool HeaderAlone = false;
    bool SupportsInterval = true;
    bool SupportsSmartBeanCodeGen = false;
    std::vector<std::string> KeyWord; // sorted, case ignored, unique
    std::string Syntax, ExtraWordDelimiters, AsmSyntax;
    TIdentifierType IdentifierType = TIdentifierType::Chars;
    std::uint8_t IdentifierMaxLen = 32;
    std::uint8_t FileNameMaxLen = 32;
    std::array<std::string, ModuleKindCount> ModuleExt{"", "", "", "",    "", "",
                                                       "", "", "", "lib", "", "txt"};
    bool UpdateProjectFile = false;
    bool AnalyzeProjectFile = false;
    bool ReplaceTabs = true;
    std::string ProjectFirstLineSyntax, ProjectSectionSyntax, ProjectFileSectionName,
        ProjectFileSyntax, ProjectRenameProjectSyntax;
    std::vector<std::string> ProjectUpdateSectionName;
    std::string MacroDefine = "#define #F# #T#";
    std::optional<char> StringDelimiter;
    std::optional<char> CharDelimiter;
    std::uint16_t MaxOutputLineLen = 80;
    std::string InterruptInterfaceSntx, InterruptImplementSntx;
    std::optional<std::vector<std::string>> InterruptInterfaceCode, InterruptImplementCode;

    [[nodiscard]] const std::string& Ext(TModuleKind kind) const {
        return ModuleExt[static_cast<std::size_t>(kind)];
    }
};

// Reads the head and options of one description from its lines. fileName names the file in
// messages; name is the file name without extension. Returns nullopt when the first section is
// not the file's own name or the options section is missing; throws (naming file and line) on a
// refused value: "Unsupported Compiler File Format", a repeated TargetExt, a number out of range.
[[nodiscard]] std::optional<TCompilerDesc>
ReadCompilerDescription(std::string_view fileName, std::string_view name,
                        const std::vector<std::string>& lines);

// The sorted list of descriptions (the program keeps one, loaded at start-up).
class TCompilerDescriptions final {
public:
    // Reads every Config/Compiler/*.cmplr below the given data roots (native folders, user root
    // first; a name found in an earlier root hides later ones). Files that fail are left out and
    // their messages collected in Problems().
    void Load(const std::vector<std::string>& dataRoots);
    // The same through the data-file layer, so packaged descriptions are read as well.
    void Load(TDataFiles& files);
    void Add(TCompilerDesc desc); // keeps the list sorted by name
    void Clear() noexcept { m_list.clear(); }

    [[nodiscard]] std::size_t Count() const noexcept { return m_list.size(); }
    [[nodiscard]] const TCompilerDesc& At(std::size_t i) const { return *m_list.at(i); }
    [[nodiscard]] const std::vector<std::string>& Problems() const noexcept { return m_problems; }

    [[nodiscard]] const TCompilerDesc* FindByName(std::string_view name) const;
    // Exact comparison first, then the two legacy description texts, then ignoring case.
    [[nodiscard]] const TCompilerDesc* FindCompilerDesc(std::string_view description) const;
    // The last description (from the end of the list) whose Description equals the text.
    [[nodiscard]] const TCompilerDesc* FindCompilerByDescription(std::string_view text,
                                                                 bool exact) const;
    [[nodiscard]] const TCompilerDesc* FindCompilerByExt(std::string_view ext) const;
    // Descriptions for a language (empty: any) and a CPU family (empty: any), in list order.
    [[nodiscard]] std::vector<const TCompilerDesc*>
    GetCompilersForTarget(std::string_view language, std::string_view family) const;

private:
    std::vector<std::unique_ptr<TCompilerDesc>> m_list;
    std::vector<std::string> m_problems;
};

// Replaces whole occurrences of an identifier outside string and character literals, from the
// last line to the first; with a description, a line matching its Include pattern is tried again
// inside literals too. allowedNext (0 for none) may follow the identifier. Returns the number of
// changed lines.
int ReplaceIdentifierInLines(std::vector<std::string>& lines, std::string_view oldId,
                             std::string_view newId, const TCompilerDesc* desc, char allowedNext);
// One line; delimiters are the characters that open and close literals (none: no skipping).
[[nodiscard]] std::string ReplaceIdentifierInLine(std::string_view line, std::string_view oldId,
                                                  std::string_view newId,
                                                  std::string_view delimiters, char allowedNext);

} // namespace ds
