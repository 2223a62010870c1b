#include "project/interface_registry.h"

#include "items/insp_item.h"

namespace ds {

namespace {

std::map<std::string, std::unique_ptr<TInterfaceObject>, TextLess>& Registry() {
    static std::map<std::string, std::unique_ptr<TInterfaceObject>, TextLess> registry;
    return registry;
}

} // namespace

void TInterfaceObject::ComputeModeFlags() {
    HasOwnerModes = false;
    HasOptionalModes = false;
    for (const TInterfaceEntries* entries : {&Methods, &Events}) {
        for (const auto& [name, value] : *entries) {
            const int mode = value & 0xFF;
            HasOwnerModes = HasOwnerModes || (mode >= 4 && mode <= 6);
            HasOptionalModes = HasOptionalModes || mode == 2 || mode == 3;
        }
    }
}

TInterfaceObject* FindInterface(std::string_view name) {
    const auto it = Registry().find(std::string(name));
    return it != Registry().end() ? it->second.get() : nullptr;
}

bool RegisterInterface(std::string_view name, std::unique_ptr<TInterfaceObject> object) {
    return Registry().emplace(std::string(name), std::move(object)).second;
}

void ClearInterfaces() {
    Registry().clear();
}

const TInterfaceEntries* GetInterfaceEvents(std::string_view name) {
    const TInterfaceObject* const object = FindInterface(name);
    return object != nullptr ? &object->Events : nullptr;
}

std::string GetInterfaceDescription(std::string_view name) {
    const TInterfaceObject* const object = FindInterface(name);
    return object != nullptr ? object->Description : std::string();
}

std::optional<std::uint16_t> InterfaceEventOfItem(const TInspItem& inheritItem,
                                                  std::string_view event) {
    const TInterfaceEntries* const events = GetInterfaceEvents(inheritItem.typeSpecName());
    if (events == nullptr) {
        return std::nullopt;
    }
    const auto it = events->find(std::string(event));
    if (it == events->end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace ds
