#include "project/program_options.h"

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

} // namespace ds
