// Walks any input the way the system's XML readers do: tags, attributes, CDATA and whole
// elements, and the XML settings storage. Every failure must be a std::runtime_error, never a crash
// or a read past the end.

#include "foundation/html_text.h"
#include "foundation/xml_reader.h"
#include "foundation/xml_storage.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ds::TXmlCursor p{text, 0};
    std::vector<std::string> names;
    std::vector<std::string> values;
    try {
        while (!p.AtEnd()) {
            const std::size_t before = p.pos;
            ds::SkipXmlText(p);
            if (ds::ReadCData(p)) {
                continue;
            }
            const std::string name = ds::ReadXmlTagName(p);
            if (name.empty()) {
                if (p.pos == before) {
                    ++p.pos;
                }
                continue;
            }
            if (!ds::ReadXmlTagEnd(p, &names, &values) && !name.starts_with('/')) {
                ds::SkipXmlElement(p, name, true);
            }
        }
    } catch (const std::runtime_error&) {
    }
    // The storage's readers turn every tokenizer error into "not found".
    ds::TXML_Storage storage(0);
    storage.SetText(text);
    ds::TLines lines;
    for (int i = 0; i < 8; ++i) {
        (void)storage.IsSectionAt();
        const std::string section = storage.ReadSectionName();
        (void)storage.ReadString("v", "");
        (void)storage.ReadInteger("i", 0);
        storage.ReadLines("L", lines);
        (void)storage.SkipToSectionEnd("", section);
        (void)storage.FindSectionEnd("", section);
    }
    (void)ds::HtmlToText(text);
    (void)ds::XmlEscapeText(text, true);
    return 0;
}
