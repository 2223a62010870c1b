/*
 * Ties each inspector colour to a display name by passing the registry the address of its field,
 * and does so for the program's one set when that set is first asked for.
 */
#include "items/inspector_colors.h"

namespace ds {

void RegisterInspectorColors(TInspectorColors& colors, TUserColorRegistry& registry) {
    registry.RegisterUserColor("Inspector - Error text", &colors.errorText);
    registry.RegisterUserColor("Inspector - Disabled text", &colors.disabledText);
    registry.RegisterUserColor("Inspector - Edit text", &colors.editText);
    registry.RegisterUserColor("Inspector - Mirrored item", &colors.mirroredItem);
    registry.RegisterUserColor("Inspector - Version Specific item", &colors.versionSpecificItem);
    registry.RegisterUserColor("Inspector - Background", &colors.background);
    registry.RegisterUserColor("Inspector - Tree Line", &colors.treeLine);
}

TInspectorColors& InspectorColors() {
    static TInspectorColors colors;
    // A static initialiser runs once, even when several threads call at the same time, so repeated
    // calls don't register the names again.
    static const bool registered = [] {
        RegisterInspectorColors(colors, UserColors());
        return true;
    }();
    (void)registered;
    return colors;
}

} // namespace ds
