/*
 * Runs the timing solver of TPrescalerDevice on small trees and checks which stage values it
 * tries, which one it keeps in Divider and what state the fed devices are left in. A reference
 * clock and a ratio enter at the prescaler, the stage turns the ratio into a new one, and a fed
 * probe records it and answers by its rule. The recorded ratios and stages show how dividers,
 * multipliers, joins, selectors and clock sources differ. Further tests cover withdrawal of
 * results, the timing mode, possible values and the collecting of error lines.
 */
#include "devices/prescaler_device.h"

#include "devices/device_test_support.h"
#include "devices/serial_device.h"
#include "devices/simple_timing_device.h"
#include "devices/timing_test_support.h"
#include "devices/value_interval_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

// A fed device that succeeds where its rule says and records what the stage asked of it.
class TProbe final : public TDevHierarchy {
public:
    using TRule = std::function<bool(TExtended ratio, TExtended stage)>;
    // An empty rule accepts everything. The group is fixed at 9, so probes in one tree are told
    // apart by their index.
    explicit TProbe(TRule rule = {}, std::uint16_t index = 1) : m_rule(std::move(rule)) {
        SetPosition(9, index);
    }
    // The probe has no features, so only an empty query matches.
    bool HasFeatures(const TDeviceFeatureSet& q) const override { return q.IsSubsetOf({}); }
    bool LacksFeatures(const TDeviceFeatureSet&) const override { return true; }
    bool MatchFeatures(const TDeviceFeatureSet& r, const TDeviceFeatureSet&) const override {
        return r.IsSubsetOf({});
    }
    TDeviceLines GetMembers(const TDeviceFeatureSet&) const override { return {}; }
    void GetPinNumbers(std::vector<std::uint16_t>&) const override {}
    TDeviceFeatureSet GetFeatures() const override { return {}; }
    TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet&) const override { return {}; }
    std::int64_t GetFeatureValue(const TDeviceFeatureSet&) const override { return -1; }
    std::int64_t GetFeatureMask(const TDeviceFeatureSet&) const override { return -1; }
    std::string GetFeatureText(const TDeviceFeatureSet&) const override { return {}; }
    // Records the ratio and the stage before the rule decides, so refused tries are counted too. A
    // refusal also clears the solved flag and sets solution back to 0.
    bool SolveTiming(TDevHierarchy*, TExtended, TExtended ratio, TExtended stage) override {
        ratios.push_back(ratio);
        stages.push_back(stage);
        const bool solved = !m_rule || m_rule(ratio, stage);
        SetSolved(solved);
        solution = solved ? ratio : 0;
        return solved;
    }
    // Counts the withdrawal but leaves the solved flag alone, so a test that finds the flag
    // cleared afterwards knows it was done elsewhere.
    void ResetSolver() override {
        ++withdrawn;
        solution = 0;
    }
    void SetTimingMode(std::uint8_t mode) override { timingMode = mode; }
    // Runs the hook before adding its line, so a test can look at the model while the collecting
    // is still under way. The solved flag marks the probe as already explained.
    void CollectTiming(const IDeviceNames&, std::vector<std::string>& lines) override {
        if (onCollect) {
            onCollect();
        }
        lines.push_back("P" + std::to_string(Index()));
        SetSolved(true);
    }
    // Answers only for its own position. Both ends of the interval are the ratio handed in, so Low
    // shows what the stage passed down.
    std::unique_ptr<TValueIntervalSet> EvaluateTiming(TDevHierarchy*, std::uint16_t group,
                                                      std::uint16_t index, double, TExtended ratio,
                                                      std::int64_t, std::int64_t) override {
        if (group != Group() || index != Index()) {
            return nullptr;
        }
        auto set = std::make_unique<TValueIntervalSet>();
        set->Append({ratio, ratio, 0});
        return set;
    }

    // Runs parallel to stages: entry i of both belongs to the same call of SolveTiming.
    std::vector<TExtended> ratios;
    std::vector<TExtended> stages;
    TExtended solution = 0;
    int withdrawn = 0;
    // Stays -1 until SetTimingMode is called, which tells a mode of 0 from no call at all.
    int timingMode = -1;
    std::function<void()> onCollect;

private:
    TRule m_rule;
};

// Accepts one stage value whatever the ratio is. The wanted value is captured by copy because the
// rule outlives this call, and the exact comparison works since the tests use small whole numbers.
TProbe::TRule AtStage(TExtended wanted) {
    return [wanted](TExtended, TExtended stage) { return stage == wanted; };
}

// Keeps the prescaler together with the model it points to. The tests change the model after
// construction and expect the solver to see it, so a tree must stay where it was built: a copy
// would still point to the old model.
struct TTree {
    test::TTestModel model;
    TPrescalerDevice presc;
    TTree(TDeviceFeatureSet features, std::vector<TPrescalerRange> values) {
        presc.SetModel(&model);
        presc.SetPosition(2, 1);
        presc.Features = features;
        presc.Values = std::move(values);
    }
    // Without a caller the prescaler stands in as its own caller. The incoming stage is 1, so the
    // stage a probe sees for a plain divider is the divider value itself.
    bool Solve(TExtended reference = 4e6L, TExtended ratio = 1, TDevHierarchy* caller = nullptr) {
        return presc.SolveTiming(caller != nullptr ? caller : &presc, reference, ratio, 1);
    }
};

TEST(PrescalerSolver, DividerStopsBelowTheMinimumOutputClock) {
    TTree t({}, {{1, 1}, {2, 8}});
    t.presc.MinOutputClock = 1000000;
    // A mark that no successful try sets here, so finding 7 again after the failure proves the old
    // value was put back.
    t.presc.Divider = 7;
    TProbe probe([](TExtended, TExtended) { return false; });
    t.presc.AddConnected(&probe);
    EXPECT_FALSE(t.Solve(4e6L));
    // The minimum itself is still allowed: 4 MHz / 4 gives exactly 1 MHz, while 5 would give 800
    // kHz and ends the search although the range goes on to 8.
    EXPECT_EQ(probe.stages, (std::vector<TExtended>{1, 2, 3, 4}));
    EXPECT_EQ(t.presc.Divider, 7); // restored
    EXPECT_FALSE(t.presc.IsSolved());
}

TEST(PrescalerSolver, DividerKeepsSolutionsOfDevicesThatFailedEarlier) {
    TTree t({}, {{1, 8}});
    // Value 1 suits neither probe, and 2 and 3 suit only early, so 4 is the first value that suits
    // both. The refusals of late at 1 to 3 must not cost it the solution it finds at 4.
    TProbe late(AtStage(4), 1);
    TProbe early([](TExtended, TExtended stage) { return stage >= 2; }, 2);
    t.presc.AddConnected(&late);
    t.presc.AddConnected(&early);
    ASSERT_TRUE(t.Solve(1e6L, 2));
    EXPECT_EQ(t.presc.Divider, 4);
    EXPECT_EQ(late.solution, 8); // ratio 2 x 4
    EXPECT_EQ(late.withdrawn, 0);
    EXPECT_TRUE(late.IsSolved());
    EXPECT_TRUE(t.presc.Accepted[0] && t.presc.Accepted[1]);
}

TEST(PrescalerSolver, FailedDividerWithdrawsPartialSolutions) {
    TTree t({}, {{1, 3}});
    TProbe good;
    TProbe bad([](TExtended, TExtended) { return false; }, 2);
    // Refuses 1 and 2 and accepts 3, the last value. It therefore still holds a solution when the
    // stage gives up because of bad, and that solution has to be withdrawn.
    TProbe lateGood(AtStage(3), 3);
    t.presc.AddConnected(&good);
    t.presc.AddConnected(&bad);
    t.presc.AddConnected(&lateGood);
    EXPECT_FALSE(t.Solve());
    // Only the solved devices that failed at some value lose their solution.
    EXPECT_EQ(good.withdrawn, 0);
    EXPECT_EQ(lateGood.withdrawn, 1);
    EXPECT_FALSE(lateGood.IsSolved());
    EXPECT_FALSE(t.presc.Accepted[2]);
}

TEST(PrescalerSolver, AnyOfSucceedsWithOneDevice) {
    TTree t({FeatBOTH}, {{1, 4}});
    TProbe never([](TExtended, TExtended) { return false; }, 1);
    TProbe atTwo(AtStage(2), 2);
    t.presc.AddConnected(&never);
    t.presc.AddConnected(&atTwo);
    ASSERT_TRUE(t.Solve());
    EXPECT_EQ(t.presc.Divider, 2);
    // The flags are set for the first probe too, although it refused each value: with FeatBOTH one
    // success settles the whole stage.
    EXPECT_TRUE(t.presc.Accepted[0] && t.presc.Accepted[1]);
    EXPECT_TRUE(t.presc.SolvedInPass[0] && t.presc.SolvedInPass[1]);
}

TEST(PrescalerSolver, ShadowTakesTheSmallestErrorAndTheSmallerValueOnTies) {
    struct Row {
        const char* name;
        TExtended wanted;
        std::int64_t divider;
    };
    // The channel divides by 10 at every stage value, so value v achieves 10 v ticks; the
    // error is the distance to the wanted value.
    for (const Row& row : {Row{"nearest", 52, 5}, Row{"tie", 45, 4}}) {
        SCOPED_TRACE(row.name);
        TTree t({FeatSHADOW}, {{1, 8}});
        test::TRecordingOwner bean("Uart");
        TSerialDevice serial;
        test::PrepareSerial(serial, t.model, bean, 2);
        serial.Features = {FeatSERIAL};
        serial.AddPrescalerRange({10, 10});
        // The bounds admit each result from 10 to 80, so it is the error that decides and not the
        // permitted range.
        serial.Request.At(1) = {.Wanted = row.wanted, .Low = 1, .High = 1000};
        t.presc.AddConnected(&serial);
        ASSERT_TRUE(t.Solve());
        EXPECT_EQ(t.presc.Divider, row.divider);
        // The achieved value must belong to the divider that was kept, not to another one tried
        // during the search.
        EXPECT_NEAR(static_cast<double>(serial.Request.At(1).Achieved),
                    static_cast<double>(row.divider * 10), 1e-9);
        EXPECT_TRUE(serial.Request.At(1).Satisfied);
    }
}

TEST(PrescalerSolver, PlainJoinSolvesOncePerBuild) {
    TTree t({FeatJOIN}, {{1, 1}});
    TProbe probe;
    t.presc.AddConnected(&probe);
    TProbe callerA;
    TProbe callerB({}, 2);
    ASSERT_TRUE(t.Solve(4e6L, 3, &callerA));
    ASSERT_TRUE(t.Solve(4e6L, 5, &callerB));
    // The second caller gets a success without the probe being asked again, so its ratio 5 leaves
    // no trace and SolvedBy still names the first caller.
    EXPECT_EQ(probe.ratios, (std::vector<TExtended>{3})); // passes the caller's ratio
    EXPECT_EQ(t.presc.SolvedBy, &callerA);
}

TEST(PrescalerSolver, ResolvableJoinIsSolvedAgainOnlyByItsSolver) {
    TTree t({FeatJOIN, FeatMUL}, {{1, 1}});
    TProbe probe;
    t.presc.AddConnected(&probe);
    TProbe callerA;
    TProbe callerB({}, 2);
    ASSERT_TRUE(t.Solve(4e6L, 3, &callerA));
    ASSERT_TRUE(t.Solve(4e6L, 5, &callerB));
    ASSERT_TRUE(t.Solve(4e6L, 7, &callerA));
    // Ratio 5 is missing because callerB did not solve the join first; it is told of success and
    // changes nothing. The second call of callerA goes through with its new ratio 7.
    EXPECT_EQ(probe.ratios, (std::vector<TExtended>{3, 7}));
}

TEST(PrescalerSolver, BoundJoinIgnoresOtherCallers) {
    TTree t({FeatJOIN, FeatSELECT}, {{1, 1}});
    TProbe probe;
    t.presc.AddConnected(&probe);
    TProbe source;
    TProbe other({}, 2);
    // Binds the join to one caller. Another caller still gets true from SolveTiming, so the join
    // does not make its search fail, but nothing is fed and EvaluateTiming gives it null. The
    // bound source is solved afresh on each call.
    t.presc.JoinSource = &source;
    EXPECT_TRUE(t.Solve(4e6L, 5, &other));
    EXPECT_TRUE(probe.ratios.empty());
    EXPECT_EQ(t.presc.EvaluateTiming(&other, 9, 1, 4e6, 5, 0, 0), nullptr);
    EXPECT_TRUE(t.Solve(4e6L, 3, &source));
    EXPECT_TRUE(t.Solve(4e6L, 4, &source));
    EXPECT_EQ(probe.ratios, (std::vector<TExtended>{3, 4}));
    EXPECT_NE(t.presc.EvaluateTiming(&source, 9, 1, 4e6, 5, 0, 0), nullptr);
}

TEST(PrescalerSolver, SelectorTriesTheIncomingClockThenTheCrystal) {
    TTree t({FeatD_X, FeatLOW}, {{1, 2}});
    t.model.crystal = 8e6L;
    TProbe probe([](TExtended ratio, TExtended) { return ratio == 2; });
    t.presc.AddConnected(&probe);
    ASSERT_TRUE(t.Solve(16e6L, 4));
    // The ratio is converted to the clock of each input: the incoming 16 MHz keeps 4, and the 8
    // MHz crystal gives 4 x 8 / 16 = 2, which the probe accepts. The stage value is the number of
    // the input, so Divider ends as 2.
    EXPECT_EQ(probe.ratios, (std::vector<TExtended>{4, 2}));
    EXPECT_EQ(probe.stages, (std::vector<TExtended>{1, 2}));
    EXPECT_EQ(t.presc.Divider, 2);

    // Without a crystal only the incoming clock with ratio 4 is left, and the probe refuses that.
    t.model.crystal = 0;
    t.presc.ClearSolution();
    EXPECT_FALSE(t.Solve(16e6L, 4));
}

TEST(PrescalerSolver, SourcesFeedTheirOwnClock) {
    struct Row {
        const char* name;
        TDeviceFeatureSet features;
        TExtended crystal;
        TExtended lowClock;
        // Goes into MinOutputClock, which for a stage with FeatD_X alone holds the frequency of
        // its own source.
        std::int64_t own;
        TExtended ratio; // 0: the solve fails
    };
    const std::vector<Row> rows = {
        {"low", {FeatLOW}, 0, 32768, 0, 16e6L / 32768}, {"low_missing", {FeatLOW}, 0, 0, 0, 0},
        {"crystal", {FeatEXTERN}, 8e6L, 0, 0, 2},       {"own", {FeatD_X}, 0, 0, 128000, 125},
        {"own_missing", {FeatD_X}, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTree t(row.features, {{1, 1}});
        t.model.crystal = row.crystal;
        t.model.lowClock = row.lowClock;
        t.presc.MinOutputClock = row.own;
        TProbe probe;
        t.presc.AddConnected(&probe);
        // The incoming ratio 7 appears in no row because a source replaces it with the reference
        // divided by its own clock: 16 MHz / 128 kHz = 125. A source whose clock is 0 makes the
        // solve fail.
        EXPECT_EQ(t.Solve(16e6L, 7), row.ratio != 0);
        if (row.ratio != 0) {
            ASSERT_EQ(probe.ratios.size(), 1U);
            EXPECT_NEAR(static_cast<double>(probe.ratios[0]), static_cast<double>(row.ratio), 1e-9);
        }
    }
}

TEST(PrescalerSolver, MultiplierFixedAndLowPowerStages) {
    TTree mul({FeatMUL}, {{2, 4}});
    // A multiplier divides the ratio: value 2 gives 1 / 2 = 0.5, which is refused, and value 3
    // gives about 0.333, which is accepted.
    TProbe fast([](TExtended ratio, TExtended) { return ratio <= 0.35L; });
    mul.presc.AddConnected(&fast);
    ASSERT_TRUE(mul.Solve(1e6L, 1));
    EXPECT_EQ(mul.presc.Divider, 3);

    TTree fixed({}, {{1, 8}});
    fixed.presc.Fixed = true;
    fixed.presc.FixedValue = 8;
    TProbe probe;
    fixed.presc.AddConnected(&probe);
    ASSERT_TRUE(fixed.Solve(1e6L, 2));
    // The fixed value is the only one tried, 2 x 8 = 16, although the range offers 1 to 8.
    EXPECT_EQ(probe.ratios, (std::vector<TExtended>{16}));
    fixed.presc.FixedValue = 0; // bad data feeds no device
    EXPECT_FALSE(fixed.Solve(1e6L, 2));

    TTree low({}, {{1, 8}});
    low.presc.LowPowerSelected = true;
    TProbe lowProbe;
    low.presc.AddConnected(&lowProbe);
    ASSERT_TRUE(low.Solve(1e6L, 2));
    // With the low-power choice the ratio passes unchanged, as if the stage divided by 1.
    EXPECT_EQ(lowProbe.ratios, (std::vector<TExtended>{2}));
    EXPECT_EQ(low.presc.Divider, 1);
}

TEST(PrescalerSolver, InstructionClockFollowsTheFirstValue) {
    TTree t({}, {{4, 8}});
    t.presc.AddSpecialRegister({"CPUDIV", 0x61, "InstructionClock", 0});
    TProbe probe;
    t.presc.AddConnected(&probe);
    ASSERT_TRUE(t.Solve(16e6L, 2));
    // The probe accepts the first value, 4, and the incoming ratio counts as well: 16 MHz / (2 x
    // 4) = 2 MHz.
    EXPECT_DOUBLE_EQ(t.presc.InstructionClock, 2e6);
}

TEST(PrescalerSolver, WithdrawAndClear) {
    TTree t({}, {{1, 4}});
    TProbe accepted;
    TProbe other({}, 2);
    t.presc.AddConnected(&accepted);
    t.presc.AddConnected(&other);
    ASSERT_TRUE(t.Solve());
    // Set by hand to make one device unaccepted. ResetSolver then withdraws only from that one and
    // keeps Divider, since the other device still relies on it, but it clears the marks of the
    // pass.
    t.presc.Accepted[1] = false;
    t.presc.ResetSolver();
    EXPECT_EQ(accepted.withdrawn, 0);
    EXPECT_EQ(other.withdrawn, 1);
    EXPECT_EQ(t.presc.Divider, 1);
    EXPECT_FALSE(t.presc.SolvedInPass[0]);
    // With no accepted device left nothing holds the divider any more, so it drops to 0.
    t.presc.Accepted[0] = false;
    t.presc.ResetSolver();
    EXPECT_EQ(t.presc.Divider, 0);

    t.presc.ClearSolution();
    EXPECT_FALSE(t.presc.IsSolved());
    EXPECT_FALSE(accepted.IsSolved());
    EXPECT_EQ(t.presc.SolvedBy, nullptr);
}

TEST(PrescalerSolver, FixedChainPassesOnlyThroughConstantStages) {
    struct Row {
        const char* name;
        TDeviceFeatureSet features;
        bool fixed;
        bool lowPowerSelected;
        // The mode that reaches the probe after mode 1 is sent in. A selector counts as variable
        // because it chooses between inputs, and a join blocks the mode even when its value is
        // fixed.
        int passed;
    };
    const std::vector<Row> rows = {
        {"divider", {}, false, false, 0},
        {"fixed", {}, true, false, 1},
        {"low_power", {}, false, true, 1},
        {"low_source", {FeatLOW}, false, false, 1},
        {"own_source", {FeatD_X}, false, false, 1},
        {"selector", {FeatD_X, FeatLOW}, false, false, 0},
        {"crystal", {FeatEXTERN}, false, false, 0},
        {"join", {FeatJOIN}, true, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTree t(row.features, {{1, 4}});
        t.presc.Fixed = row.fixed;
        t.presc.FixedValue = 2;
        t.presc.LowPowerSelected = row.lowPowerSelected;
        TProbe probe;
        t.presc.AddConnected(&probe);
        t.presc.SetTimingMode(1);
        // A stage that is not constant still calls the probe, with mode 0; without a call the
        // probe would show -1.
        EXPECT_EQ(probe.timingMode, row.passed);
        EXPECT_EQ(t.presc.OnFixedChain, row.passed == 1);
        t.presc.SetTimingMode(0);
        EXPECT_EQ(probe.timingMode, 0);
    }
}

TEST(PrescalerSolver, PossibleValuesStopAtTheMinimumClock) {
    TTree t({}, {{1, 4}});
    t.presc.MinOutputClock = 1000000;
    t.presc.Divider = 3;
    TProbe probe;
    t.presc.AddConnected(&probe);
    // 2.4 MHz / 3 lies below 1 MHz: the values 1 and 2 only.
    const auto set = t.presc.EvaluateTiming(nullptr, 9, 1, 2.4e6, 1, 0, 0);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->Count(), 2U);
    // The incoming ratio is 1, so each interval lies at the divider value itself.
    EXPECT_EQ((*set)[0].Low, 1);
    EXPECT_EQ((*set)[1].Low, 2);
    // Evaluating tries out values too, so the divider set before must come back unchanged.
    EXPECT_EQ(t.presc.Divider, 3);
    // No connected probe sits at index 2, and the answer is null rather than an empty set.
    EXPECT_EQ(t.presc.EvaluateTiming(nullptr, 9, 2, 2.4e6, 1, 0, 0), nullptr);

    TTree selector({FeatD_X, FeatLOW}, {{1, 2}});
    selector.model.crystal = 8e6L;
    selector.presc.AddConnected(&probe);
    const auto both = selector.presc.EvaluateTiming(nullptr, 9, 1, 16e6, 4, 0, 0);
    ASSERT_NE(both, nullptr);
    // One interval for each input: ratio 4 from the incoming clock and 4 x 8 / 16 = 2 from the
    // crystal.
    EXPECT_EQ(both->Count(), 2U);
}

TEST(PrescalerSolver, ErrorsAreCollectedInThreePassesAndOnce) {
    test::TTestModel model;
    test::TRecordingOwner bean("Timed");
    TPrescalerDevice presc;
    presc.SetModel(&model);
    // Devices of another class (unused, used), a timed device whose values were all reached
    // (complete), one without values, and a prescaler below.
    TProbe unused({}, 1);
    TProbe used({}, 2);
    TSimpleTimingDevice complete;
    TSimpleTimingDevice empty;
    for (auto [device, index] : {std::pair{&complete, 3}, std::pair{&empty, 5}}) {
        device->SetPosition(7, static_cast<std::uint16_t>(index));
        device->SetModel(&model);
        device->SetOwner(&bean, nullptr);
        device->Use(0);
        device->Request.TimingMode = 8;
    }
    // The one requirement is satisfied and its value was solved in a pass, so the device alone is
    // not to blame. That is why its line speaks of a conflict with another device. The empty
    // device has no requirement and yields no line.
    complete.Request.RequirementCount = 1;
    complete.Request.At(1).Satisfied = true;
    complete.ValueSolvedInPass[0] = true;
    TPrescalerDevice below;
    below.SetPosition(2, 2);
    // The lower prescaler adds no line of its own; P4 in the result comes from this probe, reached
    // through it.
    TProbe belowProbe({}, 4);
    below.AddConnected(&belowProbe);
    for (TDevHierarchy* d :
         std::initializer_list<TDevHierarchy*>{&unused, &used, &complete, &empty, &below}) {
        presc.AddConnected(d);
    }
    used.Use(0);
    std::vector<std::string> lines;
    presc.CollectTiming(model, lines);
    // Pass 1 (the used device that is not complete, with its separator), pass 2 (the complete
    // one), pass 3 (the devices of other classes not yet solved, used or not).
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "P2", "", "D7_3=settings for the device are mutually incompatible with another device",
            "P1", "P4"}));
    EXPECT_TRUE(presc.IsSolved());
    // The first run left the prescaler solved, so this one returns without adding to the five
    // lines.
    presc.CollectTiming(model, lines);
    EXPECT_EQ(lines.size(), 5U);
}

TEST(PrescalerSolver, MissingLowClockIsMarkedWhileExplaining) {
    test::TTestModel model;
    TPrescalerDevice presc;
    presc.SetModel(&model);
    presc.Features = {FeatLOW};
    bool seen = false;
    TProbe watch;
    // Takes a snapshot during the collecting, because the mark is taken back before CollectTiming
    // returns.
    watch.onCollect = [&] { seen = model.TimingFeedback().LowClockMissing; };
    presc.AddConnected(&watch);
    std::vector<std::string> lines;
    presc.CollectTiming(model, lines);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(model.TimingFeedback().LowClockMissing);

    model.lowClock = 32768;
    // Both flags must be cleared or the second run would skip the devices. The variable seen is
    // still true from the first run, so finding it false also proves that the hook ran again.
    presc.SetSolved(false);
    watch.SetSolved(false);
    presc.CollectTiming(model, lines);
    EXPECT_FALSE(seen);
}

} // namespace
} // namespace ds
