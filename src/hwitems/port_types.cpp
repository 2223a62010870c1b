/*
 * Answers questions about a port type from one constant table with a row for each enumerator. The
 * enumerator's value is the row index, so the text and feature lookups index straight into the
 * table, while the search by definition text runs the other way and casts the matching index back.
 * Feature columns are kept as words and turned into sets on each request. The predicates at the
 * end skip the table and compare enumerator values, so they too depend on the order of the
 * enumeration.
 */
#include "hwitems/port_types.h"

#include <array>
#include <charconv>
#include <string>

namespace ds {

namespace {

struct TPortTypeRow {
    // Not unique: "I/O port" stands in several rows, so a type can't be found again from this
    // text.
    std::string_view display;
    std::string_view definition;
    // Feature keywords, or bit numbers for the bits without one, separated by blanks.
    std::string_view required;
    // A second feature combination, empty where the type has just one. "port1-8", for example,
    // lists "PORT D_X" and here "PORT BITS8".
    std::string_view alternative;
    // Set to ISPIN in the rows from "port" to "port64", which keeps single pins apart from ports.
    std::string_view forbidden;
};

// Rows must stand in the order of TPortType. A new type needs its row at the same position and a
// higher PortTypeCount; a missing row would still compile and leave an empty one at the end.
constexpr std::array<TPortTypeRow, PortTypeCount> Rows = {{
    {"I/O pin", "pin", "PORT ISPIN", "", ""},
    {"raw data pin", "RawDataPin", "ISPIN RAWDATA", "", ""},
    {"I/O port", "port", "PORT", "", "ISPIN"},
    {"I/O port", "port1-7", "PORT D_X", "", "ISPIN"},
    {"I/O port", "port1-8", "PORT D_X", "PORT BITS8", "ISPIN"},
    {"8-bits I/O port", "port8", "PORT BITS8", "", "ISPIN"},
    {"I/O port", "port1-15", "PORT D_X16", "", "ISPIN"},
    {"I/O port", "port1-16", "PORT D_X16", "PORT BITS16", "ISPIN"},
    {"16-bits I/O port", "port16", "PORT BITS16", "", "ISPIN"},
    {"I/O port", "port1-31", "PORT D_X32", "", "ISPIN"},
    {"I/O port", "port1-32", "PORT D_X32", "PORT 119", "ISPIN"},
    {"32-bits I/O port", "port32", "PORT 119", "", "ISPIN"},
    {"I/O port", "port1-63", "PORT D_X64", "", "ISPIN"},
    {"I/O port", "port1-64", "PORT D_X64", "PORT 121", "ISPIN"},
    {"64-bits I/O port", "port64", "PORT 121", "", "ISPIN"},
    {"external interrupt pin", "extint", "INTERRUPT ISPIN", "", ""},
    {"external clock pin", "tmrclk", "TCOUNTER ISPIN", "", ""},
    {"compare output pin", "flipflop", "T_FF ISPIN", "", ""},
    {"PWM/PPG output pin", "PPG", "T_FF ISPIN", "", ""},
    {"input capture pin", "capture", "T_CAP ISPIN", "", ""},
    {"A/D channel pin", "AD", "ADC ISPIN", "", ""},
    {"A/D channel", "ADchannel", "ADC ISPIN", "ADC", ""},
    {"A/D external trigger pin", "ADtrigger", "ADCEXT ISPIN", "", ""},
    {"CTS pin", "CTS", "ISPIN CTS", "PORT INTERRUPT ISPIN PIN", ""},
    {"RTS pin", "RTS", "ISPIN 154", "PORT ISPIN POUT", ""},
    {"SS pin", "SS", "ISPIN SS", "", ""},
    {"SCLK pin", "SCLK", "ISPIN SCLK", "", ""},
    {"RxD pin", "RxD", "ISPIN RXD", "", ""},
    {"TxD pin", "TxD", "ISPIN TXD", "", ""},
    {"SDA pin", "SDA", "ISPIN SDA", "", ""},
    {"RxD pin", "MasterRxD", "ISPIN MISO", "ISPIN RXD", ""},
    {"TxD pin", "MasterTxD", "ISPIN MOSI", "ISPIN TXD", ""},
    {"RxD pin", "SlaveRxD", "ISPIN MOSI", "ISPIN RXD", ""},
    {"TxD pin", "SlaveTxD", "ISPIN MISO", "ISPIN TXD", ""},
    {"watchdog output pin", "WDTOUT", "WATCHDOG ISPIN", "", ""},
    {"analog comparator positive input device", "CMP_POS_INP", "ACOMP ISPIN", "", ""},
    {"analog comparator negative input device", "CMP_NEG_INP", "ACOMP ISPIN", "", ""},
    {"analog comparator output pin", "CMP_OUT", "ACOMP ISPIN", "", ""},
    {"pin", "generalpin", "ISPIN", "", ""},
}};

const TPortTypeRow& RowOf(TPortType type) {
    return Rows[static_cast<std::size_t>(type)];
}

TDeviceFeatureSet ParseFeatures(std::string_view words) {
    TDeviceFeatureSet set;
    while (!words.empty()) {
        const std::size_t blank = words.find(' ');
        const std::string_view word = words.substr(0, blank);
        words = blank == std::string_view::npos ? std::string_view() : words.substr(blank + 1);
        int bit = -1;
        // A word that doesn't start as a number leaves bit at -1 and is looked up as a keyword:
        // "PORT 119" takes the lookup for PORT and gives bit 119 directly.
        if (std::from_chars(word.data(), word.data() + word.size(), bit).ec != std::errc()) {
            bit = FindFeatureKeyword(word).value_or(-1);
        }
        set.Include(bit);
    }
    return set;
}

} // namespace

// The view refers to a string literal, so callers may keep it.
std::string_view PortTypeDisplayText(TPortType type) {
    return RowOf(type).display;
}

std::string_view PortTypeDefinitionText(TPortType type) {
    return RowOf(type).definition;
}

std::optional<TPortType> PortTypeOfDefinitionText(std::string_view text) {
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (Rows[i].definition == text) {
            return static_cast<TPortType>(i);
        }
    }
    return std::nullopt;
}

TPortTypeFeatures PortTypeFeatures(TPortType type) {
    const TPortTypeRow& row = RowOf(type);
    return {ParseFeatures(row.required), ParseFeatures(row.alternative),
            ParseFeatures(row.forbidden)};
}

bool IsSerialPinType(TPortType type) {
    // Relies on the enumerators from pt_CTS to pt_SlaveTxD staying contiguous; a type inserted
    // between them would count as serial.
    return type >= TPortType::pt_CTS && type <= TPortType::pt_SlaveTxD;
}

bool IsMasterSlavePinType(TPortType type) {
    return type >= TPortType::pt_MasterRxD && type <= TPortType::pt_SlaveTxD;
}

bool IsComparatorPinType(TPortType type) {
    return type >= TPortType::pt_CMP_POS_INP && type <= TPortType::pt_CMP_OUT;
}

bool IsWholePortSignalType(TPortType type) {
    return type == TPortType::pt_PORT || type == TPortType::pt_PORT_8 ||
           type == TPortType::pt_PORT_16 || type == TPortType::pt_PORT_32;
}

} // namespace ds
