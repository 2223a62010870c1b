#pragma once
// What the property items use of the environment configuration and the bean catalogue, which
// live above them. The catalogue registers its implementation at start-up; until then (and in
// tests) a stand-in answers as an empty catalogue would.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class ICatalogueServices {
public:
    virtual ~ICatalogueServices();

    // Kind 0 looks name up among the installed bean types, 1 among the installed CPU types, 2
    // tries 1 and then 0. An installed name gives true unchanged; a renamed type that maps to an
    // installed one replaces name and gives true; otherwise false and name stays.
    [[nodiscard]] virtual bool ResolveRenamedBean(int kind, std::string& name) const = 0;
    // True while the application is terminating.
    [[nodiscard]] virtual bool IsAppTerminating() const = 0;
    // The type is installed as a bean (cpu: as a CPU bean).
    [[nodiscard]] virtual bool IsInstalledBean(std::string_view, bool) const { return false; }
    // The installed type is the variant of a bean for one CPU family (its name ends in
    // "_" and the family).
    [[nodiscard]] virtual bool IsFamilyVariant(std::string_view) const { return false; }
    // The categories of a bean template (cpu: a CPU template); nullopt when the catalogue has no
    // such template.
    [[nodiscard]] virtual std::optional<std::vector<std::string>>
    TemplateCategories(std::string_view, bool) const {
        return std::nullopt;
    }
    // The CPU families an installed bean type supports (they choose its help page); empty
    // when the entry lists none.
    [[nodiscard]] virtual std::vector<std::string> CpuFamilies(std::string_view) const {
        return {};
    }
    // The description text of a bean template (cpu: a CPU template); nullopt without it.
    [[nodiscard]] virtual std::optional<std::string> TemplateDescription(std::string_view,
                                                                         bool) const {
        return std::nullopt;
    }
};

// An empty catalogue: nothing is installed, nothing renamed.
class TNullCatalogueServices final : public ICatalogueServices {
public:
    [[nodiscard]] bool ResolveRenamedBean(int, std::string&) const override { return false; }
    [[nodiscard]] bool IsAppTerminating() const override { return false; }
};

// The registered services, or the empty stand-in.
[[nodiscard]] const ICatalogueServices& CatalogueServices();
// Registers the services (nullptr restores the stand-in); the caller keeps ownership.
void SetCatalogueServices(const ICatalogueServices* services);

} // namespace ds
