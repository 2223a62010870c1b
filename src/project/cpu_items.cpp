#include "project/cpu_items.h"

#include "project/bean.h"
#include "project/i_cpu_bean.h"

#include "items/item_class_registry.h"

#include "foundation/ascii.h"
#include "foundation/sectioned_text.h"

#include <array>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::array<std::string_view, 4> ClockTypeTexts = {"Clock", "XTAL", "LowXTAL", "PLL"};

TPopupValues ValuesOf(std::vector<std::string> values) {
    TPopupValues result;
    result.values = std::move(values);
    return result;
}

} // namespace

ICpuBean* CpuBeanOfItem(const TInspItem* item) {
    return dynamic_cast<ICpuBean*>(TBean::GetItemBean(item));
}

void TCpuVariantItem::loadItem(const TLines& lines, int& cursor) {
    TVrntItem::loadItem(lines, cursor);
    if (symbol() == "Cpu") {
        setSymbol("CPU");
    }
}

std::string TCpuVariantItem::getText() const {
    const ICpuBean* const cpu = CpuBeanOfItem(this);
    return cpu != nullptr ? cpu->GetVariantName() : std::string();
}

TPopupValues TCpuVariantItem::getItems() const {
    const ICpuBean* const cpu = CpuBeanOfItem(this);
    return ValuesOf(cpu != nullptr ? cpu->GetVariantList() : std::vector<std::string>());
}

void TCpuSpeedModeItem::loadItem(const TLines& lines, int& cursor) {
    TVrntItem::loadItem(lines, cursor);
    m_disableChecking = ReadBoolField(lines, cursor, "DisableChecking", m_disableChecking);
}

void TCpuSpeedModeItem::saveItem(TLines& lines) const {
    TVrntItem::saveItem(lines);
    WriteBoolField(lines, "DisableChecking", m_disableChecking);
}

TPopupValues TCpuSpeedModeItem::getItems() const {
    const ICpuBean* const cpu = CpuBeanOfItem(this);
    return ValuesOf(cpu != nullptr ? cpu->GetClockSources() : std::vector<std::string>());
}

void TCpuSpeedModeItem::SetFrequency(double mhz) {
    m_frequency = mhz;
}

void TCpuFreqItem::loadItem(const TLines& lines, int& cursor) {
    TRealItem::loadItem(lines, cursor);
    if (IsFieldAt(lines, cursor, "ClockType")) {
        const std::string text = ReadStrField(lines, cursor, "ClockType", "");
        std::size_t found = ClockTypeTexts.size();
        for (std::size_t i = 0; i < ClockTypeTexts.size(); ++i) {
            if (SameText(text, ClockTypeTexts[i])) {
                found = i;
            }
        }
        if (found == ClockTypeTexts.size()) {
            throw std::runtime_error("Unknown Clock type");
        }
        m_clockType = static_cast<TClckType>(found);
    }
    m_warnIfGtr = static_cast<double>(ReadFloatField(lines, cursor, "WarnIfGtr", m_warnIfGtr));
}

void TCpuFreqItem::saveItem(TLines& lines) const {
    TRealItem::saveItem(lines);
    WriteStrField(lines, "ClockType", ClockTypeTexts[static_cast<std::size_t>(m_clockType)]);
    WriteFloatField(lines, "WarnIfGtr", m_warnIfGtr);
}

void RegisterCpuItemClasses() {
    RegisterItemClass("TCpuVariantItem", MakeItemOfClass<TCpuVariantItem>);
    RegisterItemClass("TCpuSpeedModeItem", MakeItemOfClass<TCpuSpeedModeItem>);
    RegisterItemClass("TCpuFreqItem", MakeItemOfClass<TCpuFreqItem>);
}

} // namespace ds
