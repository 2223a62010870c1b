// The clock tree's search: each prescaler kind chooses its value so that the devices it feeds
// meet their requests, and the queries that walk the tree below a prescaler (the values a device
// can reach, the explanation of a failed build, the marking of constant chains).

#include "devices/prescaler_device.h"

#include "devices/ad_devices.h"
#include "devices/ccf_device.h"
#include "devices/i_device_model.h"
#include "devices/serial_device.h"
#include "devices/simple_timing_device.h"
#include "devices/timer_device.h"
#include "devices/timing_solver_internal.h"
#include "devices/value_interval_set.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace ds {

namespace {

constexpr std::string_view InstructionClockRole = "InstructionClock";
// An own clock source or its ratio below this is no clock at all.
constexpr TExtended MinSourceValue = 1e-9L;

// What a stage does with its values, in the order the features are tested.
enum class TStageKind {
    Selector,       // "D_X" with "LOW": 1 passes the incoming clock, 2 takes the crystal
    LowSource,      // "LOW": the low-power clock
    CrystalSource,  // "EXTERN": the crystal
    OwnSource,      // "D_X": an oscillator of MinOutputClock Hz
    AnyOf,          // "BOTH": one fed device meeting its request is enough
    ResolvableJoin, // "JOIN" with "MUL": solved again only by the device that solved it
    BoundJoin,      // "JOIN" with "SELECT" and a join source: only the source solves it
    PlainJoin,      // "JOIN": solved once per build
    Multiplier,     // "MUL"
    FixedStage,     // a value fixed by the user or the database
    LowPowerStage,  // the low-power clock chosen in place of a value
    Shadow,         // the divider of one serial channel, taking the smallest error
    Divider,        // every other stage: the first value at which every fed device succeeds
};

// The serial channel a "SHADOW" stage tunes: its only device, asking for one value.
TSerialDevice* ShadowChannel(const TPrescalerDevice& p) {
    // The count is checked before front(), which must not be called on an empty vector; a null
    // single entry simply fails the cast.
    if (p.Connected().size() != 1) {
        return nullptr;
    }
    auto* serial = dynamic_cast<TSerialDevice*>(p.Connected().front());
    if (serial == nullptr || !serial->HasFeatures({FeatSERIAL}) ||
        serial->Request.RequirementCount != 1) {
        return nullptr;
    }
    return serial;
}

// The order of the tests decides the kind when several features are present. A stage with "D_X"
// and "LOW" is a selector, though either feature alone would make it a source, and "JOIN" with
// "MUL" is a join and not a multiplier. Solving, evaluating and marking constant chains all branch
// on this answer, so a new kind needs a case in each of them.
TStageKind StageKindOf(const TPrescalerDevice& p) {
    const TDeviceFeatureSet& f = p.Features;
    const bool ownClock = f.Contains(FeatD_X);
    if (ownClock && f.Contains(FeatLOW)) {
        return TStageKind::Selector;
    }
    if (f.Contains(FeatLOW)) {
        return TStageKind::LowSource;
    }
    if (f.Contains(FeatEXTERN)) {
        return TStageKind::CrystalSource;
    }
    if (ownClock) {
        return TStageKind::OwnSource;
    }
    if (f.Contains(FeatBOTH)) {
        return TStageKind::AnyOf;
    }
    if (f.Contains(FeatJOIN)) {
        if (f.Contains(FeatMUL)) {
            return TStageKind::ResolvableJoin;
        }
        // Without a join source a "SELECT" join could never meet its caller, so it is treated as a
        // plain join.
        return f.Contains(FeatSELECT) && p.JoinSource != nullptr ? TStageKind::BoundJoin
                                                                 : TStageKind::PlainJoin;
    }
    if (f.Contains(FeatMUL)) {
        return TStageKind::Multiplier;
    }
    // Fixed and LowPowerSelected are looked at only here, so they have no effect on sources,
    // "BOTH" stages, joins and multipliers.
    if (p.Fixed) {
        return TStageKind::FixedStage;
    }
    if (p.LowPowerSelected) {
        return TStageKind::LowPowerStage;
    }
    // A "SHADOW" stage that does not feed exactly one suitable serial channel falls through to the
    // ordinary divider search.
    if (f.Contains(FeatSHADOW) && ShadowChannel(p) != nullptr) {
        return TStageKind::Shadow;
    }
    return TStageKind::Divider;
}

// Calls visit(v) for every value of the ranges in order until it answers true; answers whether
// it did. Values below 1 would divide or multiply by nothing and are passed over; the budget
// ends a walk over ranges too wide to finish.
template <class F>
bool WalkValues(const std::vector<TPrescalerRange>& ranges, TStepBudget& budget, F&& visit) {
    for (const TPrescalerRange& range : ranges) {
        // A range of -3..2 is walked as 1, 2, and a range of 0..0 is skipped as a whole.
        const std::int64_t first = std::max<std::int64_t>(range.Low, 1);
        if (first > range.High) {
            continue;
        }
        for (std::int64_t v = first;; ++v) {
            budget.Spend();
            if (visit(v)) {
                return true;
            }
            // The end is tested before the increment, so a range ending at the largest 64-bit
            // value does not overflow the counter.
            if (v == range.High) {
                break;
            }
        }
    }
    return false;
}

// Without a model the answer is 0, which the callers treat as a clock that is not there.
// LowClockOf follows the same rule.
TExtended CrystalOf(const TDevHierarchy& device) {
    return device.Model() != nullptr ? device.Model()->CrystalFrequency() : 0;
}

TExtended LowClockOf(const TDevHierarchy& device) {
    return device.Model() != nullptr ? device.Model()->LowPowerClock() : 0;
}

// One solve of one stage at the reference frequency for one caller.
class TStageSolver {
public:
    TStageSolver(TPrescalerDevice& p, TDevHierarchy* caller, TExtended reference)
        : m_p(p), m_caller(caller), m_reference(reference), m_budget(p) {}

    bool Solve(TExtended ratio, TExtended stage);

private:
    // The stage's output stays at or above its minimum at division value v.
    [[nodiscard]] bool OutputTooLow(TExtended ratio, std::int64_t v) const {
        // True when the output falls below the minimum. With a reference of 16 MHz, ratio 2 and v
        // 4 the output is 2 MHz, so a minimum of 4 MHz gives true and one of 2 MHz gives false.
        return static_cast<TExtended>(m_p.MinOutputClock) >
               m_reference / ratio / static_cast<TExtended>(v);
    }
    // Accepted describes the current candidate only, so it is emptied before each new one. Failed
    // is left alone, because WithdrawPartial needs the failures of all candidates.
    void ClearAccepted() { std::fill(m_p.Accepted.begin(), m_p.Accepted.end(), false); }
    void Record(std::size_t i, bool solved);
    // Solves every fed device and records each result; true when all succeeded.
    bool SolveAll(TExtended ratio, TExtended stage);
    // Takes back the solutions of the devices that failed at some candidate.
    void WithdrawPartial();
    // Returns true so that a search can end in "SolveAll(...) && Succeed()", which marks the stage
    // solved only after its devices succeeded.
    bool Succeed() {
        m_p.SetSolved(true);
        return true;
    }
    bool SolveSelector(TExtended ratio, TExtended stage);
    bool SolveSource(TExtended frequency, bool withdraw);
    bool SolveAnyOf(TExtended ratio);
    bool SolveJoin(TExtended ratio, TExtended stage, bool stopAtFailure);
    bool SolveMultiplier(TExtended ratio);
    bool SolveFixed(TExtended ratio);
    bool SolveShadow(TExtended ratio);
    bool SolveDivider(TExtended ratio);

    TPrescalerDevice& m_p;
    TDevHierarchy* m_caller;
    TExtended m_reference;
    TStepBudget m_budget;
};

// Marks are only set here and never taken back: a device that fails at value 1 and succeeds at
// value 2 ends with both Accepted and Failed set.
void TStageSolver::Record(std::size_t i, bool solved) {
    if (solved) {
        m_p.Accepted[i] = true;
        m_p.SolvedInPass[i] = true;
    } else {
        m_p.Failed[i] = true;
    }
}

bool TStageSolver::SolveAll(TExtended ratio, TExtended stage) {
    bool all = true;
    const auto& connected = m_p.Connected();
    for (std::size_t i = 0; i < connected.size(); ++i) {
        if (connected[i] == nullptr) {
            continue;
        }
        // The call is made before the results are combined, so a failure does not stop the later
        // devices from being tried and recorded. Null entries are skipped and do not count as
        // failures.
        const bool solved = connected[i]->SolveTiming(&m_p, m_reference, ratio, stage);
        Record(i, solved);
        all = all && solved;
    }
    return all;
}

void TStageSolver::WithdrawPartial() {
    const auto& connected = m_p.Connected();
    for (std::size_t i = 0; i < connected.size(); ++i) {
        TDevHierarchy* device = connected[i];
        // A device that succeeded at every candidate it was tried with has no Failed mark and
        // keeps its solution. Only one that is solved now but failed at another candidate is
        // withdrawn.
        if (device == nullptr || !device->IsSolved() || !m_p.Failed[i]) {
            continue;
        }
        m_p.Accepted[i] = false;
        // ResetSolver of a prescaler leaves its solved mark standing, so the mark is removed
        // separately.
        device->ResetSolver();
        device->SetSolved(false);
    }
}

// Tries the possible inputs in order and stops at the first one at which all fed devices succeed.
// Only the first range of Values is read.
bool TStageSolver::SolveSelector(TExtended ratio, TExtended stage) {
    ClearAccepted();
    if (m_p.Values.empty()) {
        return false;
    }
    // Source numbers: 1 the incoming clock, 2 the crystal; any other number ends the search,
    // so the loop runs at most three times.
    const TPrescalerRange range = m_p.Values.front();
    for (std::int64_t v = range.Low; v <= range.High; ++v) {
        const TExtended crystal = CrystalOf(m_p);
        // Source 2 needs a crystal frequency above 0; without one the search ends here, which also
        // keeps the division below from dividing by zero.
        if (v != 1 && !(v == 2 && crystal > 0)) {
            break;
        }
        bool solved = false;
        if (v == 1) {
            m_p.Divider = 1;
            solved = SolveAll(ratio, stage);
        } else {
            // The crystal replaces the incoming clock, so the incoming ratio is dropped. With a 16
            // MHz reference and a 32768 Hz crystal the ratio is 488.28125; the devices receive it
            // unrounded, while Divider and the stage factor hold a whole count, or 0 when there is
            // none.
            const TExtended crystalRatio = m_reference / crystal;
            m_p.Divider = NearestCount(crystalRatio).value_or(0);
            solved = SolveAll(crystalRatio, static_cast<TExtended>(m_p.Divider));
        }
        if (solved) {
            return Succeed();
        }
    }
    WithdrawPartial();
    return false;
}

// Feeds the devices from a clock of its own, so the ratio of the calling stage plays no part. The
// withdraw flag separates the low-power clock and the crystal, which take back partial solutions
// on failure, from an own oscillator, which instead applies the MinSourceValue limits.
bool TStageSolver::SolveSource(TExtended frequency, bool withdraw) {
    ClearAccepted();
    // Written as a negated comparison so that a value that is not a number is refused along with 0
    // and negative ones.
    if (!(frequency > 0) || (!withdraw && frequency < MinSourceValue)) {
        return false;
    }
    // Expresses the source as a division of the reference: 8 MHz against a source of 32 kHz gives
    // 250, and reference / ratio leads back to 32 kHz.
    const TExtended ratio = m_reference / frequency;
    if (!withdraw && ratio < MinSourceValue) {
        return false;
    }
    m_p.Divider = 1;
    if (SolveAll(ratio, 1)) {
        return Succeed();
    }
    if (withdraw) {
        WithdrawPartial();
    }
    return false;
}

// The outcome has three states: true when a value was found, false when the output became too low,
// and empty when the values ran out without a success.
bool TStageSolver::SolveAnyOf(TExtended ratio) {
    const auto& connected = m_p.Connected();
    std::optional<bool> outcome;
    WalkValues(m_p.Values, m_budget, [&](std::int64_t v) {
        ClearAccepted();
        // Each candidate starts from a clean subtree, so a device solved at an earlier value
        // cannot pass for solved at this one. This also empties Failed and SolvedInPass.
        m_p.ClearSolution();
        if (OutputTooLow(ratio, v)) {
            outcome = false;
            return true;
        }
        bool any = false;
        for (std::size_t i = 0; i < connected.size(); ++i) {
            if (connected[i] == nullptr) {
                continue;
            }
            const bool solved = connected[i]->SolveTiming(
                &m_p, m_reference, ratio * static_cast<TExtended>(v), static_cast<TExtended>(v));
            Record(i, solved);
            any = any || solved;
        }
        // Answering false moves the walk on to the next value.
        if (!any) {
            return false;
        }
        m_p.Divider = v;
        // One success settles the whole stage, so the devices that failed are marked as accepted
        // too. ResetSolver then passes over all of them, and Divider keeps the value found.
        std::fill(m_p.Accepted.begin(), m_p.Accepted.end(), true);
        std::fill(m_p.SolvedInPass.begin(), m_p.SolvedInPass.end(), true);
        outcome = true;
        return true;
    });
    if (outcome.value_or(false)) {
        return Succeed();
    }
    // Only the run that used up its values still holds the traces of its last candidate; the run
    // stopped by a low output cleared them just before it stopped.
    if (!outcome.has_value()) {
        m_p.ClearSolution();
    }
    return false;
}

// A join does not change the clock: ratio and stage factor go on as they came, and Divider is 1.
// The results are not entered in Accepted, so a later ResetSolver reaches all connected devices
// and sets Divider to 0.
bool TStageSolver::SolveJoin(TExtended ratio, TExtended stage, bool stopAtFailure) {
    ClearAccepted();
    m_p.Divider = 1;
    // Remembered before the devices are solved, because a join that may be solved again compares
    // later callers with it.
    m_p.SolvedBy = m_caller;
    if (m_p.OnPassThrough) {
        m_p.OnPassThrough(m_reference, ratio);
    }
    bool all = true;
    for (TDevHierarchy* device : m_p.Connected()) {
        if (device == nullptr) {
            continue;
        }
        if (!device->SolveTiming(&m_p, m_reference, ratio, stage)) {
            all = false;
            // A plain join gives up at the first failure; the other joins still try the remaining
            // devices but report failure in the end.
            if (stopAtFailure) {
                return false;
            }
        }
    }
    return all && Succeed();
}

// Takes the first factor at which all devices succeed, and raises the clock by dividing the ratio.
// With ratio 2 and factor 4 the devices get ratio 0.5 and stage factor 0.25, so a 16 MHz reference
// reaches them as 32 MHz.
bool TStageSolver::SolveMultiplier(TExtended ratio) {
    std::optional<bool> outcome;
    WalkValues(m_p.Values, m_budget, [&](std::int64_t v) {
        ClearAccepted();
        const auto factor = static_cast<TExtended>(v);
        if (static_cast<TExtended>(m_p.MinOutputClock) > factor * m_reference / ratio) {
            outcome = false;
            return true;
        }
        if (!SolveAll(ratio / factor, 1 / factor)) {
            return false;
        }
        m_p.Divider = v;
        outcome = true;
        return true;
    });
    if (outcome.value_or(false)) {
        return Succeed();
    }
    // Reached both when the values ran out and when the minimum output ended the walk, so
    // solutions left from failed factors are withdrawn in either case.
    WithdrawPartial();
    return false;
}

bool TStageSolver::SolveFixed(TExtended ratio) {
    // Divider takes the fixed value even when the stage then fails; there is no other value to go
    // back to.
    m_p.Divider = m_p.FixedValue;
    ClearAccepted();
    // A fixed value below 1 comes from bad data and would feed the devices an infinite clock.
    if (m_p.Divider < 1 || OutputTooLow(ratio, m_p.Divider)) {
        return false;
    }
    const auto factor = static_cast<TExtended>(m_p.Divider);
    return SolveAll(ratio * factor, factor) && Succeed();
}

// Unlike the ordinary divider this does not stop at the first success: it tries the values in turn
// and keeps the one whose result lies nearest to the wanted value.
bool TStageSolver::SolveShadow(TExtended ratio) {
    // The pointer can be used without a test because StageKindOf chooses this kind only when
    // ShadowChannel finds a channel.
    TSerialDevice& serial = *ShadowChannel(m_p);
    struct TBest {
        std::int64_t Value;
        TExtended Error;
        TTimingRequest Request;
    };
    std::optional<TBest> best;
    WalkValues(m_p.Values, m_budget, [&](std::int64_t v) {
        // Ends the walk but not the search: a best value found before this point is still used
        // below.
        if (OutputTooLow(ratio, v)) {
            return true;
        }
        const bool solved = serial.SolveTiming(&m_p, m_reference, ratio * static_cast<TExtended>(v),
                                               static_cast<TExtended>(v));
        Record(0, solved);
        if (!solved) {
            return false;
        }
        m_p.SetSolved(true);
        const TTimingRequirementPlace& place = serial.Request.At(1);
        // With 9600 wanted, a value achieving 9500 has error 100 and a later one achieving 9650
        // has error 50, so the later one replaces it.
        const TExtended error = std::fabs(place.Wanted - place.Achieved);
        // Ties keep the smaller value, which was tried first.
        if (!best || error < best->Error) {
            // The whole request is copied, because the next candidate overwrites the channel's
            // achieved values.
            best = TBest{v, error, serial.Request};
        }
        return false;
    });
    if (!best) {
        return false;
    }
    // The channel now holds the result of the last value tried, which may be worse or a failure,
    // so the best request is put back and the marks are set to match it.
    serial.Request = best->Request;
    serial.SetSolved(true);
    m_p.Accepted[0] = true;
    m_p.SolvedInPass[0] = true;
    m_p.Divider = best->Value;
    return Succeed();
}

// With a 16 MHz reference, ratio 1 and a minimum output of 2 MHz, the range 1..64 is tried up to
// 8, where the output is exactly 2 MHz; at 9 it is about 1.78 MHz and the walk ends.
bool TStageSolver::SolveDivider(TExtended ratio) {
    const std::int64_t remembered = m_p.Divider;
    bool found = false;
    WalkValues(m_p.Values, m_budget, [&](std::int64_t v) {
        ClearAccepted();
        if (OutputTooLow(ratio, v)) {
            // Larger values only lower the output further.
            return true;
        }
        // Set before the devices are solved, so the stage already shows the candidate while they
        // work; a failed search puts the remembered value back.
        m_p.Divider = v;
        const auto factor = static_cast<TExtended>(v);
        found = SolveAll(ratio * factor, factor);
        return found;
    });
    if (found) {
        return Succeed();
    }
    m_p.Divider = remembered;
    WithdrawPartial();
    return false;
}

// Ratio is the division of the reference on arrival at this stage, and stage is the factor of the
// calling stage. Only the selector and the joins pass that factor on; the other kinds hand down
// their own.
bool TStageSolver::Solve(TExtended ratio, TExtended stage) {
    switch (StageKindOf(m_p)) {
    case TStageKind::Selector:
        return SolveSelector(ratio, stage);
    case TStageKind::LowSource:
        return SolveSource(LowClockOf(m_p), true);
    case TStageKind::CrystalSource:
        return SolveSource(CrystalOf(m_p), true);
    case TStageKind::OwnSource:
        return SolveSource(static_cast<TExtended>(m_p.MinOutputClock), false);
    case TStageKind::AnyOf:
        return SolveAnyOf(ratio);
    case TStageKind::ResolvableJoin:
        // A different caller accepts the solution that is there, while the device that produced it
        // asks again because it wants another one, so the mark is dropped and the join is solved
        // anew.
        if (m_p.IsSolved()) {
            if (m_p.SolvedBy != m_caller) {
                return true;
            }
            m_p.SetSolved(false);
        }
        return SolveJoin(ratio, stage, false);
    case TStageKind::BoundJoin:
        // Other callers get true without anything being solved, so they do not fail on a join that
        // waits for its source.
        return m_caller != m_p.JoinSource || SolveJoin(ratio, stage, false);
    case TStageKind::PlainJoin:
        // Once solved, each later caller gets the existing result whatever ratio it brings.
        return m_p.IsSolved() || SolveJoin(ratio, stage, true);
    case TStageKind::Multiplier:
        return SolveMultiplier(ratio);
    case TStageKind::FixedStage:
        return SolveFixed(ratio);
    case TStageKind::LowPowerStage:
        // The incoming ratio goes on unchanged with factor 1, and neither Values nor the minimum
        // output is consulted.
        m_p.Divider = 1;
        return SolveAll(ratio, 1) && Succeed();
    case TStageKind::Shadow:
        return SolveShadow(ratio);
    case TStageKind::Divider:
        return SolveDivider(ratio);
    }
    return false;
}

} // namespace

bool TPrescalerDevice::SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                                   TExtended prescaler) {
    // The database may link prescalers in a circle; the walk's limits end it.
    const TQueryScope scope(*this);
    const std::size_t n = m_connected.size();
    // The flags are sized here, on the first solve or after the number of connected devices
    // changed. If the size still fits, the old marks stay, so Failed carries over until
    // ClearSolution empties it.
    for (std::vector<bool>* flags : {&Accepted, &Failed, &SolvedInPass}) {
        if (flags->size() != n) {
            flags->assign(n, false);
        }
    }
    const auto role =
        std::find_if(SpecialRegisters().begin(), SpecialRegisters().end(),
                     [](const TSpecialRegister& reg) { return reg.Role == InstructionClockRole; });
    // The clock is worked out from the lowest value of the first range: a 16 MHz frequency with
    // ratio 1 and a lowest value of 2 gives 8 MHz. A lowest value of 0 is left out because it
    // would divide by zero.
    if (role != SpecialRegisters().end() && !Values.empty() && Values.front().Low != 0) {
        InstructionClock =
            static_cast<double>(frequency / (ratio * static_cast<TExtended>(Values.front().Low)));
    }
    return TStageSolver(*this, caller, frequency).Solve(ratio, prescaler);
}

void TPrescalerDevice::ResetSolver() {
    const TQueryScope scope(*this);
    bool anyAccepted = false;
    for (std::size_t i = 0; i < m_connected.size(); ++i) {
        // The size test covers a reset before the first solve, when Accepted is still empty; then
        // no device counts as accepted, all are reset and Divider becomes 0.
        if (i < Accepted.size() && Accepted[i]) {
            anyAccepted = true;
            continue;
        }
        if (m_connected[i] != nullptr) {
            m_connected[i]->ResetSolver();
        }
    }
    if (!anyAccepted) {
        Divider = 0;
    }
    std::fill(SolvedInPass.begin(), SolvedInPass.end(), false);
}

// Goes through the whole tree below, accepted devices included, which ResetSolver passes over.
// Accepted and Divider are not touched, so callers that need them fresh set them themselves.
void TPrescalerDevice::ClearSolution() {
    const TQueryScope scope(*this);
    SolvedBy = nullptr;
    TDevHierarchy::ClearSolution();
    for (TDevHierarchy* device : m_connected) {
        if (device != nullptr) {
            device->ClearSolution();
        }
    }
    std::fill(SolvedInPass.begin(), SolvedInPass.end(), false);
    std::fill(Failed.begin(), Failed.end(), false);
}

// Tells each device below whether its clock comes through constant stages only. A constant stage
// hands on the mode it received; a stage that can choose its value, and also a crystal source or a
// join, ends the chain and passes on 0.
void TPrescalerDevice::SetTimingMode(std::uint8_t mode) {
    const TQueryScope scope(*this);
    bool passOn = false;
    switch (StageKindOf(*this)) {
    case TStageKind::LowSource:
    case TStageKind::OwnSource:
    case TStageKind::FixedStage:
    case TStageKind::LowPowerStage:
        passOn = mode != 0;
        break;
    case TStageKind::Selector:
    case TStageKind::CrystalSource:
    case TStageKind::AnyOf:
    case TStageKind::ResolvableJoin:
    case TStageKind::BoundJoin:
    case TStageKind::PlainJoin:
    case TStageKind::Multiplier:
    case TStageKind::Shadow:
    case TStageKind::Divider:
        break;
    }
    OnFixedChain = passOn;
    for (TDevHierarchy* device : m_connected) {
        if (device != nullptr) {
            device->SetTimingMode(passOn ? 1 : 0);
        }
    }
}

namespace {

// Sets the missing low-power clock mark for the devices below a stage and restores the mark
// the stage found when it is done.
class TLowClockMark {
public:
    TLowClockMark(TTimingFeedback& feedback, bool missing)
        : m_feedback(feedback), m_previous(feedback.LowClockMissing) {
        // The mark is only ever switched on: when this stage's clock is present, a mark set by a
        // stage above stays in force for the devices below.
        if (missing) {
            m_feedback.LowClockMissing = true;
        }
    }
    ~TLowClockMark() { m_feedback.LowClockMissing = m_previous; }
    // Copying is forbidden because a second object would restore the mark a second time, at the
    // wrong moment.
    TLowClockMark(const TLowClockMark&) = delete;
    TLowClockMark& operator=(const TLowClockMark&) = delete;

private:
    TTimingFeedback& m_feedback;
    bool m_previous;
};

// The stored request of the devices whose values a stage's explanation looks at; nullptr for
// devices of other classes.
const TTimingRequest* StoredRequestOf(const TDevHierarchy& device) {
    // The pointer leads into the device itself, so it shows the request as it stands at the time
    // of reading and is valid only as long as the device.
    if (const auto* mode = dynamic_cast<const TADModeDevice*>(&device)) {
        return &mode->Request;
    }
    if (const auto* channel = dynamic_cast<const TCCFDevice*>(&device)) {
        return &channel->Request;
    }
    if (const auto* serial = dynamic_cast<const TSerialDevice*>(&device)) {
        return &serial->Request;
    }
    if (const auto* simple = dynamic_cast<const TSimpleTimingDevice*>(&device)) {
        return &simple->Request;
    }
    return nullptr;
}

// NoValues means a stored request that asks for nothing; such a device is left out of the
// explanation.
enum class TFedState { NoValues, Complete, Incomplete };

} // namespace

void TPrescalerDevice::CollectTiming(const IDeviceNames& names, std::vector<std::string>& lines) {
    // An explained stage is marked as solved at the end, so a second path to it returns here
    // without repeating its lines.
    if (IsSolved()) {
        return;
    }
    const TQueryScope scope(*this);
    // Only a pure low-power source can lack its clock in this sense; a selector, which has "D_X"
    // as well, still has other inputs. A device without a model counts as having no low-power
    // clock.
    const bool lowClockMissing =
        Features.Contains(FeatLOW) && !Features.Contains(FeatD_X) && !(LowClockOf(*this) > 0);
    const TLowClockMark mark(FeedbackOf(*this), lowClockMissing);
    // For "BOTH" the devices are simply asked in order, with no sorting by state.
    if (Features.Contains(FeatBOTH)) {
        for (TDevHierarchy* device : m_connected) {
            if (device != nullptr) {
                device->CollectTiming(names, lines);
            }
        }
        SetSolved(true);
        return;
    }
    // The entry is dereferenced, so callers must have ruled out null first.
    const auto stateOf = [&](std::size_t i) {
        const TDevHierarchy& device = *m_connected[i];
        if (const TTimingRequest* request = StoredRequestOf(device)) {
            if (request->RequirementCount == 0) {
                return TFedState::NoValues;
            }
            return request->AllSatisfied() ? TFedState::Complete : TFedState::Incomplete;
        }
        // Timers are not among the classes with a stored request looked at here, so their state
        // comes from the solver's mark for this position. Other devices without a request count as
        // incomplete.
        const bool counterDone = dynamic_cast<const TTimerDevice*>(&device) != nullptr &&
                                 i < SolvedInPass.size() && SolvedInPass[i];
        return counterDone ? TFedState::Complete : TFedState::Incomplete;
    };
    bool anyComplete = false;
    for (std::size_t i = 0; i < m_connected.size(); ++i) {
        TDevHierarchy* device = m_connected[i];
        if (device == nullptr || device->IsFree()) {
            continue;
        }
        const TFedState state = stateOf(i);
        anyComplete = anyComplete || state == TFedState::Complete;
        // The first pass explains only devices with unmet requests, so that the actual causes come
        // before those whose own values were reached.
        if (state != TFedState::Incomplete || device->IsSolved()) {
            continue;
        }
        device->CollectTiming(names, lines);
        // Adds a blank line between devices, but not after a text that already ends with one.
        if (!lines.empty() && !lines.back().empty()) {
            lines.emplace_back();
        }
    }
    // The second pass adds the devices that met their own requests but are still unsolved because
    // the stage as a whole failed. The solved mark is read again, since the first pass may have
    // changed it.
    for (std::size_t i = 0; anyComplete && i < m_connected.size(); ++i) {
        TDevHierarchy* device = m_connected[i];
        if (device != nullptr && !device->IsFree() && !device->IsSolved() &&
            stateOf(i) == TFedState::Complete) {
            device->CollectTiming(names, lines);
        }
    }
    // The last pass picks up devices without a stored request, such as further prescaler stages,
    // even if they are free, which the passes above skip.
    for (TDevHierarchy* device : m_connected) {
        if (device != nullptr && StoredRequestOf(*device) == nullptr && !device->IsSolved()) {
            device->CollectTiming(names, lines);
        }
    }
    // A stage reached twice explains once.
    SetSolved(true);
}

// Follows the same kinds as the solver but collects values instead of choosing one: the walk over
// a stage's values goes on after a hit and joins the results. Null means that nothing below can
// answer, and a null set adds nothing to a union.
std::unique_ptr<TValueIntervalSet>
TPrescalerDevice::EvaluateTiming(TDevHierarchy* caller, std::uint16_t group, std::uint16_t index,
                                 double frequency, TExtended ratio, std::int64_t minCount,
                                 std::int64_t maxCount) {
    const TQueryScope scope(*this);
    const auto reference = static_cast<TExtended>(frequency);
    // The parameter is the total division at the stage's output, so the devices see a clock of
    // reference / at.
    const auto union_ = [&](TExtended at) {
        TIntervalSetPtr result;
        for (TDevHierarchy* device : m_connected) {
            if (device == nullptr) {
                continue;
            }
            if (TIntervalSetPtr set =
                    device->EvaluateTiming(this, group, index, frequency, at, minCount, maxCount)) {
                result = UnionIntervalSets(std::move(result), std::move(set));
            }
        }
        return result;
    };
    // Used for the selector only: the first device that answers stands for all, where the other
    // kinds join the answers of all devices.
    const auto first = [&](TExtended at) -> TIntervalSetPtr {
        for (TDevHierarchy* device : m_connected) {
            if (device == nullptr) {
                continue;
            }
            if (TIntervalSetPtr set =
                    device->EvaluateTiming(this, group, index, frequency, at, minCount, maxCount)) {
                return set;
            }
        }
        return nullptr;
    };
    // As in solving, a source of its own replaces the incoming ratio, and a missing clock yields
    // no values.
    const auto fromSource = [&](TExtended source) -> TIntervalSetPtr {
        return source > 0 ? union_(reference / source) : nullptr;
    };
    TStepBudget budget(*this);
    switch (StageKindOf(*this)) {
    case TStageKind::Selector: {
        TIntervalSetPtr result = first(ratio);
        // The crystal's values are added to those of the incoming clock, since the selector could
        // take either.
        if (const TExtended crystal = CrystalOf(*this); crystal > 0) {
            result = UnionIntervalSets(std::move(result), first(reference / crystal));
        }
        return result;
    }
    case TStageKind::LowSource:
        return fromSource(LowClockOf(*this));
    case TStageKind::CrystalSource:
        return fromSource(CrystalOf(*this));
    case TStageKind::OwnSource:
        return fromSource(static_cast<TExtended>(MinOutputClock));
    case TStageKind::BoundJoin:
        // As in solving, only the join source gets through; any other caller learns of no values
        // here.
        if (caller != JoinSource) {
            return nullptr;
        }
        [[fallthrough]];
    case TStageKind::ResolvableJoin:
    case TStageKind::PlainJoin:
        // The listener is told before the devices are asked, so it can prepare for the reference
        // and ratio they are about to see.
        if (OnPassThroughValues) {
            OnPassThroughValues(reference, ratio);
        }
        return union_(ratio);
    case TStageKind::Multiplier: {
        TIntervalSetPtr result;
        WalkValues(Values, budget, [&](std::int64_t v) {
            const auto factor = static_cast<TExtended>(v);
            if (static_cast<TExtended>(MinOutputClock) > reference * factor / ratio) {
                return true;
            }
            // Multiplying the clock by the factor means dividing the ratio, as in SolveMultiplier.
            result = UnionIntervalSets(std::move(result), union_(ratio / factor));
            return false;
        });
        return result;
    }
    case TStageKind::FixedStage: {
        // Refuses the same cases as SolveFixed, a value below 1 or an output under the minimum, so
        // no values are offered that a solve would reject.
        if (FixedValue < 1) {
            return nullptr;
        }
        const TExtended fixedRatio = ratio * static_cast<TExtended>(FixedValue);
        if (static_cast<TExtended>(MinOutputClock) > reference / fixedRatio) {
            return nullptr;
        }
        return union_(fixedRatio);
    }
    case TStageKind::LowPowerStage:
        return union_(ratio);
    case TStageKind::AnyOf:
    case TStageKind::Shadow:
    case TStageKind::Divider:
        break;
    }
    // The devices below may read the stage's value while they answer; it is restored however
    // the walk ends.
    struct TDividerRestore {
        // Holds a reference to the member and a copy of its value, and the destructor writes the
        // copy back. This keeps a query from changing the divider that a solve has chosen.
        std::int64_t& divider;
        std::int64_t kept;
        ~TDividerRestore() { divider = kept; }
    } restore{Divider, Divider};
    TIntervalSetPtr result;
    WalkValues(Values, budget, [&](std::int64_t v) {
        const auto factor = static_cast<TExtended>(v);
        // Ends the walk at the first value whose output is too low; the sets collected up to then
        // are still returned.
        if (static_cast<TExtended>(MinOutputClock) > reference / ratio / factor) {
            return true;
        }
        Divider = v;
        // With ratio 2 and values 1..3 the devices are asked at ratios 2, 4 and 6, and the result
        // covers what they reach at any of them.
        result = UnionIntervalSets(std::move(result), union_(ratio * factor));
        return false;
    });
    return result;
}

} // namespace ds
