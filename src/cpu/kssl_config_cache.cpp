/*
 * Loads module configuration texts on first request and answers later requests from a map. The
 * returned reference points into the map and stays valid until Clear.
 */
#include "cpu/kssl_config_cache.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/path_utils.h"

namespace ds {

const std::optional<std::string>& TKsslConfigCache::LoadKsslConfig(std::string_view family,
                                                                   std::string_view module) {
    // The key ignores case, while the path below keeps the caller's spelling.
    auto key = std::pair{UpperCase(family), UpperCase(module)};
    if (const auto it = m_texts.find(key); it != m_texts.end()) {
        return it->second;
    }
    const std::string relative =
        "KSSL\\" + std::string(family) + "\\Config\\" + std::string(module) + ".kssl";
    std::optional<std::string> text;
    if (const auto root = DataFiles().FindDataRoot(relative)) {
        text = DataFiles().OpenDataFile(WithTrailingBackslash(*root) + relative);
    }
    // A missing file is stored as nullopt too, so it is not searched for again until Clear.
    return m_texts.emplace(std::move(key), std::move(text)).first->second;
}

TKsslConfigCache& KsslConfigCache() {
    static TKsslConfigCache cache;
    return cache;
}

} // namespace ds
