#pragma once
// The program's source editor: its settings record, the shared editor window and the model's
// source editor service, registered while they live (see TProgramHost's source editor maker).
// The window is made when it is first needed.

#include <memory>

class QWidget;

namespace ds {

class TShellServices;
class TEditorWin;

// Makes the editor and registers it as the model's source editor; the result owns both and
// unregisters them when it goes.
[[nodiscard]] std::shared_ptr<void> MakeProgramSourceEditor(TShellServices& services,
                                                            QWidget* mainWindow);

// The editor window of what MakeProgramSourceEditor made, made now when it was not yet.
[[nodiscard]] TEditorWin* SourceEditorWindow(const std::shared_ptr<void>& editor);
// The editor window when it was made already; null before it is first needed.
[[nodiscard]] TEditorWin* SourceEditorWindowIfMade(const std::shared_ptr<void>& editor);

} // namespace ds
