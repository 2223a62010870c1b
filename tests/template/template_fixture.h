/*
 * Runs template lines through a macro processor whose surroundings give fixed answers, so a test
 * can compare the output and what was asked for on the way. The runner ties one owner to one
 * processor and passes it the lines. The owner answers from public fields the test sets beforehand
 * and logs requests in public vectors, in call order. The CPU object exists only once a test fills
 * the owner's pointer, and it logs its messages apart from the owner's.
 */
#pragma once
// A status-record stand-in for template runs in tests: it records every message, serves as the
// template host with folders of a test folder, and can give a CPU bean stand-in.

#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "template/i_macro_owner.h"
#include "template/i_template_component.h"
#include "template/i_template_cpu.h"
#include "template/i_template_host.h"
#include "template/library_call.h"
#include "template/macro_processor.h"
#include "template/manifest_consts.h"
#include "template/text_lines.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ds::test {

// A CPU bean with two registers, a package and one allocated peripheral.
class TStandInCpu final : public ITemplateComponent, public ITemplateCpu {
public:
    ITemplateItem* FindItemBySymbol(std::string_view) const override { return nullptr; }
    void ReportGenerationError(int kind, std::string_view text) override {
        messages.push_back(std::to_string(kind) + ":" + std::string(text));
    }
    void ReportMessage(int kind, std::string_view text) override {
        // Both kinds of report go to one list in one form, so kind 2 with text "x" reads "2:x"
        // whichever call made it.
        ReportGenerationError(kind, text);
    }
    std::string GetRegisterInfo(std::string_view reg, TRegisterQuery query, int bit,
                                std::string_view bitName) const override {
        // Other registers give an empty string, "PORTA" included although it is listed as a name.
        // For "TCR" the answer spells out the arguments: a query of value 0, bit 3 and bit name
        // "TIE" give "q0b3TIE".
        if (reg != "TCR") {
            return {};
        }
        return "q" + std::to_string(int(query)) + "b" + std::to_string(bit) + std::string(bitName);
    }
    std::optional<std::string> ResolveDeviceName(std::string_view name) const override {
        // Two spellings lead to one device, so callers can be seen to go on with the resolved
        // name: the owner look-up below knows "TMR0" but not "Timer0".
        if (name == "TMR0" || name == "Timer0") {
            return std::string("TMR0");
        }
        if (name == "SCI") {
            return std::string("SCI");
        }
        return std::nullopt;
    }
    std::optional<TDeviceOwnerInfo> GetDeviceOwner(std::string_view resolved) const override {
        if (resolved == "TMR0") {
            return TDeviceOwnerInfo{"TimerInt", "TI1"};
        }
        // "SCI" ends here as well, which makes it the device that exists but has no owner.
        return std::nullopt;
    }
    std::uint16_t GetPinCount() const override { return 64; }
    TCpuPackageParams GetCpuParams() const override { return {16, 16, true, 'L', false}; }
    std::string GetPinName(std::uint16_t n) const override { return "PTA" + std::to_string(n); }
    bool HighByteFirst() const override { return highByteFirst; }
    std::vector<std::string> RegisterNames() const override { return {"TCR", "PORTA"}; }
    // The result is whatever the test put in redrawHeld; neither call changes it. The shared log
    // shows whether each release was paired with a hold, and in which order.
    bool ReleaseRedraw() override {
        redraw.push_back("release");
        return redrawHeld;
    }
    void HoldRedraw() override { redraw.push_back("hold"); }

    bool redrawHeld = true;
    std::vector<std::string> redraw;

    bool highByteFirst = true;
    std::vector<std::string> messages;
};

class TTestOwner final : public TNullMacroOwner, public ITemplateHost {
public:
    void AddGroupMessage(std::uint32_t flags, std::string_view, std::string_view text) override {
        int kind = 0;
        // Finds the lowest set bit, so flags 0x0C are logged as kind 2. The bound is tested before
        // the shift and stops at 31, hence flags of 0 are logged as kind 31, the same as bit 31
        // alone.
        while (kind < 31 && (flags & (1u << kind)) == 0) {
            ++kind;
        }
        messages.push_back(std::to_string(kind) + ":" + std::string(text));
    }
    int BeanMessageClass() const override { return messageClass; }
    int ScriptPhase() const override { return scriptPhase; }
    int GenerationMode() const override { return generationMode; }
    // Null until the test sets cpu; the owner keeps ownership, so the pointer is good only while
    // that object stays in place.
    ITemplateComponent* CpuComponent() const override { return cpu.get(); }
    bool ManifestGenerationEnabled() const override { return manifests; }
    std::optional<std::vector<std::string>> LoadDataFile(std::string_view name) const override {
        // Roots are tried in order and the first one holding the file wins, so an earlier root
        // hides the same name in a later one.
        for (const std::string& root : roots) {
            try {
                const std::string path = ResolveUnderRoot(root, name);
                if (FileExists(path)) {
                    return SplitTextLines(ReadFileBytes(path));
                }
            } catch (const std::runtime_error&) {
                // A runtime error from resolving or reading ends the whole search; the remaining
                // roots are not tried.
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    std::int64_t DataFileAge(std::string_view name) const override {
        // The age tells only whether the file can be loaded: 1 if so, -1 if not. Rewriting a file
        // during a test does not change it.
        return LoadDataFile(name) ? 1 : -1;
    }
    std::string ProjectDir() const override { return projectDir; }
    std::optional<std::string> SaveToTempFile(const std::vector<std::string>&,
                                              std::string_view prefix) override {
        // Nothing is written and the lines are dropped; a prefix of "lst" gives the name
        // "temp-lst".
        return "temp-" + std::string(prefix);
    }
    bool SaveLinesAsking(const std::vector<std::string>& lines, std::string_view path) override {
        std::string text;
        for (const std::string& l : lines) {
            text += l + "\n";
        }
        const std::string p(path);
        // The folder has to exist before the file is written: for "out/gen/a.c" this makes
        // "out/gen". No question is asked, and the result is true unless a call throws.
        MakeDirectories(p.substr(0, p.rfind('/')));
        WriteFileAtomic(p, text);
        return true;
    }

    // ITemplateHost
    std::string InstallRoot() const override { return installRoot; }
    std::vector<std::string> DataRoots() const override { return roots; }
    std::string CodeDir() const override { return codeDir; }
    std::string DriversDir() const override { return driversDir; }
    std::vector<std::string> UserModuleDirs() const override { return userModuleDirs; }
    std::string ModuleFileName(const ITemplateComponent*, int kind) const override {
        // Kinds other than 0 and 1 have no file name and give an empty string.
        return kind == 0 ? "Bean.h" : kind == 1 ? "Bean.c" : "";
    }
    std::string ComponentName(const ITemplateComponent*) const override { return "B1"; }
    bool KeepsModule(const ITemplateComponent*) const override { return keepsModule; }
    std::string ComponentTypeName(const ITemplateComponent*) const override { return "Timer"; }
    std::vector<std::string> ComponentMethodNames(const ITemplateComponent*) const override {
        return {"Enable", "GetValue"};
    }
    std::string CompilerFileExt(int kind) const override {
        return kind == 3 ? compilerConstExt : "";
    }
    int MaxOutputLineLen() const override { return maxLineLen; }
    ILibraryCallWindow& LibraryWindow() override { return window; }
    int DeviceTypeCount(ITemplateComponent*) override { return 3; }
    void RecordChangeDependency(ITemplateComponent*, std::string_view bean,
                                std::string_view device) override {
        dependencies.push_back(std::string(bean) + ":" + std::string(device));
    }
    void CreateConfiguration(std::string_view name) override {
        created.push_back("cfg:" + std::string(name));
    }
    ITemplateComponent* AddBean(std::string_view type) override {
        created.push_back("bean:" + std::string(type));
        // The request is logged but no component comes of it, so callers get the null result.
        return nullptr;
    }
    std::optional<std::string> GetItemAttribute(TMacroProcessor&, std::string_view item,
                                                std::string_view attr) override {
        // The answer is built from the question, "Item" and "Attr" giving "Item.Attr"; a value set
        // through SetItemAttribute is logged but not read back here.
        return std::string(item) + "." + std::string(attr);
    }
    void SetItemAttribute(TMacroProcessor&, std::string_view item, std::string_view attr,
                          std::string_view value) override {
        created.push_back("set:" + std::string(item) + "." + std::string(attr) + "=" +
                          std::string(value));
    }
    std::vector<std::string>* EventOutput(ITemplateComponent*, std::string_view event,
                                          int kind) override {
        if (event != "OnTick") {
            return nullptr;
        }
        // Hands out the owner's own vectors, so lines added through the pointer can be checked
        // there afterwards. Any kind but 0 means the implementation, and any event but "OnTick"
        // has no output.
        return kind == 0 ? &eventInterface : &eventImplementation;
    }
    void Beep() override { ++beeps; }

    std::unique_ptr<TStandInCpu> cpu;
    int messageClass = 0;
    int scriptPhase = 0;
    int generationMode = 0;
    std::vector<std::string> roots;
    std::string installRoot, projectDir, codeDir, driversDir, compilerConstExt;
    std::vector<std::string> userModuleDirs;
    int maxLineLen = 80;
    TNullLibraryCallWindow window;
    std::vector<std::string> messages, dependencies, created, eventInterface, eventImplementation;
    int beeps = 0;
    bool keepsModule = false;
    bool manifests = false;
};

// One processor with its owner; Run expands template lines into Destination.
struct TTemplateRunner {
    // Must stay declared before mp: members are built in this order and destroyed in reverse, so
    // the owner is there for the processor's whole life.
    TTestOwner owner;
    TMacroProcessor mp{owner};
    TTextLines destination;
    TMacroProcParam param;

    TTextLines Run(const std::vector<std::string>& lines) {
        // Each run returns its own lines only. The owner and processor are kept, so logs from
        // earlier runs stay until the test clears them.
        destination.clear();
        param.sourceName = "Test.drv";
        // Points at the caller's vector, which may be a temporary; param must not be used for its
        // lines once Run has returned.
        param.sourceLines = &lines;
        param.destination = &destination;
        mp.ProcessDriverFile(param);
        // Returned as a copy, so the result of one run survives the clearing done by the next.
        return destination;
    }
};

} // namespace ds::test
