// A makefile from arbitrary bytes made by the internal make, with the include check on and an
// action runner that runs nothing: the make must end with its entry, however long its rule
// chains or however deeply its sources include each other, and never end the program.

#include "shell/internal_make.h"

#include "foundation/i_error_report.h"
#include "platform/file_system.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Takes every action as done.
class TIdleRunner final : public ds::IMakeActionRunner {
public:
    bool RunMakeAction(std::string_view, std::string_view, std::string_view) override {
        return true;
    }
    [[nodiscard]] bool StopRequested() const override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    static const TTempFolder folder("ds-fuzz-make-");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    WriteFileAtomic(JoinPath(folder.Path(), "p.mak"), bytes, TDurability::Unflushed);
    TIdleRunner runner;
    TIncludeCache cache;
    TInternalMakeSetup setup;
    setup.runner = &runner;
    setup.includes = TMakeIncludeRule{"#include \"#M#\"", "h"};
    setup.includeCache = &cache;
    TNullErrorReport report;
    (void)RunInternalMake("", "p.mak -A+", folder.Path(), report, setup);
    return 0;
}
