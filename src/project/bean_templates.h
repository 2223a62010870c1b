#pragma once
// Bean template files Templts\NAME.dev (a bean) and Templts\NAME.cpu (a CPU bean): a header
// section "_TEMPLATE_" that describes the template, followed by the bean's own section as the
// bean writes it for templates. This unit reads and writes the header; the project adds beans
// from templates and saves beans as templates with it.

#include "foundation/sectioned_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TBeanTemplateRequest;

// The first section of every template file.
constexpr std::string_view TemplateHeaderSection = "_TEMPLATE_";
// The folder of the catalogue's templates below a data root, and the two extensions.
constexpr std::string_view TemplateFolder = "Templts\\";
constexpr std::string_view BeanTemplateExt = ".dev";
constexpr std::string_view CpuTemplateExt = ".cpu";

// The header of a template file and the bean type its next section names.
struct TBeanTemplateHeader {
    std::string author = "anonymous";
    std::string description;
    std::string icon;
    // The CPU type whose peripherals the settings name; empty for any CPU.
    std::string prphSettingsForCpu;
    std::string prphMode;
    std::vector<std::string> categories;
    std::string shortcut;
    bool onlyForInheritanceSharing = false;
    // The bean type as the file names it (old names are not resolved here).
    std::string beanType;
    TLines comment;
};

// Reads the header from the cursor; the cursor then stands in the bean's section, before its
// own keys, whose "Comment" lines the header also takes. Throws "Template file configuration error"
// when the first section is not
// "_TEMPLATE_", and when no bean section follows it.
[[nodiscard]] TBeanTemplateHeader ReadBeanTemplateHeader(const TLines& lines, int& cursor);
// Appends the header section (no empty line before it) with the keys a saved template has.
void WriteBeanTemplateHeader(TLines& lines, const TBeanTemplateHeader& header);

// The bean template dialog's request for a template of this header: the name, the author, the
// description, the icon and the folder it is loaded from (typesFolder, "Beans\" or "CPUs\",
// followed by the header's bean type), and the CPU the settings depend on, whose warning the
// dialog shows. Saving a bean as a template and editing a saved one both ask the dialog with it.
[[nodiscard]] TBeanTemplateRequest TemplateDialogRequest(std::string_view name,
                                                         const TBeanTemplateHeader& header,
                                                         std::string_view typesFolder);

// The text with every "\" replaced by "_".
[[nodiscard]] std::string BackslashesToUnderscores(std::string_view text);

// The stored name of a catalogue template: "Templts\" + name + ".cpu" or ".dev".
[[nodiscard]] std::string TemplateFileName(std::string_view name, bool isCpu);

} // namespace ds
