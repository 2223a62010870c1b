#pragma once
// What the devices sharing one counter or prescaler ask of the common step value: a chain of
// elements, each wanting an integer multiple of the step between bounds and near a wanted value.
// Requests of several devices are appended, merged where they ask the same thing, and tested
// against candidate step values. The caller owns a request.

#include "foundation/extended.h"

#include <cstdint>
#include <memory>

namespace ds {

class TTimingElement {
public:
    TTimingElement() = default;
    // Frees the rest of the chain one element at a time, so a long chain cannot exhaust the
    // stack.
    ~TTimingElement();
    TTimingElement(const TTimingElement&) = delete;
    TTimingElement& operator=(const TTimingElement&) = delete;

    [[nodiscard]] bool FixedFactor() const noexcept { return MinFactor == MaxFactor; }

    // A step value above InputLimit is refused.
    bool HasInputLimit = false;
    TExtended InputLimit = 0;
    // The input value must equal RequiredInput exactly.
    bool HasRequiredInput = false;
    TExtended RequiredInput = 0;
    // The acceptable range of the integer result and the value aimed at.
    TExtended Low = 0;
    TExtended Wanted = 0;
    TExtended High = 0;
    // The multipliers of the step this element may use; equal factors fix the multiplier.
    std::int64_t MinFactor = 1;
    std::int64_t MaxFactor = 1;
    bool Satisfied = false;
    // How many elements follow this one in its chain.
    std::uint16_t Successors = 0;
    std::unique_ptr<TTimingElement> Next;
};

// Results of Evaluate besides -1, 0 and 1 (the result below, at or above the wanted value).
enum TEvaluateCode : int {
    EvalNoElement = -100,
    EvalRequiredInput = -10,
    EvalInputLimit = -20,
    EvalBelowLow = -2,
    EvalAboveHigh = 2,
};

class TTimingRequirements {
public:
    TTimingRequirements() = default;
    virtual ~TTimingRequirements();
    TTimingRequirements(const TTimingRequirements&) = delete;
    TTimingRequirements& operator=(const TTimingRequirements&) = delete;

    [[nodiscard]] std::uint16_t Count() const noexcept { return m_count; }
    [[nodiscard]] TTimingElement* First() const noexcept { return m_first.get(); }
    [[nodiscard]] TTimingElement* Current() const noexcept { return m_current; }

    // Set by a device whose request holds the elements of its own steps.
    bool SingleStep = false;
    // Set when another request has been appended.
    bool Combined = false;

    // Puts the element in front of the chain, counting the old chain as its successors. Throws
    // "Range check error" beyond 65535 elements.
    void PushFront(std::unique_ptr<TTimingElement> element);

    // Merges elements that ask for the same thing; false when their bounds contradict.
    virtual bool Normalize();
    // Takes over the other request's elements after its own and normalizes; false at once when
    // either request does not normalize. Throws "Range check error" beyond 65535 elements.
    virtual bool Append(TTimingRequirements& other);
    virtual void ClearSatisfied();
    [[nodiscard]] virtual bool AllSatisfied() const;
    // Makes the element at 0-based position n current; false (no current element) past the end.
    virtual bool SelectElement(int n);
    // Tests step value b (and input a) against the current element; result is the integer result
    // or -1. Answers a TEvaluateCode or -1, 0, 1. A step value of 0 or below (or not a number)
    // answers EvalNoElement, as the searches over step values expect at their end. A result
    // beyond the 64-bit range lies beyond every bound.
    virtual int Evaluate(std::int64_t& result, TExtended a, TExtended b);
    // The current element's wanted value, 0 without one.
    [[nodiscard]] virtual TExtended GetWanted() const;

private:
    bool NormalizeSingleStep();
    // Unlinks the element after pred (the first when pred is nullptr) and hands it over.
    std::unique_ptr<TTimingElement> Unlink(TTimingElement* pred);

    TTimingElement* m_current = nullptr;
    std::uint16_t m_count = 0;
    std::unique_ptr<TTimingElement> m_first;
};

} // namespace ds
