#pragma once
// Finds a peripheral's row in the bean selector's on-chip tree, as a user looks for it.

#include "projectui/bean_selector_presenter.h"
#include "projectui/ui/bean_selector_win.h"

#include <QApplication>

#include <functional>
#include <string_view>

namespace ds::test {

// Shows the selector in its on-chip mode and selects the row of the peripheral named device;
// null when the tree has none.
inline TSelectorNode* SelectPeripheralRow(TBeanSelectorWin& selector, std::string_view device) {
    selector.ShowWindow();
    if (!selector.Presenter().SetMode(TSelectorMode::OnChip)) {
        return nullptr;
    }
    QApplication::processEvents();
    if (selector.Presenter().Root().children.empty()) {
        return nullptr;
    }
    TSelectorNode* found = nullptr;
    const std::function<void(TSelectorNode&)> find = [&](TSelectorNode& node) {
        for (const auto& child : node.children) {
            if (found == nullptr &&
                selector.Presenter().MenuFor(child.get()) == TSelectorMenu::PrphFolder) {
                selector.SelectNode(child.get());
                if (selector.Presenter().PeripheralMenu().device == device) {
                    found = child.get();
                }
            }
            find(*child);
        }
    };
    find(*selector.Presenter().Root().children.front());
    if (found != nullptr) {
        selector.SelectNode(found);
    }
    return found;
}

} // namespace ds::test
