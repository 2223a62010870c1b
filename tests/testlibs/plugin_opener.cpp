// A plug-in that, from its own thread, registers an event sink and opens the project the test
// named (setProjectPath) through the application object; the tests read what it heard.

#include "shell/i_ks_application.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Guards the variables below, shared between the plug-in's thread and the functions the tests
// call.
std::mutex mutex;
std::string projectPath;
std::string heardId;
int opened = 0;
// Stays 1 until openProject has returned and its result is stored.
ds::THResult openResult = 1;

class TSink final : public ds::IKSApplicationEvents {
public:
    void projectOpened(ds::IKSProject& project) override {
        // The ID is fetched before locking, so the call into the host runs without the mutex held.
        std::string id;
        (void)project.ID(id);
        const std::lock_guard lock(mutex);
        heardId = id;
        ++opened;
    }
    void closing() override {}
    void queryClosing(ds::THResult& canClose) override { canClose = 0; }
};

} // namespace

extern "C" {
const char* initPlugin() {
    return "<KS_Plugin><Plugin name=\"Opener\"/><KS_API version=\"1.00\"/></KS_Plugin>";
}
void runPlugin(ds::IKSApplication* application, std::uintptr_t) {
    std::string path;
    {
        // The path is copied and the lock dropped before openProject: a projectOpened event raised
        // on this thread during that call locks the same non-recursive mutex and would deadlock.
        const std::lock_guard lock(mutex);
        path = projectPath;
    }
    (void)application->setEventHandler(std::make_shared<TSink>());
    std::shared_ptr<ds::IKSProject> project;
    const ds::THResult result = application->openProject(path, project);
    const std::lock_guard lock(mutex);
    openResult = result;
}
std::uint32_t dllCanUnload() {
    return 0;
}
void setProjectPath(const char* path) {
    const std::lock_guard lock(mutex);
    projectPath = path;
}
int pluginOpened(char* id, int size) {
    const std::lock_guard lock(mutex);
    if (id != nullptr && size > 0) {
        // One byte is kept for the terminator: with size 4, "abcdef" is cut to "abc".
        const std::string text = heardId.substr(0, static_cast<std::size_t>(size - 1));
        text.copy(id, text.size());
        id[text.size()] = '\0';
    }
    return opened;
}
ds::THResult pluginOpenResult() {
    const std::lock_guard lock(mutex);
    return openResult;
}
}
