#pragma once
// The program's fixed message table (18 entries, some with "%s" arguments) that the model and
// the timing checks show or append to error texts. The texts are kept exactly as users and
// stored files know them, spelling included.

#include "foundation/message_box.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ds {

constexpr int ProgramMessageCount = 18;

// The text of entry index; throws std::runtime_error for an index outside 0-17.
std::string GetProgramMessage(int index);

// Entry index with each "%s" replaced by the next argument ("%%" gives "%"). Throws
// std::runtime_error when the entry asks for more arguments than given; extra arguments are
// ignored.
std::string FormatProgramMessage(int index, std::initializer_list<std::string_view> args = {});

// FormatProgramMessage shown through ShowMessageBox.
int ShowProgramMessage(TMsgFlags flags, int index,
                       std::initializer_list<std::string_view> args = {});

} // namespace ds
