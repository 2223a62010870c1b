/*
 * Turns descriptions of beans, templates and CPUs into sectioned text fields and back. Save and
 * Load are layered: a derived class runs its base class first and then handles its own fields, so
 * a CPU entry holds bean fields, template fields and CPU fields in that order. Load moves one
 * shared cursor through the lines in the order Save wrote them, so a field added or moved in one
 * must be placed likewise in the other.
 */
#include "environment/saved_descr.h"

#include "foundation/ks_sts.h"

#include <cmath>

namespace ds {

// Index i here names MemorySizes[i], so a change of order has to be made in TMemorySizes as well.
static constexpr std::array<std::string_view, 5> MemoryFieldNames = {"RAM", "ROM", "OTP", "EPROM",
                                                                     "FLASH"};

// The counter is raised before it is read, so a counter at 7 gives Number 8. Without an owner
// Number stays 0. Copying a description copies its number and draws no new one.
TSavedCompDescr::TSavedCompDescr(TKS_Sts* owner) {
    if (owner != nullptr) {
        Number = ++owner->NextDescrId;
    }
}

TSavedCompDescr::~TSavedCompDescr() = default;
TSavedTemplDescr::~TSavedTemplDescr() = default;
TSavedCpuDescr::~TSavedCpuDescr() = default;

// Nothing is quoted, so an entry must not contain a comma: "a,b" would come back from
// SplitCommaText as two entries.
std::string JoinCommaText(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& entry : list) {
        if (!text.empty()) {
            text += ',';
        }
        text += entry;
    }
    return text;
}

// Empty parts between commas are kept, a trailing one is not: "a,,b" gives three entries, while
// "a," gives one, because the loop ends once no text is left after the comma.
std::vector<std::string> SplitCommaText(std::string_view text) {
    std::vector<std::string> list;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        list.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    return list;
}

// The first name carries no number: three categories are stored as Category, Category1 and
// Category2.
static std::string CategoryFieldName(std::size_t i) {
    return i == 0 ? std::string("Category") : "Category" + std::to_string(i);
}

void TSavedCompDescr::Save(TLines& lines) const {
    WriteStrField(lines, "DeviceName", DeviceName);
    WriteStrField(lines, "BaseDevice", BaseDevice);
    WriteStrField(lines, "Author", Author);
    WriteStrField(lines, "Description", Description);
    WriteStrField(lines, "IconName", IconName);
    WriteStrField(lines, "Shortcut", Shortcut);
    for (std::size_t i = 0; i < Categories.size(); ++i) {
        WriteStrField(lines, CategoryFieldName(i), Categories[i]);
    }
    WriteStrField(lines, "GroupCategory", GroupCategory);
    WriteStrField(lines, "GroupCategoryDescr", GroupCategoryDescr);
    WriteStrField(lines, "OneBeanInstance", OneBeanInstance);
    WriteStrField(lines, "BeanLevel", BeanLevel);
    WriteStrField(lines, "PrphSettingsForCpu", PrphSettingsForCpu);
    WriteBoolField(lines, "OnlyForInheritanceSharing", OnlyForInheritanceSharing);
    WriteBoolField(lines, "FullBean", FullBean);
    WriteStrField(lines, "Keywords", JoinCommaText(Keywords));
}

void TSavedCompDescr::Load(const TLines& lines, int& cursor) {
    DeviceName = ReadStrField(lines, cursor, "DeviceName", DeviceName);
    BaseDevice = ReadStrField(lines, cursor, "BaseDevice", BaseDevice);
    Author = ReadStrField(lines, cursor, "Author", Author);
    // Save writes a description with line breaks in the continued form.
    Description = ReadStrFieldWithBreaks(lines, cursor, "Description", Description);
    IconName = ReadStrField(lines, cursor, "IconName", IconName);
    Shortcut = ReadStrField(lines, cursor, "Shortcut", Shortcut);
    // The list is rebuilt, not merged with the old one. Its size gives the next field name, so
    // reading ends at the first name that is not next in the text: Category followed by Category2
    // yields one category.
    Categories.clear();
    while (IsFieldAt(lines, cursor, CategoryFieldName(Categories.size()))) {
        Categories.push_back(
            ReadStrFieldIfAt(lines, cursor, CategoryFieldName(Categories.size()), ""));
    }
    GroupCategory = ReadStrField(lines, cursor, "GroupCategory", GroupCategory);
    GroupCategoryDescr = ReadStrField(lines, cursor, "GroupCategoryDescr", GroupCategoryDescr);
    OneBeanInstance = ReadStrField(lines, cursor, "OneBeanInstance", OneBeanInstance);
    BeanLevel = ReadStrField(lines, cursor, "BeanLevel", BeanLevel);
    PrphSettingsForCpu = ReadStrField(lines, cursor, "PrphSettingsForCpu", PrphSettingsForCpu);
    OnlyForInheritanceSharing =
        ReadBoolFieldIfAt(lines, cursor, "OnlyForInheritanceSharing", OnlyForInheritanceSharing);
    FullBean = ReadBoolFieldIfAt(lines, cursor, "FullBean", FullBean);
    // Without the field the old keywords stay; an empty value empties the list.
    if (FindField(lines, cursor, "Keywords")) {
        Keywords = SplitCommaText(ReadStrField(lines, cursor, "Keywords", ""));
    }
}

// A list that exists only when its lines field is the next line.
static void ReadOptionalLines(const TLines& lines, int& cursor, std::string_view name,
                              std::optional<std::vector<std::string>>& list) {
    // A missing field leaves an unset list unset, but a list that was set is emptied and stays
    // set, so a later Save still writes its field.
    if (IsFieldAt(lines, cursor, name)) {
        list.emplace();
        ReadLinesField(lines, cursor, name, *list);
    } else if (list) {
        list->clear();
    }
}

void TSavedTemplDescr::Save(TLines& lines) const {
    TSavedCompDescr::Save(lines);
    WriteStrField(lines, "PrphMode", PrphMode);
    if (Comment) {
        WriteLinesField(lines, "Comment", *Comment);
    }
}

void TSavedTemplDescr::Load(const TLines& lines, int& cursor) {
    TSavedCompDescr::Load(lines, cursor);
    PrphMode = ReadStrField(lines, cursor, "PrphMode", PrphMode);
    ReadOptionalLines(lines, cursor, "Comment", Comment);
}

void TSavedCpuDescr::Save(TLines& lines) const {
    TSavedTemplDescr::Save(lines);
    WriteStrField(lines, "Producer", Producer);
    WriteStrField(lines, "Family", Family);
    WriteStrField(lines, "SubFamily", SubFamily);
    WriteStrField(lines, "CPUDB_FileName", CPUDB_FileName);
    if (CpuVariants) {
        WriteLinesField(lines, "CpuVariants", *CpuVariants);
    }
    for (std::size_t i = 0; i < MemoryFieldNames.size(); ++i) {
        WriteFloatField(lines, MemoryFieldNames[i], static_cast<TExtended>(MemorySizes[i]));
    }
    // The base class has already written the keywords as comma text under the same name. Load
    // expects this second form after the memory sizes.
    WriteLinesField(lines, "Keywords", Keywords);
}

void TSavedCpuDescr::Load(const TLines& lines, int& cursor) {
    TSavedTemplDescr::Load(lines, cursor);
    Producer = ReadStrField(lines, cursor, "Producer", Producer);
    Family = ReadStrField(lines, cursor, "Family", Family);
    SubFamily = ReadStrField(lines, cursor, "SubFamily", SubFamily);
    CPUDB_FileName = ReadStrField(lines, cursor, "CPUDB_FileName", CPUDB_FileName);
    ReadOptionalLines(lines, cursor, "CpuVariants", CpuVariants);
    for (std::size_t i = 0; i < MemoryFieldNames.size(); ++i) {
        // The bound of 9.2e18 lies just under the largest 64-bit value, about 9.22e18, so the
        // rounding cannot overflow. 1536.5 becomes 1537, while infinity, NaN or 1e19 leaves the
        // old size.
        const TExtended size = ReadFloatField(lines, cursor, MemoryFieldNames[i],
                                              static_cast<TExtended>(MemorySizes[i]));
        // A broken file may hold any number; keep what fits.
        MemorySizes[i] = std::isfinite(static_cast<double>(size)) &&
                                 std::fabs(static_cast<double>(size)) < 9.2e18
                             ? std::llround(static_cast<double>(size))
                             : MemorySizes[i];
    }
    // The lines form of the keywords stands last and wins over the comma text.
    if (FindField(lines, cursor, "Keywords")) {
        ReadLinesField(lines, cursor, "Keywords", Keywords);
    }
}

} // namespace ds
