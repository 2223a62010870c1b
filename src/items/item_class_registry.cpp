/*
 * Maps class names to creation functions and builds objects through them. One map holds both item
 * and type-specification factories, told apart by the variant's alternative, so a name stands for
 * one kind at a time. The create functions look the name up first and check its kind second, which
 * decides the error a caller gets.
 */
#include "items/item_class_registry.h"

#include "items/insp_item.h"
#include "items/type_spec.h"

#include "foundation/ascii.h"

#include <map>
#include <stdexcept>
#include <string>
#include <variant>

namespace ds {

namespace {

using TFactory = std::variant<TItemFactory, TTypeSpecFactory>;

std::map<std::string, TFactory, TextLess>& Classes() {
    static std::map<std::string, TFactory, TextLess> classes;
    return classes;
}

// The reference points into the map. It stays valid while other names are added, but registering
// the same name again changes the factory behind it.
const TFactory& FindClass(std::string_view name) {
    const auto& classes = Classes();
    const auto it = classes.find(name);
    if (it == classes.end()) {
        throw std::runtime_error("Class " + std::string(name) + " not found");
    }
    return it->second;
}

[[noreturn]] void ThrowInvalidClass(std::string_view name) {
    throw std::runtime_error("Invalid class typecast: " + std::string(name));
}

} // namespace

void RegisterItemClass(std::string_view name, TItemFactory factory) {
    // On a match the stored key keeps its first spelling and only the factory changes, even to one
    // of the other kind.
    Classes().insert_or_assign(std::string(name), TFactory(factory));
}

void RegisterTypeSpecClass(std::string_view name, TTypeSpecFactory factory) {
    Classes().insert_or_assign(std::string(name), TFactory(factory));
}

bool IsClassRegistered(std::string_view name) {
    return Classes().count(name) != 0;
}

bool IsItemClass(std::string_view name) {
    const auto& classes = Classes();
    const auto it = classes.find(name);
    return it != classes.end() && std::holds_alternative<TItemFactory>(it->second);
}

std::unique_ptr<TInspItem> CreateItemByClassName(std::string_view name, TInspList* owner) {
    const TFactory& factory = FindClass(name);
    if (!std::holds_alternative<TItemFactory>(factory)) {
        ThrowInvalidClass(name);
    }
    return std::get<TItemFactory>(factory)(owner);
}

std::unique_ptr<TTypeSpec> CreateTypeSpecByClassName(std::string_view name) {
    const TFactory& factory = FindClass(name);
    if (!std::holds_alternative<TTypeSpecFactory>(factory)) {
        ThrowInvalidClass(name);
    }
    return std::get<TTypeSpecFactory>(factory)();
}

} // namespace ds
