/*
 * Builds the tree that shows a CPU's structure: prescalers with the devices they clock, ports and
 * pins, external interrupts, DMA channels and analog comparators. Fill drives the build, and its
 * nodes pass through AddNode, which either creates a node or, during a Refresh, reuses the next
 * old one in pre-order, so that node objects and their expanded state survive. Nested detail lines
 * come from the structure text functions through LineSink. The nodes used in a pass are recorded
 * in m_reached, and DropUnreached ends the pass by deleting the rest and resetting the refresh
 * state.
 */
#include "cpuviews/cpu_structure_presenter.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/clock_path_text.h"
#include "cpuviews/structure_texts.h"
#include "devices/device_feature_set.h"
#include "foundation/number_conv.h"
#include "project/bean.h"

#include <algorithm>
#include <map>

namespace ds {

namespace {

// The icon of a device used by several beans, replaced by the device's usage state.
constexpr int SharedKind = 6;

// A root has no parent, so its siblings are the presenter's own root list.
const std::vector<std::unique_ptr<TStructNode>>&
Siblings(const TStructNode& node, const std::vector<std::unique_ptr<TStructNode>>& roots) {
    return node.parent != nullptr ? node.parent->children : roots;
}

// The sibling after node, nullptr for the last.
TStructNode* NextSibling(const TStructNode& node,
                         const std::vector<std::unique_ptr<TStructNode>>& roots) {
    const auto& siblings = Siblings(node, roots);
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [&node](const auto& child) { return child.get() == &node; });
    return it != siblings.end() && it + 1 != siblings.end() ? (it + 1)->get() : nullptr;
}

// Each node goes in before its children, the same pre-order that NextInPreOrder follows.
void Collect(const std::vector<std::unique_ptr<TStructNode>>& nodes,
             std::vector<TStructNode*>& out) {
    for (const auto& node : nodes) {
        out.push_back(node.get());
        Collect(node->children, out);
    }
}

} // namespace

// The tree keeps ownership of the nodes, and a later Fill may delete them, so the pointers should
// not be held across one.
std::vector<TStructNode*> TCpuStructurePresenter::AllNodes() const {
    std::vector<TStructNode*> nodes;
    Collect(m_roots, nodes);
    return nodes;
}

TStructNode* TCpuStructurePresenter::NextInPreOrder(TStructNode* node) const {
    if (!node->children.empty()) {
        return node->children.front().get();
    }
    // Climbs until the node or an ancestor has a following sibling. For A with children B and C,
    // followed by root D, the order is A, B, C, D, then nullptr.
    for (const TStructNode* up = node; up != nullptr; up = up->parent) {
        if (TStructNode* next = NextSibling(*up, m_roots)) {
            return next;
        }
    }
    return nullptr;
}

// A reused node keeps its place, children and expanded state, and parent is then ignored. The
// refill therefore has to add nodes in the same order as the previous one for the tree to keep its
// shape.
TStructNode* TCpuStructurePresenter::AddNode(TStructNode* parent, std::string_view device,
                                             const std::string& hint, const std::string& text) {
    TStructNode* node = nullptr;
    if (m_cursor != nullptr) {
        node = m_cursor;
        // The cursor moves on at once, so the next call, often for a child, gets the first old
        // child. Once it runs out, further nodes are created.
        m_cursor = NextInPreOrder(m_cursor);
    } else {
        auto made = std::make_unique<TStructNode>();
        made->parent = parent;
        // Taken before the move; the raw pointer stays valid because moving the unique_ptr does
        // not move the node.
        node = made.get();
        (parent != nullptr ? parent->children : m_roots).push_back(std::move(made));
    }
    m_reached.push_back(node);
    node->text = text;
    // Reset on reuse as well, so that an icon from the previous pass does not linger on a device
    // that has lost its owner.
    node->icon = FreeIcon;
    if (device.empty() || m_cpu == nullptr) {
        node->description = hint;
        node->ownerText = hint;
        return node;
    }
    std::uint16_t kind = 0;
    const TComp* owner = m_cpu->GetDeviceOwner(device, kind);
    const std::string deviceHint = m_cpu->GetDeviceHint(device);
    std::string description = deviceHint;
    if (deviceHint.empty()) {
        description = hint;
    } else if (!hint.empty()) {
        // Adds a line break between the two hints unless the first already ends with one or is
        // shorter than two characters.
        const bool joined = hint.size() < 2 || hint.ends_with("\r\n");
        description = hint + (joined ? "" : "\r\n") + deviceHint;
    }
    node->description = description;
    if (owner == nullptr) {
        node->ownerText = description;
        return node;
    }
    node->ownerText =
        dynamic_cast<const TBean*>(owner) != nullptr
            ? "Bean " + owner->GetDisplayName() + "; " + owner->GetTypeDescription()
            : "Special signal " + owner->GetTypeName() + "; " + owner->GetTypeDescription();
    // A shared device shows its usage state instead of the kind reported with its owner.
    node->icon = kind == SharedKind ? m_cpu->GetDeviceUsageState(device) : kind;
    return node;
}

TStructNode* TCpuStructurePresenter::AddNoteNode(TStructNode* parent, const std::string& hint,
                                                 const std::string& text) {
    TStructNode* node = AddNode(parent, {}, hint, text);
    // Set after AddNode, which puts the free icon on each node it returns.
    node->icon = NoteIcon;
    return node;
}

// Calls itself for members that are prescalers too, so the nesting of nodes follows the clock
// chain. It ends only if no prescaler is, directly or indirectly, its own member.
void TCpuStructurePresenter::AddPrescaler(const std::string& name, TStructNode* parent) {
    std::string text = name;
    const std::string description = ClockPathText(text, true, ReadClockFacts(*m_cpu, name));
    TStructNode* node = AddNode(parent, name, description, text);
    for (const std::string& member : ListedNames(m_cpu->GetDeviceMembers(name, {}, nullptr, {}))) {
        const TDeviceFeatureSet features = DeviceFeaturesOf(*m_cpu, member);
        const auto has = [&features](std::string_view k) { return HasFeature(features, k); };
        std::string memberText = member;
        // The order of these tests matters: a member with several of the features is shown by the
        // first branch that fits, so one with both PRESC and SERIAL becomes a nested prescaler.
        if (has("PRESC")) {
            AddPrescaler(member, node);
        } else if (has("SERIAL")) {
            std::string kind = "Serial channel, ";
            if (has("SCLK")) {
                kind += "synchronous, ";
            }
            if (has("ASYNCHRO")) {
                kind += "asynchronous, stop bits: ";
                // With STOP1, STOP2, BITS8 and BITS9 the text reads "stop bits: 1,2, word width:
                // 8bits, 9bits, ".
                kind += std::string(has("STOP1") ? "1," : "") + (has("STOP1_5") ? "1.5," : "") +
                        (has("STOP2") ? "2," : "") + " word width: ";
                for (int bits = 4; bits <= 9; ++bits) {
                    if (has("BITS" + std::to_string(bits))) {
                        kind += std::to_string(bits) + "bits, ";
                    }
                }
            }
            const std::string clock =
                ClockPathText(memberText, false, ReadClockFacts(*m_cpu, member));
            TStructNode* serial = AddNode(node, member, kind + "\r\n" + clock, memberText);
            AddSerialStructure(*m_cpu, member, 0, LineSink(serial));
        } else if (has("WATCHDOG")) {
            const std::string clock =
                ClockPathText(memberText, false, ReadClockFacts(*m_cpu, member));
            (void)AddNode(node, member, "watchdog \"" + member + "\", " + clock, memberText);
        } else if (has("TCOUNTER")) {
            const std::string clock =
                ClockPathText(memberText, false, ReadClockFacts(*m_cpu, member));
            TStructNode* timer =
                AddNode(node, member, RegisterWidthPrefix(features) + "Timer counter. " + clock,
                        memberText);
            AddTimerStructure(*m_cpu, member, true, LineSink(timer), 0);
        } else if (has("ADCPRESC")) {
            const std::string clock =
                ClockPathText(memberText, true, ReadClockFacts(*m_cpu, member));
            TStructNode* ad =
                AddNode(node, member, "A/D prescaler, " + clock, "A/D prescaler " + memberText);
            std::string converter;
            m_cpu->GetDeviceFather(member, FeatureSetOf({"ADC_C"}), converter);
            // If the lookup yields no converter name, the prescaler node stays without converter
            // lines.
            if (!converter.empty()) {
                AddADStructure(*m_cpu, converter, 0, LineSink(ad));
            }
        } else {
            (void)AddNode(node, member, {}, member);
        }
    }
}

TStructureLineSink TCpuStructurePresenter::LineSink(TStructNode* under) {
    // Handle 0 is the node the lines go under; each line's handle is its index + 1.
    auto handles = std::make_shared<std::vector<TStructNode*>>();
    // The handle list is shared by all copies of the returned function, so numbering continues if
    // the callee copies it. The presenter and the node are held as plain pointers and have to
    // outlive the sink.
    return [this, under, handles](int parent, const std::string& device,
                                  const std::string& description, const std::string& display) {
        // The first line gets handle 1, and a later line passing 1 as parent goes below it. Zero,
        // negative or unknown handles fall back to the starting node.
        TStructNode* at = parent > 0 && static_cast<std::size_t>(parent) <= handles->size()
                              ? (*handles)[static_cast<std::size_t>(parent - 1)]
                              : under;
        handles->push_back(AddNode(at, device, description, display));
        return static_cast<int>(handles->size());
    };
}

// Two fixed names select special groups; other names are taken as a port of the CPU. The node is
// added before its pins so that they can go below it.
void TCpuStructurePresenter::AddPort(const std::string& name, TStructNode* parent) {
    std::vector<std::string> members;
    TStructNode* node = nullptr;
    if (name == "External interrupts") {
        members =
            ListedNames(m_cpu->FindDevices(FeatureSetOf({"INTERRUPT", "ISPIN"}), {}, nullptr));
        if (members.empty()) {
            (void)AddNoteNode(parent, "there are no pins with external interrupt on this CPU",
                              "no External interrupts");
            return;
        }
        node = AddNode(parent, name, "pins with external interrupt", name);
    } else if (name == "Other I/O pins") {
        node = AddNode(parent, {}, "I/O pins not assigned to any I/O port", name);
        // The group's own name serves as its single member, which makes the final check call
        // AddPortStructure for it.
        members.push_back(name);
    } else {
        members = ListedNames(
            m_cpu->GetDeviceMembers(name, FeatureSetOf({"PORT", "ISPIN"}), nullptr, {}));
        const TPinTexts texts = PinCharacterTexts(DeviceFeaturesOf(*m_cpu, name));
        node = AddNode(parent, name,
                       texts.width + " " + texts.direction + " port \"" + name + "\" with " +
                           texts.pull,
                       name);
        const std::vector<std::string> ports = ListedNames(m_cpu->GetDeviceMembers(
            name, FeatureSetOf({"PORT"}), nullptr, FeatureSetOf({"ISPIN"})));
        if (!ports.empty()) {
            // A port made of smaller ports shows its pins under those, so its own list is emptied
            // to keep them from appearing twice.
            members.clear();
            for (const std::string& port : ports) {
                AddPort(port, node);
            }
        }
    }
    if (!members.empty()) {
        AddPortStructure(*m_cpu, name, 0, LineSink(node));
    }
}

void TCpuStructurePresenter::Fill(TCpu* cpu) {
    // A plain fill starts from nothing, and the cursor is cleared with the tree because it could
    // point to a deleted node. A refresh keeps both for AddNode to reuse.
    if (!m_refreshing) {
        m_roots.clear();
        m_cursor = nullptr;
    }
    m_reached.clear();
    std::string reason;
    // A CPU whose model cannot be initialized is treated like no CPU at all.
    if (cpu != nullptr && !cpu->InitModel(reason)) {
        cpu = nullptr;
    }
    // Has to be set before the first node is added, since AddNode and the helpers look devices up
    // through it.
    m_cpu = cpu;
    if (cpu == nullptr) {
        m_caption = "Cpu Structure";
        // No node has been reached here, so this also empties a tree kept for a refresh.
        DropUnreached();
        return;
    }
    m_caption = "Cpu Structure [" + cpu->GetDisplayName() + "]";
    const std::string variant = cpu->GetVariantName();
    std::string variants;
    for (const std::string& name : cpu->GetVariantList()) {
        variants += (variants.empty() ? "" : ", ") + name;
    }
    TStructNode* root = AddNode(
        nullptr, {},
        "CPU " + variant + " from family " + cpu->GetFamily() + ", produced by " + cpu->Producer() +
            ", clock=" + FloatToText3(cpu->GetClock()) + "MHz, possible CPU variants: " + variants,
        "CPU=" + variant);
    // Replaces the free icon that AddNode gave the root.
    root->icon = cpu->GetIconIndex();
    for (const std::string& prescaler :
         ListedNames(cpu->FindDevices(FeatureSetOf({"SYSPRESC"}), {}, nullptr))) {
        AddPrescaler(prescaler, root);
    }
    TStructNode* ports = AddNode(
        root, {}, "list of I/O ports and I/O pins on the CPU chip and structure", "I/O ports");
    for (const std::string& port :
         ListedNames(cpu->FindDevices(FeatureSetOf({"PORT"}), FeatureSetOf({"ISPIN"}), nullptr))) {
        AddPort(port, ports);
    }
    AddPort("Other I/O pins", ports);
    AddPort("External interrupts", root);
    const std::vector<std::string> dma =
        ListedNames(cpu->FindDevices(FeatureSetOf({"DMA"}), {}, nullptr));
    if (dma.empty()) {
        (void)AddNoteNode(root, "there are no DMA channels on this CPU", "no DMA channels");
    } else {
        TStructNode* channels =
            AddNode(root, {}, "list of DMA channels on the CPU chip", "DMA channels");
        for (const std::string& name : dma) {
            (void)AddNode(channels, name, "DMA channel \"" + name + "\"", name);
        }
    }
    for (const std::string& name :
         ListedNames(cpu->FindDevices(FeatureSetOf({"ACOMP"}), {}, nullptr))) {
        (void)AddNode(root, name, "Analog compare: \"" + name + "\"", name);
    }
    // The root is opened on each fill, even if it was collapsed before a refresh.
    root->expanded = true;
    DropUnreached();
}

void TCpuStructurePresenter::DropUnreached() {
    // A rebuild with fewer nodes (another variant or CPU) leaves no node of the old tree.
    const auto drop = [this](auto& self, std::vector<std::unique_ptr<TStructNode>>& nodes) -> void {
        // Erasing a node frees its whole subtree. No node in use is lost that way: reused nodes
        // are a pre-order prefix of the old tree, and new ones are attached to parents reached in
        // the same pass.
        std::erase_if(nodes, [this](const std::unique_ptr<TStructNode>& node) {
            return std::find(m_reached.begin(), m_reached.end(), node.get()) == m_reached.end();
        });
        for (auto& node : nodes) {
            self(self, node->children);
        }
    };
    drop(drop, m_roots);
    // After a shorter rebuild the cursor still points to an old node that has just been deleted.
    m_cursor = nullptr;
    m_refreshing = false;
    m_reached.clear();
}

void TCpuStructurePresenter::Refresh() {
    if (m_cpu == nullptr || m_roots.empty()) {
        return;
    }
    // The flag and cursor have to be set before Fill, which would otherwise clear the tree. Fill
    // resets both through DropUnreached.
    m_refreshing = true;
    m_cursor = m_roots.front().get();
    Fill(m_cpu);
}

// Clears the tree only for the CPU being shown, compared by address. The pointer is dropped first,
// and Fill with nullptr does not touch the CPU.
void TCpuStructurePresenter::CpuDestroyed(const TCpu& cpu) {
    if (m_cpu == &cpu) {
        m_cpu = nullptr;
        Fill(nullptr);
    }
}

} // namespace ds
