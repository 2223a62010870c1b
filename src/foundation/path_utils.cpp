/*
 * Cuts, joins and normalises stored path names, mostly as plain text that may use either
 * separator. Where the disk matters, a name first goes through ResolveStoredPath to get its native
 * form. SplitFileName is the base of the file name functions, and ResolveDir makes a name absolute
 * and hands it to NearestExistingDir, which climbs with ParentDirectory until a folder exists.
 * NormalizedPath, StepsInside and ExpandRelativePath each treat ".." by a different rule, so they
 * are not interchangeable.
 */
#include "foundation/path_utils.h"

#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/program_file.h"

#include <vector>

namespace ds {

static std::size_t LastSeparator(std::string_view path) {
    return path.find_last_of("\\/");
}

// The character before the colon is not checked to be a letter.
static bool HasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':';
}

std::string ParentDirectory(std::string_view path) {
    if (path.size() <= 1) {
        return std::string(path);
    }
    // Without this cut the search below would find the trailing separator and return the same
    // path, so a caller climbing upwards would make no progress.
    if (IsPathSeparator(path.back())) {
        path.remove_suffix(1);
    }
    if (!path.empty() && path.back() == ':') {
        return {};
    }
    const std::size_t sep = LastSeparator(path);
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

TSplitFileName SplitFileName(std::string_view path) {
    const std::size_t sep = LastSeparator(path);
    const std::size_t nameStart = sep == std::string_view::npos ? 0 : sep + 1;
    TSplitFileName out;
    out.directory = std::string(path.substr(0, nameStart));
    out.name = std::string(path.substr(nameStart));
    // Searched in the name alone, so a dot in a folder name is no extension: "a.b\c" has none, and
    // ".ks" has the extension "ks".
    const std::size_t dot = out.name.rfind('.');
    if (dot != std::string::npos) {
        out.extension = out.name.substr(dot + 1);
    }
    return out;
}

std::string FileNameNoExt(std::string_view path) {
    std::string name = SplitFileName(path).name;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    return name;
}

std::string FileExtNoDot(std::string_view path) {
    return SplitFileName(path).extension;
}

bool HasNoName(std::string_view path) {
    // The search also gives npos for an empty name. "..ks" is cut at its last dot to ".", which
    // holds nothing but dots.
    return FileNameNoExt(path).find_first_not_of('.') == std::string::npos;
}

std::string ShortPathName(std::string_view path) {
    return ResolveStoredPath(path);
}

std::string NearestExistingDir(std::string_view path) {
    std::string current(path);
    while (!current.empty() && !DirectoryExists(ResolveStoredPath(current))) {
        std::string parent = ParentDirectory(current);
        // ParentDirectory returns a path of one character unchanged, so a missing one would loop
        // forever here. Longer paths shrink at each step: "C:\a\b", "C:\a\", "C:\", then "", which
        // ends the loop.
        if (parent == current) {
            return {};
        }
        current = std::move(parent);
    }
    return current;
}

std::string ResolveDir(std::string_view base, std::string_view dir) {
    if (dir.empty()) {
        return NearestExistingDir(base);
    }
    if (HasDrive(dir)) {
        return NearestExistingDir(dir);
    }
    if (IsPathSeparator(dir[0])) {
        const std::string drive = HasDrive(base) ? std::string(base.substr(0, 2)) : std::string();
        return NearestExistingDir(drive + std::string(dir));
    }
    return NearestExistingDir(WithTrailingBackslash(base) + std::string(dir));
}

std::string ResolveFileName(std::string_view base, std::string_view fileName) {
    const TSplitFileName parts = SplitFileName(fileName);
    // The file itself is not looked for. When its folder is missing the name lands in the nearest
    // existing one, and when no folder exists the bare name is returned.
    return WithTrailingBackslash(ResolveDir(base, parts.directory)) + parts.name;
}

// base without its last folder, keeping a trailing separator; a root ("X:\", "\", "/") and
// other bases of up to three characters that are not native absolute paths stay as they are.
static std::string DropLastFolder(std::string base) {
    // "/a/" has three characters like "C:\" but still has a folder to lose, so it must pass the
    // length test below and become "/".
    const bool nativeAbsolute = !base.empty() && base[0] == '/' && base.size() > 1;
    if (base.size() <= 3 && !nativeAbsolute) {
        return base;
    }
    if (IsPathSeparator(base.back())) {
        base.pop_back();
    }
    const std::size_t sep = LastSeparator(base);
    base.resize(sep == std::string::npos ? 0 : sep + 1);
    return base;
}

std::string ExpandRelativePath(std::string_view base, std::string_view relative, bool nearest) {
    if (nearest) {
        return WithTrailingBackslash(ResolveDir(NearestExistingDir(base), relative));
    }
    if (relative.empty()) {
        return WithTrailingBackslash(base);
    }
    if (HasDrive(relative) ||
        (relative.size() >= 2 && relative[0] == '\\' && relative[1] == '\\')) {
        return WithTrailingBackslash(relative);
    }
    if (IsPathSeparator(relative[0])) {
        const std::string drive = HasDrive(base) ? std::string(base.substr(0, 2)) : std::string();
        return WithTrailingBackslash(drive + std::string(relative));
    }
    std::string dir = WithTrailingBackslash(base);
    // Stops at the first step that is neither "." nor ".." followed by a separator, so later ".."
    // steps stay in the text. Base "C:\a\b" with "..\.\c" goes to "C:\a\", drops the "." step and
    // gives "C:\a\c\".
    for (;;) {
        if (relative.size() >= 2 && relative[0] == '.' && IsPathSeparator(relative[1])) {
            relative.remove_prefix(2);
            continue;
        }
        if (relative.size() >= 3 && relative.substr(0, 2) == ".." && IsPathSeparator(relative[2])) {
            relative.remove_prefix(3);
            dir = DropLastFolder(std::move(dir));
            continue;
        }
        break;
    }
    return WithTrailingBackslash(dir + std::string(relative));
}

std::optional<std::string> StoredFolderPath(std::string_view base, std::string_view text) {
    if (text.size() >= 2 && text[1] == ':') {
        return std::nullopt;
    }
    const bool absolute = !text.empty() && IsPathSeparator(text.front());
    if (!absolute && base.empty()) {
        return std::nullopt;
    }
    const std::string joined =
        absolute ? std::string(text) : AsNativeFolder(std::string(base)) + std::string(text);
    // The steps are folded first, so a step after ".." takes its letter case from the disk even
    // when the folder before it is missing.
    std::string folder = ResolveStoredPath(AbsolutePath(NativeSeparators(joined)));
    // The length test keeps the root as "/" instead of emptying it.
    while (folder.size() > 1 && IsPathSeparator(folder.back())) {
        folder.pop_back();
    }
    return folder;
}

// The steps are views into relative, so its text must outlive the result. An empty name gives an
// empty vector, which is not the same as nullopt.
std::optional<std::vector<std::string_view>> StepsInside(std::string_view relative) {
    std::vector<std::string_view> steps;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("\\/", start);
        if (end == std::string_view::npos) {
            end = relative.size();
        }
        const std::string_view step = relative.substr(start, end - start);
        start = end + 1;
        if (step.empty() || step == ".") {
            continue;
        }
        if (step != "..") {
            steps.push_back(step);
            continue;
        }
        // Judged at each step, so a later folder cannot make up for a climb: "a\..\..\b" is
        // refused at its second "..".
        if (steps.empty()) {
            return std::nullopt;
        }
        steps.pop_back();
    }
    return steps;
}

std::string NormalizedPath(std::string_view path) {
    std::string prefix;
    if (HasDrive(path)) {
        prefix = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    const bool rooted = !path.empty() && IsPathSeparator(path.front());
    if (rooted) {
        prefix += '/';
    }
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "..") {
            // A ".." that was kept cannot be taken off by the next one, so "../../a" stays whole.
            // After a root or drive an extra ".." is dropped: "C:\a\..\..\b" gives "C:/b".
            if (!segments.empty() && segments.back() != "..") {
                segments.pop_back();
            } else if (!rooted && prefix.empty()) {
                segments.push_back(segment);
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out = prefix;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // The prefix already carries the root's "/", so the first segment gets none.
        out += i == 0 ? "" : "/";
        out += segments[i];
    }
    return out;
}

bool IsPathInside(std::string_view folder, std::string_view path) {
    if (folder.empty() || path.empty()) {
        return false;
    }
    std::string base = ResolveStoredPath(NormalizedPath(folder));
    const std::string full = ResolveStoredPath(NormalizedPath(path));
    // The added "/" makes the comparison end at a folder boundary; otherwise "/p/ab" would count
    // as inside "/p/a". The size test below keeps the folder itself out.
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    return full.size() > base.size() && full.compare(0, base.size(), base) == 0;
}

std::string RemovePathPrefix(std::string_view path, std::string_view prefix) {
    // A match need not end at a folder boundary; a caller that wants one includes the separator in
    // prefix.
    if (StartsText(prefix, path)) {
        path.remove_prefix(prefix.size());
    }
    return std::string(path);
}

std::string WithTrailingBackslash(std::string_view path) {
    std::string out(path);
    // An empty path stays empty because a separator alone would turn a relative name into an
    // absolute one.
    if (out.empty() || IsPathSeparator(out.back())) {
        return out;
    }
    const std::size_t sep = LastSeparator(out);
    out += (sep != std::string::npos && out[sep] == '/') ? '/' : '\\';
    return out;
}

std::string AsNativeFolder(std::string path) {
    if (!path.empty() && !IsPathSeparator(path.back())) {
        path += '/';
    }
    return path;
}

std::string WithoutTrailingSeparator(std::string_view path) {
    // One separator goes even when it is the whole path, so "/" gives "".
    if (!path.empty() && IsPathSeparator(path.back())) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

bool DirectoryHasEntries(std::string_view dir, bool withFolders) {
    for (const TDirEntry& e : ListDirectory(ResolveStoredPath(dir))) {
        // For a folder the answer is withFolders alone, so one with a leading dot counts as well;
        // the dot test applies to files.
        if (e.isDirectory ? withFolders : e.name[0] != '.') {
            return true;
        }
    }
    return false;
}

std::optional<std::vector<std::string>> GetFileVersionStrings(std::string_view path) {
    static constexpr std::string_view ProductName = "Dadarev Studio";
    const auto program = ProgramFilePath();
    const auto file = CanonicalPath(ResolveStoredPath(path));
    // Canonical paths are compared so that different spellings of the program's file still match.
    // The test of file comes first, so two paths that both fail to resolve are not taken as equal.
    if (!program || !file || CanonicalPath(*program) != file || ProgramVersion().empty()) {
        return std::nullopt;
    }
    const std::string version(ProgramVersion());
    return std::vector<std::string>{
        "FileDescription=" + std::string(ProductName),
        "FileVersion=" + version,
        "ProductName=" + std::string(ProductName),
        "ProductVersion=" + version,
    };
}

} // namespace ds
