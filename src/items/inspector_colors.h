#pragma once
// The user colours of the inspector control, one set per program. They are registered with the
// user colour registry on first use, so the colour dialog lists them and the settings keep them.

#include "foundation/user_colors.h"

namespace ds {

struct TInspectorColors {
    TColorValue errorText = 0x800080;           // RGB(128, 0, 128)
    TColorValue disabledText = -2147483631;     // the system grey-text colour
    TColorValue editText = 0x800000;            // RGB(0, 0, 128)
    TColorValue mirroredItem = 0xEAEAEA;        // RGB(234, 234, 234)
    TColorValue versionSpecificItem = 0xFFEAEA; // RGB(234, 234, 255)
    TColorValue background = -2147483633;       // the system button-face colour
    TColorValue treeLine = 0x404050;            // RGB(80, 64, 64)
};

// The program's inspector colours, registered with UserColors() the first time they are asked
// for.
[[nodiscard]] TInspectorColors& InspectorColors();

// Registers the colours under their names ("Inspector - Error text" ...) with a registry.
void RegisterInspectorColors(TInspectorColors& colors, TUserColorRegistry& registry);

} // namespace ds
