// The project file read from arbitrary text and XML, then written again: no input may crash the
// readers, make them read out of bounds or loop without end.

#include "project/project.h"

#include "items/item_class_registry.h"
#include "project/bean_lists.h"

#include "foundation/headless_responder.h"
#include "foundation/message_box.h"
#include "foundation/sectioned_text.h"
#include "foundation/xml_storage.h"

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
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TLines lines = SplitLines(text);
    for (const std::uint16_t flags : {std::uint16_t{0}, TLoadFlags::Merge, TLoadFlags::Paste}) {
        TProject project;
        int cursor = 0;
        TTemplateInfo info;
        try {
            (void)project.LoadFromText(lines, cursor, flags, info);
        } catch (const std::exception&) {
            // A text that is not a project file is refused with its message and line.
            continue;
        }
        TLines out;
        project.WriteProjectText(out, nullptr);
    }
    TProject project;
    TXML_Storage reader(0);
    reader.SetText(text);
    TTemplateInfo info;
    try {
        (void)project.LoadFromStorage(reader, info, 0);
    } catch (const std::exception&) {
        // A missing header is refused with its message; that is the expected outcome.
    }
    return 0;
}
