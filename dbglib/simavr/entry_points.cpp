// The C entry points of the object analyzer and the disassembler. Each one catches every
// exception and turns it into its failure answer, with the text getLastError gives; nothing
// thrown crosses the interface.

#include "debugger/ksdbg_abi.h"

#include "analyzer_error.h"
#include "avr_decoder.h"
#include "elf_image.h"
#include "ksdbg_simavr.h"
#include "object_analyzer.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#define KSDBG_EXPORT extern "C" __attribute__((visibility("default")))

namespace ds {

namespace {

struct TLibraryState {
    std::unique_ptr<TObjectAnalyzer> analyzer;
    std::string lastError;
    ksdbgStatusCallback status = nullptr;
    ksdbgPropertyCallback property = nullptr;
};

TLibraryState& State() {
    static TLibraryState state;
    return state;
}

void CopyText(char* buffer, std::size_t capacity, std::string_view text) {
    if (buffer == nullptr || capacity == 0) {
        return;
    }
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The analyzer error bit of the exception in flight, its text kept for getLastError.
std::uint32_t FailureBit() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        State().lastError = std::string(AnalyzerMessage(InternalError));
        return 1u << InternalError;
    } catch (const std::exception& e) {
        State().lastError = e.what();
        return 1u << AnalyzerBitOf(e.what());
    } catch (...) {
        State().lastError = std::string(AnalyzerMessage(UnknownError));
        return 1u << UnknownError;
    }
}

// The analyzer, or nullptr with "Object analyzer wasn't initialized" as the last error.
TObjectAnalyzer* Analyzer() {
    TObjectAnalyzer* const analyzer = State().analyzer.get();
    if (analyzer == nullptr) {
        State().lastError = std::string(AnalyzerMessage(NotInitialized));
    }
    return analyzer;
}

std::string Text(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

} // namespace ds

using ds::Analyzer;
using ds::FailureBit;
using ds::State;

KSDBG_EXPORT uint32_t ksdbgAbiVersion(void) {
    return KSDBG_ABI_VERSION;
}

KSDBG_EXPORT void ksdbgConnect(ksdbgStatusCallback status, ksdbgPropertyCallback property) {
    State().status = status;
    State().property = property;
}

KSDBG_EXPORT const char* getLastError(void) {
    return State().lastError.c_str();
}

KSDBG_EXPORT uint32_t initObjectInfo(const char* directory, const char* name,
                                     ksdbgProgressCallback progress) {
    try {
        State().analyzer.reset();
        State().lastError.clear();
        const std::string path =
            ds::TObjectAnalyzer::FindProgram(ds::Text(directory), ds::Text(name));
        const auto step = [progress](int position) {
            return progress == nullptr || progress(position) != 0;
        };
        State().analyzer = ds::TObjectAnalyzer::Read(path, step);
        return 0;
    } catch (...) {
        return FailureBit();
    }
}

KSDBG_EXPORT int32_t clearObjectInfo(void) {
    State().analyzer.reset();
    return 0;
}

KSDBG_EXPORT int32_t objInitialized(void) {
    return State().analyzer != nullptr ? 1 : 0;
}

KSDBG_EXPORT const ksdbgNameList* getAllModules(void) {
    try {
        ds::TObjectAnalyzer* const analyzer = Analyzer();
        return analyzer != nullptr ? analyzer->Modules() : nullptr;
    } catch (...) {
        (void)FailureBit();
        return nullptr;
    }
}

KSDBG_EXPORT uint32_t getAddrFromLine(uint16_t module, uint16_t line, int32_t exact) {
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    return analyzer != nullptr ? analyzer->Index().AddrFromLine(module, line, exact != 0) : 0;
}

KSDBG_EXPORT uint16_t getLineFromAddr(uint32_t address, uint16_t* module, int32_t* lineFound) {
    if (module != nullptr) {
        *module = 0;
    }
    if (lineFound != nullptr) {
        *lineFound = 0;
    }
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    if (analyzer == nullptr) {
        return 0;
    }
    const auto at = analyzer->Index().RowAt(address);
    if (!at || !at->unit->rows[at->row].own) {
        return 0;
    }
    const ds::TLineRow& row = at->unit->rows[at->row];
    if (module != nullptr) {
        *module = at->unit->record.number;
    }
    if (lineFound != nullptr) {
        *lineFound = row.address == address && row.isStmt ? 1 : 0;
    }
    return row.line;
}

KSDBG_EXPORT uint16_t getNextLine(uint16_t line, uint16_t module) {
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    return analyzer != nullptr ? analyzer->Index().NextLine(module, line) : 0;
}

KSDBG_EXPORT const ksdbgNameList* getAllSymbols(uint16_t unit) {
    try {
        ds::TObjectAnalyzer* const analyzer = Analyzer();
        return analyzer != nullptr ? analyzer->Symbols(unit) : nullptr;
    } catch (...) {
        (void)FailureBit();
        return nullptr;
    }
}

KSDBG_EXPORT int32_t findSymbolAdvanced(uint32_t address, uint16_t /*mode*/, char* name,
                                        uint32_t capacity) {
    ds::CopyText(name, capacity, "");
    try {
        const ds::TObjectAnalyzer* const analyzer = Analyzer();
        if (analyzer == nullptr) {
            return -1;
        }
        const std::string found = analyzer->SymbolAt(address);
        ds::CopyText(name, capacity, found);
        return found.empty() ? -1 : 0;
    } catch (...) {
        (void)FailureBit();
        return -1;
    }
}

KSDBG_EXPORT uint32_t getSymbolInfo(const char* name, ksdbgSymbol* info, const char* module) {
    try {
        const ds::TObjectAnalyzer* const analyzer = Analyzer();
        if (analyzer == nullptr) {
            return 1u << ds::NotInitialized;
        }
        if (name == nullptr || info == nullptr) {
            return 1u << ds::SymbolNotFound;
        }
        return analyzer->SymbolInfo(name, *info, ds::Text(module));
    } catch (...) {
        return FailureBit();
    }
}

KSDBG_EXPORT int32_t getUsedMemory(const ksdbgUsedMemory** first) {
    if (first == nullptr) {
        return -1;
    }
    *first = nullptr;
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    if (analyzer == nullptr) {
        return -1;
    }
    *first = analyzer->UsedMemory();
    return 0;
}

KSDBG_EXPORT int32_t getInitMemory(uint32_t address, uint8_t* destination, uint32_t count) {
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    if (analyzer == nullptr || destination == nullptr) {
        return -1;
    }
    if (!analyzer->Image().InitBytes(address, destination, count)) {
        State().lastError = std::string(ds::AnalyzerMessage(ds::OutsideMemory));
        return -1;
    }
    return 0;
}

KSDBG_EXPORT int32_t getLastAddr(uint32_t address, uint32_t* end) {
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    if (end != nullptr) {
        *end = 0;
    }
    if (analyzer == nullptr || end == nullptr) {
        return -1;
    }
    const auto found = analyzer->LastAddr(address);
    if (!found) {
        State().lastError = std::string(ds::AnalyzerMessage(ds::OutsideMemory));
        return -1;
    }
    *end = *found;
    return 0;
}

KSDBG_EXPORT int32_t getNextAddr(uint32_t address, uint32_t* next) {
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    if (next != nullptr) {
        *next = 0;
    }
    if (analyzer == nullptr || next == nullptr) {
        return -1;
    }
    const auto found = analyzer->Index().RunEnd(address);
    if (!found) {
        State().lastError = std::string(ds::AnalyzerMessage(ds::CorruptedLines));
        return -1;
    }
    *next = *found;
    return 0;
}

KSDBG_EXPORT int32_t setActualAddr(uint32_t address) {
    ds::TObjectAnalyzer* const analyzer = Analyzer();
    if (analyzer == nullptr) {
        return -1;
    }
    analyzer->SetActualAddr(address);
    return 0;
}

KSDBG_EXPORT uint32_t getActualAddr(void) {
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    return analyzer != nullptr ? analyzer->ActualAddr() : 0;
}

KSDBG_EXPORT int32_t findUnitNr(uint16_t unit, const ksdbgUnit** record) {
    if (record == nullptr) {
        return 0;
    }
    *record = nullptr;
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    if (analyzer == nullptr || unit >= analyzer->Index().Units().size()) {
        return 0;
    }
    *record = &analyzer->Index().Units()[unit]->record;
    return 1;
}

KSDBG_EXPORT int32_t findUnitName(const char* name, const ksdbgUnit** record) {
    if (record == nullptr) {
        return 0;
    }
    *record = nullptr;
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    if (analyzer == nullptr || name == nullptr) {
        return 0;
    }
    const ds::TDwarfUnit* const unit = analyzer->Index().FindUnit(name);
    if (unit == nullptr) {
        return 0;
    }
    *record = &unit->record;
    return 1;
}

KSDBG_EXPORT int32_t getRootUnit(const ksdbgUnit** record) {
    return findUnitNr(0, record);
}

KSDBG_EXPORT int32_t nearToFarAddr(uint32_t address, uint32_t* full) {
    if (full == nullptr || address > 0xFFFF) {
        return 0;
    }
    *full = ds::DataBase + address;
    return 1;
}

KSDBG_EXPORT const ksdbgType* searchUserTypeNo(uint16_t basicType) {
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    return analyzer != nullptr ? analyzer->Index().BasicType(basicType) : nullptr;
}

KSDBG_EXPORT int32_t initDisass(void) {
    return 0;
}

KSDBG_EXPORT int32_t doneDisass(void) {
    return 0;
}

KSDBG_EXPORT int32_t dumbDisass(const uint8_t* code, uint32_t count, uint32_t address,
                                ksdbgInstruction* instruction) {
    if (instruction == nullptr) {
        return -1;
    }
    std::memset(instruction, 0, sizeof *instruction);
    try {
        const ds::TAvrInstruction decoded = ds::TAvrDecoder::Decode(code, count, address);
        ds::CopyText(instruction->text, sizeof instruction->text, decoded.text);
        instruction->length = decoded.length;
        instruction->kind = static_cast<uint8_t>(decoded.kind);
        return decoded.length != 0 ? 0 : -1;
    } catch (...) {
        (void)FailureBit();
        instruction->kind = static_cast<uint8_t>(ds::TInstructionKind::Illegal);
        return -1;
    }
}
