// Reads arbitrary text as the device part of a CPU database: the lines before a line "@@@" are
// NAME.ini's device groups, the lines after it NAME.dat's device sections. Bad input may raise
// the loader's errors or give false, but nothing may crash, read or write out of bounds, or loop.
#include "devices/cpu_model_data.h"
#include "devices/read_list.h"
#include "devices/universal_model.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> ini;
    std::vector<std::string> dat;
    std::vector<std::string>* target = &ini;
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = input.find('\n', start);
        const std::string_view line = input.substr(start, end - start);
        if (line == "@@@" && target == &ini) {
            target = &dat;
        } else {
            target->emplace_back(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    ds::TCpuModelData model;
    ds::TNullCpuModelHost host(model);
    ds::TUniversalModel loader(model, host);
    ds::TReadList reader("fuzz.dat", dat);
    int cursor = 0;
    try {
        (void)loader.LoadDeviceSections(ini, cursor, reader);
    } catch (const std::runtime_error&) {
        return 0; // the loader's own message for bad input
    }
    return 0;
}
