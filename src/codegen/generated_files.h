#pragma once
// The files of the last generation as the generation driver answers the project's question:
// the project selects them from the status record's last-generation folders and names and the
// lists of the record's generation information.

#include "project/project.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TKS_Sts;

// The lists of the record's generation information; empty ones when it has none.
[[nodiscard]] TLastGenerationLists LastGenerationListsOf(const TKS_Sts& status);
// TProject::getGeneratedFiles with those lists; empty when there was no valid last generation.
[[nodiscard]] std::vector<std::string> ProjectGeneratedFiles(const TProject& project,
                                                             unsigned flags);
[[nodiscard]] bool IsProjectGeneratedExtraFile(const TProject& project, std::string_view path,
                                               bool exact);

} // namespace ds
