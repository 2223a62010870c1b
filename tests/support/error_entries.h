#pragma once
// The entries of the Errors window a test expects none of.

#include "foundation/ks_sts.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"

#include <string>
#include <vector>

namespace ds::test {

// Every error, warning and internal-error entry of the record's Errors window, as
// "group: entry".
[[nodiscard]] inline std::vector<std::string> Complaints(const TKS_Sts& sts) {
    std::vector<std::string> found;
    for (const auto& group : sts.ErrorAdapter->List().Groups()) {
        for (const auto& entry : group->entries) {
            if (entry.text.rfind("ERROR", 0) == 0 || entry.text.rfind("Warning", 0) == 0 ||
                entry.text.rfind("INTERNAL", 0) == 0) {
                found.push_back(group->text + ": " + entry.text);
            }
        }
    }
    return found;
}

} // namespace ds::test
