#pragma once
// The program's source editor: its settings record, the shared editor window and the model's
// source editor service, registered while they live (see TProgramHost's source editor maker).

#include <memory>

class QWidget;

namespace ds {

class TShellServices;
class TEditorWin;

// Makes the editor and registers it as the model's source editor; the result owns both and
// unregisters them when it goes.
[[nodiscard]] std::shared_ptr<void> MakeProgramSourceEditor(TShellServices& services,
                                                            QWidget* mainWindow);

// The editor window of what MakeProgramSourceEditor made.
[[nodiscard]] TEditorWin* SourceEditorWindow(const std::shared_ptr<void>& editor);

} // namespace ds
