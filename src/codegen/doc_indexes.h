#pragma once
// The index pages over the installed HTML documentation: CPUs, beans with their categories and
// keywords, family variants of beans, version-specific documents, system-library families and
// the README. Each page comes from a page template "Config\KS\NAME.tmplt" run through the macro
// processor with the symbols and lists it expects; every page is written below the user data
// root, the installation being read only.

namespace ds {

struct TKS_Sts;
class TCompilerDescriptions;
class TMacroProcessor;

// Runs the generators below, in their order, with the record's macro processor. A page whose
// template is missing is skipped without a word; template errors are reported by the processor.
// Whatever a generator throws ends the run and passes to the caller.
void GenerateDocIndexes(TKS_Sts& sts, const TCompilerDescriptions& compilers);

// "DOCs\CPUindex.html": producers, families, CPU templates and CPUs, compilers and debuggers.
void GenerateCpuIndex(TMacroProcessor& mp, const TCompilerDescriptions& compilers);
// "DOCs\BEANindex.html", the family-variant pages of beans, then "DOCs\BeanCategories.html"
// and "DOCs\BeanKeywords.html".
void GenerateBeanIndexes(TMacroProcessor& mp);
// "DOCs\VersionSpecificIndex.html": the folders of the installation's "DOCs\" with an index.
void GenerateVersionSpecificIndex(TMacroProcessor& mp);
// "KSSL\index.html": the system-library families of the installation's "KSSL\".
void GenerateKsslIndex(TMacroProcessor& mp);
// "README.html": the page template with the installation's "readme.txt" converted into it.
void GenerateReadme(TMacroProcessor& mp);

} // namespace ds
