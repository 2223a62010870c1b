// The peripheral schematic's files and areas: map lines with captions, cases and empty areas;
// the search through the CPU's and the family's folders with redirects, one to itself and a
// cycle; and the "Control Registers" layout of a register row with its gap fields.

#include "cpuviews/prph_schematic.h"

#include "cpuviews/register_rows.h"
#include "cpuviews/regs_grup_bits_item.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "items/insp_list.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// The keyword matches in any case, and blanks, tabs, commas and semicolons separate the values. A
// caption passes over the blank line to the next area and is used once: the second area falls back
// to its first name, TPMSC. The area from 1 to 0 is empty and the one with a single coordinate is
// incomplete, so neither is returned.
TEST(PrphSchematic, MapLinesGiveAreasWithTheirCaptions) {
    const std::vector<TSchematicArea> areas = ParseSchematicMap({
        "# Control register",
        "",
        "RECT PTAD,PTADD 10,20,60,35",
        "rect TPMSC\t5;5;5;9",
        "#Dropped caption",
        "something else",
        "Rect \"A B\",C 1 2 0 9",
        "RECT ONLYLEFT 7",
        "#",
    });
    ASSERT_EQ(areas.size(), 2U);
    EXPECT_EQ(areas[0], (TSchematicArea{"Control register", {"PTAD", "PTADD"}, 10, 20, 60, 35}));
    EXPECT_EQ(areas[1], (TSchematicArea{"TPMSC", {"TPMSC"}, 5, 5, 5, 9})); // one pixel wide
}

class TFakeFiles {
public:
    std::map<std::string, TLines> files; // upper-cased names
    TSchematicFiles Files() {
        // Both functions capture this object, so it has to outlive the TSchematicFiles it hands
        // out. The first tells whether a file exists, the second returns its lines, or nullopt for
        // an absent file.
        return {[this](std::string_view name) { return files.count(UpperCase(name)) > 0; },
                [this](std::string_view name) -> std::optional<TLines> {
                    const auto found = files.find(UpperCase(name));
                    if (found == files.end()) {
                        return std::nullopt;
                    }
                    return found->second;
                }};
    }
    void Add(const std::string& name, TLines lines = {}) { files[UpperCase(name)] = lines; }
};

// For TPM2 the redirect names TPM1 for "jpg" only, so the picture comes from TPM1 while the map
// keeps TPM2. ADC has nothing in the CPU's folder and is found in the family's.
TEST(PrphSchematic, FilesAreFoundThroughTheFoldersAndRedirects) {
    TFakeFiles fake;
    const std::string cpu = "CPUs\\Davez\\BlckDiag\\";
    const std::string family = "Config\\KS\\BlckDiag\\AVR\\";
    fake.Add(cpu + "TPM2.fwd", {"[PRPH_SCHEME]", "jpg=TPM1"});
    fake.Add(cpu + "TPM1.jpg");
    fake.Add(cpu + "TPM2.map");
    fake.Add(family + "ADC.jpg");
    // The redirect sits in the CPU's folder and the picture in the family's: pointing to itself
    // must not end the search before the second folder is tried.
    fake.Add(cpu + "SELF.fwd", {"[PRPH_SCHEME]", "jpg=self"});
    fake.Add(family + "SELF.jpg");
    // A redirects to B and B back to A: the search ends and finds nothing.
    fake.Add(cpu + "A.fwd", {"[PRPH_SCHEME]", "jpg=B"});
    fake.Add(cpu + "B.fwd", {"[PRPH_SCHEME]", "jpg=A"});
    struct TRow {
        const char* name;
        const char* extension;
        const char* peripheral;
        std::string folder; // empty: not found
        const char* used;
    };
    for (const TRow& row :
         {TRow{"redirected", "jpg", "TPM2", cpu, "TPM1"},
          TRow{"redirect_without_key", "map", "TPM2", cpu, "TPM2"},
          TRow{"family_folder", "jpg", "ADC", family, "ADC"},
          TRow{"redirect_to_itself", "jpg", "SELF", family, "SELF"},
          TRow{"redirect_cycle", "jpg", "A", "", ""}, TRow{"missing", "map", "ADC", "", ""}}) {
        SCOPED_TRACE(row.name);
        const auto found =
            FindSchematicFile(fake.Files(), "Davez", "AVR", row.extension, row.peripheral);
        if (row.folder.empty()) {
            // The cycle case also shows that the search terminates; following A and B without a
            // limit would hang here.
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->folder, row.folder);
        EXPECT_EQ(found->name, row.used);
    }
}

class ControlRegisters : public ::testing::Test {
protected:
    // Builds a CTRL row whose reset bits are 10100101 (0xA5) and whose access letters are
    // XXXXRRUU, highest bit first. The parameter lists the fields as "bits;name" joined by "#".
    // The row is added to m_list, because the string lists and the builder end with this call.
    TRegsGrupBitsItem& Row(const std::string& bits) {
        TEnglishStringList registers(T_ESL_Mode::eslCASE_SENSITIVE);
        registers.Add("CTRL=68,10100101,XXXXRRUU,UUUUUUUU");
        TEnglishStringList descriptions(T_ESL_Mode::eslCASE_SENSITIVE);
        descriptions.Add("CTRL=" + bits);
        TRegisterRowSettings settings;
        settings.groupRegisters = false;
        TRegisterRowBuilder builder(registers, descriptions, {}, settings);
        return builder.AddRegisterRow("CTRL", *m_list, true);
    }
    // Flattens each field to "name/width/first bit/reset bits/access", so one comparison covers
    // the order and the contents.
    static std::vector<std::string> Cells(const TRegisterInfo& info) {
        std::vector<std::string> cells;
        for (const auto& cell : info.SubRegisters) {
            cells.push_back(cell->Name + "/" + std::to_string(cell->Width) + "/" +
                            std::to_string(cell->FirstBit) + "/" + cell->AfterReset + "/" +
                            cell->Access);
        }
        return cells;
    }

    std::unique_ptr<TKS_Sts> m_status = NewStatusRecord();
    // Declared after m_status, whose pointer it takes, so the list is destroyed first.
    std::unique_ptr<TInspList> m_list = std::make_unique<TInspList>(m_status.get(), false);
};

// Fields on bits 0-1 and 4-7 of 8: an "Unused" field of 2 bits between them.
TEST_F(ControlRegisters, GapsBetweenFieldsBecomeUnusedFields) {
    const auto info = ControlRegisterInfo(Row("0-1;LO#4-7;HI"), false, false);
    EXPECT_EQ(info->Name, "CTRL");
    EXPECT_EQ(info->Width, 8);
    EXPECT_EQ(info->Value, 0xA5U);
    EXPECT_EQ(Cells(*info),
              (std::vector<std::string>{"HI/4/4/1010/R/W", "Unused/2/2/01/R", "LO/2/0/01/??"}));
    EXPECT_TRUE(info->SubRegisters[2]->ReadOnly);
    // With the second argument true the gap field is left out, leaving HI and LO.
    const auto shown = ControlRegisterInfo(Row("0-1;LO#4-7;HI"), true, false);
    EXPECT_EQ(shown->SubRegisters.size(), 2U);
}

// Fields listed in any order sit at their own bits: no field wider than the register, and the
// cells fill the register's width exactly.
TEST_F(ControlRegisters, FieldsOutOfOrderSitAtTheirOwnBits) {
    struct TCase {
        const char* name;
        const char* bits;
        std::vector<std::string> cells;
    };
    const std::vector<std::string> hiLo{"HI/4/4/1010/R/W", "Unused/2/2/01/R", "LO/2/0/01/??"};
    // In the mixed case the gap is bits 4-5, so it carries reset bits 10 and access R/W, unlike
    // the gap on bits 2-3 in the other cases.
    for (const TCase& c :
         {TCase{"highest_listed_first", "4-7;HI#0-1;LO", hiLo},
          TCase{"lowest_listed_first", "0-1;LO#4-7;HI", hiLo},
          TCase{"mixed",
                "0-1;A#6-7;B#2-3;C",
                {"B/2/6/10/R/W", "Unused/2/4/10/R/W", "C/2/2/01/R", "A/2/0/01/??"}}}) {
        SCOPED_TRACE(c.name);
        const auto info = ControlRegisterInfo(Row(c.bits), false, false);
        EXPECT_EQ(Cells(*info), c.cells);
        int width = 0;
        for (const auto& cell : info->SubRegisters) {
            EXPECT_LE(cell->Width, 8) << cell->Name;
            width += cell->Width;
        }
        // Together with the width limit this rules out overlaps that hide a hole: 4 + 2 + 2 and 2
        // + 2 + 2 + 2 both give 8.
        EXPECT_EQ(width, 8);
    }
}

} // namespace
} // namespace ds
