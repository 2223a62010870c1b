// A bean description read from arbitrary text: the reader must make a bean or refuse the text,
// and end, whatever sections, counts, options and declaration templates the text holds; the bean
// it makes must save its state and go away cleanly.

#include "project/bean.h"
#include "project/bean_lists.h"
#include "project/inhr_item.h"

#include "items/i_catalogue_services.h"
#include "items/item_class_registry.h"
#include "items/type_spec.h"

#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/headless_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace {

// Every text is the description of the installed type "Fuzz".
class TFuzzCatalogue final : public ds::ICatalogueServices {
public:
    bool ResolveRenamedBean(int, std::string&) const override { return false; }
    bool IsAppTerminating() const override { return false; }
    bool IsInstalledBean(std::string_view type, bool) const override { return type == "Fuzz"; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    static THeadlessResponder responder([](std::string_view) {});
    static const TMessageResponderScope scope(responder);
    static TFuzzCatalogue catalogue;
    static const bool ready = [] {
        // Roots that hold nothing: type files and scripts named by the text are absent.
        InitDataRoots({"/nonexistent/ds-fuzz/install", "/nonexistent/ds-fuzz/xdg",
                       "/nonexistent/ds-fuzz/home"});
        SetDataFiles(nullptr);
        SetCatalogueServices(&catalogue);
        RegisterItemClasses();
        RegisterBeanItemClasses();
        RegisterInheritanceItemClasses();
        return true;
    }();
    (void)ready;
    const TLines lines = SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));
    {
        const auto status = NewStatusRecord();
        try {
            TBean bean("Fuzz", status.get());
            if (bean.loadBeanFile(lines, 0)) {
                TLines out;
                (void)bean.SaveToText(out);
                (void)bean.FindItem("DeviceName");
                bean.DefineSymbols(true);
            }
        } catch (const std::exception&) {
            // A refused bean status ends the creation with its message; that is expected.
        }
    }
    FreeTypeSpecs();
    return 0;
}
