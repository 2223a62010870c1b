/*
 * Supplies the fallback behaviour for a run whose owner has no project behind it. TemplateHost
 * asks the owner at run time whether it is a host itself and otherwise hands out one shared null
 * host. That host answers item reads and writes by sending an error through the processor, worded
 * by how far the item path could be followed.
 */
#include "template/i_template_host.h"

#include "template/i_macro_owner.h"
#include "template/library_call.h"
#include "template/macro_processor.h"

#include "foundation/warning_beep.h"

namespace ds {

namespace {

// The item path names an item of the running bean, or "@BEAN@ITEM" of the CPU bean ("_CPU_") or
// of the bean an inheritance item of the running bean holds.
void RefuseItemAccess(TMacroProcessor& mp, std::string_view command, std::string_view path) {
    constexpr std::string_view CpuBean = "_CPU_";
    // The CPU bean can be addressed even when the run has no component, so this prefix is tested
    // before the refusal below.
    const bool cpuPath = path.substr(0, 7) == "@_CPU_@";
    if (mp.Component() == nullptr && !cpuPath) {
        mp.MacroError("Command %" + std::string(command) +
                      " cannot be used in this type of files. It is only for beans.");
        return;
    }
    if (!path.empty() && path.front() == '@') {
        const std::size_t close = path.find('@', 1);
        if (close == std::string_view::npos) {
            // A bean prefix without its closing "@" names no bean and no item.
            mp.MacroError("Property not found: \"" + std::string(path) + "\"");
            return;
        }
        const std::string_view bean = path.substr(1, close - 1);
        // With "@Sci@Baud", a missing Sci is reported as unassigned; a present one is cut off,
        // leaving "Baud" as the property not found.
        const bool found = bean == CpuBean ? mp.Owner().CpuComponent() != nullptr
                                           : mp.FindInheritedItem(bean) != nullptr;
        if (!found) {
            mp.MacroError("Unassigned bean (property \"" + std::string(bean) + "\")");
            return;
        }
        path = path.substr(close + 1);
    }
    mp.MacroError("Property not found: \"" + std::string(path) + "\"");
}

} // namespace

ITemplateHost::~ITemplateHost() = default;
TNullTemplateHost::~TNullTemplateHost() = default;

std::optional<std::string>
TNullTemplateHost::GetItemAttribute(TMacroProcessor& mp, std::string_view item, std::string_view) {
    RefuseItemAccess(mp, "get", item);
    return std::nullopt;
}

void TNullTemplateHost::SetItemAttribute(TMacroProcessor& mp, std::string_view item,
                                         std::string_view, std::string_view) {
    RefuseItemAccess(mp, "set", item);
}

void TNullTemplateHost::Beep() {
    WarningBeep();
}

ILibraryCallWindow& TNullTemplateHost::LibraryWindow() {
    static TNullLibraryCallWindow window;
    return window;
}

ITemplateHost& TemplateHost(IMacroOwner& owner) {
    if (auto* host = dynamic_cast<ITemplateHost*>(&owner)) {
        return *host;
    }
    // Shared by all owners that are not hosts; being a function static, it outlives the call that
    // returns it.
    static TNullTemplateHost nullHost;
    return nullHost;
}

} // namespace ds
