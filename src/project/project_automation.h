#pragma once
// The project's automation object and the node objects it hands out. Both hold the project
// through a link the project cuts when it ends, and carry every call to the main thread, so a
// client on another thread never reaches a project or node while the main thread changes or
// frees it.

#include "project/i_ks_project.h"

#include <memory>

namespace ds {

class TProject;

// What automation objects share with their project; project is cleared by the project's end and
// read on the main thread only.
struct TProjectLink {
    TProject* project = nullptr;
};

class TProjectAutomation final : public IKSProject {
public:
    explicit TProjectAutomation(std::shared_ptr<TProjectLink> link);

    THResult close(std::int32_t saveProject) override;
    THResult save() override;
    THResult setEventHandler(std::shared_ptr<IKSProjectEvents> handler) override;
    THResult ID(std::string& out) override;
    THResult generate(std::int32_t forceGen) override;
    THResult content(std::uint32_t objectType, std::string& out) override;
    THResult activate() override;
    THResult getProjectObject(std::uint32_t objectType, std::string_view id,
                              std::shared_ptr<IKSProjectObject>& out) override;

private:
    std::shared_ptr<TProjectLink> m_link;
};

// The XML texts, for the main thread.
[[nodiscard]] std::string ProjectIdXml(const TProject& project);
[[nodiscard]] std::string ProjectContentXml(const TProject& project, std::uint32_t objectType);

} // namespace ds
