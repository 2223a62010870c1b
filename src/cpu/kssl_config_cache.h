#pragma once
// The configuration texts of KSSL modules ("KSSL\FAMILY\Config\NAME.kssl"), read once through
// the data-file layer and kept for the rest of the run, shared by every project.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ds {

class TKsslConfigCache final {
public:
    // The module's configuration text; nullopt when the file is in neither data root. A module
    // name means a different file in each family, so the text is kept per family and module.
    [[nodiscard]] const std::optional<std::string>& LoadKsslConfig(std::string_view family,
                                                                   std::string_view module);
    void Clear() noexcept { m_texts.clear(); }

private:
    // Keyed by the family and the module name as the data-file layer compares names: ignoring
    // ASCII case.
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> m_texts;
};

// The cache of the program.
[[nodiscard]] TKsslConfigCache& KsslConfigCache();

} // namespace ds
