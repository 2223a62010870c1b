#include "platform/path_resolver.h"

#include "platform/cached_lookups.h"
#include "platform/file_system.h"
#include "platform/repeat_caches.h"

#include "foundation/ascii.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ds {

namespace {

const std::string* MatchSegment(const std::vector<std::string>& names, std::string_view segment);

// Folder listings by native folder path, each with the folder's modification time when it was
// read. A name missing from a listing re-reads the folder only when that time moved; the
// program's own creations and removals update the listing in place. Workers may resolve names
// too, hence the lock.
class TListingCache final {
public:
    // The folder's entry that spells segment, exact first, else ignoring case; nullopt when the
    // folder lacks it. certainMiss tells a miss in a listing that was read from an existing
    // folder with entries: one the folder may only have hidden (unreadable, or gone) is not.
    std::optional<std::string> Match(const std::string& folder, std::string_view segment,
                                     bool& certainMiss) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!RepeatCachesOn()) {
            // The uncached run: a fresh listing for every segment.
            const TListing listing = Read(folder);
            return Copy(MatchSegment(listing.names, segment), listing, certainMiss);
        }
        auto it = m_listings.find(folder);
        if (it == m_listings.end()) {
            it = Store(folder, Read(folder));
            it->second.checkedIn = m_steadyScope;
            return Copy(MatchSegment(it->second.names, segment), it->second, certainMiss);
        }
        if (const std::string* hit = MatchSegment(it->second.names, segment)) {
            return *hit;
        }
        // Created since the folder was read, perhaps by another program: the folder's time
        // tells, checked once per steady scope.
        if (m_steadyDepth > 0 && it->second.checkedIn == m_steadyScope) {
            return Copy(nullptr, it->second, certainMiss);
        }
        if (FileModTimeNs(folder) != it->second.modTime) {
            it->second = Read(folder);
            Changed();
        }
        it->second.checkedIn = m_steadyScope;
        return Copy(MatchSegment(it->second.names, segment), it->second, certainMiss);
    }
    void Forget(const std::string& folder) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listings.erase(folder);
        Changed();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listings.clear();
        Changed();
    }
    // A whole path resolved earlier from the listings as they still are, every segment found.
    std::optional<std::string> Remembered(std::string_view name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!RepeatCachesOn()) {
            return std::nullopt;
        }
        const auto it = m_resolved.find(name);
        if (it == m_resolved.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    [[nodiscard]] std::uint64_t Version() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_version;
    }
    // Within a steady scope a folder missing from its parent's listing stays missing until a
    // listing changes (its parent's time is checked once per scope): what its walk gave and
    // whether the miss was certain. The user's data root lacks most folders of the data tree,
    // and each name under them would walk there again.
    std::optional<std::pair<std::string, bool>> MissingFolder(std::string_view folder) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!RepeatCachesOn() || m_steadyDepth == 0 || m_missingScope != m_steadyScope) {
            return std::nullopt;
        }
        const auto it = m_missing.find(folder);
        if (it == m_missing.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    void KeepMissingFolder(std::string_view folder, const std::string& walked, bool certainMiss,
                           std::uint64_t version) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!RepeatCachesOn() || m_steadyDepth == 0 || version != m_version) {
            return;
        }
        if (m_missingScope != m_steadyScope || m_missing.size() >= MaxFolders) {
            m_missing.clear();
            m_missingScope = m_steadyScope;
        }
        m_missing.emplace(std::string(folder), std::make_pair(walked, certainMiss));
    }
    // Keeps what name resolved to when no listing changed since version was taken.
    void Remember(std::string_view name, const std::string& resolved, std::uint64_t version) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!RepeatCachesOn() || version != m_version) {
            return;
        }
        if (m_resolved.size() >= MaxFolders) {
            m_resolved.clear();
        }
        m_resolved.emplace(std::string(name), resolved);
    }
    void BeginSteady() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_steadyDepth++ == 0) {
            ++m_steadyScope;
        }
    }
    [[nodiscard]] std::optional<std::uint64_t> SteadyScope() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_steadyDepth > 0 ? std::optional<std::uint64_t>(m_steadyScope) : std::nullopt;
    }
    void EndSteady() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_steadyDepth == 0) {
            // Listings checked in the ended scope are checked again outside it.
            ++m_steadyScope;
        }
    }
    // The program made (present) or removed (!present) name in folder.
    void Note(const std::string& folder, const std::string& name, bool present) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_listings.find(folder);
        if (it == m_listings.end()) {
            return;
        }
        std::vector<std::string>& names = it->second.names;
        const auto at = std::lower_bound(names.begin(), names.end(), name);
        const bool listed = at != names.end() && *at == name;
        if (present && !listed) {
            names.insert(at, name);
            Changed();
        } else if (!present && listed) {
            names.erase(at);
            Changed();
        }
        if (m_steadyDepth == 0) {
            it->second.modTime = FileModTimeNs(folder);
        }
        // In a steady scope the time stays as last compared: another program's change made
        // meanwhile went unchecked, and the first miss after the scope must still re-read.
    }

private:
    struct TListing {
        std::vector<std::string> names; // sorted by bytes
        std::optional<std::int64_t> modTime;
        // The steady scope in which modTime was last compared with the folder's.
        std::uint64_t checkedIn = 0;
    };

    static TListing Read(const std::string& folder) {
        TListing listing;
        // The time first: a change while the folder is read shows as a moved time later.
        listing.modTime = FileModTimeNs(folder);
        for (TDirEntry& e : ListDirectory(folder)) {
            listing.names.push_back(std::move(e.name));
        }
        return listing;
    }
    std::map<std::string, TListing>::iterator Store(const std::string& folder, TListing listing) {
        Changed();
        // A bound keeps a long session that walks many trees from growing without end.
        if (m_listings.size() >= MaxFolders) {
            m_listings.clear();
        }
        return m_listings.insert_or_assign(folder, std::move(listing)).first;
    }
    static std::optional<std::string> Copy(const std::string* name, const TListing& listing,
                                           bool& certainMiss) {
        if (name != nullptr) {
            return *name;
        }
        certainMiss = listing.modTime.has_value() && !listing.names.empty();
        return std::nullopt;
    }

    // Any change of a listing may change what a path resolves to.
    void Changed() {
        ++m_version;
        m_resolved.clear();
        m_missing.clear();
    }
    struct TTextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };

    static constexpr std::size_t MaxFolders = 4096;
    std::mutex m_mutex;
    std::map<std::string, TListing> m_listings;
    // Whole paths resolved with every segment found, by the name asked for.
    std::unordered_map<std::string, std::string, TTextHash, std::equal_to<>> m_resolved;
    // Folders found missing in the steady scope m_missingScope (MissingFolder).
    std::unordered_map<std::string, std::pair<std::string, bool>, TTextHash, std::equal_to<>>
        m_missing;
    std::uint64_t m_missingScope = 0;
    std::uint64_t m_version = 0;
    int m_steadyDepth = 0;
    std::uint64_t m_steadyScope = 1; // 0 is no scope: fresh listings start unchecked
};

TListingCache& Cache() {
    static TListingCache cache;
    return cache;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The entry of names that spells segment, exact first, else ignoring case.
// The names are sorted by bytes: the exact one is found by halving, a large folder (the
// temporary one) is walked only for a name it lacks in that spelling.
const std::string* MatchSegment(const std::vector<std::string>& names, std::string_view segment) {
    const auto at =
        std::lower_bound(names.begin(), names.end(), segment,
                         [](const std::string& n, std::string_view s) { return n < s; });
    if (at != names.end() && *at == segment) {
        return &*at;
    }
    for (const std::string& n : names) {
        if (SameText(n, segment)) {
            return &n;
        }
    }
    return nullptr;
}

std::string FolderKey(const std::string& path) {
    return path.empty() ? std::string("/") : path;
}

struct TWatches {
    std::mutex mutex;
    std::vector<IPathChangeWatch*> live;
    std::uint64_t told = 0; // changes announced
};

TWatches& Watches() {
    static TWatches watches;
    return watches;
}

void TellWatches(std::string_view nativePath) {
    const std::lock_guard<std::mutex> lock(Watches().mutex);
    ++Watches().told;
    for (IPathChangeWatch* watch : Watches().live) {
        watch->PathChanged(nativePath);
    }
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

bool IsPlainFileName(std::string_view name) noexcept {
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32;
    });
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

namespace {

// ResolveStoredPath's walk; certainMiss tells that a listing on the way lacks a segment
// (TListingCache::Match).
std::string Resolve(std::string_view name, bool& certainMiss) {
    certainMiss = false;
    if (name.empty() || !IsSeparator(name[0])) {
        return NativeSeparators(name);
    }
    // A path asked for again (the generation asks for the same folders and files many times)
    // is answered from the listings without walking them, while none of them changed.
    if (std::optional<std::string> known = Cache().Remembered(name)) {
        return std::move(*known);
    }
    const std::uint64_t version = Cache().Version();
    std::string out; // resolved so far, without a trailing "/"
    bool missing = false;
    std::size_t pos = 0;
    // The files of one folder are mostly asked for together (the pictures, a bean's templates):
    // a folder resolved before is not walked again from "/" for each of them.
    std::size_t folderEnd = name.find_last_of("\\/");
    while (folderEnd > 0 && folderEnd != std::string_view::npos &&
           IsSeparator(name[folderEnd - 1])) {
        --folderEnd;
    }
    const std::string_view folder =
        folderEnd == std::string_view::npos ? std::string_view() : name.substr(0, folderEnd);
    if (!folder.empty()) {
        if (std::optional<std::string> known = Cache().Remembered(folder)) {
            out = std::move(*known);
            pos = folderEnd;
        } else if (auto gone = Cache().MissingFolder(folder)) {
            out = std::move(gone->first);
            certainMiss = gone->second;
            missing = true;
            pos = folderEnd;
        }
    }
    const bool walkFolder = pos == 0 && !folder.empty();
    while (pos < name.size()) {
        if (walkFolder && pos == folderEnd) {
            if (!missing) {
                Cache().Remember(folder, out, version);
            } else {
                Cache().KeepMissingFolder(folder, out, certainMiss, version);
            }
        }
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
        const std::optional<std::string> hit = Cache().Match(FolderKey(out), segment, certainMiss);
        out += '/';
        if (!hit) {
            missing = true;
            out += segment;
            continue;
        }
        out += *hit;
    }
    if (out.empty() || IsSeparator(name.back())) {
        out += '/';
    }
    if (!missing) {
        Cache().Remember(name, out, version);
    }
    return out;
}

} // namespace

std::string ResolveStoredPath(std::string_view name) {
    bool certainMiss = false;
    return Resolve(name, certainMiss);
}

std::optional<std::string> ResolveListedPath(std::string_view name) {
    bool certainMiss = false;
    std::string path = Resolve(name, certainMiss);
    if (certainMiss) {
        return std::nullopt;
    }
    return path;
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
    TellWatches(key);
}

void InvalidatePathCache() {
    Cache().Clear();
    TellWatches({});
}

std::optional<TSteadyFolderMark> SteadyFolderMark() {
    const std::optional<std::uint64_t> scope = Cache().SteadyScope();
    if (!scope || !RepeatCachesOn()) {
        return std::nullopt;
    }
    const std::lock_guard<std::mutex> lock(Watches().mutex);
    return TSteadyFolderMark{*scope, Watches().told};
}

TSteadyFolderTimes::TSteadyFolderTimes() {
    Cache().BeginSteady();
}

TSteadyFolderTimes::~TSteadyFolderTimes() {
    Cache().EndSteady();
}

void WatchPathChanges(IPathChangeWatch& watch) {
    const std::lock_guard<std::mutex> lock(Watches().mutex);
    Watches().live.push_back(&watch);
}

void UnwatchPathChanges(IPathChangeWatch& watch) {
    const std::lock_guard<std::mutex> lock(Watches().mutex);
    auto& live = Watches().live;
    live.erase(std::remove(live.begin(), live.end(), &watch), live.end());
}

namespace {

// The folder key and the name of a native path; false for a path without a name.
bool SplitNative(std::string_view nativePath, std::string& folder, std::string& name) {
    std::string path(nativePath);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) {
        return false;
    }
    folder = FolderKey(path.substr(0, slash));
    name = path.substr(slash + 1);
    return true;
}

} // namespace

void NotePathWritten(std::string_view nativePath) {
    std::string folder;
    std::string name;
    if (SplitNative(nativePath, folder, name)) {
        Cache().Note(folder, name, true);
    }
    TellWatches(nativePath);
}

void NotePathRemoved(std::string_view nativePath) {
    std::string folder;
    std::string name;
    if (SplitNative(nativePath, folder, name)) {
        Cache().Note(folder, name, false);
    }
    TellWatches(nativePath);
}

} // namespace ds
