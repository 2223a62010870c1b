// Component state, generation information and program modules read from arbitrary project text,
// in the sectioned and the XML form: no input may crash the readers, make them read out of
// bounds or loop without end (family variants nest and their blocks end by header).

#include "project/comp.h"
#include "project/program.h"

#include "foundation/headless_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/sectioned_text.h"
#include "foundation/strings_storage.h"
#include "foundation/xml_storage.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace {

class TFuzzComp final : public ds::TComp {
public:
    explicit TFuzzComp(ds::TKS_Sts* owner) : TComp(ds::CompKindFirstBean, owner) {}
    ~TFuzzComp() override { SetName(""); }
    std::string GetDeviceName() const override { return m_name; }
    bool SetDeviceName(std::string_view name) override {
        TComp::SetDeviceName(name);
        m_name = name;
        return true;
    }

private:
    std::string m_name;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    static THeadlessResponder responder([](std::string_view) {});
    static const TMessageResponderScope scope(responder);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TLines lines = SplitLines(text);
    const auto status = NewStatusRecord();

    TFuzzComp fromText(status.get());
    int cursor = 0;
    (void)fromText.ReadStateText(lines, cursor);
    (void)fromText.LoadGenerationInfo(lines, cursor);
    TLines out;
    (void)fromText.WriteStateText(out);

    TFuzzComp fromStrings(status.get());
    TStringsStorage strings(0);
    strings.SetLines(TLines(lines));
    (void)fromStrings.ReadStateStorage(strings);

    TFuzzComp fromXml(status.get());
    TXML_Storage xml(0);
    xml.SetText(text);
    try {
        (void)fromXml.ReadStateStorage(xml);
    } catch (const std::exception&) {
        // Malformed XML is refused with a message; that is the expected outcome.
    }

    try {
        cursor = 0;
        (void)LoadProgramFromText(lines, cursor, status.get());
        TXML_Storage modules(0);
        modules.SetText(text);
        (void)LoadProgramFromStorage(modules, status.get());
    } catch (const std::exception&) {
        // An unknown module type or malformed XML is refused with a message.
    }
    return 0;
}
