#include "platform/known_contents.h"

#include "platform/file_system.h"
#include "platform/repeat_caches.h"

#include <sys/statfs.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace ds {

namespace {

// File systems that date files to the nanosecond from the kernel's clock, whose ticks are at
// most 10 ms apart: a change after a read lands at least this much later than the read. Others
// (FAT's 2 s, network file systems) get the larger bound.
constexpr std::int64_t FineGrainNs = 50'000'000;
constexpr std::int64_t CoarseGrainNs = 3'000'000'000;

[[nodiscard]] std::int64_t GranularityOf(const std::string& native) {
    struct statfs fs {};
    if (::statfs(native.c_str(), &fs) != 0) {
        return CoarseGrainNs;
    }
    switch (static_cast<std::uint64_t>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // f2fs
    case 0x794C7630: // overlayfs
        return FineGrainNs;
    default:
        return CoarseGrainNs;
    }
}

[[nodiscard]] std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct TKnown {
    TFileIdentity version;
    std::string bytes;
    bool trusted = false; // the version was old enough when read, or is the program's own
};

class TKnownContents final {
public:
    [[nodiscard]] std::optional<std::string> Find(const std::string& native,
                                                  const TFileIdentity& version) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_files.find(native);
        if (it == m_files.end() || !it->second.trusted || it->second.version != version) {
            return std::nullopt;
        }
        return it->second.bytes;
    }
    void Keep(const std::string& native, TKnown known) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // A bound keeps a long session from growing without end.
        if (m_bytes + known.bytes.size() > MaxBytes) {
            m_files.clear();
            m_bytes = 0;
        }
        if (const auto it = m_files.find(native); it != m_files.end()) {
            m_bytes -= it->second.bytes.size();
            m_files.erase(it);
        }
        m_bytes += known.bytes.size();
        m_files.emplace(native, std::move(known));
    }
    void Forget(std::string_view native) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (native.empty()) {
            m_files.clear();
            m_bytes = 0;
            return;
        }
        if (const auto it = m_files.find(native); it != m_files.end()) {
            m_bytes -= it->second.bytes.size();
            m_files.erase(it);
        }
    }

private:
    static constexpr std::size_t MaxBytes = std::size_t{32} << 20;
    std::mutex m_mutex;
    std::map<std::string, TKnown, std::less<>> m_files;
    std::size_t m_bytes = 0;
};

TKnownContents& Known() {
    static TKnownContents known;
    return known;
}

} // namespace

std::string ReadKnownFileBytes(const std::string& native) {
    if (!RepeatCachesOn()) {
        return ReadFileBytes(native);
    }
    return ReadKnownFileBytes(native, FileIdentityOf(native));
}

std::string ReadKnownFileBytes(const std::string& native,
                               const std::optional<TFileIdentity>& before) {
    if (!RepeatCachesOn()) {
        return ReadFileBytes(native);
    }
    if (before) {
        if (std::optional<std::string> bytes = Known().Find(native, *before)) {
            return std::move(*bytes);
        }
    }
    std::string bytes = ReadFileBytes(native);
    // The time of the read is taken before the version is checked again, so that any later
    // change dates the file at least this time less the granularity.
    const std::int64_t readAt = NowNs();
    if (before && FileIdentityOf(native) == before) {
        const std::int64_t grain = GranularityOf(native);
        const bool settled =
            before->modTimeNs < readAt - grain && before->changeTimeNs < readAt - grain;
        Known().Keep(native, {*before, bytes, settled});
    }
    return bytes;
}

void NoteTemporaryWritten(const std::string& native, std::string_view bytes) {
    if (!RepeatCachesOn()) {
        return;
    }
    if (const std::optional<TFileIdentity> version = FileIdentityOf(native)) {
        Known().Keep(native, {*version, std::string(bytes), true});
    }
}

void ForgetKnownContent(std::string_view native) {
    Known().Forget(native);
}

} // namespace ds
