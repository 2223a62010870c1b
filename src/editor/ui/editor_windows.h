#pragma once
// The editor's part of the program's start-up: the source editor, which the program host makes
// with the main window and releases before it.

namespace ds {

class TProgramHost;

// Hands the host the maker of the source editor.
void RegisterEditorWindows(TProgramHost& host);

} // namespace ds
