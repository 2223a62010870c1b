#include "template/project_path.h"

#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <vector>

namespace ds {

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
    if (name.front() == '/' || name.find(':') != std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = name.find('/', start);
        const std::size_t end = slash == std::string::npos ? name.size() : slash;
        const std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (parts.empty()) {
                return std::nullopt;
            }
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    std::string rel;
    for (const std::string& p : parts) {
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
