#pragma once
// Recording stand-ins for what the macro processor reaches through interfaces (the status
// record, the component and its inherited beans), and a helper that runs a template text.

#include "template/i_macro_owner.h"
#include "template/i_template_component.h"
#include "template/list_info.h"
#include "template/macro_processor.h"
#include "template/symbol_list.h"

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ds::test {

struct TRecordedMessage {
    std::uint32_t flags;
    std::string group;
    std::string text;
};

class TRecordingMacroOwner final : public TNullMacroOwner {
public:
    void AddGroupMessage(std::uint32_t flags, std::string_view group,
                         std::string_view text) override {
        messages.push_back({flags, std::string(group), std::string(text)});
    }
    [[nodiscard]] int BeanMessageClass() const override { return messageClass; }
    void TemplateRunStarted() override {}
    void CountGeneratedLine() override {
        ++generatedLines;
        if (onGeneratedLine) {
            onGeneratedLine();
        }
    }
    [[nodiscard]] bool CancelRequested() const override {
        ++cancelChecks;
        return cancel || (cancelAtCheck > 0 && cancelChecks >= cancelAtCheck);
    }
    [[nodiscard]] std::optional<std::vector<std::string>>
    LoadDataFile(std::string_view name) const override {
        const auto it = files.find(std::string(name));
        if (it == files.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    [[nodiscard]] std::string ProjectDir() const override { return projectDir; }
    [[nodiscard]] std::optional<std::string> SaveToTempFile(const std::vector<std::string>& lines,
                                                            std::string_view prefix) override {
        const std::string name = std::string(prefix) + std::to_string(tempFiles.size());
        tempFiles[name] = lines;
        return name;
    }
    [[nodiscard]] bool SaveLinesAsking(const std::vector<std::string>& lines,
                                       std::string_view path) override {
        saved[std::string(path)] = lines;
        return true;
    }
    [[nodiscard]] std::optional<std::string> CompilerText(TCompilerText which) const override {
        if (!hasCompiler) {
            return std::nullopt;
        }
        static const char* const Texts[] = {"__", "//", "/*", "*/"};
        return Texts[static_cast<int>(which)];
    }

    // Texts of the messages, one per line, for comparing in tests.
    [[nodiscard]] std::string Texts() const {
        std::string r;
        for (const auto& m : messages) {
            r += m.text;
            r += '\n';
        }
        return r;
    }

    // Texts without the "at line N: " position and the " (file: …)" tail, one per line: what
    // a message says, for tests that do not care where it was reported.
    [[nodiscard]] std::string BareTexts() const {
        std::string r;
        for (const auto& m : messages) {
            std::string t = m.text;
            if (t.rfind("at line ", 0) == 0) {
                t = t.substr(t.find(": ") + 2);
            }
            const auto file = t.rfind(" (file: ");
            if (file != std::string::npos) {
                t.erase(file);
            }
            r += t + "\n";
        }
        return r;
    }

    std::vector<TRecordedMessage> messages;
    int messageClass = 0;
    int generatedLines = 0;
    // Called for every output line: lets a test act in the middle of a run.
    std::function<void()> onGeneratedLine;
    bool cancel = false;
    // The look for a cancel that finds one (the first is 1); 0: none does.
    int cancelAtCheck = 0;
    mutable int cancelChecks = 0;
    bool hasCompiler = false;
    std::map<std::string, std::vector<std::string>> files;
    std::string projectDir;
    std::map<std::string, std::vector<std::string>> tempFiles;
    std::map<std::string, std::vector<std::string>> saved;
};

class TFakeBean final : public ITemplateBean {
public:
    [[nodiscard]] const TSymbolList* OwnSymbols() const override { return &symbols; }
    [[nodiscard]] const TListTable* OwnLists() const override { return &lists; }
    [[nodiscard]] std::optional<std::string>
    EventHandlerName(std::string_view eventName, const ITemplateComponent&) const override {
        if (eventName == eventItem) {
            return "Handler_" + std::string(eventName);
        }
        return std::nullopt;
    }
    TSymbolList symbols;
    TListTable lists;
    std::string eventItem;
};

class TFakeItem final : public ITemplateItem {
public:
    [[nodiscard]] std::string ItemName() const override { return name; }
    [[nodiscard]] bool IsInheritedOrLink() const override { return inherited; }
    [[nodiscard]] bool IsEnabled() const override { return enabled; }
    [[nodiscard]] ITemplateBean* SourceBean() const override { return bean; }
    [[nodiscard]] bool IsValuelessGroupHolding(std::string_view symbol) const override {
        return symbol == heldSymbol;
    }
    std::string name;
    bool inherited = true;
    bool enabled = true;
    TFakeBean* bean = nullptr;
    std::string heldSymbol;
};

class TFakeComponent final : public ITemplateComponent {
public:
    [[nodiscard]] ITemplateItem* FindItemBySymbol(std::string_view symbol) const override {
        const auto it = items.find(std::string(symbol));
        return it == items.end() ? nullptr : it->second;
    }
    void ReportGenerationError(int kind, std::string_view text) override {
        reports.push_back("gen" + std::to_string(kind) + ": " + std::string(text));
    }
    void ReportMessage(int kind, std::string_view text) override {
        reports.push_back("msg" + std::to_string(kind) + ": " + std::string(text));
    }
    std::map<std::string, ITemplateItem*> items;
    std::vector<std::string> reports;
};

inline std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            if (start < text.size()) {
                lines.emplace_back(text.substr(start));
            }
            break;
        }
        lines.emplace_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

inline std::string JoinLines(const std::vector<std::string>& lines) {
    std::string r;
    for (const auto& l : lines) {
        r += l;
        r += '\n';
    }
    return r;
}

// A processor over a recording owner, running template texts given inline.
struct TTemplateBench {
    TRecordingMacroOwner owner;
    TMacroProcessor mp{owner};
    TMacroProcParam param;
    std::vector<std::string> output;

    // Runs the lines (separated by "\n") and gives the output joined by "\n" with a final one.
    std::string Run(std::string_view text, std::string_view sourceName = "Test.drv") {
        const std::vector<std::string> lines = SplitLines(text);
        output.clear();
        param.sourceName = std::string(sourceName);
        param.sourceLines = &lines;
        param.destination = &output;
        mp.ProcessDriverFile(param);
        param.sourceLines = nullptr;
        return JoinLines(output);
    }
    [[nodiscard]] std::string Messages() const { return owner.Texts(); }
};

// What a template writes and reports when its lines may take their plans, and when "%%" at the
// start of the lines that write output ("%%" is the lead source is given) makes the run take
// the full scan; the full run's lines lose the "%" that wrote.
struct TPlannedAndFull {
    std::string planned;
    std::string plannedMessages;
    std::string full;
    std::string fullMessages;
};

inline TPlannedAndFull
RunPlannedAndFull(const std::function<void(TTemplateBench&)>& setup,
                  const std::function<std::string(std::string_view lead)>& source) {
    TPlannedAndFull r;
    for (const bool plan : {true, false}) {
        TTemplateBench b;
        setup(b);
        const std::string out = b.Run(source(plan ? "" : "%%"));
        (plan ? r.plannedMessages : r.fullMessages) = b.owner.BareTexts();
        if (plan) {
            r.planned = out;
            continue;
        }
        bool lineStart = true;
        for (const char c : out) {
            if (!lineStart) {
                r.full += c;
            }
            lineStart = c == '\n';
        }
    }
    return r;
}

} // namespace ds::test
