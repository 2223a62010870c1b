#include "project/program_options.h"

namespace ds {

static TProgramOptions*& RegisteredOptions() {
    static TProgramOptions* registered = nullptr;
    return registered;
}

static TProgramOptions& KeptOptions() {
    static TProgramOptions kept;
    return kept;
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
