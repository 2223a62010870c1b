/*
 * Parses the description texts of registers and their bits into inspector rows. AddRegisterRow
 * looks the name up in both lists, fills the row's address, masks and width, and then lets
 * AddBitRows split the bit records into field rows. The masks have to be in place before that,
 * because each field asks the row for the values of its bits. The helpers at the top do the
 * splitting: ReadUpTo cuts one part, BitParts turns a bit list into ranges. Bad input is reported
 * by exceptions.
 */
#include "cpuviews/register_rows.h"

#include "cpuviews/regs_grup_bits_item.h"
#include "foundation/ascii.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"
#include "items/insp_list.h"
#include "items/type_spec.h"
#include "project/cpu_items.h"
#include "template/text_lines.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ds {

namespace {

constexpr std::string_view BitValueType = "typeKS_REGISTERBITVAL";
constexpr std::size_t MaxRegisterBits = 64;

int BitNumber(std::string_view text) {
    const std::int64_t value = StrToInt64(text);
    // Past every register width: getBitValue refuses it.
    return value < 0 || value > 255 ? 255 : static_cast<int>(value);
}

// The text up to the first of the stop characters (moving pos past that character).
std::string_view ReadUpTo(std::string_view text, std::size_t& pos, std::string_view stops) {
    const std::size_t end = std::min(text.find_first_of(stops, pos), text.size());
    const std::string_view part = text.substr(pos, end - pos);
    // pos stays on the stop character itself, or at the text's size when there is none. Callers
    // step over it, and AddBitRows first looks at it to tell ";" from "#".
    pos = end;
    return part;
}

struct TBitPart {
    int lo = 0;
    int hi = 0;
    bool range = false;
};

// Splits a bit list at its commas: "4-7,2" gives the range 4 to 7 and the single bit 2, in the
// order written. A range has its low end first, so "7-4" throws. The loop body runs at least once,
// so an empty text still goes through BitNumber.
std::vector<TBitPart> BitParts(std::string_view bits) {
    std::vector<TBitPart> parts;
    std::size_t pos = 0;
    while (true) {
        const std::string_view part = ReadUpTo(bits, pos, ",");
        const std::size_t dash = part.find('-');
        TBitPart p;
        if (dash == std::string_view::npos) {
            p.lo = p.hi = BitNumber(part);
        } else {
            p.lo = BitNumber(part.substr(0, dash));
            p.hi = BitNumber(part.substr(dash + 1));
            p.range = true;
            if (p.hi < p.lo) {
                throw std::runtime_error("Error in bit range");
            }
        }
        parts.push_back(p);
        if (pos >= bits.size()) {
            break;
        }
        ++pos;
    }
    return parts;
}

std::string InversedBitText(const std::vector<TBitPart>& parts, int width) {
    std::string text;
    for (const TBitPart& p : parts) {
        if (!text.empty()) {
            text += ",";
        }
        // The ends of a range swap places so that the lower number stays first: with a width of 8,
        // bits 4-7 become "0-3" and bit 2 becomes "5".
        text += p.range ? std::to_string(width - 1 - p.hi) + "-" + std::to_string(width - 1 - p.lo)
                        : std::to_string(width - 1 - p.lo);
    }
    return text;
}

} // namespace

TRegisterRowBuilder::TRegisterRowBuilder(const TEnglishStringList& registers,
                                         const TEnglishStringList& bits,
                                         std::function<std::string(std::string_view)> deviceHint,
                                         TRegisterRowSettings settings)
    : m_registers(registers), m_bits(bits), m_deviceHint(std::move(deviceHint)),
      m_settings(settings) {}

std::string TRegisterRowBuilder::DescriptionOf(const TEnglishStringList& list,
                                               std::string_view name) {
    const int index = list.FindName(name);
    if (index < 0) {
        return {};
    }
    const std::string& entry = list[index];
    // Only the first "=" separates the name, so a value may hold further ones: "A=b=c" gives
    // "b=c".
    const std::size_t eq = entry.find('=');
    return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

TRegsGrupBitsItem& TRegisterRowBuilder::AddRegisterRow(std::string_view name, TInspList& target,
                                                       bool topLevel) {
    if (name.empty()) {
        throw std::runtime_error("Error in register name");
    }
    auto row = std::make_unique<TRegsGrupBitsItem>(&target);
    // The two blanks are for display only: the symbol below gets the bare name, and the hints trim
    // the item name before quoting it.
    row->setItemName(m_settings.groupRegisters && topLevel ? "  " + std::string(name)
                                                           : std::string(name));
    row->setSymbol(name);
    std::string hint = m_deviceHint ? m_deviceHint("Reg" + std::string(name)) : std::string();
    row->setReadOnly(true);
    const std::string description = DescriptionOf(m_registers, name);
    if (!description.empty()) {
        std::size_t pos = 0;
        const std::string_view text = description;
        const std::string_view address = ReadUpTo(text, pos, ",");
        // Steps over the comma. When the text has run out, the limit keeps pos at its size, since
        // substr throws for a start beyond the end; the remaining parts then come out empty.
        pos = std::min(pos + 1, text.size());
        const std::string_view reset = ReadUpTo(text, pos, ",");
        pos = std::min(pos + 1, text.size());
        const std::string_view access = ReadUpTo(text, pos, ",");
        pos = std::min(pos + 1, text.size());
        // The last part takes everything that is left, including any further commas.
        const std::string_view usage = text.substr(pos);
        // The hint is put together from its end to its beginning. Address 64 and an 8-character
        // reset text for CR give: 8-bit register "CR" at address 0x0040, followed by the
        // description if the device has one.
        if (!hint.empty()) {
            hint = "\rDescription: " + hint;
        }
        row->SetRegAddress(StrToInt64(address));
        // An address of -1 means there is none to show, so the hint leaves it out.
        if (row->RegAddress() != -1) {
            hint = " at address 0x" + HexAtLeast(static_cast<std::uint64_t>(row->RegAddress()), 4) +
                   hint;
        }
        const std::string itemName(TrimBlanks(row->itemName()));
        hint = "register \"" + itemName + "\"" + hint;
        row->SetRegAfterResetMask(reset);
        hint = std::to_string(reset.size()) + "-bit " + hint;
        row->SetRegRegisterMask(access);
        row->SetRegUsageMask(usage);
        // The width is kept in 8 bits and the masks are read as 64-bit numbers: a longer mask
        // would wrap the width and misplace every field.
        if (usage.size() != access.size() || usage.size() != reset.size() ||
            usage.size() > MaxRegisterBits) {
            throw std::runtime_error("Peripheral Initialization: Register width mismatch: " +
                                     row->itemName());
        }
        row->SetWidth(static_cast<int>(usage.size()));
        row->updateResetValueExtraText();
    }
    row->setHint(hint);
    const std::string bits = DescriptionOf(m_bits, name);
    if (!bits.empty()) {
        AddBitRows(*row, bits);
    }
    // A row with fields starts collapsed.
    row->setExpanded(row->children().GetCount() == 0 ? TExpanded::expYES : TExpanded::expNO);
    row->SetValueText("");
    row->resetValue();
    // Taken before the move, which leaves row null. Adding comes last, so when anything above
    // throws, the unfinished row is destroyed and never reaches target.
    TRegsGrupBitsItem& added = *row;
    target.Add(std::move(row));
    return added;
}

// Each pass consumes one record with its closing "#" before it can skip or build anything, so the
// loop always advances. A record may stop after its bits or its field name; what is absent stays
// empty. When a record throws, the fields of the records before it are already among the children.
void TRegisterRowBuilder::AddBitRows(TRegsGrupBitsItem& row, std::string_view records) const {
    const bool withValueType = FindTypeSpec(BitValueType) != nullptr;
    std::size_t pos = 0;
    while (pos < records.size()) {
        const std::string_view bits = ReadUpTo(records, pos, ";#");
        std::string_view name;
        std::string_view hintText;
        if (pos < records.size() && records[pos] == ';') {
            ++pos;
            name = ReadUpTo(records, pos, ";#");
            if (pos < records.size() && records[pos] == ';') {
                ++pos;
                hintText = ReadUpTo(records, pos, "#");
            }
        }
        if (pos < records.size()) {
            ++pos; // the "#" that ends the record
        }
        if (SameText(name, "Unused") && !m_settings.showUnusedBits) {
            continue;
        }
        auto field = std::make_unique<TIntgEnumItem>(&row.children());
        field->setReadOnly(true);
        std::string itemName(name);
        if (m_settings.separateBitFunctions) {
            std::replace(itemName.begin(), itemName.end(), '_', '/');
        }
        field->setItemName(itemName);
        // Built from the name as written, not from the variant with slashes, so the symbol doesn't
        // depend on the display setting. One character per bit is appended below, which keeps
        // fields of the same name but different bits apart.
        std::string symbol = row.symbol() + "_" + std::string(name) + "_";
        field->setItemLevel(TItemLevel::itlBASIC);
        if (withValueType) {
            field->setTypeSpecName(BitValueType);
        }
        field->setEnabledRadix({TIntgBase::radix2, TIntgBase::radix10, TIntgBase::radix16});
        field->setImageIndex(static_cast<std::int16_t>(field->imageIndex() | 64));
        field->setValueRadix(TIntgBase::radix2);
        const std::vector<TBitPart> parts = BitParts(bits);
        int count = 0;
        std::uint64_t mask = 0;
        std::string message;
        for (const TBitPart& p : parts) {
            for (int bit = p.lo; bit <= p.hi; ++bit) {
                const char c = row.getBitValue(bit).first;
                symbol += *BitDigit(bit); // getBitValue refused bits past 63
                // Each character goes in front of the earlier ones, so with ascending bits the
                // highest stands leftmost, as in a written binary number.
                message.insert(message.begin(), c);
                // Collects the field's position for the hint: bits 4-7 give the mask 0xF0.
                mask |= std::uint64_t{1} << bit;
                ++count;
            }
        }
        field->setSymbol(symbol);
        field->setErrorText(message);
        const std::string bitText =
            m_settings.bitNumbersInversed
                ? InversedBitText(parts, static_cast<int>(row.RegUsageMask().size()))
                : std::string(bits);
        if (count < 64) {
            field->setMaxValue((std::int64_t{1} << count) - 1);
        }
        std::string prefix = "Group of bits \"";
        std::string suffix = "\", bits " + bitText;
        if (count == 1) {
            prefix = "Bit \"";
            suffix = "\", bit " + bitText;
            // Replaces the three radixes set above: a single bit offers binary only.
            field->setEnabledRadix({TIntgBase::radix2});
        }
        std::string hint =
            hintText.empty() ? std::string() : "\rDescription: " + std::string(hintText);
        hint = prefix + std::string(TrimBlanks(itemName)) + suffix + " of register \"" +
               std::string(TrimBlanks(row.itemName())) + "\", mask 0x" + HexAtLeast(mask, 2) + hint;
        field->setHint(hint);
        // Inserting at the front reverses the records: "0;A#1;B" lists B above A, the higher bit
        // first when the records ascend.
        row.children().Insert(0, std::move(field));
    }
}

} // namespace ds
