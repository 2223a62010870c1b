#pragma once
// Helpers shared by the CPU model's units.

namespace ds {

// Sets a re-entry flag for its lifetime and clears it again, also when an error passes.
class TFlagGuard final {
public:
    explicit TFlagGuard(bool& flag) noexcept : m_flag(flag) { m_flag = true; }
    ~TFlagGuard() { m_flag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace ds
