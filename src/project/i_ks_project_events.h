#pragma once
// The event sink an automation client registers on a project: what the project tells it about
// saving, closing, generating and changes. A plain abstract class; a sink is shared between the
// client that made it and the project that calls it.

#include "project/i_ks_project_object.h"

#include <cstdint>

namespace ds {

class TProject;

constexpr THResult E_FAIL = 0x80004005U;

class IKSProjectEvents {
public:
    virtual ~IKSProjectEvents();
    virtual void activated(TProject& project) = 0;
    // After a successful write of the project file or its recovery copy.
    virtual void saved(TProject& project) = 0;
    // canClose starts at 0 for the first sink and is passed on; a value with the high bit set
    // after the call keeps the project open.
    virtual void queryClosing(TProject& project, std::uint32_t& canClose) = 0;
    // The project is being closed; the project lets the sink go right after this call.
    virtual void closing(TProject& project) = 0;
    virtual void generated(TProject& project, THResult success) = 0;
    virtual void objectAdded(TProject& project) = 0;
    virtual void objectDeleted(TProject& project) = 0;
    virtual void changed(TProject& project) = 0;
    // Part of the interface; the project never calls it.
    virtual void queryGenerate(TProject& project, std::uint32_t& canGenerate) = 0;
};

} // namespace ds
