/*
 * Replaces the CPU windows with a log and a set of prepared answers. Calls that act on a view
 * append their name and arguments to one shared list, so a test can check their order as well as
 * their content. The const queries leave no trace in that list and answer from a public field or a
 * constant. The rename dialog does both: it logs the showing, then takes its outcome from the
 * dialog fields, which have to be set before the code under test runs.
 */
#pragma once
// CPU views for tests: records what is asked of them, one line per call, answers as the test
// sets, and is registered for the test's life.

#include "project/i_cpu_views.h"

#include <optional>
#include <string>
#include <vector>

namespace ds::test {

class TScriptedCpuViews final : public ICpuViews {
public:
    // Keep one instance alive at a time: the destructor registers nullptr and does not bring back
    // views that were registered earlier.
    TScriptedCpuViews() { SetCpuViews(this); }
    ~TScriptedCpuViews() override { SetCpuViews(nullptr); }
    // The registration holds this object's address, and the end of a copy would clear it while the
    // original is still in use.
    TScriptedCpuViews(const TScriptedCpuViews&) = delete;
    TScriptedCpuViews& operator=(const TScriptedCpuViews&) = delete;

    void ClearStatusBar() override { calls.emplace_back("ClearStatusBar"); }
    void ClearUsage(bool flag) override {
        // Flags are logged as digits, so ClearUsage(true) gives "ClearUsage 1".
        calls.push_back(std::string("ClearUsage ") + (flag ? "1" : "0"));
    }
    void BeginUpdate() override { calls.emplace_back("BeginUpdate"); }
    void EndUpdate() override { calls.emplace_back("EndUpdate"); }
    bool CpuPanelShown() const override { return panelShown; }
    bool MemoryMapExists() const override { return false; }
    void FillUsage() override { calls.emplace_back("FillUsage"); }
    void MarkResource(std::string_view name, int state, int kind) override {
        // The logged word is "Mark", not the method's name: a call with "PB0", 2 and 1 gives "Mark
        // PB0 2 1".
        calls.push_back("Mark " + std::string(name) + " " + std::to_string(state) + " " +
                        std::to_string(kind));
    }
    void ClearHighlights() override { calls.emplace_back("ClearHighlights"); }
    bool ShowsDefaultNames() const override { return false; }
    void ShowPackage(std::string_view caption) override {
        calls.push_back("ShowPackage " + std::string(caption));
    }
    void ClearView(std::string_view caption) override {
        calls.push_back("ClearView " + std::string(caption));
    }
    void ApplyBackground() override { calls.emplace_back("ApplyBackground"); }
    void ShowTargetCpu() override { calls.emplace_back("ShowTargetCpu"); }
    void ShowTargetCpuPackage() override { calls.emplace_back("ShowTargetCpuPackage"); }
    void ShowTargetCpuBlockDiagram() override { calls.emplace_back("ShowTargetCpuBlockDiagram"); }
    bool TargetCpuHasBlockDiagram(std::string_view) const override { return false; }
    bool HasPeripheralStructure(std::string_view) const override { return false; }
    void ShowPeripheralStructure(std::string_view device) override {
        calls.push_back("ShowPeripheralStructure " + std::string(device));
    }
    void ShowResourceMeter() override { calls.emplace_back("ShowResourceMeter"); }
    void ShowMemoryMap() override { calls.emplace_back("ShowMemoryMap"); }
    // The component is left out of the log, so a test sees that the structure was asked for but
    // not for which component.
    void ShowCpuStructure(TComp*) override { calls.emplace_back("ShowCpuStructure"); }
    void ShowCpuTypesOverview() override { calls.emplace_back("ShowCpuTypesOverview"); }
    void ShowCpuParametersOverview() override { calls.emplace_back("ShowCpuParametersOverview"); }
    void CloseCpuBrowsers() override { calls.emplace_back("CloseCpuBrowsers"); }
    int RunPeripheralNamesDialog(TComp&) override {
        calls.emplace_back("PeripheralNames");
        // The same value ExecuteNewResNameDlg returns for a cancelled dialog; the component stays
        // untouched.
        return 2;
    }
    void UpdateMeters() override { calls.emplace_back("UpdateMeters"); }
    void RefreshStructure() override { calls.emplace_back("RefreshStructure"); }
    void UpdateMemoryMap() override { calls.emplace_back("UpdateMemoryMap"); }
    void RefreshPrphInspector() override { calls.emplace_back("RefreshPrphInspector"); }
    void RefreshPrphInspectorAfterCheck() override {
        calls.emplace_back("RefreshPrphInspectorAfterCheck");
    }
    void LockPrphInspectorUpdate(bool on) override {
        calls.push_back(std::string("LockPrphInspectorUpdate ") + (on ? "1" : "0"));
    }
    bool CanRenamePeripheral(std::string_view, const TKS_Sts&) const override { return canRename; }
    int ExecuteNewResNameDlg(std::string& newName, std::string_view defaultName, std::string& hint,
                             bool& renameInBeans) override {
        // Logged before the hint may be replaced, so the line holds the hint the caller passed in.
        calls.push_back("NewResName " + std::string(defaultName) + " hint " + hint);
        if (dialogResult == 1 && dialogHint) {
            hint = *dialogHint;
        }
        // Scripted names are entered one per showing; once used up, the dialog is cancelled.
        if (!dialogNames.empty()) {
            newName = dialogNames.front();
            dialogNames.erase(dialogNames.begin());
            // An emptied list looks like one never filled, so this flag tells them apart. With "A"
            // and "B" scripted, the first two showings give them, and the third returns 2 instead
            // of falling through to dialogName.
            namesScripted = true;
            renameInBeans = dialogRenameInBeans;
            return dialogResult;
        }
        if (namesScripted) {
            return 2;
        }
        // Reached only when no list was used: the same name is given at every showing.
        newName = dialogName;
        renameInBeans = dialogRenameInBeans;
        return dialogResult;
    }
    bool PrphInspectorRegisterMode() const override { return registerMode; }

    // Grows for the object's whole life; a test that checks one step clears it before that step.
    std::vector<std::string> calls;
    bool canRename = true;
    std::string dialogName;
    std::vector<std::string> dialogNames;
    // The hint typed in the dialog; nullopt keeps the one shown.
    std::optional<std::string> dialogHint;
    // Set by the first name taken from dialogNames and not reset here.
    bool namesScripted = false;
    bool dialogRenameInBeans = false;
    // Returned with the scripted name; dialogHint is applied only when this is 1.
    int dialogResult = 1;
    bool registerMode = false;
    bool panelShown = false;
};

} // namespace ds::test
