#pragma once
// The CPU Structure window's tree: the clock paths from the system prescalers down to the
// timers, watchdogs, serial channels and A/D prescalers they feed, the I/O ports with their
// pins, the external interrupt pins, the DMA channels and the analog comparators. Each node
// carries a description and an owner text and an icon of its device's use. A refresh reuses the
// nodes in pre-order, so a rebuild of the same structure keeps every node's expansion.

#include "cpuviews/structure_texts.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpu;

struct TStructNode {
    std::string text;
    std::string description;
    std::string ownerText;
    int icon = 5;
    bool expanded = false;
    TStructNode* parent = nullptr;
    std::vector<std::unique_ptr<TStructNode>> children;
};

class TCpuStructurePresenter final {
public:
    static constexpr int FreeIcon = 5;
    static constexpr int NoteIcon = 16;

    // Fills the tree for the CPU bean (nullptr, or a bean whose model cannot be loaded: none).
    void Fill(TCpu* cpu);
    // Fills again for the shown CPU, reusing the nodes; nodes the rebuild did not reach go.
    void Refresh();
    // The shown CPU bean is going away: the tree shows none.
    void CpuDestroyed(const TCpu& cpu);

    [[nodiscard]] const std::string& Caption() const { return m_caption; }
    [[nodiscard]] TCpu* ShownCpu() const { return m_cpu; }
    [[nodiscard]] const std::vector<std::unique_ptr<TStructNode>>& Roots() const { return m_roots; }
    [[nodiscard]] std::vector<std::unique_ptr<TStructNode>>& Roots() { return m_roots; }
    // Every node in pre-order.
    [[nodiscard]] std::vector<TStructNode*> AllNodes() const;

    // A node; with a device its description joins the device's hint and its owner text and
    // icon come from the device's owner. Reuses the node under the cursor while refreshing.
    TStructNode* AddNode(TStructNode* parent, std::string_view device, const std::string& hint,
                         const std::string& text);

private:
    TStructNode* AddNoteNode(TStructNode* parent, const std::string& hint, const std::string& text);
    void AddPrescaler(const std::string& name, TStructNode* parent);
    void AddPort(const std::string& name, TStructNode* parent);
    // The structure lines of a peripheral as nodes under the node.
    [[nodiscard]] TStructureLineSink LineSink(TStructNode* under);
    // The next node after node in pre-order, nullptr at the end.
    [[nodiscard]] TStructNode* NextInPreOrder(TStructNode* node) const;
    void DropUnreached();

    TCpu* m_cpu = nullptr;
    std::string m_caption = "Cpu Structure";
    std::vector<std::unique_ptr<TStructNode>> m_roots;
    TStructNode* m_cursor = nullptr;
    bool m_refreshing = false;
    std::vector<const TStructNode*> m_reached;
};

} // namespace ds
