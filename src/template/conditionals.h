#pragma once
// The directives that choose and repeat template lines: %if, %elif, %else, %endif, %ifdef,
// %ifndef, %for, %endfor and %exit. They work on the condition masks and the loop stack of the
// run in progress.

#include <cstddef>
#include <string>

namespace ds {

class TMacroProcessor;

void DirectiveIf(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveElif(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveElse(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveEndif(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveIfdef(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveIfndef(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveFor(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveEndfor(TMacroProcessor& mp, std::string& line, std::size_t pos);
void DirectiveExit(TMacroProcessor& mp, std::string& line, std::size_t pos);

} // namespace ds
