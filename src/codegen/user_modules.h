#pragma once
// The modules that belong to the user after their first generation (main, event and user
// modules): what the commit does with their new text, the user-module nodes the main template
// declares, and the pre-generated user modules combined with the user's files by the project
// option OverwriteEvents (0 do not change, 1 prompt, 2 always overwrite, 3 smart update).

#include <string_view>

namespace ds {

class IModuleSynchronizer;
class TProject;
struct TGenerationRun;
struct TKS_Sts;

// The user-module policy for a pending entry of kind UserModule, at the commit: temp is the new
// text, destination the module and lastDestination the last generation's code directory + its
// file name (the previous text when it exists and the destination does not; an existing
// destination is always the previous text). A text without relevant difference (only
// time-stamp lines) is not written; otherwise by OverwriteEvents the new text goes beside the
// module as ".new" (0, or 1 answered No) or replaces it with an ".undo" copy (2, 3, and every
// destination in run.ConfirmedOverwrites). True when the commit is to replace the destination
// by temp (review or move); false when it was decided here (temp may have been moved).
[[nodiscard]] bool ApplyUserModulePolicy(TKS_Sts& sts, const TGenerationRun& run,
                                         std::string_view temp, std::string_view destination,
                                         std::string_view lastDestination);

// Registers run.UserModules as user-module nodes of the project (found or created, included in
// generation, marked in run.DeclaredModules); a regenerated-each-time module that no template
// declares any more leaves generation. An existing file of a new node is asked about; the
// answer No ("overwrite it") deletes nothing but enters the destination in
// run.ConfirmedOverwrites, so that the new text reaches it only through the commit.
void RegisterTemplateUserModules(TProject& project, TGenerationRun& run);

// Enters run.UserModules into run.PendingFiles, one entry per destination, combining several
// declarations of one destination by their embedded blocks and each with the user's file by
// OverwriteEvents (smart update synchronises through sync). Nothing is written but temporary
// files. Throws "Internal error: Unknown option" for another OverwriteEvents and the read errors
// of a user's file.
void MergePreGeneratedModules(TProject& project, TGenerationRun& run, IModuleSynchronizer& sync);

} // namespace ds
