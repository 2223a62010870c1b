#include "hwitems/edge_pin_item.h"
#include "hwitems/hw_pin_rules.h"
#include "hwitems/prph_bean_fixture.h"
#include "hwitems/prph_ctrl.h"
#include "items/type_spec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ds::test {
namespace {

class EdgePinItemTest : public TPrphBeanFixture<tCPUUniversal_GDN> {
protected:
    EdgePinItemTest() {
        SetPinRules(&HwPinRules());
        bean = AddEnabled("EdgePins", "Edge");
        edges = std::make_unique<TEnumSpec>();
        edges->Items = {"auto", "rising", "falling", "both", "high", "low"};
        Edge().setTypeSpec(edges.get());
    }
    ~EdgePinItemTest() override { SetPinRules(nullptr); }
    TEdgePinItem& Pin() {
        auto* const item =
            dynamic_cast<TEdgePinItem*>(bean->PropertyList()->FindItemBySymbol("Pin"));
        EXPECT_NE(item, nullptr);
        return *item;
    }
    TEdgeItem& Edge() {
        auto* const item = dynamic_cast<TEdgeItem*>(bean->PropertyList()->FindItemBySymbol("Edge"));
        EXPECT_NE(item, nullptr);
        return *item;
    }

    TBean* bean = nullptr;
    std::unique_ptr<TEnumSpec> edges;
};

TEST_F(EdgePinItemTest, TheEdgeLinkNamesTheEdgeItemAndIsSaved) {
    ASSERT_NE(bean, nullptr);
    EXPECT_EQ(Pin().Edge(), &Edge());
    EXPECT_EQ(Pin().getEdgeItem(), &Edge());
    TLines saved;
    Pin().saveLinks(saved);
    EXPECT_EQ(saved.back(), "EdgeLink=Edge");

    // A link to an item of another class is dropped.
    TLines links;
    Pin().saveLinks(links);
    links.back() = "EdgeLink=DeviceName";
    int cursor = 0;
    Pin().loadLinks(links, cursor);
    EXPECT_EQ(Pin().Edge(), nullptr);
}

TEST_F(EdgePinItemTest, ThePinTypeAndItsInterruptDecideTheEdge) {
    ASSERT_NE(bean, nullptr);
    Edge().setIndex(1);
    // Only external interrupt and capture pins have an edge.
    Pin().SetPortType(TPortType::pt_PIN);
    Pin().setText("PD2");
    Pin().checkIt_Ex();
    EXPECT_EQ(Pin().errorText(), "Unknown pin type");

    Pin().SetPortType(TPortType::pt_EXTINT);
    Pin().checkIt_Ex();
    EXPECT_FALSE(Pin().hasError()) << Pin().errorText();
}

} // namespace
} // namespace ds::test
