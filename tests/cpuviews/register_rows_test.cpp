// Register rows built from the CPU model's description texts: hints, masks and width checks,
// field rows in reverse record order with their bits in the Symbol, field values derived from
// the register's bit string, "R" bits kept by the initialization, radix cycling, and the errors
// that abort a build.

#include "cpuviews/register_rows.h"

#include "cpuviews/regs_grup_bits_item.h"
#include "foundation/ks_sts.h"
#include "items/insp_list.h"
#include "items/item_level.h"
#include "items/type_spec.h"
#include "project/cpu_items.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Sorting is switched on before the first Add, so the callers may write their lines in any order.
// Names are matched with case.
TEnglishStringList Sorted(const std::vector<std::string>& lines) {
    TEnglishStringList list(T_ESL_Mode::eslCASE_SENSITIVE);
    list.SetSorted(true);
    for (const std::string& line : lines) {
        list.Add(line);
    }
    return list;
}

// Holds description texts for good and bad registers, and an empty list into which each test
// builds its rows.
class RegisterRows : public ::testing::Test {
protected:
    RegisterRows() {
        auto values = std::make_unique<TEnumSpec>();
        values->Items = {"0", "1", "?"};
        // The registration is global, not part of the list, so it has to be undone in the
        // destructor or it would reach into the next test.
        RegisterTypeSpec("typeKS_REGISTERBITVAL", std::move(values));
    }
    ~RegisterRows() override {
        // The list must go before the type specs its rows may use. Left to the member destructors,
        // it would be destroyed after this body, when the specs are already freed.
        m_list.reset();
        FreeTypeSpecs();
    }

    // A new builder for each call, but the same list; the returned reference stays usable after
    // the builder is gone because the row lives on in that list.
    TRegsGrupBitsItem& Add(std::string_view name, TRegisterRowSettings settings = {}) {
        TRegisterRowBuilder builder(
            m_registers, m_bits,
            [](std::string_view device) {
                // The description is asked for under "Reg" plus the register name. Names other
                // than CTRL get an empty text.
                return device == "RegCTRL" ? std::string("Control of the timer") : std::string();
            },
            settings);
        return builder.AddRegisterRow(name, *m_list, true);
    }

    // Each field row as "ItemName|Symbol|text|message".
    static std::vector<std::string> Fields(const TRegsGrupBitsItem& row) {
        std::vector<std::string> fields;
        for (TIntgEnumItem* field : row.FieldRows()) {
            fields.push_back(field->itemName() + "|" + field->symbol() + "|" + field->getText() +
                             "|" + field->errorText());
        }
        return fields;
    }

    std::unique_ptr<TKS_Sts> m_status = NewStatusRecord();
    std::unique_ptr<TInspList> m_list = std::make_unique<TInspList>(m_status.get(), false);
    // A line gives the address, the value and two masks, all with the highest bit on the left. In
    // CTRL the "?" is therefore bit 3, and the "R" makes bit 7 read-only.
    TEnglishStringList m_registers = Sorted({
        "CTRL=68,0000?011,RXXXXXXX,UUUUUUUU",
        "DATA=69,00000011,XXXXXXXX,UUUUUUUU",
        "BAD=70,00000000,XXXXXXXX,UUUUUU",
        "LONG=71," + std::string(72, '0') + "," + std::string(72, 'X') + "," + std::string(72, 'U'),
        "WIDE=-1," + std::string(64, '0') + "," + std::string(64, 'X') + "," + std::string(64, 'U'),
        "ODD=x1,00000000,XXXXXXXX,UUUUUUUU",
    });
    // RANGE, PAST and WORD have no line among the registers above; their faults lie in the bit
    // numbers alone.
    TEnglishStringList m_bits = Sorted({
        "CTRL=0-1;MODE;Mode select#2;EN#3;RE_TE;Receive and transmit#4;Unused#7;LOCK",
        "WIDE=10;LOW#40-41;HIGH#62-63;TOP",
        "RANGE=2-1;F",
        "PAST=9;F",
        "WORD=a;F",
    });
};

TEST_F(RegisterRows, DescriptionsGiveTheHintMasksAndFields) {
    TRegsGrupBitsItem& row = Add("CTRL");
    EXPECT_EQ(row.itemName(), "  CTRL");
    EXPECT_EQ(row.symbol(), "CTRL");
    // 68 is 0x44. The description line comes from the callback in Add.
    EXPECT_EQ(row.getHint(),
              "8-bit register \"CTRL\" at address 0x0044\rDescription: Control of the timer");
    EXPECT_EQ(row.RegAddress(), 68);
    EXPECT_EQ(row.Width(), 8);
    EXPECT_EQ(row.Value(), "0000?011");
    EXPECT_EQ(row.getText(), "0000?011"); // "?" is shown as it is in any radix
    EXPECT_EQ(row.errorText(), "0000?011");
    EXPECT_EQ(row.expanded(), TExpanded::expNO);
    EXPECT_TRUE(row.getReadOnly());
    // Highest field first, "Unused" left out, "_" shown as "/" while the Symbol keeps it.
    EXPECT_EQ(Fields(row),
              (std::vector<std::string>{"LOCK|CTRL_LOCK_7|0|0", "RE/TE|CTRL_RE_TE_3|?|?",
                                        "EN|CTRL_EN_2|0|0", "MODE|CTRL_MODE_01|11|11"}));
    // The rows run from the highest field down, so index 3 is MODE and index 2 is EN.
    const std::vector<TIntgEnumItem*> fields = row.FieldRows();
    EXPECT_EQ(fields[3]->getHint(), "Group of bits \"MODE\", bits 0-1 of register \"CTRL\", mask "
                                    "0x03\rDescription: Mode select");
    // EN has no description in its text, so the hint ends after the mask.
    EXPECT_EQ(fields[2]->getHint(), "Bit \"EN\", bit 2 of register \"CTRL\", mask 0x04");
    EXPECT_EQ(fields[3]->maxValue(), 3);
    // A one-bit field has base 2 only and no radix image.
    const auto radixImage = [](const TIntgEnumItem* field) {
        const int image = field->imageIndex();
        // Negative means no image and is ruled out first. The rest is judged by its low six bits,
        // so an index of 67 counts as 3.
        return image >= 0 && (image & 63) >= 2 && (image & 63) <= 5;
    };
    EXPECT_EQ(fields[2]->enabledRadix(), TIntgBases{TIntgBase::radix2});
    EXPECT_FALSE(radixImage(fields[2]));
    EXPECT_TRUE(radixImage(fields[3]));
    EXPECT_GE(fields[3]->imageIndex(), 64);
}

TEST_F(RegisterRows, SettingsChangeNamesAndBitNumbers) {
    TRegisterRowSettings settings;
    settings.groupRegisters = false;
    settings.separateBitFunctions = false;
    // Bits are counted from the other end, so in eight bits 0-1 becomes 7 - 1 = 6 to 7 - 0 = 7.
    // The order of the rows does not change.
    settings.bitNumbersInversed = true;
    settings.showUnusedBits = true;
    TRegsGrupBitsItem& row = Add("CTRL", settings);
    EXPECT_EQ(row.itemName(), "CTRL");
    const std::vector<TIntgEnumItem*> fields = row.FieldRows();
    // Five with "Unused" on bit 4, which now stands between LOCK and RE_TE. The test must stop on
    // a wrong count because index 4 is read below.
    ASSERT_EQ(fields.size(), 5U);
    EXPECT_EQ(fields[1]->itemName(), "Unused");
    EXPECT_EQ(fields[2]->itemName(), "RE_TE");
    EXPECT_EQ(fields[4]->getHint().substr(0, 34), "Group of bits \"MODE\", bits 6-7 of ");
}

// The initialization writes ones and zeros except into read-only bits; fields follow and are
// coloured where they changed, until the values are accepted as the previous ones.
TEST_F(RegisterRows, InitializationValuesKeepReadOnlyBitsAndMarkChanges) {
    TRegsGrupBitsItem& row = Add("CTRL");
    // 0x84 asks for ones in bits 7 and 2, 0x03 for zeros in bits 1 and 0. Bit 3 is in neither mask
    // and keeps its "?".
    row.setValue(0x84, 0x03);
    EXPECT_EQ(row.Value(), "0000?100"); // bit 7 is read-only
    EXPECT_TRUE(row.IsChanged());
    EXPECT_EQ(row.backColor(), ChangedValueBackground());
    EXPECT_EQ(Fields(row),
              (std::vector<std::string>{"LOCK|CTRL_LOCK_7|0|0", "RE/TE|CTRL_RE_TE_3|?|?",
                                        "EN|CTRL_EN_2|1|0", "MODE|CTRL_MODE_01|00|11"}));
    const std::vector<TIntgEnumItem*> fields = row.FieldRows();
    // LOCK was named in the ones mask but kept its 0, so it is not coloured as changed.
    EXPECT_EQ(fields[0]->backColor(), DefaultItemColor);
    EXPECT_EQ(fields[2]->backColor(), ChangedValueBackground());
    EXPECT_EQ(row.getBitValue(2), (std::pair<char, bool>{'1', true}));
    // Eight bits are numbered 0 to 7, so 8 is the first one refused. The cast discards the result
    // on purpose.
    EXPECT_THROW((void)row.getBitValue(8), std::runtime_error);
    row.AcceptAsPrevious();
    EXPECT_FALSE(row.IsChanged());
    EXPECT_EQ(row.backColor(), DefaultItemColor);
    EXPECT_EQ(fields[2]->backColor(), DefaultItemColor);
    // Goes back to the value of the description, not to the accepted 0000?100.
    row.resetValue();
    EXPECT_EQ(row.Value(), "0000?011");
}

// Width 8 with six zeros and two ones shows 03 in radix16; the radix image cycles through the
// enabled radixes; a register with no bit description is expanded with no children.
TEST_F(RegisterRows, TheRadixImageCyclesTheEnabledRadixes) {
    TRegsGrupBitsItem& row = Add("DATA");
    EXPECT_EQ(row.expanded(), TExpanded::expYES);
    EXPECT_EQ(row.children().GetCount(), 0);
    // The first text is taken before any click, hence without the message part that the loop adds.
    std::vector<std::string> texts{row.getText()};
    for (int i = 0; i < 3; ++i) {
        // The result is a set of flags, so Handled is tested with a mask and not by equality.
        EXPECT_NE(row.action_RO(nullptr, TActionCode::Button1, 0, 0) & TActionResult::Handled, 0);
        texts.push_back(row.getText() + "/" + row.errorText());
    }
    // The order is 16, 2, 10 and back to 16; the message follows the same radix as the text.
    EXPECT_EQ(texts, (std::vector<std::string>{"03", "00000011/00000011", "3/3", "03/03"}));
    // With a single radix left, the text switches to it at once, the image disappears and a click
    // is no longer handled.
    row.SetEnabledRadix({TIntgBase::radix10});
    EXPECT_EQ(row.getText(), "3");
    EXPECT_LT(row.imageIndex(), 0);
    EXPECT_EQ(row.action_RO(nullptr, TActionCode::Button1, 0, 0) & TActionResult::Handled, 0);
}

// Fields above bit 35 have characters of their own, so a 64-bit register's fields read their
// own bits.
TEST_F(RegisterRows, WideRegistersKeepTheirFieldsApart) {
    TRegisterRowSettings settings;
    settings.groupRegisters = false;
    TRegsGrupBitsItem& row = Add("WIDE", settings);
    // The Symbol ends in one character per bit: A is bit 10, e and f are 40 and 41, @ and $ are 62
    // and 63. If "e" were read like "E", HIGH would take its value from bits 14 and 15.
    EXPECT_EQ(Fields(row),
              (std::vector<std::string>{"TOP|WIDE_TOP_@$|00|00", "HIGH|WIDE_HIGH_ef|00|00",
                                        "LOW|WIDE_LOW_A|0|0"}));
    // The ones must be 64 bits wide before shifting, since shifting a plain int by 41 is
    // undefined. The empty zeros mask leaves the other bits alone.
    row.setValue((std::uint64_t{1} << 41) | (std::uint64_t{1} << 63), 0);
    const std::vector<TIntgEnumItem*> fields = row.FieldRows();
    // Bit 63 is the upper bit of the field 62-63, so the field reads binary 10, which is 2. HIGH
    // gets 2 from bit 41 in the same way.
    EXPECT_EQ(fields[0]->value(), 2);
    EXPECT_EQ(fields[1]->value(), 2);
    EXPECT_EQ(fields[2]->value(), 0);
    EXPECT_EQ(BitOfDigit('e'), 40);
    // Bits run from 0 to 63, so 64 has no character.
    EXPECT_EQ(BitDigit(64), std::nullopt);
}

TEST_F(RegisterRows, BadDescriptionsAbortTheBuild) {
    // The name labels a failing case, reg is what is passed to Add, and message must match the
    // exception text exactly.
    struct TRow {
        const char* name;
        const char* reg;
        const char* message;
    };
    TRegisterRowSettings settings;
    settings.groupRegisters = false;
    // BAD has one mask of six characters against eight, while the parts of LONG agree with each
    // other but are 72 wide; both end in the same width message.
    for (const TRow& row :
         {TRow{"empty_name", "", "Error in register name"},
          TRow{"masks_differ", "BAD", "Peripheral Initialization: Register width mismatch: BAD"},
          TRow{"wider_than_64", "LONG", "Peripheral Initialization: Register width mismatch: LONG"},
          TRow{"address_no_number", "ODD", "'x1' is not a valid integer value"},
          TRow{"range_backwards", "RANGE", "Error in bit range"},
          TRow{"bit_past_width", "PAST", "Bit Number out of range"},
          TRow{"bit_no_number", "WORD", "'a' is not a valid integer value"}}) {
        SCOPED_TRACE(row.name);
        try {
            Add(row.reg, settings);
            // Reached only if Add returns normally. An exception of another type is not caught
            // here, and the test framework reports it as a failure.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), row.message);
        }
    }
    // A build that fails part-way must leave no row behind, so the list is still empty after all
    // the attempts.
    EXPECT_EQ(m_list->GetCount(), 0);
}

} // namespace
} // namespace ds
