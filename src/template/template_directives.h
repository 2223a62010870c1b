#pragma once
// The directives of definitions and lists, includes and subroutines, output sections and extra
// files, messages, output editing and library calls, and the manifest-constant steps of a run.
// Each handler has the signature of TDirectiveHandler and is listed in the directive table.

#include <cstddef>
#include <string>
#include <string_view>

namespace ds {

class TMacroProcessor;

// Definitions, lists and assignment statements.
void DirectiveDefine(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveDefinePrj(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveDefineBean(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveUndef(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveSet(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveAdd(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveAppend(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveAddloc(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveApploc(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveAddbean(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveAppbean(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveAssign(TMacroProcessor& mp, std::string& line, std::size_t pos); // "%:"
void DirectiveSubstring(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveComputeFraction(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveAutoCreateManifestConsts(TMacroProcessor& mp, std::string& line, std::size_t pos);

// Includes and subroutines.
void DirectiveInclude(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveIncluded(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveSubroutine(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveSubroutineEnd(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveInclSub(TMacroProcessor& mp, std::string& line, std::size_t pos);

// Output sections, extra files, user modules, embedded code and method markers.
void DirectiveInterface(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveImplementation(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveInitialization(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveEnable(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveAssembler(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveJava(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveComment(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveLinker(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveMaker(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveProject(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveDiscard(TMacroProcessor& mp, std::string& line, std::size_t pos); // DEBUG, TEST
void DirectiveTextHelpFile(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveFile(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveUserModule(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveEmbedCode(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveEmbedEnd(TMacroProcessor& mp, std::string& line, std::size_t pos);
// "%-": method markers in column 1, comments otherwise.
void DirectiveCommentOrMarker(TMacroProcessor& mp, std::string& line, std::size_t pos);

// Messages, output editing and library calls.
void DirectiveError(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveWarning(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveHint(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveErrorBeep(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveAppendText(TMacroProcessor& mp, std::string& line, std::size_t pos); // "%+"
void DirectiveReplaceGenLineEnd(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveLaunchDll(TMacroProcessor& mp, std::string& line, std::size_t pos);

// Manifest constants of a run: the register-access rewrite of one text line, and the step at
// the end of the working lines (true when lines were appended and the run goes on).
void RewriteRegisterLine(TMacroProcessor& mp, std::string& line);
bool WriteManifestConstants(TMacroProcessor& mp);

// Closes the open method position at the current end of the output; a position that got no
// line is removed from the run's method positions.
void CloseMethodPos(TMacroProcessor& mp);
// With no event word or "end": clears the method name and closes the open method position. The
// code of any other event still belongs to the current method, so nothing changes.
void EndMethod(TMacroProcessor& mp, std::string_view event);

} // namespace ds
