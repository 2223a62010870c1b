#pragma once
// Manifest constants: named values that replace the numbers of register-access calls in
// generated code. A run collects its constants; the generation gathers them, keeps a copy per
// bean under "~LASTGEN" in the code folder, and the CPU bean's run writes them all out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// What a constant says about the register write it came from.
struct TConstRegInfo {
    std::string registerName;
    int width = 0;
    std::int64_t setBits = 0;
    std::int64_t clearBits = 0;
};

struct TManifestConst {
    std::string name;
    std::string value; // decimal text
    std::optional<TConstRegInfo> reg;
};

// A list of constants in insertion order until sorted; names compare ignoring case.
class TManifestConstList final {
public:
    [[nodiscard]] const TManifestConst* Find(std::string_view name) const;
    void Add(TManifestConst c) { m_items.push_back(std::move(c)); }
    void Sort(); // by name, ignoring case; stable
    void Clear() noexcept { m_items.clear(); }
    [[nodiscard]] const std::vector<TManifestConst>& Items() const noexcept { return m_items; }
    [[nodiscard]] std::size_t Count() const noexcept { return m_items.size(); }

private:
    std::vector<TManifestConst> m_items;
};

// Constant-name suffixes of the register-access kinds.
enum class TConstSuffix : std::uint8_t { None, MaskOr, MaskAnd, MaskXor, Extra, Bit };

// Names the constant for one value of a register access and records it in the run's list:
// "C_" + bean + "_reg_" + register + suffix, then with "_0", "_1", ... appended until a name is
// free or already holds the same value (in the run, and in the generation's list when given).
std::string NameManifestConstant(TManifestConstList& run, const TManifestConstList* generated,
                                 std::string_view beanName, TConstSuffix suffix,
                                 std::string_view extra, const TConstRegInfo& reg,
                                 std::int64_t value);

// Where a bean's previous constants are kept: in the code (events) folder, so that the copy
// one generation writes is the one the next generation reads.
[[nodiscard]] std::string LastGenCopyName(std::string_view beanName, std::string_view ext);

inline constexpr std::string_view LastGenHeader =
    "; This is an automaticaly generated file from Dadarev Studio, please do not modify it !";

struct TManifestFinishInput {
    std::string ext;        // the compiler's ManifestConsts extension; empty gives "CH"
    bool dontWrite = false; // the bean's code generation mode is DONT_WRITE
    // Lines of the previous copy, nullopt when there is none.
    std::optional<std::vector<std::string>> previousCopy;
    bool isCpuBean = false;
    std::string beanName;
};

struct TNamedTextList {
    std::string name;
    std::vector<std::string> items;
};

struct TManifestFinishResult {
    std::string ext;                         // the extension used
    std::vector<std::string> appendedSource; // lines for the CPU bean's working source
    std::vector<TNamedTextList> lists;       // the eight lists for the CPU bean's run
    std::string copyName;                    // "~LASTGEN\" + bean + ".G_" + ext
    std::vector<std::string> copyLines;      // the new copy of the bean's constants
};

// Closes a run's constant list: drops stale comments of the previous copy, moves the run's
// constants to the generation's list and the vanished previous ones to the obsolete list, and
// gives the new copy and, for the CPU bean, what its run must go on with. The run's list is
// emptied.
[[nodiscard]] TManifestFinishResult FinishManifestConstants(TManifestConstList& run,
                                                            TManifestConstList& generated,
                                                            TManifestConstList& obsolete,
                                                            const TManifestFinishInput& in);

} // namespace ds
