#include "codegen/generated_module_review.h"

#include "codegen/generated_file_ops.h"
#include "codegen/generation_backup.h"
#include "codegen/generation_undo.h"
#include "codegen/i_smart_bean_action.h"
#include "codegen/method_changes.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/file_pak.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/number_conv.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/auto_test_mode.h"
#include "project/comp.h"
#include "project/project.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace ds {

namespace {

[[nodiscard]] bool SameName(std::string_view a, std::string_view b) {
    return SameText(NativeSeparators(a), NativeSeparators(b));
}

// The first file kind whose compiler extension is the extension; -1 for none.
[[nodiscard]] int FileKindOf(const TKS_Sts& sts, std::string_view extension) {
    for (int kind = 0; kind < static_cast<int>(ModuleKindCount); ++kind) {
        const std::string ext = GetCompilerFileExt(sts, kind);
        if (!ext.empty() && SameText(ext, extension)) {
            return kind;
        }
    }
    return -1;
}

// "name=index" lines as the package keeps them; a line without a valid index is passed over,
// which only makes the comparison stricter.
} // namespace

struct TGeneratedModuleReview::TCall {
    std::string tempFile;
    std::string destination;
    std::string old; // the module as it lay at the last generation
    TComp* bean = nullptr;
    bool copied = false;
    int kind = -1;
    TLines newLines;
    TLines lastLines; // the text generated last time
    bool undoTaken = false;
};

TGeneratedModuleReview::TGeneratedModuleReview(TProject& project,
                                               const TStampLineList& runStampLines,
                                               ISmartBeanAction& question)
    : m_project(project), m_runStampLines(runStampLines), m_question(question) {}

TGeneratedModuleReview::~TGeneratedModuleReview() = default;

void TGeneratedModuleReview::CloseLastPackage() noexcept {
    m_lastPackage.reset();
    m_packageTried = false;
}

TFilePak* TGeneratedModuleReview::LastPackage(std::string_view lastDriversDir) {
    if (m_packageTried) {
        return m_lastPackage.get();
    }
    m_packageTried = true;
    const std::string name = std::string(lastDriversDir) + std::string(LastGenFolder) + "\\" +
                             std::string(GenBackupName);
    if (!StoredFileExists(name)) {
        return nullptr;
    }
    try {
        m_lastPackage = std::make_unique<TFilePak>(ResolveStoredPath(name), true);
    } catch (const std::runtime_error&) {
        // A broken package knows no last text: every edited module is then replaced with its
        // ".undo" copy, as without smart generation.
        m_lastPackage.reset();
    }
    return m_lastPackage.get();
}

bool TGeneratedModuleReview::ReviewGeneratedModule(std::string_view lastDriversDir,
                                                   std::string_view driversDir,
                                                   std::string_view tempFile, TComp* bean,
                                                   std::string_view destination) {
    TKS_Sts& sts = m_project.Status();
    TCall call;
    call.tempFile = tempFile;
    call.destination = destination;
    call.bean = bean;
    const TSplitFileName dest = SplitFileName(destination);
    call.old = SameName(dest.directory, driversDir) ? std::string(lastDriversDir) + dest.name
                                                    : std::string(destination);
    // A renamed bean: its module lies under the old name and is carried over to the new one.
    if (bean != nullptr && !bean->GenCompName().empty() &&
        bean->GenCompName() != FileNameNoExt(destination)) {
        const TSplitFileName old = SplitFileName(call.old);
        call.old = old.directory + bean->GenCompName() +
                   (old.extension.empty() ? std::string() : "." + old.extension);
        if (!StoredFileExists(destination) && StoredFileExists(call.old)) {
            call.copied = CopyFileTo(call.old, destination);
        }
    }
    // An older ".undo" copy stays until its successor is made (KeepUndoCopy), so that a failure
    // or a crash on the way never leaves a replaced module without one.
    const std::string undo = call.destination + ".undo";
    // The module is looked at once for both questions when it is its own last version.
    const bool oldInPlace = SameName(call.old, destination);
    const std::string oldNative = ResolveStoredPath(call.old);
    const std::optional<TFileIdentity> oldVersion = FileIdentityOf(oldNative);
    const bool undoCurrent = sts.UndoCodeGeneration && !call.copied && oldInPlace &&
                             IsCopyOf(undo, oldNative, oldVersion);
    call.kind = FileKindOf(sts, dest.extension);
    const bool smart = sts.OverwriteBeanDrv == 2;

    // The run records the new text's time-stamp lines under the full name the template wrote
    // it to (the drivers folder and the module's name): the destination, also when the module
    // last lay elsewhere. The last package keeps them under the names of the last run.
    TApproveCmpTxtFilesChanges_StampLinesRec record;
    InitStampLines(record, &m_runStampLines, call.destination);
    if (CompareGeneratedFile(tempFile, call.old, oldNative, oldVersion, &call.newLines, &record,
                             smart) != 2) {
        if (undoCurrent) {
            // The module stays as it is, and its copy with it.
            if (smart && bean != nullptr) {
                bean->SetSmartChange(call.kind, false);
            }
            return false;
        }
        bool write = false;
        if (!SameName(call.old, destination) && !call.copied) {
            if (SameName(SplitFileName(call.old).directory, dest.directory)) {
                (void)MoveFileWithRetry(call.old, destination);
            } else {
                write = true;
            }
        }
        if (smart && bean != nullptr) {
            bean->SetSmartChange(call.kind, false);
        }
        return KeepUndoCopyOfUnchanged(sts, call.destination) && write;
    }
    if (smart && bean != nullptr && bean->GetGenCodeMode() == TGenCodeMode::CheckAndWrite &&
        LastPackage(lastDriversDir) != nullptr && StoredFileExists(call.old) &&
        ReviewChanged(call) == TOutcome::Keep) {
        Keep(call);
        return false;
    }
    return Replace(call);
}

TGeneratedModuleReview::TOutcome TGeneratedModuleReview::ReviewChanged(TCall& call) {
    TKS_Sts& sts = m_project.Status();
    TComp& bean = *call.bean;
    TFilePak& package = *m_lastPackage;
    const int index = bean.Generated() ? package.IndexOf(SplitFileName(call.old).name) : -1;
    if (index < 0) {
        return TOutcome::Replace;
    }
    TLines user;
    try {
        call.lastLines = SplitLines(package.ExtractStream(index));
        if (call.newLines.empty()) {
            call.newLines = LoadStringsFromFile(call.tempFile);
        }
        user = LoadStringsFromFile(call.old);
    } catch (const std::runtime_error&) {
        return TOutcome::Replace;
    }
    const std::string moduleName = FileNameNoExt(call.destination);

    // What did the generator change since last time?
    TApproveCmpTxtFilesChangesEx_StampLinesRec generated;
    InitStampLines(generated, &m_runStampLines, call.destination);
    generated.Compiler = sts.Compiler;
    int byGenerator =
        CompareLines(call.lastLines, call.newLines, true, &generated, &RecordGeneratedChange);
    if (byGenerator > 2) {
        throw std::runtime_error("Internal error in CTF");
    }
    if (byGenerator == 1 && generated.Changes.empty()) {
        byGenerator = 0;
    }
    if (byGenerator == 1 &&
        !MapChangesToMethods(moduleName, call.kind, generated.Changes, call.newLines,
                             call.lastLines, bean.MethodPositions(), bean.GenMethodPositions(),
                             sts.Compiler)) {
        byGenerator = 2;
    }
    if (byGenerator == 0) {
        // The same text as last time: the difference is the user's own, and it stays.
        if (!bean.GetSmartChange(call.kind)) {
            bean.SetSmartChange(call.kind, true);
            ShowMessageBox(INFO, "User changes detected in generated file " + call.destination +
                                     " since previous code generation.\rThe user changes were "
                                     "accepted and the file was not modified.");
        }
        return TOutcome::Keep;
    }

    // Did the user change the file since last time?
    // A broken list counts as none: the module is then replaced, its ".undo" copy kept.
    const TStampLineList packageStamps = [&] {
        try {
            return LoadBackupStampLines(package);
        } catch (const std::runtime_error&) {
            return TStampLineList{};
        }
    }();
    TApproveCmpTxtFilesChanges_StampLinesRec lastStamps;
    InitStampLines(lastStamps, &packageStamps, call.old);
    const int byUser = CompareLines(call.lastLines, user, true, &lastStamps, &AcceptKnownStampLine);
    if (byUser > 2) {
        throw std::runtime_error("xxx");
    }
    if (byUser != 2) {
        return TOutcome::Replace;
    }
    if (byGenerator == 2) {
        return AskUser(call);
    }
    int first = 0;
    int last = 0;
    FindModuleBounds(moduleName, call.kind, user, sts.Compiler, first, last);
    switch (ApplyChanges(call.newLines, user, first, generated.Changes, last)) {
    case 0:
        break;
    case 1: {
        // The user's own text is kept as the ".undo" copy before the merge replaces it; taken
        // afterwards it would hold the merge, and the user's text would be lost. A module whose
        // copy failed, or any once the commit stopped, keeps its text.
        const bool stopped = TGenerationCommit::HasStopped();
        const bool copied = !stopped && KeepUndoCopy(sts, call.destination, call.old);
        call.undoTaken = true;
        if (stopped) {
            ReportUnwritten(sts, call.old);
        }
        if (!copied) {
            break;
        }
        if (!SaveStringsAsking(user, call.old)) {
            ReportUnwritten(sts, call.old);
            break;
        }
        ShowMessageBox(INFO, "Generated file was changed, the changes were automatically added to "
                             "the file\r" +
                                 call.old);
        break;
    }
    case 2:
        return AskUser(call);
    default:
        throw std::runtime_error("invalid ACHR");
    }
    bean.SetSmartChange(call.kind, true);
    return TOutcome::Keep;
}

TGeneratedModuleReview::TOutcome TGeneratedModuleReview::AskUser(TCall& call) {
    TComp& bean = *call.bean;
    // A test run of all projects is unattended and waits on nobody: it takes the first choice,
    // which keeps the user's module as it is and changes no setting of the project.
    const int choice = AutoTestMode() != 0 ? 0 : m_question.AskSmartBeanAction(call.destination);
    switch (choice) {
    case 0:
        bean.SetSmartChange(call.kind, true);
        return TOutcome::Keep;
    case 1:
        return TOutcome::Replace;
    case 2:
        m_project.setBeanGenerationMode(&bean, static_cast<std::uint8_t>(TGenCodeMode::DontWrite));
        bean.SetSmartChange(call.kind, true);
        return TOutcome::Keep;
    case 3:
        m_project.setBeanGenerationMode(&bean,
                                        static_cast<std::uint8_t>(TGenCodeMode::AlwaysWrite));
        return TOutcome::Replace;
    case 4:
        m_project.Status().OverwriteBeanDrv = 1;
        return TOutcome::Replace;
    default:
        throw std::runtime_error("xx");
    }
}

bool TGeneratedModuleReview::Replace(TCall& call) {
    if (call.bean != nullptr) {
        call.bean->SetSmartChange(call.kind, false);
    }
    // A module whose copy could not be made is not replaced.
    if (!KeepUndoCopy(m_project.Status(), call.destination, call.old)) {
        return false;
    }
    // An existing destination is left for the commit, which replaces it by a whole new copy;
    // deleting it here would lose it should the move fail.
    if (StoredFileExists(call.destination)) {
        return true;
    }
    // A destination left unwritten is an error of the run, so that the run is not taken as
    // clean and records no success.
    (void)MoveIntoPlace(m_project.Status(), call.tempFile, call.destination);
    return false;
}

void TGeneratedModuleReview::Keep(TCall& call) {
    if (!SameName(call.old, call.destination) && !call.copied) {
        if (SameName(SplitFileName(call.old).directory,
                     SplitFileName(call.destination).directory)) {
            (void)MoveFileWithRetry(call.old, call.destination);
        } else {
            (void)CopyFileTo(call.old, call.destination);
        }
    }
    if (!call.undoTaken) {
        (void)KeepUndoCopyOfUnchanged(m_project.Status(), call.destination);
    }
}

} // namespace ds
