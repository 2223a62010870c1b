#pragma once
// TProjectNodes: the nodes of a project in one list per node kind, found by id or by name,
// counted, and walked bean by bean together with the beans linked to each. The project owns it
// and decides when nodes come and go; it owns the nodes.

#include "project/configuration.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ds {

class TComp;
class TPrjNode;
class TProgram;

// The mask bit of a node list and the mask of all 17 lists.
[[nodiscard]] constexpr std::uint32_t NodeListMask(int kind) noexcept {
    return std::uint32_t{1} << static_cast<unsigned>(kind);
}
constexpr std::uint32_t AllNodeListsMask = 0x1FFFF;

class TProjectNodes final {
public:
    using TList = std::vector<std::unique_ptr<TPrjNode>>;

    TProjectNodes();
    ~TProjectNodes();
    TProjectNodes(const TProjectNodes&) = delete;
    TProjectNodes& operator=(const TProjectNodes&) = delete;

    [[nodiscard]] const TList& NodeList(int kind) const;
    // The list itself, for the project that adds, orders and frees nodes.
    [[nodiscard]] TList& MutableList(int kind);
    // The list of a kind that takes nodes through the project's AddNode; nullptr for any other.
    [[nodiscard]] TList* ListOfKind(int kind);
    // Empty outside 0 .. NodeListCount-1.
    [[nodiscard]] std::vector<TPrjNode*> NodesOfList(int index) const;
    [[nodiscard]] int ListCount(int kind) const;
    // Id 0 finds nothing; kinds 2 and 4 search the CPU beans, then the beans; kinds 11 to 14
    // their own list; any other kind nothing. Each list from its last node.
    [[nodiscard]] TPrjNode* FindNodeById(int kind, std::int32_t id) const;
    [[nodiscard]] TComp* FindBeanById(std::int32_t id) const;
    // The list of the kind alone, from its last node.
    [[nodiscard]] TPrjNode* FindInListById(int kind, std::int32_t id) const;
    // Flags bit 0: letter case ignored; bit 1: enabled nodes only. Components linked to a CPU
    // bean or bean by inherited items are compared too, always exactly.
    [[nodiscard]] TPrjNode* FindNodeByName(std::string_view name, std::uint32_t mask,
                                           unsigned flags) const;
    // nullptr outside 0 .. count-1.
    [[nodiscard]] TComp* GetBean(int index) const;
    [[nodiscard]] TComp* GetCpu(int index) const;
    [[nodiscard]] TProgram* GetModule(int index) const;
    [[nodiscard]] TPrjNode* GetDocumentation(int index) const;
    [[nodiscard]] TConfiguration* GetConfiguration(int index) const;
    // Walks all beans and, depth first, the beans linked to each; start with nullptr.
    [[nodiscard]] bool NextBean(TComp*& comp) const;
    // The same walk over active components only.
    [[nodiscard]] bool NextEnabledBean(TComp*& comp) const;
    // The whole walk of NextBean (activeOnly: of NextEnabledBean) at once, for a loop that
    // changes no bean: each step of those walks the project anew.
    [[nodiscard]] std::vector<TComp*> BeanWalk(bool activeOnly) const;
    [[nodiscard]] int CountEnabledBeansOfType(std::string_view typeName) const;
    [[nodiscard]] TComp* FindOperatingSystemBean() const;
    [[nodiscard]] std::vector<TComp*> GetDependentBeans(const TComp& bean) const;
    [[nodiscard]] bool IsLinking(const TComp& comp) const;
    // Beans linked to comp by its inherited items (the components named by its link records).
    [[nodiscard]] std::vector<TComp*> LinkedComps(const TComp& comp) const;

private:
    [[nodiscard]] bool NextBeanWalk(TComp*& comp, bool activeOnly) const;

    std::array<TList, NodeListCount> m_nodeLists;
};

} // namespace ds
