#include "template/i_template_host.h"

#include "template/i_macro_owner.h"
#include "template/library_call.h"

namespace ds {

ITemplateHost::~ITemplateHost() = default;
TNullTemplateHost::~TNullTemplateHost() = default;

ILibraryCallWindow& TNullTemplateHost::LibraryWindow() {
    static TNullLibraryCallWindow window;
    return window;
}

ITemplateHost& TemplateHost(IMacroOwner& owner) {
    if (auto* host = dynamic_cast<ITemplateHost*>(&owner)) {
        return *host;
    }
    static TNullTemplateHost nullHost;
    return nullHost;
}

} // namespace ds
