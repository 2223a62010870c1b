#include "platform/path_resolver.h"

#include "platform/file_system.h"

#include "foundation/ascii.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace ds {

namespace {

// Folder listings by native folder path. Workers may resolve names too, hence the lock.
class TListingCache final {
public:
    // Names of the folder sorted by bytes; fresh forces a new read.
    std::vector<std::string> Names(const std::string& folder, bool fresh) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!fresh) {
            const auto it = m_listings.find(folder);
            if (it != m_listings.end()) {
                return it->second;
            }
        }
        std::vector<std::string> names;
        for (TDirEntry& e : ListDirectory(folder)) {
            names.push_back(std::move(e.name));
        }
        // A bound keeps a long session that walks many trees from growing without end.
        if (m_listings.size() >= MaxFolders) {
            m_listings.clear();
        }
        m_listings[folder] = names;
        return names;
    }
    bool IsCached(const std::string& folder) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_listings.count(folder) != 0;
    }
    void Forget(const std::string& folder) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listings.erase(folder);
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listings.clear();
    }

private:
    static constexpr std::size_t MaxFolders = 4096;
    std::mutex m_mutex;
    std::map<std::string, std::vector<std::string>> m_listings;
};

TListingCache& Cache() {
    static TListingCache cache;
    return cache;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The entry of names that spells segment, exact first, else ignoring case.
const std::string* MatchSegment(const std::vector<std::string>& names, std::string_view segment) {
    const std::string* folded = nullptr;
    for (const std::string& n : names) {
        if (n == segment) {
            return &n;
        }
        if (folded == nullptr && SameText(n, segment)) {
            folded = &n;
        }
    }
    return folded;
}

std::string FolderKey(const std::string& path) {
    return path.empty() ? std::string("/") : path;
}

} // namespace

bool IsSafeRelativeName(std::string_view name) noexcept {
    if (name.empty() || IsSeparator(name[0])) {
        return false;
    }
    if (name.size() >= 2 && name[1] == ':') {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) {
            if (name[end] == '\0') {
                return false;
            }
            ++end;
        }
        if (name.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string NativeSeparators(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

std::string ResolveStoredPath(std::string_view name) {
    if (name.empty() || !IsSeparator(name[0])) {
        return NativeSeparators(name);
    }
    std::string out; // resolved so far, without a trailing "/"
    bool missing = false;
    std::size_t pos = 0;
    while (pos < name.size()) {
        while (pos < name.size() && IsSeparator(name[pos])) {
            ++pos;
        }
        std::size_t end = pos;
        while (end < name.size() && !IsSeparator(name[end])) {
            ++end;
        }
        if (end == pos) {
            break;
        }
        const std::string_view segment = name.substr(pos, end - pos);
        pos = end;
        if (missing || segment == "." || segment == "..") {
            out += '/';
            out += segment;
            continue;
        }
        const std::string folder = FolderKey(out);
        const bool wasCached = Cache().IsCached(folder);
        std::vector<std::string> names = Cache().Names(folder, false);
        const std::string* hit = MatchSegment(names, segment);
        if (hit == nullptr && wasCached) {
            // Created since the folder was read, perhaps by another program.
            names = Cache().Names(folder, true);
            hit = MatchSegment(names, segment);
        }
        out += '/';
        if (hit == nullptr) {
            missing = true;
            out += segment;
            continue;
        }
        out += *hit;
    }
    if (out.empty() || IsSeparator(name.back())) {
        out += '/';
    }
    return out;
}

std::string ResolveUnderRoot(std::string_view root, std::string_view name) {
    if (!IsSafeRelativeName(name)) {
        throw std::runtime_error("Invalid file name: \"" + std::string(name) + "\"");
    }
    std::string joined(root);
    if (joined.empty() || !IsSeparator(joined.back())) {
        joined += '/';
    }
    joined += name;
    if (!joined.empty() && !IsSeparator(joined[0])) {
        // A relative root: only separators are converted.
        return NativeSeparators(joined);
    }
    return ResolveStoredPath(joined);
}

void InvalidatePathCache(std::string_view nativeFolder) {
    std::string key(nativeFolder);
    while (key.size() > 1 && key.back() == '/') {
        key.pop_back();
    }
    Cache().Forget(key);
}

void InvalidatePathCache() {
    Cache().Clear();
}

} // namespace ds
