#pragma once
// Project options (section "Options" of the project file, in either of its forms): destination
// directories, how generation treats user and bean modules, and a few switches. Also the
// resolution of the directory options into absolute folders, and the identifier and file-name
// checks against the target compiler.

#include "foundation/sectioned_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TAbstractStorage;
struct TKS_Sts;

// The project's component numbering counter, which the status record does not hold yet.
struct TProjectCounters {
    std::uint32_t ProjectCompNumb = 1;
};

void WriteProjectOptions(TLines& lines, const TKS_Sts& sts, const TProjectCounters& counters);
void WriteProjectOptionsToStorage(TAbstractStorage& storage, const TKS_Sts& sts,
                                  const TProjectCounters& counters);
// The cursor stands after the section header. True when a directory could not be resolved or
// its creation was declined (that option is then empty). Throws "Range check error" for a
// ProjectCompNumb outside 32 bits unsigned.
[[nodiscard]] bool ReadProjectOptions(const TLines& lines, int& cursor, bool createDirs,
                                      TKS_Sts& sts, bool ask, TProjectCounters& counters);
[[nodiscard]] bool ReadProjectOptionsFromStorage(TAbstractStorage& storage, bool createDirs,
                                                 bool ask, TKS_Sts& sts,
                                                 TProjectCounters& counters);

// Resolves a directory option against a native base folder into absolute (ending with a
// separator). "%NAME%" names an environment variable holding a folder. A missing folder is made
// when create is set, after asking when ask is set or when it lies outside the base. Returns
// true when the user declined: the option is then emptied and absolute is the base. An empty
// base resolves a relative option to nothing (absolute empty, no folder made). Throws for an
// option that names no folder here (a drive letter).
bool EnsureDirectory(std::string_view base, std::string& option, bool create, std::string& absolute,
                     bool ask);
// Recomputes the six absolute directories of the record, creating missing ones.
void UpdateDestinationDirs(TKS_Sts& sts);

// Kinds of CheckIdentifier.
constexpr int IdentFileName = 0;
constexpr int IdentIdentifier = 1;
constexpr int IdentNoLengthCheck = 2;
constexpr int IdentOptional = 3;
constexpr int IdentAnyFirstChar = 4;
// 0 good, 1 warning, 2 error, with the message; never throws.
[[nodiscard]] int CheckIdentifier(int kind, std::string_view text, std::string& message,
                                  const TKS_Sts& sts);

// 0 "DEC", 1 "HEX", 2 "BIN" (exact text); 0 for anything else.
[[nodiscard]] int ReadNumberFormat(const TLines& lines, int& cursor, std::string_view name);
[[nodiscard]] int ReadNumberFormatFromStorage(TAbstractStorage& storage, std::string_view name);

[[nodiscard]] bool IsAppTerminating();

} // namespace ds
