#pragma once
// The event sink an automation client registers on a project: what the project tells it about
// saving, closing, generating and changes. A plain abstract class; a sink is shared between the
// client that made it and the project that calls it.

#include "project/i_ks_project.h"

#include <cstdint>

namespace ds {

class IKSProjectEvents {
public:
    virtual ~IKSProjectEvents();
    virtual void activated(IKSProject& project) = 0;
    // After a successful write of the project file or its recovery copy.
    virtual void saved(IKSProject& project) = 0;
    // canClose starts at 0 for the first sink and is passed on; a value with the high bit set
    // after the call keeps the project open.
    virtual void queryClosing(IKSProject& project, std::uint32_t& canClose) = 0;
    // The project is being closed; the project lets the sink go right after this call.
    virtual void closing(IKSProject& project) = 0;
    virtual void generated(IKSProject& project, THResult success) = 0;
    virtual void objectAdded(IKSProject& project) = 0;
    virtual void objectDeleted(IKSProject& project) = 0;
    virtual void changed(IKSProject& project) = 0;
    // Part of the interface; the project never calls it.
    virtual void queryGenerate(IKSProject& project, std::uint32_t& canGenerate) = 0;
};

} // namespace ds
