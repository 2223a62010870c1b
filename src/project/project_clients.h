#pragma once
// TProjectClients: what links a project to its automation clients: the project's automation
// object, handed out on first request, and the event sinks the clients registered, told of the
// project's events. The project owns it; the clients share the automation object and the sinks.

#include "project/i_ks_project_events.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ds {

class TProject;
struct TProjectLink;

class TProjectClients final {
public:
    // project outlives its clients' link.
    explicit TProjectClients(TProject& project);
    ~TProjectClients();
    TProjectClients(const TProjectClients&) = delete;
    TProjectClients& operator=(const TProjectClients&) = delete;

    // The sink stays until NotifyClosing or Detach.
    THResult SetEventHandler(std::shared_ptr<IKSProjectEvents> sink);
    [[nodiscard]] std::size_t EventSinkCount() const { return m_eventSinks.size(); }
    // Tells every sink; a sink that throws neither stops the project nor the other sinks.
    void NotifySinks(void (IKSProjectEvents::*event)(IKSProject&));
    // False when a sink vetoes.
    [[nodiscard]] bool QueryClosing();
    void NotifyGenerated(THResult success);
    // Tells every sink that the project closes and lets it go; the application's project list
    // lets the project go too when it was handed out.
    void NotifyClosing();
    // The project's automation object; it answers E_FAIL once the project has ended.
    [[nodiscard]] std::shared_ptr<IKSProject> Automation();
    // The project ends: the application's project list lets it go, the automation objects lose
    // it, and the sinks are let go.
    void Detach();

private:
    TProject& m_project;
    // Shared with the automation clients that registered them.
    std::vector<std::shared_ptr<IKSProjectEvents>> m_eventSinks;
    // Shared with the automation objects handed out; cut when the project ends.
    std::shared_ptr<TProjectLink> m_automationLink;
    std::shared_ptr<IKSProject> m_automation;
};

} // namespace ds
