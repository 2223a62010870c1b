#include "project/project_clients.h"

#include "project/project.h"
#include "project/project_automation.h"

#include "items/i_shell.h"

#include <exception>

namespace ds {

TProjectClients::TProjectClients(TProject& project) : m_project(project) {}

TProjectClients::~TProjectClients() = default;

void TProjectClients::NotifySinks(void (IKSProjectEvents::*event)(IKSProject&)) {
    // A copy: a sink may register another while it is told.
    const auto sinks = m_eventSinks;
    const std::shared_ptr<IKSProject> automation = Automation();
    for (const auto& sink : sinks) {
        try {
            ((*sink).*event)(*automation);
        } catch (const std::exception&) {
            // A failing client must not stop the project or the other clients.
        }
    }
}

THResult TProjectClients::SetEventHandler(std::shared_ptr<IKSProjectEvents> sink) {
    if (sink != nullptr) {
        m_eventSinks.push_back(std::move(sink));
    }
    return S_OK;
}

bool TProjectClients::QueryClosing() {
    std::uint32_t canClose = 0;
    const auto sinks = m_eventSinks;
    const std::shared_ptr<IKSProject> automation = Automation();
    // Every sink is told that closing was asked, also after another one refused.
    bool vetoed = false;
    for (const auto& sink : sinks) {
        try {
            sink->queryClosing(*automation, canClose);
            vetoed = vetoed || (canClose & 0x80000000U) != 0;
        } catch (const std::exception&) {
            // A sink that fails does not veto.
        }
    }
    return !vetoed;
}

void TProjectClients::NotifyGenerated(THResult success) {
    const auto sinks = m_eventSinks;
    const std::shared_ptr<IKSProject> automation = Automation();
    for (const auto& sink : sinks) {
        try {
            sink->generated(*automation, success);
        } catch (const std::exception&) {
            // As in NotifySinks.
        }
    }
}

void TProjectClients::NotifyClosing() {
    auto sinks = std::move(m_eventSinks);
    m_eventSinks.clear();
    const std::shared_ptr<IKSProject> automation = Automation();
    for (auto& sink : sinks) {
        try {
            sink->closing(*automation);
        } catch (const std::exception&) {
            // The sink is let go all the same.
        }
        sink.reset();
    }
    // A closed project is no longer the application's; a later load lists it again.
    if (m_automation != nullptr) {
        Shell().RemoveProject(&m_project);
    }
}

std::shared_ptr<IKSProject> TProjectClients::Automation() {
    if (m_automation == nullptr) {
        m_automationLink = std::make_shared<TProjectLink>();
        m_automationLink->project = &m_project;
        m_automation = std::make_shared<TProjectAutomation>(m_automationLink);
    }
    return m_automation;
}

void TProjectClients::Detach() {
    // Automation clients may still hold the project's object: the application's project list
    // lets it go before the link is cut.
    if (m_automation != nullptr) {
        Shell().RemoveProject(&m_project);
    }
    if (m_automationLink != nullptr) {
        m_automationLink->project = nullptr;
    }
    m_eventSinks.clear();
}

} // namespace ds
