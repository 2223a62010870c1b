/*
 * Merges the entries of many packages into one vector sorted by name key, and answers lookups,
 * date queries, reads and mask searches from it. AddDirectory picks the packages of a folder and
 * hands each to AddPackage, which decides name by name whether the new entry or the one already
 * registered stays. Each registered entry holds a raw pointer to its package, which m_packages
 * owns, so a package with a registered entry must stay in that list. Adding a package can shift or
 * move the entries, so indexes and references obtained earlier hold only until the next add.
 */
#include "foundation/multi_pak.h"

#include "foundation/ascii.h"
#include "foundation/file_pak.h"
#include "foundation/path_utils.h"
#include "platform/clock.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view PackageExtension = ".pak";
constexpr std::string_view IndexExtension = ".index";
// A plain file that another program holds is tried this often, this far apart.
constexpr int HeldFileAttempts = 5;
constexpr std::int64_t OpenRetryMs = 10;

std::string_view LastSegment(std::string_view name) {
    const std::size_t sep = name.find_last_of("\\/");
    return sep == std::string_view::npos ? name : name.substr(sep + 1);
}

} // namespace

TMultiPak::TMultiPak() = default;
TMultiPak::~TMultiPak() = default;

// Binary search, which works only while m_names stays sorted by key. The returned pointer leads
// into the vector, so it must not be kept across AddPackage.
const TMultiPak::TRegistered* TMultiPak::Find(std::string_view fullName) const {
    const std::string key = DataNameKey(fullName);
    const auto it =
        std::lower_bound(m_names.begin(), m_names.end(), key,
                         [](const TRegistered& r, const std::string& k) { return r.key < k; });
    return it != m_names.end() && it->key == key ? &*it : nullptr;
}

bool TMultiPak::AddDirectory(std::string_view directory) {
    std::string folder = ResolveStoredPath(directory);
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    const std::vector<TDirEntry> entries = ListDirectory(folder);
    // The index name is the whole package name plus the extension: "A.pak" needs "A.pak.index",
    // not "A.index".
    const auto hasIndex = [&entries](const std::string& name) {
        return std::any_of(entries.begin(), entries.end(), [&](const TDirEntry& e) {
            return !e.isDirectory && SameText(e.name, name + std::string(IndexExtension));
        });
    };
    bool added = false;
    for (const TDirEntry& e : entries) {
        if (e.isDirectory || e.name.empty() || e.name[0] == '.' ||
            !EndsText(PackageExtension, e.name) || !hasIndex(e.name)) {
            continue;
        }
        try {
            // The call stands left of || so that it still runs once added is true; the other way
            // round, only the first package would be loaded.
            added = AddPackage(folder + e.name) || added;
        } catch (const std::runtime_error& error) {
            // One broken package must not hide the data files of all the others; the caller
            // reports what was left out.
            m_problems.emplace_back(error.what());
        }
    }
    return added;
}

bool TMultiPak::AddPackage(std::string_view packageFile) {
    if (!ds::FileExists(packageFile)) {
        return false;
    }
    auto package = std::make_unique<TFilePak>(packageFile, true);
    bool used = false;
    // Runs from the last entry to the first. As a later date is needed to replace an entry, a name
    // that occurs twice in one package with equal dates keeps the copy with the higher index.
    for (int i = package->Count() - 1; i >= 0; --i) {
        const std::string& entry = package->GetName(i);
        if (StartsText(DeletedEntryPrefix, entry)) {
            continue;
        }
        TRegistered reg{package->Directory() + entry, {}, package.get(), i, package->GetDate(i)};
        reg.key = DataNameKey(reg.name);
        // The lower bound serves both as the duplicate test and as the insert position that keeps
        // the vector sorted.
        const auto it =
            std::lower_bound(m_names.begin(), m_names.end(), reg.key,
                             [](const TRegistered& r, const std::string& k) { return r.key < k; });
        if (it == m_names.end() || it->key != reg.key) {
            m_names.insert(it, std::move(reg));
            used = true;
        } else if (reg.date > it->date) {
            *it = std::move(reg);
            used = true;
        }
    }
    // Moving the unique_ptr leaves the package at its address, so the pointers stored above stay
    // valid. A package that won no name is closed on return, yet the result is still true.
    if (used) {
        m_packages.push_back(std::move(package));
    }
    return true;
}

bool TMultiPak::FileExists(std::string_view fullName) const {
    return Find(fullName) != nullptr || ds::FileExists(ResolveStoredPath(fullName));
}

std::int32_t TMultiPak::FileAge(std::string_view fullName) const {
    const std::int32_t plain = FileDateOf(ResolveStoredPath(fullName));
    const TRegistered* reg = Find(fullName);
    return reg != nullptr ? std::max(plain, reg->date) : plain;
}

std::optional<std::string> TMultiPak::OpenStream(std::string_view fullName) {
    const std::string plain = ResolveStoredPath(fullName);
    const TRegistered* reg = Find(fullName);
    // The comparison is strict: with equal dates the plain file is read, so a plain file as new as
    // the package overrides it.
    if (reg != nullptr && FileDateOf(plain) < reg->date) {
        return reg->package->ExtractStream(reg->entry);
    }
    if (!ds::FileExists(plain)) {
        return std::nullopt;
    }
    // Five attempts have four pauses between them, so a file that stays held costs about 40 ms
    // before nullopt is returned.
    for (int attempt = 1;; ++attempt) {
        try {
            return ReadFileBytes(plain);
        } catch (const std::runtime_error&) {
            // Another program may hold the file for a moment; give up after the last attempt.
            if (attempt == HeldFileAttempts) {
                return std::nullopt;
            }
        }
        CurrentClock().SleepMs(OpenRetryMs);
    }
}

int TMultiPak::FindNext(std::string_view directory, std::string_view mask, int start,
                        bool nameOnly) const {
    // The directory is compared as a bare prefix, so it should end with a separator: "Config"
    // would also accept "Config2\A.cfg".
    const std::string dirKey = DataNameKey(directory);
    for (int i = std::max(start, 0); i < Count(); ++i) {
        const TRegistered& r = m_names[std::size_t(i)];
        if (r.key.size() <= dirKey.size() || r.key.compare(0, dirKey.size(), dirKey) != 0) {
            continue;
        }
        // Cuts the original spelling at the length of the key, which relies on DataNameKey keeping
        // the length of a name. For directory "Config\" and name "Config\Sub\A.cfg" the rest is
        // "Sub\A.cfg", and nameOnly reduces it to "A.cfg".
        const std::string_view rest = std::string_view(r.name).substr(dirKey.size());
        if (mask == "." || MatchesMask(nameOnly ? LastSegment(rest) : rest, mask)) {
            // To continue a search, the caller passes the returned index plus one as start.
            return i;
        }
    }
    return -1;
}

const std::string& TMultiPak::GetName(int index) const {
    if (index < 0 || index >= Count()) {
        throw std::runtime_error("Index out of range");
    }
    return m_names[std::size_t(index)].name;
}

std::optional<std::int32_t> TMultiPak::PackagedDate(std::string_view fullName) {
    const TRegistered* reg = Find(fullName);
    return reg != nullptr ? std::optional<std::int32_t>(reg->date) : std::nullopt;
}

// Unlike OpenStream, this never looks at the plain file, even when that is newer.
std::string TMultiPak::ReadPackaged(std::string_view fullName) {
    const TRegistered* reg = Find(fullName);
    if (reg == nullptr) {
        throw std::runtime_error("File not found: \"" + std::string(fullName) + "\"");
    }
    return reg->package->ExtractStream(reg->entry);
}

std::vector<std::string> TMultiPak::PackagedNames() {
    std::vector<std::string> names;
    names.reserve(m_names.size());
    for (const TRegistered& r : m_names) {
        names.push_back(r.name);
    }
    return names;
}

std::unique_ptr<TMultiPak> CreatePackageSet(std::string_view userRoot,
                                            std::string_view installRoot) {
    static constexpr std::string_view Folders[] = {"Beans", "Config", "CPUs", "Drivers", "Templts"};
    auto set = std::make_unique<TMultiPak>();
    const auto addRoot = [&set](std::string_view root) {
        std::string base(root);
        if (!base.empty() && base.back() != '/' && base.back() != '\\') {
            base += '/';
        }
        (void)set->AddDirectory(base);
        for (const std::string_view folder : Folders) {
            (void)set->AddDirectory(base + std::string(folder) + "/");
        }
    };
    // Both roots get a trailing separator before the comparison, so that the same folder written
    // with and without one counts as equal and its packages are not opened twice.
    if (DataNameKey(WithTrailingBackslash(userRoot)) !=
        DataNameKey(WithTrailingBackslash(installRoot))) {
        addRoot(userRoot);
    }
    addRoot(installRoot);
    return set;
}

} // namespace ds
