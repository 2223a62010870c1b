/*
 * Opens an ELF program and answers a debugger's questions about it: which memory it occupies,
 * which modules and symbols it has, and what lies at an address. Construction builds the image
 * first, then the DWARF index from the image's handle, and last the chain of used memory blocks.
 * Look-ups ask the index first and turn to the image's sections or symbols where the index has no
 * answer. Name look-ups depend on the scope address in m_actual. The lists handed out point into
 * members, so the next call of the same method overwrites them.
 */
#include "object_analyzer.h"

#include "analyzer_error.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ds {

namespace {

// Far beyond any AVR program with its debug information; a larger file is not one.
constexpr std::uintmax_t MaxFileSize = 64u << 20;

// Pairs a section's exact name with the memory kind reported for it; sections without an entry in
// SectionKinds stay out of the used memory.
struct TSectionKind {
    std::string_view name;
    std::uint8_t kind;
};
constexpr TSectionKind SectionKinds[] = {{".text", KSDBG_MEM_CODE},
                                         {".data", KSDBG_MEM_DATA},
                                         {".bss", KSDBG_MEM_DATA},
                                         {".noinit", KSDBG_MEM_DATA},
                                         {".eeprom", KSDBG_MEM_CONST}};

ksdbgUsedMemory Block(std::uint32_t start, std::uint32_t size, std::uint8_t kind,
                      std::string_view name) {
    // Zeroed first, so next is null and the name keeps a terminating zero even when memcpy fills
    // all but the last byte.
    ksdbgUsedMemory block{};
    block.start = start;
    block.size = size;
    block.kind = kind;
    const std::size_t n = std::min(name.size(), sizeof block.name - 1);
    std::memcpy(block.name, name.data(), n);
    return block;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::error_code error;
    // The size is taken before the file is opened, so an oversized file is refused before a buffer
    // is allocated for it.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        ThrowAnalyzerError(FileNotFound, path);
    }
    if (size > MaxFileSize) {
        ThrowAnalyzerError(InvalidBlockLength, path);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ThrowAnalyzerError(FileNotFound, path);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read, for example of a file that shrank since its size was taken, fails here instead
    // of leaving zeros at the end of the bytes.
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        ThrowAnalyzerError(FileNotFound, path);
    }
    return bytes;
}

// An empty progress function means that nobody can cancel. A cancel travels as an exception, so
// during construction no half-built analyzer reaches the caller.
void Step(const TObjectAnalyzer::TProgress& progress, int position) {
    if (progress && !progress(position)) {
        ThrowAnalyzerError(Cancelled, "");
    }
}

} // namespace

std::string TObjectAnalyzer::FindProgram(const std::string& dir, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string file = name + ".elf";
    // The error_code overloads keep the file system calls from throwing: a folder that cannot be
    // read yields no entries, and the search ends in FileNotFound like any other miss.
    std::error_code error;
    const fs::path direct = fs::path(dir) / file;
    if (fs::is_regular_file(direct, error)) {
        return direct.string();
    }
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error)) {
            folders.push_back(it->path());
        }
    }
    // A directory iterator gives its entries in no defined order; sorting makes the choice
    // repeatable when several subfolders hold the file.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        if (fs::is_regular_file(folder / file, error)) {
            return (folder / file).string();
        }
    }
    ThrowAnalyzerError(FileNotFound, direct.string());
}

std::unique_ptr<TObjectAnalyzer> TObjectAnalyzer::Read(const std::string& path,
                                                       const TProgress& progress) {
    Step(progress, 0);
    return std::make_unique<TObjectAnalyzer>(ReadFile(path), progress);
}

TObjectAnalyzer::TObjectAnalyzer(std::vector<std::uint8_t> bytes, const TProgress& progress) {
    // The index is built from this image's handle, so the image must come first. As m_image is
    // also declared before m_index, the index is destroyed before the image.
    m_image = std::make_unique<TElfImage>(std::move(bytes));
    Step(progress, 30);
    m_index = std::make_unique<TDwarfIndex>(m_image->Handle());
    Step(progress, 90);
    BuildUsedMemory();
    Step(progress, 100);
}

// Collects the known sections, adds the I/O block below the SRAM and gives the stack what lies
// between the variables and the end of RAM. With sramStart 0x100, sramSize 0x800 and the last
// variable section ending at DataBase + 0x130, the stack block starts there and takes 0x900 -
// 0x130 = 0x7D0 bytes.
void TObjectAnalyzer::BuildUsedMemory() {
    const TDeviceFacts& device = m_image->Device();
    // Starting at the SRAM's first byte gives a program without variables a stack block over the
    // whole SRAM.
    std::uint32_t variablesEnd = DataBase + device.sramStart;
    for (const TElfSection& section : m_image->Sections()) {
        const auto kind =
            std::find_if(std::begin(SectionKinds), std::end(SectionKinds),
                         [&](const TSectionKind& k) { return k.name == section.name; });
        if (kind == std::end(SectionKinds) || section.size == 0) {
            continue;
        }
        m_memory.push_back(Block(section.address, section.size, kind->kind, section.name));
        if (kind->kind == KSDBG_MEM_DATA) {
            variablesEnd = std::max(variablesEnd, section.address + section.size);
        }
    }
    m_memory.push_back(Block(DataBase, device.sramStart, KSDBG_MEM_IO, "io"));
    const std::uint32_t ramEnd = DataBase + device.sramStart + device.sramSize;
    // Without this test the unsigned subtraction would wrap when the variables fill the RAM or
    // reach past it.
    if (variablesEnd < ramEnd) {
        m_memory.push_back(Block(variablesEnd, ramEnd - variablesEnd, KSDBG_MEM_STACK, "stack"));
    }
    std::stable_sort(
        m_memory.begin(), m_memory.end(),
        [](const ksdbgUsedMemory& a, const ksdbgUsedMemory& b) { return a.start < b.start; });
    // Linking must come last: sorting moves the blocks, and a later push_back could move the
    // vector's storage, which would leave next dangling. The last block keeps its null next.
    for (std::size_t i = 0; i + 1 < m_memory.size(); ++i) {
        m_memory[i].next = &m_memory[i + 1];
    }
}

const ksdbgUsedMemory* TObjectAnalyzer::UsedMemory() const {
    return m_memory.empty() ? nullptr : m_memory.data();
}

const ksdbgNameList* TObjectAnalyzer::Modules() {
    m_moduleNames.clear();
    for (const auto& unit : m_index->Units()) {
        // The pointers refer to strings the index's units own, so the list is good only as long as
        // this analyzer lives.
        m_moduleNames.push_back(unit->module.c_str());
    }
    if (m_moduleNames.empty()) {
        return nullptr;
    }
    m_moduleList.count = static_cast<std::uint32_t>(m_moduleNames.size());
    m_moduleList.names = m_moduleNames.data();
    m_moduleList.symbols = nullptr;
    return &m_moduleList;
}

// The unit number 0xFFFF selects the symbols of all units. Names and records run in parallel,
// entry i of both being the same symbol. Without a match the result is a list with count 0, not
// null as in Modules.
const ksdbgNameList* TObjectAnalyzer::Symbols(std::uint16_t unit) {
    m_symbolNames.clear();
    m_symbolRecords.clear();
    for (const auto& u : m_index->Units()) {
        if (unit != 0xFFFF && u->record.number != unit) {
            continue;
        }
        for (const ksdbgSymbol* symbol : u->symbols) {
            m_symbolNames.push_back(symbol->name);
            m_symbolRecords.push_back(symbol);
        }
    }
    m_symbolList.count = static_cast<std::uint32_t>(m_symbolNames.size());
    m_symbolList.names = m_symbolNames.data();
    m_symbolList.symbols = m_symbolRecords.data();
    return &m_symbolList;
}

// The section fallback serves code that no line sequence covers. Its result is exclusive: a
// section at 0 of 0x200 bytes gives 0x200.
std::optional<std::uint32_t> TObjectAnalyzer::LastAddr(std::uint32_t address) const {
    if (const auto end = m_index->SequenceEnd(address)) {
        return end;
    }
    for (const TElfSection& section : m_image->Sections()) {
        if (section.type == SHT_PROGBITS && (section.flags & SHF_EXECINSTR) != 0 &&
            address >= section.address && address - section.address < section.size) {
            return section.address + section.size;
        }
    }
    return std::nullopt;
}

std::string TObjectAnalyzer::SymbolAt(std::uint32_t address) const {
    for (const auto& unit : m_index->Units()) {
        for (const ksdbgSymbol* symbol : unit->symbols) {
            // A record of class KSDBG_CLASS_NO_VALUE is passed over even when its address field
            // matches.
            if (symbol->address == address && symbol->storageClass != KSDBG_CLASS_NO_VALUE) {
                return symbol->name;
            }
        }
    }
    for (const TElfSymbol& symbol : m_image->Symbols()) {
        if (symbol.value == address && (symbol.type == STT_FUNC || symbol.type == STT_OBJECT)) {
            return symbol.name;
        }
    }
    // The start-up's labels have no type: the reset vector leads to __ctors_end and the unused
    // vectors to __bad_interrupt. Of several global labels at one address the first by name.
    std::string label;
    for (const TElfSymbol& symbol : m_image->Symbols()) {
        if (symbol.value == address && address < DataBase && symbol.type == STT_NOTYPE &&
            symbol.binding == STB_GLOBAL && (label.empty() || symbol.name < label)) {
            label = symbol.name;
        }
    }
    // Empty when nothing at the address has a name.
    return label;
}

// Searches from the inside out: the scope at m_actual and its parents, then that address's unit,
// then the globals of the other units. The first hit wins, so a local name hides a global one.
const ksdbgSymbol* TObjectAnalyzer::Visible(std::string_view name) const {
    const auto named = [&](const std::vector<ksdbgSymbol*>& list) -> const ksdbgSymbol* {
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const ksdbgSymbol* s) { return name == s->name; });
        return it != list.end() ? *it : nullptr;
    };
    const auto& scopes = m_index->Scopes();
    // A negative scope number means no scope; it ends the walk both for an address outside any
    // scope and after the outermost parent.
    for (int scope = m_index->ScopeAt(m_actual); scope >= 0;
         scope = scopes[static_cast<std::size_t>(scope)].parent) {
        if (const ksdbgSymbol* found = named(scopes[static_cast<std::size_t>(scope)].names)) {
            return found;
        }
    }
    if (const TDwarfUnit* unit = m_index->UnitAt(m_actual)) {
        if (const ksdbgSymbol* found = named(unit->symbols)) {
            return found;
        }
    }
    for (const auto& unit : m_index->Units()) {
        for (const ksdbgSymbol* symbol : unit->symbols) {
            if (symbol->storageClass == KSDBG_CLASS_GLOBAL && name == symbol->name) {
                return symbol;
            }
        }
    }
    return nullptr;
}

// With a module name only that unit is searched; without one the scope rules of Visible apply. The
// result is a bit mask, 1u << code, and info stays untouched when the symbol is not found.
std::uint32_t TObjectAnalyzer::SymbolInfo(std::string_view name, ksdbgSymbol& info,
                                          std::string_view module) const {
    const ksdbgSymbol* found = nullptr;
    if (!module.empty()) {
        const TDwarfUnit* const unit = m_index->FindUnit(module);
        if (unit != nullptr) {
            const auto it = std::find_if(unit->symbols.begin(), unit->symbols.end(),
                                         [&](const ksdbgSymbol* s) { return name == s->name; });
            found = it != unit->symbols.end() ? *it : nullptr;
        }
    } else {
        found = Visible(name);
    }
    if (found != nullptr) {
        // Copied before PlaceAt is asked, so info is filled even when the answer is NotVisible.
        info = *found;
        return m_index->PlaceAt(found, m_actual, info) ? 0u : 1u << NotVisible;
    }
    const std::vector<const ksdbgSymbol*> elsewhere = m_index->AllNamed(name);
    if (!module.empty() || elsewhere.empty()) {
        return 1u << SymbolNotFound;
    }
    // Several hidden symbols may share the name; the first the index gives stands for them.
    info = *elsewhere.front();
    return 1u << NotVisible;
}

} // namespace ds
