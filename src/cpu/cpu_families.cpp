/*
 * Implements the working parts of the built-in CPU beans and registers a factory for each model
 * name. Constant pin runs pass through AddPins into the CPU project, and the address spaces and
 * the fixed part of the memory map are put together with Area. In TMPC5554 a prescaler change
 * reads the PLL items, ClockPLLSet looks for the factors, and the resulting tick clock becomes the
 * current speed frequency. tDavez loads its model in the constructor, so the description step that
 * follows finds it in place.
 */
#include "cpu/cpu_families.h"

#include "cpu/i_cpu_project.h"
#include "cpu/unsupported_cpu.h"
#include "items/insp_item.h"
#include "project/comp.h"
#include "project/cpu_items.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

// A run of package pins: first to last, both included.
struct TPinRun {
    std::uint16_t First;
    std::uint16_t Last;
};

// Expands each run into single pins, all under one supply kind: {234, 254} makes 21 calls, {104,
// 104} makes one, and a run whose First is above its Last makes none.
void AddPins(TCpu& cpu, TSupplyKind kind, std::initializer_list<TPinRun> runs) {
    for (const TPinRun& run : runs) {
        // The counter is wider than the 16-bit pin fields so that a run ending at 65535 can
        // finish; a 16-bit counter would wrap to 0 and never pass Last.
        for (std::uint32_t pin = run.First; pin <= run.Last; ++pin) {
            CpuProject().AddOtherConnectionPin(cpu, kind, static_cast<std::uint16_t>(pin));
        }
    }
}

TMemoryDef Area(std::int64_t start, std::int64_t size, std::uint16_t kind) {
    TMemoryDef area;
    area.Start = start;
    area.Size = size;
    area.AddressingUnit = 8;
    area.Kind = kind;
    return area;
}

} // namespace

TMpcFamilyCpu::~TMpcFamilyCpu() = default;

std::vector<TMemoryDef> TMpcFamilyCpu::SixteenMegabyteSpace() {
    return {Area(0, 0x1000000, 0)};
}

TMpc56xCpu::~TMpc56xCpu() = default;
tMPC561::~tMPC561() = default;
tMPC562::~tMPC562() = default;
tMPC563::~tMPC563() = default;
tMPC564::~tMPC564() = default;
tMPC565::~tMPC565() = default;
tMPC566::~tMPC566() = default;
tMPC860::~tMPC860() = default;
tMPC8260::~tMPC8260() = default;

tMPC555::~tMPC555() = default;

void tMPC555::MarkSupplyPins() {
    // The three calls share no pin. Pin 256 sits between the ground pins 255 and 257 but belongs
    // to Other, so those ground runs must not be merged.
    AddPins(*this, TSupplyKind::PowerSupply,
            {{234, 254}, {104, 104}, {221, 221}, {223, 223}, {231, 231}});
    AddPins(*this, TSupplyKind::Ground,
            {{255, 255}, {257, 272}, {105, 105}, {224, 224}, {232, 232}});
    AddPins(*this, TSupplyKind::Other,
            {{256, 256}, {229, 229}, {230, 230}, {101, 101}, {100, 100}, {99, 99}});
}

tMPC823e::~tMPC823e() = default;

void tMPC823e::MarkSupplyPins() {
    // Several ground runs below are enclosed by power pins, such as 85 and 92 around 86 to 91, so
    // widening one by a single pin would put that pin into two nodes.
    AddPins(*this, TSupplyKind::PowerSupply,
            {{17, 17},
             {70, 77},
             {85, 85},
             {92, 92},
             {97, 97},
             {101, 101},
             {108, 108},
             {117, 117},
             {133, 133},
             {140, 140},
             {144, 144},
             {149, 149},
             {156, 156},
             {165, 165},
             {172, 172},
             {181, 188},
             {247, 247},
             {7, 7}});
    // Pin 137 is named twice; the ground node keeps it once.
    AddPins(*this, TSupplyKind::Ground,
            {{2, 2},
             {86, 91},
             {102, 107},
             {118, 124},
             {134, 139},
             {150, 155},
             {166, 171},
             {137, 137},
             {1, 1}});
    AddPins(*this, TSupplyKind::Other,
            {{5, 5},
             {6, 6},
             {16, 16},
             {19, 19},
             {20, 20},
             {21, 21},
             {33, 33},
             {38, 38},
             {49, 49},
             {78, 78},
             {141, 141},
             {201, 201},
             {205, 205},
             {209, 209},
             {218, 218},
             {4, 4}});
}

// --- TMPC5554 --------------------------------------------------------------------------------

TMPC5554::~TMPC5554() = default;

void TMPC5554::ItemChanged(TInspItem* item, TInspItem* changedItem) {
    if (item != nullptr) {
        const std::string& symbol = item->symbol();
        bool pll = symbol == "FMPLLMode";
        // Each mode adds a select and a value symbol, so together with FMPLLMode seven symbols
        // request the check; High stands for PLLselectHigh and PLLvalueHigh.
        for (const std::string_view mode : {"High", "Low", "Slow"}) {
            pll = pll || symbol == "PLLselect" + std::string(mode) ||
                  symbol == "PLLvalue" + std::string(mode);
        }
        if (pll) {
            SetNeedsCheck(true);
        }
    }
    tCPUUniversal_GDN::ItemChanged(item, changedItem);
}

void TMPC5554::SetPll(std::uint32_t multiplier, std::uint32_t divider) {
    Data().Values.PllMultiplier = multiplier;
    Data().Values.PllDivider = divider;
}

void TMPC5554::FollowTickClock() {
    SetCurrentSpeedFrequency(GetTickClock() / 1000000.0);
}

// The off request and FMPLLMode 2 and 3 take a fixed pair of factors without searching. Otherwise
// up to 64 divider and multiplier pairs are tried for the output nearest to wanted, and only this
// search can return false.
bool TMPC5554::ClockPLLSet(double wanted, double) {
    bool found = true;
    if (wanted == -1) {
        SetPll(1, 1);
    } else if (const int mode = GetEnumItemIndex("FMPLLMode"); mode == 2) {
        SetPll(2, 1);
    } else if (mode == 3) {
        SetPll(1, 1);
    } else {
        // An item value below 1 leaves that factor open. A value of 1 or more pins it, and one the
        // loops never reach, such as a divider of 3, makes the search fail.
        const std::int64_t divide = GetPrescalerItemValue("KS_PLLDivide");
        const std::int64_t multiply = GetPrescalerItemValue("KS_PLLMultiply");
        // The frequency limits below apply only while both factors are open; pinning either one
        // switches them off.
        const bool free = divide < 1 && multiply < 1;
        double best = 1e30;
        std::uint32_t bestMultiplier = 0;
        std::uint32_t bestDivider = 0;
        for (std::uint32_t divider = 1; divider <= 128; divider *= 2) {
            if (divide >= 1 && divide != divider) {
                continue;
            }
            for (std::uint32_t multiplier = 4; multiplier <= 18; multiplier += 2) {
                if (multiply >= 1 && multiply != multiplier) {
                    continue;
                }
                // With an 8 MHz crystal and 80 wanted, multiplier 4 gives 32 and falls below the
                // limit, 6 gives 48 and just passes, and 10 with divider 1 hits 80 exactly.
                const double vco = multiplier * Data().Xtal;
                const double output = vco / divider;
                if (free && (vco < 48 || vco > 132 || output < 23.3 || output > 132)) {
                    continue;
                }
                // Strictly smaller: among equal deviations the smaller divider, then the
                // smaller multiplier stays.
                if (const double deviation = std::fabs(output - wanted); deviation < best) {
                    best = deviation;
                    bestMultiplier = multiplier;
                    bestDivider = divider;
                }
            }
        }
        found = bestDivider != 0;
        if (found) {
            SetPll(bestMultiplier, bestDivider);
        } else {
            SetPll(1, 1);
        }
    }
    // All branches meet here, so the published frequency follows the stored factors even when the
    // search failed and left 1/1.
    FollowTickClock();
    return found;
}

void TMPC5554::ClockSystemPrescalerSet(int index) {
    tCPUUniversal_GDN::ClockSystemPrescalerSet(index);
    if (ModelLoadStarted()) {
        try {
            if (CurrentSpeedMode() == TSpeedMode::High && GetBoolItemValue("PLLselectHigh")) {
                // The search result can be dropped: a failed search has already stored 1/1, the
                // same pair that switching the PLL off stores.
                const double value = GetRealItemValue("PLLvalueHigh");
                (void)ClockPLLSet(value, value / 100);
            } else if (!ClockPLLSet(-1, 0)) {
                // This throw lands in the handler below, so switching off is tried a second time
                // before an error leaves the method.
                throw std::runtime_error(std::string(PllError));
            }
        } catch (const std::exception&) {
            // Whatever failed, the PLL goes off; only a refusal of that is the user's concern.
            if (!ClockPLLSet(-1, 0)) {
                throw std::runtime_error(std::string(PllError));
            }
        }
    }
    // Needed for the case where the block above was skipped, since no ClockPLLSet call has then
    // refreshed the frequency.
    FollowTickClock();
}

std::optional<std::vector<TMemoryDef>> TMPC5554::GetAddressSpace() const {
    return std::vector<TMemoryDef>{Area(0, 0x100000000LL, 0)};
}

std::optional<std::vector<TMemoryDef>> TMPC5554::GetMemoryMap() const {
    const auto flash = static_cast<std::int64_t>(std::llround(GetOnChipFLASH()));
    const auto ram = static_cast<std::int64_t>(std::llround(GetOnChipRAM()));
    // The external window ends at 0x3FFFFFFF, right below the RAM, and the flash has the same size
    // at both of its addresses.
    std::vector<TMemoryDef> map = {
        Area(0x0, flash, MemoryKind::Flash),
        Area(0x1000000, flash, MemoryKind::Flash),
        Area(0x20000000, 0x20000000, MemoryKind::External),
        Area(0x40000000, ram, MemoryKind::Ram),
    };
    constexpr std::array<std::int64_t, 10> Bridge = {0xC3F00000, 0xC3F80000, 0xC3F84000, 0xC3F88000,
                                                     0xC3F90000, 0xC3FA0000, 0xC3FC0000, 0xC3FC8000,
                                                     0xC3FCC000, 0xC3FD0000};
    for (const std::int64_t start : Bridge) {
        map.push_back(Area(start, 0x4000, MemoryKind::Io));
    }
    map.push_back(Area(0xFFF00000, 0x80000, MemoryKind::Io));
    constexpr std::array<std::int64_t, 12> Peripherals = {
        0xFFF80000, 0xFFF90000, 0xFFF94000, 0xFFF98000, 0xFFF9C000, 0xFFFB0000,
        0xFFFB4000, 0xFFFB8000, 0xFFFC0000, 0xFFFC4000, 0xFFFC8000, 0xFFFCC000};
    for (const std::int64_t start : Peripherals) {
        map.push_back(Area(start, 0x4000, MemoryKind::Io));
    }
    // Placing the blocks marks a block that does not fit on its item; the map itself is the
    // query's answer, so the marking is the one change this query makes.
    const_cast<TMPC5554*>(this)->AddExternalMemoryBlocks(map);
    return map;
}

// --- tDavez ------------------------------------------------------------------------------------

tDavez::tDavez(int kindIndex, TKS_Sts* owner) : TCPUUniversal(kindIndex, owner) {
    LoadFullModel(ModelFile);
}

tDavez::~tDavez() = default;

std::unique_ptr<tDavez> tDavez::Create(int kindIndex, TKS_Sts* owner) {
    // The constructor is protected, so the bean cannot come from make_unique.
    auto bean = std::unique_ptr<tDavez>(new tDavez(kindIndex, owner));
    // The bean is already owned here, so an exception from the description destroys it instead of
    // leaking it.
    bean->CreateFromDescription();
    return bean;
}

bool tDavez::SelectVariant(std::string_view name) {
    if (name == Data().CurrentVariant) {
        return true;
    }
    return ChangeVariant(ModelFile, name);
}

// --- registration ------------------------------------------------------------------------------

namespace {

// The lambda captures nothing, so the factory can be kept beyond this call; the bool argument is
// ignored and the new bean is handed over as a TComp.
template <class T> TCpuBeanFactory UniversalFactory() {
    return [](int row, bool, TKS_Sts* owner) -> std::unique_ptr<TComp> {
        return TCPUUniversal::Create<T>(row, owner);
    };
}

} // namespace

void RegisterCpuBeanClasses() {
    RegisterCpuItemClasses();
    // The size must match the list: with too few entries, value-initialised pairs at the end would
    // still be registered by the loop.
    const std::array<std::pair<std::string_view, TCpuBeanFactory>, 12> classes = {{
        {"MPC555", UniversalFactory<tMPC555>()},
        {"MPC561", UniversalFactory<tMPC561>()},
        {"MPC562", UniversalFactory<tMPC562>()},
        {"MPC563", UniversalFactory<tMPC563>()},
        {"MPC564", UniversalFactory<tMPC564>()},
        {"MPC565", UniversalFactory<tMPC565>()},
        {"MPC566", UniversalFactory<tMPC566>()},
        {"MPC823e", UniversalFactory<tMPC823e>()},
        {"MPC860", UniversalFactory<tMPC860>()},
        {"MPC8260", UniversalFactory<tMPC8260>()},
        {"MPC5554", UniversalFactory<TMPC5554>()},
        {"Davez",
         [](int row, bool, TKS_Sts* owner) -> std::unique_ptr<TComp> {
             return tDavez::Create(row, owner);
         }},
    }};
    for (const auto& [name, factory] : classes) {
        // The row comes from the name lookup, so the order of the list above does not affect it.
        RegisterCpuBeanFactory(FindCpuModelIndex(name), factory);
    }
    // A project naming a CPU whose built-in model cannot be made keeps it as a placeholder.
    RegisterUnsupportedCpuFactory([](std::string_view cpu, TKS_Sts* owner) {
        return std::unique_ptr<TComp>(std::make_unique<TUnsupportedCpu>(owner, cpu));
    });
}

} // namespace ds
