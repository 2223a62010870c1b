/*
 * Ties a pin to its linked edge item. Loading and saving handle the base class's links first and
 * the edge link after them, so both directions keep the same order. checkValue finds the interrupt
 * behind the pin and asks the CPU whether the edge fits; itemChanged repeats that check when the
 * linked edge changes.
 */
#include "hwitems/edge_pin_item.h"

#include "hwitems/prph_ctrl.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "items/insp_list.h"
#include "items/item_links.h"

#include <string>

namespace ds {

std::string_view TEdgePinItem::className() const {
    return "TEdgePinItem";
}

void TEdgePinItem::loadLinks(const TLines& lines, int& cursor) {
    TPortItem::loadLinks(lines, cursor);
    m_edge = ReadLinkOf<TEdgeItem>(*this, lines, cursor, "EdgeLink", m_edge, "an edge item");
}

void TEdgePinItem::saveLinks(TLines& lines) const {
    TPortItem::saveLinks(lines);
    writeLink(lines, "EdgeLink", m_edge);
}

TInspItem* TEdgePinItem::getEdgeItem() const {
    return m_edge;
}

void TEdgePinItem::checkValue(std::string_view value) {
    TPortItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    // Without an edge, a CPU or a device name the CPU knows there is nothing to compare, so only
    // the base class's check counts.
    if (m_edge == nullptr || cpu == nullptr || !cpu->IsDevice(value)) {
        return;
    }
    // The device whose features decide which edges the pin's interrupt can take.
    std::string interrupt;
    switch (GetPortType()) {
    case TPortType::pt_EXTINT: {
        std::string vector = GetExternalInterruptVector(*this, value);
        // A leading '!' marks the answer as an error text, reported here without the mark.
        if (vector.starts_with('!')) {
            ReportError(std::string_view(vector).substr(1));
        } else {
            interrupt = std::move(vector);
        }
        break;
    }
    case TPortType::pt_CAPTURE: {
        std::string capture;
        // A capture pin needs two lookups: pin to capture device, then capture device to
        // interrupt.
        cpu->GetDeviceCooperative(value, TDeviceFeatureSet{FeatT_CAP}, capture,
                                  TDeviceFeatureSet{FeatureBit("INTERRUPT"), FeatISPIN});
        if (!capture.empty()) {
            cpu->GetDeviceCooperative(capture, TDeviceFeatureSet{FeatureBit("INTERRUPT")},
                                      interrupt, TDeviceFeatureSet{FeatISPIN});
        }
        break;
    }
    default:
        ReportError("Unknown pin type");
        return;
    }
    if (interrupt.empty()) {
        ReportError("Pin does not support selected edge");
        return;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(interrupt, features);
    std::string message;
    if (!cpu->CheckPinEdge(value, m_edge->index(), message, features)) {
        ReportError(message);
    }
}

void TEdgePinItem::itemChanged(TInspItem* item) {
    TPortItem::itemChanged(item);
    if (item == nullptr || item != m_edge) {
        return;
    }
    checkValue(getText());
    if (GetAllocated()) {
        // Releasing comes before allocating, because only a new allocation takes up the changed
        // edge.
        do_dealloc(true);
        do_alloc(false);
        recheck();
    }
}

} // namespace ds
