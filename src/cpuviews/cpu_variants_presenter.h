#pragma once
// The CPU Types Overview: the built-in CPU models' variants grouped by producer and family. A
// focused variant is previewed as the project's displayed CPU while the window is open; a
// command adds it to the project, ending the preview first.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ds {

class TCpu;

// The project's CPU preview as the overview drives it.
class ICpuPreview {
public:
    virtual ~ICpuPreview();
    // Shows the CPU bean (nullptr: no CPU) in place of the project's own while browsing.
    virtual void PreviewCpu(TCpu* cpu) = 0;
    // The project's own CPU is shown again; nothing when no preview runs.
    virtual void EndCpuPreview() = 0;
};

struct TVariantNode {
    std::string text;
    // 0 producer, 1 family, 2 variant.
    int level = 0;
    // The variant's browsing bean; nullptr above the variants.
    TCpu* cpu = nullptr;
    bool expanded = false;
    std::vector<std::unique_ptr<TVariantNode>> children;
};

class TCpuVariantsPresenter final {
public:
    static constexpr std::string_view Caption = "CPU Types Overview";

    TCpuVariantsPresenter(
        ICpuPreview& preview,
        std::function<void(const std::string& type, const std::string& variant)> addCpu);
    // Fills the tree from the browsing beans, one per model; a single producer is expanded.
    void Build(const std::vector<TCpu*>& cpus);
    // The focused item: a variant is previewed (a model that cannot load shows no CPU), any
    // other item shows no CPU.
    void Focus(TVariantNode* node);
    // Ends the preview and adds a CPU bean of the focused variant to the project.
    void AddFocused();
    // The window closes or goes: the project's own CPU is shown again.
    void Close();

    [[nodiscard]] const std::vector<std::unique_ptr<TVariantNode>>& Roots() const {
        return m_roots;
    }
    [[nodiscard]] const std::string& CaptionText() const { return m_caption; }
    [[nodiscard]] TVariantNode* Focused() const { return m_focused; }

private:
    ICpuPreview& m_preview;
    std::function<void(const std::string&, const std::string&)> m_addCpu;
    std::vector<std::unique_ptr<TVariantNode>> m_roots;
    TVariantNode* m_focused = nullptr;
    std::string m_caption{Caption};
};

} // namespace ds
