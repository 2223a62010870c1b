#pragma once
// The Peripheral Inspector's "Peripheral Usage" view: four tabs list the target CPU's ports and
// pins, interrupt vectors, timers and communication or A/D channels, each row naming the bean
// that uses the device, with the direction, pull and priority settings those beans chose as
// read-only children. A click on a row's "Used by bean" message selects that bean in the
// project tree. The rows are rebuilt from the CPU model on every refresh; nothing is changed.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IPrphUsageSource;
class TComp;
class TInspItem;
class TInspList;
class TPrjNode;

class IPrphUsageView {
public:
    virtual ~IPrphUsageView();
    // The tab shown as selected; -1 for none.
    virtual void SelectTab(int tab) = 0;
    // The rows to show; nullptr for none. The presenter keeps the list.
    virtual void ShowList(TInspList* list) = 0;
    virtual void SelectItem(TInspItem* item) = 0;
    [[nodiscard]] virtual TInspItem* SelectedItem() const = 0;
};

class TPrphUsagePresenter final {
public:
    static constexpr std::array<std::string_view, 4> TabCaptions = {"I/O", "Interrupts", "Timers",
                                                                    "Channels"};
    static constexpr int IoTab = 0;
    static constexpr int InterruptsTab = 1;
    static constexpr int TimersTab = 2;
    static constexpr int ChannelsTab = 3;
    static constexpr std::string_view UsedByBean = "Used by bean: \"";

    TPrphUsagePresenter(IPrphUsageView& view, IPrphUsageSource& source);
    ~TPrphUsagePresenter();
    TPrphUsagePresenter(const TPrphUsagePresenter&) = delete;
    TPrphUsagePresenter& operator=(const TPrphUsagePresenter&) = delete;

    [[nodiscard]] int SelectedTab() const { return m_tab; }
    // The user chose a tab: its list is built (-1 shows an empty list).
    void SelectTab(int tab);
    // Rebuilds the selected tab's list from the CPU model.
    void RefreshView();
    // The project changed: the list is rebuilt and the selected row, found by its Symbol, kept.
    void Refresh();
    // Selects the tab that fits the device and its row (by Symbol).
    void ShowPeripheralUsage(std::string_view name);
    // The tab for a device of the target CPU; -1 for a name the CPU does not know.
    [[nodiscard]] int TabOf(std::string_view name) const;
    // The bean a row's "Used by bean" message names; nullptr for another message.
    [[nodiscard]] TPrjNode* ThirdColumnTarget(const TInspItem& row) const;
    // The third-column click: that bean is selected in the project tree.
    void ThirdColumnClick(const TInspItem& row);

    [[nodiscard]] TInspList* List() const { return m_list.get(); }

private:
    // The selected tab's rows, not yet shown.
    void Build();
    // Builds and shows the selected tab with the row of the Symbol selected, its groups opened.
    void ShowSelecting(std::string_view symbol);
    void BuildIoView();
    void BuildInterruptsView();
    void BuildTimersView();
    void BuildChannelsView();
    // A group row with the device name as value; bold as a top-level row is.
    TInspItem& AddRow(TInspList& list, std::string_view name, std::string_view device, bool bold);
    // Hint, Symbol and the message of the device's use; the owner (nullptr for none).
    TComp* ShowUsageOf(TInspItem& row, std::string_view device);
    // The owning bean's direction and pull settings of the port or pin as children of the row.
    void AddDirectionAndPull(TInspItem& row, TComp* owner, std::string_view device);
    void AddPinRows(TInspItem& group, const std::vector<std::string>& pins);

    IPrphUsageView& m_view;
    IPrphUsageSource& m_source;
    int m_tab = IoTab;
    std::unique_ptr<TInspList> m_list;
};

} // namespace ds
