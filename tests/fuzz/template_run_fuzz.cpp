// Runs arbitrary text as a template: directives, in-line macros, conditions and loops must
// report problems and never crash or hang.

#include "template/i_macro_owner.h"
#include "template/macro_processor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Loops may legitimately run for very long (nested ranges of 16385 values); the run is cancelled
// after a fixed number of lines, as the user would cancel it.
class TBoundedOwner final : public ds::TNullMacroOwner {
public:
    [[nodiscard]] bool CancelRequested() const override { return ++m_lines > 200000; }

private:
    mutable long m_lines = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < size && lines.size() < 200; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    lines.push_back(current);
    TBoundedOwner owner;
    TMacroProcessor mp(owner);
    mp.DefineGlobal("S", "value");
    mp.DefineGlobal("L", "\x01"
                         "a\x03"
                         "b\x02");
    mp.DefineGlobal("Self", "%Self");
    mp.AddToGlobalList("G", "x");
    std::vector<std::string> out;
    TMacroProcParam param;
    param.sourceName = "Fuzz.drv";
    param.sourceLines = &lines;
    param.destination = &out;
    mp.ProcessDriverFile(param);
    return 0;
}
