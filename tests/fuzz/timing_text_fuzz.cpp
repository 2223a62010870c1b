// Drives the timing readers over arbitrary bytes: the first line is parsed as a timing value
// text (as a user or a project file states it) and the whole input is read as a bean's stored
// timing requirement, then written and read back.

#include "devices/timing_value.h"
#include "devices/total_timing.h"
#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view first = bytes.substr(0, bytes.find('\n'));
    for (const bool percent : {false, true}) {
        (void)ds::ParseTimingValue(first, percent, ds::TUnitTypes{}, "");
        (void)ds::ParseTimingValue(first, percent, ds::TUnitTypes(0xFF), "ms");
    }
    ds::TTimingRec rec;
    rec.Text = std::string(first);
    (void)ds::EvaluateTimingRec(rec, ds::TUnitTypes(0xFF));
    (void)ds::CompactValueText(first);

    const ds::TLines lines = ds::SplitLines(bytes);
    ds::TTotalTiming timing;
    try {
        int cursor = 0;
        (void)timing.LoadFromFields(lines, cursor);
    } catch (const std::runtime_error&) {
        return 0; // a refused value is the expected answer to broken input
    }
    ds::TLines written;
    timing.SaveToFields(written);
    ds::TTotalTiming again;
    int cursor = 0;
    // What was written is always kept whole.
    if (again.LoadFromFields(written, cursor)) {
        std::abort();
    }
    return 0;
}
