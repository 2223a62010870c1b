#pragma once
// What the property items ask of the inspector control that shows their list: repainting rows,
// rebuilding them, and the value pop-up and calendar that some items open. The inspector control
// implements it; TNullInspectorBox serves lists that are not shown and tests.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class TInspItem;
class TInspList;

class IInspectorBox {
public:
    virtual ~IInspectorBox();

    // Repaints the row of the item, when it has one.
    virtual void InvalidateItem(const TInspItem& item) = 0;
    // Row of the item, -1 when it is not shown.
    [[nodiscard]] virtual int RowIndexOf(const TInspItem& item) const = 0;
    virtual void RebuildRows() = 0;
    virtual void Repaint() = 0;
    // Drops all rows (the shown list is going away).
    virtual void ClearRows() = 0;
    // The list shown now, nullptr when none.
    [[nodiscard]] virtual TInspList* ShownList() const = 0;
    // The list is destroyed; the box must no longer refer to it.
    virtual void ForgetList(const TInspList& list) = 0;
    // Shows values in a drop-down list below the row; icons holds one state entry per value
    // (used when iconPopup is set), hints one text per value or is nullptr. Returns the chosen
    // index, -1 when the list was closed without a choice.
    [[nodiscard]] virtual int ShowValuePopup(int row, const std::vector<std::uint16_t>& icons,
                                             bool iconPopup, const std::vector<std::string>* hints,
                                             const std::vector<std::string>& values,
                                             int current) = 0;
    // The calendar dialog; true with the chosen date when closed with OK.
    [[nodiscard]] virtual bool ExecuteDateEditor(double& date, int x, int y, double minDate,
                                                 double maxDate) = 0;
    // The screen position of a point of the box (an action's mouse position).
    [[nodiscard]] virtual std::pair<int, int> ScreenPoint(int x, int y) const = 0;
    // While set (the template editor mode), groups keep the signs they show and do not turn
    // red for their children.
    [[nodiscard]] virtual bool KeepGroupSigns() const { return false; }
    // Starts an in-place edit of the item's name in its row; commit gets the edited name.
    // Boxes without in-place editing ignore it.
    virtual void EditItemName(TInspItem& item, std::function<void(std::string_view)> commit) {
        (void)item;
        (void)commit;
    }
};

// A box that shows nothing and never chooses.
class TNullInspectorBox final : public IInspectorBox {
public:
    void InvalidateItem(const TInspItem&) override {}
    [[nodiscard]] int RowIndexOf(const TInspItem&) const override { return -1; }
    void RebuildRows() override {}
    void Repaint() override {}
    void ClearRows() override {}
    [[nodiscard]] TInspList* ShownList() const override { return nullptr; }
    void ForgetList(const TInspList&) override {}
    [[nodiscard]] int ShowValuePopup(int, const std::vector<std::uint16_t>&, bool,
                                     const std::vector<std::string>*,
                                     const std::vector<std::string>&, int) override {
        return -1;
    }
    [[nodiscard]] bool ExecuteDateEditor(double&, int, int, double, double) override {
        return false;
    }
    [[nodiscard]] std::pair<int, int> ScreenPoint(int x, int y) const override { return {x, y}; }
};

} // namespace ds
