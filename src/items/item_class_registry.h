#pragma once
// The registry of item and type-specification classes by name. Item definitions and type files
// name a class in their "Type" key; loaders create it here. Each item unit registers its classes
// through an explicit call at start-up (RegisterItemClasses), never through static objects.

#include <memory>
#include <string_view>

namespace ds {

class TInspItem;
class TInspList;
class TTypeSpec;

using TItemFactory = std::unique_ptr<TInspItem> (*)(TInspList* owner);
using TTypeSpecFactory = std::unique_ptr<TTypeSpec> (*)();

template <class T> std::unique_ptr<TInspItem> MakeItemOfClass(TInspList* owner) {
    return std::make_unique<T>(owner);
}
template <class T> std::unique_ptr<TTypeSpec> MakeTypeSpecOfClass() {
    return std::make_unique<T>();
}

// A later registration of the same name (any letter case) replaces the earlier one.
void RegisterItemClass(std::string_view name, TItemFactory factory);
void RegisterTypeSpecClass(std::string_view name, TTypeSpecFactory factory);

[[nodiscard]] bool IsClassRegistered(std::string_view name);
[[nodiscard]] bool IsItemClass(std::string_view name);

// Creates an item of the class named (letter case ignored). Throws "Class NAME not found" for a
// name not registered and "Invalid class typecast: NAME" for a type-specification class.
[[nodiscard]] std::unique_ptr<TInspItem> CreateItemByClassName(std::string_view name,
                                                               TInspList* owner);
// The same for a type-specification class; an item class throws the typecast error.
[[nodiscard]] std::unique_ptr<TTypeSpec> CreateTypeSpecByClassName(std::string_view name);

// Registers every class of the item units of this folder; safe to call more than once.
void RegisterItemClasses();

} // namespace ds
