#pragma once
// The makefile language of the internal make: lines and continuations, comments, include
// files, explicit rules with dependencies and actions, implicit rules by extension, and macros
// with their "$(NAME)" references.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// One entry of a makefile: an implicit rule (sourceExtension set, name the target extension
// with its dot), a macro definition (dependencies "..=" and the value) or an explicit rule.
struct TTarget {
    std::string name;
    std::string sourceExtension;
    std::vector<std::string> dependencies;
    // Nothing when the entry has no action lines.
    std::optional<std::vector<std::string>> actions;

    [[nodiscard]] bool IsImplicitRule() const { return !sourceExtension.empty(); }
    [[nodiscard]] bool IsMacro() const {
        return dependencies.size() == 2 && dependencies[0] == MacroMark;
    }
    static constexpr std::string_view MacroMark = "..=";
};

// Where and why a makefile could not be read: line is 1-based in the lines after joining and
// inserting include files; text may be empty.
struct TMakefileError {
    int line = 0;
    std::string text;
};

// The lines of a makefile as ParseMakefile takes them; nothing, with error set, for a file past
// the make's bounds (its size, its lines, the length of a line), refused before its text is
// split. Throws std::runtime_error when the file cannot be read.
[[nodiscard]] std::optional<std::vector<std::string>> ReadMakefileLines(std::string_view path,
                                                                        TMakefileError& error);

// The entries of a makefile in order; nothing, with error set, when it cannot be read (an empty
// makefile gives line 0 and no text). Include files are read relative to baseDir.
[[nodiscard]] std::optional<std::vector<TTarget>>
ParseMakefile(std::vector<std::string> lines, std::string_view baseDir, TMakefileError& error);

// The macros of one make run, by case-sensitive name.
class TMacroTable final {
public:
    // False, nothing changed, when the name is already defined.
    bool Define(const std::string& name, const std::string& value);
    // The value; nothing when the name is not defined.
    [[nodiscard]] std::optional<std::string> Lookup(const std::string& name) const;

private:
    std::map<std::string, std::string> m_macros;
};

// The text with "$$", "$(NAME)", "${NAME}", "$<" (sourceName) and "$*" (baseName) replaced;
// references in macro values are expanded too. Nothing for an undefined or malformed
// reference, "$<" or "$*" without its name, or a macro that refers to itself (directly or
// through others). A sourceName of "$<" (baseName "$*") leaves the reference as it is.
[[nodiscard]] std::optional<std::string>
ExpandMakeMacros(const TMacroTable& table, std::string_view text,
                 std::optional<std::string_view> sourceName,
                 std::optional<std::string_view> baseName);

} // namespace ds
