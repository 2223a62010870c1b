/*
 * Reads a KSSL description in one forward pass over its lines, with a single cursor handed from
 * field to field. Each "Module" section gives a module, its optional fields and then its methods;
 * after the last one a "Modules" section may add a plain list of names. The optional fields are
 * read only where the cursor stands, so they count only in the order in which the code asks for
 * them.
 */
#include "projectui/kssl_description.h"

#include "foundation/sectioned_text.h"

#include <string>
#include <utility>

namespace ds {

namespace {

// A broken description cannot make the tree list modules or methods without end.
constexpr std::size_t MaxKsslEntries = 4096;

// Expects the cursor just behind the "Method" field. Successive "Hint" fields become one text with
// a blank between them where the first does not end in one: "Reads" and "a byte" give "Reads a
// byte".
TKsslMethod ReadKsslMethod(const TLines& lines, int& cursor, std::string name) {
    TKsslMethod method{std::move(name), {}, 0};
    std::string hint = ReadStrFieldIfAt(lines, cursor, "Hint", "");
    while (IsFieldAt(lines, cursor, "Hint")) {
        const std::string more = ReadStrFieldIfAt(lines, cursor, "Hint", "");
        if (!hint.empty() && hint.back() != ' ') {
            hint += ' ';
        }
        hint += more;
    }
    std::vector<std::string> parameters;
    while (IsFieldAt(lines, cursor, "Parameter") && parameters.size() < MaxKsslEntries) {
        parameters.push_back(ReadStrFieldIfAt(lines, cursor, "Parameter", ""));
    }
    // A single parameter called "none" stands for an empty list, so paramCount becomes 0, not 1.
    if (parameters.size() == 1 && parameters.front() == "none") {
        parameters.clear();
    }
    if (parameters.empty()) {
        hint += "\rParameters: none";
    } else {
        hint += "\rParameters:";
        for (const std::string& parameter : parameters) {
            hint += "\r - " + parameter;
        }
    }
    hint += "\rResult: " + ReadStrFieldIfAt(lines, cursor, "Result", "");
    method.hint = std::move(hint);
    method.paramCount = static_cast<int>(parameters.size());
    return method;
}

} // namespace

TKsslDescription ReadKsslDescription(const TLines& lines) {
    TKsslDescription description;
    int cursor = 0;
    while (description.modules.size() < MaxKsslEntries && FindSection(lines, cursor, "Module")) {
        const std::string name = ReadStrField(lines, cursor, "Module", "");
        if (name.empty()) {
            continue;
        }
        TKsslModule module;
        module.text = name;
        module.hint = ReadStrFieldIfAt(lines, cursor, "ModuleHint", "");
        module.ksslModule = ReadBoolFieldIfAt(lines, cursor, "KSSLModule", true);
        if (std::string callAs = ReadStrFieldIfAt(lines, cursor, "CallAs", ""); !callAs.empty()) {
            module.text = std::move(callAs);
        }
        // A missing "Method" field and an empty method name both read as an empty string and end
        // the module's list.
        while (module.methods.size() < MaxKsslEntries) {
            std::string method = ReadStrFieldIfAt(lines, cursor, "Method", "");
            if (method.empty()) {
                break;
            }
            module.methods.push_back(ReadKsslMethod(lines, cursor, std::move(method)));
        }
        description.modules.push_back(std::move(module));
    }
    int at = cursor;
    if (FindSection(lines, at, "Modules")) {
        description.hasModuleList = true;
        while (description.moduleList.size() < MaxKsslEntries && FindField(lines, at, "Module")) {
            description.moduleList.push_back(ReadStrField(lines, at, "Module", ""));
        }
    }
    return description;
}

} // namespace ds
