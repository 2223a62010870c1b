/*
 * Answers catalogue questions by looking names up in public sets and maps that a test fills
 * directly. The constructor passes the object to SetCatalogueServices and the destructor passes
 * null, so the object has to outlive the code that asks it. Each answer is read from the
 * containers at the time of the call, so a test may change them between calls.
 */
#pragma once
// A catalogue stand-in that answers from the lists a test gives it, registered for the test's
// life.

#include "items/i_catalogue_services.h"

#include "foundation/ascii.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ds::test {

class TListCatalogue final : public ICatalogueServices {
public:
    TListCatalogue() { SetCatalogueServices(this); }
    ~TListCatalogue() override { SetCatalogueServices(nullptr); }
    TListCatalogue(const TListCatalogue&) = delete;
    TListCatalogue& operator=(const TListCatalogue&) = delete;

    // Leaves name as it was passed; the result only says whether beans or cpus lists it.
    [[nodiscard]] bool ResolveRenamedBean(int, std::string& name) const override {
        return beans.count(name) != 0 || cpus.count(name) != 0;
    }
    [[nodiscard]] bool IsAppTerminating() const override { return false; }
    // The flag selects one set, so a type listed only in beans is not found when cpu is true.
    [[nodiscard]] bool IsInstalledBean(std::string_view type, bool cpu) const override {
        return (cpu ? cpus : beans).count(std::string(type)) != 0;
    }
    [[nodiscard]] bool IsFamilyVariant(std::string_view type) const override {
        return familyVariants.count(std::string(type)) != 0;
    }
    // A listed template with no categories gives an empty vector, while an unlisted one gives
    // nullopt. The flag is ignored.
    [[nodiscard]] std::optional<std::vector<std::string>> TemplateCategories(std::string_view name,
                                                                             bool) const override {
        const auto it = templates.find(std::string(name));
        if (it == templates.end()) {
            return std::nullopt;
        }
        return it->second;
    }

    // An unlisted type and a type listed with no families give the same empty vector.
    [[nodiscard]] std::vector<std::string> CpuFamilies(std::string_view type) const override {
        const auto it = families.find(std::string(type));
        return it != families.end() ? it->second : std::vector<std::string>{};
    }
    [[nodiscard]] std::optional<std::string> TemplateDescription(std::string_view name,
                                                                 bool) const override {
        const auto it = templateDescriptions.find(std::string(name));
        return it != templateDescriptions.end() ? std::optional(it->second) : std::nullopt;
    }

    // TextLess decides which spellings count as the same key, here and in the containers below.
    std::set<std::string, TextLess> beans;
    std::set<std::string, TextLess> cpus;
    std::set<std::string, TextLess> familyVariants;
    std::map<std::string, std::vector<std::string>, TextLess> templates;
    std::map<std::string, std::vector<std::string>, TextLess> families;
    std::map<std::string, std::string, TextLess> templateDescriptions;
};

} // namespace ds::test
