#pragma once
// The program's application object for plug-ins and automation clients, and its list of
// announced projects. The main window makes one at start-up and keeps it until it is destroyed;
// the project model announces opened and released projects to it through the shell.

#include "shell/i_ks_application.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IMainThreadCalls;

// The identification texts of the program.
struct TKSApplicationIdInfo {
    std::string productVersion = "?.??";
    std::string productInfo;
    std::string versionInfo;
    std::string ideVersion; // "03.57"
};

// "<KS>" with the product, the IDE and the interface version; the configuration's values are
// escaped so that none can end its attribute (ordinary texts stay as they are).
[[nodiscard]] std::string KSApplicationId(const TKSApplicationIdInfo& info);

// What the application object does in the program.
class IKSApplicationHost {
public:
    virtual ~IKSApplicationHost();
    // Posts the close of the main window.
    virtual void PostClose() = 0;
    // Opens the file as the shell's Open does; false when it failed.
    virtual bool OpenProjectFile(const std::string& file) = 0;
    [[nodiscard]] virtual TKSApplicationIdInfo IdInfo() const = 0;
};

class TKSProjectList final : public IKSProjectList {
public:
    THResult item(std::int32_t index, std::shared_ptr<IKSProject>& project) override;
    THResult count(std::int32_t& value) override;

    // Main thread only.
    void Add(std::shared_ptr<IKSProject> project);
    void Remove(const IKSProject* project);

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<IKSProject>> m_projects;
};

class TKSApplication final : public IKSApplication {
public:
    TKSApplication(IKSApplicationHost& host, IMainThreadCalls& calls);
    ~TKSApplication() override;
    TKSApplication(const TKSApplication&) = delete;
    TKSApplication& operator=(const TKSApplication&) = delete;

    THResult close() override;
    THResult openProject(std::string_view filePath, std::shared_ptr<IKSProject>& project) override;
    THResult ID(std::string& value) override;
    THResult projects(std::shared_ptr<IKSProjectList>& projects) override;
    THResult setEventHandler(std::shared_ptr<IKSApplicationEvents> handler) override;

    // On the main thread: a project finished loading; the sinks hear of it in registration
    // order (a sink that throws is passed over).
    void NotifyProjectOpened(const std::shared_ptr<IKSProject>& project);
    // A project goes away.
    void NotifyProjectClosed(const IKSProject* project);
    // True when no sink refuses; every sink is asked.
    [[nodiscard]] bool QueryClosing();
    // The program closes: every sink hears it and is released, the lists go.
    void NotifyClosing();

    // Events to other programs (the session bus), after the sinks.
    std::function<void(IKSProject& project)> onProjectOpened;
    std::function<void(const IKSProject* project)> onProjectClosed;

private:
    // Runs work on the main thread; E_FAIL when refused or when it threw.
    THResult OnMainThread(const std::function<THResult()>& work);

    IKSApplicationHost& m_host;
    IMainThreadCalls& m_calls;
    std::vector<std::shared_ptr<IKSApplicationEvents>> m_sinks;
    std::shared_ptr<TKSProjectList> m_projects;
};

} // namespace ds
