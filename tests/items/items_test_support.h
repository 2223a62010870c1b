#pragma once
// Shared set-up of the item tests: a status record with its global list, the registered item
// classes, an empty type-specification registry, counted beeps and the error list's entries.

#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/type_spec.h"

#include "foundation/ks_sts.h"
#include "foundation/sectioned_text.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds::test {

inline int& BeepCount() {
    static int count = 0;
    return count;
}

inline void CountBeep() {
    ++BeepCount();
}

// One status record per test; specifications registered by a test are freed after it.
class TItemsEnv {
public:
    TItemsEnv() {
        RegisterItemClasses();
        FreeTypeSpecs();
        BeepCount() = 0;
        SetWarningBeepHandler(&CountBeep);
        m_status = NewStatusRecord();
    }
    ~TItemsEnv() {
        m_status.reset();
        FreeTypeSpecs();
        SetWarningBeepHandler(nullptr);
    }
    TItemsEnv(const TItemsEnv&) = delete;
    TItemsEnv& operator=(const TItemsEnv&) = delete;

    [[nodiscard]] TKS_Sts& Status() const { return *m_status; }

    // Every entry of the error list as "group: entry".
    [[nodiscard]] std::vector<std::string> Reported() const {
        std::vector<std::string> out;
        for (const auto& group : m_status->ErrorAdapter->List().Groups()) {
            for (const auto& entry : group->entries) {
                out.push_back(group->text + ": " + entry.text);
            }
        }
        return out;
    }

private:
    std::unique_ptr<TKS_Sts> m_status;
};

inline TLines Lines(std::string_view text) {
    return SplitLines(text);
}

inline std::string Joined(const TLines& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// Registers a value list under key and returns it.
inline TEnumSpec* AddEnumSpec(std::string_view key, std::vector<std::string> items,
                              std::vector<std::string> defines = {},
                              std::vector<std::string> hints = {}) {
    auto spec = std::make_unique<TEnumSpec>();
    spec->Items = std::move(items);
    spec->HasDefines = !defines.empty();
    spec->Defines = std::move(defines);
    spec->HasHints = !hints.empty();
    spec->Hints = std::move(hints);
    TEnumSpec* const raw = spec.get();
    if (!RegisterTypeSpec(key, std::move(spec))) {
        return nullptr;
    }
    return raw;
}

// Loads one item definition block into a new list.
inline std::unique_ptr<TInspList> LoadList(TKS_Sts& status, std::string_view text,
                                           std::string_view source = "test.bean") {
    auto list = std::make_unique<TInspList>(&status);
    const TLines lines = Lines(text);
    int cursor = 0;
    list->LoadItems(lines, cursor, source);
    return list;
}

} // namespace ds::test
