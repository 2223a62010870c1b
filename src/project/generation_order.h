#pragma once
// TGenerationOrder: the order in which a project's beans are generated and the event modules
// they need. The project owns it and is read, never changed, by it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TComp;
class TProject;

class TGenerationOrder final {
public:
    // project outlives the order.
    explicit TGenerationOrder(const TProject& project);
    TGenerationOrder(const TGenerationOrder&) = delete;
    TGenerationOrder& operator=(const TGenerationOrder&) = delete;

    // Empties list and fills it with the beans in generation order: a bean after the beans it
    // inherits from or links to, before a bean that serves it as a shared device. allEnabled
    // false orders the active beans of the bean list, true every bean of the NextEnabledBean
    // walk, and then also follows the beans' dependency types. A bean with errors is left out
    // (with allEnabled, one whose only error is its second test script's stays) and, when a
    // message is given, reported with it. A cycle is reported once per bean met again while it
    // is being visited; ordering goes on.
    void OrderBeansByDependency(std::vector<TComp*>& list, std::optional<std::string_view> message,
                                bool allEnabled) const;
    // a is to be generated after b.
    [[nodiscard]] bool MustFollow(const TComp& a, const TComp& b, bool allEnabled) const;
    // a serves b as a shared device (directly, or through the beans linked to either).
    [[nodiscard]] bool IsSharedDeviceOf(const TComp& a, const TComp& b) const;
    // The event modules the enabled beans and the target CPU need, sorted, letter case ignored.
    [[nodiscard]] std::vector<std::string> getModuleNames() const;

private:
    const TProject& m_project;
};

} // namespace ds
