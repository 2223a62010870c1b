/*
 * Exercises TPrscItem, the property item that holds a prescaler setting as a text, either a number
 * or name from a value table, a device, or a cascade of two devices. Fixtures write bean
 * descriptions and chip data, let them load, and then drive the real items through setText,
 * checkIt_Ex and SetClockedDevice. TPrescCpu answers the items' questions about devices from its
 * own table and passes other names on to the sample chip. Results are read back from the item's
 * lists, error text and adjusted values, and from the chip model's table of foreign clock users,
 * which the items of different beans share. Later tests use edited chip data and real speed-mode
 * switches to follow a text down to the prescaler devices.
 */
#include "hwitems/prsc_item.h"

#include "hwitems/prph_bean_fixture.h"
#include "hwitems/tmng_item.h"

#include "devices/prescaler_device.h"
#include "template/macro_processor.h"

#include "items/i_inspector_box.h"
#include "items/insp_list.h"
#include "items/item_level.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

// A device the sample chip does not have: its features, its feed source, the devices it
// cooperates with, its value ranges and its special entries.
struct TFakeDevice {
    TDeviceFeatureSet features;
    // Holds the feeding device's name. GetDeviceFather reports it only if that device is itself in
    // the table and has the features asked for.
    std::string father;
    // The relation is stored on the serving side: PRE1 lists TC0 here, so a query for the
    // cooperatives of TC0 finds PRE1.
    std::vector<std::string> cooperatesWith;
    std::vector<TPriorityRange> ranges;
    // Entries have the form "PrescValue<index>(<name>)=<value>"; the index is the position in the
    // value table, counted from 0.
    std::vector<std::string> specials;
};

// Turns each value into a range whose two ends are equal, so Fixed({1, 2, 4}) is {1,1}, {2,2},
// {4,4}. Three such ranges and one range {1, 4} are different tables to the item under test.
std::vector<TPriorityRange> Fixed(std::initializer_list<std::int64_t> values) {
    std::vector<TPriorityRange> ranges;
    for (const std::int64_t v : values) {
        ranges.push_back({v, v});
    }
    return ranges;
}

// Index 2 is left out on purpose of the lists: the third value of a table {1, 2, 4} finds no
// entry, although an entry with index 3 does carry the value 4.
const std::vector<std::string> SelSpecials = {"PrescValue0(div1)=1", "PrescValue1(div2)=2",
                                              "PrescValue3(div4)=4"};

// The sample chip with prescaler devices and timers beside its counter TC0: PRE1 a free prescaler
// of TC0, timers of every width, the timer TMRA whose counter CNTA has the free fixed prescaler
// PRE2 (a cascade), and peripherals with value tables of the shapes the lists care about.
class TPrescCpu final : public tCPUUniversal_GDN {
public:
    TPrescCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {
        const TDeviceFeatureSet timer{FeatTIMER};
        const TDeviceFeatureSet counter{FeatTCOUNTER};
        // PRE1 names both TC0 and FIX, so it is offered for either peripheral. The timers below
        // name TC0 alone.
        m_devices["PRE1"] = {TDeviceFeatureSet{FeatT_FREE}, "PCN1", {"TC0", "FIX"}, {}, {}};
        m_devices["PCN1"] = {counter, "", {}, Fixed({4}), {}};
        // The feed CNTA matters twice: its values 1, 2, 4 become the choices of the internal
        // prescaler child, and it is the device that PRE2 cooperates with.
        m_devices["TMRA"] = {timer + TDeviceFeatureSet{FeatBITS16}, "CNTA", {"TC0"}, {}, {}};
        m_devices["CNTA"] = {counter, "", {}, Fixed({1, 2, 4}), {}};
        // PRE2 cooperates with CNTA and not with TC0, so it can reach TC0 only by way of TMRA.
        // That is what produces the choice "PRE2 - TMRA".
        m_devices["PRE2"] = {TDeviceFeatureSet{FeatT_FREE}, "PCN2", {"CNTA"}, {}, {}};
        m_devices["PCN2"] = {counter, "", {}, Fixed({2}), {}};
        m_devices["TMRN"] = {timer, "", {"TC0"}, {}, {}};
        m_devices["TMR1"] = {timer + TDeviceFeatureSet{FeatPinMark}, "", {"TC0"}, {}, {}};
        m_devices["TMR8"] = {timer + TDeviceFeatureSet{FeatBITS8}, "", {"TC0"}, {}, {}};
        m_devices["TMR64"] = {timer + TDeviceFeatureSet{FeatWidth64}, "", {"TC0"}, {}, {}};
        // A device name starting with a digit, needed to show that such a text is read as a value
        // and not as a device.
        m_devices["8TMR"] = {timer, "", {"TC0"}, {}, {}};
        m_devices["SEL"] = {counter, "", {}, Fixed({1, 2, 4}), SelSpecials};
        m_devices["SEL8"] = {counter, "", {}, Fixed({1, 2, 4, 8, 16, 32, 64, 128}), SelSpecials};
        // One range of two values, in contrast to the three single-value ranges of SEL with the
        // same special entries.
        m_devices["SEL1"] = {counter, "", {}, {{1, 2}}, SelSpecials};
        // The first range holds 17 values, 0 to 16, and the second one more, which makes the 18
        // list entries expected below.
        m_devices["SELW"] = {counter, "", {}, {{0, 16}, {32, 32}}, SelSpecials};
        m_devices["FIX"] = {counter, "", {}, Fixed({8}), {}};
        m_devices["WIDE"] = {counter, "", {}, {{0, 65535}}, {}};
        // 150 lies in the second range but outside the first, which separates a check against the
        // first range from a check against the whole table.
        m_devices["TWO"] = {counter, "", {}, {{0, 10}, {100, 100000}}, {}};
        m_devices["PRSYS"] = {TDeviceFeatureSet{FeatPRESC}, "", {}, Fixed({1, 2}), {}};
    }

    // Returns nullptr for a name that is not in the table, which is how the overrides below decide
    // to ask the base class. The pointer stays valid for the life of the chip, because the map is
    // filled in the constructor and not changed afterwards.
    [[nodiscard]] const TFakeDevice* Fake(std::string_view name) const {
        const auto at = m_devices.find(std::string(name));
        return at == m_devices.end() ? nullptr : &at->second;
    }
    [[nodiscard]] bool IsDevice(std::string_view name) const override {
        return Fake(name) != nullptr || tCPUUniversal_GDN::IsDevice(name);
    }
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        if (const TFakeDevice* const fake = Fake(name)) {
            features = fake->features;
            return;
        }
        tCPUUniversal_GDN::GetDeviceFeatures(name, features);
    }
    void GetDeviceFather(std::string_view name, const TDeviceFeatureSet& query,
                         std::string& father) const override {
        if (const TFakeDevice* const fake = Fake(name)) {
            // A device without a feed in the table leaves feed null and so gets an empty father.
            // For TMRA a query for FeatTCOUNTER gives "CNTA", while a query for FeatTIMER gives an
            // empty name, since CNTA lacks that feature.
            const TFakeDevice* const feed = Fake(fake->father);
            father = feed != nullptr && query.IsSubsetOf(feed->features) ? fake->father : "";
            return;
        }
        tCPUUniversal_GDN::GetDeviceFather(name, query, father);
    }
    // Unlike the other queries this one does not fall back to the base class, so the offers
    // consist of table devices alone. A device is listed when it names the peripheral, has all
    // required features and has none of the forbidden ones. The result is in the map's name order,
    // which the expected lists rely on.
    [[nodiscard]] TNewList
    GetDeviceCooperatives(std::string_view name, const TDeviceFeatureSet& required,
                          const TDeviceFeatureSet& forbidden) const override {
        std::vector<std::string> list;
        for (const auto& [device, fake] : m_devices) {
            const bool cooperates =
                std::find(fake.cooperatesWith.begin(), fake.cooperatesWith.end(), name) !=
                fake.cooperatesWith.end();
            if (cooperates && required.IsSubsetOf(fake.features) &&
                !fake.features.Intersects(forbidden)) {
                list.push_back(device);
            }
        }
        return list;
    }
    // For a table device the list argument is left untouched and the target is ignored. An empty
    // range vector becomes a default-constructed table instead of a table with no ranges in it.
    [[nodiscard]] TRangeTable GetDeviceValueRanges(std::string_view name,
                                                   std::vector<std::string>* list,
                                                   std::string_view target) const override {
        if (const TFakeDevice* const fake = Fake(name)) {
            return fake->ranges.empty() ? TRangeTable{} : TRangeTable{fake->ranges};
        }
        return tCPUUniversal_GDN::GetDeviceValueRanges(name, list, target);
    }
    [[nodiscard]] TNewList GetDeviceSpecials(std::string_view name) const override {
        if (const TFakeDevice* const fake = Fake(name)) {
            return fake->specials;
        }
        return tCPUUniversal_GDN::GetDeviceSpecials(name);
    }
    // The "Db" prefix makes the default name differ from the device name, so the symbol test can
    // tell which of the two was written.
    [[nodiscard]] std::string GetDeviceDefaultName(std::string_view name) const override {
        return Fake(name) != nullptr ? "Db" + std::string(name)
                                     : tCPUUniversal_GDN::GetDeviceDefaultName(name);
    }
    [[nodiscard]] bool IsDeviceShared(std::string_view name) const override {
        return shared.contains(std::string(name)) || tCPUUniversal_GDN::IsDeviceShared(name);
    }
    // Answers for two device names because a timing item asks about the device it times, while its
    // prescaler asks about the selected timer. Other names get false and an untouched request.
    bool GetTimingResult(std::string_view name, TTimingRequest& request) override {
        if (name != resultDevice && name != timedDevice) {
            return false;
        }
        request.At(1).Prescaler = 4;
        // The compare count is the real ratio; Count may hold packed stage values instead.
        request.At(1).Ratio = 250.75;
        // As a number this is 16384004, so a reader that took the compare value from Count instead
        // of Ratio could not arrive at the expected 250.
        request.At(1).Count = 0x00FA0004;
        return true;
    }
    using tCPUUniversal_GDN::ResourceUse;
    // Resource booking of table devices is dropped and does not reach the base class; a test marks
    // such a device as taken through the shared set instead. The using declaration above keeps the
    // base's other overloads of this name visible, which this override would otherwise hide.
    void ResourceUse(std::string_view name, TComp* owner) override {
        if (Fake(name) == nullptr) {
            tCPUUniversal_GDN::ResourceUse(name, owner);
        }
    }
    void ResourceRelease(std::string_view name) override {
        if (Fake(name) == nullptr) {
            tCPUUniversal_GDN::ResourceRelease(name);
        }
    }
    // Accepts whatever values an item passes, so a disagreement seen in the sharing tests does not
    // come from the chip refusing a setting.
    bool ForeignClockSet(std::string_view, std::string_view, std::int32_t, std::int32_t) override {
        return true;
    }
    void ForeignClockRelease(std::string_view, std::string_view) override {}
    using tCPUUniversal_GDN::IsSpeedModeEnabled;
    // The enumerator's value is the index into modes, so the array must have a slot for each mode
    // that is asked about.
    [[nodiscard]] bool IsSpeedModeEnabled(TSpeedMode mode) const override {
        return modes[static_cast<std::size_t>(mode)];
    }

    // Devices that a test declares as used elsewhere. The chip's own answer is still consulted for
    // names not in the set.
    std::set<std::string> shared;
    std::string resultDevice;
    // A second device answering the same result: the one a timing item times.
    std::string timedDevice;
    // The slots stand for the high, low and slow speed modes in this order, the same order as the
    // three adjusted values of an item. By default the high mode alone is on.
    std::array<bool, 3> modes{true, false, false};

private:
    // An ordered map on purpose of the tests' needs: digits sort before letters, so iteration
    // gives "8TMR" first and then "PRE1", "TMR1", "TMR64", "TMR8".
    std::map<std::string, TFakeDevice> m_devices;
};

// A bean with a peripheral and a cascade-capable prescaler refined by an internal prescaler and
// a compare value.
constexpr std::string_view PrescDescription =
    "[Presc]\nDescription=Prescaled\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Presc\n"
    "[Property]\nType=TPrphItem\nName=Counter\nSymbol=Counter\nAllocate=no\n"
    "[Property]\nType=TPrscItem\nName=Prescaler\nSymbol=Presc\nPrescalerType=main-cascade\n"
    "GrupItemCount=2\n"
    "[GrupItem]\nType=TPrscItem\nName=Internal\nSymbol=InPresc\nPrescalerType=intern-presc\n"
    "AutoSelectPrescaler=no\nGrupItemCount=0\n[EndOfGrupItem]\n"
    "[GrupItem]\nType=TPrscItem\nName=Compare\nSymbol=InCmp\nPrescalerType=intern-compare\n"
    "AutoSelectPrescaler=no\nGrupItemCount=0\n[EndOfGrupItem]\n"
    "[EndOfGrupItem]\nPrphLink=Counter\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

class PrscItemTest : public test::TPrphBeanFixture<TPrescCpu> {
protected:
    PrscItemTest() {
        // The description has to be on disk and its name in the catalogue before AddEnabled can
        // create beans from it.
        roots.WriteInstalled("Beans/Presc/Presc.bean", PrescDescription);
        catalogue.beans.insert("Presc");
        one = AddEnabled("Presc", "Presc");
        two = AddEnabled("Presc", "Presc");
    }
    // One test raises the level to 2. Putting it back here also works when that test ends early at
    // a failed ASSERT, so later tests still start from level 0.
    ~PrscItemTest() override { SetInspectorDisplayLevel(0); }

    // The lookup also reaches the grouped items, so "InPresc" and "InCmp" are found from the
    // bean's list. The symbol has to name a TPrscItem of that bean, because a reference is
    // returned in any case.
    static TPrscItem& Presc(TBean* bean, std::string_view symbol = "Presc") {
        auto* const item = dynamic_cast<TPrscItem*>(bean->PropertyList()->FindItemBySymbol(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }
    // The bean's prescaler on the peripheral, set to the text and checked.
    TPrscItem& Selected(TBean* bean, std::string_view periphery, std::string_view text) {
        // The peripheral comes first: the prescaler is linked to the "Counter" item, and both its
        // values and the devices it accepts depend on which peripheral is set there.
        Item(bean, "Counter").setText(periphery);
        TPrscItem& presc = Presc(bean);
        presc.setText(text);
        presc.checkIt_Ex();
        return presc;
    }
    // A timer bean's prescaler on TC0 with its children's texts, clocking TC0.
    TPrscItem& Registered(TBean* bean, std::string_view text, std::string_view internal,
                          std::string_view compare) {
        // The item's own text must precede SetClockedDevice, since a new text releases the
        // registration and forgets the clocked device. With the children filled in before that
        // call too, the registration carries their values from the start: "2" and "100" arrive as
        // FirstValue 2 and SecondValue 100.
        TPrscItem& presc = Selected(bean, "TC0", text);
        Presc(bean, "InPresc").setText(internal);
        Presc(bean, "InCmp").setText(compare);
        presc.SetClockedDevice("TC0");
        return presc;
    }
    // Tells two states apart: nullptr means the device has no entry in the table, an empty vector
    // means its users were released and the entry remained.
    [[nodiscard]] const std::vector<TForeignClockUser>* Users(std::string_view device) const {
        const auto& users = davez->ForeignClockUsers();
        const auto at = users.find(device);
        return at == users.end() ? nullptr : &at->second;
    }

    // Two beans of one type, so that two prescaler items can select the same timer and agree or
    // conflict over its settings.
    TBean* one = nullptr;
    TBean* two = nullptr;
};

// --- lists ------------------------------------------------------------------------------------

struct TListRow {
    const char* name;
    const char* periphery;
    bool autoSelect;
    std::vector<std::string> head; // the list's first entries
    // The full length of the list, counting the automatic entry where auto-select is on.
    std::size_t size;
};

TEST_F(PrscItemTest, ValueListsFollowThePeripheralsTable) {
    ASSERT_NE(davez, nullptr);
    const std::string autoText(TPrscItem::AutoSelectedText);
    // TC0 gives the automatic entry and five values, so 6. SEL has names for its first two values
    // only in sequence, so the third appears as 4. SEL8 and SEL1 carry the same special entries,
    // yet their eight ranges and single range are listed as numbers. FIX has one possible value,
    // 8, and offers the automatic entry alone. For WIDE, 65535 / 2048 rounds down to a step of 31;
    // the last value is 2114 * 31 = 65534, which makes 2115 entries. ADC_MODE is not in the fake
    // table and is answered by the sample chip.
    const std::vector<TListRow> rows = {
        {"counter_values", "TC0", true, {autoText, "1", "8", "64", "256", "1024"}, 6},
        {"names_stop_at_first_missing_entry", "SEL", false, {"div1", "div2", "4"}, 3},
        {"eight_ranges_are_numbers", "SEL8", false, {"1", "2", "4"}, 8},
        {"one_range_is_numbers", "SEL1", false, {"1", "2"}, 2},
        {"first_span_of_16_is_numbers", "SELW", false, {"0", "1", "2"}, 18},
        {"one_fixed_value_is_auto_alone", "FIX", true, {autoText}, 1},
        {"wide_span_steps_by_31", "WIDE", false, {"0", "31", "62"}, 2115},
        {"converter_prescaler_of_the_chip", "ADC_MODE", false, {"26", "52", "104"}, 7},
    };
    TPrscItem& presc = Presc(one);
    for (const TListRow& row : rows) {
        SCOPED_TRACE(row.name);
        Item(one, "Counter").setText(row.periphery);
        presc.SetAutoSelect(row.autoSelect);
        const std::vector<std::string> list = presc.GetValueList();
        // The length must be right before std::equal runs, because that call reads as many entries
        // from the list as head has.
        ASSERT_EQ(list.size(), row.size);
        EXPECT_TRUE(std::equal(row.head.begin(), row.head.end(), list.begin()));
    }
    // The devices follow the values in the choice list.
    Item(one, "Counter").setText("FIX");
    // The last row of the table switched automatic selection off, and the automatic entry is
    // expected here.
    presc.SetAutoSelect(true);
    EXPECT_EQ(presc.GetChoiceList(), (std::vector<std::string>{autoText, "PRE1"}));
}

TEST_F(PrscItemTest, DevicesOfferedForTheKinds) {
    ASSERT_NE(davez, nullptr);
    TPrscItem& presc = Presc(one);
    Item(one, "Counter").setText("TC0");
    const std::vector<std::string> timers = {"8TMR", "TMR1", "TMR64", "TMR8", "TMRA", "TMRN"};
    // The expected order is by kind and then by name: free prescalers, the timers, and the
    // cascades last.
    std::vector<std::string> expected = {"PRE1"};
    expected.insert(expected.end(), timers.begin(), timers.end());
    expected.push_back("PRE2 - TMRA");
    EXPECT_EQ(presc.GetPrescalerDevices(), expected) << "main-cascade";
    presc.SetPrescalerType(TPrscType::prescMAIN);
    // Removes "PRE2 - TMRA": the plain main kind offers the same single devices but no cascade.
    expected.pop_back();
    EXPECT_EQ(presc.GetPrescalerDevices(), expected) << "main";
    presc.SetPrescalerType(TPrscType::prescMAIN_NOINTERN);
    // This kind has no device list at all, which is reported as nullopt and not as an empty list.
    EXPECT_EQ(presc.GetPrescalerDevices(), std::nullopt);
}

// --- check ------------------------------------------------------------------------------------

struct TCheckRow {
    const char* name;
    const char* periphery;
    const char* text;
    bool error;
    // The error text is filled for accepted texts too: a number shows the adjusted value and a
    // selected device shows a description. It therefore has to be read together with the error
    // flag.
    const char* message;
};

TEST_F(PrscItemTest, ChecksTheText) {
    ASSERT_NE(davez, nullptr);
    // The rows separate neighbouring outcomes. 100 is no multiple of 31 and so not in the list,
    // but it lies inside 0 to 65535 and passes. 4294967296 is 2^32, the first number that needs
    // more than 32 bits, and is reported as an incorrect integer, not as out of bounds. "PRE9 -
    // TMRA" contains a name that no device has, while CNTA exists but does not cooperate with TC0,
    // so the two get different messages.
    const std::vector<TCheckRow> rows = {
        {"listed_value", "WIDE", "31", false, "4"},
        {"typed_value_inside_first_range", "WIDE", "100", false, "4"},
        {"negative", "WIDE", "-1", true, "Error in prescaler value, incorrect integer"},
        {"above_32_bits", "WIDE", "4294967296", true,
         "Error in prescaler value, incorrect integer"},
        {"not_a_number", "WIDE", "fast", true, "Error in prescaler value, incorrect integer"},
        {"only_first_range_bounds", "TWO", "150", true, "Error in prescaler value, out of bounds"},
        {"empty", "TC0", "", true, "Unassigned prescaler value"},
        {"offered_timer", "TC0", "TMRA", false, "Internal timer prescaler: \"TMRA\""},
        {"cascade", "TC0", "PRE2 - TMRA", false, "Internal cascade prescaler: \"PRE2 - TMRA\""},
        {"unknown_name", "TC0", "PRE9 - TMRA", true, "Unknown prescaler name: \"PRE9 - TMRA\""},
        {"known_but_not_offered", "TC0", "CNTA", true, "Error in prescaler: \"CNTA\""},
    };
    // Set once for all rows, as new texts do not erase these values. Only "4" shows up in the
    // messages, because the high speed mode is the only one enabled.
    Presc(one).setAdjustedValues({"4", "8", "-"});
    for (const TCheckRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TPrscItem& presc = Selected(one, row.periphery, row.text);
        EXPECT_EQ(presc.hasError(), row.error);
        EXPECT_EQ(presc.errorText(), row.message);
    }
}

TEST_F(PrscItemTest, APrescalerUsedTwiceIsReported) {
    ASSERT_NE(davez, nullptr);
    // PRE2 alone is marked, not TMRA. The end of the message must therefore name the part of the
    // cascade that is in conflict.
    davez->shared = {"PRE2"};
    const TPrscItem& presc = Selected(one, "TC0", "PRE2 - TMRA");
    EXPECT_TRUE(presc.hasError());
    EXPECT_TRUE(presc.errorText().starts_with("Peripheral is already used"));
    EXPECT_TRUE(presc.errorText().ends_with(" (prescaler PRE2)")) << presc.errorText();
}

TEST_F(PrscItemTest, PerModeTextsAndDisabledBeans) {
    ASSERT_NE(davez, nullptr);
    davez->modes = {true, true, false};
    TPrscItem& presc = Selected(one, "TC0", "8");
    // "-" is the mark for a mode without a value. The "2" belongs to the slow mode, which is off,
    // and must not appear in either text below.
    presc.setAdjustedValues({"8", "-", "2"});
    EXPECT_EQ(presc.errorText(), "8") << "basic level: the high speed mode only";
    SetInspectorDisplayLevel(2);
    presc.checkIt_Ex();
    EXPECT_EQ(presc.errorText(), "high: 8; low: not set");

    // With no mode left the item is in error although its text "8" is a listed value.
    davez->modes = {false, false, false};
    presc.checkIt_Ex();
    EXPECT_TRUE(presc.hasError());
    EXPECT_EQ(presc.errorText(), "Bean is disabled in all speed modes");

    // A list that belongs to no bean. The item in it gets the general message instead of the one
    // about speed modes.
    TInspList list(&env.Status());
    auto made = std::make_unique<TPrscItem>(&list);
    // The plain pointer is taken before the unique_ptr is moved into the list, which then owns the
    // item and keeps it alive for the rest of the test.
    TPrscItem* const loose = made.get();
    list.Add(std::move(made));
    loose->setText(TPrscItem::AutoSelectedText);
    loose->checkIt_Ex();
    EXPECT_TRUE(loose->hasError());
    EXPECT_EQ(loose->errorText(), "Bean is disabled");
}

TEST_F(PrscItemTest, SwitchingAutoSelectOffEmptiesTheText) {
    ASSERT_NE(davez, nullptr);
    TPrscItem& presc = Selected(one, "TC0", TPrscItem::AutoSelectedText);
    // The automatic text is no longer a valid choice once the option is off. The item clears it
    // and does not pick a value in its place, so the next check reports a missing value.
    presc.SetAutoSelect(false);
    EXPECT_EQ(presc.getText(), "");
    presc.checkIt_Ex();
    EXPECT_EQ(presc.errorText(), "Unassigned prescaler value");
}

// A box that records the offered choices and picks the one it is told to.
class TChoosingBox final : public IInspectorBox {
public:
    void InvalidateItem(const TInspItem&) override {}
    [[nodiscard]] int RowIndexOf(const TInspItem&) const override { return -1; }
    void RebuildRows() override {}
    void Repaint() override {}
    void ClearRows() override {}
    [[nodiscard]] TInspList* ShownList() const override { return nullptr; }
    void ForgetList(const TInspList&) override {}
    // Stands in for the user: it stores what was offered and answers with the index preset in
    // choose. The row, the icon list and the secondary texts are ignored.
    [[nodiscard]] int ShowValuePopup(int, const std::vector<std::uint16_t>&, bool iconPopup,
                                     const std::vector<std::string>*,
                                     const std::vector<std::string>& values, int current) override {
        shown = values;
        shownCurrent = current;
        withIcons = iconPopup;
        return choose;
    }
    [[nodiscard]] bool ExecuteDateEditor(double&, int, int, double, double) override {
        return false;
    }
    [[nodiscard]] std::pair<int, int> ScreenPoint(int x, int y) const override { return {x, y}; }
    std::vector<std::string> shown;
    // Starts at a value that is neither an index nor -1, and withIcons starts as true, so a popup
    // that was never opened cannot satisfy the checks.
    int shownCurrent = -2;
    bool withIcons = true;
    int choose = -1;
};

TEST_F(PrscItemTest, TheDropDownAndTheStepsWalkTheChoices) {
    ASSERT_NE(davez, nullptr);
    TPrscItem& presc = Selected(one, "FIX", TPrscItem::AutoSelectedText);
    TChoosingBox box;
    // Index 1 of the choices for FIX, which are the automatic text at 0 and "PRE1" at 1.
    box.choose = 1;
    EXPECT_EQ(presc.action(&box, TActionCode::Button1, 0, 0),
              TActionResult::Changed | TActionResult::Handled);
    EXPECT_EQ(box.shown, presc.GetChoiceList());
    EXPECT_EQ(box.shownCurrent, 0);
    EXPECT_FALSE(box.withIcons);
    EXPECT_EQ(presc.getText(), "PRE1");
    // Stepping right from the last choice does not wrap round to the first and leaves the text as
    // it is.
    EXPECT_EQ(presc.action(&box, TActionCode::AltRight, 0, 0), TActionResult::None)
        << "the last choice";
    // A step reports ValueChanged, whereas the popup reports Changed together with Handled;
    // callers get different flags for the two ways of changing the text.
    EXPECT_EQ(presc.action(&box, TActionCode::AltLeft, 0, 0), TActionResult::ValueChanged);
    EXPECT_EQ(presc.getText(), TPrscItem::AutoSelectedText);
    EXPECT_EQ(presc.action(&box, TActionCode::NameDoubleClick, 0, 0), TActionResult::None);
    EXPECT_EQ(presc.expanded(), TExpanded::expNEVER) << "the group does not open by hand";
}

// --- values -----------------------------------------------------------------------------------

struct TValueRow {
    const char* name;
    TPrscType type;
    const char* text;
    std::optional<std::int64_t> value; // nullopt: the conversion error
};

TEST_F(PrscItemTest, PrescalerValueOfTheText) {
    ASSERT_NE(davez, nullptr);
    // For the main kind -1 means that the text yields no number, as with an automatic, device,
    // unknown or empty text. For the compare kind the same cases give 0, and names are not looked
    // up, so "div2" is 0 there and 2 above. "64" is returned although SEL holds only 1, 2 and 4:
    // the conversion does not check the table. A text led by a digit counts as a number even if a
    // device is called that, so "8TMR" ends in the conversion error.
    const std::vector<TValueRow> rows = {
        {"automatic", TPrscType::prescMAIN, "Auto selected prescaler", -1},
        {"device", TPrscType::prescMAIN, "PRE1", -1},
        {"named_value", TPrscType::prescMAIN, "div2", 2},
        {"unlisted_name", TPrscType::prescMAIN, "div3", -1},
        {"number", TPrscType::prescMAIN, "64", 64},
        {"empty", TPrscType::prescMAIN, "", -1},
        {"digit_led_device_is_a_value", TPrscType::prescMAIN, "8TMR", std::nullopt},
        {"digit_led_non_integer", TPrscType::prescMAIN, "12abc", std::nullopt},
        {"compare_empty", TPrscType::prescINTERN_COMPARE, "", 0},
        {"compare_name", TPrscType::prescINTERN_COMPARE, "div2", 0},
        {"compare_number", TPrscType::prescINTERN_COMPARE, "7", 7},
    };
    // SEL supplies the names used in the rows: "div2" belongs to its second value, and "div3" to
    // none.
    Item(one, "Counter").setText("SEL");
    TPrscItem& presc = Presc(one);
    for (const TValueRow& row : rows) {
        SCOPED_TRACE(row.name);
        presc.SetPrescalerType(row.type);
        presc.setText(row.text);
        if (!row.value.has_value()) {
            // The digit-led text is not taken for a device selection either, although 8TMR is
            // offered for TC0.
            EXPECT_FALSE(presc.IsPrescalerSelected());
            EXPECT_THROW((void)presc.GetPrescalerValue(), std::runtime_error);
            continue;
        }
        EXPECT_EQ(presc.GetPrescalerValue(), *row.value);
    }
}

// --- children ---------------------------------------------------------------------------------

TEST_F(PrscItemTest, ATimerSelectionShowsTheCompareChild) {
    ASSERT_NE(davez, nullptr);
    TPrscItem& compare = Presc(one, "InCmp");
    TPrscItem& presc = Selected(one, "TC0", "TMRA");
    EXPECT_TRUE(presc.childrenActive());
    // The group's state follows the selection: always open while a timer is chosen, never open for
    // a plain number.
    EXPECT_EQ(presc.expanded(), TExpanded::expALWAYS);
    EXPECT_TRUE(compare.getVisible());
    EXPECT_EQ(compare.MainPrescaler(), &presc);
    // These are the values of CNTA, the counter that feeds TMRA. The automatic entry is missing
    // because the child is described with AutoSelectPrescaler=no.
    EXPECT_EQ(Presc(one, "InPresc").GetValueList(), (std::vector<std::string>{"1", "2", "4"}));

    // PRE1 is a free prescaler, not a timer, so there is no compare value to enter and that child
    // is hidden.
    presc.setText("PRE1");
    EXPECT_FALSE(compare.getVisible());
    compare.setText("not a number");
    compare.checkIt_Ex();
    EXPECT_FALSE(compare.hasError()) << "a hidden compare child is not validated";

    presc.setText("64");
    EXPECT_FALSE(presc.childrenActive());
    EXPECT_EQ(presc.expanded(), TExpanded::expNEVER);
}

struct TWidthRow {
    const char* name;
    const char* timer;
    // nullopt means that the item has no ranges to offer, which the test keeps apart from a range
    // with limits.
    std::optional<TPriorityRange> range;
};

TEST_F(PrscItemTest, CompareValuesFollowTheTimersWidth) {
    ASSERT_NE(davez, nullptr);
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    // The range starts at 1 and ends at two to the power of the width: 2^8 = 256 and 2^16 = 65536.
    // 2^64 does not fit a signed 64-bit integer, so the upper bound is the largest value of that
    // type. TMRN has no width feature, and TMR1 has FeatPinMark instead of one; both give no
    // range.
    const std::vector<TWidthRow> rows = {
        {"no_width", "TMRN", std::nullopt},
        {"single_free_running_channel", "TMR1", std::nullopt},
        {"eight_bits", "TMR8", TPriorityRange{1, 256}},
        {"sixteen_bits", "TMRA", TPriorityRange{1, 65536}},
        {"sixty_four_bits", "TMR64", TPriorityRange{1, Max}},
    };
    TPrscItem& compare = Presc(one, "InCmp");
    for (const TWidthRow& row : rows) {
        SCOPED_TRACE(row.name);
        Selected(one, "TC0", row.timer);
        const std::optional<std::vector<TPriorityRange>> ranges = compare.GetValueRanges();
        ASSERT_EQ(ranges.has_value(), row.range.has_value());
        if (ranges.has_value()) {
            EXPECT_EQ(*ranges, std::vector<TPriorityRange>{*row.range});
        }
    }
    // The widest range is listed in steps without running past its bound.
    const std::vector<std::string> list = compare.GetValueList();
    // Relies on TMR64 being the last row, as its range is still in effect. The step is Max / 2048
    // = 4503599627370495, so 2048 steps from 1 end at 9223372036854773761. One more step would
    // pass the bound and overflow the integer, which is why the count stops at 2049.
    ASSERT_EQ(list.size(), 2049U);
    EXPECT_EQ(list.front(), "1");
    EXPECT_EQ(list.back(), std::to_string(1 + 2048 * (Max / 2048)));
    // The largest 32-bit number is none of the listed steps but lies inside the range, so it is
    // accepted as a typed value.
    compare.setText("4294967295");
    compare.checkIt_Ex();
    EXPECT_FALSE(compare.hasError()) << compare.errorText();
}

// --- the CPU bean's own items -----------------------------------------------------------------

TEST_F(PrscItemTest, CommonItemsOfTheCpuBean) {
    ASSERT_NE(davez, nullptr);
    // The low mode is needed because the item's symbol below starts with "Low" and so concerns
    // that mode.
    davez->modes = {true, true, false};
    TInspList& list = *davez->PropertyList();
    auto made = std::make_unique<TPrscItem>(&list);
    TPrscItem* const low = made.get();
    low->setSymbol("Low_PRSYS");
    low->SetPrescalerType(TPrscType::prescCOMMON_in_CPU);
    list.Add(std::move(made));
    low->setText("1");
    // "Low" goes, then "_PRSYS" gives nothing and "PRSYS" the table.
    EXPECT_EQ(low->GetValueList(),
              (std::vector<std::string>{std::string(TPrscItem::AutoSelectedText), "1", "2"}));
    low->setAdjustedValues({"1", "-", "-"});
    // The first slot holds a value for the high mode, but this item looks at the second one, which
    // is still "-".
    EXPECT_EQ(low->errorText(), "not set") << "the low speed mode's value only";
    low->setAdjustedValue(1, "2");
    EXPECT_EQ(low->errorText(), "2");
    // The lookup by symbol converts the item's text, "1", and is not affected by the adjusted
    // value "2" set just before.
    EXPECT_EQ(davez->GetPrescalerItemValue("Low_PRSYS"), 1);
    low->setText("2");
    EXPECT_EQ(davez->GetPrescalerItemValue("Low_PRSYS"), 2);
}

// The sample chip whose watchdog oscillator is a prescaler the user may fix to 1 or 8.
class PrscSpeedModeTest : public test::TPrphBeanFixture<tCPUUniversal_GDN> {
protected:
    // The callback edits the chip's database text, and the edit has to be in place when the chip
    // is loaded from it. The EXPECT reports a database in which the edit could not be made.
    PrscSpeedModeTest()
        : TPrphBeanFixture([](std::string& database) {
              EXPECT_TRUE(test::MakeWatchdogOscillatorAPrescaler(database));
          }) {}
};

// The CPU bean's prescaler item fixes the oscillator's value at a speed-mode switch; set back to
// "Auto selected prescaler" it gives the value back to the solver at the next switch.
TEST_F(PrscSpeedModeTest, AutoSelectedFreesTheValueAtTheNextSwitch) {
    ASSERT_NE(davez, nullptr);
    TInspList& list = *davez->PropertyList();
    auto made = std::make_unique<TPrscItem>(&list);
    TPrscItem* const item = made.get();
    item->setSymbol("WDT_OSC");
    item->SetPrescalerType(TPrscType::prescCOMMON_in_CPU);
    list.Add(std::move(made));
    // A pointer into the chip's own device model, so the checks below see what the switch did to
    // the device and not what the item remembers.
    const auto* const oscillator =
        dynamic_cast<const TPrescalerDevice*>(davez->Core().LocateExistingDevice("WDT_OSC"));
    ASSERT_NE(oscillator, nullptr);
    const auto switchToHighSpeed = [this] {
        // The stored index is overwritten before each call, so both switches start from the same
        // index even though both ask for the high mode.
        env.Status().SpeedModeIndex = 255;
        EXPECT_TRUE(davez->SetSpeedMode(TSpeedMode::High));
    };

    item->setText("8");
    switchToHighSpeed();
    // The text alone is only a wish; the switch is what marks the device as fixed and stores the 8
    // in it.
    EXPECT_TRUE(oscillator->Fixed);
    EXPECT_EQ(oscillator->FixedValue, 8);
    item->setText(TPrscItem::AutoSelectedText);
    switchToHighSpeed();
    EXPECT_FALSE(oscillator->Fixed);
    EXPECT_EQ(oscillator->FixedValue, 0);
    // The automatic text has no number to set, and the way back to it must not be reported as a
    // failed setting.
    EXPECT_FALSE(WasReported("Error during setting prescaler"));
}

// The sample chip with a selecting prescaler PSEL whose choice PFAR reaches the join prescaler
// PJOIN only through PNEAR: PSEL -> PFAR -> PNEAR -> PJOIN.
class PrscJoinTest : public test::TPrphBeanFixture<tCPUUniversal_GDN> {
protected:
    PrscJoinTest()
        : TPrphBeanFixture([this](std::string& database) {
              // The count has to match the number of entries: two exist and four are added.
              // Entries refer to each other by position from 1, so PJOIN is 3, PNEAR 4, PFAR 5 and
              // PSEL 6. The references 3, 4 and 5 in the texts below thus lead from PNEAR to
              // PJOIN, from PFAR to PNEAR and from PSEL to PFAR. Adding an entry in front would
              // shift them all.
              test::ReplaceOnce(database, "[PRESCALER]\n2\n", "[PRESCALER]\n6\n");
              test::ReplaceOnce(database, "PRESCALER\n1\n[INTERRUPT]\n",
                                "PRESCALER\n1\n"
                                "-- PJOIN\nJOIN SELECT\n0H\n-\n0\n0\n1\n1\n1\n0\n"
                                "-- PNEAR\nINTERN\n0H\n-\n0\n0\n1\n1\n2\n1\nPRESCALER\n3\n"
                                "-- PFAR\nINTERN\n0H\n-\n0\n0\n1\n1\n2\n1\nPRESCALER\n4\n"
                                "-- PSEL\nSELECT\n0H\n-\n0\n0\n1\n0\n1\n1\nPRESCALER\n5\n"
                                "[INTERRUPT]\n");
              // The names file needs the same change as the database: the count goes from 2 to 6,
              // and the four names follow in the order in which their entries were added.
              std::string names = test::RepositoryDataFile("CPUs/_Davez.ini");
              test::ReplaceOnce(names, "2\nWDT_OSC\n", "6\nWDT_OSC\n");
              test::ReplaceOnce(names, "SysClkDiv\nSystem clock prescaler (CLKPR)\n",
                                "SysClkDiv\nSystem clock prescaler (CLKPR)\n"
                                "PJOIN\njoin\nPNEAR\nnear\nPFAR\nfar\nPSEL\nselect\n");
              // The callback is handed over while the base class is being built, so it may use
              // only members the base has already set up, such as roots.
              roots.WriteInstalled("CPUs/_Davez.ini", names);
          }) {}
    // Gives nullptr both for an unknown name and for a device that is not a prescaler, so callers
    // check the result first.
    [[nodiscard]] const TPrescalerDevice* Prescaler(std::string_view name) const {
        return dynamic_cast<const TPrescalerDevice*>(davez->Core().LocateExistingDevice(name));
    }
};

// Only a prescaler feeding the join prescaler itself can be joined to it, so the list of the
// selecting prescaler's choices names that one, whatever the letter case of the name asked for.
TEST_F(PrscJoinTest, TheSelectionListOffersThePrescalerFeedingTheJoin) {
    ASSERT_NE(davez, nullptr);
    for (const char* target : {"PJOIN", "pjoin"}) {
        SCOPED_TRACE(target);
        std::vector<std::string> list;
        (void)davez->GetDeviceValueRanges("PSEL", &list, target);
        // PFAR is what PSEL selects directly, but it feeds PNEAR and not the join prescaler, so it
        // must not appear.
        EXPECT_EQ(list, std::vector<std::string>{"PNEAR"});
    }
}

// The CPU bean's item names the prescaler that feeds the join prescaler at a speed-mode switch;
// set back to "Auto selected prescaler" it parts them again at the next switch.
TEST_F(PrscJoinTest, TheSpeedModeSwitchJoinsTheChosenPrescaler) {
    ASSERT_NE(davez, nullptr);
    TInspList& list = *davez->PropertyList();
    auto made = std::make_unique<TPrscItem>(&list);
    TPrscItem* const item = made.get();
    list.Add(std::move(made));
    // ExtraSelect_SelectPresc is the key that matters here: it names PSEL as the selecting
    // prescaler, and with it the item's text can be a device name such as "PNEAR" instead of a
    // number.
    const TLines definition = {"Symbol=PJOIN",
                               "PrescalerType=common",
                               "AutoSelectPrescaler=yes",
                               "ExtraSelect_SelectPresc=PSEL",
                               "GrupItemCount=0",
                               "[EndOfGrupItem]"};
    int cursor = 0;
    item->loadItem(definition, cursor);
    ASSERT_TRUE(item->HasExtraSelection());
    const TPrescalerDevice* const join = Prescaler("PJOIN");
    const TPrescalerDevice* const select = Prescaler("PSEL");
    ASSERT_NE(join, nullptr);
    ASSERT_NE(select, nullptr);
    const auto switchToHighSpeed = [this] {
        env.Status().SpeedModeIndex = 255;
        EXPECT_TRUE(davez->SetSpeedMode(TSpeedMode::High));
    };

    item->setText("PNEAR");
    switchToHighSpeed();
    // The join is visible at both ends: the join prescaler points to its source and the selecting
    // prescaler is flagged as joined. Both must be undone when the text goes back to automatic.
    EXPECT_EQ(join->JoinSource, Prescaler("PNEAR"));
    EXPECT_TRUE(select->Joined);
    item->setText(TPrscItem::AutoSelectedText);
    switchToHighSpeed();
    EXPECT_EQ(join->JoinSource, nullptr);
    EXPECT_FALSE(select->Joined);
}

// --- persistence ------------------------------------------------------------------------------

TEST_F(PrscItemTest, DefinitionAndStateKeys) {
    ASSERT_NE(davez, nullptr);
    TInspList list(&env.Status());
    auto made = std::make_unique<TPrscItem>(&list);
    TPrscItem& item = *made;
    list.Add(std::move(made));
    // Combines PrescalerType=main with CommonPrescaler=yes. The second key wins and turns the type
    // into the common one, which is what the getter must report.
    const TLines definition = {"Symbol=Sys",
                               "PrescalerType=main",
                               "CommonPrescaler=yes",
                               "AutoSelectPrescaler=no",
                               "ExtraSelect_SelectPresc=SysClkDiv",
                               "GrupItemCount=0",
                               "[EndOfGrupItem]"};
    int cursor = 0;
    item.loadItem(definition, cursor);
    EXPECT_EQ(item.GetPrescalerType(), TPrscType::prescCOMMON_in_CPU);
    EXPECT_FALSE(item.GetAutoSelect());
    EXPECT_TRUE(item.ExtraList().has_value());
    TLines saved;
    item.saveItem(saved);
    const auto has = [&](std::string_view line) {
        return std::find(saved.begin(), saved.end(), line) != saved.end();
    };
    // On saving, the two keys have become one: the type is written as "common" and CommonPrescaler
    // is not written at all. Loading the saved lines therefore does not depend on the older pair.
    EXPECT_TRUE(has("PrescalerType=common"));
    EXPECT_TRUE(has("AutoSelectPrescaler=No"));
    EXPECT_TRUE(has("ExtraSelect_SelectPresc=SysClkDiv"));
    EXPECT_FALSE(std::any_of(saved.begin(), saved.end(), [](const std::string& line) {
        return line.starts_with("CommonPrescaler");
    }));

    item.setText("16");
    TLines state;
    item.saveState(state);
    // Overwrites the text after saving, so the final check can succeed only if loadState really
    // brings "16" back.
    item.setText("2");
    // The cursor was moved by loadItem and must point to the first line of the state before it is
    // read.
    cursor = 0;
    item.loadState(state, cursor);
    EXPECT_EQ(item.getText(), "16");
}

// --- sharing ----------------------------------------------------------------------------------

TEST_F(PrscItemTest, UsersOfOneTimerAgreeDisagreeAndAgreeAgain) {
    ASSERT_NE(davez, nullptr);
    TPrscItem& a = Registered(one, "TMRA", "2", "100");
    TPrscItem& b = Registered(two, "TMRA", "2", "100");
    EXPECT_FALSE(a.hasError()) << a.errorText();
    EXPECT_FALSE(b.hasError()) << b.errorText();
    // The argument chooses the part asked about: false for the timer, true for the cascade
    // prescaler in front of it.
    EXPECT_TRUE(a.getAllocated(false));

    // Changing a child of the second bean is enough to put both items in error, without a check
    // being called on either. The first item is judged again because both are registered as users
    // of TMRA.
    Presc(two, "InPresc").setText("4");
    EXPECT_EQ(a.errorText(), "Error in prescaler value");
    EXPECT_EQ(b.errorText(), "Error in prescaler value");

    // The error is not sticky: once the values match again, both items recover, including the one
    // that was not touched.
    Presc(two, "InPresc").setText("2");
    EXPECT_FALSE(a.hasError()) << a.errorText();
    EXPECT_FALSE(b.hasError()) << b.errorText();
}

TEST_F(PrscItemTest, UsersWithoutValuesAgreeWithEveryone) {
    ASSERT_NE(davez, nullptr);
    const TPrscItem& a = Registered(one, "TMRA", "2", "100");
    const TPrscItem& b = Registered(two, "TMRA", "", "");
    EXPECT_FALSE(a.hasError()) << a.errorText();
    // Only a disagreement is excluded here, so another complaint about the empty children would
    // not fail the test.
    EXPECT_FALSE(b.errorText() == "Error in prescaler value");
    const std::vector<TForeignClockUser>* const users = Users("TMRA");
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(users->size(), 2U);
    // The newest registration stands first, so b is at index 0 and a at index 1. The values of b
    // are what empty texts convert to: -1 for the internal prescaler and 0 for the compare value.
    // Such a pair makes no demand, and so it agrees with the 2 and 100 of a.
    EXPECT_EQ(users->at(0).Item, &b);
    EXPECT_EQ(users->at(0).FirstValue, -1);
    EXPECT_EQ(users->at(0).SecondValue, 0);
    EXPECT_EQ(users->at(1).FirstValue, 2);
    EXPECT_EQ(users->at(1).SecondValue, 100);
}

TEST_F(PrscItemTest, ACascadeRegistersTwiceAndIsFoundByBothNames) {
    ASSERT_NE(davez, nullptr);
    TPrscItem& presc = Registered(one, "PRE2 - TMRA", "2", "100");
    ASSERT_NE(Users("TMRA"), nullptr);
    ASSERT_NE(Users("PRE2"), nullptr);
    // Each part of the cascade is registered with the device it clocks: TMRA clocks TC0, and PRE2
    // in turn clocks TMRA.
    EXPECT_EQ(Users("TMRA")->front().ClockedDevice, "TC0");
    const TForeignClockUser& fixed = Users("PRE2")->front();
    EXPECT_EQ(fixed.ClockedDevice, "TMRA");
    // The children's 2 and 100 belong to the timer. The entry for PRE2 carries the pair that means
    // no demand.
    EXPECT_EQ(fixed.FirstValue, -1);
    EXPECT_EQ(fixed.SecondValue, 0);
    EXPECT_TRUE(presc.getAllocated(true));
    EXPECT_EQ(one->FindPrphItem({"PRE2"}, true, false), &presc);
    EXPECT_EQ(one->FindPrphItem({"TMRA"}, true, false), &presc);
    // The search covers the bean it is called on, so the other bean's item is not returned even
    // though the chip-wide table knows it.
    EXPECT_EQ(two->FindPrphItem({"TMRA"}, true, false), nullptr);

    // A new text releases both and forgets the clocked device.
    presc.setText("PRE1");
    EXPECT_TRUE(Users("TMRA")->empty());
    EXPECT_TRUE(Users("PRE2")->empty());
    EXPECT_TRUE(presc.ClockedDevice().empty());
}

TEST_F(PrscItemTest, TheBeanRechecksPrescalersUsingADevice) {
    ASSERT_NE(davez, nullptr);
    TPrscItem& presc = Selected(one, "TC0", "PRE2 - TMRA");
    // Serves as a marker: a fresh check replaces the text, so finding "stale" afterwards proves
    // that no check took place.
    presc.setError("stale");
    one->RecheckPeripheralUsers({"PRE1"});
    EXPECT_EQ(presc.errorText(), "stale") << "a device the item does not select";
    one->RecheckPeripheralUsers({"PRE2"});
    EXPECT_EQ(presc.errorText(), "Internal cascade prescaler: \"PRE2 - TMRA\"");
}

TEST_F(PrscItemTest, ADisabledBeanReleasesAndForgets) {
    ASSERT_NE(davez, nullptr);
    TPrscItem& presc = Registered(one, "PRE2 - TMRA", "2", "100");
    one->SetEnabled(false);
    // The refresh is the step that acts on the changed state of the bean: it drops both
    // registrations and the remembered clocked device.
    presc.refreshForeignClock();
    EXPECT_TRUE(Users("TMRA")->empty());
    EXPECT_TRUE(Users("PRE2")->empty());
    EXPECT_TRUE(presc.ClockedDevice().empty());
    one->SetEnabled(true);
    presc.refreshForeignClock();
    // Enabling the bean does not bring the registration back, because the clocked device was
    // forgotten. SetClockedDevice has to be called again for that.
    EXPECT_TRUE(Users("TMRA")->empty()) << "only a named clocked device registers again";
}

TEST_F(PrscItemTest, AValuePartClockingItselfRegistersOnlyTheCascade) {
    ASSERT_NE(davez, nullptr);
    TPrscItem& presc = Selected(one, "TC0", "PRE2 - TMRA");
    // The clocked device is the very timer that the text selects. A device is not entered as a
    // user of itself, so TMRA gets no entry at all and PRE2 still gets its own.
    presc.SetClockedDevice("TMRA");
    EXPECT_EQ(Users("TMRA"), nullptr);
    ASSERT_NE(Users("PRE2"), nullptr);
    EXPECT_EQ(Users("PRE2")->size(), 1U);
    EXPECT_FALSE(presc.getAllocated(false));
    EXPECT_TRUE(presc.getAllocated(true));
}

// A timing item on the counter whose prescaler is a named device: it tells the prescaler which
// device the selection clocks, registers it again while it lists its achievable values, and lets
// it show the internal results of the solution.
constexpr std::string_view TimedPrescDescription =
    "[TimedPresc]\nDescription=Timed and prescaled\nVersion=01.00\nTypesFiles=KS_Common\n"
    "[Options]\n[Properties]\nPropertyCount=4\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=TP\n"
    "[Property]\nType=TPrphItem\nName=Counter\nSymbol=Counter\nAllocate=no\n"
    "[Property]\nType=TPrscItem\nName=Prescaler\nSymbol=Presc\nPrescalerType=main-cascade\n"
    "GrupItemCount=2\n"
    "[GrupItem]\nType=TPrscItem\nName=Internal\nSymbol=InPresc\nPrescalerType=intern-presc\n"
    "AutoSelectPrescaler=no\nGrupItemCount=0\n[EndOfGrupItem]\n"
    "[GrupItem]\nType=TPrscItem\nName=Compare\nSymbol=InCmp\nPrescalerType=intern-compare\n"
    "AutoSelectPrescaler=no\nGrupItemCount=0\n[EndOfGrupItem]\n"
    "[EndOfGrupItem]\nPrphLink=Counter\n"
    "[Property]\nType=TTmngItem\nName=Period\nSymbol=Period\nTimingType=universal\n"
    "DefaultUnit=ms\nUnitTypes=time,\nPrphLink=Counter\nPrscLink=Presc\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// The period of a bean whose timing item is linked to its prescaler; nullptr (and a failure)
// when the bean does not load.
class TimedPrescTest : public PrscItemTest {
protected:
    // Hands back the bean through the parameter and the timing item as the result. The result is
    // nullptr if the bean could not be added, and also if it has no timing item called "Period".
    TTmngItem* AddTimedPeriod(TBean*& timed) {
        roots.WriteInstalled("Beans/TimedPresc/TimedPresc.bean", TimedPrescDescription);
        catalogue.beans.insert("TimedPresc");
        timed = AddEnabled("TimedPresc", "TP");
        EXPECT_NE(timed, nullptr);
        return timed == nullptr
                   ? nullptr
                   : dynamic_cast<TTmngItem*>(timed->PropertyList()->FindItemBySymbol("Period"));
    }
};

TEST_F(TimedPrescTest, TheTimingItemTellsItsPrescalerTheClockedDeviceAndResults) {
    ASSERT_NE(davez, nullptr);
    TBean* timed = nullptr;
    TTmngItem* const period = AddTimedPeriod(timed);
    ASSERT_NE(period, nullptr);
    TPrscItem& presc = Selected(timed, "TC0", "TMRA");
    ASSERT_TRUE(presc.IsPrescalerSelected());
    // This call stands for the notification about a changed linked item. The timing item answers
    // by passing its own peripheral, TC0, to the prescaler, which then registers for TMRA.
    period->itemChanged(&presc);
    EXPECT_EQ(presc.ClockedDevice(), "TC0");
    ASSERT_NE(Users("TMRA"), nullptr);
    ASSERT_EQ(Users("TMRA")->size(), 1U);
    EXPECT_EQ(Users("TMRA")->front().ClockedDevice, "TC0");

    // Emptying the table shows that listing the variants registers the prescaler anew, and exactly
    // once, not once per mode.
    davez->ClearForeignClockUsers();
    std::array<TIntervalSetPtr, 3> sets;
    std::array<std::string, 3> messages;
    (void)period->getTimingVariants(sets, messages);
    ASSERT_NE(Users("TMRA"), nullptr);
    EXPECT_EQ(Users("TMRA")->size(), 1U);

    period->setText("1 ms");
    TTimingRequest request;
    request.TimingMode = 2;
    request.RequirementCount = 1;
    period->StoreTimingRequest(0, request);
    // Both names are needed: checkTiming gets its result for TC0, and the prescaler then fetches
    // its internal figures for TMRA. They are set only now, so the steps above ran without a
    // timing result.
    davez->timedDevice = "TC0";
    davez->resultDevice = "TMRA";
    EXPECT_TRUE(period->checkTiming(false)) << period->errorText();
    // Prescaler 4 and ratio 250.75 come from GetTimingResult; the ratio is cut to 250 and not
    // rounded to 251.
    EXPECT_EQ(Presc(timed, "InPresc").AdjustedValues()[0], "4");
    EXPECT_EQ(Presc(timed, "InCmp").AdjustedValues()[0], "250");
}

TEST_F(TimedPrescTest, EverySetStepTellsThePrescalerItsClockedDevice) {
    ASSERT_NE(davez, nullptr);
    TBean* timed = nullptr;
    TTmngItem* const period = AddTimedPeriod(timed);
    ASSERT_NE(period, nullptr);
    (void)Selected(timed, "TC0", "TMRA");
    period->setText("1 ms");
    // As after loading: the model knows no user of the shared clock yet.
    davez->ClearForeignClockUsers();
    // Must register the prescaler by itself, as neither itemChanged nor a listing of variants has
    // been called since the table was emptied.
    period->setTiming();
    ASSERT_NE(Users("TMRA"), nullptr);
    ASSERT_EQ(Users("TMRA")->size(), 1U);
    EXPECT_EQ(Users("TMRA")->front().ClockedDevice, "TC0");
}

TEST_F(PrscItemTest, AdjustedValues) {
    ASSERT_NE(davez, nullptr);
    TPrscItem& presc = Selected(one, "TC0", "TMRA");
    TPrscItem& internal = Presc(one, "InPresc");
    TPrscItem& compare = Presc(one, "InCmp");
    // A new item holds empty texts, which differ from the "-" that a cleared value shows further
    // down.
    EXPECT_EQ(presc.AdjustedValues(), (std::array<std::string, 3>{}));

    presc.setAdjustedValue(0, "12");
    // A re-check would overwrite this text. That it survives shows that the second, equal
    // assignment returned without one.
    presc.setError("marked");
    presc.setAdjustedValue(0, "12");
    EXPECT_EQ(presc.errorText(), "marked") << "an equal text does not re-check";
    EXPECT_EQ(presc.getAdjustedValue(0), 12);

    davez->resultDevice = "TMRA";
    // Asks the chip for the result of the selected timer and distributes it: the prescaler goes to
    // InPresc and the ratio to InCmp, in the slot of the enabled high mode.
    presc.ShowInternalResults();
    EXPECT_EQ(internal.AdjustedValues()[0], "4");
    EXPECT_EQ(compare.AdjustedValues()[0], "250") << "the ratio truncated, not the count";
    EXPECT_EQ(compare.getAdjustedValue(0), 0) << "an intern-compare item answers 0";

    // Clearing the parent's slot also clears the same slot of both children, so no internal
    // figures stay behind without a solution.
    presc.clearAdjustedValue(0);
    EXPECT_EQ(presc.AdjustedValues()[0], "-");
    EXPECT_EQ(internal.AdjustedValues()[0], "-");
    EXPECT_EQ(compare.AdjustedValues()[0], "-");
    EXPECT_EQ(presc.getAdjustedValue(0), 0);
    // 2^32 is kept as a text but cannot be given as a number, so the getter answers 0, the same as
    // for "-".
    presc.setAdjustedValue(1, "4294967296");
    EXPECT_EQ(presc.getAdjustedValue(1), 0) << "beyond 32 bits";
}

TEST_F(PrscItemTest, Symbols) {
    ASSERT_NE(davez, nullptr);
    TSymbolList symbols;
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    // Collects the symbols that a single item defines into a map, so expected and actual sets can
    // be compared whole, whatever the order of definition.
    const auto defined = [&](TPrscItem& item) {
        // A check on the way may put back the processor's earlier list: each run sets its own.
        mp.SetPrgDefines(&symbols);
        symbols.Clear();
        item.makeDefines();
        std::map<std::string, std::string> out;
        for (int i = 0; i < symbols.Count(); ++i) {
            out.emplace(std::string(symbols.Name(i)), std::string(symbols.Value(i)));
        }
        return out;
    };
    TPrscItem& presc = Selected(one, "TC0", "PRE2 - TMRA");
    // Only "4" belongs to an enabled mode, so 8 does not reach the symbol below. In the expected
    // text the literal is split after \x01, because the digit 4 would otherwise be read as part of
    // the hexadecimal escape. InCmp was given no value and adds no symbol.
    Presc(one, "InPresc").setAdjustedValues({"4", "8", "-"});
    // The list entry is "undef" for the low and slow modes the bean is not active in.
    EXPECT_EQ(defined(presc), (std::map<std::string, std::string>{
                                  {"PrescInternPresc", "yes"},
                                  {"PrescName", "DbTMRA"},
                                  {"PrescCascadePresc", "yes"},
                                  {"PrescCascadeName", "DbPRE2"},
                                  {"InPresc", "\x01"
                                              "4\x03undef\x03undef\x02"},
                              }));
    presc.setText("TMRA");
    // Without a cascade the symbol is still defined, with the value "no", so it can be queried for
    // any timer selection.
    EXPECT_EQ(defined(presc).at("PrescCascadePresc"), "no");
    presc.setText("8");
    // A plain number leaves a single symbol; the device names and the child's symbol are gone.
    EXPECT_EQ(defined(presc), (std::map<std::string, std::string>{{"PrescInternPresc", "no"}}));
    // The processor was given the address of a local list, so it has to be detached before that
    // list is destroyed at the end of the test.
    mp.SetPrgDefines(nullptr);
}

} // namespace
} // namespace ds
