#pragma once
// The search for the programs of visible tools that cannot be found: the user is asked, the
// folders of PATH are searched, then the usual places of installed programs with their
// subfolders, and each program found by its file name is offered to the tools that name it.

#include "shell/build_commands.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

// Where the search looks: folders searched without their subfolders (from the last to the
// first), then roots searched with them, folder links not followed.
struct TToolSearchPlaces {
    std::vector<std::string> folders;
    std::vector<std::string> roots;
};

// The folders of PATH, then /usr/local, /opt and the home folder.
[[nodiscard]] TToolSearchPlaces DefaultToolSearchPlaces();

// The visible tools whose program is neither made of macros nor the internal make and is found
// neither as written, nor (a bare name) in a folder of PATH as the runner finds it, nor under
// the installation root, nor under the tool's working folder.
[[nodiscard]] std::vector<std::size_t> MissingToolIndexes(const std::vector<TToolEntry>& tools,
                                                          std::string_view installRoot);

// Asks (when ask is set; offerDoNotAsk adds "Do not ask again") and searches, the main window
// busy meanwhile; a program the user assigns is written to the tool's executable (not saved).
// False means ask again next time: the user declined or cancelled without ticking the box.
[[nodiscard]] bool FindMissingTools(std::vector<TToolEntry>& tools, bool ask, bool offerDoNotAsk,
                                    const TToolSearchPlaces& places, std::string_view installRoot);

// FindMissingTools over the configured tools. A program the user assigned is saved at once: the
// tools are read from their files at each use, so an assignment kept only in memory would be
// lost. False means ask again next time.
[[nodiscard]] bool FindAndSaveMissingTools(bool ask, bool offerDoNotAsk,
                                           const TToolSearchPlaces& places);

// The user's marker asking for the search at the first activation.
[[nodiscard]] std::string AutoFindToolsMarker();
// At the first activation: when the marker exists, the search with "Do not ask again" on offer;
// the marker is deleted when the search answers true.
void FindMissingToolsOnMarker(const TToolSearchPlaces& places);

} // namespace ds
