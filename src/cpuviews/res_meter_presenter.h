#pragma once
// The Resource Meter's logic: how many of the target CPU's pins, ports, compare/reload
// registers, capture registers, communication channels and A/D channels the project's beans
// use, with hints that name the used and the free ones. The window owns it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ds {

class TCpu;

enum class TMeter : std::uint8_t {
    Pins = 0,
    Ports = 1,
    Compare = 2,
    Capture = 3,
    Communication = 4,
    AD = 5
};
inline constexpr int MeterCount = 6;

struct TMeterState {
    int max = 1;
    int position = 0;
    std::string hint;
};

class IResMeterView {
public:
    virtual ~IResMeterView();
    virtual void ShowMeter(TMeter meter, const TMeterState& state) = 0;
    virtual void SetCompareLabel(std::string_view caption) = 0;
};

class TResMeterPresenter final {
public:
    // cpu gives the current project's CPU bean, or nullptr.
    TResMeterPresenter(IResMeterView& view, std::function<TCpu*()> cpu);
    void UpdateMeters();
    [[nodiscard]] const TMeterState& Meter(TMeter meter) const {
        return m_meters[static_cast<std::size_t>(meter)];
    }
    [[nodiscard]] const std::string& CompareLabel() const { return m_compareLabel; }

private:
    void Show(TMeter meter, int max, int position, const std::string* hint);

    IResMeterView& m_view;
    std::function<TCpu*()> m_cpu;
    std::array<TMeterState, MeterCount> m_meters{};
    std::string m_compareLabel = "Compare/reload:";
};

} // namespace ds
