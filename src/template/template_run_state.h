#pragma once
// The state that the directives of output sections, embedded code, method positions, manifest
// constants and messages keep during one template run. The macro processor owns one and clears
// it at the end of every run, so that no later run reaches the lists of an ended one.

#include "template/macro_records.h"
#include "template/manifest_consts.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {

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

    void Clear() {
        manifestConsts.reset();
        discardSection.reset();
        openEmbed = nullptr;
        embedSavedOutput = nullptr;
        openMethodPos.reset();
        hintsAllowed.reset();
    }
};

} // namespace ds
