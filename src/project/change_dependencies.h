#pragma once
// TChgDependency: a look a bean's change script took at other beans (how many beans of its type
// are enabled, or which bean owns a peripheral). The project keeps the records and re-runs the
// owner's script when the looked-at bean is enabled, disabled or its item is edited. The project
// owns the records; the beans they name are not owned.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ds {

class TComp;
class TInspItem;

class TChgDependency final {
public:
    // Kind 0: on the number of enabled beans of a type; kind 1: on the bean that owns a resource.
    static constexpr std::uint8_t OnTypeCount = 0;
    static constexpr std::uint8_t OnResourceOwner = 1;

    [[nodiscard]] static std::unique_ptr<TChgDependency>
    CreateForComponent(TComp& owner, TInspItem* itemKey, TComp& target);
    [[nodiscard]] static std::unique_ptr<TChgDependency> CreateForItem(TComp& owner,
                                                                       std::string_view typeName);

    // Kind 1: the component is the target; kind 0: its type name equals the counted one exactly.
    [[nodiscard]] bool Matches(const TComp& comp) const;
    // The component is the owner or (kind 1) the target.
    [[nodiscard]] bool Refers(const TComp& comp) const;
    [[nodiscard]] bool SameAs(const TChgDependency& other) const;

    [[nodiscard]] std::uint8_t Kind() const { return m_kind; }
    [[nodiscard]] TComp* Owner() const { return m_owner; }
    [[nodiscard]] const std::string& ItemName() const { return m_itemName; }
    [[nodiscard]] TComp* Target() const { return m_target; }
    [[nodiscard]] TInspItem* ItemKey() const { return m_itemKey; }

private:
    TChgDependency(std::uint8_t kind, TComp& owner) : m_kind(kind), m_owner(&owner) {}

    std::uint8_t m_kind;
    TComp* m_owner;
    std::string m_itemName;
    TComp* m_target = nullptr;
    TInspItem* m_itemKey = nullptr;
};

} // namespace ds
