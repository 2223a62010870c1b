/*
 * Exercises project components (beans) against a status record, which holds the state they share:
 * taken symbol and event names, the node counter, the loading flags and the error list. A test
 * sets up the record, lets a component act through InitNew, SetName or a read, then checks both
 * the component and what it left in the record. State round trips read into a second record, so
 * nothing can leak across from the first. Tests that need a target CPU or message boxes create a
 * recording double first, because the component is handed only the record and finds the rest
 * through global hooks.
 */
#include "project/comp.h"

#include "template/compiler_desc.h"

#include "project/i_cpu_bean.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"

#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/strings_storage.h"
#include "foundation/text_utils.h"
#include "foundation/xml_storage.h"

#include "support/fake_cpu_model.h"
#include "support/recording_bean_project.h"
#include "support/recording_shell.h"
#include "support/test_comp.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

using test::TTestComp;

// Googletest builds a new fixture for each test, so names and counters taken in one test do not
// carry over to the next.
class CompTest : public ::testing::Test {
protected:
    // Components keep working with this record through a raw pointer. Locals of a test body are
    // destroyed before the fixture's members, so the record outlives them.
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
};

TEST(CompKindTable, RowsAndCpuModelLookup) {
    EXPECT_EQ(GetCompTypeName(0), "MPC555");
    EXPECT_EQ(GetCompTypeName(12), "DEVNEW");
    EXPECT_EQ(GetCompTypeDescr(21), "Peripheral is allocated by non-specified device");
    EXPECT_EQ(CompKind(23).icon, 76);
    EXPECT_FALSE(CompKind(23).hasClass);
    // Rows run from 0 to 23, so 24 is the first index past the end; it throws instead of returning
    // a row.
    EXPECT_THROW((void)CompKind(24), std::runtime_error);
    // Exact comparison: another letter case is no CPU model.
    EXPECT_EQ(FindCpuModelIndex("MPC823e"), 7);
    // 22 is the answer for text that is no CPU model. DEVNEW gets it too, although it is the name
    // of row 12 in the kind table.
    EXPECT_EQ(FindCpuModelIndex("MPC823E"), 22);
    EXPECT_EQ(FindCpuModelIndex("Davez"), 11);
    EXPECT_EQ(FindCpuModelIndex("DEVNEW"), 22);
    // The hyphen and the space each become one underscore. A leading digit is left alone, as the
    // next check shows.
    EXPECT_EQ(MakeCompIdentifier("ADDR-BUS 1_x"), "ADDR_BUS_1_x");
    EXPECT_EQ(MakeCompIdentifier("8bit.Timer"), "8bit_Timer");
}

TEST_F(CompTest, UniqueNames) {
    struct TCase {
        const char* what;
        std::string shortcut;
        std::uint8_t maxIdent; // 0: no compiler description
        int kind;
        std::string expected;
    };
    // Timer1 and Timer2 are taken beforehand, so the type name yields Timer3, while the unused
    // prefix TI starts at TI1. A limit of 6, or no compiler description, makes the name fall back
    // to Bean. The connection node gets VCC without a number.
    const std::vector<TCase> cases = {
        {"type name with the next free number", "", 32, 12, "Timer3"},
        {"shortcut", "TI", 32, 12, "TI1"},
        {"short identifier limit", "", 6, 12, "Bean1"},
        {"no compiler description", "", 0, 12, "Bean1"},
        {"connection node", "", 32, 13, "VCC"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own record: InitNew registers the name it picks, and two of the
        // cases expect Bean1.
        const auto status = NewStatusRecord();
        TCompilerDesc compiler;
        compiler.IdentifierMaxLen = c.maxIdent;
        // The record only borrows the address of the local compiler description; null stands for a
        // compiler that is not described.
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
        // IndexOf is negative for an unknown name, so this proves that InitNew also entered the
        // chosen name in the record.
        EXPECT_GE(status->SymbolNamesCS.IndexOf(c.expected), 0);
    }
}

TEST_F(CompTest, NewComponentEventsAndRename) {
    TTestComp comp(sts.get());
    // One event starts without a handler and one with a handler of its own; InitNew gives both a
    // name built from the bean name and the event name.
    comp.events = {{"OnEnd", "", TSelection::Yes}, {"OnError", "Own", TSelection::No}};
    // Occupies the name the second event would get, which forces the suffix: Bean1_OnError is
    // taken, so the handler becomes Bean1_OnError0.
    sts->EventNames.Add("Bean1_OnError");
    comp.InitNew(false);
    EXPECT_EQ(comp.events[0].handler, "Bean1_OnEnd");
    EXPECT_EQ(comp.events[1].handler, "Bean1_OnError0");
    ASSERT_EQ(comp.GenEvents().size(), 2u);
    // The literal is split after the escape because B, e and a are hexadecimal digits and would
    // otherwise be read as part of it.
    EXPECT_EQ(comp.GenEvents()[0], "OnEnd=\x01"
                                   "Bean1_OnEnd/same as interrupt");
    EXPECT_EQ(comp.GetShownImageIndex(), TNodeImage::Disabled);
    // The marker contains the component number, which is drawn from the record's counter, so the
    // expected text is built from CompNumb instead of being written out.
    EXPECT_EQ(comp.EventMarker("OnEnd"), "[{(@OnEnd" + std::to_string(comp.CompNumb()) + "@MT})]");

    // Handlers that follow the old name follow the new one; a name of its own stays.
    comp.events[1].handler = "Mine";
    // Renaming swaps the bean name at the front of Bean1_OnEnd, and it also frees Bean1 in the
    // record and enters T1, which the checks below rely on.
    comp.SetName("T1");
    EXPECT_EQ(comp.events[0].handler, "T1_OnEnd");
    EXPECT_EQ(comp.events[1].handler, "Mine");
    EXPECT_EQ(sts->SymbolNamesCS.IndexOf("Bean1"), -1);
    EXPECT_GE(sts->SymbolNamesCS.IndexOf("T1"), 0);
    // There are two events, so index 2 is the first invalid one.
    EXPECT_THROW(comp.SetEventHandlerName(2, "x"), std::runtime_error);
}

TEST_F(CompTest, GenerationModeImages) {
    struct TCase {
        TGenCodeMode mode;
        std::uint8_t overwrite;
        bool userChanges;
        TGenCodeMode effective;
        // The number kept by the node base class; the next field is the number put on display, and
        // the two differ in some rows.
        std::uint8_t stored;
        std::uint8_t shown;
    };
    // With an overwrite setting of 0, CheckAndWrite acts as AlwaysWrite, stores 39 and shows 5.
    // With 2 it stays CheckAndWrite and stores 37, or 38 once the user has changed the code.
    // AlwaysWrite shows 39 as it is under setting 2, and DontWrite gives 36 under both.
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
        // The setting lives in the shared record, not in the component, so it has to be written
        // again for each case.
        sts->OverwriteBeanDrv = c.overwrite;
        TTestComp comp(sts.get());
        comp.SetGenCodeMode(c.mode);
        comp.SetSmartChange(ModuleKindCode, c.userChanges);
        // The plain image is requested, but what gets stored is the number that belongs to the
        // mode and the change flag set just above.
        comp.SetImageIndex(TNodeImage::Normal);
        EXPECT_EQ(comp.GetGenCodeMode(), c.effective);
        // The qualified call bypasses the override and reads the stored number; the plain call on
        // the next line still answers Normal, so callers do not see the mode images as a different
        // state.
        EXPECT_EQ(comp.TPrjNode::GetImageIndex(), c.stored);
        EXPECT_EQ(comp.GetImageIndex(), TNodeImage::Normal);
        EXPECT_EQ(comp.GetShownImageIndex(), c.shown);
    }
    // A CPU bean keeps the plain image when drivers are checked.
    sts->OverwriteBeanDrv = 2;
    // Kind 0 is a CPU row. Under the same setting, a bean of kind 12 in its default mode would
    // store a mode image.
    TTestComp cpu(sts.get(), 0);
    cpu.SetImageIndex(TNodeImage::Normal);
    EXPECT_EQ(cpu.TPrjNode::GetImageIndex(), TNodeImage::Normal);
}

TEST_F(CompTest, StateWithFamilyVariantsRoundTrip) {
    TTestComp comp(sts.get());
    comp.SetGenCodeMode(TGenCodeMode::DontWrite);
    comp.SetEnabled(false);
    comp.Comment() = {"first", "second"};
    comp.FamilyVariants()["KXS08"] = {"[Property0]", "Value=1"};
    // This variant contains a complete inner variant with its own end marker. The reader has to
    // match nested markers, or it would end KX8 at the inner one and lose the rest.
    comp.FamilyVariants()["KX8"] = {"Value=2", "[FamilyVariant]", "FamilyVariant=Inner",
                                    "[EndOfFamilyVariant]"};
    TLines lines;
    ASSERT_TRUE(comp.WriteStateText(lines));
    EXPECT_EQ(lines[0], "CompNumb=" + std::to_string(comp.CompNumb()));
    EXPECT_EQ(lines[3], "IconName=");
    // A blank line and a foreign section follow the state, so the test can see where the reader
    // stops.
    lines.emplace_back("");
    lines.emplace_back("[_end_]");

    const auto other = NewStatusRecord();
    TTestComp read(other.get());
    int cursor = 0;
    ASSERT_TRUE(read.ReadStateText(lines, cursor));
    EXPECT_EQ(read.CompNumb(), comp.CompNumb());
    EXPECT_FALSE(read.GetEnabled());
    // The stored mode is compared, not the effective one, because the effective mode also depends
    // on the overwrite setting of the record being read into. 2 stands for DontWrite.
    EXPECT_EQ(read.StoredGenCodeMode(), 2);
    EXPECT_EQ(read.Comment(), comp.Comment());
    EXPECT_EQ(read.FamilyVariants(), comp.FamilyVariants());
    for (const auto& [name, variant] : read.FamilyVariants()) {
        // The outer end marker belongs to the storage format and must not turn up in the variant's
        // lines; only the inner one of KX8 remains.
        EXPECT_EQ(std::count(variant.begin(), variant.end(), "[EndOfFamilyVariant]"),
                  name == "KX8" ? 1 : 0);
    }
    // The cursor must rest on the blank line, leaving the following section for the next reader.
    EXPECT_EQ(lines[static_cast<std::size_t>(cursor)], "");
}

TEST_F(CompTest, UnknownModeTextReadsAsCheckAndWrite) {
    const TLines lines = {"CompNumb=7", "CompEnabled=Yes", "GenCodeMode=SOMETIMES", "[_end_]"};
    TTestComp comp(sts.get());
    int cursor = 0;
    (void)comp.ReadStateText(lines, cursor);
    // 0 is CheckAndWrite, the mode used for any text that names no known mode.
    EXPECT_EQ(comp.StoredGenCodeMode(), 0);
    EXPECT_EQ(comp.CompNumb(), 7u);
    // Reading number 7 must push the counter past it, or a node created later could be given the
    // same number.
    EXPECT_GT(sts->NodeIdCounter, 7);
}

// Knows a single template, MyTimer. For other names it sets the index to -1, leaves the
// description untouched and returns CompClassNone.
class TFakeCatalogue final : public ICompCatalogue {
public:
    int FindCompType(std::string_view name, int& index,
                     std::optional<TCompTypeInfo>& descr) const override {
        if (name == "MyTimer") {
            index = 0;
            descr = TCompTypeInfo{"Timer with defaults", "TimerInt", "timer"};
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
    // The text joins the template name, its description and the bean it derives from. The third
    // catalogue field, timer, does not appear in it.
    EXPECT_EQ(text, "Bean Template \"MyTimer\": Timer with defaults(from Bean: TimerInt)");
    // A name the catalogue does not know ends in an exception, not in an empty text.
    EXPECT_THROW((void)GetCompTypeText(catalogue, "None", image, text, true), std::runtime_error);
}

TEST_F(CompTest, NamesAvoidTheTargetCpusDevices) {
    // The component never receives this object; creating it is what makes the target CPU and the
    // rename notification reachable.
    test::TRecordingBeanProject project;
    test::TFakeCpuModel cpu;
    project.cpu = &cpu;
    TTestComp timer(sts.get());
    timer.shortcut = "TMR";
    // TMR0 and TMR1 are peripherals of the CPU; TMR2 is taken by another bean.
    sts->SymbolNamesCS.Add("TMR2");
    timer.InitNew(false);
    EXPECT_EQ(timer.GetDeviceName(), "TMR3");
    // The project is told of the new name as well, and this must be the last call it gets.
    EXPECT_EQ(project.calls.back(), "Renamed  TMR3");

    struct TCase {
        const char* name;
        std::string current;
        bool keep;
        std::string expected;
    };
    // Only a current name that is a peripheral of the CPU can be kept, and only when asked. In the
    // other cases TMR0 and TMR1 belong to the CPU, and TMR2 and TMR3 are taken, which leaves TMR4.
    const std::vector<TCase> cases = {
        {"kept_peripheral_name", "TMR0", true, "TMR0"},
        {"peripheral_name_not_asked_to_keep", "TMR0", false, "TMR4"},
        {"kept_name_that_is_no_peripheral", "Mine", true, "TMR4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestComp comp(sts.get());
        comp.shortcut = "TMR";
        comp.SetName(c.current);
        // Makes sure TMR3 counts as taken in every case, so that 4 is the first free number.
        sts->SymbolNamesCS.Add("TMR3");
        comp.InitNew(c.keep);
        EXPECT_EQ(comp.GetDeviceName(), c.expected);
        // The empty name gives TMR4 back, so the next case can be given it again.
        comp.SetName("");
    }
}

TEST_F(CompTest, InheritedBeansOfALoadedProjectWaitForTheirNames) {
    // Loading and pasting are separate flags in the record, and either one alone must hold back
    // the final name.
    for (const bool pasting : {false, true}) {
        SCOPED_TRACE(pasting ? "pasting" : "loading");
        sts->LoadingBeans = !pasting;
        sts->PastingBeans = pasting;
        TTestComp inherited(sts.get());
        inherited.AssignUniqueName("Inhr");
        // The prefix Inhr gets a placeholder without a number while beans are being loaded or
        // pasted; any other prefix, such as TI below, is numbered at once.
        EXPECT_EQ(inherited.GetDeviceName(), "$_Inhr");
        TTestComp other(sts.get());
        other.AssignUniqueName("TI");
        EXPECT_EQ(other.GetDeviceName(), "TI1");
        // Frees TI1, which the second pass expects to get again.
        other.SetName("");
    }
    // With both flags off, Inhr is treated like any other prefix and starts at number 1.
    sts->LoadingBeans = sts->PastingBeans = false;
    TTestComp inherited(sts.get());
    inherited.AssignUniqueName("Inhr");
    EXPECT_EQ(inherited.GetDeviceName(), "Inhr1");
}

// The state of a component through both storage forms, read back into a second record.
TEST_F(CompTest, StateThroughStorageForms) {
    TTestComp comp(sts.get());
    comp.SetGenCodeMode(TGenCodeMode::AlwaysWrite);
    comp.SetEnabled(false);
    comp.Comment() = {"line one", "line two"};
    comp.FamilyVariants()["KXS08"] = {"[Property0]", "Value=1"};
    comp.FamilyVariants()["KX8"] = {"Value=2"};

    // Shared by both storage forms, so they are held to the same result; 1 is the stored number of
    // AlwaysWrite.
    auto check = [&](TTestComp& read) {
        EXPECT_EQ(read.CompNumb(), comp.CompNumb());
        EXPECT_FALSE(read.GetEnabled());
        EXPECT_EQ(read.StoredGenCodeMode(), 1);
        EXPECT_EQ(read.Comment(), comp.Comment());
        EXPECT_EQ(read.FamilyVariants(), comp.FamilyVariants());
    };
    {
        SCOPED_TRACE("text storage");
        TStringsStorage writer(1);
        ASSERT_TRUE(comp.WriteStateStorage(writer));
        // Takes a copy, because the lines are extended below and then moved into the reader.
        TLines lines = writer.GetLines();
        // The text storage writes what the text form writes.
        TLines text;
        (void)comp.WriteStateText(text);
        EXPECT_EQ(lines, text);
        // The extra header lets the last check of this block prove that reading the state stops
        // before the next section and does not consume its name.
        lines.emplace_back("[NextSection]");
        TStringsStorage reader(0);
        reader.SetLines(std::move(lines));
        const auto other = NewStatusRecord();
        TTestComp read(other.get());
        ASSERT_TRUE(read.ReadStateStorage(reader));
        check(read);
        EXPECT_EQ(reader.ReadSectionName(), "NextSection");
    }
    {
        SCOPED_TRACE("xml storage");
        TXML_Storage writer(1);
        ASSERT_TRUE(comp.WriteStateStorage(writer));
        const std::string xml = writer.Output();
        // A failed round trip of the variants would be hard to place; this shows first whether
        // they reached the XML at all.
        EXPECT_NE(xml.find("FamilyVariantSettings"), std::string::npos);
        TXML_Storage reader(0);
        reader.SetText(xml);
        const auto other = NewStatusRecord();
        TTestComp read(other.get());
        ASSERT_TRUE(read.ReadStateStorage(reader));
        check(read);
    }
}

// A CPU bean whose model the test lets fail; it tells whether the Errors window was quiet.
class TTestCpuComp final : public TComp, public ICpuSetup {
public:
    // The display state is captured during construction, because CreateCpuBean silences the Errors
    // window only while it builds the bean; by the time a test can look, the window is on again.
    TTestCpuComp(int row, bool bare, TKS_Sts* owner)
        : TComp(row, owner, bare), displayed(owner->ErrorReport().DisplayEnabled()) {}
    std::string GetDeviceName() const override { return m_name; }
    // Accepts any name without checking that it is unique or entering it in the record.
    bool SetDeviceName(std::string_view name) override {
        m_name = name;
        return true;
    }
    bool InitModel(std::string& reason) override {
        // The reason is filled in on success too; it matters only when the result is false.
        reason = "no database";
        return !failModel;
    }
    bool SelectVariant(std::string_view) override { return false; }
    std::string GetVariantName() const override { return {}; }
    std::vector<std::string> GetVariantList() const override { return {}; }
    std::string MissingVariant() const override { return {}; }
    void SetMissingVariant(std::string_view) override {}
    void SetDestCompiler(std::string_view) override {}
    void SetDestDebugger(std::string_view) override {}
    void UpdateToolProperties() override {}
    void DefineCpuSymbols() override {}
    std::string GetHisPlatform() const override { return {}; }
    void CollectOtherConnections() override {}
    void RecheckPriorityUsers() override {}
    void RecalcResources() override {}
    void BindToStatus(bool) override {}
    // Static because CreateCpuBean both creates the object and initialises its model, so a test
    // has no instance to configure in between. The value persists, so a test must set it before
    // use.
    static inline bool failModel = false;
    bool displayed;

private:
    std::string m_name;
};

// Answers message boxes with OK and keeps their texts. It installs itself on construction and puts
// the previous responder back on destruction, so it has to live as long as messages may appear.
class TCompRecordingResponder final : public IMessageResponder {
public:
    TCompRecordingResponder() : m_previous(SetMessageResponder(this)) {}
    ~TCompRecordingResponder() override { SetMessageResponder(m_previous); }
    // A copy would restore the previous responder a second time, so copying is ruled out.
    TCompRecordingResponder(const TCompRecordingResponder&) = delete;
    TCompRecordingResponder& operator=(const TCompRecordingResponder&) = delete;
    TMessageAnswer Respond(const TMessageRequest& request) override {
        texts.push_back(request.text);
        return {ModalOk, false};
    }
    std::vector<std::string> texts;

private:
    IMessageResponder* m_previous;
};

TEST_F(CompTest, CpuBeanWithItsModel) {
    TCompRecordingResponder responder;
    test::TRecordingBeanProject project;
    // Factories are found by row; this one serves row 2, the MPC562.
    RegisterCpuBeanFactory(2, [](int row, bool bare, TKS_Sts* owner) -> std::unique_ptr<TComp> {
        return std::make_unique<TTestCpuComp>(row, bare, owner);
    });
    TTestCpuComp::failModel = false;
    auto cpu = CreateCpuBean(2, true, 2, sts.get());
    ASSERT_NE(cpu, nullptr);
    // The cast to a reference throws if another factory made the bean, so the checks below cannot
    // run on the wrong type.
    const auto& made = dynamic_cast<TTestCpuComp&>(*cpu);
    EXPECT_FALSE(made.displayed);
    EXPECT_TRUE(cpu->m_noEvaluation);
    EXPECT_EQ(cpu->GetDeviceName(), "Cpu");
    EXPECT_TRUE(sts->ErrorReport().DisplayEnabled());
    EXPECT_TRUE(responder.texts.empty());

    TTestCpuComp::failModel = true;
    EXPECT_EQ(CreateCpuBean(2, false, 2, sts.get()), nullptr);
    ASSERT_EQ(responder.texts.size(), 1u);
    // The message combines the kind name of row 2 with the reason that InitModel supplied.
    EXPECT_NE(responder.texts[0].find("Cannot init CPU model: MPC562; no database"),
              std::string::npos);
    // The window must be switched on again on the failure path as well, or later errors would stay
    // hidden.
    EXPECT_TRUE(sts->ErrorReport().DisplayEnabled());
    // Made bare, the model is left for later.
    EXPECT_NE(CreateCpuBean(2, false, 0, sts.get()), nullptr);
    // failModel is still true here, so a bean without a new message shows that InitModel's failure
    // played no part.
    EXPECT_EQ(responder.texts.size(), 1u);
    // The registry is global, so a factory left behind would be visible to later tests.
    ClearCpuBeanFactories();
}

TEST_F(CompTest, MessagesAreGroupedUnderTheComponent) {
    TTestComp comp(sts.get());
    comp.SetName("TI1");
    comp.ReportGenerationMessage(0, "Timer overflow");
    comp.ReportGenerationError(2, "Slow clock");
    // Generation messages have a group of their own, under the same name.
    const auto& groups = sts->ErrorAdapter->List().Groups();
    // Both groups carry the text TI1 and cannot be told apart by it, so the loop checks them
    // alike: one entry each, none merged.
    ASSERT_EQ(groups.size(), 2u);
    for (const auto& group : groups) {
        EXPECT_EQ(group->text, "TI1");
        EXPECT_EQ(group->entries.size(), 1u);
    }
}

TEST_F(CompTest, ActiveInTheCpusSpeedModes) {
    test::TRecordingBeanProject project;
    test::TFakeCpuModel cpu; // runs in the high and low modes only
    TTestComp comp(sts.get());
    struct TCase {
        const char* name;
        bool withCpu;
        bool enabled;
        // One flag for each speed mode, indexed 0 to 2.
        std::array<bool, 3> active;
    };
    // Without a target CPU no mode is ruled out. With one, mode 2 drops out because the CPU does
    // not run in it, and a disabled bean is inactive in all three.
    const std::vector<TCase> cases = {
        {"no_target_cpu", false, true, {true, true, true}},
        {"cpu_without_slow_mode", true, true, {true, true, false}},
        {"disabled", true, false, {false, false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        project.cpu = c.withCpu ? &cpu : nullptr;
        comp.SetEnabled(c.enabled);
        for (int mode = 0; mode < 3; ++mode) {
            EXPECT_EQ(comp.IsActiveInSpeedMode(mode), c.active[static_cast<std::size_t>(mode)]);
        }
        // IsActive follows the enabled flag alone: in the second row it is true although mode 2 is
        // not active.
        EXPECT_EQ(comp.IsActive(), c.enabled);
    }
}

TEST_F(CompTest, HintsAndCompactState) {
    TTestComp comp(sts.get());
    comp.SetName("TI1");
    comp.methods = {{"Enable"}};
    comp.events = {{"OnEnd", "TI1_OnEnd"}};
    // Pattern for the hints: #C# becomes the bean name, #M# the method name or event handler, and
    // #D# the text in the comment.
    comp.declaration = "void #C#_#M#(void); /* #D# */";
    EXPECT_EQ(comp.GetMethodHint(0), "void TI1_Enable(void); /* Enable */");
    // The handler name already starts with the bean name, and the pattern puts the bean name in
    // front again, hence TI1 twice.
    EXPECT_EQ(comp.GetEventHintText(0), "void TI1_TI1_OnEnd(void); /* TI1_OnEnd */");

    TStringsStorage simple(1);
    comp.SaveSimpleState(simple);
    // The compact form leaves out an empty comment, so one line remains; a comment adds lines
    // after it, as checked next.
    EXPECT_EQ(simple.GetLines(), TLines{"Enabled=Yes"});
    comp.Comment() = {"note"};
    TStringsStorage withComment(1);
    comp.SaveSimpleState(withComment);
    EXPECT_GT(withComment.GetLines().size(), 1u);
    EXPECT_EQ(withComment.GetLines()[0], "Enabled=Yes");

    TLines section;
    comp.SaveSection(section);
    ASSERT_GE(section.size(), 2u);
    EXPECT_EQ(section[1], "[DEVNEW]");

    // A template's state is read with the record knowing it.
    sts->LoadingComponent = false;
    TLines lines = {"Comment=x", "[_end_]"};
    int cursor = 0;
    EXPECT_TRUE(comp.LoadFromTemplate("T", lines, cursor));
    EXPECT_FALSE(sts->LoadingComponent);
}

TEST_F(CompTest, CpuBeansComeFromTheRegisteredFactories) {
    // No factory is registered for row 0 at this point, which gives null and not an exception.
    EXPECT_EQ(CreateCpuBean(0, false, 1, sts.get()), nullptr);
    RegisterCpuBeanFactory(3, [](int row, bool, TKS_Sts* owner) -> std::unique_ptr<TComp> {
        return std::make_unique<TTestComp>(owner, row);
    });
    RegisterCpuBeanFactory(4, [](int, bool, TKS_Sts*) -> std::unique_ptr<TComp> {
        throw std::runtime_error("Cannot init CPU model");
    });
    const auto cpu = CreateCpuBean(3, false, 1, sts.get());
    ASSERT_NE(cpu, nullptr);
    // The factory sets no name; CreateCpuBean names the bean after making it.
    EXPECT_EQ(cpu->GetDeviceName(), "Cpu");
    // The exception thrown by the factory for row 4 does not reach the caller, who sees only null.
    EXPECT_EQ(CreateCpuBean(4, false, 1, sts.get()), nullptr);
    EXPECT_EQ(CreateCpuBean(12, false, 1, sts.get()), nullptr);
    ClearCpuBeanFactories();
}

} // namespace
} // namespace ds
