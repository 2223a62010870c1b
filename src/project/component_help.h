#pragma once
// The quick-help page of a bean or CPU type, or of its template, as a window shows it in a pane
// of its own (the bean selector): which page, under what title and with what text.

#include <optional>
#include <string>
#include <string_view>

namespace ds {

struct TComponentQuickHelp {
    std::string title; // "Bean"/"CPU" + " Template: " + template, or + ": " + type
    std::string page;  // relative to the data roots, without ".html", the suffix appended
    std::string data;  // a template's saved description replaces the type's
};

// nullopt when neither the template's page nor the type's exists.
[[nodiscard]] std::optional<TComponentQuickHelp>
ComponentQuickHelp(std::string_view filesDir, std::string_view typeName, std::string_view suffix,
                   std::string_view data, std::string_view templateName);

} // namespace ds
