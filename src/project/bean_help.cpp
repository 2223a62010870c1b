// The help pages of beans, CPU beans and their templates: the full page and the quick-help pane,
// each found among the data files and built by the shell.

#include "project/bean.h"
#include "project/component_help.h"

#include "project/i_bean_project.h"
#include "project/i_cpu_bean.h"

#include "items/i_catalogue_services.h"
#include "items/i_shell.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"

#include <algorithm>

namespace ds {

namespace {

constexpr std::string_view BeansDir = "Beans\\";
constexpr std::string_view CpusDir = "CPUs\\";

// "Templts\T\NAME" for the template T, NAME being T without its folder and extension; nullopt
// when no plain page of it (with the suffix) is in a data root.
std::optional<std::string> TemplatePage(std::string_view templateName, std::string_view suffix) {
    if (templateName.empty()) {
        return std::nullopt;
    }
    std::string_view name = templateName;
    if (const std::size_t slash = name.find_last_of('\\'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    std::string page = "Templts\\" + std::string(templateName) + "\\" + std::string(name);
    if (!DataFiles().FindDataRootPlain(page + std::string(suffix) + ".html")) {
        return std::nullopt;
    }
    return page;
}

// The name whose page a type shows: a bean type whose catalogue entry lists CPU families takes
// the only family, or the target CPU's family when it is among several.
std::string HelpTypeName(std::string_view filesDir, std::string_view typeName) {
    std::string name(typeName);
    if (!SameText(filesDir, BeansDir)) {
        return name;
    }
    const std::vector<std::string> families = CatalogueServices().CpuFamilies(typeName);
    if (families.size() == 1) {
        return name + "_" + families.front();
    }
    if (const ICpuBean* cpu = BeanProject().TargetCpu(); cpu != nullptr && !families.empty()) {
        const std::string family = cpu->FamilyName();
        if (std::any_of(families.begin(), families.end(),
                        [&](const std::string& f) { return SameText(f, family); })) {
            return name + "_" + family;
        }
    }
    return name;
}

// FilesDir + N + "\" + N for the type; nullopt when its page (with the suffix) is missing.
std::optional<std::string> TypePage(std::string_view filesDir, std::string_view typeName,
                                    std::string_view suffix) {
    const std::string name = HelpTypeName(filesDir, typeName);
    std::string page = std::string(filesDir) + name + "\\" + name;
    if (!DataFiles().DataFileExistsInRoots(page + std::string(suffix) + ".html")) {
        return std::nullopt;
    }
    return page;
}

} // namespace

bool TBean::ShowComponentHelp(std::string_view filesDir, std::string_view typeName,
                              std::string_view templateName, std::string_view suffix) {
    std::optional<std::string> page = TemplatePage(templateName, suffix);
    if (!page) {
        page = TypePage(filesDir, typeName, suffix);
    }
    if (!page) {
        return false;
    }
    Shell().BuildHelpPage(*page, suffix);
    return true;
}

std::optional<TComponentQuickHelp>
ComponentQuickHelp(std::string_view filesDir, std::string_view typeName, std::string_view suffix,
                   std::string_view data, std::string_view templateName) {
    const bool cpu = SameText(filesDir, CpusDir);
    const std::string kind = cpu ? "CPU" : "Bean";
    TComponentQuickHelp help;
    help.data = std::string(data);
    std::optional<std::string> page = TemplatePage(templateName, suffix);
    if (page) {
        help.title = kind + " Template: " + std::string(templateName);
        if (std::optional<std::string> saved =
                CatalogueServices().TemplateDescription(templateName, cpu)) {
            help.data = std::move(*saved);
        }
    } else {
        page = TypePage(filesDir, typeName, suffix);
        if (!page) {
            return std::nullopt;
        }
        help.title = kind + ": " + std::string(typeName);
    }
    help.page = *page + std::string(suffix);
    return help;
}

bool TBean::ShowComponentQuickHelp(std::string_view filesDir, std::string_view typeName,
                                   std::string& title, std::string_view suffix,
                                   std::string_view data, std::string_view templateName) {
    const std::optional<TComponentQuickHelp> help =
        ComponentQuickHelp(filesDir, typeName, suffix, data, templateName);
    if (!help) {
        return false;
    }
    title = help->title;
    const std::string kind = SameText(filesDir, CpusDir) ? "CPU" : "Bean";
    Shell().BuildQuickHelpPage(help->page, kind, help->data);
    return true;
}

std::optional<std::string> TBean::HelpPage(std::string_view section) const {
    if (std::optional<std::string> page = TemplatePage(m_templateName, section)) {
        return *page + std::string(section);
    }
    const std::string type = GetTypeName();
    const std::string own = GetFilesDir() + type + "\\" + type + std::string(section);
    if (!DataFiles().DataFileExistsInRoots(own + ".html")) {
        return std::nullopt;
    }
    return own;
}

bool TBean::ShowHelp(std::string_view suffix, std::string_view anchor) const {
    std::optional<std::string> page = HelpPage(suffix);
    if (!page) {
        return false;
    }
    if (!anchor.empty()) {
        Shell().ShowHelpPageAt(*page, anchor);
        return true;
    }
    // The shell takes the stem and the suffix apart.
    Shell().BuildHelpPage(page->substr(0, page->size() - suffix.size()), suffix);
    return true;
}

} // namespace ds
