// The schematic's register boxes over the inspector's rows (names as Symbols or Symbol
// beginnings, hints, the changed colour, the registers a box opens), the schematic's views and
// tabs over a peripheral's picture and map, and the "PrphInspector" desktop section.

#include "cpuviews/prph_insp_section.h"
#include "cpuviews/prph_schematic_presenter.h"
#include "cpuviews/register_box.h"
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

// Puts two registers into one inspector list: TCCR0B, which is split into the fields CS0 and
// WGM02, and OCR0A, which has no fields. The areas in the tests name these rows.
class RegisterBoxes : public ::testing::Test {
protected:
    RegisterBoxes() {
        TEnglishStringList registers(T_ESL_Mode::eslCASE_SENSITIVE);
        registers.Add("TCCR0B=69,00000000,XXRRXXXX,UUUUUUUU");
        registers.Add("OCR0A=71,00000000,XXXXXXXX,UUUUUUUU");
        TEnglishStringList bits(T_ESL_Mode::eslCASE_SENSITIVE);
        // "#" separates the fields, and ";" separates bit numbers, name and description. The field
        // CS0 on bits 0-2 gets the Symbol TCCR0B_CS0_012, which the tests look up by its
        // beginning.
        bits.Add("TCCR0B=0-2;CS0;Clock select#3;WGM02");
        TRegisterRowSettings settings;
        settings.groupRegisters = false;
        // The builder is gone when the constructor ends, while the rows stay reachable through the
        // list and the two pointers below.
        TRegisterRowBuilder builder(
            registers, bits,
            [](std::string_view device) { return "hint of " + std::string(device); }, settings);
        control = &builder.AddRegisterRow("TCCR0B", *list, true);
        compare = &builder.AddRegisterRow("OCR0A", *list, true);
    }

    // Must stand before list, which is built with this pointer: members are created in this order
    // and destroyed in reverse, so the record outlives the list.
    std::unique_ptr<TKS_Sts> status = NewStatusRecord();
    std::unique_ptr<TInspList> list = std::make_unique<TInspList>(status.get(), false);
    TRegsGrupBitsItem* control = nullptr;
    TRegsGrupBitsItem* compare = nullptr;
};

TEST_F(RegisterBoxes, AreasFindTheirRowsBySymbolOrItsBeginning) {
    // The first area mixes a Symbol's beginning, an unknown name and a register named twice, so
    // four names must come down to two rows. The second area finds nothing at all.
    const std::vector<TRegisterBoxModel> boxes = MakeRegisterBoxes(
        {TSchematicArea{"Clock", {"TCCR0B_CS0", "NOSUCH", "OCR0A", "OCR0A"}, 10, 20, 60, 35},
         TSchematicArea{"Empty", {"NOSUCH"}, 0, 0, 0, 0}},
        list.get());
    // Stops the test here on a wrong count, since both elements are indexed below.
    ASSERT_EQ(boxes.size(), 2U);
    const TRegisterBoxModel& box = boxes[0];
    EXPECT_EQ(box.Bounds(), (TRect{10, 20, 61, 36})); // right and bottom inclusive in the map
    ASSERT_EQ(box.Rows().size(), 2U);                 // the field row and the register, once
    EXPECT_EQ(box.Rows()[0]->symbol(), "TCCR0B_CS0_012");
    // The hints are joined in row order, with a line break between them and none at the end.
    EXPECT_EQ(box.Hint(), box.Rows()[0]->getHint() + "\r\n" + compare->getHint());
    // The field row stands for its register.
    EXPECT_EQ(box.RegisterRows(), (std::vector<TRegsGrupBitsItem*>{control, compare}));
    EXPECT_TRUE(boxes[1].Rows().empty());
    EXPECT_EQ(boxes[1].Caption(), "Empty");
    // The place is relative to the box and centres the text: the box is 51 by 16, so a 21 by 6
    // caption goes to (51 - 21) / 2 = 15 and (16 - 6) / 2 = 5.
    EXPECT_EQ(box.CaptionPlace(21, 6), (std::pair<int, int>{15, 5}));
    // Without rows (an empty list) the boxes still stand.
    TInspList empty(status.get(), false);
    // The temporary vector lives until the end of the whole expression, so reading its first box
    // directly is valid.
    EXPECT_TRUE(
        MakeRegisterBoxes({TSchematicArea{"C", {"OCR0A"}, 0, 0, 5, 5}}, &empty)[0].Rows().empty());
}

TEST_F(RegisterBoxes, ABoxTakesTheChangedColourOfItsRows) {
    std::vector<TRegisterBoxModel> boxes =
        MakeRegisterBoxes({TSchematicArea{"Compare", {"OCR0A"}, 0, 0, 9, 9}}, list.get());
    constexpr std::uint32_t Window = 0xFFFFFF;
    EXPECT_EQ(boxes[0].Background(Window), Window);
    // Fixes the value that later changes are measured against, here still all zeros.
    compare->AcceptAsPrevious();
    // The first mask holds the bits to set, the second the bits to clear. Together they cover all
    // eight bits, so the register goes from 00000000 to 11111001.
    compare->setValue(0xF9, 0x06);
    EXPECT_EQ(boxes[0].Background(Window), ChangedValueBackground());
    // The register keeps its new value; the colour goes because the value now equals the accepted
    // one.
    compare->AcceptAsPrevious();
    EXPECT_EQ(boxes[0].Background(Window), Window);
    // Blue sits in the highest byte of the colour, so 0x800000 is dark blue and not dark red.
    EXPECT_EQ(TRegisterBoxModel::TextColour(), 0x800000U); // navy
}

// An in-memory set of files for the presenter. Names are upper-cased when stored and again when
// looked up, so case does not matter; the backslashes are simply part of the key.
class TFakeSchematicFiles {
public:
    std::map<std::string, TLines> files; // upper-cased names
    // The lines may be left out for a picture, which in these tests only has to exist.
    void Add(const std::string& name, TLines lines = {}) {
        files[UpperCase(name)] = std::move(lines);
    }
    // The presenter's callbacks keep a pointer to this object, so it must outlive their use. The
    // test declares it before the presenter for that reason to hold.
    void Attach(TPrphSchematicPresenter& presenter) {
        presenter.files = {
            [this](std::string_view name) { return files.count(UpperCase(name)) > 0; },
            [this](std::string_view name) -> std::optional<TLines> {
                const auto found = files.find(UpperCase(name));
                if (found == files.end()) {
                    // Keeps a missing file apart from an existing file without lines.
                    return std::nullopt;
                }
                return found->second;
            }};
        // The visible prefix lets the test tell that a picture path went through this callback.
        presenter.fullPath = [](std::string_view name) { return "/root/" + std::string(name); };
    }
};

TEST_F(RegisterBoxes, TheViewsShowThePictureAndItsBoxes) {
    TFakeSchematicFiles fake;
    fake.Add("CPUs\\Davez\\BlckDiag\\TC0.jpg");
    // The "#" line becomes the caption of the box, and the RECT line gives the Symbol and the
    // corners. The folder is the family's, unlike the picture's.
    fake.Add("Config\\KS\\BlckDiag\\AVR\\TC0.map", {"# Compare A", "RECT OCR0A 1,2,30,12"});
    fake.Add("CPUs\\Davez\\BlckDiag\\TC1.jpg");
    TPrphSchematicPresenter schematic;
    fake.Attach(schematic);
    const TSchematicTarget tc0{"Davez", "AVR", "TC0"};

    // Before a view is applied only the tabs are known.
    schematic.Load(tc0, list.get());
    // All three tabs are offered because the picture exists, although its path is still empty at
    // this point.
    EXPECT_EQ(schematic.Tabs(), (std::vector<std::string>{"Registers", "Schematic", "Both"}));
    EXPECT_EQ(schematic.PicturePath(), "");
    // The first call counts as a change even for Registers, since no view had been applied before;
    // repeating it reports no change.
    EXPECT_TRUE(schematic.SetView(TSchematicView::Registers));
    EXPECT_FALSE(schematic.SetView(TSchematicView::Registers));
    EXPECT_EQ(schematic.PicturePath(), "");

    // Leaving Registers loads the picture (from the CPU's folder) and the map (the family's).
    EXPECT_TRUE(schematic.SetView(TSchematicView::Both));
    EXPECT_EQ(schematic.PicturePath(), "/root/CPUs\\Davez\\BlckDiag\\TC0.jpg");
    ASSERT_EQ(schematic.Boxes().size(), 1U);
    EXPECT_EQ(schematic.Boxes()[0].Caption(), "Compare A");
    EXPECT_EQ(schematic.Boxes()[0].RegisterRows(), (std::vector<TRegsGrupBitsItem*>{compare}));

    // A peripheral without a map shows its picture without boxes; one without a picture offers
    // only the register list.
    schematic.Load({"Davez", "AVR", "TC1"}, list.get());
    // The view is still Both, so Load alone brings in the new picture and drops the box of TC0.
    EXPECT_EQ(schematic.PicturePath(), "/root/CPUs\\Davez\\BlckDiag\\TC1.jpg");
    EXPECT_TRUE(schematic.Boxes().empty());
    schematic.Load({"Davez", "AVR", "USART0"}, list.get());
    EXPECT_EQ(schematic.Tabs(), (std::vector<std::string>{"Registers"}));
    EXPECT_EQ(schematic.PicturePath(), "");
    // An empty target behaves like a peripheral without a picture.
    schematic.Load({}, list.get());
    EXPECT_EQ(schematic.Tabs(), (std::vector<std::string>{"Registers"}));

    // Back to Registers the picture and the boxes go.
    schematic.Load(tc0, list.get());
    // TC0 was loaded again just before, so there is a picture and a box to lose; after the empty
    // target the two checks below would prove nothing.
    EXPECT_TRUE(schematic.SetView(TSchematicView::Registers));
    EXPECT_EQ(schematic.PicturePath(), "");
    EXPECT_TRUE(schematic.Boxes().empty());
}

// Plays both the inspector and its window, so the same object is passed twice to the section. The
// calls that change the view or the list options are logged, which makes their order testable.
class TFakeInspector final : public IPrphInspDesktop, public IPlacedForm {
public:
    // 2 is the initialization view and 1 the usage report, as set by the two Show methods below.
    int mode = 2;
    std::string peripheral;
    bool sort = true;
    bool group = true;
    // When set, it is saved in place of bounds.
    std::optional<TRect> kept;
    TRect bounds{10, 20, 370, 440};
    bool visible = true;
    std::vector<std::string> calls;

    [[nodiscard]] int Mode() const override { return mode; }
    [[nodiscard]] std::string PeripheralName() const override { return peripheral; }
    [[nodiscard]] bool SortByAddress() const override { return sort; }
    [[nodiscard]] bool GroupRegisters() const override { return group; }
    void SetListOptions(bool s, bool g) override {
        sort = s;
        group = g;
        calls.push_back(std::string("options ") + (s ? "1" : "0") + (g ? "1" : "0"));
    }
    [[nodiscard]] std::optional<TRect> KeptBounds() const override { return kept; }
    void ResetView() override { calls.emplace_back("reset"); }
    void ShowPeripheralUsage(std::string_view name) override {
        mode = 1;
        calls.push_back("usage " + std::string(name));
    }
    // Stores the name, so a later PeripheralName returns it. An empty name leaves two spaces in
    // the log, as in "init  2".
    void ShowPeripheralInit(std::string_view name, int follow) override {
        mode = 2;
        peripheral = name;
        calls.push_back("init " + std::string(name) + " " + std::to_string(follow));
    }

    [[nodiscard]] bool Visible() const override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    [[nodiscard]] TWindowState State() const override { return TWindowState::Normal; }
    void SetState(TWindowState) override {}
    [[nodiscard]] TRect Bounds() const override { return bounds; }
    void SetBounds(const TRect& b) override { bounds = b; }
    [[nodiscard]] bool Placed() const override { return true; }
    [[nodiscard]] bool IsMainForm() const override { return false; }
    [[nodiscard]] bool Enabled() const override { return true; }
    void Focus() override {}
};

TEST(PrphInspectorSection, KeysComeBackInTheirOrder) {
    const TRect work{0, 0, 1024, 768};
    TFakeInspector saved;
    saved.peripheral = "TC0";
    saved.sort = false;
    saved.kept = TRect{10, 20, 300, 440}; // the Both view keeps the width without the schematic
    TLines lines;
    // Rect is written as left, top, width and height of the kept bounds: 300 - 10 = 290 and 440 -
    // 20 = 420. The window's own width of 360 does not appear.
    TPrphInspDesktopSection(saved, saved, work, {1024, 768}).SaveDesktop(lines, false);
    EXPECT_EQ(lines, (TLines{"Status=Visible", "WindowState=NORMAL", "Rect=[10|20|290|420]",
                             "ViewMode=PrphRegInit", "SortRegsByAddr=No", "GroupRegisters=Yes",
                             "Peripheral=TC0"}));

    TFakeInspector loaded;
    // Starts hidden, so that Status=Visible has something to change.
    loaded.visible = false;
    int cursor = 0;
    TPrphInspDesktopSection(loaded, loaded, work, {1024, 768}).LoadDesktop(lines, cursor, false);
    // ViewMode stands before Peripheral in the lines, so the view is first asked for with the
    // fake's still empty name and again once TC0 is read. "01" means not sorted by address but
    // grouped.
    EXPECT_EQ(loaded.calls,
              (std::vector<std::string>{"reset", "options 01", "init  2", "init TC0 2"}));
    EXPECT_TRUE(loaded.visible);
    // Width and height are turned back into edges: 10 + 290 = 300 and 20 + 420 = 440.
    EXPECT_EQ(loaded.bounds, (TRect{10, 20, 300, 440}));

    // A user layout keeps only the place; the usage view is asked for once.
    TLines layout;
    TPrphInspDesktopSection(saved, saved, work, {1024, 768}).SaveDesktop(layout, true);
    EXPECT_EQ(layout.size(), 3U);
    TFakeInspector usage;
    // The variable is shared with the load above, so it has to go back to the first line.
    cursor = 0;
    const TLines usageLines{"Status=hiden", "ViewMode=PrphUsageReport", "Peripheral=TC0"};
    TPrphInspDesktopSection(usage, usage, work, {1024, 768}).LoadDesktop(usageLines, cursor, false);
    // Peripheral=TC0 brings no second call in this view, unlike in the initialization view. The
    // lines name no list options, and the reported "11" equals what the fake started with.
    EXPECT_EQ(usage.calls, (std::vector<std::string>{"reset", "options 11", "usage "}));
}

} // namespace
} // namespace ds
