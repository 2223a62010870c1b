/*
 * Converts the "_TEMPLATE_" header at the top of a template file to and from TBeanTemplateHeader,
 * and builds the dialog request and the file name that go with it. Reading moves the caller's
 * cursor past two section headers, the template's and then the bean's, so the bean can go on
 * loading from there. Writing appends to the lines it is given, and the bean's own section has to
 * follow. The other functions are plain conversions without shared state.
 */
#include "project/bean_templates.h"

#include "project/i_project_windows.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view ConfigurationError = "Template file configuration error";

// Header keys may stand in any order: each is looked for from the section's start.
std::string HeaderField(const TLines& lines, int start, std::string_view name,
                        std::string_view def) {
    int cursor = start;
    return ReadStrField(lines, cursor, name, def);
}

} // namespace

TBeanTemplateHeader ReadBeanTemplateHeader(const TLines& lines, int& cursor) {
    if (NextSectionName(lines, cursor) != TemplateHeaderSection) {
        throw std::runtime_error(std::string(ConfigurationError));
    }
    const int start = cursor;
    TBeanTemplateHeader header;
    header.author = HeaderField(lines, start, "Author", header.author);
    header.description = HeaderField(lines, start, "Description", "");
    header.icon = HeaderField(lines, start, "Icon", "");
    header.prphSettingsForCpu = HeaderField(lines, start, "PrphSettings4Cpu", "");
    header.prphMode = HeaderField(lines, start, "PrphMode", "");
    header.shortcut = HeaderField(lines, start, "Shortcut", "");
    // An absent or empty category adds no entry, so the list holds no empty name.
    if (std::string category = HeaderField(lines, start, "Category", ""); !category.empty()) {
        header.categories.push_back(std::move(category));
    }
    int at = start;
    header.onlyForInheritanceSharing = ReadBoolField(lines, at, "OnlyForInheritanceSharing", false);
    // The reads above worked on copies of the cursor, so this search still starts at the header's
    // keys and stops at the section after them.
    header.beanType = NextSectionName(lines, cursor);
    if (header.beanType.empty()) {
        throw std::runtime_error(std::string(ConfigurationError));
    }
    // The comment belongs to the bean's own section too: the bean loads it from there, so the
    // cursor stays at the section's start.
    at = cursor;
    ReadLinesField(lines, at, "Comment", header.comment);
    return header;
}

void WriteBeanTemplateHeader(TLines& lines, const TBeanTemplateHeader& header) {
    WriteSection(lines, TemplateHeaderSection, false);
    // A cleared author goes out as "anonymous", the same text a new header starts with.
    WriteStrField(lines, "Author", header.author.empty() ? "anonymous" : header.author);
    WriteStrField(lines, "Description", header.description);
    WriteStrField(lines, "Icon", header.icon);
    WriteStrField(lines, "PrphSettings4Cpu", header.prphSettingsForCpu);
    WriteStrField(lines, "PrphMode", header.prphMode);
}

TBeanTemplateRequest TemplateDialogRequest(std::string_view name, const TBeanTemplateHeader& header,
                                           std::string_view typesFolder) {
    TBeanTemplateRequest request;
    request.name = std::string(name);
    request.author = header.author;
    request.description = header.description;
    request.icon = header.icon;
    // With typesFolder "Beans\" and the bean type "Timer" the folder is "Beans\Timer\".
    request.iconFolder = std::string(typesFolder) + header.beanType + "\\";
    request.prphSettingsForCpu = header.prphSettingsForCpu;
    return request;
}

std::string BackslashesToUnderscores(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\\', '_');
    return out;
}

std::string TemplateFileName(std::string_view name, bool isCpu) {
    return std::string(TemplateFolder) + std::string(name) +
           std::string(isCpu ? CpuTemplateExt : BeanTemplateExt);
}

} // namespace ds
