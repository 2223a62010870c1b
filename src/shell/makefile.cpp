#include "shell/makefile.h"

#include "foundation/sectioned_text.h"
#include "platform/file_reader.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace ds {

namespace {

// More lines than this, include files inserted, end the reading: includes that include each
// other end here, and so does a makefile that is itself longer (its rule chains then stay
// within what the make walks).
constexpr std::size_t MaxLines = 4096;
// An environment variable's value taken for "@NAME@".
constexpr std::size_t MaxEnvironmentValue = 512;
// Replacements within one expansion, and the length it may reach: a macro that refers to
// itself would go on for ever.
constexpr int MaxReplacements = 2000;
constexpr std::size_t MaxExpandedLength = 1 << 20;
// What a makefile or an include file may hold before its lines are joined: no line longer than
// an expansion may grow, and no more lines than a few per line the make takes.
constexpr TTextFileBounds MakefileBounds{std::uint64_t{16} << 20, MaxLines * 16, MaxExpandedLength};

bool IsMakeBlank(char c) {
    return c == ' ' || c == '\t';
}

bool OnlyBlanks(std::string_view line) {
    return std::all_of(line.begin(), line.end(), IsMakeBlank);
}

bool IsComment(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#';
}

bool IsActionLine(std::string_view line) {
    return line.size() > 1 && static_cast<unsigned char>(line[0]) <= ' ' && !OnlyBlanks(line);
}

std::string ActionText(std::string_view line) {
    return std::string(line.substr(line.find_first_not_of(" \t")));
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsMakeBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsMakeBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EndsInSingleBackslash(std::string_view line) {
    return !line.empty() && line.back() == '\\' && !line.ends_with("\\\\");
}

// Joins continuation lines; false, with error set, for a continuation at the last line.
bool JoinContinuationLines(std::vector<std::string>& lines, TMakefileError& error) {
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = std::move(lines[i]);
        while (EndsInSingleBackslash(line)) {
            if (i + 1 >= lines.size()) {
                error = {static_cast<int>(lines.size()), ""};
                return false;
            }
            line.pop_back();
            if (line.size() + lines[i + 1].size() > MaxExpandedLength) {
                error = {static_cast<int>(i) + 2,
                         "the line is longer than " + std::to_string(MaxExpandedLength) + " bytes"};
                return false;
            }
            line += lines[++i];
        }
        if (line.ends_with("\\\\")) {
            line.pop_back();
        }
        joined.push_back(std::move(line));
    }
    lines = std::move(joined);
    return true;
}

// Reads entries from the prepared lines; throws the reason with the cursor on the line at fault.
class TMakefileParser final {
public:
    TMakefileParser(std::vector<std::string>& lines, std::string_view baseDir)
        : m_lines(lines), m_baseDir(baseDir) {}

    std::vector<TTarget> Parse() {
        std::vector<TTarget> targets;
        while (SkipComments()) {
            const std::string& line = m_lines[m_at];
            if (line[0] == '.') {
                targets.push_back(ImplicitRule(line));
            } else if (static_cast<unsigned char>(line[0]) <= ' ') {
                throw std::runtime_error("Unexpected begin of line");
            } else if (std::optional<TTarget> entry = Entry(line)) {
                targets.push_back(std::move(*entry));
            }
        }
        return targets;
    }
    [[nodiscard]] std::size_t At() const { return m_at; }
    // The include limit was passed: the line before the include line is named.
    bool tooLong = false;

private:
    // False at the end of the lines.
    bool SkipComments() {
        while (m_at < m_lines.size() && IsComment(m_lines[m_at])) {
            ++m_at;
        }
        return m_at < m_lines.size();
    }

    // The action lines after the entry's line, comments between them skipped.
    std::optional<std::vector<std::string>> Actions() {
        ++m_at;
        std::optional<std::vector<std::string>> actions;
        while (SkipComments() && IsActionLine(m_lines[m_at])) {
            if (!actions) {
                actions.emplace();
            }
            actions->push_back(ActionText(m_lines[m_at]));
            ++m_at;
        }
        return actions;
    }

    TTarget ImplicitRule(const std::string& line) {
        const std::string_view inner = line.size() >= 2 && line.back() == ':'
                                           ? std::string_view(line).substr(1, line.size() - 2)
                                           : std::string_view();
        const std::size_t dot = inner.rfind('.');
        const std::string_view source = inner.substr(0, dot == std::string_view::npos ? 0 : dot);
        const std::string_view target =
            dot == std::string_view::npos ? std::string_view() : inner.substr(dot + 1);
        if (source.empty() || target.empty() || source.find_first_of(" ") != std::string::npos ||
            target.find_first_of(". ") != std::string::npos) {
            throw std::runtime_error("Error in implicit rule");
        }
        TTarget rule;
        rule.name = "." + std::string(target);
        rule.sourceExtension = "." + std::string(source);
        const std::size_t ruleLine = m_at;
        ++m_at;
        const bool atEnd = !SkipComments();
        const bool noAction = atEnd || !IsActionLine(m_lines[m_at]);
        m_at = ruleLine;
        if (atEnd) {
            throw std::runtime_error("Action for implicit rule not found (EOF).");
        }
        if (noAction) {
            throw std::runtime_error("Action for implicit rule not found.");
        }
        rule.actions = Actions();
        return rule;
    }

    // An entry; nothing for an include line, whose lines now follow it.
    std::optional<TTarget> Entry(const std::string& line) {
        std::string name;
        std::size_t sep = 0;
        if (line[0] == '"') {
            const std::size_t close = line.find('"', 1);
            if (close == std::string::npos || close == 1 || close + 1 >= line.size()) {
                throw std::runtime_error("target name not found");
            }
            if (line[close + 1] != ':') {
                throw std::runtime_error("\":\" not found");
            }
            name = line.substr(1, close - 1);
            sep = close + 1;
        } else {
            sep = line.find_first_of(":=");
            name = std::string(TrimBlanks(std::string_view(line).substr(0, sep)));
            if (name.size() > 8 && name.starts_with("include ")) {
                Include(std::string(TrimBlanks(std::string_view(line).substr(8))));
                return std::nullopt;
            }
        }
        if (name.empty() || sep == std::string::npos) {
            throw std::runtime_error("target not specified or EOLN");
        }
        TTarget entry;
        entry.name = name;
        if (line[sep] == '=') {
            entry.dependencies = {std::string(TTarget::MacroMark),
                                  MacroValue(std::string_view(line).substr(sep + 1))};
            ++m_at;
            return entry;
        }
        entry.dependencies = Dependencies(std::string_view(line).substr(sep + 1));
        entry.actions = Actions();
        return entry;
    }

    static std::string MacroValue(std::string_view rest) {
        while (!rest.empty() && IsMakeBlank(rest.front())) {
            rest.remove_prefix(1);
        }
        if (rest.size() > 2 && rest.front() == '@' && rest.back() == '@') {
            const std::string variable(rest.substr(1, rest.size() - 2));
            if (const std::optional<std::string> value = GetEnv(variable.c_str())) {
                return value->substr(0, MaxEnvironmentValue);
            }
        }
        return std::string(rest);
    }

    static std::vector<std::string> Dependencies(std::string_view rest) {
        std::vector<std::string> names;
        std::size_t at = 0;
        while (at < rest.size()) {
            if (rest[at] == ' ') {
                ++at;
                continue;
            }
            if (rest[at] == '"') {
                const std::size_t close = rest.find('"', at + 1);
                if (close == std::string_view::npos) {
                    throw std::runtime_error("character \" not found at the end");
                }
                names.emplace_back(rest.substr(at + 1, close - at - 1));
                at = close + 1;
                continue;
            }
            const std::size_t end = std::min(rest.find(' ', at), rest.size());
            names.emplace_back(rest.substr(at, end - at));
            at = end;
        }
        return names;
    }

    void Include(const std::string& file) {
        const std::string path =
            file.starts_with('/') || m_baseDir.empty() ? file : JoinPath(m_baseDir, file);
        if (!FileExists(path)) {
            throw std::runtime_error("File not found: " + file);
        }
        // Included lines are taken as they are: their continuations are not joined.
        const std::string bytes = ReadFilePrefix(path, MakefileBounds.maxBytes + 1);
        if (const std::optional<TBoundBreach> breach = FindBoundBreach(bytes, MakefileBounds)) {
            throw std::runtime_error(file + ": " + breach->reason);
        }
        const std::vector<std::string> included = SplitLines(bytes);
        if (m_lines.size() + included.size() > MaxLines) {
            tooLong = true;
            throw std::runtime_error("");
        }
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(m_at) + 1, included.begin(),
                       included.end());
        ++m_at;
    }

    std::vector<std::string>& m_lines;
    std::string m_baseDir;
    std::size_t m_at = 0;
};

} // namespace

std::optional<std::vector<std::string>> ReadMakefileLines(std::string_view path,
                                                          TMakefileError& error) {
    error = {};
    const std::string bytes = ReadFilePrefix(path, MakefileBounds.maxBytes + 1);
    if (const std::optional<TBoundBreach> breach = FindBoundBreach(bytes, MakefileBounds)) {
        error = {breach->line, breach->reason};
        return std::nullopt;
    }
    return SplitLines(bytes);
}

std::optional<std::vector<TTarget>> ParseMakefile(std::vector<std::string> lines,
                                                  std::string_view baseDir, TMakefileError& error) {
    error = {};
    if (lines.empty()) {
        return std::nullopt;
    }
    if (!JoinContinuationLines(lines, error)) {
        return std::nullopt;
    }
    if (lines.size() > MaxLines) {
        // As for an include past the limit: no reason, the first line too many is named.
        error = {static_cast<int>(MaxLines) + 1, ""};
        return std::nullopt;
    }
    TMakefileParser parser(lines, baseDir);
    try {
        return parser.Parse();
    } catch (const std::runtime_error& e) {
        const std::size_t at = std::min(parser.At(), lines.size());
        error.line = static_cast<int>(parser.tooLong ? at : at + 1);
        error.text = e.what();
        return std::nullopt;
    }
}

bool TMacroTable::Define(const std::string& name, const std::string& value) {
    return m_macros.emplace(name, value).second;
}

std::optional<std::string> TMacroTable::Lookup(const std::string& name) const {
    const auto found = m_macros.find(name);
    if (found == m_macros.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> ExpandMakeMacros(const TMacroTable& table, std::string_view text,
                                            std::optional<std::string_view> sourceName,
                                            std::optional<std::string_view> baseName) {
    std::string done;
    // The text still to read lies reversed, its next character last: a value is put in front of
    // the rest by appending it reversed and a character is read by taking it off the end, so no
    // step moves the rest and an expansion costs what it reads.
    std::string rest(text.rbegin(), text.rend());
    int replacements = 0;
    while (!rest.empty()) {
        if (rest.back() != '$') {
            done += rest.back();
            rest.pop_back();
            continue;
        }
        if (rest.size() < 2) {
            return std::nullopt;
        }
        const char kind = rest[rest.size() - 2];
        if (kind == '$') {
            done += '$';
            rest.resize(rest.size() - 2);
            continue;
        }
        if (kind == '<' || kind == '*') {
            const std::optional<std::string_view> name = kind == '<' ? sourceName : baseName;
            if (!name) {
                return std::nullopt;
            }
            done += *name;
            rest.resize(rest.size() - 2);
            continue;
        }
        if ((kind != '(' && kind != '{') || rest.size() < 3) {
            return std::nullopt;
        }
        const std::size_t close = rest.rfind(kind == '(' ? ')' : '}', rest.size() - 3);
        if (close == std::string::npos || close == rest.size() - 3) {
            return std::nullopt;
        }
        const std::string name(rest.rbegin() + 2, rest.rbegin() + (rest.size() - close - 1));
        const std::optional<std::string> value = table.Lookup(name);
        // The text already expanded counts too: each replacement moves a whole value into it,
        // and a definition that names a long macro many times would otherwise grow far past the
        // bound.
        if (!value || ++replacements > MaxReplacements ||
            done.size() + rest.size() + value->size() > MaxExpandedLength) {
            return std::nullopt;
        }
        // The value is read again: references in it are expanded too.
        rest.resize(close);
        rest.append(value->rbegin(), value->rend());
    }
    return done;
}

} // namespace ds
