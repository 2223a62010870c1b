// The one fuzz program: every tests/fuzz/NAME_fuzz.cpp is compiled into it with its
// LLVMFuzzerTestOneInput renamed DsFuzz_NAME, and "--target=NAME" on the command line chooses
// which one libFuzzer drives (libFuzzer passes over flags that start with "--"). One program
// links the model once instead of once per target.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define DS_FUZZ_TARGET(name) extern "C" int DsFuzz_##name(const std::uint8_t*, std::size_t);
#include "fuzz_targets.inc"
#undef DS_FUZZ_TARGET

namespace {

using TFuzzTarget = int (*)(const std::uint8_t*, std::size_t);

struct TFuzzEntry {
    std::string_view name;
    TFuzzTarget run;
};

#define DS_FUZZ_TARGET(name) {#name, &DsFuzz_##name},
constexpr TFuzzEntry FuzzTargets[] = {
#include "fuzz_targets.inc"
};
#undef DS_FUZZ_TARGET

TFuzzTarget chosen = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    constexpr std::string_view prefix = "--target=";
    for (int i = 1; i < *argc; ++i) {
        const std::string_view argument = (*argv)[i];
        if (!argument.starts_with(prefix)) {
            continue;
        }
        for (const TFuzzEntry& entry : FuzzTargets) {
            if (entry.name == argument.substr(prefix.size())) {
                chosen = entry.run;
            }
        }
    }
    if (chosen == nullptr) {
        std::fprintf(stderr, "ds_fuzz: name a fuzz target with --target=NAME, one of:\n");
        for (const TFuzzEntry& entry : FuzzTargets) {
            std::fprintf(stderr, "  %.*s\n", static_cast<int>(entry.name.size()),
                         entry.name.data());
        }
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return chosen(data, size);
}
