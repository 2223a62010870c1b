/*
 * Loads a compiler's item description from text and checks what the loader changes on the way. The
 * fixture sets up the global type registry, an in-memory source of type files and one known
 * compiler, "Cc". File() then builds a small description by saving real items, and each test
 * passes it to LoadCompilerDescription and looks at the returned list or the refusal. As the
 * registry and the file source are global, the fixture clears both on the way in and out.
 */
#include "items/compiler_items.h"

#include "foundation/ks_sts.h"
#include "items/bool_date_items.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/type_spec.h"

#include <gtest/gtest.h>

#include <map>

namespace ds {
namespace {

// Type files held in memory.
class TTypeFiles final : public ITypeFileSource {
public:
    std::int32_t Age(std::string_view name) override {
        // A present file has age 1 and a missing one -1; PlainAge tells a missing file by an empty
        // optional instead.
        return files.count(std::string(name)) ? 1 : -1;
    }
    std::optional<std::int32_t> PlainAge(std::string_view name) override {
        return files.count(std::string(name)) ? std::optional<std::int32_t>(1) : std::nullopt;
    }
    std::optional<TLines> Load(std::string_view name) override {
        const auto it = files.find(std::string(name));
        return it == files.end() ? std::nullopt : std::optional<TLines>(SplitLines(it->second));
    }
    std::map<std::string, std::string> files;
};

class CompilerItems : public ::testing::Test {
protected:
    CompilerItems() {
        RegisterItemClasses();
        // Clears types left by earlier tests before this fixture registers its own.
        FreeTypeSpecs();
        SetTypeFileSource(&m_files);
        // The compiler below names this file just "Cc\own"; the folder in front and the ".tps"
        // ending belong to the full name under which it is looked up.
        m_files.files["Config\\Compiler\\Cc\\own.tps"] =
            "[Types]\nTypeSpecCount=1\n[Type]\nType=TEnumSpec\nName=Modes\nItems=1\nLine=x\n";
        m_status = NewStatusRecord();
        auto spec = std::make_unique<TEnumSpec>();
        spec->Items = {"yes", "no"};
        // The pointer is taken before the move, which leaves spec empty. It must not be used after
        // FreeTypeSpecs.
        m_bool = spec.get();
        (void)RegisterTypeSpec("TBool", std::move(spec));
        TCompilerDesc desc;
        desc.Name = "Cc";
        desc.TypesFiles = {"Cc\\own"};
        m_descriptions.Add(desc);
    }
    ~CompilerItems() override {
        // The record goes before the types, and the file source is unset while m_files still
        // exists, since members are destroyed only after this body.
        m_status.reset();
        FreeTypeSpecs();
        SetTypeFileSource(nullptr);
    }
    // The text of a description whose items are a hidden, false "C_KSCompilerSupport" enabled
    // by the item named enabler, and that item.
    TLines File(const std::string& head, const std::string& enabler) {
        TInspList list(m_status.get());
        auto off = std::make_unique<TBoolItem>(&list);
        off->setTypeSpec(m_bool);
        off->setSymbol(enabler);
        // Kept because the move empties off, while the support item still has to be linked to it.
        TBoolItem* const offRaw = off.get();
        list.Add(std::move(off));
        auto support = std::make_unique<TBoolItem>(&list);
        support->setTypeSpec(m_bool);
        support->setSymbol("C_KSCompilerSupport");
        support->setValue(false);
        support->setVisible(false);
        support->setEnableItem(offRaw);
        list.Add(std::move(support));
        // The section headings are written by hand around the saved items: SaveItems adds to the
        // end, so it must run right after "[Properties]", and SaveLinks right after "[Links]".
        TLines lines = SplitLines(head + "\n[Options]\nLanguage=C\n[Properties]");
        list.SaveItems(lines);
        for (const char* l : {"[Methods]", "_end_", "[Events]", "_end_", "[Links]"}) {
            lines.emplace_back(l);
        }
        list.SaveLinks(lines);
        return lines;
    }
    TTypeFiles m_files;
    std::unique_ptr<TKS_Sts> m_status;
    TEnumSpec* m_bool = nullptr;
    TCompilerDescriptions m_descriptions;
};

TEST_F(CompilerItems, LoadsTheItemsAndShowsTheSupportItem) {
    struct Row {
        const char* name;
        const char* head;
        const char* enabler;
        bool linkKept;
    };
    // Both heading forms are accepted. The link to an enabling item called "_KS_False" is removed
    // on loading, while a link to any other name, here "UseIt", survives.
    const Row rows[] = {
        {"own_name_false_link_dropped", "[Cc]", "_KS_False", false},
        {"compiler_prefix_other_link_kept", "[Compiler=Cc]", "UseIt", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto items = LoadCompilerDescription(m_descriptions, "Cc", "Cc.cmplr",
                                                   File(row.head, row.enabler), m_status.get());
        ASSERT_NE(items, nullptr);
        ASSERT_EQ(items->GetCount(), 2);
        auto* const support = dynamic_cast<TBoolItem*>(items->FindBySymbol("C_KSCompilerSupport"));
        ASSERT_NE(support, nullptr);
        // The text was saved with this item hidden and false, so both values must come from the
        // loader.
        EXPECT_TRUE(support->getVisible());
        EXPECT_TRUE(support->getValue());
        EXPECT_EQ(support->enableItem() != nullptr, row.linkKept);
        // The type "Modes" from the compiler's own type file is registered under the "#Cmplr@"
        // prefix.
        EXPECT_NE(FindTypeSpec("#Cmplr@Modes"), nullptr);
    }
}

TEST_F(CompilerItems, RefusesAnUnknownNameOrAForeignFile) {
    // The heading fits the requested name here, so the null result is due to the compiler not
    // being among the descriptions.
    EXPECT_EQ(LoadCompilerDescription(m_descriptions, "Other", "Other.cmplr", File("[Other]", "x"),
                                      m_status.get()),
              nullptr);
    // The compiler is known, but "[cc]" differs from "Cc" in case, and such a heading throws
    // instead of returning null.
    EXPECT_THROW((void)LoadCompilerDescription(m_descriptions, "Cc", "Cc.cmplr", File("[cc]", "x"),
                                               m_status.get()),
                 std::runtime_error);
}

} // namespace
} // namespace ds
