#pragma once
// The program's automation interfaces as plug-ins and automation clients see them: the
// application object, its project list and the event sink a client registers. Plug-in libraries
// are built against this header alone (with the project's automation interfaces), so these
// classes define their destructors here and need nothing of the program at link time.

#include "project/i_ks_project.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ds {

// The version of these interfaces; a plug-in asking for a higher one is refused.
inline constexpr std::string_view KSApiVersion = "1.00";

// Implemented by clients; called on the program's main thread.
class IKSApplicationEvents {
public:
    virtual ~IKSApplicationEvents() = default;
    virtual void projectOpened(IKSProject& project) = 0;
    virtual void closing() = 0;
    // canClose with the high bit set after the call keeps the program open.
    virtual void queryClosing(THResult& canClose) = 0;
};

class IKSProjectList {
public:
    virtual ~IKSProjectList() = default;
    // E_FAIL, project empty, for an index outside the list.
    virtual THResult item(std::int32_t index, std::shared_ptr<IKSProject>& project) = 0;
    virtual THResult count(std::int32_t& value) = 0;
};

// Every method may be called from any thread; the work runs on the program's main thread and a
// call waits for it. E_FAIL when the program refuses calls (it is ending).
class IKSApplication {
public:
    virtual ~IKSApplication() = default;
    // Asks the main window to close (the close question may refuse).
    virtual THResult close() = 0;
    // Opens the project file; project stays empty (clients hear of it through projectOpened or
    // the project list). E_FAIL when it could not be opened.
    virtual THResult openProject(std::string_view filePath,
                                 std::shared_ptr<IKSProject>& project) = 0;
    virtual THResult ID(std::string& value) = 0;
    // Empty until the first project was announced.
    virtual THResult projects(std::shared_ptr<IKSProjectList>& projects) = 0;
    // Sinks stay registered until the program closes; one registered twice is called twice.
    virtual THResult setEventHandler(std::shared_ptr<IKSApplicationEvents> handler) = 0;
};

} // namespace ds
