/*
 * Checks how a pin item and the edge item of the same bean work together: the saved link between
 * them, the verdict on a chosen edge, and the new check when the edge changes. The tests set port
 * type, pin text and edge index first, then call checkIt_Ex or itemChanged and read the error
 * text. Edges are plain indexes into an enum list that the tests supply themselves. The pin rules
 * are process-wide state, set before the bean is made and cleared at the end. A second fixture
 * swaps in a CPU whose pin PD3 has two external vectors.
 */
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
        // The position is the edge number used in the tests below: 1 is rising, 4 is high and 5 is
        // low.
        edges->Items = {"auto", "rising", "falling", "both", "high", "low"};
        // The item gets a raw pointer, so the edges member has to keep the list alive while the
        // item uses it.
        Edge().setTypeSpec(edges.get());
    }
    // Clearing the rules keeps them from leaking into later tests of the same process.
    ~EdgePinItemTest() override { SetPinRules(nullptr); }
    TEdgePinItem& Pin() {
        auto* const item =
            dynamic_cast<TEdgePinItem*>(bean->PropertyList()->FindItemBySymbol("Pin"));
        // ASSERT_NE needs a function returning void, so a helper that returns a reference has to
        // use EXPECT_NE.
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
    // The edge link is the last line written, which lets the second half of the test replace it
    // through back().
    EXPECT_EQ(saved.back(), "EdgeLink=Edge");

    // A link to an item of another class is dropped.
    TLines links;
    // Saving first gives a full set of link lines, so the load below differs from a good one in
    // its last line alone.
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

    // Pin and edge stay as they were and only the port type changes, so the second check must also
    // clear the error of the first.
    Pin().SetPortType(TPortType::pt_EXTINT);
    Pin().checkIt_Ex();
    EXPECT_FALSE(Pin().hasError()) << Pin().errorText();
}

TEST_F(EdgePinItemTest, TheInterruptOfThePinJudgesEachEdge) {
    ASSERT_NE(bean, nullptr);
    struct Row {
        TPortType type;
        const char* pin;
        int edge;
        const char* error; // empty: accepted
    };
    // The third column indexes the edge list: PD2 accepts 1 (rising) but refuses 4 (high), and PD3
    // accepts 5 (low).
    const Row rows[] = {
        {TPortType::pt_EXTINT, "PD2", 1, ""},
        {TPortType::pt_EXTINT, "PD3", 5, ""},
        {TPortType::pt_EXTINT, "PD2", 4, "Pin does not support selected edge"},
        // A pin without a vector names that, and no interrupt judges the edge.
        {TPortType::pt_EXTINT, "PB0", 1,
         "Error in external interrupt pin setting: \"PB0\", Selected pin does not support any "
         "external interrupt, Pin does not support selected edge"},
        // The capture unit's interrupt has no edge features.
        {TPortType::pt_CAPTURE, "PB0", 0, "Pin does not support neither rising nor falling edge"},
        {TPortType::pt_CAPTURE, "PB0", 1, "Pin does not support selected edge"},
    };
    for (const Row& row : rows) {
        Pin().SetPortType(row.type);
        Pin().setText(row.pin);
        Edge().setIndex(row.edge);
        Pin().checkIt_Ex();
        if (row.error[0] == '\0') {
            EXPECT_FALSE(Pin().hasError()) << row.pin << " " << Pin().errorText();
        } else {
            EXPECT_EQ(Pin().errorText(), row.error) << row.pin << " " << row.edge;
        }
    }
}

TEST_F(EdgePinItemTest, ANewEdgeReallocatesTheAllocatedPinAndChecksIt) {
    ASSERT_NE(bean, nullptr);
    Pin().SetPortType(TPortType::pt_EXTINT);
    Edge().setIndex(1);
    Pin().setText("PD2");
    Pin().checkIt_Ex();
    ASSERT_TRUE(Pin().GetAllocated());
    ASSERT_EQ(Owner("PD2"), bean);

    // Index 4 (high) is refused for PD2, yet the pin stays allocated to the bean: a wrong edge
    // gives an error but does not release the pin.
    Edge().setIndex(4);
    Pin().itemChanged(&Edge());
    EXPECT_TRUE(Pin().GetAllocated());
    EXPECT_EQ(Owner("PD2"), bean);
    EXPECT_EQ(Pin().errorText(), "Pin does not support selected edge");

    // Index 2 (falling) is supported, so the same call now has to remove the error left by the
    // previous edge.
    Edge().setIndex(2);
    Pin().itemChanged(&Edge());
    EXPECT_FALSE(Pin().hasError()) << Pin().errorText();
}

// PD3 has both external vectors; the first also serves a timer and lacks the rising edge, the
// second lacks the falling one.
class TTwoVectorsCpu final : public tCPUUniversal_GDN {
public:
    TTwoVectorsCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    [[nodiscard]] TNewList GetDeviceFathers(std::string_view name,
                                            const TDeviceFeatureSet& query) const override {
        // Only this exact query on PD3 gets two vectors; other names and queries keep the sample
        // chip's answers.
        if (name == "PD3" && query == Features("INTERRUPT EXTERN")) {
            return std::vector<std::string>{"INT0_vect", "INT1_vect"};
        }
        return tCPUUniversal_GDN::GetDeviceFathers(name, query);
    }
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        // The base class fills the set first, since the removals below need the sample chip's
        // features to work on.
        tCPUUniversal_GDN::GetDeviceFeatures(name, features);
        if (name == "INT0_vect") {
            features -= Features("RISE");
            features += timerOnFirst ? Features("TIMER") : TDeviceFeatureSet{};
        } else if (name == "INT1_vect") {
            features -= Features("FALL");
        }
    }
    // Read at each feature query, so a test can change it between two checks of the same pin.
    bool timerOnFirst = true;
};

class TwoVectorsTest : public TPrphBeanFixture<TTwoVectorsCpu> {};

TEST_F(TwoVectorsTest, TheVectorServingNoTimerDecidesTheEdge) {
    // This fixture does not set the rules itself, so the test sets them here and clears them at
    // its end.
    SetPinRules(&HwPinRules());
    TBean* const bean = AddEnabled("EdgePins", "Edge");
    ASSERT_NE(bean, nullptr);
    auto& pin = dynamic_cast<TEdgePinItem&>(*bean->PropertyList()->FindItemBySymbol("Pin"));
    auto& edge = dynamic_cast<TEdgeItem&>(*bean->PropertyList()->FindItemBySymbol("Edge"));
    TEnumSpec edges;
    edges.Items = {"auto", "rising", "falling", "both", "high", "low"};
    edge.setTypeSpec(&edges);
    pin.SetPortType(TPortType::pt_EXTINT);
    pin.setText("PD3");
    struct Row {
        const char* name;
        bool timerOnFirst;
        int edge;
        const char* error; // empty: accepted
    };
    // With the timer on INT0_vect, INT1_vect decides: it keeps RISE, so edge 1 passes, and lacks
    // FALL, so edge 2 fails. Had INT0_vect decided, edge 1 would fail, as it lacks RISE. With no
    // timer on either vector, the check reports that it has no external interrupt vector and
    // refuses the edge too.
    const Row rows[] = {
        {"rising_of_the_second", true, 1, ""},
        {"falling_the_second_lacks", true, 2, "Pin does not support selected edge"},
        {"two_plain_vectors", false, 1,
         "Internal error in CPU database, there is no external interrupt vector, Pin does not "
         "support selected edge"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        davez->timerOnFirst = row.timerOnFirst;
        edge.setIndex(row.edge);
        pin.checkIt_Ex();
        EXPECT_EQ(pin.hasError() ? pin.errorText() : std::string(), row.error);
    }
    SetPinRules(nullptr);
}

} // namespace
} // namespace ds::test
