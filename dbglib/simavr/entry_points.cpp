// The C entry points of the object analyzer and the disassembler. Each one catches every
// exception and turns it into its failure answer, with the text getLastError gives; nothing
// thrown crosses the interface.

#include "debugger/ksdbg_abi.h"

#include "analyzer_error.h"
#include "avr_decoder.h"
#include "elf_image.h"
#include "ksdbg_simavr.h"
#include "object_analyzer.h"
#include "sim_target.h"
#include "simavr_backend.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

// C linkage keeps the plain function name for lookup in the shared library, and default visibility
// exports it even when the build hides symbols by default.
#define KSDBG_EXPORT extern "C" __attribute__((visibility("default")))

namespace ds {

namespace {

// Everything the entry points share between calls. The target is declared after the analyzer and
// so is destroyed before it.
struct TLibraryState {
    std::unique_ptr<TObjectAnalyzer> analyzer;
    std::unique_ptr<TSimTarget> target;
    std::string identification;
    std::string lastError;
    ksdbgStatusCallback status = nullptr;
    ksdbgPropertyCallback property = nullptr;
};

// Built on first use, so no entry point depends on the order in which static objects are
// initialised.
TLibraryState& State() {
    static TLibraryState state;
    return state;
}

// Cuts the text to fit and always ends it with a zero: capacity 4 and "r24 r25" leave "r24". A
// missing or zero-sized buffer is left alone.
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
    // May only be called from a catch block, because a bare throw with no exception in flight ends
    // the process. The bit is found from the message text, so an analyzer error keeps its own bit
    // only if its text reaches this point unchanged. The result is never 0, which stands for
    // success.
    try {
        // bad_alloc must be caught before std::exception, its base, or it would be classified by
        // its what() text.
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
    // Callers only test the pointer for null; the message is already stored by then.
    TObjectAnalyzer* const analyzer = State().analyzer.get();
    if (analyzer == nullptr) {
        State().lastError = std::string(AnalyzerMessage(NotInitialized));
    }
    return analyzer;
}

// The target, or nullptr with a text saying the debugger was not started.
TSimTarget* Target() {
    TSimTarget* const target = State().target.get();
    if (target == nullptr) {
        State().lastError = "The simulator is not initialized";
    }
    return target;
}

// -1 with the text of the exception in flight kept for getLastError.
std::int32_t Failure() {
    // The counterpart of FailureBit for entry points that answer 0 or -1; it too may only be
    // called from a catch block.
    try {
        throw;
    } catch (const std::exception& e) {
        State().lastError = e.what();
    } catch (...) {
        State().lastError = std::string(AnalyzerMessage(UnknownError));
    }
    return -1;
}

// The debugger property's text through the front end's callback; empty without one.
std::string Property(ksdbgPropertyCallback callback, std::string_view name) {
    // The buffer works both ways: it goes in holding the property's name and the callback must
    // overwrite it with the value. At most 255 characters are kept, and spaces around the value
    // are trimmed, though not tabs.
    if (callback == nullptr) {
        return {};
    }
    std::array<char, 256> buffer{};
    std::memcpy(buffer.data(), name.data(), std::min(name.size(), buffer.size() - 1));
    callback(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    // Ends the text even if the callback filled the whole buffer.
    buffer.back() = '\0';
    std::string value(buffer.data());
    while (!value.empty() && value.back() == ' ') {
        value.pop_back();
    }
    while (!value.empty() && value.front() == ' ') {
        value.erase(value.begin());
    }
    return value;
}

// Changes only the ASCII letters, whatever the locale; 'A' is 65 and 'a' is 97, hence the 32.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return text;
}

// The program as it goes into the chip, from the analysed file.
TTargetImage ProgramImage() {
    // Throws instead of returning an error because load and verify call it inside their try
    // blocks, where Failure stores the text.
    const TObjectAnalyzer* const analyzer = State().analyzer.get();
    if (analyzer == nullptr) {
        throw std::runtime_error(std::string(AnalyzerMessage(NotInitialized)));
    }
    TTargetImage image;
    // Flash is everything the file places below DataBase, including the initial values of the data
    // at their load addresses. The initialised data at its SRAM address lies above that limit and
    // is left out.
    image.flash = analyzer->Image().MemoryImage(0, DataBase);
    // The window is 64 KB, from 0x810000 up to but not including 0x820000; a program without
    // EEPROM contents gives an empty vector.
    image.eeprom = analyzer->Image().MemoryImage(EepromBase, EepromBase + 0x10000);
    image.lineStarts = analyzer->Index().LineStarts();
    return image;
}

// Adapts the C callback, whose nonzero answer becomes true; without a callback the answer is true
// at every step.
TSimTarget::TProgress Progress(ksdbgProgressCallback progress) {
    return [progress](int position) { return progress == nullptr || progress(position) != 0; };
}

// Constructing a std::string from a null pointer is undefined, so C strings from the caller pass
// through here first.
std::string Text(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// The idle call's time slice is measured in wall time: the chip keeps pace with the real one.
TWallClock SteadyClock() {
    // A steady clock never jumps when the system time is changed, so differences between two
    // readings stay meaningful.
    return TWallClock{[] {
                          return std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                              .count();
                      },
                      [](std::int64_t microseconds) {
                          std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
                      }};
}

} // namespace

} // namespace ds

using ds::Analyzer;
using ds::Failure;
using ds::FailureBit;
using ds::State;
using ds::Target;

// Lets a caller compare the interface version this library was built with against its own.
KSDBG_EXPORT uint32_t ksdbgAbiVersion(void) {
    return KSDBG_ABI_VERSION;
}

// Replaces both callbacks, also by null. initDebug differs: there a null argument keeps the
// callback set here.
KSDBG_EXPORT void ksdbgConnect(ksdbgStatusCallback status, ksdbgPropertyCallback property) {
    State().status = status;
    State().property = property;
}

// The pointer is into the shared string and holds only until a later call changes that text. Most
// successful calls do not clear it, so it is meaningful only right after a failure.
KSDBG_EXPORT const char* getLastError(void) {
    return State().lastError.c_str();
}

// Answers 0 for success or a mask with the bit of the error. The old analyzer is dropped before
// the new file is read, so after a failure none is loaded, and every unit, symbol or type record
// obtained from the old one is invalid.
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

// Null means either that no program is loaded or that the list could not be built; getLastError
// tells which.
KSDBG_EXPORT const ksdbgNameList* getAllModules(void) {
    try {
        ds::TObjectAnalyzer* const analyzer = Analyzer();
        return analyzer != nullptr ? analyzer->Modules() : nullptr;
    } catch (...) {
        (void)FailureBit();
        return nullptr;
    }
}

// Answers 0 when no program is loaded, the same value as the address 0.
KSDBG_EXPORT uint32_t getAddrFromLine(uint16_t module, uint16_t line, int32_t exact) {
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    return analyzer != nullptr ? analyzer->Index().AddrFromLine(module, line, exact != 0) : 0;
}

KSDBG_EXPORT uint16_t getLineFromAddr(uint32_t address, uint16_t* module, int32_t* lineFound) {
    // An address without a line of its own is in no module: the front end then shows the
    // whole memory's disassembly.
    if (module != nullptr) {
        *module = KSDBG_NO_MODULE;
    }
    if (lineFound != nullptr) {
        *lineFound = 0;
    }
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    if (analyzer == nullptr) {
        return 0;
    }
    const auto at = analyzer->Index().RowAt(address);
    // Rows that come from a header are treated like no line at all, since their line numbers do
    // not refer to the module's own source file.
    if (!at || !at->unit->rows[at->row].own) {
        return 0;
    }
    const ds::TLineRow& row = at->unit->rows[at->row];
    if (module != nullptr) {
        *module = at->unit->record.number;
    }
    if (lineFound != nullptr) {
        *lineFound = analyzer->Index().LineBeginsAt(address) ? 1 : 0;
    }
    return row.line;
}

// The parameters come in the opposite order to getAddrFromLine, line first, and are swapped for
// the index.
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

// The name is emptied first, so the caller never reads an old one after -1. Finding no symbol
// answers -1 without setting a new error text.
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

// Answers an error mask like initObjectInfo, not 0 or -1. A null module is passed on as an empty
// name.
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

// All or nothing: InitBytes checks the whole range before copying, so the destination is unchanged
// when the answer is -1. A range touching .bss fails, as the file holds no bytes for it.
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

// The result is cleared before any check that can fail, so it reads 0 whenever the answer is -1.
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

// Gives the end of the run of code, belonging to one line, that holds the address; an address
// outside any run counts as a line information error.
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

// Without a program the answer is 0, which a caller cannot tell from a stored address 0.
KSDBG_EXPORT uint32_t getActualAddr(void) {
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    return analyzer != nullptr ? analyzer->ActualAddr() : 0;
}

// Here 1 means found and 0 not found, unlike the calls that answer 0 for success. The record is
// handed out by pointer, not copied, and lives only as long as the current analyzer.
KSDBG_EXPORT int32_t findUnitNr(uint16_t unit, const ksdbgUnit** record) {
    if (record == nullptr) {
        return 0;
    }
    *record = nullptr;
    const ds::TObjectAnalyzer* const analyzer = Analyzer();
    // The number is used directly as an index, so it must be below the count of units; an image
    // without DWARF has none.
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
    // A null name must stop here, as a string_view cannot be built from a null pointer.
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

// The root is unit 0, so the answer is 0 for a program without units.
KSDBG_EXPORT int32_t getRootUnit(const ksdbgUnit** record) {
    return findUnitNr(0, record);
}

// Maps a 16-bit data address into the ELF's numbering: 0x0100 becomes 0x800100. The limit keeps
// the result below the EEPROM, as 0xFFFF gives 0x80FFFF and EepromBase is 0x810000. On failure the
// output is left as it was.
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

// Decoding goes through a static function and needs no set-up, so this call and doneDisass have
// nothing to do.
KSDBG_EXPORT int32_t initDisass(void) {
    return 0;
}

KSDBG_EXPORT int32_t doneDisass(void) {
    return 0;
}

// Decodes a single instruction from at most count bytes. A decoded length of 0 is the failure
// signal; the text and kind are filled in even then, so the caller can still show them.
KSDBG_EXPORT int32_t dumbDisass(const uint8_t* code, uint32_t count, uint32_t address,
                                ksdbgInstruction* instruction) {
    if (instruction == nullptr) {
        return -1;
    }
    // Clearing the record first gives the caller defined contents if decoding throws; the handler
    // then only has to mark the kind.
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

// The target: a chip simulated by libsimavr, driven only inside these calls.

KSDBG_EXPORT int32_t initDebug(const char* /*installRoot*/, const char* cpuVariant,
                               ksdbgStatusCallback status, ksdbgPropertyCallback property) {
    // The old target goes first, so a failure further down leaves no target and later calls report
    // that. The callbacks are stored next because the properties are fetched through them.
    try {
        State().target.reset();
        State().lastError.clear();
        if (status != nullptr) {
            State().status = status;
        }
        if (property != nullptr) {
            State().property = property;
        }
        std::string mcu = ds::Property(State().property, "SimAvrMcu");
        if (mcu.empty()) {
            // Only the CPU variant is lowered, "ATmega328P" becoming "atmega328p"; a name from the
            // property is used exactly as given.
            mcu = ds::Lower(ds::Text(cpuVariant));
        }
        // No entry point tells the CPU clock, so an empty property means the sample's 16 MHz.
        std::uint32_t frequency = 16000000;
        const std::string clock = ds::Property(State().property, "SimAvrFreqHz");
        if (!clock.empty()) {
            std::uint32_t value = 0;
            const auto [end, error] =
                std::from_chars(clock.data(), clock.data() + clock.size(), value);
            // The whole text must be a number that fits 32 bits: "8000000" passes, while "16 MHz",
            // which stops at the space, and "-1" are refused.
            if (error != std::errc() || end != clock.data() + clock.size()) {
                throw std::runtime_error("The simulator's clock \"" + clock +
                                         "\" is not a number of hertz");
            }
            // A clock of 0 keeps the default instead of giving the simulator a zero frequency.
            if (value != 0) {
                frequency = value;
            }
        }
        auto backend = std::make_unique<ds::TSimavrBackend>(mcu, frequency);
        // The callback is looked up on each notification, not captured, so a later ksdbgConnect
        // takes effect on a running target.
        State().target = std::make_unique<ds::TSimTarget>(
            std::move(backend),
            [](std::uint16_t code) {
                if (State().status != nullptr) {
                    State().status(code);
                }
            },
            ds::SteadyClock());
        // The analyzer is also looked up at each call: the front end may load another program or
        // clear it while the target lives, and a captured pointer would then dangle.
        State().target->SetPieceSource(
            [](std::string_view name) -> const std::vector<ds::TValuePiece>* {
                const ds::TObjectAnalyzer* const analyzer = State().analyzer.get();
                return analyzer != nullptr ? analyzer->Index().PieceValue(name) : nullptr;
            });
        State().identification =
            "simavr AVR simulator (" + mcu + ", " + std::to_string(frequency) + " Hz)";
        return 0;
    } catch (...) {
        return Failure();
    }
}

// Only the target goes; the callbacks, the analysed program and the last error stay.
KSDBG_EXPORT int32_t doneDebug(void) {
    State().target.reset();
    return 0;
}

// Names chip and clock only while a target exists. That text belongs to the shared state and is
// replaced by the next successful initDebug.
KSDBG_EXPORT const char* getIdentification(void) {
    return State().target != nullptr ? State().identification.c_str() : "simavr AVR simulator";
}

KSDBG_EXPORT int32_t getDebugStatus(uint16_t* status, uint32_t* pc) {
    const ds::TSimTarget* const target = Target();
    if (target == nullptr || status == nullptr || pc == nullptr) {
        return -1;
    }
    *status = target->Status();
    *pc = target->Pc();
    // A stop by an exception is still a successful query: the answer is 0, and the reason is left
    // for getLastError.
    if (target->Status() == KSDBG_STATUS_EXCEPTION) {
        State().lastError = target->StopReason();
    }
    return 0;
}

// The text is cut to capacity - 1 characters without any sign to the caller that it was longer.
KSDBG_EXPORT int32_t getRegisters(char* buffer, uint32_t capacity) {
    try {
        const ds::TSimTarget* const target = Target();
        if (target == nullptr || buffer == nullptr || capacity == 0) {
            return -1;
        }
        ds::CopyText(buffer, capacity, target->RegistersText());
        return 0;
    } catch (...) {
        return Failure();
    }
}

KSDBG_EXPORT int32_t setRegisters(const char* text) {
    try {
        ds::TSimTarget* const target = Target();
        if (target == nullptr) {
            return -1;
        }
        // A null text reaches the target as an empty string.
        target->SetRegisters(ds::Text(text));
        return 0;
    } catch (...) {
        return Failure();
    }
}

// An unknown name leaves the value at 0 and answers -1, so the return code, not the value, tells
// whether the register exists.
KSDBG_EXPORT int32_t getRegisterValue(const char* name, uint32_t* value) {
    const ds::TSimTarget* const target = Target();
    if (target == nullptr || value == nullptr) {
        return -1;
    }
    *value = 0;
    const auto found = target->RegisterValue(ds::Text(name));
    if (!found) {
        State().lastError = "The target has no register \"" + ds::Text(name) + "\"";
        return -1;
    }
    *value = *found;
    return 0;
}

// Always answers failure without setting an error text; target memory is read through
// readMemHideBreaks.
KSDBG_EXPORT int32_t readMem(void) {
    return -1;
}

KSDBG_EXPORT int32_t writeMem(const uint8_t* source, uint32_t address, uint32_t count) {
    try {
        ds::TSimTarget* const target = Target();
        // A null source is accepted only for a write of zero bytes.
        if (target == nullptr || (source == nullptr && count != 0)) {
            return -1;
        }
        target->Write(address, source, count);
        return 0;
    } catch (...) {
        return Failure();
    }
}

KSDBG_EXPORT int32_t verifyMem(void) {
    return -1;
}

// The simulator keeps breakpoints beside the code, so there is nothing in memory to hide.
KSDBG_EXPORT int32_t readMemHideBreaks(uint8_t* destination, uint32_t address, uint32_t count,
                                       int32_t /*hide*/) {
    try {
        const ds::TSimTarget* const target = Target();
        if (target == nullptr || (destination == nullptr && count != 0)) {
            return -1;
        }
        target->Read(address, destination, count);
        return 0;
    } catch (...) {
        return Failure();
    }
}

// The output is cleared before the vector is fetched, so it holds 0 if the fetch throws.
KSDBG_EXPORT int32_t readIntVect(uint32_t index, uint32_t* address) {
    try {
        const ds::TSimTarget* const target = Target();
        if (target == nullptr || address == nullptr) {
            return -1;
        }
        *address = 0;
        *address = target->InterruptVector(index);
        return 0;
    } catch (...) {
        return Failure();
    }
}

KSDBG_EXPORT int32_t readPort(void) {
    return -1;
}

KSDBG_EXPORT int32_t writePort(void) {
    return -1;
}

// The used memory list only has to be present; its contents are not read. The bytes come from
// ProgramImage, so a program must have been analysed by initObjectInfo first.
KSDBG_EXPORT int32_t load(const ksdbgUsedMemory* first, ksdbgProgressCallback progress) {
    try {
        ds::TSimTarget* const target = Target();
        if (target == nullptr) {
            return -1;
        }
        // Thrown rather than returned so that Failure stores the text for getLastError.
        if (first == nullptr) {
            throw std::runtime_error("No used memory to download");
        }
        target->Load(ds::ProgramImage(), ds::Progress(progress));
        return 0;
    } catch (...) {
        return Failure();
    }
}

// Compares the target with the same image load would write. Verify gives an empty result when they
// match and otherwise an address, so a value found means failure here.
KSDBG_EXPORT int32_t verify(const ksdbgUsedMemory* first, ksdbgProgressCallback progress,
                            uint32_t* difference) {
    if (difference != nullptr) {
        *difference = 0;
    }
    try {
        const ds::TSimTarget* const target = Target();
        if (target == nullptr) {
            return -1;
        }
        if (first == nullptr) {
            throw std::runtime_error("No used memory to verify");
        }
        const auto found = target->Verify(ds::ProgramImage(), ds::Progress(progress));
        if (!found) {
            return 0;
        }
        if (difference != nullptr) {
            *difference = *found;
        }
        // The address appears in decimal: a difference at 0x100 reads "address 256".
        State().lastError =
            "The flash differs from the program at address " + std::to_string(*found) + ".";
        return -1;
    } catch (...) {
        return Failure();
    }
}

KSDBG_EXPORT int32_t run(uint32_t untilAddress) {
    try {
        ds::TSimTarget* const target = Target();
        if (target == nullptr) {
            return -1;
        }
        target->Run(untilAddress);
        return 0;
    } catch (...) {
        return Failure();
    }
}

KSDBG_EXPORT int32_t singleStep(uint8_t into, uint8_t reserved) {
    try {
        ds::TSimTarget* const target = Target();
        if (target == nullptr) {
            return -1;
        }
        // Only the KSDBG_STEP_TO_LINE bit of reserved is looked at; other bits have no effect.
        const bool finished = target->Step(into != 0, (reserved & KSDBG_STEP_TO_LINE) != 0);
        // A finished step has told the front end by the status callback, whose poll ends its
        // step or, at the source level between lines, keeps it going: answering "finished"
        // would end the front end's time slice with its step still in progress and nothing
        // left to continue it. Without a callback the answer is all the caller learns.
        return finished && State().status == nullptr ? KSDBG_STEP_FINISHED : 0;
    } catch (...) {
        return Failure();
    }
}

KSDBG_EXPORT int32_t stop(void) {
    try {
        ds::TSimTarget* const target = Target();
        if (target == nullptr) {
            return -1;
        }
        target->Stop();
        return 0;
    } catch (...) {
        return Failure();
    }
}

KSDBG_EXPORT int32_t reset(uint8_t /*mode*/) {
    try {
        ds::TSimTarget* const target = Target();
        if (target == nullptr) {
            return -1;
        }
        target->Reset();
        return 0;
    } catch (...) {
        return Failure();
    }
}

KSDBG_EXPORT int32_t setBreak(uint32_t address) {
    try {
        ds::TSimTarget* const target = Target();
        if (target == nullptr) {
            return -1;
        }
        target->SetBreak(address);
        return 0;
    } catch (...) {
        return Failure();
    }
}

KSDBG_EXPORT int32_t clearBreak(uint32_t address) {
    ds::TSimTarget* const target = Target();
    if (target == nullptr) {
        return -1;
    }
    target->ClearBreak(address);
    return 0;
}

KSDBG_EXPORT int32_t setAllBreaks(void) {
    return -1;
}

KSDBG_EXPORT int32_t clearAllBreaks(void) {
    ds::TSimTarget* const target = Target();
    if (target == nullptr) {
        return -1;
    }
    target->ClearAllBreaks();
    return 0;
}

// Any nonzero flag counts as set, so a break may watch reads, writes or both.
KSDBG_EXPORT int32_t setBusBreak(uint32_t address, int32_t onRead, int32_t onWrite) {
    try {
        ds::TSimTarget* const target = Target();
        if (target == nullptr) {
            return -1;
        }
        target->SetBusBreak(address, onRead != 0, onWrite != 0);
        return 0;
    } catch (...) {
        return Failure();
    }
}

KSDBG_EXPORT int32_t clearBusBreak(void) {
    return -1;
}

// Removes the bus breaks together; clearBusBreak, meant for one, answers -1 and changes nothing.
KSDBG_EXPORT int32_t clearAllBusBreaks(void) {
    ds::TSimTarget* const target = Target();
    if (target == nullptr) {
        return -1;
    }
    target->ClearAllBusBreaks();
    return 0;
}

KSDBG_EXPORT int32_t idle(void) {
    try {
        // Takes the target directly, not through Target(): being idle without one is no error
        // here, and the call must not overwrite the last error text.
        ds::TSimTarget* const target = State().target.get();
        if (target != nullptr) {
            target->Idle();
        }
        return 0;
    } catch (...) {
        return Failure();
    }
}
