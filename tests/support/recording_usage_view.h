#pragma once
// The usage view's window for tests: it keeps the tab, the list and the row it was told.

#include "cpuviews/prph_usage_presenter.h"
#include "items/insp_item.h"
#include "items/insp_list.h"

namespace ds::test {

class TRecordingUsageView final : public IPrphUsageView {
public:
    int tab = -2;
    TInspList* shown = nullptr;
    TInspItem* selected = nullptr;
    void SelectTab(int index) override { tab = index; }
    void ShowList(TInspList* list) override {
        shown = list;
        selected = nullptr;
    }
    void SelectItem(TInspItem* item) override { selected = item; }
    [[nodiscard]] TInspItem* SelectedItem() const override { return selected; }
};

} // namespace ds::test
