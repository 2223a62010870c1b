#pragma once
// Beans with peripheral items on the sample chip for the hardware item tests: each timer bean has
// a counter, a compare channel of that counter and a serial channel, all of the real peripheral
// item class; a pins bean holds pin and port items; the CPU bean's class is the test's choice.

#include "hwitems/hw_item_classes.h"
#include "hwitems/prph_item.h"

#include "cpu/cpu_project_services.h"
#include "cpu/cpu_universal.h"
#include "cpu/sample_cpu_fixture.h"
#include "environment/env_config.h"
#include "project/bean.h"
#include "project/cpu_items.h"

#include "foundation/ks_sts.h"
#include "items/item_class_registry.h"
#include "items/items_test_support.h"
#include "project/program_options.h"
#include "support/list_catalogue.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ds::test {

// A bean with a counter, a compare channel of that counter and a serial channel.
inline constexpr std::string_view TmrDescription =
    "[Tmr]\nDescription=Timer\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=4\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Tmr\n"
    "[Property]\nType=TPrphItem\nName=Counter\nSymbol=Counter\nAllocate=yes\n"
    "[Property]\nType=TPrphItem\nName=Channel\nSymbol=Channel\nAllocate=no\nFthrLink=Counter\n"
    "[Property]\nType=TPrphItem\nName=Serial\nSymbol=Serial\nAllocate=yes\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// A bean with pin and port items: a pin with pull and direction items, a port, a serial channel
// with an RxD pin listing only the channel's pins, and a pin whose index follows the first pin.
inline constexpr std::string_view PinsDescription =
    "[Pins]\nDescription=Pins\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=8\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Pins\n"
    "[Property]\nType=TPullItem\nName=Pull resistor\nSymbol=Pull\n"
    "[Property]\nType=TDrctItem\nName=Direction\nSymbol=Dir\n"
    "[Property]\nType=TPortItem\nName=Pin\nSymbol=Pin\nAllocate=yes\nPortType=pin\n"
    "PullLink=Pull\nDrctLink=Dir\n"
    "[Property]\nType=TPortItem\nName=Port\nSymbol=Port\nAllocate=yes\nPortType=port\n"
    "[Property]\nType=TPrphItem\nName=Serial\nSymbol=Serial\nAllocate=yes\n"
    "[Property]\nType=TPortItem\nName=Receive pin\nSymbol=RxD\nAllocate=yes\n"
    "HideNotConnected=yes\nPortType=RxD\nCnctLink=Serial\n"
    "[Property]\nType=TPortItem\nName=Twin pin\nSymbol=Twin\nAllocate=no\nPortType=pin\n"
    "SameIndxLink=Pin\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// A bean with control items: stop bits, word width and parity of a serial channel, the
// resolution of an A/D converter and the direction, open drain and edge of a pin, each following
// its peripheral.
inline constexpr std::string_view CtrlDescription =
    "[Ctrl]\nDescription=Controls\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=11\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Ctrl\n"
    "[Property]\nType=TPrphItem\nName=Serial\nSymbol=Serial\nAllocate=no\n"
    "[Property]\nType=TStopBitsItem\nName=Stop bits\nSymbol=Stop\nPrphLink=Serial\n"
    "[Property]\nType=TWordWdthItem\nName=Width\nSymbol=Width\nPrphLink=Serial\n"
    "[Property]\nType=TPariItem\nName=Parity\nSymbol=Parity\nPrphLink=Serial\n"
    "[Property]\nType=TPrphItem\nName=Converter\nSymbol=Converter\nAllocate=no\n"
    "[Property]\nType=TADrsItem\nName=Resolution\nSymbol=Resolution\nPrphLink=Converter\n"
    "[Property]\nType=TPrphItem\nName=Pin\nSymbol=Pin\nAllocate=no\n"
    "[Property]\nType=TDrctItem\nName=Direction\nSymbol=Dir\nPrphLink=Pin\n"
    "InitDirLink=Pin\n"
    "[Property]\nType=T_ODEItem\nName=Open drain\nSymbol=Drain\nPrphLink=Pin\n"
    "[Property]\nType=TEdgeItem\nName=Edge\nSymbol=Edge\nPrphLink=Pin\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// A bean with a pin and a port item, each with its signal-name item.
inline constexpr std::string_view SignalsDescription =
    "[Signals]\nDescription=Signals\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=5\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Sig\n"
    "[Property]\nType=TPortItem\nName=Pin\nSymbol=Pin\nAllocate=no\nPortType=pin\n"
    "[Property]\nType=TPortItem\nName=Port\nSymbol=Port\nAllocate=no\nPortType=port\n"
    "[Property]\nType=TSignName\nName=Pin signal\nSymbol=PinSignal\nPin_Link=Pin\n"
    "[Property]\nType=TSignName\nName=Port signals\nSymbol=PortSignals\nPin_Link=Port\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// A bean with an edge pin and its edge item.
inline constexpr std::string_view EdgePinsDescription =
    "[EdgePins]\nDescription=Edge pins\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Edge\n"
    "[Property]\nType=TEdgeItem\nName=Edge\nSymbol=Edge\n"
    "[Property]\nType=TEdgePinItem\nName=Pin\nSymbol=Pin\nAllocate=yes\nPortType=pin\n"
    "EdgeLink=Edge\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// A bean with a converter item and a pin item of requested number.
inline constexpr std::string_view PinNumDescription =
    "[PinNum]\nDescription=Pin number\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Num\n"
    "[Property]\nType=TPrphItem\nName=Converter\nSymbol=Converter\nAllocate=no\n"
    "[Property]\nType=TPinNumItem\nName=Pin\nSymbol=Pin\nAllocate=no\nPortType=pin\n"
    "PinNumber=-1\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

inline TDeviceFeatureSet Features(std::string_view keywords) {
    return ParseFeatureKeywords(keywords).value_or(TDeviceFeatureSet{});
}

// Replaces the one occurrence of part in text; a part not found fails the test.
inline void ReplaceOnce(std::string& text, std::string_view part, std::string_view by) {
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    if (at != std::string::npos) {
        text.replace(at, part.size(), by);
    }
}

// Makes the symbol tables of the item's bean current, as the bean's own symbol definition does
// before its items define theirs. An item that takes a device marks its bean, which the project
// then checks, and that check's main-module run leaves no tables current.
inline void SelectBeanSymbols(const TInspItem& item) {
    TBean* const bean = TBean::GetItemBean(&item);
    ASSERT_NE(bean, nullptr);
    bean->SelectSymbolLists();
}

using TDatabaseEdit = std::function<void(std::string& database)>;

// sharing: the chip's database allows peripheral and pin sharing.
template <class TCpuType, bool sharing = false> class TPrphBeanFixture : public ::testing::Test {
protected:
    TPrphBeanFixture() : TPrphBeanFixture(TDatabaseEdit{}) {}
    // edit, when given, changes the chip's database text before the chip is made.
    explicit TPrphBeanFixture(const TDatabaseEdit& edit) {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        RegisterHwItemClasses();
        // The plain peripheral item stands for a device of any kind in these beans; the
        // start-up registers no class a real definition could name for that.
        RegisterItemClass("TPrphItem", MakeItemOfClass<TPrphItem>);
        InstallSampleCpu(roots);
        if (sharing || edit) {
            std::string database = RepositoryDataFile("CPUs/_Davez.dat");
            if (sharing) {
                ReplaceOnce(database, "KS_SPEC_ALLOW_PIN_SHARING\n0H\n",
                            "KS_SPEC_ALLOW_PIN_SHARING\n1H\n");
            }
            if (edit) {
                edit(database);
            }
            roots.WriteInstalled("CPUs/_Davez.dat", database);
        }
        roots.WriteInstalled("Beans/Tmr/Tmr.bean", TmrDescription);
        roots.WriteInstalled("Beans/Pins/Pins.bean", PinsDescription);
        roots.WriteInstalled("Beans/Ctrl/Ctrl.bean", CtrlDescription);
        roots.WriteInstalled("Beans/Signals/Signals.bean", SignalsDescription);
        roots.WriteInstalled("Beans/EdgePins/EdgePins.bean", EdgePinsDescription);
        roots.WriteInstalled("Beans/PinNum/PinNum.bean", PinNumDescription);
        catalogue.beans = {"Tmr", "Pins", "Ctrl", "Signals", "EdgePins", "PinNum"};
        ProgramOptions().RenamePeripheries = true;
        SetCpuProject(&services);
        auto made = TCPUUniversal::Create<TCpuType>(FindCpuModelIndex("Davez"), &env.Status());
        EXPECT_NE(made, nullptr);
        if (made != nullptr) {
            davez = made.get();
            (void)project.AddNode(std::move(made));
            project.SelectTargetCpu(davez);
        }
        first = AddTimer();
        second = AddTimer();
    }
    ~TPrphBeanFixture() override {
        SetCpuProject(nullptr);
        ProgramOptions() = TProgramOptions{};
    }

    // A timer bean whose counter takes the counters (not the watchdog), its channel the
    // compare channels and its serial item the serial channels.
    TBean* AddTimer() {
        auto made = TBean::Create("Tmr", &env.Status());
        EXPECT_NE(made, nullptr);
        if (made == nullptr) {
            return nullptr;
        }
        TBean* const bean = made.get();
        (void)project.AddNode(std::move(made));
        bean->AssignUniqueName("Tmr");
        // The popup shows a used device by its owner's image.
        bean->SetImageIndex(static_cast<std::uint8_t>(++m_beans + 100));
        const auto kind = [&](std::string_view symbol, std::string_view required,
                              std::string_view forbidden) {
            Item(bean, symbol).RequiredFeatures() = Features(required);
            Item(bean, symbol).ForbiddenFeatures() = Features(forbidden);
        };
        kind("Counter", "TCOUNTER VIS", "ISPIN");
        kind("Channel", "TIMER", "ISPIN TCOUNTER");
        kind("Serial", "ASYNCHRO", "ISPIN");
        bean->SetEnabled(true);
        return bean;
    }
    // A bean of PinsDescription; its serial item takes the serial channels.
    TBean* AddPins() {
        auto made = TBean::Create("Pins", &env.Status());
        EXPECT_NE(made, nullptr);
        if (made == nullptr) {
            return nullptr;
        }
        TBean* const bean = made.get();
        (void)project.AddNode(std::move(made));
        bean->AssignUniqueName("Pins");
        Item(bean, "Serial").RequiredFeatures() = Features("ASYNCHRO");
        Item(bean, "Serial").ForbiddenFeatures() = Features("ISPIN");
        bean->SetEnabled(true);
        return bean;
    }
    // A bean of CtrlDescription, enabled.
    TBean* AddCtrl() { return AddEnabled("Ctrl", "Ctrl"); }
    // A bean of SignalsDescription, enabled.
    TBean* AddSignals() { return AddEnabled("Signals", "Sig"); }
    // A bean of the type with a unique name made from base, enabled.
    TBean* AddEnabled(std::string_view type, std::string_view base) {
        auto made = TBean::Create(type, &env.Status());
        EXPECT_NE(made, nullptr);
        if (made == nullptr) {
            return nullptr;
        }
        TBean* const bean = made.get();
        (void)project.AddNode(std::move(made));
        bean->AssignUniqueName(base);
        bean->SetEnabled(true);
        return bean;
    }
    static TPrphItem& Item(TBean* bean, std::string_view symbol) {
        auto* const item = dynamic_cast<TPrphItem*>(bean->PropertyList()->FindItemBySymbol(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }
    // The popup state of the item's candidate, -1 when it is no candidate.
    [[nodiscard]] static int StateOf(const TPrphItem& item, std::string_view name) {
        const TPopupValues list = item.getItems();
        const auto at = std::find(list.values.begin(), list.values.end(), name);
        return at == list.values.end()
                   ? -1
                   : list.icons[static_cast<std::size_t>(at - list.values.begin())];
    }
    // Whether an entry of the error list holds the text.
    [[nodiscard]] bool WasReported(std::string_view text) const {
        const std::vector<std::string> entries = env.Reported();
        return std::any_of(entries.begin(), entries.end(), [text](const std::string& entry) {
            return entry.find(text) != std::string::npos;
        });
    }
    [[nodiscard]] const TComp* Owner(std::string_view device) const {
        std::uint16_t state = 0;
        return davez->GetDeviceOwner(device, state);
    }

    TItemsEnv env;
    TTestDataRoots roots;
    TListCatalogue catalogue;
    TCpuProjectServices services;
    TSampleCpuProject project{env.Status()};
    TCpuType* davez = nullptr;
    TBean* first = nullptr;
    TBean* second = nullptr;

private:
    int m_beans = 0;
};

} // namespace ds::test
