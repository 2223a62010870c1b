#include "hwitems/hw_pin_rules.h"
#include "hwitems/i_pin_link_items.h"
#include "hwitems/pin_num_item.h"
#include "hwitems/prph_bean_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds::test {
namespace {

// A converter whose channels the test chooses.
class TFakeConverter final : public TPrphItem, public IADConverterPinItem {
public:
    explicit TFakeConverter(TInspList* owner) : TPrphItem(owner) {}
    [[nodiscard]] bool GetChannels(bool, bool, std::vector<std::string>& list) const override {
        list = channels;
        return !channels.empty();
    }
    std::vector<std::string> channels;
};

class PinNumItemTest : public TPrphBeanFixture<tCPUUniversal_GDN> {
protected:
    PinNumItemTest() {
        SetPinRules(&HwPinRules());
        bean = AddEnabled("PinNum", "Num");
    }
    ~PinNumItemTest() override { SetPinRules(nullptr); }
    TPinNumItem& Pin() {
        auto* const item =
            dynamic_cast<TPinNumItem*>(bean->PropertyList()->FindItemBySymbol("Pin"));
        EXPECT_NE(item, nullptr);
        return *item;
    }

    TBean* bean = nullptr;
};

TEST_F(PinNumItemTest, APlainPinHasTheRequestedDeviceNumber) {
    ASSERT_NE(bean, nullptr);
    Pin().setText("PD3");
    Pin().checkIt_Ex();
    EXPECT_FALSE(Pin().hasError()) << Pin().errorText();
    EXPECT_EQ(Pin().GetPinIndex(), 1);
    Pin().SetPinNumber(2);
    EXPECT_EQ(Pin().errorText(), "Pin number differs from requested value: 2");
    Pin().SetPinNumber(1);
    EXPECT_FALSE(Pin().hasError()) << Pin().errorText();

    TLines saved;
    Pin().saveItem(saved);
    EXPECT_EQ(saved.back(), "PinNumber=1");
    // -1 checks nothing.
    Pin().SetPinNumber(-1);
    Pin().setText("PB0");
    Pin().checkIt_Ex();
    EXPECT_FALSE(Pin().hasError()) << Pin().errorText();
}

TEST_F(PinNumItemTest, ARequestedNumberOutsideSixteenBitsIsARangeError) {
    ASSERT_NE(bean, nullptr);
    TLines definition;
    Pin().saveItem(definition);
    definition.back() = "PinNumber=40000";
    int cursor = 0;
    EXPECT_THROW(Pin().loadItem(definition, cursor), std::runtime_error);
    EXPECT_EQ(Pin().PinNumber(), -1);
}

TEST_F(PinNumItemTest, AnADPinIsCountedAmongItsConverterChannels) {
    ASSERT_NE(bean, nullptr);
    TFakeConverter converter(bean->PropertyList());
    converter.setText("ADC");
    converter.channels = {"PC0", "PC1"};
    Pin().SetConnectTo(&converter);
    Pin().SetPortType(TPortType::pt_AD_PIN);
    Pin().setText("PC1");
    EXPECT_EQ(Pin().GetPinIndex(), 1);
    Pin().SetPinNumber(1);
    EXPECT_FALSE(Pin().hasError()) << Pin().errorText();
    Pin().SetPinNumber(0);
    EXPECT_EQ(Pin().errorText(),
              "Number of selected A/D pin/channel differs from requested value: 0");
    Pin().SetConnectTo(nullptr);
}

} // namespace
} // namespace ds::test
