/*
 * Checks that a user folder keeps its name, type and expanded state when it is written as text
 * lines or into a storage and read back. Each form is tested by its output: what a second folder
 * writes after reading must equal what the first one wrote. A type name the folder does not know,
 * or none at all, ends as type 4.
 */
#include "project/prj_user_folder.h"

#include "foundation/ks_sts.h"
#include "foundation/xml_storage.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(PrjUserFolder, DefaultsOfAUserFolder) {
    const auto status = NewStatusRecord();
    TPrjUserFolder folder(status.get(), 6);
    EXPECT_EQ(folder.GetName(), "User Folder");
    EXPECT_TRUE(folder.Expanded());
    EXPECT_TRUE(folder.KindFlag());
    EXPECT_EQ(folder.NodeKind(), TNodeKind::Folder);
    EXPECT_EQ(FolderTypeName(folder.FolderType()), "Programs");
    EXPECT_EQ(FolderTypeCaption(6), "User Modules");
    EXPECT_EQ(FolderTypeCaption(0), "Configurations");
}

TEST(PrjUserFolder, FolderTypesByName) {
    struct Row {
        const char* name;
        const char* text;
        std::uint8_t kind;
    };
    // The folder is built with type 1, which no row expects, so the 4 of "unknown" and "absent"
    // must come from the reading. "kssl_MODULE" shows that letter case does not count.
    const Row rows[] = {
        {"known", "FolderType=Documentation\n", 10},
        {"letter_case", "FolderType=kssl_MODULE\n", 12},
        {"unknown", "FolderType=Spare parts\n", 4},
        {"absent", "NodeName=x\n", 4},
    };
    const auto status = NewStatusRecord();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TPrjUserFolder folder(status.get(), 1);
        int cursor = 0;
        folder.LoadFromText(SplitLines(row.text), cursor);
        EXPECT_EQ(folder.FolderType(), row.kind);
    }
}

TEST(PrjUserFolder, BothFormsReadBackAndWriteTheSame) {
    const auto status = NewStatusRecord();
    TPrjUserFolder folder(status.get(), 8);
    folder.SetName("Drivers & <more>");
    folder.SetExpanded(false);
    TLines first;
    folder.SaveToText(first);
    EXPECT_EQ(first, (TLines{"NodeName=Drivers & <more>", "FolderType=Gen_BeanModules",
                             "ExpandedAll=No"}));
    // Type 0 differs from the 8 that was written, so the type must come from the text.
    TPrjUserFolder copy(status.get(), 0);
    int cursor = 0;
    copy.LoadFromText(first, cursor);
    TLines second;
    copy.SaveToText(second);
    EXPECT_EQ(second, first);

    TXML_Storage writer(1);
    folder.SaveToStorage(writer);
    const std::string text = writer.Output();
    TXML_Storage reader(0);
    reader.SetText(text);
    TPrjUserFolder fromStorage(status.get(), 0);
    fromStorage.LoadFromStorage(reader);
    TXML_Storage again(1);
    fromStorage.SaveToStorage(again);
    EXPECT_EQ(again.Output(), text);
    EXPECT_FALSE(fromStorage.Expanded());
}

} // namespace
} // namespace ds
