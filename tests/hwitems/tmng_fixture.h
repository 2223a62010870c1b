#pragma once
// Timing beans on the sample chip for the timing item and timing dialog tests: a timer bean with
// a period, a compact period and a duty of that period on a compare channel, and a baud-rate
// bean on the chip's serial channel.

#include "hwitems/prph_bean_fixture.h"
#include "hwitems/tmng_item.h"

#include <string_view>

namespace ds::test {

inline constexpr std::string_view TimedDescription =
    "[Timed]\nDescription=Timed\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=5\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Tm\n"
    "[Property]\nType=TPrphItem\nName=Channel\nSymbol=Channel\nAllocate=yes\n"
    "[Property]\nType=TTmngItem\nName=Period\nSymbol=Period\nTimingType=period\n"
    "DefaultUnit=ms\nUnitTypes=time,freq,\nPrphLink=Channel\n"
    "[Property]\nType=TTmngItem\nName=Times only\nSymbol=TimesOnly\nTimingType=compact\n"
    "DefaultUnit=ms\nUnitTypes=time,\n"
    "[Property]\nType=TTmngItem\nName=Duty\nSymbol=Duty\nTimingType=compval_full\n"
    "DefaultUnit=ms\nUnitTypes=time,percent,\nMainLink=Period\nPrphLink=Channel\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

inline constexpr std::string_view BaudDescription =
    "[Baud]\nDescription=Baud\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Bd\n"
    "[Property]\nType=TASerItem\nName=Channel\nSymbol=Serial\nAllocate=yes\n"
    "[Property]\nType=TTmngItem\nName=Baud rate\nSymbol=Sci\nTimingType=baud\n"
    "DefaultUnit=baud\nUnitTypes=baud,\nPrphLink=Serial\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// A converter's prescaler and its conversion time.
inline constexpr std::string_view AdTmDescription =
    "[AdTm]\nDescription=Conversion\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Ad\n"
    "[Property]\nType=TPrscPrphItem\nName=Prescaler\nSymbol=Presc\nAllocate=no\n"
    "PrscPrphType=AD\n"
    "[Property]\nType=TTmngItem\nName=Conversion time\nSymbol=Conv\nTimingType=convtime\n"
    "TimingInfo=AD\nDefaultUnit=us\nUnitTypes=time,\nPrphLink=Presc\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// The timing beans of these tests on the sample chip, whose CPU bean is of the test's class.
template <class TCpuType> class TTmngFixture : public TPrphBeanFixture<TCpuType> {
protected:
    TTmngFixture() {
        this->roots.WriteInstalled("Beans/Timed/Timed.bean", TimedDescription);
        this->catalogue.beans.insert("Timed");
        bean = this->AddEnabled("Timed", "Tm");
        if (bean != nullptr) {
            this->Item(bean, "Channel").RequiredFeatures() = Features("TIMER");
            this->Item(bean, "Channel").ForbiddenFeatures() = Features("ISPIN TCOUNTER");
            this->Item(bean, "Channel").setText("TC0_OCA");
            period = Timing(bean, "Period");
            timesOnly = Timing(bean, "TimesOnly");
            duty = Timing(bean, "Duty");
        }
        this->env.Status().NoBeepCount = 1;
    }
    ~TTmngFixture() override { this->env.Status().NoBeepCount = 0; }

    static TTmngItem* Timing(TBean* owner, std::string_view symbol) {
        return dynamic_cast<TTmngItem*>(owner->PropertyList()->FindItemBySymbol(symbol));
    }
    bool TakeBeep() {
        const bool beeped = this->env.Status().BeepPending;
        this->env.Status().BeepPending = false;
        return beeped;
    }
    // A bean of BaudDescription on the chip's only serial channel, which the timer beans give
    // up, asking for 9600 baud within 2 %; nullptr, reported on the test, without one.
    TTmngItem* AddBaudItem() {
        this->roots.WriteInstalled("Beans/Baud/Baud.bean", BaudDescription);
        this->catalogue.beans.insert("Baud");
        this->Item(this->first, "Serial").setText("");
        this->Item(this->second, "Serial").setText("");
        baudBean = this->AddEnabled("Baud", "Bd");
        if (baudBean == nullptr) {
            return nullptr;
        }
        this->Item(baudBean, "Serial").setText("USART0");
        TTmngItem* const baud = Timing(baudBean, "Sci");
        EXPECT_NE(baud, nullptr);
        if (baud != nullptr) {
            baud->setText("9600 baud");
            baud->setText("prec 2 %");
        }
        return baud;
    }

    TBean* bean = nullptr;
    TBean* baudBean = nullptr;
    TTmngItem* period = nullptr;
    TTmngItem* timesOnly = nullptr;
    TTmngItem* duty = nullptr;
};

} // namespace ds::test
