#pragma once
// The automation interface of an open project: what plug-ins and other programs may ask of it.
// Texts are 8-bit strings; results keep the codes automation clients know. Every call may come
// from any thread; the project does the work on the main thread.

#include "project/i_ks_project_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ds {

class IKSProjectEvents;

// Bit flags selecting node lists; otANY selects every list.
enum TProjectObjectType : std::uint32_t {
    otANY = 0,
    otFOLDER = 1,
    otCONFIG = 2,
    otCPU = 4,
    otBEAN = 8,
    otUSR_PROG = 16,
    otGEN_PROG = 32,
    otDOC = 64,
    otKSSL_MODULE = 128,
};

// The node-list mask (bit n = list n) an object type selects.
[[nodiscard]] std::uint32_t ProjectObjectListMask(std::uint32_t objectType);

class IKSProject {
public:
    virtual ~IKSProject();
    // Saves first when saveProject is non-zero, then closes; both run later on the main
    // thread. E_FAIL, with nothing done, when the project is not the current one.
    virtual THResult close(std::int32_t saveProject) = 0;
    virtual THResult save() = 0;
    virtual THResult setEventHandler(std::shared_ptr<IKSProjectEvents> handler) = 0;
    // "<KSproject>" with the project's name and folder.
    virtual THResult ID(std::string& out) = 0;
    // Asks for a generation in the next idle step; E_FAIL when one is pending already or the
    // project is not the current one or is frozen.
    virtual THResult generate(std::int32_t forceGen) = 0;
    // The nodes of the selected types as XML.
    virtual THResult content(std::uint32_t objectType, std::string& out) = 0;
    virtual THResult activate() = 0;
    // The node with that decimal id in the selected lists; out stays empty when there is none.
    // The object finds its node again at every call and answers E_FAIL once it is gone.
    virtual THResult getProjectObject(std::uint32_t objectType, std::string_view id,
                                      std::shared_ptr<IKSProjectObject>& out) = 0;
};

} // namespace ds
