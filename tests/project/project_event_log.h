#pragma once
// A recording event sink of a project's automation clients, for the project tests.

#include "project/i_ks_project.h"
#include "project/i_ks_project_events.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ds {

// Records the events in order; answers queryClosing with what the test sets.
class TEventLog final : public IKSProjectEvents {
public:
    void activated(IKSProject&) override { events.emplace_back("activated"); }
    void saved(IKSProject&) override { events.emplace_back("saved"); }
    void queryClosing(IKSProject&, std::uint32_t& canClose) override {
        events.emplace_back("queryClosing " + std::to_string(canClose));
        canClose = closeAnswer;
    }
    void closing(IKSProject& project) override {
        std::string id;
        closingIdResult = project.ID(id);
        events.emplace_back("closing");
    }
    void generated(IKSProject&, THResult success) override {
        events.push_back("generated " + std::to_string(success));
    }
    void objectAdded(IKSProject&) override { events.emplace_back("objectAdded"); }
    void objectDeleted(IKSProject&) override { events.emplace_back("objectDeleted"); }
    void changed(IKSProject&) override { events.emplace_back("changed"); }
    void queryGenerate(IKSProject&, std::uint32_t&) override {}

    std::vector<std::string> events;
    std::uint32_t closeAnswer = 0;
    THResult closingIdResult = S_OK;
};

} // namespace ds
