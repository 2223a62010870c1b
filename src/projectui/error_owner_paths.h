#pragma once
// Where an Errors window entry's owner stands in the project panel: its node path, prefixed by
// the file of its project so that two open projects' beans of one name keep apart, and back from
// such a path to the node shown in the panel's tree. A project that is not shown in a tree gives
// its owners no path.

#include "projectui/error_list.h"

#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TPrjNode;
class TProjectTree;

class TErrorOwnerPaths final : public IErrorOwnerTree {
public:
    [[nodiscard]] std::optional<std::string> NodePath(const IErrorOwner& owner) const override;
    [[nodiscard]] std::optional<int> NodeImage(const IErrorOwner& owner) const override;

    // The tree showing the owner path's project and the node of the path there; null when that
    // project is not shown or the node has gone.
    [[nodiscard]] static TProjectTree* TreeOf(std::string_view ownerPath);
    [[nodiscard]] static TPrjNode* NodeOf(std::string_view ownerPath);
};

} // namespace ds
