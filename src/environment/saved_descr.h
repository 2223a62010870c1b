#pragma once
// Saved descriptions of installed types: what the palette, the bean selector, the bean manager
// and the project need to know of a bean type, a template or a CPU type without opening its
// description file. Each writes itself to sectioned text and reads itself back; the CPU cache
// files hold one CPU description in that form.

#include "foundation/sectioned_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ds {

struct TKS_Sts;

// A bean type. The catalogue lists own their descriptions.
class TSavedCompDescr {
public:
    // With an owner the description takes the next number of the owner's description counter.
    explicit TSavedCompDescr(TKS_Sts* owner);
    virtual ~TSavedCompDescr();
    TSavedCompDescr(const TSavedCompDescr&) = default;
    TSavedCompDescr& operator=(const TSavedCompDescr&) = default;

    // Reads the fields from the cursor on, the current values serving as defaults; the cursor
    // ends after the last field read.
    virtual void Load(const TLines& lines, int& cursor);
    virtual void Save(TLines& lines) const;

    // For a merged peripheral-initialization bean: the CPU families it serves.
    std::optional<std::vector<std::string>> PeripheralFamilies;
    std::vector<std::string> Keywords;
    std::vector<std::string> Categories; // the first is the main category
    std::int32_t Number = 0;             // -1 for a built-in CPU model without bean file
    std::string DeviceName;
    std::string BaseDevice;
    std::string Author;
    std::string Description;
    std::string IconName;
    std::string Shortcut;
    std::string OneBeanInstance;
    std::string BeanLevel;
    std::string GroupCategory;
    std::string GroupCategoryDescr;
    std::string PrphSettingsForCpu;
    bool OnlyForInheritanceSharing = false;
    // A bean complete in itself (a software bean): no CPU's list of allowed beans hides it.
    bool FullBean = false;
    bool Processed = false;  // mark of the peripheral-initialization merge; not saved
    bool Peripheral = false; // a peripheral-initialization bean; not saved
};

// A bean template.
class TSavedTemplDescr : public TSavedCompDescr {
public:
    using TSavedCompDescr::TSavedCompDescr;
    ~TSavedTemplDescr() override;
    TSavedTemplDescr(const TSavedTemplDescr&) = default;
    TSavedTemplDescr& operator=(const TSavedTemplDescr&) = default;
    void Load(const TLines& lines, int& cursor) override;
    void Save(TLines& lines) const override;

    std::string PrphMode;
    std::optional<std::vector<std::string>> Comment;
};

// Memory sizes of a CPU in bytes, in the order RAM, ROM, OTP, EPROM, FLASH.
using TMemorySizes = std::array<std::int64_t, 5>;

// A CPU type or CPU template.
class TSavedCpuDescr final : public TSavedTemplDescr {
public:
    using TSavedTemplDescr::TSavedTemplDescr;
    ~TSavedCpuDescr() override;
    TSavedCpuDescr(const TSavedCpuDescr&) = default;
    TSavedCpuDescr& operator=(const TSavedCpuDescr&) = default;
    void Load(const TLines& lines, int& cursor) override;
    void Save(TLines& lines) const override;

    std::string Producer;
    std::string SubFamily;
    std::string Family;
    std::string CPUDB_FileName;
    std::optional<std::vector<std::string>> CpuVariants;
    TMemorySizes MemorySizes{};
};

// Comma-separated text of a list, and back (empty text: empty list).
[[nodiscard]] std::string JoinCommaText(const std::vector<std::string>& list);
[[nodiscard]] std::vector<std::string> SplitCommaText(std::string_view text);

} // namespace ds
