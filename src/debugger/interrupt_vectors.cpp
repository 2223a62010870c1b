/*
 * Builds the rows of the interrupt vector table and answers the window's questions about them.
 * Fill lists the CPU's vector devices, asks the target for each service routine's address by list
 * position, and stores the results as text. ColumnWidths, CanOpenSource, SourceOf and Hint then
 * work from those stored rows, so they reflect the last Fill and not the target's present state. A
 * separate desktop section saves and restores the window's place.
 */
#include "debugger/interrupt_vectors.h"

#include "debugger/i_debug_run_state.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "foundation/number_conv.h"

#include <algorithm>

namespace ds {
namespace {

constexpr int NotSupported = -4;

} // namespace

IVectorTarget::~IVectorTarget() = default;
IVectorView::~IVectorView() = default;

std::vector<TVectorDevice> CpuVectorDevices(const TCpu& cpu) {
    std::vector<TVectorDevice> devices;
    // The order found here must be kept: Fill passes the list position to ReadInterruptVector as
    // the vector index.
    const TNewList names =
        cpu.FindDevices(TDeviceFeatureSet{FeatINTERRUPT}, TDeviceFeatureSet{FeatISPIN}, nullptr);
    if (names) {
        for (const std::string& name : *names) {
            devices.push_back({name, cpu.GetDeviceSpecialValue(name, "IntNum")});
        }
    }
    return devices;
}

std::string VectorNumberText(std::string_view intNum, std::size_t position) {
    // "0x10" at position 3 gives "16", while an empty text there gives "3".
    const std::optional<std::int32_t> number = TryStrToInt32(intNum);
    return number ? std::to_string(*number) : std::to_string(position);
}

void TIntVectDesktopSection::SaveDesktop(TLines& lines, bool) const {
    m_state.Sync.TakePlace(m_openRect ? m_openRect() : std::nullopt, m_state.Rect, false);
    WriteBoolField(lines, "WindowVisible", m_state.Sync.WindowVisible);
    WriteRectField(lines, "Rect", m_state.Rect);
}

void TIntVectDesktopSection::LoadDesktop(TLinesView lines, int& cursor, bool) {
    m_state.Sync.WindowVisible =
        ReadBoolField(lines, cursor, "WindowVisible", m_state.Sync.WindowVisible);
    TRect rect = m_state.Rect;
    // Read into a copy, so the kept bounds change only when the field could be read.
    if (ReadRectField(lines, cursor, "Rect", rect, UnclampedScreen)) {
        m_state.Rect = rect;
    }
}

void TIntVectPresenter::Fill() {
    m_view.SetCaption("Interrupt Vector Table - Processing");
    const TCpu* cpu = m_cpu ? m_cpu() : nullptr;
    std::vector<TVectorDevice> devices;
    if (cpu != nullptr && m_run.IsDebuggerInitialized()) {
        devices = CpuVectorDevices(*cpu);
    }
    // One blank row remains without devices; its empty name and routine name keep SourceOf and the
    // device hint from acting on it.
    m_rows.assign(std::max<std::size_t>(devices.size(), 1), {});
    for (std::size_t i = devices.size(); i-- > 0;) {
        TVectorRow& row = m_rows[i];
        const TVectorDevice& device = devices[i];
        row.No = VectorNumberText(device.IntNum, i);
        row.Name = device.Name;
        std::uint32_t address = 0;
        const int status = m_target.ReadInterruptVector(static_cast<std::uint32_t>(i), address);
        if (status == 0) {
            row.IsrAddress = HexAtLeast(address, 6);
            row.IsrName = m_target.SymbolAtAddress(address);
        } else {
            // IsrName stays empty on either failure, which makes CanOpenSource refuse the row.
            row.IsrAddress = status == NotSupported ? "not supported" : "unknown";
        }
    }
    m_view.TableChanged();
    m_view.SetCaption(IntVectCaption);
}

std::vector<int> TIntVectPresenter::ColumnWidths(const std::function<int(std::string_view)>& width,
                                                 int lineWidth) const {
    std::vector<int> widths{width("No."), width("Name"), width("ISR Address"), width("ISR Name")};
    for (const TVectorRow& row : m_rows) {
        widths[0] = std::max(widths[0], width(row.No));
        widths[1] = std::max(widths[1], width(row.Name));
        widths[2] = std::max(widths[2], width(row.IsrAddress));
        widths[3] = std::max(widths[3], width(row.IsrName));
    }
    for (int& w : widths) {
        // With a line width of 1, a widest text of 6 gives 10 + 1 + 4 = 15, and one of 30 gives
        // 35.
        w = std::max(w, 10) + lineWidth + 4;
    }
    return widths;
}

bool TIntVectPresenter::CanOpenSource(int row) const {
    // The bounds are tested before the row is indexed, so the header's -1 is refused here.
    return row >= 0 && row < static_cast<int>(m_rows.size()) &&
           !m_rows[static_cast<std::size_t>(row)].IsrName.empty();
}

std::optional<TSourcePlace> TIntVectPresenter::SourceOf(int row) {
    if (!CanOpenSource(row)) {
        return std::nullopt;
    }
    // The address is recovered from the cell's text; -1 marks text that is no hexadecimal number,
    // and the range test guards the narrowing to 32 bits.
    const std::int64_t address =
        HexToInt64Def(m_rows[static_cast<std::size_t>(row)].IsrAddress, -1);
    if (address < 0 || address > 0xFFFFFFFF) {
        return std::nullopt;
    }
    return m_target.SourceOfAddress(static_cast<std::uint32_t>(address));
}

std::string TIntVectPresenter::Hint(int row, int column) const {
    const TCpu* cpu = m_cpu ? m_cpu() : nullptr;
    if (cpu != nullptr && row >= 0 && row < static_cast<int>(m_rows.size()) && column <= 1 &&
        !m_rows[static_cast<std::size_t>(row)].Name.empty()) {
        return cpu->GetDeviceHint(m_rows[static_cast<std::size_t>(row)].Name) + "\n" +
               std::string(IntVectHint);
    }
    return std::string(IntVectHint);
}

} // namespace ds
