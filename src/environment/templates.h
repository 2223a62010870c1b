#pragma once
// Installed bean and CPU templates (files "Templts\*.dev" and "Templts\*.cpu"): a template
// presets a base type and carries a header of its own; the catalogue keeps each with a saved
// description. Also the category and keyword files of the bean selector, and the look-up of a
// type name through the whole catalogue.

#include "environment/catalogue.h"
#include "project/comp.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

struct TKS_Sts;

// Rescans both template lists; the listeners hear of a change. A template file that cannot be
// read is left out, its fault kept in the catalogue's TemplateProblems and shown as an error
// once the rescan is over.
void RescanTemplates(TKS_Sts* owner);
// One list; root names an explicit data folder (its "Templts\" plain files) instead of the data
// roots. True when the list changed; descriptions of unchanged keys keep their numbers.
bool RescanTemplateList(bool isCpu, std::optional<TCatalogueList>& list,
                        const std::optional<std::string>& root, TKS_Sts* owner,
                        std::string_view extension);
// Reads one template file (a name below "Templts\", or an absolute path) into a new entry;
// throws for a file whose header is not a template header.
void LoadTemplate(bool isCpu, TCatalogueList& list, std::string_view fileName, TKS_Sts* owner);
// Reads a template header from the cursor and returns the base type. cpuFamily is the family of
// the project's CPU, which picks the variant of a merged peripheral-initialization base. Throws
// "Template file configuration error" when the first section is not "_TEMPLATE_".
std::string LoadTemplateDescr(TKS_Sts* owner, const TLines& lines, int& cursor,
                              TSavedTemplDescr* descr, bool isCpu, std::string_view cpuFamily);

// Templates of a base type: key and description, not owned.
using TTemplateRefs = std::vector<std::pair<std::string, const TSavedTemplDescr*>>;
// Adds the templates of the base type whose settings match the filter ("*" any); a template by
// an author matching authorMask goes to second when that is given.
void ListTemplates(std::string_view baseType, std::string_view authorMask,
                   std::string_view settingsFilter, TTemplateRefs& first, TTemplateRefs* second,
                   bool acceptUnset, bool isCpu);

// Loads "Config\Categories.ini" and "Config\Keywords.ini" once. Throws, naming file and line, for
// a repeated category, keyword or link.
void LoadCategoriesAndKeywords();

// The project model's classification of type names through the catalogue.
[[nodiscard]] const ICompCatalogue& CatalogueCompTypes();

} // namespace ds
