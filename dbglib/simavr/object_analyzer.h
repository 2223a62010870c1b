#pragma once
// The analysed program behind the object analyzer's entry points: the ELF image, its DWARF
// index, the used-memory chain, the lists handed out and the scope address of symbol look-ups.
// The entry layer owns one between initObjectInfo and clearObjectInfo.

#include "debugger/ksdbg_abi.h"

#include "dwarf_index.h"
#include "elf_image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {

class TObjectAnalyzer final {
public:
    // Answers false when the user cancelled.
    using TProgress = std::function<bool(int)>;

    // The program dir + name + ".elf", else the first such file in dir's direct subfolders in
    // name order. Throws "File not found or cannot open" when there is none.
    [[nodiscard]] static std::string FindProgram(const std::string& dir, const std::string& name);
    // Reads the file; throws the analyzer's errors ("Process canceled" when progress says so).
    [[nodiscard]] static std::unique_ptr<TObjectAnalyzer> Read(const std::string& path,
                                                               const TProgress& progress);
    TObjectAnalyzer(std::vector<std::uint8_t> bytes, const TProgress& progress);

    [[nodiscard]] const TElfImage& Image() const noexcept { return *m_image; }
    [[nodiscard]] const TDwarfIndex& Index() const noexcept { return *m_index; }

    [[nodiscard]] const ksdbgNameList* Modules();
    [[nodiscard]] const ksdbgNameList* Symbols(std::uint16_t unit);
    [[nodiscard]] const ksdbgUsedMemory* UsedMemory() const;
    // The end of the code that holds the address: its line sequence, else its code section.
    [[nodiscard]] std::optional<std::uint32_t> LastAddr(std::uint32_t address) const;
    // The name of the function or variable at the address, else of the ELF symbol there.
    [[nodiscard]] std::string SymbolAt(std::uint32_t address) const;
    // 0 visible in the scope, the "Symbol not found" bit, or the "not in the visible block" bit.
    [[nodiscard]] std::uint32_t SymbolInfo(std::string_view name, ksdbgSymbol& info,
                                           std::string_view module) const;
    void SetActualAddr(std::uint32_t address) noexcept { m_actual = address; }
    [[nodiscard]] std::uint32_t ActualAddr() const noexcept { return m_actual; }

private:
    void BuildUsedMemory();
    [[nodiscard]] const ksdbgSymbol* Visible(std::string_view name) const;

    std::unique_ptr<TElfImage> m_image;
    std::unique_ptr<TDwarfIndex> m_index;
    std::vector<ksdbgUsedMemory> m_memory;
    std::vector<const char*> m_moduleNames;
    ksdbgNameList m_moduleList{};
    std::vector<const char*> m_symbolNames;
    std::vector<const ksdbgSymbol*> m_symbolRecords;
    ksdbgNameList m_symbolList{};
    std::uint32_t m_actual = 0;
};

} // namespace ds
