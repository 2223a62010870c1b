/*
 * Answers how many enabled beans a type has from a map filled once per scope. Live scopes form a
 * stack through s_innermost and m_outer, and Find searches it from the innermost outwards for one
 * over the same nodes.
 */
#include "project/steady_type_counts.h"

#include "project/comp.h"
#include "project/project_nodes.h"

namespace ds {

namespace {

TSteadyTypeCounts* s_innermost = nullptr;

} // namespace

TSteadyTypeCounts::TSteadyTypeCounts(const TProjectNodes& nodes)
    : m_nodes(nodes), m_outer(s_innermost) {
    s_innermost = this;
}

// Scopes must end in reverse order of their creation, or the chain would point at a dead one.
TSteadyTypeCounts::~TSteadyTypeCounts() {
    s_innermost = m_outer;
}

std::optional<int> TSteadyTypeCounts::Find(const TProjectNodes& nodes, std::string_view typeName) {
    for (TSteadyTypeCounts* scope = s_innermost; scope != nullptr; scope = scope->m_outer) {
        if (&scope->m_nodes != &nodes) {
            continue;
        }
        // Filled on the first request, so an unasked scope costs no walk.
        if (!scope->m_counts) {
            scope->m_counts.emplace();
            for (const TComp* comp : nodes.BeanWalk(true)) {
                ++(*scope->m_counts)[comp->GetTypeName()];
            }
        }
        const auto it = scope->m_counts->find(typeName);
        // Zero means counted and none found; nullopt means no scope, so the caller must count
        // itself.
        return it != scope->m_counts->end() ? it->second : 0;
    }
    return std::nullopt;
}

} // namespace ds
