#pragma once
// What an interrupt item asks of the timer counter item that is its source: the width the counter
// was chosen for. The counter item implements it; the interrupt item needs nothing else of its
// class.

namespace ds {

class ICounterSource {
public:
    virtual ~ICounterSource();
    // The feature bit of the counter's width; -1 when any width will do ("all").
    [[nodiscard]] virtual int CounterWidthFeature() const = 0;
};

} // namespace ds
