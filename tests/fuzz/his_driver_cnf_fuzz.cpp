// HIS driver descriptions (".CNF") read from arbitrary text: the reader must end with the items
// it made or one of its messages, and never crash, loop or read out of bounds.

#include "project/bean_lists.h"
#include "project/cpu_items.h"
#include "project/evnt_item.h"
#include "project/his_items.h"

#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/type_spec.h"

#include "foundation/headless_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    static THeadlessResponder responder([](std::string_view) {});
    static const TMessageResponderScope scope(responder);
    RegisterItemClasses();
    RegisterBeanItemClasses();
    RegisterCpuItemClasses();
    {
        const auto status = NewStatusRecord();
        TInspList list(status.get());
        int line = 0;
        try {
            ReadHisDriverCnf(
                SplitLines(std::string_view(reinterpret_cast<const char*>(data), size)), "FUZZ",
                list, line);
        } catch (const std::exception&) {
            // A broken description ends the reading with its message; that is the outcome.
        }
        TLines out;
        list.SaveItems(out);
        list.SaveState(out);
    }
    FreeTypeSpecs();
    return 0;
}
