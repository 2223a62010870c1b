/*
 * Plays the project for code that reaches it through the registered IBeanProject. Commands append
 * a text line to calls, and questions are answered from public fields; a few methods do more, such
 * as EnableDisableBean, which changes the bean, and BeginUpdate and EndUpdate, which move a depth
 * counter. Searches over beans see only what the test put there, since creating or adding a bean
 * does not extend that list. The constructor registers the object and the destructor registers
 * null, so it must outlive the code under test.
 */
#pragma once
// A project stand-in for bean items: the target CPU the test sets, recorded calls of the
// interface links, and the identifiers checked. Installed for its own life.

#include "project/comp.h"
#include "project/i_bean_project.h"
#include "project/i_item_bean.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ds::test {

class TRecordingBeanProject final : public IBeanProject {
public:
    TRecordingBeanProject() { SetBeanProject(this); }
    ~TRecordingBeanProject() override { SetBeanProject(nullptr); }
    TRecordingBeanProject(const TRecordingBeanProject&) = delete;
    TRecordingBeanProject& operator=(const TRecordingBeanProject&) = delete;

    // The CPU interface, its type text and its bean are set separately and none is derived from
    // another, so a test that needs them to agree sets all three. The pointers are not owned.
    ICpuBean* cpu = nullptr;
    std::string cpuType;
    TComp* cpuBean = nullptr;
    bool assignBeanNameToPrph = false;
    // Mutable because const questions such as CheckIdentifier and ListBeansForInterface are
    // recorded too.
    mutable std::vector<std::string> calls;

    ICpuBean* TargetCpu() const override { return cpu; }
    std::string TargetCpuType() const override { return cpuType; }
    TComp* TargetCpuBean() const override { return cpuBean; }
    void RemoveSharedInterfaceLinks(TComp&) override { calls.emplace_back("RemoveLinks"); }
    // Finds no user for any resource and clears item, so the caller is not left with an old
    // pointer.
    TComp* FindResourceUser(const std::vector<std::string>&, TInspItem*& item) const override {
        item = nullptr;
        return nullptr;
    }
    std::vector<TComp*> FindResourceUsers(const std::vector<std::string>&,
                                          std::size_t) const override {
        return {};
    }
    void ApplySharedBeanInterfaces(TComp*) override { calls.emplace_back("ApplyInterfaces"); }
    void RecheckLinkItems() override { calls.emplace_back("RecheckLinks"); }
    // Records only the number of symbols and the level: three symbols at level 1 give "Import 3 at
    // 1". The two output vectors are left as they were.
    void AddImportedCpuItems(const std::vector<std::string>& symbols, int level,
                             std::vector<TInspItem*>&, std::vector<int>&, int, bool, unsigned,
                             IInspectorBox*) override {
        calls.push_back("Import " + std::to_string(symbols.size()) + " at " +
                        std::to_string(level));
    }
    bool AssignBeanNameToPrph() const override { return assignBeanNameToPrph; }
    // The name is not examined. The caller's text is overwritten even when the verdict is Ok, so
    // any earlier message in it is lost.
    TIdentifierCheck CheckIdentifier(std::string_view name, int kind,
                                     std::string& text) const override {
        calls.push_back("Identifier " + std::string(name) + " " + std::to_string(kind));
        text = identifierText;
        return identifierVerdict;
    }
    // Both names are written without quotes, so an empty old name shows as two spaces in a row.
    void NodeRenamed(TPrjNode*, std::string_view oldName, std::string_view newName) override {
        calls.push_back("Renamed " + std::string(oldName) + " " + std::string(newName));
    }
    bool HasGeneratedCpu() const override { return generatedCpu; }
    void ShowItemCode(TComp&, std::string_view symbol) override {
        calls.push_back("ShowItemCode " + std::string(symbol));
    }

    bool IsUserModuleName(std::string_view name) const override {
        return userModules.count(std::string(name)) != 0;
    }

    bool EventFromSharedBeansEnabled() const override { return eventsFromSharedBeans; }
    bool AutoConnectBean() const override { return autoConnectBean; }
    // Starts at the second line, so a header on the first line is passed over. With "[Template]",
    // "a=1" and "[Timer]" the result is "Timer".
    std::string TemplateBeanType(const TLines& lines) const override {
        // The stand-in's templates name their bean type in the second section.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            // The size test comes first, so front() is not called on an empty line; it also passes
            // over "[]".
            if (lines[i].size() > 2 && lines[i].front() == '[') {
                // Drops the first and last characters: "[Timer]" has 7, so 5 are taken from index
                // 1.
                return lines[i].substr(1, lines[i].size() - 2);
            }
        }
        // Without a second section the type is empty, and AddBeanFromTemplateLines still hands
        // that to the factory.
        return {};
    }
    // Returns a copy of the entry, so the caller's changes do not reach templates.
    std::optional<TCatalogueTemplate> FindCatalogueTemplate(std::string_view name) const override {
        const auto it = templates.find(std::string(name));
        return it != templates.end() ? std::optional(it->second) : std::nullopt;
    }
    std::optional<TCatalogueBean> FindCatalogueBean(std::string_view type) const override {
        const auto it = beanTypes.find(std::string(type));
        return it != beanTypes.end() ? std::optional(it->second) : std::nullopt;
    }
    // A key may be held through either container. One that is only in heldKeys counts as held, yet
    // OneInstanceBean returns null for it, which lets a test have a key taken without supplying a
    // bean.
    bool OneInstanceHeld(std::string_view key) const override {
        return heldKeys.count(std::string(key)) != 0 ||
               oneInstanceBeans.count(std::string(key)) != 0;
    }
    std::vector<TComp*> ProjectBeans() const override { return beans; }
    // Only the folder is recorded, and it does not filter the result; the same list is returned
    // for every interface.
    std::vector<std::string> ListBeansForInterface(std::string_view folder,
                                                   const std::vector<std::string>&,
                                                   const TComp*) const override {
        calls.push_back("ListBeansForInterface " + std::string(folder));
        return beansForInterface;
    }
    // The call is recorded with the number of lines before the factory runs, so a failed creation
    // leaves its line too. The new bean belongs to the caller and is not entered in beans.
    std::unique_ptr<TComp> AddBeanFromTemplateLines(const TLines& lines,
                                                    std::string_view nameBase) override {
        calls.push_back("AddBeanFromTemplateLines " + std::string(nameBase) + " " +
                        std::to_string(lines.size()));
        return beanFactory ? beanFactory(TemplateBeanType(lines)) : nullptr;
    }
    // Passes the type straight to the factory; the item is neither used nor recorded. No factory
    // means a null result.
    std::unique_ptr<TComp> CreateInheritedBean(std::string_view type, TInspItem&) override {
        calls.push_back("CreateInheritedBean " + std::string(type));
        return beanFactory ? beanFactory(std::string(type)) : nullptr;
    }
    // Returns a plain pointer to a bean the test keeps alive, or null when none was set.
    TComp* AddSharedBean(std::string_view name, std::string_view local, bool) override {
        calls.push_back("AddSharedBean " + std::string(name) + " " + std::string(local));
        return sharedBeanToAdd;
    }
    // Really switches the bean, so later answers from FindOperatingSystemBean and
    // CountEnabledBeansOfType change with it.
    void EnableDisableBean(TComp& bean, bool enable) override {
        calls.push_back("EnableDisableBean " + bean.GetDeviceName() + (enable ? " on" : " off"));
        bean.SetEnabled(enable);
    }
    void RequestNodeRefresh(TComp& bean) override {
        calls.push_back("RequestNodeRefresh " + bean.GetDeviceName());
    }
    void AssignPeripheralsToBean(TComp& bean) override {
        calls.push_back("AssignPeripheralsToBean " + bean.GetDeviceName());
    }
    void RegisterLinkItem(TInspItem&) override { calls.emplace_back("RegisterLinkItem"); }
    void UnregisterLinkItem(TInspItem&) override { calls.emplace_back("UnregisterLinkItem"); }
    // The result comes from chooserChanges alone; the item is left untouched.
    bool ChooseSharedBean(TInspItem&, bool chooseFurther) override {
        calls.emplace_back(chooseFurther ? "ChooseSharedBean further" : "ChooseSharedBean");
        return chooserChanges;
    }
    void ClearTimingErrors() override { calls.emplace_back("ClearTimingErrors"); }
    bool ChooseTimingSpeedMode() override {
        calls.emplace_back("ChooseTimingSpeedMode");
        return timingSolved;
    }
    // Builds one line from the arguments, with "-" for no excepted bean: null, true, true gives
    // "UpdateBeanErrorStates - report clear". No bean's state changes.
    void UpdateBeanErrorStates(TComp* except, bool report, bool clearNeedsCheck) override {
        calls.push_back(std::string("UpdateBeanErrorStates ") +
                        (except != nullptr ? except->GetDeviceName() : "-") +
                        (report ? " report" : "") + (clearNeedsCheck ? " clear" : ""));
    }
    void UpdateGlobalSymbols(bool resetAll) override {
        calls.push_back(std::string("UpdateGlobalSymbols ") + (resetAll ? "all" : "project"));
    }
    void TargetCompilerChanged() override { calls.emplace_back("TargetCompilerChanged"); }
    void SyncEventModules() override { calls.emplace_back("SyncEventModules"); }
    void requestCheck() override { calls.emplace_back("requestCheck"); }
    // Only recorded: the beans keep their dependencies, so GetDependentBeans answers as before.
    void RemoveDependencies(const TComp& comp, bool byReference) override {
        calls.push_back("RemoveDependencies " + comp.GetDeviceName() +
                        (byReference ? " referring" : " own"));
    }
    // The first enabled match in the order of beans wins, and disabled beans are passed over.
    TComp* FindOperatingSystemBean() const override {
        for (TComp* bean : beans) {
            if (bean->GetEnabled() && !bean->m_operatingSystemId.empty()) {
                return bean;
            }
        }
        return nullptr;
    }
    TComp* OneInstanceBean(std::string_view key) const override {
        const auto it = oneInstanceBeans.find(std::string(key));
        return it != oneInstanceBeans.end() ? it->second : nullptr;
    }
    // The conditional applies to the whole && expression, so a bean adds 1 only if it is enabled
    // and of that type.
    int CountEnabledBeansOfType(std::string_view typeName) const override {
        int count = 0;
        for (const TComp* bean : beans) {
            count += bean->GetEnabled() && bean->GetTypeName() == typeName ? 1 : 0;
        }
        return count;
    }
    // Gives direct dependents only, in the order of beans: if A depends on B and B on C, asking
    // about C returns just B. Components without the IItemBean interface are skipped, and a bean
    // is not reported as its own dependent.
    std::vector<TComp*> GetDependentBeans(const TComp& bean) const override {
        std::vector<TComp*> dependent;
        for (TComp* other : beans) {
            const IItemBean* const services = ItemBeanOf(other);
            if (other != &bean && services != nullptr && services->DependsOn(bean)) {
                dependent.push_back(other);
            }
        }
        return dependent;
    }
    bool Evaluating() const override { return evaluating; }
    bool Loading() const override { return loading; }
    void ProcessChangedItems() override { calls.emplace_back("ProcessChangedItems"); }
    // Each call raises the depth by one and EndUpdate lowers it, so balanced pairs end at 0. A
    // surplus EndUpdate makes it negative instead of being hidden.
    void BeginUpdate() override {
        ++updateDepth;
        calls.emplace_back("BeginUpdate");
    }
    void EndUpdate() override {
        --updateDepth;
        calls.emplace_back("EndUpdate");
    }

    bool generatedCpu = false;
    // True by default, so ChooseTimingSpeedMode reports success unless the test says otherwise.
    bool timingSolved = true;
    bool evaluating = false;
    bool loading = false;
    int updateDepth = 0;
    // The one-instance registry: the bean that holds each key.
    std::map<std::string, TComp*> oneInstanceBeans;
    bool eventsFromSharedBeans = true;
    bool autoConnectBean = false;
    bool chooserChanges = false;
    std::map<std::string, TCatalogueTemplate> templates;
    std::map<std::string, TCatalogueBean> beanTypes;
    std::set<std::string> heldKeys;
    // Not owned, so the beans must stay alive while they are listed. The order matters to the
    // searches that walk this list.
    std::vector<TComp*> beans;
    std::vector<std::string> beansForInterface;
    // The bean AddSharedBean answers (it is not added to beans).
    TComp* sharedBeanToAdd = nullptr;
    // Makes the beans the project would create, by type; nullptr makes none.
    std::function<std::unique_ptr<TComp>(const std::string& type)> beanFactory;
    // Identifiers are accepted by default; a test sets another verdict, with identifierText as its
    // message, to exercise refusals.
    TIdentifierCheck identifierVerdict = TIdentifierCheck::Ok;
    std::set<std::string> userModules;
    std::string identifierText;
};

} // namespace ds::test
