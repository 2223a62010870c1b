#pragma once
// What a component's last driver run started from and what it left, so that a run from the
// same settings, tables, data files and answers is left out and its results are taken again.

#include "template/list_info.h"
#include "template/macro_processor.h"
#include "template/method_pos.h"
#include "template/symbol_list.h"

#include "foundation/data_files.h"

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ds {

struct TDriverRunRecord {
    // What the run started from.
    std::string settings;
    std::uint64_t tables = 0;
    std::vector<std::pair<std::string, TDataFileVersion>> files;
    TMacroProcessor::TRunTrace trace;
    // What it left: its modules (header, code, assembler, Java), the lines it added to the
    // caller's collection sections (by name) and to the component's event outputs, its method
    // positions and its temporary symbols and lists.
    std::array<TTextLines, 4> modules;
    std::vector<std::pair<std::string, TTextLines>> sections;
    std::vector<std::tuple<std::string, int, TTextLines>> events;
    std::vector<std::pair<std::string, TMethodPos>> methodPositions;
    TSymbolList temps;
    std::vector<std::pair<std::string, TListInfo>> locals;
};

} // namespace ds
