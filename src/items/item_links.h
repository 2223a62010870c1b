#pragma once
// Typed links between items: a link key whose target must be of one class.

#include "items/insp_item.h"
#include "items/insp_list.h"

#include "foundation/sectioned_text.h"

#include <string>
#include <string_view>

namespace ds {

// Reads the link of key (see TInspItem::readLink) that must name an item of class T other than
// the item itself; any other target is a definition error "KEY must name WHAT" and gives nullptr.
template <class T>
[[nodiscard]] T* ReadLinkOf(const TInspItem& self, const TLines& lines, int& cursor,
                            std::string_view key, TInspItem* old, std::string_view what) {
    const int at = cursor;
    TInspItem* const target = self.readLink(lines, cursor, key, old);
    auto* const typed = dynamic_cast<T*>(target);
    if (target == nullptr || (typed != nullptr && target != &self)) {
        return typed;
    }
    if (self.list() != nullptr) {
        self.list()->ReportDefinitionError(at,
                                           std::string(key) + " must name " + std::string(what));
    }
    return nullptr;
}

} // namespace ds
