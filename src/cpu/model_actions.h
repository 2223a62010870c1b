#pragma once
// The parameters of a model action run by name (TCpu::ExecuteAction): the text entry to the
// model's resource, timing, name, prescaler, clock, hint and CPU actions.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace ds {

class TCpu;
struct TTimingRequest;

struct TActionParams {
    std::string Text{};
    // What the action reads: a real, an integer, the timing request or the other CPU bean.
    std::variant<std::monostate, double, std::int64_t, TTimingRequest*, const TCpu*> Value{};
    double Value2 = 0;

    // The value as a real (an integer converts); nullopt for anything else.
    [[nodiscard]] std::optional<double> Real() const;
    // The value as an integer within [low, high]; nullopt for anything else.
    [[nodiscard]] std::optional<std::int64_t> Integer(std::int64_t low, std::int64_t high) const;
};

} // namespace ds
