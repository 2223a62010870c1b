// The library as the front end finds it: in the build's debugger folder, of the interface's
// version, exporting the target's, the object analyzer's and the disassembler's entry points by
// name.

#include "debugger/ksdbg_abi.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// Loads the debugger library with dlopen for the length of a test and looks up its entry points by
// name. The test first makes sure the library loaded, then compares its interface version with the
// header's, and then checks that the listed names are exported and that an internal decoder method
// is not. The handle belongs to the object, so addresses taken from it are valid only while it
// lives.
class TLoaded {
public:
    // RTLD_NOW resolves undefined functions at once, so a missing one fails here and not at a
    // later call. RTLD_LOCAL keeps the library's symbols out of later lookups by other libraries.
    explicit TLoaded(const std::string& path)
        : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~TLoaded() {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    // A copy would close the same handle a second time.
    TLoaded(const TLoaded&) = delete;
    TLoaded& operator=(const TLoaded&) = delete;
    [[nodiscard]] void* Handle() const { return m_handle; }
    // Gives null for an unknown name. Check Handle first: with glibc a null handle means
    // RTLD_DEFAULT, and dlsym would search the whole program instead.
    [[nodiscard]] void* Symbol(const char* name) const { return dlsym(m_handle, name); }

private:
    void* m_handle;
};

// The last check uses the mangled name of ds::TAvrDecoder::Decode with its parameter types, so the
// string has to follow that signature to keep its meaning.
TEST(EntryPoints, TheDebuggerFolderHoldsTheTargetAnalyzerAndDisassembler) {
    const TLoaded library(std::string(DS_DEBUGGER_FOLDER) + "/libksdbg_simavr.so");
    // The dlerror text tells why loading failed, such as a missing file or an unresolved symbol.
    ASSERT_NE(library.Handle(), nullptr) << dlerror();
    const auto version = reinterpret_cast<ksdbgAbiVersion_fn>(library.Symbol("ksdbgAbiVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), KSDBG_ABI_VERSION);
    // Names are looked up exactly as spelled, so these functions need C linkage; a mangled C++
    // name would not be found.
    const char* const exported[] = {"ksdbgConnect",
                                    "getLastError",
                                    "initObjectInfo",
                                    "clearObjectInfo",
                                    "objInitialized",
                                    "getAllModules",
                                    "getAddrFromLine",
                                    "getLineFromAddr",
                                    "getNextLine",
                                    "getAllSymbols",
                                    "findSymbolAdvanced",
                                    "getSymbolInfo",
                                    "getUsedMemory",
                                    "getInitMemory",
                                    "getLastAddr",
                                    "getNextAddr",
                                    "setActualAddr",
                                    "getActualAddr",
                                    "findUnitNr",
                                    "findUnitName",
                                    "getRootUnit",
                                    "nearToFarAddr",
                                    "searchUserTypeNo",
                                    "initDisass",
                                    "doneDisass",
                                    "dumbDisass",
                                    "initDebug",
                                    "doneDebug",
                                    "getIdentification",
                                    "getDebugStatus",
                                    "getRegisters",
                                    "setRegisters",
                                    "getRegisterValue",
                                    "writeMem",
                                    "readMemHideBreaks",
                                    "readIntVect",
                                    "load",
                                    "verify",
                                    "run",
                                    "singleStep",
                                    "stop",
                                    "reset",
                                    "setBreak",
                                    "clearBreak",
                                    "clearAllBreaks",
                                    "setBusBreak",
                                    "clearAllBusBreaks",
                                    "idle"};
    // Only presence is checked, as none of these functions is called. EXPECT lets one run report
    // each missing name.
    for (const char* name : exported) {
        EXPECT_NE(library.Symbol(name), nullptr) << name;
    }
    // Only the interface is exported, not the units behind it.
    EXPECT_EQ(library.Symbol("_ZN2ds11TAvrDecoder6DecodeEPKhjj"), nullptr);
}

} // namespace
