/*
 * Runs the allocation list writer over a small fixture CPU and compares the recorded entries, the
 * files and the reported messages with expected text. Some tests feed driver files through the
 * driver reader, others call the writer's directives directly; both end at the same writer. A
 * recording host supplies trial beans and the answers about compilers and interfaces, and keeps
 * the CPUs, beans and messages it was given. The order of a run matters: CPUs are added first,
 * then the drivers of each bean are read, then interfaces are resolved, and the files are written
 * last.
 */
#include "cpu/alloc_list_writer.h"

#include "cpu/alloc_list_fixture.h"
#include "cpu/cdb_cache.h"
#include "cpu/cpu_allocation_cpu.h"
#include "cpu/cpu_universal.h"
#include "devices/device_feature_set.h"
#include "environment/driver_info.h"
#include "foundation/data_roots.h"
#include "foundation/sectioned_text.h"
#include "items/items_test_support.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/cpu_items.h"
#include "support/alloc_entry_print.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {

namespace {

using test::CdbPath;
using test::GoldenFx;
using test::TFixtureCpu;
using test::TFixtureTrialBean;
using test::WriteFixtureDrivers;

// Like a bean's peripheral item: set to its only candidate, it keeps that value until the
// items are restored.
class TKeepingTrialBean final : public ITrialBean {
public:
    // Dropping the kept value is left to this call, as ResetItems does nothing. A bean reused for
    // a second peripheral without it would still hold the first one.
    void RestoreItems() override { m_value.clear(); }
    void ResetItems() override {}
    // A kept value answers each later question with its own text, and the second flag tells
    // whether that value is among the offered devices. With PIN3 kept, an offer of {UART} gives
    // "Chan=PIN3" and a false second flag.
    TTrialAnswer CollectDeviceAllocation(const std::vector<std::string>& devices, bool,
                                         std::vector<std::string>& texts) override {
        if (!m_value.empty()) {
            texts.push_back("Chan=" + m_value);
            return {false, std::find(devices.begin(), devices.end(), m_value) != devices.end()};
        }
        // Without a kept value, zero or several candidates leave the question undecided and add no
        // text. This also keeps front() below from being called on an empty list.
        if (devices.size() != 1) {
            return {};
        }
        m_value = devices.front();
        texts.push_back("Chan=" + m_value);
        return {true, true};
    }
    void ReevaluateItems() override {}

private:
    // Empty means that nothing has been chosen yet.
    std::string m_value;
};

// Answers the writer from fixed data and records what it is told, so that a test can check the
// calls and messages besides the entries.
class TRecordingAllocationHost final : public IAllocationHost {
public:
    // The pointers are kept for comparison and are not owned.
    void SelectAllocationCpu(IAllocationCpu* cpu) override { selected.push_back(cpu); }
    // The kind of bean is fixed when it is made, by the value `keeping` has then. A fixture bean
    // holds a reference to `questions`, so the host must outlive the beans it hands out.
    std::unique_ptr<ITrialBean> CreateTrialBean(std::string_view type) override {
        created.emplace_back(type);
        if (keeping) {
            return std::make_unique<TKeepingTrialBean>();
        }
        return std::make_unique<TFixtureTrialBean>(questions);
    }
    // One compiler is known, any other gives no answer. "Unlisted" is a CPU the tests do not add
    // to the writer, so a readyCOMPILER line must cope with a name that has no list.
    std::optional<std::vector<std::string>> CompilerCpus(std::string_view compiler) override {
        if (compiler != "GCC") {
            return std::nullopt;
        }
        return std::vector<std::string>{"Unlisted", "Fx"};
    }
    // Looks up the directive's text alone; the first argument plays no part in the answer.
    std::optional<TReadyInterfaceInfo> ResolveInterface(std::string_view,
                                                        std::string_view text) override {
        const auto it = interfaces.find(std::string(text));
        if (it == interfaces.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    // Joins the three parts with "|", so one string comparison covers them all, as in
    // "1025|Alpha|" followed by the message.
    void AddErrorEntry(std::uint32_t flags, std::string_view group,
                       std::string_view text) override {
        entries.push_back(std::to_string(flags) + "|" + std::string(group) + "|" +
                          std::string(text));
    }
    void ShowError(std::string_view text) override { errors.emplace_back(text); }

    // Keyed by the text of the readyINTERFACE line; the inner list names the beans the interface
    // depends on. Notice depends on Tally here, and the golden list accordingly has Tally before
    // Notice. Tests with other dependencies replace the whole map.
    std::map<std::string, TReadyInterfaceInfo> interfaces = {
        {"Notice", {"Notice", {"Tally"}}},
    };
    std::vector<IAllocationCpu*> selected;
    std::vector<std::string> created;
    std::vector<std::string> entries;
    std::vector<std::string> errors;
    // One counter shared by all fixture beans of this host.
    int questions = 0;
    // Must be set before the first driver is read, since a bean already made is not exchanged.
    bool keeping = false;
};

// One update run over the fixture; answers the CPUs whose files were written.
std::vector<std::string> RunUpdate(TRecordingAllocationHost& host, TFixtureCpu& cpu,
                                   std::string_view stamp) {
    TAllocListWriter writer(host);
    // Both CPUs are known before a driver is read. NoBean has no CPU bean, so its list must come
    // about without any device questions.
    writer.AddCpu("Fx", &cpu);
    writer.AddCpu("NoBean", nullptr);
    // The gatherer keeps working on the writer it is given here, so the writer is declared first
    // and is destroyed last.
    TDriverInfoGatherer gatherer(true, &writer);
    const std::vector<std::string> dirs = ListDriverDirectories();
    // Notice is read before Tally, the bean it depends on. Its readiness can thus be settled only
    // after the loop.
    for (const char* bean : {"Lamp", "Notice", "Tally"}) {
        GatherBeanAllocation(writer, gatherer, bean, dirs);
    }
    // Needs the drivers of all beans to be read already and must come before the writing, or beans
    // that wait for an interface would be missing from the files.
    writer.ResolveReadyInterfaces();
    return writer.WriteAllocDatabase(stamp);
}

// Makes three runs on the same data roots: the first writes both files, the second differs in the
// stamp alone and writes none, the third has one changed closure and rewrites one file.
TEST(AllocListWriter, WritesTheGoldenListAndLeavesItOnARerun) {
    test::TTestDataRoots roots;
    WriteFixtureDrivers(roots);
    TRecordingAllocationHost host;
    TFixtureCpu cpu;
    EXPECT_EQ(RunUpdate(host, cpu, "01.02.2027 10:20:30"),
              (std::vector<std::string>{"NoBean", "Fx"}));
    EXPECT_TRUE(host.errors.empty());
    EXPECT_TRUE(host.entries.empty());
    EXPECT_EQ(host.created, (std::vector<std::string>{"Lamp", "Notice", "Tally"}));

    // Compares raw bytes, because the CR LF line ends are part of the format and a reader of lines
    // would hide a difference in them.
    const std::string bytes = ReadFileBytes(CdbPath("Fx"));
    std::string golden;
    for (const std::string& line : GoldenFx) {
        golden += line + "\r\n";
    }
    EXPECT_EQ(bytes, golden);
    // The reader sees what was written.
    const TCdbDeviceTable table = ReadCdbTable(SplitLines(bytes), "Fx");
    ASSERT_NE(table.Find("#~none~#"), nullptr);
    EXPECT_EQ(*table.Find("#~none~#"), (TCdbBeanList{{"Tally", "", ""}, {"Notice", "", ""}}));
    EXPECT_EQ(*table.Find("`TCH"), (TCdbBeanList{{"Lamp", "Fast", "Chan=TCH"}}));
    // No CPU bean: no database version line and no trial allocations.
    const std::string noBean = ReadFileBytes(CdbPath("NoBean"));
    EXPECT_EQ(noBean.find("CPU DB version"), std::string::npos);

    // Each run has a new host and a new writer, so whether a list has changed can be judged only
    // from the file on disk. The new stamp does not count as a change, and the file keeps the old
    // one.
    TRecordingAllocationHost again;
    EXPECT_TRUE(RunUpdate(again, cpu, "02.02.2027 11:00:00").empty());
    EXPECT_EQ(ReadFileBytes(CdbPath("Fx")), golden);

    // A changed entry rewrites the file with the new stamp.
    cpu.devices["UART"].closure = {"UART", "PIN3"};
    TRecordingAllocationHost changed;
    // NoBean is not answered, as its list does not depend on the closure of UART.
    EXPECT_EQ(RunUpdate(changed, cpu, "03.02.2027 12:00:00"), std::vector<std::string>{"Fx"});
    const std::string rewritten = ReadFileBytes(CdbPath("Fx"));
    EXPECT_NE(rewritten.find("03.02.2027 12:00:00"), std::string::npos);
    // The fixture bean takes the first device it is offered. That is PIN3 although UART stands
    // first in the closure, so the candidates do not arrive in closure order. In the same way
    // TMR0, with the closure {TMR0, TCH}, has "Chan=TCH" in the golden list.
    EXPECT_NE(rewritten.find("Device=UART\r\nBean=Lamp\r\nAllocate=Chan=PIN3\r\n"),
              std::string::npos);
}

// The writer driven directly, one driver per Reset, as the driver reader calls it.
struct TDirectWriter {
    test::TTestDataRoots roots;
    TRecordingAllocationHost host;
    TFixtureCpu cpu;
    // Declared after the host and the CPU it refers to, so that it is destroyed before them.
    TAllocListWriter writer{host};
    TDirectWriter() { writer.AddCpu("Fx", &cpu); }
    void Driver(std::string_view bean, std::string_view driver,
                const std::vector<std::pair<TReadyKind, std::string>>& lines) {
        // The bean is named before its driver. The closing call at the end finishes the last ready
        // block, which no further readyCPU line follows.
        writer.BeginBean(bean);
        writer.Reset(driver);
        for (const auto& [kind, word] : lines) {
            (void)writer.Directive(kind, word);
        }
        writer.CloseBlock();
    }
};

// One writer takes three drivers in turn. A device line without a CPU goes to ShowError, while the
// two misuses of readyINTERFACE become error entries that carry the driver's name.
TEST(AllocListWriter, MisplacedDirectivesAreReported) {
    TDirectWriter t;
    t.Driver("Lamp", "Fx\\Lamp.drv", {{TReadyKind::Device, "UART"}});
    EXPECT_EQ(t.host.errors,
              std::vector<std::string>{"%-readyDEVICE not expected, %-readyCPU is not selected!"});
    // The refused line leaves no trace: the peripheral has no list at all, not an empty one.
    EXPECT_EQ(t.writer.Entries("Fx", "UART"), nullptr);

    t.Driver(
        "Notice", "Fx\\Notice.drv",
        {{TReadyKind::Interface, "Notice"}, {TReadyKind::Cpu, "Fx"}, {TReadyKind::Device, "UART"}});
    // The count is asserted first, because the next check reads the first element.
    ASSERT_EQ(t.host.entries.size(), 1u);
    EXPECT_EQ(t.host.entries[0],
              "1025|Fx\\Notice.drv|%- readyDEVICE combined with %-readyINTERFACE");
    EXPECT_EQ(t.writer.Entries("Fx", "UART"), nullptr);

    // After a block closed without interface the interface line is reported but still taken.
    t.host.entries.clear();
    // The second readyCPU line closes the block of the first, so the interface line after it comes
    // too late.
    t.Driver("Late", "Fx\\Late.drv",
             {{TReadyKind::Cpu, "Fx"}, {TReadyKind::Cpu, "Fx"}, {TReadyKind::Interface, "Notice"}});
    ASSERT_EQ(t.host.entries.size(), 1u);
    EXPECT_NE(
        t.host.entries[0].find("Drivers\\Fx\\Late.drv|%- readyINTERFACE must be placed first"),
        std::string::npos);
    // Late stands in the list once although its driver names Fx twice.
    EXPECT_EQ(*t.writer.Entries("Fx", "#~none~#"), (std::vector<TAllocEntry>{{"Late", "", ""}}));
}

TEST(AllocListWriter, EachPeripheralIsTriedOnTheBeanAsMade) {
    TDirectWriter t;
    t.host.keeping = true;
    // PIN3 has the closure {PIN3}, so its trial makes the bean keep PIN3. If that bean went
    // unrestored into the trial of UART, it would answer "Chan=PIN3" with a false second flag, and
    // the second check would fail.
    t.Driver("Lamp", "Fx\\Lamp.drv",
             {{TReadyKind::Cpu, "Fx"}, {TReadyKind::Device, "PIN3"}, {TReadyKind::Device, "UART"}});
    // The value the first trial chose does not stand for the second peripheral.
    EXPECT_EQ(*t.writer.Entries("Fx", "PIN3"),
              (std::vector<TAllocEntry>{{"Lamp", "", "Chan=PIN3"}}));
    EXPECT_EQ(*t.writer.Entries("Fx", "UART"),
              (std::vector<TAllocEntry>{{"Lamp", "", "Chan=UART"}}));
}

// Alpha waits for Beta and Beta for Alpha, so neither can be settled, and each gets one warning.
// Delta waits for Gamma, which waits for nothing, so both are listed.
TEST(AllocListWriter, InterfacesThatDependOnEachOtherEndWithOneWarningPerBean) {
    TDirectWriter t;
    t.host.interfaces = {
        {"IA", {"IA", {"Beta"}}}, {"IB", {"IB", {"Alpha"}}}, {"IC", {"IC", {"Gamma"}}}};
    t.Driver("Alpha", "Fx\\Alpha.drv", {{TReadyKind::Interface, "IA"}, {TReadyKind::Cpu, "Fx"}});
    t.Driver("Beta", "Fx\\Beta.drv", {{TReadyKind::Interface, "IB"}, {TReadyKind::Cpu, "Fx"}});
    // Two drivers of one bean on the same interface both depend on it.
    t.Driver("Delta", "Fx\\Delta1.drv", {{TReadyKind::Interface, "IC"}, {TReadyKind::Cpu, "Fx"}});
    t.Driver("Delta", "Fx\\Delta2.drv", {{TReadyKind::Interface, "IC"}, {TReadyKind::Cpu, "Fx"}});
    // Gamma comes after the bean that depends on it, so the result must not rest on the order of
    // reading.
    t.Driver("Gamma", "Fx\\Gamma.drv", {{TReadyKind::Cpu, "Fx"}});
    t.writer.ResolveReadyInterfaces();
    const std::string text =
        "%- readyINTERFACE cannot be resolved: the interfaces of the bean's drivers depend on "
        "each other; the bean is listed for no CPU";
    EXPECT_EQ(t.host.entries,
              (std::vector<std::string>{"1025|Alpha|" + text, "1025|Beta|" + text}));
    // Gamma precedes Delta, which had to wait for it. The two drivers of Delta give a single
    // entry.
    EXPECT_EQ(*t.writer.Entries("Fx", "#~none~#"),
              (std::vector<TAllocEntry>{{"Gamma", "", ""}, {"Delta", "", ""}}));
}

// The lines of one peripheral's section in a CPU's file, from its "Device=" line on.
std::vector<std::string> DeviceLines(const TAllocListWriter& writer, std::string_view cpu,
                                     std::string_view device) {
    // The stamp stands in the file's head and does not touch the device sections, so any text will
    // do.
    const std::vector<std::string> lines = writer.FileLines(cpu, "stamp");
    auto at = std::find(lines.begin(), lines.end(), "Device=" + std::string(device));
    // A section ends at its blank line, which is left out. For an unknown device both searches
    // stop at the end of the lines and the result is empty.
    const auto end = std::find(at, lines.end(), std::string());
    return {at, end};
}

// A readyMODE text is written as it stands: a ";" or "=" in it belongs to the mode, not to the
// allocation, and the reader gives back the three fields as they were recorded.
TEST(AllocListWriter, KeepsAModeThatHoldsASemicolon) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("Drivers/Gauge.src", "%include Fx\\Gauge.drv\n");
    roots.WriteInstalled("Drivers/Fx/Gauge.drv", "%- readyCPU Fx\n"
                                                 "%- readyDEVICE UART\n"
                                                 "%- readyMODE Fast; baud=9600\n");
    TRecordingAllocationHost host;
    TFixtureCpu cpu;
    TAllocListWriter writer(host);
    writer.AddCpu("Fx", &cpu);
    TDriverInfoGatherer gatherer(true, &writer);
    // Goes through the driver reader rather than a direct directive call, so the reading of the
    // readyMODE line is covered as well.
    GatherBeanAllocation(writer, gatherer, "Gauge", ListDriverDirectories());
    const std::vector<TAllocEntry> recorded = {{"Gauge", "Fast; baud=9600", "Chan=UART"}};
    EXPECT_EQ(*writer.Entries("Fx", "UART"), recorded);
    EXPECT_EQ(DeviceLines(writer, "Fx", "UART"),
              (std::vector<std::string>{"Device=UART", "Bean=Gauge", "Mode=Fast; baud=9600",
                                        "Allocate=Chan=UART"}));
    // Reads the lines back without a file. "Mode=Fast; baud=9600" must be split at its first "="
    // for the mode to return whole.
    const TCdbDeviceTable table = ReadCdbTable(writer.FileLines("Fx", "stamp"), "Fx");
    ASSERT_NE(table.Find("UART"), nullptr);
    EXPECT_EQ(*table.Find("UART"), recorded);
}

// A driver included inside a ready block has ready blocks of its own; the includer's block goes
// on after it, on the CPU it was trying.
TEST(AllocListWriter, AnIncludedDriverLeavesTheIncludersBlockAsItWas) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("Drivers/Meter.src", "%include Fx\\Meter.drv\n");
    roots.WriteInstalled("Drivers/Fx/Meter.drv", "%- readyCPU Fx\n"
                                                 "%include Fx\\Core.drv\n");
    // This included driver has no ready line. The block opened by Meter.drv must still be recorded
    // after the include, which gives Meter's entry under "#~none~#" on Fx.
    roots.WriteInstalled("Drivers/Fx/Core.drv", "%define DriverAuthor Kim\n");
    roots.WriteInstalled("Drivers/Dial.src", "%include Fx\\Dial.drv\n");
    // UART is tried before the include and PIN3 after it, both on Fx. The include opens a block on
    // NoBean in between; if it replaced the outer block, PIN3 would be lost for Fx.
    roots.WriteInstalled("Drivers/Fx/Dial.drv", "%- readyCPU Fx\n"
                                                "%- readyDEVICE UART\n"
                                                "%include Fx\\DialCore.drv\n"
                                                "%- readyDEVICE PIN3\n");
    roots.WriteInstalled("Drivers/Fx/DialCore.drv", "%- readyCPU NoBean\n");
    TRecordingAllocationHost host;
    TFixtureCpu cpu;
    TAllocListWriter writer(host);
    writer.AddCpu("Fx", &cpu);
    writer.AddCpu("NoBean", nullptr);
    TDriverInfoGatherer gatherer(true, &writer);
    const std::vector<std::string> dirs = ListDriverDirectories();
    for (const char* bean : {"Meter", "Dial"}) {
        GatherBeanAllocation(writer, gatherer, bean, dirs);
    }
    EXPECT_TRUE(host.errors.empty());
    // Turns a missing list into an empty one, so a missing entry shows as a failed comparison and
    // not as a null dereference.
    const auto entries = [&](std::string_view cpuType, std::string_view peripheral) {
        const std::vector<TAllocEntry>* list = writer.Entries(cpuType, peripheral);
        return list == nullptr ? std::vector<TAllocEntry>() : *list;
    };
    EXPECT_EQ(entries("Fx", "#~none~#"), (std::vector<TAllocEntry>{{"Meter", "", ""}}));
    // The included driver names a CPU and no device, so Dial is listed for NoBean without a
    // peripheral. On Fx it has devices and does not appear under "#~none~#".
    EXPECT_EQ(entries("NoBean", "#~none~#"), (std::vector<TAllocEntry>{{"Dial", "", ""}}));
    EXPECT_EQ(entries("Fx", "UART"), (std::vector<TAllocEntry>{{"Dial", "", "Chan=UART"}}));
    EXPECT_EQ(entries("Fx", "PIN3"), (std::vector<TAllocEntry>{{"Dial", "", "Chan=PIN3"}}));
    // The trial of PIN3 ran with Fx as the target again, not the included driver's CPU.
    ASSERT_FALSE(host.selected.empty());
    EXPECT_EQ(host.selected.back(), &cpu);
}

TEST(AllocListWriter, RefusesACpuNameThatLeavesTheUserRoot) {
    TDirectWriter t;
    t.writer.AddCpu("..", nullptr);
    // Adding the name is accepted; the refusal comes when the files are written, as an exception.
    EXPECT_THROW((void)t.writer.WriteAllocDatabase("stamp"), std::runtime_error);
}

// The sample chip's CPU bean: an invisible part (the A/D converter's mode block) is recorded with
// the "`" prefix after its visible converter; an interrupt vector without feed sources is no
// peripheral of its own.
TEST(AllocListWriter, RecordsTheSampleChipsDevicesByVisibility) {
    // The item classes must be registered before the CPU bean is created from them.
    RegisterBeanItemClasses();
    RegisterCpuItemClasses();
    test::TItemsEnv env;
    test::TRecordingResponder responder;
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    auto davez =
        TCPUUniversal::Create<tCPUUniversal_GDN>(FindCpuModelIndex("Davez"), &env.Status());
    ASSERT_NE(davez, nullptr);
    std::string reason;
    // A failed model leaves its explanation in `reason`, which becomes the failure message.
    ASSERT_TRUE(davez->InitModel(reason)) << reason;
    TCpuAllocationCpu cpu(*davez);
    TRecordingAllocationHost host;
    TAllocListWriter writer(host);
    writer.AddCpu("Davez", &cpu);
    writer.BeginBean("Lamp");
    writer.Reset("Davez\\Lamp.drv");
    // The readyCPU line is repeated, so each device stands in a block of its own. The block of
    // ADC_MODE lists Lamp under ADC and "`ADC_MODE"; the interrupt vector yields no peripheral,
    // and Lamp is then found under "#~none~#".
    for (const char* device : {"ADC_MODE", "INT0_vect"}) {
        (void)writer.Directive(TReadyKind::Cpu, "Davez");
        (void)writer.Directive(TReadyKind::Device, device);
    }
    writer.CloseBlock();
    EXPECT_EQ(writer.Entries("Davez", "ADC_MODE"), nullptr);
    ASSERT_NE(writer.Entries("Davez", "ADC"), nullptr);
    ASSERT_NE(writer.Entries("Davez", "`ADC_MODE"), nullptr);
    EXPECT_EQ(writer.Entries("Davez", "INT0_vect"), nullptr);
    ASSERT_NE(writer.Entries("Davez", "#~none~#"), nullptr);
    const TAllocEntry& none = writer.Entries("Davez", "#~none~#")->front();
    EXPECT_EQ(none.Bean, "Lamp");
    EXPECT_EQ(none.Mode, "");
    const std::vector<std::string> lines = writer.FileLines("Davez", "stamp");
    // Index 8 follows from the head of the file: the section line is 0 and seven comment lines
    // take 1 to 7, as in the golden list.
    EXPECT_EQ(lines[8], ";- CPU DB version: " + davez->GetDBVersion());
}

} // namespace
} // namespace ds
