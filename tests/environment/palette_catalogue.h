#pragma once
// The catalogue of the palette tests: no CPU model installed and empty lists of installed
// beans, bean templates and CPU templates that a test fills; the catalogue, the environment and
// the palette pages are reset at the end.

#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/palette_pages.h"
#include "environment/saved_descr.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ds::test {

class TPaletteCatalogue final {
public:
    TPaletteCatalogue() {
        ResetCatalogue();
        ResetEnvironment();
        Environment().CpuModelStates.fill(CpuModelNotInstalled);
        Catalogue().InstalledBeans.emplace();
        Catalogue().BeanTemplates.emplace();
        Catalogue().CpuTemplates.emplace();
    }
    ~TPaletteCatalogue() {
        ResetCatalogue();
        ResetEnvironment();
        PalettePages() = {};
    }
    TPaletteCatalogue(const TPaletteCatalogue&) = delete;
    TPaletteCatalogue& operator=(const TPaletteCatalogue&) = delete;

    static void Add(std::optional<TCatalogueList>& list, std::string name,
                    bool inheritOnly = false) {
        auto descr = std::make_unique<TSavedTemplDescr>(nullptr);
        descr->OnlyForInheritanceSharing = inheritOnly;
        list->push_back(TCatalogueEntry{std::move(name), std::move(descr)});
    }
};

} // namespace ds::test
