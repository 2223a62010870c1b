#pragma once
// The project information every generation writes into the documentation folder: the project's
// settings as XML, and the document and compiler project lines that the template
// "Drivers\_KS_ProjectInfo.src" makes from the beans' project-information symbols.

#include "foundation/sectioned_text.h"

#include <string>

namespace ds {

class TComp;
class TProject;

// Defines the project-information symbols of an active component that generates a module of
// its own: its device name D joins the list "Beans", D + "_KS_BeanType" its type name,
// D + "_KS_Template" its template name when it was made from one, and its methods and events
// define their symbols with the prefix D + "_". The caller has made the current tables.
void DefineProjectInfoSymbols(TProject& project, TComp& comp);

// Writes the settings XML (a failure there is ignored, the rest is written all the same), expands
// the project-information template and writes its document. Returns the template's lines for
// the compiler project file, which the generation writes once with its own (a second write
// would drop the first one's lines and its ".undo" copy). The macro processor's current tables
// and the record's project-information state are released on every way out. Nothing from the
// template without a macro processor.
[[nodiscard]] TLines WriteProjectInformation(TProject& project);

// Documentation folder + project name + "_Setings.xml" (the name has one "t").
[[nodiscard]] std::string SettingsXmlFileName(const TProject& project);
// Documentation folder + project name + "." + the compiler's text-document extension.
[[nodiscard]] std::string ProjectInformationFileName(const TProject& project);

} // namespace ds
