#pragma once
// Helpers shared by the item units of this folder: the foundation services they read and write
// through, the status record's item state, and the reporting of broken definitions.

#include "items/items_radix.h"

#include "foundation/html_text.h"
#include "foundation/input_error.h"
#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"
#include "template/text_lines.h"

#include <cassert>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TInspItem;
class TInspList;

// --- status record -----------------------------------------------------------------------------

using THistoryLists = std::map<std::string, std::vector<std::string>, TextLess>;
[[nodiscard]] inline THistoryLists& StatusHistoryLists(TKS_Sts& status) {
    return status.HistoryLists;
}
[[nodiscard]] inline TInspList* StatusGlobalItems(TKS_Sts& status) {
    return status.GlobalItems.get();
}
// Defines a symbol in the record's macro processor; nothing while the record has none.
void DefineStatusSymbol(TKS_Sts& status, std::string_view name, std::string_view value);
void AddToStatusListSymbol(TKS_Sts& status, std::string_view name, std::string_view item);
// The message dialog of item code (a missing type specification).
void ShowItemMessage(TKS_Sts* status, std::string_view text);
// An entry of the record's error list naming the file and line of a broken definition.
void ReportItemLoadError(TKS_Sts* status, std::string_view file, int line,
                         std::string_view message);

// --- type files --------------------------------------------------------------------------------

struct TTypeFileRecord {
    std::string Name;
    std::string Prefix;
    std::int32_t Age = -1;
};
[[nodiscard]] std::optional<TTypeFileRecord> FindTypeFileRecord(const TKS_Sts& status,
                                                                std::string_view name);
void AddTypeFileRecord(TKS_Sts& status, std::string_view name, std::string_view prefix,
                       std::int32_t age);
void SetTypeFileAge(TKS_Sts& status, std::string_view name, std::int32_t age);
[[nodiscard]] std::vector<TTypeFileRecord> TypeFileRecords(const TKS_Sts& status);
// The data-file age of a relative name (-1 when missing).
[[nodiscard]] std::int32_t TypeFileAge(std::string_view relativeName);
// The date of the plain file under one of the data roots; nullopt when there is none.
[[nodiscard]] std::optional<std::int32_t> PlainTypeFileAge(std::string_view relativeName);
[[nodiscard]] std::optional<TLines> LoadTypeFileLines(std::string_view relativeName);

// --- reading definitions -----------------------------------------------------------------------

// The 1-based line of the field when it is present before the next section but its value is not
// a number; 0 otherwise.
[[nodiscard]] int BadNumberFieldLine(const TLines& lines, int cursor, std::string_view name);
// Reports such a field of an item definition through the item's list.
void ReportBadNumberField(const TInspItem& item, const TLines& lines, int cursor,
                          std::string_view name);
// The entries of a comma-separated option list, blanks removed.
[[nodiscard]] std::vector<std::string> SplitCommaList(std::string_view text);

} // namespace ds
