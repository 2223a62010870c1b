/*
 * Turns the header lines of driver sources into "KEY=value" lines such as author, version and
 * revisions. Gather finds a driver, takes its text from the cache or the source, and passes it to
 * ScanHeader, which matches lines against a table and comes back to Gather for included drivers;
 * all append to one list. In update mode, for beans that are not CPUs, the matched lines are
 * cached under the driver's name and age and scanned in place of the source later. OpenCache makes
 * a working package, SaveCache writes it back and the destructor deletes it, so new entries last
 * only if SaveCache is called.
 */
#include "environment/driver_info.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/file_pak.h"
#include "foundation/number_conv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "items/date_time_text.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "template/text_lines.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace ds {

IDriverReadyDirectives::~IDriverReadyDirectives() = default;

static constexpr std::string_view CacheFile = "DrvNfo.cch";
static constexpr std::string_view WorkPackage = "DrvNfoCache.pak";
static constexpr int InitialScanLimit = 128;
// A chain of includes deeper than this is a loop of ever new names or a broken tree.
static constexpr int MaxIncludeDepth = 32;

std::string DriverCacheFolder() {
    return ResolveUnderRoot(UserDataRoot(), "Config\\KS\\DrvCache") + "/";
}

// Empty when no data root holds the file; Gather then still writes a "Status=" line, without a
// value.
std::string GetFileStatusText(std::string_view relative) {
    TDataFiles& files = DataFiles();
    const auto root = files.FindDataRoot(relative);
    if (!root) {
        return {};
    }
    const std::string full = WithTrailingBackslash(*root) + std::string(relative);
    const bool packaged = files.GetDataFileKind(full) == DataFilePackagedOnly;
    return packaged ? "full source, compressed" : "full source";
}

namespace {

// Rows of the recognised header lines, in the order they are tried.
enum class TRow : std::uint8_t {
    RevDate = 1,
    RevVer,
    RevLvl,
    RevAuth,
    RevCmnt,
    Author,
    Version,
    Date,
    ReadyCpu,
    ReadyDevice,
    ReadyMode,
    ReadyCompiler,
    ReadyInterface,
    If,
    Include
};

struct TRowPattern {
    TRow row;
    std::string_view first;
    std::string_view second; // empty: one keyword only
    bool exact;
    // A match at index 100 with 64 here raises the scan limit from 128 to 164; one at index 10
    // gives 74 and changes nothing, as the limit does not shrink.
    int limit; // added to the line index; 0: the limit stays
};

constexpr std::array<TRowPattern, 15> RowPatterns = {{
    {TRow::RevDate, "%apploc", "revDate", true, 64},
    {TRow::RevVer, "%apploc", "revVer", true, 64},
    {TRow::RevLvl, "%apploc", "revLvl", true, 64},
    {TRow::RevAuth, "%apploc", "revAuth", true, 64},
    {TRow::RevCmnt, "%apploc", "revCmnt_", true, 64},
    {TRow::Author, "%define", "DriverAuthor", true, 64},
    {TRow::Version, "%define", "DriverVersion", true, 64},
    {TRow::Date, "%define", "DriverDate", true, 64},
    {TRow::ReadyCpu, "%-", "readyCPU", true, 64},
    {TRow::ReadyDevice, "%-", "readyDEVICE", false, 32},
    {TRow::ReadyMode, "%-", "readyMODE", false, 0},
    {TRow::ReadyCompiler, "%-", "readyCOMPILER", false, 32},
    {TRow::ReadyInterface, "%-", "readyINTERFACE", false, 32},
    {TRow::If, "%if", "", true, 0},
    {TRow::Include, "%include", "", true, 0},
}};

// The text is shortened only on success. Keywords are compared as prefixes with no check for a
// word end, so "%if" also takes a line that starts with "%ifdef".
bool TakeKeyword(std::string_view& text, std::string_view keyword, bool exact) {
    if (text.size() < keyword.size()) {
        return false;
    }
    const std::string_view head = text.substr(0, keyword.size());
    if (exact ? head != keyword : !SameText(head, keyword)) {
        return false;
    }
    text.remove_prefix(keyword.size());
    return true;
}

// The TEXT of the line when it carries the row's keywords.
std::optional<std::string_view> MatchRow(std::string_view line, const TRowPattern& p) {
    line = TrimLeftBlanks(line);
    if (!TakeKeyword(line, p.first, p.exact)) {
        return std::nullopt;
    }
    line = TrimLeftBlanks(line);
    if (!p.second.empty() && !TakeKeyword(line, p.second, p.exact)) {
        return std::nullopt;
    }
    if (p.row == TRow::RevCmnt) {
        // The keyword must be followed by digits, which are dropped: "revCmnt_12 Fixed" gives
        // "Fixed", "revCmnt_12" alone gives an empty text, and "revCmnt_ Fixed" is no match.
        const std::size_t digits = line.find_first_not_of("0123456789");
        if (digits == 0 || line.empty()) {
            return std::nullopt;
        }
        line.remove_prefix(digits == std::string_view::npos ? line.size() : digits);
    }
    line = TrimLeftBlanks(line);
    return line;
}

// Makes "Common\" and "Common/" compare equal in FollowInclude.
std::string NativeCommon(std::string_view dir) {
    std::string text(dir);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string_view FirstWord(std::string_view text) {
    return text.substr(0, text.find(' '));
}

} // namespace

// State of one driver's scan; an included driver gets its own. A revision is held back because the
// lines after its date still add to it or cancel it, and is written out by Flush when the next
// entry starts or the scan ends.
struct TDriverInfoGatherer::TScan {
    std::string revision; // pending "Revision=" line
    std::string comment;  // pending comment, lines joined by CR LF
    double latest = 0;
    int limit = InitialScanLimit;
    bool afterDevice = false;     // the line before was a readyDEVICE line that was taken
    bool afterDeviceLine = false; // the line before was a readyDEVICE line
    TLines collected;
    bool collecting = false;

    void Flush(TLines& info) {
        if (!revision.empty()) {
            std::string line = revision;
            // Keeps revision lines unique in the list that all included drivers share: if
            // "Revision=X" is there already, "Revision=X /0" is tried, then "Revision=X /1", until
            // one is free.
            for (int n = 0; ListHolds(info, line); ++n) {
                line = revision + " /" + std::to_string(n);
            }
            info.push_back(std::move(line));
            revision.clear();
        }
        if (!comment.empty()) {
            info.push_back("RevisionComment=" + comment);
            comment.clear();
        }
    }
    void NoteDate(std::string_view text) {
        // A negative result counts as no date. The maximum is kept, so revisions may stand in any
        // order.
        if (const double date = StrToDateDMY(text); date >= 0) {
            latest = std::max(latest, date);
        }
    }
};

TDriverInfoGatherer::TDriverInfoGatherer(bool updateMode, IDriverReadyDirectives* ready)
    : m_updateMode(updateMode), m_ready(ready) {}

TDriverInfoGatherer::~TDriverInfoGatherer() {
    // The package is released before its files are removed. Without OpenCache there is nothing to
    // remove, and the folder is left alone.
    m_cache.reset();
    if (m_cacheOpened) {
        const std::string folder = DriverCacheFolder();
        RemoveFile(JoinPath(folder, WorkPackage));
        RemoveFile(JoinPath(folder, std::string(WorkPackage) + ".index"));
    }
}

void TDriverInfoGatherer::OpenCache() {
    // Set before anything can fail, so a failed opening is not tried again for each driver. If
    // even an empty package cannot be made, m_cache stays null and the run works without a cache.
    m_cacheOpened = true;
    const std::string folder = DriverCacheFolder();
    const std::string package = JoinPath(folder, WorkPackage);
    const std::string cache = JoinPath(folder, CacheFile);
    try {
        MakeDirectories(folder);
        RemoveFile(package);
        RemoveFile(package + ".index");
        if (FileExists(cache)) {
            m_cache = TFilePak::CreateFromUpdate(cache, 0, "", package, false, nullptr);
        }
    } catch (const std::exception&) {
        // A damaged cache is not worth a word: the run starts with an empty one.
        m_cache.reset();
    }
    if (m_cache != nullptr) {
        return;
    }
    try {
        // The attempt above may have left a partly written package behind.
        RemoveFile(package);
        RemoveFile(package + ".index");
        m_cache = std::make_unique<TFilePak>(package, false);
    } catch (const std::exception&) {
        m_cache.reset();
    }
}

// The entry counts only while its stored date equals the source's present age. An outdated one, or
// one whose source has no known age (-1), is deleted at once, so CachedMember cannot find it
// afterwards either.
std::optional<std::string> TDriverInfoGatherer::CachedText(std::string_view driverName,
                                                           std::int32_t age) {
    if (m_cache == nullptr) {
        return std::nullopt;
    }
    const int index = m_cache->IndexOf(driverName);
    if (index < 0) {
        return std::nullopt;
    }
    try {
        if (age == -1 || m_cache->GetDate(index) != age) {
            m_cache->Delete(index);
            return std::nullopt;
        }
        return m_cache->ExtractStream(index);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Takes the entry whatever its date, unlike CachedText; Gather uses it only when the source gave
// no text.
std::optional<std::string> TDriverInfoGatherer::CachedMember(std::string_view driverName) {
    if (m_cache == nullptr) {
        return std::nullopt;
    }
    try {
        const int index = m_cache->IndexOf(driverName);
        return index < 0 ? std::nullopt : std::optional(m_cache->ExtractStream(index));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void TDriverInfoGatherer::SaveCache() {
    if (m_cache == nullptr) {
        return;
    }
    const std::string cache = JoinPath(DriverCacheFolder(), CacheFile);
    try {
        RemoveFile(cache);
        m_cache->SaveAsUpdate(cache, 0, "", nullptr);
    } catch (const std::exception&) {
        // The cache is rebuilt by the next run.
    }
    // From here on drivers are read without the cache: m_cacheOpened stays true, so Gather does
    // not open it again.
    m_cache.reset();
}

bool TDriverInfoGatherer::GatherDriverInfo(bool beanIsCpu, std::string_view /*beanName*/,
                                           std::string_view driverName, TLines& info) {
    return Gather(beanIsCpu, driverName, info, 0);
}

// On false this call has added nothing to info: the driver is listed already, missing, nested too
// deeply or unreadable. Only excessive depth is noted in m_problems; depth 32 is still read, 33 is
// not.
bool TDriverInfoGatherer::Gather(bool beanIsCpu, std::string_view driverName, TLines& info,
                                 int depth) {
    const std::string relative = "Drivers\\" + std::string(driverName);
    if (ListHolds(info, "DRIVER=" + std::string(driverName)) ||
        !DataFiles().DataFileExistsInRoots(relative)) {
        return false;
    }
    if (depth > MaxIncludeDepth) {
        m_problems.push_back("Drivers included too deeply: " + std::string(driverName));
        return false;
    }
    const bool update = m_updateMode && !beanIsCpu;
    std::int32_t age = -1;
    std::optional<std::string> text;
    if (update) {
        if (!m_cacheOpened) {
            OpenCache();
        }
        age = DataFiles().DataFileAge(relative);
        text = CachedText(driverName, age);
    }
    bool fromCache = text.has_value();
    if (!text) {
        if (const auto root = DataFiles().FindDataRoot(relative)) {
            text = DataFiles().OpenDataFile(WithTrailingBackslash(*root) + relative);
        }
    }
    if (!text) {
        // A driver that cannot be read now (a damaged package) still has the lines an earlier
        // run kept. Reached when a CPU bean's driver is asked after the cache was opened for
        // another bean: the CPU path does not look at the cache before loading.
        text = CachedMember(driverName);
        fromCache = text.has_value();
    }
    if (!text) {
        return false;
    }
    // Must be in the list before the scan, as it marks the driver as visited: if A includes B and
    // B includes A, the second call for A stops at the ListHolds test.
    info.push_back("DRIVER=" + std::string(driverName));
    info.push_back("Status=" + GetFileStatusText(relative));
    TScan scan;
    // Text from the cache already consists of the collected lines, so it is not stored a second
    // time.
    scan.collecting = update && !fromCache && m_cache != nullptr;
    if (m_ready != nullptr) {
        m_ready->Reset(driverName);
    }
    ScanHeader(scan, SplitLines(*text), beanIsCpu, info, depth);
    // Writes the last revision, which no later header line has pushed out.
    scan.Flush(info);
    if (scan.collecting) {
        std::string bytes;
        for (const std::string& line : scan.collected) {
            bytes += line;
            bytes += "\r\n";
        }
        try {
            m_cache->AddStream(driverName, bytes, age);
        } catch (const std::exception&) {
            // Not cached: the driver is read again next time.
        }
    }
    info.push_back("Last Modification=" + FormatDateTime("dd.mm.yyyy", scan.latest));
    if (m_ready != nullptr) {
        m_ready->CloseBlock();
    }
    return true;
}

void TDriverInfoGatherer::ScanHeader(TScan& scan, const TLines& text, bool beanIsCpu, TLines& info,
                                     int depth) {
    // When true, m_ready is not null, which the directive cases below rely on.
    const bool ready = m_updateMode && !beanIsCpu && m_ready != nullptr;
    const int count = static_cast<int>(text.size());
    for (int i = 0; i < count && i < scan.limit; ++i) {
        const std::string_view line = text[static_cast<std::size_t>(i)];
        // Both flags hold for one line only: they are taken over and cleared here, so a readyMODE
        // line counts only directly below a readyDEVICE line.
        const bool afterDevice = std::exchange(scan.afterDevice, false);
        const bool afterDeviceLine = std::exchange(scan.afterDeviceLine, false);
        for (const TRowPattern& p : RowPatterns) {
            // A %if at index 0 to 32 does not end the scan; from index 33 on it does. readyCPU
            // lines matter only in update mode for beans that are not CPUs.
            if ((p.row == TRow::ReadyCpu && !(m_updateMode && !beanIsCpu)) ||
                (p.row == TRow::ReadyMode && !afterDeviceLine) || (p.row == TRow::If && i <= 32)) {
                continue;
            }
            const auto matched = MatchRow(line, p);
            if (!matched) {
                continue;
            }
            const std::string value(*matched);
            if (p.limit != 0) {
                scan.limit = std::max(scan.limit, i + p.limit);
            }
            // The %if line is left out: the cached text simply ends where the scan of the source
            // stopped.
            if (scan.collecting && p.row != TRow::If) {
                scan.collected.emplace_back(line);
            }
            switch (p.row) {
            case TRow::RevDate:
                scan.Flush(info);
                scan.revision = "Revision=" + value;
                scan.NoteDate(value);
                break;
            case TRow::RevVer:
                if (!scan.revision.empty()) {
                    // Goes in front of the date: "Revision=01.02.2003" with version 1.05 becomes
                    // "Revision=ver.1.05, 01.02.2003". Without a pending revision the line is
                    // ignored.
                    scan.revision.insert(scan.revision.find('=') + 1, "ver." + value + ", ");
                }
                break;
            case TRow::RevLvl: {
                const auto level = TryStrToInt64(value);
                // Levels up to 5 are kept; a text that is no number counts as 9 and is dropped.
                // With the revision emptied, its later version, author and comment lines are
                // ignored too, but its date has already been counted in latest.
                if (level.value_or(9) > 5) {
                    // A revision of a high level is internal, comment included.
                    scan.revision.clear();
                    scan.comment.clear();
                }
                break;
            }
            case TRow::RevAuth:
                if (!scan.revision.empty()) {
                    scan.revision += " by " + value;
                }
                break;
            case TRow::RevCmnt:
                if (!scan.revision.empty()) {
                    scan.comment += (scan.comment.empty() ? "" : "\r\n") + value;
                }
                break;
            case TRow::Author:
                scan.Flush(info);
                info.push_back("Author=" + value);
                break;
            case TRow::Version:
                scan.Flush(info);
                info.push_back("Current version=" + value);
                break;
            case TRow::Date:
                scan.Flush(info);
                info.push_back("Init.Date=" + value);
                scan.NoteDate(value);
                break;
            case TRow::ReadyCpu:
                if (m_ready != nullptr) {
                    (void)m_ready->Directive(TReadyKind::Cpu, FirstWord(value));
                }
                break;
            case TRow::ReadyDevice:
                // Set even when the directive is refused, so that a readyMODE line below is still
                // matched and collected for the cache.
                scan.afterDeviceLine = true;
                scan.afterDevice =
                    ready && m_ready->Directive(TReadyKind::Device, FirstWord(value));
                break;
            case TRow::ReadyMode:
                // Can be true only if ready was true for the line before, so m_ready is not null.
                if (afterDevice) {
                    m_ready->Mode(value);
                }
                break;
            case TRow::ReadyCompiler:
                if (ready) {
                    (void)m_ready->Directive(TReadyKind::Compiler, FirstWord(value));
                }
                break;
            case TRow::ReadyInterface:
                if (ready) {
                    (void)m_ready->Directive(TReadyKind::Interface, FirstWord(value));
                }
                break;
            case TRow::If:
                return;
            case TRow::Include:
                FollowInclude(value, beanIsCpu, info, depth);
                break;
            }
            // The first matching row takes the line; later rows are not tried.
            break;
        }
    }
}

void TDriverInfoGatherer::FollowInclude(std::string_view path, bool beanIsCpu, TLines& info,
                                        int depth) {
    const std::size_t split = path.find_last_of("\\/");
    const std::string_view dir = split == std::string_view::npos ? "" : path.substr(0, split + 1);
    const std::string_view file = split == std::string_view::npos ? path : path.substr(split + 1);
    const std::size_t dot = file.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? "" : file.substr(dot);
    // Drivers of the common folder are included in every family's form of their extension.
    const bool follow = SameText(ext, ".drv") ||
                        (ext == ".%DriverExtension" && !SameText(NativeCommon(dir), "Common/"));
    // A followed name always has a dot, since an empty extension matches neither test.
    // "sw\X.%DriverExtension" leads to "sw\X.drv", while "Common\X.%DriverExtension" is passed
    // over. Gather's result is dropped: an include that is missing or already listed does not stop
    // the scan.
    if (follow) {
        (void)Gather(beanIsCpu, std::string(dir) + std::string(file.substr(0, dot)) + ".drv", info,
                     depth + 1);
    }
}

} // namespace ds
