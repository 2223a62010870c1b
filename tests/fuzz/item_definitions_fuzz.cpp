// Item definition blocks, item states and type specifications read from arbitrary text: no
// input may crash the loaders or make them read out of bounds.

#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/type_spec.h"

#include "foundation/headless_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/sectioned_text.h"
#include "template/macro_processor.h"
#include "template/symbol_list.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    static THeadlessResponder responder([](std::string_view) {});
    static const TMessageResponderScope scope(responder);
    RegisterItemClasses();
    const TLines lines = SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));
    {
        // The generator gives the processor the bean's symbol list before items define symbols.
        TSymbolList symbols;
        const auto status = NewStatusRecord();
        status->MacroProcessor->SetPrgDefines(&symbols);
        TInspList list(status.get());
        int cursor = 0;
        list.LoadItems(lines, cursor, "fuzz.bean");
        // Broken states, nesting past the limit included, are reported, never thrown.
        list.LoadState(lines, cursor, "fuzz.bean");
        cursor = 0;
        try {
            LoadTypeSpecs(lines, cursor, "F@", "fuzz.tps");
        } catch (const std::exception&) {
            // Unknown classes are reported to the caller; that is the expected outcome.
        }
        TLines out;
        list.SaveItems(out);
        list.SaveState(out);
        list.MakeDefines();
    }
    FreeTypeSpecs();
    return 0;
}
