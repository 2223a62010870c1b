#pragma once
// C expressions over the program's debug information: an expression such as buf[3], *p,
// rec.mode, ptr->next->val, \module.name or @W0x100 is resolved into a symbol record, a type and
// a target address, its value printed as C-like text by its type, and a new value typed by the
// user written back. Every failure is a result code, never a raised error.

#include "debugger/expression_lexer.h"
#include "debugger/i_debug_evaluator.h"
#include "debugger/ksdbg_abi.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TDebuggerLibrary;
class TTargetMemoryCache;

// The library's object information and the registers, as the evaluator asks for them.
class IDebugSymbols {
public:
    virtual ~IDebugSymbols();
    // The analyzer's error word; 0 when the symbol is visible (module empty: the scope).
    [[nodiscard]] virtual std::uint32_t GetSymbolInfo(std::string_view name, ksdbgSymbol& info,
                                                      std::string_view module) = 0;
    [[nodiscard]] virtual bool FindUnitName(std::string_view name) = 0;
    [[nodiscard]] virtual std::optional<std::uint32_t> NearToFarAddr(std::uint32_t address) = 0;
    // nullptr when the library has no such basic type.
    [[nodiscard]] virtual const ksdbgType* SearchUserTypeNo(std::uint16_t basicType) = 0;
    [[nodiscard]] virtual std::optional<std::uint32_t> RegisterValue(std::string_view name) = 0;
    // The registers text "NAME=value;"; false when the library refused it.
    [[nodiscard]] virtual bool SetRegisters(std::string_view text) = 0;
};

// The answers of the library the getter gives (null: no run, every question fails).
class TLibrarySymbols final : public IDebugSymbols {
public:
    explicit TLibrarySymbols(std::function<const TDebuggerLibrary*()> library)
        : m_library(std::move(library)) {}
    [[nodiscard]] std::uint32_t GetSymbolInfo(std::string_view name, ksdbgSymbol& info,
                                              std::string_view module) override;
    [[nodiscard]] bool FindUnitName(std::string_view name) override;
    [[nodiscard]] std::optional<std::uint32_t> NearToFarAddr(std::uint32_t address) override;
    [[nodiscard]] const ksdbgType* SearchUserTypeNo(std::uint16_t basicType) override;
    [[nodiscard]] std::optional<std::uint32_t> RegisterValue(std::string_view name) override;
    [[nodiscard]] bool SetRegisters(std::string_view text) override;

private:
    std::function<const TDebuggerLibrary*()> m_library;
};

class TDebugEvaluator final : public IDebugEvaluator {
public:
    // Both must outlive the evaluator.
    TDebugEvaluator(IDebugSymbols& symbols, TTargetMemoryCache& cache)
        : m_symbols(symbols), m_cache(cache) {}

    [[nodiscard]] TEvalResult EvaluateExpression(std::string_view expression,
                                                 std::uint8_t flags) override;
    [[nodiscard]] TEvalResult ModifyExpression(std::string_view expression,
                                               std::string_view newValue,
                                               std::uint8_t flags) override;

private:
    struct TResolved {
        ksdbgSymbol Record{};
        // A copy of the basic type of the memory-access form, sized by its letter.
        ksdbgType MemoryType{};
        const ksdbgType* Type = nullptr;
        std::uint32_t Address = 0;
        bool HaveSymbol = false;
        bool OwnAddress = false;
        std::string Pending;
        std::string Module;
        int Code = 0;
        bool Failed = false;
        // A dereferenced pointer held 0: nothing may be written there.
        bool ThroughNull = false;
    };

    bool Resolve(std::string_view expression, TResolved& r);
    void Fail(TResolved& r, int code);
    void ResolveIdentifier(TResolved& r);
    void ResolveIndexes(TResolved& r);
    void ParseMemoryAccess(TResolved& r);
    void ApplyDerefs(TResolved& r);
    void SelectMember(TResolved& r, std::string_view name);
    [[nodiscard]] std::optional<std::uint32_t> GetSymbolAddress(const ksdbgSymbol& record);

    // A register-held record's address field is its byte offset in the run of registers the
    // library names: these read and write count bytes there, lowest first, the run's other bytes
    // kept (count 0 or 4 at offset 0: the whole value). Reads give none, and writes false, for
    // bytes beyond the 32 bits of a register value or a register the library cannot give.
    [[nodiscard]] std::optional<std::uint32_t> ReadRegisterRun(const ksdbgSymbol& record,
                                                               std::uint32_t count);
    [[nodiscard]] bool WriteRegisterRun(const ksdbgSymbol& record, std::uint32_t count,
                                        std::uint32_t value);
    [[nodiscard]] std::uint32_t ReadSymbolValue(const ksdbgSymbol& record, const ksdbgType* type,
                                                std::uint32_t address, bool& ok);
    [[nodiscard]] bool WriteSymbolValue(const ksdbgSymbol& record, const ksdbgType* type,
                                        std::uint32_t address, std::uint32_t value);
    // The full address a pointer holds; isNull, when given, tells whether its value was 0.
    [[nodiscard]] std::uint32_t ReadPointerTarget(const ksdbgSymbol& record, const ksdbgType* type,
                                                  std::uint32_t address, bool& ok,
                                                  bool* isNull = nullptr);
    // A basic value: a bit field's bits, widened by the basic type.
    [[nodiscard]] std::int64_t ReadBasic(const ksdbgSymbol& record, const ksdbgType* type,
                                         std::uint32_t address, bool& ok);
    [[nodiscard]] bool WriteBasic(const ksdbgSymbol& record, const ksdbgType* type,
                                  std::uint32_t address, std::uint32_t value);

    bool Print(const ksdbgSymbol& record, const ksdbgType* type, std::uint8_t flags,
               std::uint32_t address, std::string& text);
    bool PrintRecord(const ksdbgSymbol& record, const ksdbgType* type, std::uint8_t flags,
                     std::uint32_t address, std::string& text);
    bool PrintArray(const ksdbgSymbol& record, const ksdbgType* type, std::uint8_t flags,
                    std::uint32_t address, std::string& text);
    bool PrintPointer(const ksdbgSymbol& record, const ksdbgType* type, std::uint8_t flags,
                      std::uint32_t address, std::string& text);
    bool PrintMembers(const ksdbgSymbol& record, const ksdbgType* type, std::uint8_t flags,
                      std::uint32_t address, std::string& text);
    bool PrintBasic(const ksdbgSymbol& record, const ksdbgType* type, std::uint8_t flags,
                    std::uint32_t address, std::string& text);
    // Up to count characters between double quotes, stopping at a zero byte, counted into
    // printed; false on a failed read. They are read from the run of registers of run, else from
    // memory at the address.
    bool PrintCharacters(const ksdbgSymbol* run, std::uint32_t address, std::uint32_t count,
                         std::string& text, std::uint32_t* printed = nullptr);

    int WriteNewValue(TResolved& r, std::string_view text, std::uint8_t flags);

    IDebugSymbols& m_symbols;
    TTargetMemoryCache& m_cache;
    TLex m_lex;
    int m_depth = 0;
};

} // namespace ds
