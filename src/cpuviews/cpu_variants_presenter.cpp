/*
 * Groups CPU beans into a three-level tree of producer, family and variant, and drives the preview
 * from whichever node is focused. Build makes the tree and drops the focus, Focus switches the
 * node's bean to the chosen variant and hands it to the preview, and AddFocused ends that preview
 * before asking for the variant to be added. The nodes hold plain pointers to the beans, so the
 * beans must outlive the tree.
 */
#include "cpuviews/cpu_variants_presenter.h"

#include "cpu/cpu_bean.h"

#include <algorithm>

namespace ds {

namespace {

// The child of the text, appended when there is none.
TVariantNode& Child(std::vector<std::unique_ptr<TVariantNode>>& nodes, const std::string& text,
                    int level) {
    const auto it = std::find_if(nodes.begin(), nodes.end(),
                                 [&text](const auto& node) { return node->text == text; });
    if (it != nodes.end()) {
        return **it;
    }
    auto node = std::make_unique<TVariantNode>();
    node->text = text;
    node->level = level;
    nodes.push_back(std::move(node));
    return *nodes.back();
}

void ExpandAll(std::vector<std::unique_ptr<TVariantNode>>& nodes) {
    for (auto& node : nodes) {
        node->expanded = true;
        ExpandAll(node->children);
    }
}

} // namespace

ICpuPreview::~ICpuPreview() = default;

TCpuVariantsPresenter::TCpuVariantsPresenter(
    ICpuPreview& preview,
    std::function<void(const std::string& type, const std::string& variant)> addCpu)
    : m_preview(preview), m_addCpu(std::move(addCpu)) {}

void TCpuVariantsPresenter::Build(const std::vector<TCpu*>& cpus) {
    m_roots.clear();
    m_focused = nullptr;
    for (TCpu* cpu : cpus) {
        if (cpu == nullptr) {
            continue;
        }
        for (const std::string& variant : cpu->GetVariantList()) {
            TVariantNode& producer = Child(m_roots, cpu->Producer(), 0);
            TVariantNode& family = Child(producer.children, cpu->GetFamily(), 1);
            TVariantNode& leaf = Child(family.children, variant, 2);
            // A variant met twice under the same producer and family keeps one leaf, which points
            // at the last bean that listed it.
            leaf.cpu = cpu;
        }
    }
    if (m_roots.size() == 1) {
        ExpandAll(m_roots);
    }
}

void TCpuVariantsPresenter::Focus(TVariantNode* node) {
    m_focused = node;
    if (node == nullptr || node->level != 2 || node->cpu == nullptr) {
        m_preview.PreviewCpu(nullptr);
        m_caption = std::string(Caption);
        return;
    }
    m_caption = std::string(Caption) + " [" + node->text + "]";
    TCpu& cpu = *node->cpu;
    std::string reason;
    // Leaves of one bean share it, so the variant is selected in that bean before its model is
    // loaded; a failed selection skips the load.
    if (!cpu.SelectVariant(node->text) || !cpu.InitModel(reason)) {
        m_preview.PreviewCpu(nullptr);
        return;
    }
    m_preview.PreviewCpu(&cpu);
}

void TCpuVariantsPresenter::AddFocused() {
    if (m_focused == nullptr || m_focused->level != 2 || m_focused->cpu == nullptr) {
        return;
    }
    m_preview.EndCpuPreview();
    if (m_addCpu) {
        m_addCpu(m_focused->cpu->GetTypeName(), m_focused->text);
    }
}

void TCpuVariantsPresenter::Close() {
    m_preview.EndCpuPreview();
}

} // namespace ds
