#pragma once
// What the editor reads of the rest of the program: the target compiler and the loaded
// compiler descriptions, the backup option, the project's folder and generated files and
// whether the program is ending. The start-up connects it to the status record and the shell's
// options.

#include "editor/editor_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TCompilerDesc;
class TCompilerDescriptions;

class IEditorContext {
public:
    virtual ~IEditorContext();
    // The current status record's compiler description; nullptr when none is selected.
    [[nodiscard]] virtual const TCompilerDesc* TargetCompiler() const = 0;
    [[nodiscard]] virtual const TCompilerDescriptions* Compilers() const = 0;
    // "NumberOfBackupCopies" of the desktop options, 0 to 255.
    [[nodiscard]] virtual int BackupCopies() const = 0;
    // Full names of the project's generated modules that reload without a question.
    [[nodiscard]] virtual std::vector<std::string> GeneratedFiles() const = 0;
    // The current project's folder (where the file dialogs start last); empty without one.
    [[nodiscard]] virtual std::string ProjectDir() const = 0;
    [[nodiscard]] virtual bool Terminating() const = 0;
    // The selected methods of the enabled beans whose device names are shorter than name, in
    // the order the parameter hint searches them (beans and methods from the last, then the
    // CPU bean).
    [[nodiscard]] virtual std::vector<THintMethod> HintMethods(std::string_view name) const = 0;
    // The drag under way from the current project's tree; nullopt when that tree drags
    // nothing (no project, or the drag comes from elsewhere).
    [[nodiscard]] virtual std::optional<TTreeDrag> ProjectTreeDrag() const = 0;
    // The tree's test whether a drop goes in-line at the caret rather than on a line of its own.
    [[nodiscard]] virtual bool TreeDropInLine(bool shiftHeld) const = 0;
    // The text of the dragged item; asLine in: a line of its own is wanted, out: the tree may
    // ask for one (assembler). Empty when the item gives none.
    [[nodiscard]] virtual std::string TreeDragText(bool& asLine) const = 0;
};

// Before the start-up connects the program: no compiler, one backup copy.
class TNoEditorContext final : public IEditorContext {
public:
    [[nodiscard]] const TCompilerDesc* TargetCompiler() const override { return nullptr; }
    [[nodiscard]] const TCompilerDescriptions* Compilers() const override { return nullptr; }
    [[nodiscard]] int BackupCopies() const override { return 1; }
    [[nodiscard]] std::vector<std::string> GeneratedFiles() const override { return {}; }
    [[nodiscard]] std::string ProjectDir() const override { return {}; }
    [[nodiscard]] bool Terminating() const override { return false; }
    [[nodiscard]] std::vector<THintMethod> HintMethods(std::string_view) const override {
        return {};
    }
    [[nodiscard]] std::optional<TTreeDrag> ProjectTreeDrag() const override { return std::nullopt; }
    [[nodiscard]] bool TreeDropInLine(bool) const override { return false; }
    [[nodiscard]] std::string TreeDragText(bool&) const override { return {}; }
};

} // namespace ds
