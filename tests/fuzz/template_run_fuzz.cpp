// Runs arbitrary text as a template: directives, in-line macros, conditions, loops, includes and
// subroutines must report problems and never crash or hang.
//
// The input is the template, optionally followed by further files: a line "#file NAME" starts
// the file NAME. An include of a name that no such line gives reads the template itself, so that
// files including themselves, directly or in a cycle, are reached at once.

#include "foundation/sectioned_text.h"
#include "template/i_macro_owner.h"
#include "template/macro_processor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ds::TLines;

// Loops may legitimately run for very long (nested ranges of 16385 values); the run is cancelled
// after a fixed number of lines, as the user would cancel it.
class TFuzzOwner final : public ds::TNullMacroOwner {
public:
    TFuzzOwner(TLines templateLines, std::map<std::string, TLines> files)
        : m_template(std::move(templateLines)), m_files(std::move(files)) {}

    [[nodiscard]] bool CancelRequested() const override { return ++m_lines > 50000; }
    [[nodiscard]] std::optional<TLines> LoadDataFile(std::string_view name) const override {
        const auto it = m_files.find(std::string(name));
        return it != m_files.end() ? it->second : m_template;
    }
    [[nodiscard]] std::int64_t DataFileAge(std::string_view) const override { return 1; }
    [[nodiscard]] const TLines& Template() const { return m_template; }

private:
    TLines m_template;
    std::map<std::string, TLines> m_files;
    mutable long m_lines = 0;
};

// Splits the input at line ends; "#file NAME" lines start further files.
TFuzzOwner ReadInput(std::string_view input) {
    constexpr std::string_view FileMark = "#file ";
    constexpr std::size_t MaxLines = 4000;
    TLines templateLines;
    std::map<std::string, TLines> files;
    TLines* current = &templateLines;
    std::size_t count = 0;
    std::size_t start = 0;
    while (start <= input.size() && count++ < MaxLines) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        const std::string_view line = input.substr(start, end - start);
        if (line.substr(0, FileMark.size()) == FileMark) {
            current = &files[std::string(line.substr(FileMark.size()))];
        } else {
            current->emplace_back(line);
        }
        start = end + 1;
    }
    return TFuzzOwner(std::move(templateLines), std::move(files));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    TFuzzOwner owner = ReadInput(std::string_view(reinterpret_cast<const char*>(data), size));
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
    param.sourceLines = &owner.Template();
    param.destination = &out;
    mp.ProcessDriverFile(param);
    return 0;
}
