/*
 * Turns the owner of an error into a text of project file, separator and node path, or into the
 * icon of its row, and turns such a text back into a tree or node. The way out goes through
 * ShowingTree, which accepts a node only when a tree has an item for it; the way back compares the
 * file part with the projects of the registered trees. Nothing is stored between calls, so an
 * answer holds only as long as the tree does.
 */
#include "projectui/error_owner_paths.h"

#include "projectui/project_tree.h"

#include "project/i_project_windows.h"
#include "project/prj_node.h"
#include "project/project_std.h"

#include <stdexcept>

namespace ds {

namespace {

// Between the project's file and the node path; a node path never holds it.
constexpr char ProjectSeparator = '|';

// The tree showing the node's project and the node's item there.
TProjectTree* ShowingTree(const IErrorOwner& owner, const TPrjNode*& node) {
    node = dynamic_cast<const TPrjNode*>(&owner);
    if (node == nullptr) {
        return nullptr;
    }
    auto* tree = dynamic_cast<TProjectTree*>(ProjectTreeOf(node->Owner()));
    // NodeImage dereferences the result of FindNodeItem without a test of its own and relies on
    // this check.
    if (tree == nullptr || tree->Project() == nullptr || tree->FindNodeItem(node) == nullptr) {
        return nullptr;
    }
    return tree;
}

} // namespace

std::optional<std::string> TErrorOwnerPaths::NodePath(const IErrorOwner& owner) const {
    const TPrjNode* node = nullptr;
    const TProjectTree* tree = ShowingTree(owner, node);
    if (tree == nullptr) {
        return std::nullopt;
    }
    return tree->Project()->GetFileName() + ProjectSeparator + tree->NodePath(node);
}

std::optional<int> TErrorOwnerPaths::NodeImage(const IErrorOwner& owner) const {
    const TPrjNode* node = nullptr;
    const TProjectTree* tree = ShowingTree(owner, node);
    if (tree == nullptr) {
        return std::nullopt;
    }
    return tree->FindNodeItem(node)->icon;
}

TProjectTree* TErrorOwnerPaths::TreeOf(std::string_view ownerPath) {
    // The last separator splits the text, so a file name may hold one itself: "a|b|n" gives the
    // file "a|b" and the node path "n".
    const std::size_t at = ownerPath.rfind(ProjectSeparator);
    if (at == std::string_view::npos) {
        return nullptr;
    }
    const std::string_view file = ownerPath.substr(0, at);
    for (TProjectTree* tree : RegisteredProjectTrees()) {
        if (tree->Project() != nullptr && tree->Project()->GetFileName() == file) {
            return tree;
        }
    }
    return nullptr;
}

TPrjNode* TErrorOwnerPaths::NodeOf(std::string_view ownerPath) {
    TProjectTree* tree = TreeOf(ownerPath);
    if (tree == nullptr) {
        return nullptr;
    }
    try {
        return tree->FindNodeByPath(ownerPath.substr(ownerPath.rfind(ProjectSeparator) + 1));
    } catch (const std::runtime_error&) {
        return nullptr; // a path written by hand with an id that is no number
    }
}

} // namespace ds
