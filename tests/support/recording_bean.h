/*
 * Combines a TComp with the IItemBean interface, so that items can be placed in real lists and
 * their calls back to the bean observed. Operations append a line to calls in the order they
 * arrive, while questions are answered from public fields that the test sets beforehand. Most
 * operations have no effect beyond their line, so a test checks that a call was made and not what
 * it would have achieved.
 */
#pragma once
// A bean stand-in for method, event and inheritance items: a component with its own property,
// method and event lists that records the bean operations the items call, one line per call,
// and answers the questions as the test sets them.

#include "project/bean_lists.h"
#include "project/comp.h"
#include "project/i_item_bean.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ds::test {

class TRecordingBean final : public TComp, public IItemBean {
public:
    // Each list receives this bean while it is still being constructed; the name is set only after
    // all three lists exist.
    explicit TRecordingBean(TKS_Sts* owner, std::string_view name = "Bean1")
        : TComp(CompKindFirstBean, owner), m_props(std::make_unique<TPropList>(owner, this)),
          m_methods(std::make_unique<TMthdList>(owner, this)),
          m_events(std::make_unique<TEvntList>(owner, this)) {
        TRecordingBean::SetDeviceName(name);
    }
    ~TRecordingBean() override {
        // Done while the three lists are still in place, before any of them is reset.
        SetName("");
        // Items may still ask for their bean while their lists go away.
        m_events.reset();
        // A unique_ptr becomes null before it deletes its object, so a list's getter already
        // returns null while that list is being destroyed. The method and property lists can still
        // be reached while the events go away.
        m_methods.reset();
        m_props.reset();
    }

    std::string GetDeviceName() const override { return m_name; }
    // Accepts any name, including an empty one, and keeps a copy in m_name, which is what
    // GetDeviceName returns.
    bool SetDeviceName(std::string_view name) override {
        TComp::SetDeviceName(name);
        m_name = name;
        return true;
    }
    std::string GetEventModuleName() const override { return eventModule; }

    TInspList* PropertyList() const override { return m_props.get(); }
    TInspList* MethodList() const override { return m_methods.get(); }
    TInspList* EventList() const override { return m_events.get(); }
    void InvalidateSymbols() override { calls.emplace_back("InvalidateSymbols"); }
    void DefineSymbols() override { calls.emplace_back("DefineSymbols"); }
    void CheckInheritedInterface() override { calls.emplace_back("CheckInheritedInterface"); }
    // Compares addresses, so only the very object the test put in dependsOn counts.
    bool DependsOn(const TComp& other) const override { return dependsOn.count(&other) != 0; }
    // The set orders pointers and not names, so the order of the result can differ between runs.
    std::vector<const TComp*> DependencyTargets() const override {
        return {dependsOn.begin(), dependsOn.end()};
    }
    void RefreshInheritedLinks() override { calls.emplace_back("RefreshInheritedLinks"); }
    void Check() override { calls.emplace_back("Check"); }
    // Reports success whatever state the items are in.
    bool CheckRules() override {
        calls.emplace_back("CheckRules");
        return true;
    }
    bool Checking() const override { return checking; }
    void SetChecking(bool on) override { checking = on; }
    bool NeedsCheck() const override { return needsCheck; }
    void SetNeedsCheck(bool on) override { needsCheck = on; }
    void CollectLinkItems() override { calls.emplace_back("CollectLinkItems"); }
    // The four arguments are neither used nor recorded; the result is the one the test chose.
    int ApplySettings(int, int, int, int) override {
        calls.emplace_back("ApplySettings");
        return settingsResult;
    }
    void ChooseMissingSharedBeans() override { calls.emplace_back("ChooseMissingSharedBeans"); }
    void RunChangeScriptFile(std::string_view section) override {
        calls.push_back("RunChangeScript " + std::string(section));
    }
    void RunChangeScriptForItem(TInspItem& item) override {
        calls.push_back("RunChangeScriptForItem " + item.symbol());
    }

    bool IsSpeedModeEnabled(int mode) const override { return speedModes.count(mode) != 0; }
    std::string TemplateName() const override { return templateName; }
    void SetComponentNumber(std::uint32_t number) override {
        calls.push_back("SetComponentNumber " + std::to_string(number));
    }

    // Valid only until the destructor resets the lists, as the pointer is dereferenced without a
    // check.
    TPropList& Props() const { return *m_props; }
    TMthdList& Methods() const { return *m_methods; }
    TEvntList& Events() const { return *m_events; }

    std::vector<std::string> calls;
    std::set<const TComp*> dependsOn;
    std::string eventModule;
    bool checking = false;
    bool needsCheck = false;
    int settingsResult = 0;
    // Modes 0, 1 and 2 are enabled unless the test removes them; any other number is disabled.
    std::set<int> speedModes{0, 1, 2};
    std::string templateName;

private:
    // Declared before the lists, so the name already exists while they are being built.
    std::string m_name;
    std::unique_ptr<TPropList> m_props;
    std::unique_ptr<TMthdList> m_methods;
    std::unique_ptr<TEvntList> m_events;
};

} // namespace ds::test
