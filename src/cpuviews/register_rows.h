#pragma once
// Builds the Peripheral Inspector's register rows from the CPU model's description texts: a
// register description "NAME=ADDRESS,RESET,ACCESS,USAGE" gives the row its address, masks,
// width and hint; a bit description "NAME=BITS;FIELD;HINT#..." gives its field rows. The
// inspector window owns the builder while it builds one list.

#include "foundation/english_string_list.h"

#include <functional>
#include <string>
#include <string_view>

namespace ds {

class TInspList;
class TRegsGrupBitsItem;

struct TRegisterRowSettings {
    bool groupRegisters = true;       // "&Group Registers": top-level rows are indented
    bool showUnusedBits = false;      // "Show Unused Bits"
    bool separateBitFunctions = true; // a field's "_" shows as "/"
    bool bitNumbersInversed = false;  // hints count bits from the other end
};

class TRegisterRowBuilder final {
public:
    // registers and bits: the CPU's sorted description lists; deviceHint answers the CPU's hint
    // of a device. All must outlive the builder.
    TRegisterRowBuilder(const TEnglishStringList& registers, const TEnglishStringList& bits,
                        std::function<std::string(std::string_view)> deviceHint,
                        TRegisterRowSettings settings);

    // Appends the register's row to target (topLevel: target is the box's own list). Throws
    // "Error in register name", "Peripheral Initialization: Register width mismatch: NAME",
    // and the errors of AddBitRows and of a non-numeric address.
    TRegsGrupBitsItem& AddRegisterRow(std::string_view name, TInspList& target, bool topLevel);
    // Adds the field rows of the records in front of the row's children. Throws "Error in bit
    // range", "Bit Number out of range" and "'X' is not a valid integer value".
    void AddBitRows(TRegsGrupBitsItem& row, std::string_view records) const;

    // The value part of a description entry; empty when the list has none.
    [[nodiscard]] static std::string DescriptionOf(const TEnglishStringList& list,
                                                   std::string_view name);

private:
    const TEnglishStringList& m_registers;
    const TEnglishStringList& m_bits;
    std::function<std::string(std::string_view)> m_deviceHint;
    TRegisterRowSettings m_settings;
};

} // namespace ds
