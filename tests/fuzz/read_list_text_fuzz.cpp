// Reads arbitrary text as CPU database lines with every reader operation in turn. Bad lines may
// raise the reader's error, but nothing may crash, read out of bounds or loop.
#include "devices/read_list_text.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = input.find('\n', start);
        lines.emplace_back(input.substr(start, end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    ds::TReadListText reader("fuzz.dat", lines);
    for (std::size_t step = 0; step < lines.size() + 1; ++step) {
        try {
            switch (step % 5) {
            case 0:
                (void)reader.ReadWord();
                break;
            case 1:
                (void)ds::TReadListText::ParseCardinalText(reader.ReadLine());
                break;
            case 2:
                reader.CommentsOff();
                reader.Skip();
                reader.CommentsOn();
                break;
            case 3:
                reader.SkipCommentLines();
                break;
            default:
                (void)reader.ReadLine();
                break;
            }
        } catch (const std::runtime_error&) {
            try {
                reader.Skip();
            } catch (const std::runtime_error&) {
                return 0; // the lines ended
            }
        }
    }
    return 0;
}
