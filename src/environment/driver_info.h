#pragma once
// What the bean manager shows of a bean's driver templates: the recognised header lines of each
// driver (author, version, dates, revisions) as information lines, the drivers it includes, and,
// in update mode, the ready directives that the allocation lists are built from. The recognised
// lines of every driver are kept between update runs in "DrvNfo.cch" under the user data root.

#include "foundation/sectioned_text.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TFilePak;

// The ready directives of a driver header; the allocation lists implement it.
enum class TReadyKind : std::uint8_t { Cpu = 0, Device = 1, Compiler = 2, Interface = 3 };
class IDriverReadyDirectives {
public:
    virtual ~IDriverReadyDirectives();
    // The scan of a driver (a name below "Drivers\") begins. A driver it includes begins and
    // ends (CloseBlock) inside its scan, where the include line stands.
    virtual void Reset(std::string_view driverName) = 0;
    // The first word of a directive's text; for a device, true when it was taken, so that a
    // readyMODE line directly after it belongs to it.
    virtual bool Directive(TReadyKind kind, std::string_view word) = 0;
    virtual void Mode(std::string_view text) = 0;
    // The driver's scan ended.
    virtual void CloseBlock() = 0;
};

// "" for a file in neither data root, else "full source", with ", compressed" for a packaged
// copy.
[[nodiscard]] std::string GetFileStatusText(std::string_view relative);

// One gathering run of the bean manager. The driver-information cache is used only in update
// mode; its working files are deleted when the run ends, whatever happened.
class TDriverInfoGatherer final {
public:
    // ready may be null: directives are then not processed.
    TDriverInfoGatherer(bool updateMode, IDriverReadyDirectives* ready);
    ~TDriverInfoGatherer();
    TDriverInfoGatherer(const TDriverInfoGatherer&) = delete;
    TDriverInfoGatherer& operator=(const TDriverInfoGatherer&) = delete;

    // Appends the information of a driver (a name below "Drivers\") and of the drivers it
    // includes; false when the driver is already listed or cannot be read.
    bool GatherDriverInfo(bool beanIsCpu, std::string_view beanName, std::string_view driverName,
                          TLines& info);
    // Keeps the cache for the next run (end of a successful run).
    void SaveCache();
    // Faults met in this run, such as includes nested too deeply.
    [[nodiscard]] const TLines& Problems() const noexcept { return m_problems; }

private:
    struct TScan;
    bool Gather(bool beanIsCpu, std::string_view driverName, TLines& info, int depth);
    void OpenCache();
    [[nodiscard]] std::optional<std::string> CachedText(std::string_view driverName,
                                                        std::int32_t age);
    // The member of that name of an open cache, whatever its age; nullopt when there is none.
    [[nodiscard]] std::optional<std::string> CachedMember(std::string_view driverName);
    void ScanHeader(TScan& scan, const TLines& text, bool beanIsCpu, TLines& info, int depth);
    void FollowInclude(std::string_view path, bool beanIsCpu, TLines& info, int depth);

    bool m_updateMode;
    IDriverReadyDirectives* m_ready;
    std::unique_ptr<TFilePak> m_cache;
    bool m_cacheOpened = false;
    TLines m_problems;
};

// The cache folder below the user data root, with a trailing "/".
[[nodiscard]] std::string DriverCacheFolder();

} // namespace ds
