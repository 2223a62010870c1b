/*
 * Walks a graph of linked devices to find which owner feeds a device, to count and undo uses up
 * through its fathers, and to list ancestors, and compares a device with its counterpart in
 * another model. Walks that can branch or loop go through a scope object, which marks the device
 * busy and charges the walk against per-thread limits on depth and steps. Cycles end at a busy
 * device, while shared fathers are visited again for each path that reaches them. Uses and
 * releases follow the same links, so a release takes back what the matching use added. The
 * comparison turns places of this model into places of the other through a mapping callback and
 * collects one text line per difference.
 */
#include "devices/dev_hierarchy.h"

#include "devices/i_device_model.h"
#include "devices/i_device_owner.h"
#include "devices/timing_requirements.h"
#include "devices/value_interval_set.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ds {

namespace {

// One text serves three checks: a cooperative's place, SetPosition and the limit on special
// registers.
constexpr std::string_view RangeCheckError = "Range check error";
constexpr std::string_view UsageOverflow = "Device usage count overflow";

// Real device graphs are a few levels deep (pin, port, wider port; channel, counter,
// prescaler); these bounds are far above them.
constexpr std::uint32_t MaxWalkDepth = 1024;
// The depth limit alone does not stop paths that multiply. If each level has two fathers that
// share the same two fathers above, the walk enters 1 + 2 + 4 + ... devices. Sixteen levels above
// the start make 131071 entries, past this limit, at a depth of only 17.
constexpr std::uint32_t MaxWalkSteps = 100000;

// The walk in progress on this thread: how deep it is and how many devices it entered.
thread_local std::uint32_t t_walkDepth = 0;
// Leaving a device lowers the depth but not this count, so it holds the total of the whole walk,
// and it keeps its last value until the next top call resets it.
thread_local std::uint32_t t_walkSteps = 0;

// The prefix brings the opening bracket and only the closing one is added here: "Father [" with 3
// and 12 gives "Father [3,12]".
std::string PairText(std::string_view prefix, std::uint16_t group, std::uint16_t index) {
    return std::string(prefix) + std::to_string(group) + "," + std::to_string(index) + "]";
}

bool HasLinkAt(const std::vector<TDevHierarchy*>& links, std::uint16_t group, std::uint16_t index) {
    return std::any_of(links.begin(), links.end(), [&](const TDevHierarchy* d) {
        return d != nullptr && d->Group() == group && d->Index() == index;
    });
}

} // namespace

TCPUDev::~TCPUDev() = default;

// Enters one more device of the walk on this thread; throws when the walk is too deep or too
// long.
static void EnterWalk(const TDevHierarchy& device) {
    // Depth 0 means that this is a top call, so the steps of the previous walk are dropped here
    // and not when that walk ends.
    if (t_walkDepth == 0) {
        t_walkSteps = 0;
    }
    // The test comes before both increments, so a refused device leaves the counters as they were.
    // The 1024th nested device still enters and the 1025th throws.
    if (t_walkDepth >= MaxWalkDepth || t_walkSteps >= MaxWalkSteps) {
        throw std::runtime_error("The device graph is too deep or too entangled at device [" +
                                 std::to_string(device.Group()) + "," +
                                 std::to_string(device.Index()) + "]");
    }
    ++t_walkDepth;
    ++t_walkSteps;
}

std::uint32_t TDevHierarchy::WalkStepMark() noexcept {
    return t_walkSteps;
}

// Only lowers the count: a mark above the current value, such as one kept from an earlier and
// longer walk, changes nothing. With a mark of 40, a candidate that enters 300 devices brings the
// count to 340, and the rewind brings it back to 40. The depth is left alone, because the scopes
// still open will lower it themselves.
void TDevHierarchy::RewindWalkSteps(std::uint32_t mark) noexcept {
    if (mark < t_walkSteps) {
        t_walkSteps = mark;
    }
}

// EnterWalk has to come first. When it throws, the destructor does not run, so a flag set before
// it would stay set and later walks would pass over the device.
TDevHierarchy::TBusyScope::TBusyScope(TDevHierarchy& device) : m_device(device) {
    EnterWalk(device);
    m_device.m_busy = true;
}

// The flag is cleared, not put back to an earlier value. A second scope on the same device would
// therefore unmark it while the outer one is still open, which is why Use, Release and the owner
// searches test m_busy before they open one.
TDevHierarchy::TBusyScope::~TBusyScope() {
    m_device.m_busy = false;
    --t_walkDepth;
}

// Sets no flag and so can take a const device. Links that lead back are not noticed as such; they
// run on until a limit in EnterWalk throws.
TDevHierarchy::TQueryScope::TQueryScope(const TDevHierarchy& device) {
    EnterWalk(device);
}

TDevHierarchy::TQueryScope::~TQueryScope() {
    --t_walkDepth;
}

TDevHierarchy::TDevHierarchy() = default;

TDevHierarchy::~TDevHierarchy() = default;

void TDevHierarchy::SetOwner(IDeviceOwner* owner, IDeviceOwner* cpu) {
    // Storing into an empty slot and clearing with nullptr take the same path, and clearing does
    // not ask who the present owner is.
    if (m_owner == nullptr || owner == nullptr) {
        m_owner = owner;
        return;
    }
    // A repeated claim by the same owner is no clash. Without a cpu to report to, a real clash
    // also ends here silently, with the first owner kept.
    if (m_owner == owner || cpu == nullptr) {
        return;
    }
    cpu->AddError(0, "Attempt to use device owned by " + m_owner->GetName() + " by new owner " +
                         owner->GetName());
}

// The place is written before any test, so even a search that finds nothing overwrites the
// caller's group and index. There are three outcomes: busy gives nullptr with found set, an owner
// gives that owner with length 0, and otherwise found is false and the caller goes on to the
// links. pathLength is written only when there is an owner.
IDeviceOwner* TDevHierarchy::FindSourceStart(std::uint16_t& group, int& pathLength,
                                             std::uint16_t& index, bool& found) {
    group = m_group;
    index = m_index;
    found = true;
    if (m_busy) {
        return nullptr;
    }
    if (m_owner != nullptr) {
        pathLength = 0;
        return m_owner;
    }
    found = false;
    return nullptr;
}

// Asks every father and keeps the nearest owner, unlike FindSourceMembersFirst, which stops at the
// first hit. The direction is ignored because the base has no members to descend into.
IDeviceOwner* TDevHierarchy::FindSource(std::int16_t /*direction*/, std::uint16_t& group,
                                        int& pathLength, std::uint16_t& index) {
    bool found = false;
    IDeviceOwner* start = FindSourceStart(group, pathLength, index, found);
    if (found) {
        return start;
    }
    const TBusyScope busy(*this);
    IDeviceOwner* best = nullptr;
    // Lengths are kept apart from pathLength, since each father's search may overwrite that.
    // Fathers answering 2 and then 1 give lengths 3 and 2, so the second wins and 2 is returned,
    // whatever later fathers leave in pathLength.
    int bestLength = std::numeric_limits<std::uint16_t>::max();
    for (TDevHierarchy* father : m_fathers) {
        IDeviceOwner* owner = father->FindSource(-1, group, pathLength, index);
        if (owner == nullptr) {
            continue;
        }
        const int length = pathLength + 1;
        // Strictly nearer only: among owners at equal distance the first father's wins.
        if (best == nullptr || length < bestLength) {
            // Only the owner and its length are remembered. group and index stay as the last
            // search left them, so they need not belong to the winning father.
            best = owner;
            bestLength = length;
        }
    }
    if (best != nullptr) {
        pathLength = bestLength;
    }
    return best;
}

// List order decides, not distance: a hit at length 5 in the first device ends the search even if
// the second would answer 0. Each level adds 1 on the way back, so the top caller receives the
// number of links to the owner.
IDeviceOwner* TDevHierarchy::FindSourceFirstHit(const std::vector<TDevHierarchy*>& devices,
                                                std::int16_t direction, std::uint16_t& group,
                                                int& pathLength, std::uint16_t& index) {
    for (TDevHierarchy* device : devices) {
        if (device == nullptr) {
            continue;
        }
        IDeviceOwner* owner = device->FindSource(direction, group, pathLength, index);
        if (owner != nullptr) {
            ++pathLength;
            return owner;
        }
    }
    return nullptr;
}

IDeviceOwner* TDevHierarchy::FindSourceMembersFirst(std::int16_t direction,
                                                    const std::vector<TDevHierarchy*>& members,
                                                    std::uint16_t& group, int& pathLength,
                                                    std::uint16_t& index) {
    bool found = false;
    IDeviceOwner* start = FindSourceStart(group, pathLength, index, found);
    if (found) {
        return start;
    }
    const TBusyScope busy(*this);
    // A search that came up from a child carries -1 and skips the members, so it does not go down
    // again into the child's siblings.
    if (direction >= 0) {
        if (IDeviceOwner* owner = FindSourceFirstHit(members, 1, group, pathLength, index)) {
            return owner;
        }
    }
    // The device is still marked busy here, so a father that leads back to it gets a final nullptr
    // from FindSourceStart instead of starting the search again.
    return FindSourceFirstHit(m_fathers, -1, group, pathLength, index);
}

void TDevHierarchy::UseWith(std::int16_t direction, const std::vector<TDevHierarchy*>& members) {
    if (m_busy) {
        return;
    }
    // The mark has to be set before the members are used. A member that has this device as a
    // father would otherwise pass the use back up and count it here twice.
    const TBusyScope busy(*this);
    CountUse();
    if (direction >= 0) {
        for (TDevHierarchy* member : members) {
            if (member != nullptr) {
                member->Use(1);
            }
        }
    }
    UseFathers();
}

bool TDevHierarchy::ReleaseWith(std::int16_t direction,
                                const std::vector<TDevHierarchy*>& members) {
    if (m_busy) {
        return false;
    }
    const TBusyScope busy(*this);
    // A device that is already free stops here. Passing the release on would take uses from
    // members and fathers that other devices still hold.
    if (!CountRelease()) {
        return false;
    }
    if (direction >= 0) {
        for (TDevHierarchy* member : members) {
            if (member != nullptr) {
                member->Release(1);
            }
        }
    }
    ReleaseFathers();
    return true;
}

void TDevHierarchy::CountUse() {
    // Tested before the increment, because a 16-bit count would wrap from 65535 to 0 and a heavily
    // used device would then look free.
    if (m_usageCount == std::numeric_limits<std::uint16_t>::max()) {
        throw std::runtime_error(std::string(UsageOverflow));
    }
    ++m_usageCount;
}

bool TDevHierarchy::CountRelease() noexcept {
    if (m_usageCount == 0) {
        return false;
    }
    --m_usageCount;
    // A release that frees a device through its counter, a channel or a dependency does not
    // pass the owner: a free device must not keep naming the bean that last held it, or the
    // next bean reaching it reports a clash with a bean that no longer uses it.
    if (m_usageCount == 0) {
        m_owner = nullptr;
    }
    return true;
}

// A device reached over two paths is counted once for each path, since its busy mark is gone when
// the first path leaves it. With two fathers sharing one grandfather, one use adds 1 to each
// father and 2 to the grandfather, and ReleaseFathers takes the same amounts back. Fathers need no
// null test because AddFather drops nullptr.
void TDevHierarchy::UseFathers() {
    for (TDevHierarchy* father : m_fathers) {
        if (!father->IsBusy()) {
            father->Use(-1);
        }
    }
}

void TDevHierarchy::ReleaseFathers() {
    for (TDevHierarchy* father : m_fathers) {
        if (!father->IsBusy()) {
            father->Release(-1);
        }
    }
}

void TDevHierarchy::Use(std::int16_t /*direction*/) {
    if (m_busy) {
        return;
    }
    const TBusyScope busy(*this);
    CountUse();
    UseFathers();
}

void TDevHierarchy::Release(std::int16_t /*direction*/) {
    if (m_busy) {
        return;
    }
    const TBusyScope busy(*this);
    // The fathers are released only if a use was really taken away here, which keeps their counts
    // in step with this one.
    if (CountRelease()) {
        ReleaseFathers();
    }
}

void TDevHierarchy::AddFather(TDevHierarchy* father) {
    if (father != nullptr) {
        m_fathers.push_back(father);
    }
}

// Looks at the direct fathers only and returns the first match in the order they were added.
// FindFathers covers the ancestors further up.
TDevHierarchy* TDevHierarchy::FindFather(const TDeviceFeatureSet& query) const {
    const auto it = std::find_if(m_fathers.begin(), m_fathers.end(),
                                 [&](const TDevHierarchy* f) { return f->HasFeatures(query); });
    return it == m_fathers.end() ? nullptr : *it;
}

TDeviceLines TDevHierarchy::FindFathers(const TDeviceFeatureSet& query) {
    TDeviceLines lines;
    AppendFathers(query, lines);
    return lines;
}

void TDevHierarchy::AppendFathers(const TDeviceFeatureSet& query, TDeviceLines& lines) {
    if (m_busy) {
        return;
    }
    // The database is outside input: a cycle among fathers must end here rather than recurse
    // for ever. Without a cycle no father is ever on the path, so the lines are unchanged.
    const TBusyScope busy(*this);
    for (TDevHierarchy* father : m_fathers) {
        // Tested here as well as at the top of the call, because a father on the current path must
        // not be listed either, not just not entered.
        if (father->IsBusy()) {
            continue;
        }
        if (father->HasFeatures(query)) {
            AppendPair(lines, *father);
        }
        // Done for every father that is not busy, matching or not, since a father without the
        // features may have ancestors that have them. A match is listed before its own ancestors.
        father->AppendFathers(query, lines);
    }
}

// Unlike AddFather, this stores nullptr too, so each call takes one position and the returned
// numbers count up from 0. Code that reads the list therefore has to skip empty entries.
int TDevHierarchy::AddCooperative(TDevHierarchy* cooperative) {
    m_cooperatives.push_back(cooperative);
    return static_cast<int>(m_cooperatives.size()) - 1;
}

TDevHierarchy* TDevHierarchy::FindCooperative(const TDeviceFeatureSet& required,
                                              const TDeviceFeatureSet& forbidden) const {
    const auto it =
        std::find_if(m_cooperatives.begin(), m_cooperatives.end(), [&](const TDevHierarchy* c) {
            return c != nullptr && c->MatchFeatures(required, forbidden);
        });
    return it == m_cooperatives.end() ? nullptr : *it;
}

std::vector<std::string> TDevHierarchy::FindCooperatives(const IDeviceNames& names,
                                                         const TDeviceFeatureSet& required,
                                                         const TDeviceFeatureSet& forbidden) {
    std::vector<std::string> found;
    const TBusyScope busy(*this);
    for (const TDevHierarchy* c : m_cooperatives) {
        if (c == nullptr || !c->MatchFeatures(required, forbidden)) {
            continue;
        }
        // The place is checked before the name is looked up. One matching cooperative out of range
        // throws, and the names gathered so far are lost; one that does not match is not checked
        // at all.
        if (c->Group() < 1 || c->Group() > MaxDeviceGroup || c->Index() < 1 ||
            c->Index() > MaxDeviceIndex) {
            throw std::runtime_error(std::string(RangeCheckError));
        }
        found.push_back(names.DeviceName(c->Group(), c->Index()));
    }
    return found;
}

// The special registers are the default answer, and a derived class can override this while
// GetSpecialRegisterList itself stays fixed.
std::optional<std::vector<std::string>> TDevHierarchy::GetSettings() const {
    return GetSpecialRegisterList();
}

std::optional<std::vector<std::string>> TDevHierarchy::GetSpecialRegisterList() const {
    if (m_specialRegisters.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (const TSpecialRegister& reg : m_specialRegisters) {
        lines.push_back(reg.Name + "=" + std::to_string(reg.ValidityMask));
    }
    return lines;
}

void TDevHierarchy::SetTimingOption(std::uint8_t /*flags*/, TDevHierarchy* /*device*/) {}

void TDevHierarchy::ResetTiming() {}

// The base never claims a finished solution, and it does not consult m_solved, so SetSolved has no
// effect on this answer.
bool TDevHierarchy::IsTimingComplete() const {
    return false;
}

std::unique_ptr<TTimingRequirements>
TDevHierarchy::GetTimingRequirements(const std::vector<TPrescalerRange>* /*ranges*/) {
    return nullptr;
}

// Resets just the flag that IsSolved reports; the value filter and the links are kept.
void TDevHierarchy::ClearSolution() {
    m_solved = false;
}

void TDevHierarchy::CollectTiming(const IDeviceNames& /*names*/,
                                  std::vector<std::string>& /*lines*/) {}

std::unique_ptr<TValueIntervalSet>
TDevHierarchy::EvaluateTiming(TDevHierarchy* /*caller*/, std::uint16_t /*group*/,
                              std::uint16_t /*index*/, double /*frequency*/, TExtended /*ratio*/,
                              std::int64_t /*minCount*/, std::int64_t /*maxCount*/) {
    return nullptr;
}

std::vector<std::string> TDevHierarchy::CompareWith(const TDevHierarchy& other,
                                                    const TMapPair& mapPair) const {
    std::vector<std::string> lines;
    // Single links are compared only when the counts agree. One line about the count then stands
    // for all link differences, and AppendLinkLines needs to look from one side only.
    if (m_fathers.size() != other.m_fathers.size()) {
        lines.push_back(DiffersText("Number of fathers differs ", std::to_string(m_fathers.size()),
                                    std::to_string(other.m_fathers.size())));
    } else {
        AppendLinkLines(lines, "Father [", m_fathers, other.m_fathers, mapPair);
    }
    if (m_cooperatives.size() != other.m_cooperatives.size()) {
        lines.push_back(DiffersText("Number of cooperatives differs ",
                                    std::to_string(m_cooperatives.size()),
                                    std::to_string(other.m_cooperatives.size())));
    } else {
        AppendLinkLines(lines, "Cooperative [", m_cooperatives, other.m_cooperatives, mapPair);
    }
    if (m_specialRegisters.size() != other.m_specialRegisters.size()) {
        lines.push_back(DiffersText("Number of special registers differs ",
                                    std::to_string(m_specialRegisters.size()),
                                    std::to_string(other.m_specialRegisters.size())));
    } else {
        for (const TSpecialRegister& reg : m_specialRegisters) {
            // Registers are paired by name, so a different order alone gives no line.
            const auto it =
                std::find_if(other.m_specialRegisters.begin(), other.m_specialRegisters.end(),
                             [&](const TSpecialRegister& o) { return o.Name == reg.Name; });
            const std::string head = "Special register " + reg.Name;
            if (it == other.m_specialRegisters.end()) {
                lines.push_back(head + " not found");
            } else if (it->Role != reg.Role) {
                lines.push_back(DiffersText(head + " changes role to ", reg.Role, it->Role));
            } else if (it->Address != reg.Address) {
                lines.push_back(DiffersText(head + " changes address to ",
                                            std::to_string(reg.Address),
                                            std::to_string(it->Address)));
            } else if (it->ValidityMask != reg.ValidityMask) {
                lines.push_back(DiffersText(head + " changes validity mask to ",
                                            std::to_string(reg.ValidityMask),
                                            std::to_string(it->ValidityMask)));
            }
        }
    }
    const TDevHierarchy* mine = m_systemPredecessor;
    const TDevHierarchy* others = other.m_systemPredecessor;
    // Handles the case where just one side has a predecessor. After it, mine being set means that
    // others is set too, so the branch below can use both; when neither is set no line is added.
    if ((mine == nullptr) != (others == nullptr)) {
        lines.push_back(
            DiffersText("System predecessors differ ", PresenceText(mine), PresenceText(others)));
    } else if (mine != nullptr) {
        std::uint16_t g = 0;
        std::uint16_t i = 0;
        // g and i are read only after mapPair has returned true, as the lookup in the other model
        // makes sense only for a mapped place.
        if (!mapPair(mine->Group(), mine->Index(), g, i)) {
            lines.push_back(PairText("System predecessor [", mine->Group(), mine->Index()) +
                            " does not exist on other side");
        } else if (others->Group() != g || others->Index() != i) {
            lines.push_back(PairText("System predecessor [", mine->Group(), mine->Index()) +
                            " is not connected on other side");
        }
    }
    return lines;
}

void TDevHierarchy::SetTimingMode(std::uint8_t /*mode*/) {}

void TDevHierarchy::SetPosition(std::uint16_t group, std::uint16_t index) {
    // Both numbers are checked before either is stored, so a throw leaves the old place whole.
    // Places count from 1: group 2048 is accepted, 0 and 2049 are not.
    if (group < 1 || group > MaxDeviceGroup || index < 1 || index > MaxDeviceIndex) {
        throw std::runtime_error(std::string(RangeCheckError));
    }
    m_group = group;
    m_index = index;
}

void TDevHierarchy::AddSpecialRegister(TSpecialRegister reg) {
    // The 500th register is still stored and the 501st throws, with the list unchanged.
    if (m_specialRegisters.size() >= MaxSpecialRegisters) {
        throw std::runtime_error(std::string(RangeCheckError));
    }
    m_specialRegisters.push_back(std::move(reg));
}

// Pins 4 and 7 give 4, 7, 0, and a device that appends no pins gives a list with just the 0, so
// the result is never empty.
std::vector<std::uint16_t> PinNumbersOf(const TDevHierarchy& device) {
    std::vector<std::uint16_t> numbers;
    device.GetPinNumbers(numbers);
    numbers.push_back(0);
    return numbers;
}

bool PairListContains(const TDeviceLines& lines, std::uint16_t group, std::uint16_t index) {
    const std::string g = std::to_string(group);
    const std::string i = std::to_string(index);
    // Steps by two to stay on group lines. In the list 1, 2, 3, 4 the pair 2,3 must not be found,
    // although the two texts are neighbours. The bound k + 1 ignores a last group without an
    // index.
    for (std::size_t k = 0; k + 1 < lines.size(); k += 2) {
        // Compares text, so the lines must be plain decimal as AppendPair writes them; "01" would
        // not match 1.
        if (lines[k] == g && lines[k + 1] == i) {
            return true;
        }
    }
    return false;
}

void AppendPair(TDeviceLines& lines, const TDevHierarchy& device) {
    lines.push_back(std::to_string(device.Group()));
    lines.push_back(std::to_string(device.Index()));
}

// The view points at a string literal, so it stays valid after the call.
std::string_view PresenceText(const void* reference) noexcept {
    return reference != nullptr ? "YES" : "NO";
}

// No space is put between text and value, so the text has to end with its own: "Number of fathers
// differs " with 2 and 3 gives "Number of fathers differs 2 (3)".
std::string DiffersText(std::string_view text, std::string_view mine, std::string_view others) {
    std::string line(text);
    line += mine;
    line += " (";
    line += others;
    line += ')';
    return line;
}

void AppendIfDiffers(std::vector<std::string>& lines, std::string_view text, std::int64_t mine,
                     std::int64_t others) {
    if (mine != others) {
        lines.push_back(DiffersText(text, std::to_string(mine), std::to_string(others)));
    }
}

void AppendIfDiffers(std::vector<std::string>& lines, std::string_view text, std::string_view mine,
                     std::string_view others) {
    if (mine != others) {
        lines.push_back(DiffersText(text, mine, others));
    }
}

// The search uses the mapped place but the line names the place on this side. If 3,5 maps to 4,5
// and the other side has no link there, the line reads "Father [3,5] is not connected on other
// side". Links that only the other side has give no line, so callers compare the counts first.
void AppendLinkLines(std::vector<std::string>& lines, std::string_view prefix,
                     const std::vector<TDevHierarchy*>& mine,
                     const std::vector<TDevHierarchy*>& others, const TMapPair& mapPair) {
    for (const TDevHierarchy* link : mine) {
        if (link == nullptr) {
            continue;
        }
        std::uint16_t g = 0;
        std::uint16_t i = 0;
        if (!mapPair(link->Group(), link->Index(), g, i)) {
            lines.push_back(PairText(prefix, link->Group(), link->Index()) +
                            " does not exist on other side");
        } else if (!HasLinkAt(others, g, i)) {
            lines.push_back(PairText(prefix, link->Group(), link->Index()) +
                            " is not connected on other side");
        }
    }
}

// Looks from this side only. If 1 - 8 there became 1 - 16 here, the line is "Prescaler
// added/changed: 1 - 16", and the old range is not mentioned.
void AppendRangeLines(std::vector<std::string>& lines, const std::vector<TPrescalerRange>& mine,
                      const std::vector<TPrescalerRange>& others) {
    for (const TPrescalerRange& range : mine) {
        if (std::find(others.begin(), others.end(), range) == others.end()) {
            lines.push_back("Prescaler added/changed: " + std::to_string(range.Low) + " - " +
                            std::to_string(range.High));
        }
    }
}

void AppendClockLines(std::vector<std::string>& lines,
                      const std::vector<TExternalClockSource>& mine,
                      const std::vector<TExternalClockSource>& others, const TMapPair& mapPair) {
    if (mine.size() != others.size()) {
        lines.push_back(DiffersText("Number of extern clock sources differs ",
                                    std::to_string(mine.size()), std::to_string(others.size())));
        // With different counts the sources are not compared one by one, so the count line is the
        // only one.
        return;
    }
    for (const TExternalClockSource& source : mine) {
        if (source.Device == nullptr) {
            continue;
        }
        const std::uint16_t group = source.Device->Group();
        const std::uint16_t index = source.Device->Index();
        std::uint16_t g = 0;
        std::uint16_t i = 0;
        if (!mapPair(group, index, g, i)) {
            lines.push_back(PairText("External clock [", group, index) +
                            " does not exist on other side");
            // Without a mapped place there is nothing to search for, so the remaining checks of
            // this source are skipped and the next one follows.
            continue;
        }
        // Sources are matched by their mapped place and not by position, so reordering them gives
        // no line. Entries without a device on the other side cannot match.
        const auto it = std::find_if(others.begin(), others.end(), [&](const auto& o) {
            return o.Device != nullptr && o.Device->Group() == g && o.Device->Index() == i;
        });
        if (it == others.end()) {
            lines.push_back(PairText("External clock [", group, index) +
                            " is not connected on other side");
        } else if (source.PrescalerRanges.size() != it->PrescalerRanges.size()) {
            lines.push_back(DiffersText("Number prescalers of extern clock differs ",
                                        std::to_string(source.PrescalerRanges.size()),
                                        std::to_string(it->PrescalerRanges.size())));
        } else {
            AppendRangeLines(lines, source.PrescalerRanges, it->PrescalerRanges);
        }
    }
}

} // namespace ds
