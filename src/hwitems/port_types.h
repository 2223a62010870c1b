#pragma once
// The kinds of pin and port a pin item can stand for: the text naming the kind in messages, the
// text of the definition key "PortType" and the device features that make a candidate.

#include "devices/device_feature_set.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ds {

// Stored in definitions by its definition text; the order is that of the definition texts.
enum class TPortType : std::uint8_t {
    pt_IO_PIN,
    pt_RawDataPin,
    pt_PORT,
    pt_PORT_1_7,
    pt_PORT_1_8,
    pt_PORT_8,
    pt_PORT_1_15,
    pt_PORT_1_16,
    pt_PORT_16,
    pt_PORT_1_31,
    pt_PORT_1_32,
    pt_PORT_32,
    pt_PORT_1_63,
    pt_PORT_1_64,
    pt_PORT_64,
    pt_EXTINT,
    pt_TMRCLK,
    pt_FLIPFLOP,
    pt_PWM_PPG,
    pt_CAPTURE,
    pt_AD_PIN,
    pt_AD_Channel,
    pt_AD_Trigger,
    pt_CTS,
    pt_RTS,
    pt_SS,
    pt_SCLK,
    pt_RxD,
    pt_TxD,
    pt_SDA,
    pt_MasterRxD,
    pt_MasterTxD,
    pt_SlaveRxD,
    pt_SlaveTxD,
    pt_WDTOUT,
    pt_CMP_POS_INP,
    pt_CMP_NEG_INP,
    pt_CMP_OUT,
    pt_PIN,
};

inline constexpr int PortTypeCount = 39;

struct TPortTypeFeatures {
    TDeviceFeatureSet required;
    TDeviceFeatureSet alternative;
    TDeviceFeatureSet forbidden;
};

[[nodiscard]] std::string_view PortTypeDisplayText(TPortType type);
[[nodiscard]] std::string_view PortTypeDefinitionText(TPortType type);
// The type of a definition text (exact case); nullopt for any other text.
[[nodiscard]] std::optional<TPortType> PortTypeOfDefinitionText(std::string_view text);
[[nodiscard]] TPortTypeFeatures PortTypeFeatures(TPortType type);

// pt_CTS to pt_SlaveTxD: the pins a serial channel drives.
[[nodiscard]] bool IsSerialPinType(TPortType type);
// The master and slave RxD and TxD types, which may sit on MISO/MOSI or on RxD/TxD pins.
[[nodiscard]] bool IsMasterSlavePinType(TPortType type);
[[nodiscard]] bool IsComparatorPinType(TPortType type);
// "port", "port8", "port16" and "port32": a port taken whole, whose pins the names count
// through.
[[nodiscard]] bool IsWholePortSignalType(TPortType type);

} // namespace ds
