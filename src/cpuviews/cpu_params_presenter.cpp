/*
 * Builds a table of CPU variants and their data for the target CPU parameter list. RebuildList
 * selects each variant on its CPU object, tests it against the query and stores the texts that
 * CpuParamCells reads from the CPU in that state. The selected variant is therefore shared state:
 * whatever reads a CPU must first select the variant it wants. Headers, hints and cells share one
 * logical column order, and two lookups translate between it and the order of the columns in the
 * grid.
 */
#include "cpuviews/cpu_params_presenter.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "foundation/number_conv.h"

#include <algorithm>
#include <cmath>

namespace ds {

namespace {

std::vector<std::string> Found(const TCpu& cpu, std::initializer_list<std::string_view> required,
                               std::initializer_list<std::string_view> forbidden) {
    // FindDevices may return no list; that counts as no match, so callers get an empty vector and
    // a count of "0".
    const TNewList found =
        cpu.FindDevices(FeatureSetOf(required), FeatureSetOf(forbidden), nullptr);
    return found ? *found : std::vector<std::string>{};
}

std::string CountText(const TCpu& cpu, std::initializer_list<std::string_view> required,
                      std::initializer_list<std::string_view> forbidden) {
    return std::to_string(Found(cpu, required, forbidden).size());
}

std::string Trim3(double value) {
    return FloatToText3Trim(value);
}

// Used by both the count in column 13 and SpecialHint, so the number shown and the names listed
// follow the same filter.
std::vector<std::string> SpecialPeripherals(const TCpu& cpu) {
    return Found(cpu, {"TIMEDUNIVERSAL"}, {"INTERRUPT", "CAN", "ISPIN", "REGISTER"});
}

} // namespace

// The position here is the logical column number, which must agree with the hints and with the
// indices in CpuParamCells. The texts, including their padding spaces, are also the keys by which
// grid columns are matched, so they must equal the grid's headers exactly.
const std::array<std::string, CpuParamColumns>& CpuParamHeaders() {
    static const std::array<std::string, CpuParamColumns> headers{
        " CPU type ", " producer ",     " family ",  " clock ", " dual clock ", " temperature ",
        " #pins ",    " #IO ports ",    " #timers ", " #A/D ",  " #serial ",    " #CAN ",
        " watchdog ", " #special ",     " RAM ",     " ROM ",   " EPROM ",      " FLASH ",
        " OTP ",      " power supply ", " storage "};
    return headers;
}

const std::array<std::string, CpuParamColumns>& CpuParamHints() {
    static const std::array<std::string, CpuParamColumns> hints{
        "CPU type",
        "CPU producer",
        "CPU family",
        "CPU xtal clock",
        "CPU dual clock",
        "CPU operating temperature",
        "Number of pins on CPU package",
        "Number of I-O ports/I-O pins/ext.interrupt pins",
        "Number of timer-counters/compare or reload registers/capture registers",
        "Number of A/D channels and A/D converters",
        "Number of asynchro/synchro serial channels",
        "Number of CAN channels",
        "On-chip watchdog",
        "Special on-chip peripherals, clocked from system prescaler",
        "On-chip RAM size",
        "On-chip ROM size",
        "On-chip EPROM size",
        "On-chip FLASH size",
        "On-chip OTP size",
        "Power supply voltage",
        "Storage temperature"};
    return hints;
}

// Finds where a logical column now stands by comparing header texts from the right. Grid column 0
// isn't compared: it is the answer when no other column matches, so 0 can also mean that the
// header is absent. The logical index must be within the header array, as it isn't checked.
int GridColumnOf(const std::vector<std::string>& gridHeaders, int logical) {
    const std::string& header = CpuParamHeaders()[static_cast<std::size_t>(logical)];
    for (int grid = std::min<int>(CpuParamColumns, static_cast<int>(gridHeaders.size())) - 1;
         grid >= 1; --grid) {
        if (gridHeaders[static_cast<std::size_t>(grid)] == header) {
            return grid;
        }
    }
    return 0;
}

// The reverse lookup. An index outside the grid and an unknown header both give the last logical
// column, which is why the loop can stop before it.
int LogicalColumnOf(const std::vector<std::string>& gridHeaders, int grid) {
    if (grid < 0 || grid >= static_cast<int>(gridHeaders.size())) {
        return CpuParamColumns - 1;
    }
    for (int logical = 0; logical < CpuParamColumns - 1; ++logical) {
        if (CpuParamHeaders()[static_cast<std::size_t>(logical)] ==
            gridHeaders[static_cast<std::size_t>(grid)]) {
            return logical;
        }
    }
    return CpuParamColumns - 1;
}

// Converts bytes to addressing units, then to K only above 2048 units, dropping the remainder.
// With width 8, 2048 gives "2048 B" and 3000 gives "2 KB"; with width 16, 65536 bytes become 32768
// units and give "32 KW".
std::string MemorySizeText(std::int64_t bytes, int accessWidth) {
    std::string suffix = "B";
    std::int64_t value = bytes;
    if (accessWidth > 8) {
        value /= accessWidth / 8;
        suffix = accessWidth == 16 ? "W" : accessWidth == 32 ? "L" : "X";
    }
    if (value > 2048) {
        return std::to_string(value / 1024) + " K" + suffix;
    }
    return std::to_string(value) + " " + suffix;
}

// Describes the variant currently selected on the CPU, so the caller selects it beforehand.
std::array<std::string, CpuParamColumns> CpuParamCells(const TCpu& cpu) {
    std::array<std::string, CpuParamColumns> cells;
    cells[0] = cpu.GetVariantName();
    cells[1] = cpu.Producer();
    cells[2] = cpu.GetFamily();
    const double lo = cpu.GetXtalMin();
    const double hi = cpu.GetXtalMax();
    cells[3] = lo < hi ? Trim3(lo) + " to " + Trim3(hi) + " MHz" : Trim3(hi) + " MHz";
    const double lowLo = cpu.GetLowXtalMin();
    const double lowHi = cpu.GetLowXtalMax();
    // A maximum of zero or less means no dual clock. A range starting at 1000 kHz or more is
    // divided down to MHz, so 1000 to 16000 becomes 1 to 16 MHz; a single value stays in kHz
    // whatever its size.
    if (lowHi <= 0) {
        cells[4] = "no";
    } else if (lowLo >= lowHi) {
        cells[4] = Trim3(lowHi) + " kHz";
    } else if (lowLo >= 1000) {
        cells[4] = Trim3(lowLo / 1000) + " to " + Trim3(lowHi / 1000) + " MHz";
    } else {
        cells[4] = Trim3(lowLo) + " to " + Trim3(lowHi) + " kHz";
    }
    // One call supplies both temperature columns, so column 20 is filled here, out of sequence.
    std::array<std::int32_t, 4> ranges{};
    cpu.GetVariantRanges(ranges);
    cells[5] = std::to_string(ranges[3]) + " to " + std::to_string(ranges[2]) + "\u00B0C";
    cells[20] = std::to_string(ranges[0]) + " to " + std::to_string(ranges[1]) + "\u00B0C";
    cells[6] = std::to_string(cpu.GetPinCount());
    cells[7] = CountText(cpu, {"PORT"}, {"ISPIN"}) + "/" + CountText(cpu, {"PORT", "ISPIN"}, {}) +
               "/" + CountText(cpu, {"INTERRUPT", "ISPIN"}, {});
    cells[8] = CountText(cpu, {"TCOUNTER"}, {"WATCHDOG", "ISPIN"}) + "/" +
               CountText(cpu, {"TIMER"}, {"ISPIN"}) + "/" + CountText(cpu, {"T_CAP"}, {"ISPIN"});
    cells[9] = CountText(cpu, {"ADC", "ISPIN"}, {}) + "/" + CountText(cpu, {"ADC_C"}, {});
    cells[10] = CountText(cpu, {"SERIAL", "ASYNCHRO", "VIS"}, {"ISPIN"}) + "/" +
                CountText(cpu, {"SERIAL", "SCLK", "VIS"}, {"ISPIN"});
    cells[11] = CountText(cpu, {"CAN", "VIS"}, {"ISPIN"});
    cells[12] = Found(cpu, {"WATCHDOG"}, {}).empty() ? "no" : "yes";
    cells[13] = std::to_string(SpecialPeripherals(cpu).size());
    // Memory sizes are counted in the addressing unit of the first address space; without one, 8
    // bits keeps them in bytes.
    int width = 8;
    if (const auto space = cpu.GetAddressSpace(); space && !space->empty()) {
        width = space->front().AddressingUnit;
    }
    const auto size = [width](double bytes) {
        return MemorySizeText(static_cast<std::int64_t>(std::llround(bytes)), width);
    };
    cells[14] = size(cpu.GetOnChipRAM());
    cells[15] = size(cpu.GetOnChipROM());
    cells[16] = size(cpu.GetOnChipEPROM());
    cells[17] = size(cpu.GetOnChipFLASH());
    cells[18] = size(cpu.GetOnChipOTP());
    float lowest = 0;
    float highest = 0;
    cpu.GetSupplyVoltageRange(lowest, highest);
    cells[19] =
        lowest < highest ? Trim3(lowest) + " to " + Trim3(highest) + " V" : Trim3(highest) + "V";
    return cells;
}

// Rows keep the CPU pointers without owning them, so the CPUs must outlive the rows. Each CPU is
// left with the last variant that was selected on it. The producer list isn't cleared here, so it
// grows over successive rebuilds.
void TCpuParamsPresenter::RebuildList(const std::vector<TCpu*>& cpus, const TCpuQuery& query) {
    m_rows.clear();
    m_examined = 0;
    for (TCpu* cpu : cpus) {
        if (cpu == nullptr) {
            continue;
        }
        for (const std::string& variant : cpu->GetVariantList()) {
            // Counted before any test, so the total in the caption includes variants that fail
            // selection, don't match or are already listed.
            ++m_examined;
            if (!cpu->SelectVariant(variant) || !Matches(*cpu, query)) {
                continue;
            }
            // A variant name appears once even when several CPUs offer it; the first match
            // supplies the row.
            const bool listed =
                std::any_of(m_rows.begin(), m_rows.end(),
                            [&](const TCpuParamsRow& row) { return row.variant == variant; });
            if (listed) {
                continue;
            }
            const std::string producer = cpu->Producer();
            if (std::find(m_producers.begin(), m_producers.end(), producer) == m_producers.end()) {
                m_producers.push_back(producer);
            }
            m_rows.push_back({variant, cpu, CpuParamCells(*cpu)});
        }
    }
}

std::string TCpuParamsPresenter::CaptionText() const {
    return std::string(Caption) + ", #CPUs: " + std::to_string(m_rows.size()) + " of " +
           std::to_string(m_examined);
}

std::vector<std::string> TCpuParamsPresenter::FamiliesOf(const std::vector<TCpu*>& cpus,
                                                         std::string_view producer) {
    std::vector<std::string> families;
    for (const TCpu* cpu : cpus) {
        if (cpu != nullptr && (producer == "all" || cpu->Producer() == producer)) {
            families.push_back(cpu->GetFamily());
        }
    }
    // Added before sorting so that the later find always succeeds; erasing at end() would be
    // undefined. A family itself called "all" merges with this entry.
    families.emplace_back("all");
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    // "all" leads the list whatever it sorts like.
    families.erase(std::find(families.begin(), families.end(), "all"));
    families.insert(families.begin(), "all");
    return families;
}

std::string TCpuParamsPresenter::SpecialHint(std::size_t row) const {
    if (row >= m_rows.size() || m_rows[row].cpu == nullptr) {
        return {};
    }
    TCpu& cpu = *m_rows[row].cpu;
    (void)cpu.SelectVariant(m_rows[row].variant);
    const std::vector<std::string> names = SpecialPeripherals(cpu);
    if (names.empty()) {
        return "There are no special timed peripherals";
    }
    std::string text = "Special timed peripherals: ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : ",") + names[i];
    }
    return text;
}

} // namespace ds
