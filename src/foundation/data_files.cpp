#include "foundation/data_files.h"

#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/input_error.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/multi_pak.h"
#include "foundation/path_utils.h"
#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"
#include "platform/cached_lookups.h"
#include "platform/clock.h"
#include "platform/file_date.h"
#include "platform/file_reader.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/repeat_caches.h"
#include "platform/unique_file.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace ds {

IPackageSet::~IPackageSet() = default;

namespace {

// Deeper trees than this under a "**\" pattern are links that loop back.
constexpr int MaxSearchDepth = 32;
// A busy plain file is tried this often, this far apart, before it counts as unreadable.
constexpr int OpenAttempts = 5;
constexpr std::int64_t OpenRetryDelayMs = 10;

std::string Join(std::string_view root, std::string_view relative) {
    return WithTrailingBackslash(root) + std::string(relative);
}

// Data files read in this run, each with the identity of the version read: a generation reads
// the same driver templates and descriptions again for every bean. A file whose identity moved
// is read anew. Workers may read data files too, hence the lock.
class TReadFiles final {
public:
    // known: the file's identity as the caller found it just before, or null.
    std::string Read(const std::string& native, const std::optional<TFileIdentity>* known) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!RepeatCachesOn()) {
            return ReadFileBytes(native);
        }
        const std::optional<TFileIdentity> id = known != nullptr ? *known : FileIdentityOf(native);
        if (id) {
            const auto it = m_files.find(native);
            if (it != m_files.end() && it->second.id == *id) {
                return it->second.bytes;
            }
        }
        std::optional<TFileIdentity> read;
        std::string bytes = ReadFileBytes(native, read, id ? &*id : nullptr);
        // Only a version that stayed the same while it was read is kept.
        if (id && id == read && bytes.size() <= MaxFileBytes) {
            if (m_bytes + bytes.size() > MaxBytes) {
                m_files.clear();
                m_bytes = 0;
            }
            auto& kept = m_files[native];
            m_bytes = m_bytes - kept.bytes.size() + bytes.size();
            kept = {*id, bytes};
        }
        return bytes;
    }

private:
    struct TKept {
        TFileIdentity id;
        std::string bytes;
    };
    static constexpr std::size_t MaxFileBytes = std::size_t(4) << 20;
    static constexpr std::size_t MaxBytes = std::size_t(64) << 20;
    std::mutex m_mutex;
    std::map<std::string, TKept> m_files;
    std::size_t m_bytes = 0;
};

// The live TDataFileReads, innermost last.
struct TReadRecorders {
    std::mutex mutex;
    std::vector<TDataFileReads*> live;
};

TReadRecorders& Recorders() {
    static TReadRecorders recorders;
    return recorders;
}

std::string ReadKept(const std::string& native, const std::optional<TFileIdentity>* known) {
    static TReadFiles files;
    return files.Read(native, known);
}

// A plain file of that stored name exists; a name the folder listings already lack is not looked
// for again (most names are asked of the user data root first, which seldom has them).
bool PlainFileExists(std::string_view fullName) {
    const std::optional<std::string> native = ResolveListedPath(fullName);
    return native && FileExists(*native);
}

std::string DirPart(std::string_view pattern) {
    const std::size_t sep = pattern.find_last_of("\\/");
    return sep == std::string_view::npos ? std::string() : std::string(pattern.substr(0, sep + 1));
}

std::string MaskPart(std::string_view pattern) {
    const std::size_t sep = pattern.find_last_of("\\/");
    return std::string(sep == std::string_view::npos ? pattern : pattern.substr(sep + 1));
}

bool PassesFilter(std::uint32_t attributes, std::uint32_t filter) {
    constexpr std::uint32_t special = FaHidden | FaSysFile | FaVolumeId | FaDirectory;
    return filter == 0 || (attributes & filter) != 0 ||
           ((filter & FaArchive) != 0 && (attributes & special) == 0);
}

// Adds a name unless one of the same key is there already.
void AddKeyedOnce(std::string name, std::vector<std::string>& out, std::vector<std::string>& keys) {
    std::string key = DataNameKey(name);
    const auto at = std::lower_bound(keys.begin(), keys.end(), key);
    if (at != keys.end() && *at == key) {
        return;
    }
    keys.insert(at, std::move(key));
    out.push_back(std::move(name));
}

std::vector<std::string> KeysOf(const std::vector<std::string>& names) {
    std::vector<std::string> keys;
    for (const std::string& n : names) {
        keys.push_back(DataNameKey(n));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool TryMakeDirectories(const std::string& native) {
    try {
        MakeDirectories(native);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace

std::string DataNameKey(std::string_view fullName) {
    std::string key(fullName);
    for (char& c : key) {
        c = c == '\\' ? '/' : AsciiUpper(c);
    }
    return key;
}

bool MatchesMask(std::string_view name, std::string_view mask) noexcept {
    if (mask == "*.*") {
        mask = "*";
    }
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starMask = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
            continue;
        }
        if (m < mask.size() && (mask[m] == '?' || AsciiUpper(mask[m]) == AsciiUpper(name[n]))) {
            ++m;
            ++n;
            continue;
        }
        if (starMask == std::string_view::npos) {
            return false;
        }
        m = starMask + 1;
        n = ++starName;
    }
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

TDataFiles::TDataFiles(std::string userRoot, std::string installRoot,
                       std::unique_ptr<IPackageSet> packages)
    : m_userRoot(std::move(userRoot)), m_installRoot(std::move(installRoot)),
      m_packages(std::move(packages)) {}

TDataFiles::~TDataFiles() = default;

std::optional<std::int32_t> TDataFiles::PackagedDate(std::string_view fullName) {
    return m_packages ? m_packages->PackagedDate(fullName) : std::nullopt;
}

bool TDataFiles::ExistsUnder(std::string_view root, std::string_view relative, bool withPackages) {
    const std::string full = Join(root, relative);
    return PlainExists(full) || (withPackages && PackagedDate(full));
}

bool TDataFiles::PlainExists(std::string_view fullName) {
    if (m_steady == nullptr || !RepeatCachesOn()) {
        return PlainFileExists(fullName);
    }
    // Within steady roots the look that finds the file keeps its identity too: the file found is
    // mostly read or dated next, which asks for it.
    const std::optional<std::string> native = ResolveListedPath(fullName);
    return native && IdentityOf(*native).has_value();
}

std::optional<std::string> TDataFiles::FindRoot(std::string_view relative, bool withPackages) {
    if (!IsSafeRelativeName(relative)) {
        return std::nullopt;
    }
    TSteadyDataRoots::TKey key;
    if (m_steady != nullptr && RepeatCachesOn()) {
        key = {std::string(relative), withPackages};
        if (auto known = m_steady->Find(key)) {
            return std::move(*known);
        }
    }
    std::optional<std::string> found;
    for (const std::string* root : {&m_userRoot, &m_installRoot}) {
        if (ExistsUnder(*root, relative, withPackages)) {
            found = *root;
            break;
        }
    }
    if (m_steady != nullptr && RepeatCachesOn()) {
        m_steady->Keep(std::move(key), found);
    }
    return found;
}

std::optional<std::string> TDataFiles::FindDataRoot(std::string_view relative) {
    return FindRoot(relative, true);
}

std::optional<std::string> TDataFiles::FindDataRootPlain(std::string_view relative) {
    return FindRoot(relative, false);
}

namespace {

std::string NativeRootKey(std::string_view root) {
    std::string native = ResolveStoredPath(root);
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return native;
}

// One path lies within the other (or they are the same).
bool Overlap(std::string_view a, std::string_view b) {
    const std::string_view shorter = a.size() <= b.size() ? a : b;
    const std::string_view longer = a.size() <= b.size() ? b : a;
    if (longer.substr(0, shorter.size()) != shorter) {
        return false;
    }
    return longer.size() == shorter.size() || longer[shorter.size()] == '/' ||
           shorter.back() == '/';
}

// The answer the map keeps for the key, else make()'s, kept; the disk is asked outside the lock.
template <class TMap, class TMake>
typename TMap::mapped_type Remembered(std::mutex& mutex, TMap& map, std::string_view key,
                                      TMake make) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (const auto it = map.find(key); it != map.end()) {
            return it->second;
        }
    }
    typename TMap::mapped_type answer = make();
    const std::lock_guard<std::mutex> lock(mutex);
    map.insert_or_assign(std::string(key), answer);
    return answer;
}

} // namespace

TSteadyDataRoots::TSteadyDataRoots(TDataFiles& files) : m_files(files) {
    if (files.m_steady != nullptr) {
        return;
    }
    m_owner = true;
    for (const std::string* root : {&files.m_userRoot, &files.m_installRoot}) {
        if (!root->empty()) {
            m_roots.push_back(NativeRootKey(*root));
        }
    }
    WatchPathChanges(*this);
    files.m_steady = this;
}

TSteadyDataRoots::~TSteadyDataRoots() {
    if (!m_owner) {
        return;
    }
    m_files.m_steady = nullptr;
    UnwatchPathChanges(*this);
}

std::optional<std::optional<std::string>> TSteadyDataRoots::Find(const TKey& key) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_answers.find(key);
    if (it == m_answers.end()) {
        return std::nullopt;
    }
    return it->second;
}

void TSteadyDataRoots::Keep(TKey key, const std::optional<std::string>& root) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.insert_or_assign(std::move(key), root);
}

void TSteadyDataRoots::PathChanged(std::string_view nativePath) {
    const bool mine = nativePath.empty() ||
                      std::any_of(m_roots.begin(), m_roots.end(), [nativePath](const auto& root) {
                          return Overlap(root, nativePath);
                      });
    if (mine) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.clear();
        m_natives.clear();
        m_identities.clear();
    }
}

std::string TDataFiles::NativeOf(std::string_view fullName) {
    const auto make = [&] { return ResolveStoredPath(fullName); };
    if (m_steady == nullptr || !RepeatCachesOn()) {
        return make();
    }
    return Remembered(m_steady->m_mutex, m_steady->m_natives, fullName, make);
}

std::optional<TFileIdentity> TDataFiles::IdentityOf(const std::string& native) {
    const auto make = [&] { return FileIdentityOf(native); };
    if (m_steady == nullptr || !RepeatCachesOn()) {
        return make();
    }
    return Remembered(m_steady->m_mutex, m_steady->m_identities, native, make);
}

bool TDataFiles::DataFileExistsInRoots(std::string_view relative) {
    return FindDataRoot(relative).has_value();
}

bool TDataFiles::DataFileExists(std::string_view fullName) {
    return PlainFileExists(fullName) || PackagedDate(fullName).has_value();
}

std::int32_t TDataFiles::DataFileDate(std::string_view fullName) {
    NoteRead(fullName);
    const std::optional<TFileIdentity> id = IdentityOf(NativeOf(fullName));
    const std::int32_t plain = id ? FileDateFromModTimeNs(id->modTimeNs) : NoFileDate;
    const std::int32_t packaged = PackagedDate(fullName).value_or(NoFileDate);
    return std::max(plain, packaged);
}

std::int32_t TDataFiles::DataFileAge(std::string_view relative) {
    const auto root = FindDataRoot(relative);
    return root ? DataFileDate(Join(*root, relative)) : NoFileDate;
}

TDataFileReads::TDataFileReads() {
    const std::lock_guard<std::mutex> lock(Recorders().mutex);
    Recorders().live.push_back(this);
}

TDataFileReads::~TDataFileReads() {
    const std::lock_guard<std::mutex> lock(Recorders().mutex);
    auto& live = Recorders().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

std::vector<std::pair<std::string, TDataFileVersion>> TDataFileReads::Taken() const {
    const std::lock_guard<std::mutex> lock(Recorders().mutex);
    return {m_files.begin(), m_files.end()};
}

void TDataFileReads::Note(std::string_view fullName, TDataFiles& files) {
    // Called with the recorders' lock held. The first version seen stays: a file that changes
    // while it is read twice no longer matches it.
    if (m_files.find(fullName) == m_files.end()) {
        m_files.emplace(std::string(fullName), files.VersionOf(fullName));
    }
}

void TDataFiles::NoteRead(std::string_view fullName) {
    const std::lock_guard<std::mutex> lock(Recorders().mutex);
    for (TDataFileReads* reads : Recorders().live) {
        reads->Note(fullName, *this);
    }
}

TDataFileVersion TDataFiles::VersionOf(std::string_view fullName) {
    // Within steady roots each file is looked at once, however many runs compare its version.
    return {IdentityOf(NativeOf(fullName)), PackagedDate(fullName)};
}

bool TDataFiles::StillTheSame(const std::vector<std::pair<std::string, TDataFileVersion>>& files) {
    return std::all_of(files.begin(), files.end(),
                       [this](const auto& file) { return VersionOf(file.first) == file.second; });
}

std::optional<std::string> TDataFiles::OpenDataStream(std::string_view fullName) {
    NoteRead(fullName);
    const std::string native = NativeOf(fullName);
    // One look at the file gives its date and the identity the kept copy is matched by.
    const std::optional<TFileIdentity> id = IdentityOf(native);
    const std::int32_t plainDate = id ? FileDateFromModTimeNs(id->modTimeNs) : NoFileDate;
    const auto packagedDate = PackagedDate(fullName);
    // With equal dates the plain file wins: a user's edit of an unpacked copy is never hidden.
    if (packagedDate && plainDate < *packagedDate) {
        try {
            return m_packages->ReadPackaged(fullName);
        } catch (const std::runtime_error& e) {
            // The newer copy is lost; serving the older plain file instead would hide that.
            ReportProblem(e.what());
            return std::nullopt;
        }
    }
    if (plainDate == NoFileDate) {
        return std::nullopt;
    }
    for (int attempt = 1;; ++attempt) {
        try {
            return ReadKept(native, attempt == 1 ? &id : nullptr);
        } catch (const std::runtime_error& e) {
            if (attempt == OpenAttempts) {
                ReportProblem(e.what());
                return std::nullopt;
            }
        }
        CurrentClock().SleepMs(OpenRetryDelayMs);
    }
}

void TDataFiles::ReportProblem(std::string_view text) {
    if (std::find(m_problems.begin(), m_problems.end(), text) != m_problems.end()) {
        return;
    }
    m_problems.emplace_back(text);
    ShowMessageBox(ERROR, text);
}

std::uint16_t TDataFiles::GetDataFileKind(std::string_view fullName) {
    if (PlainFileExists(fullName)) {
        return DataFilePlain;
    }
    return PackagedDate(fullName) ? DataFilePackagedOnly : DataFileMissing;
}

std::optional<std::vector<std::string>> TDataFiles::LoadDataFile(std::string_view relative) {
    const auto root = FindDataRoot(relative);
    if (!root) {
        return std::nullopt;
    }
    return LoadDataFileFrom(Join(*root, relative));
}

std::optional<std::vector<std::string>> TDataFiles::LoadDataFileFrom(std::string_view fullName) {
    const auto bytes = OpenDataStream(fullName);
    if (!bytes) {
        return std::nullopt;
    }
    return SplitLines(*bytes);
}

std::vector<std::string> TDataFiles::LoadStringsFromDataRoot(std::string_view relative) {
    if (!IsSafeRelativeName(relative)) {
        throw std::runtime_error("Invalid file name: \"" + std::string(relative) + "\"");
    }
    // A name in neither root is not looked for in the current folder: nothing may depend on it.
    const auto root = FindDataRoot(relative);
    if (!root) {
        throw std::runtime_error("Cannot open file \"" + std::string(relative) + "\"");
    }
    return LoadStringsFromFile(Join(*root, relative));
}

// The folder part of the pattern and its mask. A folder part ending in "*\" (or "**\") drops
// it, and the mask is then matched against the file name of entries at any depth below the
// folder; otherwise against the whole rest of the entry's name. The mask "." lists the folder
// of every entry below the folder instead, each once.
std::vector<std::string> TDataFiles::ListDataFiles(std::string_view pattern) {
    std::vector<std::string> out;
    if (!m_packages) {
        return out;
    }
    std::string dir = DirPart(pattern);
    const std::string mask = MaskPart(pattern);
    bool anyDepth = false;
    if (dir.size() >= 2 && dir[dir.size() - 2] == '*') {
        dir.resize(dir.size() - 2);
        while (!dir.empty() && dir.back() == '*') {
            dir.pop_back();
        }
        anyDepth = true;
    }
    const std::string dirKey = DataNameKey(dir);
    std::vector<std::string> keys;
    for (std::string& name : m_packages->PackagedNames()) {
        if (name.size() <= dir.size() || DataNameKey(name).compare(0, dirKey.size(), dirKey) != 0) {
            continue;
        }
        const std::string_view rest = std::string_view(name).substr(dir.size());
        if (mask == ".") {
            AddKeyedOnce(DirPart(name), out, keys);
            continue;
        }
        if (MatchesMask(anyDepth ? std::string_view(MaskPart(rest)) : rest, mask)) {
            AddKeyedOnce(std::move(name), out, keys);
        }
    }
    std::sort(out.begin(), out.end(), TextLess());
    return out;
}

void TDataFiles::ListPlain(std::string_view dir, std::string_view mask, std::uint32_t attributes,
                           bool filesOnly, std::vector<std::string>& out,
                           std::vector<std::string>& keys) {
    const std::string native = ResolveStoredPath(dir);
    for (const TDirEntry& e : ListDirectory(native)) {
        if ((filesOnly && e.isDirectory) || !MatchesMask(e.name, mask)) {
            continue;
        }
        std::uint32_t attr = e.isDirectory ? FaDirectory : 0;
        attr |= e.name[0] == '.' ? FaHidden : 0;
        // Only a filter the other attributes do not pass asks whether the file is read-only:
        // that costs two system calls per file, and most searches take any file.
        if (!PassesFilter(attr, attributes) && (attributes & FaReadOnly) != 0 && !e.isDirectory &&
            IsFileReadOnly(JoinPath(native, e.name))) {
            attr |= FaReadOnly;
        }
        if (PassesFilter(attr, attributes)) {
            AddKeyedOnce(std::string(dir) + e.name, out, keys);
        }
    }
}

void TDataFiles::ListAnyDepth(std::string_view dir, std::string_view mask, std::uint32_t attributes,
                              int depth, std::vector<std::string>& out,
                              std::vector<std::string>& keys) {
    if (depth > MaxSearchDepth) {
        return;
    }
    const std::string native = ResolveStoredPath(dir);
    for (const TDirEntry& e : ListDirectory(native)) {
        if (!e.isDirectory) {
            continue;
        }
        const std::string sub = std::string(dir) + e.name;
        AddKeyedOnce(sub, out, keys);
        ListAnyDepth(sub + "\\", mask, attributes, depth + 1, out, keys);
    }
    ListPlain(dir, mask, attributes, true, out, keys);
}

std::vector<std::string> TDataFiles::FindFilesEx(std::string_view pattern,
                                                 std::uint32_t attributes) {
    std::vector<std::string> out = ListDataFiles(pattern);
    std::vector<std::string> keys = KeysOf(out);
    const auto anyDepth = std::min(pattern.find("**\\"), pattern.find("**/"));
    if (anyDepth != std::string_view::npos) {
        ListAnyDepth(pattern.substr(0, anyDepth), MaskPart(pattern.substr(anyDepth + 3)),
                     attributes, 0, out, keys);
        return out;
    }
    const auto oneLevel = std::min(pattern.find("*\\"), pattern.find("*/"));
    if (oneLevel == std::string_view::npos) {
        ListPlain(DirPart(pattern), MaskPart(pattern), attributes, false, out, keys);
        return out;
    }
    const std::string_view before = pattern.substr(0, oneLevel);
    const std::string_view rest = pattern.substr(oneLevel + 1);
    const std::string parent = DirPart(before);
    const std::string folderMask = MaskPart(before) + "*";
    for (const TDirEntry& e : ListDirectory(ResolveStoredPath(parent))) {
        if (!e.isDirectory || !MatchesMask(e.name, folderMask)) {
            continue;
        }
        const std::string sub = parent + e.name;
        if (rest == "\\." || rest == "/.") {
            AddKeyedOnce(sub + rest[0], out, keys);
            continue;
        }
        const std::string subPattern = sub + std::string(rest);
        ListPlain(DirPart(subPattern), MaskPart(subPattern), attributes, false, out, keys);
    }
    return out;
}

std::vector<std::string> TDataFiles::FindDataFiles(std::string_view relativePattern,
                                                   std::uint32_t attributes, bool removeRoot) {
    if (!IsSafeRelativeName(relativePattern)) {
        return {};
    }
    const auto search = [&](const std::string& root) {
        std::vector<std::string> names = FindFilesEx(Join(root, relativePattern), attributes);
        if (removeRoot) {
            for (std::string& n : names) {
                n = RemovePathPrefix(n, WithTrailingBackslash(root));
            }
        }
        return names;
    };
    std::vector<std::string> out = search(m_userRoot);
    if (SameText(m_userRoot, m_installRoot)) {
        return out;
    }
    std::vector<std::string> more = search(m_installRoot);
    if (!removeRoot) {
        out.insert(out.end(), more.begin(), more.end());
        return out;
    }
    std::vector<std::string> keys = KeysOf(out);
    for (std::string& n : more) {
        AddKeyedOnce(std::move(n), out, keys);
    }
    return out;
}

static std::unique_ptr<TDataFiles>& DataFilesSlot() noexcept {
    static std::unique_ptr<TDataFiles> slot;
    return slot;
}

TDataFiles& DataFiles() {
    std::unique_ptr<TDataFiles>& slot = DataFilesSlot();
    if (!slot) {
        // Packages added to the data trees later are not seen until the layer is made anew.
        auto packages = CreatePackageSet(UserDataRoot(), InstallRoot());
        const std::vector<std::string> problems = packages->Problems();
        slot = std::make_unique<TDataFiles>(UserDataRoot(), InstallRoot(), std::move(packages));
        for (const std::string& problem : problems) {
            slot->ReportProblem(problem);
        }
    }
    return *slot;
}

void SetDataFiles(std::unique_ptr<TDataFiles> files) noexcept {
    DataFilesSlot() = std::move(files);
}

std::vector<std::string> LoadStringsFromFile(std::string_view fileName) {
    return SplitLines(ReadFileBytes(ResolveStoredPath(fileName)));
}

std::vector<std::string> LoadBoundedStringsFromFile(std::string_view fileName,
                                                    const TTextFileBounds& bounds) {
    // One byte more than the bound is read, so that a file that grows meanwhile is refused too.
    const std::string bytes = ReadFilePrefix(ResolveStoredPath(fileName), bounds.maxBytes + 1);
    if (const std::optional<TBoundBreach> breach = FindBoundBreach(bytes, bounds)) {
        ThrowInputError(fileName, breach->line, breach->reason);
    }
    return SplitLines(bytes);
}

namespace {

// The silent retries of a failed write, in the order they are used.
constexpr std::array<std::int64_t, 5> RetryDelays = {100, 100, 200, 500, 1000};

struct TMoveRunState {
    int depth = 0;
    bool declined = false;
};

TMoveRunState& MoveRun() {
    static TMoveRunState state;
    return state;
}

// Inside a run (TFileMoveRun) whose user declined to repeat a failed write or move, a failure
// goes to the current status record's Errors window list instead of a question; true then.
bool ReportedWithoutAsking(const std::string& problem) {
    const TMoveRunState& run = MoveRun();
    if (run.depth == 0 || !run.declined) {
        return false;
    }
    if (TKS_Sts* status = CurrentStatus()) {
        status->ErrorReport().AddKindMessage(TMessageKind::mkError, problem, nullptr);
    }
    return true;
}

// The user declined to repeat a failure: the rest of the run reports without asking, and this
// failure counts as an error of the run too, so that the run does not pass for a clean one.
void NoteDeclined(const std::string& problem) {
    TMoveRunState& run = MoveRun();
    if (run.depth == 0) {
        return;
    }
    run.declined = true;
    (void)ReportedWithoutAsking(problem);
}

} // namespace

namespace {

// The native path of a name to write: a stored name through the resolver, a native one (a file
// the user named, whose letter case is its own) as it is, so that it never lands on another file
// whose name differs only in case.
std::string WriteTargetPath(std::string_view name, bool stored) {
    return stored ? ResolveStoredPath(name) : std::string(name);
}

// The write of SaveTextWithRetry with its retries and question; write gets the native path and
// throws std::runtime_error on failure. The question names shownName (the file itself when
// empty), also where the reason names the file.
bool WriteWithRetry(std::string_view fileName, bool fewRetries, bool ask,
                    const std::function<void(const std::string&)>& write, bool stored = true,
                    std::string_view shownName = {}) {
    std::size_t used = 0;
    const std::string dir = ParentDirectory(fileName);
    for (;;) {
        if (!dir.empty() && !TryMakeDirectories(WriteTargetPath(dir, stored))) {
            if (!ask || ShowMessageBox(YN_CNFRM, "Directory \"" + dir +
                                                     "\" can't be created. Repeat?") != ModalYes) {
                return false;
            }
            continue;
        }
        std::string error;
        const std::string native = WriteTargetPath(fileName, stored);
        try {
            write(native);
            return true;
        } catch (const std::runtime_error& e) {
            error = shownName.empty() ? e.what() : ReplaceAllText(native, shownName, e.what());
        } catch (const std::exception&) {
            return false;
        }
        const std::size_t allowed = fewRetries ? 2 : RetryDelays.size();
        if (used < allowed) {
            CurrentClock().SleepMs(RetryDelays[used++]);
            continue;
        }
        if (!ask) {
            return false;
        }
        const std::string problem = "Error in writing into file \"" +
                                    std::string(shownName.empty() ? fileName : shownName) + "\" (" +
                                    error + ")";
        if (ReportedWithoutAsking(problem)) {
            return false;
        }
        if (ShowMessageBox(YN_CNFRM, problem + ". Repeat?") != ModalYes) {
            NoteDeclined(problem);
            return false;
        }
        // Repeating starts afresh with every silent retry.
        used = 0;
        fewRetries = false;
    }
}

// Runs the step until it succeeds, with the silent retries of a write; false when it still
// failed.
bool RetrySilently(const std::function<void()>& step) {
    for (std::size_t used = 0;; ++used) {
        try {
            step();
            return true;
        } catch (const std::runtime_error&) {
            if (used == RetryDelays.size()) {
                return false;
            }
        }
        CurrentClock().SleepMs(RetryDelays[used]);
    }
}

} // namespace

bool SaveTextWithRetry(std::string_view text, std::string_view fileName, bool fewRetries, bool ask,
                       TDurability durability) {
    return WriteWithRetry(fileName, fewRetries, ask, [&](const std::string& native) {
        // Through a temporary file renamed over the target: a crash or a full disk while
        // writing leaves the previous file whole.
        WriteFileAtomic(native, text, durability);
        NotePathWritten(native);
    });
}

bool SaveTemporaryWithRetry(std::string_view text, std::string_view temporary,
                            std::string_view standsFor, TDurability durability) {
    return WriteWithRetry(
        temporary, false, true,
        [&](const std::string& native) {
            WriteFileAtomic(native, text, durability);
            NotePathWritten(native);
        },
        true, standsFor);
}

namespace {

std::optional<std::string> WriteBesideAsking(std::string_view text, std::string_view fileName,
                                             bool stored) {
    std::string temp;
    if (!WriteWithRetry(
            fileName, false, true,
            [&](const std::string& native) {
                temp = WriteTemporaryBeside(native, text, TDurability::Flushed);
            },
            stored)) {
        return std::nullopt;
    }
    return temp;
}

} // namespace

std::optional<std::string> WriteBesideWithRetry(std::string_view text, std::string_view fileName) {
    return WriteBesideAsking(text, fileName, true);
}

std::optional<std::string> WriteBesideNativeWithRetry(std::string_view text,
                                                      std::string_view nativePath) {
    return WriteBesideAsking(text, nativePath, false);
}

bool ReplaceWithRetry(std::string_view temp, std::string_view fileName) {
    const std::string native = ResolveStoredPath(fileName);
    // Onto the file a link names, beside which the temporary was written: the link stays.
    if (RetrySilently([&] { RenameFile(temp, WriteDestination(native)); })) {
        NotePathWritten(native);
        return true;
    }
    (void)RemoveFile(temp);
    return false;
}

bool SaveStringsWithRetry(const std::vector<std::string>& lines, std::string_view fileName,
                          bool fewRetries, bool ask) {
    return SaveTextWithRetry(JoinLines(lines), fileName, fewRetries, ask);
}

bool SaveStringsAsking(const std::vector<std::string>& lines, std::string_view fileName) {
    return SaveStringsWithRetry(lines, fileName, false, true);
}

bool FileHoldsText(std::string_view fileName, std::string_view text) {
    try {
        const std::string native = ResolveStoredPath(fileName);
        // Another size answers without reading.
        const std::optional<TFileIdentity> id = FileIdentityOf(native);
        return id && id->size == text.size() && ReadFileBytes(native) == text;
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool SaveStringsIfChanged(const std::vector<std::string>& lines, std::string_view fileName) {
    const std::string text = JoinLines(lines);
    return FileHoldsText(fileName, text) || SaveTextWithRetry(text, fileName, false, true);
}

bool CopyFileTo(std::string_view source, std::string_view target, TDurability durability) {
    try {
        const std::string from = ResolveStoredPath(source);
        const std::string to = ResolveStoredPath(target);
        const std::string bytes = ReadFileBytes(from);
        const auto modTime = FileModTimeNs(from);
        WriteFileAtomic(to, bytes, durability);
        NotePathWritten(to);
        // Data files are chosen by their dates, so a copy keeps the date of its source.
        if (modTime) {
            SetFileModTimeNs(to, *modTime);
        }
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool KeepCopyWithRetry(std::string_view file, std::string_view copy) {
    const std::string from = ResolveStoredPath(file);
    const std::string to = ResolveStoredPath(copy);
    if (!RetrySilently([&] { KeepCopyOf(from, to); })) {
        return false;
    }
    NotePathWritten(to);
    return true;
}

bool RemoveFileWithRetry(std::string_view path) {
    const bool gone = RetrySilently([&] {
        if (!RemoveFile(path) && FileExists(path)) {
            throw std::runtime_error("Cannot delete file: \"" + std::string(path) + "\"");
        }
    });
    if (gone) {
        NotePathRemoved(std::string(path));
    }
    return gone;
}

void SweepDeadTemporaries(std::string_view folder) {
    if (!folder.empty()) {
        RemoveDeadTemporariesOnce(ResolveStoredPath(folder));
    }
}

TFileMoveRun::TFileMoveRun() {
    // Each run sweeps the folders it writes once for what dead processes left there.
    if (MoveRun().depth++ == 0) {
        ForgetSweptFolders();
    }
}

TFileMoveRun::~TFileMoveRun() {
    if (--MoveRun().depth == 0) {
        MoveRun().declined = false;
    }
}

bool MoveFileWithRetry(std::string_view source, std::string_view target, TDurability durability) {
    for (;;) {
        const std::string from = ResolveStoredPath(source);
        const std::string to = ResolveStoredPath(target);
        // Moving a file onto itself must not end in deleting the only copy.
        const auto canonicalFrom = CanonicalPath(from);
        if (canonicalFrom && canonicalFrom == CanonicalPath(to)) {
            return true;
        }
        // A second name of the target (an undo copy made as a hard link): the rename would leave
        // both names, so moving it only removes that name.
        if (const auto fromId = FileIdentityOf(from), toId = FileIdentityOf(to);
            fromId && toId && fromId->device == toId->device && fromId->inode == toId->inode) {
            const bool removed = RemoveFile(from);
            if (removed) {
                NotePathRemoved(from);
            }
            return removed;
        }
        // Within one file system a rename replaces the target at once; the flush first makes
        // the renamed file as whole after a crash as a written one.
        bool flushed = durability == TDurability::Unflushed;
        if (!flushed) {
            try {
                FlushFileToDisk(from);
                flushed = true;
            } catch (const std::runtime_error&) {
                flushed = false;
            }
        }
        if (flushed && RenameKeepingTargetMode(from, to)) {
            NotePathRemoved(from);
            NotePathWritten(to);
            return true;
        }
        if (CopyFileTo(source, target, durability)) {
            const bool removed = RemoveFile(from);
            if (removed) {
                NotePathRemoved(from);
            }
            return removed;
        }
        if (!FileExists(from)) {
            ShowMessageBox(INTERNAL_ERROR,
                           "File moving - source file not found: \"" + std::string(source) + "\"");
            return false;
        }
        const std::string problem = "Error in moving file from \"" + std::string(source) +
                                    "\" into \"" + std::string(target) +
                                    "\". Please check, if the target file is not used by "
                                    "another application.";
        if (ReportedWithoutAsking(problem)) {
            return false;
        }
        // Yes would only ask again while the folder stays as it is: No has the focus. The
        // callers of a move report its failure themselves.
        if (ShowMessageBox(YN_CNFRM_N, problem + "\r\nRepeat the operation?") != ModalYes) {
            MoveRun().declined = MoveRun().depth > 0;
            return false;
        }
    }
}

} // namespace ds
