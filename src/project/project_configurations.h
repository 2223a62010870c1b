#pragma once
// TProjectConfigurations: a project's active configuration and what is done with the
// configurations: making one from the current state, storing the current state into the active
// one and switching to another. The configurations are nodes of the project's list 1; the
// work a switch brings (enabling beans, the target CPU, the re-check) it asks of the project
// through the project's public calls. The project owns it and outlives it.

namespace ds {

class TConfiguration;
class TProject;

class TProjectConfigurations final {
public:
    explicit TProjectConfigurations(TProject& project);
    TProjectConfigurations(const TProjectConfigurations&) = delete;
    TProjectConfigurations& operator=(const TProjectConfigurations&) = delete;

    // nullptr when none is active.
    [[nodiscard]] TConfiguration* Active() const { return m_active; }
    // Makes the configuration the active one and nothing more: a read that adds it, or the
    // project when the active one leaves.
    void SetActive(TConfiguration* configuration) noexcept { m_active = configuration; }

    // The project's CreateConfiguration.
    TConfiguration* Create();
    // The project's SelectActiveConfiguration.
    void Select(TConfiguration* configuration);
    // The project's UpdateConfigurationTargetCpu.
    void StoreState();
    // The project's RecordConfigurationTargetCpu.
    void RecordTargetCpu() const;

private:
    void Apply(TConfiguration* configuration);

    TProject& m_project;
    TConfiguration* m_active = nullptr;
};

} // namespace ds
