// Feeds arbitrary bytes, mutated from avr-gcc programs, to the debugger library's ELF and DWARF
// reader: it must refuse with an analyzer error or give answers that stay inside the input,
// and no chain of records it hands out may be endless.

#include "object_analyzer.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// Walks a type as the value printer would, as deep as any real program needs.
void Walk(const ksdbgType* type, int depth) {
    if (type == nullptr || depth > 6) {
        return;
    }
    volatile std::uint32_t sink = type->size;
    for (unsigned d = 0; d < type->dimensions; ++d) {
        sink = sink + static_cast<std::uint32_t>(type->bounds[2 * d] + type->bounds[2 * d + 1]);
    }
    int members = 0;
    for (const ksdbgSymbol* m = type->members; m != nullptr && members < 1000;
         m = m->next, ++members) {
        Walk(m->type, depth + 1);
    }
    Walk(type->element, depth + 1);
    (void)sink;
}

void Query(ds::TObjectAnalyzer& analyzer) {
    (void)analyzer.Modules();
    const ksdbgNameList* const symbols = analyzer.Symbols(0xFFFF);
    for (std::uint32_t i = 0; i < symbols->count; ++i) {
        const ksdbgSymbol* const s = symbols->symbols[i];
        Walk(s->type, 0);
        for (const ksdbgSymbol* p = s->next; p != nullptr; p = p->next) {
            Walk(p->type, 0);
        }
        for (const ksdbgSymbol* l = s->nextLocal; l != nullptr; l = l->nextLocal) {
            analyzer.SetActualAddr(s->address);
            ksdbgSymbol info{};
            (void)analyzer.SymbolInfo(l->name, info, "");
        }
    }
    const ds::TDwarfIndex& index = analyzer.Index();
    for (const auto& unit : index.Units()) {
        for (const ds::TLineRow& row : unit->rows) {
            (void)index.RowAt(row.address);
            (void)index.RunEnd(row.address);
            (void)analyzer.LastAddr(row.address);
            (void)index.AddrFromLine(unit->record.number, row.line, false);
            (void)index.NextLine(unit->record.number, row.line);
        }
    }
    std::vector<std::uint8_t> bytes(4096);
    for (const ksdbgUsedMemory* b = analyzer.UsedMemory(); b != nullptr; b = b->next) {
        (void)analyzer.Image().InitBytes(b->start, bytes.data(),
                                         b->size < bytes.size() ? b->size : 4096);
        (void)analyzer.SymbolAt(b->start);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        ds::TObjectAnalyzer analyzer(std::vector<std::uint8_t>(data, data + size), nullptr);
        Query(analyzer);
    } catch (const std::runtime_error&) {
        // Refused with an analyzer error: the expected answer to damaged input.
    }
    return 0;
}
