/*
 * Ties a pin, mostly an A/D one, to a requested index and reports when the chosen pin has another.
 * IndexOf turns a name into its index, through the connected converter's channel list or else the
 * CPU's device number, and the check, the PinNum symbol and the end of a move build on it. Two
 * numbers are kept apart: m_pinNumber is the saved request, a negative value asking for nothing,
 * while m_lastPinIndex remembers the place found at the last symbol definition. The latter lets
 * itemChanged pick the channel at the same place when the converter changes.
 */
#include "hwitems/pin_num_item.h"

#include "hwitems/i_pin_link_items.h"

#include "cpu/cpu_bean.h"
#include "foundation/sectioned_text.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {

namespace {

bool IsADType(TPortType type) {
    return type == TPortType::pt_AD_PIN || type == TPortType::pt_AD_Channel ||
           type == TPortType::pt_AD_Trigger;
}

} // namespace

TPinNumItem::TPinNumItem(TInspList* owner) : TPortItem(owner) {
    TPinNumItem::init();
}

std::string_view TPinNumItem::className() const {
    return "TPinNumItem";
}

void TPinNumItem::init() {
    TPortItem::init();
    m_pinNumber = -1;
    m_lastPinIndex = -1;
}

void TPinNumItem::loadItem(const TLines& lines, int& cursor) {
    TPortItem::loadItem(lines, cursor);
    const std::int64_t value = ReadInt64Field(lines, cursor, "PinNumber", m_pinNumber);
    // The field is read as 64 bits and tested before narrowing, since the cast alone would turn
    // 65536 into 0.
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        throw std::runtime_error("Range check error");
    }
    SetPinNumber(static_cast<std::int16_t>(value));
}

void TPinNumItem::saveItem(TLines& lines) const {
    TPortItem::saveItem(lines);
    WriteInt64Field(lines, "PinNumber", m_pinNumber);
}

void TPinNumItem::SetPinNumber(std::int16_t value) {
    if (value == m_pinNumber) {
        return;
    }
    m_pinNumber = value;
    itemChanged(nullptr);
    checkIt_Ex();
}

bool TPinNumItem::IsConverterPin() const {
    return IsADType(GetPortType()) && dynamic_cast<const IADConverterPinItem*>(ConnectTo());
}

std::int64_t TPinNumItem::GetPinIndex() const {
    return IndexOf(getText());
}

std::int64_t TPinNumItem::IndexOf(std::string_view value) const {
    if (IsConverterPin()) {
        const auto* const converter = dynamic_cast<const IADConverterPinItem*>(ConnectTo());
        std::vector<std::string> channels;
        if (!converter->GetChannels(GetPortType() == TPortType::pt_AD_PIN, true, channels)) {
            return -1;
        }
        const auto at = std::find(channels.begin(), channels.end(), value);
        return at == channels.end() ? -1 : at - channels.begin();
    }
    const TCpu* const cpu = Cpu();
    return cpu != nullptr ? cpu->GetDeviceNumber(value) : 0;
}

void TPinNumItem::checkValue(std::string_view value) {
    // A setting error put on the item before its value check does not stop the index check.
    const unsigned before = ReportCount();
    TPortItem::checkValue(value);
    // A negative request switches the index check off, and a read-only value passes too unless it
    // is being tried as a candidate.
    if (ReportCount() != before || Cpu() == nullptr || m_pinNumber < 0 ||
        (getDefinedReadOnly() && !hasPrphFlag(TPrphFlag::CheckingCandidate))) {
        return;
    }
    const std::int64_t index = IndexOf(value);
    if (index == m_pinNumber) {
        return;
    }
    const std::string requested = std::to_string(m_pinNumber);
    if (!IsConverterPin()) {
        ReportError("Pin number differs from requested value: " + requested);
    } else if (index >= 0) {
        ReportError("Number of selected A/D pin/channel differs from requested value: " +
                    requested);
    } else if (ConnectTo()->hasError()) {
        ReportError("Error in settings of A/D convertor");
    } else {
        ReportError("Unsupported A/D pin/channel: " + std::string(value));
    }
}

void TPinNumItem::makeDefines() {
    TPortItem::makeDefines();
    const std::int64_t index = GetPinIndex();
    if (index >= 0) {
        // A pin without an index leaves the remembered place alone, though the symbol below then
        // reads -1.
        m_lastPinIndex = static_cast<std::int16_t>(index);
    }
    defineSymbol(symbol() + "PinNum", std::to_string(index));
}

void TPinNumItem::itemChanged(TInspItem* item) {
    const TAutoSet autoSet = GetAutoSet();
    if (GetPortType() == TPortType::pt_AD_Channel && m_lastPinIndex >= 0 && item != nullptr &&
        item == ConnectTo() && !getReadOnly() &&
        (autoSet == TAutoSet::as_AUTOSET || autoSet == TAutoSet::as_ONE_OK)) {
        if (const auto* const converter = dynamic_cast<const IADConverterPinItem*>(item)) {
            std::vector<std::string> channels;
            if (converter->GetChannels(false, true, channels) &&
                static_cast<std::size_t>(m_lastPinIndex) < channels.size()) {
                // Place 2 picks the third channel of the new list; a list too short for the place
                // leaves the text as it was. The base call comes afterwards, so its check sees the
                // new channel.
                setText(channels[static_cast<std::size_t>(m_lastPinIndex)]);
            }
        }
    }
    TPortItem::itemChanged(item);
}

int TPinNumItem::ReleaseForMove() {
    const int old = m_pinNumber;
    // Written directly, not through SetPinNumber, so that the item is not rechecked in the middle
    // of the move.
    m_pinNumber = -1;
    (void)TPortItem::ReleaseForMove();
    return old;
}

void TPinNumItem::EndMove(int oldPinNumber) {
    if (getText().empty()) {
        SetPinNumber(static_cast<std::int16_t>(oldPinNumber));
        return;
    }
    const std::int64_t index = GetPinIndex();
    // The request follows the pin chosen by the move; an index that is missing or too large for 16
    // bits becomes -1, which requests nothing.
    SetPinNumber(index >= 0 && index <= INT16_MAX ? static_cast<std::int16_t>(index)
                                                  : std::int16_t{-1});
}

} // namespace ds
