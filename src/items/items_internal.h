#pragma once
// Helpers shared by the item units of this folder: the foundation services they read and write
// through, the status record's item state, and the reporting of broken definitions.

#include "items/items_radix.h"

#include "foundation/extended.h"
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
#include <utility>
#include <vector>

namespace ds {

class TAbstractStorage;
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

// Names the file a load of a list reads for the scope of the load; an empty name keeps the one
// set before.
class TSourceNameScope final {
public:
    TSourceNameScope(std::string& slot, std::string_view name) : m_slot(slot), m_saved(slot) {
        if (!name.empty()) {
            m_slot = name;
        }
    }
    ~TSourceNameScope() { m_slot = std::move(m_saved); }
    TSourceNameScope(const TSourceNameScope&) = delete;
    TSourceNameScope& operator=(const TSourceNameScope&) = delete;

private:
    std::string& m_slot;
    std::string m_saved;
};

// --- reading definitions -----------------------------------------------------------------------

// The 1-based line of the field when it is present before the next section but its value is not
// a number; 0 otherwise.
[[nodiscard]] int BadNumberFieldLine(const TLines& lines, int cursor, std::string_view name);
// Reports such a field of an item definition through the item's list.
void ReportBadNumberField(const TInspItem& item, const TLines& lines, int cursor,
                          std::string_view name);
// --- reading states ----------------------------------------------------------------------------

// Readers of the values of an item state. An absent field gives def. A field whose text is no
// value of its kind is reported in the error list with the file and line (through the item's
// list) and gives nullopt, so that the item keeps the value it had instead of a default that
// the next save would write back. The cursor (or storage position) then lies past the field.
[[nodiscard]] std::optional<std::int64_t> ReadStateInt64(const TInspItem& item, const TLines& lines,
                                                         int& cursor, std::string_view name,
                                                         std::int64_t def);
[[nodiscard]] std::optional<TExtended> ReadStateFloat(const TInspItem& item, const TLines& lines,
                                                      int& cursor, std::string_view name,
                                                      TExtended def);
[[nodiscard]] std::optional<bool> ReadStateBool(const TInspItem& item, const TLines& lines,
                                                int& cursor, std::string_view name, bool def);
[[nodiscard]] std::optional<std::int64_t> ReadStateInt64(const TInspItem& item,
                                                         TAbstractStorage& storage,
                                                         std::string_view name, std::int64_t def);
[[nodiscard]] std::optional<TExtended> ReadStateFloat(const TInspItem& item,
                                                      TAbstractStorage& storage,
                                                      std::string_view name, TExtended def);
[[nodiscard]] std::optional<bool> ReadStateBool(const TInspItem& item, TAbstractStorage& storage,
                                                std::string_view name, bool def);
// An index of an enumeration state: a number in the range of int.
[[nodiscard]] std::optional<int> ReadStateIndex(const TInspItem& item, const TLines& lines,
                                                int& cursor, std::string_view name, int def);
[[nodiscard]] std::optional<int> ReadStateIndex(const TInspItem& item, TAbstractStorage& storage,
                                                std::string_view name, int def);
// Reports a broken part of an item state at a line of the file being read.
void ReportStateError(const TInspItem& item, int line, std::string_view message);

// The entries of a comma-separated option list, blanks removed.
[[nodiscard]] std::vector<std::string> SplitCommaList(std::string_view text);

} // namespace ds
