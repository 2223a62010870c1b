#pragma once
// The CPU Parameters Overview: one row per CPU variant of the browsing CPU beans that meets the
// query, with its producer, family, clocks, temperatures, pins, peripheral counts, memory sizes
// and supply voltage; the command that adds the selected row's CPU to the project.

#include "cpuviews/cpu_query.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ds {

class TCpu;

inline constexpr int CpuParamColumns = 21;

// The column headers (with their blanks) and hints, by logical column.
[[nodiscard]] const std::array<std::string, CpuParamColumns>& CpuParamHeaders();
[[nodiscard]] const std::array<std::string, CpuParamColumns>& CpuParamHints();
// The grid column showing the logical column: found by header from column 20 down to 1, else 0.
[[nodiscard]] int GridColumnOf(const std::vector<std::string>& gridHeaders, int logical);
// The logical column of a grid column: the first of 0..19 with its header, else 20.
[[nodiscard]] int LogicalColumnOf(const std::vector<std::string>& gridHeaders, int grid);

// "4 KB", "512 B", "2048 B", "3 KW": bytes in the CPU's address units ("B" bytes, "W" 16-bit,
// "L" 32-bit, "X" other), above 2048 in K.
[[nodiscard]] std::string MemorySizeText(std::int64_t bytes, int accessWidth);
// The cells of the CPU bean's selected variant, by logical column.
[[nodiscard]] std::array<std::string, CpuParamColumns> CpuParamCells(const TCpu& cpu);

struct TCpuParamsRow {
    std::string variant;
    TCpu* cpu = nullptr;
    std::array<std::string, CpuParamColumns> cells;
};

class TCpuParamsPresenter final {
public:
    static constexpr std::string_view Caption = "CPU Parameters Overview";

    // Lists every variant of the beans (in the given order) that meets the query, each name
    // once; the caption counts the rows and the variants examined.
    void RebuildList(const std::vector<TCpu*>& cpus, const TCpuQuery& query);
    [[nodiscard]] const std::vector<TCpuParamsRow>& Rows() const { return m_rows; }
    [[nodiscard]] int Examined() const { return m_examined; }
    [[nodiscard]] std::string CaptionText() const;
    // The producers seen in the rows, in order of appearance.
    [[nodiscard]] const std::vector<std::string>& Producers() const { return m_producers; }
    // "all" and the sorted families of the beans of the producer ("all": of every bean).
    [[nodiscard]] static std::vector<std::string> FamiliesOf(const std::vector<TCpu*>& cpus,
                                                             std::string_view producer);
    // The special timed peripherals hint of a row.
    [[nodiscard]] std::string SpecialHint(std::size_t row) const;

private:
    std::vector<TCpuParamsRow> m_rows;
    std::vector<std::string> m_producers;
    int m_examined = 0;
};

} // namespace ds
