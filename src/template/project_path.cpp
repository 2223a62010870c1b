#include "template/project_path.h"

#include "foundation/path_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <vector>

namespace ds {

namespace {

// Whether path, once the links on its existing part are followed, lies in folder or below it.
bool StaysThroughLinks(std::string_view folder, std::string path) {
    const std::optional<std::string> base = CanonicalPath(folder);
    if (!base) {
        return true; // a folder that does not exist holds no link
    }
    std::optional<std::string> reached = CanonicalPath(path);
    while (!reached) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            return false;
        }
        path.resize(slash);
        reached = CanonicalPath(path);
    }
    return *reached == *base ||
           (reached->size() > base->size() && reached->compare(0, base->size(), *base) == 0 &&
            (*reached)[base->size()] == '/');
}

// An absolute name made relative to the project folder; nullopt when it lies elsewhere, by its
// text, its ".." steps or the links on its way.
std::optional<std::string> RelativeToProject(std::string_view projectDir, std::string_view name) {
    std::string base = ResolveStoredPath(NormalizedPath(projectDir));
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    const std::string full = ResolveStoredPath(NormalizedPath(name));
    if (full.size() <= base.size() || full.compare(0, base.size(), base) != 0 ||
        !StaysThroughLinks(base, full)) {
        return std::nullopt;
    }
    return full.substr(base.size());
}

} // namespace

std::optional<std::string> ResolveInsideProject(std::string_view projectDir,
                                                std::string_view storedName) {
    if (projectDir.empty() || storedName.empty()) {
        return std::nullopt;
    }
    std::string name(storedName);
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (name.find(':') != std::string::npos) {
        return std::nullopt;
    }
    if (name.front() == '/') {
        std::optional<std::string> relative = RelativeToProject(projectDir, name);
        if (!relative) {
            return std::nullopt;
        }
        name = std::move(*relative);
    }
    const std::optional<std::vector<std::string_view>> parts = StepsInside(name);
    if (!parts || parts->empty()) {
        return std::nullopt;
    }
    std::string rel;
    for (const std::string_view p : *parts) {
        if (!rel.empty()) {
            rel += '/';
        }
        rel += p;
    }
    // Folders that exist keep the letter case found on disk, so "CODE\x.c" lands in an
    // existing "Code" folder instead of creating a twin beside it.
    return ResolveStoredPath(JoinPath(projectDir, rel));
}

} // namespace ds
