// The shipped page templates on a copy of the shipped data tree, started as the program starts
// the model: the CPU index lists the sample chip and the bean index every sample bean that has a
// page.

#include "codegen/doc_indexes.h"

#include "codegen/model_services.h"
#include "environment/catalogue.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "platform/file_system.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

TEST(DocIndexesSample, ShippedTemplatesListTheSampleChipAndBeans) {
    test::TTestFolder folder;
    test::CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", folder.File("Install"));
    const auto model =
        StartModel({{folder.File("Install"), folder.File("Xdg"), folder.File("Home")}});
    ASSERT_TRUE(Catalogue().InstalledBeans.has_value());
    // Beans are indexed only with a page; the sample tree ships none, so the user root gets one.
    std::vector<std::string> beans;
    for (const TCatalogueEntry& entry : *Catalogue().InstalledBeans) {
        if (!IsBeanFamilyVariant(entry.Name)) {
            beans.push_back(entry.Name);
            const std::string folderOfPage =
                JoinPath(DataFiles().UserRoot(), "Beans/" + entry.Name);
            MakeDirectories(folderOfPage);
            WriteFileAtomic(JoinPath(folderOfPage, entry.Name + ".html"), "page");
        }
    }
    ASSERT_GE(beans.size(), 2U);
    TKS_Sts& sts = *GlobalStatus();
    const int errorsBefore = sts.ErrorReport().ErrorCount();

    GenerateDocIndexes(sts, model->CompilerDescriptions());

    EXPECT_EQ(sts.ErrorReport().ErrorCount(), errorsBefore);
    const std::string cpus = ReadFileBytes(JoinPath(DataFiles().UserRoot(), "DOCs/CPUindex.html"));
    // The sample chip has a help page of its own, which the entry links.
    EXPECT_NE(cpus.find("/CPUs/Davez/Davez.html\">Davez</a>: "), std::string::npos) << cpus;
    const std::string beanIndex =
        ReadFileBytes(JoinPath(DataFiles().UserRoot(), "DOCs/BEANindex.html"));
    for (const std::string& bean : beans) {
        const std::string page =
            JoinPath(DataFiles().UserRoot(), "Beans/" + bean + "/" + bean + ".html");
        EXPECT_NE(beanIndex.find("<li><a href=\"" + page + "\">" + bean + "</a>: "),
                  std::string::npos)
            << bean << "\n"
            << beanIndex;
    }
    EXPECT_FALSE(FileExists(folder.File("Install/DOCs/CPUindex.html")));
}

} // namespace
} // namespace ds
