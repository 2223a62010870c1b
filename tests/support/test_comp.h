/*
 * Serves a component's name, events and methods straight from public fields that a test fills
 * before handing the component to the code under test. Counts come from the vector sizes, so
 * adding an element is enough to make it visible. Handler and module names set through the
 * interface land in the same fields, where the test can read them back.
 */
#pragma once
// A component stand-in for tests: a device name, a list of events with handlers and priorities
// and a list of methods, as a bean would hold them in its items.

#include "project/comp.h"

#include <string>
#include <vector>

namespace ds::test {

class TTestComp final : public TComp {
public:
    struct TEvent {
        std::string name;
        std::string handler;
        TSelection selected = TSelection::Yes;
        // Only the names need giving: {"OnInterrupt", "TI1_OnInterrupt"} is a selected event with
        // this priority.
        std::string priority = "same as interrupt";
    };
    struct TMethod {
        std::string name;
        TSelection selected = TSelection::Yes;
    };

    explicit TTestComp(TKS_Sts* owner, int kindIndex = CompKindFirstBean)
        : TComp(kindIndex, owner) {}
    // Clearing the name here, not in the base destructor, means virtual calls made meanwhile still
    // reach this class.
    ~TTestComp() override { SetName(""); }

    std::string GetDeviceName() const override { return m_name; }
    bool SetDeviceName(std::string_view name) override {
        // The base goes first, so GetDeviceName still answers the old name during that call. Its
        // result is not passed on: every name is accepted.
        TComp::SetDeviceName(name);
        m_name = name;
        return true;
    }
    std::string GetShortcut() const override { return shortcut; }
    int GetMethodCount() const override { return static_cast<int>(methods.size()); }
    // Indexed access uses at(), so an index out of range, negative ones included, throws
    // std::out_of_range.
    std::string GetUserMethodName(int i) const override { return methods.at(i).name; }
    TSelection GetMethodSelected(int i) const override { return methods.at(i).selected; }
    int GetEventCount() const override { return static_cast<int>(events.size()); }
    std::string GetEventName(int i) const override { return events.at(i).name; }
    TSelection GetEventSelected(int i) const override { return events.at(i).selected; }
    std::string GetEventHandlerName(int i) const override { return events.at(i).handler; }
    bool SetEventHandlerNameChecked(int i, std::string_view name) override {
        events.at(i).handler = name;
        return true;
    }
    void SetAllEventHandlerName(int i, std::string_view name) override {
        events.at(i).handler = name;
    }
    std::string GetEventPriority(int i) const override { return events.at(i).priority; }
    // One text serves every index, for methods and events alike.
    std::string GetMethodDeclaration(int) const override { return declaration; }
    std::string GetEventDeclaration(int) const override { return declaration; }
    std::string GetEventModuleName() const override { return eventModule; }
    void SetEventModuleName(std::string_view name) override { eventModule = name; }

    std::string shortcut;
    std::string eventModule;
    std::string declaration;
    std::vector<TEvent> events;
    std::vector<TMethod> methods;

private:
    std::string m_name;
};

} // namespace ds::test
