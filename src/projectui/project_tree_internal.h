#pragma once
// What the project tree's files share: the kind texts, the group folders' defaults and the
// node tests that decide which rows a node gets.

#include "projectui/project_tree.h"

#include "project/prj_user_folder.h"

#include <array>
#include <string_view>

namespace ds {

class TPrjNode;

struct TKindTexts {
    std::string_view name;
    std::string_view prefix;
};

constexpr std::array<TKindTexts, 17> KindTexts = {{
    {"folder", "fldr"},
    {"configuration", "cnfg"},
    {"CPU bean", "cpu"},
    {"FPGA", "fpga"},
    {"bean", "bean"},
    {"init-code", "initcode"},
    {"method", "method"},
    {"event", "event"},
    {"macro", "macro"},
    {"property", "property"},
    {"task", "task"},
    {"user module", "prog"},
    {"generated module", "gen_prog"},
    {"bean module", "bean_prog"},
    {"external module", "ext_prog"},
    {"documentation", "doc"},
    {"compiler", "cmplr"},
}};

constexpr std::array<bool, FolderKindCount> GroupExpandedByDefault = {
    true, true, false, true, true, false, true, false, false, false, false, false, false};

constexpr int KsslGroup = 11;
constexpr int KsslModuleGroup = 12;

[[nodiscard]] int KindOf(const TPrjNode& node);
[[nodiscard]] bool IsOperatingSystemBean(const TPrjNode& node);
// Inherited beans whose inheritance base is "Inhr" show no rows of their own.
[[nodiscard]] bool HidesOwnRows(const TPrjNode& node);
[[nodiscard]] bool IsDetailKind(int kind);

} // namespace ds
