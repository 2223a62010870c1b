#pragma once
// Small functions on stored path names. Stored names use "\" (native ones "/"; both are taken
// as separators) and any letter case; only the functions marked "reads the disk" touch the file
// system, and they reach it through the platform resolver.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

[[nodiscard]] constexpr bool IsPathSeparator(char c) noexcept {
    return c == '\\' || c == '/';
}

// A path of at most one character as it is; otherwise one trailing separator is dropped, a path
// then ending in ":" gives "", else the path is cut after its last separator ("C:\a\b\" gives
// "C:\a\", "C:\" and a name without separator give "").
[[nodiscard]] std::string ParentDirectory(std::string_view path);

struct TSplitFileName {
    std::string directory; // up to and including the last separator
    std::string name;      // the rest, extension included
    std::string extension; // after the last "." of name, without the dot; empty without one
};
[[nodiscard]] TSplitFileName SplitFileName(std::string_view path);

// The file name part without its extension (cut at its last ".").
[[nodiscard]] std::string FileNameNoExt(std::string_view path);
// The extension of the file name part without the dot; empty without one.
[[nodiscard]] std::string FileExtNoDot(std::string_view path);
// A file whose name part, without its extension, names nothing: empty or only dots ("/a/.ks",
// "..ks", "/a/b/" or ""). Saved under such a name a file would hide among the folder's entries
// or be the folder itself.
[[nodiscard]] bool HasNoName(std::string_view path);

// There are no short names here: the native form of the full name serves where one is needed.
[[nodiscard]] std::string ShortPathName(std::string_view path);

// Reads the disk: the path itself when it is empty or an existing folder, else the nearest
// existing folder above it ("" when there is none).
[[nodiscard]] std::string NearestExistingDir(std::string_view path);

// Reads the disk. dir may be relative to base: empty gives NearestExistingDir(base); a drive
// name ("X:...") or a name starting with a separator is absolute (a base with a drive lends it
// its drive); anything else is appended to base. The result is the nearest existing folder.
[[nodiscard]] std::string ResolveDir(std::string_view base, std::string_view dir);
// ResolveDir of the file's folder part, followed by its file name.
[[nodiscard]] std::string ResolveFileName(std::string_view base, std::string_view fileName);

// base joined with a relative folder, with a trailing separator. With nearest, ResolveDir of
// the nearest existing base. Otherwise only leading ".\" and "..\" steps are resolved (each
// "..\" takes the last folder off base, never above a root), absolute names are kept as they
// are, and a name with one leading separator goes on the drive of a base that has one.
[[nodiscard]] std::string ExpandRelativePath(std::string_view base, std::string_view relative,
                                             bool nearest);

// The path with "\" as "/", repeated separators as one, "." segments dropped and each ".."
// taking the segment before it off (never above the root, a leading drive or, for a relative
// path, its start, where the ".." stays). No disk access.
[[nodiscard]] std::string NormalizedPath(std::string_view path);

// The steps of a relative stored name ("\" or "/" between them), with empty and "." steps
// dropped and each ".." taking the step before it off; nullopt when a ".." would climb above the
// name's start. Names whose text decides where a file is read or written stay in their folder
// through this. No disk access.
[[nodiscard]] std::optional<std::vector<std::string_view>> StepsInside(std::string_view relative);

// Reads the disk: path names a file or folder strictly below folder. Both are normalised first
// (NormalizedPath), so "Proj\CODE\..\..\x" is not inside "Proj", and then resolved as stored
// names, so the letter case the disk has decides. Empty names are inside nothing.
[[nodiscard]] bool IsPathInside(std::string_view folder, std::string_view path);

// The absolute native folder, without a trailing separator, that a stored folder text names
// below (or, through ".." steps, beside) a native base folder: "\" and "/" both separate, "."
// and ".." steps count wherever they stand ("CODE\..\OUT\" is "OUT"), a text starting with a
// separator is absolute, and each existing step takes the letter case found on disk. nullopt
// for a text with a drive letter and for a relative text without a base, which would otherwise
// name a folder of the process's current directory. Empty text names the base. Every reader of
// a stored folder option resolves it here.
[[nodiscard]] std::optional<std::string> StoredFolderPath(std::string_view base,
                                                          std::string_view text);
// path without a leading prefix compared ignoring case; unchanged when it does not start so.
[[nodiscard]] std::string RemovePathPrefix(std::string_view path, std::string_view prefix);

// path with a trailing separator: "\" unless the path already uses "/" as its last separator;
// an empty path or one that ends with a separator stays as it is.
[[nodiscard]] std::string WithTrailingBackslash(std::string_view path);
// A native folder path with "/" added at its end unless a separator ends it already; an empty
// path stays empty.
[[nodiscard]] std::string AsNativeFolder(std::string path);
// path without one separator at its end; unchanged when none ends it.
[[nodiscard]] std::string WithoutTrailingSeparator(std::string_view path);

// Reads the disk: the folder holds a file that is not hidden (a leading dot), or, with
// withFolders, any subfolder.
[[nodiscard]] bool DirectoryHasEntries(std::string_view dir, bool withFolders);

// Reads the disk: the version lines ("FileVersion=1.2.3") of a program file. Program files
// carry no version resource here; the program's own version is compiled in, so the running
// program's file answers with "FileDescription", "FileVersion", "ProductName" and
// "ProductVersion" in that order, and every other file has none (nullopt).
[[nodiscard]] std::optional<std::vector<std::string>> GetFileVersionStrings(std::string_view path);

} // namespace ds
