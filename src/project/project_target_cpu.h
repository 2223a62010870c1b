#pragma once
// TProjectTargetCpu: a project's target CPU bean and the states in which another CPU bean stands
// in for it: a temporary CPU with the CPU that becomes the target when it goes, and a preview of
// a CPU the user browses while the project's own is remembered. It chooses, previews and
// replaces the target; the work a new target brings (resources, symbols, the re-check) it asks of
// the project through the project's public calls. The project owns it and outlives it.

namespace ds {

class ICpuBean;
class TComp;
class TProject;

class TProjectTargetCpu final {
public:
    explicit TProjectTargetCpu(TProject& project);
    TProjectTargetCpu(const TProjectTargetCpu&) = delete;
    TProjectTargetCpu& operator=(const TProjectTargetCpu&) = delete;

    // The target CPU bean; nullptr without one.
    [[nodiscard]] TComp* Bean() const { return m_cpu; }
    // The CPU model of the target, kept: it is asked on every check of a bean.
    [[nodiscard]] ICpuBean* Model() const;
    [[nodiscard]] bool IsPreview() const { return m_preview; }
    [[nodiscard]] TComp* Temporary() const { return m_temporary; }
    [[nodiscard]] TComp* Pending() const { return m_pending; }

    // The project's SetTargetCpu: while a temporary CPU or a preview stands in, the beans keep
    // their resources and nothing is re-checked.
    void Set(TComp* cpu);
    // The project's SelectTargetCpu.
    void Select(TComp* cpu);
    void SelectTemporary(TComp* cpu);
    void ApplyPending();
    void Preview(TComp* cpu);
    void EndPreview();

    // An enabled CPU bean joins the project: true when it may become the target. While a
    // temporary CPU stands in it becomes the pending one; during a preview the first one is the
    // own CPU; a CPU bean that cannot be the target is disabled.
    [[nodiscard]] bool Admit(TComp& cpu);
    // A CPU bean leaves the project: it is no longer pending, temporary or the own CPU of a
    // preview. True when it is the target, which the project then sets to none.
    [[nodiscard]] bool Forget(const TComp& cpu);
    // The CPU beans go: neither a pending nor a temporary CPU may outlive them, and a preview
    // ends without releasing anything (the previewed bean is not the project's).
    void DropStandIns();
    // The project ends: the target is forgotten without any call to it.
    void Drop() noexcept;

    // The target CPU is taken from the project for a scope and comes back whatever happens,
    // also when a step throws: a project left without its target CPU would check every bean
    // against nothing.
    class TDetachedCpu {
    public:
        explicit TDetachedCpu(TProjectTargetCpu& target) : m_target(target), m_cpu(target.m_cpu) {
            m_target.Detach();
        }
        ~TDetachedCpu() { m_target.Reattach(m_cpu); }
        TDetachedCpu(const TDetachedCpu&) = delete;
        TDetachedCpu& operator=(const TDetachedCpu&) = delete;

    private:
        TProjectTargetCpu& m_target;
        TComp* m_cpu;
    };

private:
    void Detach();
    void Reattach(TComp* cpu) noexcept;
    void ForgetModel() const noexcept { m_modelOf = nullptr; }

    TProject& m_project;
    TComp* m_cpu = nullptr;
    // The model of m_modelOf, kept for Model.
    mutable TComp* m_modelOf = nullptr;
    mutable ICpuBean* m_model = nullptr;
    bool m_preview = false;
    // The project's own target CPU while a preview shows another.
    TComp* m_previewOwn = nullptr;
    TComp* m_temporary = nullptr;
    TComp* m_pending = nullptr;
};

} // namespace ds
