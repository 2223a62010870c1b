#pragma once
// The bean timing dialog as the timing item opens it: the dialog edits the item's requirement in
// place and answers whether the user confirmed. The dialog registers itself at start-up of the
// windows; until then the null stand-in leaves the requirement as it is.

#include "hwitems/tmng_item.h"

#include <array>
#include <cstdint>
#include <string>

namespace ds {

class TPrphItem;

// What the dialog is given; the pointers stay valid while it runs.
struct TTimingEditorArgs {
    TTmngItem* item = nullptr;
    // The peripheral whose device is timed; for compare values the main timing's. May be nullptr.
    TPrphItem* periphery = nullptr;
    // Added to the dialog's caption.
    std::string caption;
    // The minimum count of the item's high speed mode request, as its two 32-bit halves.
    std::uint32_t minCountLow = 0;
    std::uint32_t minCountHigh = 0;
    TMainTimingValues mainValues;
    TTmngItem* mainTiming = nullptr;
    // Edited in place.
    TTotalTiming* timing = nullptr;
    // The bean takes part in speed mode 0, 1, 2.
    std::array<bool, 3> active{};
};

class ITimingEditor {
public:
    virtual ~ITimingEditor();
    // True when the user confirmed; the requirement then holds the new values. Errors inside
    // the dialog are the dialog's own and give false.
    virtual bool ExecuteTimingEditor(const TTimingEditorArgs& args) = 0;
};

class TNullTimingEditor final : public ITimingEditor {
public:
    bool ExecuteTimingEditor(const TTimingEditorArgs&) override { return false; }
};

// The registered dialog, or the null stand-in.
[[nodiscard]] ITimingEditor& TimingEditor();
// nullptr puts the null stand-in back. The caller keeps the dialog alive while registered.
void SetTimingEditor(ITimingEditor* editor);

} // namespace ds
