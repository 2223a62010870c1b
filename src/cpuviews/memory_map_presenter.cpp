/*
 * Turns what the CPU bean reports into one or two bar layouts and answers the window's commands
 * from them. UpdateView fills each layout with its areas first and its used pieces second, because
 * a layout without a map takes no pieces. Popup then looks up a point in the drawn rectangles and
 * stores a copy of the piece it finds, EditUsage hands that copy to the CPU bean, and Summary adds
 * up sizes from the same layouts. UpdateView and Popup both start by dropping the earlier
 * selection.
 */
#include "cpuviews/memory_map_presenter.h"

#include "cpu/cpu_bean.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

constexpr std::uint16_t DataMask = MemoryKind::Ram | MemoryKind::Data | MemoryKind::Stack;
constexpr std::uint16_t CodeMask =
    MemoryKind::Rom | MemoryKind::Flash | MemoryKind::Code | MemoryKind::Const;
// Indexes as KindOrNone returns them, not bits like the masks above.
constexpr int IoKind = 5;
constexpr int ExternalKind = 12;

enum class TSpace { Any, First, Second };

// The areas of one space (the second's moved down to start at 0); the memories only without
// I/O and bare external areas.
std::optional<std::vector<TMemoryDef>> Filtered(std::optional<std::vector<TMemoryDef>> areas,
                                                TSpace space, bool onlyMemories,
                                                std::int64_t secondStart) {
    if (!areas) {
        return areas;
    }
    std::vector<TMemoryDef> kept;
    for (TMemoryDef& area : *areas) {
        const int kind = KindOrNone(area);
        // A record that names no kind has index -1, matches neither constant and is kept.
        if (onlyMemories && (kind == IoKind || (kind == ExternalKind && area.SubAreas.empty()))) {
            continue;
        }
        if (space == TSpace::First && area.Start >= secondStart) {
            continue;
        }
        if (space == TSpace::Second) {
            if (area.Start < secondStart) {
                continue;
            }
            // With secondStart 0x10000, an area at 0x10200 lands at 0x200 of the second bar.
            area.Start -= secondStart;
        }
        kept.push_back(std::move(area));
    }
    return kept;
}

} // namespace

IMemoryMapView::~IMemoryMapView() = default;

// Fractions are cut off: 8191 gives "8191B", 8192 "8KB", 10239 "9KB", 2097152 "2048KB" and 2097153
// "2MB".
std::string FormatUsageSize(std::int64_t value) {
    if (value < 8192) {
        return std::to_string(value) + "B";
    }
    if (value <= 2097152) {
        return std::to_string(value / 1024) + "KB";
    }
    return std::to_string(value / 1048576) + "MB";
}

TMemoryMapPresenter::TMemoryMapPresenter(IMemoryMapView& view, TMemoryMapSettings& settings,
                                         std::function<TCpu*()> cpu)
    : m_view(view), m_settings(settings), m_cpu(std::move(cpu)) {
    m_first.SetHeader(std::string(EntireSpace));
}

void TMemoryMapPresenter::SetCaption(std::string caption) {
    m_caption = std::move(caption);
    m_view.SetCaption(m_caption);
}

// The second layout keeps its old contents here, so Popup and Summary test m_twoSpaces before they
// read it.
void TMemoryMapPresenter::Single() {
    m_twoSpaces = false;
    m_first.SetHeader(std::string(EntireSpace));
    m_view.SetTwoSpaces(false);
}

void TMemoryMapPresenter::UpdateView() {
    // The selection is a copy from the old map; kept over a rebuild, it would let EditUsage open a
    // piece that is no longer shown.
    m_selected.reset();
    TCpu* const cpu = m_cpu ? m_cpu() : nullptr;
    if (cpu == nullptr) {
        SetCaption("Memory Map - no CPU selected");
        m_first.SetMemoryMap(std::nullopt);
        Single();
        m_view.Repaint();
        return;
    }
    std::optional<std::vector<TMemoryDef>> space = cpu->GetAddressSpace();
    const bool hasSpace = space && !space->empty();
    std::string caption = "Memory Map [" + cpu->GetVariantName() + "]";
    if (hasSpace && space->front().AddressingUnit != 0) {
        caption += " " + std::to_string(space->front().AddressingUnit) + "bit access";
    }
    SetCaption(std::move(caption));
    const bool onlyMemories = m_settings.onlyMemories;
    const std::int64_t secondStart = cpu->SecondSpaceStart();
    if (hasSpace && secondStart != 0) {
        if (!m_twoSpaces) {
            m_twoSpaces = true;
            m_view.SetTwoSpaces(true);
        }
        m_first.SetHeader(cpu->FirstSpaceName());
        m_second.SetHeader(cpu->SecondSpaceName());
        // The first bar ends where the second space starts. This overwrites the fetched record, so
        // the upper bar below asks for a new one: a size of 0x20000 split at 0x10000 gives 0x10000
        // to each.
        space->front().Size = secondStart;
        m_first.SetTotalMemory(space);
        std::optional<std::vector<TMemoryDef>> upper = cpu->GetAddressSpace();
        if (upper && !upper->empty()) {
            upper->front().Size -= secondStart;
            m_second.SetTotalMemory(upper);
        }
        // The map is fetched once per bar because Filtered moves the areas out of the list it
        // gets.
        m_first.SetMemoryMap(
            Filtered(cpu->GetMemoryMap(), TSpace::First, onlyMemories, secondStart));
        m_first.SetUsedMemory(cpu->GetMemoryUsers(false), true);
        m_second.SetMemoryMap(
            Filtered(cpu->GetMemoryMap(), TSpace::Second, onlyMemories, secondStart));
        m_second.SetUsedMemory(cpu->GetMemoryUsers(true), true);
    } else {
        Single();
        m_first.SetTotalMemory(space);
        m_first.SetMemoryMap(onlyMemories
                                 ? Filtered(cpu->GetMemoryMap(), TSpace::Any, true, secondStart)
                                 : cpu->GetMemoryMap());
        // In the full mode SetUsedMemory throws for a piece over no area and the last Repaint is
        // skipped; this one has by then asked for the new map to be drawn.
        m_view.Repaint();
        // The memories-only filter may have removed the area under a piece, so such pieces are
        // dropped there instead of throwing.
        m_first.SetUsedMemory(cpu->GetMemoryUsers(false), onlyMemories);
    }
    m_view.Repaint();
}

void TMemoryMapPresenter::SetOnlyMemories(bool on) {
    m_settings.onlyMemories = on;
    UpdateView();
}

TMemoryMapPresenter::TMenuState TMemoryMapPresenter::Popup(int x, int y, int secondX, int secondY) {
    TMenuState state;
    m_selected.reset();
    const TMemoryDef* area = FindAt(m_first.Map(), x, y, false);
    int pieceX = x;
    // The second bar is also tried when the first one has an area at the point but no pieces in
    // it. pieceX must change along with the area, as each bar has its own coordinates.
    if ((area == nullptr || area->SubAreas.empty()) && m_twoSpaces) {
        area = FindAt(m_second.Map(), secondX, secondY, false);
        pieceX = secondX;
    }
    if (area != nullptr && !area->SubAreas.empty()) {
        if (const TMemoryDef* piece = FindAtX(area->SubAreas, pieceX, false)) {
            m_selected = *piece;
            state.editUsage = true;
        }
    }
    std::int64_t used = 0;
    std::int64_t total = 0;
    state.summary = m_first.HasMap() && SumUsage(m_first.Map(), DataMask | CodeMask, used, total);
    return state;
}

void TMemoryMapPresenter::EditUsage() {
    TCpu* const cpu = m_cpu ? m_cpu() : nullptr;
    if (cpu == nullptr || !m_selected) {
        return;
    }
    if (m_selected->Start < 0 || m_selected->Start > 0xFFFFFFFFLL) {
        throw std::runtime_error("Range check error");
    }
    cpu->ShowMemoryUser(m_selected->Start, m_selected->Kind);
}

void TMemoryMapPresenter::DoubleClick(int x, int y, int secondX, int secondY) {
    // Popup selects anew, so the edit concerns the piece under this click and not an earlier
    // choice.
    if (Popup(x, y, secondX, secondY).editUsage) {
        EditUsage();
    }
}

void TMemoryMapPresenter::Summary() {
    if (!m_first.HasMap()) {
        m_view.WarningBeep();
        return;
    }
    // Both sums of one mask over the first bar, and the second's when it has used pieces.
    const auto sums = [this](std::uint16_t mask, std::int64_t& used, std::int64_t& total) -> bool {
        // The first bar decides: when it yields no sum, the second is not asked.
        if (!SumUsage(m_first.Map(), mask, used, total)) {
            return false;
        }
        if (m_twoSpaces && m_second.HasMap()) {
            std::int64_t secondUsed = 0;
            std::int64_t secondTotal = 0;
            if (SumUsage(m_second.Map(), mask, secondUsed, secondTotal)) {
                used += secondUsed;
                total += secondTotal;
            }
        }
        // Keeps the percentage from dividing by zero; a mask without any total reads "0B of 1B"
        // when nothing is used.
        if (total == 0) {
            total = 1;
        }
        return true;
    };
    std::int64_t dataUsed = 0;
    std::int64_t dataTotal = 0;
    std::int64_t codeUsed = 0;
    std::int64_t codeTotal = 0;
    if (!sums(DataMask, dataUsed, dataTotal) || !sums(CodeMask, codeUsed, codeTotal)) {
        m_view.WarningBeep();
        return;
    }
    // Multiplying before the integer division keeps the percentage: 1000 of 4096 gives 24, while
    // dividing first would give 0.
    m_view.ShowInformation(
        "Memory usage - SUMMARY:\r\n- DATA: " + FormatUsageSize(dataUsed) + " of " +
        FormatUsageSize(dataTotal) + " used (e.g. " + std::to_string(dataUsed * 100 / dataTotal) +
        "%)\r\n" + "- CODE: " + FormatUsageSize(codeUsed) + " of " + FormatUsageSize(codeTotal) +
        " used (e.g. " + std::to_string(codeUsed * 100 / codeTotal) + "%)");
}

} // namespace ds
