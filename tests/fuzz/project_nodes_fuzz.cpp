// Configurations, documentation nodes and user folders read from arbitrary project text, in the
// sectioned and the XML form, and node content filtered by arbitrary automation filters: no input
// may crash the readers, make them read out of bounds or loop without end.

#include "project/configuration.h"
#include "project/documentation.h"
#include "project/node_content.h"
#include "project/prj_user_folder.h"

#include "items/item_class_registry.h"

#include "foundation/headless_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/sectioned_text.h"
#include "foundation/xml_storage.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace {

template <class TNode>
void ReadBothForms(TNode& node, const ds::TLines& lines, std::string_view text) {
    int cursor = 0;
    (void)node.LoadFromText(lines, cursor);
    ds::TXML_Storage reader(0);
    reader.SetText(text);
    try {
        (void)node.LoadFromStorage(reader);
    } catch (const std::exception&) {
        // Malformed XML is refused with a message; that is the expected outcome.
    }
    ds::TLines out;
    (void)node.SaveToText(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    static THeadlessResponder responder([](std::string_view) {});
    static const TMessageResponderScope scope(responder);
    RegisterItemClasses();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TLines lines = SplitLines(text);
    const auto status = NewStatusRecord();
    TConfiguration configuration(status.get());
    ReadBothForms(configuration, lines, text);
    TDocumentation documentation(status.get());
    ReadBothForms(documentation, lines, text);
    TPrjUserFolder folder(status.get(), BeansFolderKind);
    ReadBothForms(folder, lines, text);
    std::string out;
    try {
        (void)configuration.content(text, out);
        (void)FilterXmlContent(text, "a|b&c");
    } catch (const std::exception&) {
        // Malformed XML is refused with a message; that is the expected outcome.
    }
    return 0;
}
