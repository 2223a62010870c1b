/*
 * Checks the graph that devices form through their fathers, cooperatives and system predecessor.
 * Use and Release carry a count up to the fathers, FindSource and FindFathers search upwards, and
 * CompareWith lists how two devices differ. The walks share a busy mark on the devices they pass:
 * it ends a cycle, and it has to be cleared again even when a walk stops with an exception.
 * Positions are pairs of group and index, and lists of devices hold the two as separate strings,
 * one after the other.
 */
#include "devices/dev_hierarchy.h"

#include "devices/device_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

using test::TPlainDevice;
using test::TRecordingOwner;

// leaf -> a, b; a -> top; b -> top: top is reached through two fathers.
struct Diamond {
    TPlainDevice leaf{{}, 1, 1};
    TPlainDevice a{{FeatPORT}, 1, 2};
    TPlainDevice b{{FeatTIMER}, 1, 3};
    TPlainDevice top{{FeatPORT}, 1, 4};
    Diamond() {
        leaf.AddFather(&a);
        leaf.AddFather(&b);
        a.AddFather(&top);
        b.AddFather(&top);
    }
};

TEST(DevHierarchy, UseCountsSharedAncestorOncePerPath) {
    Diamond d;
    d.leaf.Use(0);
    EXPECT_EQ(d.leaf.GetUsageCount(), 1);
    EXPECT_EQ(d.a.GetUsageCount(), 1);
    EXPECT_EQ(d.b.GetUsageCount(), 1);
    // The count goes up once through a and once through b. Release takes the same two paths, so
    // the top comes back to 0 and not to 1.
    EXPECT_EQ(d.top.GetUsageCount(), 2);
    d.leaf.Release(0);
    EXPECT_TRUE(d.leaf.IsFree());
    EXPECT_TRUE(d.top.IsFree());
    d.a.Release(0); // a free device releases nothing further
    EXPECT_TRUE(d.top.IsFree());
    EXPECT_FALSE(d.leaf.IsBusy());
}

TEST(DevHierarchy, CycleAmongFathersEndsAtTheBusyDevice) {
    TPlainDevice x({FeatPORT}, 1, 1);
    TPlainDevice y({FeatPORT}, 1, 2);
    x.AddFather(&y);
    y.AddFather(&x);
    x.Use(0);
    // x is marked busy while the walk runs on to y, and y finds its father x busy and goes no
    // further. Without that mark the two would count each other up without end.
    EXPECT_EQ(x.GetUsageCount(), 1);
    EXPECT_EQ(y.GetUsageCount(), 1);
    x.Release(0);
    EXPECT_TRUE(x.IsFree());
    EXPECT_TRUE(y.IsFree());
    std::uint16_t g = 0;
    std::uint16_t i = 0;
    int length = 0;
    EXPECT_EQ(x.FindSource(0, g, length, i), nullptr);
    // The cycle leads back to x, but the device that starts the search does not appear in its own
    // list.
    EXPECT_EQ(x.FindFathers({FeatPORT}), (TDeviceLines{"1", "2"}));
}

TEST(DevHierarchy, WalksOverEndlessGraphsStopWithAnError) {
    // A chain of fathers deeper than any chip has.
    std::vector<std::unique_ptr<TPlainDevice>> chain;
    for (int k = 0; k < 1100; ++k) {
        chain.push_back(std::make_unique<TPlainDevice>(TDeviceFeatureSet{}, 1,
                                                       static_cast<std::uint16_t>(k + 1)));
        if (k > 0) {
            chain[static_cast<std::size_t>(k - 1)]->AddFather(chain.back().get());
        }
    }
    std::uint16_t g = 0;
    std::uint16_t i = 0;
    int length = 0;
    EXPECT_THROW((void)chain.front()->FindSource(0, g, length, i), std::runtime_error);
    // The error leaves from deep inside the walk. A mark left on the start or on a device halfway
    // up would make later walks treat that device as a cycle and skip it.
    EXPECT_FALSE(chain.front()->IsBusy());
    EXPECT_FALSE(chain[500]->IsBusy());
    // Thirty stacked diamonds: 2^30 paths to the top.
    std::vector<std::unique_ptr<TPlainDevice>> levels;
    levels.push_back(std::make_unique<TPlainDevice>());
    // Each round adds two steps of depth and doubles the number of paths. The graph is therefore
    // only 60 steps deep, far less than the chain above, and it is the amount of walking that has
    // to trigger the limit.
    for (int k = 0; k < 30; ++k) {
        auto left = std::make_unique<TPlainDevice>();
        auto right = std::make_unique<TPlainDevice>();
        auto join = std::make_unique<TPlainDevice>();
        levels.back()->AddFather(left.get());
        levels.back()->AddFather(right.get());
        left->AddFather(join.get());
        right->AddFather(join.get());
        levels.push_back(std::move(left));
        levels.push_back(std::move(right));
        // The join has to go in last, because the next round builds on levels.back(). This order
        // also puts the last left device at size() - 3; its only father is the final join, hence
        // the one pair, or two strings, expected at the end.
        levels.push_back(std::move(join));
    }
    try {
        (void)levels.front()->FindFathers({});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The device graph is too deep or too entangled at device [1,1]");
    }
    // The next walk starts afresh.
    EXPECT_EQ(levels[levels.size() - 3]->FindFathers({}).size(), 2u);
}

TEST(DevHierarchy, UsageCountOverflowThrowsAndClearsTheWalk) {
    TPlainDevice d;
    // 65535 is the largest value of a 16-bit count. The next use must throw instead of wrapping to
    // 0, which would make a device in use look free; the count stays at its maximum and the busy
    // mark is cleared.
    for (int k = 0; k < 65535; ++k) {
        d.Use(0);
    }
    EXPECT_THROW(d.Use(0), std::runtime_error);
    EXPECT_EQ(d.GetUsageCount(), 65535);
    EXPECT_FALSE(d.IsBusy());
}

TEST(DevHierarchy, FindSourcePrefersTheNearestOwnerThenTheFirstFather) {
    TRecordingOwner near("Near");
    TRecordingOwner far("Far");
    struct Row {
        const char* name;
        bool farThroughFirst; // the first father's owner is two steps away
        IDeviceOwner* expected;
        int length;
    };
    const std::vector<Row> rows = {
        {"nearer_second_father", true, &near, 1},
        {"equal_distance_first_father", false, &far, 1},
    };
    // In the first row Far sits two steps up and Near one, so the second father wins. In the
    // second row both are one step away and the order of the fathers decides. The length starts at
    // 99 to show that it is really written.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TPlainDevice device({}, 1, 1);
        TPlainDevice first({}, 1, 2);
        TPlainDevice firstUp({}, 1, 3);
        TPlainDevice second({}, 1, 4);
        device.AddFather(&first);
        device.AddFather(&second);
        first.AddFather(&firstUp);
        (row.farThroughFirst ? firstUp : first).SetOwner(&far, nullptr);
        second.SetOwner(&near, nullptr);
        std::uint16_t g = 0;
        std::uint16_t i = 0;
        int length = 99;
        EXPECT_EQ(device.FindSource(0, g, length, i), row.expected);
        EXPECT_EQ(length, row.length);
    }
}

TEST(DevHierarchy, FindSourceAnswersOwnOwnerAtDistanceZero) {
    TRecordingOwner own("Own");
    TRecordingOwner above("Above");
    Diamond d;
    d.leaf.SetOwner(&own, nullptr);
    d.a.SetOwner(&above, nullptr);
    std::uint16_t g = 0;
    std::uint16_t i = 0;
    int length = 7;
    // The device's own owner ends the search before any father is asked. The group and index then
    // name the leaf itself, and the length becomes 0.
    EXPECT_EQ(d.leaf.FindSource(0, g, length, i), &own);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(g, 1);
    EXPECT_EQ(i, 1);
}

TEST(DevHierarchy, SetOwnerReportsAClashToTheCpuBean) {
    TRecordingOwner cpu("Cpu");
    TRecordingOwner first("TI1");
    TRecordingOwner second("PWM1");
    TPlainDevice d;
    d.SetOwner(&first, &cpu);
    // Setting the same owner again is no clash and sends no message.
    d.SetOwner(&first, &cpu);
    EXPECT_TRUE(cpu.messages.empty());
    d.SetOwner(&second, &cpu);
    // On a clash the first owner stays and the newcomer is only reported. To hand a device over,
    // the owner has to be cleared with null first.
    EXPECT_EQ(d.GetOwner(), &first);
    ASSERT_EQ(cpu.messages.size(), 1u);
    EXPECT_EQ(cpu.messages[0].first, 0);
    EXPECT_EQ(cpu.messages[0].second, "Attempt to use device owned by TI1 by new owner PWM1");
    d.SetOwner(nullptr, &cpu);
    EXPECT_EQ(d.GetOwner(), nullptr);
}

TEST(DevHierarchy, FindFathersListsAnAncestorPerPath) {
    Diamond d;
    // Only a and the top have the port feature. The top is listed twice, once for each path, so
    // the length of the list is not the number of different devices.
    EXPECT_EQ(d.leaf.FindFathers({FeatPORT}), (TDeviceLines{"1", "2", "1", "4", "1", "4"}));
    EXPECT_EQ(d.leaf.FindFather({FeatTIMER}), &d.b);
    EXPECT_EQ(d.leaf.FindFather({FeatSERIAL}), nullptr);
    EXPECT_TRUE(PairListContains(d.leaf.FindFathers({}), 1, 3));
    // The list is read in pairs from its start. A 3 that ends one pair and a 1 that begins the
    // next must not count as device [3,1].
    EXPECT_FALSE(PairListContains(d.leaf.FindFathers({}), 3, 1));
}

TEST(DevHierarchy, FindCooperativesNamesMatchesInOrder) {
    test::TTestModel model;
    TPlainDevice d({}, 1, 1);
    TPlainDevice pin({FeatISPIN, FeatPORT}, 1, 5);
    TPlainDevice timer({FeatTIMER}, 3, 2);
    TPlainDevice pin2({FeatISPIN}, 1, 6);
    EXPECT_EQ(d.AddCooperative(&pin), 0);
    EXPECT_EQ(d.AddCooperative(&timer), 1);
    EXPECT_EQ(d.AddCooperative(&pin2), 2);
    // The first set names features that are needed, the second features that rule a device out:
    // pin has both and is dropped, pin2 remains. With an empty second set, as in the next check,
    // the first match in order of adding is returned.
    EXPECT_EQ(d.FindCooperatives(model, {FeatISPIN}, {FeatPORT}),
              (std::vector<std::string>{"D1_6"}));
    EXPECT_EQ(d.FindCooperative({FeatISPIN}, {}), &pin);
}

TEST(DevHierarchy, SpecialRegisters) {
    TPlainDevice d;
    // A device without special registers answers with no value at all, which differs from an empty
    // list.
    EXPECT_EQ(d.GetSpecialRegisterList(), std::nullopt);
    EXPECT_EQ(d.GetSettings(), std::nullopt);
    d.AddSpecialRegister({"DDRB", 0x24, "Dir", 255});
    d.AddSpecialRegister({"PINB", 0x23, "In", 0});
    EXPECT_EQ(d.GetSettings(), (std::vector<std::string>{"DDRB=255", "PINB=0"}));
    // The loop fills the list from the two registers above to 500, which is still accepted; the
    // next one throws.
    for (int k = 2; k < 500; ++k) {
        d.AddSpecialRegister({"R", 0, "", 0});
    }
    EXPECT_THROW(d.AddSpecialRegister({"R", 0, "", 0}), std::runtime_error);
    EXPECT_THROW(d.SetPosition(2049, 1), std::runtime_error);
    EXPECT_THROW(d.SetPosition(1, 0), std::runtime_error);
}

TEST(DevHierarchy, CompareWithListsDifferencesInOrder) {
    // This side: fathers f1 (mapped, connected), f2 (not on the other side); cooperatives differ
    // in count; special registers; a system predecessor only here.
    TPlainDevice mine({}, 2, 1);
    TPlainDevice f1({}, 1, 1);
    TPlainDevice f2({}, 1, 2);
    TPlainDevice coop({}, 1, 3);
    TPlainDevice presc({}, 4, 1);
    mine.AddFather(&f1);
    mine.AddFather(&f2);
    mine.AddCooperative(&coop);
    mine.AddSpecialRegister({"A", 1, "Role", 0});
    mine.AddSpecialRegister({"B", 2, "Role", 0});
    mine.AddSpecialRegister({"C", 3, "Role", 5});
    mine.SetSystemPredecessor(&presc);

    TPlainDevice other({}, 2, 1);
    TPlainDevice o1({}, 1, 1);
    TPlainDevice o3({}, 1, 3);
    other.AddFather(&o1);
    other.AddFather(&o3);
    other.AddSpecialRegister({"A", 9, "Other", 0}); // role and address differ: role reported
    other.AddSpecialRegister({"C", 3, "Role", 6});
    // D has the address of B and the same role, but B is still reported as not found: registers
    // are matched by name, not by address. D itself gives no line, as the comparison starts from
    // this side's registers only.
    other.AddSpecialRegister({"D", 2, "Role", 0});

    // The map sends [1,1] to itself and [1,2] to [1,9], which is no father of the other device, so
    // f2 has a counterpart that is not connected. The cooperative has no mapping either, but
    // different counts already end that part with one line.
    const auto lines = mine.CompareWith(other, test::MapOnly({{{1, 1}, {1, 1}}, {{1, 2}, {1, 9}}}));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Father [1,2] is not connected on other side",
                         "Number of cooperatives differs 1 (0)",
                         "Special register A changes role to Role (Other)",
                         "Special register B not found",
                         "Special register C changes validity mask to 5 (6)",
                         "System predecessors differ YES (NO)",
                     }));

    // Compared with itself but with an empty map, the device gets a line for each device it refers
    // to. The special registers need no mapping and compare equal.
    const auto unmapped = mine.CompareWith(mine, test::MapOnly({}));
    EXPECT_EQ(unmapped, (std::vector<std::string>{
                            "Father [1,1] does not exist on other side",
                            "Father [1,2] does not exist on other side",
                            "Cooperative [1,3] does not exist on other side",
                            "System predecessor [4,1] does not exist on other side",
                        }));
    EXPECT_TRUE(mine.CompareWith(mine, test::SamePlace).empty());
}

TEST(DevHierarchy, CompareWithDifferentFatherCountsGivesOnlyTheCountLine) {
    TPlainDevice mine;
    TPlainDevice other;
    TPlainDevice f({}, 1, 2);
    mine.AddFather(&f);
    mine.AddCooperative(&f);
    // Different counts of fathers skip the comparison of single fathers but do not end the whole
    // comparison: the cooperatives are still checked.
    EXPECT_EQ(mine.CompareWith(other, test::SamePlace),
              (std::vector<std::string>{"Number of fathers differs 1 (0)",
                                        "Number of cooperatives differs 1 (0)"}));
}

} // namespace
} // namespace ds
