/*
 * Checks the search form of the CPU overview and the table it fills. The form's texts are first
 * checked for their number format, then taken into a query in which empty fields become limits
 * that exclude nothing, and the query is finally matched against CPU variants. The first tests
 * need only texts and column headers; those on the fixture use a sample CPU with two variants. One
 * helper class switches the decimal point to a comma, to prove that the query does not depend on
 * the user's locale.
 */
#include "cpuviews/cpu_params_presenter.h"

#include "project/bean_lists.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"
#include "support/env_scope.h"
#include "support/test_data_roots.h"
#include "support/two_space_cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace ds {
namespace {

TEST(CpuQuery, EachFieldIsCheckedWithItsMessage) {
    struct TCase {
        // A pointer to the member, so that one loop can put the bad text into a different field
        // each time.
        std::string TCpuQueryTexts::*field;
        std::string message;
        const char* bad;
    };
    // The bad texts cover the kinds of faulty input: a point without digits after it, a lone sign,
    // a second point, decimals in a whole number, a plus sign, a space, an exponent, a unit, a
    // hexadecimal prefix and a decimal comma.
    const std::vector<TCase> cases{
        {&TCpuQueryTexts::clock, "Error in clock, bad number format", "5."},
        {&TCpuQueryTexts::dualClock, "Error in dual clock, bad number format", "-"},
        {&TCpuQueryTexts::minTemperature,
         "Error in minimal operating temperature, bad number format", "-4.5"},
        {&TCpuQueryTexts::maxTemperature,
         "Error in maximal operating temperature, bad number format", "-5"},
        {&TCpuQueryTexts::power, "Error in power supply, bad number format", "3.3.1"},
        {&TCpuQueryTexts::minPins, "Error in minimal number of pins, bad number format", "1.5"},
        {&TCpuQueryTexts::maxPins, "Error in maximal number of pins, bad number format", "x"},
        {&TCpuQueryTexts::ioPorts, "Error in number of IO ports, bad number format", "-1"},
        {&TCpuQueryTexts::timers, "Error in number of timers, bad number format", "1 "},
        {&TCpuQueryTexts::compares, "Error in number of compare registers, bad number format", "."},
        {&TCpuQueryTexts::captures, "Error in number of capture registers, bad number format",
         "+1"},
        {&TCpuQueryTexts::adChannels, "Error in number of AD channels, bad number format", "a"},
        {&TCpuQueryTexts::serial, "Error in number of serial channels, bad number format", "-"},
        {&TCpuQueryTexts::can, "Error in number of CAN channels, bad number format", "1e3"},
        {&TCpuQueryTexts::ram, "Error in RAM size, bad number format", "4K"},
        {&TCpuQueryTexts::rom, "Error in ROM size, bad number format", "-0"},
        {&TCpuQueryTexts::eprom, "Error in EPROM size, bad number format", "0x10"},
        {&TCpuQueryTexts::flash, "Error in FLASH size, bad number format", "1,0"},
        {&TCpuQueryTexts::otp, "Error in OTP size, bad number format", "5."},
    };
    // Empty fields pass, so in the loop the one bad field is the only possible source of the
    // message.
    EXPECT_EQ(CheckQueryTexts(TCpuQueryTexts{}), std::nullopt);
    for (const TCase& c : cases) {
        TCpuQueryTexts texts;
        texts.*c.field = c.bad;
        EXPECT_EQ(CheckQueryTexts(texts), c.message) << c.bad;
    }
    // The number format itself.
    EXPECT_TRUE(QueryNumberOk("5", true, true));
    EXPECT_TRUE(QueryNumberOk(".5", true, true));
    EXPECT_TRUE(QueryNumberOk("-5", true, true));
    // Empty text passes even with both permissions off, because it means that the criterion is not
    // used.
    EXPECT_TRUE(QueryNumberOk("", false, false));
    EXPECT_FALSE(QueryNumberOk("5.", true, true));
    EXPECT_FALSE(QueryNumberOk("-", true, true));
}

TEST(CpuQuery, EmptyFieldsAndShowAllMeanAny) {
    TCpuQueryTexts texts;
    texts.producer = "Acme";
    // A maximum of 0 pins is taken as no limit and becomes 0xFFFF, as for an empty field.
    texts.maxPins = "0";
    texts.power = "3.3";
    const TCpuQuery query = TakeQuery(texts);
    EXPECT_EQ(query.producer, "Acme");
    EXPECT_EQ(query.family, "");
    EXPECT_EQ(query.maxPins, 0xFFFF);
    EXPECT_DOUBLE_EQ(query.power, 3.3);
    EXPECT_DOUBLE_EQ(query.clock, -1);
    // The two temperature defaults look reversed but exclude nothing: the minimum is refused only
    // below a variant's lower limit and the maximum only above its upper one, which 1000000 and
    // -1000000 never are.
    EXPECT_EQ(query.minTemperature, 1000000);
    EXPECT_EQ(query.maxTemperature, -1000000);
    EXPECT_EQ(query.minRam, -1);
    const TCpuQuery any = AnyQuery();
    EXPECT_TRUE(any.producer.empty());
    EXPECT_EQ(any.maxPins, 0xFFFF);
    EXPECT_EQ(any.minPins, 0);
}

// The C library's number format switched, for the scope, to a decimal-comma locale, as the
// toolkit does at start-up for a user of such a locale: the one the test build compiles, else one
// the system has; inactive when there is none.
class TQueryCommaLocale {
public:
    TQueryCommaLocale() {
        // With a null name setlocale only reports the current setting. The result is copied into a
        // string because later setlocale calls may overwrite the C library's buffer.
        const char* const now = std::setlocale(LC_NUMERIC, nullptr);
        m_previous = now != nullptr ? now : "C";
        // LOCPATH tells the C library where to look for compiled locales, so it has to be set
        // before the first switch is tried.
        m_path.emplace("LOCPATH", DS_TEST_LOCALE_DIR);
        if (TrySwitch({"de_DE.UTF-8"})) {
            return;
        }
        // Restores the environment first, so that the second attempt searches the system's own
        // locales and not the test folder.
        m_path.reset();
        if (TrySwitch({"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8",
                       "ru_RU.utf8"})) {
            return;
        }
        // An attempt may have switched to a locale that turned out to have no decimal comma, so
        // the earlier setting is put back even though nothing became active.
        std::setlocale(LC_NUMERIC, m_previous.c_str());
    }
    // The body runs before the members are destroyed, so the number format is back before LOCPATH
    // is restored. After an inactive attempt this repeats the same setting and changes nothing.
    ~TQueryCommaLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    // A copy would restore the locale a second time, perhaps in the middle of another scope.
    TQueryCommaLocale(const TQueryCommaLocale&) = delete;
    TQueryCommaLocale& operator=(const TQueryCommaLocale&) = delete;
    [[nodiscard]] bool Active() const { return m_active; }

private:
    bool TrySwitch(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            // A successful setlocale is not enough: the locale has to use a comma, or the test
            // would pass without proving anything.
            if (std::setlocale(LC_NUMERIC, name) != nullptr &&
                std::localeconv()->decimal_point[0] == ',') {
                m_active = true;
                return true;
            }
        }
        return false;
    }
    std::string m_previous;
    std::optional<test::TEnvScope> m_path; // the compiled locale's folder while it is in use
    bool m_active = false;
};

// The query's decimals are written with a point whatever the user's locale.
TEST(CpuQuery, DecimalsAreReadWithAPointInEveryLocale) {
    // A named object keeps the comma in force until the end of the test, through both the check
    // and the conversion.
    const TQueryCommaLocale comma;
    if (!comma.Active()) {
        GTEST_SKIP() << "no decimal-comma locale is installed";
    }
    TCpuQueryTexts texts;
    // A conversion that follows the locale would stop at the point and give 16, and 0 for ".032"
    // below.
    texts.clock = "16.5";
    texts.dualClock = ".032";
    texts.power = "3.3";
    ASSERT_EQ(CheckQueryTexts(texts), std::nullopt);
    const TCpuQuery query = TakeQuery(texts);
    EXPECT_DOUBLE_EQ(query.clock, 16.5);
    EXPECT_DOUBLE_EQ(query.dualClock, 0.032);
    EXPECT_DOUBLE_EQ(query.power, 3.3);
}

TEST(CpuParams, SizesAndColumnsByHeader) {
    // The size in bytes is divided by the bytes per unit, then shown in K when large enough. 6144
    // bytes in 16-bit units are 3072, so "3 KW", while 2048 units stay as they are. 4096 bytes in
    // 24-bit units are 1365, with the remainder dropped.
    EXPECT_EQ(MemorySizeText(4096, 8), "4 KB");
    EXPECT_EQ(MemorySizeText(512, 8), "512 B");
    EXPECT_EQ(MemorySizeText(2048, 8), "2048 B");
    EXPECT_EQ(MemorySizeText(6144, 16), "3 KW");
    EXPECT_EQ(MemorySizeText(0x10000, 16), "32 KW");
    EXPECT_EQ(MemorySizeText(4096, 32), "1024 L");
    EXPECT_EQ(MemorySizeText(4096, 24), "1365 X");

    // A copy of the headers, because the test reorders them as a user would by dragging columns.
    std::vector<std::string> headers(CpuParamHeaders().begin(), CpuParamHeaders().end());
    EXPECT_EQ(GridColumnOf(headers, 17), 17);
    EXPECT_EQ(LogicalColumnOf(headers, 17), 17);
    // The user moved "FLASH" to the front: its cells follow it by the header.
    std::rotate(headers.begin() + 1, headers.begin() + 17, headers.begin() + 18);
    EXPECT_EQ(GridColumnOf(headers, 17), 1);
    EXPECT_EQ(LogicalColumnOf(headers, 1), 17);
    // The columns before the moved one shift by one place, so logical column 1 now stands at 2.
    EXPECT_EQ(GridColumnOf(headers, 1), 2);
    // The rotation begins behind the first header, so column 0 keeps its place.
    EXPECT_EQ(GridColumnOf(headers, 0), 0);
    // A grid column beyond the last header does not fail but gives 20.
    EXPECT_EQ(LogicalColumnOf(headers, 40), 20);
}

// Provides the sample CPU. It is declared last and so destroyed first, while the environment and
// the data roots it was made in still exist.
class CpuParamsOnSample : public ::testing::Test {
protected:
    CpuParamsOnSample() {
        // The item classes and the sample files are put in place before the CPU is made.
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
        cpu = test::MakeTwoSpaceCpu(env.Status());
    }
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    std::unique_ptr<test::TTwoSpaceCpu> cpu;
};

TEST_F(CpuParamsOnSample, ListsEachVariantOnceAndCounts) {
    // Stops the test here if the sample could not be made, before the pointer is used.
    ASSERT_NE(cpu, nullptr);
    TCpuParamsPresenter presenter;
    presenter.RebuildList({cpu.get()}, AnyQuery());
    ASSERT_EQ(presenter.Rows().size(), 2U);
    // The first number counts the listed rows, the second the variants examined; the sample CPU
    // has two.
    EXPECT_EQ(presenter.CaptionText(), "CPU Parameters Overview, #CPUs: 2 of 2");
    EXPECT_EQ(presenter.Rows()[0].cells[0], presenter.Rows()[0].variant);
    EXPECT_EQ(presenter.Rows()[0].cells[6], std::to_string(cpu->GetPinCount()));
    // A variant two beans share is listed once and examined twice.
    presenter.RebuildList({cpu.get(), cpu.get()}, AnyQuery());
    EXPECT_EQ(presenter.CaptionText(), "CPU Parameters Overview, #CPUs: 2 of 4");
    EXPECT_EQ(presenter.Producers(), (std::vector<std::string>{cpu->Producer()}));
    // "all" always leads the list and as a producer accepts every family; a producer without CPUs
    // leaves just that entry.
    EXPECT_EQ(TCpuParamsPresenter::FamiliesOf({cpu.get()}, "all"),
              (std::vector<std::string>{"all", cpu->GetFamily()}));
    EXPECT_EQ(TCpuParamsPresenter::FamiliesOf({cpu.get()}, "Nobody"),
              (std::vector<std::string>{"all"}));

    // The supply voltage column and the fixture's 8-bit memory sizes.
    float lowest = 0;
    float highest = 0;
    cpu->GetSupplyVoltageRange(lowest, highest);
    const std::string power = presenter.Rows()[0].cells[19];
    // The fixture's data decide the form: a real range reads "... to ... V" with a space before
    // the unit, a single voltage has none.
    if (lowest < highest) {
        EXPECT_NE(power.find(" to "), std::string::npos) << power;
        EXPECT_TRUE(power.ends_with(" V")) << power;
    } else {
        EXPECT_TRUE(power.ends_with("V") && !power.ends_with(" V")) << power;
    }
}

TEST_F(CpuParamsOnSample, EachCriterionCanRejectTheVariant) {
    ASSERT_NE(cpu, nullptr);
    // The limits and the pin count below belong to the selected variant, so it has to be chosen
    // before they are read.
    ASSERT_TRUE(cpu->SelectVariant("ATmega328P"));
    EXPECT_TRUE(Matches(*cpu, AnyQuery()));
    // The cases use two of the four numbers: index 2 as the highest operating temperature and
    // index 3 as the lowest.
    std::array<std::int32_t, 4> ranges{};
    cpu->GetVariantRanges(ranges);
    const int pins = cpu->GetPinCount();
    struct TCase {
        const char* name;
        std::function<void(TCpuQuery&)> set;
        bool matches;
    };
    // Cases built on the variant's own limits show that the limits are inclusive: an exact pin
    // count matches, one pin more or less does not. 1000 and 0x7FFFFFFF are simply larger than
    // anything the variant has.
    const std::vector<TCase> cases{
        {"producer", [&](TCpuQuery& q) { q.producer = cpu->Producer(); }, true},
        {"other producer", [](TCpuQuery& q) { q.producer = "Nobody"; }, false},
        {"other family", [](TCpuQuery& q) { q.family = "Nothing"; }, false},
        {"clock above", [&](TCpuQuery& q) { q.clock = cpu->GetXtalMax() + 1; }, false},
        {"clock inside", [&](TCpuQuery& q) { q.clock = cpu->GetXtalMax(); }, true},
        {"operating range",
         [&](TCpuQuery& q) {
             q.minTemperature = ranges[3];
             q.maxTemperature = ranges[2];
         },
         true},
        {"too hot", [&](TCpuQuery& q) { q.maxTemperature = ranges[2] + 15; }, false},
        {"too cold", [&](TCpuQuery& q) { q.minTemperature = ranges[3] - 1; }, false},
        {"power", [](TCpuQuery& q) { q.power = 1000; }, false},
        {"min pins", [&](TCpuQuery& q) { q.minPins = pins + 1; }, false},
        {"max pins", [&](TCpuQuery& q) { q.maxPins = pins - 1; }, false},
        {"pins",
         [&](TCpuQuery& q) {
             q.minPins = pins;
             q.maxPins = pins;
         },
         true},
        {"ports", [](TCpuQuery& q) { q.minIoPorts = 1000; }, false},
        {"timers", [](TCpuQuery& q) { q.minTimers = 1000; }, false},
        {"compares", [](TCpuQuery& q) { q.minCompares = 1000; }, false},
        {"captures", [](TCpuQuery& q) { q.minCaptures = 1000; }, false},
        {"A/D", [](TCpuQuery& q) { q.minAdChannels = 1000; }, false},
        {"serial", [](TCpuQuery& q) { q.minSerial = 1000; }, false},
        {"serial 1", [](TCpuQuery& q) { q.minSerial = 1; }, true},
        {"CAN", [](TCpuQuery& q) { q.minCan = 1; }, false},
        {"RAM", [](TCpuQuery& q) { q.minRam = 0x7FFFFFFF; }, false},
        {"FLASH", [](TCpuQuery& q) { q.minFlash = 0x7FFFFFFF; }, false},
    };
    for (const TCase& c : cases) {
        // Every case starts from the query that accepts anything, so a mismatch can come only from
        // the criterion it sets.
        TCpuQuery query = AnyQuery();
        c.set(query);
        EXPECT_EQ(Matches(*cpu, query), c.matches) << c.name;
    }
    // Sizes count in address units: the fixture's flash in 16-bit units is half as large.
    const auto flash = static_cast<std::int32_t>(cpu->GetOnChipFLASH());
    TCpuQuery query = AnyQuery();
    // The flash size itself is accepted, so the minimum includes its own value as long as the unit
    // is 8 bits.
    query.minFlash = flash;
    EXPECT_TRUE(Matches(*cpu, query));
    // Changes the unit of the CPU's first memory space. A flash of 32768 bytes now counts as 16384
    // units, so the old minimum is too high and half of it fits exactly. The fixture is made anew
    // for each test, so the change does not spread.
    cpu->space.front().AddressingUnit = 16;
    EXPECT_FALSE(Matches(*cpu, query));
    query.minFlash = flash / 2;
    EXPECT_TRUE(Matches(*cpu, query));
}

} // namespace
} // namespace ds
