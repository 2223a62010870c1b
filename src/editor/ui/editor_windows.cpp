/*
 * Hands over the function itself, so nothing of the editor is built here.
 */
#include "editor/ui/editor_windows.h"

#include "editor/ui/source_editor_window.h"

#include "shell/ui/program_host.h"

namespace ds {

void RegisterEditorWindows(TProgramHost& host) {
    host.SetSourceEditorMaker(MakeProgramSourceEditor);
}

} // namespace ds
