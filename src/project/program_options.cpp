#include "project/program_options.h"

#include "project/auto_test_mode.h"

namespace ds {

static TProgramOptions*& RegisteredOptions() {
    static TProgramOptions* registered = nullptr;
    return registered;
}

// Never destroyed: a model kept in a static (a benchmark's, a test's) may reset the record at
// the program's exit, after every function-local static made later than it has ended.
static TProgramOptions& KeptOptions() {
    static TProgramOptions* const kept = new TProgramOptions();
    return *kept;
}

TProgramOptions& ProgramOptions() {
    TProgramOptions* const registered = RegisteredOptions();
    return registered != nullptr ? *registered : KeptOptions();
}

void SetProgramOptions(TProgramOptions* options) {
    RegisteredOptions() = options;
}

void ResetProgramOptions() {
    KeptOptions() = TProgramOptions{};
}

static int& MainWindowTestMode() noexcept {
    static int mode = 0;
    return mode;
}

int AutoTestMode() noexcept {
    return MainWindowTestMode();
}

void SetAutoTestMode(int mode) noexcept {
    MainWindowTestMode() = mode;
}

} // namespace ds
