/*
 * Passes each call on to the build commands, which the stored function looks up anew every time.
 */
#include "editor/tool_external_text_editor.h"

#include "shell/build_commands.h"

namespace ds {

bool TToolExternalTextEditor::Defined() const {
    return m_commands().HasTool(ExternalTextEditorTool);
}

bool TToolExternalTextEditor::Run(std::string_view file, int line) {
    return m_commands().RunExternalTextEditor(file, line);
}

} // namespace ds
