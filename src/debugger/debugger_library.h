#pragma once
// One loaded debugger library and its bound entry points. A debug run owns it from the start
// of the run to its end; the library is found only in the installation's debugger folder, and
// it must export every entry point the front end calls.

#include "debugger/ksdbg_abi.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TSharedLibrary;

// What the library's callbacks reach while a run is initialized: the session's state and the
// CPU bean's debugger properties.
class IDebuggerCallbacks {
public:
    virtual ~IDebuggerCallbacks();
    virtual void DebugStatusChanged(std::uint16_t code) = 0;
    // The displayed value of the debugger property with the symbol; nullopt when the CPU bean
    // has no such property (or no properties).
    [[nodiscard]] virtual std::optional<std::string> DebuggerProperty(std::string_view symbol) = 0;
    // A long library call (object file, download, verification) reached position 0 to 100;
    // false when the user cancelled it.
    [[nodiscard]] virtual bool ProgressStep(int position) = 0;
};

// The entry points the front end binds, in binding order; null when not exported (only for
// getRegisterValue and those never called).
struct TDebuggerEntryPoints {
    ksdbgInitDebug_fn initDebug = nullptr;
    ksdbgDoneDebug_fn doneDebug = nullptr;
    ksdbgGetIdentification_fn getIdentification = nullptr;
    ksdbgGetDebugStatus_fn getDebugStatus = nullptr;
    ksdbgGetLastError_fn getLastError = nullptr;
    ksdbgGetRegisters_fn getRegisters = nullptr;
    ksdbgSetRegisters_fn setRegisters = nullptr;
    ksdbgGetRegisterValue_fn getRegisterValue = nullptr;
    ksdbgUnused_fn readMem = nullptr;
    ksdbgWriteMem_fn writeMem = nullptr;
    ksdbgUnused_fn verifyMem = nullptr;
    ksdbgReadMemHideBreaks_fn readMemHideBreaks = nullptr;
    ksdbgReadIntVect_fn readIntVect = nullptr;
    ksdbgUnused_fn readPort = nullptr;
    ksdbgUnused_fn writePort = nullptr;
    ksdbgLoad_fn load = nullptr;
    ksdbgVerify_fn verify = nullptr;
    ksdbgRun_fn run = nullptr;
    ksdbgSingleStep_fn singleStep = nullptr;
    ksdbgStop_fn stop = nullptr;
    ksdbgReset_fn reset = nullptr;
    ksdbgAddress_fn setBreak = nullptr;
    ksdbgAddress_fn clearBreak = nullptr;
    ksdbgUnused_fn setAllBreaks = nullptr;
    ksdbgClearAllBreaks_fn clearAllBreaks = nullptr;
    ksdbgSetBusBreak_fn setBusBreak = nullptr;
    ksdbgUnused_fn clearBusBreak = nullptr;
    ksdbgClearAllBusBreaks_fn clearAllBusBreaks = nullptr;
    ksdbgIdle_fn idle = nullptr;
    ksdbgInitObjectInfo_fn initObjectInfo = nullptr;
    ksdbgClearObjectInfo_fn clearObjectInfo = nullptr;
    ksdbgObjInitialized_fn objInitialized = nullptr;
    ksdbgGetAllModules_fn getAllModules = nullptr;
    ksdbgGetAddrFromLine_fn getAddrFromLine = nullptr;
    ksdbgGetLineFromAddr_fn getLineFromAddr = nullptr;
    ksdbgGetNextLine_fn getNextLine = nullptr;
    ksdbgGetAllSymbols_fn getAllSymbols = nullptr;
    ksdbgUnused_fn findSymbolNormal = nullptr;
    ksdbgFindSymbolAdvanced_fn findSymbolAdvanced = nullptr;
    ksdbgGetSymbolInfo_fn getSymbolInfo = nullptr;
    ksdbgGetUsedMemory_fn getUsedMemory = nullptr;
    ksdbgGetInitMemory_fn getInitMemory = nullptr;
    ksdbgGetLastAddr_fn getLastAddr = nullptr;
    ksdbgGetNextAddr_fn getNextAddr = nullptr;
    ksdbgUnused_fn getStartingAddr = nullptr;
    ksdbgUnused_fn insertLine = nullptr;
    ksdbgUnused_fn deleteLine = nullptr;
    ksdbgSetActualAddr_fn setActualAddr = nullptr;
    ksdbgGetActualAddr_fn getActualAddr = nullptr;
    ksdbgFindUnitNr_fn findUnitNr = nullptr;
    ksdbgFindUnitName_fn findUnitName = nullptr;
    ksdbgGetRootUnit_fn getRootUnit = nullptr;
    ksdbgUnused_fn getAbsName = nullptr;
    ksdbgNearToFarAddr_fn nearToFarAddr = nullptr;
    ksdbgUnused_fn searchUserType = nullptr;
    ksdbgSearchUserTypeNo_fn searchUserTypeNo = nullptr;
    ksdbgVoid_fn initDisass = nullptr;
    ksdbgVoid_fn doneDisass = nullptr;
    ksdbgUnused_fn disass = nullptr;
    ksdbgDumbDisass_fn dumbDisass = nullptr;
};

class TDebuggerLibrary final {
public:
    // Loads "lib" + dllName + ".so" from the folder (absolute) and binds it. Throws
    // "Error during loading debugger-DLL: \"NAME\"" for a name holding a path, a library that
    // cannot be loaded, of another interface version, or missing an entry point it must have.
    [[nodiscard]] static std::unique_ptr<TDebuggerLibrary> Load(std::string_view dllName,
                                                                std::string_view folder);
    ~TDebuggerLibrary();
    TDebuggerLibrary(const TDebuggerLibrary&) = delete;
    TDebuggerLibrary& operator=(const TDebuggerLibrary&) = delete;

    [[nodiscard]] const TDebuggerEntryPoints& Entry() const noexcept { return m_entry; }

    // The library's text for its last failure combined with message: the message alone for no
    // text, the text alone (without its "!") when it starts with "!" or there is no message,
    // else both.
    [[nodiscard]] std::string GetDebuggerErrorText(std::string_view message) const;
    // The value of a register: through getRegisterValue when the library has it, else from the
    // register text. nullopt when it cannot be read.
    [[nodiscard]] std::optional<std::uint32_t> GetRegisterValue(std::string_view name) const;
    // The register text; nullopt when getRegisters fails.
    [[nodiscard]] std::optional<std::string> GetRegistersText() const;

    // The callbacks handed to the library (at loading and to initDebug) reach these while
    // registered; nullptr ends it.
    static void SetCallbacks(IDebuggerCallbacks* callbacks) noexcept;
    [[nodiscard]] static ksdbgStatusCallback StatusCallback() noexcept;
    [[nodiscard]] static ksdbgPropertyCallback PropertyCallback() noexcept;
    [[nodiscard]] static ksdbgProgressCallback ProgressCallback() noexcept;

    struct TPassKey {};
    TDebuggerLibrary(TPassKey, std::unique_ptr<TSharedLibrary> library);

private:
    std::unique_ptr<TSharedLibrary> m_library;
    TDebuggerEntryPoints m_entry;
};

// The installation's folder of debugger libraries (beside the program's folder); nullopt when
// the program's folder is unknown.
[[nodiscard]] std::optional<std::string> DebuggerLibraryFolder();

// The texts of the object analyzer's error bits, ascending, separated by ", "; empty for 0.
[[nodiscard]] std::string ObjectAnalyzerErrorText(std::uint32_t word);

// Copies value into a buffer of capacity bytes, cut to fit, always zero-terminated (nothing
// for capacity 0).
void CopyBounded(char* buffer, std::uint32_t capacity, std::string_view value) noexcept;

// The value of the named register in a register text: entries separated by ";", an entry
// matches when it starts with the name ignoring case, its value follows "=" in decimal and
// must fit 32 bits. nullopt when no entry matches or the value does not convert.
[[nodiscard]] std::optional<std::uint32_t> ScanRegisterText(std::string_view text,
                                                            std::string_view name);

} // namespace ds
