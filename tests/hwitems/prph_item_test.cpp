// The peripheral item on the sample chip: candidates and their states, storing a value with its
// allocation, the checks and their messages, the automatic choice, persistence and symbols, and
// the bean's scans over its peripheral items.
#include "hwitems/prph_bean_fixture.h"
#include "hwitems/prph_item.h"

#include "hwitems/hw_item_classes.h"
#include "hwitems/hw_item_services.h"

#include "cpu/cpu_universal.h"
#include "cpu/sample_cpu_fixture.h"
#include "environment/env_config.h"
#include "environment/project_environment.h"
#include "project/bean.h"
#include "project/cpu_items.h"
#include "project/pin_hints.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"
#include "template/status_macro_owner.h"

#include "foundation/ks_sts.h"
#include "items/items_test_support.h"
#include "project/program_options.h"
#include "support/list_catalogue.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

using PrphItemTest = test::TPrphBeanFixture<tCPUUniversal_GDN>;

// The expected list is compared whole, so the order in which the devices are offered counts too:
// TC0, TC2, TC1 is not alphabetical, and the automatic choice further down depends on TC0 coming
// first.
TEST_F(PrphItemTest, CandidatesAreTheCpusDevicesOfTheKind) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& counter = Item(first, "Counter");
    const TPopupValues list = counter.getItems();
    EXPECT_EQ(list.values, (std::vector<std::string>{"TC0", "TC2", "TC1"}));
    // Values and icons are parallel lists: the icon at an index shows the state of the device at
    // the same index, so their lengths must agree.
    ASSERT_EQ(list.icons.size(), list.values.size());

    // A device that both queries return is listed once, with the first query's state.
    counter.AlternativeFeatures() = test::Features("TCOUNTER");
    // The feature set is changed through a reference, which the item cannot notice. The cached
    // list has to be dropped by hand or the old three names would still be returned.
    counter.DropCandidates();
    ASSERT_EQ(counter.getItems().values.size(), 4U) << "the watchdog counter joins";
    const TPopupValues both = counter.getItems();
    EXPECT_EQ(std::count(both.values.begin(), both.values.end(), "TC0"), 1);

    // The channel's candidates are the members of its father's device; without a father value
    // the whole CPU answers, and a changed father value rebuilds the cached list.
    TPrphItem& channel = Item(first, "Channel");
    counter.AlternativeFeatures() = {};
    counter.DropCandidates();
    // Taken while the counter has no value yet, so this is the whole CPU's answer. It serves as
    // the baseline for the shorter lists and for the last comparison, and must be read before TC0
    // is set.
    const std::vector<std::string> all = channel.getItems().values;
    counter.setText("TC0");
    const std::vector<std::string> ofTc0 = channel.getItems().values;
    EXPECT_LT(ofTc0.size(), all.size());
    EXPECT_NE(std::find(ofTc0.begin(), ofTc0.end(), "TC0_OCA"), ofTc0.end());
    counter.setText("TC1");
    const std::vector<std::string> ofTc1 = channel.getItems().values;
    EXPECT_EQ(std::find(ofTc1.begin(), ofTc1.end(), "TC0_OCA"), ofTc1.end());
    // The counter still holds TC1 here. Cutting the link alone must bring the full list back,
    // without a call to DropCandidates.
    channel.SetFather(nullptr);
    EXPECT_EQ(channel.getItems().values, all);

    // Preferred names none of which is a candidate leave all candidates.
    const std::vector<std::string> preferred = {"USART0", "PB5"};
    // Filtering by these two names would leave nothing, so the filter is ignored and the full list
    // returned. In the next check TC2 is a candidate, and the filter then narrows the list to that
    // single name.
    EXPECT_EQ(counter.GetCandidates(&preferred).values, list.values);
    const std::vector<std::string> oneOfThem = {"TC2"};
    EXPECT_EQ(counter.GetCandidates(&oneOfThem).values, oneOfThem);
}

// setText both stores the text and moves the allocation: the old device is released and the new
// one taken in the same call. Without the release, TC0 would stay blocked for other beans after
// the value had moved to TC1.
TEST_F(PrphItemTest, ASetValueTakesItsDeviceAndGivesTheOldOneBack) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& counter = Item(first, "Counter");
    counter.setText("TC0");
    EXPECT_TRUE(counter.GetAllocated());
    EXPECT_EQ(Owner("TC0"), first);
    counter.setText("TC1");
    EXPECT_EQ(Owner("TC0"), nullptr);
    EXPECT_EQ(Owner("TC1"), first);

    // The own allocation counts as free in the popup; another bean's as its icon.
    EXPECT_EQ(StateOf(counter, "TC1"), TPrphState::Free);
    // The state depends on who asks. TC1 is held by the first bean, so its own item sees it as
    // free, while the second bean's item gets the first bean's icon index for the same device.
    EXPECT_EQ(StateOf(Item(second, "Counter"), "TC1"), first->GetIconIndex());

    // A disabled bean releases and takes nothing.
    first->SetEnabled(false);
    EXPECT_EQ(Owner("TC1"), nullptr);
    // The text is stored although nothing is allocated. Enabling the bean later allocates by the
    // text valid at that moment, so TC2 is taken and not the TC1 held before.
    counter.setText("TC2");
    EXPECT_FALSE(counter.GetAllocated());
    EXPECT_EQ(Owner("TC2"), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(Owner("TC2"), first);
}

// The question arises when the current text names no device and a real device is chosen. Answering
// yes keeps the text and gives the chosen device that name, so TC1 becomes Ticker and the item
// then owns it under the new name.
TEST_F(PrphItemTest, AnUnknownNameOffersToRenameTheDevice) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& counter = Item(first, "Counter");
    counter.setText("Ticker");
    // The responder has to exist before the setText that asks. It answers yes and records each
    // question, so the exact wording can be compared.
    test::TRecordingResponder answer(ModalYes);
    counter.setText("TC1");
    ASSERT_EQ(answer.texts,
              (std::vector<std::string>{"Rename peripheral \"TC1\" into name \"Ticker\"?"}));
    EXPECT_EQ(counter.getText(), "Ticker");
    EXPECT_TRUE(davez->IsDevice("Ticker"));
    EXPECT_EQ(Owner("Ticker"), first);
    EXPECT_TRUE(counter.getItems().values.end() != std::find(counter.getItems().values.begin(),
                                                             counter.getItems().values.end(),
                                                             "Ticker"));
}

TEST_F(PrphItemTest, ChecksReportWhatIsWrong) {
    ASSERT_NE(davez, nullptr);
    struct Row {
        const char* value;
        const char* message;
    };
    // An empty message means the value must pass. The valid TC0 comes last on purpose for the
    // check: it follows three failing values on the same item, so it also shows that a recheck
    // clears the earlier error.
    const Row rows[] = {
        {"", "Unassigned peripheral"},
        {"Nowhere", "Unknown peripheral name: Nowhere"},
        {"USART0", "Peripheral \"USART0\" does not support required hardware interface"},
        {"TC0", ""},
    };
    TPrphItem& counter = Item(first, "Counter");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        counter.setText(row.value);
        counter.recheck();
        EXPECT_EQ(counter.hasError(), *row.message != '\0');
        if (*row.message != '\0') {
            EXPECT_EQ(counter.errorText(), row.message);
        }
    }
    // A kind the CPU lacks.
    TPrphItem& serial = Item(first, "Serial");
    // With a kind the CPU lacks, even an empty value reports the missing kind and not "Unassigned
    // peripheral". A name that is also unknown puts both facts into one message, as the CAN0 check
    // shows.
    serial.RequiredFeatures() = test::Features("CAN");
    serial.DropCandidates();
    serial.setText("");
    serial.recheck();
    EXPECT_EQ(serial.errorText(), "Target CPU does not contain peripheral of this type");
    serial.setText("CAN0");
    serial.recheck();
    EXPECT_EQ(serial.errorText(),
              "Unknown peripheral; Target CPU does not contain peripheral of this type");
}

TEST_F(PrphItemTest, TwoBeansOnOneDeviceEachReportTheOtherOnce) {
    ASSERT_NE(davez, nullptr);
    Item(first, "Counter").setText("TC0");
    // The text is accepted although the first bean already has the device. The conflict does not
    // block the value; it shows up only in the checks, and there on both sides.
    Item(second, "Counter").setText("TC0");
    // The second round repeats the checks on items that already carry the message. The texts must
    // stay the same, so a recheck replaces its message and does not append to it.
    for (int round = 0; round < 2; ++round) {
        Item(first, "Counter").recheck();
        Item(second, "Counter").recheck();
    }
    EXPECT_EQ(Item(first, "Counter").errorText(),
              "Peripheral is already used by the bean " + second->GetDeviceName());
    EXPECT_EQ(Item(second, "Counter").errorText(),
              "Peripheral is already used by the bean " + first->GetDeviceName());
    // No bean has taken TC1, so there is no user to name and the text is empty.
    EXPECT_EQ(GetResourceUserText(Item(first, "Counter"), "TC1", true), "");
}

// The counter is given no value, which would normally be reported as unassigned. Being read-only
// and having the kind as_NEVER together suppress that report, in the item's error as well as in
// the check error.
TEST_F(PrphItemTest, AReadOnlyItemNotRequiredIsSilent) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& counter = Item(first, "Counter");
    counter.setDefinedReadOnly(true);
    counter.SetAutoSet(TAutoSet::as_NEVER);
    counter.recheck();
    EXPECT_FALSE(counter.hasError());
    EXPECT_FALSE(counter.HasCheckError());
}

TEST_F(PrphItemTest, AutomaticChoiceFollowsTheAutoSetKind) {
    ASSERT_NE(davez, nullptr);
    // With the option on, replacing the unknown text "Nowhere" by a device name would raise the
    // rename question, and a yes would keep the text instead of the chosen device.
    ProgramOptions().RenamePeripheries = false;
    TPrphItem& counter = Item(first, "Counter");
    // oneOK with three free candidates: an editable item keeps its value, a fixed one empties.
    counter.SetAutoSet(TAutoSet::as_ONE_OK);
    counter.setText("Nowhere");
    counter.RunAutoSelect();
    EXPECT_EQ(counter.getText(), "Nowhere");
    counter.setReadOnly(true);
    counter.RunAutoSelect();
    EXPECT_EQ(counter.getText(), "");
    counter.setReadOnly(false);

    // full: the first free candidate.
    counter.SetAutoSet(TAutoSet::as_AUTOSET);
    counter.setText("Nowhere");
    EXPECT_TRUE(counter.isAutoSetNeeded());
    counter.DoAutoSet();
    // TC0 is the first entry of the candidate list, and all three counters are free at this point.
    EXPECT_EQ(counter.getText(), "TC0");
    EXPECT_FALSE(counter.isAutoSetNeeded()) << "a valid value needs no choice";

    // full with one candidate used by another bean: taken, then reported as used.
    TPrphItem& serial = Item(second, "Serial");
    serial.setText("USART0");
    TPrphItem& mine = Item(first, "Serial");
    mine.SetAutoSet(TAutoSet::as_AUTOSET);
    mine.setText("Nowhere");
    // The automatic choice accepts a used device when there is no free one. It only sets the text;
    // the conflict is reported by the recheck that follows.
    mine.DoAutoSet();
    EXPECT_EQ(mine.getText(), "USART0");
    mine.recheck();
    EXPECT_EQ(mine.errorText(),
              "Peripheral is already used by the bean " + second->GetDeviceName());

    // While beans load, no choice is made.
    env.Status().LoadingBeans = true;
    // The text and the automatic kind are the same as in the case above where the counter needed a
    // choice, so the loading flag alone makes the difference.
    mine.setText("Nowhere");
    EXPECT_FALSE(mine.isAutoSetNeeded());
    env.Status().LoadingBeans = false;
}

TEST_F(PrphItemTest, ReselectingWithoutAFreeCandidateEndsAfterOnePass) {
    ASSERT_NE(davez, nullptr);
    Item(second, "Serial").setText("USART0");
    TPrphItem& serial = Item(first, "Serial");
    serial.setText("USART0");
    serial.recheck();
    // The value passes no check, and the only candidate is another bean's: nothing is set, and
    // the passes end.
    EXPECT_EQ(serial.AutoConnect(nullptr, false, true, false), 3);
    // The failing text is left as it was: it is neither emptied nor replaced when the pass finds
    // no free candidate.
    EXPECT_EQ(serial.getText(), "USART0");
}

TEST_F(PrphItemTest, DefinitionAndStateRoundTrip) {
    TKS_Sts& sts = env.Status();
    TInspList list(&sts);
    TPrphItem item(&list);
    // Position matters when a definition is read. Here AutoSet stands last, behind the special
    // register lines, and is not taken up, so the kind stays as_NONE. In the next item it directly
    // follows Allocate and is read.
    const TLines definition = {"Allocate=never",     "AllowSharing=Yes",  "PrphRequired=Yes",
                               "SpecRegsRequired=1", "Line=VectorNumber", "AutoSet=full"};
    int cursor = 0;
    item.loadItem(definition, cursor);
    EXPECT_FALSE(item.GetAllocate());
    EXPECT_TRUE(item.hasPrphFlag(TPrphFlag::NeverAllocate));
    EXPECT_EQ(item.GetAutoSet(), TAutoSet::as_NONE) << "AutoSet is read only as the next line";
    TLines saved;
    item.saveItem(saved);
    // The loaded "never" is written back as "Never": the case of this value does not matter on
    // reading, but saving uses one fixed spelling.
    EXPECT_NE(std::find(saved.begin(), saved.end(), "Allocate=Never"), saved.end());
    EXPECT_NE(std::find(saved.begin(), saved.end(), "AutoSet=none"), saved.end());

    TPrphItem one(&list);
    // The cursor is passed by reference and says where reading starts, so it is set back to the
    // first line before each new definition.
    cursor = 0;
    one.loadItem({"Allocate=1", "AutoSet=oneOK"}, cursor);
    EXPECT_FALSE(one.GetAllocate()) << "only YES allocates";
    EXPECT_EQ(one.GetAutoSet(), TAutoSet::as_ONE_OK);
    saved.clear();
    one.saveItem(saved);
    // The unrecognised "1" is not kept. It was taken as no allocation and is saved in that form,
    // so a round trip turns "Allocate=1" into "Allocate=No".
    EXPECT_NE(std::find(saved.begin(), saved.end(), "Allocate=No"), saved.end());

    // A kind the texts do not name (compared exactly) keeps the kind and is reported.
    TPrphItem capitals(&list);
    cursor = 0;
    capitals.loadItem({"Allocate=no", "AllowSharing=No", "AutoSet=Full"}, cursor);
    EXPECT_EQ(capitals.GetAutoSet(), TAutoSet::as_NONE);
    EXPECT_TRUE(WasReported("Bad value \"Full\" in AutoSet of item"));

    TLines state;
    one.saveState(state);
    // The shared mode belongs to the saved state and is written as its last line. It is No here
    // because this item was never switched to shared use.
    EXPECT_EQ(state.back(), "SharedPrphMode=No");
}

using SharingPrphItemTest = test::TPrphBeanFixture<tCPUUniversal_GDN, true>;

TEST_F(SharingPrphItemTest, TogglingSharedUseReleasesTheDevice) {
    ASSERT_NE(davez, nullptr);
    ASSERT_TRUE(davez->AllowPinSharing());
    TPrphItem& counter = Item(first, "Counter");
    counter.SetAllowSharing(true);
    counter.setText("TC0");
    ASSERT_TRUE(counter.GetAllocated());
    // Action 5 toggles the shared mode. Switching it on gives the device back, because a sharing
    // item leaves the ownership to another bean; the text TC0 remains and is what the next check
    // looks at.
    EXPECT_EQ(counter.action(nullptr, 5, 0, 0), 2);
    EXPECT_TRUE(counter.IsSharedMode());
    EXPECT_FALSE(counter.GetAllocated());
    EXPECT_EQ(counter.buttonImageIndex(), TSharingImage::RunTime);
    // Shared, the device must be another bean's, not a connection node's.
    counter.recheck();
    EXPECT_EQ(counter.errorText(), std::string(TPrphItem::SharedWithoutOwner));
    // The second bean can take TC0 because the first one released it on the toggle. The shared
    // item now has a real owner to refer to, and its error disappears at the recheck.
    Item(second, "Counter").setText("TC0");
    counter.recheck();
    EXPECT_FALSE(counter.hasError());
    project.RefreshOtherConnections(true);
    TPrphItem& pin = Item(first, "Channel");
    // This turns the channel into a pin item: new required features, nothing forbidden and no
    // father to restrict the list. The cached candidates still belong to the old settings and are
    // dropped last.
    pin.RequiredFeatures() = test::Features("ISPIN");
    pin.ForbiddenFeatures() = {};
    pin.SetFather(nullptr);
    pin.DropCandidates();
    pin.SetAllowSharing(true);
    (void)pin.action_RO(nullptr, 5, 0, 0);
    ASSERT_TRUE(pin.IsSharedMode());
    // VCC_4 is held by the connection node VCC and not by a bean. Sharing therefore still fails,
    // but the message now adds the name of the holder.
    pin.setText("VCC_4");
    pin.recheck();
    EXPECT_EQ(pin.errorText(),
              std::string(TPrphItem::SharedWithoutOwner) + ", currently it's allocated by VCC");
}

TEST_F(PrphItemTest, TheSpecialRegisterRuleFiltersTheCandidates) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& vector = Item(first, "Serial");
    vector.RequiredFeatures() = test::Features("INTERRUPT");
    // With caching off, each call of getItems builds the list anew. The register rules changed
    // below thus take effect without dropping the candidates.
    vector.SetCacheCandidates(false);
    const auto listed = [&](std::string_view name) {
        const std::vector<std::string> values = vector.getItems().values;
        return std::find(values.begin(), values.end(), name) != values.end();
    };
    ASSERT_TRUE(listed("USART_RX_vect"));
    ASSERT_TRUE(listed("USART_UDRE_vect"));
    // Required: one of the lines, tried from the last; an empty line counts for nothing.
    vector.SpecRegsRequired() = {"RXCIE0", "", "UDRIE0"};
    EXPECT_TRUE(listed("USART_RX_vect"));
    EXPECT_TRUE(listed("USART_UDRE_vect"));
    EXPECT_FALSE(listed("USART_TX_vect"));
    // Forbidden: none of the lines.
    vector.SpecRegsForbidden() = {"UDRIE0"};
    EXPECT_FALSE(listed("USART_UDRE_vect"));
    EXPECT_TRUE(vector.MatchesSpecialRegisters("USART_RX_vect"));
    // The lines are joined by commas and the empty one is kept, which gives the two commas in a
    // row. It is skipped only when matching.
    EXPECT_EQ(vector.GetSpecRegsRequiredText(), "RXCIE0,,UDRIE0");
}

TEST_F(PrphItemTest, ASerialChannelDefinesItsInterruptSymbols) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& serial = Item(first, "Serial");
    serial.setText("USART0");
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    // The symbols are read back from the macro processor, so the bean's symbols have to be
    // selected before makeDefines writes them.
    test::SelectBeanSymbols(serial);
    serial.makeDefines();
    for (const char* name :
         {"Serial_IntRxEnblReg", "Serial_IntRxReqAddr", "Serial_IntTxEnblReg", "Serial_IntTxReqReg",
          "Serial_IntSpcEnblReg", "Serial_IntSpcReqAddr"}) {
        EXPECT_TRUE(mp.SymbolValue(name).has_value()) << name;
    }
    // USART0 has separate symbols for its receive, transmit and special interrupts, so the plain
    // form without such a part must stay undefined.
    EXPECT_FALSE(mp.SymbolValue("Serial_IntEnblReg").has_value());
    EXPECT_EQ(mp.SymbolValue("Serial_Name"), "USART0");
    EXPECT_EQ(mp.SymbolValue("SerialSharedByOther"), "no");
}

TEST_F(PrphItemTest, AnItemThatDoesNotAllocateSeesAUsedDeviceWithFreeMembersAsFree) {
    ASSERT_NE(davez, nullptr);
    // The other bean's channel makes its counter used; the counter's other channel stays free.
    TPrphItem& used = Item(second, "Channel");
    // Allocation is switched on so that naming TC0_OCA really takes the channel. That alone makes
    // its parent TC0 count as used by the second bean.
    used.SetAllocate(true);
    used.setText("TC0_OCA");
    TPrphItem& counter = Item(first, "Counter");
    EXPECT_EQ(StateOf(counter, "TC0"), second->GetIconIndex());
    // Only the allocation setting changes between the two checks. An allocating item needs the
    // whole device and sees TC0 as taken; one that does not allocate is content with a free
    // member.
    counter.SetAllocate(false);
    EXPECT_EQ(StateOf(counter, "TC0"), TPrphState::Free) << "its channel B is free";
}

TEST_F(PrphItemTest, MoreChecksOfTheMessageTable) {
    ASSERT_NE(davez, nullptr);
    // A channel outside its father's device.
    Item(first, "Counter").setText("TC1");
    TPrphItem& channel = Item(first, "Channel");
    // Two checks fail at once, membership in TC1 and the hardware interface. Both messages appear
    // in one text, separated by a comma, in this order.
    channel.setText("TC0_OCA");
    channel.recheck();
    EXPECT_EQ(channel.errorText(), "Peripheral \"TC0_OCA\" is not part of \"TC1\", Peripheral "
                                   "\"TC0_OCA\" does not support required hardware interface");
    // An item that never allocates, on a device another bean holds.
    Item(second, "Serial").setText("USART0");
    TPrphItem& serial = Item(first, "Serial");
    TKS_Sts& sts = env.Status();
    TInspList scratch(&sts);
    int cursor = 0;
    // Loading this single line into the existing item makes it one that never allocates. It takes
    // nothing itself, but must still report that another bean holds its device.
    serial.loadItem({"Allocate=NEVER"}, cursor);
    serial.setText("USART0");
    serial.recheck();
    EXPECT_EQ(serial.errorText(),
              "Peripheral is already used by the bean " + second->GetDeviceName());
    // Without a target CPU every check says so.
    project.SelectTargetCpu(nullptr);
    serial.recheck();
    EXPECT_EQ(serial.errorText(), "Target CPU is not selected");
}

TEST_F(PrphItemTest, HintsNameTheDeviceAndItsSharers) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& counter = Item(first, "Counter");
    counter.setText("TC0");
    bool html = false;
    const std::string plain = counter.getShowHint(html);
    // The hint is a fixed prefix followed by the CPU model's own description of the device named
    // in the text.
    EXPECT_EQ(plain, "Peripheral description: " + davez->GetDeviceHint("TC0"));
    EXPECT_EQ(counter.getButtonHint(),
              "If the button is pressed, pin is shared mode with another bean(s).");
    EXPECT_EQ(counter.buttonImageIndex(), TSharingImage::None);
    TLines links;
    Item(first, "Channel").saveLinks(links);
    // The father is saved as a link by item name, so the channel's link lines must name Counter.
    EXPECT_NE(std::find(links.begin(), links.end(), "FthrLink=Counter"), links.end());
}

TEST_F(PrphItemTest, ABeanGivesBackItsDevicesWhileDisabled) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& counter = Item(first, "Counter");
    TPrphItem& serial = Item(first, "Serial");
    counter.setText("TC0");
    serial.setText("USART0");
    // Both devices are returned but the items keep their texts. OnEnable needs those texts to take
    // the same devices again.
    first->OnDisable();
    EXPECT_EQ(Owner("TC0"), nullptr);
    EXPECT_EQ(Owner("USART0"), nullptr);
    EXPECT_FALSE(counter.GetAllocated());
    first->OnEnable();
    EXPECT_EQ(Owner("TC0"), first);
    EXPECT_EQ(Owner("USART0"), first);
    // The flag lives in the shared status and not in the bean, so it must be down again once both
    // passes have ended.
    EXPECT_FALSE(env.Status().ReallocGuard);
}

TEST_F(PrphItemTest, ALookAtADevicesOwnerKeepsTheItemHoldingIt) {
    ASSERT_NE(davez, nullptr);
    Item(first, "Counter").setText("TC0");
    // The first bean holds a second device so that the lookup has to pick the right item: the
    // record must point to Counter, which holds TC0, and not to Serial.
    Item(first, "Serial").setText("USART0");
    // The dependency is recorded with the generation mode on, and the mode is switched back at
    // once so the checks below run outside generation.
    env.Status().TemplateRun.GenerationMode = 1;
    env.Status().MacroOwner->RecordChangeDependency(second, first->GetDeviceName(), "TC0");
    env.Status().TemplateRun.GenerationMode = 0;
    ASSERT_FALSE(project.Dependencies().empty());
    const TChgDependency& record = *project.Dependencies().back();
    EXPECT_EQ(record.Owner(), second);
    EXPECT_EQ(record.ItemKey(), &Item(first, "Counter"));
}

TEST_F(PrphItemTest, ARenamedDeviceFollowsInTheBeansWithoutTheQuestion) {
    ASSERT_NE(davez, nullptr);
    TCompilerDescriptions compilers;
    TProjectEnvironment environment(compilers);
    SetProjectEnvironment(&environment);
    // The guard clears the global pointer on every way out, including an early return from a
    // failed ASSERT. It is declared after the environment and so destroyed before it, which means
    // the pointer never outlives the object.
    struct TUnregister {
        ~TUnregister() { SetProjectEnvironment(nullptr); }
    } unregister;
    TPrphItem& counter = Item(first, "Counter");
    counter.setText("TC1");
    Item(second, "Counter").setText("TC2");
    test::TRecordingResponder answer(ModalYes);
    // The CPU model gets the new name first. Only then are the beans' items moved over, so Ticker
    // is already a known device when it is set as their text.
    davez->NameSet("TC1", "Ticker");
    davez->NameBuild();
    RenamePeripheralInBeans(project, "TC1", "Ticker");
    EXPECT_TRUE(answer.texts.empty()) << test::Joined(answer.texts);
    EXPECT_EQ(counter.getText(), "Ticker");
    EXPECT_EQ(Owner("Ticker"), first);
    EXPECT_EQ(Item(second, "Counter").getText(), "TC2");
    // The option reads true afterwards, so the missing question does not come from an option left
    // switched off by the call.
    EXPECT_TRUE(ProgramOptions().RenamePeripheries);
}

TEST_F(PrphItemTest, TheCpuModelsMessagesReachTheBeansItems) {
    ASSERT_NE(davez, nullptr);
    const auto reported = [this](std::string_view text) {
        const std::vector<std::string> entries = env.Reported();
        return std::any_of(entries.begin(), entries.end(), [text](const std::string& entry) {
            return entry.find(text) != std::string::npos;
        });
    };
    std::string extra;
    // The A/D converter's timing is the CPU bean's to route; no requester waits for it.
    EXPECT_TRUE(first->ReportResourceMessage(6, "ADC", extra, "Conversion too fast"));
    EXPECT_TRUE(reported("Conversion too fast (A/D converter: ADC)"));
    // The same message code 6 has two outcomes. For the converter the text is reported but the
    // bean's timing flag stays clear; for TC0 below the flag is set.
    EXPECT_EQ(first->ErrorFlags() & TBeanError::Timing, 0);
    // A counter's timing without a timing item is the bean's own timing error.
    EXPECT_TRUE(first->ReportResourceMessage(6, "TC0", extra, "Period too long"));
    EXPECT_NE(first->ErrorFlags() & TBeanError::Timing, 0);

    // A pending message stays on the item holding the device and shows at its checks.
    TPrphItem& counter = Item(first, "Counter");
    // The item must hold TC0 before the message arrives, since the message names only the device
    // and is stored on the item holding it.
    counter.setText("TC0");
    EXPECT_TRUE(first->ReportResourceMessage(9, "TC0", extra, "Needs a 1 kHz tick"));
    EXPECT_EQ(counter.SettingError(), "Needs a 1 kHz tick");
    EXPECT_TRUE(counter.hasError());
    // The stored text is searched for within the error text, which leaves room for other messages
    // beside it.
    EXPECT_NE(counter.errorText().find("Needs a 1 kHz tick"), std::string::npos);
}

} // namespace
} // namespace ds
