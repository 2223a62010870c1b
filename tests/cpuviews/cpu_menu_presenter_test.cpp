/*
 * Drives the CPU pop-up menu presenter between a fake model and a fake view. The model answers
 * from maps that a test fills, and both fakes write the commands they receive to logs, so a test
 * can compare calls and their order. A popup call comes first, as it prepares the menu state and
 * the selected peripherals; the click handlers then act on that selection. Model data changed
 * later shows in the menu state only after another popup.
 */
#include "cpuviews/cpu_menu_presenter.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

using TStrings = std::vector<std::string>;

// A CPU with timers TC0..TC2, pins PD2 and PD3 and a few bean types in its allocation list.
class TFakeMenuModel final : public ICpuMenuModel {
public:
    // Keywords by device name; a device that is not listed gets an empty feature set.
    std::map<std::string, TStrings> features{
        {"TC0", {"TCOUNTER", "VIS"}}, {"TC2", {"TCOUNTER", "VIS"}}, {"TC0_A", {"TIMER", "VIS"}},
        {"TC0_B", {"TIMER", "VIS"}},  {"PD2", {"ISPIN", "PORT"}},   {"PD3", {"ISPIN", "PORT"}}};
    std::map<std::string, std::vector<TAllocEntry>> beans;
    // A bean type that is not listed here counts as not installed, which is how "Missing" in the
    // fixture gets its kind.
    std::map<std::string, TMenuBeanKind> kinds{
        {"PeriodicTimer", TMenuBeanKind::Plain},    {"PulseTally", TMenuBeanKind::Plain},
        {"DigitalPin", TMenuBeanKind::Plain},       {"ExternalInterrupt", TMenuBeanKind::Plain},
        {"Shared", TMenuBeanKind::InheritanceOnly}, {"Timer_AVR", TMenuBeanKind::FamilyVariant}};
    std::map<std::string, TStrings> templates;
    std::map<std::string, std::string> templateBases;
    // Allocations with no free device. An entry of beans whose third string is in this set is
    // offered disabled.
    std::set<std::string> busy;
    // Beans by resource name. The keys include the "_pins" names that Closure makes, and a list
    // stored here must not be empty, because DeviceOwner takes its first element.
    std::map<std::string, TStrings> users;
    // Usage state by device, 0 when absent. With state 6 DeviceOwner names no owner, even if users
    // has some.
    std::map<std::string, int> states;
    bool prefer = false;
    bool autoConnect = false;
    bool frozen = false;
    // Result of ConnectAddedBean by peripheral name; a name that is absent, the empty one
    // included, gives 1.
    std::map<std::string, int> connectResults;
    // What was done, in order.
    TStrings log;

    [[nodiscard]] bool HasCpu() const override { return true; }
    [[nodiscard]] bool IsCpuPreview() const override { return false; }
    [[nodiscard]] bool Frozen() const override { return frozen; }
    [[nodiscard]] bool PeripheralInitialization() const override { return true; }
    [[nodiscard]] bool PreferTemplatesToBeans() const override { return prefer; }
    [[nodiscard]] bool AutoConnectDevice() const override { return autoConnect; }
    [[nodiscard]] TDeviceFeatureSet Features(std::string_view device) const override {
        TDeviceFeatureSet set;
        if (const auto found = features.find(std::string(device)); found != features.end()) {
            for (const std::string& keyword : found->second) {
                set.Include(FeatureBit(keyword));
            }
        }
        return set;
    }
    // The features are ignored: in these tests only the frozen flag forbids a rename.
    [[nodiscard]] bool CanRename(const TDeviceFeatureSet&) const override { return !frozen; }
    [[nodiscard]] bool IsDeviceInShareGroup(std::string_view) const override { return false; }
    [[nodiscard]] std::string DefaultName(std::string_view device) const override {
        return std::string(device);
    }
    // Pin 5 is the only pin with a name, so a pin hit in a test has to use 5 to reach PD2.
    [[nodiscard]] std::string PinName(int pin) const override { return pin == 5 ? "PD2" : ""; }
    [[nodiscard]] std::string CpuTypeName() const override { return "Davez"; }
    [[nodiscard]] std::string CpuFamily() const override { return "AVR"; }
    [[nodiscard]] bool HasPdfDocumentation(std::string_view) const override { return false; }
    [[nodiscard]] std::vector<TAllocEntry> DeviceBeans(std::string_view device) const override {
        const auto found = beans.find(std::string(device));
        return found == beans.end() ? std::vector<TAllocEntry>{} : found->second;
    }
    [[nodiscard]] bool HasFreeDeviceInEachGroup(std::string_view allocation) const override {
        return !busy.contains(std::string(allocation));
    }
    // Puts TC0_A and TC0_B into one register group, so commands that work on registers can take
    // the first of them without asking for a mode.
    [[nodiscard]] std::map<std::string, TStrings> RegisterDeviceGroups() const override {
        return {{"TC0", {"TC0_A", "TC0_B"}}};
    }
    [[nodiscard]] TMenuBeanKind BeanKind(std::string_view type) const override {
        const auto found = kinds.find(std::string(type));
        return found == kinds.end() ? TMenuBeanKind::NotInstalled : found->second;
    }
    [[nodiscard]] TStrings Templates(std::string_view beanType,
                                     std::string_view cpuType) const override {
        // Fails the running test if the presenter asks for templates with anything but the name
        // from CpuTypeName.
        EXPECT_EQ(cpuType, "Davez");
        const auto found = templates.find(std::string(beanType));
        return found == templates.end() ? TStrings{} : found->second;
    }
    [[nodiscard]] std::string TemplateBaseType(std::string_view name) const override {
        const auto found = templateBases.find(std::string(name));
        return found == templateBases.end() ? std::string() : found->second;
    }
    [[nodiscard]] std::string PinOwner(int) const override { return {}; }
    // The state is written on every path, before the owner is decided, so the caller can tell an
    // unused device from one in state 6 although both give an empty name.
    [[nodiscard]] std::string DeviceOwner(std::string_view device, int& state) const override {
        const auto found = states.find(std::string(device));
        state = found == states.end() ? 0 : found->second;
        const auto user = users.find(std::string(device));
        return state != 6 && user != users.end() ? user->second.front() : std::string();
    }
    [[nodiscard]] int DeviceUsageState(std::string_view device) const override {
        const auto found = states.find(std::string(device));
        return found == states.end() ? 0 : found->second;
    }
    [[nodiscard]] std::string BeanNamed(std::string_view) const override { return {}; }
    [[nodiscard]] TStrings UsersOf(std::string_view resource) const override {
        const auto found = users.find(std::string(resource));
        return found == users.end() ? TStrings{} : found->second;
    }
    // Joins the lists in the order of the resources and keeps duplicates: a bean that uses two of
    // them appears twice.
    [[nodiscard]] TStrings UsersOfAny(const TStrings& resources) const override {
        TStrings all;
        for (const std::string& r : resources) {
            for (const std::string& u : UsersOf(r)) {
                all.push_back(u);
            }
        }
        return all;
    }
    // The related resources are reduced to one invented name, "TC0" giving "TC0_pins", so a test
    // can give them users apart from the device's own.
    [[nodiscard]] TStrings Closure(std::string_view device) const override {
        return {std::string(device) + "_pins"};
    }
    // The mode arrives between x and y but is logged last: bean "Timer1", x 3, mode 1, y 4 becomes
    // "select Timer1 3,4 mode 1".
    bool NotifySelectedBean(std::string_view bean, int x, int mode, int y) override {
        log.push_back("select " + std::string(bean) + " " + std::to_string(x) + "," +
                      std::to_string(y) + " mode " + std::to_string(mode));
        return true;
    }
    bool AddBean(std::string_view type, bool connect) override {
        log.push_back("add " + std::string(type) + (connect ? " auto" : ""));
        return true;
    }
    // The attempt is logged before the result is looked up, so failed connections show too. A call
    // with an empty name leaves "connect " with its trailing space.
    int ConnectAddedBean(std::string_view peripheral) override {
        log.push_back("connect " + std::string(peripheral));
        const auto found = connectResults.find(std::string(peripheral));
        return found == connectResults.end() ? 1 : found->second;
    }
    bool RenamePeripheral(std::string_view device) override {
        log.push_back("rename " + std::string(device));
        return true;
    }
};

class TFakeMenuView final : public ICpuMenuView {
public:
    // Answer to the next list choice; -1 stands for a cancelled one.
    int choice = -1;
    TStrings log;
    TStrings chooser;

    // A fixed position, which returns as "at 40,50" in the logged structure calls.
    void CursorPos(int& x, int& y) const override {
        x = 40;
        y = 50;
    }
    void ShowStructure(const std::string& name, const TStrings& modes, int x, int y) override {
        std::string line = "structure " + name;
        for (const std::string& m : modes) {
            line += " " + m;
        }
        log.push_back(line + " at " + std::to_string(x) + "," + std::to_string(y));
    }
    int ChooseFromList(const std::string& caption, const TStrings&, int, int) override {
        log.push_back("choose " + caption);
        return choice;
    }
    void ShowPeripheralUsage(const std::string& name) override { log.push_back("usage " + name); }
    void ShowPeripheralInit(const std::string& name) override { log.push_back("init " + name); }
    void SearchPdfDocumentation(const std::string& name) override { log.push_back("pdf " + name); }
    // Replaces the stored captions and writes nothing to the log, so an empty chooser means that
    // it never opened.
    void PopupChooser(const TStrings& captions, int, int) override { chooser = captions; }
    void PeripheralRenamed() override { log.push_back("rebuild"); }
    void PopupMemberMenus(const TStrings&, const std::vector<TCpuMenuState>&, int, int) override {}
};

// Flattens the entries into one list of strings, marking the disabled ones, so that order,
// captions and enabling are compared in one step.
TStrings Captions(const TCpuMenuState& state) {
    TStrings captions;
    for (const TAddBeanEntry& entry : state.addBeans) {
        captions.push_back(entry.caption + (entry.enabled ? "" : " (disabled)"));
    }
    return captions;
}

// A diagram of one port picture over the pins PD2 and PD3 with a bean position inside, and a
// timer picture.
TBlockDiagram PortDiagram() {
    TBlockDiagram diagram;
    TBlockDiagElement port;
    port.name = "I_PORTD";
    port.mode = TBlockDiagImageMode::ImagePrph;
    port.devices = {"PD2", "PD3"};
    diagram.elements.push_back(port);
    TBlockDiagElement pin;
    pin.name = "C_PD2";
    pin.mode = TBlockDiagImageMode::BeanPos;
    pin.devices = {"PD2"};
    // Index of the enclosing picture in diagram.elements. It is 0 because the port was pushed
    // first; another order of the pushes would need another number.
    pin.parent = 0;
    diagram.elements.push_back(pin);
    TBlockDiagElement timer;
    timer.name = "I_TC2";
    timer.mode = TBlockDiagImageMode::ImagePrph;
    timer.devices = {"TC2"};
    diagram.elements.push_back(timer);
    return diagram;
}

// Gives each test its own fakes and presenter. The presenter works on the fakes themselves, so a
// test may go on changing the model after construction. Both must stay declared before the
// presenter, because members are built in declaration order.
class CpuMenu : public ::testing::Test {
protected:
    CpuMenu() {
        // One entry for each way a type can be treated: offered, offered disabled, left out as
        // inheritance-only, left out as not installed, and shown under its base name.
        model.beans["TC2"] = {{"PeriodicTimer", "", "free"},
                              {"PulseTally", "", "taken"},
                              {"Shared", "", "free"},
                              {"Missing", "", "free"},
                              {"Timer_AVR", "", "free"}};
        model.busy = {"taken"};
        // Stored in reverse order, so the expected TickA before TickB proves that the templates
        // are sorted.
        model.templates["PeriodicTimer"] = {"TickB", "TickA"};
        model.templateBases = {{"TickA", "PeriodicTimer"}};
        model.beans["PD2"] = {{"DigitalPin", "", "a"}};
        model.beans["PD3"] = {{"ExternalInterrupt", "", "b"}};
    }

    TFakeMenuModel model;
    TFakeMenuView view;
    TCpuMenuPresenter menu{model, view};
};

// "ADC" is taken whole because "ADC0" starts with it, while "TMR0_A" is cut to "TMR0", which
// "TMR0_B" shares. The result is empty when the names share no such start, when nothing precedes
// the underscore, and for an empty list. "TMR0A" and "TMR0B" share four letters but have no
// underscore to cut at.
TEST(CpuMenuCommonName, ShortestNameOrItsPartBeforeTheUnderscore) {
    const struct {
        TStrings names;
        std::string common;
    } cases[] = {
        {{"TMR0_A", "TMR0_B"}, "TMR0"},
        {{"TC0"}, "TC0"},
        {{"ADC0", "ADC"}, "ADC"},
        {{"TMR0_A", "TC1_B"}, ""},
        {{"_A", "_B"}, ""},
        {{"TMR0A", "TMR0B"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCpuMenuPresenter::GetCommonPeripheralName(c.names), c.common)
            << ::testing::PrintToString(c.names);
    }
}

TEST_F(CpuMenu, AddBeanListsInstalledTypesSortedThenTheirTemplates) {
    menu.PopupOnPackage(THit::Button, 0, "TC2", 0, "");
    const TCpuMenuState& state = menu.State();
    EXPECT_TRUE(state.structureEnabled);
    EXPECT_TRUE(state.usageEnabled);
    EXPECT_TRUE(state.renameEnabled);
    EXPECT_TRUE(state.pdfVisible);
    ASSERT_TRUE(state.addBeanVisible);
    EXPECT_TRUE(state.addBeanEnabled);
    EXPECT_TRUE(state.addBeanSeparatorVisible);
    // Not installed and inheritance-only types are left out; a family variant shows its base
    // name; a type without a free device is offered disabled, and so are its templates.
    EXPECT_EQ(Captions(state),
              (TStrings{"PeriodicTimer", "PulseTally (disabled)", "Timer", "-", "TickA", "TickB"}));

    // With templates preferred the plain types disappear, even PulseTally and Timer, which have no
    // template.
    model.prefer = true;
    // The menu state is built during the popup, so the changed flag needs a new call to take
    // effect.
    menu.PopupOnPackage(THit::Button, 0, "TC2", 0, "");
    EXPECT_EQ(Captions(menu.State()), (TStrings{"TickA", "TickB"}));

    // Frozen generated code offers no beans.
    model.frozen = true;
    menu.PopupOnPackage(THit::Button, 0, "TC2", 0, "");
    EXPECT_FALSE(menu.State().addBeanVisible);
    EXPECT_FALSE(menu.State().renameEnabled);
}

TEST_F(CpuMenu, EmptySpaceOfThePackageOffersNothing) {
    menu.PopupOnPackage(THit::None, 0, "", 0, "");
    const TCpuMenuState& state = menu.State();
    EXPECT_FALSE(state.structureEnabled);
    EXPECT_FALSE(state.renameEnabled);
    EXPECT_FALSE(state.usageEnabled);
    EXPECT_FALSE(state.addBeanVisible);
    EXPECT_FALSE(state.addBeanSeparatorVisible);
    EXPECT_FALSE(state.pdfVisible);
    // The initialization command stays visible even with no peripheral under the mouse, since the
    // model reports that peripheral initialization is available.
    EXPECT_TRUE(state.initVisible);
    EXPECT_EQ(menu.ClickedPin(), -1);
}

TEST_F(CpuMenu, APinsPictureOffersTheImageDevicesInTwoStepsAndTheLastInOne) {
    const TBlockDiagram diagram = PortDiagram();
    // The bean position of PD2 inside the port picture: prepared in two steps, the beans of
    // both pins.
    menu.PopupOnDiagram(diagram, 1);
    // The selection holds only the clicked element's own device, while the beans are collected
    // from the devices of the picture around it.
    EXPECT_EQ(menu.SelectedPrphs(), TStrings{"PD2"});
    EXPECT_EQ(menu.AddBeanPrphs(), (TStrings{"PD2", "PD3"}));
    EXPECT_EQ(Captions(menu.State()), (TStrings{"DigitalPin", "ExternalInterrupt"}));
    EXPECT_FALSE(menu.State().pdfVisible);
    // The member submenus are prepared in one step: only the last device's beans.
    const auto menus = menu.PrepareMemberMenus({"PD2", "PD3"}, diagram.elements[0].devices, 7, 8);
    ASSERT_EQ(menus.size(), 2U);
    EXPECT_EQ(Captions(menus[0]), TStrings{"ExternalInterrupt"});
    // Preparing the member menus also replaces the selection, here PD2 from the popup before, with
    // the members passed in.
    EXPECT_EQ(menu.SelectedPrphs(), (TStrings{"PD2", "PD3"}));
}

TEST_F(CpuMenu, AddBeanConnectsToTheChosenOrSelectedPeripheral) {
    const TBlockDiagram diagram = PortDiagram();
    // A template stands for its base type; the timer is selected and chosen.
    menu.PopupOnDiagram(diagram, 2);
    // The ampersand marks the menu's shortcut key and has to be removed before the name is looked
    // up. TickA is in no device's list itself; its base PeriodicTimer is, at TC2.
    menu.AddBeanMnuClick("Tick&A", 0);
    EXPECT_EQ(model.log, (TStrings{"add TickA", "connect TC2"}));

    // Over PD2 an external interrupt is chosen at PD3: PD2 is tried first, then PD3, and no
    // automatic connection follows.
    model.log.clear();
    model.autoConnect = true;
    // The 2 at PD2 makes the presenter go on to PD3. The 0 at PD3 ends the attempts, unlike the 0
    // at a selected peripheral in the last case.
    model.connectResults = {{"PD2", 2}, {"PD3", 0}};
    menu.PopupOnDiagram(diagram, 1);
    menu.AddBeanMnuClick("&ExternalInterrupt", 0);
    EXPECT_EQ(model.log, (TStrings{"add ExternalInterrupt", "connect PD2", "connect PD3"}));

    // A bean no peripheral lists is added with automatic connection.
    model.log.clear();
    // The setting for automatic connection is still on from the step before, hence the "auto" in
    // the log and no separate connect call.
    menu.AddBeanMnuClick("NoSuchBean", 0);
    EXPECT_EQ(model.log, TStrings{"add NoSuchBean auto"});

    // A failed connection to the selected peripheral is followed by an automatic one.
    model.log.clear();
    // The whole map is replaced, so the earlier results for PD2 and PD3 are gone. The automatic
    // connection that follows is the call with an empty peripheral name.
    model.connectResults = {{"TC2", 0}};
    menu.PopupOnDiagram(diagram, 2);
    menu.AddBeanMnuClick("PeriodicTimer", 0);
    EXPECT_EQ(model.log, (TStrings{"add PeriodicTimer", "connect TC2", "connect "}));
}

TEST_F(CpuMenu, CommandsActOnTheTaggedSingleOrChosenPeripheral) {
    menu.PopupOnPackage(THit::Button, 0, "TC2", 0, "");
    // Takes the place of the TC2 that the popup selected.
    menu.SetSelectedPrphs({"TC0_A", "TC0_B"});
    // Tag 0 means the whole selection, shown under the common name TC0; a tag from 1 up picks one
    // member, so 2 is TC0_B.
    menu.PrphStructMnuClick(0);
    menu.PrphStructMnuClick(2);
    // Cancelling the mode choice stops the command.
    menu.RenamePrphMnuClick(0);
    menu.ShowPrphUsageMnuClick(1);
    // Modes of one register group: the first one is shown.
    menu.ShowPrphInitMnuClick(0);
    menu.SearchRelatedInfoInPDFdocMnuClick(0);
    EXPECT_EQ(view.log, (TStrings{"structure TC0 TC0_A TC0_B at 40,50", "structure TC0_B at 40,50",
                                  "choose Select peripheral mode", "usage TC0_A", "init TC0_A",
                                  "pdf TC0_A"}));
    // The cancelled rename got no further than the choice in the view, so the model was never
    // asked.
    EXPECT_TRUE(model.log.empty());

    // A pin's rename takes the pin's name; a rename in the diagram rebuilds it.
    view.log.clear();
    // A pin hit carries no device name; PD2 is found from the pin number 5.
    menu.PopupOnPackage(THit::Pin, 5, "", 0, "PD2");
    EXPECT_TRUE(menu.State().renameEnabled);
    EXPECT_TRUE(menu.State().usageEnabled);
    // Tells the presenter that the block diagram is on display, so a rename also has to refresh
    // it, which the view logs as "rebuild".
    menu.diagramShown = true;
    menu.RenamePrphMnuClick(0);
    menu.ShowPrphUsageMnuClick(0);
    EXPECT_EQ(model.log, TStrings{"rename PD2"});
    EXPECT_EQ(view.log, (TStrings{"rebuild", "usage PD2"}));
}

TEST_F(CpuMenu, ASharedDeviceListsItsUsersOnAContextClickOnly) {
    // In this state the model names no single owner, so the presenter has to collect the users
    // itself.
    model.states["TC0"] = 6;
    model.users["TC0"] = {"Timer1", "Tally1"};
    model.users["TC0_pins"] = {"Pin1"};
    // A click with mode 0 must neither select a bean nor open the chooser while the device has
    // several users.
    menu.SelectResourceOwner(0, 10, 20, {"TC0"}, "TC0", 0);
    EXPECT_TRUE(model.log.empty());
    EXPECT_TRUE(view.chooser.empty());

    menu.SelectResourceOwner(2, 10, 20, {"TC0"}, "TC0", 0);
    // The device's own users come first, then a separator and the users of the related resources
    // from Closure.
    EXPECT_EQ(view.chooser, (TStrings{"Bean: Timer1", "Bean: Tally1", "-", "Bean: Pin1"}));
    // The chosen caption holds only a name; the position 10,20 and mode 2 in the log are kept from
    // the call that opened the chooser. A caption without the "Bean: " prefix, as on the next
    // line, selects nothing.
    menu.OneOfMoreDevicesClick("Bean: &Tally1");
    menu.OneOfMoreDevicesClick("Skin: Default");
    EXPECT_EQ(model.log, TStrings{"select Tally1 10,20 mode 2"});

    // A single user is selected at once; a plain owner goes to the tree.
    model.log.clear();
    model.users["TC0"] = {"Timer1"};
    // Pin1 would otherwise count as a second user and the chooser would open again.
    model.users.erase("TC0_pins");
    menu.SelectResourceOwner(1, 3, 4, {}, "TC0", 0);
    // Without state 6 the model names Timer1 as the owner, so even mode 0 selects it directly.
    model.states.clear();
    menu.SelectResourceOwner(0, 5, 6, {}, "TC0", 0);
    EXPECT_EQ(model.log, (TStrings{"select Timer1 3,4 mode 1", "select Timer1 5,6 mode 0"}));
}

} // namespace
} // namespace ds
