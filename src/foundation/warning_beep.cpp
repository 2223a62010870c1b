/*
 * Routes beeps through one replaceable handler, held in a function-local static.
 */
#include "foundation/warning_beep.h"

namespace ds {

namespace {

void DefaultWarningBeep() {}

TWarningBeepHandler& BeepHandler() {
    static TWarningBeepHandler handler = &DefaultWarningBeep;
    return handler;
}

} // namespace

void WarningBeep() {
    BeepHandler()();
}

void SetWarningBeepHandler(TWarningBeepHandler handler) {
    // Null restores the silent default, so WarningBeep calls without a null test.
    BeepHandler() = handler != nullptr ? handler : &DefaultWarningBeep;
}

TWarningBeepHandler CurrentWarningBeepHandler() {
    return BeepHandler();
}

} // namespace ds
