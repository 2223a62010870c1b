/*
 * Loads a debugger library, binds its C entry points into a table and routes its callbacks to one
 * registered receiver. Load checks the name, the interface version and the entry points before it
 * connects the callbacks, so a rejected library never receives them. The callbacks find their
 * receiver through a pointer shared by the whole program, which SetCallbacks sets; while it is
 * null they fall back to harmless answers. The remaining functions turn the library's buffers,
 * result codes and bit masks into strings and optionals.
 */
#include "debugger/debugger_library.h"

#include "foundation/ascii.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/program_file.h"
#include "platform/shared_library.h"

#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace ds {

namespace {

// Shared by the whole program because the C callbacks carry no context argument. Not owned:
// whoever registers here must be withdrawn with SetCallbacks before it is destroyed.
IDebuggerCallbacks* g_callbacks = nullptr;

// The index is the bit number in the analyzer's result word, so entries must keep their order and
// a new one goes at the end.
constexpr std::array<std::string_view, 22> AnalyzerMessages{
    "Onjtect analyzer has been already analyzed",
    "Undefined block",
    "Invalid length of block in file",
    "File not found or cannot open",
    "Object analyzer wasn't initialized",
    "Object file isn't in absolut format",
    "Corrupted line information",
    "Corrupted symbol information",
    "Error during clearing object analyzer",
    "Symbol not found",
    "Unknown error",
    "Memory block not found",
    "Addressing outside allocated memory",
    "Corrupted external information",
    "Corrupted member information",
    "Internal error",
    "Corrupted array information",
    "Program Structure Information",
    "ModuleNo out of range",
    "Symbol is not in actuall visible block",
    "Invalid data in section information",
    "Process canceled",
};

[[noreturn]] void LoadFailed(std::string_view dllName) {
    throw std::runtime_error("Error during loading debugger-DLL: \"" + std::string(dllName) + "\"");
}

// Binds entry points in the library's order, remembering whether one the front end calls is
// missing.
class TBinder {
public:
    explicit TBinder(const TSharedLibrary& library) : m_library(library) {}
    // A missing symbol leaves target null. Once a required one is missing, m_complete stays false
    // whatever is bound later, so one check after all the bindings is enough. The cast can't
    // verify the signature: F must match what the library exports under that name.
    template <typename F> void Bind(F& target, const char* name, bool required = true) {
        target = reinterpret_cast<F>(m_library.Symbol(name));
        m_complete = m_complete && (target != nullptr || !required);
    }
    [[nodiscard]] bool Complete() const { return m_complete; }

private:
    const TSharedLibrary& m_library;
    bool m_complete = true;
};

void BindAll(TBinder& b, TDebuggerEntryPoints& e) {
    // Entries bound with this flag may still be null after a successful load. Code that starts
    // calling one must either make it required or test the pointer first.
    constexpr bool NotCalled = false;
    b.Bind(e.initDebug, "initDebug");
    b.Bind(e.doneDebug, "doneDebug");
    b.Bind(e.getIdentification, "getIdentification");
    b.Bind(e.getDebugStatus, "getDebugStatus");
    b.Bind(e.getLastError, "getLastError");
    b.Bind(e.getRegisters, "getRegisters");
    b.Bind(e.setRegisters, "setRegisters");
    // Optional although it is called: GetRegisterValue scans the registers' text when the library
    // lacks it.
    b.Bind(e.getRegisterValue, "getRegisterValue", false);
    b.Bind(e.readMem, "readMem", NotCalled);
    b.Bind(e.writeMem, "writeMem");
    b.Bind(e.verifyMem, "verifyMem", NotCalled);
    b.Bind(e.readMemHideBreaks, "readMemHideBreaks");
    b.Bind(e.readIntVect, "readIntVect");
    b.Bind(e.readPort, "readPort", NotCalled);
    b.Bind(e.writePort, "writePort", NotCalled);
    b.Bind(e.load, "load");
    b.Bind(e.verify, "verify");
    b.Bind(e.run, "run");
    b.Bind(e.singleStep, "singleStep");
    b.Bind(e.stop, "stop");
    b.Bind(e.reset, "reset");
    b.Bind(e.setBreak, "setBreak");
    b.Bind(e.clearBreak, "clearBreak");
    b.Bind(e.setAllBreaks, "setAllBreaks", NotCalled);
    b.Bind(e.clearAllBreaks, "clearAllBreaks");
    b.Bind(e.setBusBreak, "setBusBreak");
    b.Bind(e.clearBusBreak, "clearBusBreak", NotCalled);
    b.Bind(e.clearAllBusBreaks, "clearAllBusBreaks");
    b.Bind(e.idle, "idle");
    b.Bind(e.initObjectInfo, "initObjectInfo");
    b.Bind(e.clearObjectInfo, "clearObjectInfo");
    b.Bind(e.objInitialized, "objInitialized");
    b.Bind(e.getAllModules, "getAllModules");
    b.Bind(e.getAddrFromLine, "getAddrFromLine");
    b.Bind(e.getLineFromAddr, "getLineFromAddr");
    b.Bind(e.getNextLine, "getNextLine");
    b.Bind(e.getAllSymbols, "getAllSymbols");
    b.Bind(e.findSymbolNormal, "findSymbolNormal", NotCalled);
    b.Bind(e.findSymbolAdvanced, "findSymbolAdvanced");
    b.Bind(e.getSymbolInfo, "getSymbolInfo");
    b.Bind(e.getUsedMemory, "getUsedMemory");
    b.Bind(e.getInitMemory, "getInitMemory");
    b.Bind(e.getLastAddr, "getLastAddr");
    b.Bind(e.getNextAddr, "getNextAddr");
    b.Bind(e.getStartingAddr, "getStartingAddr", NotCalled);
    b.Bind(e.insertLine, "insertLine", NotCalled);
    b.Bind(e.deleteLine, "deleteLine", NotCalled);
    b.Bind(e.setActualAddr, "setActualAddr");
    b.Bind(e.getActualAddr, "getActualAddr");
    b.Bind(e.findUnitNr, "findUnitNr");
    b.Bind(e.findUnitName, "findUnitName");
    b.Bind(e.getRootUnit, "getRootUnit");
    b.Bind(e.getAbsName, "getAbsName", NotCalled);
    b.Bind(e.nearToFarAddr, "nearToFarAddr");
    b.Bind(e.searchUserType, "searchUserType", NotCalled);
    b.Bind(e.searchUserTypeNo, "searchUserTypeNo");
    b.Bind(e.initDisass, "initDisass");
    b.Bind(e.doneDisass, "doneDisass");
    b.Bind(e.disass, "disass", NotCalled);
    b.Bind(e.dumbDisass, "dumbDisass");
}

extern "C" void StatusTrampoline(std::uint16_t code) {
    if (g_callbacks != nullptr) {
        g_callbacks->DebugStatusChanged(code);
    }
}

// Without a session to ask nobody can cancel; a failing window cancels rather than let the
// exception cross the library.
extern "C" std::int32_t ProgressTrampoline(std::int32_t position) {
    if (g_callbacks == nullptr) {
        return 1;
    }
    try {
        // The library reads 1 as continue and 0 as cancel.
        return g_callbacks->ProgressStep(static_cast<int>(position)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The buffer carries the property name in and its value out. The name is copied before the answer
// overwrites it, and strnlen keeps the read within capacity even without a terminating zero. An
// unknown property, or no receiver, gives an empty string.
extern "C" void PropertyTrampoline(char* buffer, std::uint32_t capacity) {
    if (buffer == nullptr || capacity == 0) {
        return;
    }
    const std::string name(buffer, strnlen(buffer, capacity));
    const std::optional<std::string> value =
        g_callbacks != nullptr ? g_callbacks->DebuggerProperty(name) : std::nullopt;
    CopyBounded(buffer, capacity, value.value_or(""));
}

} // namespace

IDebuggerCallbacks::~IDebuggerCallbacks() = default;

std::unique_ptr<TDebuggerLibrary> TDebuggerLibrary::Load(std::string_view dllName,
                                                         std::string_view folder) {
    // A name from a data file must not lead the loader out of the debugger folder.
    if (!IsPlainFileName(dllName)) {
        LoadFailed(dllName);
    }
    // The name comes without prefix or extension: "abc" opens libabc.so in the folder.
    std::unique_ptr<TSharedLibrary> library =
        TSharedLibrary::Open(JoinPath(folder, "lib" + std::string(dllName) + ".so"));
    if (library == nullptr) {
        LoadFailed(dllName);
    }
    // A library of another interface would be called with the wrong arguments.
    const auto version = reinterpret_cast<ksdbgAbiVersion_fn>(library->Symbol("ksdbgAbiVersion"));
    if (version == nullptr || version() != KSDBG_ABI_VERSION) {
        LoadFailed(dllName);
    }
    const auto connect = reinterpret_cast<ksdbgConnect_fn>(library->Symbol("ksdbgConnect"));
    if (connect == nullptr) {
        LoadFailed(dllName);
    }
    // The new object takes over the shared library before binding, so the entry pointers and the
    // library they point into are held together. If an entry is missing, the exception destroys
    // both.
    auto made = std::make_unique<TDebuggerLibrary>(TPassKey{}, std::move(library));
    TBinder binder(*made->m_library);
    BindAll(binder, made->m_entry);
    if (!binder.Complete()) {
        LoadFailed(dllName);
    }
    // Done last, when nothing can fail any more. The progress callback isn't part of this call;
    // ProgressCallback hands it out separately.
    connect(&StatusTrampoline, &PropertyTrampoline);
    return made;
}

TDebuggerLibrary::TDebuggerLibrary(TPassKey, std::unique_ptr<TSharedLibrary> library)
    : m_library(std::move(library)) {}

TDebuggerLibrary::~TDebuggerLibrary() = default;

// A leading '!' makes the library's text replace the caller's message instead of following it.
// With the message "Error during stop.", the text "timeout" gives "Error during stop. timeout",
// while "!timeout" gives just "timeout". A null or empty text leaves the message alone.
std::string TDebuggerLibrary::GetDebuggerErrorText(std::string_view message) const {
    const char* const raw = m_entry.getLastError();
    const std::string_view text = raw != nullptr ? std::string_view(raw) : std::string_view();
    if (text.empty()) {
        return std::string(message);
    }
    if (text.front() == '!') {
        return std::string(text.substr(1));
    }
    // A warning without a message of its own is the library's text alone.
    if (message.empty()) {
        return std::string(text);
    }
    return std::string(message) + " " + std::string(text);
}

std::optional<std::string> TDebuggerLibrary::GetRegistersText() const {
    std::vector<char> buffer(KSDBG_REGISTER_TEXT_CAPACITY, '\0');
    if (m_entry.getRegisters(buffer.data(), KSDBG_REGISTER_TEXT_CAPACITY) != 0) {
        return std::nullopt;
    }
    // A library that forgot the terminating zero still cannot make us read past the buffer.
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::optional<std::uint32_t> TDebuggerLibrary::GetRegisterValue(std::string_view name) const {
    // When the library has this entry its answer is final: a failure returns nullopt and doesn't
    // fall back to the text scan.
    if (m_entry.getRegisterValue != nullptr) {
        std::uint32_t value = 0;
        // A string_view need not end in a zero, which the C call needs, hence the copy.
        const std::string text(name);
        if (m_entry.getRegisterValue(text.c_str(), &value) != 0) {
            return std::nullopt;
        }
        return value;
    }
    const std::optional<std::string> text = GetRegistersText();
    return text ? ScanRegisterText(*text, name) : std::nullopt;
}

// Replaces the previous receiver for the whole program; null disconnects it.
void TDebuggerLibrary::SetCallbacks(IDebuggerCallbacks* callbacks) noexcept {
    g_callbacks = callbacks;
}

ksdbgStatusCallback TDebuggerLibrary::StatusCallback() noexcept {
    return &StatusTrampoline;
}

ksdbgPropertyCallback TDebuggerLibrary::PropertyCallback() noexcept {
    return &PropertyTrampoline;
}

ksdbgProgressCallback TDebuggerLibrary::ProgressCallback() noexcept {
    return &ProgressTrampoline;
}

// Resolved relative to the program's own folder, through its parent, so the current directory has
// no influence. Empty when the program's folder can't be determined.
std::optional<std::string> DebuggerLibraryFolder() {
    const std::optional<std::string> program = ProgramDirectory();
    if (!program) {
        return std::nullopt;
    }
    return JoinPath(JoinPath(*program, ".."), "lib/dadarev-studio/debuggers");
}

// Joins the message of each set bit, lowest first. For 5 (bits 0 and 2) the result is the first
// and third messages separated by a comma. Bits from 22 up have no message and are ignored, so a
// nonzero word can still give an empty text.
std::string ObjectAnalyzerErrorText(std::uint32_t word) {
    std::string text;
    for (std::size_t bit = 0; bit < AnalyzerMessages.size(); ++bit) {
        if ((word & (1U << bit)) == 0) {
            continue;
        }
        text += (text.empty() ? "" : ", ") + std::string(AnalyzerMessages[bit]);
    }
    return text;
}

void CopyBounded(char* buffer, std::uint32_t capacity, std::string_view value) noexcept {
    // Capacity 0 must leave here, because capacity - 1 below would wrap to a huge unsigned value.
    if (buffer == nullptr || capacity == 0) {
        return;
    }
    // One byte is kept for the terminating zero: "12345" with capacity 4 becomes "123".
    const std::size_t n = std::min<std::size_t>(value.size(), capacity - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
}

// Walks entries of the form name=value separated by semicolons, comparing the name only at the
// start of an entry. Looking for "SP" in "PC=256;SP=128", the first entry doesn't match, at moves
// to 7, the '=' is found at 9 and the result is 128.
std::optional<std::uint32_t> ScanRegisterText(std::string_view text, std::string_view name) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (StartsText(name, text.substr(at))) {
            const std::size_t eq = text.find('=', at);
            if (eq == std::string_view::npos) {
                return std::nullopt;
            }
            // The last entry may lack its semicolon; find then returns npos and the minimum gives
            // the text's end.
            const std::size_t end = std::min(text.find(';', eq), text.size());
            std::uint32_t value = 0;
            const char* const first = text.data() + eq + 1;
            const char* const last = text.data() + end;
            const auto [ptr, ec] = std::from_chars(first, last, value);
            // The whole field must be a decimal number that fits 32 bits. An empty field, a
            // leading space or trailing characters as in "12h" give nullopt rather than a partial
            // value.
            if (ec != std::errc() || ptr != last) {
                return std::nullopt;
            }
            return value;
        }
        const std::size_t semi = text.find(';', at);
        if (semi == std::string_view::npos) {
            break;
        }
        at = semi + 1;
    }
    return std::nullopt;
}

} // namespace ds
