#pragma once
// TEdgePinItem: an external-interrupt or capture pin whose edge is set by a linked edge item. It
// checks that the pin and its interrupt support that edge and hands the edge to the CPU bean
// when the pin is allocated. Owned by its bean's property list.

#include "hwitems/port_item.h"

#include <string_view>

namespace ds {

class TEdgeItem;

class TEdgePinItem final : public TPortItem {
public:
    explicit TEdgePinItem(TInspList* owner) : TPortItem(owner) {}

    [[nodiscard]] std::string_view className() const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void checkValue(std::string_view value) override;
    // A new edge re-checks the pin and, when it is allocated, allocates it again with that edge.
    void itemChanged(TInspItem* item) override;
    [[nodiscard]] TInspItem* getEdgeItem() const override;

    [[nodiscard]] TEdgeItem* Edge() const { return m_edge; }
    void SetEdge(TEdgeItem* item) { m_edge = item; }

private:
    TEdgeItem* m_edge = nullptr;
};

} // namespace ds
