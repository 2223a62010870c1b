#pragma once
// TSteadyTypeCounts: while one lives, the count of a project's enabled beans of a type comes from
// one walk over the beans for every type, for a stretch that enables, disables, adds and removes
// no bean (the beans' driver runs of a generation, each of which asks for its type's count).
// Main thread; nestable.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TProjectNodes;

class TSteadyTypeCounts final {
public:
    // nodes outlives the scope.
    explicit TSteadyTypeCounts(const TProjectNodes& nodes);
    ~TSteadyTypeCounts();
    TSteadyTypeCounts(const TSteadyTypeCounts&) = delete;
    TSteadyTypeCounts& operator=(const TSteadyTypeCounts&) = delete;

    // The count from a live scope over nodes, or nullopt when none lives.
    [[nodiscard]] static std::optional<int> Find(const TProjectNodes& nodes,
                                                 std::string_view typeName);

private:
    const TProjectNodes& m_nodes;
    TSteadyTypeCounts* m_outer;
    std::optional<std::map<std::string, int, std::less<>>> m_counts;
};

} // namespace ds
