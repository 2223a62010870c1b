/*
 * Checks how a document entry of a project stores its path, picks its image, recognises binary
 * content and survives saving and loading. The fixture points the project folder into temporary
 * data roots, so a bare name such as doc.txt is found there, while paths under the installation
 * root are kept in a portable form.
 */
#include "project/documentation.h"

#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/xml_storage.h"

#include "support/test_data_roots.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class DocumentationTest : public ::testing::Test {
protected:
    // The trailing slash is part of the value. Both members are already built when this body runs.
    DocumentationTest() { m_status->ProjectDir = m_roots.Folder().File("Project") + "/"; }
    test::TTestDataRoots m_roots;
    std::unique_ptr<TKS_Sts> m_status = NewStatusRecord();
};

TEST_F(DocumentationTest, PathsInsideTheInstallationKeepThePrefix) {
    m_roots.WriteInstalled("DOCs/Guide.pdf", "%PDF");
    const std::string root = InstallRoot();
    // The second path has the root in lower case. Both must save as the same [KS] line, and
    // GetName() must return the root in its real spelling.
    for (const std::string& given : {root + "DOCs/Guide.pdf", LowerCase(root) + "DOCs/Guide.pdf"}) {
        SCOPED_TRACE(given);
        TDocumentation document(m_status.get());
        document.SetName(given);
        TLines lines;
        document.SaveToText(lines);
        EXPECT_EQ(lines, (TLines{"NodeName=[KS]\\DOCs\\Guide.pdf", "DocGenrtd=No"}));
        EXPECT_EQ(document.GetName(), root + "DOCs/Guide.pdf");
        EXPECT_EQ(document.GetDocImageIndex(), 45);
    }
}

TEST_F(DocumentationTest, BinaryContentIsFound) {
    struct Row {
        const char* name;
        std::string bytes;
        bool binary;
    };
    // One byte of 0x80 or above, or a zero byte, makes a file binary; tabs and line ends do not.
    // The length 3 is given because the literal would otherwise end at its zero byte, and the late
    // byte sits behind 20000 plain ones, so a look at the beginning of the file is not enough.
    const Row rows[] = {
        {"empty", "", false},
        {"plain", "Line one\r\n\tLine two\n", false},
        {"high_byte", "caf\x80", true},
        {"zero_byte", std::string("a\0b", 3), true},
        {"late_high_byte", std::string(20000, 'x') + "\xff", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_roots.Folder().Write("Project/doc.txt", row.bytes);
        TDocumentation document(m_status.get());
        document.SetName("doc.txt");
        EXPECT_EQ(document.IsBinary(), row.binary);
    }
    // A file that cannot be found counts as not binary.
    TDocumentation missing(m_status.get());
    missing.SetName("nowhere.txt");
    EXPECT_FALSE(missing.IsBinary());
}

TEST_F(DocumentationTest, ImagesByFileType) {
    struct Row {
        const char* name;
        std::uint8_t image;
    };
    // No such files are written, so the image depends on the name alone. The extension is matched
    // without regard to case, and doc gets the same image as txt.
    const Row rows[] = {{"a.TXT", 43}, {"a.xml", 44},  {"a.Pdf", 45},
                        {"a.htm", 46}, {"a.HTML", 46}, {"a.doc", 43}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TDocumentation document(m_status.get());
        document.SetName(row.name);
        EXPECT_EQ(document.GetDocImageIndex(), row.image);
    }
}

TEST_F(DocumentationTest, BothFormsReadBackAndWriteTheSame) {
    TDocumentation document(m_status.get());
    document.SetName(InstallRoot() + "DOCs/Notes.txt");
    document.SetUserFolderName("Manuals");
    document.SetDocState(TDocumentation::GeneratedDocument);

    TLines first;
    document.SaveToText(first);
    TDocumentation copy(m_status.get());
    int cursor = 0;
    copy.LoadFromText(first, cursor);
    TLines second;
    // Comparing the saved lines covers each stored field at once, without naming them.
    copy.SaveToText(second);
    EXPECT_EQ(second, first);
    EXPECT_EQ(copy.DocState(), TDocumentation::GeneratedDocument);
    // Documents do not keep their id: they draw a fresh one at every load.
    EXPECT_NE(copy.GetId(), document.GetId());

    TXML_Storage writer(1);
    document.SaveToStorage(writer);
    TXML_Storage reader(0);
    const std::string text = writer.Output();
    reader.SetText(text);
    TDocumentation fromStorage(m_status.get());
    fromStorage.LoadFromStorage(reader);
    // The storage text is compared in the same way: written, read back and written again, it has
    // to be identical.
    TXML_Storage again(1);
    fromStorage.SaveToStorage(again);
    EXPECT_EQ(again.Output(), text);
}

} // namespace
} // namespace ds
