#include "project/comp.h"

#include "template/compiler_desc.h"

#include "foundation/ks_sts.h"
#include "foundation/text_utils.h"

#include "support/recording_shell.h"
#include "support/test_comp.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

using test::TTestComp;

class CompTest : public ::testing::Test {
protected:
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
};

TEST(CompKindTable, RowsAndCpuModelLookup) {
    EXPECT_EQ(GetCompTypeName(0), "MPC555");
    EXPECT_EQ(GetCompTypeName(12), "DEVNEW");
    EXPECT_EQ(GetCompTypeDescr(21), "Peripheral is allocated by non-specified device");
    EXPECT_EQ(CompKind(23).icon, 76);
    EXPECT_FALSE(CompKind(23).hasClass);
    EXPECT_THROW((void)CompKind(24), std::runtime_error);
    // Exact comparison: another letter case is no CPU model.
    EXPECT_EQ(FindCpuModelIndex("MPC823e"), 7);
    EXPECT_EQ(FindCpuModelIndex("MPC823E"), 22);
    EXPECT_EQ(FindCpuModelIndex("Davez"), 11);
    EXPECT_EQ(FindCpuModelIndex("DEVNEW"), 22);
    EXPECT_EQ(MakeIdentifier("ADDR-BUS 1_x"), "ADDR_BUS_1_x");
}

TEST_F(CompTest, UniqueNames) {
    struct TCase {
        const char* what;
        std::string shortcut;
        std::uint8_t maxIdent; // 0: no compiler description
        int kind;
        std::string expected;
    };
    const std::vector<TCase> cases = {
        {"type name with the next free number", "", 32, 12, "Timer3"},
        {"shortcut", "TI", 32, 12, "TI1"},
        {"short identifier limit", "", 6, 12, "Bean1"},
        {"no compiler description", "", 0, 12, "Bean1"},
        {"connection node", "", 32, 13, "VCC"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto status = NewStatusRecord();
        TCompilerDesc compiler;
        compiler.IdentifierMaxLen = c.maxIdent;
        status->Compiler = c.maxIdent != 0 ? &compiler : nullptr;
        status->SymbolNamesCS.Add("Timer1");
        status->SymbolNamesCS.Add("Timer2");
        TTestComp comp(status.get(), c.kind);
        if (c.kind == 12) {
            comp.SetTypeName("Timer");
        }
        comp.shortcut = c.shortcut;
        comp.InitNew(false);
        EXPECT_EQ(comp.GetDeviceName(), c.expected);
        EXPECT_GE(status->SymbolNamesCS.IndexOf(c.expected), 0);
    }
}

TEST_F(CompTest, NewComponentEventsAndRename) {
    TTestComp comp(sts.get());
    comp.events = {{"OnEnd", "", TSelection::Yes}, {"OnError", "Own", TSelection::No}};
    sts->EventNames.Add("Bean1_OnError");
    comp.InitNew(false);
    EXPECT_EQ(comp.events[0].handler, "Bean1_OnEnd");
    EXPECT_EQ(comp.events[1].handler, "Bean1_OnError0");
    ASSERT_EQ(comp.GenEvents().size(), 2u);
    EXPECT_EQ(comp.GenEvents()[0], "OnEnd=\x01"
                                   "Bean1_OnEnd/same as interrupt");
    EXPECT_EQ(comp.GetShownImageIndex(), TNodeImage::Disabled);
    EXPECT_EQ(comp.EventMarker("OnEnd"), "[{(@OnEnd" + std::to_string(comp.CompNumb()) + "@MT})]");

    // Handlers that follow the old name follow the new one; a name of its own stays.
    comp.events[1].handler = "Mine";
    comp.SetName("T1");
    EXPECT_EQ(comp.events[0].handler, "T1_OnEnd");
    EXPECT_EQ(comp.events[1].handler, "Mine");
    EXPECT_EQ(sts->SymbolNamesCS.IndexOf("Bean1"), -1);
    EXPECT_GE(sts->SymbolNamesCS.IndexOf("T1"), 0);
    EXPECT_THROW(comp.SetEventHandlerName(2, "x"), std::runtime_error);
}

TEST_F(CompTest, GenerationModeImages) {
    struct TCase {
        TGenCodeMode mode;
        std::uint8_t overwrite;
        bool userChanges;
        TGenCodeMode effective;
        std::uint8_t stored;
        std::uint8_t shown;
    };
    const std::vector<TCase> cases = {
        {TGenCodeMode::CheckAndWrite, 0, false, TGenCodeMode::AlwaysWrite, 39, 5},
        {TGenCodeMode::CheckAndWrite, 2, false, TGenCodeMode::CheckAndWrite, 37, 37},
        {TGenCodeMode::CheckAndWrite, 2, true, TGenCodeMode::CheckAndWrite, 38, 38},
        {TGenCodeMode::AlwaysWrite, 0, false, TGenCodeMode::AlwaysWrite, 39, 5},
        {TGenCodeMode::AlwaysWrite, 2, false, TGenCodeMode::AlwaysWrite, 39, 39},
        {TGenCodeMode::DontWrite, 0, false, TGenCodeMode::DontWrite, 36, 36},
        {TGenCodeMode::DontWrite, 2, false, TGenCodeMode::DontWrite, 36, 36},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + "/" + std::to_string(c.overwrite));
        sts->OverwriteBeanDrv = c.overwrite;
        TTestComp comp(sts.get());
        comp.SetGenCodeMode(c.mode);
        comp.SetSmartChange(ModuleKindCode, c.userChanges);
        comp.SetImageIndex(TNodeImage::Normal);
        EXPECT_EQ(comp.GetGenCodeMode(), c.effective);
        EXPECT_EQ(comp.TPrjNode::GetImageIndex(), c.stored);
        EXPECT_EQ(comp.GetImageIndex(), TNodeImage::Normal);
        EXPECT_EQ(comp.GetShownImageIndex(), c.shown);
    }
    // A CPU bean keeps the plain image when drivers are checked.
    sts->OverwriteBeanDrv = 2;
    TTestComp cpu(sts.get(), 0);
    cpu.SetImageIndex(TNodeImage::Normal);
    EXPECT_EQ(cpu.TPrjNode::GetImageIndex(), TNodeImage::Normal);
}

TEST_F(CompTest, StateWithFamilyVariantsRoundTrip) {
    TTestComp comp(sts.get());
    comp.SetGenCodeMode(TGenCodeMode::DontWrite);
    comp.SetEnabled(false);
    comp.Comment() = {"first", "second"};
    comp.FamilyVariants()["HCS08"] = {"[Property0]", "Value=1"};
    comp.FamilyVariants()["HC08"] = {"Value=2", "[FamilyVariant]", "FamilyVariant=Inner",
                                     "[EndOfFamilyVariant]"};
    TLines lines;
    ASSERT_TRUE(comp.WriteStateText(lines));
    EXPECT_EQ(lines[0], "CompNumb=" + std::to_string(comp.CompNumb()));
    EXPECT_EQ(lines[3], "IconName=");
    lines.emplace_back("");
    lines.emplace_back("[_end_]");

    const auto other = NewStatusRecord();
    TTestComp read(other.get());
    int cursor = 0;
    ASSERT_TRUE(read.ReadStateText(lines, cursor));
    EXPECT_EQ(read.CompNumb(), comp.CompNumb());
    EXPECT_FALSE(read.GetEnabled());
    EXPECT_EQ(read.StoredGenCodeMode(), 2);
    EXPECT_EQ(read.Comment(), comp.Comment());
    EXPECT_EQ(read.FamilyVariants(), comp.FamilyVariants());
    for (const auto& [name, variant] : read.FamilyVariants()) {
        EXPECT_EQ(std::count(variant.begin(), variant.end(), "[EndOfFamilyVariant]"),
                  name == "HC08" ? 1 : 0);
    }
    EXPECT_EQ(lines[static_cast<std::size_t>(cursor)], "");
}

TEST_F(CompTest, UnknownModeTextReadsAsCheckAndWrite) {
    const TLines lines = {"CompNumb=7", "CompEnabled=Yes", "GenCodeMode=SOMETIMES", "[_end_]"};
    TTestComp comp(sts.get());
    int cursor = 0;
    (void)comp.ReadStateText(lines, cursor);
    EXPECT_EQ(comp.StoredGenCodeMode(), 0);
    EXPECT_EQ(comp.CompNumb(), 7u);
    EXPECT_GT(sts->NodeIdCounter, 7);
}

class TFakeCatalogue final : public ICompCatalogue {
public:
    int FindCompType(std::string_view name, int& index,
                     std::optional<TSavedCompDescr>& descr) const override {
        if (name == "MyTimer") {
            index = 0;
            descr = TSavedCompDescr{"Timer with defaults", "TimerInt", "timer"};
            return 3;
        }
        index = -1;
        return CompClassNone;
    }
};

TEST(CompTypeText, BeanTemplateAndUnknownType) {
    test::TRecordingShell shell;
    const TFakeCatalogue catalogue;
    int image = -1;
    std::string text;
    EXPECT_EQ(GetCompTypeText(catalogue, "MyTimer", image, text, true), 3);
    EXPECT_EQ(text, "Bean Template \"MyTimer\": Timer with defaults(from Bean: TimerInt)");
    EXPECT_THROW((void)GetCompTypeText(catalogue, "None", image, text, true), std::runtime_error);
}

TEST_F(CompTest, CpuBeansComeFromTheRegisteredFactories) {
    EXPECT_EQ(CreateCpuBean(0, false, 1, sts.get()), nullptr);
    RegisterCpuBeanFactory(3, [](int row, bool, TKS_Sts* owner) -> std::unique_ptr<TComp> {
        return std::make_unique<TTestComp>(owner, row);
    });
    RegisterCpuBeanFactory(4, [](int, bool, TKS_Sts*) -> std::unique_ptr<TComp> {
        throw std::runtime_error("Cannot init CPU model");
    });
    const auto cpu = CreateCpuBean(3, false, 1, sts.get());
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->GetDeviceName(), "Cpu");
    EXPECT_EQ(CreateCpuBean(4, false, 1, sts.get()), nullptr);
    EXPECT_EQ(CreateCpuBean(12, false, 1, sts.get()), nullptr);
    ClearCpuBeanFactories();
}

} // namespace
} // namespace ds
