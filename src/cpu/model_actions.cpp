/*
 * Runs a CPU model action that is given as text. The word is looked up in a fixed table, and the
 * enumerator found there selects the model call; its argument comes from a variant whose held type
 * must suit the action. The answer has different sources: some actions report the model's Changed
 * flag, some the result of the call, and some always true. Since the flag is shared, it has to be
 * cleared before the call and read after it, which one local helper does.
 */
#include "cpu/model_actions.h"

#include "cpu/cpu_model.h"
#include "foundation/ascii.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace ds {

// Tests for a real first, then for an integer, so an integer 8 is read as 8.0. An empty value or a
// held pointer gives nullopt.
std::optional<double> TActionParams::Real() const {
    if (const double* real = std::get_if<double>(&Value)) {
        return *real;
    }
    if (const std::int64_t* integer = std::get_if<std::int64_t>(&Value)) {
        return static_cast<double>(*integer);
    }
    return std::nullopt;
}

// Both bounds are inclusive. A held real is not converted, even a whole one such as 8.0, so the
// caller sees it as a missing argument.
std::optional<std::int64_t> TActionParams::Integer(std::int64_t low, std::int64_t high) const {
    const std::int64_t* integer = std::get_if<std::int64_t>(&Value);
    if (integer == nullptr || *integer < low || *integer > high) {
        return std::nullopt;
    }
    return *integer;
}

namespace {

// Each enumerator needs its word in ActionWords, whose size of 16 is written out, and its case in
// ExecuteAction.
enum class TModelAction {
    ResourceUse,
    ResourceRelease,
    ResourceAllRelease,
    TimingAdvancedSet,
    TimingBuild,
    NameSet,
    NameBuild,
    NameDefault,
    PrescalerSet,
    ClockMainSet,
    ClockLowSet,
    ClockPLLSet,
    ClockSystemPrescalerSet,
    ClockSystemPrescalerDefault,
    HintSet,
    CPURename,
};

// The upper-cased action words; each begins with its group word ("RESOURCE", "TIMING", "NAME",
// "PRESCALER", "CLOCK", "HINT", "CPU"), so an exact match routes through the group as well.
constexpr std::array<std::pair<std::string_view, TModelAction>, 16> ActionWords = {{
    {"RESOURCEUSE", TModelAction::ResourceUse},
    {"RESOURCERELEASE", TModelAction::ResourceRelease},
    {"RESOURCEALLRELEASE", TModelAction::ResourceAllRelease},
    {"TIMINGADVANCEDSET", TModelAction::TimingAdvancedSet},
    {"TIMINGBUILD", TModelAction::TimingBuild},
    {"NAMESET", TModelAction::NameSet},
    {"NAMEBUILD", TModelAction::NameBuild},
    {"NAMEDEFAULT", TModelAction::NameDefault},
    {"PRESCALERSET", TModelAction::PrescalerSet},
    {"CLOCKMAINSET", TModelAction::ClockMainSet},
    {"CLOCKLOWSET", TModelAction::ClockLowSet},
    {"CLOCKPLLSET", TModelAction::ClockPLLSet},
    {"CLOCKSYSTEMPRESCALERSET", TModelAction::ClockSystemPrescalerSet},
    {"CLOCKSYSTEMPRESCALERDEFAULT", TModelAction::ClockSystemPrescalerDefault},
    {"HINTSET", TModelAction::HintSet},
    {"CPURENAME", TModelAction::CPURename},
}};

// Only the caller's word is upper-cased, so table entries must stay in capitals to be found.
// "ClockMainSet" matches as "CLOCKMAINSET"; the whole text is compared, so an added blank prevents
// a match.
std::optional<TModelAction> FindAction(std::string_view action) {
    const std::string word = UpperCase(action);
    for (const auto& [text, kind] : ActionWords) {
        if (word == text) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace

// An unknown word is answered with false before the model is touched, the Changed flag included.
// Both params and owner may be null; the cases that need them check first.
bool TCpuModel::ExecuteAction(std::string_view action, std::string_view name,
                              const TActionParams* params, TComp* owner) {
    const std::optional<TModelAction> kind = FindAction(action);
    if (!kind) {
        return false;
    }
    // The setters that answer "changed" report whether they set the flag again. The flag is
    // cleared also when an argument is missing: the answer "no change" leaves no stale flag.
    const auto changed = [this](auto&& call) {
        m_core.Changed = false;
        call();
        return m_core.Changed;
    };
    // Holds a value only when params is non-null, which is why the ClockPLLSet case may read
    // params->Value2 after testing it.
    const std::optional<double> real = params == nullptr ? std::nullopt : params->Real();
    switch (*kind) {
    case TModelAction::ResourceUse:
        return changed([&] {
            if (owner != nullptr) {
                ResourceUse(name, owner);
            }
        });
    case TModelAction::ResourceRelease:
        return changed([&] { ResourceRelease(name); });
    case TModelAction::ResourceAllRelease:
        ResourceAllRelease();
        return true;
    case TModelAction::TimingAdvancedSet: {
        // Points at the pointer stored in the variant, so there are two things to test: the
        // variant may hold another type, and the stored pointer may itself be null.
        TTimingRequest* const* request =
            params == nullptr ? nullptr : std::get_if<TTimingRequest*>(&params->Value);
        // Without a requesting item only the CPU bean's own messages are reported.
        return owner != nullptr && request != nullptr && *request != nullptr &&
               TimingAdvancedSet(name, nullptr, **request);
    }
    case TModelAction::TimingBuild:
        return TimingBuild();
    case TModelAction::NameSet:
        return changed([&] {
            if (params != nullptr) {
                NameSet(name, params->Text);
            }
        });
    case TModelAction::NameBuild:
        NameBuild();
        return true;
    case TModelAction::NameDefault:
        NameDefault();
        return true;
    case TModelAction::PrescalerSet:
        return RunPrescalerAction(name, params, owner);
    case TModelAction::ClockMainSet:
        return changed([&] {
            if (real) {
                ClockMainSet(*real);
            }
        });
    case TModelAction::ClockLowSet:
        return changed([&] {
            if (real) {
                ClockLowSet(*real);
            }
        });
    case TModelAction::ClockPLLSet:
        // Reports by the result of the call, not through the Changed flag.
        return real && ClockPLLSet(*real, params->Value2);
    case TModelAction::ClockSystemPrescalerSet: {
        const auto index = params == nullptr
                               ? std::nullopt
                               : params->Integer(std::numeric_limits<std::int64_t>::min(),
                                                 std::numeric_limits<std::int64_t>::max());
        // The index is a 16-bit number: a wider value counts by its low 16 bits.
        return changed([&] {
            // For example 65537 selects index 1, and 40000 turns into -25536: the unsigned step
            // cuts off the high bits, then the rest is read as signed.
            if (index) {
                ClockSystemPrescalerSet(
                    static_cast<std::int16_t>(static_cast<std::uint16_t>(*index)));
            }
        });
    }
    case TModelAction::ClockSystemPrescalerDefault:
        return changed([&] { ClockSystemPrescalerDefault(); });
    case TModelAction::HintSet:
        return changed([&] {
            if (params != nullptr) {
                HintSet(name, params->Text);
            }
        });
    case TModelAction::CPURename: {
        const TCpu* const* other =
            params == nullptr ? nullptr : std::get_if<const TCpu*>(&params->Value);
        if (other == nullptr || *other == nullptr) {
            return false;
        }
        CPURename(**other);
        return true;
    }
    }
    return false;
}

bool TCpuModel::RunPrescalerAction(std::string_view name, const TActionParams* params,
                                   TComp* owner) {
    // A 32-bit value either way: -1 and 4294967295 both mean "no fixed value".
    const auto value = params == nullptr
                           ? std::nullopt
                           : params->Integer(std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::uint32_t>::max());
    // A missing owner or an unusable value fails without a message; the message below is for a
    // refused setting.
    if (owner == nullptr || !value) {
        return false;
    }
    if (PrescalerSet(name, owner, *value)) {
        return true;
    }
    DeviceOwner().AddError(5, "Error during setting prescaler: " + std::string(name));
    return false;
}

} // namespace ds
