// The Peripheral Usage rows over a scripted CPU: the tabs' rows and their usage messages, a
// device held more than once ("sharing error" when the project lists several users, else "Used
// by more beans"), pins of no port under "Other I/O pins", the tab chosen for a device, and the
// bean a row's third column names.

#include "cpuviews/prph_usage_presenter.h"

#include "cpuviews/prph_usage_source.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/item_level.h"

#include "items/items_test_support.h"
#include "support/recording_usage_view.h"
#include "support/test_comp.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

// One device as the scripted CPU reports it. The fields are independent, so a test can set
// combinations such as shared with a single user, or an owner with a kind other than 0.
struct TScriptedDevice {
    std::vector<std::string> features;
    std::vector<std::string> members;
    std::vector<std::string> cooperatives;
    TComp* owner = nullptr;
    int ownerKind = 0;
    bool shared = false;
    int users = 0;
};

// Answers the presenter's questions from two maps that a test fills, and records the nodes it is
// asked to select. Most lookups use at(), so a device named as a member or cooperative must itself
// be scripted, or std::out_of_range ends the test. IsDevice and FindBean accept unknown names,
// which the presenter may be given from outside.
class TScriptedUsageSource final : public IPrphUsageSource {
public:
    explicit TScriptedUsageSource(TKS_Sts& status) : m_status(status) {}

    std::map<std::string, TScriptedDevice> devices;
    std::map<std::string, TPrjNode*> beans;
    std::vector<const TPrjNode*> selected;
    bool cpu = true;

    [[nodiscard]] TKS_Sts* Status() const override { return &m_status; }
    [[nodiscard]] bool HasCpu() const override { return cpu; }
    [[nodiscard]] std::vector<std::string>
    FindDevices(const TDeviceFeatureSet& required,
                const TDeviceFeatureSet& forbidden) const override {
        // The map iterates in name order, so devices are found alphabetically whatever order the
        // fixture adds them in; INT_RX comes before TC0_INT.
        std::vector<std::string> found;
        for (const auto& [name, device] : devices) {
            if (Fits(device, required, forbidden)) {
                found.push_back(name);
            }
        }
        return found;
    }
    [[nodiscard]] std::vector<std::string>
    Members(std::string_view name, const TDeviceFeatureSet& required,
            const TDeviceFeatureSet& forbidden) const override {
        return Filter(devices.at(std::string(name)).members, required, forbidden);
    }
    [[nodiscard]] std::vector<std::string>
    Cooperatives(std::string_view name, const TDeviceFeatureSet& required,
                 const TDeviceFeatureSet& forbidden) const override {
        return Filter(devices.at(std::string(name)).cooperatives, required, forbidden);
    }
    [[nodiscard]] TDeviceFeatureSet Features(std::string_view name) const override {
        TDeviceFeatureSet set;
        for (const std::string& keyword : devices.at(std::string(name)).features) {
            set.Include(FeatureBit(keyword));
        }
        return set;
    }
    [[nodiscard]] bool IsDevice(std::string_view name) const override {
        return devices.count(std::string(name)) > 0;
    }
    [[nodiscard]] bool IsDeviceShared(std::string_view name) const override {
        return devices.at(std::string(name)).shared;
    }
    [[nodiscard]] std::string DeviceHint(std::string_view name) const override {
        return "hint of " + std::string(name);
    }
    [[nodiscard]] TComp* DeviceOwner(std::string_view name, int& kind) const override {
        const TScriptedDevice& device = devices.at(std::string(name));
        // The kind travels through the reference parameter, beside the owner, and is set even when
        // the owner is null.
        kind = device.ownerKind;
        return device.owner;
    }
    [[nodiscard]] std::vector<std::pair<std::string, TInspItem*>>
    UsersOfResource(std::string_view name) const override {
        std::vector<std::pair<std::string, TInspItem*>> users;
        // Invents as many users as the script asks for, named User0, User1 and so on. They have no
        // inspector item, so the pointers are null.
        for (int i = 0; i < devices.at(std::string(name)).users; ++i) {
            users.emplace_back("User" + std::to_string(i), nullptr);
        }
        return users;
    }
    [[nodiscard]] TPrjNode* FindBean(std::string_view name) const override {
        const auto found = beans.find(std::string(name));
        return found != beans.end() ? found->second : nullptr;
    }
    bool SelectInProjectTree(const TPrjNode& node) override {
        // Recorded as a bare pointer: tests compare addresses, and the beans belong to the
        // fixture.
        selected.push_back(&node);
        return true;
    }

private:
    // A device fits when it has every required feature and none of the forbidden ones. Empty sets
    // restrict nothing.
    [[nodiscard]] bool Fits(const TScriptedDevice& device, const TDeviceFeatureSet& required,
                            const TDeviceFeatureSet& forbidden) const {
        TDeviceFeatureSet set;
        for (const std::string& keyword : device.features) {
            set.Include(FeatureBit(keyword));
        }
        return required.IsSubsetOf(set) && !forbidden.Intersects(set);
    }
    [[nodiscard]] std::vector<std::string> Filter(const std::vector<std::string>& names,
                                                  const TDeviceFeatureSet& required,
                                                  const TDeviceFeatureSet& forbidden) const {
        std::vector<std::string> kept;
        // Keeps the scripted order and any duplicates; sorting and removing them is left to the
        // presenter, which the ADC channels rely on.
        for (const std::string& name : names) {
            if (Fits(devices.at(name), required, forbidden)) {
                kept.push_back(name);
            }
        }
        return kept;
    }
    TKS_Sts& m_status;
};

// Each row as "name=value|message" with its children indented below it.
void Describe(const TInspList& list, const std::string& indent, std::vector<std::string>& out) {
    for (int i = 0; i < list.GetCount(); ++i) {
        const TInspItem& item = *list.GetItem(i);
        out.push_back(indent + item.itemName() + "=" + item.getText() + "|" + item.errorText());
        // Children follow their parent directly, two spaces deeper, so the flat list still shows
        // the tree. A row without a child list is a leaf.
        if (item.childList() != nullptr) {
            Describe(*item.childList(), indent + "  ", out);
        }
    }
}

// Joins a scripted CPU, a recording view and the presenter under test. The members are declared in
// the order they depend on each other: the presenter refers to the view and the source, and the
// beans and the source use the status from env. The devices are filled in after the presenter
// exists, so it has to ask for them when a tab is selected.
class PrphUsagePresenter : public ::testing::Test {
protected:
    PrphUsagePresenter() {
        timerBean.SetDeviceName("TI1");
        timerBean.SetTypeName("TimerInt");
        uartBean.SetDeviceName("AS1");
        uartBean.SetTypeName("AsynchroSerial");
        // The connection gets a type name but no device name, and its message accordingly reads
        // Used by "Crystal", without a name and colon.
        connection.SetTypeName("Crystal");
        auto& d = source.devices;
        // The values follow the fields of TScriptedDevice: features, members, cooperatives, owner,
        // owner kind, shared, users.
        d["PB"] = {{"PORT", "VIS"}, {"PB0", "PB1"}, {}, nullptr, 0, false, 0};
        d["PB0"] = {{"PORT", "ISPIN", "VIS"}, {}, {}, &timerBean, 0, false, 0};
        // Shared with two users, which makes it a sharing error; PX7 below is shared with one and
        // is not.
        d["PB1"] = {{"PORT", "ISPIN", "VIS"}, {}, {}, nullptr, 0, true, 2};
        d["PX7"] = {{"PORT", "ISPIN", "VIS"}, {}, {}, nullptr, 0, true, 1};
        d["PX2"] = {{"PORT", "ISPIN", "VIS"}, {}, {}, &connection, 0, false, 0};
        // The owner kind 6 turns the message into "Used by more beans" although an owner is given
        // and the device is not marked as shared. TC0_INT is a member too, but shows up under the
        // interrupts and not below the timer.
        d["TC0"] = {
            {"TCOUNTER", "VIS"}, {"TC0_CMP", "TC0_OVF", "TC0_INT"}, {}, &timerBean, 6, false, 0};
        d["TC0_CMP"] = {{"TIMER", "T_CAP"}, {}, {}, nullptr, 0, false, 0};
        d["TC0_OVF"] = {{"T_FREE"}, {}, {}, nullptr, 0, false, 0};
        d["TC0_INT"] = {{"INTERRUPT"}, {}, {}, nullptr, 0, false, 0};
        // Has no VIS feature, yet the Timers tab lists it.
        d["WDT"] = {{"TCOUNTER", "WATCHDOG"}, {"WDT_CON"}, {}, nullptr, 0, false, 0};
        d["WDT_CON"] = {{"W_CON"}, {}, {}, nullptr, 0, false, 0};
        d["INT_RX"] = {{"INTERRUPT"}, {}, {}, nullptr, 0, false, 1};
        d["USART0"] = {{"SERIAL", "VIS"}, {}, {}, &uartBean, 0, false, 0};
        d["ADC"] = {{"ADC_C", "VIS"}, {"ADC_M"}, {}, nullptr, 0, false, 0};
        // The channels are listed out of order and PC1 twice; the Channels tab is expected to show
        // PC0 and PC1 once each. ADC_M itself gets no row, its cooperatives appear directly under
        // ADC.
        d["ADC_M"] = {{"ADC"}, {}, {"PC1", "PC0", "PC1"}, nullptr, 0, false, 0};
        // An A/D channel that is also a pin, so it appears on two tabs: under the A/D device and
        // among the pins of no port.
        d["PC0"] = {{"ADC", "ISPIN", "PORT"}, {}, {}, nullptr, 0, false, 0};
        d["PC1"] = {{"ADC", "ISPIN", "PORT"}, {}, {}, nullptr, 0, false, 0};
        // TI1 is the one bean the project can find by name. AS1 is left out on purpose for the
        // third-column test.
        source.beans["TI1"] = &timerBean;
    }

    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        // Before a list has been shown there are no rows to describe.
        if (view.shown != nullptr) {
            Describe(*view.shown, "", out);
        }
        return out;
    }

    test::TItemsEnv env;
    test::TTestComp timerBean{&env.Status()};
    test::TTestComp uartBean{&env.Status()};
    test::TTestComp connection{&env.Status(), CompKindFirstConnection};
    TScriptedUsageSource source{env.Status()};
    test::TRecordingUsageView view;
    TPrphUsagePresenter presenter{view, source};
};

// Ports with their pins, owners named by the kind of owner, a device held more than once, and
// the pins of no port at the end, numbered from 0 in their own group.
TEST_F(PrphUsagePresenter, TheIoTabListsPortsPinsAndOtherPins) {
    presenter.SelectTab(TPrphUsagePresenter::IoTab);
    EXPECT_EQ(view.tab, 0);
    // PB0 and PB1 are members of the port PB and so do not return under "Other I/O pins". The
    // remaining four pins follow in name order, and their numbers count positions in the group:
    // PX7 is Pin 3.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "Port=PB|",
                          "  Pin 0=PB0|Used by bean: \"TI1:TimerInt\"",
                          "  Pin 1=PB1|sharing error",
                          "Other I/O pins=|",
                          "  Pin 0=PC0|",
                          "  Pin 1=PC1|",
                          "  Pin 2=PX2|Used by \"Crystal\"",
                          "  Pin 3=PX7|Used by more beans",
                      }));
}

TEST_F(PrphUsagePresenter, SharingErrorOnlyWithMoreThanOneUser) {
    presenter.SelectTab(TPrphUsagePresenter::IoTab);
    // Rows are found by device name at any depth; PB1 is a child of its port's row.
    TInspItem* shared = view.shown->FindBySymbol("PB1");
    TInspItem* once = view.shown->FindBySymbol("PX7");
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(once, nullptr);
    EXPECT_TRUE(shared->hasFlag(TItemFlag::Error));
    EXPECT_EQ(shared->errorText(), "sharing error");
    // Being held more than once is not an error in itself: the flag follows the number of users,
    // two for PB1 and one for PX7.
    EXPECT_FALSE(once->hasFlag(TItemFlag::Error));
    EXPECT_EQ(once->errorText(), "Used by more beans");
    EXPECT_EQ(once->getHint(), "hint of PX7");
}

TEST_F(PrphUsagePresenter, TheOtherTabsNameTheirRowsByFeatures) {
    presenter.SelectTab(TPrphUsagePresenter::TimersTab);
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "Timer counter=TC0|Used by more beans",
                          "  Compare/reload, capture=TC0_CMP|",
                          "  Free running=TC0_OVF|",
                          "Watchdog=WDT|",
                          "  Watchdog control=WDT_CON|",
                      }));
    presenter.SelectTab(TPrphUsagePresenter::InterruptsTab);
    // INT_RX has one scripted user and gets a child row for it, while its own message stays empty.
    // TC0_INT has none and stays a leaf.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "Interrupt vector=INT_RX|",
                          "  Used by bean=User0|",
                          "Interrupt vector=TC0_INT|",
                      }));
    presenter.SelectTab(TPrphUsagePresenter::ChannelsTab);
    // USART0 comes before ADC although it sorts after it by name: rows are grouped by kind of
    // channel first.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "Serial channel=USART0|Used by bean: \"AS1:AsynchroSerial\"",
                          "A/D device=ADC|",
                          "  A/D channel=PC0|",
                          "  A/D channel=PC1|",
                      }));
    // No tab, or no CPU: an empty list.
    presenter.SelectTab(-1);
    EXPECT_EQ(view.tab, -1);
    EXPECT_TRUE(Rows().empty());
    // The tab is selected again after the CPU is gone, so that the list is built anew from the
    // changed source.
    source.cpu = false;
    presenter.SelectTab(TPrphUsagePresenter::IoTab);
    EXPECT_TRUE(Rows().empty());
}

// PC0 is on both the I/O and the Channels tab, and the I/O tab is expected to win. TC0_CMP and PB1
// are child rows, so the search has to go below the top level.
TEST_F(PrphUsagePresenter, ShowingADeviceSelectsItsTabAndRow) {
    struct TCase {
        std::string device;
        int tab;
    };
    for (const TCase& c : std::vector<TCase>{{"TC0_CMP", TPrphUsagePresenter::TimersTab},
                                             {"PB1", TPrphUsagePresenter::IoTab},
                                             {"INT_RX", TPrphUsagePresenter::InterruptsTab},
                                             {"PC0", TPrphUsagePresenter::IoTab},
                                             {"USART0", TPrphUsagePresenter::ChannelsTab}}) {
        presenter.ShowPeripheralUsage(c.device);
        EXPECT_EQ(presenter.SelectedTab(), c.tab) << c.device;
        EXPECT_EQ(view.tab, c.tab) << c.device;
        ASSERT_NE(view.selected, nullptr) << c.device;
        // The symbol identifies the row and the text is what the user reads; both carry the device
        // name.
        EXPECT_EQ(view.selected->symbol(), c.device);
        EXPECT_EQ(view.selected->getText(), c.device);
    }
    // An unknown name keeps the tab and selects nothing new.
    view.selected = nullptr;
    presenter.ShowPeripheralUsage("NOPE");
    EXPECT_EQ(presenter.SelectedTab(), TPrphUsagePresenter::ChannelsTab);
    EXPECT_EQ(view.selected, nullptr);
}

TEST_F(PrphUsagePresenter, TheThirdColumnSelectsTheNamedBean) {
    presenter.SelectTab(TPrphUsagePresenter::IoTab);
    TInspItem* used = view.shown->FindBySymbol("PB0");
    ASSERT_NE(used, nullptr);
    // The bean is reached through the name TI1 in the row's message, which the source's bean map
    // resolves to timerBean.
    EXPECT_EQ(presenter.ThirdColumnTarget(*used), &timerBean);
    presenter.ThirdColumnClick(*used);
    ASSERT_EQ(source.selected.size(), 1U);
    EXPECT_EQ(source.selected[0], &timerBean);
    // Other messages, and a bean the project does not know, select nothing.
    for (const char* symbol : {"PB1", "PX7", "PX2", "PC0"}) {
        // These four stand for the other outcomes on the tab: a sharing error, more beans, a
        // connection without a device name, and no message at all. The tab shows a row for each,
        // so the lookup can be dereferenced.
        presenter.ThirdColumnClick(*view.shown->FindBySymbol(symbol));
    }
    TInspItem* serial = nullptr;
    presenter.SelectTab(TPrphUsagePresenter::ChannelsTab);
    // Looked up after the switch, because the new tab shows other rows. The message names AS1,
    // which the bean map lacks, so there is no target.
    serial = view.shown->FindBySymbol("USART0");
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(presenter.ThirdColumnTarget(*serial), nullptr);
    presenter.ThirdColumnClick(*serial);
    // Still the single entry from the click on PB0; none of the later clicks added one.
    EXPECT_EQ(source.selected.size(), 1U);
}

} // namespace
} // namespace ds
