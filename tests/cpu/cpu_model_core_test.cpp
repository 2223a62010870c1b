/*
 * Exercises the core that finds, renames, allocates and reports the devices of a chip. A device is
 * addressed by a group and an index, both from 1, and is reached through a name index that takes
 * in renames when NameBuild runs. Small tests load bare name tables from text lines; the others
 * load the sample chip into the core's data and then call ModelLoaded, which must come before the
 * queries. Allocation keeps a use count and an owner on the device and asks a host object about
 * users and their states. Tests of allocation replace the null host with one that records those
 * calls.
 */
#include "cpu/cpu_model_core.h"

#include "cpu/cpu_special_flags.h"
#include "devices/i_device_owner.h"
#include "devices/pin_device.h"
#include "devices/register_group_devices.h"
#include "devices/simple_timing_device.h"
#include "devices/timer_device.h"
#include "devices/universal_model.h"
#include "environment/catalogue.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Two groups of names and hints: "Pa" and "pa" differ only in case, "Dup" occurs twice.
const std::vector<std::string> NameLines = {
    "2", "3", "Pa", "hint a", "pa", "hint b", "Dup", "", "2", "Dup", "second", "Tmr", "timer",
};

// The lines read as a group count, then for each group a name count followed by pairs of name and
// hint. NameLines gives group 1 with "Pa", "pa" and "Dup", and group 2 with "Dup" and "Tmr". The
// host is declared before the core because the core is constructed from it.
struct TNamesOnly {
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    TNamesOnly() {
        int cursor = 0;
        EXPECT_TRUE(core.LoadNameTables(NameLines, cursor));
    }
};

TEST(CpuModelCore, FindsNamesWithCaseAndOneOfTwinNames) {
    TNamesOnly t;
    EXPECT_EQ(t.core.FindDeviceName("Pa"), (TDevicePlace{1, 1}));
    EXPECT_EQ(t.core.FindDeviceName("pa"), (TDevicePlace{1, 2}));
    EXPECT_FALSE(t.core.FindDeviceName("PA"));
    EXPECT_FALSE(t.core.LocateDevice(""));
    const auto dup = t.core.FindDeviceName("Dup");
    ASSERT_TRUE(dup);
    // The index keeps one of two equal names and does not promise which, so either place is
    // accepted. The search by default name below has a definite answer, the first place.
    EXPECT_TRUE(*dup == (TDevicePlace{1, 3}) || *dup == (TDevicePlace{2, 1}));
    // The pins are the devices of group 1, which has three names here.
    EXPECT_EQ(t.core.GetPinCount(), 3);
    // A names-only model has no device objects.
    EXPECT_EQ(t.core.LocateExistingDevice("Tmr"), nullptr);
    EXPECT_EQ(t.core.FindDeviceByDefaultName("Dup"), (TDevicePlace{1, 3}));
}

TEST(CpuModelCore, RenamesAreFoundAfterTheNextBuild) {
    TNamesOnly t;
    // NameSet marks the model as changed at once, but the new name can be found only after
    // NameBuild.
    t.core.NameSet("Tmr", "Timer1");
    EXPECT_TRUE(t.core.Changed);
    t.core.NameBuild();
    EXPECT_EQ(t.core.FindDeviceName("Timer1"), (TDevicePlace{2, 2}));
    EXPECT_FALSE(t.core.FindDeviceName("Tmr"));
    // A renamed device keeps its default name, and this is what NameDefault returns to. The lookup
    // after NameDefault works without a further NameBuild.
    EXPECT_EQ(t.core.GetDeviceDefaultName("Timer1"), "Tmr");
    t.core.NameDefault();
    EXPECT_EQ(t.core.FindDeviceName("Tmr"), (TDevicePlace{2, 2}));
}

TEST(CpuModelCore, OnlyANewHintIsMarkedForSaving) {
    TNamesOnly t;
    // Setting the same text again marks the model as changed but not the hint itself. The
    // comparison is by exact text, so "Hint A" counts as new although just the case differs.
    t.core.HintSet("Pa", "hint a");
    EXPECT_TRUE(t.core.Changed);
    EXPECT_FALSE(t.core.IsHintChanged({1, 1}));
    t.core.HintSet("Pa", "Hint A");
    EXPECT_TRUE(t.core.IsHintChanged({1, 1}));
    EXPECT_EQ(t.core.GetDeviceHint("Pa"), "Hint A");
    t.core.HintSet("nobody", "x"); // ignored
    EXPECT_EQ(t.core.GetDeviceHint("nobody"), "");
}

TEST(CpuModelCore, RefusesBrokenNameTables) {
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    // Two groups are announced; the first is complete and the second has the count -1. The load
    // fails as a whole, so the valid name "A" from the first group cannot be found either.
    const std::vector<std::string> broken = {"2", "1", "A", "hint", "-1"};
    int cursor = 0;
    EXPECT_FALSE(core.LoadNameTables(broken, cursor));
    EXPECT_FALSE(core.IsLoaded());
    EXPECT_FALSE(core.FindDeviceName("A"));
    EXPECT_EQ(core.GetPinName(1), "");
    EXPECT_EQ(core.GetPinPosition(1), (std::pair<int, int>{-1, -1}));
}

TEST(CpuModelCore, KeepsAliasesWhenTheNamesHaveNone) {
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    std::vector<std::string> lines = NameLines;
    // The alias section follows the name tables. Its blank line is skipped and the entries are
    // kept sorted, so "A=Pa" comes before "T0=Tmr".
    lines.insert(lines.end(), {"[ALIASES]", "T0=Tmr", "", "A=Pa", "[_end_]"});
    int cursor = 0;
    ASSERT_TRUE(core.LoadNameTables(lines, cursor));
    EXPECT_EQ(core.Data().Aliases, (std::vector<std::string>{"A=Pa", "T0=Tmr"}));
    // The cursor tells the loader where to start, so it goes back to the first line for the second
    // load. That load has no alias section and leaves the two existing aliases in place.
    cursor = 0;
    ASSERT_TRUE(core.LoadNameTables(NameLines, cursor));
    EXPECT_EQ(core.Data().Aliases.size(), 2u);
}

TEST(CpuModelCore, AnswersVariantsFromTheModelElseTheCatalogue) {
    TNamesOnly t;
    // A loaded model without a variant name answers with an empty text, while an unloaded core
    // hands back the name it was asked about, as the last check shows.
    EXPECT_EQ(t.core.GetVariantName("Davez"), "");
    // The catalogue is global state, so it is emptied before the test relies on its having no
    // entry, and again at the end for the tests that follow.
    ResetCatalogue();
    EXPECT_EQ(t.core.GetVariantList("Davez"), std::nullopt);
    auto builtin = std::make_unique<TSavedCpuDescr>(nullptr);
    builtin->CpuVariants = std::vector<std::string>{"Built"};
    Catalogue().BuiltinCpuDescrs["Davez"] = std::move(builtin);
    // The built-in description is found although the case of the name differs.
    EXPECT_EQ(t.core.GetVariantList("davez"), std::vector<std::string>{"Built"});
    auto installed = std::make_unique<TSavedCpuDescr>(nullptr);
    installed->CpuVariants = std::vector<std::string>{"Installed"};
    // The sources are added from the weakest to the strongest: an installed CPU hides the built-in
    // one of the same name, and variants loaded in the model hide both.
    Catalogue().InstalledCpus.emplace().push_back({"Davez", std::move(installed)});
    EXPECT_EQ(t.core.GetVariantList("Davez"), std::vector<std::string>{"Installed"});
    t.core.Data().Variants = {"Loaded"};
    EXPECT_EQ(t.core.GetVariantList("Davez"), std::vector<std::string>{"Loaded"});
    ResetCatalogue();
    TNullCpuModelCoreHost host;
    TCpuModelCore unloaded{host};
    EXPECT_EQ(unloaded.GetVariantName("Davez"), "Davez");
}

TEST(CpuModelCore, GivesTheRegistersOfModuleDevicesOnly) {
    TNamesOnly t;
    auto module = std::make_unique<TBunchRegDevice>();
    module->AddRegister(MakeDeviceRegister(0x44, "TCCR0A"));
    // A register without a name still takes its place in the result, but its address is reported
    // as -1 instead of 0.
    module->AddRegister(MakeDeviceRegister(0, ""));
    // Place 2, 2 is "Tmr" in NameLines. The registers are added first because the device is moved
    // into the model here.
    t.core.Data().PlaceDevice(2, 2, std::move(module), false);
    const auto registers = t.core.GetPeripheralModuleInfo("Tmr");
    ASSERT_TRUE(registers);
    ASSERT_EQ(registers->size(), 2u);
    EXPECT_EQ(registers->front().Name, "TCCR0A");
    EXPECT_EQ(registers->back().Address, -1);
    EXPECT_EQ(t.core.GetPeripheralModuleInfo("Pa"), std::nullopt);
    EXPECT_EQ(t.core.GetPeripheralModuleInfo("nothing"), std::nullopt);
}

// Universal devices, timed or not, and DMA-like register groups carry a register table of their
// own; a comparator is a register group too but not one of them.
TEST(CpuModelCore, GivesTheOwnRegisterTableOfUniversalAndDmaDevices) {
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    const std::vector<std::string> names = {"2",     "1", "Pin", "", "4",   "Uni", "",
                                            "Timed", "",  "Dma", "", "Cmp", ""};
    int cursor = 0;
    ASSERT_TRUE(core.LoadNameTables(names, cursor));
    core.Data().PlaceDevice(1, 1, std::make_unique<TPinDevice>(), true);
    // Every device gets a named register, an unnamed one and another named one. For index 1 these
    // are "R1" at 0x21, a blank and "S1" at 0x31. The register table leaves out the blank, unlike
    // the module information in the test before, which keeps it.
    const auto place = [&](std::uint16_t index, std::unique_ptr<TBunchRegDevice> device) {
        device->AddRegister(MakeDeviceRegister(0x20 + index, "R" + std::to_string(index)));
        device->AddRegister(MakeDeviceRegister(0, ""));
        device->AddRegister(MakeDeviceRegister(0x30 + index, "S" + std::to_string(index)));
        core.Data().PlaceDevice(2, index, std::move(device), false);
    };
    place(1, std::make_unique<TUniversalDevice>());
    place(2, std::make_unique<TSimpleTimingDevice>());
    place(3, std::make_unique<TBunchRegDevice>());
    place(4, std::make_unique<TACompareDevice>());
    using TNames = std::optional<std::vector<std::string>>;
    EXPECT_EQ(core.GetDeviceRegisterTable("Uni"), (TNames{{"R1", "S1"}}));
    EXPECT_EQ(core.GetDeviceRegisterTable("Timed"), (TNames{{"R2", "S2"}}));
    EXPECT_EQ(core.GetDeviceRegisterTable("Dma"), (TNames{{"R3", "S3"}}));
    // Having no register table is reported as no value, not as an empty list, whether the device
    // is of another kind or does not exist.
    for (const char* other : {"Cmp", "Pin", "nothing"}) {
        EXPECT_EQ(core.GetDeviceRegisterTable(other), std::nullopt) << other;
    }
}

TEST(CpuModelCore, NamesThatOutgrowTheFirstIndexAreAnInternalError) {
    TNamesOnly t;
    // The index gets its size when the names are loaded. A name added to a group behind its back
    // no longer fits, and the next build throws instead of writing past the end.
    t.core.Data().Groups[1].Names.push_back("Extra");
    try {
        t.core.BuildNameIndex();
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below sees nothing but the core's own error.
        FAIL() << "the index grew";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "internal error in allocated binTree size");
    }
}

// The data roots come first so that the chip's files are in place before the constructor body
// loads them. The model object is needed for loading alone: it writes into the core's data, which
// stays after the model is gone.
struct TDavezCore {
    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    TNullCpuModelHost loaderHost{core.Data()};
    TDavezCore() {
        TUniversalModel model(core.Data(), loaderHost);
        model.LoadFullModel("_Davez");
        core.ModelLoaded();
    }
};

TEST(CpuModelCore, FindsDevicesThroughTheKindIndex) {
    TDavezCore t;
    std::vector<std::uint16_t> states;
    const auto pins = t.core.FindDevicesEx({FeatISPIN}, {}, &states, "");
    ASSERT_EQ(pins.size(), 32u);
    EXPECT_EQ(pins.front(), "PD3");
    // The states are parallel to the names, one for each of the 32 pins, and 0 means that the pin
    // is free.
    EXPECT_EQ(states, std::vector<std::uint16_t>(32, 0));
    // An empty query scans every group, so it lists every device object.
    EXPECT_EQ(t.core.FindDevicesEx({}, {}, nullptr, "").size(), 148u);
    EXPECT_EQ(t.core.GetPinName(1), "PD3");
    EXPECT_EQ(t.core.GetPinNumber("PD3"), 1);
    // Pin numbers run from 1 to 32. Both 0 and 33 lie outside and give an empty name, the position
    // -1, -1 and no source, without an error.
    EXPECT_EQ(t.core.GetPinName(33), "");
    EXPECT_EQ(t.core.GetPinName(0), "");
    EXPECT_EQ(t.core.GetPinPosition(0), (std::pair<int, int>{-1, -1}));
    EXPECT_EQ(t.core.GetPinPosition(33), (std::pair<int, int>{-1, -1}));
    EXPECT_EQ(t.core.GetPinSource(33), nullptr);
}

TEST(CpuModelCore, NumbersPinsByPackageAndPortsByAddress) {
    TDavezCore t;
    t.core.RegBase = 0x20;
    // PD3 is bit 3 of its port and pin 1 of the package.
    EXPECT_EQ(t.core.GetDeviceNumber("PD3"), 1);
    EXPECT_EQ(t.core.GetPinNumber("PD3"), 1);
    // The register base is added to stored addresses: 0x25 plus 0x20 is 0x45. The special
    // registers move in the same way, so PINB appears as 67, which is 0x23 plus 0x20, and DDRB as
    // 68.
    EXPECT_EQ(t.core.GetDeviceNumber("PORTB"), 0x25 + 0x20);
    // A device without a number and a name that does not exist both give -1, so the result cannot
    // tell them apart.
    EXPECT_EQ(t.core.GetDeviceNumber("TC0"), -1);
    EXPECT_EQ(t.core.GetDeviceNumber("nothing"), -1);
    EXPECT_EQ(t.core.GetDeviceSpecials("PORTB"),
              (std::vector<std::string>{"PINB(In)=67", "DDRB(Dir)=68"}));
    EXPECT_EQ(t.core.GetDeviceSpecialsEx("PORTB").front(), "PINB(In)=67:0");
    // An interrupt vector's own address is not moved by the register base.
    const auto vector = t.core.GetDeviceSpecials("RESET");
    EXPECT_EQ(vector.back(), "Vector(InterruptVectorAddress)=0");
    EXPECT_TRUE(t.core.GetDeviceSpecials("nothing").empty());
}

TEST(CpuModelCore, ReadsTheGlobalPriorityDevice) {
    TDavezCore t;
    const std::string global = t.core.GetGlobalPriorityDevice();
    EXPECT_EQ(global, "GlobalInt");
    TCpuSpecialFlags flags;
    // Cleared beforehand so that the true value checked below must come from the specials of the
    // device.
    flags.SeparateBitFunctions = false;
    ApplyCpuSpecials(t.core.GetDeviceSpecials(global), flags);
    EXPECT_EQ(flags.ManualVersion, "DS40002061B");
    EXPECT_TRUE(flags.SeparateBitFunctions);
    EXPECT_FALSE(flags.AllowPinSharing);

    // A names-only model has no device objects and so no priority device. The core treats that as
    // an error and throws instead of returning an empty name.
    TNamesOnly names;
    try {
        (void)names.core.GetGlobalPriorityDevice();
        FAIL() << "a model without priority device passed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "\"Global Priority\" device not found in the CPU");
    }
}

TEST(CpuModelCore, ShowsFreePortPinsAsTheyAreInitialised) {
    TDavezCore t;
    constexpr int FeatPIN = 89;
    constexpr int FeatPOUT = 90;
    const auto pins =
        t.core.FindDevicesEx({FeatPORT, FeatISPIN, FeatPIN, FeatPOUT}, {}, nullptr, "");
    ASSERT_FALSE(pins.empty());
    const std::string& pin = pins.front();
    EXPECT_EQ(t.core.GetDeviceUsageState(pin, TUnusedPinInit::None), 0);
    EXPECT_EQ(t.core.GetDeviceUsageState(pin, TUnusedPinInit::Inputs), 40);
    EXPECT_EQ(t.core.GetDeviceUsageState(pin, TUnusedPinInit::Outputs), 41);
    // A ground pin is free as well, but it is no port pin and so is not shown as initialised.
    EXPECT_EQ(t.core.GetDeviceUsageState("GND_3", TUnusedPinInit::Outputs), 0);
    TNullDeviceOwner bean;
    t.core.ResourceUse(pin, &bean);
    // The first bean to use a pin becomes its source, and the pin is reached here by its package
    // number.
    EXPECT_EQ(t.core.GetPinSource(t.core.GetPinNumber(pin)), &bean);
    // Used by a bean whose state the null host gives as 0: still no unused pin.
    EXPECT_EQ(t.core.GetDeviceUsageState(pin, TUnusedPinInit::Inputs), 0);
    // The numbers end with a 0, which cannot be a pin because pins count from 1. An unknown device
    // gives the 0 alone, so the result is not empty.
    EXPECT_EQ(t.core.GetDevicePinNumbers("PD4"), (std::vector<std::uint16_t>{2, 0}));
    EXPECT_EQ(t.core.GetDevicePinNumbers("nothing"), std::vector<std::uint16_t>{0});
    EXPECT_FALSE(t.core.GetVisibleDevices().empty());
}

TEST(CpuModelCore, FindsChannelsOfPinsOnCountersAndConverters) {
    TDavezCore t;
    // Timer/Counter0 counts external clocks on T0, pin 2 (PD4).
    EXPECT_GE(t.core.GetTimerChannelIndex("TC0", "PD4"), 0);
    // The result is -1 in both failing cases: a pin that does not belong to the counter, and a
    // first argument that is no counter at all.
    EXPECT_EQ(t.core.GetTimerChannelIndex("TC0", "PD3"), -1);
    EXPECT_EQ(t.core.GetTimerChannelIndex("PD4", "PD4"), -1);
    const int channel = t.core.GetADChannelIndex("ADC_RESULT", t.core.GetPinName(23));
    EXPECT_EQ(channel, 0); // pin 23 is PC0, ADC0
    EXPECT_EQ(t.core.GetADChannelIndex("ADC_RESULT", "PC2"), 2);
    EXPECT_EQ(t.core.GetADChannelIndex("ADC_RESULT", "PD4"), -1);
}

TEST(CpuModelCore, ReportsRegisterAddressesWithTheRegisterBase) {
    TDavezCore t;
    TDeviceFeatureSet part;
    // The address is read first with no register base set, so that the same request can be
    // compared after the base has moved it by 0x20.
    const std::int64_t address = t.core.GetDeviceFeatureValue("PORTD", {FeatPORT}, part);
    ASSERT_NE(address, -1);
    EXPECT_TRUE(part.Contains(FeatPORT));
    t.core.RegBase = 0x20;
    std::int32_t mask = 7;
    EXPECT_EQ(t.core.GetDeviceFeatureAddress("PORTD", {FeatPORT}, mask, part), address + 0x20);
    // A failed lookup also resets its outputs: the mask becomes 0 and the set of found features is
    // emptied, so nothing from the preceding successful call is left in them.
    EXPECT_EQ(t.core.GetDeviceFeatureAddress("nothing", {FeatPORT}, mask, part), -1);
    EXPECT_EQ(mask, 0);
    EXPECT_TRUE(part.Empty());
    EXPECT_EQ(t.core.GetDeviceFeatureText("PD3", {FeatPORT}), "");
}

TEST(CpuModelCore, CarriesNamesAndHintsOverFromAnotherCpu) {
    TDavezCore previous;
    previous.core.NameSet("PD3", "Button");
    previous.core.NameBuild();
    // The hint is set under the new name, which can be used here because NameBuild has already
    // run.
    previous.core.HintSet("Button", "the user's button");
    TDavezCore next;
    // The first pass carries the name over, but "Button" cannot yet be found in this model and its
    // hint is not applied. After NameBuild the device still shows the model's own hint.
    next.core.CPURename(previous.core);
    next.core.NameBuild();
    EXPECT_EQ(next.core.ResolveDeviceName("PD3"), "Button");
    EXPECT_EQ(next.core.GetDeviceHint("Button"), "pin 1: PD3 / INT1 / OC2B / PCINT19");
    // The hint goes to a name this model knew before the next build; "Button" was new to it.
    next.core.CPURename(previous.core);
    EXPECT_EQ(next.core.GetDeviceHint("Button"), "the user's button");
}

TEST(CpuModelCore, ResolvesDatabaseNamesOutsideInterruptGroups) {
    TDavezCore t;
    t.core.NameSet("PD3", "Button");
    t.core.NameSet("INT0_vect", "OnButton");
    t.core.NameBuild();
    // The current name and the database name both lead to the current name. The renamed interrupt
    // vector gives an empty text, the same as an unknown name.
    EXPECT_EQ(t.core.ResolveDeviceName("Button"), "Button");
    EXPECT_EQ(t.core.ResolveDeviceName("PD3"), "Button");
    EXPECT_EQ(t.core.ResolveDeviceName("INT0_vect"), "");
    EXPECT_EQ(t.core.ResolveDeviceName("nothing"), "");
}

// A round of renames takes effect at the next build: until then every renamed device is found
// by its old name and none by its new one, however the renames scrambled the order of names.
TEST(CpuModelCore, ARoundOfRenamesTakesEffectAtTheNextBuild) {
    TDavezCore t;
    const auto pins = t.core.FindDevicesEx({FeatISPIN}, {}, nullptr, "");
    ASSERT_EQ(pins.size(), 32u);
    for (const std::string& pin : pins) {
        // Earlier pins already carry their new names at this point, while this one must still be
        // found by its old name. The hint is read before the rename to have something to compare
        // with.
        const std::string hint = t.core.GetDeviceHint(pin);
        t.core.NameSet(pin, "zz_" + pin);
        EXPECT_TRUE(t.core.IsDevice(pin)) << pin;
        EXPECT_EQ(t.core.GetDeviceHint(pin), hint) << pin;
        EXPECT_FALSE(t.core.IsDevice("zz_" + pin)) << pin;
    }
    t.core.NameBuild();
    for (const std::string& pin : pins) {
        EXPECT_FALSE(t.core.IsDevice(pin)) << pin;
        EXPECT_TRUE(t.core.IsDevice("zz_" + pin)) << pin;
    }
}

TEST(CpuModelCore, ReportsOwnersAndSharedUse) {
    TDavezCore t;
    TNullDeviceOwner first;
    TNullDeviceOwner second;
    TDevHierarchy* pin = t.core.LocateExistingDevice("PD4");
    ASSERT_NE(pin, nullptr);
    // Starts at 99 to show that the call writes 0 for a free device and does not leave the
    // variable alone.
    std::uint16_t state = 99;
    EXPECT_EQ(t.core.GetDeviceOwner("PD4", state), nullptr);
    EXPECT_EQ(state, 0);
    pin->Use(0);
    pin->SetOwner(&first, nullptr);
    EXPECT_EQ(t.core.GetDeviceOwner("PD4", state), &first);
    // A second use raises the count, but the owner set first stays. With two uses the reported
    // state is the shared one and no longer that of a single bean.
    pin->Use(0);
    pin->SetOwner(&second, nullptr);
    EXPECT_EQ(t.core.GetDeviceOwner("PD4", state), &first);
    EXPECT_EQ(state, TCpuModelCore::SharedState);
}

// Records what the core asks of the CPU bean; the registered users and the owners' states (2
// unless set) are set by the test.
struct TRecordingHost final : ICpuModelCoreHost {
    // The answer to a question about one remaining user, whatever the device name. RegisteredUsers
    // below answers for all users, by name.
    IDeviceOwner* RegisteredUser = nullptr;
    // std::less<> lets find take a string_view directly, without building a std::string for each
    // lookup.
    std::map<std::string, std::vector<IDeviceOwner*>, std::less<>> RegisteredUsers;
    std::map<const IDeviceOwner*, std::uint16_t> States;
    TNullDeviceOwner Cpu;
    // Kept in call order, because a test compares the order in which the beans are asked to check
    // their settings again.
    std::vector<std::pair<IDeviceOwner*, std::string>> Rechecks;
    int Used = 0;
    int Released = 0;
    int AllReleased = 0;
    [[nodiscard]] std::uint16_t OwnerState(IDeviceOwner& owner) const override {
        const auto at = States.find(&owner);
        return at == States.end() ? 2 : at->second;
    }
    [[nodiscard]] std::vector<IDeviceOwner*>
    FindResourceUsers(std::string_view name) const override {
        const auto at = RegisteredUsers.find(name);
        return at == RegisteredUsers.end() ? std::vector<IDeviceOwner*>() : at->second;
    }
    [[nodiscard]] IDeviceOwner* FindResourceUser(std::string_view) const override {
        return RegisteredUser;
    }
    void RecheckSettings(IDeviceOwner& owner, std::string_view name) override {
        Rechecks.emplace_back(&owner, std::string(name));
    }
    void NamesRebuilt() override {}
    void ResourceUsed(std::string_view, IDeviceOwner*) override { ++Used; }
    void ResourceReleased(std::string_view) override { ++Released; }
    void AllResourcesReleased() override { ++AllReleased; }
    [[nodiscard]] IDeviceOwner* CpuOwner() override { return &Cpu; }
};

struct TDavezAllocation {
    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    TRecordingHost host;
    TCpuModelCore core{host};
    TNullCpuModelHost loaderHost{core.Data()};
    TNullDeviceOwner first;
    TNullDeviceOwner second;
    TDavezAllocation() {
        TUniversalModel model(core.Data(), loaderHost);
        model.LoadFullModel("_Davez");
        core.ModelLoaded();
    }
    // The name must belong to a device of the chip: the result is dereferenced without a check,
    // and the lookup gives null for an unknown name.
    [[nodiscard]] const TDevHierarchy& Device(std::string_view name) const {
        return *core.LocateExistingDevice(name);
    }
};

TEST(CpuModelCore, SecondBeanSharesADeviceAndGetsItBackOnRelease) {
    TDavezAllocation t;
    t.core.ResourceUse("TC0_OCA", &t.first);
    EXPECT_TRUE(t.core.Changed);
    // Reset so that the next call is seen by itself. The first use of a device changes the model,
    // and a second use of the same device does not.
    t.core.Changed = false;
    t.core.ResourceUse("TC0_OCA", &t.second);
    EXPECT_FALSE(t.core.Changed);
    EXPECT_EQ(t.Device("TC0_OCA").GetUsageCount(), 2);
    EXPECT_EQ(t.Device("TC0_OCA").GetOwner(), &t.first);
    std::uint16_t state = 0;
    EXPECT_EQ(t.core.GetDeviceOwner("TC0_OCA", state), &t.first);
    EXPECT_EQ(state, TCpuModelCore::SharedState);
    EXPECT_TRUE(t.core.IsDeviceShared("TC0_OCA"));
    const std::vector<std::pair<IDeviceOwner*, std::string>> both = {{&t.second, "TC0_OCA"},
                                                                     {&t.first, "TC0_OCA"}};
    // The first use asked nobody to check again. The second asks the newcomer first and then the
    // bean that already held the device.
    EXPECT_EQ(std::vector(t.host.Rechecks.begin(), t.host.Rechecks.begin() + 2), both);
    EXPECT_EQ(t.host.Used, 2);

    // On release the core asks the host who still uses the device. The count falls from 2 to 1 and
    // ownership passes from the first bean to the second.
    t.host.RegisteredUser = &t.second;
    t.core.ResourceRelease("TC0_OCA");
    EXPECT_EQ(t.Device("TC0_OCA").GetUsageCount(), 1);
    EXPECT_EQ(t.Device("TC0_OCA").GetOwner(), &t.second);
    EXPECT_EQ(t.host.Released, 1);
    t.core.ResourceUse("no such device", &t.first); // ignored
    EXPECT_EQ(t.host.Used, 2);
}

// A device used twice shows the state of the bean that holds it: a port, that of its members
// from the last one, the first with an owner, so a pin the two beans share makes the port shared
// however many pins one of them holds alone; a device whose one registered user is not the bean
// holding it, the holder's state.
TEST(CpuModelCore, ADeviceUsedTwiceShowsTheStateOfItsHolder) {
    TDavezAllocation t;
    // Different states for the two beans, so that the result shows whose state was taken.
    t.host.States = {{&t.first, 2}, {&t.second, 3}};
    for (const char* pin : {"PB0", "PB1", "PB2", "PB3", "PB4", "PB5", "PB6"}) {
        t.core.ResourceUse(pin, &t.first);
        t.host.RegisteredUsers[pin] = {&t.first};
    }
    // PB7 is the last member of the port and is used by both beans. As members are looked at from
    // the last one, PB7 decides, and the seven pins the first bean holds alone do not matter.
    for (TNullDeviceOwner* bean : {&t.first, &t.second}) {
        t.core.ResourceUse("PORTB", bean);
        t.core.ResourceUse("PB7", bean);
    }
    t.host.RegisteredUsers["PORTB"] = {&t.first, &t.second};
    t.host.RegisteredUsers["PB7"] = {&t.first, &t.second};
    EXPECT_EQ(t.core.GetDeviceUsageState("PORTB", TUnusedPinInit::None),
              TCpuModelCore::SharedState);

    t.core.ResourceUse("PD4", &t.first);
    t.core.ResourceUse("PD4", &t.second);
    // PD4 has two uses but one registered user, the second bean, while the first is the owner. The
    // state is then the owner's 2, neither the shared state nor the second bean's 3.
    t.host.RegisteredUsers["PD4"] = {&t.second};
    std::uint16_t state = 0;
    EXPECT_EQ(t.core.GetDeviceOwner("PD4", state), &t.first);
    EXPECT_EQ(state, 2);
}

TEST(CpuModelCore, DependencyRecordsCountUsesWithoutOwners) {
    TDavezAllocation t;
    const auto oca = *t.core.FindDeviceName("TC0_OCA");
    const auto ocb = *t.core.FindDeviceName("TC0_OCB");
    const auto pin = *t.core.FindDeviceName("PD5");
    // A record has a left side and a right side of devices, here TC0_OCA on the left and TC0_OCB
    // with PD5 on the right. The question can be asked from either side: PD5 leads back to
    // TC0_OCA.
    t.core.Data().DependencyChain1.push_back(
        {{{oca.Group, oca.Index}}, {{ocb.Group, ocb.Index}, {pin.Group, pin.Index}}});
    EXPECT_EQ(t.core.GetDependentDevices("TC0_OCA"), (std::vector<std::string>{"TC0_OCB", "PD5"}));
    EXPECT_EQ(t.core.GetDependentDevices("PD5"), std::vector<std::string>{"TC0_OCA"});

    t.core.ResourceUse("TC0_OCA", &t.first);
    // A use passed on through a record raises the count but sets no owner, so a device can be in
    // use and have none. The release passes on the same way and takes the count back to 0.
    EXPECT_EQ(t.Device("PD5").GetUsageCount(), 1);
    EXPECT_EQ(t.Device("PD5").GetOwner(), nullptr);
    t.core.ResourceRelease("TC0_OCA");
    EXPECT_TRUE(t.Device("PD5").IsFree());

    // With the switch off, a use stays with the named device and the devices on the other side of
    // the record remain free.
    t.core.PropagateDependencies = false;
    t.core.ResourceUse("TC0_OCA", &t.first);
    EXPECT_TRUE(t.Device("PD5").IsFree());
}

// A bean that holds a device both itself and through another device stays its owner after its
// own release; once the other device's release frees it, no later user may see that bean.
TEST(CpuModelCore, ADeviceFreedThroughAnotherDeviceForgetsItsOwner) {
    struct TRow {
        const char* name;
        const char* held;
        const char* through;
        bool dependency;
    };
    const TRow rows[] = {
        {"channel_of_a_counter", "TC0_OCA", "TC0", false},
        {"dependency_record", "PD5", "TC0_OCA", true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TDavezAllocation t;
        // The counter and its channel are already related in the sample chip. The second row has
        // no such link, so a dependency record is added for it.
        if (row.dependency) {
            const auto from = *t.core.FindDeviceName(row.through);
            const auto to = *t.core.FindDeviceName(row.held);
            t.core.Data().DependencyChain1.push_back(
                {{{from.Group, from.Index}}, {{to.Group, to.Index}}});
        }
        t.core.ResourceUse(row.held, &t.first);
        // The held device now has two uses, its own and the one through the other device. Its own
        // release leaves one, and the release of the other device ends that as well.
        t.core.ResourceUse(row.through, &t.first);
        // The host still names the bean as a user, so the release that follows keeps it as the
        // owner.
        t.host.RegisteredUser = &t.first;
        t.core.ResourceRelease(row.held);
        EXPECT_EQ(t.Device(row.held).GetOwner(), &t.first);
        t.host.RegisteredUser = nullptr;
        t.core.ResourceRelease(row.through);
        EXPECT_TRUE(t.Device(row.held).IsFree());
        EXPECT_EQ(t.Device(row.held).GetOwner(), nullptr);

        // The held device is used again, now through the second bean's device. An owner left over
        // from before would appear here.
        t.core.ResourceUse(row.through, &t.second);
        std::uint16_t state = 0;
        EXPECT_NE(t.core.GetDeviceOwner(row.held, state), &t.first);
    }
}

TEST(CpuModelCore, UsesTheFreeRunningChannelsOfTheCounter) {
    TDavezAllocation t;
    // The sample's counters have no free-running channel; one is given to Timer/Counter0.
    auto* counter = dynamic_cast<TTimerDevice*>(t.core.LocateExistingDevice("TC0"));
    ASSERT_NE(counter, nullptr);
    TDevHierarchy* channel = t.core.LocateExistingDevice("TC2_OCB");
    // The channel is borrowed from another counter, so its count cannot be confused with uses of
    // the channels that belong to TC0.
    counter->AddFreeRunChannel(channel);
    // The call names a channel, and the core goes from it to the counter above and uses that
    // counter's free-running channels. Calls for TC0_OCA and TC0_OCB therefore reach the same
    // device, and each needs its own release.
    t.core.UseCounterChannels("TC0_OCA", &t.first);
    EXPECT_EQ(channel->GetUsageCount(), 1);
    EXPECT_EQ(channel->GetOwner(), &t.first);
    t.core.UseCounterChannels("TC0_OCB", &t.second); // used and owned: a second allocation
    EXPECT_EQ(channel->GetUsageCount(), 2);
    EXPECT_EQ(channel->GetOwner(), &t.first);
    t.core.ReleaseCounterChannels("TC0_OCB");
    t.core.ReleaseCounterChannels("TC0_OCA");
    EXPECT_TRUE(channel->IsFree());
    t.core.UseCounterChannels("PD3", &t.first); // no counter above a pin
    EXPECT_TRUE(channel->IsFree());
}

TEST(CpuModelCore, ReleasingEverythingFreesEveryDevice) {
    TDavezAllocation t;
    t.core.ResourceUse("PD4", &t.first);
    t.core.ResourceUse("PD4", &t.second);
    t.core.ResourceUse("TC0_OCA", &t.first);
    // One call clears a device whatever its count, so PD4 with two uses is free afterwards. The
    // host is told once for the whole operation and not once per device.
    t.core.ResourceAllRelease();
    EXPECT_EQ(t.host.AllReleased, 1);
    EXPECT_TRUE(t.Device("PD4").IsFree());
    EXPECT_EQ(t.Device("PD4").GetOwner(), nullptr);
    EXPECT_TRUE(t.Device("TC0_OCA").IsFree());
}

TEST(CpuModelCore, FindsDevicesInKindIndexOrderWithOneStatePerName) {
    TDavezAllocation t;
    t.core.ResourceUse("PD4", &t.first);
    // Ports recorded before pins: the ports come first, though their group comes second.
    t.core.KindIndex().Clear();
    t.core.KindIndex().AddKindGroup({FeatPORT}, 2);
    t.core.KindIndex().AddKindGroup({FeatPORT}, 1);
    std::vector<std::uint16_t> states;
    const auto names = t.core.FindDevicesEx({FeatPORT}, {}, &states, "");
    ASSERT_EQ(names.size(), states.size());
    ASSERT_GT(names.size(), 3u);
    EXPECT_EQ(std::vector(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"PORTB", "PORTC", "PORTD"}));
    for (std::size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        // Using one pin also makes its port appear as used, so PORTD has a state although just PD4
        // was taken. The 2 is the host's default owner state.
        const bool used = names[k] == "PD4" || names[k] == "PORTD";
        EXPECT_EQ(states[k], used ? 2 : 0);
    }
    // A kind set the index does not know scans every group in order.
    t.core.KindIndex().Clear();
    EXPECT_EQ(t.core.FindDevicesEx({FeatPORT}, {}, nullptr, "").front(), "PD3");
    // The filter keeps devices having a special register of that name.
    EXPECT_EQ(t.core.FindDevicesEx({FeatPORT}, {}, nullptr, "DDRB"),
              std::vector<std::string>{"PORTB"});
}

TEST(CpuModelCore, AnswersMembersVectorsAndSupplyPins) {
    TDavezAllocation t;
    // A single member is given only when there is exactly one match. Port B has eight pins, so the
    // answer is empty, while the call for all related devices lists the eight.
    EXPECT_EQ(t.core.GetSingleDeviceMember("PORTB", {FeatISPIN}, {}), "");
    EXPECT_EQ(t.core.GetRelatedDevices("PORTB", {FeatISPIN}, {}).size(), 8u);
    // A pin has no members: its cooperatives stand in.
    EXPECT_EQ(t.core.GetRelatedDevices("PD3", {}, {}), std::vector<std::string>{"TC2_OCB"});
    EXPECT_TRUE(t.core.GetRelatedDevices("nothing", {}, {}).empty());
    EXPECT_FALSE(t.core.IsNonVectorDevice("INT0_vect"));
    EXPECT_TRUE(t.core.IsNonVectorDevice("PD3")); // an interrupt pin
    EXPECT_TRUE(t.core.IsNonVectorDevice("PORTB"));
    EXPECT_FALSE(t.core.IsNonVectorDevice("nothing"));

    t.core.ResourceUse("PB1", &t.first);
    // A port counts as used by another bean when one of its pins is. For the bean that holds the
    // pin itself the answer is false.
    EXPECT_TRUE(t.core.IsDeviceUsedByOther("PORTB", &t.second));
    EXPECT_FALSE(t.core.IsDeviceUsedByOther("PORTB", &t.first));

    const auto supply = t.core.GetSupplyPinNumbers();
    ASSERT_FALSE(supply[0].empty());
    EXPECT_EQ(supply[0].back(), 4); // VCC_4, the first found, comes last
    EXPECT_EQ(t.core.GetPinName(supply[1].back()), "GND_3");
}

TEST(CpuModelCore, ReleasingEverythingGivesTheCpuDeviceToTheCpuBean) {
    TDavezAllocation t;
    // The sample chip has no device of this name in the test's hands until a counter is renamed;
    // the rename needs NameBuild before ResourceUse can find it.
    t.core.NameSet("TC0", "CPU");
    t.core.NameBuild();
    t.core.ResourceUse("CPU", &t.first);
    t.core.ResourceUse("PD4", &t.first);
    t.core.ResourceAllRelease();
    EXPECT_TRUE(t.Device("PD4").IsFree());
    // The device named "CPU" is not left free like the others: after everything is released it has
    // one use, owned by the host's CPU bean, even though another bean held it before.
    EXPECT_EQ(t.Device("CPU").GetUsageCount(), 1);
    EXPECT_EQ(t.Device("CPU").GetOwner(), &t.host.Cpu);
}

TEST(CpuModelCore, ChecksThatEachGroupHasAFreeDevice) {
    TDavezAllocation t;
    // Semicolons separate the groups and commas the devices within one. Each group needs at least
    // one free device, so once PD5 is used the second group fails, whatever is free in the first.
    EXPECT_TRUE(t.core.HasFreeDeviceInEachGroup("PD3,PD4;PD5"));
    t.core.ResourceUse("PD5", &t.first);
    EXPECT_FALSE(t.core.HasFreeDeviceInEachGroup("PD3,PD4;PD5"));
    t.core.ResourceUse("PD3", &t.first);
    // PD3 and PD5 are used by now, but PD4 is left in the first group and PD6 in the second.
    EXPECT_TRUE(t.core.HasFreeDeviceInEachGroup("PD3,PD4;PD5,PD6"));
    // As the allocation list writes them: each group after its property's name.
    EXPECT_FALSE(t.core.HasFreeDeviceInEachGroup("Pin=PD5"));
    // The text up to the equals sign is not taken as a device. Both pins of the first group are in
    // use, so the result is false although PD4 in the second group is free.
    EXPECT_FALSE(t.core.HasFreeDeviceInEachGroup("Pin=PD3,PD5;Clock=PD4"));
    EXPECT_TRUE(t.core.HasFreeDeviceInEachGroup("Pin=PD3,PD4;Clock=PD6"));
}

} // namespace
} // namespace ds
