/*
 * Two process-wide slots hold the registered debugger and display as plain, unowned pointers, and
 * the getters put a do-nothing object in place of a null slot.
 */
#include "editor/i_editor_debugger.h"

namespace ds {

IEditorDisasm::~IEditorDisasm() = default;
IEditorDebugger::~IEditorDebugger() = default;
IEditorDebugDisplay::~IEditorDebugDisplay() = default;

namespace {

// A function-local static exists from its first use, whatever the start-up order; the reference
// lets the setter assign to it.
IEditorDebugger*& RegisteredEditorDebugger() {
    static IEditorDebugger* debugger = nullptr;
    return debugger;
}

IEditorDebugDisplay*& RegisteredDisplay() {
    static IEditorDebugDisplay* display = nullptr;
    return display;
}

} // namespace

IEditorDebugger& EditorDebugger() {
    static TNoEditorDebugger none;
    // Looked up on each call, so a reference kept from before a registration still names the
    // earlier object.
    IEditorDebugger* registered = RegisteredEditorDebugger();
    return registered != nullptr ? *registered : none;
}

void SetEditorDebugger(IEditorDebugger* debugger) {
    RegisteredEditorDebugger() = debugger;
}

IEditorDebugDisplay& EditorDebugDisplay() {
    static TNoEditorDebugDisplay none;
    IEditorDebugDisplay* registered = RegisteredDisplay();
    return registered != nullptr ? *registered : none;
}

void SetEditorDebugDisplay(IEditorDebugDisplay* display) {
    RegisteredDisplay() = display;
}

} // namespace ds
