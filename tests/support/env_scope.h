#pragma once
// An environment variable set for one scope of a test; its previous value, or its absence, comes
// back after it.

#include "platform/file_system.h"

#include <optional>
#include <string>
#include <utility>

#include <cstdlib>

namespace ds::test {

class TEnvScope final {
public:
    TEnvScope(std::string name, const std::string& value)
        : m_name(std::move(name)), m_before(GetEnv(m_name.c_str())) {
        ::setenv(m_name.c_str(), value.c_str(), 1);
    }
    ~TEnvScope() {
        if (m_before) {
            ::setenv(m_name.c_str(), m_before->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    TEnvScope(const TEnvScope&) = delete;
    TEnvScope& operator=(const TEnvScope&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_before;
};

} // namespace ds::test
