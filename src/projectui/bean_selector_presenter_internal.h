#pragma once
// Helpers the bean selector presenter's files share: making and ordering rows, and finding
// descriptions and "NAME=VALUE" entries in the catalogue.

#include "projectui/bean_selector_presenter.h"

#include "environment/catalogue.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TSavedCompDescr;

[[nodiscard]] std::unique_ptr<TSelectorNode> NewNode(TSelectorNodeKind kind, std::string_view text,
                                                     int image);
TSelectorNode& Append(TSelectorNode& parent, std::unique_ptr<TSelectorNode> node, bool first);
// Folders first, then by text without letter case; the order of equal rows is kept.
void SortLevel(TSelectorNode& node);
[[nodiscard]] const TCatalogueList& CatalogueOrEmpty(const std::optional<TCatalogueList>& list);
// A "NAME=VALUE" entry of the categories or keywords list, by name (letter case ignored).
const std::string* FindNamedEntry(const std::optional<std::vector<std::string>>& list,
                                  std::string_view name, std::string& value);
[[nodiscard]] bool IsTemplateDescr(const TSavedCompDescr& descr);
[[nodiscard]] bool HasKeyword(const std::vector<std::string>& keywords, std::string_view keyword);
[[nodiscard]] const TSavedCompDescr* FindDescr(const std::optional<TCatalogueList>& list,
                                               std::string_view name);
// Installed CPU gives itself, a CPU template its base; the family from the description.
void ResolveCpuAndFamily(std::string_view name, std::string& cpu, std::string& family);

} // namespace ds
