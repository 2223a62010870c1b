#pragma once
// TValueGuard: a value set for a scope.

namespace ds {

// Sets a value for a scope and gives the old one back at its end, also on an exception.
template <class T> class TValueGuard {
public:
    TValueGuard(T& target, T value) : m_target(target), m_old(target) { m_target = value; }
    ~TValueGuard() { m_target = m_old; }
    TValueGuard(const TValueGuard&) = delete;
    TValueGuard& operator=(const TValueGuard&) = delete;

private:
    T& m_target;
    T m_old;
};

} // namespace ds
