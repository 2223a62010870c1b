/*
 * Supplies the surroundings of the bean selector without windows, project or installed files. The
 * view double keeps the last state it was told, the host double answers from public fields and
 * logs requests, and TSelectorCatalogue fills the process-wide Catalogue(). A test creates the
 * catalogue object before the selector reads the catalogue, sets the host's fields, runs the
 * presenter and then reads both doubles. As the catalogue is shared by the whole process, two
 * TSelectorCatalogue objects must not be alive together: the constructor and destructor of each
 * one reset it.
 */
#pragma once
// The catalogue of the bean selector tests (beans with no, one and three categories, keywords,
// templates named like their base and not, a CPU and a CPU template, category hints) and a host
// that records what the selector asks of the project, with an allocation list per device.

#include "projectui/bean_selector_presenter.h"

#include "environment/catalogue.h"
#include "environment/saved_descr.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds::test {

// Events without data, such as a tree being shown, are counted; state is overwritten, so a test
// sees the last value and not the steps to it.
class TRecordingSelectorView final : public IBeanSelectorView {
public:
    void ShowTree() override { ++trees; }
    // The node is not owned here, so a test may follow the pointer only while the presenter's node
    // still exists.
    void ShowFocus(const TSelectorNode* node) override { focused = node; }
    void SetAddEnabled(bool enabled) override { addEnabled = enabled; }
    void SetStatusText(std::string_view text) override { status = text; }
    void SetFilterPanels(bool shown, bool filterOn) override {
        panelsShown = shown;
        filter = filterOn;
    }
    // Nothing runs later by itself; a test that expects a refresh has to trigger it after checking
    // the count.
    void ScheduleRefresh() override { ++scheduled; }

    int trees = 0;
    const TSelectorNode* focused = nullptr;
    bool addEnabled = false;
    std::string status;
    bool panelsShown = true;
    bool filter = false;
    int scheduled = 0;
};

// The fields start with a project that has no target CPU, no devices and nothing frozen, so a test
// sets just what its case needs.
class TRecordingSelectorHost final : public IBeanSelectorHost {
public:
    [[nodiscard]] std::string TargetCpuName() const override { return target; }
    [[nodiscard]] std::string TargetCpuFamily() const override { return family; }
    [[nodiscard]] bool Frozen() const override { return frozen; }
    [[nodiscard]] bool TargetCpuChangePending() const override { return pendingTarget; }
    [[nodiscard]] bool AutoConnectBean() const override { return autoConnect; }
    [[nodiscard]] bool PreferTemplatesToBeans() const override { return preferTemplates; }
    void AddBean(std::string_view typeName, std::string_view peripheral, bool connect) override {
        // Thrown before the entry is logged, so a failed add leaves the list as it was.
        if (!addFailure.empty()) {
            throw std::runtime_error(addFailure);
        }
        // An entry reads type, peripheral, connect: TimerInt without a peripheral but with
        // connecting gives "TimerInt||1".
        added.push_back(std::string(typeName) + "|" + std::string(peripheral) + "|" +
                        (connect ? "1" : "0"));
    }
    [[nodiscard]] int BeanImageIndex(std::string_view folder, std::string_view icon) override {
        // The index depends on the folder's length, so different folders usually show as different
        // images: a length of 10 gives 48 + 3 = 51. The range is 48 to 54, and -1 stands for no
        // icon.
        return icon.empty() ? -1 : 48 + static_cast<int>(folder.size() % 7);
    }
    bool RemoveUserTemplateFile(std::string_view fileName) override {
        // Failed tries are logged as well, so a test can see which names were tried and in what
        // order.
        removeTries.emplace_back(fileName);
        const auto found = userFiles.find(std::string(fileName));
        if (found == userFiles.end()) {
            return false;
        }
        // Erasing makes a second removal of the same name return false, as with a real file.
        userFiles.erase(found);
        return true;
    }
    void RescanTemplates() override { ++rescans; }
    void ScanInstalledBeans() override { ++scans; }
    void BeginBusy(std::string_view caption) override { busy.emplace_back(caption); }
    // A test can compare this count with the size of the caption list to see that each busy phase
    // was ended.
    void EndBusy() override { ++busyEnds; }
    void WarningBeep() override { ++beeps; }
    void ShowHelpTopic(std::string_view topic) override { topics.emplace_back(topic); }
    [[nodiscard]] std::string BeanHelpPage(std::string_view folder, std::string_view type,
                                           std::string_view templ) override {
        // Folder and type are joined without a separator, and ShowBeanHelp logs the same form into
        // the same list. The log alone does not tell the two calls apart.
        pages.push_back(std::string(folder) + std::string(type) + "|" + std::string(templ));
        return "page.html";
    }
    bool ShowBeanHelp(std::string_view folder, std::string_view type,
                      std::string_view templ) override {
        pages.push_back(std::string(folder) + std::string(type) + "|" + std::string(templ));
        return true;
    }
    [[nodiscard]] std::string BuildQuickHelpPage(std::string_view title, std::string_view text,
                                                 std::string_view file,
                                                 std::string_view extra) override {
        pages.push_back(std::string(title) + "|" + std::string(text) + "|" + std::string(file) +
                        "|" + std::string(extra));
        return "qh.html";
    }
    [[nodiscard]] std::int64_t NowMs() const override { return now; }
    bool ShowTargetCpuMenu(int x, int y) override {
        // The call is recorded even when the answer is that there is no project tree, so the
        // attempt can be checked in both cases.
        treeCalls.push_back("menu " + std::to_string(x) + "," + std::to_string(y));
        return projectTree;
    }
    bool RunTargetCpuShortcut(std::string_view shortcut, bool run) override {
        // The prefix separates a shortcut that is to be carried out ("key ") from a mere question
        // whether it exists ("asked ").
        treeCalls.push_back((run ? "key " : "asked ") + std::string(shortcut));
        return projectTree;
    }
    bool RunTargetCpuDefault() override {
        treeCalls.emplace_back("default");
        return projectTree;
    }

    [[nodiscard]] std::optional<std::vector<std::string>>
    DeviceTable(std::string_view cpu) const override {
        const auto found = devices.find(std::string(cpu));
        if (found == devices.end()) {
            // A CPU without an entry gives no table at all, which differs from a CPU whose table
            // is empty.
            return std::nullopt;
        }
        return found->second;
    }
    [[nodiscard]] TSelectorDeviceBeans DeviceBeans(std::string_view cpu,
                                                   std::string_view device) const override {
        // The key joins both names with a slash, as in "Davez/" followed by the device. A pair
        // that was not entered gives a default record, not an error.
        const auto found = deviceBeans.find(std::string(cpu) + "/" + std::string(device));
        return found == deviceBeans.end() ? TSelectorDeviceBeans() : found->second;
    }
    [[nodiscard]] std::optional<TLines> KsslConfig(std::string_view,
                                                   std::string_view) const override {
        // One configuration serves every CPU and device, since both arguments are ignored.
        return kssl;
    }
    [[nodiscard]] std::vector<std::pair<std::string, std::vector<std::string>>>
    TimerGroups() const override {
        return timerGroups;
    }
    [[nodiscard]] std::string ResolveDeviceName(std::string_view device) const override {
        return std::string(device);
    }
    [[nodiscard]] std::string DeviceHint(std::string_view device) const override {
        return "hint of " + std::string(device);
    }
    [[nodiscard]] std::set<std::string> DeviceFeatures(std::string_view device) const override {
        const auto found = features.find(std::string(device));
        return found == features.end() ? std::set<std::string>() : found->second;
    }
    [[nodiscard]] bool IsDeviceFree(std::string_view device) const override {
        // Devices are free unless listed, so a test names just the taken ones.
        return takenDevices.count(std::string(device)) == 0;
    }
    [[nodiscard]] bool HasFreeDeviceInEachGroup(std::string_view allocation) const override {
        // The allocation is compared as one whole string and not split into groups, so a test must
        // enter it exactly as the selector passes it.
        return blockedAllocations.count(std::string(allocation)) == 0;
    }
    [[nodiscard]] bool IsDevice(std::string_view name) const override {
        // Looks in the table of the current target, so the answer changes with the target field,
        // and without a known target no name is a device. The comparison is exact in letter case.
        const auto found = devices.find(target);
        if (found == devices.end()) {
            return false;
        }
        for (const auto& d : found->second) {
            if (d == name) {
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] bool PeripheralCommandEnabled(TPrphCommand command, std::string_view device,
                                                std::string_view) const override {
        // The PDF search is available without a device; the other commands need one. The
        // peripheral plays no part.
        return command == TPrphCommand::SearchPdf || !device.empty();
    }
    void RunPeripheralCommand(TPrphCommand command, std::string_view device,
                              std::string_view peripheral) override {
        // The command is logged as its enum number, so reordering TPrphCommand changes the
        // expected strings.
        commands.push_back(std::to_string(static_cast<int>(command)) + "|" + std::string(device) +
                           "|" + std::string(peripheral));
    }

    std::vector<std::string> commands;
    std::string target;
    std::string family;
    bool frozen = false;
    bool pendingTarget = false;
    bool autoConnect = false;
    bool preferTemplates = false;
    // Empty means that AddBean succeeds; any other text becomes the message of the exception.
    std::string addFailure;
    std::vector<std::string> added;
    // Only the presence of a name counts; the number stored with it is not read here.
    std::map<std::string, int> userFiles;
    std::vector<std::string> removeTries;
    int rescans = 0;
    int scans = 0;
    std::vector<std::string> busy;
    int busyEnds = 0;
    int beeps = 0;
    // The project tree's answers for the target CPU's row: whether there is one, and the calls.
    bool projectTree = true;
    std::vector<std::string> treeCalls;
    std::vector<std::string> topics;
    std::vector<std::string> pages;
    // The clock stands still until a test moves it, which makes time-dependent behaviour
    // repeatable.
    std::int64_t now = 100000;
    std::map<std::string, std::vector<std::string>> devices;
    std::map<std::string, TSelectorDeviceBeans> deviceBeans;
    std::optional<TLines> kssl;
    std::vector<std::pair<std::string, std::vector<std::string>>> timerGroups;
    std::map<std::string, std::set<std::string>> features;
    std::set<std::string> takenDevices;
    std::set<std::string> blockedAllocations;
};

// Fills the process catalogue and empties it again.
class TSelectorCatalogue final {
public:
    TSelectorCatalogue() {
        // Clears what an earlier test may have left before the lists are made.
        ResetCatalogue();
        auto& c = Catalogue();
        // The four lists must exist before the first entry, because Bean, Template and Cpu append
        // to them without checking.
        c.InstalledBeans.emplace();
        c.InstalledCpus.emplace();
        c.BeanTemplates.emplace();
        c.CpuTemplates.emplace();
        Bean("NoCategory", {});
        Bean("OneCat", {"Timers"}).Description = "One category bean";
        Bean("ThreeCats", {"Timers-Basic", "Serial", "Misc"});
        // The reference stays good while more beans are added: the list owns the description
        // through a pointer, so growing moves the pointer and not the object.
        auto& timer = Bean("TimerInt", {"Timers-Basic"});
        timer.Description = "Periodic interrupt";
        timer.BeanLevel = "HAL";
        timer.Keywords = {"timer", "interrupt"};
        Bean("AsynchroSerial", {"Serial"}).Keywords = {"uart"};
        Template("TimerInt", "MyTimer", {"Timers-Basic"});
        // Differs from its base OneCat in letter case alone, whereas MyTimer has a name of its
        // own.
        Template("OneCat", "onecat", {"Timers"});
        Cpu("Davez", false, {"CPU-Davez"});
        Cpu("DavezFast", true, {"CPU-Davez"});
        // Each line is a name, an equals sign and the hint. "SERIAL" is spelt unlike the beans'
        // "Serial" and its hint carries markup, so both matching and display have a case to
        // handle.
        c.BeanCategories = std::vector<std::string>{
            "SERIAL=Serial <b>channels</b>", "Timers=Timer beans", "Timers-Basic=Basic timers"};
        // "unused" belongs to no bean above, which gives a keyword without any match.
        c.BeanKeywords = std::vector<std::string>{"interrupt=Interrupt beans", "timer=Timers",
                                                  "uart=Serial", "unused=None"};
        c.GeneralInfoText = "Keywords help";
    }
    // Leaves nothing behind for tests that expect an unfilled catalogue.
    ~TSelectorCatalogue() { ResetCatalogue(); }
    TSelectorCatalogue(const TSelectorCatalogue&) = delete;
    TSelectorCatalogue& operator=(const TSelectorCatalogue&) = delete;

    TSavedCompDescr& Bean(const std::string& name, std::vector<std::string> categories) {
        auto descr = std::make_unique<TSavedCompDescr>(nullptr);
        descr->DeviceName = name;
        descr->IconName = "icon";
        descr->Categories = std::move(categories);
        // Taken before the pointer is moved into the list, as descr is empty afterwards. The
        // reference lets the caller fill further fields and is valid until the catalogue is reset.
        auto& ref = *descr;
        Catalogue().InstalledBeans->push_back({name, std::move(descr)});
        return ref;
    }
    TSavedTemplDescr& Template(const std::string& base, const std::string& name,
                               std::vector<std::string> categories) {
        auto descr = std::make_unique<TSavedTemplDescr>(nullptr);
        descr->DeviceName = name;
        // The template is listed under its own name; this field is its link to the bean it is made
        // from.
        descr->BaseDevice = base;
        descr->IconName = "icon";
        descr->Categories = std::move(categories);
        auto& ref = *descr;
        Catalogue().BeanTemplates->push_back({name, std::move(descr)});
        return ref;
    }
    TSavedCpuDescr& Cpu(const std::string& name, bool isTemplate,
                        std::vector<std::string> categories) {
        auto descr = std::make_unique<TSavedCpuDescr>(nullptr);
        descr->DeviceName = name;
        descr->IconName = "cpu";
        descr->Family = "DVZ";
        descr->Categories = std::move(categories);
        // The base is fixed, so a CPU template made here always derives from Davez whatever its
        // name. A plain CPU keeps the field unset, and the same flag chooses the list below.
        if (isTemplate) {
            descr->BaseDevice = "Davez";
        }
        auto& ref = *descr;
        (isTemplate ? Catalogue().CpuTemplates : Catalogue().InstalledCpus)
            ->push_back({name, std::move(descr)});
        return ref;
    }
};

} // namespace ds::test
