#pragma once
// The automation interface of a project node and the event sink an automation client registers
// on it. Plain abstract classes: results keep the codes automation clients know, and a sink is
// shared between the client that made it and every node it is registered on.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ds {

using THResult = std::uint32_t;
constexpr THResult S_OK = 0;
constexpr THResult E_NOTIMPL = 0x80004001U;
constexpr THResult E_FAIL = 0x80004005U;

class IKSProjectObject;

class IKSProjectObjectEvents {
public:
    virtual ~IKSProjectObjectEvents();
    virtual void changed(IKSProjectObject& projectObject) = 0;
};

class IKSProjectObject {
public:
    virtual ~IKSProjectObject();

    // Not implemented: clears out and answers E_NOTIMPL.
    virtual THResult info(std::string_view filter, std::string& out) = 0;
    // Registers a sink (the same one twice counts twice); it stays for the node's life.
    virtual THResult setEventHandler(std::shared_ptr<IKSProjectObjectEvents> handler) = 0;
    // The node id in decimal.
    virtual THResult ID(std::string& out) = 0;
    // The node's values as XML, filtered as node_content.h describes.
    virtual THResult content(std::string_view filter, std::string& out) = 0;
};

} // namespace ds
