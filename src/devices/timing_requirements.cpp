/*
 * Keeps a chain of demands on multiples of a common step value, reduces it and tests candidate
 * steps against it. Append normalizes both chains, joins them and normalizes the result, merging
 * elements with fixed multipliers so that contradictory bounds show up before a candidate is
 * tried. SelectElement then picks the current element, and Evaluate rates one candidate against
 * that element alone. Normalizing drops the selection, and satisfied marks last until
 * ClearSatisfied, so selection has to follow the last append and old marks must be cleared before
 * a new candidate is judged.
 */
#include "devices/timing_requirements.h"

#include "foundation/number_conv.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

// The chain's count and Successors are 16-bit fields, and this is the largest number they hold.
constexpr std::uint32_t MaxElements = 65535;

// The value as a 64-bit integer; nullopt when it is not finite or out of range, where a
// conversion would be undefined.
std::optional<std::int64_t> ToInt64(TExtended x) {
    // The test is negated so that not a number fails it as well. 2^63 itself is excluded because
    // the largest 64-bit integer is one less.
    if (!(x >= -9223372036854775808.0L && x < 9223372036854775808.0L)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(x);
}

void ScaleBounds(TTimingElement& e, std::int64_t factor) {
    const auto k = static_cast<TExtended>(factor);
    e.Low *= k;
    e.Wanted *= k;
    e.High *= k;
}

// Merges r's bounds and limits into q; false when both require different inputs or the merged
// range is empty.
bool MergeInto(TTimingElement& q, const TTimingElement& r) {
    if (r.HasInputLimit) {
        q.InputLimit = q.HasInputLimit && q.InputLimit < r.InputLimit ? q.InputLimit : r.InputLimit;
        q.HasInputLimit = true;
    }
    if (r.HasRequiredInput) {
        if (q.HasRequiredInput && q.RequiredInput != r.RequiredInput) {
            return false;
        }
        q.HasRequiredInput = true;
        q.RequiredInput = r.RequiredInput;
    }
    q.Low = q.Low < r.Low ? r.Low : q.Low;
    q.High = r.High < q.High ? r.High : q.High;
    // The wanted values are averaged, and the middle of the merged range replaces an average
    // outside it. Merging 10 to 20 wanting 12 with 15 to 30 wanting 28 gives 15 to 20 wanting 20;
    // if the second wanted 30, the average 21 would give way to 17.5. For an empty range such as 8
    // to 5 the middle 6.5 fails the closing test.
    q.Wanted = (q.Wanted + r.Wanted) / 2;
    if (q.Wanted < q.Low || q.Wanted > q.High) {
        q.Wanted = (q.Low + q.High) / 2;
    }
    return q.Low <= q.Wanted && q.Wanted <= q.High;
}

// Brings two fixed multipliers to 1 before merging by scaling the bounds.
void EqualizeFactors(TTimingElement& q, TTimingElement& r) {
    if (q.MinFactor == r.MinFactor) {
        return;
    }
    if (q.MinFactor == 1) {
        ScaleBounds(r, r.MinFactor);
        return;
    }
    ScaleBounds(q, q.MinFactor);
    if (r.MinFactor != 1) {
        ScaleBounds(r, r.MinFactor);
    }
    q.MinFactor = 1;
    q.MaxFactor = 1;
}

// -2, 2, or -1/0/1 by where m lies; marks the element satisfied within its bounds.
int Classify(TTimingElement& p, std::int64_t m, std::int64_t& result) {
    const auto value = static_cast<TExtended>(m);
    if (value < p.Low) {
        return EvalBelowLow;
    }
    if (value > p.High) {
        return EvalAboveHigh;
    }
    // The mark is set here but not withdrawn by a later miss. Outside the bounds result also stays
    // untouched, which leaves the -1 that Evaluate stored first.
    p.Satisfied = true;
    result = m;
    if (value < p.Wanted) {
        return -1;
    }
    return value == p.Wanted ? 0 : 1;
}

} // namespace

TTimingElement::~TTimingElement() {
    std::unique_ptr<TTimingElement> next = std::move(Next);
    while (next) {
        // The assignment takes Next out before it deletes the old element, so that element's
        // destructor finds no chain left and does not recurse.
        next = std::move(next->Next);
    }
}

TTimingRequirements::~TTimingRequirements() = default;

void TTimingRequirements::PushFront(std::unique_ptr<TTimingElement> element) {
    if (m_count >= MaxElements) {
        throw std::runtime_error("Range check error");
    }
    element->Successors = m_first ? static_cast<std::uint16_t>(m_first->Successors + 1) : 0;
    element->Next = std::move(m_first);
    m_first = std::move(element);
    ++m_count;
}

// The element to unlink must exist, since nothing here checks for an empty link. It comes back
// owning no successors, so dropping it frees that element alone.
std::unique_ptr<TTimingElement> TTimingRequirements::Unlink(TTimingElement* pred) {
    std::unique_ptr<TTimingElement>& link = pred != nullptr ? pred->Next : m_first;
    std::unique_ptr<TTimingElement> element = std::move(link);
    link = std::move(element->Next);
    if (pred != nullptr) {
        --pred->Successors;
    }
    --m_count;
    element->Successors = 0;
    return element;
}

bool TTimingRequirements::Normalize() {
    // A merge can free the selected element, so the selection is dropped even when nothing ends up
    // merged.
    m_current = nullptr;
    if (m_count < 2) {
        return true;
    }
    if (SingleStep) {
        return NormalizeSingleStep();
    }
    TTimingElement* q = m_first.get();
    while (q != nullptr && q->Next) {
        if (!q->FixedFactor()) {
            q = q->Next.get();
            continue;
        }
        // Elements with a range of multipliers are stepped over and stay in the chain. q is kept
        // after a merge, so it absorbs the later fixed elements one by one until none follows.
        TTimingElement* pred = q;
        while (pred->Next && !pred->Next->FixedFactor()) {
            pred = pred->Next.get();
        }
        if (!pred->Next) {
            return true;
        }
        const std::unique_ptr<TTimingElement> r = Unlink(pred);
        EqualizeFactors(*q, *r);
        if (!MergeInto(*q, *r)) {
            return false;
        }
    }
    return true;
}

// The elements of one device's own steps: neighbours with the same fixed multiplier are merged.
bool TTimingRequirements::NormalizeSingleStep() {
    TTimingElement* q = m_first.get();
    while (q->Next) {
        const TTimingElement& r = *q->Next;
        if (!q->FixedFactor() || !r.FixedFactor() || q->MinFactor != r.MinFactor) {
            q = q->Next.get();
            continue;
        }
        // q does not advance after a merge, so a run of equal multipliers collapses into its first
        // element. The reference r must not be used once merged is gone.
        const std::unique_ptr<TTimingElement> merged = Unlink(q);
        if (!MergeInto(*q, *merged)) {
            return false;
        }
    }
    SingleStep = false;
    return true;
}

bool TTimingRequirements::Append(TTimingRequirements& other) {
    if (!Normalize() || !other.Normalize()) {
        return false;
    }
    // The sum can exceed 16 bits, so it is checked in 32 bits and before any link moves; a throw
    // leaves the two chains separate, though already normalized.
    if (std::uint32_t{m_count} + other.m_count > MaxElements) {
        throw std::runtime_error("Range check error");
    }
    TTimingElement* last = nullptr;
    for (TTimingElement* e = m_first.get(); e != nullptr; e = e->Next.get()) {
        e->Successors = static_cast<std::uint16_t>(e->Successors + other.m_count);
        last = e;
    }
    (last != nullptr ? last->Next : m_first) = std::move(other.m_first);
    m_count = static_cast<std::uint16_t>(m_count + other.m_count);
    other.m_count = 0;
    other.m_current = nullptr;
    Combined = true;
    return Normalize();
}

void TTimingRequirements::ClearSatisfied() {
    for (TTimingElement* e = m_first.get(); e != nullptr; e = e->Next.get()) {
        e->Satisfied = false;
    }
}

bool TTimingRequirements::AllSatisfied() const {
    for (const TTimingElement* e = m_first.get(); e != nullptr; e = e->Next.get()) {
        if (!e->Satisfied) {
            return false;
        }
    }
    return true;
}

bool TTimingRequirements::SelectElement(int n) {
    m_current = n < 0 ? nullptr : m_first.get();
    for (int i = 0; i < n && m_current != nullptr; ++i) {
        m_current = m_current->Next.get();
    }
    return m_current != nullptr;
}

int TTimingRequirements::Evaluate(std::int64_t& result, TExtended a, TExtended b) {
    result = -1;
    TTimingElement* p = m_current;
    if (p == nullptr) {
        return EvalNoElement;
    }
    if (p->HasRequiredInput && a != p->RequiredInput) {
        return EvalRequiredInput;
    }
    if (p->HasInputLimit && b > p->InputLimit) {
        return EvalInputLimit;
    }
    if (!(b > 0)) {
        return EvalNoElement;
    }
    TExtended target = 0;
    bool tryNext = false;
    if (p->FixedFactor()) {
        target = b * static_cast<TExtended>(p->MinFactor);
    } else {
        // The multiplier stays a real number, so a huge quotient cannot overflow, and it is
        // clamped to the element's factors. With step 3 and wanted value 10 it is 3, giving 9;
        // with factors 4 to 8 it would be 4, giving 12.
        const TExtended n = RoundHalfEven(p->Wanted / b);
        if (std::isnan(n)) {
            return EvalNoElement;
        }
        if (n < static_cast<TExtended>(p->MinFactor)) {
            target = b * static_cast<TExtended>(p->MinFactor);
        } else if (n > static_cast<TExtended>(p->MaxFactor)) {
            target = b * static_cast<TExtended>(p->MaxFactor);
        } else {
            target = b * n;
            tryNext = true;
        }
    }
    const TExtended rounded = RoundHalfEven(target);
    std::optional<std::int64_t> m = ToInt64(rounded);
    if (m && tryNext) {
        const auto value = static_cast<TExtended>(*m);
        if (std::fabs(b + value - p->Wanted) < std::fabs(p->Wanted - value)) {
            m = ToInt64(RoundHalfEven(b + value));
        }
    }
    // The value did not fit 64 bits, so only its sign is needed to tell on which side of the
    // bounds it lies.
    if (!m) {
        if (std::isnan(rounded)) {
            return EvalNoElement;
        }
        return rounded < 0 ? EvalBelowLow : EvalAboveHigh;
    }
    return Classify(*p, *m, result);
}

TExtended TTimingRequirements::GetWanted() const {
    return m_current != nullptr ? m_current->Wanted : 0;
}

} // namespace ds
