#pragma once
// The state that the directives of output sections, embedded code, method positions, manifest
// constants and messages keep during one template run. The macro processor owns one and clears
// it at the end of every run, so that no later run reaches the lists of an ended one.

#include "template/macro_records.h"
#include "template/manifest_consts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ds {

struct TForEntry;

// A scope a file record opened (the record, its parameter names and the loops around it) with
// the scope epoch it was given, which a record opening the same scope again takes once more.
struct TScopeSlot {
    const TFileInfo* record = nullptr;
    std::uint64_t paramNamesId = 0; // as the record's, which the names are compared beyond
    TParamNames paramNames;
    std::vector<std::pair<std::string, bool>> loops; // each loop's variable name and plain
    std::uint64_t epoch = 0;
};

struct TTemplateRunState {
    // The run's manifest constants, nullptr unless "%AUTO_CREATE_MANIFEST_CONSTS" created them.
    std::unique_ptr<TManifestConstList> manifestConsts;
    // Output of the discarded sections (%DEBUG, %TEST, %TEXTHELPFILE), created on demand.
    std::unique_ptr<TTextLines> discardSection;
    // The embed list of the open embedded-code block and the section in force when it opened.
    TEmbedList* openEmbed = nullptr;
    TTextLines* embedSavedOutput = nullptr;
    // Index into the run's method positions of the open one.
    std::optional<std::size_t> openMethodPos;
    // In a normal generation, whether warnings and hints of the run are shown (decided once).
    std::optional<bool> hintsAllowed;
    // The scopes file records opened, and the epoch SettleScopeEpoch last gave (0 for none).
    std::vector<TScopeSlot> scopeSlots;
    std::uint64_t lastScopeEpoch = 0;
    std::uint64_t scopeSlotTop = 0; // the last slot number given; kept from run to run

    void Clear() {
        manifestConsts.reset();
        discardSection.reset();
        openEmbed = nullptr;
        embedSavedOutput = nullptr;
        openMethodPos.reset();
        hintsAllowed.reset();
        scopeSlots.clear();
        lastScopeEpoch = 0;
    }
};

// The scope epoch after a file record opened or closed, given the epoch in force until then:
// the one this scope had before when the scope is the same (the same record with the same
// parameter names inside the same loops) and nothing changed the scope while it was in force,
// else a new one (always, when reuse is false: the repeat caches are off). A subroutine called
// on every pass of a loop then finds the names its lines and the lines around the call resolved
// as they were, and their folds, still holding.
std::uint64_t SettleScopeEpoch(TTemplateRunState& state, std::uint64_t epoch,
                               const TFileInfo* record, const TForEntry* loops, int loopCount,
                               bool reuse);

} // namespace ds
