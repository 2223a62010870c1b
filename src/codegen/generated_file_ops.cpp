#include "codegen/generated_file_ops.h"

#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "platform/file_system.h"
#include "platform/known_contents.h"
#include "platform/path_resolver.h"
#include "platform/repeat_caches.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

// The compiler's makefile extension for a compiler that writes no makefile.
constexpr std::string_view NoMakefileExt = "---";

} // namespace

bool StoredFileExists(std::string_view name) {
    return !name.empty() && FileExists(ResolveStoredPath(name));
}

namespace {

// Pairs of file and copy found equal, each with the two versions compared: a generation checks
// the same modules and undo copies every time. Any write, even in place at the same size and
// date, moves a file's change time, and so its identity.
class TVerifiedCopies final {
public:
    using TKey = std::pair<std::string, std::string>; // native file, native copy
    using TVersions = std::pair<TFileIdentity, TFileIdentity>;
    [[nodiscard]] bool Holds(const TKey& key, const TVersions& versions) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_pairs.find(key);
        return it != m_pairs.end() && it->second == versions;
    }
    void Keep(TKey key, const TVersions& versions) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // A bound keeps a long session from growing without end.
        if (m_pairs.size() >= MaxPairs) {
            m_pairs.clear();
        }
        m_pairs.insert_or_assign(std::move(key), versions);
    }

private:
    static constexpr std::size_t MaxPairs = 4096;
    std::mutex m_mutex;
    std::map<TKey, TVersions> m_pairs;
};

TVerifiedCopies& VerifiedCopies() {
    static TVerifiedCopies copies;
    return copies;
}

} // namespace

bool IsCopyOf(std::string_view copy, std::string_view file) {
    try {
        const std::string from = ResolveStoredPath(file);
        return IsCopyOf(copy, from, FileIdentityOf(from));
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool IsCopyOf(std::string_view copy, const std::string& fileNative,
              const std::optional<TFileIdentity>& fileVersion) {
    try {
        std::string from = fileNative;
        std::string to = ResolveStoredPath(copy);
        const std::optional<TFileIdentity>& a = fileVersion;
        const std::optional<TFileIdentity> b = FileIdentityOf(to);
        if (!a || !b || a->size != b->size || a->modTimeNs != b->modTimeNs) {
            return false;
        }
        TVerifiedCopies::TKey key{std::move(from), std::move(to)};
        const TVerifiedCopies::TVersions versions{*a, *b};
        const bool cached = RepeatCachesOn();
        if (cached && VerifiedCopies().Holds(key, versions)) {
            return true;
        }
        if (ReadFileBytes(key.first) != ReadFileBytes(key.second)) {
            return false;
        }
        // Only versions that stayed the same while they were read are kept.
        if (cached && FileIdentityOf(key.first) == a && FileIdentityOf(key.second) == b) {
            VerifiedCopies().Keep(std::move(key), versions);
        }
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

namespace {

TGenerationCommit* s_commit = nullptr;

} // namespace

TGenerationCommit::TGenerationCommit() noexcept : m_outer(s_commit) {
    s_commit = this;
}

TGenerationCommit::~TGenerationCommit() {
    s_commit = m_outer;
}

TGenerationCommit* TGenerationCommit::Current() noexcept {
    return s_commit;
}

bool TGenerationCommit::HasStopped() noexcept {
    return s_commit != nullptr && s_commit->m_stopped;
}

void TGenerationCommit::Stop() noexcept {
    if (s_commit != nullptr) {
        s_commit->m_stopped = true;
    }
}

bool TGenerationCommit::LeftFileUnwritten() noexcept {
    return s_commit != nullptr && (s_commit->m_stopped || s_commit->m_skipped);
}

void TGenerationCommit::NoteSkipped() noexcept {
    if (s_commit != nullptr) {
        s_commit->m_skipped = true;
    }
}

void TGenerationCommit::NoteChange() noexcept {
    if (s_commit != nullptr) {
        s_commit->m_changed = true;
    }
}

bool TGenerationCommit::DeferUnchangedCopy(std::string_view destination) {
    if (s_commit == nullptr) {
        return false;
    }
    s_commit->m_unchanged.emplace_back(destination);
    return true;
}

std::vector<std::string> TGenerationCommit::TakeUnchanged() noexcept {
    return std::exchange(m_unchanged, {});
}

void ReportUnwritten(TKS_Sts& sts, std::string_view file) {
    TGenerationCommit::Stop();
    sts.ErrorReport().AddGroupMessage(GenerationError, "Code Generator",
                                      "Error during writing into file: \"" + std::string(file) +
                                          "\"");
}

void ReportUnreplaced(TKS_Sts& sts, std::string_view file, int code) {
    TGenerationCommit::NoteSkipped();
    const std::string text =
        "Error (" + std::to_string(code) + ") during writing to file: " + std::string(file);
    // A file the system holds busy is told at once, so that the user can free it before the
    // next run; the entry keeps the run from counting as clean either way.
    if (IsBusyError(code)) {
        ShowMessageBox(ERROR, text);
    }
    sts.ErrorReport().AddGroupMessage(GenerationError, "Code Generator", text);
}

bool MoveIntoPlace(TKS_Sts& sts, std::string_view temp, std::string_view destination) {
    if (TGenerationCommit::HasStopped()) {
        ReportUnwritten(sts, destination);
        return false;
    }
    ClearLastSystemError();
    if (MoveFileWritable(temp, destination)) {
        TGenerationCommit::NoteChange();
        return true;
    }
    ReportUnreplaced(sts, destination, LastSystemError());
    return false;
}

bool MoveFileWritable(std::string_view source, std::string_view destination) {
    // The temporary's path no longer holds the text it was written with.
    ForgetKnownContent(ResolveStoredPath(source));
    const bool moved = MoveFileWithRetry(source, destination);
    const std::string target = ResolveStoredPath(destination);
    // The atomic write keeps the permissions of the file it replaces, so a write-protected
    // module would stay protected against the user's own edits.
    if (FileExists(target) && !HasUserWriteBit(target)) {
        SetUserWriteBit(target, true);
    }
    return moved;
}

std::string GetMakefileName(const TKS_Sts& sts) {
    const TGenerationInfo& info = sts.GenerationInfo;
    if (sts.Cpu == nullptr || info.LastGenCompiledDir.empty()) {
        return {};
    }
    const std::string base = info.LastGenCompiledDir + info.LastGenProjectName;
    const std::string ext = GetCompilerFileExt(sts, static_cast<int>(TModuleKind::Maker));
    if (!ext.empty() && StoredFileExists(base + "." + ext)) {
        return base + "." + ext;
    }
    if (ext == NoMakefileExt) {
        return {};
    }
    if (StoredFileExists(base + ".mak")) {
        return base + ".mak";
    }
    const std::string makefile = info.LastGenCompiledDir + "makefile";
    return StoredFileExists(makefile) ? makefile : std::string();
}

} // namespace ds
