// Feeds arbitrary bytes to the readers of hint and help texts: the HTML hint's parser and
// layout, the update description's header sections and the web page's date marker. None may
// fail or loop, whatever the mark-up.

#include "shell/html_hint.h"
#include "shell/update_installer.h"
#include "shell/web_update_check.h"

#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

class TFixedMetrics final : public ds::ITextMetrics {
public:
    int TextWidth(const ds::THintFont& font, std::string_view text) override {
        return static_cast<int>(text.size()) * (font.height / 2 + 1);
    }
    int TextHeight(const ds::THintFont& font, std::string_view) override { return font.height; }
    bool HasFont(std::string_view name) override { return name.size() % 2 == 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TFixedMetrics metrics;
    ds::THtmlHint hint(metrics, ds::THintFont{"Sans", 12, false, false, false, 0});
    hint.Parse(text);
    const ds::THintLayout layout = hint.Layout();
    volatile int height = layout.height;
    (void)height;
    ds::TLines description = ds::SplitLines(text);
    std::vector<std::string> pairs;
    (void)ds::ReadUpdatePackageHeader(description, &pairs, "fuzz.KSupd");
    (void)ds::ParseUpdateDate(text, "http://fuzz/");
    return 0;
}
