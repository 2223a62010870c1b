// The project environment that serves until the real one registers: a type name is classified
// as the catalogue classifies it, a bean template answering before a CPU template.
#include "project/i_project_environment.h"

#include "project/comp.h"

#include "support/list_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

TEST(StandInProjectEnvironment, ClassifiesTypeNamesInTheCataloguesOrder) {
    test::TListCatalogue catalogue;
    catalogue.cpus = {"Davez"};
    catalogue.beans = {"PulseTally"};
    catalogue.templates = {{"FastTimer", {}}};
    const TStandInProjectEnvironment environment;
    struct TRow {
        std::string name;
        std::string type;
        int kind;
    };
    const std::vector<TRow> rows = {
        {"installed_cpu", "Davez", CompClassCpu},
        {"installed_bean", "PulseTally", CompClassBean},
        {"template_of_both_kinds", "FastTimer", CompClassBeanTemplate},
        {"unknown", "Nothing", CompClassNone},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(environment.FindCompType(row.type), row.kind);
    }
}

} // namespace
} // namespace ds
